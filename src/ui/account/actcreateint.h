// The account creation wizard's e-mail page, which the wizard asks for what the player typed.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"
#include "ui/account/actlogin.h"

// Data: an ActLoginCredentials to fill with the address and the password; the asker wipes it.
const uint32_t ACT_EMAIL_MSG_GET_CREDENTIALS = 70;

// After every change of a field: all four fields hold, or not.
const uint32_t ACT_EMAIL_NOTIFY_VALID = 6;
const uint32_t ACT_EMAIL_NOTIFY_INVALID = 7;

uint32_t ActCrEmailProc(const FrameMsgHdr* hdr, void* data, void* result);
