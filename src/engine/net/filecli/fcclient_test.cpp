// The file client against a file server that the test plays packet by packet through the
// client's socketless connections, with the network side's clock and timer in the test's hands.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "base/compress/compress.h"
#include "base/rtl/mem.h"
#include "base/rtl/profile.h"
#include "engine/event/event_test.h"
#include "engine/net/filecli/fc.h"
#include "engine/net/filecli/fc_test.h"
#include "engine/net/filecli/fcint.h"
#include "testkit/child.h"
#include "testkit/fuzz.h"
#include "testkit/hex.h"
#include "testkit/linux.h"
#include "testkit/logcapture.h"

namespace {

// The expected log text in ADamagedManifestIsDeletedReportedAndFetchedAgain spells this id out as
// 0x5000, so a change here has to be made there too.
const uint32_t MANIFEST_ID = 0x5000;
const uint32_t PROGRAM_FILE_ID = 0x6000;
// Content ids: base ids from 9001 on, file ids of their first version 0x100000 above.
const uint32_t VERSION_1 = 0x100000;

// Milliseconds. Tests move it by hand and then call FcTestTick, so a timeout of minutes costs no
// real time. It is atomic so that TestClock may be called on any thread while the test moves it
// on.
std::atomic<uint32_t> s_now{100000};

uint32_t TestClock() {
    return s_now.load();
}

// One packet split from the byte stream. The four header bytes are taken off: `payload` starts
// after the 16-bit length, which itself is not kept because payload.size() + 4 gives it back.
struct Packet {
    uint8_t sequence;
    uint8_t type;
    std::string payload;
};

// A file server of the test's: it records what the client sends and hands it packets.
class CFakeServer {
public:
    // The connection is opened in the body, not in an initialiser. By then m_mutex and m_written
    // are constructed, so Write may be called while the connect is still running.
    explicit CFakeServer(uint32_t group = 0) { m_server = FcTestServerConnect(group, Write, uintptr_t(this)); }
    ~CFakeServer() { Close(); }
    // The connection holds this object's address as the parameter of Write, so a copy would share
    // the connection while its bytes went to the first object.
    CFakeServer(const CFakeServer&) = delete;
    CFakeServer& operator=(const CFakeServer&) = delete;

    // Reports the connection closed; after the client dropped it, that is what the socket does.
    void Close() {
        // Clearing the handle makes a second call do nothing. The destructor can therefore follow
        // an explicit Close, and IsCurrent answers false afterwards instead of using a closed
        // connection.
        if (m_server)
            FcTestServerClose(m_server);
        m_server = nullptr;
    }
    bool IsCurrent() const { return m_server && FcTestServerIsCurrent(m_server); }

    // Returns a copy taken under the lock, so the parsing in Packets works on a fixed snapshot
    // while the client may go on writing.
    std::string Written() {
        std::lock_guard<std::mutex> guard(m_mutex);
        return m_written;
    }
    // The client's packets after its greeting.
    std::vector<Packet> Packets() {
        std::string bytes = Written();
        std::vector<Packet> packets;
        // The length is little-endian and counts its own four header bytes. A packet with the
        // length bytes 0C 00 is 12 bytes long, carries 8 bytes of payload, and the next one starts
        // 12 further on. Fewer than four bytes at the end are ignored.
        for (size_t at = FC_GREETING_BYTES; at + 4 <= bytes.size();) {
            size_t length = uint8_t(bytes[at + 2]) | uint8_t(bytes[at + 3]) << 8;
            packets.push_back({uint8_t(bytes[at]), uint8_t(bytes[at + 1]), bytes.substr(at + 4, length - 4)});
            at += length;
        }
        return packets;
    }
    // Keeps the order of sending, so the first packet of a type is also the oldest.
    std::vector<Packet> Packets(uint8_t type) {
        std::vector<Packet> all = Packets();
        std::vector<Packet> some;
        std::copy_if(all.begin(), all.end(), std::back_inserter(some), [type](const Packet& p) { return p.type == type; });
        return some;
    }
    // Every request of every batch, in order: {file id, delta base id}.
    std::vector<std::pair<uint32_t, uint32_t>> Requests() {
        std::vector<std::pair<uint32_t, uint32_t>> requests;
        for (const Packet& packet : Packets(FC_PACKET_REQUEST)) {
            // A request takes two words, 8 bytes, so a batch of 16 has a payload of 128 bytes. The
            // batch limits are lost here; tests that care about them look at
            // Packets(FC_PACKET_REQUEST) instead.
            for (size_t at = 0; at + 8 <= packet.payload.size(); at += 8)
                requests.push_back({TestGetWord(packet.payload, at), TestGetWord(packet.payload, at + 4)});
        }
        return requests;
    }
    std::vector<uint32_t> RequestedIds() {
        std::vector<uint32_t> ids;
        for (const auto& request : Requests())
            ids.push_back(request.first);
        return ids;
    }

    // Hands the client `bytes` after what it left unconsumed; false once it dropped the connection.
    bool Feed(const std::string& bytes) {
        // m_pending plays the part of a socket's receive buffer: what the client did not consume
        // stays at the front, and the next call presents it again with the new bytes behind it.
        // Consumed bytes are removed even when the client dropped the connection.
        m_pending += bytes;
        uint32_t consumed = 0;
        bool kept = FcTestServerReceive(m_server, m_pending.data(), uint32_t(m_pending.size()), &consumed);
        m_pending.erase(0, consumed);
        return kept;
    }
    // A packet whose sequence echoes the client's last, as file servers do.
    std::string MakePacket(uint8_t type, const std::string& payload) {
        std::vector<Packet> packets = Packets();
        // Before the client has sent anything but its greeting there is no sequence to echo, so
        // the first one is used. The sequence is fixed when the packet is made: packets made ahead
        // of time and fed later still carry the old one.
        uint8_t sequence = packets.empty() ? FC_FIRST_SEQUENCE : packets.back().sequence;
        // The length field has 16 bits and includes the header, so a payload may have at most
        // 65531 bytes. A payload of 1456 gives 1460, sent as the bytes B4 05.
        uint32_t length = uint32_t(payload.size()) + 4;
        return std::string{char(sequence), char(type), char(length & 0xFF), char(length >> 8)} + payload;
    }
    bool Send(uint8_t type, const std::string& payload) { return Feed(MakePacket(type, payload)); }
    // Bytes the client left for the next delivery.
    size_t Pending() const { return m_pending.size(); }
    // The payload is three words and 16 zero bytes, 28 bytes in all; the malformed packet test
    // sends 27 to fall one short. With the default manifest id the server announces the manifest
    // that StoreManifest put in the archive, so the client has no need to fetch one.
    bool SendInfo(uint32_t manifestId = MANIFEST_ID, uint32_t programFileId = PROGRAM_FILE_ID) {
        return Send(FC_PACKET_SERVER_INFO,
                    TestWord(7) + TestWord(manifestId) + TestWord(programFileId) + std::string(16, '\0'));
    }
    bool SendHeader(uint32_t fileId, uint32_t outputBytes, uint32_t compressedBytes, uint32_t crc) {
        return Send(FC_PACKET_FILE_HEADER,
                    TestWord(fileId) + TestWord(outputBytes) + TestWord(compressedBytes) + TestWord(crc));
    }
    // Sends a whole file: stored as it is unless `sent` gives its compressed form.
    bool SendFile(uint32_t fileId, const std::string& content, const std::string& sent = std::string(),
                  uint32_t crc = 0) {
        // The header gives both sizes: that of the finished content and that of the bytes really
        // sent, which are equal for a file stored as it is. The CRC is that of the finished
        // content, also when compressed data or a delta travels. A `crc` of 0 stands for the right
        // one.
        const std::string& data = sent.empty() ? content : sent;
        if (!SendHeader(fileId, uint32_t(content.size()), uint32_t(data.size()),
                        crc ? crc : TestFileCrc(content, fileId)))
            return false;
        // 1456 bytes and the header make a packet of 1460. The usual 3000 bytes go out as 1456,
        // 1456 and 88. Sending ends at the first refusal, because the connection is gone by then.
        for (size_t at = 0; at < data.size(); at += 1456) {
            if (!Send(FC_PACKET_FILE_DATA, data.substr(at, 1456)))
                return false;
        }
        return true;
    }

private:
    // A plain function for the client to call back; `param` is the object given to
    // FcTestServerConnect. The lock is needed because the client may write from another thread
    // while the test reads.
    static void Write(uintptr_t param, const void* bytes, uint32_t count) {
        CFakeServer* self = reinterpret_cast<CFakeServer*>(param);
        std::lock_guard<std::mutex> guard(self->m_mutex);
        self->m_written.append(static_cast<const char*>(bytes), count);
    }

