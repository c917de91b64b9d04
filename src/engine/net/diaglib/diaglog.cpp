// The diagnostic log of diagint.h: 8-bit text appended from any thread, written with CR LF line ends.
#include <cstdarg>

#include "base/rtl/file.h"
#include "base/rtl/str.h"
#include "engine/net/diaglib/diagint.h"

namespace {

const uint32_t LOG_INITIAL_BYTES = 65536;

}  // namespace

DiagLog::DiagLog() {
    OsCritSectInit(&lock);
    text.SetCount(LOG_INITIAL_BYTES);
    text.SetCount(1);
    text[0] = '\0';
}

DiagLog::~DiagLog() {
    OsCritSectDestroy(&lock);
}

void IDiagLogAppend(DiagLog* log, const char* format, ...) {
    va_list args;
    va_start(args, format);
    CScopedLock lock(&log->lock);
    StrArrayPrintfVA(&log->text, format, args);
    va_end(args);
}

void IDiagLogAppendBytes(DiagLog* log, const char* bytes, size_t count) {
    CScopedLock lock(&log->lock);
    log->text.Pop();
    log->text.AddRange(bytes, uint32_t(count));
    log->text.Add('\0');
}

const char* IDiagLogText(const DiagLog* log, size_t* bytes) {
    *bytes = log->text.Count() - 1;
    return log->text.Ptr();
}

bool IDiagLogWrite(DiagLog* log, const wchar_t* path) {
    TArray<char> out;
    {
        CScopedLock lock(&log->lock);
        for (char c : log->text) {
            if (c == '\n')
                out.Add('\r');
            if (c != '\r' && c)
                out.Add(c);
        }
    }
    HFile file = FileOpen(path, FILE_OPEN_WRITE, nullptr);
    if (!file)
        return false;
    bool written = FileWrite(file, out.Ptr(), out.Count()) && !FileHasFailed(file);
    HandleClose(file);
    return written;
}
