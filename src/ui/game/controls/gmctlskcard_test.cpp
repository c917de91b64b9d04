/*
 * Drives a skill card through messages inside a live frame tree and reads back its children, texts
 * and positions. Skills are looked up in the constant table by their properties rather than by
 * fixed ids wherever a property matters. The parent's procedure answers the card's drag questions
 * from one shared record, which a test fills in before pressing the mouse and which is reset for
 * each test.
 */
#include "ui/game/controls/gmctlskcard.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "base/rtl/array.h"
#include "client/char/cli/chcliapi.h"
#include "client/char/cli/chcliui.h"
#include "client/mission/missioncliint.h"
#include "client/pref/pref.h"
#include "engine/const/constskill.h"
#include "engine/controls/ctltext.h"
#include "engine/controls/ctltextmlctl.h"
#include "engine/frame/frameint.h"
#include "engine/frame/frinput.h"
#include "engine/text/text.h"
#include "ui/game/controls/gmctlskstat.h"
#include "ui/game/controls/gmctltexturecache_test.h"
#include "ui/game/gmskhelpers.h"

namespace {

// The first skill of the table that `fits`.
uint32_t SkCardTestFindSkill(const std::function<bool(const ConstSkill&)>& fits) {
    // Starts at 1 because id 0 means no skill to the card.
    for (uint32_t id = 1; id < CONST_SKILLS; ++id) {
        if (fits(*ConstSkillGet(id)))
            return id;
    }
    // Marks the test as failed but lets it run on with skill 0.
    ADD_FAILURE() << "no skill of the kind in the table";
    return 0;
}

bool SkCardTestHasRecharge(const ConstSkill& skill) {
    // The largest positive 32-bit value stands for an endless recharge, which the card shows
    // without a statistic, just like 0.
    return skill.recharge && skill.recharge != 0x7FFFFFFF;
}

// Takes the getter as a parameter so that plain and markup text controls share it. An empty array
// becomes an empty string, as it has no first character to read from.
std::wstring SkCardTestCoded(void (*get)(uint32_t, TArray<wchar_t>*), uint32_t frameId) {
    TArray<wchar_t> coded;
    get(frameId, &coded);
    return coded.Count() ? std::wstring(coded.Ptr()) : std::wstring();
}

// The parent's answers to the card's drag questions.
struct SkCardTestParent {
    // Refusal is the default, so a test that wants a drag has to say so.
    uint32_t mayDrag = 0;
    Vec2 dragSize = {0, 0};  // 0 x 0: leave the card's
    uint32_t asked = 0;
};
// File-wide because the frame procedure is a plain function without access to the fixture.
SkCardTestParent s_skCardTestParent;

// Answers through value2, which holds the address of the card's own variable, so the write takes
// effect before FrameNotify returns. Each question is also passed on to the default handling.
uint32_t SkCardTestParentProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId == FRAME_MSG_NOTIFY) {
        const auto& notify = *static_cast<const FrameNotifyRecord*>(data);
        if (notify.notifyId == GM_CTL_SK_CARD_NOTIFY_MAY_DRAG) {
            // Counts the questions, so a test can tell a refused drag from one the card never
            // asked about.
            ++s_skCardTestParent.asked;
            *reinterpret_cast<uint32_t*>(notify.value2) = s_skCardTestParent.mayDrag;
        }
        // With a width of 0 nothing is written and the card's own 56 x 56 stands.
        if (notify.notifyId == GM_CTL_SK_CARD_NOTIFY_DRAG_SIZE && s_skCardTestParent.dragSize.x > 0)
            *reinterpret_cast<Vec2*>(notify.value2) = s_skCardTestParent.dragSize;
    }
    return FrameDefProc(hdr, data, result);
}

class GmCtlSkCardTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The record outlives each fixture, so answers left by an earlier test are cleared here.
        s_skCardTestParent = {};
        m_parent = FrameCreate(0, 0, 0, SkCardTestParentProc, nullptr, nullptr);
        // The same 320 x 200 as the card's form design, so positions come out unscaled.
        FrameSetRect(m_parent, Vec2{0, 0}, Vec2{320, 200});
        m_card = FrameCreate(m_parent, FRAME_STYLE_FILL_PARENT, 1, GmCtlSkCardProc, nullptr, nullptr);
        IFrameLayoutPass();
    }
    // Destroying the parent takes the card and its children along.
    void TearDown() override { FrameDestroy(m_parent); }
    void Send(uint32_t msgId, uintptr_t value) {
        FrameSendMessage(m_card, msgId, reinterpret_cast<void*>(value), nullptr);
    }
    uint32_t Child(uint32_t code) { return FrameGetChild(m_card, code); }
    std::wstring Description() { return SkCardTestCoded(CtlTextMlGetCodedText, Child(GM_CTL_SK_CARD_CHILD_DESCRIPTION)); }
    std::wstring Text(uint32_t code) { return SkCardTestCoded(CtlTextGetCodedText, Child(code)); }
    // The value a statistic child shows, empty without the child.
    std::wstring StatValue(uint32_t code) {
        // The statistic is a frame with children of its own, and the value text sits one level
        // further down.
        uint32_t stat = Child(code);
        return stat ? SkCardTestCoded(CtlTextGetCodedText, FrameGetChild(stat, GM_CTL_SK_STAT_CHILD_VALUE))
                    : std::wstring();
    }

    GmCtlTextureCacheCountingLoader m_loader;
    uint32_t m_parent = 0;
    uint32_t m_card = 0;
};

const uint32_t SK_CARD_TEST_STATS[] = {GM_CTL_SK_CARD_CHILD_COST, GM_CTL_SK_CARD_CHILD_ACTIVATION,
                                       GM_CTL_SK_CARD_CHILD_RECHARGE, GM_CTL_SK_CARD_CHILD_EXTRA};

TEST_F(GmCtlSkCardTest, SkillZeroClearsTheStatisticsAndShowsTheEmptyText) {
    // The skill must fill all four columns at once, or the checks that each child exists could not
    // hold.
    uint32_t skillId = SkCardTestFindSkill([](const ConstSkill& skill) {
        return ConstSkillGetEnergy(skill.energy) && skill.activation != 0 && SkCardTestHasRecharge(skill) &&
               skill.upkeep == 0x20000;
    });
    Send(GM_CTL_SK_CARD_MSG_SET_SKILL, skillId);
    for (uint32_t code : SK_CARD_TEST_STATS)
        EXPECT_TRUE(Child(code)) << code;
    EXPECT_EQ(Text(GM_CTL_SK_CARD_CHILD_NAME), std::wstring(TextEncode(ConstSkillGet(skillId)->name)));
    // Going back to 0 destroys the statistics and makes no new ones, while the permanent children
    // stay.
    Send(GM_CTL_SK_CARD_MSG_SET_SKILL, 0);
    for (uint32_t code : SK_CARD_TEST_STATS)
        EXPECT_FALSE(Child(code)) << code;
    // Text 1 is the card's empty text, used for the description and the name alike.
    EXPECT_EQ(Description(), std::wstring(TextEncode(1)));
    EXPECT_EQ(Text(GM_CTL_SK_CARD_CHILD_NAME), std::wstring(TextEncode(1)));
    EXPECT_TRUE(Child(GM_CTL_SK_CARD_CHILD_ICON));
}

