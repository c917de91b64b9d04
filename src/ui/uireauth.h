// The re-authentication prompt: the panel the friends list shows in place of its list while the
// player's sign-in must be confirmed again. A line of text over one button; the button opens the
// re-authentication dialog and stays disabled while that dialog is open.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

// Children of the panel.
enum UiReauthChild : uint32_t {
    UI_REAUTH_BUTTON,
    UI_REAUTH_TEXT,
    UI_REAUTH_DIALOG,  // while it is open
};

// The panel's class; it reads no create parameter.
uint32_t UiReauthProc(const FrameMsgHdr* hdr, void* data, void* result);
