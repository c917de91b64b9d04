#include <gtest/gtest.h>

#include <string>

#include "base/rtl/url.h"
#include "engine/controls/ctltextmlctl.h"
#include "engine/frame/frame.h"
#include "ui/account/actlogin.h"
#include "ui/uiapi.h"

namespace {

std::string s_secondaryOpenedUrl;

uint32_t SecondaryUrlListenerProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId == UI_MSG_OPEN_URL) {
        s_secondaryOpenedUrl = static_cast<const char*>(data);
        return 0;
    }
    return FrameDefProc(hdr, data, result);
}

// The dialog's texts are markup: the help link's press opens the account help page.
TEST(ActDlgSecondaryAuth, TheHelpLinkOpensTheAccountHelpPage) {
    uint32_t dialog = FrameCreate(0, 0, 0, ActDlgSecondaryAuthProc, nullptr, nullptr);
    for (uint32_t code : {0u, 1u})
        EXPECT_TRUE(FrameHasClass(FrameGetChild(dialog, code), CtlTextMlProc)) << code;
    uint32_t listener = FrameCreate(0, 0, 0, SecondaryUrlListenerProc, nullptr, nullptr);
    FrameSubscribe(listener, UI_MSG_OPEN_URL);
    s_secondaryOpenedUrl.clear();
    // What the markup text tells of a press on its first link.
    FrameNotify(FrameGetChild(dialog, 1), CTLTEXTML_NOTIFY_ANCHOR, 1, nullptr);
    char help[256];
    UrlGet(10, sizeof(help), help);
    EXPECT_EQ(s_secondaryOpenedUrl, help);
    FrameDestroy(listener);
    FrameDestroy(dialog);
}

}  // namespace
