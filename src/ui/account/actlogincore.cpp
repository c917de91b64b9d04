// The rules of the login page of actlogin.h.
#include <cstring>

#include "base/rtl/mem.h"
#include "base/rtl/str.h"
#include "engine/lang/lang.h"
#include "ui/account/actlogin.h"

namespace {

// The login domains of the publisher's territories are the operator's configuration; these
// placeholders in the reserved example domain stand for them until it is supplied.
const struct {
    uint32_t territory;
    const wchar_t* suffix;
} ACT_LOGIN_SUFFIXES[] = {
    {1, L"@kr.login.example"}, {3, L"@tw.login.example"}, {4, L"@jp.login.example"},
    {5, L"@cn.login.example"}, {6, L"@cn2.login.example"},
};

// Upper case is folded first so that one range serves both cases. Only ASCII letters and digits
// pass besides the listed signs.
bool IsAccountChar(wchar_t c) {
    if (c >= L'A' && c <= L'Z')
        c = wchar_t(c - L'A' + L'a');
    return (c >= L'a' && c <= L'z') || (c >= L'0' && c <= L'9') || c == L'+' || c == L'-' || c == L'.' ||
           c == L'@' || c == L'_' || c == L';' || c == L'\\';
}

}  // namespace

// Overwrites the struct's full size, so characters behind a string's terminator go too.
void ActLoginWipe(ActLoginCredentials* credentials) {
    MemWipe(credentials, sizeof(*credentials));
}

// Both strings are read at their first character, so neither may be null; empty ones are fine.
bool ActLoginMayLogIn(const wchar_t* accountName, const wchar_t* password) {
    if (!accountName[0])
        return false;
    return password[0] || StrChr(accountName, L'\\');
}

// `flags` needs room for `length` entries; 1 marks a refused character. The text needs no
// terminator.
void ActLoginMarkAccountChars(const wchar_t* text, uint32_t length, uint32_t* flags) {
    for (uint32_t i = 0; i < length; ++i)
        flags[i] = IsAccountChar(text[i]) ? 0 : 1;
}

// The order of the tests is the precedence. With login territory 1, Japanese text and server 3 the
// answer is 5, since the first match returns.
uint32_t ActLoginSuffixTerritory(uint32_t loginTerritory, uint32_t textLanguage, int32_t serverTerritory) {
    if (loginTerritory == 2)
        return 6;
    if (loginTerritory == 1)
        return 5;
    if (textLanguage == LANGUAGE_KOREAN)
        return 1;
    if (textLanguage == LANGUAGE_CHINESE_TRADITIONAL)
        return 3;
    if (textLanguage == LANGUAGE_JAPANESE)
        return 4;
    // Just these server territories have a suffix of their own; others, -1 included, end at no
    // suffix.
    if (serverTerritory == 1 || serverTerritory == 3 || serverTerritory == 4)
        return uint32_t(serverTerritory);
    return ACT_LOGIN_SUFFIX_NONE;
}

// Answers null for a territory without a row, so callers must check before use.
const wchar_t* ActLoginSuffix(uint32_t territory) {
    for (const auto& row : ACT_LOGIN_SUFFIXES) {
        if (row.territory == territory)
            return row.suffix;
    }
    return nullptr;
}
