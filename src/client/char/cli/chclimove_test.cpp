// Client characters over the agent engine: the controlled character made by the server's control
// notice, its keyboard and click moves, turns, facing and move timers, hits and status.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "base/rtl/file.h"
#include "base/rtl/time.h"
#include "client/agent/agent_test.h"
#include "client/char/cli/chcliapi.h"
#include "client/char/cli/chclicamera.h"
#include "client/char/cli/chcliint.h"
#include "client/char/cli/chclimsg.h"
#include "client/composite/composite.h"
#include "client/item/itemmsg.h"
#include "client/mission/missioncli.h"
#include "engine/event/event_test.h"
#include "engine/map/map.h"
#include "engine/map/mapint.h"
#include "engine/map/path/pathtest_test.h"
#include "engine/model/mdlinst.h"
#include "engine/net/gamelib/gc.h"
#include "engine/net/gamelib/gcrequest.h"
#include "engine/text/text.h"
#include "testkit/child.h"
#include "testkit/linux.h"
#include "testkit/logcapture.h"
#include "testkit/peer.h"

namespace {

// A base name field holding the coded string of text 900 (its one word, then the terminator).
const uint32_t MOVE_TEST_BASE_NAME = 0x100 + 900;

const uint32_t MOVE_TEST_PLAYER = 21;
const AgentId MOVE_TEST_AGENT = 1;

// The character client's receive entry of `words` (id first, one slot per field).
void MoveTestReceive(const std::vector<uint32_t>& words) {
    const MsgTables* tables = CharMsgGetTables();
    for (uint32_t i = 0; i < tables->recvCount; ++i) {
        if (tables->recvDefs[i].fields[0] == words[0]) {
            EXPECT_EQ(tables->recvDefs[i].dispatch(words.data(), nullptr), 1) << words[0];
            return;
        }
    }
    ADD_FAILURE() << "no receive entry " << words[0];
}

class CharMoveTest : public AgentTest {
protected:
    // A map lights its environment, and lights belong to the interactive (graphics) context.
    uint32_t ContextFlags() const override { return PROP_CONTEXT_INTERACTIVE; }

    void SetUp() override {
        AgentTest::SetUp();
        AgentRegisterDef(KV_AGENTDEF_CHAR, CharCliAgentDefCreate);
    }
    void TearDown() override {
        if (MapIsCreated())
            MapDestroy();
        AgentTest::TearDown();
    }

    // The local player's character standing at (x, y), facing +x, made the controlled one by the
    // server's control notice.
    CharCliChar* MakeControlled(float x = 1000, float y = 1000, AgentId agent = MOVE_TEST_AGENT) {
        CreateArgs args;
        args.agent = agent;
        args.ownerKey = CHAR_CLASS_PLAYER_BASE + MOVE_TEST_PLAYER;
        args.x = x;
        args.y = y;
        Create(args);
        Send({34, agent, 1});
        AgentAdvance(0);
        CharCliChar* character = ICharCliGetContext()->playerControlledChar;
        EXPECT_TRUE(character);
        return character;
    }

    // The holed square (0..300, hole 100..200) as the current map, its rectangle 0..1024.
    static void MakeMap() {
        MapCreate(L"(null)", nullptr, 0);
        const uint32_t keys[4] = {1, 2, 3, 4};
        std::string chunk = PathTestChunk({PathTestHoledSquare()}, {0}, {});
        MsProgress progress;
        MsProgressInit(&progress, nullptr, 0);
        PathData* path = PathImport(keys, uint32_t(chunk.size()), chunk.data(), &progress);
        ASSERT_NE(path, nullptr);
        Map* map = MapGetCurrent();
        map->params.rect = {0, 0, 1024, 1024};
        PathDestroy(map->path);
        map->path = path;
    }

    static bool TimerPending(const CharCliChar* character, uint32_t timer) {
        return (character->m_timerFlags & (1u << timer)) != 0;
    }
};

}  // namespace

TEST_F(CharMoveTest, TheServersControlNoticeMakesTheLocalPlayersCharacter) {
    CharCliChar* character = MakeControlled();
    EXPECT_TRUE(character->IsControlled());
    EXPECT_EQ(ICharCliGetContext()->playerId, MOVE_TEST_PLAYER);
    EXPECT_EQ(ICharCliGetContext()->charList.Count(), 1u);
    // Its removal forgets it.
    Send({33, MOVE_TEST_AGENT});
    AgentAdvance(0);
    EXPECT_FALSE(ICharCliGetContext()->playerControlledChar);
    EXPECT_EQ(ICharCliGetContext()->charList.Count(), 0u);
}

