// Frame timers and tooltips. A frame timer is one-shot and arrives as message 55 once the rendered
// frames' raw elapsed time since it was set reaches its period. A tooltip is a frame class attached
// to a frame: its instance, a popup under the root, shows at once when that frame is pointed at
// (by the mouse or the gamepad focus) and goes when another frame is. Controls and screens call
// these; everything runs on the thread that pumps the interactive event context.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

const uint32_t FRAME_MSG_TIMER = 55;  // FrameMsgTimer

struct FrameMsgTimer {
    uint32_t code;
    float accumulated;  // seconds since the timer was set, at least its period
};

// Starts a one-shot timer of `seconds` (finite, 0 or more) with `code` on the frame; a timer
// already running with the same code runs on too, so both fire.
void FrameSetTimer(uint32_t frameId, uint32_t code, float seconds);

// Stops every timer of the frame with `code`.
void FrameKillTimer(uint32_t frameId, uint32_t code);

// Anchor flags of FrameUpdateTooltip: the point of the owner's rectangle; alignment flags: the
// point of the tooltip laid on it. Without a horizontal (vertical) flag the centre is meant.
const uint32_t FRAME_TIP_LOWER = 0x1;
const uint32_t FRAME_TIP_LEFT = 0x2;
const uint32_t FRAME_TIP_RIGHT = 0x4;
const uint32_t FRAME_TIP_UPPER = 0x8;

// Attaches a tooltip class to the frame: `proc` with `param`, or a copy of `bytes` bytes at
// `param` when `bytes` is not 0; `style` is the tooltip frame's. A shown tooltip is made again.
void FrameSetTooltip(uint32_t frameId, uint32_t style, FrameProc proc, const void* param, uint32_t bytes);

// Sets where the tooltip stands (anchor flags, alignment flags and an offset), first above and to
// the right of the owner's upper right corner; a shown tooltip is made again.
void FrameUpdateTooltip(uint32_t frameId, uint32_t anchorFlags, uint32_t alignFlags, Vec2 offset);

// Detaches the class (the placement stays); a shown tooltip goes.
void FrameClearTooltip(uint32_t frameId);

// Whether the frame has a tooltip class attached.
bool FrameHasTooltip(uint32_t frameId);

// The tooltip frame shown now, 0 when none.
uint32_t FrameGetTooltipFrame();
