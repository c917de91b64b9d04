// The account client's state in its property slot: the build-template store and the account's
// unlocks.
#pragma once

#include <cstdint>

#include "base/rtl/array.h"
#include "base/rtl/bitarray.h"
#include "client/account/accttemplate.h"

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

// A template folder: its path below the type folder, backslashes between its parts.
struct AccountTemplateDir {
    uint32_t id;
    wchar_t* path;
    uint32_t type;
};

// A template: its name (its file's path below the type folder without ".txt"), store and type,
// and its data, all zero until read.
struct AccountTemplateRecord {
    uint32_t id;
    wchar_t* name;
    uint32_t store;
    uint32_t type;
    AccountTemplateDataSkill skill;
    AccountTemplateDataEquip equip;
};

// Folders and templates by id; id 0 is never handed out and free ids hold null.
struct AccountTemplateStore {
    uint32_t state[2] = {};
    TArray<AccountTemplateDir*> dirs{16};
    TArray<AccountTemplateRecord*> templates{16};

    ~AccountTemplateStore();
};

struct AccountCliContext {
    AccountTemplateStore templates;
    AccountUnlockState unlocks;
};

// The record of the calling thread's property context.
AccountCliContext* IAccountCliGetContext();

// Empties the list being received.
void IAccountUnlockDropPending(AccountUnlockState* state);

// Broadcasts `msgId` to the interface with the one word `word` as its data.
void IAccountCliPostWord(uint32_t msgId, uint32_t word);
