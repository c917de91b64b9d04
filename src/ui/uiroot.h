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

// Hands addresses to `browser` (null: the system browser) from now on.
typedef bool (*UiRootBrowserFunc)(const wchar_t* url);
void UiRootTestSetBrowser(UiRootBrowserFunc browser);
