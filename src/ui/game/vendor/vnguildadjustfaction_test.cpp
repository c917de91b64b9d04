// The faction contribution page: where the player stands with the faction, and a contribution
// allowed only once the player typed their own name, one at a time, as the game server reads it.
#include "ui/game/vendor/vnguildadjustfaction.h"

#include "client/mission/missioncliint.h"
#include "engine/controls/ctledit.h"
#include "engine/frame/frameint.h"
#include "engine/frame/frtext.h"
#include "testkit/logcapture.h"
#include "ui/game/vendor/vnguild_test.h"
#include "ui/game/vendor/vntransacterror.h"
#include "ui/game/vendor/vnwire_test.h"

namespace {

const uint32_t PLAYER = 44;
const uint32_t STAT_FACTION_0 = 1, STAT_FACTION_1 = 3;

class VnGuildAdjustFactionTest : public VnGuildTest {
protected:
    void SetUp() override {
        VnGuildTest::SetUp();
        IMissionCliGetContext()->playerId = PLAYER;
        SetName(L"Kest Avar");
    }
    void TearDown() override {
        IMissionCliGetContext()->playerId = 0;
        CharCliPlayerRemove(PLAYER);
        SetPoints(0, 0);
        VnGuildTest::TearDown();
    }
    void SetName(const std::wstring& name) {
        m_playerName = name;
        CharCliPlayerSetNames(PLAYER, name.c_str());
    }
    static void SetPoints(uint32_t faction0, uint32_t faction1) {
        uint32_t values[CHAR_STATS];
        for (uint32_t i = 0; i < CHAR_STATS; ++i)
            values[i] = CharCliGetStat(i);
        values[STAT_FACTION_0] = faction0;
        values[STAT_FACTION_1] = faction1;
        CharCliStatSetAll(values);
        FrameBroadcast(UI_MSG_CHAR_STAT_CHANGED, nullptr, STAT_FACTION_0);
    }
    // The page has the player's name decoded for its texts; the text system answers it here.
    uint32_t OfferFaction(uint32_t faction) {
        const uint32_t page = Offer(CHAR_TRANSACTION_GUILD_ADJUST_FACTION, 0, {faction, 0});
        FrameMsgTextDecoded decoded = {0, m_playerName.c_str()};
        IFrameSend(IFrameGet(page), FRAME_MSG_TEXT_DECODED, &decoded, nullptr);
        return page;
    }
    std::wstring m_playerName;

    static uint32_t Child(uint32_t page, uint32_t code) { return FrameGetChild(page, code); }
    static uint32_t Contribute(uint32_t page) { return Child(page, VN_GUILD_ADJUST_FACTION_CHILD_CONTRIBUTE); }
    static void Type(uint32_t page, const wchar_t* text) {
        const uint32_t edit = FrameGetChild(Child(page, VN_GUILD_ADJUST_FACTION_CHILD_CONFIRM),
                                            VN_GUILD_ADJUST_FACTION_CONFIRM_CHILD_EDIT);
        CtlEditSetText(edit, text);
        FrameNotify(edit, CTLEDIT_NOTIFY_CHANGED, 0, nullptr);
    }
};

}  // namespace

