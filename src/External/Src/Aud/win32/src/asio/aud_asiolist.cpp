// Implements aud_asiolist.h: the registry walk and the driver objects of the list.
#include "External/Src/Aud/win32/src/asio/aud_asiolist.h"

#include <objbase.h>

#include <cctype>
#include <cstdio>
#include <cstring>

#include "External/Src/Aud/src/aud_memory.h"

namespace {

// A string value of `key` into `out` of `bytes`, terminated whatever the registry held; false when
// the value is missing or is not text.
bool ReadText(HKEY key, const char* value, char* out, DWORD bytes) {
    DWORD type = 0;
    // One byte is held back for the terminator, since registry text may be stored without one. A
    // value that does not fit makes the query fail, so it is rejected rather than cut.
    DWORD size = bytes - 1;
    if (RegQueryValueExA(key, value, nullptr, &type, reinterpret_cast<BYTE*>(out), &size) != ERROR_SUCCESS ||
        (type != REG_SZ && type != REG_EXPAND_SZ))
        return false;
    out[size < bytes ? size : bytes - 1] = 0;
    return true;
}

// Whether HKEY_CLASSES_ROOT\clsid has `clsid` (compared in lower case) with an in-process server
// file that exists; its path goes to `path`.
bool ClassInstalled(const char* clsid, char* path, DWORD pathBytes) {
    HKEY classes = nullptr;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, "clsid", 0, KEY_READ, &classes) != ERROR_SUCCESS)
        return false;
    char wanted[256];
    size_t n = strlen(clsid);
    // The loop runs to n inclusive to copy the terminator too. The caller's text comes from a
    // 256-byte buffer, so it fits here.
    for (size_t i = 0; i <= n; i++)
        wanted[i] = char(tolower(static_cast<unsigned char>(clsid[i])));
    bool found = false;
    char sub[256];
    for (DWORD i = 0;; i++) {
        DWORD chars = sizeof(sub);
        if (RegEnumKeyExA(classes, i, sub, &chars, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        for (DWORD c = 0; c < chars; c++)
            sub[c] = char(tolower(static_cast<unsigned char>(sub[c])));
        if (strcmp(sub, wanted) != 0)
            continue;
        HKEY entry = nullptr;
        char server[300];
        // A key name has at most 255 characters; with the 15 added here and the terminator that
        // makes 271 bytes, within the 300.
        snprintf(server, sizeof(server), "%s\\InprocServer32", sub);
        if (RegOpenKeyExA(classes, server, 0, KEY_READ, &entry) == ERROR_SUCCESS) {
            OFSTRUCT status;
            // The null value name reads the key's default value, which holds the server path.
            // OF_EXIST closes the file again after the test, so there is no handle to release.
            found = ReadText(entry, nullptr, path, pathBytes) && OpenFile(path, &status, OF_EXIST) != HFILE_ERROR;
            RegCloseKey(entry);
        }
        break;
    }
    RegCloseKey(classes);
    return found;
}

// The record of subkey `name` under `asio`, or null when its driver is not installed (or memory
// ran out).
AudAsioDriverRecord* ReadDriver(HKEY asio, const char* name, int32_t index) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(asio, name, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return nullptr;
    char clsid[256];
    char path[512];
    AudAsioDriverRecord* record = nullptr;
    if (ReadText(key, "clsid", clsid, sizeof(clsid)) && ClassInstalled(clsid, path, sizeof(path))) {
        // The record has to start zeroed: a null next ends the list, and a null driver marks it as
        // not open. Neither is set in this function.
        record = static_cast<AudAsioDriverRecord*>(AudMemCalloc(sizeof(AudAsioDriverRecord), __FILE__, __LINE__, 0));
        if (record) {
            record->index = index;
            strcpy(record->path, path);
            wchar_t wide[101];
            // The count includes the terminator and is 0 on failure. At most it is 100, the last
            // index of the array, so the write after it stays in bounds.
            int chars = MultiByteToWideChar(CP_ACP, 0, clsid, -1, wide, 100);
            wide[chars > 0 ? chars : 0] = 0;
            wide[100] = 0;
            // A class text that does not parse does not drop the record; the driver is still
            // listed, with its identifier zeroed.
            if (FAILED(CLSIDFromString(wide, &record->clsid)))
                memset(&record->clsid, 0, sizeof(record->clsid));
            char description[256];
            const char* shown = ReadText(key, "description", description, sizeof(description)) ? description : name;
            strncpy(record->name, shown, sizeof(record->name) - 1);
            record->name[sizeof(record->name) - 1] = 0;
        }
    }
    RegCloseKey(key);
    return record;
}

// Indexes are handed out from 0 upwards, so a negative one matches nothing. The list itself must
// not be null.
AudAsioDriverRecord* Find(const AudAsioDriverList* list, int32_t index) {
    for (AudAsioDriverRecord* record = list->head; record; record = record->next) {
        if (record->index == index)
            return record;
    }
    return nullptr;
}

}  // namespace

