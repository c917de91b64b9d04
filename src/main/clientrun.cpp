// Start-up and shutdown on the main thread, of client.h.
#include <iterator>

#include "base/os/win32/exe/errdump/errdump.h"
#include "base/os/win32/exe/exe.h"
#include "base/os/win32/exe/exewatchdog.h"
#include "base/os/win32/install/install.h"
#include "base/os/win32/osapp.h"
#include "base/os/win32/osinput.h"
#include "base/os/win32/ospath.h"
#include "base/os/win32/osstr.h"
#include "base/os/win32/ossysinfo.h"
#include "base/os/win32/ostime.h"
#include "base/rtl/logqueue.h"
#include "base/rtl/path.h"
#include "base/rtl/url.h"
#include "const/const.h"
#include "download/dnapi.h"
#include "main/clientint.h"
#include "net/diaglib/diag.h"
#include "net/gamelib/gcapi.h"
#include "param/param.h"
#include "pref/pref.h"

namespace {

const uint32_t CLIENT_PATH_CHARS = 260;
const uint32_t CLIENT_EMBED_INSTALL_FIRST = 27;
const uint32_t CLIENT_EMBED_CRASH_FIRST = 42;
const uint32_t CLIENT_CRASH_TEXTS = 10;
// Bytes of an install or crash-dialog text in the user's code page.
const uint32_t CLIENT_TEXT_BYTES = 512;

// The watchdog dumps every thread when the player holds Ctrl, Alt, Shift, D and L.
const uint32_t CLIENT_WATCHDOG_HOTKEY = 1;

// The game's identifier, by which Windows' game explorer knows it.
const GUID CLIENT_GAME_ID = {0x5c2b7e91, 0x3a4d, 0x4f6e, {0x9b, 0x17, 0x6d, 0x2e, 0x0f, 0x4a, 0x83, 0xc1}};

// The texts must live as long as the program: the installer and the crash dialog keep pointers.
char s_installTexts[INSTALL_STRINGS][CLIENT_TEXT_BYTES];
char s_crashTexts[CLIENT_CRASH_TEXTS][CLIENT_TEXT_BYTES];

LogQueueReader* s_logReader;
bool s_downloadStarted;

// Creates the main event context with a start record whose password lives on only in the start
// event's copy.
void CreateMainContext() {
    ClientStartInfo info;
    ClientBuildStartInfo(&info);
    EventContextCreate(ClientOnStart, sizeof(info), &info, nullptr);
    IClientWipe(info.password, sizeof(info.password));
}

}  // namespace

LogQueueReader* IClientLogReader() {
    return s_logReader;
}

void IClientWipe(void* data, size_t bytes) {
    // Writes through a volatile pointer: a store the compiler sees no use of is still made.
    volatile uint8_t* byte = static_cast<volatile uint8_t*>(data);
    for (size_t i = 0; i < bytes; ++i)
        byte[i] = 0;
}

int ClientRun() {
    uint32_t period = OsTimeBeginPeriod();
    ClientStartup();
    ExeRun();
    ClientShutdown();
    OsTimeEndPeriod(period);
    return 0;
}

void ClientInitInstallStrings() {
    const char* strings[INSTALL_STRINGS];
    for (uint32_t i = 0; i < INSTALL_STRINGS; ++i) {
        OsStrToAnsi(s_installTexts[i], ConstTextEmbGet(CLIENT_EMBED_INSTALL_FIRST + i), CLIENT_TEXT_BYTES);
        strings[i] = s_installTexts[i];
    }
    InstallInit(strings, CLIENT_GAME_ID);
}

void ClientStartup() {
    PathSetWorkingDirToProgram();
    UrlSetLanguage(int32_t(OsGetUserLanguage()));
    for (uint32_t i = 0; i < CLIENT_CRASH_TEXTS; ++i) {
        OsStrToAnsi(s_crashTexts[i], ConstTextEmbGet(CLIENT_EMBED_CRASH_FIRST + i), CLIENT_TEXT_BYTES);
        ErrDumpSetText(i, s_crashTexts[i]);
    }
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
        } else if (ClientCheckInstall(false)) {
            if (ParamGetString(PARAM_STRING_AUTHSRV)[0])
                GcSetAuthServer(ParamGetString(PARAM_STRING_AUTHSRV));
            s_downloadStarted = true;
            DownloadEnable(true);
            if (DownloadOpenArchive()) {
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
        DownloadStop();
    }
    LogQueueClose(s_logReader);
    s_logReader = nullptr;
    if (ParamGetFlag(PARAM_FLAG_MCE))
        OsLaunchMediaCenter();
    InstallRestartElevated();
}
