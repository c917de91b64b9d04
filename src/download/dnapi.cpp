/*
 * Brings the content-download client up at start and down at shutdown. DownloadStartup runs first,
 * under the default property context, and opens the archive reference. DownloadCheckAtStart later
 * runs under an interactive context, starts the file client on that archive and lets CheckAtStart
 * poll until the start-up content has arrived or failed. DownloadShutdown, under the default
 * context again, stops the client and drops the reference; s_fcStarted tells it whether there is a
 * client to stop.
 */
#include "download/dnapi.h"

#include "base/os/win32/exe/exe.h"
#include "base/os/win32/osinstance.h"
#include "base/os/win32/ospatch.h"
#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "base/rtl/product.h"
#include "base/rtl/prop.h"
#include "const/constmisc.h"
#include "const/consttext.h"
#include "download/dnarchive.h"
#include "download/dnbloat.h"
#include "download/dndisc.h"
#include "download/dnerror.h"
#include "net/filecli/fc.h"

namespace {

const uint32_t DOWNLOAD_EMBED_INSTANCE_TIMED_OUT = 11;

const uint32_t DOWNLOAD_CHECK_SLEEP_MS = 10;

// Set once FcInitialize has run and cleared by DownloadShutdown. A check that fails leaves it
// true, so shutdown still stops the client.
bool s_fcStarted;

// The start-up check without its window: waits until a file server has named the program file,
// installs from disc when installing or repairing, then fetches the start-up content (with
// `image` the whole manifest). A failed connection or install ends it with false; `image` asks
// for no game after it.
bool CheckAtStart(bool discInstall, bool image) {
    uint32_t programFileId = 0;
    uint32_t state;
    // States below FC_STATE_DONE mean still waiting and states above it mean failure, so the loop
    // ends on both and the test after it tells them apart.
    while ((state = FcGetProgramFile(&programFileId)) < FC_STATE_DONE) {
        FcPoll();
        ExeSleep(DOWNLOAD_CHECK_SLEEP_MS);
    }
    if (state > FC_STATE_DONE) {
        LogMsg(2, "Download: no file server answered");
        return false;
    }
    LogMsg(1, "Download: the file server names program file %#x", unsigned(programFileId));
    if (discInstall && !InstallFromDisc())
        return false;
    uint32_t count = 0;
    const uint32_t* startIds = ConstManifestGet(0, &count);
    uint32_t task = FcRequestFiles(startIds, count, FC_PRIORITY_URGENT | (image ? FC_REQUEST_ALL : 0));
    while ((state = FcGetTaskState(task)) < FC_STATE_DONE) {
        FcPoll();
        ExeSleep(DOWNLOAD_CHECK_SLEEP_MS);
    }
    // `state` already holds the outcome, so the task can be cancelled here for success and failure
    // alike before the result is judged.
    FcCancelTask(task);
    FcProgress progress = {};
    FcGetProgress(&progress);
    if (state > FC_STATE_DONE) {
        LogMsg(2, "Download: the start-up content failed after %u of %u files", unsigned(progress.downloadIndex),
               unsigned(progress.indexTotal));
        return false;
    }
    // Fetched files are those done less those already local: with downloadIndex 120 and localIndex
    // 100 the log says 20 fetched.
    LogMsg(1, "Download: start-up content complete: %u files, %u fetched, %llu bytes received",
           unsigned(progress.downloadIndex), unsigned(progress.downloadIndex - progress.localIndex),
           static_cast<unsigned long long>(progress.totalReceived));
    return !image;
}

}  // namespace

bool DownloadStartup() {
    ASSERT_MSG(PropIsDefault(), "PropIsDefault()");
    // The patch copy has started the real program, or another copy runs: this one ends, holding a
    // reference that shutdown drops.
    if (!OsPatchFinish()) {
        ArchiveOpenRef(false);
        return false;
    }
    uint32_t timedOut = 0;
    // True means that this copy must end. The timeout text is shown just when `timedOut` was set;
    // both ways take the reference that DownloadShutdown releases.
    if (OsSingleInstance(ProductGetName(), &timedOut)) {
        if (timedOut)
            DownloadErrorShow(ConstTextEmbGet(DOWNLOAD_EMBED_INSTANCE_TIMED_OUT));
        ArchiveOpenRef(false);
        return false;
    }
    return ArchiveOpenRef(true);
}

uint32_t DownloadInstallDialog(const wchar_t*, bool uninstall, bool start) {
    LogMsg(0, "DownloadInstallDialog (interim) %u %u", unsigned(uninstall), unsigned(start));
    return DOWNLOAD_INSTALL_CONTINUE;
}

bool DownloadCheckAtStart(bool installRun, bool image, bool updateOrRepair, uint32_t patchFlag, bool fqdn) {
    LogMsg(0, "DownloadCheckAtStart (interim) %u %u %u %u %u", unsigned(installRun), unsigned(image),
           unsigned(updateOrRepair), unsigned(patchFlag), unsigned(fqdn));
    ASSERT_MSG(!PropIsDefault(), "!PropIsDefault()");
    ASSERT_MSG(PropIsInteractive(), "PropIsInteractive()");
    // With downloads off the client is not started and s_fcStarted stays false, so shutdown skips
    // FcShutdown.
    if (!DownloadIsEnabled())
        return true;
    ASSERT(!s_fcStarted);
    DownloadInstallExpander();
    FcInitialize(ArchiveGetInterface(), fqdn ? FC_HOST_FQDN : 0);
    s_fcStarted = true;
    IDownloadSetFileClientRunning(true);
    DownloadSetMode(0);
    return CheckAtStart(installRun || updateOrRepair, image);
}

void DownloadCloseProgressWindow() {
    LogMsg(0, "DownloadCloseProgressWindow (interim)");
}

void DownloadShutdown() {
    ASSERT_MSG(PropIsDefault(), "PropIsDefault()");
    IDownloadSetFileClientRunning(false);
    // The client was given the archive's interface, so it stops before the archive reference goes.
    if (s_fcStarted)
        FcShutdown();
    s_fcStarted = false;
    ArchiveReleaseRef();
}