// Returns null only when the list cannot be allocated; a missing registry key gives an empty list.
// The caller ends it with AudAsioDriverListDestroy.
AudAsioDriverList* AudAsioDriverListCreate() {
    AudAsioDriverList* list =
        static_cast<AudAsioDriverList*>(AudMemCalloc(sizeof(AudAsioDriverList), __FILE__, __LINE__, 0));
    if (!list)
        return nullptr;
    list->loaded = -1;
    HKEY asio = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "software\\asio", 0, KEY_READ, &asio) == ERROR_SUCCESS) {
        // Points at the link to fill next, so records are appended in enumeration order without
        // walking the list.
        AudAsioDriverRecord** tail = &list->head;
        char name[129];
        for (DWORD i = 0;; i++) {
            // Reset on each pass because the call overwrites it with the length found. The limit
            // counts the terminator, so names of up to 127 characters pass.
            DWORD chars = 128;
            LONG status = RegEnumKeyExA(asio, i, name, &chars, nullptr, nullptr, nullptr, nullptr);
            if (status == ERROR_MORE_DATA)
                continue;  // a name longer than a driver name can be is no driver of ours to list
            if (status != ERROR_SUCCESS)
                break;
            name[chars] = 0;
            // The index is the count so far, not the registry position: if keys 0 and 2 are
            // installed and 1 is not, they get indexes 0 and 1.
            AudAsioDriverRecord* record = ReadDriver(asio, name, list->count);
            if (!record)
                continue;
            *tail = record;
            tail = &record->next;
            list->count++;
        }
        RegCloseKey(asio);
    }
    // COM is started only when there is a driver to create. Destroy balances this by the same
    // count, so it must run on the same thread and the count must not change in between.
    if (list->count > 0)
        CoInitialize(nullptr);
    return list;
}

void AudAsioDriverListDestroy(AudAsioDriverList* list) {
    if (!list)
        return;
    // Taken before the list is freed, because COM may be shut down only after the driver objects
    // are released.
    bool any = list->count > 0;
    AudAsioDriverRecord* record = list->head;
    while (record) {
        AudAsioDriverRecord* next = record->next;
        if (record->driver)
            record->driver->Release();
        AudMemFree(record, __FILE__, __LINE__, 0);
        record = next;
    }
    AudMemFree(list, __FILE__, __LINE__, 0);
    if (any)
        CoUninitialize();
}

int32_t AudAsioDriverListCount(const AudAsioDriverList* list) {
    return list ? list->count : 0;
}

int32_t AudAsioDriverListName(const AudAsioDriverList* list, int32_t index, char* name, int32_t length) {
    if (!name || length <= 0)
        return AUD_ASIOLIST_INVALID_PARAM;
    const AudAsioDriverRecord* record = Find(list, index);
    if (!record)
        return AUD_ASIOLIST_NOT_FOUND;
    size_t chars = strlen(record->name);
    // Strictly less, to leave room for the terminator: a 42-character name needs a length of 43 to
    // come back whole.
    if (chars < size_t(length)) {
        memcpy(name, record->name, chars + 1);
        return 0;
    }
    if (length < 4) {
        // No room for "..." and its terminator: as much of the name as fits, terminated.
        memcpy(name, record->name, size_t(length) - 1);
        name[length - 1] = 0;
        return 0;
    }
    // With a length of 32, 28 characters are kept, and the 4 bytes copied next are the three dots
    // and their terminator.
    memcpy(name, record->name, size_t(length) - 4);
    memcpy(name + length - 4, "...", 4);
    return 0;
}

// The record keeps the one reference and the caller only borrows the pointer, which is good until
// AudAsioDriverListClose or AudAsioDriverListDestroy releases it. The early error returns leave
// the caller's pointer untouched.
int32_t AudAsioDriverListOpen(AudAsioDriverList* list, int32_t index, IAsio** driver) {
    if (!driver)
        return AUD_ASIOLIST_INVALID_PARAM;
    AudAsioDriverRecord* record = Find(list, index);
    if (!record)
        return AUD_ASIOLIST_NOT_FOUND;
    if (record->driver)
        return AUD_ASIOLIST_ALREADY_OPEN;
    // A driver's class identifier is also the identifier of its interface.
    HRESULT hr = CoCreateInstance(record->clsid, nullptr, CLSCTX_INPROC_SERVER, record->clsid,
                                  reinterpret_cast<void**>(&record->driver));
    // A null driver after a failure lets a later call try again and gives Close nothing to
    // release.
    if (FAILED(hr))
        record->driver = nullptr;
    *driver = record->driver;
    return int32_t(hr);
}

// Clearing the pointer after the release allows the driver to be opened again and keeps Destroy
// from releasing it twice. An unknown index or a driver that is not open is ignored.
void AudAsioDriverListClose(AudAsioDriverList* list, int32_t index) {
    AudAsioDriverRecord* record = Find(list, index);
    if (record && record->driver) {
        record->driver->Release();
        record->driver = nullptr;
    }
}
