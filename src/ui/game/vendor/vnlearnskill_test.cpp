// The skill trainer's page: the price after the skills bought, the cost line, the trainer's skills
// as the list shows them, the purchase from Accept to the skill's arrival or the refusal and as the
// game server reads it, and the profession buttons the trader's stock is filtered with.
#include "ui/game/vendor/vnlearnskill.h"

#include <gtest/gtest.h>

#include "engine/const/constchar.h"
#include "engine/controls/ctltextmlctl.h"
#include "engine/frame/frameint.h"
#include "engine/frame/frtimer.h"
#include "ui/game/vendor/vnlearn_test.h"
#include "ui/game/vendor/vnpage_test.h"
#include "ui/game/vendor/vnprofbutton.h"
#include "ui/game/vendor/vntrade_test.h"
#include "ui/game/vendor/vntradebuy.h"
#include "ui/game/vendor/vnwire_test.h"

namespace {

class VnLearnSkillTest : public VnLearnTest {
protected:
    static uint32_t List(uint32_t page) { return FrameGetChild(page, VN_LEARN_SKILL_CHILD_LIST); }
    static std::wstring CostLine(uint32_t page) {
        TArray<wchar_t> text;
        CtlTextMlGetCodedText(FrameGetChild(page, VN_LEARN_SKILL_CHILD_COST), &text);
        return text.Ptr() ? std::wstring(text.Ptr()) : std::wstring();
    }
    // The cost line as the page should show it: its parts, each marked when it is not affordable.
    static std::wstring ExpectedCostLine(uint32_t price, bool pointsShort, bool goldShort) {
        TArray<wchar_t> line;
        if (pointsShort)
            TextAppendMarkupTo(&line, L"<c=@Warning>");
        TextAppendCodedTo(&line, TextEncodeArgs(2507, TEXT_PARAM_NUM1, 1, TEXT_PARAM_END));
        if (pointsShort)
            TextAppendMarkupTo(&line, L"</c>");
        TextAppendTo(&line, 9);
        if (goldShort)
            TextAppendMarkupTo(&line, L"<c=@Warning>");
        TextAppendCodedTo(&line, ItemCliFormatGold(price, 1));
        if (goldShort)
            TextAppendMarkupTo(&line, L"</c>");
        return TextEncodeArgs(1047, TEXT_PARAM_SEG1, line.Ptr(), TEXT_PARAM_END);
    }
};

}  // namespace

// The price rises with the skills bought (earned less unspent points) and stops at 1000.
TEST(VnLearnSkillPriceTest, ThePriceFollowsTheSkillsBought) {
    const struct {
        uint32_t earned, unspent, price;
    } cases[] = {
        {0, 0, 50},    {1, 1, 50},   {1, 0, 60},   {5, 0, 100},   {6, 0, 125},
        {10, 0, 250},  {14, 0, 475}, {19, 0, 900}, {20, 0, 1000}, {25, 0, 1000},
        {30, 5, 1000}, {24, 5, 900}, {3, 5, 50},   {0, 7, 50},    {UINT32_MAX, 0, 1000},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VnLearnSkillPrice(c.earned, c.unspent), c.price) << c.earned << " " << c.unspent;
}

// The trainer's skills are listed with their flags: offered ones noted, known ones greyed unless
// they may be learnt again; skills that are none are left out. The heading names the professions.
TEST_F(VnLearnSkillTest, TheTrainersSkillsAreListedWithTheirFlags) {
    Know({SKILL_OTHER, SKILL_REPEATABLE});
    CharCliProfessionSet(CharCliAgentGetControlled(), 3, 5);
    const uint32_t page =
        OfferTrainer({SKILL_PLAIN, 1, SKILL_OTHER, 0, SKILL_REPEATABLE, 0, 0, 1, CONST_SKILLS, 0, 0xFFFFFFFF, 1});
    ASSERT_TRUE(page);
    const uint32_t list = List(page);
    const struct { uint32_t skill, flags; } cases[] = {{SKILL_PLAIN, 4}, {SKILL_OTHER, 3}, {SKILL_REPEATABLE, 0}};
    for (const auto& c : cases) {
        Choose(list, c.skill);
        EXPECT_EQ(Chosen(list).skillId, c.skill);
        EXPECT_EQ(Chosen(list).flags, c.flags) << c.skill;
    }
    EXPECT_TRUE(FrameIsValid(page));
}