    FcTestServer* m_server = nullptr;
    std::mutex m_mutex;
    std::string m_written;
    // Bytes on their way to the client. Write never touches them, so they need no lock as long as
    // one thread does the feeding.
    std::string m_pending;
};

// The id seeds the bytes, so a test can rebuild the expected content from the id alone. The
// default of 3000 bytes is counted on elsewhere: in the received total of the batch test and in
// OnProgramApp, which looks for a suffix behind byte 3000.
std::string Content(uint32_t id, size_t bytes = 3000) {
    return TestRandomBytes(bytes, id);
}

class FcClientTest : public ::testing::Test {
protected:
    // The replacements have to be in place before the client starts. With an empty host list the
    // connections are the ones the test opens itself, and with the manual timer nothing that
    // depends on time happens until FcTestTick.
    void SetUp() override {
        s_now = 100000;
        FcTestSetClock(TestClock);
        // The count passed is 0; the one null element is there because C++ has no arrays of length
        // zero.
        static const wchar_t* const s_none[1] = {nullptr};
        FcTestSetHosts(s_none, 0);
        FcTestSetManualTimer(true);
    }
    void TearDown() override {
        // The client is shut down first, so that it no longer runs when its expander, clock, host
        // list and timer are taken away.
        Stop();
        FcSetExpander(nullptr);
        FcTestSetClock(nullptr);
        FcTestSetHosts(nullptr, 0);
        FcTestSetManualTimer(false);
    }
    void Start() {
        FcInitialize(m_archive.Handle(), 0);
        m_started = true;
    }
    void Stop() {
        // Tests that never call Start must not shut the client down here. The one that runs a
        // whole program initialises and shuts down the client in its own handlers.
        if (m_started)
            FcShutdown();
        m_started = false;
    }
    // Stores a manifest of `records` as the current one.
    void StoreManifest(const std::vector<TestManifestRecord>& records) {
        m_archive.Store(MANIFEST_ID, FC_BASE_ID_MANIFEST, TestManifest(records));
    }
    // A manifest of the base ids `bases`, each at its first version, without dependencies.
    void StoreFlatManifest(uint32_t firstBase, uint32_t count) {
        // With firstBase 9001 and count 3 the manifest lists the file ids 0x102329, 0x10232A and
        // 0x10232B, since 9001 is 0x2329.
        std::vector<TestManifestRecord> records;
        for (uint32_t base = firstBase; base < firstBase + count; ++base)
            records.push_back({base + VERSION_1, base, {}});
        StoreManifest(records);
    }
    // A server that has become current.
    void Connect(CFakeServer* server) {
        // Becoming current at once depends on no other group still having a claim to be waited
        // for; the test of the slow server shows the case where the information alone is not
        // enough.
        ASSERT_TRUE(server->SendInfo());
        ASSERT_TRUE(server->IsCurrent());
    }
    // Requests need not have gone out when FcRequestFiles returns, hence the polling. More than
    // `count` also satisfies it, so tests that care compare the whole list afterwards.
    bool WaitForRequests(CFakeServer* server, size_t count) {
        return TestPollUntil([&] { return server->Requests().size() >= count; });
    }
    bool WaitForTask(uint32_t sequence) {
        return TestPollUntil([&] { return FcGetTaskState(sequence) == FC_STATE_DONE; });
    }

