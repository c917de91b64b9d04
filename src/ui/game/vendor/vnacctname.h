// The vendor window's account name page: the player picks which of their characters' names the
// account shows, types it again to confirm, and the game server is asked to set it. The sort rule
// of its names is shared with the login screens' account chooser.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

enum VnAcctNameChild : uint32_t {
    VN_ACCT_NAME_CHILD_TEXT = 0,
    VN_ACCT_NAME_CHILD_NAMES = 1,
    VN_ACCT_NAME_CHILD_EXIT = 2,
    VN_ACCT_NAME_CHILD_SET = 3,
    VN_ACCT_NAME_CHILD_CONFIRM = 4,
    VN_ACCT_NAME_CHILD_ERROR = 5,
};

// Children of the confirmation dialog.
enum VnAcctNameConfirmChild : uint32_t {
    VN_ACCT_NAME_CONFIRM_CHILD_QUESTION = 0,
    VN_ACCT_NAME_CONFIRM_CHILD_EDIT = 1,
    VN_ACCT_NAME_CONFIRM_CHILD_OK = 2,
    VN_ACCT_NAME_CONFIRM_CHILD_CANCEL = 3,
};

// Children of a name row: the highlight, the name and, on the account's current name, its marker.
enum VnAcctNameRowChild : uint32_t {
    VN_ACCT_NAME_ROW_CHILD_HIGHLIGHT = 0,
    VN_ACCT_NAME_ROW_CHILD_NAME = 1,
    VN_ACCT_NAME_ROW_CHILD_CURRENT = 2,
};

// Message of a name row: its name into a TArray<wchar_t> result (the characters and terminator).
const uint32_t VN_ACCT_NAME_ROW_MSG_GET_NAME = 72;

// The page's frame procedure. It reads nothing of its offer: the names are the account's
// characters and the player's own.
uint32_t VnAcctNameProc(const FrameMsgHdr* hdr, void* data, void* result);

// The sort handler of lists of account names: asks both rows for their names (row message 72,
// a TArray<wchar_t> result holding the name and its terminator) and answers 1 when row a's name
// sorts after row b's, else 0; names sort ascending and case-sensitively.
uint32_t VnAcctNameCompare(uint32_t rowA, uint32_t rowB);
