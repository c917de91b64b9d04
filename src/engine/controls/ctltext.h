// The text control: one line or block of text, given as coded text that the text system decodes
// or as plain text, drawn on content layer 6 or, with CTLTEXT_STYLE_MODEL, as glyph models of one
// colour. It takes no mouse input. Interactive thread only.
#pragma once

#include <cstdint>

#include "base/rtl/array.h"
#include "engine/frame/frame.h"

// Frame styles of the text layout: centred, right-aligned, vertically centred, at the bottom, one
// line; and the model variant.
const uint32_t CTLTEXT_STYLE_CENTER = 0x4000;
const uint32_t CTLTEXT_STYLE_RIGHT = 0x8000;
const uint32_t CTLTEXT_STYLE_BOTTOM = 0x10000;
const uint32_t CTLTEXT_STYLE_VCENTER = 0x20000;
const uint32_t CTLTEXT_STYLE_ONE_LINE = 0x80000;
const uint32_t CTLTEXT_STYLE_MODEL = 0x100000;

// Messages.
const uint32_t CTLTEXT_MSG_GET_CODED_TEXT = 70;    // result: TArray<wchar_t>
const uint32_t CTLTEXT_MSG_GET_COLOR = 71;         // result: uint32_t
const uint32_t CTLTEXT_MSG_GET_DECODED_TEXT = 72;  // result: TArray<wchar_t>
const uint32_t CTLTEXT_MSG_SET_MODEL_COLOR = 73;   // data: pointer to ARGB
const uint32_t CTLTEXT_MSG_SET_COLOR = 74;         // data: pointer to ARGB
const uint32_t CTLTEXT_MSG_SET_TEXT_STYLE = 75;    // data: the value
const uint32_t CTLTEXT_MSG_SET_CODED_TEXT = 76;    // data: coded text
const uint32_t CTLTEXT_MSG_SET_TEXT = 77;          // data: plain text

// Told to the parent, with the decode parameter, after a decoded text has arrived.
const uint32_t CTLTEXT_NOTIFY_DECODED = 6;

// The control's class; its create parameter is a coded text to show, or null.
uint32_t CtlTextProc(const FrameMsgHdr* hdr, void* data, void* result);

// The coded text into `codedText` (empty when there is none), terminated.
void CtlTextGetCodedText(uint32_t frameId, TArray<wchar_t>* codedText);

// The text colour into `color`.
void CtlTextGetColor(uint32_t frameId, uint32_t* color);

// The displayed text into `decodedText`, emptied first; empty while there is none.
void CtlTextGetDecodedText(uint32_t frameId, TArray<wchar_t>* decodedText);

// The colour of every glyph model; only for CTLTEXT_STYLE_MODEL.
void CtlTextSetModelColor(uint32_t frameId, uint32_t color);

// The text colour (ARGB; alpha 0 takes the style's); the text is drawn again when it changed.
void CtlTextSetColor(uint32_t frameId, uint32_t color);

// The text style the layout uses; the text is drawn and laid out again when it changed.
void CtlTextSetTextStyle(uint32_t frameId, uint32_t style);

// For tests: the text style of the text control whose class word the toolkit keeps as `instance`.
uint32_t CtlTextTestStyleOf(const void* instance);

// Shows `codedText` once the text system has decoded it; nothing shows meanwhile.
void CtlTextSetCodedText(uint32_t frameId, const wchar_t* codedText);

// Shows plain `text` at once.
void CtlTextSetText(uint32_t frameId, const wchar_t* text);