    CTestArchive m_archive;
    bool m_started = false;
};

// --- Tasks, requests and dependencies ---

TEST_F(FcClientTest, PrioritiesAndDependenciesOrderTheRequests) {
    // A needs B and C, both need D; G needs E but is asked for alone.
    const uint32_t A = 9001, B = 9002, C = 9003, D = 9004, E = 9005, F = 9006, G = 9007;
    StoreManifest({{A + VERSION_1, A, {B, C}},
                   {B + VERSION_1, B, {D}},
                   {C + VERSION_1, C, {D}},
                   {D + VERSION_1, D, {}},
                   {E + VERSION_1, E, {}},
                   {F + VERSION_1, F, {}},
                   {G + VERSION_1, G, {E}}});
    Start();
    // All three tasks are queued before a server exists, so the order of the requests shows the
    // client's choice and not how fast it was.
    FcRequestFiles(&A, 1, FC_PRIORITY_NORMAL);
    FcRequestFiles(&G, 1, FC_PRIORITY_NORMAL | FC_REQUEST_NO_DEPS);
    FcRequestFiles(&F, 1, FC_PRIORITY_URGENT);
    CFakeServer server;
    Connect(&server);
    // Six and not seven: E is reached only through G, whose task leaves the dependencies out. D is
    // needed by both B and C but is requested once.
    ASSERT_TRUE(WaitForRequests(&server, 6));
    // The urgent task first; each file after what it needs, the needs walked from the last listed.
    std::vector<uint32_t> expected = {F, D, C, B, A, G};
    for (uint32_t& id : expected)
        id += VERSION_1;
    // Traced for A: C is listed last and is walked first, but its need D goes ahead of it, which
    // gives D, C. B then finds D already requested, and A comes after both. G was asked for last
    // at the same priority.
    EXPECT_EQ(server.RequestedIds(), expected);
    EXPECT_EQ(server.Packets(FC_PACKET_REQUEST).size(), 1u);
}

TEST_F(FcClientTest, AtMost32RequestsAreOutstandingInBatchesOf16) {
    const uint32_t FIRST = 9001, COUNT = 40;
    StoreFlatManifest(FIRST, COUNT);
    Start();
    CFakeServer server;
    Connect(&server);
    std::vector<uint32_t> bases;
    for (uint32_t base = FIRST; base < FIRST + COUNT; ++base)
        bases.push_back(base);
    uint32_t sequence = FcRequestFiles(bases.data(), COUNT, FC_PRIORITY_NORMAL | FC_REQUEST_POST_EVENT);
    // The task has 40 files, so this waits for the two full batches and leaves 8 files that must
    // not have been requested yet.
    ASSERT_TRUE(WaitForRequests(&server, 32));
    auto batchSizes = [&] {
        std::vector<size_t> sizes;
        for (const Packet& packet : server.Packets(FC_PACKET_REQUEST))
            sizes.push_back(packet.payload.size() / 8);
        return sizes;
    };
    EXPECT_EQ(batchSizes(), (std::vector<size_t>{16, 16}));

    // With 28 outstanding, 4 slots are free: no batch starts.
    std::vector<uint32_t> requested = server.RequestedIds();
    for (uint32_t i = 0; i < 4; ++i)
        ASSERT_TRUE(server.SendFile(requested[i], Content(requested[i])));
    // There is no wait between SendFile and this check, nor before the next one. The test counts
    // on a new batch being written before SendFile returns, so an unchanged list means that none
    // was started.
    EXPECT_EQ(batchSizes(), (std::vector<size_t>{16, 16}));
    // With 16 outstanding the last 8 go out in one batch.
    for (uint32_t i = 4; i < 16; ++i)
        ASSERT_TRUE(server.SendFile(requested[i], Content(requested[i])));
    EXPECT_EQ(batchSizes(), (std::vector<size_t>{16, 16, 8}));
    // Read again because the earlier list held only the first 32 ids; the loop below goes on to
    // the 40th.
    requested = server.RequestedIds();
    for (uint32_t i = 16; i < COUNT; ++i)
        ASSERT_TRUE(server.SendFile(requested[i], Content(requested[i])));

    ASSERT_TRUE(WaitForTask(sequence));
    for (uint32_t base = FIRST; base < FIRST + COUNT; ++base) {
        EXPECT_EQ(m_archive.Read(base), Content(base + VERSION_1)) << base;
        // The pair is the base id and the file id, so the content can be found under its fixed
        // name and its version can still be told.
        EXPECT_EQ(m_archive.Names(base), std::make_pair(base, base + VERSION_1));
    }
    FcProgress progress = {};
    EXPECT_TRUE(TestPollUntil([&] { return FcGetProgress(&progress) == FC_STATE_DONE; }));
    EXPECT_EQ(progress.indexTotal, COUNT);
    EXPECT_EQ(progress.downloadIndex, COUNT);
    // Nothing was in the archive but the manifest, so no file counts as found locally; compare
    // downloadIndex, which counts all 40.
    EXPECT_EQ(progress.localIndex, 0u);
    EXPECT_EQ(progress.bloatIndex, COUNT);
    // 40 files of 3000 bytes, 120000 in all. Packet headers are not counted.
    EXPECT_EQ(progress.totalReceived, uint64_t(COUNT) * 3000);
}

TEST_F(FcClientTest, CancellingTheLastTaskFlushesWhatTheServerQueuedBehindTheFileInTransfer) {
    StoreFlatManifest(9001, 3);
    Start();
    CFakeServer server;
    Connect(&server);
    const uint32_t bases[3] = {9001, 9002, 9003};
    uint32_t sequence = FcRequestFiles(bases, 3, FC_PRIORITY_NORMAL);
    ASSERT_TRUE(WaitForRequests(&server, 3));
    // Of the 5000 bytes, 1000 are delivered before the task is cancelled, so one file is in the
    // middle of its transfer and two are waiting behind it.
    std::string first = Content(9001 + VERSION_1, 5000);
    ASSERT_TRUE(server.SendHeader(9001 + VERSION_1, 5000, 5000, TestFileCrc(first, 9001 + VERSION_1)));
    ASSERT_TRUE(server.Send(FC_PACKET_FILE_DATA, first.substr(0, 1000)));

    FcCancelTask(sequence);
    // Looked up without polling: the flush has to be written by the time FcCancelTask returns.
    ASSERT_EQ(server.Packets(FC_PACKET_FLUSH).size(), 1u);
    EXPECT_EQ(FcGetTaskState(sequence), FC_STATE_DONE);
    // The server's answer to the flush names the file in transfer, the one whose remaining data
    // still follows.
    ASSERT_TRUE(server.Send(FC_PACKET_FLUSH, TestWord(9001 + VERSION_1)));
    // The file in transfer is still awaited; the two behind it are forgotten.
    ASSERT_TRUE(server.Send(FC_PACKET_FILE_DATA, first.substr(1000)));
    FcProgress progress = {};
    ASSERT_TRUE(TestPollUntil([&] { return FcGetProgress(&progress) == FC_STATE_DONE; }));
    EXPECT_EQ(progress.indexTotal, 3u);
    // The two files that were given up count as dealt with, so progress reaches 3 of 3 and the
    // state becomes done instead of waiting for files that never come.
    EXPECT_EQ(progress.bloatIndex, 3u);
    // The task is gone, yet the file whose transfer had begun is completed and stored.
    EXPECT_TRUE(TestPollUntil([&] { return m_archive.Read(9001) == first; }));
    // 9002 was requested once, but the flush withdrew that. Sending it now is like sending a file
    // nobody asked for, which costs the server its connection.
    EXPECT_FALSE(server.SendFile(9002 + VERSION_1, Content(9002 + VERSION_1)));
}

TEST_F(FcClientTest, TasksOfEveryManifestFileAndOfTheProgramFileFinishAndReportTheirSequence) {
    StoreFlatManifest(9001, 3);
    Start();
    CFakeServer server;
    Connect(&server);
    uint32_t programFile = 0;
    // The answer is there as soon as the server's information has arrived, because the id of the
    // program file is part of that packet; the file itself has not been requested yet.
    ASSERT_EQ(FcGetProgramFile(&programFile), FC_STATE_DONE);
    EXPECT_EQ(programFile, PROGRAM_FILE_ID);
    uint32_t all = FcRequestFiles(nullptr, 0, FC_PRIORITY_LOW | FC_REQUEST_ALL);
    uint32_t program = FcRequestProgramFile();
    EXPECT_NE(all, program);
    ASSERT_TRUE(WaitForRequests(&server, 4));
    // The program file comes first although its task was made second, since the task for the whole
    // manifest has low priority. The manifest's files follow in the order of the manifest.
    std::vector<uint32_t> expected = {PROGRAM_FILE_ID, 9001 + VERSION_1, 9002 + VERSION_1, 9003 + VERSION_1};
    EXPECT_EQ(server.RequestedIds(), expected);
    for (uint32_t id : expected)
        ASSERT_TRUE(server.SendFile(id, Content(id)));
    EXPECT_TRUE(WaitForTask(program));
    EXPECT_TRUE(WaitForTask(all));
    // The program file is not listed in the manifest; it is stored under a base id reserved for
    // it.
    EXPECT_EQ(m_archive.Read(FC_BASE_ID_PROGRAM), Content(PROGRAM_FILE_ID));
}

// --- The wire ---

TEST_F(FcClientTest, PacketsUpTo1460BytesAreReadInPlaceLongerOnesAreGathered) {
    StoreFlatManifest(9001, 1);
    Start();
    CFakeServer server;
    Connect(&server);
    const uint32_t base = 9001;
    FcRequestFiles(&base, 1, FC_PRIORITY_NORMAL);
    ASSERT_TRUE(WaitForRequests(&server, 1));
    const uint32_t id = base + VERSION_1;
    // Split so that the two data packets fall on either side of the limit: 1456 bytes of payload
    // make a packet of 1460, and 1457 make one of 1461.
    std::string content = Content(id, 1456 + 1457);
    ASSERT_TRUE(server.SendHeader(id, uint32_t(content.size()), uint32_t(content.size()), TestFileCrc(content, id)));

    std::string inPlace = server.MakePacket(FC_PACKET_FILE_DATA, content.substr(0, 1456));
    ASSERT_EQ(inPlace.size(), 1460u);
    std::string gathered = server.MakePacket(FC_PACKET_FILE_DATA, content.substr(1456));
    ASSERT_EQ(gathered.size(), 1461u);
    // Half of a packet that fits is left where it lies; half of a longer one is taken.
    ASSERT_TRUE(server.Feed(inPlace.substr(0, 700)));
    EXPECT_EQ(server.Pending(), 700u);
    // One delivery ends the first packet with its last 760 bytes and starts the second with 700.
    // Nothing stays pending, which shows that the client copied the unfinished long packet instead
    // of leaving it.
    ASSERT_TRUE(server.Feed(inPlace.substr(700) + gathered.substr(0, 700)));
    EXPECT_EQ(server.Pending(), 0u);
    FcProgress progress = {};
    FcGetProgress(&progress);
    // Only whole packets count: the 700 bytes of the second one have been taken but not yet added.
    EXPECT_EQ(progress.received, 1456u);
    ASSERT_TRUE(server.Feed(gathered.substr(700)));
    EXPECT_TRUE(TestPollUntil([&] { return m_archive.Read(base) == content; }));
}

TEST_F(FcClientTest, MalformedServerPacketsDropTheConnection) {
    StoreFlatManifest(9001, 2);
    Start();
    const uint32_t bases[2] = {9001, 9002};
    FcRequestFiles(bases, 2, FC_PRIORITY_NORMAL);
    const uint32_t id = 9001 + VERSION_1;
    // Builds a header with any length field. Zero bytes follow only for lengths from 5 to 63, so
    // the lengths 3 and 32773 arrive as a bare header and the client has to refuse them by the
    // field alone.
    auto packet = [](uint8_t sequence, uint8_t type, uint32_t length) {
        return std::string{char(sequence), char(type), char(length & 0xFF), char(length >> 8)} +
               std::string(length > 4 && length < 64 ? length - 4 : 0, '\0');
    };
    struct Case {
        const char* name;
        std::function<bool(CFakeServer&)> send;  // false once the client dropped the connection
    };
    // Apart from the first three, the cases use the normal senders, so their sequence and length
    // are right and just the named property is wrong. The file nobody asked for even has a
    // matching CRC; its id is the only thing against it.
    const Case cases[] = {
        {"a sequence the client never sent",
         [&](CFakeServer& s) { return s.Feed(packet(FC_FIRST_SEQUENCE + 5, FC_PACKET_IDLE, 4)); }},
        {"shorter than its own header", [&](CFakeServer& s) { return s.Feed(packet(FC_FIRST_SEQUENCE, 1, 3)); }},
        {"longer than any packet", [&](CFakeServer& s) { return s.Feed(packet(FC_FIRST_SEQUENCE, 6, 32773)); }},
        {"a type beyond the table", [&](CFakeServer& s) { return s.Send(16, ""); }},
        {"a type only clients send", [&](CFakeServer& s) { return s.Send(FC_PACKET_REQUEST, TestWord(id) + TestWord(0)); }},
        {"server information cut short", [&](CFakeServer& s) { return s.Send(FC_PACKET_SERVER_INFO, std::string(27, 'i')); }},
        {"a header while a file is in transfer",
         [&](CFakeServer& s) { return s.SendHeader(id, 10, 10, 0) && s.SendHeader(id, 10, 10, 0); }},
        {"a header of an empty file", [&](CFakeServer& s) { return s.SendHeader(id, 0, 10, 0); }},
        {"a header of a file over the limit", [&](CFakeServer& s) { return s.SendHeader(id, 10, FC_MAX_FILE_BYTES + 1, 0); }},
        {"data without a header", [&](CFakeServer& s) { return s.Send(FC_PACKET_FILE_DATA, "data"); }},
        {"data past the file's end",
         [&](CFakeServer& s) { return s.SendHeader(id, 10, 10, 0) && s.Send(FC_PACKET_FILE_DATA, std::string(11, 'd')); }},
        {"a file nobody asked for", [&](CFakeServer& s) { return s.SendFile(0x7777777, "unasked"); }},
    };
    // Each case needs a connection of its own, because the one before was dropped. The task for
    // the two files stays queued across all of them.
    for (const Case& test : cases) {
        CFakeServer server;
        Connect(&server);
        EXPECT_FALSE(test.send(server)) << test.name;
        EXPECT_FALSE(server.IsCurrent()) << test.name;
        FcProgress progress = {};
        FcGetProgress(&progress);
        // For the cases that begin a transfer, such as a second header, this shows that the
        // half-received file is not carried over to the next server.
        EXPECT_EQ(progress.size, 0u) << test.name << ": the transfer ends with the connection";
    }
    // Transfer packets count only from the current server.
    CFakeServer current;
    Connect(&current);
    // This server belongs to another group and reports the same manifest. Its information is
    // accepted, but it is no faster than the current one and so does not replace it.
    CFakeServer other(1);
    EXPECT_TRUE(other.SendInfo());
    EXPECT_TRUE(current.IsCurrent());
    // An idle packet is harmless in itself. It is refused because of who sends it, and the refusal
    // must leave the current server alone.
    EXPECT_FALSE(other.Send(FC_PACKET_IDLE, ""));
    EXPECT_TRUE(current.IsCurrent());
}

// --- Timing: keep-alives, silence and the choice of server ---

// The server stays current `ms` more milliseconds of silence, and not one more.
void ExpectDroppedAfter(CFakeServer* server, uint32_t ms) {
    // Two ticks mark the limit from both sides. For 30000 the server is still current at exactly
    // 30000 ms and dropped at 30001, so the limit itself is still allowed.
    s_now += ms;
    FcTestTick();
    EXPECT_TRUE(server->IsCurrent());
    s_now += 1;
    FcTestTick();
    EXPECT_FALSE(server->IsCurrent());
}

TEST_F(FcClientTest, KeepAlivesGoOutEveryFiveMinutesAndASilentServerIsDropped) {
    StoreFlatManifest(9001, 1);
    Start();
    {
        CFakeServer server;
        Connect(&server);
        // One millisecond short of five minutes, then exactly five minutes. The helper adds 60000
        // to that, which makes 360000 ms since the server's last packet: the silence is counted
        // from there, and the client's own keep-alive does not start it anew.
        s_now += 299999;
        FcTestTick();
        EXPECT_EQ(server.Packets(FC_PACKET_KEEP_ALIVE).size(), 0u);
        s_now += 1;
        FcTestTick();
        EXPECT_EQ(server.Packets(FC_PACKET_KEEP_ALIVE).size(), 1u);
        // Without requests waiting, six minutes of silence are allowed.
        ExpectDroppedAfter(&server, 60000);
    }
    CFakeServer server;
    Connect(&server);
    const uint32_t base = 9001;
    FcRequestFiles(&base, 1, FC_PRIORITY_NORMAL);
    ASSERT_TRUE(WaitForRequests(&server, 1));
    // While requests wait, thirty seconds are.
    ExpectDroppedAfter(&server, 30000);
}

TEST_F(FcClientTest, ASlowServerWaitsForEveryGroupAndIsReplacedOnlyByOneClearlyFaster) {
    Start();
    // All three connect at the same moment, one for each group. The second and third never answer;
    // they are there to be waited for.
    CFakeServer slow(0), second(1), third(2);
    // The time between connecting and the server's information is its measured speed, so `slow`
    // counts as 250 ms for the rest of the test.
    s_now += 250;
    ASSERT_TRUE(slow.SendInfo());
    FcTestTick();
    EXPECT_FALSE(slow.IsCurrent()) << "two groups have not had their chance";
    EXPECT_EQ(FcGetTaskState(0), FC_STATE_DONE);
    // The other groups are still silent after these 3001 ms, and now the client settles for the
    // answer it has.
    s_now += 3001;
    FcTestTick();
    EXPECT_TRUE(slow.IsCurrent()) << "every group waited long enough";

    // Opened after the clock moved, so its time starts here: 201 ms against 250 is a gain of 49,
    // one short of what a change of server asks for.
    CFakeServer almost(0);
    s_now += 201;
    ASSERT_TRUE(almost.SendInfo());
    EXPECT_TRUE(slow.IsCurrent()) << "201 ms is not 50 ms better than 250 ms";
    // 199 ms against 250 is a gain of 51, which is enough. The replaced server loses its place at
    // once, without a tick.
    CFakeServer fast(0);
    s_now += 199;
    ASSERT_TRUE(fast.SendInfo());
    EXPECT_TRUE(fast.IsCurrent());
    EXPECT_FALSE(slow.IsCurrent());
}

TEST_F(FcClientTest, AServerOnAnotherPortBecomesTheStoredPortAfter17TicksAndTheRestOfTheSettingsStay) {
    m_archive.StoreSettings({L"files.example:7000", L"files2.example"});
    wchar_t name[FILE_ID_NAME_CHARS];
    FileMakeIdName(FC_SETTINGS_FILE_ID, name);
    // Puts a section the client has nothing to do with into the same settings file. It must still
    // be there after the client has written its port.
    HProfile other = ProfileCreate();
    ProfileAddFile(other, name);
    ProfileSetString(other, L"Login", L"KeyExchange", L"0100", 0);
    EXPECT_TRUE(ProfileSave(other, name));
    HandleClose(other);
    Start();
    EXPECT_EQ(FcGetServerPort(), FC_DEFAULT_PORT);
    CFakeServer server;
    Connect(&server);
    // Test connections have ports of their own: the first has port 1.
    EXPECT_EQ(FcGetServerPort(), 1u);
    // Opens the profile afresh on each call, so that it sees what has been saved and not values an
    // open profile may still hold. The three parts are joined into one string, which lets a single
    // comparison cover the port, both hosts and the foreign key.
    auto storedPort = [&] {
        HProfile profile = ProfileCreate();
        ProfileAddFile(profile, name);
        // The default of 0 shows up in the string as long as no port has been stored.
        uint32_t port = ProfileGetUnsigned(profile, L"File", L"ClientPort", 0, 0);
        std::wstring hosts = std::wstring(ProfileGetString(profile, L"File", L"Host", L"", 0)) + L"," +
                             ProfileGetString(profile, L"File", L"Host", L"", 1);
        std::wstring keys = ProfileGetString(profile, L"Login", L"KeyExchange", L"", 0);
        HandleClose(profile);
        return std::to_wstring(port) + L" " + hosts + L" " + keys;
    };
    // The clock stands still in this loop, so it is ticks that are counted here and not
    // milliseconds. After 16 the file is unchanged; the next tick writes the port.
    for (uint32_t tick = 0; tick < 16; ++tick)
        FcTestTick();
    EXPECT_EQ(storedPort(), L"0 files.example:7000,files2.example 0100");
    FcTestTick();
    EXPECT_EQ(storedPort(), L"1 files.example:7000,files2.example 0100");
}

// --- Verification and storage ---

TEST_F(FcClientTest, AFileFailingItsCheckIsFetchedAgainWholeAndASecondFailureChangesTheServer) {
    const uint32_t base = 9001, oldId = base + VERSION_1, newId = base + 2 * VERSION_1;
    // An older version under the same base id, so that the first request can name it as delta
    // base.
    m_archive.Store(oldId, base, Content(oldId));
    StoreManifest({{newId, base, {}}});
    Start();
    CTestLogCapture log;
    std::string content = Content(newId);
    {
        CFakeServer server;
        Connect(&server);
        uint32_t sequence = FcRequestFiles(&base, 1, FC_PRIORITY_NORMAL);
        ASSERT_TRUE(WaitForRequests(&server, 1));
        EXPECT_EQ(server.Requests()[0], std::make_pair(newId, oldId)) << "the older copy serves as delta base";
        // The content is sent intact and only the CRC differs, by one bit. The failure therefore
        // comes from the check and not from damaged data.
        ASSERT_TRUE(server.SendFile(newId, content, std::string(), TestFileCrc(content, newId) ^ 1));
        ASSERT_TRUE(WaitForRequests(&server, 2));
        EXPECT_EQ(server.Requests()[1], std::make_pair(newId, 0u)) << "fetched again whole";
        ASSERT_TRUE(server.SendFile(newId, content, std::string(), TestFileCrc(content, newId) ^ 1));
        // Polled because the check may end after the last packet was taken. One bad file can be
        // the fault of a delta base, but this one came whole, so the client turns away from the
        // server.
        EXPECT_TRUE(TestPollUntil([&] { return !server.IsCurrent(); }));
        EXPECT_EQ(FcGetTaskState(sequence), FC_STATE_CONNECTING);
    }
    // The id is 9001 + 2 * 0x100000, that is 0x2329 + 0x200000 = 0x202329. One line is expected
    // for each of the two failures.
    EXPECT_EQ(log.Count(L"FcStore: file 0x202329 failed its check; fetching it again"), 2u);
    CFakeServer next(1);
    Connect(&next);
    ASSERT_TRUE(WaitForRequests(&next, 1));
    // The client remembers across the change of server that the file has to come whole; the older
    // copy is not offered as a base again.
    EXPECT_EQ(next.Requests()[0], std::make_pair(newId, 0u));
    ASSERT_TRUE(next.SendFile(newId, content));
    EXPECT_TRUE(TestPollUntil([&] { return m_archive.Read(base) == content; }));
}

std::string Compressed(const std::string& content) {
    std::string compressed(content.size(), '\0');
    uint32_t bytes = 0;
    // No older content is passed, so this is a plain compression. The delta tests give the earlier
    // version and its length in the place of the null and the 0.
    CmpCompress(&compressed[0], &bytes, content.data(), uint32_t(content.size()), nullptr, 0, 0);
    compressed.resize(bytes);
    return compressed;
}

TEST_F(FcClientTest, AReceivedFileWaitsOnDiskWhileTheModeHoldsItAndIsFinishedFromThere) {
    // The two ways a mode holds a file back: as a threshold, with a normal request under an urgent
    // one, and as the defer flag, which holds even an urgent request. One case sends compressed
    // data and the other stored data, so both forms are finished from disk.
    const struct {
        const char* name;
        uint32_t mode;
        uint32_t priority;
        bool compressed;
    } cases[] = {
        {"below the priority threshold", FC_PRIORITY_URGENT, FC_PRIORITY_NORMAL, true},
        {"while deferred", FC_MODE_DEFER, FC_PRIORITY_URGENT, false},
    };
    const uint32_t first = 9001;
    StoreFlatManifest(first, uint32_t(std::size(cases)));
    Start();
    CFakeServer server;
    Connect(&server);
    for (uint32_t i = 0; i < std::size(cases); ++i) {
        const uint32_t base = first + i, id = base + VERSION_1;
        std::string content = Content(id, 5555);
        FcSetMode(cases[i].mode);
        uint32_t sequence = FcRequestFiles(&base, 1, cases[i].priority);
        ASSERT_TRUE(WaitForRequests(&server, i + 1)) << cases[i].name;
        ASSERT_TRUE(server.SendFile(id, content, cases[i].compressed ? Compressed(content) : std::string()));
        // While it is held, the file lies in a separate stream under its file id. Nothing appears
        // under the base id, so unfinished data cannot be taken for the real file.
        ASSERT_TRUE(TestPollUntil([&] { return m_archive.Exists(id, FC_SAVED_STREAM); })) << cases[i].name;
        EXPECT_FALSE(m_archive.Exists(base)) << cases[i].name;
        EXPECT_NE(FcGetTaskState(sequence), FC_STATE_DONE) << cases[i].name;
        // Mode 0 holds nothing back. The server sends no more, so the task can only be completed
        // from the saved stream, which must be gone afterwards.
        FcSetMode(0);
        ASSERT_TRUE(WaitForTask(sequence)) << cases[i].name;
        EXPECT_EQ(m_archive.Read(base), content) << cases[i].name;
        EXPECT_FALSE(m_archive.Exists(id, FC_SAVED_STREAM)) << cases[i].name;
    }
}

TEST_F(FcClientTest, ADownloadAnEarlierRunParkedOnDiskIsTakenUpOrFetchedAgainWhenUnusable) {
    std::string content = Content(1, 3333);
    // Builds the saved form: the data, zeros up to a multiple of four, then the CRC, the finished
    // size and the number of data bytes. The 3333 bytes of content get 3 of padding, so the
    // trailer starts at 3336 and the whole has 3348 bytes. A last word of 0 marks data that was
    // verified before.
    auto parked = [&](uint32_t id, const std::string& data, uint32_t compressedBytes) {
        std::string padded = data + std::string((4 - data.size() % 4) % 4, '\0');
        return padded + TestWord(TestFileCrc(content, id)) + TestWord(uint32_t(content.size())) +
               TestWord(compressedBytes);
    };
    const uint32_t first = 9001;
    const struct {
        const char* name;
        std::function<std::string(uint32_t id)> saved;
        bool usable;
    } cases[] = {
        {"stored as it came", [&](uint32_t id) { return parked(id, content, uint32_t(content.size())); }, true},
        {"compressed", [&](uint32_t id) { return parked(id, Compressed(content), uint32_t(Compressed(content).size())); },
         true},
        {"verified before it was parked", [&](uint32_t id) { return parked(id, content, 0); }, true},
        {"shorter than its trailer", [&](uint32_t) { return std::string(12, '\1'); }, false},
        {"a count beyond its length", [&](uint32_t id) { return parked(id, content, uint32_t(content.size()) + 8); }, false},
        {"a wrong CRC", [&](uint32_t id) { return parked(id, content, uint32_t(content.size())).replace(3336, 1, "x"); },
         false},
    };
    // The case that gives too large a count claims 3341 bytes where 3336 lie before the trailer.
    // The one with a wrong CRC replaces the byte at 3336, the first of the trailer.
    const uint32_t count = uint32_t(std::size(cases));
    StoreFlatManifest(first, count);
    // Written before Start, as an earlier run would have left them, and each handle is closed
    // before the client looks at the file.
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t id = first + i + VERSION_1;
        HFile file = FileOpenArchiveId(m_archive.Handle(), id, FC_SAVED_STREAM, FILE_OPEN_WRITE, nullptr);
        std::string saved = cases[i].saved(id);
        FileWrite(file, saved.data(), uint32_t(saved.size()));
        HandleClose(file);
    }
    Start();
    CFakeServer server;
    Connect(&server);
    std::vector<uint32_t> bases;
    for (uint32_t i = 0; i < count; ++i)
        bases.push_back(first + i);
    uint32_t sequence = FcRequestFiles(bases.data(), count, FC_PRIORITY_NORMAL);
    std::vector<uint32_t> refetched;
    for (uint32_t i = 0; i < count; ++i) {
        if (!cases[i].usable)
            refetched.push_back(first + i + VERSION_1);
    }
    // Three of the six are unusable, so three requests are expected; a usable file must cause
    // none.
    ASSERT_TRUE(WaitForRequests(&server, refetched.size()));
    std::vector<uint32_t> requested = server.RequestedIds();
    // Sorted because this test is about which files are fetched and not in what order.
    std::sort(requested.begin(), requested.end());
    EXPECT_EQ(requested, refetched);
    for (uint32_t id : refetched)
        ASSERT_TRUE(server.SendFile(id, content, std::string(), TestFileCrc(content, id)));
    ASSERT_TRUE(WaitForTask(sequence));
    for (uint32_t i = 0; i < count; ++i) {
        EXPECT_EQ(m_archive.Read(first + i), content) << cases[i].name;
        // Holds for the unusable ones as well: a bad saved stream is removed and not tried again
        // in the next run.
        EXPECT_FALSE(m_archive.Exists(first + i + VERSION_1, FC_SAVED_STREAM)) << cases[i].name;
    }
}

