/*
 * These tests drive the account edit wizard and the address page as live frames: each test creates
 * one under a bare parent frame, sends its children notifications by hand, and then looks at the
 * child frames that exist, are shown or are enabled. The parent's procedure records what reaches
 * it in file-level vectors, which outlive a test and so must be emptied before their contents
 * count. No login server answers: the tests hand the wizard replies they have built themselves.
 * Children are addressed by their numeric codes, so a renumbered child breaks the tests.
 */
#include "ui/account/actwizard.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/rtl/array.h"
#include "base/rtl/url.h"
#include "engine/const/constmisc.h"
#include "engine/controls/ctldroplist.h"
#include "engine/controls/ctledit.h"
#include "engine/controls/ctltext.h"
#include "engine/frame/frameint.h"
#include "engine/net/gamelib/gc.h"
#include "engine/text/text.h"
#include "testkit/peer.h"
#include "ui/account/acteditint.h"
#include "ui/uiapi.h"
#include "ui/uiart.h"

namespace {

std::vector<uint32_t> s_editNotes;
std::vector<std::string> s_editUrls;

// Records notifications from id 6 up and address-open messages, and passes everything else to the
// default procedure. Recorded messages are answered with 0 and go no further, so no address is
// really opened by this frame.
uint32_t EditParentProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId == FRAME_MSG_NOTIFY && static_cast<const FrameNotifyRecord*>(data)->notifyId >= 6) {
        s_editNotes.push_back(static_cast<const FrameNotifyRecord*>(data)->notifyId);
        return 0;
    }
    if (hdr->msgId == UI_MSG_OPEN_URL) {
        s_editUrls.push_back(static_cast<const char*>(data));
        return 0;
    }
    return FrameDefProc(hdr, data, result);
}

std::wstring EditCodedText(uint32_t frame) {
    TArray<wchar_t> text;
    CtlTextGetCodedText(frame, &text);
    // An empty array becomes an empty string without its pointer being read.
    return text.Count() ? std::wstring(text.Ptr()) : std::wstring();
}

// The expected address is built by the same URL call at run time, so the tests hold no literal
// address.
std::string AccountSite() {
    char url[256];
    UrlGet(17, sizeof(url), url);
    return url;
}

// A child that does not exist has frame id 0 and counts as not shown, so a false result covers
// both a missing and a hidden frame.
bool Shown(uint32_t frame) {
    return frame && FrameIsShown(frame);
}

class ActEditTest : public ::testing::Test {
protected:
    void SetUp() override {
        s_editNotes.clear();
        s_editUrls.clear();
        m_parent = FrameCreate(0, 0, 0, EditParentProc, nullptr, nullptr);
        // Notifications come up from the child, but the open-address message is one the parent
        // must subscribe to; without this s_editUrls would stay empty.
        FrameSubscribe(m_parent, UI_MSG_OPEN_URL);
        // A password reset goes to a login server that is not there; its reply is sent here.
        GcSetAuthServer((L"127.0.0.1:" + std::to_wstring(TestClosedPort())).c_str());
    }
    void TearDown() override { FrameDestroy(m_parent); }

    // The wizard has code 2 under the parent. A test that opens a second one destroys the first
    // before that.
    void Open(uint32_t style) { m_wizard = FrameCreate(m_parent, style, 2, ActEditProc, nullptr, nullptr); }
    uint32_t Child(uint32_t code) { return FrameGetChild(m_wizard, code); }
    // Sends the child's click notification directly, without any mouse input or a check that the
    // button is enabled.
    void Click(uint32_t code) { FrameNotify(Child(code), 6, 0, nullptr); }
    std::wstring Title() { return EditCodedText(Child(13)); }
    // The default of 132 bytes is the whole record: 4 for the error and 64 characters of 2 bytes
    // each. A smaller count makes the record look cut short. The text must not be empty, since its
    // length is the divisor below.
    void ResetReply(uint32_t error, const wchar_t* text, uint32_t bytes = 132) {
        struct {
            uint32_t error;
            wchar_t text[64];
        } reply = {error, {}};
        for (uint32_t i = 0; i < 64; ++i)
            reply.text[i] = text[i % std::wcslen(text)];  // the whole field, no terminator
        FrameMsgApp app = {0, GC_EVENT_PASSWORD_RESET, bytes, &reply};
        IFrameSend(IFrameGet(m_wizard), FRAME_MSG_APP, &app, nullptr);
    }
    void RequestReset() {
        uint32_t edit = FrameGetChild(Child(16), 2);
        // A failed ASSERT leaves only this helper; the calling test goes on.
        ASSERT_TRUE(edit);
        CtlEditSetText(edit, L"pilot@example.org");
        Click(12);
    }

