// The cinematic client through its receive entries: scripts in pieces, starts, skips, finishes
// and the reset of a map change, seen through the UI messages it publishes.
#include "client/cinematic/cinematiccli.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "client/agent/agent.h"
#include "client/agent/agentmsg.h"
#include "client/cinematic/cine_test.h"
#include "client/cinematic/cinematicmsg.h"
#include "testkit/logcapture.h"

namespace {

// Drives the cinematic client by handing unpacked records to the dispatch functions of its receive
// table, then checks the UI messages heard and the flags of each frame. A usual run sends the
// script in pieces, starts it with message 258, starts a scene with 255 and then updates frame by
// frame. The client's state outlives a single test, so the fixture resets it before the base
// fixture is torn down.
class CinematicCli : public CineTest {
protected:
    void TearDown() override {
        CinematicCliReset();
        CineTest::TearDown();
    }
    static void Receive(std::vector<uint32_t> words) {
        // The handlers cast the words to fixed records, the longest of which needs 258 words for a
        // full piece. The zero padding also gives a character token an empty name when the test
        // passes none.
        words.resize(512);
        const MsgTables* tables = CinematicMsgGetTables();
        for (uint32_t i = 0; i < tables->recvCount; ++i) {
            if (tables->recvDefs[i].fields[0] == words[0]) {
                // A handler answers 1 even when it drops the message, so the dropped cases pass
                // through here as well.
                EXPECT_EQ(tables->recvDefs[i].dispatch(words.data(), nullptr), 1) << words[0];
                return;
            }
        }
        ADD_FAILURE() << "no receive entry " << words[0];
    }
    // Message 259 with `count` bytes from `data`.
    static void Piece(const uint8_t* data, uint32_t count) {
        // Id and count take one word each, and 256 words hold the 1024 bytes of the largest piece.
        std::vector<uint32_t> words(2 + 256);
        words[0] = 259;
        words[1] = count;
        if (count)
            std::memcpy(&words[2], data, count);
        Receive(words);
    }
    // The closing empty piece makes the client build the script, so a script is ready but not
    // started when this returns.
    static void Send(const CCineBytes& bytes) {
        for (uint32_t at = 0; at < bytes.Size(); at += 1024)
            Piece(bytes.Data() + at, std::min(1024u, bytes.Size() - at));
        Piece(nullptr, 0);
    }
    uint32_t Update(float dt) {
        Vec3 position, lookAt;
        float fov;
        // A value the update must overwrite, so an expected 0 proves that the flags were cleared.
        uint32_t flags = 99;
        CinematicCliUpdate(dt, &position, &lookAt, &fov, &flags);
        return flags;
    }
};

}  // namespace

TEST_F(CinematicCli, PiecesOf1024And1024And10BytesBuildOneScript) {
    // Header 1: 178 markers of 11 bytes and 11 fade-ins of 9 bytes, the last in the last piece.
    CCineBytes bytes(1);
    for (int i = 0; i < 178; ++i)
        bytes.Timed(1, 0, 0).U32(0);
    for (int i = 0; i < 11; ++i)
        bytes.Timed(10, 0, 0).U16(i);
    // 1 + 178 * 11 + 11 * 9 = 2058. The tenth fade-in covers bytes 2040 to 2048 and so straddles
    // the cut at 2048, which shows that the pieces are joined before they are parsed.
    ASSERT_EQ(bytes.Size(), 2058u);
    Send(bytes);
    EXPECT_TRUE(CinematicCliIsRunning());
    EXPECT_TRUE(Heard(UI_MSG_CINEMATIC_STARTED).empty());  // built, not started
    Receive({258});
    ASSERT_EQ(Heard(UI_MSG_CINEMATIC_STARTED).size(), 1u);
    EXPECT_EQ(Heard(UI_MSG_CINEMATIC_STARTED)[0].pointer, 1u);
    Receive({255, 0});
    Update(0.1f);
    EXPECT_EQ(Heard(UI_MSG_CINEMATIC_FADE_IN).size(), 11u);
}

TEST_F(CinematicCli, SkipCountsWaitForTheStart) {
    CCineBytes bytes;
    bytes.Timed(1, 0, 0).U32(0);
    Send(bytes);
    // Counts sent before the start are dropped, not kept for later: after the start, only the
    // second message is heard.
    Receive({254, 2, 5});
    EXPECT_TRUE(Heard(UI_MSG_CINEMATIC_SKIP_COUNT).empty());
    Receive({258});
    Receive({254, 2, 5});
    ASSERT_EQ(Heard(UI_MSG_CINEMATIC_SKIP_COUNT).size(), 1u);
    EXPECT_EQ(Heard(UI_MSG_CINEMATIC_SKIP_COUNT)[0].w[0], 2u);
    EXPECT_EQ(Heard(UI_MSG_CINEMATIC_SKIP_COUNT)[0].w[1], 5u);
}

