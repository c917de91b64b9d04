// Model numbers: a number over an agent (damage, healing and the like) drawn in digit art, with
// an optional skill icon beside it or a text line under it; it pops or grows, rises and fades
// along its curves (atmodelfloat.h). The in-game view creates one per UI message 0x1000000F as
// its child 0x1000000 + the floater id.
#pragma once

#include <cstdint>

#include "client/agent/agent.h"
#include "engine/frame/frame.h"

// The create parameter, the payload of UI message 0x1000000F.
struct AtModelNumberInfo {
    AgentId agent;        // over which the number is shown
    uint32_t kind;        // 0: by sign and source; 2: second style; other: third style
    const wchar_t* text;  // coded text of the text line (icon mode 2)
    uint32_t textStyle;   // of the text line
    uint32_t skillId;     // 0: no icon and no text line
    uint32_t iconMode;    // AT_NUMBER_ICON_...
    AgentId source;       // may be 0
    int32_t number;
};
const uint32_t AT_NUMBER_ICON_SKILL = 1;  // the skill's icon right of the number
const uint32_t AT_NUMBER_ICON_TEXT = 2;   // the text line under it

// The most glyphs a number shows: its sign and its lowest five digits.
const uint32_t AT_NUMBER_GLYPHS_MAX = 6;
// The glyphs of `number` into `glyphs`: 0 alone for 0, else its sign and its digits, most
// significant first, of which a magnitude from 10000 up shows its lowest five. Returns the count.
uint32_t AtModelNumberGlyphs(int32_t number, uint32_t glyphs[AT_NUMBER_GLYPHS_MAX]);
// The digit materials by use: a gain; the second and third styles; a loss from a source missing,
// gone or hostile, respectively from another.
enum AtDigitMaterial : uint32_t {
    AT_DIGIT_MATERIAL_GAIN,
    AT_DIGIT_MATERIAL_SECOND_STYLE,
    AT_DIGIT_MATERIAL_THIRD_STYLE,
    AT_DIGIT_MATERIAL_LOSS_UNKNOWN_SOURCE,
    AT_DIGIT_MATERIAL_LOSS,
    AT_DIGIT_MATERIALS
};
// The digit material `info`'s number is drawn with.
uint32_t AtModelNumberMaterial(const AtModelNumberInfo& info);
// The spline a number moves along: numbers above 0 grow, 0 and below pop.
uint32_t AtModelNumberSpline(int32_t number);

// Children by child code.
const uint32_t AT_NUMBER_CHILD_TEXT = 2;

uint32_t AtModelNumberProc(const FrameMsgHdr* hdr, void* data, void* result);
