// The start-up check of dnapi.h: the newest program, the disc install and the start-up content,
// shown in the start-up window, and the writing of a new program file.
#include "base/os/win32/exe/exe.h"
#include "base/os/win32/install/install.h"
#include "base/os/win32/install/installdir.h"
#include "base/os/win32/ospatch.h"
#include "base/os/win32/ospath.h"
#include "base/rtl/array.h"
#include "base/rtl/assertion.h"
#include "base/rtl/file.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "base/rtl/path.h"
#include "base/rtl/product.h"
#include "client/download/dnapi.h"
#include "client/download/dndisc.h"
#include "client/download/dninstall.h"
#include "client/download/dnsplash.h"
#include "engine/const/constmisc.h"

namespace {

// Also the size DownloadNewInstallWindow requires of the folder buffer it is given.
const uint32_t START_PATH_CHARS = 260;
const uint32_t START_SLEEP_MS = 10;
const uint32_t PROGRAM_BUFFER_CHUNK = 256;
// Stands in fcState until the file client has been asked; the loop asserts that it is gone before
// the window sees the state.
const uint32_t NO_STATE = uint32_t(-1);

// The usual path is program id, disc install, content, done. A differing program or an install run
// branches off to fetching the program, and that branch ends the check instead of coming back to
// the content.
enum CheckState {
    CHECK_PROGRAM_ID,
    CHECK_FETCH_PROGRAM,
    CHECK_PROGRAM_FETCHED,
    CHECK_DISC_INSTALL,
    CHECK_FETCH_CONTENT,
    CHECK_DONE,
    CHECK_FAILED
};

const DownloadInstaller s_ownInstaller = {InstallBrowseFolder, OsPatchRun, InstallRun};
const DownloadInstaller* s_installer = &s_ownInstaller;

// Set by RunCheck and read by DownloadWriteProgramFile to choose between installing and patching.
bool s_installRun;
// RunCheck fills in the default folder, the install window may change it, and
// DownloadWriteProgramFile builds its target from it, so the check must have run before a program
// is written.
wchar_t s_installFolder[START_PATH_CHARS];
// Owned here: made on the first pass of the loop that needs it and deleted by
// DownloadCloseProgressWindow. Null means that no window exists.
StartupWindow* s_dlg;

// A state below done is asked again when the progress, read after it, tells that the file client
// finished meanwhile.
template <typename Ask>
uint32_t AskTwice(Ask ask) {
    uint32_t state = ask();
    FcProgress progress;
    // An answer at or past done is returned as it is, without reading the progress.
    if (state < FC_STATE_DONE && FcGetProgress(&progress) >= FC_STATE_DONE)
        state = ask();
    return state;
}

// The id is for use only when the state returned is FC_STATE_DONE; RunCheck reads it in that case
// alone.
uint32_t ProgramIdState(uint32_t* programFileId) {
    return AskTwice([programFileId] { return FcGetProgramFile(programFileId); });
}

uint32_t TaskState(uint32_t task) {
    return AskTwice([task] { return FcGetTaskState(task); });
}

// Proves that the new program can be written beside this one; without the rights to, the rights
// check may arrange an elevated restart. False when the check must end.
bool PreparePatchFile() {
    wchar_t exe[START_PATH_CHARS];
    PathGetExeName(exe, START_PATH_CHARS);
    // The first name that opens settles it, as does a failure without an error code. An access
    // error ends the check if InstallCheckAdmin says no; otherwise the second name is tried, and
    // when both are used up the check still goes on.
    for (const wchar_t* extension : {L".tmp", L".000"}) {
        wchar_t path[START_PATH_CHARS];
        PathSetExtension(path, exe, extension, START_PATH_CHARS);
        uint32_t error = 0;
        HFile file = FileOpen(path, FILE_OPEN_WRITE, &error);
        if (file)
            HandleClose(file);
        if (file || !error)
            return true;
        if (error == FILE_ERROR_ACCESS && !InstallCheckAdmin())
            return false;
    }
    return true;
}

// Once the task has ended in `state`, the check goes on to `done` or fails, and the task goes.
void EndTaskWhenSettled(uint32_t* task, uint32_t state, CheckState done, CheckState* check) {
    if (state < FC_STATE_DONE)
        return;
    *check = state == FC_STATE_DONE ? done : CHECK_FAILED;
    // The task is given up after success and failure alike. 0 means that no task is held, which
    // the fetch states test before they request one.
    FcCancelTask(*task);
    *task = 0;
}

// Each pass takes one step of the check, shows the result in the window, acts on a fetched program
// or finished content, and sleeps. True lets the program start; false ends it.
bool RunCheck(bool installRun, bool image, bool updateOrRepair, uint32_t patchFlag) {
    s_installRun = installRun;
    if (installRun && !InstallCheckAdmin())
        return false;
    InstallGetDefaultFolder(START_PATH_CHARS, s_installFolder);
    CheckState check = CHECK_PROGRAM_ID;
    uint32_t task = 0;
    uint32_t fcState = NO_STATE;
    uint32_t programFileId = 0;
    for (;;) {
        switch (check) {
        case CHECK_PROGRAM_ID: {
            FcPoll();
            fcState = ProgramIdState(&programFileId);
            if (fcState > FC_STATE_DONE) {
                // This break leaves the switch, not the loop, so the window still receives the
                // failing state and can show it to the player.
                check = CHECK_FAILED;
                break;
            }
            if (fcState < FC_STATE_DONE)
                break;
            LogMsg(1, "Download: the file server names program file %#x", unsigned(programFileId));
            // Any difference counts as newer; the two ids are not compared by size.
            bool newer = programFileId != ConstGetProgramFileId();
            // Tried before the download, so that missing rights are met before the program is
            // fetched.
            if (newer && !PreparePatchFile())
                return false;
            // An install run fetches the program even when its id equals this build's own, since
            // it has to put a program into the chosen folder.
            check = installRun || newer ? CHECK_FETCH_PROGRAM : CHECK_DISC_INSTALL;
            break;
        }
        case CHECK_FETCH_PROGRAM:
            if (!task)
                task = FcRequestProgramFile();
            FcPoll();
            fcState = TaskState(task);
            EndTaskWhenSettled(&task, fcState, CHECK_PROGRAM_FETCHED, &check);
            break;
        case CHECK_DISC_INSTALL:
            if (updateOrRepair || installRun) {
                // The window must not stay up during the disc install. Closing it clears s_dlg, so
                // a fresh one is made further down in this same pass.
                DownloadCloseProgressWindow();
                if (!InstallFromDisc())
                    return false;
            }
            check = CHECK_FETCH_CONTENT;
            break;
        case CHECK_FETCH_CONTENT:
            if (!task) {
                uint32_t count = 0;
                const uint32_t* ids = ConstManifestGet(0, &count);
                // Requested once, on the first pass in this state; later passes find the task set
                // and just poll it. The image option widens the request with FC_REQUEST_ALL.
                task = FcRequestFiles(ids, count, FC_PRIORITY_URGENT | (image ? FC_REQUEST_ALL : 0));
            }
            FcPoll();
            fcState = TaskState(task);
            EndTaskWhenSettled(&task, fcState, CHECK_DONE, &check);
            break;
        // The remaining states ask the file client nothing and keep the last fcState. A fetched
        // program waits here for the window to be ready, and a failed check goes round until
        // Update returns false.
        default:
            break;
        }

        FcProgress progress = {};
        FcGetProgress(&progress);
        if (!s_dlg)
            s_dlg =
                installRun ? DownloadNewInstallWindow(progress, s_installFolder) : DownloadNewSplashWindow(progress);
        ASSERT_MSG(s_dlg, "s_dlg");
        ASSERT_MSG(fcState != NO_STATE, "state != (EFileCliState)-1");
        // Comes before the outcome is acted on, so the pass that completes the content still shows
        // its final progress.
        if (!s_dlg->Update(fcState, progress))
            return false;

        // Three outcomes: a program handed over ends the check, a refusal in an ordinary start
        // ends it too, and a refusal in an install run is shown until the player closes the
        // window.
        if (check == CHECK_PROGRAM_FETCHED && s_dlg->Ready()) {
            if (DownloadWriteProgramFile(programFileId, patchFlag))
                return false;
            if (!installRun)
                return false;
            s_dlg->ShowInstallFailure();
            check = CHECK_FAILED;
        } else if (check == CHECK_DONE) {
            LogMsg(1, "Download: start-up content complete: %u files, %u fetched, %llu bytes received",
                   unsigned(progress.downloadIndex), unsigned(progress.downloadIndex - progress.localIndex),
                   static_cast<unsigned long long>(progress.totalReceived));
            OsWindowRepaint(s_dlg);
            // With the image option, fetching the content was the whole job, so the program ends
            // even though the check succeeded.
            return !image;
        }
        ExeSleep(START_SLEEP_MS);
    }
}

}  // namespace

