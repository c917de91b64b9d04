// The unlock pages: the reward-points display, the skill unlock page with its profession buttons
// and the hero unlock page with its list and panel; what each shows, the answers each sends (also
// as the game server reads them), and the server's completions and refusals.
#include <gtest/gtest.h>

#include "engine/const/constchar.h"
#include "engine/const/constmisc.h"
#include "engine/controls/ctlframelist.h"
#include "engine/controls/ctltext.h"
#include "engine/controls/ctlview.h"
#include "engine/frame/frameint.h"
#include "ui/game/gmforms_test.h"
#include "ui/game/vendor/vnlearn_test.h"
#include "ui/game/vendor/vnprofbutton.h"
#include "ui/game/vendor/vnrewardpoints.h"
#include "ui/game/vendor/vnunlockhero.h"
#include "ui/game/vendor/vnunlockitem.h"
#include "ui/game/vendor/vnunlockskill.h"
#include "ui/game/vendor/vnwire_test.h"

namespace {

std::wstring UnlockCodedText(uint32_t text) {
    TArray<wchar_t> coded;
    CtlTextGetCodedText(text, &coded);
    return coded.Ptr() ? std::wstring(coded.Ptr()) : std::wstring();
}

uint32_t UnlockTextColor(uint32_t text) {
    uint32_t color = 0;
    CtlTextGetColor(text, &color);
    return color;
}

class VnUnlockTest : public VnLearnTest {
protected:
    static void Skills(std::vector<uint32_t> unlocked, std::vector<uint32_t> locked,
                       uint32_t kind = CHAR_TRANSACTION_UNLOCK_SKILL) {
        VnUnlockSkillList list = {kind, uint32_t(unlocked.size()), unlocked.data(), uint32_t(locked.size()),
                                  locked.data()};
        FrameBroadcast(UI_MSG_VENDOR_UNLOCK_SKILL_LIST, &list, 0);
    }
    static uint32_t SkillList(uint32_t page) { return FrameGetChild(page, VN_UNLOCK_SKILL_CHILD_LIST); }
    static uint32_t ProfessionButton(uint32_t page, uint32_t profession) {
        return VnFilterButtonFind(page, VN_UNLOCK_SKILL_CHILD_PROFESSION_FIRST, VN_UNLOCK_SKILL_PROFESSION_COUNT,
                                  profession);
    }

    // The server lists heroes {id, profession, unlocked}.
    struct Hero {
        uint32_t id, profession;
        bool unlocked;
    };
    static void Heroes(std::vector<Hero> heroes) {
        std::vector<uint32_t> rows(heroes.size() * VN_HERO_RECORD_WORDS);
        for (size_t i = 0; i < heroes.size(); ++i) {
            uint32_t* row = rows.data() + i * VN_HERO_RECORD_WORDS;
            row[VN_HERO_RECORD_ID] = heroes[i].id;
            row[VN_HERO_RECORD_PROFESSION] = heroes[i].profession;
            row[VN_HERO_RECORD_MODEL] = 157942;
            row[VN_HERO_RECORD_FLAGS] = heroes[i].unlocked ? VN_HERO_RECORD_UNLOCKED : 0;
        }
        VnUnlockHeroList list = {0, uint32_t(heroes.size()), rows.data()};
        FrameBroadcast(UI_MSG_VENDOR_UNLOCK_HERO_LIST, &list, 0);
    }
    static uint32_t HeroList(uint32_t page) {
        return CtlViewGetPageFrame(
            FrameGetChild(FrameGetChild(page, VN_UNLOCK_HERO_CHILD_LIST), VN_HERO_LIST_CHILD_VIEW));
    }
    static uint32_t HeroDetail(uint32_t page) {
        return FrameGetChild(FrameGetChild(page, VN_UNLOCK_HERO_CHILD_LIST), VN_HERO_LIST_CHILD_DETAIL);
    }
    static uint32_t HeroCost(uint32_t id) { return ConstHeroGetClientData(id)->value; }
};

}  // namespace

