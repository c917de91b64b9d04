// The message box: the engine's generic dialog of a markup text, an optional icon, an optional
// check box and one to three push buttons. It tells its parent which button was pressed and closes
// itself. The product's message dialogs push their skin over DlgMsgProc; at start-up the product
// hands over the image list of the icons. Interactive thread only.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"
#include "engine/frame/frimglist.h"

// Styles (the frame's style word).
const uint32_t DLG_MSG_STYLE_BTN_CHECK = 0x2000;   // a check box
const uint32_t DLG_MSG_STYLE_BTN_2 = 0x1000;       // with DLG_MSG_STYLE_BTN_5 or _4: button 2 too
const uint32_t DLG_MSG_STYLE_BTN_4 = 0x4000;       // with DLG_MSG_STYLE_BTN_6: button 4
const uint32_t DLG_MSG_STYLE_BTN_5 = 0x8000;       // button 5
const uint32_t DLG_MSG_STYLE_BTN_6 = 0x10000;      // with DLG_MSG_STYLE_BTN_4: button 6
const uint32_t DLG_MSG_STYLE_ICON_1 = 0x20000;     // icon image 2
const uint32_t DLG_MSG_STYLE_ICON_2 = 0x40000;     // icon image 1
const uint32_t DLG_MSG_STYLE_ICON_3 = 0x80000;     // icon image 0 (unless DLG_MSG_STYLE_ICON_1)
const uint32_t DLG_MSG_STYLE_KEEP_OPEN = 0x100000;  // a button press does not close it
const uint32_t DLG_MSG_STYLE_WIDE = 0x400000;      // 560 wide rather than 360

// Child codes.
const uint32_t DLGMSG_CHILD_ICON = 0;
const uint32_t DLGMSG_CHILD_TEXT = 1;
const uint32_t DLGMSG_CHILD_BUTTON_2 = 2;
const uint32_t DLGMSG_CHILD_CHECK = 3;
const uint32_t DLGMSG_CHILD_BUTTON_4 = 4;
const uint32_t DLGMSG_CHILD_BUTTON_5 = 5;
const uint32_t DLGMSG_CHILD_BUTTON_6 = 6;

// Messages.
const uint32_t DLGMSG_MSG_GET_CLASSES = 70;   // to itself: result DlgMsgClasses, zeroed
const uint32_t DLGMSG_MSG_IS_CHECKED = 71;    // result: uint32_t
const uint32_t DLGMSG_MSG_SET_TEXT = 72;      // data: coded text
const uint32_t DLGMSG_MSG_SET_BUTTON_2 = 73;  // data: coded caption
const uint32_t DLGMSG_MSG_SET_CHECKED = 74;   // data: the flag
const uint32_t DLGMSG_MSG_SET_CHECK_TEXT = 75;  // data: coded caption
const uint32_t DLGMSG_MSG_SET_BUTTON_4 = 76;  // data: coded caption
const uint32_t DLGMSG_MSG_SET_BUTTON_5 = 77;
const uint32_t DLGMSG_MSG_SET_BUTTON_6 = 78;
const uint32_t DLGMSG_MSG_SET_IMAGE = 79;     // data: CtlImgImage for the icon

// Notifications to the parent; all but DLGMSG_NOTIFY_CHECK close the dialog unless it is kept
// open.
const uint32_t DLGMSG_NOTIFY_TEXT = 6;      // value: the text's link notification value
const uint32_t DLGMSG_NOTIFY_BUTTON_2 = 7;
const uint32_t DLGMSG_NOTIFY_CHECK = 8;     // value: 1 checked, 0 unchecked
const uint32_t DLGMSG_NOTIFY_BUTTON_4 = 9;
const uint32_t DLGMSG_NOTIFY_BUTTON_5 = 10;
const uint32_t DLGMSG_NOTIFY_BUTTON_6 = 11;

// The classes a skin pushes over the buttons and over the text (null: none).
struct DlgMsgClasses {
    FrameProc buttonProc;
    FrameProc textProc;
};

// The create record (the create parameter may be null).
struct DlgMsgCreate {
    const wchar_t* codedText;
};

// The dialog's class.
uint32_t DlgMsgProc(const FrameMsgHdr* hdr, void* data, void* result);

// The icon image list of every message box from now on ("imageList" must be given); the dialog
// keeps a second handle until the current event context quits.
void DlgMsgSetImageList(HFrameImageList imageList);
