#include "base/os/win32/ossys.h"

#include <windows.h>

#include "base/rtl/assertion.h"
#include "base/rtl/mem.h"
#include "base/os/win32/ospath.h"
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

// Whether the first `chars` characters of `name` name the program at the full path `module`:
// the whole path or its end after a separator, with or without the extension ".exe" that the
// system adds to a program name without one.
bool NamesProgram(const wchar_t* name, size_t chars, const wchar_t* module) {
    size_t moduleChars = StrLen(module);
    for (size_t extension : {size_t(0), size_t(4)}) {
        size_t tail = chars + extension;
        if (!chars || tail > moduleChars)
            continue;
        const wchar_t* start = module + moduleChars - tail;
        if (start != module && !IsSlash(start[-1]))
            continue;
        if (StrCmpI(start, name, chars) == 0 && StrCmpI(start + chars, extension ? L".exe" : L"") == 0)
            return true;
    }
    return false;
}

// The end of the program name in `commandLine`. An unquoted path with blanks ends at the first
// blank by the rule above, yet the system started the file that the line names up to one of its
// blanks: the longest such part that names the running program is the name.
const wchar_t* ProgramNameEnd(const wchar_t* commandLine) {
    const wchar_t* end = commandLine;
    bool quoted = false;
    for (; *end; ++end) {
        if (*end == L'"')
            quoted = !quoted;
        else if (!quoted && IsProgramNameEnd(*end))
            break;
    }
    if (*end != L' ' || StrChr(commandLine, L'"', size_t(end - commandLine)))
        return end;
    wchar_t module[MAX_PATH];
    PathGetExeName(module, MAX_PATH);
    const wchar_t* longest = end;
    for (const wchar_t* cursor = end + 1;; ++cursor) {
        bool blankOrEnd = !*cursor || *cursor == L' ';
        if (blankOrEnd && NamesProgram(commandLine, size_t(cursor - commandLine), module))
            longest = cursor;
        // A quoted argument or another separator: what follows is arguments in any case.
        if (!*cursor || *cursor == L'"' || (!blankOrEnd && IsProgramNameEnd(*cursor)))
            break;
    }
    return longest;
}

}  // namespace

void OsWriteStandardError(const char* text, size_t bytes) {
    HANDLE handle = GetStdHandle(STD_ERROR_HANDLE);
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE)
        return;
    DWORD written = 0;
    WriteFile(handle, text, static_cast<DWORD>(bytes), &written, nullptr);
}

const wchar_t* OsGetCommandLine() {
    return s_commandLine.Line();
}

const wchar_t* OsSkipProgramName(const wchar_t* commandLine) {
    const wchar_t* cursor = ProgramNameEnd(commandLine);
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
