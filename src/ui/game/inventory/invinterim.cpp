// The interim services of invinterim.h.
#include "ui/game/inventory/invinterim.h"

#include "char/cli/chcliapi.h"
#include "item/itemcli.h"

namespace {

const uint32_t DYE_ITEM_FLAG_NOT_DYEABLE = 0x200;
const uint32_t DYE_ITEM_TYPE_DYE = 10;
const uint32_t INTERIM_ROSTER_MSG_GET_SELECTED = 70;

}  // namespace

bool GmDyeCanDyeItem(uint32_t itemId) {
    if (!itemId || !ItemCliHasDetails(itemId))
        return false;
    ItemCliData data;
    ItemCliGetData(itemId, &data);
    if ((data.flags & DYE_ITEM_FLAG_NOT_DYEABLE) || data.type == DYE_ITEM_TYPE_DYE)
        return false;
    // The player inventory is the controlled character's.
    return ItemCliHasPlayerInventory() && ItemCliItemGetInventoryId(itemId) == ItemCliGetPlayerInventory();
}

bool ItemCliIsMarked(uint32_t) {
    return false;
}

uint32_t TemplatesStorageMenuProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return FrameDefProc(hdr, data, result);
}

uint32_t GmPosseRosterProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->frameId && hdr->msgId == INTERIM_ROSTER_MSG_GET_SELECTED && result) {
        *static_cast<uint32_t*>(result) = CharCliAgentGetControlled();
        return 0;
    }
    return FrameDefProc(hdr, data, result);
}