// The skills fill the page above the cost line, which stands over the buttons at the bottom.
TEST_F(VnLearnSkillTest, TheSkillsStandOverTheCostLineOverTheButtons) {
    const uint32_t page = OfferTrainer({SKILL_PLAIN, 1});
    ASSERT_TRUE(page);
    IFrameLayoutPass();
    float above = 1e9f;
    for (uint32_t code : {VN_LEARN_SKILL_CHILD_LIST, VN_LEARN_SKILL_CHILD_COST, VN_LEARN_SKILL_CHILD_ACCEPT}) {
        Vec2 pos, size;
        FrameGetRects(FrameGetChild(page, code), &pos, &size, nullptr, nullptr);
        EXPECT_GT(size.y, 0.0f) << code;
        EXPECT_LE(pos.y + size.y, above) << code;
        above = pos.y;
    }
}

// Accept is on only for a chosen skill not known, with a skill point and the gold; gold or points
// arriving turn it on without choosing again. Trainer index 25 asks 1000 gold.
TEST_F(VnLearnSkillTest, AcceptNeedsAChoiceAPointAndTheGold) {
    Know({SKILL_OTHER});
    const struct {
        uint32_t skill, unspent, earned, gold;
        bool allowed, pointsShort, goldShort;
        uint32_t price;
    } cases[] = {
        {SKILL_PLAIN, 1, 1, 1000, true, false, false, 50},    {SKILL_PLAIN, 1, 1, 50, true, false, false, 50},
        {SKILL_PLAIN, 1, 1, 49, false, false, true, 50},      {SKILL_PLAIN, 0, 1, 1000, false, true, false, 60},
        {SKILL_OTHER, 1, 1, 1000, false, false, false, 50},   {0, 1, 1, 1000, false, false, false, 50},
        {SKILL_PLAIN, 1, 26, 1000, true, false, false, 1000}, {SKILL_PLAIN, 1, 26, 999, false, false, true, 1000},
        {SKILL_PLAIN, 5, 30, 1000, true, false, false, 1000}, {SKILL_PLAIN, 1, 11, 250, true, false, false, 250},
    };
    for (const auto& c : cases) {
        InvTestSetGold(0, 0);
        SetStats(0, 0, 0);
        const uint32_t page = OfferTrainer({SKILL_PLAIN, 0, SKILL_OTHER, 0});
        if (c.skill)
            Choose(List(page), c.skill);
        else
            FrameSendMessage(List(page), GM_CTL_SK_LIST_MSG_CLEAR, nullptr, nullptr);
        EXPECT_FALSE(Enabled(page, VN_LEARN_SKILL_CHILD_ACCEPT)) << c.skill;
        InvTestSetGold(c.gold, 0);
        SetStats(c.unspent, c.earned, 0);
        EXPECT_EQ(Enabled(page, VN_LEARN_SKILL_CHILD_ACCEPT), c.allowed) << c.skill << " " << c.gold << " " << c.earned;
        EXPECT_EQ(CostLine(page), ExpectedCostLine(c.price, c.pointsShort, c.goldShort)) << c.gold << " " << c.earned;
        FrameDestroy(m_window);
        m_window = FrameCreate(0, 0, 0, VnFrameProc, nullptr, nullptr);
    }
}