TEST_F(FcClientTest, ReplacedContentIsKeptAsASavedCopyAndTheNextVersionComesAsADelta) {
    // Two opposite situations: the first file has an older version on disk than the manifest
    // lists, the second a newer one, version 3 where version 2 is wanted.
    const uint32_t base = 9001, oldId = base + VERSION_1, newId = base + 2 * VERSION_1;
    const uint32_t newerBase = 9002, newerId = newerBase + 3 * VERSION_1, wantedId = newerBase + 2 * VERSION_1;
    std::string before = Content(oldId, 20000);
    // 100 bytes in the middle are replaced by 16, so the new content has 19916 bytes and
    // everything behind the change has moved.
    std::string after = before.substr(0, 9000) + "a changed middle" + before.substr(9100);
    m_archive.Store(oldId, base, before);
    m_archive.Store(newerId, newerBase, Content(newerId));
    StoreManifest({{newId, base, {}}, {wantedId, newerBase, {}}});
    Start();
    CFakeServer server;
    Connect(&server);
    const uint32_t bases[2] = {base, newerBase};
    uint32_t sequence = FcRequestFiles(bases, 2, FC_PRIORITY_NORMAL);
    ASSERT_TRUE(WaitForRequests(&server, 2));
    // By the time the requests are out, the old content has left the base id and lives on under
    // its file id with the saved bit. It has to survive there, because the delta can be expanded
    // only against it.
    EXPECT_FALSE(m_archive.Exists(base));
    EXPECT_EQ(m_archive.Read(oldId | FC_SAVED_BIT), before);
    EXPECT_EQ(server.Requests()[0], std::make_pair(newId, oldId));
    EXPECT_EQ(server.Requests()[1], std::make_pair(wantedId, 0u)) << "a newer version serves no delta";
    EXPECT_FALSE(m_archive.Exists(newerId));

    std::string delta(after.size(), '\0');
    uint32_t deltaBytes = 0;
    CmpCompress(&delta[0], &deltaBytes, after.data(), uint32_t(after.size()), before.data(), uint32_t(before.size()), 0);
    delta.resize(deltaBytes);
    // Random bytes do not shrink by themselves, so a result under a quarter of the size proves
    // that the data depends on the older version. Otherwise the test could pass without a real
    // delta.
    ASSERT_LT(delta.size(), after.size() / 4);
    // The header carries the size and CRC of the full new content while the data is the delta, so
    // the client can check the result after expanding it.
    ASSERT_TRUE(server.SendFile(newId, after, delta));
    ASSERT_TRUE(server.SendFile(wantedId, Content(wantedId)));
    ASSERT_TRUE(WaitForTask(sequence));
    EXPECT_EQ(m_archive.Read(base), after);
    EXPECT_EQ(m_archive.Names(base), std::make_pair(base, newId));
}