TEST_F(CharMoveTest, KeyboardInputsChooseTheFacingCodeAndTheSpeed) {
    const struct {
        float forward, strafe;
        uint32_t code;
        float speed;
    } cases[] = {
        {1, -1, 2, 1.0f},  {1, 0, 1, 1.0f},   {1, 1, 3, 1.0f}, {-1, -1, 5, 0.66f}, {-1, 0, 4, 0.66f},
        {-1, 1, 6, 0.66f}, {0, -1, 7, 0.75f}, {0, 0, 1, 1.0f}, {0, 1, 8, 0.75f},
    };
    CharCliChar* character = MakeControlled();
    const Vec2 east = {1, 0};
    for (const auto& c : cases) {
        uint32_t sequence = character->m_moveSeq;
        CharCliMoveInDirection(&east, 100, c.forward, c.strafe, 0);
        EXPECT_EQ(character->m_facingCode, c.code) << c.forward << " " << c.strafe;
        EXPECT_EQ(character->m_speedFactor, c.speed) << c.code;
        EXPECT_EQ(Async(MOVE_TEST_AGENT)->m_moveSpeed, c.speed) << c.code;
        EXPECT_EQ(character->m_moveSeq, sequence + 1) << c.code;
        EXPECT_EQ(character->m_moveMode, 0u);
    }
}

TEST_F(CharMoveTest, AMoveAgainstTheInputDirectionGoesAtAThirdOfItsFactor) {
    CharCliChar* character = MakeControlled();
    const Vec2 east = {1, 0};
    CharCliMoveInDirection(&east, -100, 1, 0, 0);
    EXPECT_EQ(Async(MOVE_TEST_AGENT)->m_moveSpeed, 0.33f);
    EXPECT_EQ(character->m_facingCode, 1u);
}

TEST_F(CharMoveTest, AFrozenOrStoppedCharacterDoesNotMove) {
    CharCliChar* character = MakeControlled();
    MoveTestReceive({158, 8, MOVE_TEST_AGENT, 1});
    EXPECT_EQ(CharCliIsControlledFrozen(), 1u);
    const Vec2 east = {1, 0};
    CharCliMoveInDirection(&east, 100, 1, 0, 0);
    EXPECT_EQ(character->m_moveSeq, 0u);
    MoveTestReceive({158, 8, MOVE_TEST_AGENT, 0});
    MoveTestReceive({239, MOVE_TEST_AGENT, CHAR_STATUS_STOPPED});
    CharCliMoveInDirection(&east, 100, 1, 0, 0);
    EXPECT_EQ(character->m_moveSeq, 0u);
    MoveTestReceive({239, MOVE_TEST_AGENT, 0});
    CharCliMoveInDirection(&east, 100, 1, 0, 0);
    EXPECT_EQ(character->m_moveSeq, 1u);
}

TEST_F(CharMoveTest, ClicksCountOnTheMapsLowerEdgesNotItsUpperOnes) {
    CharCliChar* character = MakeControlled(50, 50);
    const AgentPoint lower = {{0, 50}, 0, 0};
    CharCliMoveToPointPath(&lower);
    EXPECT_EQ(character->m_moveSeq, 0u) << "no map, no rectangle";
    MakeMap();
    CharCliMoveToPointPath(&lower);
    EXPECT_EQ(character->m_moveSeq, 1u);
    EXPECT_EQ(character->m_moveMode, 1u);
    const AgentPoint upper = {{1024, 50}, 0, 0};
    CharCliMoveToPointPath(&upper);
    EXPECT_EQ(character->m_moveSeq, 1u);
}

TEST_F(CharMoveTest, AClickMoveFollowsItsPathAroundTheHolePointByPoint) {
    MakeMap();
    CharCliChar* character = MakeControlled(150, 50);
    const AgentPoint across = {{150, 250}, 0, 0};
    CharCliMoveToPointPath(&across);
    ASSERT_EQ(character->m_moveSeq, 1u);
    ASSERT_TRUE(AgentPointIsValid(character->m_path[0])) << "a way around the hole has a corner";
    AgentPoint next = character->m_path[0];
    for (uint32_t i = 0; i < 100 && character->m_moveSeq == 1; ++i)
        Frame(50);
    EXPECT_EQ(character->m_moveSeq, 2u);
    EXPECT_EQ(Async(MOVE_TEST_AGENT)->m_targetPoint.position.x, next.position.x);
    EXPECT_EQ(Async(MOVE_TEST_AGENT)->m_targetPoint.position.y, next.position.y);
}

