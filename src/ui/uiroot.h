// The root frame's own parts that other files of the shell share.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

// Root child codes.
const uint32_t UI_ROOT_CHILD_OPTIONS = 0;
const uint32_t UI_ROOT_CHILD_EXIT_MENU = 1;
const uint32_t UI_ROOT_CHILD_GAME = 2;
const uint32_t UI_ROOT_CHILD_BTN_EXIT = 3;
const uint32_t UI_ROOT_CHILD_BTN_RESTORE = 4;
const uint32_t UI_ROOT_CHILD_BTN_MIN = 5;
const uint32_t UI_ROOT_CHILD_RATING = 6;
const uint32_t UI_ROOT_CHILD_URL_WARNING = 8;

// UI messages that ask the root for the exit menu and the options dialog; the start of a map
// travel closes both.
const uint32_t UI_MSG_OPEN_EXIT_MENU = 0x1000016C;
const uint32_t UI_MSG_OPEN_OPTIONS = 0x1000016D;

// The root's timers.
const uint32_t UI_ROOT_TIMER_RATING = 0;
const uint32_t UI_ROOT_TIMER_REMINDER = 1;
const float UI_ROOT_REMINDER_SECONDS = 300;

// Opens `url` in the system browser without asking: a full-screen game is minimised first. Only
// web addresses leave the program; anything else is logged and dropped before the window goes.
void UiRootLaunchUrl(const char* url);

// UI message 0x1000017B at the root: opens `url` at once, or first asks whether to leave the game
// when the player wants to be warned about addresses of its kind.
void UiRootOnOpenUrl(uint32_t rootId, const char* url);

// The warning box's notifications at the root.
void UiRootOnUrlWarningNotify(uint32_t rootId, const FrameNotifyRecord& notify);

// The per-frame work while no world is shown: the frame services below, and sound.
void UiRootOnFrame(float elapsed);

// What every frame needs, in the world as out of it, `elapsed` seconds after the last: the content
// download, the text system's clock and buffers, outgoing game messages.
void UiRunFrameServices(float elapsed);

// Keeps the device's display mode, borderless style and size in the preferences.
void UiRootStoreWindowState();

// The interface scale for a screen of `width` x `height`: small screens always the smallest.
int32_t UiRootCalcUiScale(uint32_t width, uint32_t height);
// Gives the toolkit the scale for the current display mode when it changed.
void UiRootApplyUiScale();

// The reminder's timer: an hour after the last reminder, the time played is printed in chat.
void UiRootOnReminderTimer(uint32_t rootId);

// Hands addresses to `browser` (null: the system browser) from now on.
typedef bool (*UiRootBrowserFunc)(const wchar_t* url);
void UiRootTestSetBrowser(UiRootBrowserFunc browser);

// --- Keys (uiroothotkeys.cpp) ---

struct FrameMsgKey;

// Registers the root's own keys: the net graph (Shift), hiding the interface (Ctrl and Shift),
// the screenshot and the alternate language.
void UiRootRegisterKeys(uint32_t rootId);
// The root's keys going down and up. A screenshot key subscribes `rootId` to the next rendered
// frame, which completes the picture (UiRootOnRendered).
void UiRootOnKeyDown(uint32_t rootId, const FrameMsgKey& key);
void UiRootOnKeyUp(const FrameMsgKey& key);
// Writes the pending screenshot once its frame has been rendered.
void UiRootOnRendered(uint32_t rootId);
// Lets the net graph's graphs and timer go.
void UiRootDestroyNetGraph();

// The class pushed on the root for the exit-menu and options keys; map connection closes both.
uint32_t UiRootHotkeyProc(const FrameMsgHdr* hdr, void* data, void* result);

// For tests: whether net graph `graph` (0 traffic, 1 ping, 2 server context) is shown, and
// whether the interface is hidden.
bool UiRootTestIsNetGraphOn(uint32_t graph);
bool UiRootTestIsUiHidden();

// --- Window (uirootwindow.cpp) ---

// Creates the exit, restore and minimise buttons and starts keeping the window position.
void UiRootCreateWindowButtons(uint32_t rootId);
void UiRootDestroyWindowButtons();
// Shows the buttons while the game fills the screen (full screen or a borderless window).
void UiRootShowWindowButtons(uint32_t rootId);
// A window button's notification; false when `notify` is none of theirs.
bool UiRootOnWindowButtonNotify(const FrameNotifyRecord& notify);

// --- Chat log (uirootchat.cpp) ---

// Subscribes the root to the world's arrival, to the frame message of the per-frame services (both
// until the world shows, and again after a logout request) and to the changes of chat names.
void UiRootSubscribeChat(uint32_t rootId);
// The chat log's share of the root's UI messages; false for a message it does not handle.
bool UiRootOnChatMessage(uint32_t rootId, uint32_t msgId, const void* data);

// --- Rating notice (uirootrating.cpp) ---

// The notice's hourly timer: shows the notice where the territory and the preference ask for it.
void UiRootOnRatingTimer(uint32_t rootId);
