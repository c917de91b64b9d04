// The options dialog: a version line over five pages of settings (general, graphics, sound, key
// bindings, interface customization). The root frame opens it with the options key, pushes the
// product dialog class on it and loads the form "UiOptions"; every page applies its changes at
// once, so closing it needs no step of its own.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

// Styles of the dialog frame: opened before entering the game (key bindings and customization
// disabled, its own window preference); opened on the customization page without remembering it.
const uint32_t UI_OPTIONS_STYLE_MENU = 0x1000;
const uint32_t UI_OPTIONS_STYLE_CUSTOMIZE = 0x2000;

// Children of the dialog, and the page codes of its page control.
const uint32_t UI_OPTIONS_CHILD_VERSION = 0;
const uint32_t UI_OPTIONS_CHILD_PAGES = 1;
enum UiOptionsPage : uint32_t {
    UI_OPTIONS_PAGE_GENERAL,
    UI_OPTIONS_PAGE_GRAPHICS,
    UI_OPTIONS_PAGE_SOUND,
    UI_OPTIONS_PAGE_KEYS,
    UI_OPTIONS_PAGE_CUSTOMIZE,
    UI_OPTIONS_PAGES
};

// Window preferences that keep where the player put the dialog, in the game and before it.
const uint32_t UI_OPTIONS_WINDOW_PREF = 69;
const uint32_t UI_OPTIONS_WINDOW_PREF_MENU = 70;

// The dialog's class; it reads no create parameter.
uint32_t DlgOptionsProc(const FrameMsgHdr* hdr, void* data, void* result);

// Forgets the page last shown, as at start: for tests only.
void DlgOptionsTestResetPage();
