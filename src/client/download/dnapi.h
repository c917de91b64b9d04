// The content-download client: the front end through which every module asks for content files,
// its archive, the start-up download check with its native windows, and the native install
// dialog. Start-up and shutdown drive it on the main thread and on the main event context's; the
// front end runs on the interactive main thread.
#pragma once

#include <cstddef>
#include <cstdint>

#include "client/download/dntrack.h"
#include "engine/net/filecli/fc.h"

// Request flags.
const uint32_t DOWNLOAD_FLAG_CANCELABLE = 0x1;        // remembered: cancelled, paused, issued again
const uint32_t DOWNLOAD_FLAG_END_HOLD = 0x2;          // the progress shown moves again afterwards
const uint32_t DOWNLOAD_FLAG_TASK_1 = 0x4;            // only the listed files, not their dependencies
const uint32_t DOWNLOAD_FLAG_LOW_PRIORITY = 0x8;      // must be cancelable; never while loading a map
const uint32_t DOWNLOAD_FLAG_HIGH_PRIORITY = 0x10;
const uint32_t DOWNLOAD_FLAG_TASK_4 = 0x20;           // every file of the manifest
const uint32_t DOWNLOAD_FLAG_CANCELABLE_EXTRA = 0x10000;  // remembered apart (the manifests)

// Switches content download on or off; off forgets the remembered requests without cancelling.
void DownloadEnable(bool enable);
bool DownloadIsEnabled();
// Whether requests were handed to the file client since every requested file last arrived.
bool DownloadIsBusy();

// With no property context current: completes a pending self-update, checks that no other instance
// runs (telling the player when that cannot be known), and opens the content archive as the
// default archive. False when the program must not go on; DownloadShutdown is due either way.
bool DownloadStartup();

// Answers of the native install dialog.
const uint32_t DOWNLOAD_INSTALL_RUN_INSTALLED = 0;
const uint32_t DOWNLOAD_INSTALL_CONTINUE = 1;
const uint32_t DOWNLOAD_INSTALL_UNINSTALL = 2;
const uint32_t DOWNLOAD_INSTALL_QUIT = 3;

// Asks the player, in a window of its own, what to do about the installation at `installPath`:
// run it, install this copy over it, or (`uninstall` offers only these two) uninstall it.
// DOWNLOAD_INSTALL_QUIT when the window was closed.
uint32_t InstallDialogRun(const wchar_t* installPath, bool uninstall);

// On the interactive context's thread: starts the file client on the archive (fully qualified
// server names with `fqdn`) and runs the start-up check in its window. A newer program, or any
// program in an install run (`installRun`: this is not the installed copy), is downloaded and
// handed over to run (`patchFlag` passes the image option on); discs are installed from when
// installing or with `updateOrRepair`; then the start-up content is fetched, every file of it with
// `image`. True when the game may start; false when the program must end: a new program runs, the
// player quit, something failed (the window said so), or `image` is done.
bool DownloadCheckAtStart(bool installRun, bool image, bool updateOrRepair, uint32_t patchFlag, bool fqdn);

// Writes the program file `programFileId` of the archive as the installed executable and hands it
// over to run (an install run installs it first), the image option with `patchFlag`. True when
// the new program runs; false when the file is missing or empty or the program was refused (it
// must carry the running program's signature).
bool DownloadWriteProgramFile(uint32_t programFileId, uint32_t patchFlag);

// At the end of start-up: the start-up window goes.
void DownloadCloseProgressWindow();

// With no property context current: stops the file client and releases the archive.
void DownloadShutdown();

// Content-download modes: 1 pre-game, 2 character creation, 3 loading a map, 4 in the world.
const uint32_t DOWNLOAD_MODE_PREGAME = 1;
const uint32_t DOWNLOAD_MODE_CHAR_CREATE = 2;
const uint32_t DOWNLOAD_MODE_LOADING = 3;
const uint32_t DOWNLOAD_MODE_WORLD = 4;

// Sets the content-download mode (0 to 4), which decides what the file client fetches first; a
// mode other than 0 gathers requests into one batch.
void DownloadSetMode(uint32_t mode);

// Asks for the `count` archive files `fileIds` with `flags` (DOWNLOAD_FLAG_): the request entry
// of every module. Nothing is asked for with no ids or with download off.
void DownloadRequestFiles(uint32_t count, const uint32_t* fileIds, uint32_t flags);
// Hands one request to the file client: its task id, or -1 for a cancelable request while
// paused.
int32_t DownloadRequest(uint32_t count, const uint32_t* fileIds, uint32_t flags);
// Sends the batch gathered under a download mode.
void DownloadFlushBatch();

// Run once every requested file has arrived (`afterAll` false) or once the file client has
// nothing left to do (true); at once when nothing is outstanding. A procedure is kept once.
typedef void (*DownloadDoneProc)();
void DownloadCallWhenDone(DownloadDoneProc proc, bool afterAll);
void DownloadCancelCallback(DownloadDoneProc proc);

// Cancels the remembered requests still running and forgets them all.
void DownloadCancelAll();
// Pausing cancels the remembered requests still running (the finished ones are forgotten) and
// refuses new cancelable ones, still remembering them; resuming issues them all again.
void DownloadSetPaused(bool paused);
// Asks again for the two manifests of the pre-game, respectively the first one alone.
void DownloadRequestManifests();
void DownloadRequestManifest();

// Once a frame: sends the batch and polls the file client. DownloadPoll only polls.
void DownloadUpdate();
void DownloadPoll();

// Progress as a player sees it (dntrack.h), tracked between the two calls.
void DownloadTrackBegin(bool hold, bool loadingScreen);
void DownloadTrackEnd();
// The bytes received since tracking began, 0 unless connected; runs the procedures due.
void DownloadGetBytes(uint32_t* bytes);
TrackAnswer DownloadGetTrackProgress();
bool DownloadIsLoadingScreenActive();

// --- For tests ---

// The file client's operations the front end calls.
struct DownloadFileClient {
    uint32_t (*requestFiles)(const uint32_t* baseIds, uint32_t count, uint32_t flags);
    void (*cancelTask)(uint32_t sequence);
    uint32_t (*getTaskState)(uint32_t sequence);
    uint32_t (*getProgress)(FcProgress* progress);
    void (*setMode)(uint32_t mode);
    uint32_t (*poll)();
};
// Replaces the file client, which counts as running (null: the real one, as it runs or not).
void DownloadTestSetFileClient(const DownloadFileClient* fileClient);

// The start-up's: requests reach the file client only while it runs.
void IDownloadSetFileClientRunning(bool running);

// What the start-up check hands the new program to, and the folder dialog of the install window.
struct DownloadInstaller {
    bool (*browseFolder)(wchar_t* path, size_t chars);
    bool (*patchRun)(const void* image, uint32_t bytes, const wchar_t* path, bool imageFlag);
    bool (*installRun)(const void* image, uint32_t bytes, const wchar_t* path, bool imageFlag);
};
// Replaces them (null: the installer's and the self-patcher's own).
void DownloadTestSetInstaller(const DownloadInstaller* installer);
const DownloadInstaller& IDownloadInstaller();

// The start-up check after the file client started.
bool IDownloadRunStartupCheck(bool installRun, bool image, bool updateOrRepair, uint32_t patchFlag);
