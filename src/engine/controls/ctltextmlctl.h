// The markup text control: one coded text decoded in the player's language and shown as markup
// (ctltextml.h): wrapped lines, colours, fonts, lists, images and anchors the player can click.
// It owns its text, the images the caller supplies and the child frames it makes for images and
// anchors, rebuilt at every layout. Interactive thread only.
#pragma once

#include <cstdint>

#include "base/rtl/array.h"
#include "engine/frame/frame.h"

// Styles: text-layout flag 16 for every text; anchors hidden (their runs skipped and their texts
// told as a list); anchor frames that click on the press.
const uint32_t CTLTEXTML_STYLE_ONE_LINE = 0x2000;
const uint32_t CTLTEXTML_STYLE_HIDE_ANCHORS = 0x4000;
const uint32_t CTLTEXTML_STYLE_ANCHOR_ON_PRESS = 0x8000;

// Messages.
const uint32_t CTLTEXTML_MSG_REFRESH = 70;
const uint32_t CTLTEXTML_MSG_GET_ANCHOR_TEXT = 71;         // data: CtlTextMlAnchorQuery; result: wchar_t*
const uint32_t CTLTEXTML_MSG_GET_ANCHOR_PARAM_TEXT = 72;   // data: CtlTextMlAnchorQuery; result: wchar_t*
const uint32_t CTLTEXTML_MSG_GET_DECODED_TEXT = 73;        // result: TArray<wchar_t>
const uint32_t CTLTEXTML_MSG_GET_CODED_TEXT = 74;          // result: TArray<wchar_t>
const uint32_t CTLTEXTML_MSG_SET_ANCHOR_COLOR = 75;        // data: pointer to ARGB
const uint32_t CTLTEXTML_MSG_SET_ANCHOR_STYLE = 76;        // data: the value
const uint32_t CTLTEXTML_MSG_SET_ANCHOR_HOVER_COLOR = 77;  // data: pointer to ARGB
const uint32_t CTLTEXTML_MSG_SET_TEXT_COLOR = 78;          // data: pointer to ARGB
const uint32_t CTLTEXTML_MSG_SET_REWRITE = 79;             // data: the flag
const uint32_t CTLTEXTML_MSG_SET_STYLE_FLAGS = 80;         // data: the value
const uint32_t CTLTEXTML_MSG_SET_CODED_TEXT = 82;          // data: coded text
const uint32_t CTLTEXTML_MSG_SET_CODED_TEXT_IMAGES = 83;   // data: CtlTextMlTextImages

// Notifications: the anchors' texts after a decode (value: CtlTextMlAnchorList*), only when
// shown with CTLTEXTML_STYLE_HIDE_ANCHORS; an anchor was activated (value: its id, out: the
// child's out pointer); the decoded text may be rewritten (out: TArray<wchar_t>*); a text was
// decoded (value: the decode parameter).
const uint32_t CTLTEXTML_NOTIFY_ANCHORS = 6;
const uint32_t CTLTEXTML_NOTIFY_ANCHOR = 7;
const uint32_t CTLTEXTML_NOTIFY_REWRITE = 8;
const uint32_t CTLTEXTML_NOTIFY_DECODED = 9;

struct CtlTextMlAnchorQuery {
    uint32_t anchorId;
    uint32_t maxChars;  // of the result buffer, its terminator included
};

struct CtlTextMlAnchorText {
    uint32_t anchorId;
    wchar_t* text;
};

struct CtlTextMlAnchorList {
    const CtlTextMlAnchorText* texts;  // null when there are none
    uint32_t count;
};

struct CtlTextMlTextImages {
    const wchar_t* codedText;
    uint32_t imageCount;
    const wchar_t* const* imageFilenames;
};

// The control's class; its create parameter is a coded text, or null.
uint32_t CtlTextMlProc(const FrameMsgHdr* hdr, void* data, void* result);

// With the rewrite flag and a decoded text, decodes the text again for the parent to rewrite.
void CtlTextMlRefresh(uint32_t frameId);

// The visible text of anchor `anchorId`, respectively its "text=" parameter, into `text` of
// `maxChars`.
void CtlTextMlGetAnchorText(uint32_t frameId, uint32_t anchorId, wchar_t* text, uint32_t maxChars);
void CtlTextMlGetAnchorParamText(uint32_t frameId, uint32_t anchorId, wchar_t* text, uint32_t maxChars);

// The decoded text (empty while none), respectively the coded text, terminated, into the array.
void CtlTextMlGetDecodedText(uint32_t frameId, TArray<wchar_t>* decodedText);
void CtlTextMlGetCodedText(uint32_t frameId, TArray<wchar_t>* codedText);

// The base style; each relays the text out when the value changed.
void CtlTextMlSetAnchorColor(uint32_t frameId, uint32_t color);
void CtlTextMlSetAnchorStyle(uint32_t frameId, uint32_t style);
void CtlTextMlSetAnchorHoverColor(uint32_t frameId, uint32_t color);
void CtlTextMlSetTextColor(uint32_t frameId, uint32_t color);
void CtlTextMlSetStyleFlags(uint32_t frameId, uint32_t flags);

// Whether the parent may rewrite each decoded text (notification 8).
void CtlTextMlSetRewrite(uint32_t frameId, bool rewrite);

// Shows `codedText` once decoded.
void CtlTextMlSetCodedText(uint32_t frameId, const wchar_t* codedText);

// The same with the images that "<img" tags name by number, one per texture file name.
void CtlTextMlSetCodedTextImages(uint32_t frameId, const wchar_t* codedText, uint32_t imageCount,
                                 const wchar_t* const* imageFilenames);
