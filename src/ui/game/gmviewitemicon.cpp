// The view's item icon upkeep of gmviewitemicon.h.
#include "ui/game/gmviewitemicon.h"

#include "ui/uiicon.h"

namespace {

struct SlotRemoved {
    uint32_t owner;
    uint32_t item;
    uint32_t bagSlot;
    uint32_t slot;
};

}  // namespace

bool GmViewItemSlotRemoved(uint32_t, uint32_t, void* data) {
    UiIconInvalidateItem(static_cast<const SlotRemoved*>(data)->item);
    return true;
}
