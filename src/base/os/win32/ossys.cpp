#include "base/os/win32/ossys.h"

#include <windows.h>

#include "base/rtl/assertion.h"
#include "base/rtl/mem.h"
#include "base/os/win32/ospathparse.h"
#include "base/os/win32/osstr.h"
#include "base/rtl/hash.h"
#include "base/rtl/str.h"

namespace {

// The command line, kept by a static initialiser. Windows that hand out no wide command line
// get the ANSI one converted.
class CCommandLine {
public:
    CCommandLine() {
        m_line = GetCommandLineW();
        if (m_line && m_line[0])
            return;
        const char* ansi = GetCommandLineA();
        ASSERT(ansi);
        ASSERT(*ansi);
        size_t chars = StrLenA(ansi) + 1;
        m_copy = static_cast<wchar_t*>(MemAlloc(chars * sizeof(wchar_t), 0, __FILE__, __LINE__));
        OsStrToWide(m_copy, ansi, uint32_t(chars));
        m_line = m_copy;
    }
    ~CCommandLine() { MemFree(m_copy); }
    const wchar_t* Line() const { return m_line; }

private:
    const wchar_t* m_line = nullptr;
    wchar_t* m_copy = nullptr;
};

CCommandLine s_commandLine;

// Where Windows itself ends the program name: a blank or a line end outside double quotes.
bool IsProgramNameEnd(wchar_t ch) {
    return ch == L' ' || ch == L'\t' || ch == L'\r' || ch == L'\n' || ch == 0x1A;
}

}  // namespace

const wchar_t* OsGetCommandLine() {
    return s_commandLine.Line();
}

const wchar_t* OsSkipProgramName(const wchar_t* commandLine) {
    const wchar_t* cursor = commandLine;
    bool quoted = false;
    for (; *cursor; ++cursor) {
        if (*cursor == L'"')
            quoted = !quoted;
        else if (!quoted && IsProgramNameEnd(*cursor))
            break;
    }
    while (*cursor == L' ' || *cursor == L'\t')
        ++cursor;
    return cursor;
}

uint64_t OsGetDiskFreeSpace(const wchar_t* path) {
    wchar_t root[MAX_PATH + 1];
    StrCopy(root, path, MAX_PATH);
    size_t length = StrLen(root);
    if (!length || !IsSlash(root[length - 1]))
        StrCat(root, L"\\", MAX_PATH + 1);

    ULARGE_INTEGER callerFree, total, allFree;
    if (GetDiskFreeSpaceExW(root, &callerFree, &total, &allFree))
        return callerFree.QuadPart < allFree.QuadPart ? callerFree.QuadPart : allFree.QuadPart;
    DWORD sectorsPerCluster, bytesPerSector, freeClusters, clusters;
    if (GetDiskFreeSpaceW(root, &sectorsPerCluster, &bytesPerSector, &freeClusters, &clusters))
        return uint64_t(sectorsPerCluster) * bytesPerSector * freeClusters;
    return 0;
}

void OsGetErrorText(uint32_t code, size_t dstChars, wchar_t* dst) {
    ASSERT_MSG(dstChars, "chars");
    DWORD chars = dstChars < 0xFFFF ? DWORD(dstChars) : 0xFFFF;
    DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
                                  MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), dst, chars, nullptr);
    if (!length || length >= chars) {
        dst[0] = 0;
        return;
    }
    for (wchar_t* ch = dst; *ch; ++ch) {
        if (*ch == L'\r' || *ch == L'\n')
            *ch = L' ';
    }
}

void HashBytes(uint32_t* accumulator, const void* bytes, size_t count) {
    const uint8_t* byte = static_cast<const uint8_t*>(bytes);
    uint32_t hash = HASH_SEED;
    for (size_t i = 0; i < count; ++i)
        hash = HashStep(hash, byte[i]);
    *accumulator = hash;
}
