// What the PvP equipment window's frames share: the words of the constant records they read, the
// agent's equipment description as the template codec accepts it, and the item an agent wears.
#pragma once

#include <cstdint>

#include "client/account/accttemplate.h"

// Words of a PvP item record.
const uint32_t PVP_ITEM_WORD_USABLE = 0;
const uint32_t PVP_ITEM_WORD_TYPE = 2;
const uint32_t PVP_ITEM_WORD_PROFESSION = 4;
const uint32_t PVP_ITEM_WORD_LIST_MASK = 6;
// Words of a PvP unlock (upgrade) record.
const uint32_t PVP_UNLOCK_WORD_USABLE = 0;
const uint32_t PVP_UNLOCK_WORD_TARGET_TYPE = 2;
const uint32_t PVP_UNLOCK_WORD_KIND = 4;
const uint32_t PVP_UNLOCK_WORD_FLAGS = 5;
const uint32_t PVP_UNLOCK_WORD_PROFESSION = 6;
const uint32_t PVP_UNLOCK_WORD_SORT_KEY = 7;
const uint32_t PVP_UNLOCK_FLAG_NEVER_LISTED = 0x1;

// The account client's broadcasts of an item unlock added and of a complete item list arrived.
const uint32_t PVP_ITEM_UI_MSG_UNLOCK_ADDED = 0x100000BE;
const uint32_t PVP_ITEM_UI_MSG_UNLOCKS_LOADED = 0x100000FA;

// Item data flags: a created PvP item, and the second flag that marks the ones the window made.
const uint32_t PVP_ITEM_DATA_CREATED = 0x10000000;
const uint32_t PVP_ITEM_DATA_MADE = 0x10;

// The inventory `agent` wears its equipment from, 0 when the item client keeps none.
uint32_t PvpItemAgentInventory(uint32_t agent);

// The entries of `agent`'s equipment description into `*out` and true once the server's answer is
// there; entries the template codec would refuse are dropped, logged.
bool PvpItemEquipDescription(uint32_t agent, AccountTemplateDataEquip* out);

// The item `agent` wears in equip slot `slot`, 0 for none; its data flags into `*flags`.
uint32_t PvpItemEquipped(uint32_t agent, uint32_t slot, uint32_t* flags);

// Whether the item `agent` wears in `slot` is one the window made (both created flags).
bool PvpItemSlotHoldsMade(uint32_t agent, uint32_t slot);

// An entry's rank among its list's for the order: lower first.
const uint32_t PVP_ITEM_ENTRY_MSG_GET_RANK = 73;  // result: uint64_t
