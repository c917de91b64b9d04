/*
 * Maps the Windows user's language, ANSI code page and country to the program's own small codes.
 * Nothing is cached, so the system is asked again on each query. A value without a match gives a
 * fixed default, not an error: English, group 0 or OS_TERRITORY_NONE.
 */
#include <windows.h>

#include "base/os/win32/ossysinfo.h"
#include "base/rtl/str.h"

namespace {

struct LanguageRow {
    uint16_t primary;
    uint32_t language;
};

// Regional languages of Spain share Spanish: 0x0403 has primary 0x03, Catalan. English needs no
// row because it is the fallback, and Chinese is settled before this table is searched.
const LanguageRow LANGUAGES[] = {
    {LANG_KOREAN, OS_LANGUAGE_KOREAN},   {LANG_FRENCH, OS_LANGUAGE_FRENCH},     {LANG_GERMAN, OS_LANGUAGE_GERMAN},
    {LANG_ITALIAN, OS_LANGUAGE_ITALIAN}, {LANG_SPANISH, OS_LANGUAGE_SPANISH},   {LANG_CATALAN, OS_LANGUAGE_SPANISH},
    {LANG_BASQUE, OS_LANGUAGE_SPANISH},  {LANG_GALICIAN, OS_LANGUAGE_SPANISH},  {LANG_JAPANESE, OS_LANGUAGE_JAPANESE},
    {LANG_POLISH, OS_LANGUAGE_POLISH},   {LANG_RUSSIAN, OS_LANGUAGE_RUSSIAN},
};

struct CodePageRow {
    uint32_t codePage;
    uint32_t group;
};

const CodePageRow CODE_PAGE_GROUPS[] = {
    {1252, 1}, {949, 2}, {950, 3}, {936, 4}, {932, 5}, {1250, 6}, {1251, 7},
};

const int32_t OS_TERRITORY_NONE = -1;

// The primary language cannot tell the two scripts apart: 0x0404 has sublanguage 1 and gives
// traditional, 0x0804 has 2 and gives simplified. A neutral 0x0004 has 0 and ends as English.
uint32_t ChineseLanguage(uint16_t sublanguage) {
    switch (sublanguage) {
    case SUBLANG_CHINESE_TRADITIONAL:
    case SUBLANG_CHINESE_HONGKONG:
    case SUBLANG_CHINESE_MACAU:
        return OS_LANGUAGE_CHINESE_TRADITIONAL;
    case SUBLANG_CHINESE_SIMPLIFIED:
    case SUBLANG_CHINESE_SINGAPORE:
        return OS_LANGUAGE_CHINESE_SIMPLIFIED;
    default:
        return OS_LANGUAGE_ENGLISH;
    }
}

}  // namespace

uint32_t OsLanguageFromLangId(uint16_t langId) {
    uint16_t primary = PRIMARYLANGID(langId);
    if (primary == LANG_CHINESE)
        return ChineseLanguage(SUBLANGID(langId));
    for (const LanguageRow& row : LANGUAGES) {
        if (row.primary == primary)
            return row.language;
    }
    return OS_LANGUAGE_ENGLISH;
}

uint32_t OsGetUserLanguage() {
    return OsLanguageFromLangId(GetUserDefaultLangID());
}

uint32_t OsGetCodePageGroup() {
    UINT codePage = GetACP();
    for (const CodePageRow& row : CODE_PAGE_GROUPS) {
        if (row.codePage == codePage)
            return row.group;
    }
    // Reached for code pages without a row, such as 65001 (UTF-8).
    return 0;
}

// The country code as the locale defines it, not a value the user may have overridden in the
// registry.
int32_t OsGetLocaleTerritory() {
    wchar_t country[16];
    // A failed query answers the same as an unlisted country, so callers cannot tell them apart.
    if (!GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_ICOUNTRY | LOCALE_NOUSEROVERRIDE, country, 16))
        return OS_TERRITORY_NONE;
    switch (StrToInt(country)) {
    case 1:
    case 2:
        return 0;
    case 82:
        return 1;
    default:
        return OS_TERRITORY_NONE;
    }
}
