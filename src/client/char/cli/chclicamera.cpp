// The camera's operations of chclicamera.h.
#include "client/char/cli/chclicamera.h"

#include "base/rtl/log.h"

uint32_t CharCliMovedRecently() {
    return 0;
}

void CharCliSetControlledFaded(uint32_t faded) {
    LogMsg(0, "CharCliSetControlledFaded (interim) %u", faded);
}
