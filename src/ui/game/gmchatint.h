// The chat window's internal layer (gmchat.h): its record, its children and the operations that
// its files share; the classes of its state button, tab control, filter bar and edit lines.
#pragma once

#include <cstdint>

#include "base/rtl/array.h"
#include "engine/frame/frame.h"
#include "engine/frame/frinput.h"

const uint32_t CHAT_TABS = 6;
// The tab of a window that has chosen none yet.
const uint32_t GM_CHAT_TAB_NONE = CHAT_TABS;
const uint32_t GM_CHAT_TAB_WHISPER = 5;

// Window states; GM_CHAT_UNSET only lives between the record's creation and its first state.
const uint32_t GM_CHAT_CLOSED = 0;
const uint32_t GM_CHAT_FULL = 1;
const uint32_t GM_CHAT_EDIT = 2;
const uint32_t GM_CHAT_UNSET = 3;

// Preferences: the stored state and tab (values), the first-chat prompt wanted in outposts (flag).
const uint32_t GM_CHAT_PREF_VALUE_STATE = 1;
const uint32_t GM_CHAT_PREF_VALUE_TAB = 2;
const uint32_t GM_CHAT_PREF_FLAG_HINT = 47;

// Child codes.
const uint32_t GM_CHAT_CHILD_STATE_BUTTON = 0;
const uint32_t GM_CHAT_CHILD_MESSAGE = 1;
const uint32_t GM_CHAT_CHILD_NAME = 2;
const uint32_t GM_CHAT_CHILD_FILTERS = 3;
const uint32_t GM_CHAT_CHILD_LOG = 4;
const uint32_t GM_CHAT_CHILD_TABS = 5;

// The state button and the tab control take the window's state.
const uint32_t GM_CHAT_BTN_MSG_SET_STATE = 81;
const uint32_t GM_CHAT_TABS_MSG_SET_STATE = 79;

// Messages of the hint class on both edit lines: lay the hint popup out again; show the hint of a
// text id (data), TEXTSTRS for none.
const uint32_t GM_CHAT_LINE_MSG_RELAYOUT_HINT = 84;
const uint32_t GM_CHAT_LINE_MSG_SET_HINT = 85;
// The lines ask the window for their text's colour (out: uint32_t, 0 for the line's own) and
// hand it every key before they handle it (value: the FrameMsgKey).
const uint32_t GM_CHAT_NOTIFY_COLOR = 12;
const uint32_t GM_CHAT_NOTIFY_KEY = 13;

// The window's record, one per window frame.
struct GmChat {
    uint32_t frame = 0;
    uint32_t firstLineSent = 0;
    uint32_t state = GM_CHAT_UNSET;
    uint32_t tab = GM_CHAT_TAB_NONE;
    uint32_t classSlot = 0;      // the class index whose procedure the state chooses
    uint32_t checkFailures = 0;  // of the last text check; 0: the line may be sent
    uint32_t guild = 1;          // the player belongs to a guild
};

// --- States and tabs (gmchat.cpp) ---

// Moves the window to `state` with `tab` (below CHAT_TABS) when either differs from the current.
void GmChatSetState(GmChat* chat, uint32_t state, uint32_t tab);
// The open state a request keeps: the current one, or edit-only when closed.
uint32_t GmChatOpenState(const GmChat* chat);
// Chooses `tab` when its page is enabled: the whisper tab starts a whisper without a name.
void GmChatSelectTab(GmChat* chat, uint32_t tab);
// Opens the whisper tab when enabled, with `name` (null or empty: the last partner when the name
// line is empty) and the focus on the line that waits for input.
void GmChatStartWhisper(GmChat* chat, const wchar_t* name);
uint32_t GmChatChild(const GmChat* chat, uint32_t code);

// --- Lines and sending (gmchatsend.cpp) ---

// The text of the edit line `line`, terminated.
void GmChatGetLineText(uint32_t line, TArray<wchar_t>* text);
// Replace the message line's text, respectively the name line's, as typing would: the message line
// is checked again, respectively limited to what the name leaves.
void GmChatSetMessageText(GmChat* chat, const wchar_t* text);
void GmChatSetNameText(GmChat* chat, const wchar_t* text);
// The message line's limit on `tab`, its terminator included: what the sent line leaves the
// message beside the designator and, on the whisper tab, the name and its comma.
uint32_t GmChatMessageLimit(const GmChat* chat, uint32_t tab);
// The channel a line of `tab` goes to; COMM_TYPES for no tab.
uint32_t GmChatTabChannel(uint32_t tab);
// The line of `tab` as the server takes it (`full`), the message line's text and, on the whisper
// tab, the name line's; all terminated.
void GmChatBuildLine(const GmChat* chat, uint32_t tab, TArray<wchar_t>* full, TArray<wchar_t>* message,
                     TArray<wchar_t>* name);
// Enter in the message line: sends the line, runs a command the window knows, keeps the history.
void GmChatSubmitLine(GmChat* chat);
// Checks the message line against the territory's scripts: marks, hint and the failure flags.
void GmChatCheckText(GmChat* chat, uint32_t tab);
// The message line's limit for the current tab and name, then the check.
void GmChatUpdateLimit(GmChat* chat);
// UI_MSG_CHAT_INSERT_TEXT: opens the window and appends `text` when it fits, else says so in chat.
void GmChatInsertText(GmChat* chat, const wchar_t* text);
// The message line's text colour; white for a command or a line that may not be sent.
uint32_t GmChatLineColor(const GmChat* chat);

// --- Keys (gmchatkeys.cpp) ---

// The tab that key `key` chooses, CHAT_TABS for none.
uint32_t GmChatKeyTab(uint32_t key);
// A key that reached the line `code` (message or name line).
void GmChatOnLineKey(GmChat* chat, uint32_t code, const FrameMsgKey& key);
// A key registered by the window: a tab key or the slash key.
void GmChatOnWindowKey(GmChat* chat, const FrameMsgKey& key);
// Registers the window's keys.
void GmChatRegisterKeys(uint32_t frameId);

// --- The children's classes ---

// Pushed on both edit lines: the key and colour questions to the window, the hint popup.
uint32_t GmChatEditHintProc(const FrameMsgHdr* hdr, void* data, void* result);
// The hint popup beside a line: markup text in the tooltip look.
uint32_t GmChatHintTextProc(const FrameMsgHdr* hdr, void* data, void* result);
// The state button (gmchatbtn.cpp).
uint32_t GmChatBtnProc(const FrameMsgHdr* hdr, void* data, void* result);
// The tab control and its buttons (gmchatpage.cpp).
uint32_t GmChatPageProc(const FrameMsgHdr* hdr, void* data, void* result);
uint32_t GmChatTabBtnProc(const FrameMsgHdr* hdr, void* data, void* result);
// The filter bar (gmchatfilters.cpp).
uint32_t GmChatFiltersProc(const FrameMsgHdr* hdr, void* data, void* result);