// The cost line marks each part the player cannot afford and says whether both are.
TEST_F(VnLearnSkillTest, TheCostLineMarksWhatCannotBeAfforded) {
    InvTestSetGold(100, 0);
    const struct {
        uint32_t unspent, gold, points;
        bool affordable;
    } cases[] = {{1, 100, 1, true}, {0, 100, 1, false}, {1, 101, 1, false}, {0, 101, 1, false}, {0, 5, 0, true}};
    for (const auto& c : cases) {
        SetStats(c.unspent, 5, 0);
        TArray<wchar_t> line, plain;
        EXPECT_EQ(VnFormatCost(&line, c.gold, c.points, true), c.affordable);
        EXPECT_EQ(VnFormatCost(&plain, c.gold, c.points, false), c.affordable);
        const std::wstring text(line.Ptr()), plainText(plain.Ptr());
        EXPECT_EQ(text.find(L"<c=@Warning>") != std::wstring::npos, !c.affordable) << c.unspent << " " << c.gold;
        EXPECT_EQ(plainText.find(L"<c=@Warning>"), std::wstring::npos);
        EXPECT_EQ(plainText.find(TextEncodeArgs(2507, TEXT_PARAM_NUM1, 1, TEXT_PARAM_END)) != std::wstring::npos,
                  c.points != 0);
    }
}

// A purchase: one answer, Accept off until the skill arrives; the arrival marks it known. A
// refusal shows its text and lets the player try again.
TEST_F(VnLearnSkillTest, APurchaseWaitsForTheSkillOrTheRefusal) {
    CVnTestRequestRecorder recorder;
    InvTestSetGold(1000, 0);
    SetStats(2, 2, 0);
    const uint32_t page = OfferTrainer({SKILL_PLAIN, 0, SKILL_OTHER, 0});
    Choose(List(page), SKILL_PLAIN);
    Press(page, VN_LEARN_SKILL_CHILD_ACCEPT);
    Press(page, VN_LEARN_SKILL_CHILD_ACCEPT);
    EXPECT_EQ(VnTestAnswers(), std::vector<uint32_t>{0xA000000 + SKILL_PLAIN});
    EXPECT_FALSE(Enabled(page, VN_LEARN_SKILL_CHILD_ACCEPT));
    // Another skill arriving is no answer; a copy of skill 3 is none at all.
    uint32_t added[2] = {SKILL_OTHER, 0};
    FrameBroadcast(UI_MSG_SKILL_COPY_ADDED, added, 0);
    added[0] = 3;
    FrameBroadcast(UI_MSG_SKILL_COPY_ADDED, added, 0);
    EXPECT_FALSE(Enabled(page, VN_LEARN_SKILL_CHILD_ACCEPT));
    Choose(List(page), SKILL_OTHER);
    EXPECT_EQ(Chosen(List(page)).flags, 3u) << "the other skill arrived known";
    // A refusal of another kind changes nothing; of this kind it shows its text.
    Answer(UI_MSG_VENDOR_TRANSACT_FAILED, CHAR_TRANSACTION_BUY, 1);
    EXPECT_FALSE(FrameGetChild(page, VN_LEARN_SKILL_CHILD_ERROR));
    Answer(UI_MSG_VENDOR_TRANSACT_FAILED, CHAR_TRANSACTION_LEARN_SKILL, 1);
    EXPECT_TRUE(FrameGetChild(page, VN_LEARN_SKILL_CHILD_ERROR));
    EXPECT_FALSE(Enabled(page, VN_LEARN_SKILL_CHILD_ACCEPT)) << "the other skill is known";
    Choose(List(page), SKILL_PLAIN);
    EXPECT_TRUE(Enabled(page, VN_LEARN_SKILL_CHILD_ACCEPT));
    Press(page, VN_LEARN_SKILL_CHILD_ACCEPT);
    EXPECT_TRUE(VnTestDoneSounds().empty()) << "other skills and refusals";
    Know({SKILL_OTHER, SKILL_PLAIN});
    added[0] = SKILL_PLAIN;
    FrameBroadcast(UI_MSG_SKILL_COPY_ADDED, added, 0);
    EXPECT_EQ(VnTestDoneSounds(), std::vector<uint32_t>{144759}) << "the skill arrived";
    Choose(List(page), SKILL_PLAIN);
    EXPECT_EQ(Chosen(List(page)).flags, 3u);
    EXPECT_FALSE(Enabled(page, VN_LEARN_SKILL_CHILD_ACCEPT));
    Choose(List(page), SKILL_OTHER);
    EXPECT_FALSE(Enabled(page, VN_LEARN_SKILL_CHILD_ACCEPT));
    EXPECT_EQ(VnTestAnswers(), (std::vector<uint32_t>{0xA000000 + SKILL_PLAIN, 0xA000000 + SKILL_PLAIN}));
    // A refusal with nothing outstanding is no one's.
    FrameDestroy(FrameGetChild(page, VN_LEARN_SKILL_CHILD_ERROR));
    Answer(UI_MSG_VENDOR_TRANSACT_FAILED, CHAR_TRANSACTION_LEARN_SKILL, 1);
    EXPECT_FALSE(FrameGetChild(page, VN_LEARN_SKILL_CHILD_ERROR));
}

