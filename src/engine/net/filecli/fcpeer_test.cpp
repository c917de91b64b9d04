// The file client over real sockets against the loopback file server (tools/peers/filepeer.py):
// downloads checked against Python's zlib, a corrupted file, a server that dies, deltas, and a
// program killed in the middle of a download.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

#include "base/compress/compress.h"
#include "base/os/win32/exe/exe.h"
#include "engine/net/filecli/fc.h"
#include "engine/net/filecli/fc_test.h"
#include "testkit/child.h"
#include "testkit/hex.h"
#include "testkit/linux.h"
#include "testkit/logcapture.h"
#include "testkit/peer.h"

namespace {

const uint32_t PEER_MANIFEST_ID = 0x5001;
const uint32_t PEER_VERSION_1 = 0x100000;
const uint32_t PEER_WAIT_MS = 30000;

std::atomic<uint32_t> s_offset{0};

// The executive's clock, moved on by the tests where the client would wait for seconds.
uint32_t OffsetClock() {
    return ExeClockMs() + s_offset.load();
}

// What a file server serves: each file's content under its id, and the manifest.
class CContent {
public:
    CContent() : m_folder(TestScratchFolder()) {}

    void Add(uint32_t fileId, uint32_t baseId, const std::string& content, std::vector<uint32_t> deps = {}) {
        TestWriteFile(m_folder + std::to_wstring(fileId), content);
        m_records.push_back({fileId, baseId, deps});
    }
    // The file compressed against an older version's content.
    void AddDelta(uint32_t fileId, uint32_t oldId, const std::string& content, const std::string& old) {
        std::string delta(content.size(), '\0');
        uint32_t bytes = 0;
        CmpCompress(&delta[0], &bytes, content.data(), uint32_t(content.size()), old.data(), uint32_t(old.size()), 0);
        delta.resize(bytes);
        TestWriteFile(m_folder + std::to_wstring(fileId) + L"-" + std::to_wstring(oldId) + L".z", delta);
    }
    void WriteManifest() { TestWriteFile(m_folder + std::to_wstring(PEER_MANIFEST_ID), TestManifest(m_records)); }
    std::string PeerOptions() const {
        return "--content " + LinuxQuote(LinuxPathOf(m_folder)) + " --manifest-id " + std::to_string(PEER_MANIFEST_ID) +
               " --seconds 60";
    }
    const std::vector<TestManifestRecord>& Records() const { return m_records; }
    std::wstring Folder() const { return m_folder; }

private:
    std::wstring m_folder;
    std::vector<TestManifestRecord> m_records;
};

// Files of several sizes and kinds: random, repetitive text, empty-ish; the first needs the others.
void AddTypicalContent(CContent* content) {
    std::string text;
    for (uint32_t i = 0; text.size() < 120000; ++i)
        text += "Line " + std::to_string(i) + " of a map's settings, repeated as content is.\n";
    content->Add(9001 + PEER_VERSION_1, 9001, TestRandomBytes(40000, 1), {9002, 9003, 9004});
    content->Add(9002 + PEER_VERSION_1, 9002, text, {9005});
    content->Add(9003 + PEER_VERSION_1, 9003, TestRandomBytes(1, 3));
    content->Add(9004 + PEER_VERSION_1, 9004, TestRandomBytes(70001, 4));
    content->Add(9005 + PEER_VERSION_1, 9005, TestRandomBytes(1460, 5));
    content->WriteManifest();
}

// CRC-32 lines "id crc" of every file of `folder` whose name is all digits, by Python's zlib.
std::string PythonCrcs(const std::wstring& folder) {
    LinuxResult result = LinuxRun(
        {"python3"},
        "/usr/bin/python3 -c " +
            LinuxQuote(
                "import os, sys, zlib\n"
                "for name in sorted(os.listdir(sys.argv[1])):\n"
                "    if name.isdigit():\n"
                "        print(name, '%08x' % zlib.crc32(open(os.path.join(sys.argv[1], name), 'rb').read()))\n") +
            " " + LinuxQuote(LinuxPathOf(folder)));
    EXPECT_EQ(result.exitCode, 0) << result.err;
    return result.out;
}

// The peer's events reduced to one line by `script` (Python, the events file as its argument).
std::string PeerSummary(const TestPeer& peer, const std::string& script) {
    std::string path = LinuxPathOf(peer.folder + L"events");
    LinuxResult result = LinuxRun({"python3"}, "/usr/bin/python3 -c " +
                                                   LinuxQuote("import json, sys\n"
                                                              "events = [json.loads(l) for l in open(sys.argv[1])]\n" +
                                                              script) +
                                                   " " + LinuxQuote(path));
    EXPECT_EQ(result.exitCode, 0) << result.err;
    return result.out.substr(0, result.out.find('\n'));
}

// The CRC lines of the files alone, without the manifest's (which sorts last).
std::string WithoutManifest(const std::string& crcs) {
    return crcs.substr(0, crcs.find(std::to_string(PEER_MANIFEST_ID) + " "));
}

const char* const SENT_SCRIPT = "print(' '.join('%d:%d' % (e['sent'], e['delta']) for e in events if 'sent' in e))\n";

class FcPeerTest : public ::testing::Test {
protected:
    void SetUp() override {
        s_offset = 0;
        FcTestSetClock(OffsetClock);
    }
    void TearDown() override {
        if (m_started)
            FcShutdown();
        FcTestSetClock(nullptr);
    }
    TestPeer StartPeer(const CContent& content, const std::string& options = std::string()) {
        TestPeer peer = TestPeerStart({"python3", "python3-cryptography", "openssl"}, KV_SOURCE_ROOT, "filepeer.py",
                                      content.PeerOptions() + " " + options);
        EXPECT_NE(peer.port, 0u);
        return peer;
    }
    void Start(const std::vector<const TestPeer*>& peers) {
        std::vector<std::wstring> hosts;
        for (const TestPeer* peer : peers)
            hosts.push_back(L"127.0.0.1:" + std::to_wstring(peer->port));
        m_archive.StoreSettings(hosts);
        FcInitialize(m_archive.Handle(), 0);
        m_started = true;
    }
    // Waits for the task to reach `awaited`; while no server is current, the clock runs about
    // eight times as fast, so that the waits between connect attempts pass.
    bool WaitForTask(uint32_t sequence, uint32_t awaited = FC_STATE_DONE) {
        uint32_t lastBump = ExeClockMs();
        return TestPollUntil(
            [&] {
                uint32_t state = FcGetTaskState(sequence);
                if (state == FC_STATE_CONNECTING && ExeClockMs() - lastBump >= 250) {
                    lastBump = ExeClockMs();
                    s_offset += 2000;
                }
                return state == awaited;
            },
            PEER_WAIT_MS);
    }
    // Exports what the archive holds under each base id of `content` as a file named by its file id.
    std::wstring Export(const CContent& content) {
        std::wstring folder = TestScratchFolder();
        for (const TestManifestRecord& record : content.Records())
            TestWriteFile(folder + std::to_wstring(record.fileId), m_archive.Read(record.baseId));
        return folder;
    }

