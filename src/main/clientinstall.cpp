// The install check of client.h: whether this copy of the program may run.
#include "base/os/win32/install/install.h"
#include "base/os/win32/installreg.h"
#include "base/os/win32/ospatch.h"
#include "base/os/win32/ospath.h"
#include "base/rtl/assertion.h"
#include "base/rtl/path.h"
#include "base/rtl/product.h"
#include "base/rtl/str.h"
#include "client/download/dnapi.h"
#include "main/clientint.h"
#include "param/param.h"

namespace {

// Stays false when ClientCheckInstall returns early, because no installation is registered or the
// program has no .exe extension.
bool s_installed;

// Whether the archive named after the product lies in the program's folder.
bool HasArchiveBeside() {
    wchar_t folder[CLIENT_PATH_CHARS];
    wchar_t name[CLIENT_PATH_CHARS];
    wchar_t archive[CLIENT_PATH_CHARS];
    PathGetProgramDir(folder, CLIENT_PATH_CHARS);
    // The extension is set after the join: folder C:\Game and abbreviation Kv give C:\Game\Kv.dat.
    PathAddFilename(name, folder, ProductGetAbbrev(), CLIENT_PATH_CHARS);
    PathSetExtension(archive, name, L".dat", CLIENT_PATH_CHARS);
    return PathIsFile(archive);
}

// Returns whether this copy goes on; false also covers the cases where another program or the
// uninstaller has taken over.
bool AskInstallDialog(const wchar_t* installed) {
    if (!InstallCheckAdmin())
        return false;
    uint32_t inst = InstallDialogRun(installed, ParamGetFlag(PARAM_FLAG_UNINSTALL) != 0);
    switch (inst) {
    case DOWNLOAD_INSTALL_RUN_INSTALLED:
        // With the registered program file gone there is nothing to hand over to, so this copy
        // goes on.
        if (!PathIsFile(installed))
            return true;
        OsPatchRun(nullptr, 0, installed, false);
        return false;
    case DOWNLOAD_INSTALL_CONTINUE: s_installed = false; return true;
    case DOWNLOAD_INSTALL_UNINSTALL: InstallUninstall(); return false;
    case DOWNLOAD_INSTALL_QUIT: return false;
    default: ASSERT_NO_SWITCH_CASE(inst);
    }
}

}  // namespace

bool IClientIsInstalled() {
    return s_installed;
}

bool ClientCheckInstall() {
    wchar_t installed[CLIENT_PATH_CHARS];
    // A registered but empty path counts as no installation.
    if (!InstallGetPath(CLIENT_PATH_CHARS, installed) || !installed[0])
        return true;
    wchar_t running[CLIENT_PATH_CHARS];
    PathGetExeName(running, CLIENT_PATH_CHARS);
    // StrCmpI gives nonzero for a difference, so a program under another extension skips the
    // check.
    if (StrCmpI(PathGetExtension(running), L".exe"))
        return true;
    // An uninstall request must reach the dialog even from the registered copy, which would
    // otherwise return here.
    if (!ParamGetFlag(PARAM_FLAG_UNINSTALL)) {
        if (!StrCmpI(running, installed) || HasArchiveBeside()) {
            s_installed = true;
            return true;
        }
    }
    return AskInstallDialog(installed);
}
