// The skill tome dialog in the in-game view: its title, the skills it lists, the use button, what
// closes it, the offers the view refuses, and the use the loopback game server reads.
#include "ui/game/dialog/gmsktome.h"

#include <string>
#include <vector>

#include "client/item/itemcli.h"
#include "client/item/itemcliui.h"
#include "client/item/itemmsg.h"
#include "engine/const/constchar.h"
#include "engine/controls/ctlbtn.h"
#include "engine/frame/frnonclient.h"
#include "engine/net/gamelib/gcpeer_test.h"
#include "engine/text/text.h"
#include "testkit/logcapture.h"
#include "ui/game/dialog/gmskdialogs_test.h"
#include "ui/game/gmitem_test.h"
#include "ui/game/gmtexts_test.h"

namespace {

const uint32_t TOME_ITEM = 61;
const uint32_t TOME_OTHER_ITEM = 62;
const uint32_t TOME_TYPE = 2;

class GmSkillTomeTest : public SkDialogTest {
protected:
    void SetUp() override {
        SkDialogTest::SetUp();
        GmItemTestAdd(TOME_ITEM, TOME_TYPE, 1);
        GmItemTestAdd(TOME_OTHER_ITEM, TOME_TYPE, 1);
        Unlock({SK_TEST_PLAIN, SK_TEST_ELITE, SK_TEST_OTHER, SK_TEST_PLAIN_2});
        Know({SK_TEST_PLAIN_2});
    }
    void TearDown() override {
        ItemCliReset();
        SkDialogTest::TearDown();
    }
    uint32_t Offer(uint32_t item, uint32_t profession, uint32_t elite) {
        const GmSkillTomeCreate offer = {item, profession, elite};
        FrameBroadcast(UI_MSG_ITEM_OFFER, const_cast<GmSkillTomeCreate*>(&offer), 0);
        return Dialog(DLG_SKILL_TOME);
    }
    static uint32_t Child(uint32_t dialog, uint32_t code) { return FrameGetChild(dialog, code); }
    static uint32_t List(uint32_t dialog) { return Child(dialog, GM_SK_TOME_CHILD_SKILLS); }
    static bool CanUse(uint32_t dialog) { return FrameIsEnabled(Child(dialog, GM_SK_TOME_CHILD_USE)); }
    static std::vector<uint32_t> Listed(uint32_t dialog) {
        std::vector<uint32_t> listed;
        for (uint32_t skill : {SK_TEST_PLAIN, SK_TEST_ELITE, SK_TEST_OTHER, SK_TEST_PLAIN_2, SK_TEST_NOT_UNLOCKED}) {
            if (Lists(List(dialog), skill))
                listed.push_back(skill);
        }
        return listed;
    }
};

}  // namespace

// A tome lists the account's unlocked skills of its profession that are elite exactly when the
// tome is; a known skill is marked, and only an unknown one may be learned.
TEST_F(GmSkillTomeTest, ListsTheUnlockedSkillsOfItsProfessionAndKind) {
    const struct {
        uint32_t profession;
        uint32_t elite;
        std::vector<uint32_t> listed;
        uint32_t heading;
    } cases[] = {
        {SK_TEST_MESMER, 0, {SK_TEST_PLAIN, SK_TEST_PLAIN_2}, 58899},
        {SK_TEST_MESMER, 1, {SK_TEST_ELITE}, 58898},
        {SK_TEST_MONK, 0, {SK_TEST_OTHER}, 58899},
        {SK_TEST_MONK, 1, {}, 58898},
    };
    for (const auto& c : cases) {
        const uint32_t dialog = Offer(TOME_ITEM, c.profession, c.elite);
        ASSERT_NE(dialog, 0u);
        EXPECT_EQ(Listed(dialog), c.listed) << c.profession << " " << c.elite;
        EXPECT_EQ(Header(List(dialog)), TextEncodeArgs(c.heading, TEXT_PARAM_ID1,
                                                       ConstCharGetProfessionName(c.profession), TEXT_PARAM_END));
        EXPECT_EQ(MlText(Child(dialog, GM_SK_TOME_CHILD_EXPLANATION)), TextEncode(58764));
        GmCtlSkListEntry opened = {};
        FrameSendMessage(List(dialog), GM_CTL_SK_LIST_MSG_GET_SELECTION, nullptr, &opened);
        EXPECT_EQ(CanUse(dialog), opened.skillId && !(opened.flags & 2)) << c.profession << " " << c.elite;
        for (uint32_t skill : c.listed) {
            const bool known = skill == SK_TEST_PLAIN_2;
            EXPECT_EQ(Select(List(dialog), skill).flags, known ? 3u : 0u) << skill;
            EXPECT_EQ(CanUse(dialog), !known) << skill;
        }
    }
}

