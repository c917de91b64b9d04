/*
 * Wraps the wide Windows registry calls so that a failed call becomes a plain result that callers
 * can pass on unchecked. Text reads go through ReadText, which hands OsRegGetString a heap block
 * to copy from and free. OsRegGetProgramString chains open, read and close over two hives and
 * relies on the read and the close accepting a null key. The open and create functions instead
 * assert that their parent key is not null.
 */
#include "base/os/win32/osreg.h"

#include "base/rtl/assertion.h"
#include "base/rtl/mem.h"
#include "base/rtl/str.h"

namespace {

// A value that keeps growing while it is read is given up after this many attempts.
const int OSREG_READ_ATTEMPTS = 4;
// "Software\" and an outside program's name.
const size_t OSREG_PROGRAM_KEY_CHARS = 260;

// Reads the text value `value` into a heap block sized for it; null when it is not text or
// cannot be read. `*chars` receives its characters, a terminator in the data not counted.
wchar_t* ReadText(HKEY key, const wchar_t* value, size_t* chars) {
    // The size query and the read are separate calls, so another process can lengthen the value in
    // between; each attempt starts again with a fresh size and a fresh block.
    for (int attempt = 0; attempt < OSREG_READ_ATTEMPTS; ++attempt) {
        DWORD type = 0;
        DWORD bytes = 0;
        // A null data pointer asks for type and size alone, so a value of another type,
        // REG_EXPAND_SZ included, is turned down before anything is allocated.
        if (RegQueryValueExW(key, value, nullptr, &type, nullptr, &bytes) != ERROR_SUCCESS || type != REG_SZ)
            return nullptr;
        // One spare character: stored text need not carry its terminator.
        wchar_t* text = static_cast<wchar_t*>(MemAlloc(size_t(bytes) + sizeof(wchar_t), 0, __FILE__, __LINE__));
        DWORD readBytes = bytes;
        LONG result = RegQueryValueExW(key, value, nullptr, &type, reinterpret_cast<BYTE*>(text), &readBytes);
        // The type is tested again because the value may have been replaced since the size query.
        if (result == ERROR_SUCCESS && type == REG_SZ && readBytes <= bytes) {
            // The division drops an odd last byte: 5 bytes give count 2, and the terminator takes
            // bytes 4 and 5 of the 7 allocated.
            size_t count = readBytes / sizeof(wchar_t);
            text[count] = 0;
            *chars = StrLen(text);
            return text;
        }
        // Only ERROR_MORE_DATA, the sign of a value that has grown, earns another attempt; a
        // changed type ends the read as null.
        MemFree(text);
        if (result != ERROR_MORE_DATA)
            return nullptr;
    }
    return nullptr;
}

}  // namespace

HKEY OsRegOpenKey(HKEY key, const wchar_t* keyName, REGSAM access) {
    ASSERT(key);
    ASSERT(keyName);
    HKEY opened = nullptr;
    if (RegOpenKeyExW(key, keyName, 0, access, &opened) != ERROR_SUCCESS)
        return nullptr;
    return opened;
}

HKEY OsRegCreateKey(HKEY key, const wchar_t* keyName, REGSAM access) {
    ASSERT(key);
    ASSERT(keyName);
    HKEY created = nullptr;
    if (RegCreateKeyExW(key, keyName, 0, nullptr, REG_OPTION_NON_VOLATILE, access, nullptr, &created, nullptr) !=
        ERROR_SUCCESS)
        return nullptr;
    return created;
}

void OsRegCloseKey(HKEY key) {
    if (key)
        RegCloseKey(key);
}

void OsRegDeleteKey(HKEY key, const wchar_t* keyName) {
    ASSERT(keyName);
    if (key)
        RegDeleteKeyW(key, keyName);
}

void OsRegDeleteValue(HKEY key, const wchar_t* value) {
    ASSERT(value);
    if (key)
        RegDeleteValueW(key, value);
}

void OsRegGetString(HKEY key, const wchar_t* value, size_t chars, wchar_t* string) {
    ASSERT(value);
    ASSERT(chars);
    ASSERT(string);
    // Emptied before the first early return, so a null key or a failed read leaves no old text
    // behind.
    string[0] = 0;
    if (!key)
        return;
    size_t length = 0;
    wchar_t* text = ReadText(key, value, &length);
    if (!text)
        return;
    StrCopy(string, text, chars);
    MemFree(text);
}

bool OsRegGetDword(HKEY key, const wchar_t* value, uint32_t* result) {
    ASSERT(value);
    ASSERT(result);
    if (!key)
        return false;
    DWORD type = 0;
    DWORD number = 0;
    DWORD bytes = sizeof(number);
    // `bytes` goes in as the room available and comes back as the size stored, so a REG_DWORD
    // whose data is shorter than four bytes also counts as missing.
    if (RegQueryValueExW(key, value, nullptr, &type, reinterpret_cast<BYTE*>(&number), &bytes) != ERROR_SUCCESS ||
        type != REG_DWORD || bytes != sizeof(number)) {
        *result = 0;
        return false;
    }
    *result = number;
    return true;
}

void OsRegSetString(HKEY key, const wchar_t* value, const wchar_t* string) {
    ASSERT(value);
    ASSERT(string);
    if (!key)
        return;
    size_t bytes = StrBytes(string);
    ASSERT(bytes <= MAXDWORD);
    RegSetValueExW(key, value, 0, REG_SZ, reinterpret_cast<const BYTE*>(string), DWORD(bytes));
}

void OsRegSetDword(HKEY key, const wchar_t* value, uint32_t number) {
    ASSERT(value);
    if (!key)
        return;
    DWORD data = number;
    RegSetValueExW(key, value, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&data), sizeof(data));
}

void OsRegGetProgramString(const wchar_t* programName, const wchar_t* valueName, wchar_t* dest, size_t chars) {
    ASSERT(programName);
    ASSERT(valueName);
    ASSERT(dest);
    ASSERT(chars);
    dest[0] = 0;
    wchar_t keyName[OSREG_PROGRAM_KEY_CHARS];
    // A name cut to fit would name another program's key.
    if (StrPrintf(keyName, OSREG_PROGRAM_KEY_CHARS, L"Software\\%s", programName) !=
        int(StrLen(L"Software\\") + StrLen(programName)))
        return;
    const HKEY roots[] = {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER};
    for (HKEY root : roots) {
        // A missing key opens as null, which reads as the empty string and closes as a no-op, so
        // the loop simply moves on to the next root.
        HKEY key = OsRegOpenKey(root, keyName, KEY_READ);
        OsRegGetString(key, valueName, chars, dest);
        OsRegCloseKey(key);
        if (dest[0])
            return;
    }
}
