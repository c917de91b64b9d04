// The name rows and the confirmation dialog of the account name page (vnacctname.h).
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

// A name as the account holds it, in characters.
const uint32_t VN_ACCT_NAME_CHARS = 20;

// A name row's create parameter (by pointer): the name, and whether it is the account's current one.
struct VnAcctNameRowCreate {
    const wchar_t* name;
    bool current;
};
uint32_t VnAcctNameRowProc(const FrameMsgHdr* hdr, void* data, void* result);

// What the confirmation dialog tells the page: the name was typed again and confirmed; cancelled.
const uint32_t VN_ACCT_NAME_CONFIRM_NOTIFY_OK = 6;
const uint32_t VN_ACCT_NAME_CONFIRM_NOTIFY_CANCEL = 7;
// The confirmation dialog; its create parameter is the chosen name (copied).
uint32_t VnAcctNameConfirmProc(const FrameMsgHdr* hdr, void* data, void* result);