// Each statistic child shows the statistic the skill's record calls for, and none where it has none.
TEST_F(GmCtlSkCardTest, StatisticsFollowTheRecord) {
    // Each row finds a skill by a property of its record and names the child and the statistic
    // type expected for it.
    const struct {
        const char* kind;
        bool (*fits)(const ConstSkill&);
        uint32_t code, type;
    } cases[] = {
        {"energy", [](const ConstSkill& s) { return ConstSkillGetEnergy(s.energy) != 0; }, GM_CTL_SK_CARD_CHILD_COST,
         GM_CTL_SKILL_STAT_ENERGY},
        {"adrenaline", [](const ConstSkill& s) { return s.adrenaline != 0; }, GM_CTL_SK_CARD_CHILD_COST,
         GM_CTL_SKILL_STAT_ADRENALINE},
        {"activation", [](const ConstSkill& s) { return s.activation != 0; }, GM_CTL_SK_CARD_CHILD_ACTIVATION,
         GM_CTL_SKILL_STAT_ACTIVATION},
        {"recharge", SkCardTestHasRecharge, GM_CTL_SK_CARD_CHILD_RECHARGE, GM_CTL_SKILL_STAT_RECHARGE},
        {"upkeep", [](const ConstSkill& s) { return s.upkeep == 0x20000; }, GM_CTL_SK_CARD_CHILD_EXTRA,
         GM_CTL_SKILL_STAT_UPKEEP},
        {"sacrifice", [](const ConstSkill& s) { return s.healthSacrifice != 0; }, GM_CTL_SK_CARD_CHILD_EXTRA,
         GM_CTL_SKILL_STAT_SACRIFICE},
        {"extra cost",
         [](const ConstSkill& s) {
             // Upkeep and sacrifice are ruled out because they share the one extra column with
             // this cost. The flag is needed too, as a cost without it does not count.
             return s.upkeep != 0x20000 && !s.healthSacrifice && s.extraCost && (s.flags & SKILL_FLAG_EXTRA_COST);
         },
         GM_CTL_SK_CARD_CHILD_EXTRA, GM_CTL_SKILL_STAT_EXTRA_COST},
    };
    for (const auto& c : cases) {
        uint32_t skillId = SkCardTestFindSkill(c.fits);
        // The same card goes through all rows, so each step also checks that the previous skill's
        // statistics were replaced.
        Send(GM_CTL_SK_CARD_MSG_SET_SKILL, skillId);
        // The child's text is compared with what the helper gives for the expected type, so a
        // wrong type in the column shows up as a different text.
        EXPECT_EQ(StatValue(c.code), std::wstring(GmCtlSkStatValueText(*ConstSkillGet(skillId), c.type))) << c.kind;
    }
    // The opposite cases: the record lacks the property, so the child must be missing altogether
    // and not merely empty.
    const struct {
        const char* kind;
        bool (*lacks)(const ConstSkill&);
        uint32_t code;
    } absent[] = {
        {"no cost", [](const ConstSkill& s) { return !ConstSkillGetEnergy(s.energy) && !s.adrenaline; },
         GM_CTL_SK_CARD_CHILD_COST},
        {"endless recharge", [](const ConstSkill& s) { return s.recharge == 0x7FFFFFFF; },
         GM_CTL_SK_CARD_CHILD_RECHARGE},
        {"no extra",
         [](const ConstSkill& s) {
             // The exact negation of the three ways to fill the column: upkeep, sacrifice, and an
             // extra cost that has its flag.
             return s.upkeep != 0x20000 && !s.healthSacrifice && !(s.extraCost && (s.flags & SKILL_FLAG_EXTRA_COST));
         },
         GM_CTL_SK_CARD_CHILD_EXTRA},
    };
    for (const auto& c : absent) {
        Send(GM_CTL_SK_CARD_MSG_SET_SKILL, SkCardTestFindSkill(c.lacks));
        EXPECT_FALSE(Child(c.code)) << c.kind;
    }
}