TEST_F(CharMoveTest, TurningSendsItsTargetAndRateOnceAndStopsOnZero) {
    CharCliChar* character = MakeControlled();
    CharCliTurn(0.5f);
    EXPECT_EQ(character->m_sentAngle, INFINITY);
    EXPECT_EQ(character->m_sentRate, 0.5f);
    CharCliTurn(-1.0f);
    EXPECT_EQ(character->m_sentAngle, -INFINITY);
    CharCliTurn(0);
    Vec2 facing;
    AgentGetRotation(&facing, MOVE_TEST_AGENT);
    EXPECT_EQ(character->m_sentAngle, std::atan2(facing.y, facing.x));
    EXPECT_EQ(character->m_sentRate, 1.0f);
    EXPECT_EQ(character->m_turnInput, 0.0f);
}

TEST_F(CharMoveTest, TheFacingTimerTurnsTenDegreesButNotFive) {
    const struct {
        float degrees;
        float rate;  // the share of the full turn rate sent, 0 for none
    } cases[] = {{10, 0.16666667f}, {5, 0}, {-10, 0.16666667f}, {90, 1.0f}};
    AgentId agent = MOVE_TEST_AGENT;
    for (const auto& c : cases) {
        CharCliChar* character = MakeControlled(1000, 1000, ++agent);
        float radians = c.degrees * 3.14159265f / 180;
        const Vec2 facing = {std::cos(radians), std::sin(radians)};
        CharCliSetFaceTravel(1);
        CharCliSetFacing(&facing);
        EXPECT_TRUE(TimerPending(character, CHAR_TIMER_FACING));
        Frame(249);
        EXPECT_EQ(character->m_sentRate, 0.0f) << c.degrees;
        Frame(1);
        EXPECT_NEAR(character->m_sentRate, c.rate, 1e-5f) << c.degrees;
    }
}

TEST_F(CharMoveTest, TheMoveTimerStopsRestarting2000MsAfterTheLastInput) {
    CharCliChar* character = MakeControlled();
    ICharCliCharNoteMoveInput(character);
    uint32_t start = AgentGetTime();
    for (uint32_t elapsed = 0; elapsed < 1900; elapsed += 100) {
        Frame(100);
        EXPECT_TRUE(TimerPending(character, CHAR_TIMER_MOVE)) << AgentGetTime() - start;
    }
    Frame(100);
    EXPECT_FALSE(TimerPending(character, CHAR_TIMER_MOVE));
    EXPECT_FALSE(character->IsLinked());
}

// A move order told to the server counts as a recent move for 2500 ms of the agent clock; a
// keyboard move the client keeps to itself does not.
TEST_F(CharMoveTest, AMoveOrderCountsAsARecentMoveFor2500Ms) {
    MakeMap();
    MakeControlled(150, 50);
    const Vec2 east = {1, 0};
    const AgentPoint point = {{250, 50}, 0, 0};
    const struct {
        const char* what;
        std::function<void()> order;
        bool counts;
    } cases[] = {
        {"a keyboard move told to the server", [&] { CharCliMoveInDirection(&east, 100, 1, 0, 1); }, true},
        {"a keyboard move kept to the client", [&] { CharCliMoveInDirection(&east, 100, 1, 0, 0); }, false},
        {"a click move", [&] { CharCliMoveToPointPath(&point); }, true},
        {"a walk to a point", [&] { CharCliMoveToPoint(250, 50, 0); }, true},
    };
    for (const auto& c : cases) {
        Frame(3000);
        EXPECT_EQ(CharCliMovedRecently(), 0u) << c.what;
        c.order();
        EXPECT_EQ(CharCliMovedRecently(), c.counts ? 1u : 0u) << c.what;
        Frame(2499);
        EXPECT_EQ(CharCliMovedRecently(), c.counts ? 1u : 0u) << c.what;
        Frame(1);
        EXPECT_EQ(CharCliMovedRecently(), 0u) << c.what;
    }
}

TEST_F(CharMoveTest, AHitBySourceCountsFor2500Ms) {
    MakeControlled();
    CreateArgs source;
    source.agent = 2;
    source.ownerKey = CHAR_CLASS_MONSTER_BASE + 1;
    source.x = 1100;
    Create(source);
    // Away from the clock's 0, which a hit time cannot hold.
    Frame(100);
    EXPECT_EQ(CharCliIsRecentlyHit(), 0u);
    MoveTestReceive({159, 4, MOVE_TEST_AGENT, 2, 0});
    EXPECT_EQ(CharCliIsRecentlyHit(), 1u);
    Frame(2499);
    EXPECT_EQ(CharCliIsRecentlyHit(), 1u);
    Frame(1);
    EXPECT_EQ(CharCliIsRecentlyHit(), 0u);
}

