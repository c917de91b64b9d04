// The account client's state in its property slot: the account's unlocks (the build-template
// store joins it when it is built).
#pragma once

#include <cstdint>

#include "base/rtl/array.h"
#include "base/rtl/bitarray.h"

// An item unlock and its run of modifier words in its values array.
struct AccountUnlockItem {
    uint32_t unlockIndex;
    uint32_t offset;
    uint32_t count;
};

struct AccountUnlockState {
    TBitArray heroBits;
    TArray<uint32_t> itemValues{64};
    TArray<AccountUnlockItem> itemUnlocks{16};
    TBitArray itemBits;
    TArray<uint32_t> pendingValues{64};
    TArray<AccountUnlockItem> pendingUnlocks{16};
    TBitArray pendingBits;
    TBitArray skillBits;
    uint32_t flags = 0;
};

struct AccountCliContext {
    AccountUnlockState unlocks;
};

// The record of the calling thread's property context.
AccountCliContext* IAccountCliGetContext();

// Empties the list being received.
void IAccountUnlockDropPending(AccountUnlockState* state);
