/*
 * Hands out pointers into constant tables, so callers read the records in place and index errors
 * stop at an assertion. The one decision made here is the language of a built-in text:
 * ConstTextEmbGet asks the system for its code-page group and the user's language, and
 * ConstTestTextEmbLanguage turns the two into the text's column, falling back to English.
 */
#include "engine/const/consttext.h"

#include "base/os/win32/ossysinfo.h"
#include "base/rtl/assertion.h"
#include "engine/const/constint.h"

namespace {

// The order is that of ConstFont::file: slot i of a font serves range i, so a range moves only
// together with that slot in the fonts. The ranges are not sorted (0xAC00 stands before 0x4E00).
const ConstFontRange s_fontRange[CONST_FONT_RANGES] = {
    {0x21, 0x7F},     {0xA1, 0xFF},     {0x100, 0x180},   {0x391, 0x460},   {0x2010, 0x266B},
    {0x3000, 0x3020}, {0x3041, 0x3100}, {0x3105, 0x312A}, {0x3131, 0x318F}, {0xAC00, 0xD7A4},
    {0x4E00, 0x9FA6}, {0xF900, 0xFA6B}, {0xFF01, 0xFFE7},
};

const ConstTextStyle s_textStyle[CONST_TEXT_STYLES] = {
    {0, 0, 0, 240, 240, 240, L"Body"},
    {1, 1, 0, 255, 255, 255, L"Emphasis"},
    {2, 0, 0, 160, 160, 160, L"Deemphasis"},
    {3, 2, 66, 255, 234, 184, L""},
    {4, 2, 64, 255, 255, 255, L""},
    {5, 3, 16, 240, 240, 240, L""},
    {6, 3, 66, 255, 234, 184, L""},
    {7, 4, 64, 255, 234, 184, L"Header1"},
    {8, 5, 64, 255, 234, 184, L"Header2"},
    {9, 6, 16, 200, 200, 200, L"BannerSub"},
    {10, 0, 16, 128, 128, 128, L""},
    {11, 1, 0, 255, 211, 115, L""},
    {12, 0, 0, 15, 15, 15, L""},
    {13, 7, 66, 255, 255, 255, L""},
    {14, 8, 64, 240, 240, 240, L""},
};

// Code-page groups of OsGetCodePageGroup.
const uint32_t GROUP_WESTERN = 1;

// The code-page group that can show each language's built-in texts.
const uint32_t s_embGroup[CONST_EMB_LANGUAGES] = {0, 2, GROUP_WESTERN, GROUP_WESTERN, GROUP_WESTERN, GROUP_WESTERN,
                                                  3, 4, 5, 6, 7};

}  // namespace

#if defined(__i386__)
// Both sizes count 4-byte pointers, hence the 32-bit guard: 6 * 4 + 13 * 4 = 76 here and 6 * 4 + 4
// = 28 below.
static_assert(sizeof(ConstFont) == 76, "a font record is 76 bytes");
static_assert(sizeof(ConstTextStyle) == 28, "a text-style record is 28 bytes");
#endif

const wchar_t* const* ConstTextGetFileIds(uint32_t language) {
    ASSERT_MSG(language < LANGUAGES, "index < arrsize(s_fileId)");
    return s_fileId[language];
}

const uint32_t* ConstTextGetSecureBits() {
    return s_secureBits;
}

uint32_t ConstTestTextEmbLanguage(uint32_t codePageGroup, uint32_t language) {
    // The bound has to be tested before the table is read, as s_embGroup ends at
    // CONST_EMB_LANGUAGES.
    if (language == LANGUAGE_ENGLISH || language >= CONST_EMB_LANGUAGES)
        return LANGUAGE_ENGLISH;
    // French under group 1 stays French; under group 7 it becomes English.
    return s_embGroup[language] == codePageGroup ? language : LANGUAGE_ENGLISH;
}

const char* ConstTextEmbGet(uint32_t index) {
    ASSERT_MSG(index < TEXTEMBS, "textEmb < TEXTEMBS");
    return s_textEmb[index].text[ConstTestTextEmbLanguage(OsGetCodePageGroup(), OsGetUserLanguage())];
}

const ConstFont* ConstFontGet(uint32_t index) {
    ASSERT_MSG(index < CONST_FONTS, "index < arrsize(s_font)");
    return &s_font[index];
}

const ConstFontRange* ConstFontGetRanges() {
    return s_fontRange;
}

const ConstTextStyle* ConstTextStyleGet(uint32_t index) {
    ASSERT_MSG(index < CONST_TEXT_STYLES, "index < arrsize(s_textStyle)");
    return &s_textStyle[index];
}
