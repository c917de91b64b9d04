// The view's item requests of gmviewitemmove.h.
#include "ui/game/gmviewitemmove.h"

#include "base/rtl/log.h"
#include "client/item/itemcli.h"
#include "engine/text/text.h"
#include "ui/game/gmitemhelpers.h"
#include "ui/game/gmitemsplit.h"
#include "ui/game/inventory/invrequest.h"

namespace {

const uint32_t TEXT_SPLIT_OK = 32942;
const uint32_t TEXT_SPLIT_PROMPT = 32945;

// The bag slot as the helpers take it: any free slot of the bag stays the inventory's word.
int32_t TargetBag(uint32_t bagSlot) {
    // The comparison is unsigned, so every index from ITEM_BAG_SLOTS up gives exactly -1:
    // 0xFFFFFFFF does, and so does ITEM_BAG_SLOTS itself.
    return bagSlot < ITEM_BAG_SLOTS ? int32_t(bagSlot) : -1;
}

// A second split asks again in a fresh dialog.
void AskQuantity(uint32_t view, const InvItemMoveRequest& request) {
    // GmViewItemSplitNotify knows the dialog by its control code alone, so an earlier one goes
    // before its successor is made.
    if (uint32_t open = FrameGetChild(view, GM_VIEW_CHILD_ITEM_SPLIT))
        FrameDestroy(open);
    const GmItemSplitCreate create = {request.item, TextEncode(TEXT_SPLIT_OK), TextEncode(TEXT_SPLIT_PROMPT)};
    const uint32_t dialog = FrameCreate(view, 0, GM_VIEW_CHILD_ITEM_SPLIT, GmItemSplitProc,
                                        const_cast<GmItemSplitCreate*>(&create), nullptr);
    // The destination is kept in the dialog, not in the view: GmViewItemSplitNotify reads it back
    // from there once the player has chosen.
    GmItemSplitSlot where = {request.bagSlot, request.slot};
    FrameSendMessage(dialog, GM_ITEM_SPLIT_MSG_SET_SLOT, &where, nullptr);
}

}  // namespace

bool GmViewItemEquipRequested(uint32_t, uint32_t, void* data) {
    const auto& request = *static_cast<const GmItemEquipRequest*>(data);
    // Only the controlled character and the activated heroes have inventories to equip from.
    if (!request.item || !GmItemGetAgentInventory(request.agent)) {
        LogMsg(1, "GmView: an equip request of item %u on agent %u; ignored", request.item, request.agent);
        return true;
    }
    GmItemEquip(request.item, request.agent);
    return true;
}

bool GmViewItemMoveRequested(uint32_t view, uint32_t, void* data) {
    const auto& request = *static_cast<const InvItemMoveRequest*>(data);
    // Validation comes before the quantity is looked up, so an unknown item never gets that far.
    if (!request.item || !ItemCliValidate(request.item)) {
        LogMsg(1, "GmView: a move request of item %u, which the inventory does not hold; ignored", request.item);
        return true;
    }
    const uint32_t quantity = ItemCliGetQuantity(request.item);
    if (!quantity)
        return true;
    // A single item has nothing to split, so it moves at once even when asked: quantity 1 goes
    // straight to the bag, while 20 opens the dialog. Without the question all 20 move.
    if (request.askQuantity && quantity > 1)
        AskQuantity(view, request);
    else
        GmItemMoveToBag(request.item, quantity, TargetBag(request.bagSlot), request.slot);
    return true;
}

bool GmViewItemSplitNotify(const FrameNotifyRecord& notify) {
    if (notify.childCode != GM_VIEW_CHILD_ITEM_SPLIT || notify.notifyId != GM_ITEM_SPLIT_NOTIFY_CHOSEN)
        return false;
    const auto& chosen = *reinterpret_cast<const GmItemSplitChosen*>(notify.value);
    GmItemSplitSlot where = {};
    FrameSendMessage(notify.childId, GM_ITEM_SPLIT_MSG_GET_SLOT, nullptr, &where);
    // The item may have left the inventory while the dialog was open, so it is validated a second
    // time. A count of 0 moves nothing, yet the notification still counts as taken.
    if (chosen.count && ItemCliValidate(chosen.itemId))
        GmItemMoveToBag(chosen.itemId, chosen.count, TargetBag(where.bag), where.slot);
    return true;
}