// A cost display shows the cost for what it is for and colours it by the balance; a balance
// display follows stat 11.
TEST_F(VnUnlockTest, TheRewardPointsDisplayShowsCostsAndTheBalance) {
    SetStats(0, 0, 999);
    const uint32_t balance = FrameCreate(0, REWARD_POINTS_STYLE_SHOW_POINTS_AVAIL | REWARD_POINTS_STYLE_COLOR, 1,
                                         VnRewardPointsProc, nullptr, nullptr);
    const uint32_t cost = FrameCreate(0, REWARD_POINTS_STYLE_COLOR, 2, VnRewardPointsProc, nullptr, nullptr);
    const uint32_t balanceText = FrameGetChild(balance, VN_REWARD_POINTS_CHILD_TEXT);
    const uint32_t costText = FrameGetChild(cost, VN_REWARD_POINTS_CHILD_TEXT);
    EXPECT_EQ(UnlockCodedText(balanceText), TextEncodeArgs(1070, TEXT_PARAM_NUM1, 999, TEXT_PARAM_END));
    EXPECT_EQ(UnlockCodedText(costText), TextEncode(3));
    EXPECT_FALSE(VnRewardPointsAffordable(cost)) << "nothing to show is never affordable";
    const struct {
        uint32_t kind, points;
        TextId text;
        bool affordable;
    } cases[] = {
        {VN_UNLOCK_KIND_SKILL, 1000, 1081, false},        {VN_UNLOCK_KIND_SKILL, 999, 1081, true},
        {VN_UNLOCK_KIND_SKILL_ELITE, 3000, 1081, false},  {VN_UNLOCK_KIND_ITEM, 0, 1075, true},
        {VN_UNLOCK_KIND_ITEM_UPGRADE, 1000, 1075, false}, {VN_UNLOCK_KIND_ITEM, 500, 1075, true},
    };
    for (const auto& c : cases) {
        VnRewardPointsSetCost(cost, c.kind, c.points);
        EXPECT_EQ(UnlockCodedText(costText), TextEncodeArgs(c.text, TEXT_PARAM_NUM1, c.points, TEXT_PARAM_END))
            << c.kind;
        EXPECT_EQ(VnRewardPointsAffordable(cost), c.affordable) << c.kind << " " << c.points;
        EXPECT_EQ(UnlockTextColor(costText), c.affordable ? VN_REWARD_POINTS_COLOR : VN_REWARD_POINTS_COLOR_WARNING);
    }
    // The balance rises: the cost turns affordable, the balance text follows.
    VnRewardPointsSetCost(cost, VN_UNLOCK_KIND_SKILL, 1000);
    SetStats(0, 0, 1000);
    EXPECT_TRUE(VnRewardPointsAffordable(cost));
    EXPECT_EQ(UnlockTextColor(costText), VN_REWARD_POINTS_COLOR);
    EXPECT_EQ(UnlockCodedText(balanceText), TextEncodeArgs(1070, TEXT_PARAM_NUM1, 1000, TEXT_PARAM_END));
    EXPECT_EQ(UnlockTextColor(balanceText), VN_REWARD_POINTS_COLOR);
    SetStats(0, 0, 0);
    EXPECT_EQ(UnlockTextColor(balanceText), VN_REWARD_POINTS_COLOR_WARNING);
    FrameDestroy(balance);
    FrameDestroy(cost);
}

// The page opens at the player's primary profession; checking another profession empties the
// list and asks for that profession's skills.
TEST_F(VnUnlockTest, TheSkillPageAsksForTheCheckedProfessionsSkills) {
    DescribePlayer(3);
    const uint32_t page = OfferKind(CHAR_TRANSACTION_UNLOCK_SKILL);
    ASSERT_TRUE(page);
    for (uint32_t i = 0; i < VN_UNLOCK_SKILL_PROFESSION_COUNT; ++i) {
        const uint32_t button = FrameGetChild(page, VN_UNLOCK_SKILL_CHILD_PROFESSION_FIRST + i);
        EXPECT_EQ(VnFilterButtonGet(button), VN_UNLOCK_SKILL_PROFESSIONS[i]);
        EXPECT_EQ(CtlBtnIsChecked(button), VN_UNLOCK_SKILL_PROFESSIONS[i] == 3);
    }
    EXPECT_TRUE(VnTestAnswers().empty());
    Skills({SKILL_OTHER}, {SKILL_PLAIN});
    EXPECT_TRUE(Lists(SkillList(page), SKILL_PLAIN));
    const struct { uint32_t profession, answer; } cases[] = {{10, 0x100A0000}, {1, 0x10010000}, {9, 0x10090000}};
    for (const auto& c : cases) {
        VnTestAnswers().clear();
        CtlBtnPress(ProfessionButton(page, c.profession));
        EXPECT_EQ(VnTestAnswers(), std::vector<uint32_t>{c.answer}) << c.profession;
        EXPECT_FALSE(Lists(SkillList(page), SKILL_PLAIN));
        EXPECT_FALSE(Shown(page, VN_UNLOCK_SKILL_CHILD_COST));
    }
    // A list of another kind is no one's here.
    Skills({}, {SKILL_PLAIN}, CHAR_TRANSACTION_UNLOCK_HERO);
    EXPECT_FALSE(Lists(SkillList(page), SKILL_PLAIN));
}

