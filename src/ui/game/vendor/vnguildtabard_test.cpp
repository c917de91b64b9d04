// The guild tabard page: a player without a guild is told so; an officer designs with the three
// pickers and buys a design the guild does not wear yet, which the game server reads; a tabard out
// of range counts as none.
#include "ui/game/vendor/vnguildtabard.h"

#include <set>

#include "base/rtl/random.h"
#include "engine/const/constmisc.h"
#include "engine/controls/ctlframelist.h"
#include "testkit/logcapture.h"
#include "ui/game/vendor/vnguild_test.h"
#include "ui/game/vendor/vntransacterror.h"
#include "ui/game/vendor/vnwire_test.h"

namespace {

const uint32_t TABARD_PRICE = 500;
const std::array<uint32_t, 7> WORN = {0x12, 0x34, 0x56, 2, 7, 9, 77};

class VnGuildTabardTest : public VnGuildDrawnTest {
protected:
    void SetUp() override {
        VnGuildDrawnTest::SetUp();
        RandomSeed(7, 9);
    }
    uint32_t OfferTabard() { return Offer(CHAR_TRANSACTION_GUILD_TABARD, TABARD_PRICE); }
    static uint32_t Accept(uint32_t page) { return FrameGetChild(page, VN_GUILD_TABARD_CHILD_ACCEPT); }
    static bool IsDesigner(uint32_t page) {
        return FrameGetChild(page, VN_GUILD_TABARD_CHILD_COLOR) && Accept(page) &&
               FrameGetChild(page, VN_GUILD_TABARD_CHILD_DOLL);
    }
    static void PressPattern(uint32_t page, uint32_t button) {
        CtlBtnPress(FrameGetChild(FrameGetChild(page, VN_GUILD_TABARD_CHILD_PATTERN), button));
    }
    // The design as the pickers hold it.
    static std::array<uint32_t, 7> Design(uint32_t page) {
        GuildCliEmblem tabard = {};
        for (uint32_t picker : {VN_GUILD_TABARD_CHILD_COLOR, VN_GUILD_TABARD_CHILD_PATTERN, VN_GUILD_TABARD_CHILD_EMBLEM})
            FrameSendMessage(FrameGetChild(page, picker), VN_GUILD_TABARD_PICKER_MSG_WRITE, nullptr, &tabard);
        std::array<uint32_t, 7> words;
        std::copy(std::begin(tabard.words), std::end(tabard.words), words.begin());
        return words;
    }
};

std::string Line(uint32_t price, const std::array<uint32_t, 7>& tabard) {
    std::string line = "54 [" + std::to_string(price);
    for (uint32_t word : tabard)
        line += " " + std::to_string(word);
    return line + "]";
}

}  // namespace

// "BtnLeft" from pattern 0 variation 0 gives 8/31, "BtnRight" back; the large ones step patterns.
TEST_F(VnGuildTabardTest, ThePatternButtonsStepAndWrap) {
    const uint32_t LL = VN_GUILD_TABARD_PATTERN_CHILD_LEFT_LARGE, L = VN_GUILD_TABARD_PATTERN_CHILD_LEFT,
                   R = VN_GUILD_TABARD_PATTERN_CHILD_RIGHT, RL = VN_GUILD_TABARD_PATTERN_CHILD_RIGHT_LARGE;
    const struct {
        uint32_t button, pattern, variation, newPattern, newVariation;
    } cases[] = {{L, 0, 0, 8, 31},  {R, 8, 31, 0, 0}, {L, 3, 5, 3, 4},  {R, 3, 5, 3, 6},  {R, 2, 31, 3, 0},
                 {L, 2, 0, 1, 31},  {LL, 0, 7, 8, 7}, {LL, 5, 0, 4, 0}, {RL, 8, 7, 0, 7}, {RL, 0, 31, 1, 31}};
    for (const auto& c : cases) {
        uint32_t pattern = c.pattern, variation = c.variation;
        VnGuildTabardStep(c.button, &pattern, &variation);
        EXPECT_EQ(pattern, c.newPattern) << c.button << " " << c.pattern << "/" << c.variation;
        EXPECT_EQ(variation, c.newVariation) << c.button << " " << c.pattern << "/" << c.variation;
    }
}

// The arrow art picks the image of its kind, one lower while not pressed.
TEST_F(VnGuildTabardTest, TheArrowArtPicksItsImage) {
    const struct {
        uint32_t art, pressed, released;
    } cases[] = {{1, 1, 0}, {2, 5, 4}, {4, 7, 6}, {8, 9, 8}, {0, 3, 2}, {3, 3, 2}, {16, 3, 2}};
    for (const auto& c : cases) {
        EXPECT_EQ(VnTabardArrowArtImage(c.art, true), c.pressed) << c.art;
        EXPECT_EQ(VnTabardArrowArtImage(c.art, false), c.released) << c.art;
    }
}

