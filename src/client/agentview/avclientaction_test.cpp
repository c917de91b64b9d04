// What a character acts out from the game server's agent values: each value type queues the action
// or the effect it names on the character's view with the message's agent, source and value, the
// staged arguments pick a hit or step sequence, a floating number or an emote and are spent by it,
// the rest set the view's data; a view without a model plays them all through. The items a
// character wears go to their view slots with their costumes' auras, a bundle in the hands is
// announced; a class change transforms the character, an appearance change rebuilds its model.
// The server's display flag switches a character's tint, and a mark it gives for the controlled
// character goes to the other character it names.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "client/agentview/avapi.h"
#include "client/agentview/avapi_test.h"
#include "client/agentview/avchardata.h"
#include "client/agentview/avcharview.h"
#include "client/agentview/avclientchar_test.h"
#include "client/agentview/avtrigger.h"
#include "client/char/cli/chcliui.h"
#include "client/item/itemmsg.h"
#include "client/mission/missioncli.h"
#include "engine/const/constmisc.h"

namespace {

const AgentId ACTOR = 2;
const AgentId TARGET = 3;

uint32_t FloatWord(float value) {
    uint32_t word;
    std::memcpy(&word, &value, sizeof(word));
    return word;
}

class AvClientActionTest : public AvClientCharTest {
protected:
    void SetUp() override {
        AvClientCharTest::SetUp();
        DescribeMonster(5);
        CreateCharacter(ACTOR, CHAR_CLASS_MONSTER_BASE + 5, CLIENT_CHAR_TEST_TOKEN + 1);
        CreateCharacter(TARGET, CHAR_CLASS_MONSTER_BASE + 5, CLIENT_CHAR_TEST_TOKEN);
        m_view = AvCharFind(ACTOR);
        ASSERT_TRUE(m_view);
    }

    // The code and the first argument words of the actor's last queued action or effect; code -1
    // when none is queued.
    std::vector<uint32_t> LastQueued(bool effect, size_t words) const {
        std::vector<uint32_t> seen = {~0u};
        const uint32_t* args = nullptr;
        if (effect) {
            if (IAgentView::EffectChar* last = m_view->m_effectQueue.Tail()) {
                seen[0] = uint32_t(last->code);
                args = last->arg;
            }
        } else if (IAgentView::ActionChar* last = m_view->m_actionQueue.Tail()) {
            seen[0] = uint32_t(last->code);
            args = last->arg;
        }
        if (args)
            seen.insert(seen.end(), args, args + words);
        return seen;
    }

    // Every queued action (or effect) of the actor: code and first two argument words each.
    std::vector<std::vector<uint32_t>> AllQueued(bool effect) const {
        std::vector<std::vector<uint32_t>> seen;
        if (effect) {
            for (auto* e = m_view->m_effectQueue.Head(); e; e = m_view->m_effectQueue.Next(e))
                seen.push_back({uint32_t(e->code), e->arg[0], e->arg[1]});
        } else {
            for (auto* a = m_view->m_actionQueue.Head(); a; a = m_view->m_actionQueue.Next(a))
                seen.push_back({uint32_t(a->code), a->arg[0], a->arg[1]});
        }
        return seen;
    }

    // Item `item` of model file `fileId` and type `type` as the item client learns it (349).
    static void DescribeItem(uint32_t item, uint32_t fileId, uint32_t type) {
        ModuleMessage(ItemMsgGetTables(), {349, item, fileId, type, 0, 0, 0, 0, 0, 0});
    }

    // Plays every queued action and effect of every view.
    static void PlayAll() {
        for (AgentId agent : {ACTOR, TARGET})
            AvCharFind(agent)->Flush();
    }

    CCharView* m_view = nullptr;
};

}  // namespace

