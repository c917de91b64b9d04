// The UI requests of invrequest.h.
#include "ui/game/inventory/invrequest.h"

#include "client/char/cli/chcliapi.h"
#include "client/item/itemcli.h"
#include "engine/frame/frame.h"
#include "ui/game/gmitemhelpers.h"

// Packs a wish to move or equip an item into a record and broadcasts it; a quantity is asked for
// only when a known item's stack holds several.
void InvRequestMove(uint32_t item, uint32_t bagSlot, uint32_t slot, bool split) {
    bool ask = split && ItemCliValidate(item) && ItemCliGetQuantity(item) > 1;
    InvItemMoveRequest request = {item, bagSlot, slot, ask ? 1u : 0u};
    FrameBroadcast(UI_MSG_ITEM_MOVE_REQUEST, &request, 0);
}

void InvRequestEquipOnSelected(uint32_t item) {
    uint32_t agent = CharCliAgentGetControlled();
    // The address of agent travels as the value; a handler overwrites the default set above.
    FrameBroadcast(UI_MSG_QUERY_SELECTED_AGENT, nullptr, reinterpret_cast<uintptr_t>(&agent));
    GmItemEquipRequest request = {item, agent};
    FrameBroadcast(UI_MSG_ITEM_EQUIP_REQUEST, &request, 0);
}