// Locked skills cost 1000 points, elite ones 3000; the unlock goes when the balance covers it,
// sends the skill (a stand-in's other skill) and waits for the server.
TEST_F(VnUnlockTest, ASkillUnlocksWhenTheBalanceCoversIt) {
    const uint32_t page = OfferKind(CHAR_TRANSACTION_UNLOCK_SKILL);
    Skills({SKILL_OTHER}, {SKILL_PLAIN, SKILL_ELITE, SKILL_STAND_IN, SKILL_LINKED, CONST_SKILLS, 0});
    const uint32_t list = SkillList(page);
    EXPECT_TRUE(Lists(list, SKILL_ALTERNATE)) << "skills show as their linked versions";
    EXPECT_FALSE(Lists(list, SKILL_LINKED));
    EXPECT_TRUE(Lists(list, SKILL_STAND_IN));
    const uint32_t cost = FrameGetChild(page, VN_UNLOCK_SKILL_CHILD_COST);
    const struct {
        uint32_t skill, balance;
        bool costShown, allowed;
        uint32_t points;
    } cases[] = {
        {SKILL_PLAIN, 999, true, false, 1000},  {SKILL_PLAIN, 1000, true, true, 1000},
        {SKILL_ELITE, 2999, true, false, 3000}, {SKILL_ELITE, 3000, true, true, 3000},
        {SKILL_OTHER, 5000, false, false, 0},
    };
    for (const auto& c : cases) {
        SetStats(0, 0, c.balance);
        Choose(list, c.skill);
        EXPECT_EQ(FrameIsShown(cost), c.costShown) << c.skill;
        EXPECT_EQ(Enabled(page, VN_UNLOCK_SKILL_CHILD_UNLOCK), c.allowed) << c.skill << " " << c.balance;
        if (c.costShown) {
            EXPECT_EQ(UnlockCodedText(FrameGetChild(cost, VN_REWARD_POINTS_CHILD_TEXT)),
                      TextEncodeArgs(1081, TEXT_PARAM_NUM1, c.points, TEXT_PARAM_END));
        }
    }
    // The balance rising enables the unlock without choosing again.
    SetStats(0, 0, 999);
    Choose(list, SKILL_PLAIN);
    EXPECT_FALSE(Enabled(page, VN_UNLOCK_SKILL_CHILD_UNLOCK));
    SetStats(0, 0, 5000);
    EXPECT_TRUE(Enabled(page, VN_UNLOCK_SKILL_CHILD_UNLOCK));
    Press(page, VN_UNLOCK_SKILL_CHILD_UNLOCK);
    Press(page, VN_UNLOCK_SKILL_CHILD_UNLOCK);
    EXPECT_EQ(VnTestAnswers(), std::vector<uint32_t>{0x10000000 + SKILL_PLAIN});
    EXPECT_FALSE(Enabled(page, VN_UNLOCK_SKILL_CHILD_UNLOCK));
    Answer(UI_MSG_VENDOR_TRANSACT_FAILED, CHAR_TRANSACTION_UNLOCK_SKILL, 2);
    EXPECT_TRUE(FrameGetChild(page, VN_UNLOCK_SKILL_CHILD_ERROR));
    EXPECT_TRUE(Enabled(page, VN_UNLOCK_SKILL_CHILD_UNLOCK)) << "the choice stays";
    Choose(list, SKILL_STAND_IN);
    Press(page, VN_UNLOCK_SKILL_CHILD_UNLOCK);
    EXPECT_EQ(VnTestAnswers().back(), 0x10000000u + SKILL_STOOD_FOR);
    Answer(UI_MSG_VENDOR_TRANSACT_DONE, CHAR_TRANSACTION_UNLOCK_SKILL, 0);
    EXPECT_TRUE(Enabled(page, VN_UNLOCK_SKILL_CHILD_UNLOCK));
    // The unlock arrives for the account: the entry is marked, the button goes off.
    const uint32_t unlocked[2] = {SKILL_STAND_IN, 0};
    FrameBroadcast(VN_MSG_ACCOUNT_SKILL_UNLOCKED, const_cast<uint32_t*>(unlocked), 0);
    Choose(list, SKILL_STAND_IN);
    EXPECT_EQ(Chosen(list).flags, 5u);
    EXPECT_FALSE(Enabled(page, VN_UNLOCK_SKILL_CHILD_UNLOCK));
    EXPECT_FALSE(FrameIsShown(cost));
    Press(page, VN_UNLOCK_SKILL_CHILD_CANCEL);
    EXPECT_FALSE(FrameIsValid(m_window));
}

