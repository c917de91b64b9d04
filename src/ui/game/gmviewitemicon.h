// The in-game view's part of the item icons: an item that left a bag slot has its cached icon
// dropped, so that whatever shows the item next draws it afresh. Called by the view's routing.
#pragma once

#include <cstdint>

// UI message 0x100000EF {owner, item, bag slot, slot}: the item left a bag slot.
bool GmViewItemSlotRemoved(uint32_t view, uint32_t msgId, void* data);
