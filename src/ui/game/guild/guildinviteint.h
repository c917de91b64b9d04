// What the invitation list and its entries say to each other (guildinvite.h).
#pragma once

#include <cstdint>

// An entry's notification to its list: it was double-clicked. (A click asks to be selected with
// the frame list's own notification.)
const uint32_t GUILD_INVITE_ENTRY_NOTIFY_DOUBLE_CLICK = 8;
