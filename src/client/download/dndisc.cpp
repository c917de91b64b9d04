/*
 * Installs the game's content from a series of discs, each holding one archive part.
 * InstallFromDisc goes through the disc numbers in order: AcceptDisc waits for the right disc,
 * CopyPart copies its files into the content archive, and the part's size moves the start of the
 * next section of the progress bar. The first usable description fixes the series' size, disc
 * count and chapter for the whole run. A single window serves throughout, and its messages are
 * pumped by both the prompts and the copy, so closing it cancels either. The chapter is recorded
 * only after the last part.
 */
#include "client/download/dndisc.h"

#include <cwchar>

#include "base/os/win32/exe/exe.h"
#include "base/os/win32/installreg.h"
#include "base/rtl/exe/filemgr.h"
#include "base/rtl/handle.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "base/rtl/path.h"
#include "base/rtl/product.h"
#include "base/rtl/profile.h"
#include "base/rtl/str.h"
#include "client/download/dnarchive.h"
#include "client/download/dnart.h"
#include "engine/const/consttext.h"

namespace {

const uint32_t DISC_PATH_CHARS = 260;
const uint32_t DISC_TEXT_CHARS = 128;
const uint32_t DISC_WIDTH = 512;
const uint32_t DISC_HEIGHT = 360;
const uint32_t DISC_KEY_OK = 1;
const uint32_t DISC_KEY_PERCENT = 2;
const uint32_t DISC_REPAINT_MS = 500;
const uint32_t DISC_PROMPT_SLEEP_MS = 10;
const uint32_t DISC_LIST_CHUNK = 10;
const uint32_t DISC_EMBED_OK = 13;
const uint32_t EMBED_INSTALLING = 24;
const uint32_t EMBED_INSERT_DISC = 25;
const uint32_t EMBED_VIRUS_SCANNER = 26;
const uint32_t DISC_LIGHT = 0xFFE0E0E0;
const uint32_t DISC_DARK = 0xFF464646;
const wchar_t DISC_SECTION[] = L"CDROM";

// The size is parsed from text to get the full 64 bits. Text that does not start with a number
// gives 0, which AcceptDisc refuses as a series size.
uint64_t ReadBytes(HProfile profile, uint32_t index) {
    const wchar_t* text = ProfileGetString(profile, DISC_SECTION, L"Bytes", L"1", index);
    wchar_t* end = nullptr;
    unsigned long long value = wcstoull(text, &end, 10);
    return end != text ? uint64_t(value) : 0;
}

}  // namespace

// On failure the description is left untouched, so the caller has to clear it beforehand.
bool IDiscReadDescription(const wchar_t* discFolder, DiscDescription* description) {
    wchar_t path[DISC_PATH_CHARS];
    // The description lies one folder above the disc folder, while the archive parts lie inside
    // it.
    PathAddFilename(path, discFolder, L"..\\CDROM.ini", DISC_PATH_CHARS);
    HProfile profile = ProfileCreate();
    bool read = ProfileAddFile(profile, path);
    if (read) {
        // The Bytes key holds two values, this part's size and then the series' size; Disc
        // likewise holds the number and then the count.
        description->partBytes = ReadBytes(profile, 0);
        description->seriesBytes = ReadBytes(profile, 1);
        description->disc = ProfileGetUnsigned(profile, DISC_SECTION, L"Disc", 1, 0);
        description->discCount = ProfileGetUnsigned(profile, DISC_SECTION, L"Disc", 1, 1);
        description->chapter = ProfileGetInt(profile, DISC_SECTION, L"Chapter", 0, 0);
    }
    HandleClose(profile);
    return read;
}

namespace {

// The first part has no number in its name: disc 1 is the product abbreviation with .dat, disc 2
// the abbreviation with 2.dat.
void PartPath(const wchar_t* discFolder, uint32_t disc, wchar_t* path) {
    wchar_t name[DISC_PATH_CHARS];
    if (disc > 1)
        StrPrintf(name, DISC_PATH_CHARS, L"%s%u.dat", ProductGetAbbrev(), disc);
    else
        StrPrintf(name, DISC_PATH_CHARS, L"%s.dat", ProductGetAbbrev());
    PathAddFilename(path, discFolder, name, DISC_PATH_CHARS);
}

// The handlers only set flags, which PromptInsert polls between message pumps, so no copying or
// disc reading starts inside a window message.
class DiscInstallWindow : public DownloadDialog {
public:
    DiscInstallWindow() : DownloadDialog(DlgWindowTitle(), DISC_WIDTH, DISC_HEIGHT, true) {
        // Dated back by a whole interval, so the first progress report need not wait half a second
        // to be shown.
        m_lastUpdate = ExeClockMs() - DISC_REPAINT_MS;
        BuildInstallLayout();
    }

