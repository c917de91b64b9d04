// The interaction dialog of a non-player character or a gadget of the map: the body text the
// server sends, the answers it offers as rows and bottom buttons, and the one answer the player
// gives back. The in-game view opens it as one of its floating dialogs on UI_MSG_AGENT_SPEECH with
// the message's record; the character client's UI_MSG_NPC_INTERACT records add the answers.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

// The record of UI_MSG_AGENT_SPEECH, the dialog's create parameter and its body's.
struct GmNpcInteractRecord {
    uint32_t kind;               // GM_NPC_KIND_*
    uint32_t agent;              // 0 when none
    const wchar_t* codedText;    // the body; the view opens no dialog without one
};
const uint32_t GM_NPC_KIND_GADGET = 0;
const uint32_t GM_NPC_KIND_CHARACTER = 1;

// Answer types with a behaviour of their own; the others only choose the row's icon.
const uint32_t GM_NPC_TYPE_BOTTOM_BUTTON = 12;
const uint32_t GM_NPC_TYPE_SKILL = 27;     // extra: the skill shown
const uint32_t GM_NPC_TYPE_WEB_LINK = 28;  // extra: the web page opened before the answer goes
// The answer value that closes the dialog without answering.
const uint32_t GM_NPC_VALUE_CLOSE = 128;

// Children of the dialog by code; the bottom buttons all share theirs.
const uint32_t GM_NPC_CHILD_NAME = 0;
const uint32_t GM_NPC_CHILD_BUTTON = 1;
const uint32_t GM_NPC_CHILD_VIEW = 2;
// Children of the body by code: the server's rows and the rows of the body text's links.
const uint32_t GM_NPC_BODY_CHILD_TEXT = 0;
const uint32_t GM_NPC_BODY_CHILD_SERVER_ROW = 1;
const uint32_t GM_NPC_BODY_CHILD_LINK_ROW = 2;
// Children of a row by code: the label, then the icon or the skill image.
const uint32_t GM_NPC_ROW_CHILD_LABEL = 0;
const uint32_t GM_NPC_ROW_CHILD_ICON = 1;
const uint32_t GM_NPC_ROW_CHILD_SKILL = 2;

// The body's message (through the view): answer with the value in the data word.
const uint32_t GM_NPC_BODY_MSG_ANSWER = 70;
// The body's notifications: close the dialog; add the bottom button of the CharCliNpcButton
// record in the value.
const uint32_t GM_NPC_BODY_NOTIFY_CLOSE = 6;
const uint32_t GM_NPC_BODY_NOTIFY_BUTTON = 7;
// A row's notification when chosen; its value points at the row's GmNpcAnswer.
const uint32_t GM_NPC_ROW_NOTIFY_CHOSEN = 6;

struct GmNpcAnswer {
    uint32_t type;
    uint32_t value;
    uint32_t extra;
};

// The frame classes: the dialog, its scrolled body, and an answer row (create parameter: a
// CharCliNpcButton).
uint32_t GmNpcInteractProc(const FrameMsgHdr* hdr, void* data, void* result);
uint32_t GmNpcInteractBodyProc(const FrameMsgHdr* hdr, void* data, void* result);
uint32_t GmNpcInteractRowProc(const FrameMsgHdr* hdr, void* data, void* result);
