// What the item client asks of the composite models, through the sink they hand over as they
// start (itemcli.h, itemcliint.h).
#include "client/item/itemcliint.h"

namespace {

const ItemCliCompositeSink* s_compositeSink = nullptr;

}  // namespace

void ItemCliSetCompositeSink(const ItemCliCompositeSink* sink) {
    s_compositeSink = sink;
}

void IItemCompositeRefresh(uint32_t itemId) {
    // To the composites item 0 is an empty slot; a server that named an item 0 has nothing shown.
    if (s_compositeSink && itemId)
        s_compositeSink->refreshItem(itemId);
}

void IItemCompositeEnumFiles(uint32_t compositeId, TArray<uint32_t>* files) {
    if (s_compositeSink)
        s_compositeSink->enumManifestFiles(1, &compositeId, files);
}
