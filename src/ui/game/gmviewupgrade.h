// The in-game view's part of an upgrade: it remembers the target, kind and component of an
// upgrade drop, names the target to the item client, applies the component when the server asks
// for it, and opens the upgrade window when the server offers the result. Called by the view's
// routing.
#pragma once

#include <cstdint>

// UI message 0x100001A1 {0, kind, target item, component item}: an upgrade component dropped on
// an item. Names the target to the server; a target or component the client does not hold is
// logged and ignored.
bool GmViewUpgradeRequest(uint32_t view, uint32_t msgId, void* data);
// UI message 0x10000106 {inventory, upgrade item, three words}: the server asks for the upgrade
// item, which is applied to the remembered target with the remembered kind.
bool GmViewUpgradePrompt(uint32_t view, uint32_t msgId, void* data);
// UI message 0x10000107 {value, result item}: the server offers the result; opens the upgrade
// window with the remembered request and the result.
bool GmViewUpgradeOffer(uint32_t view, uint32_t msgId, void* data);
