/*
 * Brings the download client up and down: DownloadStartup opens the archive, DownloadCheckAtStart
 * starts the file client on it, and DownloadShutdown undoes both. The first and last assert that
 * no property context is current, the middle one that the interactive one is. s_fcStarted tells
 * shutdown whether there is a file client to stop.
 */
#include "client/download/dnapi.h"

#include "base/os/win32/osinstance.h"
#include "base/os/win32/ospatch.h"
#include "base/rtl/assertion.h"
#include "base/rtl/product.h"
#include "base/rtl/prop.h"
#include "client/download/dnarchive.h"
#include "client/download/dnbloat.h"
#include "client/download/dnerror.h"
#include "engine/const/consttext.h"
#include "engine/net/filecli/fc.h"

namespace {

const uint32_t DOWNLOAD_EMBED_INSTANCE_TIMED_OUT = 11;

bool s_fcStarted;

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
    if (OsSingleInstance(ProductGetName(), &timedOut)) {
        if (timedOut)
            DownloadErrorShow(ConstTextEmbGet(DOWNLOAD_EMBED_INSTANCE_TIMED_OUT));
        ArchiveOpenRef(false);
        return false;
    }
    return ArchiveOpenRef(true);
}

bool DownloadCheckAtStart(bool installRun, bool image, bool updateOrRepair, uint32_t patchFlag, bool fqdn) {
    ASSERT_MSG(!PropIsDefault(), "!PropIsDefault()");
    ASSERT_MSG(PropIsInteractive(), "PropIsInteractive()");
    // With download off the game may start, and shutdown finds no file client to stop.
    if (!DownloadIsEnabled())
        return true;
    ASSERT(!s_fcStarted);
    DownloadInstallExpander();
    FcInitialize(ArchiveGetInterface(), fqdn ? FC_HOST_FQDN : 0);
    s_fcStarted = true;
    IDownloadSetFileClientRunning(true);
    DownloadSetMode(0);
    return IDownloadRunStartupCheck(installRun, image, updateOrRepair, patchFlag);
}

void DownloadShutdown() {
    ASSERT_MSG(PropIsDefault(), "PropIsDefault()");
    DownloadCloseProgressWindow();
    // Requests are cut off first, then the client stops, and the archive it was given is released
    // last.
    IDownloadSetFileClientRunning(false);
    if (s_fcStarted)
        FcShutdown();
    s_fcStarted = false;
    ArchiveReleaseRef();
}
