// The interim services of invinterim.h.
#include "ui/game/inventory/invinterim.h"

bool ItemCliIsMarked(uint32_t) {
    return false;
}
