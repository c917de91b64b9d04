// The choose-account dialog of the login screen: the account owns several game accounts and the
// player picks the one to play. It notifies its parent 6 with the chosen name (once) and 7 when
// cancelled.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

uint32_t ActDlgChooseAcctProc(const FrameMsgHdr* hdr, void* data, void* result);

// For tests: where the game accounts come from (null: the login-client library).
typedef void (*ActGameAccountListFunc)(const wchar_t* const** names, uint32_t* count);
void ActDlgChooseAcctTestSetAccountList(ActGameAccountListFunc list);
