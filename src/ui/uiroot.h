// The root frame's own parts that other files of the shell share.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

// Root child codes.
const uint32_t UI_ROOT_CHILD_GAME = 2;
const uint32_t UI_ROOT_CHILD_URL_WARNING = 8;

// Opens `url` in the system browser without asking: a full-screen game is minimised first. Only
// web addresses leave the program; anything else is logged and dropped before the window goes.
void UiRootLaunchUrl(const char* url);

// UI message 0x1000017B at the root: opens `url` at once, or first asks whether to leave the game
// when the player wants to be warned about addresses of its kind.
void UiRootOnOpenUrl(uint32_t rootId, const char* url);

// The warning box's notifications at the root.
void UiRootOnUrlWarningNotify(uint32_t rootId, const FrameNotifyRecord& notify);

// The root's timer of the play-time reminder.
const uint32_t UI_ROOT_TIMER_REMINDER = 1;

// The per-frame work while no world is shown: outgoing game messages, the text system's clock and
// buffers, sound.
void UiRootOnFrame(float elapsed);

// Keeps the device's display mode, borderless style and size in the preferences.
void UiRootStoreWindowState();

// The interface scale for a screen of `width` x `height`: small screens always the smallest.
int32_t UiRootCalcUiScale(uint32_t width, uint32_t height);
// Gives the toolkit the scale for the current display mode when it changed.
void UiRootApplyUiScale();

// UI message 0x10000050: the reminder runs while the player is in the world or signed in.
struct UiMsgInWorld;
void UiRootOnInWorldChanged(uint32_t rootId, const UiMsgInWorld& change);
// The reminder's timer: an hour after the last reminder, the time played is printed in chat.
void UiRootOnReminderTimer(uint32_t rootId);

// Hands addresses to `browser` (null: the system browser) from now on.
typedef bool (*UiRootBrowserFunc)(const wchar_t* url);
void UiRootTestSetBrowser(UiRootBrowserFunc browser);
