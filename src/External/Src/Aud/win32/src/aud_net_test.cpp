#include <gtest/gtest.h>

#include <winsock2.h>

#include <cstring>
#include <string>

#include "External/Src/Aud/win32/src/aud_net.h"
#include "External/Src/Aud/win32/src/aud_os_misc.h"
#include "testkit/peer.h"

namespace {

// Listens on a port the system picks, so no other program's socket can hold it; the port, 0 when
// listening failed.
uint16_t ListenOnAnyPort(AudSocket* listening) {
    if (AudNetListen(0, listening) != AudResOk)
        return 0;
    sockaddr_in address = {};
    int length = sizeof(address);
    if (getsockname(SOCKET(*listening), reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return 0;
    return ntohs(address.sin_port);
}

// A connected pair made of the layer's own calls: the client end as AudNetConnect makes it
// (blocking, receives limited in time) and the server end as the listening socket accepts it.
struct Pair {
    AudSocket listening = AUD_SOCKET_INVALID;
    AudSocket client = AUD_SOCKET_INVALID;
    AudSocket server = AUD_SOCKET_INVALID;

    bool Open() {
        if (AudNetInit() != AudResOk)
            return false;
        uint16_t port = ListenOnAnyPort(&listening);
        if (port == 0 || AudNetConnect("127.0.0.1", port, &client) != AudResOk)
            return false;
        // The connection is made by the time the connect returns; the accept may still race it.
        for (int i = 0; i < 200 && AudNetAccept(listening, &server) == AudResNetWouldBlock; i++)
            AudOsSleep(5);
        return server != AUD_SOCKET_INVALID;
    }
    void Send(const std::string& bytes) {
        uint32_t sent = 0;
        ASSERT_EQ(AudResOk, AudNetSend(server, bytes.data(), uint32_t(bytes.size()), &sent));
        ASSERT_EQ(bytes.size(), sent);
    }
    ~Pair() {
        AudNetClose(server);
        AudNetClose(client);
        AudNetClose(listening);
    }
};

}  // namespace

// Lines end at the line feed, lose their carriage returns and leave what follows unread; a line
// longer than the buffer keeps its first size - 1 bytes and leaves the rest for the next call.
TEST(AudNet, ReadLineStopsAtTheLineFeed) {
    struct Case {
        std::string sent;
        uint32_t size;
        const char* first;
        const char* second;  // the next line read
    };
    const Case cases[] = {
        {"ab\r\nrest\n", 64, "ab", "rest"},
        {"\r\n\n", 64, "", ""},
        {"abcdefg\nxy\n", 4, "abc", "efg"},
        {"a\rb\rc\n\n", 64, "abc", ""},
        {"last", 64, "last", ""},  // the peer closes: the line ends there
    };
    for (const Case& c : cases) {
        Pair pair;
        ASSERT_TRUE(pair.Open());
        pair.Send(c.sent);
        AudNetClose(pair.server);
        pair.server = AUD_SOCKET_INVALID;
        char line[64];
        ASSERT_EQ(AudResOk, AudNetReadLine(pair.client, line, c.size));
        EXPECT_STREQ(c.first, line) << c.sent;
        ASSERT_EQ(AudResOk, AudNetReadLine(pair.client, line, c.size));
        EXPECT_STREQ(c.second, line) << c.sent;
    }
}

TEST(AudNet, ReadLineRefusesBadArguments) {
    char line[8] = "x";
    EXPECT_EQ(AudResNetSocket, AudNetReadLine(AUD_SOCKET_INVALID, line, sizeof(line)));
    EXPECT_EQ('\0', line[0]);
    Pair pair;
    ASSERT_TRUE(pair.Open());
    EXPECT_EQ(AudResInvalidParam, AudNetReadLine(pair.client, nullptr, 8));
    EXPECT_EQ(AudResInvalidParam, AudNetReadLine(pair.client, line, 0));
    // The accepted end is non-blocking: with nothing sent it would block.
    EXPECT_EQ(AudResNetWouldBlock, AudNetReadLine(pair.server, line, sizeof(line)));
}

// A receive of 10 bytes from a peer that sends 4 and closes ends with the 4 counted.
TEST(AudNet, ReceiveCountsWhatCameBeforeTheClose) {
    Pair pair;
    ASSERT_TRUE(pair.Open());
    pair.Send("wxyz");
    AudNetClose(pair.server);
    pair.server = AUD_SOCKET_INVALID;
    char buffer[10] = {};
    uint32_t got = 99;
    EXPECT_EQ(AudResFileEnd, AudNetReceive(pair.client, buffer, 10, &got));
    EXPECT_EQ(4u, got);
    EXPECT_EQ(0, memcmp(buffer, "wxyz", 4));
}

// A peer that sends part and then nothing more does not hold the reader: the receive ends at the
// time limit with what came counted.
TEST(AudNet, StalledReceiveEndsAtTheTimeLimit) {
    AudNetTestSetTimeLimit(200);
    {
        Pair pair;
        ASSERT_TRUE(pair.Open());
        pair.Send("abc");
        char buffer[16] = {};
        uint32_t got = 0;
        EXPECT_EQ(AudResNetSocket, AudNetReceive(pair.client, buffer, sizeof(buffer), &got));
        EXPECT_EQ(3u, got);
    }
    AudNetTestSetTimeLimit(0);
}

TEST(AudNet, ConnectReportsWhatFailed) {
    ASSERT_EQ(AudResOk, AudNetInit());
    AudSocket socket = AUD_SOCKET_INVALID;
    EXPECT_EQ(AudResNetConnect, AudNetConnect("127.0.0.1", uint16_t(TestClosedPort()), &socket));
    EXPECT_EQ(AUD_SOCKET_INVALID, socket);
    // A name rather than a dotted address goes through the lookup.
    AudSocket listening = AUD_SOCKET_INVALID;
    uint16_t port = ListenOnAnyPort(&listening);
    ASSERT_NE(0, port);
    EXPECT_EQ(AudResOk, AudNetConnect("localhost", port, &socket));
    EXPECT_NE(AUD_SOCKET_INVALID, socket);
    AudNetClose(socket);
    AudNetClose(listening);
}
