// The interface customization page of the options dialog (in the game only): while it lives,
// every movable window of the in-game view carries a placement control with which the player
// moves and sizes it; the page lists the windows with a check box each to show or hide them, and
// puts every window back to its default placement or to where it was when the page opened. The
// in-game view says which windows take part by answering UI_MSG_CUSTOMIZE_COLLECT.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

// Published with a zeroed UiCustomizeCollection when the page opens; the in-game view fills it.
const uint32_t UI_MSG_CUSTOMIZE_COLLECT = 0x10000169;

// A window the in-game view keeps from the list: it is placed but gets no check box.
const uint32_t UI_CUSTOMIZE_FLAG_UNLISTED = 0x1;

// The in-game view's answer; its arrays stay valid while the page is being built.
struct UiCustomizeCollection {
    uint32_t container;           // the frame holding the windows
    uint32_t count;
    const uint32_t* childCodes;   // of each window among the container's children
    const uint32_t* flags;        // UI_CUSTOMIZE_FLAG_* of each window
    const uint32_t* windowPrefs;  // each window's window preference
    uint32_t baseCode;            // child code of the first placement control in the container
};

// Children of the page.
enum UiOptCustomizeChild : uint32_t {
    UI_OPT_CUSTOMIZE_DEFAULTS,  // every window to its default placement
    UI_OPT_CUSTOMIZE_RESTORE,   // every window back to where it was when the page opened
    UI_OPT_CUSTOMIZE_MOVE_TEXT,
    UI_OPT_CUSTOMIZE_SHOW_TEXT,
    UI_OPT_CUSTOMIZE_HEADER,
    UI_OPT_CUSTOMIZE_WINDOWS,  // a scrolling view whose page is the window list
};

// The page's class; it reads no create parameter.
uint32_t DlgCustomizeProc(const FrameMsgHdr* hdr, void* data, void* result);

// The window list's class: one check box per listed window that exists, its child code the
// window's preference. Its create parameter is the UiCustomizeCollection.
uint32_t DlgCustomizeListProc(const FrameMsgHdr* hdr, void* data, void* result);