// A skill that stands in for another is bought as that one; on maps of linked skills the list
// shows the linked versions.
TEST_F(VnLearnSkillTest, StandInsAndLinkedSkillsBuyTheRightSkill) {
    InvTestSetGold(1000, 0);
    const uint32_t page = OfferTrainer({SKILL_STAND_IN, 0, SKILL_LINKED, 0});
    EXPECT_TRUE(Lists(List(page), SKILL_LINKED));
    Choose(List(page), SKILL_STAND_IN);
    Press(page, VN_LEARN_SKILL_CHILD_ACCEPT);
    EXPECT_EQ(VnTestAnswers(), std::vector<uint32_t>{0xA000000 + SKILL_STOOD_FOR});
    // The stood-for skill's arrival ends the purchase.
    uint32_t added[2] = {SKILL_STOOD_FOR, 0};
    FrameBroadcast(UI_MSG_SKILL_COPY_ADDED, added, 0);
    EXPECT_TRUE(Enabled(page, VN_LEARN_SKILL_CHILD_ACCEPT));

    EnterLinkedSkillMap();
    const uint32_t linked = OfferTrainer({SKILL_STAND_IN, 0, SKILL_LINKED, 0});
    EXPECT_TRUE(Lists(List(linked), SKILL_ALTERNATE));
    EXPECT_FALSE(Lists(List(linked), SKILL_LINKED));
    EXPECT_TRUE(Lists(List(linked), SKILL_STAND_IN)) << "a stand-in is shown as itself";
}

// Cancel, and a change of the character's professions, close the window.
TEST_F(VnLearnSkillTest, CancelAndAProfessionChangeCloseTheWindow) {
    uint32_t page = OfferTrainer({SKILL_PLAIN, 0});
    const uint32_t other[3] = {CharCliAgentGetControlled() + 1, 1, 2};
    FrameBroadcast(UI_MSG_CHAR_PROFESSION_CHANGED, const_cast<uint32_t*>(other), 0);
    EXPECT_TRUE(FrameIsValid(m_window));
    CharCliProfessionSet(CharCliAgentGetControlled(), 4, 0);
    EXPECT_FALSE(FrameIsValid(m_window));
    m_window = FrameCreate(0, 0, 0, VnFrameProc, nullptr, nullptr);
    page = OfferTrainer({SKILL_PLAIN, 0});
    Press(page, VN_LEARN_SKILL_CHILD_CANCEL);
    EXPECT_FALSE(FrameIsValid(m_window));
}