TEST_F(AvClientActionTest, EachValueTypeQueuesTheActionOrEffectItNames) {
    struct {
        std::vector<uint32_t> message;
        bool effect;
        std::vector<uint32_t> queued;  // code, then the first argument words
    } const cases[] = {
        {{158, 1, ACTOR, 0}, false, {0}},
        {{158, 2, ACTOR, 0}, false, {1}},
        {{158, 3, ACTOR, 0}, false, {2}},
        {{159, 4, ACTOR, TARGET, 0}, false, {3, TARGET, 0, 0, 0}},
        {{158, 9, ACTOR, 0}, true, {1}},
        {{158, 11, ACTOR, 40}, false, {13, 40}},
        {{158, 12, ACTOR, 0}, false, {17}},
        {{158, 19, ACTOR, 0}, false, {19}},
        {{158, 35, ACTOR, 0}, false, {24, FloatWord(0.4f)}},
        {{159, 38, ACTOR, TARGET, 6}, true, {7, TARGET, 6}},
        {{158, 45, ACTOR, 0}, false, {23}},
        {{158, 46, ACTOR, 0}, false, {18}},
        {{158, 47, ACTOR, 0}, false, {22}},
        {{159, 50, ACTOR, TARGET, 9}, false, {21, TARGET, 0, 9, 0}},
        {{158, 54, ACTOR, 2}, false, {6, 0, 2}},
        {{158, 57, ACTOR, 0}, false, {23}},
        {{158, 58, ACTOR, 0}, false, {15}},
        {{159, 60, ACTOR, TARGET, 9}, false, {25, TARGET, 9}},
        {{161, 61, ACTOR, FloatWord(1.5f)}, true, {19, FloatWord(1.5f)}},
        {{161, 63, ACTOR, FloatWord(2.0f)}, false, {24, FloatWord(2.0f)}},
    };
    for (const auto& c : cases) {
        CharMessage(c.message);
        EXPECT_EQ(LastQueued(c.effect, c.queued.size() - 1), c.queued) << "value type " << c.message[1];
        PlayAll();
    }
}

TEST_F(AvClientActionTest, AnAttackAfterTheNextActionFlagCarriesItAndTheOneAfterDoesNot) {
    CharMessage({158, 49, ACTOR, 0});
    CharMessage({159, 4, ACTOR, TARGET, 0});
    EXPECT_EQ(LastQueued(false, 4), (std::vector<uint32_t>{3, TARGET, 0, 0, 1}));
    CharMessage({159, 4, ACTOR, TARGET, 0});
    EXPECT_EQ(LastQueued(false, 4), (std::vector<uint32_t>{3, TARGET, 0, 0, 0}));
    PlayAll();
}

TEST_F(AvClientActionTest, StagedArgumentsPickWhatTheStagedValuePlaysAndAreSpentByIt) {
    const uint32_t SEQUENCE = 0x3730E013;
    struct {
        std::vector<uint32_t> staged;  // value types 23 to 27 in order: arguments 0 to 4
        uint32_t type;
        bool effect;
        std::vector<uint32_t> queued;
    } const cases[] = {
        {{0, 0, 0, 7, 0}, 22, false, {7, SEQUENCE, 7}},        {{0, 0, 0, 0, 5}, 22, false, {8, SEQUENCE, 5}},
        {{0, 0, 0, 7, 5}, 22, false, {7, SEQUENCE, 7}},        {{0, 0, 12, 0, 0}, 22, true, {13, SEQUENCE, 12}},
        {{0x8, 2, 0, 0, 0}, 22, false, {5, SEQUENCE, 0x8, 2}}, {{0x8, 2, 0, 7, 5}, 28, false, {5, SEQUENCE, 0x18, 2}},
    };
    for (const auto& c : cases) {
        for (uint32_t arg = 0; arg < c.staged.size(); ++arg)
            CharMessage({158, 23 + arg, ACTOR, c.staged[arg]});
        CharMessage({158, c.type, ACTOR, SEQUENCE});
        EXPECT_EQ(LastQueued(c.effect, c.queued.size() - 1), c.queued) << "staged " << c.staged[3];
        // Spent: the same value again is a plain emote.
        CharMessage({158, 22, ACTOR, SEQUENCE});
        EXPECT_EQ(LastQueued(false, 3), (std::vector<uint32_t>{5, SEQUENCE, 0, 0}));
        PlayAll();
    }
}

