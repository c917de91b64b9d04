/*
 * Two start-up windows: one leads from connecting through the choice of a folder to the download
 * progress, the other asks what to do about a copy that is already installed. The first has no
 * loop of its own: its owner keeps calling Update with the file client's state and progress, and
 * each call advances the state machine, redraws if needed and pumps messages. Buttons change the
 * same state through OnCommand, and the chosen folder is written into the caller's buffer. The
 * second is run by InstallDialogRun, which loops until a link sets m_result or the window closes.
 */
#include "client/download/dninstall.h"

#include <atomic>

#include "base/os/win32/install/installdir.h"
#include "base/os/win32/installreg.h"
#include "base/os/win32/osstr.h"
#include "base/rtl/mem.h"
#include "client/download/dnapi.h"
#include "client/download/dnart.h"
#include "client/download/dnctl.h"
#include "engine/const/consttext.h"

namespace {

// Whether an install window waits on the folder choice, for tests that answer it from another
// thread: keys sent before it shows would land on another page.
std::atomic<bool> s_choosing{false};

const uint32_t INSTALL_WIDTH = 512;
const uint32_t INSTALL_HEIGHT = 360;
// Also the size, in wide characters, that the caller's folder buffer must have: browseFolder and
// InstallCheckFolder get this length together with m_folder.
const uint32_t INSTALL_PATH_CHARS = 260;
const uint32_t INSTALL_KEY_SHINE = 1;
const uint32_t INSTALL_KEY_CHANGE = 2;
const uint32_t INSTALL_KEY_OK = 3;
const uint32_t INSTALL_KEY_FINISHED = 4;
const uint32_t INSTALL_KEY_PROGRESS = 5;
const uint32_t INSTALL_DARK = 0xFF464646;
const uint32_t INSTALL_FACE = 0xFFD4D0C8;
const uint32_t INSTALL_BLACK = 0xFF000000;
// The bar runs at least this long before a connection shows, so that the player sees it.
const uint32_t CONNECT_SHOWN_MS = 750;
// And the emblem shines this long before the window goes on.
const uint32_t CONNECTED_SHOWN_MS = 500;
const uint32_t CONNECT_STEP_START = 4000;

const uint32_t INSTALL_EMBED_CANNOT_CONNECT = 8;
const uint32_t EMBED_CANNOT_INSTALL = 9;
const uint32_t EMBED_CHANGE = 12;
const uint32_t INSTALL_EMBED_OK = 13;
const uint32_t INSTALL_EMBED_CONNECTING = 15;
const uint32_t EMBED_DOWNLOADING = 16;

const DlgRect EMBLEM_RECT = {415, 292, 495, 356};
const DlgRect FAILURE_TEXT = {36, 162, 458, 290};
const DlgRect STATUS_TEXT = {60, 298, 502, 326};
const DlgRect PROGRESS_RECT = {80, 330, 404, 334};

DialogControl* NewEmblem() {
    return MemNewObject<DlgImageControl>(__FILE__, __LINE__, 0u, EMBLEM_RECT, DlgArtEmblem(), false);
}

class InstallWindow : public StartupWindow {
public:
    // The window keeps the folder pointer without copying the text, so the buffer must outlive the
    // window.
    InstallWindow(const FcProgress& start, wchar_t* installFolder) : StartupWindow(start), m_folder(installFolder) {}

    bool Update(uint32_t state, const FcProgress& progress) override {
        // Not part of the chain below, so the first call builds the connecting page and already
        // runs a step of it.
        if (m_state == NEW)
            BuildConnecting();
        if (m_state == CONNECTING) {
            if (state > FC_STATE_DONE)
                BuildFailure(CONNECTION_FAILURE, INSTALL_EMBED_CANNOT_CONNECT);
            else if (Connecting(state == FC_STATE_CONNECTED || state == FC_STATE_DONE))
                ChooseOrPrepare();
        } else if (m_state == PREPARING) {
            // A folder that cannot take the program has been explained in a message box.
            if (InstallCheckFolder(nullptr, INSTALL_PATH_CHARS, m_folder))
                BuildDownload(DOWNLOADING);
            else
                BuildChoice();
        } else if (m_state == DOWNLOADING) {
            if (state > FC_STATE_DONE)
                BuildFailure(CONNECTION_FAILURE, INSTALL_EMBED_CANNOT_CONNECT);
            else
                ShowProgress(TrackQuery(state, progress).fraction);
        }
        // Tested before pumping, so the owner learns of FINISHED on the Update after the button
        // press.
        if (m_state == FINISHED)
            return false;
        // The folder choice waits for the player without spinning.
        return OsWindowPumpMessages(m_state == CHOOSING);
    }

