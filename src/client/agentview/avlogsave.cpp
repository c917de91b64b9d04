// The saving of the log kept in memory (avapi.h): what led up to an agent view going wrong can be
// kept without a crash.
#include "base/os/win32/osapp.h"
#include "base/os/win32/ospath.h"
#include "base/rtl/array.h"
#include "base/rtl/file.h"
#include "base/rtl/log.h"
#include "base/rtl/logqueue.h"
#include "base/rtl/path.h"
#include "base/rtl/str.h"
#include "client/agentview/avapi.h"

namespace {

const wchar_t AV_LOG_FILE[] = L"AvError.log";

// Appends the message as a UTF-8 line "(severity) text" with CR LF; it runs under the log's lock,
// so it must not log.
void AppendLine(void* context, int severity, const wchar_t* text) {
    TArray<char>* lines = static_cast<TArray<char>*>(context);
    const char prefix[] = {'(', char('0' + severity), ')', ' '};
    lines->AddRange(prefix, sizeof(prefix));
    const size_t bytes = StrUtf8Size(text);
    const uint32_t at = lines->Count();
    lines->SetCount(at + uint32_t(bytes));
    StrToUtf8(lines->Ptr() + at, text, bytes);
    lines->SetCount(lines->Count() - 1);  // the terminator
    lines->AddRange("\r\n", 2);
}

}  // namespace

void AvLogSaved() {
    TArray<char> lines;
    LogQueueVisit(AppendLine, &lines);
    wchar_t dataDir[MAX_PATH];
    wchar_t path[MAX_PATH];
    OsGetDataDir(MAX_PATH, dataDir);
    PathAddFilename(path, dataDir, AV_LOG_FILE, MAX_PATH);
    uint32_t error;
    HFile file = FileOpen(path, FILE_OPEN_WRITE, &error);
    if (!file) {
        LogMsg(2, "AgentView log not saved: %S [%u]", path, unsigned(error));
        return;
    }
    const bool written = FileWrite(file, lines.Ptr(), lines.Count()) && !FileHasFailed(file);
    HandleClose(file);
    if (written)
        LogMsg(2, "AgentView log saved to disk");
    else
        LogMsg(2, "AgentView log not saved: %S", path);
}
