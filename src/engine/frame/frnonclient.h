// Non-client areas of frames that look like windows: the frame's procedure names the element under
// a point (close button, resize edges and corners, caption) by answering the hit-test messages;
// the toolkit tracks the pressed and hovered element, moves, resizes and closes the frame, and
// keeps each frame's decoded title and hot-key text. Dialogs of the controls library use it.
#pragma once

#include <cstdint>

const uint32_t FRAME_NC_CLIENT = 1;
const uint32_t FRAME_NC_CLOSE = 2;
const uint32_t FRAME_NC_TOP_LEFT = 4;
const uint32_t FRAME_NC_TOP_RIGHT = 5;
const uint32_t FRAME_NC_BOTTOM_RIGHT = 6;
const uint32_t FRAME_NC_BOTTOM_LEFT = 7;
const uint32_t FRAME_NC_TOP = 8;
const uint32_t FRAME_NC_RIGHT = 9;
const uint32_t FRAME_NC_BOTTOM = 10;
const uint32_t FRAME_NC_LEFT = 11;
const uint32_t FRAME_NC_CAPTION = 12;

const uint32_t FRAME_STATE_MOVING = 0x8000;
const uint32_t FRAME_STATE_SIZING = 0x10000;

const uint32_t FRAME_MSG_MOVE_BEGIN = 56;
const uint32_t FRAME_MSG_MOVE_END = 57;
const uint32_t FRAME_MSG_SIZE_BEGIN = 58;
const uint32_t FRAME_MSG_SIZE_END = 59;

// Data of message 41: the mouse event's flags (bit 0 double-click), the bits (1 << code) of the
// old and new codes of each element that changed, the pressed and the hovered element.
struct FrameMsgNonclient {
    uint32_t flags;
    uint32_t changed;
    uint32_t clickElement;
    uint32_t trackElement;
};

// Stores the coded title, respectively hot-key text, and has it decoded into the current language.
void FrameSetTitle(uint32_t frameId, const wchar_t* encodedTitle);
void FrameSetHotkeyText(uint32_t frameId, const wchar_t* encodedHotkey);

// The decoded title, respectively hot-key text; empty when there is none or it is not decoded yet.
const wchar_t* FrameGetTitle(uint32_t frameId);
const wchar_t* FrameGetHotkeyText(uint32_t frameId);

// The pressed and hovered elements of the frame; 0 and 0 unless it has the non-client focus.
void FrameGetNonclientElements(uint32_t frameId, uint32_t* clickElement, uint32_t* trackElement);

// Decodes every title again, after the text language changed; hot-key texts keep theirs.
void FrameNonclientRedecodeTitles();