TEST_F(AvClientActionTest, ValuesOfTheViewsDataSetIt) {
    CAvUiCapture capture({{UI_MSG_AGENT_LEVEL, 2}});
    CharMessage({158, 31, ACTOR, 12});
    CharMessage({158, 39, ACTOR, 4});
    CharMessage({158, 65, ACTOR, 3});
    CharMessage({158, 66, ACTOR, 20});
    EXPECT_EQ(CCharDataGet(ACTOR)->guild, 12);
    EXPECT_EQ(AvCharGetTeamColor(ACTOR), 4u);
    EXPECT_EQ(m_view->m_dataVisible.seat, 3);
    EXPECT_EQ(capture.Of(UI_MSG_AGENT_LEVEL), (std::vector<std::vector<uint32_t>>{{ACTOR, 20}}));
    CharMessage({158, 30, ACTOR, 1});
    EXPECT_TRUE(m_view->m_viewFlags & CHAR_VIEW_QUEST_MARKER);
    CharMessage({158, 59, ACTOR, 0});
    EXPECT_FALSE(m_view->m_viewFlags & CHAR_VIEW_QUEST_MARKER);
}

TEST_F(AvClientActionTest, ASynthesisingClientChangesThePoolsButQueuesNothing) {
    CharMessage({90, 2});
    CharMessage({159, 4, ACTOR, TARGET, 0});
    CharMessage({158, 3, ACTOR, 0});
    EXPECT_TRUE(m_view->m_actionQueue.IsEmpty());
}

TEST_F(AvClientActionTest, EachItemSlotIsWornInItsViewSlotAndAnEmptyOneTakenOff) {
    CharMessage({109, ACTOR, 11, 12, 0, 14, 15, 16, 17, 18, 19});
    const uint32_t EQUIP = 9, UNEQUIP = 27;
    const std::vector<std::vector<uint32_t>> expected = {
        {EQUIP, 0, 11}, {EQUIP, 1, 12}, {UNEQUIP, 2, 0}, {EQUIP, 5, 14}, {EQUIP, 3, 15},
        {EQUIP, 6, 16}, {EQUIP, 4, 17}, {EQUIP, 7, 18},  {EQUIP, 8, 19},
    };
    EXPECT_EQ(AllQueued(false), expected);
    PlayAll();
}

TEST_F(AvClientActionTest, ABundleInTheHandsIsAnnouncedAndItsLeavingToo) {
    const uint32_t BUNDLE = 21, SWORD = 22;
    DescribeItem(BUNDLE, 0x80000001, CHAR_ITEM_TYPE_BUNDLE);
    DescribeItem(SWORD, 0x80000002, 3);
    CAvUiCapture capture({{UI_MSG_AGENT_BUNDLE_SET, 2}, {UI_MSG_AGENT_BUNDLE_CLEARED, 1}});
    CharMessage({110, ACTOR, 0, BUNDLE});
    EXPECT_EQ(CharCliAgentGetBundle(ACTOR), BUNDLE);
    CharMessage({108, ACTOR, BUNDLE, 0});
    CharMessage({110, ACTOR, 0, SWORD});
    EXPECT_EQ(CharCliAgentGetBundle(ACTOR), 0u);
    CharMessage({110, ACTOR, 0, 0});
    CharMessage({110, ACTOR, 0, BUNDLE});
    CharMessage({110, ACTOR, 0, 0});
    EXPECT_EQ(capture.Of(UI_MSG_AGENT_BUNDLE_SET),
              (std::vector<std::vector<uint32_t>>{{ACTOR, BUNDLE}, {ACTOR, BUNDLE}}));
    EXPECT_EQ(capture.Of(UI_MSG_AGENT_BUNDLE_CLEARED), (std::vector<std::vector<uint32_t>>{{ACTOR}, {ACTOR}}));
    PlayAll();
}