    uint32_t m_parent = 0;
    uint32_t m_wizard = 0;
};

// The word `frame` gives the panel art class, or -1 when it has not got the class.
int64_t PanelArtWord(uint32_t frame) {
    const TArray<FrameClass>& classes = IFrameGet(frame)->msg.classes;
    for (uint32_t i = 0; i < classes.Count(); ++i) {
        // Masking off the top bit leaves a value of 0 or more, so -1 can only mean that the class
        // was not found.
        if (classes[i].proc == UiArtPanelProc)
            return classes[i].flags & 0x7FFFFFFF;  // the toolkit's own top bit aside
    }
    return -1;
}

// The type page's explanation and the notice pages carry the panel art with their own words.
TEST_F(ActEditTest, ThePanelsGiveThePanelArtTheirWords) {
    // The words are written as literals, so a change to the constants in acteditint.h shows up
    // here.
    const struct {
        uint32_t style;
        uint32_t code;
        int64_t word;
    } cases[] = {{0, 17, 8}, {0x2000, 16, 9}};
    for (const auto& c : cases) {
        Open(c.style);
        ASSERT_TRUE(Child(c.code)) << c.code;
        EXPECT_EQ(PanelArtWord(Child(c.code)), c.word) << c.code;
        FrameDestroy(m_wizard);
    }
}

// An account type without a page of its own gets the general type page; "Next" waits for a choice
// and then sends the player to the account web site, the wizard staying open.
TEST_F(ActEditTest, TheTypePageSendsTheChoiceToTheAccountSite) {
    Open(0);
    EXPECT_EQ(Title(), std::wstring(TextEncode(149)));
    for (uint32_t code : {18u, 20u, 21u, 17u, 23u, 7u})
        EXPECT_TRUE(Shown(Child(code))) << code;
    EXPECT_FALSE(Shown(Child(11)));  // no way back from the first page
    EXPECT_FALSE(FrameIsEnabled(Child(10)));
    // Nothing has been chosen yet, so even a click notification sent straight to the disabled
    // button must not open an address.
    Click(10);
    EXPECT_TRUE(s_editUrls.empty());
    for (uint32_t button : {18u, 20u, 21u}) {
        // Emptied for each button, so the comparison below demands exactly one address per choice.
        s_editUrls.clear();
        Click(button);
        EXPECT_TRUE(FrameIsEnabled(Child(10))) << button;
        Click(10);
        EXPECT_EQ(s_editUrls, std::vector<std::string>{AccountSite()}) << button;
        EXPECT_EQ(Title(), std::wstring(TextEncode(149)));
    }
    EXPECT_TRUE(s_editNotes.empty());
}

TEST_F(ActEditTest, CancelClosesTheWizard) {
    Open(0);
    Click(7);
    // Comparing the whole vector also proves that the wizard reports its closing just once.
    EXPECT_EQ(s_editNotes, std::vector<uint32_t>{ACT_WIZARD_NOTIFY_CLOSED});
}

TEST_F(ActEditTest, APasswordResetWaitsForTheServerAndShowsItsAnswer) {
    Open(ACT_EDIT_STYLE_PASSWORD_RESET);
    EXPECT_EQ(Title(), std::wstring(TextEncode(339)));
    EXPECT_TRUE(Shown(Child(12)));
    EXPECT_FALSE(Shown(Child(18)));
    RequestReset();
    // Child 34 exists only while the answer is awaited, and the request button stays disabled for
    // as long.
    EXPECT_TRUE(Child(34));
    EXPECT_FALSE(FrameIsEnabled(Child(12)));
    // Two bytes do not even cover the error word, so the wizard must ignore the reply and keep
    // waiting.
    ResetReply(0, L"pilot@example.org", 2);  // too short to read
    EXPECT_TRUE(Child(34));
    ResetReply(0, L"pilot@example.org");
    EXPECT_FALSE(Child(34));
    EXPECT_TRUE(FrameIsEnabled(Child(12)));
    ASSERT_TRUE(Child(29));
    FrameNotify(Child(29), 6, 0, nullptr);
    EXPECT_EQ(s_editNotes, std::vector<uint32_t>{ACT_WIZARD_NOTIFY_CLOSED});
}

