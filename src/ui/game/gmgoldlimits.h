// How much gold may move between the character and the storage: a character carries at most
// 100,000 gold and the storage holds at most 1,000,000. The storage and trade windows and the gold
// edit ask before they offer an amount.
#pragma once

#include <cstdint>

const uint32_t GM_GOLD_CARRIED_MAX = 100000;
const uint32_t GM_GOLD_STORED_MAX = 1000000;

// The most the character may deposit: the carried gold, as far as the storage has room; 0 when
// the storage is full.
uint32_t GmGoldGetMaxDeposit();
// The most the character may withdraw: the stored gold, as far as the character has room; 0 when
// the character carries the most.
uint32_t GmGoldGetMaxWithdraw();
