// The chat window: the heads-up panel through which the player reads and writes chat. The in-game
// root view creates it as its child "Chat"; it holds the chat log (gmchatlog.h), a state button
// that cycles it between closed, full and edit-only, the message line and the whisper tab's name
// line, six channel tabs and a filter bar, and hands each typed line to the communication client.
// The heads-up panels ask it whether a click is a call-out to the party. Everything runs on the
// thread that pumps the main event context.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

// --- The window's own messages ---

const uint32_t GM_CHAT_MSG_CLOSE = 70;
// Focuses the name line when it is shown and empty, else the message line when shown.
const uint32_t GM_CHAT_MSG_FOCUS = 71;
// result: uint32_t, 1 while the window is closed.
const uint32_t GM_CHAT_MSG_IS_CLOSED = 72;
// Opens a closed window in full, respectively edit-only, state.
const uint32_t GM_CHAT_MSG_OPEN_FULL = 73;
const uint32_t GM_CHAT_MSG_OPEN_EDIT = 74;
// data: the wide name to whisper to.
const uint32_t GM_CHAT_MSG_WHISPER = 75;

// --- UI messages ---

// Published by the window: a game master's examine of the manual target and the examine mode's
// switch (no payload), the help's opening (no payload) and a report of the whisper tab's player
// (GmChatReport). A build template named in a chat line is opened with the template dialogs'
// UI_MSG_TEMPLATES_CODE_OPEN (templates.h).
const uint32_t UI_MSG_CHAT_EXAMINE_TARGET = 0x10000191;
const uint32_t UI_MSG_CHAT_EXAMINE_TOGGLE = 0x10000192;
const uint32_t UI_MSG_CHAT_HELP = 0x10000196;
const uint32_t UI_MSG_CHAT_REPORT = 0x1000006D;

struct GmChatReport {
    uint32_t zero;
    const wchar_t* name;
};

// Heard by the window: a text to add to the message line (data: the wide text).
const uint32_t UI_MSG_CHAT_INSERT_TEXT = 0x10000189;
// Published by the windows that offer a whisper to a player (data: the player's name); the view
// opens the message line on a whisper to that name.
const uint32_t UI_MSG_START_WHISPER = 0x10000090;

// The window's frame procedure; the window keeps its state in a record of its own.
uint32_t GmChatProc(const FrameMsgHdr* hdr, void* data, void* result);

// 1 while a key bound to the call-out action is down and the player is not observing, else 0.
uint32_t GmChatIsCalloutKeyDown();
