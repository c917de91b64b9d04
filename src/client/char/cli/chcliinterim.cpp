// The interim operations of chcliinterim.h.
#include "client/char/cli/chcliinterim.h"

#include "base/rtl/log.h"

// Keeps no state: the two queries answer zero and false whatever is passed, and the setter only
// logs its value.
uint32_t CharCliMovedRecently() {
    return 0;
}

void CharCliSetControlledFaded(uint32_t faded) {
    LogMsg(0, "CharCliSetControlledFaded (interim) %u", faded);
}

bool CharCliBlurbEnum(uint32_t*, CharCliBlurbLine*) {
    return false;
}