TEST_F(CharMoveTest, DeathEndsTheTurnAndLifeStartsTheFacingTimer) {
    CharCliChar* character = MakeControlled();
    CharCliTurn(1.0f);
    MoveTestReceive({239, MOVE_TEST_AGENT, CHAR_STATUS_DEAD});
    EXPECT_EQ(character->m_turnInput, 0.0f);
    EXPECT_FALSE(TimerPending(character, CHAR_TIMER_FACING));
    // A dead character takes no input.
    CharCliTurn(1.0f);
    EXPECT_EQ(character->m_turnInput, 0.0f);
    MoveTestReceive({239, MOVE_TEST_AGENT, 0});
    EXPECT_TRUE(TimerPending(character, CHAR_TIMER_FACING));
}

TEST_F(CharMoveTest, AMonsterThatMayNotTurnKeepsItsFacing) {
    // Class 3 with class flags 0x1010 and the name "Imp" (UTF-16 in a field of 8 characters).
    MoveTestReceive({85, 3, 0, 0, 0, 0, 0x1010, 1, 2, 'I' | 'm' << 16, 'p', 0, 0});
    CreateArgs monster;
    monster.agent = 4;
    monster.ownerKey = CHAR_CLASS_MONSTER_BASE + 3;
    Create(monster);
    AgentAdvance(0);
    CharCliChar* character = ICharCliFindChar(4);
    ASSERT_TRUE(character);
    EXPECT_EQ(character->m_flags, CHAR_FLAG_NO_TURN | CHAR_FLAG_MONSTER_A);
}

TEST_F(CharMoveTest, APositionIsSentOnceUntilTheCharacterMovesAUnit) {
    MakeControlled();
    CharCliSyncPosition();
    EXPECT_EQ(ICharCliGetContext()->controlledPos.x, 1000.0f);
    ICharCliGetContext()->controlledPos.x = 1000.5f;
    CharCliSyncPosition();
    EXPECT_EQ(ICharCliGetContext()->controlledPos.x, 1000.5f) << "less than a unit: nothing sent";
    ICharCliGetContext()->controlledPos.x = 1001.0f;
    CharCliSyncPosition();
    EXPECT_EQ(ICharCliGetContext()->controlledPos.x, 1000.0f);
}

// --- The character requests against the loopback game server ---