    CTestArchive m_archive;
    bool m_started = false;
};

TEST_F(FcPeerTest, FilesFromTheServerLandInTheArchiveByteIdentical) {
    CContent content;
    AddTypicalContent(&content);
    TestPeer peer = StartPeer(content);
    Start({&peer});
    const uint32_t base = 9001;
    uint32_t sequence = FcRequestFiles(&base, 1, FC_PRIORITY_NORMAL);
    ASSERT_TRUE(WaitForTask(sequence));
    std::string expected = WithoutManifest(PythonCrcs(content.Folder()));
    EXPECT_EQ(std::count(expected.begin(), expected.end(), '\n'), 5);
    EXPECT_EQ(PythonCrcs(Export(content)), expected);
    // The acknowledgement window the client set stayed within its bounds.
    EXPECT_EQ(PeerSummary(peer, "w = [e['window'] for e in events if 'window' in e]\n"
                                "print('in bounds' if all(512 <= x <= 32768 for x in w) else w)\n"),
              "in bounds");
}

TEST_F(FcPeerTest, AFileThatArrivesCorruptedIsFetchedAgainWhole) {
    CContent content;
    AddTypicalContent(&content);
    TestPeer peer = StartPeer(content, "--mode corrupt-once --fault-file " + std::to_string(9004 + PEER_VERSION_1));
    Start({&peer});
    const uint32_t base = 9004;
    uint32_t sequence = FcRequestFiles(&base, 1, FC_PRIORITY_NORMAL | FC_REQUEST_NO_DEPS);
    ASSERT_TRUE(WaitForTask(sequence));
    EXPECT_EQ(PeerSummary(peer, SENT_SCRIPT), "20481:0 1057580:0 1057580:0");
    TestWriteFile(content.Folder() + L"export", m_archive.Read(base));
    LinuxResult result =
        LinuxRun({"diffutils"}, "cmp " + LinuxQuote(LinuxPathOf(content.Folder() + L"export")) + " " +
                                    LinuxQuote(LinuxPathOf(content.Folder() + std::to_wstring(9004 + PEER_VERSION_1))));
    EXPECT_EQ(result.exitCode, 0) << result.out;
}

// A manifest that arrives whole (its CRC matches) but cannot be read is fetched again a few times,
// then stops the program: no content could be fetched without it. One that lists a base id twice
// or lacks a dependency stops the program at once.
TEST_F(FcPeerTest, ADamagedManifestStopsTheProgram) {
    const struct {
        std::string manifest;
        const char* stop;
    } cases[] = {
        // A first word of 5 is no manifest's.
        {TestWord(5), "File 0x5001:0x1001 corrupt \\(2\\)"},
        {TestManifest({{0x2331, 9001, {}}, {0x2332, 9001, {}}}), "!s_fileDeps.Find"},
        {TestManifest({{0x2331, 9001, {9999}}}), "FcDep \\(0x270f, 0x2331:0x2329\\)"},
    };
    for (const auto& c : cases) {
        EXPECT_DEATH(
            {
                CContent content;
                AddTypicalContent(&content);
                TestWriteFile(content.Folder() + std::to_wstring(PEER_MANIFEST_ID), c.manifest);
                TestPeer peer = StartPeer(content);
                Start({&peer});
                const uint32_t base = 9001;
                uint32_t sequence = FcRequestFiles(&base, 1, FC_PRIORITY_NORMAL);
                WaitForTask(sequence, FC_STATE_DONE);
            },
            c.stop);
    }
}

TEST_F(FcPeerTest, WhenTheServerDiesTheClientFinishesOnAnother) {
    CContent content;
    AddTypicalContent(&content);
    TestPeer dying = StartPeer(content, "--mode die-after --fault-bytes 30000");
    // The second answers slowly, so that the first is taken while both live.
    TestPeer second = StartPeer(content, "--info-delay 0.3");
    Start({&dying, &second});
    const uint32_t base = 9001;
    uint32_t sequence = FcRequestFiles(&base, 1, FC_PRIORITY_NORMAL);
    ASSERT_TRUE(WaitForTask(sequence));
    EXPECT_EQ(PeerSummary(dying, "print('died' if any('fault' in e for e in events) else 'lived')\n"), "died");
    EXPECT_NE(PeerSummary(second, SENT_SCRIPT), "");
    EXPECT_EQ(PythonCrcs(Export(content)), WithoutManifest(PythonCrcs(content.Folder())));
}

TEST_F(FcPeerTest, ANewVersionComesAsADeltaAgainstTheOldAndReproducesTheNewFile) {
    const uint32_t base = 9001, oldId = base + PEER_VERSION_1, newId = base + 2 * PEER_VERSION_1;
    std::string before = TestRandomBytes(60000, 11);
    std::string after = before.substr(0, 30000) + "the part of version 2" + before.substr(30000, 25000) + "tail";
    m_archive.Store(oldId, base, before);
    CContent content;
    content.Add(newId, base, after);
    content.AddDelta(newId, oldId, after, before);
    content.WriteManifest();
    TestPeer peer = StartPeer(content);
    Start({&peer});
    uint32_t sequence = FcRequestFiles(&base, 1, FC_PRIORITY_NORMAL);
    ASSERT_TRUE(WaitForTask(sequence));
    EXPECT_EQ(PeerSummary(peer, SENT_SCRIPT), std::to_string(PEER_MANIFEST_ID) + ":0 " + std::to_string(newId) + ":" +
                                                  std::to_string(oldId));
    TestWriteFile(content.Folder() + L"export", m_archive.Read(base));
    LinuxResult result =
        LinuxRun({"diffutils"}, "cmp " + LinuxQuote(LinuxPathOf(content.Folder() + L"export")) + " " +
                                    LinuxQuote(LinuxPathOf(content.Folder() + std::to_wstring(newId))));
    EXPECT_EQ(result.exitCode, 0) << result.out;
}

// The program of the test below: downloads everything the manifest lists into "Kv.dat" of its
// working folder from the servers the archive's settings name, then writes "done".
TEST(FcPeerChild, DISABLED_DownloadEverything) {
    uint32_t error = 0;
    HArchive archive = ArchiveOpen(L"Kv.dat", FILE_OPEN_WRITE, &error, nullptr);
    ASSERT_TRUE(archive) << error;
    ArchiveSetDefault(archive);
    FcInitialize(archive, 0);
    uint32_t sequence = FcRequestFiles(nullptr, 0, FC_PRIORITY_NORMAL | FC_REQUEST_ALL);
    bool done = TestPollUntil([&] { return FcGetTaskState(sequence) == FC_STATE_DONE; }, PEER_WAIT_MS);
    FcShutdown();
    HandleClose(archive);
    if (done)
        TestWriteFile(L"done", "done");
}

TEST_F(FcPeerTest, AProgramKilledInTheMiddleOfADownloadFinishesItWhenStartedAgain) {
    CContent content;
    AddTypicalContent(&content);
    m_archive.Close();
    std::wstring folder = m_archive.Folder();
    auto run = [&](const TestPeer& peer, TestChild* child) {
        m_archive.Open();
        m_archive.StoreSettings({L"127.0.0.1:" + std::to_wstring(peer.port)});
        m_archive.Close();
        return TestChildStart(child, TestProgramPath(),
                              L"--gtest_also_run_disabled_tests --gtest_filter=FcPeerChild.DISABLED_DownloadEverything",
                              folder);
    };
    {
        TestPeer stalling = StartPeer(content, "--mode stall-after --fault-bytes 50000");
        TestChild child;
        ASSERT_TRUE(run(stalling, &child));
        EXPECT_NE(stalling.File(L"events", PEER_WAIT_MS), "");
        ASSERT_TRUE(TestWaitUntil(
            [&] { return PeerSummary(stalling, "print(any('fault' in e for e in events))\n") == "True"; },
            PEER_WAIT_MS));
        TestChildWait(&child, 0);
    }
    EXPECT_FALSE(TestReadFile(folder + L"done").size());
    TestPeer peer = StartPeer(content);
    TestChild child;
    // The killed program's handles may outlive it for a moment: the archive opens when they are gone.
    for (uint32_t tries = 0; tries < 50; ++tries, ExeSleep(100)) {
        uint32_t error = 0;
        HArchive probe = ArchiveOpen((folder + L"Kv.dat").c_str(), FILE_OPEN_WRITE, &error, nullptr);
        if (probe) {
            HandleClose(probe);
            break;
        }
    }
    ASSERT_TRUE(run(peer, &child));
    EXPECT_EQ(TestChildWait(&child, 60000), 0u) << TestReadFile(folder + L"stdout.txt");
    EXPECT_EQ(TestReadFile(folder + L"done"), "done");
    m_archive.Open();
    EXPECT_EQ(PythonCrcs(Export(content)), WithoutManifest(PythonCrcs(content.Folder())));
}

}  // namespace
