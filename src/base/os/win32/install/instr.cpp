/*
 * Keeps the installer's string table, game id and product name in file-level state that
 * InstallInit fills and the other functions read. Strings stay narrow in the table and are widened
 * on request through InStrGet, which asserts that InstallInit has run; the product name is widened
 * once, up front.
 */
#include <windows.h>

#include "base/rtl/assertion.h"
#include "base/os/win32/install/install.h"
#include "base/os/win32/install/installint.h"
#include "base/os/win32/installreg.h"
#include "base/os/win32/osstr.h"

namespace {

const char* const* s_installStrings;
GUID s_gameId;
wchar_t s_localizedGameName[MAX_PATH];

}  // namespace

void InstallInit(const char* const strings[INSTALL_STRINGS], const GUID& gameId) {
    ASSERT(strings);
    InstallRegistryFolderInit();
    // Only the pointer is kept, so the table must outlive every later InStrGet.
    s_installStrings = strings;
    s_gameId = gameId;
    OsStrToWide(s_localizedGameName, strings[INSTALL_STR_PRODUCT_NAME], MAX_PATH);
}

const char* InStrGet(uint32_t index) {
    ASSERT_MSG(index < INSTALL_STRINGS, "index < arrsize(s_installStrings)");
    ASSERT_MSG(s_installStrings, "s_installStrings");
    return s_installStrings[index];
}

wchar_t* InStrGetWide(uint32_t index, size_t chars, wchar_t* dest) {
    ASSERT(dest);
    OsStrToWide(dest, InStrGet(index), uint32_t(chars));
    return dest;
}

void InStrSetWindowTexts(HWND dialog, uint32_t count, const uint32_t* controlIds, const uint32_t* strings) {
    for (uint32_t i = 0; i < count; ++i) {
        // Id 0 stands for the dialog itself, so one pass can set its title along with its
        // controls.
        HWND control = controlIds[i] ? GetDlgItem(dialog, int(controlIds[i])) : dialog;
        wchar_t text[INSTALL_STRING_CHARS];
        SetWindowTextW(control, InStrGetWide(strings[i], INSTALL_STRING_CHARS, text));
    }
}

const wchar_t* IInStrGetLocalizedGameName() {
    return s_localizedGameName;
}

const GUID& IInstallGetGameId() {
    return s_gameId;
}