// The list follows the account's unlocks and the character's skills; the selection stays.
TEST_F(GmSkillTomeTest, TheListFollowsUnlocksAndLearnedSkills) {
    const uint32_t dialog = Offer(TOME_ITEM, SK_TEST_MESMER, 0);
    Select(List(dialog), SK_TEST_PLAIN);
    EXPECT_TRUE(CanUse(dialog));
    AccountCliSkillUnlockAdd(SK_TEST_NOT_UNLOCKED, 0);
    EXPECT_EQ(Listed(dialog), (std::vector<uint32_t>{SK_TEST_PLAIN, SK_TEST_PLAIN_2, SK_TEST_NOT_UNLOCKED}));
    CharCliSkillAddCopies(SK_TEST_PLAIN, 1);
    GmCtlSkListEntry selection = {};
    FrameSendMessage(List(dialog), GM_CTL_SK_LIST_MSG_GET_SELECTION, nullptr, &selection);
    EXPECT_EQ(selection.skillId, SK_TEST_PLAIN);
    EXPECT_EQ(selection.flags, 3u);
    EXPECT_FALSE(CanUse(dialog));
    Unlock({SK_TEST_ELITE});
    EXPECT_TRUE(Listed(dialog).empty());
}

// The tome goes when the character has its profession no more, or when the tome leaves the
// inventory; other changes leave it open.
TEST_F(GmSkillTomeTest, ClosesWhenItsProfessionOrItsItemGoes) {
    const struct {
        uint32_t msgId;
        uint32_t words[4];
        bool closes;
    } cases[] = {
        {UI_MSG_CHAR_PROFESSION_CHANGED, {VIEW_AGENT, SK_TEST_MESMER, 1}, false},
        {UI_MSG_CHAR_PROFESSION_CHANGED, {VIEW_AGENT, 1, SK_TEST_MESMER}, false},
        {UI_MSG_CHAR_PROFESSION_CHANGED, {VIEW_AGENT + 1, 1, 2}, false},
        {UI_MSG_CHAR_PROFESSION_CHANGED, {VIEW_AGENT, 1, 2}, true},
        {UI_MSG_ITEM_SLOT_REMOVED, {1, TOME_OTHER_ITEM, 0, 0}, false},
        {UI_MSG_ITEM_SLOT_REMOVED, {1, TOME_ITEM, 0, 0}, true},
    };
    for (const auto& c : cases) {
        const uint32_t dialog = Offer(TOME_ITEM, SK_TEST_MESMER, 0);
        FrameBroadcast(c.msgId, const_cast<uint32_t*>(c.words), 0);
        EXPECT_EQ(FrameIsValid(dialog), !c.closes) << c.msgId << " " << c.words[0] << " " << c.words[1];
    }
}

// The view replaces an open tome with a new one; an item the item client does not describe, or a
// profession there is not, opens nothing.
TEST_F(GmSkillTomeTest, TheViewReplacesATomeAndRefusesWhatItCannotShow) {
    const uint32_t first = Offer(TOME_ITEM, SK_TEST_MESMER, 0);
    const uint32_t second = Offer(TOME_OTHER_ITEM, SK_TEST_MONK, 0);
    EXPECT_FALSE(FrameIsValid(first));
    EXPECT_EQ(Listed(second), (std::vector<uint32_t>{SK_TEST_OTHER}));
    const struct {
        uint32_t item, profession;
        const wchar_t* logged;
    } cases[] = {
        {0, 1, L"GmView: a tome offer for item 0, which the item client does not describe, is ignored"},
        {99, 1, L"GmView: a tome offer for item 99, which the item client does not describe, is ignored"},
        {TOME_ITEM, 11, L"GmView: a tome offer for profession 11, which is no profession, is ignored"},
    };
    for (const auto& c : cases) {
        CTestLogCapture log;
        EXPECT_EQ(Offer(c.item, c.profession, 0), 0u) << c.item;
        EXPECT_TRUE(log.Has(c.logged)) << c.item;
    }
}

