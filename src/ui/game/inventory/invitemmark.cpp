// The item mark of invitemmark.h.
#include "ui/game/inventory/invitemmark.h"

bool ItemCliIsMarked(uint32_t) {
    return false;
}