    void OnCommand(uint32_t key) override {
        if (key == DISC_KEY_OK)
            m_okPressed = true;
    }
    void OnDeviceArrival() override { m_mediaArrived = true; }

    // Asks for disc `disc` until the player confirms or a medium arrives; false once the window
    // is gone.
    bool PromptInsert(uint32_t disc) {
        char text[DISC_TEXT_CHARS];
        StrPrintfA(text, DISC_TEXT_CHARS, ConstTextEmbGet(EMBED_INSERT_DISC), unsigned(disc));
        // These controls are laid over the install layout, and their background hides everything
        // from y = 230 down, the progress bar included.
        AddControls({DlgNewBackground({0, 230, 512, 360}),
                     MemNewObject<DlgTextControl>(__FILE__, __LINE__, 0u, DlgRect{28, 250, 484, 300}, DISC_LIGHT,
                                                  DLG_TEXT_WRAP | DLG_TEXT_LARGE, text),
                     DlgNewDownloadButton(DISC_KEY_OK, {350, 308, 484, 332}, DISC_DARK, DISC_LIGHT, DLG_FLAG_DEFAULT,
                                          ConstTextEmbGet(DISC_EMBED_OK))});
        // Cleared before waiting, since a press or an arrival during the copy would otherwise
        // answer this prompt at once.
        m_okPressed = false;
        m_mediaArrived = false;
        bool answer = false;
        while (OsWindowPumpMessages(false)) {
            if (m_okPressed || m_mediaArrived) {
                m_mediaArrived = false;
                answer = true;
                break;
            }
            ExeSleep(DISC_PROMPT_SLEEP_MS);
        }
        // Done on both ways out. It removes the prompt and makes a new bar, which stands at 0
        // until the next progress report.
        BuildInstallLayout();
        return answer;
    }

    // Must be called before each part is copied, because CopyProgress turns the part's progress
    // into that of the whole series with these values.
    void SetSection(uint64_t start, uint64_t bytes, uint64_t series) {
        m_sectionStart = start;
        m_sectionBytes = bytes;
        m_seriesBytes = series;
    }

    // The copy's progress; false once the window is gone, which stops the copy.
    static bool CopyProgress(void* param, uint64_t copied, uint64_t toCopy) {
        DiscInstallWindow* window = static_cast<DiscInstallWindow*>(param);
        uint32_t now = ExeClockMs();
        // The unsigned difference stays right when the millisecond clock wraps. Only the repaint
        // is held back; messages are pumped on every call, so the window keeps answering.
        if (now - window->m_lastUpdate > DISC_REPAINT_MS) {
            window->SetControlValue(DISC_KEY_PERCENT, IDiscCopyPercent(copied, toCopy, window->m_sectionStart,
                                                                       window->m_sectionBytes, window->m_seriesBytes));
            window->m_lastUpdate = now;
            OsWindowRepaint(window);
        }
        return OsWindowPumpMessages(false);
    }

private:
    void BuildInstallLayout() {
        // The layout is built again after every prompt, so the old controls must go first.
        RemoveAllControls();
        DlgAddBackgroundAndLogo(this, DISC_WIDTH, DISC_HEIGHT);
        AddControls({MemNewObject<DlgTextControl>(__FILE__, __LINE__, 0u, DlgRect{28, 234, 484, 254}, DISC_LIGHT,
                                                  DLG_TEXT_BOLD, ConstTextEmbGet(EMBED_INSTALLING)),
                     MemNewObject<DlgPercentBar>(__FILE__, __LINE__, DISC_KEY_PERCENT, DlgRect{28, 254, 484, 278},
                                                 DISC_DARK, DISC_LIGHT, 0u),
                     MemNewObject<DlgTextControl>(__FILE__, __LINE__, 0u, DlgRect{56, 310, 484, 350}, DISC_LIGHT,
                                                  DLG_TEXT_WRAP | DLG_TEXT_BOLD, ConstTextEmbGet(EMBED_VIRUS_SCANNER))});
    }