TEST_F(FcClientTest, AManifestThatComesAsADeltaDeletesWhatItNoLongerLists) {
    const uint32_t kept = 9001, dropped = 9002, newManifest = MANIFEST_ID + 1;
    std::string before = TestManifest({{kept + VERSION_1, kept, {}}, {dropped + VERSION_1, dropped, {}}});
    std::string after = TestManifest({{kept + VERSION_1, kept, {}}});
    m_archive.Store(MANIFEST_ID, FC_BASE_ID_MANIFEST, before);
    // The kept file is already at the listed version, so after the new manifest the task finishes
    // without another request.
    m_archive.Store(kept + VERSION_1, kept, Content(kept));
    m_archive.Store(dropped + VERSION_1, dropped, Content(dropped));
    // Gives the dropped file a third name, that of a saved copy, to see that the cleanup removes
    // this one along with the base id and the file id.
    ASSERT_TRUE(ArchiveLinkFile(m_archive.Object(), dropped | FC_SAVED_BIT, dropped + VERSION_1));
    Start();
    CFakeServer server;
    ASSERT_TRUE(server.SendInfo(newManifest));
    uint32_t sequence = FcRequestFiles(&kept, 1, FC_PRIORITY_NORMAL);
    ASSERT_TRUE(WaitForRequests(&server, 1));
    // The manifest is treated like other files with an older version on disk: 0x5001 is requested
    // with 0x5000 as its delta base.
    EXPECT_EQ(server.Requests()[0], std::make_pair(newManifest, MANIFEST_ID));
    std::string delta(after.size(), '\0');
    uint32_t deltaBytes = 0;
    CmpCompress(&delta[0], &deltaBytes, after.data(), uint32_t(after.size()), before.data(), uint32_t(before.size()), 0);
    delta.resize(deltaBytes);
    ASSERT_TRUE(server.SendFile(newManifest, after, delta));
    ASSERT_TRUE(WaitForTask(sequence));
    EXPECT_EQ(m_archive.Read(kept), Content(kept));
    EXPECT_FALSE(m_archive.Exists(dropped));
    EXPECT_FALSE(m_archive.Exists(dropped + VERSION_1));
    EXPECT_FALSE(m_archive.Exists(dropped | FC_SAVED_BIT));
    EXPECT_EQ(m_archive.Read(FC_BASE_ID_MANIFEST), after);
}

