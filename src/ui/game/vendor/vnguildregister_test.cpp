// The guild registration page: a member is told of their guild until they leave it; the form
// allows registering once a valid name and tag are typed and the price is carried; the game server
// reads the registration's price, name and tag.
#include "ui/game/vendor/vnguildregister.h"

#include "engine/controls/ctledit.h"
#include "ui/game/vendor/vnguild_test.h"
#include "ui/game/vendor/vntransacterror.h"
#include "ui/game/vendor/vnwire_test.h"
#include "ui/uinamecreator.h"

namespace {

const uint32_t REGISTER_PRICE = 100;

class VnGuildRegisterTest : public VnGuildTest {
protected:
    uint32_t OfferRegistration() { return Offer(CHAR_TRANSACTION_GUILD_REGISTER, REGISTER_PRICE); }
    static uint32_t Entry(uint32_t page) {
        const uint32_t view = FrameGetChild(page, VN_GUILD_REGISTER_CHILD_ENTRY);
        return view ? CtlViewGetPageFrame(view) : 0;
    }
    static void Type(uint32_t page, uint32_t entry, const wchar_t* text) {
        const uint32_t edit = FrameGetChild(FrameGetChild(Entry(page), entry), UI_NAME_CREATOR_CHILD_EDIT);
        CtlEditSetText(edit, text);
        FrameNotify(edit, CTLEDIT_NOTIFY_CHANGED, 0, nullptr);
    }
    static uint32_t Register(uint32_t page) { return FrameGetChild(page, VN_GUILD_REGISTER_CHILD_REGISTER); }
    static bool IsForm(uint32_t page) {
        return Entry(page) && Register(page) && FrameGetChild(page, VN_GUILD_REGISTER_CHILD_PRICE) &&
               !FrameGetChild(page, VN_GUILD_REGISTER_CHILD_MEMBER_TEXT);
    }
};

}  // namespace

// A member sees their guild's name; leaving the guild turns the page into the form, once; a
// guild message while still a member keeps the text.
TEST_F(VnGuildRegisterTest, AMemberWhoLeavesTheGuildGetsTheForm) {
    JoinGuild(3);
    const uint32_t page = OfferRegistration();
    EXPECT_FALSE(IsForm(page));
    EXPECT_EQ(Text(FrameGetChild(page, VN_GUILD_REGISTER_CHILD_MEMBER_TEXT)),
              std::wstring(TextEncodeArgs(1032, TEXT_PARAM_STR1, L"Own Guild", TEXT_PARAM_END)));
    FrameBroadcast(UI_MSG_GUILD_CHANGED, nullptr, 0);
    EXPECT_FALSE(IsForm(page));
    LeaveGuild();
    EXPECT_TRUE(IsForm(page));
    EXPECT_FALSE(FrameIsEnabled(Register(page)));
    LeaveGuild();
    EXPECT_TRUE(IsForm(page));
    // Cancel closes the window.
    CtlBtnPress(FrameGetChild(page, VN_GUILD_REGISTER_CHILD_CANCEL));
    EXPECT_FALSE(FrameIsValid(m_window));
}

// The button is on exactly with a valid name and tag, the price carried and no guild.
TEST_F(VnGuildRegisterTest, TheButtonNeedsAValidNameAndTagAndThePrice) {
    const uint32_t page = OfferRegistration();
    ASSERT_TRUE(IsForm(page));
    const struct {
        const wchar_t* name;
        const wchar_t* tag;
        uint32_t gold;
        bool enabled;
    } cases[] = {{L"Mira Tand", L"ABC", REGISTER_PRICE, true},   {L"Mira Tand", L"ABC", REGISTER_PRICE - 1, false},
                 {L"Mira Tand", L"", REGISTER_PRICE, false},     {L"", L"ABC", REGISTER_PRICE, false},
                 {L"Mira Tand", L"ABC", 0xFFFFFFF, true}};
    for (const auto& c : cases) {
        InvTestSetGold(c.gold, 0);
        Type(page, VN_GUILD_REGISTER_ENTRY_CHILD_NAME, c.name);
        Type(page, VN_GUILD_REGISTER_ENTRY_CHILD_TAG, c.tag);
        EXPECT_EQ(FrameIsEnabled(Register(page)), c.enabled) << VnGuildTestNarrow(c.name) << " " << c.gold;
    }
}

