// The in-game view's routing of the UI messages the client modules publish: which it subscribes
// and what each becomes on the game screen (texts, dialogs, chat lines, camera and screen effects).
// Called by the view's creation and its procedure.
#pragma once

#include <cstdint>

// Subscribes the view to every message it routes.
void GmViewSubscribeUiMessages(uint32_t view);
// Routes UI message `msgId` with its payload `data` (valid only during the call) and the
// broadcast's value word; whether the view took it. A message without the payload it needs is
// logged and dropped.
bool GmViewRouteUiMessage(uint32_t view, uint32_t msgId, void* data, uintptr_t value);
// The number of UI messages the view subscribes besides the party message, which differs for
// observers.
uint32_t GmViewRouteCount();
// The `index`-th of them, for tests that walk the routing table.
uint32_t GmViewRouteGetId(uint32_t index);
// The agent whose interaction windows are open (a vendor, a non-player character); 0 for none.
uint32_t GmViewGetVendorAgent();