TEST_F(FcClientTest, ADamagedManifestIsDeletedReportedAndFetchedAgain) {
    // A single word in place of a manifest. It is stored under the very id the server will
    // announce, so the client has to find out from the content that it cannot use it.
    m_archive.Store(MANIFEST_ID, FC_BASE_ID_MANIFEST, TestWord(5));
    Start();
    CTestLogCapture log;
    CFakeServer server;
    Connect(&server);
    const uint32_t base = 9001;
    uint32_t sequence = FcRequestFiles(&base, 1, FC_PRIORITY_NORMAL);
    ASSERT_TRUE(WaitForRequests(&server, 1));
    EXPECT_TRUE(log.Has(L"File 0x5000:0x1001 corrupt (2)"));
    // The base is 0 because the only older copy is the damaged one.
    EXPECT_EQ(server.Requests()[0], std::make_pair(MANIFEST_ID, 0u));
    ASSERT_TRUE(server.SendFile(MANIFEST_ID, TestManifest({{base + VERSION_1, base, {}}})));
    // The file can be requested only once the new manifest has told its id, hence the second wait.
    ASSERT_TRUE(WaitForRequests(&server, 2));
    ASSERT_TRUE(server.SendFile(base + VERSION_1, Content(base + VERSION_1)));
    EXPECT_TRUE(WaitForTask(sequence));
}

