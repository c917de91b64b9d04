// A title as the title page reads it from the character client's record, and the texts the page
// and its tooltip build from it. Titles and tiers come from the server: a tier the server did not
// describe shows no name, and a title's own texts are used only when they are valid coded texts.
#pragma once

#include <cstdint>

struct AttribTitle {
    uint32_t flags;       // bit 0: points in tenths; flags & 3 == 2: the bar shows points of next
    uint32_t points;
    uint32_t tier;        // the current tier
    uint32_t tierStart;   // the points at which the current tier began
    uint32_t nextTier;
    uint32_t nextPoints;  // CHAR_TITLE_NO_NEXT: complete
    uint32_t displayableTier;
};

const uint32_t ATTRIB_TITLE_FLAG_TENTHS = 0x1;
const uint32_t ATTRIB_TITLE_NO_NEXT = 0xFFFFFFFF;
// Points in tenths fill the bar at 100.0.
const uint32_t ATTRIB_TITLE_TENTHS_FULL = 1000;

// Title `title` of the character client's table.
AttribTitle AttribTitleGet(uint32_t title);
// Whether no tier follows: none is named, or the next one would begin where the current one did.
bool AttribTitleIsComplete(const AttribTitle& title);
// The progress toward the next tier, 0 to 1.
float AttribTitleProgress(const AttribTitle& title);
// The tier's value, 0 for a tier the server did not describe.
uint32_t AttribTitleTierValue(uint32_t tier);
// The tier's coded name, with its value when `withValue`, for a player of appearance `appearance`;
// the empty text for a tier without a name. A temporary text.
const wchar_t* AttribTitleTierName(uint32_t tier, uint32_t appearance, bool withValue);
// The coded name of the title in the constant table; the empty text beyond it.
const wchar_t* AttribTitleConstName(uint32_t title);
// The local player's appearance value that chooses the tier names' forms.
uint32_t AttribTitleAppearance();
// The title's progress text (first) or description (second) from the server with the parameters
// that follow; null when the title has none that is valid.
const wchar_t* AttribTitleServerText(uint32_t title, bool description, const wchar_t* seg1, const wchar_t* seg2);

// The tooltip of a title row, for FrameSetTooltip with UiTipFactoryProc.
void AttribTitleSetTip(uint32_t frameId, uint32_t title);
