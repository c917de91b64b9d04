// The selectable text: a row of text meant as an item of a frame list with selection. It asks to
// be selected when pressed (or hovered), shows a selected or hovered background, can show a
// number column before its text, and offers a natural-order sort of such rows. Interactive
// thread only.
#pragma once

#include <cstdint>

#include "base/rtl/array.h"
#include "engine/frame/frame.h"

// Styles: the click is told at the release; an empty row measures one font height (one-line
// text); hovering asks for selection.
const uint32_t CTLTEXTSEL_STYLE_CLICK_ON_RELEASE = 0x2000;
const uint32_t CTLTEXTSEL_STYLE_ONE_LINE = 0x4000;
const uint32_t CTLTEXTSEL_STYLE_HOVER_SELECTS = 0x8000;

// Messages; queries answer through the result pointer.
const uint32_t CTLTEXTSEL_MSG_DESELECT = 70;
const uint32_t CTLTEXTSEL_MSG_SELECT = 71;
const uint32_t CTLTEXTSEL_MSG_GET_NUMBER = 72;       // result: CtlTextSelectableNumber
const uint32_t CTLTEXTSEL_MSG_IS_SELECTABLE = 73;    // result: uint32_t
const uint32_t CTLTEXTSEL_MSG_IS_SELECTED = 74;      // result: uint32_t
const uint32_t CTLTEXTSEL_MSG_GET_TEXT = 75;         // result: TArray<wchar_t>
const uint32_t CTLTEXTSEL_MSG_SET_NUMBER = 76;       // data: CtlTextSelectableNumber
const uint32_t CTLTEXTSEL_MSG_SET_SELECTABLE = 77;   // data: the flag
const uint32_t CTLTEXTSEL_MSG_SET_CODED_TEXT = 78;   // data: coded text or null
const uint32_t CTLTEXTSEL_MSG_SET_TEXT = 79;         // data: plain text or null
const uint32_t CTLTEXTSEL_MSG_DRAW_TEXT = 80;        // to itself: FrameTextMessage
const uint32_t CTLTEXTSEL_MSG_DRAW_NUMBER = 81;      // to itself: FrameTextMessage
const uint32_t CTLTEXTSEL_MSG_DRAW_BACKGROUND = 82;  // to itself: FrameMsgDraw

// Notifications: the row gives up its selection; it asks to be selected; a click (value: the
// mouse record's address); a decoded text arrived (value: the decode parameter).
const uint32_t CTLTEXTSEL_NOTIFY_DESELECTED = 6;
const uint32_t CTLTEXTSEL_NOTIFY_SELECT = 7;
const uint32_t CTLTEXTSEL_NOTIFY_CLICK = 8;
const uint32_t CTLTEXTSEL_NOTIFY_DECODED = 9;

// A number shown in a column before the text; -1 is none.
struct CtlTextSelectableNumber {
    int32_t number;
    float columnWidth;
};

// The control's class; its create parameter is a coded text, or null.
uint32_t CtlTextSelectableProc(const FrameMsgHdr* hdr, void* data, void* result);

bool CtlTextSelectableIsSelectable(uint32_t frameId);
bool CtlTextSelectableIsSelected(uint32_t frameId);

// The shown text and its terminator into `unencodedText`; an empty string while not decoded.
void CtlTextSelectableGetText(uint32_t frameId, TArray<wchar_t>* unencodedText);

// The number column; the row is laid out again when it changed.
void CtlTextSelectableSetNumber(uint32_t frameId, int32_t number, float columnWidth);

// Natural order: digit runs compare by value, but only where the texts are otherwise equal up to
// the next digit run or their end. Negative when `str1` goes first, 0 when equal.
int CtlTextSelectableCompare(const wchar_t* str1, const wchar_t* str2);

// The frame-list sort handler over two rows: nonzero when `frameA` belongs after `frameB`.
uint32_t CtlTextSelectableSortHandler(uint32_t frameA, uint32_t frameB);