// --- Downloaded code ---

const wchar_t CODE_IMAGE_VARIABLE[] = L"KV_FC_CODE_IMAGE";
const uint32_t CHILD_TIMEOUT_MS = 90000;
// The download child's exit codes.
const uint32_t CHILD_STORED = 10;
// These codes lie apart from the 0 and 1 that a Google Test run returns, so a child that ends
// before it reaches its verdict is not taken for one that stored or refused the image.
const uint32_t CHILD_REFUSED = 11;
const uint32_t CHILD_UNDECIDED = 12;

// Child: downloads the image the environment names as a file of the manifest and tells whether
// the client stored it or fetched it again. It decides against the program it runs as.
TEST_F(FcClientTest, DISABLED_DownloadCode) {
    std::string image = TestReadFile(TestEnvironmentVariable(CODE_IMAGE_VARIABLE));
    const uint32_t base = 9001, id = base + VERSION_1;
    StoreFlatManifest(base, 1);
    Start();
    CFakeServer server;
    Connect(&server);
    uint32_t sequence = FcRequestFiles(&base, 1, FC_PRIORITY_NORMAL);
    // The child ends with _Exit, which skips the teardown and Google Test's own result: the exit
    // code is the whole answer. An image that could not be read is caught first and reported as
    // undecided.
    if (image.empty() || !WaitForRequests(&server, 1) || !server.SendFile(id, image))
        std::_Exit(CHILD_UNDECIDED);
    // Either outcome ends the wait: the finished task, or a second request for the same file.
    TestPollUntil([&] { return FcGetTaskState(sequence) == FC_STATE_DONE || server.Requests().size() >= 2; });
    if (FcGetTaskState(sequence) == FC_STATE_DONE && m_archive.Read(base) == image)
        std::_Exit(CHILD_STORED);
    bool fetchedAgain = server.Requests().size() == 2 && server.Requests()[1] == std::make_pair(id, 0u);
    // Refused needs both signs: a new request for the whole file and nothing left in the archive
    // under its id. Anything in between counts as undecided.
    std::_Exit(fetchedAgain && !m_archive.Exists(id) ? CHILD_REFUSED : CHILD_UNDECIDED);
}

// Downloaded code is stored only when it is signed with the very certificate that signed the
// running program: the program and the images are signed here with throw-away certificates of one
// name, both trusted, so that only the comparison of the signers tells them apart.
TEST(FcCodeTest, DownloadedCodeIsStoredOnlyWhenSignedAsTheRunningProgram) {
    std::wstring folder = TestScratchFolder();
    // The program is signed as a copy, which leaves the running test program alone. The unsigned
    // copy is used as well, in the last case.
    ASSERT_TRUE(TestCopyFile(TestProgramPath(), folder + L"plain.exe"));
    LinuxResult made = LinuxRun(
        {"openssl", "osslsigncode"},
        "cd " + LinuxQuote(LinuxPathOf(folder)) + " && set -e\n"
        "for who in a b; do\n"
        "  openssl req -x509 -newkey rsa:2048 -nodes -keyout $who.key -out $who.crt -days 2 "
        "-subj '/CN=Kestravel Test Signer' 2>/dev/null\n"
        "  openssl x509 -in $who.crt -outform der -out $who.der\n"
        "  osslsigncode sign -certs $who.crt -key $who.key -n code -in "
        "/usr/x86_64-w64-mingw32/lib/libwinpthread-1.dll -out $who.dll >/dev/null\n"
        "done\n"
        "osslsigncode sign -certs a.crt -key a.key -n program -in plain.exe -out signed.exe >/dev/null\n");
    ASSERT_EQ(made.exitCode, 0) << made.err;
    for (const wchar_t* who : {L"a.der", L"b.der"}) {
        std::string certificate = TestReadFile(folder + who);
        ASSERT_TRUE(TestTrustRootCertificate(certificate));
    }
    // The last case shows that a valid signature on the image does not suffice: an unsigned
    // program has no signer to compare with, so even a.dll is refused.
    struct {
        const wchar_t* program;
        const wchar_t* image;
        uint32_t outcome;
    } cases[] = {
        {L"signed.exe", L"a.dll", CHILD_STORED},
        {L"signed.exe", L"b.dll", CHILD_REFUSED},
        {L"plain.exe", L"a.dll", CHILD_REFUSED},
    };
    for (const auto& c : cases) {
        // The child inherits the variable when it starts. It is cleared right afterwards and
        // before the assertion, so a failed start does not leave it set for later tests.
        TestSetEnvironmentVariable(CODE_IMAGE_VARIABLE, (folder + c.image).c_str());
        TestChild child;
        bool started = TestChildStart(&child, folder + c.program,
                                      L"--gtest_also_run_disabled_tests --gtest_filter=FcClientTest.DISABLED_DownloadCode",
                                      folder);
        TestSetEnvironmentVariable(CODE_IMAGE_VARIABLE, nullptr);
        ASSERT_TRUE(started);
        EXPECT_EQ(TestChildWait(&child, CHILD_TIMEOUT_MS), c.outcome)
            << c.program << L" " << c.image << "\n"
            << TestReadFile(folder + L"stdout.txt");
    }
}

