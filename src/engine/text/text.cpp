/*
 * Logs the size of the secure-string set and keeps neither argument.
 */
#include "engine/text/text.h"

#include "base/rtl/log.h"

void TextSetSecureStrings(uint32_t count, const uint32_t*) {
    LogMsg(0, "TextSetSecureStrings (interim) %u", count);
}