    // True only once InstallCheckFolder has accepted the folder, the one way into DOWNLOADING.
    bool Ready() const override { return m_state == DOWNLOADING; }

    // Update has no branch for INSTALL_FAILURE, so the page stays up until its button finishes the
    // window.
    void ShowInstallFailure() override { BuildFailure(INSTALL_FAILURE, EMBED_CANNOT_INSTALL); }

    void OnCommand(uint32_t key) override {
        switch (key) {
        case INSTALL_KEY_CHANGE:
            // If browseFolder returns false the page is left as it is; otherwise it is rebuilt, as
            // the folder text is read only while building.
            if (IDownloadInstaller().browseFolder(m_folder, INSTALL_PATH_CHARS))
                BuildChoice();
            return;
        case INSTALL_KEY_OK:
            // Shows the download page at once and leaves the folder check to the next Update. A
            // refused folder leads back to the choice.
            BuildDownload(PREPARING);
            return;
        case INSTALL_KEY_FINISHED:
            // The one state change that bypasses StartLayout, which is why s_choosing is cleared
            // by hand.
            m_state = FINISHED;
            s_choosing = false;
            return;
        default:
            return;
        }
    }

private:
    // The usual path is NEW, CONNECTING, CHOOSING, PREPARING, DOWNLOADING; a recorded installation
    // skips CHOOSING. Both failure states end in FINISHED once their button is pressed.
    enum State { NEW, CONNECTING, CHOOSING, PREPARING, DOWNLOADING, CONNECTION_FAILURE, INSTALL_FAILURE, FINISHED };

    // Every page starts here, so the old controls are gone and s_choosing agrees with m_state
    // before new controls are added.
    void StartLayout(State state) {
        RemoveAllControls();
        DlgAddBackgroundAndLogo(this, INSTALL_WIDTH, INSTALL_HEIGHT);
        m_state = state;
        s_choosing = state == CHOOSING;
    }

    void EndLayout() { OsWindowRepaint(this); }

    void BuildConnecting() {
        StartLayout(CONNECTING);
        AddControls(
            {MemNewObject<DlgTextControl>(__FILE__, __LINE__, 0u, STATUS_TEXT, INSTALL_DARK, DLG_TEXT_LARGE,
                                          ConstTextEmbGet(INSTALL_EMBED_CONNECTING)),
             MemNewObject<DlgProgressFill>(__FILE__, __LINE__, INSTALL_KEY_PROGRESS, PROGRESS_RECT, INSTALL_DARK, 0u)});
        EndLayout();
    }

    void BuildChoice() {
        StartLayout(CHOOSING);
        const DlgRect box = {15, 230, 404, 254};
        char folder[INSTALL_PATH_CHARS];
        OsStrToAnsi(folder, m_folder, INSTALL_PATH_CHARS);
        AddControls(
            {MemNewObject<DlgImageControl>(__FILE__, __LINE__, 0u, DlgRect{0, 214, 512, 298}, DlgArtBanner(), true),
             NewEmblem(), MemNewObject<DlgFillControl>(__FILE__, __LINE__, 0u, box, INSTALL_FACE),
             MemNewObject<DlgFrameControl>(__FILE__, __LINE__, 0u, box, 0xFF404040u),
             MemNewObject<DlgImageControl>(__FILE__, __LINE__, 0u, DlgRect{22, 234, 38, 252}, DlgArtFolder(), false),
             MemNewObject<DlgTextControl>(__FILE__, __LINE__, 0u, DlgRect{42, 234, 402, 252}, INSTALL_BLACK, 0u,
                                          folder),
             DlgNewDownloadButton(INSTALL_KEY_OK, {417, 258, 496, 282}, INSTALL_FACE, INSTALL_BLACK, DLG_FLAG_DEFAULT,
                                  ConstTextEmbGet(INSTALL_EMBED_OK)),
             DlgNewDownloadButton(INSTALL_KEY_CHANGE, {417, 230, 496, 254}, INSTALL_FACE, INSTALL_BLACK, 0u,
                                  ConstTextEmbGet(EMBED_CHANGE))});
        EndLayout();
    }

    void BuildDownload(State state) {
        StartLayout(state);
        AddControls(
            {NewEmblem(),
             MemNewObject<DlgTextControl>(__FILE__, __LINE__, 0u, STATUS_TEXT, INSTALL_DARK, DLG_TEXT_LARGE,
                                          ConstTextEmbGet(EMBED_DOWNLOADING)),
             MemNewObject<DlgProgressFill>(__FILE__, __LINE__, INSTALL_KEY_PROGRESS, PROGRESS_RECT, INSTALL_DARK, 0u)});
        EndLayout();
    }

