// The text button: a line of text that acts as a link. It changes colour under the mouse and
// tells its parent of clicks by mouse, Enter or Space. Interactive thread only.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

// Styles: the click is told at the press instead of the release; the glyph models are kept and
// tinted with the model colour.
const uint32_t CTLTEXTBTN_STYLE_CLICK_ON_PRESS = 0x2000;
const uint32_t CTLTEXTBTN_STYLE_MODEL = 0x4000;

// Messages. Queries answer through the pointer given as data.
const uint32_t CTLTEXTBTN_MSG_CLICK = 70;
const uint32_t CTLTEXTBTN_MSG_GET_COLOR = 71;        // data: uint32_t* out
const uint32_t CTLTEXTBTN_MSG_GET_HOVER_COLOR = 72;  // data: uint32_t* out
const uint32_t CTLTEXTBTN_MSG_GET_TEXT = 73;         // data: CtlTextBtnBuffer
const uint32_t CTLTEXTBTN_MSG_GET_TEXT_LENGTH = 74;  // data: uint32_t* out
const uint32_t CTLTEXTBTN_MSG_SET_COLOR = 75;        // data: pointer to ARGB
const uint32_t CTLTEXTBTN_MSG_SET_TEXT_FLAGS = 76;   // data: pointer to the flags
const uint32_t CTLTEXTBTN_MSG_SET_HOVER_COLOR = 77;  // data: pointer to ARGB
const uint32_t CTLTEXTBTN_MSG_SET_MODEL_COLOR = 78;  // data: pointer to ARGB
const uint32_t CTLTEXTBTN_MSG_SET_CODED_TEXT = 79;   // data: pointer to the coded text pointer
const uint32_t CTLTEXTBTN_MSG_SET_TEXT = 80;         // data: CtlTextBtnBuffer

// Notifications: a click (value: the double-click flag of a press); the mouse went over or off
// (value: the over flag); a decoded text arrived (value: the decode parameter).
const uint32_t CTLTEXTBTN_NOTIFY_CLICK = 6;
const uint32_t CTLTEXTBTN_NOTIFY_OVER = 7;
const uint32_t CTLTEXTBTN_NOTIFY_DECODED = 8;

struct CtlTextBtnBuffer {
    wchar_t* text;
    uint32_t size;  // in characters, the terminator included for reads
};

// The control's class; its create parameter is a coded text, or null.
uint32_t CtlTextBtnProc(const FrameMsgHdr* hdr, void* data, void* result);

// The shown text into `text` of `size` characters; empty while not decoded.
void CtlTextBtnGetText(uint32_t frameId, wchar_t* text, uint32_t size);

// The layout flags of the text.
void CtlTextBtnSetTextFlags(uint32_t frameId, uint32_t flags);

// Shows `codedText` once decoded.
void CtlTextBtnSetCodedText(uint32_t frameId, const wchar_t* codedText);

// Shows at most `maximum` characters of `text` at once.
void CtlTextBtnSetText(uint32_t frameId, const wchar_t* text, uint32_t maximum);