// The hero list arrives: its first hero is chosen at once, its panel shown; heroes that are none
// are left out and the unlocked ones marked.
TEST_F(VnUnlockTest, TheHeroListChoosesItsFirstHero) {
    SetStats(0, 0, HeroCost(1) - 1);
    const uint32_t page = OfferKind(CHAR_TRANSACTION_UNLOCK_HERO);
    ASSERT_TRUE(page);
    EXPECT_FALSE(Shown(page, VN_UNLOCK_HERO_CHILD_COST));
    EXPECT_FALSE(Enabled(page, VN_UNLOCK_HERO_CHILD_UNLOCK));
    EXPECT_FALSE(FrameIsShown(FrameGetChild(HeroDetail(page), VN_HERO_DETAIL_CHILD_NAME)));
    Heroes({{1, 3, false}, {CONST_HEROES, 2, false}, {0, 1, false}, {2, 4, true}, {1, 5, false}, {3, 77, false}});
    const uint32_t list = HeroList(page);
    EXPECT_FALSE(CtlFrameListGetItemFrameId(list, CONST_HEROES));
    EXPECT_EQ(CtlFrameListGetSelection(list).code, 1u);
    EXPECT_TRUE(FrameIsShown(FrameGetChild(HeroDetail(page), VN_HERO_DETAIL_CHILD_NAME)));
    EXPECT_EQ(UnlockCodedText(FrameGetChild(HeroDetail(page), VN_HERO_DETAIL_CHILD_NAME)),
              TextEncode(ConstHeroGetClientData(1)->text[0]));
    const uint32_t cost = FrameGetChild(page, VN_UNLOCK_HERO_CHILD_COST);
    EXPECT_TRUE(FrameIsShown(cost));
    EXPECT_EQ(UnlockCodedText(cost), TextEncodeArgs(54516, TEXT_PARAM_NUM1, HeroCost(1), TEXT_PARAM_END));
    EXPECT_EQ(UnlockTextColor(cost), VN_HERO_COLOR_WARNING);
    EXPECT_FALSE(Enabled(page, VN_UNLOCK_HERO_CHILD_UNLOCK));
    // Points arriving enable the unlock.
    SetStats(0, 0, HeroCost(1));
    EXPECT_EQ(UnlockTextColor(cost), VN_HERO_COLOR_COST);
    EXPECT_TRUE(Enabled(page, VN_UNLOCK_HERO_CHILD_UNLOCK));
    // Rows: cost text and colour per hero.
    const struct {
        uint32_t hero;
        bool unlocked;
    } rows[] = {{1, false}, {2, true}, {3, false}};
    for (const auto& r : rows) {
        const uint32_t row = CtlFrameListGetItemFrameId(list, r.hero);
        ASSERT_TRUE(row) << r.hero;
        const uint32_t rowCost = FrameGetChild(row, VN_HERO_ENTRY_CHILD_COST);
        EXPECT_EQ(UnlockCodedText(rowCost),
                  r.unlocked ? std::wstring(TextEncode(1076))
                             : std::wstring(TextEncodeArgs(4, TEXT_PARAM_NUM1, HeroCost(r.hero), TEXT_PARAM_END)));
        EXPECT_EQ(UnlockTextColor(rowCost), VnUnlockHeroCostColor(HeroCost(r.hero), r.unlocked));
    }
    // An unlocked hero is chosen: its line says so in grey and the button is off.
    CtlFrameListSelect(list, 2);
    EXPECT_EQ(UnlockCodedText(cost),
              TextEncodeArgs(54559, TEXT_PARAM_SEG1, TextEncode(ConstHeroGetClientData(2)->text[0]), TEXT_PARAM_END));
    EXPECT_EQ(UnlockTextColor(cost), VN_HERO_COLOR_UNLOCKED);
    EXPECT_FALSE(Enabled(page, VN_UNLOCK_HERO_CHILD_UNLOCK));
    CtlFrameListClearSelection(list);
    EXPECT_FALSE(FrameIsShown(cost));
    EXPECT_FALSE(FrameIsShown(FrameGetChild(HeroDetail(page), VN_HERO_DETAIL_CHILD_NAME)));
}

