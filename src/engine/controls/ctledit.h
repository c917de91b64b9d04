// The edit control: the engine's text-entry field. It keeps a line (or, multi-line, several lines)
// of wide characters with a cursor and a selection, filters what is typed by its style bits,
// limits the length, copies and pastes through the clipboard, works with the input method
// (composition, candidate list, reading window), shows a hint while empty, and tells its parent of
// changes and of Enter, Escape and Tab. Skins and the auto-complete edit push their class over
// CtlEditProc and answer its questions. Interactive thread only.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

// Styles (the frame's style word; the edit adds CTL_STYLE_TABSTOP itself).
const uint32_t CTL_EDIT_STYLE_ALPHA = 0x2000;          // letters admitted
const uint32_t CTL_EDIT_STYLE_LOWER_CASE = 0x4000;     // with UPPER_CASE too: word capitals
const uint32_t CTL_EDIT_STYLE_UPPER_CASE = 0x8000;
const uint32_t CTL_EDIT_STYLE_NO_PASTE = 0x10000;
const uint32_t CTL_EDIT_STYLE_ENABLE_IME = 0x20000;
const uint32_t CTL_EDIT_STYLE_NO_SCROLLBAR = 0x40000;  // multi-line: the scroll bar stays hidden
const uint32_t CTL_EDIT_STYLE_MULTILINE = 0x80000;
const uint32_t CTL_EDIT_STYLE_MULTIWORD = 0x100000;    // words separated by single spaces
const uint32_t CTL_EDIT_STYLE_NO_NEWLINE = 0x200000;
const uint32_t CTL_EDIT_STYLE_NO_WHITESPACE = 0x400000;
const uint32_t CTL_EDIT_STYLE_NUMERIC = 0x800000;      // digits admitted
const uint32_t CTL_EDIT_STYLE_PASSWORD = 0x1000000;    // asterisks, never copied, Caps Lock notice
const uint32_t CTL_EDIT_STYLE_KEEP_SELECTION = 0x2000000;

// Messages; queries answer through the result pointer.
const uint32_t CTLEDIT_MSG_IS_READ_ONLY = 70;       // result: uint32_t
const uint32_t CTLEDIT_MSG_GET_TEXT = 71;           // data: buffer size in characters; result: buffer
const uint32_t CTLEDIT_MSG_GET_TEXT_LENGTH = 72;    // result: uint32_t
const uint32_t CTLEDIT_MSG_SET_MARKS = 73;          // data: CtlEditMarks
const uint32_t CTLEDIT_MSG_SET_MAX_CHARS = 74;      // data: the limit, terminator included
const uint32_t CTLEDIT_MSG_SET_READ_ONLY = 75;      // data: the flag
const uint32_t CTLEDIT_MSG_SET_HINT = 76;           // data: coded text or null
const uint32_t CTLEDIT_MSG_SET_SELECTION = 77;      // data: CtlEditSelection
const uint32_t CTLEDIT_MSG_SET_TEXT = 78;           // data: plain text
const uint32_t CTLEDIT_MSG_DRAW_TEXT = 79;          // to itself: FrameTextRecord
const uint32_t CTLEDIT_MSG_GET_CAPS_NOTICE = 80;    // to itself: result CtlEditCapsNotice, zeroed
const uint32_t CTLEDIT_MSG_GET_CHILD_CLASSES = 81;  // to itself: result CtlEditChildClasses, defaults

// Notifications to the parent.
const uint32_t CTLEDIT_NOTIFY_CHANGED = 6;
const uint32_t CTLEDIT_NOTIFY_FOCUS_GAINED = 7;
const uint32_t CTLEDIT_NOTIFY_FOCUS_LOST = 8;
const uint32_t CTLEDIT_NOTIFY_ENTER = 9;
const uint32_t CTLEDIT_NOTIFY_ESCAPE = 10;
const uint32_t CTLEDIT_NOTIFY_TAB = 11;

// Child codes.
const uint32_t CTLEDIT_CHILD_SCROLL = 0;
const uint32_t CTLEDIT_CHILD_CANDIDATES = 1;
const uint32_t CTLEDIT_CHILD_READING = 2;
const uint32_t CTLEDIT_CHILD_CAPS_NOTICE = 3;

// Cursor (the moving end) and anchor of the selection.
struct CtlEditSelection {
    uint32_t cursorIndex;
    uint32_t selectionTermIndex;
};

// One 32-bit mark per shown character; marks above 0 are drawn as boxes.
struct CtlEditMarks {
    uint32_t count;
    const uint32_t* marks;
};

// What shows the Caps Lock notice of a password edit: a text control with this create parameter
// (null: no notice) and this class pushed over it (null: none).
struct CtlEditCapsNotice {
    void* createParam;
    FrameProc proc;
};

// The classes of the edit's children.
struct CtlEditChildClasses {
    FrameProc candidateProc;
    FrameProc readingProc;
    FrameProc scrollProc;
};

// The edit's class; it reads no create parameter (it starts empty).
uint32_t CtlEditProc(const FrameMsgHdr* hdr, void* data, void* result);

bool CtlEditIsReadOnly(uint32_t frameId);

// Copies the text into `text` of `size` characters, cut and terminated; a multi-word edit leaves
// out one trailing whitespace character.
void CtlEditGetText(uint32_t frameId, wchar_t* text, uint32_t size);

// The text's length in characters (a multi-word edit's trailing whitespace not counted).
uint32_t CtlEditGetTextLength(uint32_t frameId);

// Both ends must lie within the text; the input method follows.
void CtlEditSetSelection(uint32_t frameId, uint32_t cursorIndex, uint32_t selectionTermIndex);

// Replaces the text, filtered and limited as typing is; the cursor goes to the end (multi-line: to
// the start). No notification.
void CtlEditSetText(uint32_t frameId, const wchar_t* text);

// The limit of characters plus terminator (at least 1); a longer text is cut.
void CtlEditSetMaxCharCount(uint32_t frameId, uint32_t charCount);

void CtlEditSetReadOnly(uint32_t frameId, bool readOnly);

// The hint shown while the edit is empty, as coded text (null or empty: none).
void CtlEditSetHint(uint32_t frameId, const wchar_t* codedText);

// Replaces the character marks (count 0 removes them).
void CtlEditSetMarks(uint32_t frameId, uint32_t count, const uint32_t* marks);
