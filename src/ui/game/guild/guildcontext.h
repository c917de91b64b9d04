// The guild window's memory, which lives as long as the game context: the page last shown and the
// alliance and member categories the player closed. The game context makes, resets and ends it.
#pragma once

#include <cstdint>

struct GuildContext {
    uint32_t page;                // 0 to 3
    uint32_t closedRelations;     // bit (1 << relation) set: that alliance category is closed
    uint32_t closedStatuses;      // bit (1 << status) set: that member category is closed
};

// Makes the one context, everything open on the roster page; a second one is a fatal assertion.
void GuildContextCreate();
void GuildContextDestroy();
// Back to the roster page with every category open.
void GuildContextReset();
// The context; using it before it is made is a fatal assertion.
GuildContext* GuildContextGet();
