// What the effect monitor's panel and its icons share: the messages between them, the icons'
// create records and procedures, and the pieces every icon uses (tooltip placement, pop-in).
#pragma once

#include <cstdint>

#include "base/rtl/array.h"
#include "base/rtl/math.h"
#include "client/char/cli/chcliapi.h"
#include "client/char/cli/chcliui.h"
#include "engine/frame/frame.h"
#include "engine/frame/frinput.h"
#include "engine/gr/grmodel.h"
#include "ui/game/gmview.h"

// The character client's effect messages carry CharCliBuffMessage<CharCliBuffTarget>
// (UI_MSG_BUFF_TARGET_ADDED), GmEffectExtended (UI_MSG_BUFF_TARGET_EXTENDED) and
// CharCliBuffMessage<CharCliBuffSource> (UI_MSG_BUFF_SOURCE_ADDED).

struct GmEffectExtended {
    uint32_t buffId;
    uint32_t level;
    float duration;
};

// Panel to icon: start the pop-in; place the tooltip (data: the orientation flags); a skill
// icon's first effect (data: const CharCliBuffTarget*).
const uint32_t GM_EFFECT_ICON_MSG_POP_IN = 70;
const uint32_t GM_EFFECT_ICON_MSG_ORIENT = 71;
const uint32_t GM_EFFECT_ICON_MSG_ADD_EFFECT = 72;

// Icon to panel: sort and pop in; remove the icon.
const uint32_t GM_EFFECT_NOTIFY_ACTIVATE = 6;
const uint32_t GM_EFFECT_NOTIFY_REMOVE = 7;

// Orientation flags: the panel stands in the right half of the screen, in its lower half, and is
// higher than wide.
const uint32_t GM_EFFECT_ORIENT_RIGHT = 0x1;
const uint32_t GM_EFFECT_ORIENT_LOWER = 0x2;
const uint32_t GM_EFFECT_ORIENT_VERTICAL = 0x4;

// The preference that hides the icons' tooltips.
const uint32_t GM_EFFECT_PREF_NO_TOOLTIPS = 51;

// Create records: the skill icon's; the mission, value and morale icons take the agent alone.
struct GmEffectSkillIconCreate {
    uint32_t agent;
    uint32_t skill;
};
struct GmEffectUpkeepIconCreate {
    uint32_t agent;
    CharCliBuffSource record;
};

uint32_t GmEffectSkillIconProc(const FrameMsgHdr* hdr, void* data, void* result);
uint32_t GmEffectUpkeepIconProc(const FrameMsgHdr* hdr, void* data, void* result);
uint32_t GmEffectMissionIconProc(const FrameMsgHdr* hdr, void* data, void* result);
uint32_t GmEffectValueIconProc(const FrameMsgHdr* hdr, void* data, void* result);
uint32_t GmEffectMoraleIconProc(const FrameMsgHdr* hdr, void* data, void* result);

// Places the icon's tooltip beside it, away from the nearer screen edges the flags name.
void GmEffectTooltipSides(uint32_t icon, uint32_t orientation);
// Whether the icon's panel has large icons.
bool GmEffectIsLarge(uint32_t icon);
// Starts the pop-in floater of `model` (whose geometry is `rect`) as child `code` of `icon` at
// `depth`; nothing without a model.
void GmEffectStartFloater(uint32_t icon, uint32_t code, int32_t depth, HGrModel model, const MathRect& rect);
// The pop-in of the skill image `image` as child `code` of `icon` at `depth`: hides the image and
// floats a copy of its icon; nothing while the child exists.
void GmEffectPopInSkillImage(uint32_t icon, uint32_t image, uint32_t code, int32_t depth);
// Ends a pop-in on the floater's notification: shows `image` again and destroys the floater.
// False for any other notification.
bool GmEffectEndPopIn(const FrameNotifyRecord& note, uint32_t floaterCode, uint32_t image);
// Whether the morale icon shows `morale`: 100 is none, and 0 is what the character client
// answers for an agent whose morale was never reported.
bool GmEffectMoraleShown(uint32_t morale);
// The morale icon's number: "%+i%%" of morale - 100 as a 32-bit number, into `text` of
// GM_EFFECT_MORALE_TEXT_CHARS.
const uint32_t GM_EFFECT_MORALE_TEXT_CHARS = 16;
void GmEffectMoraleText(uint32_t morale, wchar_t* text);

// Tooltips of the mission, value and morale icons: a text of the agent, made again when one of
// the kind's UI messages concerns it.
struct GmEffectTipKind {
    const wchar_t* (*text)(TArray<wchar_t>* buffer, uint32_t agent);
    uint32_t msgIds[2];
    uint32_t msgCount;
    bool agentFirst;  // the messages carry the agent in their first word
};
// Hangs the kind's tooltip of `agent` on `icon`, or none while the preference hides tooltips.
void GmEffectSetTip(uint32_t icon, const GmEffectTipKind* kind, uint32_t agent);

// Whether the press is a click of the first button.
bool GmEffectIsClick(const FrameMsgMouse& mouse);
