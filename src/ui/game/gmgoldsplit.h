// The gold split dialog: asks for an amount of gold with a gold edit and a Max button (a deposit,
// a withdrawal, gold to drop or offer) and tells its parent the amount chosen.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

// The create parameter (coded texts). The dialog's style 0x1000 or 0x2000 gives its edit the
// deposit or withdrawal limit; otherwise the carried gold is the limit.
struct GmGoldSplitCreate {
    const wchar_t* prompt;
    const wchar_t* okCaption;
};

// To its parent on OK, with the amount as value.
const uint32_t GM_GOLD_SPLIT_NOTIFY_CHOSEN = 6;

// Children, by code.
const uint32_t GM_GOLD_SPLIT_CHILD_PROMPT = 0;
const uint32_t GM_GOLD_SPLIT_CHILD_EDIT = 1;
const uint32_t GM_GOLD_SPLIT_CHILD_MAX = 2;
const uint32_t GM_GOLD_SPLIT_CHILD_OK = 3;
const uint32_t GM_GOLD_SPLIT_CHILD_CANCEL = 4;

uint32_t GmGoldSplitProc(const FrameMsgHdr* hdr, void* data, void* result);