TEST_F(ActEditTest, APasswordResetRefusedOrMovedToTheSite) {
    Open(ACT_EDIT_STYLE_PASSWORD_RESET);
    RequestReset();
    ResetReply(57, L"x");
    ASSERT_TRUE(Child(28));
    // Dismissing the refusal removes its dialog and leaves the wizard open, ready for the second
    // request made below.
    FrameNotify(Child(28), 6, 0, nullptr);
    EXPECT_FALSE(Child(28));
    EXPECT_TRUE(FrameIsEnabled(Child(12)));

    // 84: the reset is made on the account web site, opened at once.
    RequestReset();
    ResetReply(84, L"x");
    EXPECT_EQ(s_editUrls, std::vector<std::string>{AccountSite()});
    EXPECT_TRUE(Shown(Child(10)));
    EXPECT_TRUE(FrameIsEnabled(Child(10)));
    EXPECT_FALSE(Shown(Child(12)));
    EXPECT_TRUE(s_editNotes.empty());
}

std::vector<uint32_t> s_addressNotes;

uint32_t AddressParentProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId == FRAME_MSG_NOTIFY && static_cast<const FrameNotifyRecord*>(data)->notifyId >= 6) {
        s_addressNotes.push_back(static_cast<const FrameNotifyRecord*>(data)->notifyId);
        return 0;
    }
    return FrameDefProc(hdr, data, result);
}

std::string RegionOf(uint32_t list, uint32_t index) {
    // An item's value is the country index plus one, which keeps 0 free for "no region": value 1
    // stands for country 0.
    uint32_t value = CtlDropListGetItemValue(list, index);
    return value ? ConstCountryGetCode(value - 1) : "__";
}

TEST(ActAddress, TheRegionListStartsWithNoneAndTheFavouredRegions) {
    uint32_t parent = FrameCreate(0, 0, 0, AddressParentProc, nullptr, nullptr);
    uint32_t page = FrameCreate(parent, 0, 2, ActCrAddressProc, nullptr, nullptr);
    uint32_t list = FrameGetChild(page, 14);
    ASSERT_EQ(CtlDropListGetCount(list), CONST_COUNTRIES + 1);
    // After the empty entry the favoured regions follow the order of their English names, not of
    // their codes: Germany (DE) comes before Italy, and Spain (ES) after it.
    const char* const expected[] = {"__", "CA", "FR", "DE", "IT", "ES", "GB", "US"};
    for (uint32_t i = 0; i < 8; ++i)
        EXPECT_EQ(RegionOf(list, i), expected[i]) << i;
    EXPECT_EQ(CtlDropListGetSelection(list), 0u);
    FrameDestroy(parent);
}

// Complete means both names, city and postal code, one address line and a region.
void AddressSet(uint32_t page, uint32_t code, const wchar_t* text) {
    uint32_t edit = FrameGetChild(page, code);
    CtlEditSetText(edit, text);
    // The change notification is sent by hand, as typing would cause it, so that the page checks
    // the address again.
    FrameNotify(edit, CTLEDIT_NOTIFY_CHANGED, 0, nullptr);
}

TEST(ActAddress, TheAddressIsCompleteWithOneLineAndARegion) {
    s_addressNotes.clear();
    uint32_t parent = FrameCreate(0, 0, 0, AddressParentProc, nullptr, nullptr);
    uint32_t page = FrameCreate(parent, 0, 2, ActCrAddressProc, nullptr, nullptr);
    // Every required text field except the address lines, which have codes 6 and 8; either one is
    // enough.
    for (uint32_t code : {1u, 3u, 10u, 12u})
        AddressSet(page, code, L"x");
    EXPECT_EQ(s_addressNotes.back(), ACT_ADDRESS_NOTIFY_INVALID);
    AddressSet(page, 8, L"1 Road");
    EXPECT_EQ(s_addressNotes.back(), ACT_ADDRESS_NOTIFY_INVALID);  // no region yet
    uint32_t list = FrameGetChild(page, 14);
    // Index 3 is "DE" in the list order checked by the test above.
    CtlDropListSetSelection(list, 3);
    FrameNotify(list, CTL_DROPLIST_NOTIFY_SELECTED, 0, nullptr);
    EXPECT_EQ(s_addressNotes.back(), ACT_ADDRESS_NOTIFY_VALID);
    AddressSet(page, 8, L"");
    EXPECT_EQ(s_addressNotes.back(), ACT_ADDRESS_NOTIFY_INVALID);
    AddressSet(page, 6, L"2 Lane");
    EXPECT_EQ(s_addressNotes.back(), ACT_ADDRESS_NOTIFY_VALID);
    AddressSet(page, 12, L"");
    EXPECT_EQ(s_addressNotes.back(), ACT_ADDRESS_NOTIFY_INVALID);
    AddressSet(page, 12, L"12345");
    CtlDropListSetSelection(list, 0);
    FrameNotify(list, CTL_DROPLIST_NOTIFY_SELECTED, 0, nullptr);
    EXPECT_EQ(s_addressNotes.back(), ACT_ADDRESS_NOTIFY_INVALID);  // "__" is no region
    FrameDestroy(parent);
}

}  // namespace
