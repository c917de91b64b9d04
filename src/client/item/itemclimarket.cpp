// The marketplace lists: six lists the server fills through pending entries and commits; the
// interface hears of each change (itemcliint.h).
#include "base/rtl/assertion.h"
#include "base/rtl/mem.h"
#include "base/rtl/time.h"
#include "client/item/itemcliint.h"
#include "client/item/itemcliui.h"

using ItemClient::CMarketList;

namespace {

// The message carries the address of this parameter, so a receiver must read the index during the
// broadcast and not keep the pointer.
void PostChanged(uint32_t index) {
    IItemCliBroadcast(UI_MSG_ITEM_MARKET_LIST_CHANGED, &index);
}

}  // namespace

ItemClient::CMarket::~CMarket() {
    for (CMarketList* list : lists)
        MemDeleteObject(list);
}

// Entries gather in one shared pending array and belong to no list until IMarketCommit names one.
// The age becomes a fixed time: at second 1000 an age of 30 is stored as 970.
void IMarketAppend(uint32_t key, uint32_t value1, uint32_t value2, uint32_t age) {
    const ItemClient::CMarketEntry entry = {key, value1, value2, TimeGetSeconds() - age};
    IItemCliGetContext()->market.pending.Add(entry);
}

// Moves all pending entries into one list, replacing what it held. With nothing pending the list
// becomes empty, and the change is posted all the same.
void IMarketCommit(uint32_t index, uint32_t value) {
    ItemClient::CMarket& market = IItemCliGetContext()->market;
    CMarketList*& list = market.lists[index];
    ASSERT(index < ITEM_MARKET_LISTS);
    if (!list)
        list = MemNewObject<CMarketList>(__FILE__, __LINE__);
    list->entries.Clear();
    list->value = 0;
    if (market.pending.Count())
        list->entries.Set(market.pending.Ptr(), market.pending.Count());
    market.pending.Clear();
    list->value = value;
    PostChanged(index);
}

// Removes at most one entry with the key from each list, the first found. The order of the
// remaining entries is not kept.
void IMarketRemoveKey(uint32_t key) {
    ItemClient::CMarket& market = IItemCliGetContext()->market;
    for (uint32_t index = 0; index < ITEM_MARKET_LISTS; ++index) {
        CMarketList* list = market.lists[index];
        if (!list)
            continue;
        for (uint32_t i = 0; i < list->entries.Count(); ++i) {
            if (list->entries[i].key == key) {
                list->entries.DeleteUnordered(i);
                PostChanged(index);
                break;
            }
        }
    }
}

void IMarketClear(ItemClient::CMarket* market) {
    for (uint32_t index = 0; index < ITEM_MARKET_LISTS; ++index) {
        if (!market->lists[index])
            continue;
        MemDeleteObject(market->lists[index]);
        // Nulled before the post, so a listener that looks at once finds the list gone.
        market->lists[index] = nullptr;
        PostChanged(index);
    }
    market->pending.Clear();
}