// The explanation by leaning, guild, alliance faction and points, for both factions.
TEST_F(VnGuildAdjustFactionTest, TheExplanationFollowsWhereThePlayerStands) {
    const uint32_t NONE = GUILD_FACTION_NONE;
    const struct {
        uint32_t faction;
        VnGuildFactionStanding standing;
        TextId text;
        bool heading, contribute;
    } cases[] = {
        {0, {1, true, 0, 9000}, 1013, false, false},  {1, {0, true, 1, 9000}, 31191, false, false},
        {0, {NONE, true, 0, 5000}, 1011, true, true}, {1, {1, true, 1, 5000}, 31190, true, true},
        {0, {0, true, 0, 4999}, 1016, true, false},   {1, {NONE, true, 1, 2500}, 31194, true, false},
        {0, {NONE, true, 0, 2499}, 1014, true, false}, {1, {1, true, 1, 0}, 31192, true, false},
        {0, {NONE, true, 1, 9000}, 1015, false, false}, {1, {1, true, NONE, 9000}, 31193, false, false},
        {0, {NONE, false, NONE, 9000}, 1017, false, false}, {1, {1, false, 1, 9000}, 31195, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(VnGuildFactionExplanation(c.faction, c.standing), c.text) << c.text;
        EXPECT_EQ(VnGuildFactionShowsHeading(c.faction, c.standing), c.heading) << c.text;
        EXPECT_EQ(VnGuildFactionMayContribute(c.faction, c.standing), c.contribute) << c.text;
    }
    EXPECT_EQ(VnGuildFactionGetLook(2), nullptr);
    EXPECT_EQ(VnGuildFactionGetLook(0xFFFFFFFF), nullptr);
}

// With 4999 points no button shows; with 5000 it shows, on only after the player's own name is
// typed exactly (the bracketed suffix left out); it sends 5000 points of the page's faction once.
TEST_F(VnGuildAdjustFactionTest, AContributionNeedsThePointsAndTheOwnName) {
    SetName(L"Kest Avar (2)");
    JoinGuild(1, 1);
    SetPoints(100, 4999);
    const uint32_t page = OfferFaction(1);
    const uint32_t explanation = Child(page, VN_GUILD_ADJUST_FACTION_CHILD_EXPLANATION);
    EXPECT_FALSE(FrameIsShown(Contribute(page)));
    EXPECT_TRUE(FrameIsShown(Child(page, VN_GUILD_ADJUST_FACTION_CHILD_HEADING)));
    EXPECT_EQ(MlText(explanation),
              std::wstring(TextEncodeArgs(31194, TEXT_PARAM_NUM1, 900, TEXT_PARAM_NUM2, 4999, TEXT_PARAM_NUM3, 5000,
                                          TEXT_PARAM_STR1, L"Kest Avar", TEXT_PARAM_STR2, L"Own Guild", TEXT_PARAM_END)));
    SetPoints(100, 5000);
    EXPECT_TRUE(FrameIsShown(Contribute(page)));
    EXPECT_FALSE(FrameIsEnabled(Contribute(page)));
    for (const wchar_t* wrong : {L"Kest Ava", L"Kest Avas", L"Kest Avar (2)"}) {
        Type(page, wrong);
        EXPECT_FALSE(FrameIsEnabled(Contribute(page))) << VnGuildTestNarrow(wrong);
    }
    Type(page, L"Kest Avar");
    EXPECT_TRUE(FrameIsEnabled(Contribute(page)));
    CtlBtnPress(Contribute(page));
    EXPECT_FALSE(FrameIsEnabled(Contribute(page)));
    FrameSendMessage(Contribute(page), CTLBTN_MSG_PRESS, nullptr, nullptr);
    EXPECT_EQ(VnGuildTestRequests(), std::vector<std::string>{"51 [0 1 5000]"});

    Answer(UI_MSG_VENDOR_TRANSACT_FAILED, CHAR_TRANSACTION_GUILD_ADJUST_FACTION, 2);
    EXPECT_EQ(DialogText(Child(page, VN_GUILD_ADJUST_FACTION_CHILD_ERROR)),
              std::wstring(TextEncode(VnGetTransactErrorText(CHAR_TRANSACTION_GUILD_ADJUST_FACTION, 2))));
    EXPECT_TRUE(FrameIsEnabled(Contribute(page)));
    CtlBtnPress(Contribute(page));
    Answer(UI_MSG_VENDOR_TRANSACT_DONE, CHAR_TRANSACTION_GUILD_ADJUST_FACTION, 0);
    EXPECT_TRUE(FrameIsValid(page));
    EXPECT_TRUE(FrameIsEnabled(Contribute(page)));
    EXPECT_EQ(VnGuildTestRequests().size(), 2u);
    // The points spent, the button goes.
    SetPoints(100, 0);
    EXPECT_FALSE(FrameIsShown(Contribute(page)));
}

// Equal points lean nowhere; leaving the guild takes the heading and the button away.
TEST_F(VnGuildAdjustFactionTest, EqualPointsLeanNowhereAndLeavingTheGuildEndsIt) {
    JoinGuild(1, 0);
    SetPoints(6000, 6000);
    const uint32_t page = OfferFaction(0);
    EXPECT_TRUE(FrameIsShown(Contribute(page)));
    EXPECT_TRUE(FrameIsShown(Child(page, VN_GUILD_ADJUST_FACTION_CHILD_HEADING)));
    SetPoints(6000, 6001);
    EXPECT_FALSE(FrameIsShown(Contribute(page)));
    SetPoints(6000, 6000);
    LeaveGuild();
    EXPECT_FALSE(FrameIsShown(Contribute(page)));
    EXPECT_FALSE(FrameIsShown(Child(page, VN_GUILD_ADJUST_FACTION_CHILD_HEADING)));
}

// A faction the server names beyond 0 and 1 counts as none: logged, nothing to contribute.
TEST_F(VnGuildAdjustFactionTest, AFactionBeyondTheTwoCountsAsNone) {
    JoinGuild(1, 1);
    SetPoints(0, 9000);
    for (uint32_t faction : {2u, 4u, 0xFFFFFFFFu}) {
        CTestLogCapture log;
        const uint32_t page = OfferFaction(faction);
        EXPECT_TRUE(log.Has(L"VnGuildAdjustFaction: faction " + std::to_wstring(faction) + L" is none"));
        Type(page, L"Kest Avar");
        EXPECT_FALSE(FrameIsShown(Contribute(page)));
        EXPECT_FALSE(FrameIsShown(Child(page, VN_GUILD_ADJUST_FACTION_CHILD_HEADING)));
        FrameSendMessage(Contribute(page), CTLBTN_MSG_PRESS, nullptr, nullptr);
    }
    EXPECT_TRUE(VnGuildTestRequests().empty());
}

namespace {

// For each faction, a member of a guild that sides with it, holding the points of the case,
// types their own name and contributes.
const struct { uint32_t faction, points0, points1; } FACTION_WIRE_CASES[] = {{0, 6000, 6000}, {1, 100, 5000}};

class VnGuildAdjustFactionWire : public VnWireWorld<VnGuildAdjustFactionTest> {
public:
    void Act() override {
        for (const auto& c : FACTION_WIRE_CASES) {
            JoinGuild(1, c.faction);
            SetPoints(c.points0, c.points1);
            const uint32_t page = OfferFaction(c.faction);
            Type(page, L"Kest Avar");
            CtlBtnPress(Contribute(page));
        }
    }
};

}  // namespace

// Each contribution gives 5000 points to the page's faction.
TEST(VnGuildAdjustFactionWireTest, TheContributionReachesTheServer) {
    std::string trace;
    for (const auto& c : FACTION_WIRE_CASES)
        trace += "51 [0, " + std::to_string(c.faction) + ", 5000]|";
    VnWireExpect<VnGuildAdjustFactionWire>(51, 51, trace);
}
