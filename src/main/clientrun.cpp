// Start-up and shutdown on the main thread, of client.h.
#include <iterator>

#include "base/os/win32/exe/exe.h"
#include "base/os/win32/exe/exewatchdog.h"
#include "base/os/win32/install/install.h"
#include "base/os/win32/osapp.h"
#include "base/os/win32/osinput.h"
#include "base/os/win32/ospath.h"
#include "base/os/win32/ossysinfo.h"
#include "base/os/win32/ostime.h"
#include "base/rtl/assertion.h"
#include "base/rtl/logqueue.h"
#include "base/rtl/path.h"
#include "base/rtl/url.h"
#include "client/download/dnapi.h"
#include "client/pref/pref.h"
#include "engine/const/consttext.h"
#include "engine/net/diaglib/diag.h"
#include "engine/net/gamelib/gc.h"
#include "engine/net/msg/msg.h"
#include "engine/net/services/gamerandom.h"
#include "main/clientint.h"
#include "param/param.h"

namespace {

const uint32_t CLIENT_EMBED_INSTALL_FIRST = 27;
const uint32_t CLIENT_EMBED_CRASH_FIRST = 42;

// The watchdog dumps every thread when the player holds Ctrl, Alt, Shift, D and L.
const uint32_t CLIENT_WATCHDOG_HOTKEY = 1;

// The game's identifier, by which Windows' game explorer knows it.
const GUID CLIENT_GAME_ID = {0x5c2b7e91, 0x3a4d, 0x4f6e, {0x9b, 0x17, 0x6d, 0x2e, 0x0f, 0x4a, 0x83, 0xc1}};

// The installer keeps the table, not a copy: it lives as long as the program.
const char* s_installStrings[INSTALL_STRINGS];
LogQueueReader* s_logReader;
bool s_downloadStarted;

// Creates the main event context with a start record whose password lives on only in the start
// event's copy.
void CreateMainContext() {
    ClientStartInfo info;
    ClientBuildStartInfo(&info);
    EventContextCreate(ClientOnStart, sizeof(info), &info, nullptr);
    MemWipe(info.password, sizeof(info.password));
}

}  // namespace

int ClientRun() {
    uint32_t period = OsTimeBeginPeriod();
    ClientStartup();
    ExeRun();
    ClientShutdown();
    // The channels' tables were registered for the whole run; they go as the process ends.
    MsgChannelShutdown();
    OsTimeEndPeriod(period);
    return 0;
}

void ClientInitInstallStrings() {
    for (uint32_t i = 0; i < INSTALL_STRINGS; ++i)
        s_installStrings[i] = ConstTextEmbGet(CLIENT_EMBED_INSTALL_FIRST + i);
    InstallInit(s_installStrings, CLIENT_GAME_ID);
}

void ClientStartup() {
    PathSetWorkingDirToProgram();
    UrlSetLanguage(int32_t(OsGetUserLanguage()));
    for (uint32_t i = 0; i < ERR_TEXTS; ++i)
        ErrDumpSetText(i, ConstTextEmbGet(CLIENT_EMBED_CRASH_FIRST + i));
    s_logReader = LogQueueOpen(0);
    ExeWatchdogStart(CLIENT_WATCHDOG_HOTKEY, 0);
    ParamParseCommandLine();

    if (!ParamGetFlag(PARAM_FLAG_EXIT)) {
        ClientInitInstallStrings();
        wchar_t dataPath[CLIENT_PATH_CHARS];
        InstallGetUserDataPath(dataPath, CLIENT_PATH_CHARS);
        OsSetDataDir(dataPath);
        if (ParamGetFlag(PARAM_FLAG_DIAG)) {
            wchar_t dataDir[CLIENT_PATH_CHARS];
            wchar_t logPath[CLIENT_PATH_CHARS];
            OsGetDataDir(CLIENT_PATH_CHARS, dataDir);
            PathAddFilename(logPath, dataDir, DiagGetLogName(), CLIENT_PATH_CHARS);
            DiagRunDialog(logPath);
        } else if (ClientCheckInstall()) {
            if (ParamGetString(PARAM_STRING_AUTHSRV)[0])
                GcSetAuthServer(ParamGetString(PARAM_STRING_AUTHSRV));
            s_downloadStarted = true;
            DownloadEnable(true);
            if (DownloadStartup()) {
                PrefInitialize();
                CreateMainContext();
                return;
            }
        }
    }
    // No context exists: this stops the executive, so that ExeRun returns at once.
    EventQuitAll();
}

void ClientShutdown() {
    if (s_downloadStarted) {
        s_downloadStarted = false;
        DownloadShutdown();
    }
    LogQueueClose(s_logReader);
    s_logReader = nullptr;
    if (ParamGetFlag(PARAM_FLAG_MCE))
        OsLaunchMediaCenter();
    InstallRestartElevated();
}
