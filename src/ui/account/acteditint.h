// The account edit wizard's pages: the notices that send the player to the account web site (one
// of them also takes the account name for a password reset) and the address page.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

// A notice page asks the wizard to close.
const uint32_t ACT_EDIT_NOTIFY_CLOSE = 70;

// Notice page style: the page takes an account name, which message ACT_EDIT_WEB_MSG_GET_NAME
// copies into its data (GC_ACCOUNT_NAME_CHARS characters).
const uint32_t ACT_EDIT_WEB_STYLE_NAME = 0x1000;
const uint32_t ACT_EDIT_WEB_MSG_GET_NAME = 70;

uint32_t ActEditWebProc(const FrameMsgHdr* hdr, void* data, void* result);

// The word each of the wizard's panels gives the panel art class: the notice pages' and the type
// page's explanation's.
const uint32_t ACT_EDIT_PANEL_ART_WEB = 9;
const uint32_t ACT_EDIT_PANEL_ART_TYPE_EXPLAIN = 8;

// After every change of a field: the address is complete, or not.
const uint32_t ACT_ADDRESS_NOTIFY_VALID = 6;
const uint32_t ACT_ADDRESS_NOTIFY_INVALID = 7;

uint32_t ActCrAddressProc(const FrameMsgHdr* hdr, void* data, void* result);
