#include "download/dnapi.h"

#include "base/os/win32/osinstance.h"
#include "base/os/win32/ospatch.h"
#include "base/rtl/assertion.h"
#include "base/rtl/file.h"
#include "base/rtl/log.h"
#include "base/rtl/path.h"
#include "base/rtl/product.h"
#include "base/rtl/prop.h"
#include "const/consttext.h"

namespace {

const uint32_t DOWNLOAD_PATH_CHARS = 260;
const uint32_t DOWNLOAD_EMBED_INSTANCE_TIMED_OUT = 11;

HArchive s_archive;

}  // namespace

void DownloadEnable(bool enable) {
    LogMsg(0, "DownloadEnable (interim) %u", unsigned(enable));
}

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
    return true;
}

void DownloadStartDone() {
    LogMsg(0, "DownloadStartDone (interim)");
}

void DownloadStop() {
    LogMsg(0, "DownloadStop (interim)");
    ASSERT_MSG(PropIsDefault(), "PropIsDefault()");
    if (s_archive)
        HandleClose(s_archive);
    s_archive = nullptr;
}
