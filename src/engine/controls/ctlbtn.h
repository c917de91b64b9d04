// The button control: push button, check box and radio button in one frame class. It shows an
// optional image of an image list, an optional check glyph that the product skin draws, and a
// caption (coded or plain) with an underscore mnemonic, and turns presses, its keys, gamepad
// presses and programmatic presses into one click. Interactive thread only.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"
#include "engine/frame/frimglist.h"

// Styles.
const uint32_t CTLBTN_STYLE_ESCAPE = 0x2000;   // Escape presses it
const uint32_t CTLBTN_STYLE_DEFAULT = 0x4000;  // Enter and Space press it
const uint32_t CTLBTN_STYLE_CHECKBOX = 0x8000;
const uint32_t CTLBTN_STYLE_ACT_ON_PRESS = 0x10000;
const uint32_t CTLBTN_STYLE_NO_GLYPH = 0x20000;
const uint32_t CTLBTN_STYLE_RADIO = 0x40000;
const uint32_t CTLBTN_STYLE_GROUP = 0x80000;     // the first radio button of a group
const uint32_t CTLBTN_STYLE_WIDTH_3 = 0x100000;  // at least 3, 4.5 or 6 times as wide as high
const uint32_t CTLBTN_STYLE_WIDTH_4_5 = 0x200000;
const uint32_t CTLBTN_STYLE_WIDTH_6 = 0x300000;
const uint32_t CTLBTN_STYLE_ENTER = 0x400000;  // Enter and Space without override press it

// Messages.
const uint32_t CTLBTN_MSG_PRESS = 70;
const uint32_t CTLBTN_MSG_SET_CHECKED = 71;      // data: the flag
const uint32_t CTLBTN_MSG_IS_CHECKED = 72;       // result: uint32_t
const uint32_t CTLBTN_MSG_IS_PUSHED = 73;        // result: uint32_t
const uint32_t CTLBTN_MSG_SET_IMAGE_INDEX = 74;  // data: the index
const uint32_t CTLBTN_MSG_SET_IMAGE_LIST = 75;   // data: HFrameImageList or null
const uint32_t CTLBTN_MSG_SET_CODED_TEXT = 76;   // data: coded text
const uint32_t CTLBTN_MSG_SET_BLINK = 77;        // data: pointer to the period in seconds, or null
const uint32_t CTLBTN_MSG_SET_TEXT = 78;         // data: plain text
const uint32_t CTLBTN_MSG_DRAW_CAPTION = 79;     // to itself: FrameTextMessage (value: layout flags,
                                                 // value2 bit 0: the blink phase)
const uint32_t CTLBTN_MSG_GET_GLYPH = 80;        // to itself: data CtlBtnGlyph, answered by a skin

// Notifications: a click of an enabled button; before it a check box or radio button that became
// checked, and a check box that became unchecked.
const uint32_t CTLBTN_NOTIFY_CLICK = 6;
const uint32_t CTLBTN_NOTIFY_CHECKED = 7;
const uint32_t CTLBTN_NOTIFY_UNCHECKED = 8;

// The check glyph a skin draws; zeros without one.
struct CtlBtnGlyph {
    float height;
    float width;
    float gap;
};

// The button's class; its create parameter is a coded caption, or null.
uint32_t CtlBtnProc(const FrameMsgHdr* hdr, void* data, void* result);

// Clicks the button unless it is held down.
void CtlBtnPress(uint32_t frameId);

void CtlBtnSetChecked(uint32_t frameId, bool checked);
bool CtlBtnIsChecked(uint32_t frameId);
bool CtlBtnIsPushed(uint32_t frameId);

// The image shown left of the caption; the button keeps a second handle to the list.
void CtlBtnSetImageIndex(uint32_t frameId, uint32_t index);
void CtlBtnSetImageList(uint32_t frameId, HFrameImageList imageList);

// Blinks the caption every `period` seconds (0: stops).
void CtlBtnSetBlink(uint32_t frameId, float period);

// The caption, coded (shown once decoded) or plain; "_" marks the mnemonic's character.
void CtlBtnSetCodedText(uint32_t frameId, const wchar_t* codedText);
void CtlBtnSetText(uint32_t frameId, const wchar_t* text);
