// Agent movement, facing, rotation and the cell map: where agents are, when their timers fall due,
// and what the server's movement messages do to them.
#include <cmath>
#include <iomanip>
#include <sstream>

#include "client/agent/agent_test.h"

namespace {

using AgentMoveTest = AgentTest;

// The client walks agent 1 1000 units at move speed 0.5 of 200; every frame the predicted point
// must equal numpy's float32 evaluation of the same extrapolation, bit for bit.
TEST_F(AgentMoveTest, WalkMatchesFloat32ExtrapolationAndArrivesOnce) {
    Create({});
    AgentPoint target = {{2000, 1000}, 0, 0};
    AgentMoveToPoint(1, &target, 0.5f, 1, 77);
    CAgent* walker = Async(1);
    EXPECT_EQ(walker->m_timeStopMovement, 10000u);
    EXPECT_EQ(std::hypot(walker->m_velocity.x, walker->m_velocity.y), 100.0f);
    EXPECT_EQ(walker->m_timeCellEvent, 10000u);  // its square's edge is 1000 units from the cell border

    LinuxResult reference =
        LinuxRun({"python3", "python3-numpy"},
                 "python3 -c \"import numpy as np\n"
                 "f = np.float32\n"
                 "step = f(f(100) * f(0.001))\n"
                 "for t in range(16, 10000, 16): print((f(1000) + step * f(t)).view(np.uint32))\"");
    ASSERT_EQ(reference.exitCode, 0) << reference.err;
    std::istringstream expected(reference.out);
    uint32_t frames = 0;
    for (uint32_t t = 16; t < 10000; t += 16) {
        Frame(16);
        uint32_t bits = 0;
        expected >> bits;
        AgentPoint point;
        AgentGetPoint(&point, 1);
        ASSERT_EQ(FloatBits(point.position.x), bits) << "at " << t << " ms";
        EXPECT_EQ(point.position.y, 1000.0f);
        ++frames;
    }
    EXPECT_EQ(frames, 624u);
    EXPECT_EQ(NoteCount(NOTIFY_MOVE_DONE, 1), 0u);
    Frame(16);
    EXPECT_EQ(IAgentWorldTime(WORLD_ASYNC), 10000u);
    EXPECT_EQ(NoteCount(NOTIFY_MOVE_DONE, 1), 1u);
    EXPECT_EQ(s_notes.back().value, 77u);
    AgentPoint point;
    AgentGetPoint(&point, 1);
    EXPECT_EQ(point.position.x, 2000.0f);
    EXPECT_FALSE(Async(1)->IsMoving());
    Frame(16);
    EXPECT_EQ(NoteCount(NOTIFY_MOVE_DONE, 1), 1u);
}

TEST_F(AgentMoveTest, AShortMoveJumpsAndEndsOneMillisecondLater) {
    Create({});
    AgentPoint target = {{1000.5f, 1000}, 0, 0};
    AgentMoveToPoint(1, &target, 1, 0, 5);
    EXPECT_EQ(Async(1)->m_point.position.x, 1000.5f);
    EXPECT_EQ(Async(1)->m_velocity.x, 0.0f);
    EXPECT_EQ(Async(1)->m_timeStopMovement, 1u);
    Time(1);
    AgentAdvance(1);
    EXPECT_EQ(NoteCount(NOTIFY_MOVE_DONE, 1), 1u);
}

// A walk too slow for any timer is cut at the longest wait instead of overflowing its duration.
TEST_F(AgentMoveTest, AnEndlesslySlowWalkEndsAtTheLongestWait) {
    CreateArgs args;
    args.maxSpeed = 0.001f;
    Create(args);
    AgentPoint target = {{2000, 1000}, 0, 0};
    AgentMoveToPoint(1, &target, AGENT_MIN_MOVE_SPEED, 1, 0);
    EXPECT_EQ(Async(1)->m_timeStopMovement, AGENT_MAX_DELAY_MS);
}

TEST_F(AgentMoveTest, StopOnAStandingPredictedCopyStillNotifies) {
    Create({});
    AgentStopMoving(1, 42);
    Time(0);
    ASSERT_EQ(NoteCount(NOTIFY_MOVE_STOPPED, 1), 1u);
    EXPECT_EQ(s_notes.back().value, 42u);
}

TEST_F(AgentMoveTest, ACellEventAloneIsDueAtTheEndOfItsSixtyFourMillisecondStep) {
    Create({});
    CAgent* agent = Sync(1);
    agent->m_timeCellEvent = 1000;
    agent->m_timeObstacleEvent = agent->m_timeRadiusEvent = 0;
    IAgentReschedule(agent, 0);
    EXPECT_EQ(agent->GetTargetMs(), 1023u);
}

TEST_F(AgentMoveTest, CellRectanglesTakeTheCellBeyondAnEdgeOnTheBorder) {
    struct {
        float x, y, radius;
        AgentCellRect expected;
    } const cases[] = {
        {100, 100, 50, {0, 0, 1, 1}},
        {2040, 100, 50, {0, 0, 2, 1}},
        {2048, 100, 0, {0, 0, 2, 1}},
        {-10, 4096, 5, {-1, 1, 0, 3}},
    };
    for (const auto& c : cases) {
        AgentCellRect rect = IAgentCellRectOf({c.x, c.y}, c.radius);
        EXPECT_TRUE(AgentCellRectEquals(rect, c.expected))
            << c.x << "," << c.y << " r " << c.radius << ": " << rect.x0 << " " << rect.y0 << " " << rect.x1 << " "
            << rect.y1;
    }
}

// Beyond 128 cells (262144 units) 8-bit cell coordinates would wrap to the other side.
TEST_F(AgentMoveTest, CellsBeyondTheEighthBitStayApart) {
    const float bounds[4] = {0, 0, 600000, 8192};
    AgentSetWorldBounds(bounds);
    CreateArgs far;
    far.x = 300000;
    Create(far);
    CreateArgs near;
    near.agent = 2;
    near.x = 1000;
    Create(near);
    const AgentCellRect& rect = Sync(1)->m_cellRect[LINK_CONTACT];
    EXPECT_EQ(rect.x0, 146);
    EXPECT_EQ(rect.x1, 147);
    TBitArray found(64);
    IAgentCellCollect(IAgentContextGet()->world[WORLD_SYNC].cellMap, LINK_CONTACT, rect, &found);
    EXPECT_TRUE(BitArrayTest(found, 1));
    EXPECT_FALSE(BitArrayTest(found, 2));
}

// A grid that lacks cell 0 still takes agents that were never filed.
TEST_F(AgentMoveTest, AgentsEnterAndLeaveAGridWithoutCellZero) {
    const float bounds[4] = {20000, 20000, 30000, 30000};
    AgentSetWorldBounds(bounds);
    CreateArgs args;
    args.x = args.y = 25000;
    Create(args);
    EXPECT_EQ(Sync(1)->m_cellRect[LINK_CONTACT].x0, 12);
    Send({33, 1});
    EXPECT_FALSE(Sync(1));
}

TEST_F(AgentMoveTest, FacingModesTurnTheDirectionOfMotion) {
    struct {
        uint32_t mode;
        float x, y;
    } const cases[] = {
        {1, 1, 0}, {2, 0.894f, -0.447f}, {3, 0.894f, 0.447f}, {4, -1, 0}, {5, -0.707f, -0.707f},
        {6, -0.707f, 0.707f}, {7, 0, -1}, {8, 0, 1}, {9, 0.6f, 0.8f},
    };
    Create({});
    for (const auto& c : cases) {
        CAgent* agent = Sync(1);
        agent->m_facing = {0.6f, 0.8f};
        IAgentSetFacing(agent, {1, 0}, c.mode);
        EXPECT_NEAR(agent->m_facing.x, c.x, 0.005f) << "mode " << c.mode;
        EXPECT_NEAR(agent->m_facing.y, c.y, 0.005f) << "mode " << c.mode;
    }
}

TEST_F(AgentMoveTest, RotationTakesTheShortWayAndEndsOnTime) {
    Create({});
    CAgent* agent = Async(1);
    agent->m_angle = 0;
    AgentRotateTo(1, 1.0f, 2.0f, 8);
    EXPECT_EQ(agent->m_timeStopRotation, 500u);
    Frame(250);
    Vec2 facing;
    AgentGetRotation(&facing, 1);
    EXPECT_NEAR(std::atan2(facing.y, facing.x), 0.5f, 1e-5f);
    Frame(250);
    EXPECT_EQ(NoteCount(NOTIFY_ROTATE_DONE, 1), 1u);
    EXPECT_EQ(agent->m_angle, 1.0f);

    agent->m_angle = 3.0f;
    EXPECT_NEAR(IAgentWrapAngle(-3.0f - agent->m_angle), 0.2831853f, 1e-6f);
}

TEST_F(AgentMoveTest, AnEndlessTurnEndsAtTheLongestWaitAtTheAngleItReached) {
    Create({});
    CAgent* agent = Sync(1);
    agent->m_angle = 0;
    Send({46, 1, FloatBits(INFINITY), FloatBits(0.5f)});
    EXPECT_EQ(agent->m_timeStopRotation, AGENT_MAX_DELAY_MS);
    float reached = IAgentAngleAt(agent, AGENT_MAX_DELAY_MS);
    Time(AGENT_MAX_DELAY_MS);
    EXPECT_FALSE(agent->IsRotating());
    EXPECT_EQ(agent->m_angle, reached);
}

TEST_F(AgentMoveTest, ServerMovesOnlyTheSynchronizedCopy) {
    Create({});
    Move(1, 2000, 1000);
    EXPECT_TRUE(Sync(1)->IsMoving());
    EXPECT_FALSE(Async(1)->IsMoving());
    EXPECT_EQ(Sync(1)->m_timeStopMovement, 5000u);
}

// A full speed of 0 cannot cover any distance: the agent stops instead of dividing by it.
TEST_F(AgentMoveTest, MaxSpeedZeroStopsAWalkingAgent) {
    Create({});
    Move(1, 2000, 1000);
    Time(1000);
    Send({39, 1, FloatBits(0.0f)});
    CAgent* agent = Sync(1);
    EXPECT_FALSE(agent->IsMoving());
    EXPECT_EQ(agent->m_point.position.x, 1200.0f);
    EXPECT_EQ(agent->m_maxSpeed, 0.0f);
    Time(10000);
    EXPECT_EQ(agent->m_point.position.x, 1200.0f);
}

// A speed message whose movement message never came: the next firing restarts the movement with
// the new speed instead of failing on the stale agent.
TEST_F(AgentMoveTest, ASpeedChangeWithoutAMoveRestartsTheMovementAtTheNextFiring) {
    Create({});
    Move(1, 8000, 1000);
    Send({43, 1, FloatBits(0.5f), 1});
    CAgent* agent = Sync(1);
    EXPECT_TRUE(agent->m_flags & INTERNAL_FLAG_MOVEMENT_STALE);
    // Its cell check falls due when it nears x = 2048, at the end of that 64-ms step.
    EXPECT_EQ(agent->GetTargetMs(), 5055u);
    Time(5055);
    EXPECT_FALSE(agent->m_flags & INTERNAL_FLAG_MOVEMENT_STALE);
    EXPECT_EQ(std::hypot(agent->m_velocity.x, agent->m_velocity.y), 100.0f);
    EXPECT_EQ(agent->m_timeStopMovement, 5055u + 59890u);  // 5989 units left at 100
    Time(60000);
    EXPECT_FALSE(agent->IsMoving());
    EXPECT_EQ(agent->m_point.position.x, 8000.0f);
}

// Toggling invisibility while walking files the agent anew and lets it walk on.
TEST_F(AgentMoveTest, InvisibilityWhileWalkingRefilesTheCellsWithoutStopping) {
    Create({});
    Move(1, 3000, 1000);
    Time(1000);
    Send({38, 1, AGENT_FLAG_COLLIDE | AGENT_FLAG_INVISIBLE});
    CAgent* agent = Sync(1);
    EXPECT_TRUE(agent->IsMoving());
    EXPECT_TRUE(AgentCellRectIsEmpty(agent->m_cellRect[LINK_CONTACT]));
    EXPECT_FALSE(AgentCellRectIsEmpty(agent->m_cellRect[LINK_OBSERVER]));
    Send({38, 1, AGENT_FLAG_COLLIDE});
    EXPECT_TRUE(agent->IsMoving());
    EXPECT_FALSE(AgentCellRectIsEmpty(agent->m_cellRect[LINK_CONTACT]));
    Time(20000);
    EXPECT_EQ(agent->m_point.position.x, 3000.0f);
}

// A create whose movement ended before it arrived puts the agent at its target at once.
TEST_F(AgentMoveTest, ACreateWhoseMovementEndedArrives) {
    Time(5000);
    CreateArgs args;
    args.timePoint = 0;
    args.timeStopMovement = 1000;
    args.velocityX = 200;
    args.targetX = args.segmentX = 1200;
    args.targetY = args.segmentY = 1000;
    Create(args);
    Time(0);
    EXPECT_FALSE(Sync(1)->IsMoving());
    EXPECT_EQ(Sync(1)->m_point.position.x, 1200.0f);
}

// The predicted copy of a moving create keeps the server's times on its own clock, its point's
// time included.
TEST_F(AgentMoveTest, AMovingCreateShiftsEveryTimeOfThePredictedCopy) {
    Time(300);
    CreateArgs args;
    args.timePoint = 300;
    args.timeStopMovement = 5300;
    args.velocityX = 200;
    args.targetX = args.segmentX = 2000;
    args.targetY = args.segmentY = 1000;
    Create(args);
    EXPECT_EQ(Sync(1)->m_timePoint, 300u);
    EXPECT_EQ(Async(1)->m_timePoint, 0u);
    EXPECT_EQ(Async(1)->m_timeStopMovement, 5000u);
    AgentPoint point;
    AgentGetPoint(&point, 1);
    EXPECT_EQ(point.position.x, 1000.0f);
}

// Any angle is the server's, an endless one too; a NaN is refused, and only a rate too slow for the
// turn's duration to be reckoned is raised to the slowest.
TEST_F(AgentMoveTest, RotateMessagesRefuseNaNsAndRaiseOnlyTooSlowARate) {
    const float slowest = 0.03141593f;
    const struct {
        float angle, rate;
        bool rotating;
        float rateTaken;
        uint32_t stop;
        size_t logged;
    } cases[] = {
        {4.0f, 1.0f, true, 1.0f, uint32_t(std::floor((6.2831854f - 4.0f) * 1000.0f)), 0},
        {-40.0f, 100.0f, true, 100.0f, 337, 0},  // wrapped once: a turn of 33.7 at 100 a second
        {INFINITY, 1000.0f, true, 1000.0f, AGENT_MAX_DELAY_MS, 0},
        {1.0f, 0.0f, true, slowest, uint32_t(std::floor(1000.0f / slowest)), 1},
        {1.0f, -2.0f, true, slowest, uint32_t(std::floor(1000.0f / slowest)), 1},
        {NAN, 1.0f, false, 0.0f, 0, 1},
        {1.0f, NAN, false, 0.0f, 0, 1},
    };
    Create({});
    for (const auto& c : cases) {
        Send({45, 1});
        Sync(1)->m_angle = 0;
        s_logged.clear();
        Send({46, 1, FloatBits(c.angle), FloatBits(c.rate)});
        EXPECT_EQ(Sync(1)->IsRotating(), c.rotating) << c.angle << " at " << c.rate;
        EXPECT_EQ(Sync(1)->m_rotationRate, c.rateTaken) << c.angle << " at " << c.rate;
        EXPECT_EQ(Sync(1)->m_timeStopRotation, c.stop) << c.angle << " at " << c.rate;
        EXPECT_EQ(s_logged.size(), c.logged) << c.angle << " at " << c.rate;
    }
}

// A create message's move speed outside 0.01..1 is brought within, and the agent is made.
TEST_F(AgentMoveTest, ACreatedAgentsMoveSpeedIsBroughtWithinItsRange) {
    const struct {
        float sent, taken;
        size_t logged;
    } cases[] = {{0.5f, 0.5f, 0}, {0.01f, 0.01f, 0}, {1.0f, 1.0f, 0}, {0.0f, 0.01f, 1},
                 {1.5f, 1.0f, 1}, {-1.0f, 0.01f, 1}, {NAN, 1.0f, 1},  {INFINITY, 1.0f, 1}};
    for (const auto& c : cases) {
        CreateArgs args;
        args.moveSpeed = c.sent;
        s_logged.clear();
        Create(args);
        ASSERT_TRUE(Sync(1) && Async(1)) << c.sent;
        EXPECT_EQ(Sync(1)->m_moveSpeed, c.taken) << c.sent;
        EXPECT_EQ(Async(1)->m_moveSpeed, c.taken) << c.sent;
        EXPECT_EQ(s_logged.size(), c.logged) << c.sent;
        Send({33, 1});
    }
}

// Flags, speeds, stops and team tokens reach both copies, the player's own too, and after the player
// lets go of it; facings stay the player's while it steers, or steered last.
TEST_F(AgentMoveTest, ValueMessagesReachBothCopiesAndFacingsSpareThePlayers) {
    for (bool released : {false, true}) {
        SCOPED_TRACE(released ? "released" : "controlled");
        AgentClear(1);
        s_notes.clear();
        Create({});
        AgentPoint target = {{2000, 1000}, 0, 0};
        AgentMoveToPoint(1, &target, 1, 1, 0);
        if (released)
            AgentReleaseControl(1);
        Send({39, 1, FloatBits(100.0f)});
        EXPECT_EQ(Async(1)->m_maxSpeed, 100.0f);
        EXPECT_EQ(std::hypot(Async(1)->m_velocity.x, Async(1)->m_velocity.y), 100.0f) << "walks at the new speed";
        Send({38, 1, AGENT_FLAG_COLLIDE | AGENT_FLAG_PERSISTENT_ROTATION});
        EXPECT_EQ(Async(1)->m_flags & 0xFF, AGENT_FLAG_COLLIDE | AGENT_FLAG_PERSISTENT_ROTATION);
        Send({47, 1, 9});
        EXPECT_EQ(AgentGetTeamToken(1), 9u);
        EXPECT_EQ(NoteCount(NOTIFY_TEAM, 1), 1u);
        Send({40, 1});
        EXPECT_FALSE(Async(1)->IsMoving());
        EXPECT_EQ(NoteCount(NOTIFY_MOVE_STOPPED, 1), 1u);
        Send({37, 1, FloatBits(0), FloatBits(1), 1});
        EXPECT_EQ(Sync(1)->m_facing.y, 1.0f);
        EXPECT_EQ(Async(1)->m_facing.x, 1.0f) << "the facing the player gave";
    }
}

TEST_F(AgentMoveTest, TeamTokenReachesTheOwnerThroughThePredictedCopy) {
    Create({});
    Send({47, 1, 9});
    ASSERT_EQ(NoteCount(NOTIFY_TEAM, 1), 1u);
    EXPECT_EQ(s_notes.back().value, 9u);
    EXPECT_EQ(AgentGetTeamToken(1), 9u);
}

// The clock reset moves the agents' own times with the timers, so nothing lies in the past.
TEST_F(AgentMoveTest, ClockResetShiftsTheAgentsTimesWithTheTimers) {
    Create({});
    Move(1, 2000, 1000);
    Time(1000);
    Send({31, 100000});
    CAgent* agent = Sync(1);
    EXPECT_EQ(IAgentWorldTime(WORLD_SYNC), 100000u);
    EXPECT_EQ(agent->m_timePoint, 99000u);
    EXPECT_EQ(agent->m_timeStopMovement, 104000u);
    Time(4000);
    EXPECT_FALSE(agent->IsMoving());
    EXPECT_EQ(agent->m_point.position.x, 2000.0f);
}

// A clock reset can land an agent's first checks, due at a time whose low six bits are all ones,
// on time 0, which no agent time names: they run at the next 64-ms step instead.
TEST_F(AgentMoveTest, AClockResetThatLandsChecksOnZeroRunsThemAtTheNextStep) {
    Time(63);
    Create({});
    CAgent* agent = Sync(1);
    EXPECT_EQ(agent->GetTargetMs(), 63u);
    Send({31, 0});
    EXPECT_EQ(agent->GetTargetMs(), 0u);
    Time(1);
    EXPECT_EQ(agent->GetTargetMs(), 63u);
    Time(63);
    EXPECT_FALSE(agent->IsLinked()) << "its checks ran and nothing else waits";
}

// A predicted world more than 10 s ahead lets its events happen and runs on half the clock's
// circle; the next time message brings it to the server's clock, and the tracks, which kept their
// times, put a walking agent's predicted copy back beside its server copy.
TEST_F(AgentMoveTest, APredictedWorldFarAheadComesBackToItsTracks) {
    Create({});
    Move(1, 8000, 1000);  // 35 s at 200
    for (int i = 0; i < 10; ++i)
        Frame(100);
    while (int32_t(IAgentWorldTime(WORLD_ASYNC) - IAgentWorldTime(WORLD_SYNC)) <= 10000) {
        Time(0);
        AgentAdvance(1249);
    }
    uint32_t ahead = IAgentWorldTime(WORLD_ASYNC);
    Time(0);
    EXPECT_EQ(IAgentWorldTime(WORLD_ASYNC), ahead + 2147483647u);
    EXPECT_EQ(Async(1)->m_point.position.x, 8000.0f) << "its walk ended";
    Time(16);
    EXPECT_EQ(IAgentWorldTime(WORLD_ASYNC), IAgentWorldTime(WORLD_SYNC));
    EXPECT_EQ(IAgentContextGet()->clockOffset, 0);
    AgentAdvance(16);
    AgentPoint predicted, server;
    AgentGetPoint(&predicted, 1);
    IAgentPointAt(&server, Sync(1), IAgentWorldTime(WORLD_SYNC));
    EXPECT_NEAR(predicted.position.x, server.position.x, 25.0f);
    EXPECT_TRUE(Async(1)->IsMoving());
    EXPECT_EQ(Async(1)->m_targetPoint.position.x, 8000.0f);
}

// Walks and turns last the floor of their single-precision durations, as numpy's float32 reckons
// them; a quotient in double would fall 1 ms short for 1188.6 units at 200, 0.049 rad at 0.7 rad/s
// and 3 rad at 0.1 rad/s.
TEST_F(AgentMoveTest, DurationsAreFlooredInSinglePrecision) {
    struct Walk {
        float x, maxSpeed;
    } const walks[] = {{1188.6f, 200}, {5000, 200}, {8000, 3}, {300.7f, 0.5f}};
    struct Turn {
        float angle, rate;
    } const turns[] = {{0.049f, 0.7f}, {1.0f, 2.0f}, {-3.0f, 0.1f}, {2.5f, 0.03141593f}};
    std::ostringstream script;
    script << std::setprecision(9) << "import numpy as np\nf = np.float32\n";
    for (const Walk& w : walks)
        script << "print(int(np.floor(np.sqrt(f(" << double(w.x) << ") * f(" << double(w.x) << ")) * f(1000) / f("
               << double(w.maxSpeed) << "))))\n";
    for (const Turn& t : turns)
        script << "print(int(np.floor(abs(f(" << double(t.angle) << ")) * f(1000) / f(" << double(t.rate) << "))))\n";
    LinuxResult reference = LinuxRun({"python3", "python3-numpy"}, "python3 -c \"" + script.str() + "\"");
    ASSERT_EQ(reference.exitCode, 0) << reference.err;
    std::istringstream expected(reference.out);
    Time(100000);
    for (const Walk& w : walks) {
        CreateArgs args;
        args.x = 0;
        args.maxSpeed = w.maxSpeed;
        Create(args);
        Move(1, w.x, 1000);
        uint32_t ms = 0;
        expected >> ms;
        EXPECT_EQ(Sync(1)->m_timeStopMovement, 100000u + ms) << w.x << " units at " << w.maxSpeed;
        Send({33, 1});
    }
    Create({});
    for (const Turn& t : turns) {
        Sync(1)->m_angle = 0;
        Send({46, 1, FloatBits(t.angle), FloatBits(t.rate)});
        uint32_t ms = 0;
        expected >> ms;
        EXPECT_EQ(Sync(1)->m_timeStopRotation, 100000u + ms) << t.angle << " rad at " << t.rate;
    }
}

TEST_F(AgentMoveTest, ServerValuesOutOfRangeAreLoggedAndIgnored) {
    Create({});
    struct {
        std::vector<uint32_t> words;
    } const cases[] = {
        {{41, 1, FloatBits(NAN), FloatBits(10)}},
        {{41, 1, FloatBits(100000), FloatBits(10), 0, 0}},
        {{44, 1, FloatBits(INFINITY), FloatBits(10), 0}},
        {{39, 1, FloatBits(-1.0f)}},
        {{39, 1, FloatBits(NAN)}},
        {{43, 1, FloatBits(0.5f), 16}},
        {{37, 1, FloatBits(0), FloatBits(0), 2}},
        {{37, 1, FloatBits(1e-30f), FloatBits(0), 2}},  // its square underflows
        {{37, 1, FloatBits(1e30f), FloatBits(0), 5}},   // its square overflows
        {{40, 70000}},
        {{40, 2}},
        {{30, 0x80000000u}},
    };
    for (const auto& c : cases) {
        s_logged.clear();
        Send(c.words);
        EXPECT_EQ(s_logged.size(), 1u) << "message " << c.words[0];
    }
    EXPECT_FALSE(Sync(1)->IsMoving());
    EXPECT_EQ(Sync(1)->m_maxSpeed, 200.0f);
    CreateArgs live;
    s_logged.clear();
    Create(live);
    CreateArgs unowned;
    unowned.agent = 2;
    unowned.agentDef = 7;
    Create(unowned);
    CreateArgs team;
    team.agent = 3;
    team.teamRadius = 30;
    Create(team);
    EXPECT_EQ(s_logged.size(), 3u);
    EXPECT_EQ(AgentValidate(2) + AgentValidate(3), 0);
}

}  // namespace