// Only a change that alters the wording writes the description again: the card's agent's level of
// the skill's attribute, the skill's title, the concise-text preference.
TEST_F(GmCtlSkCardTest, DescriptionFollowsTheAgentsAttributeAndTitle) {
    const uint32_t agent = 7;
    uint32_t skillId = SkCardTestFindSkill([](const ConstSkill& skill) { return skill.attribute < 50; });
    // The player's character: a title's rank is the controlled character's alone.
    const uint32_t player = 51;
    const CharCliClassInfo info = {};
    // Ties the agent to a player, and the next line makes that player the controlled one.
    CharCliPlayerSet(player, agent, &info, L"Carder");
    IMissionCliGetContext()->playerId = player;
    const ConstSkill& skill = *ConstSkillGet(skillId);
    Send(GM_CTL_SK_CARD_MSG_SET_SKILL, skillId);
    Send(GM_CTL_SK_CARD_MSG_SET_AGENT, agent);
    // The expected wording comes from the same two helpers the card uses once an agent is set.
    const std::wstring worded = GmSkGetDescriptionEx(skillId, GmSkGetAttributeLevel(skillId, agent));
    EXPECT_EQ(Description(), worded);
    // A marker written over the description before a broadcast: if it is still there afterwards,
    // the card did not reword.
    const std::wstring stale = TextEncode(3);
    // The first entry's id is one above the skill's attribute and so must not match; the second
    // has the skill's own.
    CharCliAttribEntry other = {skill.attribute + 1u, 0, 0, 0, 0}, own = {skill.attribute, 0, 5, 0, 0};
    // Names agent 8 while the card shows agent 7, with the right attribute, so only the agent can
    // make the card ignore it.
    CharCliAttribChange change = {agent + 1, &own};
    // Preference 50 is the one the card watches; 49 is its neighbour and must have no effect.
    PrefChange otherPref = {49, 1}, concise = {50, 1};
    const struct {
        const char* what;
        uint32_t msgId;
        void* data;
        uintptr_t value;
        bool rewords;
    } cases[] = {
        {"another agent", 0x10000030, &change, 0, false},
        {"another title", 0x10000065, nullptr, skill.group + 1u, false},
        {"the skill's title", 0x10000065, nullptr, skill.group, true},
        {"another preference", PREF_MSG_FLAG_CHANGED, &otherPref, 0, false},
        {"concise texts", PREF_MSG_FLAG_CHANGED, &concise, 0, true},
    };
    // The marker is written anew for every row, so a rewording in one row cannot hide a missing
    // one in the next.
    for (const auto& c : cases) {
        CtlTextMlSetCodedText(Child(GM_CTL_SK_CARD_CHILD_DESCRIPTION), stale.c_str());
        // Goes out as a broadcast and not straight to the card, so the card's subscriptions are
        // tested as well.
        FrameBroadcast(c.msgId, c.data, c.value);
        EXPECT_EQ(Description(), c.rewords ? worded : stale) << c.what;
    }
    // From here on the agent is right and only the attribute differs, first wrong and then right.
    change.agent = agent;
    change.entry = &other;
    CtlTextMlSetCodedText(Child(GM_CTL_SK_CARD_CHILD_DESCRIPTION), stale.c_str());
    FrameBroadcast(0x10000030, &change, 0);
    EXPECT_EQ(Description(), stale) << "another attribute";
    // The marker from the step before is still in place, so the match below must come from this
    // broadcast.
    change.entry = &own;
    FrameBroadcast(0x10000030, &change, 0);
    EXPECT_EQ(Description(), worded) << "the skill's attribute";
    // The mission context is shared beyond this test, so the controlled player is put back to
    // none.
    IMissionCliGetContext()->playerId = 0;
}