TEST_F(CinematicCli, AFinishedScriptRunsToItsLastEventAndASkippedOneEndsAtTheNextFrame) {
    CCineBytes bytes;
    bytes.Timed(10, 0, 0).U16(1).Timed(1, 0, 3000).U32(0);
    // Both rounds share one list of heard messages, so the number of end messages grows from 1 to
    // 2.
    for (bool skip : {false, true}) {
        Send(bytes);
        Receive({258});
        Receive({255, 0});
        EXPECT_EQ(Update(0.1f), 0u);
        Receive({skip ? 253u : 260u});
        uint32_t frames = 1;
        while (!(Update(0.5f) & CINEMATIC_UPDATE_ENDED))
            ++frames;
        // The clock stands at 0.1 s after the first update. Steps of 0.5 s bring it to 2.6 s on
        // the fifth frame and 3.1 s on the sixth, the first past the event at 3 s. A skipped
        // script is done without waiting for that event.
        EXPECT_EQ(frames, skip ? 1u : 6u) << skip;
        EXPECT_FALSE(CinematicCliIsRunning());
        EXPECT_EQ(Heard(UI_MSG_CINEMATIC_ENDED).size(), skip ? 2u : 1u);
    }
}

TEST_F(CinematicCli, LeavingTheMapEndsTheCutSceneUnannounced) {
    CCineBytes bytes;
    bytes.Timed(1, 0, 3000).U32(0);
    Send(bytes);
    Receive({258});
    CinematicCliReset();
    EXPECT_FALSE(CinematicCliIsRunning());
    EXPECT_TRUE(Heard(UI_MSG_CINEMATIC_ENDED).empty());
}

TEST_F(CinematicCli, AnAnnouncedScriptStartsEmptyAndMayForbidTheSkip) {
    Receive({256, 1});
    ASSERT_EQ(m_heard.size(), 2u);
    EXPECT_EQ(m_heard[0].msgId, UI_MSG_CINEMATIC_STARTED);
    EXPECT_EQ(m_heard[0].pointer, 0u);
    EXPECT_EQ(m_heard[1].msgId, UI_MSG_CINEMATIC_SKIP_DISABLED);
    // A new script while one runs ends the first.
    CTestLogCapture log;
    Receive({256, 0});
    EXPECT_EQ(Heard(UI_MSG_CINEMATIC_ENDED).size(), 1u);
    EXPECT_EQ(Heard(UI_MSG_CINEMATIC_STARTED).size(), 2u);
    bool logged = false;
    for (const std::wstring& line : log.Lines())
        logged |= line.find(L"Cinematic already running (map #877)") != std::wstring::npos;
    EXPECT_TRUE(logged);
}

TEST_F(CinematicCli, MessagesThatNeedAScriptAreDroppedWithoutOne) {
    CTestLogCapture log;
    Receive({255, 0});
    Receive({257, 3, 40});
    Receive({258});
    Receive({260});
    Receive({253});
    EXPECT_FALSE(CinematicCliIsRunning());
    EXPECT_TRUE(m_heard.empty());
    uint32_t dropped = 0;
    for (const std::wstring& line : log.Lines())
        dropped += line.find(L"without a script dropped") != std::wstring::npos;
    // Messages 255, 257, 258 and 260 log the drop; 253 returns silently, so five messages give
    // four lines.
    EXPECT_EQ(dropped, 4u);
    // An agent outside 1..65535 never reaches the client.
    Receive({256, 0});
    Receive({257, 3, 0});
    Receive({257, 3, 65536});
    // The upper end of the accepted range, next to the two refused values 0 and 65536.
    Receive({257, 3, 65535});
    CinematicCliRequestSkip();  // no game connection: nothing sent
}

TEST_F(CinematicCli, TheCutSceneAgentIsRecordedWhileItExists) {
    const float bounds[4] = {0, 0, 8192, 8192};
    AgentSetWorldBounds(bounds);
    auto dispatch = [](std::vector<uint32_t> words) {
        words.resize(512);
        const MsgTables* tables = AgentMsgGetTables();
        for (uint32_t i = 0; i < tables->recvCount; ++i) {
            if (tables->recvDefs[i].fields[0] == words[0])
                tables->recvDefs[i].dispatch(words.data(), nullptr);
        }
        AgentAdvance(0);
    };
    // The bit patterns of the floats 1.0 and 100.0, since the record is filled as 32-bit words.
    const uint32_t one = 0x3F800000, hundred = 0x42C80000;
    // The second word is the agent id that is read back below, and the fourth selects the
    // cinematic agent definition.
    dispatch({32, 9, 0, KV_AGENTDEF_CINEMATIC, 0, hundred, hundred, 0, one, 0, 0, one, one, one, 0, one, 0, 0, 0, 0,
              0, 0, 0, 0, 0, 0, 0, 0, 0});
    EXPECT_EQ(CinematicCliGetAgent(), 9u);
    // Removing the agent must reach the client's destroy notice, which sets the recorded id back
    // to 0.
    dispatch({33, 9});
    EXPECT_EQ(CinematicCliGetAgent(), 0u);
    AgentClear(1);
}
