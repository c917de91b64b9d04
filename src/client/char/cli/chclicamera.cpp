// The camera's operations of chclicamera.h.
#include "client/char/cli/chclicamera.h"

#include "base/rtl/log.h"
#include "client/agent/agenttimer.h"
#include "client/char/cli/chcliint.h"

namespace {

const uint32_t RECENT_MOVE_ORDER_MS = 2500;

}  // namespace

uint32_t CharCliMovedRecently() {
    const CharCliContext* context = ICharCliGetContext();
    // A time of 0 counts as no movement order given.
    if (!context->playerControlledChar || !context->moveOrderTime)
        return 0;
    // The limit itself is already too old: an order 2499 ms old gives 1, one 2500 ms old gives 0.
    return AgentGetTime() - context->moveOrderTime < RECENT_MOVE_ORDER_MS ? 1 : 0;
}

void CharCliSetControlledFaded(uint32_t faded) {
    LogMsg(0, "CharCliSetControlledFaded (interim) %u", faded);
}
