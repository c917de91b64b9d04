// Agent contacts: the combined radii, the time to contact against numpy's roots, and what a
// walking agent does when it meets another: arrive, detour or walk on.
#include <cmath>
#include <random>
#include <sstream>

#include "client/agent/agent_test.h"

namespace {

// How far a walker at 200 units per second gets within one 64-ms step of contact checks.
const float CONTACT_SLACK = 200 * 0.064f;

class AgentContactTest : public AgentTest {
protected:
    // Places agent 2 standing at (x, y) and walks the predicted copy of agent 1 from (1000, 1000)
    // to the target, heading for `targetAgent`.
    static void WalkPast(float x, float y, float targetX, AgentId targetAgent) {
        Create({});
        CreateArgs other;
        other.agent = 2;
        other.x = x;
        other.y = y;
        Create(other);
        CAgent* walker = Async(1);
        walker->m_moveNotifyValue = 33;
        IAgentMoveToPoint(walker, {{targetX, 1000}, 0, 0}, targetAgent, UINT32_MAX);
    }
};

TEST_F(AgentContactTest, CombinedRadiusDependsOnDefinitionAndTeam) {
    struct {
        uint32_t defB, tokenA, tokenB;
        AgentId targetOfA;
        float expected;
    } const cases[] = {
        {KV_AGENTDEF_GADGET, 0, 0, 0, 40},  // different definitions: the bodies only
        {KV_AGENTDEF_CHAR, 0, 0, 0, 96},    // same definition: plus the spacing radius
        {KV_AGENTDEF_CHAR, 7, 8, 0, 96},    // other teams
        {KV_AGENTDEF_CHAR, 7, 7, 0, 20},    // team mates: twice the smaller team radius
        {KV_AGENTDEF_CHAR, 7, 7, 2, 96},    // unless one heads for the other
    };
    for (const auto& c : cases) {
        CAgent a(1), b(2);
        a.agentDef = KV_AGENTDEF_CHAR;
        b.agentDef = c.defB;
        a.m_boundingRadius = b.m_boundingRadius = 20;
        a.m_teamRadius = 10;
        b.m_teamRadius = 15;
        a.m_teamToken = c.tokenA;
        b.m_teamToken = c.tokenB;
        a.m_targetAgent = c.targetOfA;
        EXPECT_EQ(IAgentCombinedRadius(&a, &b), c.expected);
        EXPECT_EQ(IAgentCombinedRadius(&b, &a), c.expected);
    }
}

TEST_F(AgentContactTest, TimeToContactIsTheSmallestRootOfTheApproach) {
    std::mt19937 random(11);
    std::uniform_real_distribution<float> coordinate(-500, 500);
    std::ostringstream input;
    std::vector<float> ours;
    while (ours.size() < 40) {
        float px = coordinate(random), py = coordinate(random);
        // Mostly toward the other agent, so that most cases meet.
        float vx = -px + coordinate(random) / 4, vy = -py + coordinate(random) / 4;
        float reach = 96;
        float d = px * px + py * py, v = vx * vx + vy * vy, c = px * vx + py * vy, r = reach * reach;
        if (d <= r)
            continue;
        ours.push_back(IAgentTimeToContact(d, v, c, r));
        input << d << " " << v << " " << c << " " << r << "\n";
    }
    LinuxResult reference = LinuxRun({"python3", "python3-numpy"},
                                     "python3 -c \"import sys, numpy as np\n"
                                     "for line in sys.stdin:\n"
                                     "    d, v, c, r = map(float, line.split())\n"
                                     "    roots = [x.real for x in np.roots([v, 2 * c, d - r]) if abs(x.imag) < 1e-9]\n"
                                     "    ahead = [x for x in roots if x >= 0]\n"
                                     "    print(min(ahead) if ahead and len(roots) == 2 and min(roots) >= 0 else 'inf')\"",
                                     input.str());
    ASSERT_EQ(reference.exitCode, 0) << reference.err;
    std::istringstream expected(reference.out);
    size_t contacts = 0;
    for (float s : ours) {
        std::string text;
        expected >> text;
        if (text == "inf") {
            EXPECT_EQ(s, HUGE_VALF);
            continue;
        }
        ++contacts;
        double root = std::stod(text);
        EXPECT_NEAR(s, root, 1e-4 * std::max(1.0, root));
    }
    EXPECT_GT(contacts, 20u);
}

TEST_F(AgentContactTest, AnAgentHeadingForAnotherStopsOnTouchingIt) {
    WalkPast(1500, 1000, 1500, 2);
    for (int frame = 0; frame < 400 && !NoteCount(NOTIFY_MOVE_DONE, 1); ++frame)
        Frame(16);
    ASSERT_EQ(NoteCount(NOTIFY_MOVE_DONE, 1), 1u);
    EXPECT_EQ(s_notes.back().otherAgent, 2u);
    EXPECT_EQ(s_notes.back().otherData, OwnerData(2));
    EXPECT_EQ(s_notes.back().value, 33u);
    Vec2 position;
    AgentGetPosition(&position, 1);
    // Contact checks fall on 64-ms steps: the walker may come up to 63 ms of its walk closer.
    EXPECT_LE(1500 - position.x, 96.0f);
    EXPECT_GE(1500 - position.x, 96.0f - CONTACT_SLACK);
}

// An agent in the way is passed by detours, never closer than the two agents' reach.
TEST_F(AgentContactTest, AnAgentInTheWayIsPassedByADetour) {
    WalkPast(1500, 1000, 2000, 0);
    float closest = 1e9f;
    for (int frame = 0; frame < 800 && !NoteCount(NOTIFY_MOVE_DONE, 1); ++frame) {
        Frame(16);
        Vec2 a, b;
        AgentGetPosition(&a, 1);
        AgentGetPosition(&b, 2);
        closest = std::min(closest, std::hypot(a.x - b.x, a.y - b.y));
        EXPECT_EQ(NoteCount(NOTIFY_MOVE_STOPPED, 1), 0u);
    }
    ASSERT_EQ(NoteCount(NOTIFY_MOVE_DONE, 1), 1u);
    EXPECT_GE(closest, 96.0f - CONTACT_SLACK);
    Vec2 position;
    AgentGetPosition(&position, 1);
    EXPECT_EQ(position.x, 2000.0f);
}

TEST_F(AgentContactTest, AnAgentBesideTheWayIsNeitherAvoidedNorAStop) {
    WalkPast(1000, 1050, 2000, 0);
    for (int frame = 0; frame < 400 && !NoteCount(NOTIFY_MOVE_DONE, 1); ++frame)
        Frame(16);
    EXPECT_EQ(NoteCount(NOTIFY_MOVE_DONE, 1), 1u);
    EXPECT_EQ(IAgentFind(WORLD_ASYNC, 1)->m_detourCount, 0u);
}

}  // namespace
