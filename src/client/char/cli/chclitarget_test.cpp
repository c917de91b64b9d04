// The skill target check as one table: every target type against the controlled character alive
// and dead, a foe, a player of the neutral team and the controlled character's dead pet.
#include <gtest/gtest.h>

#include <vector>

#include "client/agent/agent_test.h"
#include "client/char/cli/chcliapi.h"
#include "client/char/cli/chcliint.h"
#include "client/char/cli/chclimsg.h"
#include "client/mission/missioncli.h"

namespace {

const uint32_t TEAM_OWN = 0x6f776e20;   // 'own '
const uint32_t TEAM_FOE = 0x666f6520;   // 'foe '
const uint32_t TEAM_NONC = 0x6e6f6e63;  // 'nonc'
const uint32_t STATUS_DEAD = 0x10;

enum TargetAgent : AgentId { SELF = 1, FOE = 2, NONC = 3, PET = 4 };

class CharTargetTest : public AgentTest {
protected:
    uint32_t ContextFlags() const override { return PROP_CONTEXT_INTERACTIVE; }

    void SetUp() override {
        AgentTest::SetUp();
        AgentRegisterDef(KV_AGENTDEF_CHAR, CharCliAgentDefCreate);
        MissionCliSetMapInfo(21, 300, MISSION_MAP_GAME, 0, 0, 0);
        Receive({241, TEAM_OWN});
        // Players 21 (the local one), 22 (a foe, spirit flag) and 23 (neutral, civilian and minion
        // flags); monster class 3 for the pet.
        Receive({88, 21, SELF, 0, 0, 0, 0, 'K'});
        Receive({88, 22, FOE, 0, 0, 0x200, 0, 'F'});
        Receive({88, 23, NONC, 0, 0, 0x4100, 0, 'N'});
        Receive({85, 3, 0, 0, 0, 0, 0, 0, 0, 'I'});
        Make(SELF, CHAR_CLASS_PLAYER_BASE + 21, TEAM_OWN);
        Make(FOE, CHAR_CLASS_PLAYER_BASE + 22, TEAM_FOE);
        Make(NONC, CHAR_CLASS_PLAYER_BASE + 23, TEAM_NONC);
        Make(PET, CHAR_CLASS_MONSTER_BASE + 3, TEAM_OWN);
        Send({34, SELF, 1});
        AgentAdvance(0);
        Receive(Join({177, PET, SELF}, std::vector<uint32_t>(16, 0), {0, 0, 0}));
        Receive({239, PET, STATUS_DEAD});
    }

    static std::vector<uint32_t> Join(std::vector<uint32_t> a, const std::vector<uint32_t>& b,
                                      const std::vector<uint32_t>& c) {
        a.insert(a.end(), b.begin(), b.end());
        a.insert(a.end(), c.begin(), c.end());
        return a;
    }

    static void Make(AgentId agent, uint32_t classWord, uint32_t token) {
        CreateArgs args;
        args.agent = agent;
        args.ownerKey = classWord;
        args.teamToken = token;
        args.x = 1000.0f + 100.0f * agent;
        Create(args);
    }

    static void Receive(std::vector<uint32_t> words) {
        words.resize(64);
        const MsgTables* tables = CharMsgGetTables();
        for (uint32_t i = 0; i < tables->recvCount; ++i) {
            if (tables->recvDefs[i].fields[0] == words[0]) {
                EXPECT_EQ(tables->recvDefs[i].dispatch(words.data(), nullptr), 1) << words[0];
                return;
            }
        }
    }
};

}  // namespace

TEST_F(CharTargetTest, EachTargetTypeTakesTheTargetsItsRuleNames) {
    // Columns: the controlled character alive, dead; the foe; the neutral player; the dead pet.
    const uint32_t table[20][5] = {
        {1, 0, 0, 0, 0},  // 0 itself
        {1, 0, 1, 1, 0},  // 1 alive
        {0, 0, 1, 1, 0},  // 2 alive other
        {1, 0, 0, 1, 0},  // 3 friend
        {0, 0, 0, 1, 0},  // 4 other friend
        {0, 0, 1, 0, 0},  // 5 foe
        {0, 0, 0, 0, 0},  // 6 dead party member (no party is kept yet)
        {0, 0, 0, 0, 1},  // 7 own dead pet
        {0, 0, 0, 0, 0},  // 8 never
        {0, 0, 1, 0, 0},  // 9 spirit
        {0, 0, 0, 0, 0},  // 10 never
        {0, 1, 0, 0, 0},  // 11 dead and resurrectable (every player is)
        {1, 0, 1, 1, 0},  // 12 player
        {0, 0, 1, 1, 0},  // 13 other player
        {0, 0, 0, 1, 0},  // 14 civilian friend
        {0, 0, 0, 0, 1},  // 15 dead other friend
        {0, 0, 1, 0, 0},  // 16 as 5
        {0, 0, 0, 0, 0},  // 17 no rule
        {0, 0, 0, 1, 0},  // 18 friendly minion
        {0, 0, 0, 1, 0},  // 19 minion
    };
    for (uint32_t type = 0; type < 20; ++type) {
        EXPECT_EQ(CharCliSkillIsValidTarget(type, SELF), table[type][0]) << type;
        EXPECT_EQ(CharCliSkillIsValidTarget(type, FOE), table[type][2]) << type;
        EXPECT_EQ(CharCliSkillIsValidTarget(type, NONC), table[type][3]) << type;
        EXPECT_EQ(CharCliSkillIsValidTarget(type, PET), table[type][4]) << type;
    }
    Receive({239, SELF, STATUS_DEAD});
    for (uint32_t type = 0; type < 20; ++type)
        EXPECT_EQ(CharCliSkillIsValidTarget(type, SELF), table[type][1]) << type;
    // Types past 19 name no rule either; an agent that is no character is nobody's target.
    EXPECT_EQ(CharCliSkillIsValidTarget(25, FOE), 0u);
    EXPECT_EQ(CharCliSkillIsValidTarget(1, 9), 0u);
}

TEST_F(CharTargetTest, WithoutAControlledCharacterNothingQualifies) {
    MissionCliSetMapInfo(0, 300, MISSION_MAP_GAME, 0, 0, 0);
    for (uint32_t type = 0; type < 20; ++type)
        EXPECT_EQ(CharCliSkillIsValidTarget(type, FOE), 0u) << type;
}
