// The content-download client: its archive, the start-up download check with its native windows,
// and the native install dialog. Start-up and shutdown drive it on the main thread and on the main
// event context's.
//
// Interim: the download front end is not built yet. Each function logs its call at debug level and
// does the least start-up needs: the local archive beside the program is opened and kept, the file
// client fetches the start-up content into it, and no window shows the progress.
#pragma once

#include <cstdint>

// Switches content download on or off.
void DownloadEnable(bool enable);

// With no property context current: completes a pending self-update, checks that no other instance
// runs, and opens the local archive as the default archive. False when the program must not go on.
bool DownloadOpenArchive();

// Answers of the native install dialog.
const uint32_t DOWNLOAD_INSTALL_RUN_INSTALLED = 0;
const uint32_t DOWNLOAD_INSTALL_CONTINUE = 1;
const uint32_t DOWNLOAD_INSTALL_UNINSTALL = 2;
const uint32_t DOWNLOAD_INSTALL_QUIT = 3;

// Runs the native install dialog for the installation at `installedPath` until it has an answer.
// Interim: there is no dialog; the answer is to go on with this copy.
uint32_t DownloadInstallDialog(const wchar_t* installedPath, bool uninstall, bool start);

// On the interactive context's thread: starts the file client on the archive (fully qualified
// server names with `fqdn`) and runs the start-up download check; false when that fails or, with
// `image`, when it is done. Interim: the check waits without a window for the server's program
// file and the start-up content; a new program file is not installed.
bool DownloadStart(bool notInstalled, bool image, bool updateOrRepair, uint32_t reserved, bool fqdn);

// Tells the download client that start-up is complete.
void DownloadStartDone();

// With no property context current: stops the file client and closes the archive.
void DownloadStop();

// Styles of the native alert: one OK button (1), continue or stop (2), a fatal error (6).
const uint32_t ALERT_STYLE_OK = 1;
const uint32_t ALERT_STYLE_CONTINUE = 2;
const uint32_t ALERT_STYLE_FATAL = 6;

// Shows the embedded text `embed` (ConstTextEmbGet) in a native window of `style` and waits until
// it closes; true when the player answered to go on. Interim: there is no window; the text is
// logged and the answer is to go on.
bool AlertShowNative(uint32_t embed, uint32_t style);

// Content-download modes: 1 pre-game, 2 character creation, 3 loading a map, 4 in the world.
const uint32_t DOWNLOAD_MODE_PREGAME = 1;
const uint32_t DOWNLOAD_MODE_CHAR_CREATE = 2;
const uint32_t DOWNLOAD_MODE_LOADING = 3;
const uint32_t DOWNLOAD_MODE_WORLD = 4;

// Sets the content-download mode (0 to 4), which decides what the file client fetches first.
// Interim: there is no content download yet; the mode is logged.
void DownloadSetMode(uint32_t mode);

// Asks for the `count` archive files `fileIds` with `flags`. Interim: logs the request at debug
// level; nothing is fetched.
void DownloadRequestFiles(uint32_t count, const uint32_t* fileIds, uint32_t flags);

// Download flags of a request.
const uint32_t DOWNLOAD_FLAG_TASK_1 = 0x04;
const uint32_t DOWNLOAD_FLAG_HIGH_PRIORITY = 0x10;

typedef void (*DownloadDoneFunc)();

// Calls `proc` once the outstanding downloads are done: after all of them (`afterAll`) or after
// the requested files. Interim: nothing is ever outstanding, so `proc` runs at once and is not kept.
void DownloadCallWhenDone(DownloadDoneFunc proc, bool afterAll);

// Forgets `proc` if it waits. Interim: no procedure ever waits.
void DownloadCancelCallback(DownloadDoneFunc proc);
