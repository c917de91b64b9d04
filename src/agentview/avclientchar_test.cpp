// The character client's characters and their views: a player's and a monster's character each
// get their view with the relation the client answers, and the view goes with the agent.
#include "agentview/avapi.h"
#include "agentview/avcharview.h"
#include "agentview/avview_test.h"
#include "char/cli/chcliapi.h"
#include "char/cli/chcliint.h"

namespace {

// Both the token the client context holds as the player's team and the base from which the cases
// derive a foreign one, by adding one.
const uint32_t CLIENT_CHAR_TEST_TOKEN = 0x74657374;

class AvClientCharTest : public AvTest {
protected:
    void SetUp() override {
        AvTest::SetUp();
        AgentRegisterDef(KV_AGENTDEF_CHAR, CharCliAgentDefCreate);
        ICharCliGetContext()->playerTeamToken = CLIENT_CHAR_TEST_TOKEN;
    }

    // The class word travels in ownerKey. Advancing by 0 carries the creation through, so the
    // caller can look for the view as soon as this returns.
    static void CreateCharacter(AgentId agent, uint32_t classWord, uint32_t token) {
        CreateArgs args;
        args.agent = agent;
        args.ownerKey = classWord;
        args.x = 50;
        args.y = 50;
        args.teamToken = token;
        Create(args);
        AgentAdvance(0);
    }
};

}  // namespace

TEST_F(AvClientCharTest, CharactersGetTheirViewsWithTheirRelationAndLoseThemWithTheAgent) {
    // The two players show the effect of the token: the one set in SetUp gives relation 1, another
    // gives 3. The monster carries the player's token as well and still gets 4, so its class
    // outweighs the token.
    struct {
        uint32_t classWord;
        uint32_t token;
        uint32_t playerId;
        uint8_t relation;
    } cases[] = {
        {CHAR_CLASS_PLAYER_BASE + 21, CLIENT_CHAR_TEST_TOKEN, 21, 1},
        {CHAR_CLASS_PLAYER_BASE + 22, CLIENT_CHAR_TEST_TOKEN + 1, 22, 3},
        {CHAR_CLASS_MONSTER_BASE + 5, CLIENT_CHAR_TEST_TOKEN, 0, 4},
    };
    for (const auto& c : cases) {
        CreateCharacter(2, c.classWord, c.token);
        CCharView* view = AvCharFind(2);
        ASSERT_TRUE(view) << std::hex << c.classWord;
        EXPECT_EQ(AvCharGetPlayerId(2), c.playerId);
        EXPECT_EQ(view->m_relation, c.relation);
        EXPECT_EQ(CharCliAgentGetRelation(2), c.relation);
        // Every case reuses agent 2, so its removal has to be through before the next turn creates
        // it again.
        Send({33, 2});
        AgentAdvance(0);
        EXPECT_FALSE(AvCharFind(2));
    }
    EXPECT_EQ(CharCliAgentGetRelation(2), CHAR_RELATION_NONE);
}
