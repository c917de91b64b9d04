/*
 * Reads and writes the product's values under one key path that can exist in the user's hive, the
 * machine's or both. InstallRegistryFolderInit builds the path once, and the other functions
 * assert that it is there. Text reads go through InstallReadValue, and InstallGetTerritory follows
 * the same user-first order for its number. The setters first ask InstallHive where the install
 * path lives, so what they write lands beside it.
 */
#include "base/os/win32/installreg.h"

#include "base/rtl/assertion.h"
#include "base/os/win32/ospath.h"
#include "base/os/win32/osreg.h"
#include "base/rtl/product.h"
#include "base/rtl/str.h"

namespace {

wchar_t s_registryFolder[MAX_PATH];

const wchar_t INSTALL_MAKER_KEY[] = L"Software\\Tulvanic\\";
const wchar_t INSTALL_VALUE_PATH[] = L"Path";
const wchar_t INSTALL_VALUE_CD[] = L"CD";
const wchar_t INSTALL_VALUE_TERRITORY[] = L"Territory";
const wchar_t INSTALL_VALUE_CHAPTER[] = L"Chapter";
const size_t INSTALL_VALUE_NAME_CHARS = 64;

void AssertFolder() {
    ASSERT_MSG(s_registryFolder[0], "s_registryFolder[0]");
}

// The hive whose copy of the folder holds the install path; null when none does. The user's
// wins when both do, since InstallReadValue reads it first.
HKEY InstallHive() {
    wchar_t path[MAX_PATH];
    uint32_t scope = 0;
    InstallReadValue(MAX_PATH, path, s_registryFolder, INSTALL_VALUE_PATH, &scope);
    // A non-empty value is not enough: text that yields no path counts as no installation, and the
    // setters then write nothing.
    if (!path[0] || !PathFromString(path, path, MAX_PATH) || !path[0])
        return nullptr;
    if (scope & INSTALL_SCOPE_MACHINE)
        return HKEY_LOCAL_MACHINE;
    if (scope & INSTALL_SCOPE_USER)
        return HKEY_CURRENT_USER;
    return nullptr;
}

}  // namespace

void InstallRegistryFolderInit() {
    // Static storage starts zeroed, so an empty first character means the path is not built yet; a
    // second call trips this assertion.
    ASSERT_MSG(!s_registryFolder[0], "!s_registryFolder[0]");
    StrPrintf(s_registryFolder, MAX_PATH, L"%s%s", INSTALL_MAKER_KEY, ProductGetName());
}

const wchar_t* InstallGetRegistryFolder() {
    AssertFolder();
    return s_registryFolder;
}

void InstallReadValue(size_t chars, wchar_t* dest, const wchar_t* keyPath, const wchar_t* valueName,
                      uint32_t* scope) {
    AssertFolder();
    ASSERT(scope);
    *scope = 0;
    HKEY user = OsRegOpenKey(HKEY_CURRENT_USER, keyPath, KEY_READ);
    OsRegGetString(user, valueName, chars, dest);
    OsRegCloseKey(user);
    // The text alone decides, so an empty user value counts as missing and the machine's value is
    // read into the same buffer.
    if (dest[0]) {
        *scope = INSTALL_SCOPE_USER;
        return;
    }
    HKEY machine = OsRegOpenKey(HKEY_LOCAL_MACHINE, keyPath, KEY_READ);
    OsRegGetString(machine, valueName, chars, dest);
    OsRegCloseKey(machine);
    if (dest[0])
        *scope = INSTALL_SCOPE_MACHINE;
}

bool InstallGetPath(size_t chars, wchar_t* dest) {
    AssertFolder();
    ASSERT(dest);
    ASSERT(chars);
    // Read with one character to spare: a stored path cut to fit would still look like a path,
    // of another file.
    wchar_t stored[MAX_PATH + 1];
    uint32_t scope = 0;
    InstallReadValue(MAX_PATH + 1, stored, s_registryFolder, INSTALL_VALUE_PATH, &scope);
    // With MAX_PATH at 260, a stored path of 259 characters passes, while one that fills the spare
    // character reaches length 260 and is refused.
    if (!stored[0] || StrLen(stored) >= MAX_PATH) {
        dest[0] = 0;
        return false;
    }
    return PathFromString(dest, stored, chars);
}

void InstallGetCdPath(wchar_t* dest, size_t chars) {
    AssertFolder();
    uint32_t scope = 0;
    InstallReadValue(chars, dest, s_registryFolder, INSTALL_VALUE_CD, &scope);
}

int32_t InstallGetTerritory() {
    AssertFolder();
    const HKEY roots[] = {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE};
    for (HKEY root : roots) {
        HKEY key = OsRegOpenKey(root, s_registryFolder, KEY_READ);
        uint32_t territory = 0;
        // Whether the read succeeded decides, not the number: a user's territory of 0 is returned
        // without looking at the machine's.
        bool found = OsRegGetDword(key, INSTALL_VALUE_TERRITORY, &territory);
        OsRegCloseKey(key);
        if (found)
            return int32_t(territory);
    }
    return -1;
}

void InstallSetTerritory(int32_t territory) {
    AssertFolder();
    HKEY root = InstallHive();
    if (!root)
        return;
    HKEY key = OsRegCreateKey(root, s_registryFolder, KEY_ALL_ACCESS);
    // A negative number survives the round trip: -1 is stored as 0xFFFFFFFF, and the cast in
    // InstallGetTerritory turns it back.
    OsRegSetDword(key, INSTALL_VALUE_TERRITORY, uint32_t(territory));
    OsRegCloseKey(key);
}

void InstallSetChapter(int32_t chapter) {
    AssertFolder();
    HKEY root = InstallHive();
    if (!root)
        return;
    wchar_t name[INSTALL_VALUE_NAME_CHARS];
    // A value name for each chapter lets several stay recorded side by side, and recording one
    // again merely rewrites it.
    StrPrintf(name, INSTALL_VALUE_NAME_CHARS, L"%s %d", INSTALL_VALUE_CHAPTER, chapter);
    HKEY key = OsRegCreateKey(root, s_registryFolder, KEY_ALL_ACCESS);
    OsRegSetString(key, name, L"1");
    OsRegCloseKey(key);
}