// Patterns from 9, variations from 32, emblems past the valid count and colours past a byte are out
// of range; the guild's tabard then counts as none.
TEST_F(VnGuildTabardTest, ATabardOutOfRangeCountsAsNone) {
    const uint32_t emblems = ConstGuildGetValidEmblemCount();
    const struct {
        std::array<uint32_t, 7> tabard;
        bool valid;
    } cases[] = {{{0xFF, 0xFF, 0xFF, 8, 31, emblems - 1, 0xFFFFFFFF}, true}, {{0, 0, 0, 0, 0, 0, 0}, true},
                 {{0, 0, 0, 9, 0, 0, 0}, false},   {{0, 0, 0, 0, 32, 0, 0}, false},
                 {{0, 0, 0, 0, 0, emblems, 0}, false}, {{0x100, 0, 0, 0, 0, 0, 0}, false},
                 {{0, 0, 0x100, 0, 0, 0, 0}, false}, {{0, 0x100, 0, 0, 0, 0, 0}, false}};
    for (const auto& c : cases) {
        GuildCliEmblem tabard;
        std::copy(c.tabard.begin(), c.tabard.end(), tabard.words);
        EXPECT_EQ(VnGuildTabardIsValid(tabard), c.valid) << c.tabard[3] << " " << c.tabard[4] << " " << c.tabard[5];
    }

    CTestLogCapture log;
    JoinGuild(5, 1, 40, {0x12, 0x34, 0x56, 9, 7, 9, 77});
    EXPECT_EQ(VnGuildTabardCurrent(), nullptr);
    EXPECT_TRUE(log.Has(L"VnGuildTabard: the guild's tabard (pattern 9, variation 7, emblem 9) is out of range"));
    const uint32_t page = OfferTabard();
    // A random design, which the guild's odd tabard cannot equal; the kept word is none's.
    const auto design = Design(page);
    EXPECT_LT(design[3], VN_GUILD_TABARD_PATTERNS);
    EXPECT_EQ(design[6], 0u);
    EXPECT_TRUE(FrameIsEnabled(Accept(page)));
}

// Without a guild the page says so; the guild arriving opens the designer with the guild's tabard,
// and the guild data cleared goes back.
TEST_F(VnGuildTabardTest, TheDesignerNeedsAGuild) {
    const uint32_t page = OfferTabard();
    EXPECT_FALSE(IsDesigner(page));
    EXPECT_EQ(Text(FrameGetChild(page, VN_GUILD_TABARD_CHILD_HELP)), std::wstring(TextEncode(1037)));
    JoinGuild(5);
    ASSERT_TRUE(IsDesigner(page));
    EXPECT_EQ(Design(page), WORN);
    EXPECT_FALSE(FrameIsEnabled(Accept(page)));
    LeaveGuild();
    EXPECT_FALSE(IsDesigner(page));
    EXPECT_EQ(Text(FrameGetChild(page, VN_GUILD_TABARD_CHILD_HELP)), std::wstring(TextEncode(1037)));
    CtlBtnPress(FrameGetChild(page, VN_GUILD_TABARD_CHILD_CANCEL));
    EXPECT_FALSE(FrameIsValid(m_window));
}