namespace {

const float MOVE_PEER_SECONDS = 40.0f;

struct MovePeerRun {
    TestPeer peer;
    std::vector<std::string> trace;
};

MovePeerRun* s_movePeerRun = nullptr;

// The world of the run: the holed square as the map and the local player's character at (50, 50).
class MovePeerWorld : public CharMoveTest {
public:
    static void Build() {
        const float bounds[4] = {0, 0, 8192, 8192};
        AgentSetWorldBounds(bounds);
        MakeMap();
        CreateArgs args;
        args.agent = MOVE_TEST_AGENT;
        args.ownerKey = CHAR_CLASS_PLAYER_BASE + MOVE_TEST_PLAYER;
        args.x = args.y = 50;
        Create(args);
        Send({34, MOVE_TEST_AGENT, 1});
        AgentAdvance(0);
        // Ten attribute points and profession 1, whose first attribute is 0.
        MoveTestReceive({55, MOVE_TEST_AGENT, 10, 0});
        MoveTestReceive({182, MOVE_TEST_AGENT, 1, 0, 0});
    }
};

void OnMovePeerTimeout(const EventHdr*, const void*);

void FinishMovePeer() {
    EventKillTimer(OnMovePeerTimeout, 0);
    GcApiShutdown();
    AgentClear(1);
    MapDestroy();
    for (const std::string& line : s_movePeerRun->trace)
        TestTraceAdd("%s|", line.c_str());
    EventContextQuit();
}

void OnMovePeerTimeout(const EventHdr*, const void*) {
    s_movePeerRun->trace.push_back("timeout");
    FinishMovePeer();
}

// The character requests the game server received, one a line in order, floats as Python prints them.
std::string MovePeerSummary() {
    const char* script =
        "import json, sys\n"
        "out = []\n"
        "for line in open(sys.argv[1]):\n"
        "    e = json.loads(line)\n"
        "    if e.get('msg') in (12, 13, 17, 28, 31, 37, 38, 49, 64, 66, 68, 24, 52, 54, 59, 60, 62, 69, 70, 72, 75,\n"
        "                        89, 190):\n"
        "        out.append('%d %s' % (e['msg'], e['values']))\n"
        "print('\\n'.join(out))\n";
    std::string path = LinuxPathOf(s_movePeerRun->peer.folder + L"events");
    return LinuxRun({"python3"}, "/usr/bin/python3 -c " + LinuxQuote(script) + " " + LinuxQuote(path)).out;
}

// Turns (the second right turn repeats the first), a keyboard move north, clicks on the map's
// lower and upper edges, two position syncs from one place, and the move that ends the run.
void SendMoves() {
    CharCliTurn(1.0f);
    CharCliTurn(1.0f);
    CharCliTurn(0);
    CharCliSyncPosition();
    CharCliSyncPosition();
    const Vec2 north = {0, 1};
    CharCliMoveInDirection(&north, 20, 1, 0, 1);
    const AgentPoint lower = {{0, 50}, 0, 0};
    const AgentPoint upper = {{1024, 50}, 0, 0};
    CharCliMoveToPointPath(&upper);
    CharCliMoveToPointPath(&lower);
}

// Requests whose records are their fields: words, attribute raises, none, a point, texts longer
// than their fields, bytes and a 16-bit field, and the selection reports of an agent and a player.
void SendFieldRequests() {
    CharMsgSendAttribLower(5, 6, 7);
    // Two raises before any answer take sequences 0 and 1.
    CharCliAttribRaise(MOVE_TEST_AGENT, 0);
    CharCliAttribRaise(MOVE_TEST_AGENT, 0);
    CharMsgSendChallengeClearCurrent();
    const AgentPoint flag = {{10, 20}, 1, 0};
    CharMsgSendAgentFlagPoint(5, &flag);
    CharMsgSendGuildRegister(1, L"Guild of the Very Long Name Indeed", L"TAGLONG");
    CharMsgSendGuildSetTabard(1, 2, 3, 4, 5, 6, 700, 8);
    CharMsgSendVote(L"Kest", 3);
    CharCliReportTarget(5);
    CharCliReportTargetPlayer(MOVE_TEST_PLAYER);
}

// The interface's requests with their guards: off a game map and an outpost the hero and flag
// requests send nothing, and without a bundle nothing is dropped.
void SendGuardedRequests() {
    CharCliEffectsRequestA(5, 6);
    EXPECT_EQ(CharCliHeroAdd(5), MISSION_MAPS);
    const AgentPoint flag = {{10, 20}, 1, 0};
    CharCliAgentFlagPoint(5, &flag);
    CharCliGameViewRequestD();
    CharCliCoreActionB(7);
    CharCliDropBundle();
}

// In a game map: a skill of type 14 (skill 4) goes as 37, another (skill 11) as 68, and a
// recharging one answers the milliseconds left and sends nothing.
void SendSkillUses() {
    std::vector<uint32_t> bar = {217, MOVE_TEST_AGENT, 2, 4, 11, 0, 0, 0, 0, 0, 0, 2};
    bar.resize(bar.size() + 8, 0);
    bar.push_back(1);
    MoveTestReceive(bar);
    MissionCliSetMapInfo(MOVE_TEST_PLAYER, 300, MISSION_MAP_GAME, 0, 0, 0);
    EXPECT_EQ(CharCliSkillUse(MOVE_TEST_AGENT, 0, MOVE_TEST_AGENT, 0), 0u);
    EXPECT_EQ(CharCliSkillUse(MOVE_TEST_AGENT, 1, MOVE_TEST_AGENT, 1), 0u);
    MoveTestReceive({228, MOVE_TEST_AGENT, 11, 0, 30});
    EXPECT_EQ(CharCliSkillUse(MOVE_TEST_AGENT, 1, MOVE_TEST_AGENT, 0), 30000u);
}

// The item client's receive entry of `words`, with room for the longest record.
void MoveTestItemReceive(std::vector<uint32_t> words) {
    words.resize(512);
    const MsgTables* tables = ItemMsgGetTables();
    for (uint32_t i = 0; i < tables->recvCount; ++i) {
        if (tables->recvDefs[i].fields[0] == words[0]) {
            EXPECT_EQ(tables->recvDefs[i].dispatch(words.data(), nullptr), 1) << words[0];
            return;
        }
    }
    ADD_FAILURE() << "no item receive entry " << words[0];
}

// Item `item` holding a stack of `quantity`.
void MoveTestItemStack(uint32_t item, uint32_t quantity) {
    MoveTestItemReceive({349, item, 0x80000000 | 55, 11, 1, 2, 0, 3, 0, 10});
    std::vector<uint32_t> details = {351, item, 900, quantity, MOVE_TEST_BASE_NAME};
    details.resize(36);
    details.push_back(0);
    MoveTestItemReceive(details);
}

// Giving whole stacks drops the quantities (72); a part of a stack keeps them (75).
void SendVendorTransacts() {
    MoveTestItemStack(5, 3);
    MoveTestItemStack(6, 1);
    const uint32_t give[] = {5, 6};
    const uint32_t receive[] = {9};
    const uint8_t whole[] = {3, 1};
    const uint8_t part[] = {2, 1};
    CharCliVendorTransact(1, 2, 2, give, whole, 3, 1, receive, nullptr);
    CharCliVendorTransact(1, 2, 2, give, part, 3, 1, receive, nullptr);
}

void OnMovePeerApp(const EventHdr*, const void* data) {
    EventAppHead head;
    std::memcpy(&head, data, sizeof(head));
    if (head.sourceId)
        return;
    if (head.code == GC_EVENT_GAME_TRANSFER) {
        MovePeerWorld::Build();
        SendMoves();
        SendFieldRequests();
        SendGuardedRequests();
        SendSkillUses();
        SendVendorTransacts();
        CharCliMoveToPoint(1.5f, -2.0f, 3);
    } else if (head.code == GC_EVENT_SERVER_TEXT) {
        std::string summary = MovePeerSummary();
        for (size_t start = 0, end; (end = summary.find('\n', start)) != std::string::npos; start = end + 1)
            s_movePeerRun->trace.push_back("peer " + summary.substr(start, end - start));
        FinishMovePeer();
    }
}

void OnMovePeerFrame(const EventHdr*, const void*) {
    GcFlushOutgoing(16);
}

void OnMovePeerStart(const EventHdr*, const void*) {
    GcSetAuthServer((L"127.0.0.1:" + std::to_wstring(TestClosedPort())).c_str());
    uint32_t gamePort = uint32_t(std::atoi(s_movePeerRun->peer.File(L"gameport", 5000).c_str()));
    EXPECT_TRUE(GcApiInitialize(gamePort));
    EventRegisterHandler(EVENT_APP, OnMovePeerApp, 0);
    EventRegisterHandler(EVENT_FRAME, OnMovePeerFrame, 0);
    EventSetTimer(MOVE_PEER_SECONDS, OnMovePeerTimeout, 0);
    ExeSockAddr address = {};
    ExeAddrParse(&address, L"127.0.0.1", 1);
    GcGameTransfer(1, 2, &address, 3, 4, 5);
}

}  // namespace

