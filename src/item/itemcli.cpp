// The item client's interim operations (itemcli.h).
#include "item/itemcli.h"

#include "base/rtl/log.h"
#include "item/itemmsg.h"

void ItemCliReceive(const void* record) {
    MsgLogInterim("ItemCliReceive", ItemMsgGetTables(), record);
}

void ItemCliReset() {
    LogMsg(0, "ItemCliReset (interim)");
}

void ItemCliEnableFileNotify() {
    LogMsg(0, "ItemCliEnableFileNotify (interim)");
}

// The whole record is overwritten by a value-initialized one, so the caller reads no leftovers:
// file id, type, colour and flags are 0 whatever `itemId` is. `data` must not be null.
void ItemCliGetData(uint32_t itemId, ItemCliData* data) {
    LogMsg(0, "ItemCliGetData %u (interim)", itemId);
    *data = ItemCliData();
}

uint32_t ItemCliGetEquippedItem(uint32_t slot) {
    LogMsg(0, "ItemCliGetEquippedItem %u (interim)", slot);
    return 0;
}
