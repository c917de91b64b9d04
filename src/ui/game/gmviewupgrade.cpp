// The view's upgrade flow of gmviewupgrade.h.
#include "ui/game/gmviewupgrade.h"

#include "base/rtl/log.h"
#include "client/item/itemcli.h"
#include "ui/game/gmdialog.h"
#include "ui/game/inventory/invupgrade.h"

namespace {

// Words of the messages.
const uint32_t REQUEST_KIND = 1;
const uint32_t REQUEST_TARGET = 2;
const uint32_t REQUEST_COMPONENT = 3;
const uint32_t PROMPT_UPGRADE = 1;
const uint32_t OFFER_RESULT = 1;

// The upgrade drop the server's prompt and offer answer; its target is 0 while none is under way.
InvUpgradeCreate s_upgrade;

bool IsHeld(uint32_t item) {
    return item && ItemCliValidate(item);
}

}  // namespace

bool GmViewUpgradeRequest(uint32_t, uint32_t, void* data) {
    const auto* words = static_cast<const uint32_t*>(data);
    const uint32_t target = words[REQUEST_TARGET];
    const uint32_t component = words[REQUEST_COMPONENT];
    const uint32_t inventory = IsHeld(target) ? ItemCliItemGetInventoryId(target) : 0;
    if (!inventory || !IsHeld(component)) {
        LogMsg(2, "GmView: the upgrade of item %u with item %u names an item not held; ignored", target, component);
        return true;
    }
    s_upgrade = {target, words[REQUEST_KIND], 0, component};
    ItemCliTargetItemRequest(inventory, target);
    return true;
}

bool GmViewUpgradePrompt(uint32_t, uint32_t, void* data) {
    const uint32_t upgrade = static_cast<const uint32_t*>(data)[PROMPT_UPGRADE];
    // The server asks for an item; one the client does not know cannot be applied.
    if (!s_upgrade.target || !IsHeld(upgrade)) {
        LogMsg(2, "GmView: the upgrade prompt names item %u without an upgrade under way; ignored", upgrade);
        return true;
    }
    ItemCliUpgradeRequest(s_upgrade.kind, upgrade);
    return true;
}

bool GmViewUpgradeOffer(uint32_t view, uint32_t, void* data) {
    const uint32_t result = static_cast<const uint32_t*>(data)[OFFER_RESULT];
    // The offer ends the drop, whether or not the window opens for it.
    InvUpgradeCreate record = s_upgrade;
    s_upgrade = {};
    // The window describes the result; without it the player has nothing to accept, and the
    // server still waits for an answer.
    if (!record.target || !IsHeld(result)) {
        LogMsg(2, "GmView: the upgrade offer names item %u without an upgrade under way; cancelled", result);
        ItemCliUpgradeCancel();
        return true;
    }
    record.result = result;
    GmDialogShow(view, DLG_INV_UPGRADE, true, &record);
    return true;
}