    void BuildFailure(State state, uint32_t message) {
        StartLayout(state);
        if (state == INSTALL_FAILURE)
            AddControls({NewEmblem()});
        // The button shares its text with the one on the choice page but sends
        // INSTALL_KEY_FINISHED, as INSTALL_KEY_OK would start preparing the download.
        DlgAddFailureBox(this, ConstTextEmbGet(message), INSTALL_KEY_FINISHED, FAILURE_TEXT,
                         ConstTextEmbGet(INSTALL_EMBED_OK));
        EndLayout();
    }

    // A recorded installation's folder needs no choice.
    void ChooseOrPrepare() {
        // Only the yes or no of InstallGetPath matters; the path read here is dropped and m_folder
        // is not changed.
        wchar_t installed[INSTALL_PATH_CHARS];
        if (InstallGetPath(INSTALL_PATH_CHARS, installed))
            BuildDownload(PREPARING);
        else
            BuildChoice();
    }

    // Runs the bar while connecting and the emblem's shine once connected; true once the
    // connection has been shown long enough.
    bool Connecting(bool connected) {
        uint32_t now = IDownloadWindowClock();
        uint32_t value;
        // The differences are unsigned, so they stay right when the clock wraps: from 0xFFFFFF00
        // to 0x000001F0 is 0x2F0, or 752 ms. If the connection stands from the first call at 0 ms,
        // the bar still runs to 750 ms, the emblem then shines, and the result turns true at 1250
        // ms.
        if (connected && m_connectStarted && now - m_connectStart >= CONNECT_SHOWN_MS) {
            if (!m_connectedShown) {
                m_connectedShown = true;
                m_connectedTime = now;
                AddControls({NewEmblem(), MemNewObject<DlgShine>(__FILE__, __LINE__, INSTALL_KEY_SHINE, EMBLEM_RECT,
                                                                 0xFFE0E0E0u, 0xFF404040u, 0xFF6A6A6Au)});
            }
            SetControlValue(INSTALL_KEY_SHINE, (now - m_connectedTime) / 2);
            value = DN_PROGRESS_WHOLE;
            OsWindowRepaint(this);
        } else {
            // m_connectedTime may still be 0 here, so leaving connected true would let the return
            // test pass before the minimum time is over.
            connected = false;
            if (!m_connectStarted) {
                m_connectStarted = true;
                m_connectStart = now;
            }
            value = IInstallConnectingValue(now - m_connectStart);
        }
        ShowProgress(value);
        return connected && now - m_connectedTime >= CONNECTED_SHOWN_MS;
    }

    void ShowProgress(uint32_t value) {
        // Update is called over and over, so an unchanged value must not cause a repaint each
        // time.
        if (value == m_lastValue)
            return;
        m_lastValue = value;
        SetControlValue(INSTALL_KEY_PROGRESS, value);
        OsWindowRepaint(this);
    }

    wchar_t* m_folder;
    State m_state = NEW;
    uint32_t m_lastValue = 0;
    uint32_t m_connectStart = 0;
    uint32_t m_connectedTime = 0;
    bool m_connectStarted = false;
    bool m_connectedShown = false;
};

// --- The install choice ---

const uint32_t CHOICE_KEY_RUN = 1;
const uint32_t CHOICE_KEY_REINSTALL = 2;
const uint32_t CHOICE_KEY_UNINSTALL = 3;
const uint32_t CHOICE_LIGHT = 0xFFE0E0E0;
const uint32_t EMBED_INSTALLED_AT = 0;
const uint32_t EMBED_WHAT_TO_DO = 1;
const uint32_t EMBED_RUN = 3;
const uint32_t EMBED_REINSTALL = 4;
const uint32_t EMBED_UNINSTALL = 5;

class InstallChoiceWindow : public DownloadDialog {
public:
    InstallChoiceWindow(const wchar_t* installPath, bool uninstall)
        : DownloadDialog(DlgWindowTitle(), INSTALL_WIDTH, INSTALL_HEIGHT, true) {
        DlgAddBackgroundAndLogo(this, INSTALL_WIDTH, INSTALL_HEIGHT);
        const DlgRect box = {54, 204, 466, 228};
        char path[INSTALL_PATH_CHARS];
        OsStrToAnsi(path, installPath, INSTALL_PATH_CHARS);
        AddControls(
            {MemNewObject<DlgFillControl>(__FILE__, __LINE__, 0u, box, 0xFF949088u),
             MemNewObject<DlgFrameControl>(__FILE__, __LINE__, 0u, box, 0xFF404040u),
             MemNewObject<DlgImageControl>(__FILE__, __LINE__, 0u, DlgRect{61, 208, 77, 224}, DlgArtFolder(), false),
             MemNewObject<DlgTextControl>(__FILE__, __LINE__, 0u, DlgRect{81, 208, 464, 226}, INSTALL_BLACK, 0u, path),
             NewText({54, 180, 502, 204}, EMBED_INSTALLED_AT)});
        // With the uninstall option the question takes the place of running the installed copy.
        if (uninstall) {
            // Rows are 24 high. The row at 264 holds the question here and the run link otherwise,
            // so the two links at 288 and 312 keep their places.
            AddControls({NewText({54, 264, 502, 288}, EMBED_WHAT_TO_DO)});
        } else {
            AddControls({NewText({54, 240, 502, 264}, EMBED_WHAT_TO_DO), NewLink(CHOICE_KEY_RUN, 264, EMBED_RUN)});
        }
        AddControls(
            {NewLink(CHOICE_KEY_REINSTALL, 288, EMBED_REINSTALL), NewLink(CHOICE_KEY_UNINSTALL, 312, EMBED_UNINSTALL)});
    }