TEST(CharMovePeerTest, TheCharacterRequestsReachTheGameServerAsTheirFields) {
    auto statement = [] {
        static MovePeerRun run;
        s_movePeerRun = &run;
        CharMsgRegister();
        run.peer = TestPeerStart({"python3", "python3-cryptography", "openssl"}, KV_SOURCE_ROOT, "loginpeer.py",
                                 "--game --game-script moves --seconds 60");
        uint32_t error = 0;
        ArchiveSetDefault(ArchiveOpen((TestScratchFolder() + L"Kv.dat").c_str(), FILE_OPEN_WRITE, &error, nullptr));
        TestRunProgram(OnMovePeerStart);
    };
    EXPECT_EXIT(statement(), ::testing::ExitedWithCode(0),
                TestLiteralPattern(
                    std::string("trace: ") +
                    "peer 62 [inf, 1.0]|peer 62 [0.0, 1.0]|peer 69 [[50.0, 50.0], 0]|"
                    "peer 59 [[50.0, 50.0], 0, [0.0, 20.0], 1]|peer 60 [[0.0, 50.0], 0]|"
                    "peer 12 [5, 6, 7]|peer 13 [1, 0, 0]|peer 13 [1, 1, 0]|peer 17 []|peer 24 [5, [10.0, 20.0], 1]|"
                    "peer 52 [1, 'Guild of the Very Long Name Ind', 'TAGLO']|"
                    "peer 54 [1, 2, 3, 4, 5, 6, 700, 8]|peer 190 ['Kest', 3]|peer 64 [5]|peer 66 [21]|"
                    "peer 31 [5, 6]|peer 38 []|peer 49 [7]|"
                    "peer 37 [4, 0, 1, 0]|peer 68 [11, 0, 1, 1]|"
                    "peer 72 [1, 2, [5, 6], 3, [9]]|peer 75 [1, 2, [5, 6], [2, 1], 3, [9], [1]]|"
                    "peer 70 [[1.5, -2.0], 3]|\n"));
}

// --- Display classes, tags and sounds ---

namespace {

bool MoveTestLogged(const CTestLogCapture& log, const wchar_t* what) {
    for (const std::wstring& line : log.Lines()) {
        if (line.find(what) != std::wstring::npos)
            return true;
    }
    return false;
}

}  // namespace

