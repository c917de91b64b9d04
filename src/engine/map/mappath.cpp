// Implements the dependency lists of mapfile.h: MapPath and MapPathWrite.
#include <cstring>
#include <cwchar>

#include "base/rtl/assertion.h"
#include "base/rtl/file.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "engine/map/mapfile.h"

namespace {

const uint32_t PATH_HEADER_BYTES = 5;

// `chars` leaves out the terminator, so the longest name accepted fills MAP_PATH_MAX_CHARS only
// together with its terminator. An empty name is refused; in the list that MapPathWrite takes it
// marks the end.
bool IsValidName(const wchar_t* name, size_t chars, bool idNamesOnly) {
    if (chars == 0 || chars >= MAP_PATH_MAX_CHARS)
        return false;
    // A map from the archive may only name other archive files, never a path on the disk.
    return !idNamesOnly || ExtractArchiveFileId(name, nullptr) != 0;
}

void LogInvalidName(const wchar_t* name) {
    // The display name is allocated for this call and must be freed here.
    wchar_t* display = FileMakeDisplayName(name);
    LogMsgUnicode(2, L"MapPath: Invalid filename '%s'", display);
    MemFree(display);
}

// The characters of the name at `at` before its terminator, or -1 when no terminator lies before `end`.
ptrdiff_t NameChars(const uint8_t* at, const uint8_t* end) {
    // Two bytes must remain before either is read, so an odd byte at the end of the payload is
    // never examined as half a character.
    for (const uint8_t* c = at; end - c >= 2; c += 2) {
        if (c[0] == 0 && c[1] == 0)
            return (c - at) / 2;
    }
    return -1;
}

}  // namespace

// Appends each name with its terminator after whatever `names` already holds, and adds no empty
// name at the end. A header alone is a valid, empty list. Characters after the last terminator are
// dropped and the result is still true.
bool MapPath(uint32_t bytes, const void* data, TArray<wchar_t>* names, bool idNamesOnly) {
    ASSERT_MSG(bytes, "dataLength");
    ASSERT(data);
    ASSERT_MSG(names, "filenames");
    if (bytes < PATH_HEADER_BYTES) {
        LogMsg(2, "MapPath: Invalid size");
        return false;
    }
    const uint8_t* at = static_cast<const uint8_t*>(data);
    const uint8_t* end = at + bytes;
    uint32_t signature;
    std::memcpy(&signature, at, 4);
    if (signature != MAP_PATH_SIGNATURE && signature != MAP_PATH_SIGNATURE_OLD) {
        LogMsg(2, "MapPath: Invalid signature (expected %x, found %x)", MAP_PATH_SIGNATURE, signature);
        return false;
    }
    if (at[4] != MAP_PATH_VERSION) {
        LogMsg(2, "MapPath: Invalid version (found %u, expected %u)", at[4], MAP_PATH_VERSION);
        return false;
    }
    uint32_t countAtEntry = names->Count();
    at += PATH_HEADER_BYTES;
    // The step covers the name and its terminator: 3 characters advance `at` by 8 bytes.
    for (ptrdiff_t chars; (chars = NameChars(at, end)) >= 0; at += 2 * (chars + 1)) {
        // Copied out: the payload is bytes, not necessarily aligned as characters are.
        TArray<wchar_t> name;
        name.SetCount(uint32_t(chars + 1));
        std::memcpy(name.Ptr(), at, 2 * size_t(chars + 1));
        if (!IsValidName(name.Ptr(), size_t(chars), idNamesOnly)) {
            LogInvalidName(name.Ptr());
            // Drops the names added by this call but keeps the caller's earlier ones, so a refused
            // list leaves no part of itself behind.
            names->SetCount(countAtEntry);
            return false;
        }
        names->AddRange(name.Ptr(), name.Count());
    }
    return true;
}

// `names` is a run of terminated names closed by an empty one, so the last name needs a second
// terminator after it. The closing empty name is not written: the single name "ab" gives 5 header
// bytes and 6 bytes of characters, 11 in all, which MapPath reads back.
void MapPathWrite(const wchar_t* names, TArray<uint8_t>* buffer) {
    ASSERT_MSG(names, "filenames");
    ASSERT_MSG(buffer, "buffer");
    const uint8_t header[PATH_HEADER_BYTES] = {uint8_t(MAP_PATH_SIGNATURE), uint8_t(MAP_PATH_SIGNATURE >> 8),
                                               uint8_t(MAP_PATH_SIGNATURE >> 16), uint8_t(MAP_PATH_SIGNATURE >> 24),
                                               MAP_PATH_VERSION};
    buffer->AddRange(header, PATH_HEADER_BYTES);
    for (const wchar_t* name = names; *name; name += wcslen(name) + 1) {
        size_t chars = wcslen(name);
        // Disk paths may be written, hence the false; refusing them is left to the reader, which
        // knows where the map came from.
        ASSERT_MSG(IsValidName(name, chars, false), "pathValid");
        // Runs to `chars` inclusive so that the terminator is written too; MapPath finds the end
        // of a name by it.
        for (size_t i = 0; i <= chars; ++i) {
            const uint8_t pair[2] = {uint8_t(name[i]), uint8_t(name[i] >> 8)};
            buffer->AddRange(pair, 2);
        }
    }
}