    void OnCommand(uint32_t key) override {
        switch (key) {
        case CHOICE_KEY_RUN:
            m_result = DOWNLOAD_INSTALL_RUN_INSTALLED;
            return;
        case CHOICE_KEY_REINSTALL:
            m_result = DOWNLOAD_INSTALL_CONTINUE;
            return;
        case CHOICE_KEY_UNINSTALL:
            m_result = DOWNLOAD_INSTALL_UNINSTALL;
            return;
        default:
            return;
        }
    }

    // Negative until a link is pressed; InstallDialogRun loops on the sign, so the
    // DOWNLOAD_INSTALL_ values stored here must fit a non-negative int32_t.
    int32_t m_result = -1;

private:
    static DialogControl* NewText(const DlgRect& rect, uint32_t embed) {
        return MemNewObject<DlgTextControl>(__FILE__, __LINE__, 0u, rect, INSTALL_DARK, DLG_TEXT_MEDIUM,
                                            ConstTextEmbGet(embed));
    }
    static DialogControl* NewLink(uint32_t key, int32_t top, uint32_t embed) {
        return MemNewObject<DlgLinkButton>(__FILE__, __LINE__, key, DlgRect{54, top, 502, top + 24}, INSTALL_DARK,
                                           CHOICE_LIGHT, DLG_TEXT_MEDIUM, 0u, ConstTextEmbGet(embed));
    }
};

}  // namespace

StartupWindow* DownloadNewInstallWindow(const FcProgress& start, wchar_t* installFolder) {
    return MemNewObject<InstallWindow>(__FILE__, __LINE__, start, installFolder);
}

// Turns elapsed time into a bar value that climbs more and more slowly and stops at
// DN_PROGRESS_WHOLE. Each unit costs about 1/1024 more than the one before: in whole numbers the
// step runs 4000, 4003, 4006 and so on, and from 4096 it grows by 4.
uint32_t IInstallConnectingValue(uint32_t elapsedMs) {
    // The products in 64 bits: in 32 they wrapped after 17.5 minutes and the full bar fell back.
    if (uint64_t(elapsedMs) * DN_PROGRESS_WHOLE < CONNECT_STEP_START)
        return 0;
    uint32_t remaining = elapsedMs;
    uint32_t step = CONNECT_STEP_START;
    uint32_t value = 0;
    do {
        // Cannot go below zero: both the test at the top and the loop condition make sure that
        // remaining times DN_PROGRESS_WHOLE is at least step.
        remaining -= step / DN_PROGRESS_WHOLE;
        step += step / 1024;
        ++value;
    } while (value != DN_PROGRESS_WHOLE && uint64_t(remaining) * DN_PROGRESS_WHOLE / step != 0);
    return value;
}

uint32_t InstallDialogRun(const wchar_t* installPath, bool uninstall) {
    InstallChoiceWindow window(installPath, uninstall);
    while (window.m_result < 0) {
        // The pump waits for messages, so no sleep is needed. False means the window was closed
        // without a choice.
        if (!OsWindowPumpMessages(true))
            return DOWNLOAD_INSTALL_QUIT;
    }
    return uint32_t(window.m_result);
}

bool DownloadTestInstallChoosing() {
    return s_choosing;
}
