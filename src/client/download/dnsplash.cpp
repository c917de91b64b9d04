/*
 * Draws the start-up window that shows a download's progress and, when the file client fails, a
 * message the player must confirm. Each Update drives a small state machine: the first pass builds
 * the controls, passes while showing turn the tracker's answer into a bar value and two texts, and
 * a failing state lays a panel on top. The OK command sets the last state, which Update reports as
 * false. Tracking begins in the base constructor and ends in its destructor, so it covers the
 * window's whole life. The text functions stand outside the class and need no window.
 */
#include "client/download/dnsplash.h"

#include "base/os/win32/exe/exe.h"
#include "base/rtl/mem.h"
#include "base/rtl/str.h"
#include "client/download/dnart.h"
#include "engine/const/consttext.h"

namespace {

const uint32_t SPLASH_WIDTH = 512;
const uint32_t SPLASH_HEIGHT = 360;
// Keys by which SetControlValue, SetControlText and OnCommand tell the controls apart; controls
// that are not looked up get 0.
const uint32_t SPLASH_KEY_PERCENT = 2;
const uint32_t SPLASH_KEY_PHASE = 3;
const uint32_t SPLASH_KEY_REMAINING = 4;
const uint32_t SPLASH_KEY_FAILURE_OK = 6;
const uint32_t SPLASH_TEXT_CHARS = 64;
// The texts change at most this often, so that they can be read; 100 percent shows at once.
const uint32_t SPLASH_TEXT_MS = 200;
const uint32_t SPLASH_LIGHT = 0xFFE0E0E0;
const uint32_t SPLASH_DARK = 0xFF464646;
const uint32_t KILO = 1024;
const uint32_t MEGA_SHOWN = 1024000;

// Numbers of texts for ConstTextEmbGet. The kilobyte text is formatted with two numbers, the
// megabyte text with three and the remaining texts with one, so a changed text must keep its
// placeholders.
const uint32_t EMBED_CANNOT_CONNECT = 8;
const uint32_t EMBED_OK = 13;
const uint32_t EMBED_CONNECTING = 14;
const uint32_t EMBED_MEGABYTES = 17;
const uint32_t EMBED_KILOBYTES = 18;
const uint32_t EMBED_DECOMPRESSING = 19;
const uint32_t EMBED_LOADING = 20;
const uint32_t EMBED_FAILED = 21;
const uint32_t EMBED_FILE_REMAINING = 22;
const uint32_t EMBED_FILES_REMAINING = 23;

uint32_t (*s_clock)();

class SplashWindow : public StartupWindow {
public:
    explicit SplashWindow(const FcProgress& start) : StartupWindow(start) {}

    bool Update(uint32_t state, const FcProgress& progress) override {
        if (m_state == NEW) {
            BuildProgressLayout();
            OsWindowRepaint(this);
            m_state = SHOWING;
        }
        // Progress is drawn before the failure check, and once the panel is up neither runs again:
        // the panel is added a single time and the progress below it stands still.
        if (m_state == SHOWING) {
            ShowProgress(state, progress);
            if (state > FC_STATE_DONE) {
                ShowConnectionFailure();
                m_state = FAILURE_SHOWN;
            }
        }
        if (m_state == FINISHED)
            return false;
        return OsWindowPumpMessages(false);
    }

    // False once the failure panel is up, which keeps RunCheck from writing a program then.
    bool Ready() const override { return m_state == SHOWING; }

    void OnCommand(uint32_t key) override {
        if (key == SPLASH_KEY_FAILURE_OK)
            m_state = FINISHED;
    }

private:
    enum State { NEW, SHOWING, FAILURE_SHOWN, FINISHED };

    void BuildProgressLayout() {
        DlgAddBackgroundAndLogo(this, SPLASH_WIDTH, SPLASH_HEIGHT);
        // The phase and the remaining files share one rectangle above the bar, one text at the
        // left and the other at the right.
        AddControls({MemNewObject<DlgTextControl>(__FILE__, __LINE__, SPLASH_KEY_PHASE, DlgRect{28, 234, 484, 254},
                                                  SPLASH_LIGHT, DLG_TEXT_BOLD, ConstTextEmbGet(EMBED_CONNECTING)),
                     MemNewObject<DlgTextControl>(__FILE__, __LINE__, SPLASH_KEY_REMAINING, DlgRect{28, 234, 484, 254},
                                                  SPLASH_LIGHT, DLG_TEXT_BOLD | DLG_TEXT_RIGHT, ""),
                     MemNewObject<DlgPercentBar>(__FILE__, __LINE__, SPLASH_KEY_PERCENT, DlgRect{28, 254, 484, 278},
                                                 SPLASH_DARK, SPLASH_LIGHT, 0u)});
    }