TEST_F(CharMoveTest, ACharacterShowsOnlyAMonsterClassTheServerDescribed) {
    CharCliChar* character = MakeControlled();
    MoveTestReceive({85, 3, 0, 0, 0, 0, 0, 1, 2, 'I', 0, 0, 0});
    CTestLogCapture log;
    MoveTestReceive({173, MOVE_TEST_AGENT, 3});
    EXPECT_EQ(character->m_displayClass, CHAR_CLASS_MONSTER_BASE + 3);
    MoveTestReceive({173, MOVE_TEST_AGENT, 4});
    EXPECT_TRUE(MoveTestLogged(log, L"Game message 173: monster class 4"));
    EXPECT_EQ(character->m_displayClass, CHAR_CLASS_MONSTER_BASE + 3);
    MoveTestReceive({173, MOVE_TEST_AGENT, 0});
    EXPECT_EQ(character->m_displayClass, 0u);
    // Agent 9 is no character.
    MoveTestReceive({173, 9, 3});
    EXPECT_TRUE(MoveTestLogged(log, L"Game message 173: character agent 9"));
}

TEST_F(CharMoveTest, SoundsThatEndedGiveBackTheirHandlesAndTheResetStopsTheRest) {
    CTestLogCapture log;
    // Without a sound device no sound plays: each handle has ended by the next sound.
    MoveTestReceive({167, FloatBits(10), FloatBits(20), 0, 5});
    EXPECT_EQ(ICharCliGetContext()->soundArray.Count(), 1u);
    MoveTestReceive({167, FloatBits(10), FloatBits(20), 0, 6});
    EXPECT_EQ(ICharCliGetContext()->soundArray.Count(), 1u);
    MoveTestReceive({167, FloatBits(NAN), FloatBits(20), 0, 6});
    MoveTestReceive({167, FloatBits(10), FloatBits(20), 0, 0});
    EXPECT_TRUE(MoveTestLogged(log, L"Game message 167: position nan"));
    EXPECT_TRUE(MoveTestLogged(log, L"Game message 167: sound file 0"));
    CharCliContextReset();
    EXPECT_EQ(ICharCliGetContext()->soundArray.Count(), 0u);
}

TEST_F(CharMoveTest, AMonstersQueriesFollowItsClassItsOverridesAndItsSkipMask) {
    // The name "Imp" as the servers code it: a literal.
    MoveTestReceive({85, 3, 10, 11, 12, 13, 14, 15, 16, 0x108 | (0x107 << 16), 'I' | ('m' << 16), 'p' | (1 << 16), 0});
    MoveTestReceive({86, 3, 3, 7, 8, 9, 0, 0, 0, 0, 0});
    CreateArgs args;
    args.agent = 5;
    args.ownerKey = CHAR_CLASS_MONSTER_BASE + 3;
    Create(args);
    AgentAdvance(0);
    MoveTestReceive({158, 13, 5, 2});  // the skip mask leaves out the second composite
    std::vector<uint32_t> composites;
    uint32_t iterator = 0;
    uint32_t id = 0;
    while (CharCliCharacterEnumCompositeData(5, &iterator, &id))
        composites.push_back(id);
    EXPECT_EQ(composites, (std::vector<uint32_t>{7, 9}));

    EXPECT_EQ(std::wstring(CharCliAgentGetName(5)), L"\x108\x107Imp\x1");
    EXPECT_EQ(CharCliAgentGetLevel(5), 16u);
    MoveTestReceive({158, 36, 5, 20});
    EXPECT_EQ(CharCliAgentGetLevel(5), 20u);
    EXPECT_EQ(CharCliAgentGetAppearanceWord(5), 12u);
    MoveTestReceive({153, 5, 0x00FF0000});  // no top byte: the class's word stands
    EXPECT_EQ(CharCliAgentGetAppearanceWord(5), 12u);
    MoveTestReceive({153, 5, 0x01000005});
    EXPECT_EQ(CharCliAgentGetAppearanceWord(5), 0x01000005u);
    std::vector<uint32_t> emptyName(17, 0);
    emptyName[0] = 154;
    emptyName[1] = 5;
    MoveTestReceive(emptyName);
    EXPECT_EQ(std::wstring(CharCliAgentGetName(5)), L"");

    MoveTestReceive({109, 5, 100, 101, 102, 103, 104, 105, 106, 107, 108});
    const uint32_t worn[CHAR_ITEM_SLOTS] = {100, 101, 102, 104, 106, 103, 105, 107, 108};
    for (uint32_t slot = 0; slot < CHAR_ITEM_SLOTS; ++slot)
        EXPECT_EQ(CharCliAgentGetEquippedItem(5, slot), worn[slot]) << slot;
}

