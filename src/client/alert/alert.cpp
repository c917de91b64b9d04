/*
 * Shows a message in a native dialog with a link and waits for the player's answer. Both entry
 * points build a window on the stack, fill it with controls and run its message loop, so they
 * block their caller until it ends. The controls' keys come back through OnCommand, which either
 * opens the link or records the answer that ends the loop.
 */
#include "client/alert/alert.h"

#include "base/rtl/mem.h"
#include "base/rtl/url.h"
#include "client/alert/alertctl.h"
#include "engine/const/consttext.h"
#include "engine/gr/grdevice.h"

namespace {

// The background fills below repeat 600 and 200 as plain numbers and must change along with these.
const uint32_t ALERT_WIDTH = 600;
const uint32_t ALERT_HEIGHT = 200;
const uint32_t ALERT_URL_CHARS = 260;
const uint32_t EMBED_TITLE = 52;
const uint32_t EMBED_YES = 53;
const uint32_t EMBED_NO = 54;
const uint32_t EMBED_OK = 55;

const uint32_t KEY_LINK = 1;
const uint32_t KEY_YES = 2;  // also OK
const uint32_t KEY_NO = 3;

const uint32_t BACKGROUND = 0xFFECE9D8;
const uint32_t INK = 0xFF000000;
const uint32_t LINK_COLOUR = 0xFF003399;
const uint32_t LINK_HOT_COLOUR = 0xFFFF3300;

// Null means UrlOpen is used.
void (*s_openUrl)(uint32_t urlId);

class AlertWindow : public NativeDialog {
public:
    explicit AlertWindow(uint32_t urlId)
        : NativeDialog(ConstTextEmbGet(EMBED_TITLE), ALERT_WIDTH, ALERT_HEIGHT, false), m_urlId(urlId) {}

    void OnCommand(uint32_t key) override {
        if (key == KEY_LINK) {
            // The game's full-screen window would cover the browser.
            if (GrDeviceHasDefault())
                OsWindowMinimize(static_cast<HWND>(GrDeviceGetWindow(nullptr)));
            (s_openUrl ? s_openUrl : UrlOpen)(m_urlId);
            // Following the link leaves the dialog open and unanswered.
            return;
        }
        OsWindowClose(this);
        m_closed = true;
        // Only KEY_YES answers true.
        m_answer = key == KEY_YES;
    }

    // Pumps until the player answered or the window is gone; the answer.
    bool Run() {
        // If the pump ends before a button was pressed, the answer is still false, the same as No.
        while (!m_closed && OsWindowPumpMessages(true)) {
        }
        return m_answer;
    }

    // The control receives the address as text, while a click opens it by id through OnCommand.
    DialogControl* NewLink(const DlgRect& rect) const {
        char url[ALERT_URL_CHARS];
        UrlGet(m_urlId, ALERT_URL_CHARS, url);
        return MemNewObject<AlertLink>(__FILE__, __LINE__, KEY_LINK, rect, LINK_COLOUR, LINK_HOT_COLOUR, 0u, url);
    }

private:
    uint32_t m_urlId;
    bool m_closed = false;
    bool m_answer = false;
};

DialogControl* NewText(const DlgRect& rect, const char* text) {
    return MemNewObject<DlgTextControl>(__FILE__, __LINE__, 0u, rect, INK, DLG_TEXT_WRAP, text);
}

DialogControl* NewButton(uint32_t key, const DlgRect& rect, uint32_t flags, uint32_t embed) {
    return AlertNewButton(key, rect, BACKGROUND, INK, flags, ConstTextEmbGet(embed));
}

}  // namespace

void AlertShow(const char* message, uint32_t urlId) {
    AlertWindow window(urlId);
    // The button spans 262 to 338, centred on 300, half the width. The result of Run is dropped,
    // as there is nothing to choose.
    window.AddControls({MemNewObject<DlgFillControl>(__FILE__, __LINE__, 0u, DlgRect{0, 0, 600, 200}, BACKGROUND),
                        NewText({16, 16, 584, 128}, message),
                        NewButton(KEY_YES, {262, 167, 338, 190}, DLG_FLAG_DEFAULT, EMBED_OK),
                        window.NewLink({16, 128, 584, 144})});
    window.Run();
}

bool AlertAsk(const char* message, const char* question, uint32_t urlId) {
    AlertWindow window(urlId);
    // The buttons end at 296 and start at 304, leaving 8 around the centre at 300. Yes carries the
    // default flag.
    window.AddControls({MemNewObject<DlgFillControl>(__FILE__, __LINE__, 0u, DlgRect{0, 0, 600, 200}, BACKGROUND),
                        NewText({16, 16, 584, 96}, message), NewText({16, 128, 584, 144}, question),
                        NewButton(KEY_YES, {220, 167, 296, 190}, DLG_FLAG_DEFAULT, EMBED_YES),
                        NewButton(KEY_NO, {304, 167, 380, 190}, 0, EMBED_NO), window.NewLink({16, 96, 584, 128})});
    return window.Run();
}

void AlertTestSetUrlOpener(void (*open)(uint32_t urlId)) {
    // Stays in force for later alerts until it is called again; null restores UrlOpen.
    s_openUrl = open;
}