    // Drawn over the progress, which stays below it.
    void ShowConnectionFailure() {
        const DlgRect panel = {20, 180, 492, 340};
        AddControls({MemNewObject<DlgFillControl>(__FILE__, __LINE__, 0u, panel, 0xC0C02040u),
                     MemNewObject<DlgFrameControl>(__FILE__, __LINE__, 0u, panel, 0xFFC02040u),
                     MemNewObject<DlgTextControl>(__FILE__, __LINE__, 0u, DlgRect{24, 184, 470, 334}, 0xFFFFFFE0u,
                                                  DLG_TEXT_WRAP | DLG_TEXT_BOLD, ConstTextEmbGet(EMBED_CANNOT_CONNECT)),
                     DlgNewDownloadButton(SPLASH_KEY_FAILURE_OK, {400, 308, 484, 332}, 0xE0E0E0C0u, 0x20202020u,
                                          DLG_FLAG_DEFAULT, ConstTextEmbGet(EMBED_OK))});
    }

    void ShowProgress(uint32_t state, const FcProgress& progress) {
        TrackAnswer answer = TrackQuery(state, progress);
        uint32_t now = IDownloadWindowClock();
        // A skipped answer does not store its token, so it still shows on a later pass even if
        // nothing new arrives. After a change at 10000, an answer at 10150 waits and one at 10200
        // shows. The unsigned difference also holds when the clock wraps past zero.
        if ((now - m_lastTextTime < SPLASH_TEXT_MS && answer.percent != 100) || answer.token == m_lastToken)
            return;
        m_lastToken = answer.token;
        m_lastTextTime = now;
        SetControlValue(SPLASH_KEY_PERCENT, answer.percent);
        char text[SPLASH_TEXT_CHARS];
        IDownloadPhaseText(answer, text, SPLASH_TEXT_CHARS);
        SetControlText(SPLASH_KEY_PHASE, text);
        IDownloadRemainingText(answer.remaining, text, SPLASH_TEXT_CHARS);
        SetControlText(SPLASH_KEY_REMAINING, text);
    }

    State m_state = NEW;
    uint32_t m_lastToken = 0;
    uint32_t m_lastTextTime = 0;
};

}  // namespace

StartupWindow::StartupWindow(const FcProgress& start)
    : DownloadDialog(DlgWindowTitle(), SPLASH_WIDTH, SPLASH_HEIGHT, true) {
    TrackBegin(false, false, start);
}

StartupWindow::~StartupWindow() {
    TrackEnd();
}

// Does nothing here: RunCheck calls it just for an install run, and a refused program ends an
// ordinary check at once.
void StartupWindow::ShowInstallFailure() {}

// The caller owns the window and frees it with MemDeleteObject.
StartupWindow* DownloadNewSplashWindow(const FcProgress& start) {
    return MemNewObject<SplashWindow>(__FILE__, __LINE__, start);
}

void IDownloadPhaseText(const TrackAnswer& answer, char* text, uint32_t chars) {
    switch (answer.phase) {
    case TRACK_PHASE_DOWNLOADING: {
        // Rounded to the nearest kilobyte: 511 bytes a second give 0, 512 give 1 and 1536 give 2.
        uint32_t rate = (answer.rate + KILO / 2) / KILO;
        // Sizes are cut, not rounded. 5631999 bytes give 5 whole megabytes and 54 tenths, whose
        // last digit is 4, so 5.4 is shown.
        if (answer.bytes < MEGA_SHOWN)
            StrPrintfA(text, chars, ConstTextEmbGet(EMBED_KILOBYTES), unsigned(answer.bytes / KILO), unsigned(rate));
        else
            StrPrintfA(text, chars, ConstTextEmbGet(EMBED_MEGABYTES), unsigned(answer.bytes / MEGA_SHOWN),
                       unsigned(answer.bytes / (MEGA_SHOWN / 10) % 10), unsigned(rate));
        return;
    }
    case TRACK_PHASE_DECOMPRESSING:
        StrCopyA(text, ConstTextEmbGet(EMBED_DECOMPRESSING), chars);
        return;
    case TRACK_PHASE_LOADING:
        StrCopyA(text, ConstTextEmbGet(EMBED_LOADING), chars);
        return;
    case TRACK_PHASE_FAILED:
        StrCopyA(text, ConstTextEmbGet(EMBED_FAILED), chars);
        return;
    // Connecting, and also the fallback for a phase without a case of its own.
    default:
        StrCopyA(text, ConstTextEmbGet(EMBED_CONNECTING), chars);
        return;
    }
}

// A negative count means unknown and empties the text, so the buffer needs room for at least the
// terminator. Just 1 takes the singular; 0 takes the plural.
void IDownloadRemainingText(int32_t remaining, char* text, uint32_t chars) {
    if (remaining < 0) {
        text[0] = 0;
        return;
    }
    StrPrintfA(text, chars, ConstTextEmbGet(remaining == 1 ? EMBED_FILE_REMAINING : EMBED_FILES_REMAINING),
               unsigned(remaining));
}

void DownloadTestSetWindowClock(uint32_t (*clock)()) {
    s_clock = clock;
}

uint32_t IDownloadWindowClock() {
    return s_clock ? s_clock() : ExeClockMs();
}