TEST_F(GmCtlSkCardTest, TagFlagsSwitchTheTagWithoutRebuildingTheStatistics) {
    Send(GM_CTL_SK_CARD_MSG_SET_SKILL, SkCardTestFindSkill(SkCardTestHasRecharge));
    // The frame id is kept to prove later that the same child survived; a rebuilt statistic would
    // be another frame.
    uint32_t recharge = Child(GM_CTL_SK_CARD_CHILD_RECHARGE);
    ASSERT_TRUE(recharge);
    EXPECT_FALSE(FrameIsShown(Child(GM_CTL_SK_CARD_CHILD_TAG)));
    // The third row sets both flags and expects 903 to win. The last goes back to 0 and so checks
    // that the tag disappears again.
    const struct {
        uint32_t flags;
        uint32_t text;  // 0: no tag
    } cases[] = {{GM_CTL_SK_CARD_FLAG_TAG_903, 903}, {GM_CTL_SK_CARD_FLAG_TAG_904, 904},
                 {GM_CTL_SK_CARD_FLAG_TAG_903 | GM_CTL_SK_CARD_FLAG_TAG_904, 903}, {0, 0}};
    // Positions are only up to date after a layout pass, here and after each change of flags.
    IFrameLayoutPass();
    Vec2 untagged = {0, 0};
    FrameGetRects(recharge, &untagged, nullptr, nullptr, nullptr);
    for (const auto& c : cases) {
        Send(GM_CTL_SK_CARD_MSG_SET_FLAGS, c.flags);
        IFrameLayoutPass();
        EXPECT_EQ(FrameIsShown(Child(GM_CTL_SK_CARD_CHILD_TAG)), c.text != 0) << c.flags;
        // The tag line pushes the statistics down.
        Vec2 at = {0, 0};
        FrameGetRects(recharge, &at, nullptr, nullptr, nullptr);
        // Frame positions grow upwards, so a row that was pushed down has the smaller y. In the
        // last row the statistic is back where it started and the comparison is false.
        EXPECT_EQ(at.y < untagged.y, c.text != 0) << c.flags;
        if (c.text) {
            EXPECT_EQ(Text(GM_CTL_SK_CARD_CHILD_TAG), std::wstring(TextEncode(c.text))) << c.flags;
        }
        EXPECT_EQ(Child(GM_CTL_SK_CARD_CHILD_RECHARGE), recharge) << c.flags;
    }
}

// The card drags its skill only when its parent agrees, at the size the parent asks for.
TEST_F(GmCtlSkCardTest, DraggingAsksTheParent) {
    // The drag frame is found as a child of the root under this code.
    const uint32_t dragFrameCode = uint32_t(-2);
    // All zero, which makes it a press of button 0, the one that drags.
    FrameMsgMouse press = {};
    IFrameSend(IFrameGet(m_card), FRAME_MSG_MOUSE_DOWN, &press, nullptr);
    EXPECT_EQ(s_skCardTestParent.asked, 0u) << "no skill, no drag";
    Send(GM_CTL_SK_CARD_MSG_SET_SKILL, 1);
    // The parent is asked but still refuses, so no drag frame may appear.
    IFrameSend(IFrameGet(m_card), FRAME_MSG_MOUSE_DOWN, &press, nullptr);
    EXPECT_EQ(s_skCardTestParent.asked, 1u);
    EXPECT_FALSE(FrameGetChild(0, dragFrameCode));
    s_skCardTestParent.mayDrag = 1;
    // Two unequal sides that both differ from 56 show that the size is the parent's and that width
    // and height are not swapped.
    s_skCardTestParent.dragSize = {40, 30};
    IFrameSend(IFrameGet(m_card), FRAME_MSG_MOUSE_DOWN, &press, nullptr);
    uint32_t drag = FrameGetChild(0, dragFrameCode);
    ASSERT_TRUE(drag);
    IFrameLayoutPass();
    Vec2 size = {0, 0};
    FrameGetRects(drag, nullptr, &size, nullptr, nullptr);
    EXPECT_FLOAT_EQ(size.x, 40);
    EXPECT_FLOAT_EQ(size.y, 30);
    // Ends the drag inside the test, and the drag frame has to go with it.
    FrameDragDropCancel();
    EXPECT_FALSE(FrameGetChild(0, dragFrameCode));
}

}  // namespace