// The dialog bears the tome's name, as the item client names the item, as its title.
TEST_F(GmSkillTomeTest, IsTitledWithTheTomesName) {
    // The test's items are named by text 900.
    GmTestUseTexts({{900, L"Tome of Insight"}});
    const uint32_t dialog = Offer(TOME_ITEM, SK_TEST_MESMER, 0);
    ASSERT_NE(dialog, 0u);
    GmTestAwaitTexts([&] { return *FrameGetTitle(dialog) != 0; });
    EXPECT_EQ(std::wstring(FrameGetTitle(dialog)), L"Tome of Insight");
}

// The explanation at the top, the buttons of at least 100 units in the lower right corner, the
// list between them.
TEST_F(GmSkillTomeTest, TheLayoutPutsTheListBetweenTheExplanationAndTheButtons) {
    const uint32_t dialog = Offer(TOME_ITEM, SK_TEST_MESMER, 0);
    FrameSetRect(dialog, Vec2{10, 10}, Vec2{600, 500});
    Layout();
    Vec2 size = {}, use = {}, useSize = {}, cancel = {}, cancelSize = {}, list = {}, listSize = {}, text = {};
    FrameGetRects(dialog, nullptr, &size, nullptr, nullptr);
    FrameGetRects(Child(dialog, GM_SK_TOME_CHILD_USE), &use, &useSize, nullptr, nullptr);
    FrameGetRects(Child(dialog, GM_SK_TOME_CHILD_CANCEL), &cancel, &cancelSize, nullptr, nullptr);
    FrameGetRects(List(dialog), &list, &listSize, nullptr, nullptr);
    FrameGetRects(Child(dialog, GM_SK_TOME_CHILD_EXPLANATION), &text, nullptr, nullptr, nullptr);
    EXPECT_GE(useSize.x, 100);
    EXPECT_GE(cancelSize.x, 100);
    EXPECT_LE(use.x + useSize.x, cancel.x);
    EXPECT_GT(use.x, size.x / 3);
    EXPECT_GE(list.y, use.y + useSize.y);
    EXPECT_GE(text.y, list.y + listSize.y);
    EXPECT_GT(listSize.y, 100);
}

namespace {

// The dialog on a frame root of its own inside the program the run starts: a use, then a cancel.
void TomeWireRun() {
    DlgRunOnOwnRoot(L"sktomewire.dat", [] {
        SkDialogWireDevice();
        GmItemTestAdd(TOME_ITEM, TOME_TYPE, 1);
        // A skill whose id is no profession: the use names the skill, not the tome's profession.
        const uint32_t unlocked[] = {1u << SK_TEST_OTHER};
        AccountCliSkillUnlocksSet(1, unlocked);
        const GmSkillTomeCreate offer = {TOME_ITEM, ConstSkillGet(SK_TEST_OTHER)->profession,
                                         (ConstSkillGet(SK_TEST_OTHER)->flags & SKILL_FLAG_ELITE) ? 1u : 0u};
        uint32_t dialog = FrameCreate(0, FRAME_STYLE_POPUP, 1, GmSkillTomeProc, const_cast<GmSkillTomeCreate*>(&offer),
                                      L"SkillTome");
        FrameSendMessage(FrameGetChild(dialog, GM_SK_TOME_CHILD_SKILLS), GM_CTL_SK_LIST_MSG_SELECT,
                         reinterpret_cast<void*>(uintptr_t(SK_TEST_OTHER)), nullptr);
        CtlBtnPress(FrameGetChild(dialog, GM_SK_TOME_CHILD_USE));
        EXPECT_FALSE(FrameIsValid(dialog));
        dialog = FrameCreate(0, FRAME_STYLE_POPUP, 1, GmSkillTomeProc, const_cast<GmSkillTomeCreate*>(&offer),
                             L"SkillTome");
        CtlBtnPress(FrameGetChild(dialog, GM_SK_TOME_CHILD_CANCEL));
        EXPECT_FALSE(FrameIsValid(dialog));
        AccountCliSkillUnlocksSet(0, nullptr);
        ItemCliReset();
    });
}

}  // namespace

// Learning from the tome names the tome and the chosen skill; cancelling sends nothing.
TEST(GmSkillTomeWireTest, TheUseNamesTheTomeAndTheSkill) {
    EXPECT_EXIT(TestGameRequestsRun({ItemMsgRegister, TomeWireRun, 107, 107}), ::testing::ExitedWithCode(0),
                TestLiteralPattern("trace: 107 [61, 12]|\n"));
}