// The registration carries price, name and tag once; a taken name is named in the refusal, other
// refusals show their text; success closes the window.
TEST_F(VnGuildRegisterTest, TheRegistrationIsSentOnceAndItsAnswerShown) {
    const uint32_t page = OfferRegistration();
    Type(page, VN_GUILD_REGISTER_ENTRY_CHILD_NAME, L"Mira Tand");
    Type(page, VN_GUILD_REGISTER_ENTRY_CHILD_TAG, L"ABC");
    CtlBtnPress(Register(page));
    EXPECT_FALSE(FrameIsEnabled(Register(page)));
    FrameSendMessage(Register(page), CTLBTN_MSG_PRESS, nullptr, nullptr);
    EXPECT_EQ(VnGuildTestRequests(), std::vector<std::string>{"52 [100] Mira Tand ABC"});

    const uint32_t TAKEN = 14, OTHER = 3;
    Answer(UI_MSG_VENDOR_TRANSACT_FAILED, CHAR_TRANSACTION_GUILD_REGISTER, TAKEN);
    EXPECT_EQ(DialogText(FrameGetChild(page, VN_GUILD_REGISTER_CHILD_ERROR)),
              std::wstring(TextEncodeArgs(VnGetTransactErrorText(CHAR_TRANSACTION_GUILD_REGISTER, TAKEN),
                                          TEXT_PARAM_STR1, L"Mira Tand", TEXT_PARAM_END)));
    EXPECT_TRUE(FrameIsEnabled(Register(page)));
    CtlBtnPress(Register(page));
    Answer(UI_MSG_VENDOR_TRANSACT_FAILED, CHAR_TRANSACTION_GUILD_REGISTER, OTHER);
    EXPECT_EQ(DialogText(FrameGetChild(page, VN_GUILD_REGISTER_CHILD_ERROR)),
              std::wstring(TextEncode(VnGetTransactErrorText(CHAR_TRANSACTION_GUILD_REGISTER, OTHER))));
    CtlBtnPress(Register(page));
    Answer(UI_MSG_VENDOR_TRANSACT_DONE, CHAR_TRANSACTION_CRAFT, 0);
    EXPECT_TRUE(FrameIsValid(m_window));
    Answer(UI_MSG_VENDOR_TRANSACT_DONE, CHAR_TRANSACTION_GUILD_REGISTER, 0);
    EXPECT_FALSE(FrameIsValid(m_window));
    EXPECT_EQ(VnGuildTestRequests().size(), 3u);
}

// The own guild arriving while the form shows closes the window.
TEST_F(VnGuildRegisterTest, TheOwnGuildArrivingClosesTheForm) {
    OfferRegistration();
    JoinGuild(0);
    EXPECT_FALSE(FrameIsValid(m_window));
}

namespace {

// The form filled in and sent.
class VnGuildRegisterWire : public VnWireWorld<VnGuildRegisterTest> {
public:
    void Act() override {
        const uint32_t page = OfferRegistration();
        Type(page, VN_GUILD_REGISTER_ENTRY_CHILD_NAME, L"Mira Tand");
        Type(page, VN_GUILD_REGISTER_ENTRY_CHILD_TAG, L"ABC");
        CtlBtnPress(Register(page));
    }
};

}  // namespace

TEST(VnGuildRegisterWireTest, TheRegistrationReachesTheServer) {
    VnWireExpect<VnGuildRegisterWire>(52, 52, "52 [" + std::to_string(REGISTER_PRICE) + ", 'Mira Tand', 'ABC']|");
}
