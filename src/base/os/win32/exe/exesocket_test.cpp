/*
 * Checks the executive sockets against a peer process on the loopback address, by what the notify
 * procedure is told and what the peer records. A test starts the peer, connects with a Recorder as
 * the connect parameter and waits on the Recorder's events. RecordNotify fills the Recorder on the
 * socket thread under its mutex and sets an event after storing what goes with it, so a test reads
 * the results after the matching wait or under the mutex. A connected socket still has to be
 * closed by its user after the close notification.
 */
#include "base/os/win32/exe/exesocket.h"

#include <winsock2.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "base/os/win32/exe/exeint.h"
#include "base/rtl/mem.h"
#include "testkit/child.h"
#include "testkit/linux.h"
#include "testkit/peer.h"

namespace {

const DWORD NOTICE_TIMEOUT_MS = 30000;
// Time given to a notification that must not come. A test that counts codes sleeps this long
// first, since a second close or a late failure would otherwise arrive after the check.
const DWORD QUIET_MS = 300;

// The socket peer (tools/peers/sockpeer.py) with `options`.
TestPeer PeerStart(const std::string& options) {
    return TestPeerStart({"python3"}, KV_SOURCE_ROOT, "sockpeer.py", options);
}

ExeSockAddr Loopback(uint32_t port) {
    ExeSockAddr addr = {};
    addr.family = AF_INET;
    addr.address = htonl(INADDR_LOOPBACK);
    ExeAddrSetPort(&addr, port);
    return addr;
}

// What a notify procedure was told about one connection. Bytes the procedure consumed are kept
// in order; `leave` bytes of every offer are left unconsumed (all of them with SIZE_MAX).
struct Recorder {
    // Both events are manual reset, so a wait that starts after the notification came still passes
    // at once.
    Recorder() : done(CreateEventW(nullptr, TRUE, FALSE, nullptr)), connected(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
    ~Recorder() {
        CloseHandle(done);
        CloseHandle(connected);
    }

    // Answers a copy made under the lock, as the socket thread may still be adding codes.
    std::vector<uint32_t> Codes() {
        std::lock_guard<std::mutex> hold(mutex);
        return codes;
    }

    // Held by RecordNotify for its whole call. `leave` and `answerConnected` are read on the
    // socket thread, so a test sets them before it connects.
    std::mutex mutex;
    HANDLE done;       // code 0 or 2 came
    HANDLE connected;  // code 1 came
    size_t leave = 0;
    int answerConnected = 1;
    std::vector<uint32_t> codes;
    std::string consumed;
    std::string lastOffer;  // the whole buffer of the last data record
    ExeSocketConnectRecord record = {};
    HExeSocket socket = nullptr;
    DWORD thread = 0;
};

int RecordNotify(HExeSocket socket, uint32_t code, void* record, uintptr_t* userWord) {
    // Only these two codes bring the connect parameter. It is put in the user word here, and the
    // data and close calls that follow find their Recorder through that word alone, so this must
    // come before the cast below.
    if (code == EXE_SOCKET_FAILED || code == EXE_SOCKET_CONNECTED)
        *userWord = static_cast<ExeSocketConnectRecord*>(record)->connectParam;
    Recorder& recorder = *reinterpret_cast<Recorder*>(*userWord);
    std::lock_guard<std::mutex> hold(recorder.mutex);
    recorder.codes.push_back(code);
    recorder.thread = GetCurrentThreadId();
    switch (code) {
    case EXE_SOCKET_FAILED:
        recorder.record = *static_cast<ExeSocketConnectRecord*>(record);
        EXPECT_EQ(socket, nullptr);
        SetEvent(recorder.done);
        return 0;
    case EXE_SOCKET_CONNECTED:
        recorder.record = *static_cast<ExeSocketConnectRecord*>(record);
        recorder.socket = socket;
        SetEvent(recorder.connected);
        // An answer of 0 refuses the connection, which then ends with a close notification.
        return recorder.answerConnected;
    case EXE_SOCKET_DATA: {
        ExeSocketDataRecord* data = static_cast<ExeSocketDataRecord*>(record);
        recorder.lastOffer.assign(reinterpret_cast<const char*>(data->buffer), data->bytes);
        // The comparison keeps the unsigned subtraction from wrapping when an offer is no longer
        // than `leave`. With `leave` at 100, an offer of 1000 bytes consumes 900 and one of 80
        // consumes none; with SIZE_MAX no offer is ever longer.
        data->consumed = data->bytes > recorder.leave ? uint32_t(data->bytes - recorder.leave) : 0;
        recorder.consumed.append(reinterpret_cast<const char*>(data->buffer), data->consumed);
        return 1;
    }
    case EXE_SOCKET_CLOSED:
        SetEvent(recorder.done);
        return 1;
    default:
        ADD_FAILURE() << "code " << code;
        return 1;
    }
}

// `initial` is often a temporary that is gone once this returns, so the tests rely on
// ExeSocketConnect not needing the caller's bytes afterwards. The id is checked right after the
// call, whatever becomes of the connection later.
uint32_t Connect(Recorder* recorder, uint32_t port, const std::string& initial = std::string()) {
    uint32_t id = 0;
    ExeSockAddr addr = Loopback(port);
    ExeSocketOptions options = {65535, 65535};
    ExeSocketConnect(&id, &addr, RecordNotify, reinterpret_cast<uintptr_t>(recorder), initial.data(),
                     uint32_t(initial.size()), &options);
    EXPECT_NE(id, 0u);
    return id;
}

// Bytes 0, 1, ... 250, 0, 1, ..., as the peer's send mode makes them.
std::string Pattern(size_t count) {
    // Byte 250 is 250, byte 251 is 0 again and byte 300 is 49. As 251 does not divide a power of
    // two, losing or repeating a block of, say, 4096 bytes shifts the pattern by 80 and shows up
    // in a comparison.
    std::string bytes(count, 0);
    for (size_t i = 0; i < count; ++i)
        bytes[i] = char(i % 251);
    return bytes;
}

size_t Count(const std::vector<uint32_t>& codes, uint32_t code) {
    size_t count = 0;
    for (uint32_t each : codes)
        count += each == code;
    return count;
}

}  // namespace

TEST(ExeSocketTest, EchoedBytesComeBackEqualAndThePeerCloseIsNotifiedOnce) {
    const std::string initial = "\xA5 initial bytes";
    std::string data;
    // The product alone repeats every 256 bytes; the second term moves the values on by one every
    // 1000. Byte 0 is 0 and so is byte 256, but byte 1024 is 1, so blocks taken from different
    // places differ.
    for (size_t i = 0; i < 100 * 1024; ++i)
        data.push_back(char((i * 7 + i / 1000) & 0xFF));
    // The peer is given the exact total, 15 initial bytes and 102400 more.
    TestPeer peer = PeerStart("--mode echo --seconds 60 --bytes " + std::to_string(initial.size() + data.size()));
    ASSERT_NE(peer.port, 0u);

    Recorder recorder;
    Connect(&recorder, peer.port, initial);
    ASSERT_EQ(WaitForSingleObject(recorder.connected, NOTICE_TIMEOUT_MS), WAIT_OBJECT_0);
    HExeSocket socket = recorder.socket;
    // In pieces, while the peer echoes the first ones back.
    for (size_t at = 0; at < data.size(); at += 10000) {
        // substr clips the last piece: ten of 10000 bytes, then one of 2400.
        std::string piece = data.substr(at, 10000);
        EXPECT_EQ(ExeSocketSend(socket, piece.data(), uint32_t(piece.size())), 1u);
    }
    ASSERT_EQ(WaitForSingleObject(recorder.done, NOTICE_TIMEOUT_MS), WAIT_OBJECT_0);
    Sleep(QUIET_MS);

    std::vector<uint32_t> codes = recorder.Codes();
    EXPECT_EQ(codes.front(), EXE_SOCKET_CONNECTED);
    EXPECT_EQ(codes.back(), EXE_SOCKET_CLOSED);
    EXPECT_EQ(Count(codes, EXE_SOCKET_CLOSED), 1u);
    EXPECT_EQ(Count(codes, EXE_SOCKET_FAILED), 0u);
    // EXPECT_TRUE keeps a mismatch from printing two strings of 102415 bytes.
    EXPECT_TRUE(recorder.consumed == initial + data) << "received " << recorder.consumed.size() << " bytes";
    EXPECT_EQ(recorder.record.firstByte, 0xA5u);
    EXPECT_EQ(recorder.record.peer.address, htonl(INADDR_LOOPBACK));
    EXPECT_EQ(ExeAddrGetPort(&recorder.record.peer), peer.port);
    EXPECT_NE(recorder.thread, GetCurrentThreadId());
    EXPECT_EQ(peer.File(L"received-1", NOTICE_TIMEOUT_MS), initial + data);

    // The handle outlives the close notification: sending on it is answered with 0, and it stays
    // the caller's until ExeSocketClose.
    EXPECT_EQ(ExeSocketSend(socket, "x", 1), 0u);
    ExeSocketClose(socket);
}

TEST(ExeSocketTest, InitialBytesGoOutBeforeLaterSends) {
    TestPeer peer = PeerStart("--mode echo --seconds 30 --bytes 9");
    ASSERT_NE(peer.port, 0u);
    Recorder recorder;
    uint32_t id = 0;
    ExeSockAddr addr = Loopback(peer.port);
    ExeSocketConnect(&id, &addr, RecordNotify, reinterpret_cast<uintptr_t>(&recorder), "abc", 3, nullptr);
    ASSERT_EQ(WaitForSingleObject(recorder.connected, NOTICE_TIMEOUT_MS), WAIT_OBJECT_0);
    EXPECT_EQ(ExeSocketSend(recorder.socket, "defghi", 6), 1u);
    ASSERT_EQ(WaitForSingleObject(recorder.done, NOTICE_TIMEOUT_MS), WAIT_OBJECT_0);
    EXPECT_EQ(recorder.consumed, "abcdefghi");
    ExeSocketClose(recorder.socket);
}

TEST(ExeSocketTest, QueuedBuffersGoOutInTurnWithSendsAndStayTheCallers) {
    TestPeer peer = PeerStart("--mode echo --seconds 30 --bytes 12");
    ASSERT_NE(peer.port, 0u);
    Recorder recorder;
    Connect(&recorder, peer.port, "abc");
    ASSERT_EQ(WaitForSingleObject(recorder.connected, NOTICE_TIMEOUT_MS), WAIT_OBJECT_0);
    // The table's spare slot: no entry point calls it.
    auto queue = IExeApiTable().socketQueue;
    char buffer[4] = "def";
    queue(recorder.socket, buffer, 3, 77);
    // Had the call kept the pointer, the echo could hold "xyz" where "def" is expected.
    std::memcpy(buffer, "xyz", 3);  // the caller's again once the call returns
    EXPECT_EQ(ExeSocketSend(recorder.socket, "ghi", 3), 1u);
    queue(recorder.socket, "jkl", 3, 0);
    ASSERT_EQ(WaitForSingleObject(recorder.done, NOTICE_TIMEOUT_MS), WAIT_OBJECT_0);
    EXPECT_EQ(recorder.consumed, "abcdefghijkl");
    queue(recorder.socket, "mno", 3, 0);  // disconnected: dropped
    ExeSocketClose(recorder.socket);
}

TEST(ExeSocketTest, RefusedPortIsNotifiedAsAFailure) {
    Recorder recorder;
    uint32_t id = Connect(&recorder, TestClosedPort(), "\x07xyz");
    ASSERT_EQ(WaitForSingleObject(recorder.done, NOTICE_TIMEOUT_MS), WAIT_OBJECT_0);
    Sleep(QUIET_MS);
    // A failure is the only notification of its connection: no close follows it, and as it brings
    // no socket there is nothing to close.
    EXPECT_EQ(recorder.Codes(), std::vector<uint32_t>{EXE_SOCKET_FAILED});
    EXPECT_EQ(recorder.record.connectParam, reinterpret_cast<uintptr_t>(&recorder));
    EXPECT_EQ(recorder.record.firstByte, 7u);
    EXPECT_EQ(recorder.record.peer.family, 0u);
    // The socket is gone: cancelling it finds nothing.
    ExeSocketConnectCancel(RecordNotify, id);
    Sleep(QUIET_MS);
    EXPECT_EQ(recorder.Codes().size(), 1u);
}

TEST(ExeSocketTest, ShutdownWithNotifyGivesExactlyOneClose) {
    TestPeer peer = PeerStart("--mode hold --seconds 30");
    ASSERT_NE(peer.port, 0u);
    Recorder recorder;
    Connect(&recorder, peer.port);
    ASSERT_EQ(WaitForSingleObject(recorder.connected, NOTICE_TIMEOUT_MS), WAIT_OBJECT_0);
    ExeSocketShutdown(recorder.socket, 1);
    ASSERT_EQ(WaitForSingleObject(recorder.done, NOTICE_TIMEOUT_MS), WAIT_OBJECT_0);
    // The peer sees the end too, and its close must not bring a second notification.
    EXPECT_TRUE(peer.WaitForFile(L"closed-1", NOTICE_TIMEOUT_MS));
    Sleep(QUIET_MS);
    EXPECT_EQ(recorder.Codes(), (std::vector<uint32_t>{EXE_SOCKET_CONNECTED, EXE_SOCKET_CLOSED}));
    ExeSocketClose(recorder.socket);
}

TEST(ExeSocketTest, ProcedureRefusingTheConnectionGetsAClose) {
    TestPeer peer = PeerStart("--mode hold --seconds 30");
    ASSERT_NE(peer.port, 0u);
    Recorder recorder;
    recorder.answerConnected = 0;
    // The initial bytes must wait for the procedure's answer: after a refusal the peer's record
    // has to be empty.
    Connect(&recorder, peer.port, "never sent");
    ASSERT_EQ(WaitForSingleObject(recorder.done, NOTICE_TIMEOUT_MS), WAIT_OBJECT_0);
    EXPECT_TRUE(peer.WaitForFile(L"closed-1", NOTICE_TIMEOUT_MS));
    Sleep(QUIET_MS);
    EXPECT_EQ(recorder.Codes(), (std::vector<uint32_t>{EXE_SOCKET_CONNECTED, EXE_SOCKET_CLOSED}));
    EXPECT_EQ(TestReadFile(peer.folder + L"received-1"), "");  // written before the end's mark
    ExeSocketClose(recorder.socket);
}

TEST(ExeSocketTest, UnconsumedBytesAreOfferedAgainBeforeNewOnes) {
    const size_t total = 50000;
    TestPeer peer = PeerStart("--mode send --seconds 30 --bytes " + std::to_string(total));
    ASSERT_NE(peer.port, 0u);
    Recorder recorder;
    recorder.leave = 100;  // a message cut short stays at the front
    Connect(&recorder, peer.port);
    ASSERT_EQ(WaitForSingleObject(recorder.connected, NOTICE_TIMEOUT_MS), WAIT_OBJECT_0);
    // No notification marks the last byte, so the count is polled. The lock is released at the end
    // of each pass, before the Sleep, or the socket thread could not add anything. If time runs
    // out the loop just ends and the size check below fails.
    for (ULONGLONG start = GetTickCount64(); GetTickCount64() - start < NOTICE_TIMEOUT_MS; Sleep(10)) {
        std::lock_guard<std::mutex> hold(recorder.mutex);
        if (recorder.consumed.size() >= total - 100)
            break;
    }
    ExeSocketShutdown(recorder.socket, 1);
    ASSERT_EQ(WaitForSingleObject(recorder.done, NOTICE_TIMEOUT_MS), WAIT_OBJECT_0);
    EXPECT_EQ(recorder.consumed.size(), total - 100);
    // With fewer than 100 bytes the subtraction below would wrap and substr would throw.
    ASSERT_GE(recorder.lastOffer.size(), 100u);
    // The 49900 consumed bytes and the 100 still on offer must make up all 50000. A byte lost or
    // given twice when the remainder is offered again would break the pattern.
    EXPECT_TRUE(recorder.consumed + recorder.lastOffer.substr(recorder.lastOffer.size() - 100) == Pattern(total));
    ExeSocketClose(recorder.socket);
}

TEST(ExeSocketTest, FullReceiveBufferEndsTheConnection) {
    // The peer must send at least EXE_SOCKET_RECEIVE_BYTES, or the buffer would never fill and no
    // close would come.
    TestPeer peer = PeerStart("--mode send --seconds 30 --bytes 4000");
    ASSERT_NE(peer.port, 0u);
    Recorder recorder;
    recorder.leave = SIZE_MAX;
    Connect(&recorder, peer.port);
    ASSERT_EQ(WaitForSingleObject(recorder.done, NOTICE_TIMEOUT_MS), WAIT_OBJECT_0);
    Sleep(QUIET_MS);
    std::vector<uint32_t> codes = recorder.Codes();
    EXPECT_EQ(codes.back(), EXE_SOCKET_CLOSED);
    EXPECT_EQ(Count(codes, EXE_SOCKET_CLOSED), 1u);
    EXPECT_EQ(recorder.consumed, "");
    // As nothing is consumed, every offer starts at the first byte, and the last one is the whole
    // full buffer.
    EXPECT_TRUE(recorder.lastOffer == Pattern(EXE_SOCKET_RECEIVE_BYTES));
    ExeSocketClose(recorder.socket);
}

TEST(ExeSocketTest, CancelEndsAPendingConnectAsAFailure) {
    TestPeer peer = PeerStart("--mode stall --seconds 30");
    ASSERT_NE(peer.port, 0u);
    Recorder recorder;
    uint32_t id = Connect(&recorder, peer.port);
    Sleep(QUIET_MS);
    // The connection must still be pending here; had it been made or refused, the cancel below
    // would prove nothing.
    ASSERT_TRUE(recorder.Codes().empty()) << "the listener took the connection";
    // Another procedure's cancel leaves it alone.
    ExeSocketConnectCancel([](HExeSocket, uint32_t, void*, uintptr_t*) { return 1; }, 0);
    Sleep(QUIET_MS);
    EXPECT_TRUE(recorder.Codes().empty());
    // The procedure and the id both match now, and the cancelled connect is reported like a
    // refused one, with no socket.
    ExeSocketConnectCancel(RecordNotify, id);
    ASSERT_EQ(WaitForSingleObject(recorder.done, NOTICE_TIMEOUT_MS), WAIT_OBJECT_0);
    EXPECT_EQ(recorder.Codes(), std::vector<uint32_t>{EXE_SOCKET_FAILED});
    EXPECT_EQ(recorder.record.peer.family, 0u);
}

namespace {

// Needed because CloseWhenConnected is given no Recorder: its connect parameter is 0.
HANDLE s_closedInNotification;

// Closes its socket while it is told of the connection, which the socket not yet being marked
// connected allows.
int CloseWhenConnected(HExeSocket socket, uint32_t code, void*, uintptr_t*) {
    if (code == EXE_SOCKET_CONNECTED) {
        ExeSocketClose(socket);
        SetEvent(s_closedInNotification);
    }
    return 0;
}

void CloseInTheConnectNotification() {
    // The peer sends at once, so that the connection may also complete on the first read.
    TestPeer peer = PeerStart("--mode send --seconds 30 --bytes 100");
    if (!peer.port)
        std::exit(2);
    s_closedInNotification = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // Must come before the connect, so that the socket is allocated under guard pages.
    MemTestUseGuardPages(true);  // the freed socket faults when touched
    uint32_t id = 0;
    ExeSockAddr addr = Loopback(peer.port);
    ExeSocketConnect(&id, &addr, CloseWhenConnected, 0, "x", 1, nullptr);
    WaitForSingleObject(s_closedInNotification, INFINITE);
    // The socket thread handles one event at a time: a later connection's notification comes only
    // once it has left the closed socket.
    Recorder later;
    // The closed port ends this connect with a failure, which sets `done`.
    Connect(&later, TestClosedPort());
    WaitForSingleObject(later.done, INFINITE);
    std::fprintf(stderr, "socket thread went on\n");
    std::exit(0);
}

}  // namespace

// The procedure runs in a child process, as touching the freed socket would end it. Only exit code
// 0 together with the message passes; code 2 means the peer did not start.
TEST(ExeSocketTest, AProcedureMayCloseItsSocketWhileToldOfTheConnection) {
    EXPECT_EXIT(CloseInTheConnectNotification(), ::testing::ExitedWithCode(0), "socket thread went on\n");
}
