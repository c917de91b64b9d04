/*
 * Each conversion first lets Windows convert the whole string straight into the caller's buffer
 * and takes a slower path only when that call fails, as it does for text that is too long. Towards
 * ANSI that path goes character by character; towards UTF-16 it converts everything on the heap,
 * then cuts.
 */
#include "base/os/win32/osstr.h"

#include <windows.h>

#include "base/rtl/assertion.h"
#include "base/rtl/mem.h"

namespace {

bool IsHighSurrogate(wchar_t ch) {
    return ch >= 0xD800 && ch <= 0xDBFF;
}

void CheckDest(const void* dest, uint32_t destChars) {
    ASSERT_MSG(destChars != (unsigned)-1, "destChars != (unsigned)-1");
    ASSERT_MSG(dest != nullptr, "dest != NULL");
}

}  // namespace

uint32_t OsStrToAnsi(char* dest, const wchar_t* source, uint32_t destChars) {
    CheckDest(dest, destChars);
    if (!destChars)
        return 0;
    int written = WideCharToMultiByte(CP_ACP, 0, source, -1, dest, int(destChars), nullptr, nullptr);
    if (written > 0)
        return uint32_t(written - 1);

    // Too long: keep the whole characters that fit before the terminator, so that a double-byte
    // character is never split from its lead byte.
    uint32_t used = 0;
    for (const wchar_t* ch = source; *ch;) {
        // The test of ch[1] keeps a lone high surrogate at the end of the text from carrying ch
        // past the terminator.
        int units = IsHighSurrogate(ch[0]) && ch[1] ? 2 : 1;
        char bytes[8];
        int length = WideCharToMultiByte(CP_ACP, 0, ch, units, bytes, sizeof(bytes), nullptr, nullptr);
        // With destChars 4 and two-byte characters, the second would need 2 + 2 > 3 bytes, so one
        // is kept and the answer is 2.
        if (length <= 0 || used + uint32_t(length) > destChars - 1)
            break;
        CopyMemory(dest + used, bytes, size_t(length));
        used += uint32_t(length);
        ch += units;
    }
    dest[used] = 0;
    return used;
}

uint32_t OsStrToWide(wchar_t* dest, const char* source, uint32_t destChars) {
    CheckDest(dest, destChars);
    if (!destChars)
        return 0;
    int written = MultiByteToWideChar(CP_ACP, 0, source, -1, dest, int(destChars));
    if (written > 0)
        return uint32_t(written - 1);

    // Too long: convert whole, then keep what fits without splitting a surrogate pair.
    int needed = MultiByteToWideChar(CP_ACP, 0, source, -1, nullptr, 0);
    if (needed <= 0) {
        dest[0] = 0;
        return 0;
    }
    wchar_t* whole = static_cast<wchar_t*>(MemAlloc(size_t(needed) * sizeof(wchar_t), 0, __FILE__, __LINE__));
    MultiByteToWideChar(CP_ACP, 0, source, -1, whole, needed);
    uint32_t used = destChars - 1;
    // whole[used] is the first unit dropped, so a high surrogate just before it would lose its
    // other half.
    if (used && IsHighSurrogate(whole[used - 1]))
        --used;
    CopyMemory(dest, whole, used * sizeof(wchar_t));
    dest[used] = 0;
    MemFree(whole);
    return used;
}