// Rank 4 designs but cannot buy; rank 5 buys a changed design once; the same design as worn
// cannot be bought; a refusal keeps the design and the help text.
TEST_F(VnGuildTabardTest, AnOfficerBuysAChangedDesignOnce) {
    JoinGuild(4);
    const uint32_t page = OfferTabard();
    PressPattern(page, VN_GUILD_TABARD_PATTERN_CHILD_RIGHT);
    auto changed = WORN;
    changed[4] = 8;
    EXPECT_EQ(Design(page), changed);
    EXPECT_FALSE(FrameIsEnabled(Accept(page)));
    GuildTestReceive({284, 5});
    FrameBroadcast(UI_MSG_GUILD_RANK_CHANGED, nullptr, 0);
    EXPECT_TRUE(FrameIsEnabled(Accept(page)));
    PressPattern(page, VN_GUILD_TABARD_PATTERN_CHILD_LEFT);
    EXPECT_FALSE(FrameIsEnabled(Accept(page)));
    PressPattern(page, VN_GUILD_TABARD_PATTERN_CHILD_LEFT_LARGE);
    changed = WORN;
    changed[3] = 1;
    InvTestSetGold(TABARD_PRICE - 1, 0);
    EXPECT_FALSE(FrameIsEnabled(Accept(page)));
    InvTestSetGold(TABARD_PRICE, 0);
    EXPECT_TRUE(FrameIsEnabled(Accept(page)));
    CtlBtnPress(Accept(page));
    FrameSendMessage(Accept(page), CTLBTN_MSG_PRESS, nullptr, nullptr);
    EXPECT_EQ(VnGuildTestRequests(), std::vector<std::string>{Line(TABARD_PRICE, changed)});

    Answer(UI_MSG_VENDOR_TRANSACT_FAILED, CHAR_TRANSACTION_GUILD_TABARD, 5);
    EXPECT_EQ(DialogText(FrameGetChild(page, VN_GUILD_TABARD_CHILD_ERROR)),
              std::wstring(TextEncode(VnGetTransactErrorText(CHAR_TRANSACTION_GUILD_TABARD, 5))));
    EXPECT_EQ(Text(FrameGetChild(page, VN_GUILD_TABARD_CHILD_HELP)), std::wstring(TextEncode(1027)));
    EXPECT_EQ(Design(page), changed);
    EXPECT_TRUE(FrameIsEnabled(Accept(page)));
    CtlBtnPress(Accept(page));
    Answer(UI_MSG_VENDOR_TRANSACT_DONE, CHAR_TRANSACTION_GUILD_TABARD, 0);
    EXPECT_FALSE(FrameIsValid(m_window));
    EXPECT_EQ(VnGuildTestRequests().size(), 2u);
}

// A guild without a tabard starts from a random design; Random never keeps the emblem shown.
TEST_F(VnGuildTabardTest, RandomDesignsNeverKeepTheEmblem) {
    JoinGuild(5, 1, 10);
    EXPECT_EQ(GuildCliGuildGetEmblem(0), nullptr);
    const uint32_t page = OfferTabard();
    EXPECT_TRUE(FrameIsEnabled(Accept(page)));
    std::set<uint32_t> emblems;
    uint32_t emblem = Design(page)[5];
    for (uint32_t i = 0; i < 40; ++i) {
        CtlBtnPress(FrameGetChild(page, VN_GUILD_TABARD_CHILD_RANDOM));
        const auto design = Design(page);
        EXPECT_NE(design[5], emblem);
        EXPECT_TRUE(VnGuildTabardIsValid(GuildCliEmblem{{design[0], design[1], design[2], design[3], design[4],
                                                         design[5], design[6]}}));
        emblem = design[5];
        emblems.insert(emblem);
    }
    EXPECT_GT(emblems.size(), 10u);
}

// The guild data cleared while a purchase is outstanding: its answer waits for the designer.
TEST_F(VnGuildTabardTest, AnAnswerAfterTheGuildWentWaitsForTheDesigner) {
    JoinGuild(5);
    const uint32_t page = OfferTabard();
    PressPattern(page, VN_GUILD_TABARD_PATTERN_CHILD_RIGHT);
    CtlBtnPress(Accept(page));
    LeaveGuild();
    Answer(UI_MSG_VENDOR_TRANSACT_FAILED, CHAR_TRANSACTION_GUILD_TABARD, 5);
    EXPECT_FALSE(FrameGetChild(page, VN_GUILD_TABARD_CHILD_ERROR));
    JoinGuild(5);
    PressPattern(page, VN_GUILD_TABARD_PATTERN_CHILD_RIGHT);
    EXPECT_FALSE(FrameIsEnabled(Accept(page)));
    Answer(UI_MSG_VENDOR_TRANSACT_FAILED, CHAR_TRANSACTION_GUILD_TABARD, 5);
    EXPECT_TRUE(FrameGetChild(page, VN_GUILD_TABARD_CHILD_ERROR));
    EXPECT_TRUE(FrameIsEnabled(Accept(page)));
    EXPECT_EQ(VnGuildTestRequests().size(), 1u);
}

namespace {

// An officer steps the pattern's variation on and buys the design.
class VnGuildTabardWire : public VnWireWorld<VnGuildTabardTest> {
public:
    void Act() override {
        JoinGuild(5);
        InvTestSetGold(TABARD_PRICE, 0);
        const uint32_t page = OfferTabard();
        PressPattern(page, VN_GUILD_TABARD_PATTERN_CHILD_RIGHT);
        CtlBtnPress(Accept(page));
    }
};

}  // namespace

// The price, then the design: three colours, pattern, variation, emblem and the kept word.
TEST(VnGuildTabardWireTest, ThePurchaseReachesTheServer) {
    auto design = WORN;
    design[4] += 1;
    std::string trace = "54 [" + std::to_string(TABARD_PRICE);
    for (uint32_t word : design)
        trace += ", " + std::to_string(word);
    VnWireExpect<VnGuildTabardWire>(54, 54, trace + "]|");
}
