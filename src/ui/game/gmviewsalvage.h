// The in-game view's part of a salvage: it remembers the kit and the item a salvage drop named,
// answers the server's salvage prompt at once, asks the player first, or opens the salvage window,
// and carries the player's answer to the item client. Called by the view's routing and its
// notifications.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

// Control codes of the two questions: before salvaging with a kit of the asking kind, and before
// the special salvage.
const uint32_t GM_VIEW_CHILD_SALVAGE_CONFIRM = 98;
const uint32_t GM_VIEW_CHILD_SALVAGE_CONFIRM_SPECIAL = 99;

// UI message 0x10000100 {target item, kit}: the salvage drop starting, or {0, 0} when it ended.
bool GmViewSalvageRemember(uint32_t view, uint32_t msgId, void* data);
// UI message 0x100000FB {item, value, three component items}: the server's salvage prompt.
bool GmViewSalvagePrompt(uint32_t view, uint32_t msgId, void* data);
// UI messages 0x100000FE and 0x100000FF: the server's notices that the salvage is over, which the
// view acknowledges.
bool GmViewSalvageAcknowledge(uint32_t view, uint32_t msgId, void* data);
// The answers of the two questions; whether the notification was one of them.
bool GmViewSalvageNotify(const FrameNotifyRecord& notify);
