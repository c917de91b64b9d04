// The vendor window's collector page: the collector asks for a number of trophies of one kind and
// offers a choice of rewards. The page shows the collector's text, the trophy and how many the
// player still lacks, keeps the player's trophy stacks from the inventory messages and, on the
// exchange, picks which stacks hand over how many. A collector may ask for nothing.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

enum VnCollectChild : uint32_t {
    VN_COLLECT_CHILD_ASKED = 0,      // with a trophy
    VN_COLLECT_CHILD_STILL_NEEDED = 1,  // with a trophy
    VN_COLLECT_CHILD_TEXT = 2,
    VN_COLLECT_CHILD_TROPHY = 3,     // with a trophy
    VN_COLLECT_CHILD_REWARDS = 4,
    VN_COLLECT_CHILD_DETAIL = 5,
    VN_COLLECT_CHILD_EXCHANGE = 6,
    VN_COLLECT_CHILD_EXIT = 7,
    VN_COLLECT_CHILD_ERROR = 8,
};

// The page's frame procedure; its create parameter is the offer (a CharCliDialogItemText tail:
// the rewards, the collector's text and the trophy, 0 for none).
uint32_t VnCollectProc(const FrameMsgHdr* hdr, void* data, void* result);
