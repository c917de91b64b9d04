// The receive entries of the item messages of channel 0, by the id of the message each takes; the
// item tables (itemmsg.cpp) name them. Each answers 1: a message the client cannot apply is logged
// and dropped, the connection goes on.
#pragma once

#include <cstdint>

// The message ids whose entries tell one message from another.
const uint32_t ITEM_MSG_BOOK_CLOSE = 309;
const uint32_t ITEM_MSG_BOOK_OPEN = 310;
const uint32_t ITEM_MSG_ITEM_PLACED = 317;
const uint32_t ITEM_MSG_GOLD_ADD = 319;
const uint32_t ITEM_MSG_STORAGE_GOLD_ADD = 320;
const uint32_t ITEM_MSG_GOLD_SUBTRACT = 334;
const uint32_t ITEM_MSG_STORAGE_GOLD_SUBTRACT = 335;
const uint32_t ITEM_MSG_OFFER = 339;
const uint32_t ITEM_MSG_GOLD_NOTE = 340;
const uint32_t ITEM_MSG_GENERAL = 349;
const uint32_t ITEM_MSG_GENERAL_REPLACED = 350;
const uint32_t ITEM_MSG_GENERAL_DETAILS = 352;
const uint32_t ITEM_MSG_GENERAL_DETAILS_REPLACED = 353;
const uint32_t ITEM_MSG_TOOL_PROMPT = 354;
const uint32_t ITEM_MSG_TOOL_END = 355;
const uint32_t ITEM_MSG_TOOL_NOTICE = 356;
const uint32_t ITEM_MSG_TOOL_CANCEL = 357;
const uint32_t ITEM_MSG_TOOL_RESULT = 358;
const uint32_t ITEM_MSG_UPGRADE_OFFER = 360;
const uint32_t ITEM_MSG_UPGRADE_END = 362;
const uint32_t ITEM_MSG_UPGRADE_NOTICE = 363;
const uint32_t ITEM_MSG_UPGRADE_RESULT = 364;

// Messages that only pass fields on to the interface (book, offer, tool and upgrade notices).
int ItemCliOnNotice(const void* record, void* param);

int ItemCliOnBookText(const void* record, void* param);
int ItemCliOnQuantity(const void* record, void* param);
int ItemCliOnNameTag(const void* record, void* param);
int ItemCliOnRefused(const void* record, void* param);
int ItemCliOnItemPlaced(const void* record, void* param);
int ItemCliOnBagCreated(const void* record, void* param);
int ItemCliOnGold(const void* record, void* param);
int ItemCliOnInventoryDestroyed(const void* record, void* param);
int ItemCliOnBagCompacted(const void* record, void* param);
int ItemCliOnInventoryCreated(const void* record, void* param);
int ItemCliOnBagItemEquipped(const void* record, void* param);
int ItemCliOnWeaponSet(const void* record, void* param);
int ItemCliOnActiveSet(const void* record, void* param);
int ItemCliOnBagResized(const void* record, void* param);
int ItemCliOnBagSlotsSwapped(const void* record, void* param);
int ItemCliOnItemRemoved(const void* record, void* param);
int ItemCliOnBagDetached(const void* record, void* param);
int ItemCliOnHeldItem(const void* record, void* param);
int ItemCliOnItemsSwapped(const void* record, void* param);
int ItemCliOnBagItemUnequipped(const void* record, void* param);
int ItemCliOnGoldNote(const void* record, void* param);
int ItemCliOnQueued(const void* record, void* param);
int ItemCliOnAgentPair(const void* record, void* param);
int ItemCliOnAssign(const void* record, void* param);
int ItemCliOnFile(const void* record, void* param);
int ItemCliOnMarketEntry(const void* record, void* param);
int ItemCliOnMarketCommit(const void* record, void* param);
int ItemCliOnProfession(const void* record, void* param);
int ItemCliOnConfirmed(const void* record, void* param);
int ItemCliOnEquipSpec(const void* record, void* param);
int ItemCliOnReplaced(const void* record, void* param);
int ItemCliOnGeneral(const void* record, void* param);
int ItemCliOnDetails(const void* record, void* param);
int ItemCliOnGeneralDetails(const void* record, void* param);
int ItemCliOnPrompt(const void* record, void* param);
