/*
 * Puts up a failure message with one OK button and holds the caller in a message loop until
 * OnCommand sets m_closed or the message pump returns false.
 */
#include "client/download/dnerror.h"

#include "base/os/win32/exe/exe.h"
#include "base/rtl/mem.h"
#include "client/download/dnart.h"
#include "engine/const/consttext.h"

namespace {

const uint32_t ERROR_WIDTH = 512;
const uint32_t ERROR_HEIGHT = 360;
const uint32_t ERROR_KEY_OK = 1;
const uint32_t ERROR_EMBED_OK = 13;
const uint32_t ERROR_SLEEP_MS = 10;

class DownloadErrorWindow : public DownloadDialog {
public:
    explicit DownloadErrorWindow(const char* message)
        : DownloadDialog(DlgWindowTitle(), ERROR_WIDTH, ERROR_HEIGHT, false) {
        DlgAddBackgroundAndLogo(this, ERROR_WIDTH, ERROR_HEIGHT);
        DlgAddFailureBox(this, message, ERROR_KEY_OK, {36, 162, 476, 290}, ConstTextEmbGet(ERROR_EMBED_OK));
    }

    void OnCommand(uint32_t key) override {
        if (key == ERROR_KEY_OK)
            m_closed = true;
    }

    bool m_closed = false;
};

}  // namespace

void DownloadErrorShow(const char* message) {
    DownloadErrorWindow window(message);
    // The pump is told not to wait for messages, so the short sleep on each turn keeps the loop
    // from using a whole processor core.
    while (!window.m_closed && OsWindowPumpMessages(false))
        ExeSleep(ERROR_SLEEP_MS);
}
