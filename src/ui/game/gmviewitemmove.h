// The in-game view's part of the inventory windows' requests: equipping an item dropped where it is
// worn, and moving an item into a bag, asking first how many of a stack the player split. Called
// by the view's routing and its notifications.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

// Control code of the quantity dialog of a split stack.
const uint32_t GM_VIEW_CHILD_ITEM_SPLIT = 107;

// UI message 0x1000019D {item, agent}: equip the item on the agent.
bool GmViewItemEquipRequested(uint32_t view, uint32_t msgId, void* data);
// UI message 0x1000019E {item, bag slot, slot, ask}: move the item, the whole stack or, when asked,
// as many as the player chooses.
bool GmViewItemMoveRequested(uint32_t view, uint32_t msgId, void* data);
// The quantity dialog's answer; whether the notification was it.
bool GmViewItemSplitNotify(const FrameNotifyRecord& notify);