// The character client's answers reach the composite models: a monster's class names its model
// file (word 0) and flags (word 4), its appearance word its size.
TEST_F(CharMoveTest, AMonsterCompositeTakesItsClassesModelFileAndItsAgentsSize) {
    // The default archive is set, and cleared by its close, outside any property context.
    PropContextSet(nullptr);
    HArchive archive = ArchiveOpen((TestScratchFolder() + L"Kv.dat").c_str(), FILE_OPEN_WRITE, nullptr, nullptr);
    ArchiveSetDefault(archive);
    PropContextSet(m_context);
    ASSERT_TRUE(archive);
    // Models keep the game clock.
    TimeSetMode();
    TimeSetContextTime(TIME_FILE_TIME_2001 + 1000000000ull, 5000);
    const uint32_t modelFile = 0x6200;
    MoveTestReceive({85, 3, modelFile, 0, 150u << 24, 0, 0x8004, 15, 16, 'I' | ('m' << 16), 'p', 0, 0});
    MoveTestReceive({86, 3, 2, 0x6210, 0x6211, 0, 0, 0, 0, 0, 0});
    CreateArgs args;
    args.agent = 5;
    args.ownerKey = CHAR_CLASS_MONSTER_BASE + 3;
    Create(args);
    AgentAdvance(0);
    EXPECT_EQ(CharCliAgentGetModelParams(5), 150u << 24);

    const float origin[3] = {0, 0, 0};
    HModel model = nullptr;
    float scale = 0;
    HComposite composite = CompositeCreateMonster(5, CHAR_CLASS_MONSTER_BASE + 3, origin, &model, &scale);
    EXPECT_FLOAT_EQ(scale, 1.5f);
    wchar_t name[16] = {};
    ModelGetFileName(model, 16, name);
    wchar_t expected[FILE_ID_NAME_CHARS];
    FileMakeIdName(modelFile, expected);
    EXPECT_EQ(std::wstring(name), std::wstring(expected));
    // Flag 0x8000 tells the model so; flag 4 has it built of the class's parts.
    CMdlInstance* instance = MdlInstanceGet(model);
    ASSERT_EQ(instance->m_soundValues.Count(), 1u);
    EXPECT_EQ(instance->m_soundValues[0].key, 0xD0997AE3u);
    HandleClose(model);
    HandleClose(composite);
    TimeClearMode();
    PropContextSet(nullptr);
    HandleClose(archive);
    PropContextSet(m_context);
}

TEST_F(CharMoveTest, NamesOfThePlayerOfUnknownAgentsAndOfNoCharacter) {
    MakeControlled();
    MoveTestReceive({88, MOVE_TEST_PLAYER, MOVE_TEST_AGENT, 0, 0, 0, 0, 'K', 0});
    // Without the player's own name the controlled character takes its player record's coded one.
    const wchar_t* recordName = ICharCliGetPlayer(ICharCliGetContext(), MOVE_TEST_PLAYER)->codedName.Get();
    ASSERT_NE(recordName, nullptr);
    EXPECT_NE(std::wstring(recordName).find(L'K'), std::wstring::npos);
    EXPECT_EQ(CharCliAgentGetName(MOVE_TEST_AGENT), recordName);
    EXPECT_EQ(std::wstring(CharCliAgentGetName(77)), std::wstring(TextEncode(3)));
    CTestLogCapture log;
    EXPECT_EQ(CharCliAgentGetLevel(77), 0u);
    EXPECT_EQ(CharCliAgentGetClassInfo(77), nullptr);
    EXPECT_TRUE(MoveTestLogged(log, L"CharCliAgentGetLevel: agent 77 is no character"));
    // A monster whose class the server has not described yet answers the defaults.
    CreateArgs args;
    args.agent = 6;
    args.ownerKey = CHAR_CLASS_MONSTER_BASE + 50;
    Create(args);
    AgentAdvance(0);
    EXPECT_EQ(CharCliAgentGetLevel(6), 0u);
    EXPECT_EQ(CharCliAgentGetAppearanceWord(6), 0u);
    EXPECT_EQ(std::wstring(CharCliAgentGetName(6)), L"");
    uint32_t iterator = 0;
    uint32_t id = 0;
    EXPECT_EQ(CharCliCharacterEnumCompositeData(6, &iterator, &id), 0u);
    EXPECT_TRUE(MoveTestLogged(log, L"CharCliAgentGetLevel: class word 0x20000032 is not described"));
}
