// The constant tables of the text system and the fonts: the string-file names of each language,
// the set of strings stored encrypted, the built-in texts shown before string files are
// available, the fonts with their character ranges, and the text styles. The UI shell gives the
// first two to the text system at start; installers, crash reports and the graphics start-up
// show the built-in texts.
#pragma once

#include <cstdint>

#include "engine/lang/lang.h"

// Tables of every constant module hold text ids, never words; this is the one for "no text".
const uint32_t CONST_TEXT_NONE = LANG_TEXT_NONE;

const uint32_t CONST_STRING_FILES = 99;         // per language, 1024 strings each
const uint32_t CONST_STRINGS_PER_FILE = 1024;
const uint32_t CONST_SECURE_STRINGS = 100298;   // ids the secure set covers
const uint32_t CONST_SECURE_WORDS = 3135;
const uint32_t TEXTEMBS = 72;
const uint32_t CONST_EMB_LANGUAGES = 11;        // built-in texts exist for languages 0 to 10
const uint32_t CONST_FONTS = 120;
const uint32_t CONST_FONT_RANGES = 13;
const uint32_t CONST_TEXT_STYLES = 15;

// A built-in text in each language, in the code page of that language.
struct ConstTextEmb {
    uint32_t index;
    const char* text[CONST_EMB_LANGUAGES];
};

// A font: its kind, sizes and one font file (an archive file-id name, or null) per character
// range of ConstFontGetRanges.
struct ConstFont {
    uint32_t family;     // 0 to 8
    uint32_t style;      // 0 to 2
    uint32_t sizeClass;  // 0 to 7
    uint32_t flag;
    uint32_t size;
    uint32_t lineSize;
    const wchar_t* file[CONST_FONT_RANGES];
};

// A character range: first character and one past the last.
struct ConstFontRange {
    uint32_t first;
    uint32_t end;
};

struct ConstTextStyle {
    uint32_t index;
    uint32_t font;
    uint32_t flags;  // 0, 16, 64 or 66
    uint32_t red;
    uint32_t green;
    uint32_t blue;
    const wchar_t* name;  // the markup's name of the style; empty for most
};

// The 99 string-file names of `language` (below LANGUAGES); all null for a language without text.
const wchar_t* const* ConstTextGetFileIds(uint32_t language);

// The secure-string set: bit id mod 32 of word id / 32 for ids below CONST_SECURE_STRINGS.
const uint32_t* ConstTextGetSecureBits();

// Built-in text `index` (below TEXTEMBS) in the user's language when the system's code page can
// show it, else in English.
const char* ConstTextEmbGet(uint32_t index);

// The language whose built-in texts a system of code-page group `codePageGroup` (OsGetCodePageGroup)
// shows to a user of `language`; the choice ConstTextEmbGet makes, for its tests.
uint32_t ConstTestTextEmbLanguage(uint32_t codePageGroup, uint32_t language);

// Font `index` (below CONST_FONTS), the character ranges of the fonts' file slots, and text style
// `index` (below CONST_TEXT_STYLES).
const ConstFont* ConstFontGet(uint32_t index);
const ConstFontRange* ConstFontGetRanges();
const ConstTextStyle* ConstTextStyleGet(uint32_t index);
