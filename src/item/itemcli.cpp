// The item client's interim operations (itemcli.h).
#include "item/itemcli.h"

#include "item/itemmsg.h"

void ItemCliReceive(const void* record) {
    MsgLogInterim("ItemCliReceive", ItemMsgGetTables(), record);
}