bool IDownloadRunStartupCheck(bool installRun, bool image, bool updateOrRepair, uint32_t patchFlag) {
    // A check that ends the program takes its window along: the window belongs to this thread,
    // and shutdown runs on another.
    bool started = RunCheck(installRun, image, updateOrRepair, patchFlag);
    // After a check that passed, the window stays up until DownloadCloseProgressWindow is called.
    if (!started)
        DownloadCloseProgressWindow();
    return started;
}

bool DownloadWriteProgramFile(uint32_t programFileId, uint32_t patchFlag) {
    // What arrived is outside input: a file the archive lost again or that came empty is no
    // program.
    uint32_t error = 0;
    HFile file = FileOpenArchiveId(nullptr, programFileId, 0, FILE_OPEN_READ, &error);
    if (!file) {
        LogMsg(2, "Download: the program file %#x cannot be opened (error %u)", unsigned(programFileId),
               unsigned(error));
        return false;
    }
    // A copy of its own, taken while the data is locked, lets the archive file be closed before
    // the installer runs.
    TArray<uint8_t> image(PROGRAM_BUFFER_CHUNK);
    uint32_t bytes = 0;
    const void* data = FileLockData(file, &bytes);
    image.Set(static_cast<const uint8_t*>(data), bytes);
    FileUnlockData(file, data);
    HandleClose(file);
    if (!bytes) {
        LogMsg(2, "Download: the program file %#x is empty", unsigned(programFileId));
        return false;
    }
    wchar_t name[START_PATH_CHARS];
    wchar_t target[START_PATH_CHARS];
    // With the abbreviation Kv, the folder C:\Games\Kestravel gives C:\Games\Kestravel\Kv.exe.
    PathAddFilename(name, s_installFolder, ProductGetAbbrev(), START_PATH_CHARS);
    PathSetExtension(target, name, L".exe", START_PATH_CHARS);
    bool imageFlag = patchFlag != 0;
    bool handedOver = s_installRun ? s_installer->installRun(image.Ptr(), bytes, target, imageFlag)
                                   : s_installer->patchRun(image.Ptr(), bytes, target, imageFlag);
    if (!handedOver)
        LogMsg(2, "Download: the new program was refused");
    return handedOver;
}

void DownloadCloseProgressWindow() {
    // Closing without a window does nothing, so the call may be repeated.
    if (!s_dlg)
        return;
    MemDeleteObject(s_dlg);
    s_dlg = nullptr;
}

// Null puts the real installer back, so s_installer is never null.
void DownloadTestSetInstaller(const DownloadInstaller* installer) {
    s_installer = installer ? installer : &s_ownInstaller;
}

const DownloadInstaller& IDownloadInstaller() {
    return *s_installer;
}
