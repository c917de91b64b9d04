// Character classes of UTF-16 code points for the name and chat rules of the network layer and
// the controls' letter tests: the script range of a character, the letters accepted in names and
// the national character sets that hold each CJK ideograph. A to Z case folding is in str.h.
#pragma once

#include <cstdint>

// Bits of a CJK ideograph's flag byte: each script has a bit for its national standard set and one
// for what its Windows code page adds; the name rules test the first, chat tests both.
const uint8_t STR_CJK_KOREAN = 0x01;                // KS X 1001
const uint8_t STR_CJK_KOREAN_EXTENDED = 0x02;       // code page 949 beyond KS X 1001 (no ideographs)
const uint8_t STR_CJK_JAPANESE = 0x04;              // JIS X 0208
const uint8_t STR_CJK_JAPANESE_EXTENDED = 0x08;     // code page 932 beyond JIS X 0208
const uint8_t STR_CJK_TRADITIONAL = 0x10;           // Big5
const uint8_t STR_CJK_TRADITIONAL_EXTENDED = 0x20;  // code page 950 beyond Big5
const uint8_t STR_CJK_SIMPLIFIED = 0x40;            // GB 2312
const uint8_t STR_CJK_SIMPLIFIED_EXTENDED = 0x80;   // GBK beyond GB 2312

const int STR_CHAR_RANGES = 17;

// The index 0 to STR_CHAR_RANGES - 1 of the script range that holds `ch` (0 control characters,
// 1 printable ASCII ... 11 CJK ideographs ... 16 full-width signs), or -1 when none does.
int StrCharRange(wchar_t ch);

// Whether `ch` is a letter of a script accepted in names: Latin, Greek, Cyrillic, Hangul,
// Bopomofo, kana, CJK ideographs and full-width Latin.
bool StrCharIsLetter(wchar_t ch);

// The flag byte (STR_CJK_...) of a CJK ideograph U+4E00 to U+9FA5; 0 for any other character.
uint8_t StrCjkSetFlags(wchar_t ch);
