#include "download/dnapi.h"

#include "base/os/win32/exe/exe.h"
#include "base/os/win32/osinstance.h"
#include "base/os/win32/ospatch.h"
#include "base/rtl/assertion.h"
#include "base/rtl/file.h"
#include "base/rtl/log.h"
#include "base/rtl/path.h"
#include "base/rtl/product.h"
#include "base/rtl/prop.h"
#include "const/constmisc.h"
#include "const/consttext.h"
#include "download/dnbloat.h"
#include "net/filecli/fc.h"

namespace {

const uint32_t DOWNLOAD_PATH_CHARS = 260;
const uint32_t DOWNLOAD_EMBED_INSTANCE_TIMED_OUT = 11;

const uint32_t DOWNLOAD_CHECK_SLEEP_MS = 10;
// The file client's mode word at start: files below normal priority wait unexpanded.
const uint32_t DOWNLOAD_START_MODE = 1;

HArchive s_archive;
bool s_fcStarted;

// The start-up check without its window: waits until a file server has named the program file,
// then fetches the start-up content (with `image` the whole manifest). A failed connection ends
// it with false; `image` asks for no game after it.
bool CheckAtStart(bool image) {
    uint32_t programFileId = 0;
    uint32_t state;
    while ((state = FcGetProgramFile(&programFileId)) < FC_STATE_DONE) {
        FcPoll();
        ExeSleep(DOWNLOAD_CHECK_SLEEP_MS);
    }
    if (state > FC_STATE_DONE) {
        LogMsg(2, "Download: no file server answered");
        return false;
    }
    LogMsg(1, "Download: the file server names program file %#x", unsigned(programFileId));
    uint32_t count = 0;
    const uint32_t* startIds = ConstManifestGet(0, &count);
    uint32_t task = FcRequestFiles(startIds, count, FC_PRIORITY_URGENT | (image ? FC_REQUEST_ALL : 0));
    while ((state = FcGetTaskState(task)) < FC_STATE_DONE) {
        FcPoll();
        ExeSleep(DOWNLOAD_CHECK_SLEEP_MS);
    }
    FcCancelTask(task);
    FcProgress progress = {};
    FcGetProgress(&progress);
    if (state > FC_STATE_DONE) {
        LogMsg(2, "Download: the start-up content failed after %u of %u files", unsigned(progress.downloadIndex),
               unsigned(progress.indexTotal));
        return false;
    }
    LogMsg(1, "Download: start-up content complete: %u files, %u fetched, %llu bytes received",
           unsigned(progress.downloadIndex), unsigned(progress.downloadIndex - progress.localIndex),
           static_cast<unsigned long long>(progress.totalReceived));
    return !image;
}

}  // namespace

bool DownloadOpenArchive() {
    LogMsg(0, "DownloadOpenArchive (interim)");
    ASSERT_MSG(PropIsDefault(), "PropIsDefault()");
    if (!OsPatchFinish())
        return false;
    uint32_t timedOut = 0;
    if (OsSingleInstance(ProductGetName(), &timedOut)) {
        if (timedOut)
            LogMsg(2, "%s", ConstTextEmbGet(DOWNLOAD_EMBED_INSTANCE_TIMED_OUT));
        return false;
    }
    wchar_t folder[DOWNLOAD_PATH_CHARS];
    wchar_t name[DOWNLOAD_PATH_CHARS];
    wchar_t path[DOWNLOAD_PATH_CHARS];
    PathGetProgramDir(folder, DOWNLOAD_PATH_CHARS);
    PathAddFilename(name, folder, ProductGetAbbrev(), DOWNLOAD_PATH_CHARS);
    PathSetExtension(path, name, L".dat", DOWNLOAD_PATH_CHARS);
    uint32_t error = 0;
    s_archive = ArchiveOpen(path, FILE_OPEN_READ | FILE_OPEN_WRITE, &error, nullptr);
    if (!s_archive) {
        LogMsg(2, "Download: the archive cannot be opened (error %u)", error);
        return false;
    }
    ArchiveSetDefault(s_archive);
    return true;
}

uint32_t DownloadInstallDialog(const wchar_t*, bool uninstall, bool start) {
    LogMsg(0, "DownloadInstallDialog (interim) %u %u", unsigned(uninstall), unsigned(start));
    return DOWNLOAD_INSTALL_CONTINUE;
}

bool DownloadStart(bool notInstalled, bool image, bool updateOrRepair, uint32_t, bool fqdn) {
    LogMsg(0, "DownloadStart (interim) %u %u %u %u", unsigned(notInstalled), unsigned(image), unsigned(updateOrRepair),
           unsigned(fqdn));
    ASSERT_MSG(!PropIsDefault(), "!PropIsDefault()");
    ASSERT_MSG(PropIsInteractive(), "PropIsInteractive()");
    if (!DownloadIsEnabled())
        return true;
    ASSERT(s_archive && !s_fcStarted);
    DownloadInstallExpander();
    FcInitialize(s_archive, fqdn ? FC_HOST_FQDN : 0);
    s_fcStarted = true;
    IDownloadSetFileClientRunning(true);
    FcSetMode(DOWNLOAD_START_MODE);
    return CheckAtStart(image);
}

void DownloadStartDone() {
    LogMsg(0, "DownloadStartDone (interim)");
}

void DownloadStop() {
    LogMsg(0, "DownloadStop (interim)");
    ASSERT_MSG(PropIsDefault(), "PropIsDefault()");
    IDownloadSetFileClientRunning(false);
    if (s_fcStarted)
        FcShutdown();
    s_fcStarted = false;
    if (s_archive)
        HandleClose(s_archive);
    s_archive = nullptr;
}

bool AlertShowNative(uint32_t embed, uint32_t style) {
    LogMsg(0, "AlertShowNative (interim) %u %u: %s", embed, style, ConstTextEmbGet(embed));
    return true;
}
