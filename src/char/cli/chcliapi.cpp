#include "char/cli/chcliapi.h"

#include "base/rtl/log.h"

void CharCliSetPrefs(uint32_t bytes, const void*) {
    LogMsg(0, "CharCliSetPrefs (interim) %u bytes", bytes);
}