// Unlock, double click and the server's answers: one answer at a time, the hero marked on
// completion, the refusal's text on failure.
TEST_F(VnUnlockTest, AHeroUnlocksOnceAndIsMarked) {
    SetStats(0, 0, 100000);
    const uint32_t page = OfferKind(CHAR_TRANSACTION_UNLOCK_HERO);
    Heroes({{1, 3, false}, {3, 2, false}});
    const uint32_t list = HeroList(page);
    Press(page, VN_UNLOCK_HERO_CHILD_UNLOCK);
    Press(page, VN_UNLOCK_HERO_CHILD_UNLOCK);
    EXPECT_EQ(VnTestAnswers(), std::vector<uint32_t>{0xE000000 + 1});
    Answer(UI_MSG_VENDOR_TRANSACT_DONE, CHAR_TRANSACTION_UNLOCK_SKILL, 0);
    EXPECT_FALSE(Enabled(page, VN_UNLOCK_HERO_CHILD_UNLOCK));
    Answer(UI_MSG_VENDOR_TRANSACT_DONE, CHAR_TRANSACTION_UNLOCK_HERO, 0);
    EXPECT_EQ(UnlockCodedText(FrameGetChild(CtlFrameListGetItemFrameId(list, 1), VN_HERO_ENTRY_CHILD_COST)),
              TextEncode(1076));
    EXPECT_EQ(UnlockTextColor(FrameGetChild(page, VN_UNLOCK_HERO_CHILD_COST)), VN_HERO_COLOR_UNLOCKED);
    EXPECT_FALSE(Enabled(page, VN_UNLOCK_HERO_CHILD_UNLOCK));
    // A double click on the other hero unlocks it; the refusal shows and leaves it chosen.
    const uint32_t row = CtlFrameListGetItemFrameId(list, 3);
    FrameNotify(row, VN_HERO_ENTRY_NOTIFY_SELECT, 0, nullptr);
    FrameNotify(row, VN_HERO_ENTRY_NOTIFY_DOUBLE_CLICKED, 0, nullptr);
    EXPECT_EQ(VnTestAnswers().back(), 0xE000000u + 3);
    Answer(UI_MSG_VENDOR_TRANSACT_FAILED, CHAR_TRANSACTION_UNLOCK_HERO, 4);
    EXPECT_TRUE(FrameGetChild(page, VN_UNLOCK_HERO_CHILD_ERROR));
    EXPECT_EQ(CtlFrameListGetSelection(list).code, 3u);
    EXPECT_TRUE(Enabled(page, VN_UNLOCK_HERO_CHILD_UNLOCK));
    // A double click while the button is off sends nothing.
    SetStats(0, 0, 0);
    FrameNotify(row, VN_HERO_ENTRY_NOTIFY_DOUBLE_CLICKED, 0, nullptr);
    EXPECT_EQ(VnTestAnswers().size(), 2u);
}

