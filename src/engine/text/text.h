// The text system: coded strings decoded into display text in the player's language. Start-up
// tells it which stored strings are encrypted.
//
// Interim: the text system is not built yet; each function logs its call at debug level.
#pragma once

#include <cstdint>

// Keeps the bit set of `count` bits (one per string id) of strings whose stored text is
// encrypted; the count never changes once set.
void TextSetSecureStrings(uint32_t count, const uint32_t* bits);
