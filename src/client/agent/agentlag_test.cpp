// The lag notices on a real game connection: the loopback game server (tools/peers/loginpeer.py)
// records what the client sends once the predicted world has gone 1250 ms without a time message,
// and once the next time message has come.
#include <cstdlib>
#include <mutex>
#include <string>

#include "base/os/win32/exe/exesocket.h"
#include "client/agent/agent_test.h"
#include "engine/net/msg/msg.h"
#include "testkit/hex.h"
#include "testkit/peer.h"
#include "testkit/sync.h"

namespace {

const uint32_t GAME_HELLO = 0x000C0500;
// The server's key record: its id, its length and 20 bytes.
const uint32_t KEY_RECORD_BYTES = 22;

// The client side of the connection: the socket, and the key record once it has come. What the
// server sends after it is not for the agent tables and is dropped. The key record can arrive
// before the connection that takes it exists (the server answers as soon as the client's half is
// sent, inside MsgConnCreate): such bytes wait in `early`.
struct GameLink {
    CTestEvent connected;
    CTestEvent keyed;
    CTestEvent closed;
    HExeSocket socket = nullptr;
    std::mutex lock;
    MsgConn* conn = nullptr;
    std::string early;
    uint32_t handshakeBytes = 0;

    // Hands the connection what belongs to the key record, now or once it exists.
    void TakeKeyBytes(const void* data, uint32_t bytes) {
        uint32_t take = std::min(bytes, KEY_RECORD_BYTES - handshakeBytes);
        if (!take)
            return;
        handshakeBytes += take;
        if (conn)
            MsgConnReceive(conn, data, take, this);
        else
            early.append(static_cast<const char*>(data), take);
    }
    void SetConn(MsgConn* created) {
        std::lock_guard<std::mutex> hold(lock);
        conn = created;
        if (conn && !early.empty())
            MsgConnReceive(conn, early.data(), uint32_t(early.size()), this);
        early.clear();
    }
};

int OnHandshake(void* param, uint32_t code) {
    if (code == 0)
        static_cast<GameLink*>(param)->keyed.Set();
    return 1;
}

int OnSocket(HExeSocket socket, uint32_t code, void* record, uintptr_t* userWord) {
    if (code == EXE_SOCKET_FAILED || code == EXE_SOCKET_CONNECTED)
        *userWord = static_cast<ExeSocketConnectRecord*>(record)->connectParam;
    GameLink* link = reinterpret_cast<GameLink*>(*userWord);
    if (code == EXE_SOCKET_CONNECTED) {
        link->socket = socket;
        link->connected.Set();
    }
    if (code == EXE_SOCKET_FAILED || code == EXE_SOCKET_CLOSED)
        link->closed.Set();
    if (code != EXE_SOCKET_DATA)
        return 1;
    ExeSocketDataRecord* data = static_cast<ExeSocketDataRecord*>(record);
    {
        std::lock_guard<std::mutex> hold(link->lock);
        link->TakeKeyBytes(data->buffer, data->bytes);
    }
    data->consumed = data->bytes;
    return 1;
}

// How many times the client sent message `id`, by the peer's record.
size_t SentCount(const std::string& events, uint32_t id) {
    std::string needle = "\"msg\": " + std::to_string(id) + ",";
    size_t count = 0;
    for (size_t at = events.find(needle); at != std::string::npos; at = events.find(needle, at + 1))
        ++count;
    return count;
}

using AgentLagTest = AgentTest;

TEST_F(AgentLagTest, TheGameServerHearsOfTheLagOnceAndOfItsEndOnce) {
    LinuxResult group = LinuxRun({"python3", "python3-cryptography"},
                                 "cd " + LinuxQuote(std::string(KV_SOURCE_ROOT) + "/tools/peers") +
                                     " && python3 -c 'import kvproto; print(kvproto.loopback_group().block().hex())'");
    ASSERT_EQ(group.exitCode, 0) << group.err;
    std::string params = TestUnhex(group.out.substr(0, 2 * MSG_DH_PARAMS_BYTES));
    TestPeer peer = TestPeerStart({"python3", "python3-cryptography"}, KV_SOURCE_ROOT, "loginpeer.py",
                                  "--game --seconds 30");
    uint32_t gamePort = uint32_t(std::atoi(peer.File(L"gameport", 10000).c_str()));
    ASSERT_NE(gamePort, 0u);

    const MsgTables* tables = AgentMsgGetTables();
    MsgChannelRegister(MSG_CHANNEL_GAME, nullptr, tables->sendDefs, tables->sendCount, tables->recvDefs,
                       tables->recvCount);
    GameLink link;
    ExeSockAddr address = {};
    ASSERT_TRUE(ExeAddrParse(&address, L"127.0.0.1", gamePort));
    uint32_t hello[16] = {GAME_HELLO};
    uint32_t connectionId = 0;
    ExeSocketConnect(&connectionId, &address, OnSocket, reinterpret_cast<uintptr_t>(&link), hello, sizeof(hello),
                     nullptr);
    // The bounds only end a hung run: a loaded machine can take long to start the peer's side.
    ASSERT_TRUE(link.connected.Wait(60000));
    MsgConn* conn =
        MsgConnCreate(link.socket, MSG_CHANNEL_GAME, OnHandshake, uint32_t(params.size()), params.data(), 0, nullptr);
    ASSERT_TRUE(conn);
    link.SetConn(conn);
    ASSERT_TRUE(link.keyed.Wait(60000));

    AgentSetGameConn(link.conn);
    Time(0);
    AgentAdvance(1249);
    AgentAdvance(1);  // 1250 ms without a time message
    AgentAdvance(16);
    Time(0);
    AgentAdvance(16);  // the first frame after it
    AgentAdvance(16);
    ASSERT_TRUE(MsgConnFlush(link.conn));
    AgentSetGameConn(nullptr);

    std::string events;
    CTestEvent never;
    for (int wait = 0; wait < 100 && SentCount(events, 11) == 0; ++wait) {
        never.Wait(100);
        events = peer.File(L"events", 100);
    }
    EXPECT_EQ(SentCount(events, 10), 1u) << events;
    EXPECT_EQ(SentCount(events, 11), 1u) << events;
    EXPECT_LT(events.find("\"msg\": 10,"), events.find("\"msg\": 11,"));
    ExeSocketShutdown(link.socket, 1);
    ASSERT_TRUE(link.closed.Wait(10000));
    MsgConnDestroy(link.conn, 1, 0);
    MsgChannelUnregister(MSG_CHANNEL_GAME, nullptr);
}

}  // namespace