// A short list hides the panel rather than squeezing the rows.
TEST_F(VnUnlockTest, AShortHeroListHidesThePanel) {
    const uint32_t page = OfferKind(CHAR_TRANSACTION_UNLOCK_HERO);
    Heroes({{1, 3, false}});
    const uint32_t heroList = FrameGetChild(page, VN_UNLOCK_HERO_CHILD_LIST);
    const uint32_t detail = HeroDetail(page);
    FrameSetRect(heroList, Vec2{0, 0}, Vec2{400, 400});
    IFrameLayoutPass();
    EXPECT_TRUE(FrameIsShown(detail));
    FrameSetRect(heroList, Vec2{0, 0}, Vec2{400, 200});
    IFrameLayoutPass();
    EXPECT_FALSE(FrameIsShown(detail));
}

namespace {

// The unlock pages laid out at the vendor window's size with the program's forms, each from the
// top down: help text, balance, filter buttons, list, cost line, buttons. Run apart, as the
// program's forms would otherwise meet the other tests' forms of the same names.
class VnUnlockLayoutTest : public VnUnlockTest {
protected:
    // A child of a page, a list or a panel by its name.
    struct Piece {
        const char* name;
        uint32_t frame;
    };
    // What is wrong with the children of `parent` standing from its top down in the order given,
    // a line each; empty when each stands below the one before and inside the parent.
    static std::string Misstacked(uint32_t parent, std::vector<Piece> topDown) {
        std::string wrong;
        Vec2 client = {};
        FrameGetRects(FrameGetRelative(parent, FRAME_REL_FIRST_CHILD, 0), nullptr, nullptr, &client, nullptr);
        float above = client.y;
        for (const Piece& piece : topDown) {
            Vec2 size = {}, lower = {};
            if (!piece.frame) {
                wrong += std::string(piece.name) + " missing\n";
                continue;
            }
            // y grows upward from the lower edge of the parent's client area.
            FrameGetRects(piece.frame, &lower, &size, nullptr, nullptr);
            if (size.x < 1 || size.y < 1 || lower.y < 0 || lower.y + size.y > above)
                wrong += std::string(piece.name) + " at " + std::to_string(lower.y) + " to " +
                         std::to_string(lower.y + size.y) + ", below " + std::to_string(above) + "\n";
            above = lower.y;
        }
        return wrong;
    }

