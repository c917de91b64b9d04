// The auxiliary bag window of invaux.h.
#include "ui/game/inventory/invaux.h"

#include "base/rtl/array.h"
#include "base/rtl/log.h"
#include "client/item/itemcli.h"
#include "client/item/itemcliui.h"
#include "engine/frame/frform.h"
#include "engine/text/text.h"
#include "ui/game/gmpanelrecord.h"
#include "ui/game/inventory/invint.h"
#include "ui/game/inventory/invitem.h"
#include "ui/game/inventory/invslot.h"
#include "ui/uictlbtn.h"
#include "ui/uiforms.h"

namespace {

// Shows what bag slot 6 holds as slot frames, with one button that asks the server for all of it.
// Creation copies the bag's item ids and item count; from then on the window follows the
// slot-removed messages alone and does not read the bag again. Each removal blanks the matching
// slot and lowers the count, and the window destroys itself when a removal leaves the count at
// zero. The record is gone after that, so AuxOnSlotRemoved answers false and InvAuxProc returns at
// once.
const uint32_t AUX_BAG_SLOT = 6;
const uint32_t AUX_BUTTON_STYLE = 0x20000;
const uint32_t AUX_TEXT_ACCEPT_ALL = 803;
const uint32_t AUX_COLUMNS = 4;
const float AUX_SLOT_WIDTH = 39, AUX_SLOT_HEIGHT = 48;
// Each step is the slot's size plus a gap of 2: 39 + 2 across, 48 + 2 down.
const float AUX_COLUMN_STEP = 41, AUX_ROW_STEP = 50;

struct Aux {
    uint32_t frameId;
    // Lowered only when a removal matches a shown item; at zero the button sends nothing.
    uint32_t itemsLeft;
    // Item id by slot index, 0 for an empty slot. The count stays as created, so it also tells how
    // many slot children there are.
    TArray<uint32_t> slotItems;
};

uint32_t AuxSlotFrame(const Aux* aux, uint32_t index) {
    return FrameGetChild(aux->frameId, INV_AUX_SLOT_CHILD_FIRST + index);
}

void AuxRefreshSlot(const Aux* aux, uint32_t index) {
    uint32_t slotFrame = AuxSlotFrame(aux, index);
    IInvSendValue(slotFrame, INV_SLOT_MSG_SET_ITEM, aux->slotItems[index]);
    IInvSendValue(slotFrame, INV_SLOT_MSG_SET_FLAGS, INV_SLOT_QUANTITY);
}

void AuxOnCreate(Aux* aux) {
    aux->itemsLeft = InvBagItemCountOf(AUX_BAG_SLOT);
    InvBagItemsOf(AUX_BAG_SLOT, &aux->slotItems);
    for (uint32_t i = 0; i < aux->slotItems.Count(); ++i) {
        FrameCreate(aux->frameId, 0, INV_AUX_SLOT_CHILD_FIRST + i, InvSlotProc, nullptr, nullptr);
        AuxRefreshSlot(aux, i);
    }
    FrameCreate(aux->frameId, AUX_BUTTON_STYLE, INV_AUX_CHILD_ACCEPT_ALL, UiCtlBtnProc,
                const_cast<wchar_t*>(TextEncode(AUX_TEXT_ACCEPT_ALL)), L"AcceptAll");
    // The form places the button, so it is loaded once that child exists; AuxLayout places only
    // the slots.
    FrameLoadForm(aux->frameId, UI_FORM_INVENTORY_AUX);
    FrameSubscribe(aux->frameId, UI_MSG_ITEM_SLOT_REMOVED);
}

void AuxAcceptAll(const Aux* aux) {
    if (!aux->itemsLeft)
        return;
    // The server may have taken the bag away while the window stayed open.
    if (!InvHasBag(AUX_BAG_SLOT)) {
        LogMsg(2, "InvAuxProc: there is no auxiliary bag to take the items from");
        return;
    }
    // Nothing changes here yet: the slots empty as the removal messages arrive.
    ItemCliAuxiliaryBagRequest(AUX_BAG_SLOT);
}

// Answers false when the window destroyed itself.
bool AuxOnSlotRemoved(Aux* aux, const uint32_t* words) {
    // The words are inventory, item, bag slot and slot; the item is found by its id, not by the
    // slot word.
    uint32_t item = words[1];
    // Item 0 is how an empty slot reads; emptying those would count items that were never there.
    if (!item || words[2] != AUX_BAG_SLOT || !InvIsPlayerInventory(words[0]))
        return true;
    for (uint32_t i = 0; i < aux->slotItems.Count(); ++i) {
        if (aux->slotItems[i] != item)
            continue;
        // Blanking the entry makes a repeated message harmless: with items 61 and 62, removing 61
        // twice still leaves a count of 1.
        aux->slotItems[i] = 0;
        AuxRefreshSlot(aux, i);
        if (aux->itemsLeft)
            --aux->itemsLeft;
    }
    if (aux->itemsLeft)
        return true;
    FrameDestroy(aux->frameId);
    return false;
}

// Rows of four from the top edge down (the toolkit's y grows upward).
void AuxLayout(const Aux* aux, const FrameMsgLayout& layout) {
    for (uint32_t i = 0; i < aux->slotItems.Count(); ++i) {
        float x = float(i % AUX_COLUMNS) * AUX_COLUMN_STEP;
        // With a client height of 200, index 5 is column 1 of row 1: x = 41, y = 200 - 48 - 50 =
        // 102.
        float y = layout.clientHeight - AUX_SLOT_HEIGHT - float(i / AUX_COLUMNS) * AUX_ROW_STEP;
        FrameSetRect(AuxSlotFrame(aux, i), Vec2{x, y}, Vec2{AUX_SLOT_WIDTH, AUX_SLOT_HEIGHT});
    }
}

}  // namespace

uint32_t InvAuxProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (!hdr->frameId)
        return FrameDefProc(hdr, data, result);
    if (hdr->msgId == FRAME_MSG_CREATE) {
        AuxOnCreate(GmPanelRecordCreate<Aux>(hdr));
        return FrameDefProc(hdr, data, result);
    }
    Aux* aux = GmPanelRecordGet<Aux>(hdr);
    if (!aux)
        return FrameDefProc(hdr, data, result);
    switch (hdr->msgId) {
    case FRAME_MSG_DESTROY: GmPanelRecordDestroy<Aux>(hdr); break;
    case FRAME_MSG_LAYOUT: AuxLayout(aux, *static_cast<const FrameMsgLayout*>(data)); break;
    case FRAME_MSG_NOTIFY: {
        const auto& note = *static_cast<const FrameNotifyRecord*>(data);
        if (note.childCode == INV_AUX_CHILD_ACCEPT_ALL && note.notifyId == 6)
            AuxAcceptAll(aux);
        return 0;
    }
    case UI_MSG_ITEM_SLOT_REMOVED:
        if (data && !AuxOnSlotRemoved(aux, static_cast<const uint32_t*>(data)))
            return 0;
        break;
    default: break;
    }
    return FrameDefProc(hdr, data, result);
}
