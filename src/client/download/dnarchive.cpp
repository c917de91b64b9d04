/*
 * Shares one archive handle across the process behind a reference count, so each ArchiveOpenRef
 * needs its own ArchiveReleaseRef. The first call that asks for opening builds the path, retries
 * on failure and makes the handle the default archive, which ArchiveCommitDefault then acts on.
 * While ArchiveOpen runs, it can call back into ArchiveRepairProgress, which creates, updates and
 * destroys the one repair window.
 */
#include "client/download/dnarchive.h"

#include "base/os/win32/exe/exe.h"
#include "base/os/win32/install/install.h"
#include "base/rtl/assertion.h"
#include "base/rtl/handle.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "base/rtl/path.h"
#include "base/rtl/product.h"
#include "base/rtl/str.h"
#include "client/download/dnart.h"
#include "client/download/dnctl.h"
#include "client/download/dnerror.h"
#include "engine/const/consttext.h"

namespace {

const uint32_t ARCHIVE_PATH_CHARS = 260;
const uint32_t ARCHIVE_OPEN_ATTEMPTS = 10;
const uint32_t ARCHIVE_RETRY_MS = 500;
const uint32_t ARCHIVE_MESSAGE_CHARS = 520;
const uint32_t EMBED_CANNOT_OPEN = 10;
const uint32_t EMBED_REPAIRING = 7;
const uint32_t REPAIR_KEY_PROGRESS = 1;
const uint32_t REPAIR_WIDTH = 512;
const uint32_t REPAIR_HEIGHT = 360;
const uint32_t REPAIR_INK = 0xFF464646;

HArchive s_archive;
uint32_t s_refCount;
const wchar_t* s_testPath;
uint32_t s_retryMs = ARCHIVE_RETRY_MS;

class RepairWindow : public DownloadDialog {
public:
    RepairWindow() : DownloadDialog(DlgWindowTitle(), REPAIR_WIDTH, REPAIR_HEIGHT, false) {
        DlgAddBackgroundAndLogo(this, REPAIR_WIDTH, REPAIR_HEIGHT);
        AddControls({MemNewObject<DlgTextControl>(__FILE__, __LINE__, 0u, DlgRect{80, 298, 404, 326}, REPAIR_INK,
                                                  DLG_TEXT_LARGE, ConstTextEmbGet(EMBED_REPAIRING)),
                     MemNewObject<DlgProgressFill>(__FILE__, __LINE__, REPAIR_KEY_PROGRESS, DlgRect{80, 330, 404, 334},
                                                   REPAIR_INK, 0u)});
    }
    void OnCommand(uint32_t) override {}
};

RepairWindow* s_repairWindow;

void ShowRepair(uint32_t value) {
    s_repairWindow->SetControlValue(REPAIR_KEY_PROGRESS, value);
    OsWindowRepaint(s_repairWindow);
    // Messages are pumped on every report, so the window gets handled while ArchiveOpenRef has not
    // yet returned.
    OsWindowPumpMessages(false);
}

// `path` must have room for ARCHIVE_PATH_CHARS characters, the limit passed to each path call
// here.
void ArchivePath(wchar_t* path) {
    if (s_testPath) {
        StrCopy(path, s_testPath, ARCHIVE_PATH_CHARS);
        return;
    }
    wchar_t folder[ARCHIVE_PATH_CHARS];
    wchar_t name[ARCHIVE_PATH_CHARS];
    PathGetProgramDir(folder, ARCHIVE_PATH_CHARS);
    PathAddFilename(name, folder, ProductGetAbbrev(), ARCHIVE_PATH_CHARS);
    PathSetExtension(path, name, L".dat", ARCHIVE_PATH_CHARS);
}

}  // namespace

bool ArchiveOpenRef(bool open) {
    // Counted before anything can fail: a caller that gets false still owes an ArchiveReleaseRef.
    ++s_refCount;
    // With `open` false this returns true even when no archive is open, and ArchiveGetInterface
    // would then assert.
    if (s_archive || !open)
        return true;
    wchar_t path[ARCHIVE_PATH_CHARS];
    ArchivePath(path);
    for (uint32_t attempt = 1; attempt <= ARCHIVE_OPEN_ATTEMPTS; ++attempt) {
        uint32_t error = 0;
        s_archive = ArchiveOpen(path, FILE_OPEN_READ | FILE_OPEN_WRITE, &error, ArchiveRepairProgress);
        if (s_archive) {
            ArchiveSetDefault(s_archive);
            return true;
        }
        LogMsg(2, "Download: the archive cannot be opened (error %u, attempt %u)", unsigned(error), unsigned(attempt));
        // Without administrator rights the first failure ends the attempts, with neither a wait
        // nor the error window.
        if (attempt == 1 && !InstallCheckAdmin())
            return false;
        // No wait follows the last attempt: 10 attempts make 9 waits, 4.5 seconds at 500 ms each.
        if (attempt < ARCHIVE_OPEN_ATTEMPTS)
            ExeSleep(s_retryMs);
    }
    char message[ARCHIVE_MESSAGE_CHARS];
    StrPrintfA(message, ARCHIVE_MESSAGE_CHARS, ConstTextEmbGet(EMBED_CANNOT_OPEN), path);
    DownloadErrorShow(message);
    return false;
}

void ArchiveReleaseRef() {
    ASSERT_MSG(s_refCount, "s_archiveRefCount");
    // The count can reach zero with no archive, when the references were taken without opening or
    // the opening failed.
    if (--s_refCount || !s_archive)
        return;
    // Must come before the close, while the handle is still valid: it ends any holding back begun
    // by ArchiveCommitDefault(false).
    FileSetAutoCommit(s_archive, true);
    HandleClose(s_archive);
    s_archive = nullptr;
}

HArchive ArchiveGetInterface() {
    ASSERT_MSG(s_archive, "s_archiveInterface");
    ASSERT_MSG(s_refCount, "s_archiveRefCount");
    return s_archive;
}

void ArchiveCommitDefault(bool on) {
    ASSERT_MSG(s_archive, "s_archive");
    ASSERT_MSG(s_refCount, "s_archiveRefCount");
    FileSetAutoCommit(nullptr, on);
}

void ArchiveRepairProgress(uint32_t done, uint32_t total) {
    // Equal values mean the end, 0 of 0 included; anything else is progress.
    if (done != total) {
        if (!s_repairWindow)
            s_repairWindow = MemNewObject<RepairWindow>(__FILE__, __LINE__);
        // The product is taken in 64 bits because `done` times the scale could overflow 32. A zero
        // total shows a full bar instead of dividing by zero.
        ShowRepair(total ? uint32_t(uint64_t(done) * DN_PROGRESS_WHOLE / total) : DN_PROGRESS_WHOLE);
        return;
    }
    if (!s_repairWindow)
        return;
    ShowRepair(DN_PROGRESS_WHOLE);
    MemDeleteObject(s_repairWindow);
    s_repairWindow = nullptr;
}

void ArchiveTestSetPath(const wchar_t* path, uint32_t retryMs) {
    // The pointer is kept, not the text, so the caller's string must outlive every opening that
    // uses it.
    s_testPath = path;
    s_retryMs = retryMs;
}
