// The game's constant data: the text embeds (short texts in the user's language that need no
// string file), the set of string ids whose stored text is encrypted, and the default key map.
//
// Interim: the constant tables are not built yet. Each function logs its call at debug level and
// answers what its callers need: English embeds for start-up, no encrypted strings, and a key map
// that binds no command key.
#pragma once

#include <cstdint>

// The text embed `index` in the user's language; lives for the whole run. Interim: English texts
// for the installer (27 to 41) and the crash dialog (42 to 51), the empty string for any other.
const wchar_t* ConstTextEmbGet(uint32_t index);

// Strings the text system must know to be encrypted: one bit per string id.
const uint32_t CONST_TEXT_STRING_COUNT = 100298;

// The bit set of CONST_TEXT_STRING_COUNT bits of string ids whose stored text is encrypted.
const uint32_t* ConstTextGetSecureBits();

// The default key map: for each of the 117 physical keys the key value it also counts as.
const uint32_t* ConstKeyGetDefaultMap();
