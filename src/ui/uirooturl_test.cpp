/*
 * Follows an address from the request to the browser or to a refusal, with a recorder in place of
 * the real browser. A root frame built for each test passes the warning box's notifications to the
 * code under test and notes the announcements it subscribes to. Button presses are simulated by
 * sending the box's own notifications. The preference flags are not reset between tests, so each
 * test first sets the flag it depends on.
 */
#include "ui/uiroot.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/pref/pref.h"
#include "engine/controls/ctldlgmsg.h"
#include "ui/uiapi.h"

namespace {

const uint32_t UI_TEST_WARN_GENERIC = 67;
const uint32_t UI_TEST_WARN_WIKI = 68;

// What reached the browser, and what the root announced.
std::vector<std::wstring> s_browsed;
std::vector<std::string> s_urlNews;

bool RecordBrowse(const wchar_t* url) {
    s_browsed.push_back(url);
    return true;
}

// Every notification of the warning box is passed on, including the one sent at its destruction,
// because that is where the box's copy of the address is freed.
uint32_t UrlRootProc(const FrameMsgHdr* hdr, void* data, void* result) {
    switch (hdr->msgId) {
    case FRAME_MSG_NOTIFY: {
        const FrameNotifyRecord& notify = *static_cast<const FrameNotifyRecord*>(data);
        if (notify.childCode == UI_ROOT_CHILD_URL_WARNING)
            UiRootOnUrlWarningNotify(hdr->frameId, notify);
        return 0;
    }
    case UI_MSG_URL_OPENED:
    case UI_MSG_URL_DECLINED:
        // The text is copied into a string at once, since the pointer belongs to the sender and
        // need not outlive the message.
        s_urlNews.push_back((hdr->msgId == UI_MSG_URL_OPENED ? "opened " : "declined ") +
                            std::string(static_cast<const char*>(data)));
        return 0;
    default: return FrameDefProc(hdr, data, result);
    }
}

class UiRootUrlTest : public ::testing::Test {
protected:
    void SetUp() override {
        s_browsed.clear();
        s_urlNews.clear();
        UiRootTestSetBrowser(RecordBrowse);
        m_root = FrameCreate(0, 0, 0, UrlRootProc, nullptr, nullptr);
        FrameSubscribe(m_root, UI_MSG_URL_OPENED);
        FrameSubscribe(m_root, UI_MSG_URL_DECLINED);
    }
    void TearDown() override {
        // Destroying the root also takes down a box that a test left open, while the root's
        // procedure is still there to receive its last notification.
        FrameDestroy(m_root);
        UiRootTestSetBrowser(nullptr);
    }
    uint32_t Box() { return FrameGetChild(m_root, UI_ROOT_CHILD_URL_WARNING); }

    uint32_t m_root = 0;
};

TEST_F(UiRootUrlTest, WithoutWarningsAPageOpensAtOnce) {
    PrefSetFlag(UI_TEST_WARN_GENERIC, 0);
    UiRootOnOpenUrl(m_root, "https://www.example.com/a");
    EXPECT_EQ(s_browsed, std::vector<std::wstring>{L"https://www.example.com/a"});
    EXPECT_EQ(s_urlNews, std::vector<std::string>{"opened https://www.example.com/a"});
    EXPECT_FALSE(Box());
}

// Addresses from server files: nothing reaches the browser, no box asks, the window stays.
TEST_F(UiRootUrlTest, OnlyWebAddressesAreOpened) {
    // With the warning on, an address that slipped through the check would show up as a box, so
    // the last expectation covers that path too.
    PrefSetFlag(UI_TEST_WARN_GENERIC, 1);
    for (const char* url : {"", "file:///c:/windows/notepad.exe", "mailto:x@example.com", "https:"}) {
        UiRootOnOpenUrl(m_root, url);
        // The direct call skips the warning, which proves that launching has its own address
        // check.
        UiRootLaunchUrl(url);
    }
    UiRootLaunchUrl(nullptr);
    EXPECT_TRUE(s_browsed.empty());
    EXPECT_TRUE(s_urlNews.empty());
    EXPECT_FALSE(Box());
}

TEST_F(UiRootUrlTest, AskedOnceTheTickedBoxOpensTheNextDirectly) {
    PrefSetFlag(UI_TEST_WARN_WIKI, 1);
    UiRootOnOpenUrl(m_root, "https://wiki.example.com/Page");
    ASSERT_TRUE(Box());
    EXPECT_TRUE(s_browsed.empty());
    // The tick travels as the message's data pointer itself, with 1 meaning checked, and not as a
    // pointer to a value.
    FrameSendMessage(Box(), DLGMSG_MSG_SET_CHECKED, reinterpret_cast<void*>(1), nullptr);
    FrameNotify(Box(), DLGMSG_NOTIFY_BUTTON_5, 0, nullptr);
    EXPECT_EQ(s_browsed, std::vector<std::wstring>{L"https://wiki.example.com/Page"});
    EXPECT_EQ(PrefGetFlag(UI_TEST_WARN_WIKI), 0u);
    // The press may leave the box standing. It is removed here so that the later check for no box
    // speaks only about the second request.
    if (Box())
        FrameDestroy(Box());
    UiRootOnOpenUrl(m_root, "https://wiki.example.com/Other");
    EXPECT_FALSE(Box());
    // Two pages in all: the first after OK, the second straight away because the warning flag is
    // now 0.
    EXPECT_EQ(s_browsed.size(), 2u);
}

TEST_F(UiRootUrlTest, DecliningOpensNothing) {
    PrefSetFlag(UI_TEST_WARN_GENERIC, 1);
    UiRootOnOpenUrl(m_root, "http://example.com/");
    ASSERT_TRUE(Box());
    FrameNotify(Box(), DLGMSG_NOTIFY_BUTTON_2, 0, nullptr);
    EXPECT_TRUE(s_browsed.empty());
    EXPECT_EQ(s_urlNews, std::vector<std::string>{"declined http://example.com/"});
    // Declining must not count as consent, so the next generic address would ask again.
    EXPECT_EQ(PrefGetFlag(UI_TEST_WARN_GENERIC), 1u);
}

}  // namespace
