// The character client's senders for the interface (chcliapi.h).
#include "client/char/cli/chcliapi.h"

#include "client/char/cli/chcliint.h"
#include "client/char/cli/chclimsg.h"
#include "engine/net/gamelib/gc.h"

// Without a game connection the block is dropped silently; the caller gets no result.
void CharCliSetPrefs(uint32_t bytes, const void* data) {
    if (GcGameGetConn())
        CharMsgSendCharPrefs(bytes, data);
}

// The order is noted before the send, so that happens even when this returns false.
bool CharCliMoveToPoint(float x, float y, uint32_t plane) {
    const AgentPoint point = {{x, y}, plane, 0};
    ICharCliNoteMoveOrder();
    return CharMsgSendMoveToPoint(&point);
}