// The profession button stands for its profession, drawn with the image of its profession, and
// a trader of the profession variant gets a row of them checked at the character's profession.
TEST_F(VnLearnSkillTest, ProfessionButtonsFilterTheTradersStock) {
    const uint32_t images[] = {20, 0, 2, 10, 8, 4, 6, 12, 14, 18, 16, 20};
    for (uint32_t profession = 0; profession < 12; ++profession)
        EXPECT_EQ(VnProfessionButtonImage(profession), images[profession]);
    const uint32_t button = FrameCreate(0, 0, 3, VnProfessionButtonProc, nullptr, nullptr);
    EXPECT_EQ(VnFilterButtonGet(button), 11u);
    VnFilterButtonSet(button, 4);
    EXPECT_EQ(VnFilterButtonGet(button), 4u);
    EXPECT_TRUE(FrameHasTooltip(button));
    Vec2 size = {};
    FrameMeasure(&size, button, Vec2{100, 100});
    EXPECT_EQ(size.x, 32);
    EXPECT_EQ(size.y, 32);
    FrameDestroy(button);

    CharCliProfessionSet(CharCliAgentGetControlled(), 3, 0);
    AddItem(60, 11, 1, VN_ITEM_DATA_STACKABLE, 0);
    AddItem(61, 11, 1, VN_ITEM_DATA_STACKABLE, 0);
    GmItemTestReceive(ItemMsgGetTables(), {345, 60, 4});
    GmItemTestReceive(ItemMsgGetTables(), {345, 61, 3});
    const uint32_t plain = Offer(CHAR_TRANSACTION_TRADE_BUY, 0, {0, 1});
    EXPECT_FALSE(FrameGetChild(plain, VN_TRADE_BUY_CHILD_PROFESSION_FIRST));
    const uint32_t page = Offer(CHAR_TRANSACTION_TRADE_BUY, 0, {VN_TRADE_BUY_VARIANT_PROFESSIONS, 1});
    uint32_t prices[2] = {0, 0}, items[2] = {60, 61};
    VnTradePrices list = {CHAR_TRANSACTION_TRADE_BUY, 2, items, prices};
    FrameBroadcast(UI_MSG_VENDOR_TRADE_LIST, &list, 0);
    for (uint32_t i = 0; i < VN_TRADE_BUY_PROFESSION_COUNT; ++i) {
        const uint32_t child = FrameGetChild(page, VN_TRADE_BUY_CHILD_PROFESSION_FIRST + i);
        ASSERT_TRUE(child);
        EXPECT_EQ(VnFilterButtonGet(child), VN_TRADE_BUY_PROFESSIONS[i]);
        EXPECT_EQ(CtlBtnIsChecked(child), VN_TRADE_BUY_PROFESSIONS[i] == 3) << i;
    }
    const uint32_t stock = CtlViewGetPageFrame(FrameGetChild(page, VN_TRADE_BUY_CHILD_LIST));
    EXPECT_FALSE(CtlFrameListIsItemShown(stock, 60));
    EXPECT_TRUE(CtlFrameListIsItemShown(stock, 61));
    // The player checks profession 4.
    CtlBtnPress(FrameGetChild(page, VN_TRADE_BUY_CHILD_PROFESSION_FIRST + 3));
    EXPECT_TRUE(CtlFrameListIsItemShown(stock, 60));
    EXPECT_FALSE(CtlFrameListIsItemShown(stock, 61));
    EXPECT_FALSE(CtlBtnIsChecked(FrameGetChild(page, VN_TRADE_BUY_CHILD_PROFESSION_FIRST + 2)));
}

namespace {

// Each case's skill bought from a trainer of its own; a stand-in buys the skill it stands in for.
class VnLearnSkillWire : public VnWireWorld<VnLearnSkillTest> {
public:
    struct Case {
        uint32_t chosen, bought;
    };
    static std::vector<Case> Cases() { return {{SKILL_PLAIN, SKILL_PLAIN}, {SKILL_STAND_IN, SKILL_STOOD_FOR}}; }

    void Act() override {
        InvTestSetGold(1000, 0);
        SetStats(2, 2, 0);
        for (const Case& c : Cases()) {
            const uint32_t page = OfferTrainer({c.chosen, 0});
            Choose(List(page), c.chosen);
            Press(page, VN_LEARN_SKILL_CHILD_ACCEPT);
        }
    }
};

}  // namespace

// Accept answers the trainer with the skill bought.
TEST(VnLearnSkillWireTest, ThePurchaseReachesTheServer) {
    std::string trace;
    for (const auto& c : VnLearnSkillWire::Cases())
        trace += "57 [" + std::to_string(0xA000000 + c.bought) + "]|";
    VnWireExpect<VnLearnSkillWire>(57, 57, trace);
}
