// The skill progress bar: a skill being used over time, its icon with a labelled bar that fills
// during the skill's activation and flashes when it ends or is cancelled. The heads-up panels that
// follow skills in use make one per skill; its owner sets the skill, starts it, ends it and
// destroys it. The glow flashes it lays over its icon and bar are a frame class of their own.
#pragma once

#include <cstdint>

#include "base/rtl/file.h"
#include "base/rtl/math.h"
#include "engine/frame/frame.h"

// Without the icon: the bar alone, no tooltip.
const uint32_t GM_CTL_SK_PROGRESS_STYLE_NO_ICON = 0x1000;

// Messages.
const uint32_t GM_CTL_SK_PROGRESS_MSG_FINISH = 70;
const uint32_t GM_CTL_SK_PROGRESS_MSG_FINISH_COMPLETE = 71;  // finish with the bar full
const uint32_t GM_CTL_SK_PROGRESS_MSG_INTERRUPT = 72;
const uint32_t GM_CTL_SK_PROGRESS_MSG_GET_SKILL = 73;  // result: uint32_t
const uint32_t GM_CTL_SK_PROGRESS_MSG_SET_SKILL = 74;  // data: a skill below CONST_SKILLS
const uint32_t GM_CTL_SK_PROGRESS_MSG_START = 75;      // data: pointer to the float seconds

// Children by child code.
enum GmCtlSkProgressChild : uint32_t {
    GM_CTL_SK_PROGRESS_CHILD_ICON,
    GM_CTL_SK_PROGRESS_CHILD_FINISH_GLOW,
    GM_CTL_SK_PROGRESS_CHILD_INTERRUPT_GLOW,
    GM_CTL_SK_PROGRESS_CHILD_INTERRUPT_AFTERGLOW,
    GM_CTL_SK_PROGRESS_CHILD_BAR,
    GM_CTL_SK_PROGRESS_CHILDREN
};

// Notifications to the parent: the bar arrived (relayed from the bar), and a child's notification
// 5 (its value and out pointer relayed).
const uint32_t GM_CTL_SK_PROGRESS_NOTIFY_ARRIVED = 6;
const uint32_t GM_CTL_SK_PROGRESS_NOTIFY_CHILD = 7;

uint32_t GmCtlSkProgressProc(const FrameMsgHdr* hdr, void* data, void* result);

// A glow flash: nine-part art over the frame that fades in to its peak and, unless the fade-out
// is infinite, fades out and goes.
struct GmCtlSkGlowCreate {
    wchar_t artFile[FILE_ID_NAME_CHARS];
    uint32_t artWidth;
    uint32_t artHeight;
    MathRect borders;  // left, bottom, right, top
    float fadeInSeconds;
    float peakOpacity;
    float fadeOutSeconds;  // +infinity: stays
};
uint32_t GmCtlSkGlowProc(const FrameMsgHdr* hdr, void* data, void* result);