    uint32_t m_lastUpdate;
    uint64_t m_sectionStart = 0;
    uint64_t m_sectionBytes = 0;
    uint64_t m_seriesBytes = 0;
    bool m_okPressed = false;
    bool m_mediaArrived = false;
};

// The series' values, fixed by the first usable description.
struct Series {
    // Zero means that no usable description has been seen yet.
    uint64_t bytes = 0;
    uint32_t discCount = 0;
    int32_t chapter = 0;
};

// Waits for the description of disc `disc` to be read and accepted; false when the player gave up.
// A description that names no series, no discs, or a part beyond the series is a wrong disc.
bool AcceptDisc(DiscInstallWindow* window, const wchar_t* folder, uint32_t disc, uint64_t doneBytes,
                Series* series, uint64_t* partBytes) {
    // The drive is read before anything is asked, so a right disc already in place is taken
    // without a prompt. After each answer it is read again, and a wrong disc leads to another
    // prompt.
    for (;;) {
        DiscDescription description = {};
        if (IDiscReadDescription(folder, &description)) {
            bool usable = description.seriesBytes && description.discCount;
            // Happens before the disc number is checked, so the values can come from any usable
            // disc of the series.
            if (usable && !series->bytes)
                *series = {description.seriesBytes, description.discCount, description.chapter};
            // Besides number and chapter, some of the series must still be left to copy: with 800
            // of 800 bytes done, no further disc is accepted.
            if (usable && description.disc == disc && description.chapter == series->chapter &&
                doneBytes < series->bytes) {
                *partBytes = description.partBytes;
                return true;
            }
            LogMsg(1, "Download: the disc in the drive is not disc %u of the series", unsigned(disc));
        }
        if (!window->PromptInsert(disc))
            return false;
    }
}

// Copies the part of disc `disc` into the content archive; false when the player gave up.
bool CopyPart(DiscInstallWindow* window, const wchar_t* folder, uint32_t disc) {
    wchar_t path[DISC_PATH_CHARS];
    PartPath(folder, disc, path);
    FmArchive* part = nullptr;
    for (;;) {
        uint32_t error = 0;
        part = ArchiveOpenPath(path, FILE_OPEN_READ, nullptr, &error);
        if (part)
            break;
        LogMsg(1, "Download: the archive part of disc %u cannot be opened (error %u)", unsigned(disc), unsigned(error));
        if (!window->PromptInsert(disc))
            return false;
    }
    TArray<ArchiveFileRec> files(DISC_LIST_CHUNK);
    ArchiveListFiles(part, &files);
    bool canceled = false;
    ArchiveCopyFiles(part, static_cast<FmArchive*>(FileGetObject(ArchiveGetInterface())), &files,
                     DiscInstallWindow::CopyProgress, window, &canceled);
    // Released before the result is looked at, so a cancelled copy closes the part too.
    ArchiveRelease(part);
    return !canceled;
}

}  // namespace

uint32_t IDiscCopyPercent(uint64_t copied, uint64_t toCopy, uint64_t sectionStart, uint64_t sectionBytes,
                          uint64_t seriesBytes) {
    // Without a series size there is nothing to divide by, and the bar counts as full.
    if (!seriesBytes)
        return 100;
    // A part with nothing to copy counts as finished.
    float share = toCopy ? float(copied) / float(toCopy) : 1.0f;
    // With 200 of 800 bytes in earlier parts and half of a 400-byte part copied, this gives (0.5 *
    // 400 / 800 + 200 / 800) * 100 = 50.
    float percent = (share * float(sectionBytes) / float(seriesBytes) + float(sectionStart) / float(seriesBytes)) * 100;
    // Written as a negation so that a value that is not a number would also end up at 100.
    if (!(percent < 100))
        return 100;
    return percent > 0 ? uint32_t(percent) : 0;
}

bool InstallFromDisc() {
    wchar_t folder[DISC_PATH_CHARS];
    InstallGetCdPath(folder, DISC_PATH_CHARS);
    // Having no disc folder is not a failure: there is nothing to install from, and the caller may
    // go on.
    if (!folder[0])
        return true;
    DiscInstallWindow* window = MemNewObject<DiscInstallWindow>(__FILE__, __LINE__);
    Series series;
    uint64_t doneBytes = 0;
    bool cancel = false;
    for (uint32_t disc = 1; !cancel; ++disc) {
        uint64_t partBytes = 0;
        cancel = !AcceptDisc(window, folder, disc, doneBytes, &series, &partBytes);
        if (cancel)
            break;
        window->SetSection(doneBytes, partBytes, series.bytes);
        cancel = !CopyPart(window, folder, disc);
        // The disc count is known by now, since AcceptDisc succeeds only once the series' values
        // are set.
        if (cancel || disc >= series.discCount)
            break;
        // Added only after the whole part is copied; the sum is where the next part's section
        // starts.
        doneBytes += partBytes;
    }
    // A cancelled run leaves the recorded chapter as it was.
    if (!cancel)
        InstallSetChapter(series.chapter);
    MemDeleteObject(window);
    return !cancel;
}