// A download front end that expands on the client context, and a program around the client.
struct ProgramState {
    CTestArchive* archive;
    // Created in OnProgramStart and deleted in OnProgramQuit, so it lives only while the client
    // does.
    CFakeServer* server;
    uint32_t sequence;
    // Frames keep coming after the request has been seen; this keeps the file from being sent a
    // second time.
    bool sent;
};
// Global because the event handlers are plain functions and have no parameter for it. The test
// fills it in before the program runs.
ProgramState s_program;

uint32_t ClassifyOnClientContext(uint32_t, const void*) {
    return FC_KIND_CLIENT_CONTEXT;
}

bool ExpandReversed(uint32_t, uint32_t bytes, const void* data, uint32_t*, void** newData, uint32_t* newBytes,
                    void**) {
    // The result is the reversed content with 8 more bytes, so 3000 bytes become the 3008 the test
    // looks for. It is handed back in allocated memory, since `reversed` ends with this call.
    std::string reversed(static_cast<const char*>(data), bytes);
    std::reverse(reversed.begin(), reversed.end());
    // Both contexts have to be the same and there has to be one: without the second condition two
    // null contexts would count as equal. Both suffixes have the same length, so the size alone
    // does not tell them apart.
    reversed += IFcActiveContext() == EventContextGetActive() && EventContextGetActive() ? "+context" : "-context";
    *newData = MemAllocCopy(reversed.data(), uint32_t(reversed.size()), 0, __FILE__, __LINE__);
    *newBytes = uint32_t(reversed.size());
    return true;
}

// The program's frame drives the client through FcPoll and also plays the server, which answers as
// soon as the first request has been written.
void OnProgramFrame(const EventHdr*, const void*) {
    FcPoll();
    if (!s_program.sent && !s_program.server->Requests().empty()) {
        s_program.sent = true;
        uint32_t id = s_program.server->Requests()[0].first;
        s_program.server->SendFile(id, Content(id));
    }
}

void OnProgramApp(const EventHdr*, const void* data) {
    // Copied out with memcpy, so the event data need not be aligned. The sequence of the finished
    // task follows directly after the head.
    EventAppHead head;
    std::memcpy(&head, data, sizeof(head));
    uint32_t sequence = 0;
    std::memcpy(&sequence, static_cast<const uint8_t*>(data) + sizeof(head), sizeof(sequence));
    std::string stored = s_program.archive->Read(9001);
    TestTraceAdd("task %s, stored %u bytes, expanded %s", sequence == s_program.sequence ? "reported" : "unknown",
                 unsigned(stored.size()), stored.substr(3000).c_str());
    // Ends the program once the task has been reported, which leads to OnProgramQuit. Without the
    // posted event the run would not end this way.
    EventContextQuit();
}

void OnProgramQuit(const EventHdr*, const void*) {
    // The server closes its connection through the client, so it has to go before FcShutdown.
    delete s_program.server;
    FcShutdown();
}

void OnProgramStart(const EventHdr*, const void*) {
    FcExpander expander = {ClassifyOnClientContext, ExpandReversed, nullptr};
    // Installed before the client starts and before anything is requested, so the one download is
    // sure to go through it.
    FcSetExpander(&expander);
    FcInitialize(s_program.archive->Handle(), 0);
    s_program.server = new CFakeServer;
    s_program.server->SendInfo();
    const uint32_t base = 9001;
    s_program.sequence = FcRequestFiles(&base, 1, FC_PRIORITY_NORMAL | FC_REQUEST_POST_EVENT);
    EventRegisterHandler(EVENT_FRAME, OnProgramFrame, 0);
    EventRegisterHandler(EVENT_APP, OnProgramApp, 0);
    EventRegisterHandler(EVENT_QUIT, OnProgramQuit, -1);
}

TEST_F(FcClientTest, TheFrontEndExpandsOnTheClientContextAndTheFinishedTaskIsPostedThere) {
    StoreFlatManifest(9001, 1);
    s_program = {&m_archive, nullptr, 0, false};
    std::wstring record = TestProgramFolder() + L"download.rec";
    // The program runs in a child process. Its trace shows three things at once: the event carried
    // the right sequence, the expanded form was stored, and the expansion ran on the client's
    // context.
    EXPECT_EXIT(TestRunProgram(OnProgramStart, record.c_str()), ::testing::ExitedWithCode(0),
                TestLiteralPattern("trace: task reported, stored 3008 bytes, expanded +context\n"));
    // The recording marks the finished task, the first of the context, ahead of the event it posts:
    // a replay waits there until the same download has finished.
    auto word = [](uint32_t value) { return std::string(reinterpret_cast<const char*>(&value), 4); };
    std::string file = TestReadFile(record);
    size_t ready = file.find("\xA8" + word(1));
    // The length 3 is given because the literal ends in a zero byte, at which a string made from
    // the bare literal would stop.
    size_t posted = file.find(std::string("\xA3\x10\x00", 3) + word(0) + word(0) + word(4) + word(1));
    ASSERT_NE(ready, std::string::npos);
    ASSERT_NE(posted, std::string::npos);
    EXPECT_LT(ready, posted);
}

// --- Outside input ---

TEST_F(FcClientTest, MutatedServerStreamsNeverCrashTheClient) {
    StoreFlatManifest(9001, 4);
    Start();
    const uint32_t bases[4] = {9001, 9002, 9003, 9004};
    FcRequestFiles(bases, 4, FC_PRIORITY_NORMAL);
    std::vector<std::string> samples;
    {
        // This server is only needed for making the samples: apart from its information nothing is
        // fed to it. The wait for the requests comes first so that the packets echo the sequence
        // the client has reached by then.
        CFakeServer server;
        Connect(&server);
        ASSERT_TRUE(WaitForRequests(&server, 4));
        std::string info = server.MakePacket(FC_PACKET_SERVER_INFO, TestWord(7) + TestWord(MANIFEST_ID) +
                                                                        TestWord(PROGRAM_FILE_ID) + std::string(16, '\0'));
        // Every sample starts with the server information, because it is replayed on a new
        // connection that must become current before its transfer packets count. The files have
        // 700, 1400, 2100 and 2800 bytes; the last two need a packet of 1504 bytes, so the samples
        // cover both reading in place and gathering.
        for (uint32_t i = 0; i < 4; ++i) {
            uint32_t id = bases[i] + VERSION_1;
            std::string content = Content(id, 700 * (i + 1));
            std::string sample = info + server.MakePacket(FC_PACKET_FILE_HEADER,
                                                          TestWord(id) + TestWord(uint32_t(content.size())) +
                                                              TestWord(uint32_t(content.size())) +
                                                              TestWord(TestFileCrc(content, id)));
            for (size_t at = 0; at < content.size(); at += 1500)
                sample += server.MakePacket(FC_PACKET_FILE_DATA, content.substr(at, 1500));
            sample += server.MakePacket(FC_PACKET_FLUSH, TestWord(id)) + server.MakePacket(FC_PACKET_IDLE, "");
            samples.push_back(sample);
        }
    }
    TestFuzz(samples, 0x46431, 300, [](const uint8_t* data, size_t bytes) {
        // The group follows from the length of the input, so the streams also arrive on servers of
        // different groups. The result of Feed is ignored: the client may keep or drop the
        // connection, as long as it survives.
        CFakeServer server(uint32_t(bytes % 3));
        server.Feed(std::string(reinterpret_cast<const char*>(data), bytes));
    });
}

}  // namespace