    void LayOutThePages() {
        GmTestLoadProgramForms();
        SetStats(0, 0, 100000);
        DescribePlayer(3);
        const uint32_t hero = OfferKind(CHAR_TRANSACTION_UNLOCK_HERO);
        Heroes({{1, 3, false}, {2, 4, false}});
        const uint32_t item = OfferKind(CHAR_TRANSACTION_UNLOCK_ITEM);
        const uint32_t skill = OfferKind(CHAR_TRANSACTION_UNLOCK_SKILL);
        for (uint32_t page : {hero, item, skill})
            FrameSetRect(page, Vec2{0, 0}, Vec2{400, 500});
        FrameSetRect(FrameGetChild(hero, VN_UNLOCK_HERO_CHILD_LIST), Vec2{0, 0}, Vec2{400, 400});
        IFrameLayoutPass();
        const uint32_t heroList = FrameGetChild(hero, VN_UNLOCK_HERO_CHILD_LIST);
        const uint32_t heroDetail = HeroDetail(hero);
        std::string wrong = Misstacked(hero, {{"hero help", FrameGetChild(hero, VN_UNLOCK_HERO_CHILD_HELP)},
                                              {"hero balance", FrameGetChild(hero, VN_UNLOCK_HERO_CHILD_BALANCE)},
                                              {"hero list", heroList},
                                              {"hero cost", FrameGetChild(hero, VN_UNLOCK_HERO_CHILD_COST)},
                                              {"hero unlock", FrameGetChild(hero, VN_UNLOCK_HERO_CHILD_UNLOCK)}});
        wrong += Misstacked(
            heroList, {{"hero panel", heroDetail}, {"hero rows", FrameGetChild(heroList, VN_HERO_LIST_CHILD_VIEW)}});
        wrong +=
            Misstacked(heroDetail, {{"hero name", FrameGetChild(heroDetail, VN_HERO_DETAIL_CHILD_NAME)},
                                    {"hero profession", FrameGetChild(heroDetail, VN_HERO_DETAIL_CHILD_PROFESSION)},
                                    {"hero description", FrameGetChild(heroDetail, VN_HERO_DETAIL_CHILD_DESCRIPTION)}});
        wrong += Misstacked(item, {{"item help", FrameGetChild(item, VN_UNLOCK_ITEM_CHILD_HELP)},
                                   {"item balance", FrameGetChild(item, VN_UNLOCK_ITEM_CHILD_BALANCE)},
                                   {"item type", FrameGetChild(item, VN_UNLOCK_ITEM_CHILD_TYPE_FIRST)},
                                   {"item groups", FrameGetChild(item, VN_UNLOCK_ITEM_CHILD_GROUPS)},
                                   {"item cost", FrameGetChild(item, VN_UNLOCK_ITEM_CHILD_COST)},
                                   {"item unlock", FrameGetChild(item, VN_UNLOCK_ITEM_CHILD_UNLOCK)}});
        wrong += Misstacked(skill, {{"skill help", FrameGetChild(skill, VN_UNLOCK_SKILL_CHILD_HELP)},
                                    {"skill balance", FrameGetChild(skill, VN_UNLOCK_SKILL_CHILD_BALANCE)},
                                    {"skill profession", FrameGetChild(skill, VN_UNLOCK_SKILL_CHILD_PROFESSION_FIRST)},
                                    {"skill list", SkillList(skill)},
                                    {"skill cost", FrameGetChild(skill, VN_UNLOCK_SKILL_CHILD_COST)},
                                    {"skill unlock", FrameGetChild(skill, VN_UNLOCK_SKILL_CHILD_UNLOCK)}});
        // The device ends first, as every program's does.
        EndDevice();
        GmTestEndLayoutChild(wrong);
    }
};

}  // namespace

TEST_F(VnUnlockLayoutTest, ThePagesStandFromTheHelpTextDownToTheirButtons) {
    EXPECT_EXIT(LayOutThePages(), ::testing::ExitedWithCode(0), "");
}

namespace {

// The player's actions on the unlock pages, with the points to spend.
class VnUnlockWire : public VnWireWorld<VnUnlockTest> {
public:
    // An action with its hero, profession or skill, and the answer it sends.
    struct Case {
        void (VnUnlockWire::*act)(uint32_t);
        uint32_t subject, answer;
    };
    static std::vector<Case> Cases() {
        return {{&VnUnlockWire::UnlockHero, 3, 0xE000000 + 3},
                {&VnUnlockWire::CheckProfession, 10, 0x100A0000},
                {&VnUnlockWire::UnlockSkill, SKILL_PLAIN, 0x10000000 + SKILL_PLAIN}};
    }

    void Act() override {
        SetStats(0, 0, 100000);
        for (const Case& c : Cases())
            (this->*c.act)(c.subject);
    }

private:
    void UnlockHero(uint32_t hero) {
        const uint32_t page = OfferKind(CHAR_TRANSACTION_UNLOCK_HERO);
        Heroes({{hero, 2, false}});
        Press(page, VN_UNLOCK_HERO_CHILD_UNLOCK);
    }
    void CheckProfession(uint32_t profession) {
        CtlBtnPress(ProfessionButton(OfferKind(CHAR_TRANSACTION_UNLOCK_SKILL), profession));
    }
    void UnlockSkill(uint32_t skill) {
        const uint32_t page = OfferKind(CHAR_TRANSACTION_UNLOCK_SKILL);
        Skills({}, {skill});
        Choose(SkillList(page), skill);
        Press(page, VN_UNLOCK_SKILL_CHILD_UNLOCK);
    }
};

}  // namespace

// Each action's answer reaches the server, in the order of the actions.
TEST(VnUnlockWireTest, TheAnswersReachTheServer) {
    std::string trace;
    for (const auto& c : VnUnlockWire::Cases())
        trace += "57 [" + std::to_string(c.answer) + "]|";
    VnWireExpect<VnUnlockWire>(57, 57, trace);
}