TEST_F(AvClientActionTest, ACostumeWithAnAuraShowsItWhileWorn) {
    // The fourth body set and the seventh hat set wear auras, the second body set none.
    const uint32_t BODY_SET = 4, HAT_SET = 7, PLAIN_SET = 2;
    DescribeItem(31, ConstCostumeGetBodySet(BODY_SET)->item, 5);
    DescribeItem(32, ConstCostumeGetHatSet(HAT_SET)->item, 5);
    DescribeItem(33, ConstCostumeGetBodySet(PLAIN_SET)->item, 5);
    const uint32_t bodyAura = ConstCostumeGetBodySet(BODY_SET)->aura;
    const uint32_t hatAura = ConstCostumeGetHatSet(HAT_SET)->aura;
    ASSERT_LT(bodyAura, CONST_AURAS);
    ASSERT_LT(hatAura, CONST_AURAS);
    ASSERT_EQ(ConstCostumeGetBodySet(PLAIN_SET)->aura, CONST_AURA_NONE);
    CharMessage({110, ACTOR, 7, 31});
    CharMessage({110, ACTOR, 8, 32});
    CharMessage({110, ACTOR, 7, 33});
    CharMessage({110, ACTOR, 8, 0});
    const uint32_t AURA = 0;
    const std::vector<std::vector<uint32_t>> expected = {
        {AURA, bodyAura, 1}, {AURA, hatAura, 1}, {AURA, bodyAura, 0}, {AURA, hatAura, 0}};
    EXPECT_EQ(AllQueued(true), expected);
    PlayAll();
}

TEST_F(AvClientActionTest, AClassChangeTransformsTheCharacterAndItsEndGivesItsOwnModelBack) {
    CharMessage({173, ACTOR, 5});
    EXPECT_EQ(m_view->m_transformModel, CHAR_CLASS_MONSTER_BASE + 5);
    CharMessage({173, ACTOR, 0});
    EXPECT_EQ(m_view->m_transformModel, 0u);
}

TEST_F(AvClientActionTest, AnAppearanceMessageOrValueRebuildsTheCharactersModel) {
    const uint32_t REBUILT = 6, STANDING = 0;
    for (std::vector<uint32_t> message : {std::vector<uint32_t>{189, ACTOR},
                                          {158, 0, ACTOR, 7},
                                          {159, 14, ACTOR, 1, 3},
                                          {159, 15, ACTOR, 1, 3},
                                          {158, 13, ACTOR, 2}}) {
        m_view->PlayAnim(STANDING);
        CharMessage(message);
        EXPECT_EQ(m_view->m_animation, REBUILT) << "message " << message[0] << " type " << message[1];
    }
}

TEST_F(AvClientActionTest, TheServersDisplayFlagTurnsTheTintOffAndOnAgain) {
    CharMessage({71, ACTOR, 0});
    EXPECT_TRUE(m_view->m_viewFlags & CHAR_VIEW_TINT_OFF);
    CharMessage({71, ACTOR, 0});
    EXPECT_TRUE(m_view->m_viewFlags & CHAR_VIEW_TINT_OFF);
    CharMessage({71, ACTOR, 1});
    EXPECT_FALSE(m_view->m_viewFlags & CHAR_VIEW_TINT_OFF);
}

TEST_F(AvClientActionTest, OnlyAMarkForTheControlledCharacterMarksTheOtherOne) {
    // The target is the local player's character.
    const uint32_t PLAYER = 21, MARK = 5, SET_MARK = 3;
    MissionCliSetMapInfo(PLAYER, 1, MISSION_MAP_GAME, 0, 0, 0);
    CharMessage({88, PLAYER, TARGET, 0, 0, 0, 0, 'K'});
    ASSERT_EQ(CharCliAgentGetControlled(), TARGET);
    CharMessage({91, ACTOR, TARGET, MARK});
    EXPECT_TRUE(AvCharFind(TARGET)->m_effectQueue.IsEmpty());
    CharMessage({91, TARGET, ACTOR, MARK});
    EXPECT_EQ(LastQueued(true, 1), (std::vector<uint32_t>{SET_MARK, MARK}));
    // No mark: the interface hears at once that the character has none.
    CAvUiCapture capture({{UI_MSG_AGENT_UI_MARK, 2}});
    CharMessage({91, TARGET, ACTOR, 0});
    EXPECT_EQ(capture.Of(UI_MSG_AGENT_UI_MARK), (std::vector<std::vector<uint32_t>>{{ACTOR, 0}}));
    PlayAll();
}
