// The network diagnostic utility: its log, its command runner, a whole run of the tests against
// loopback hosts (tools/peers/diagpeer.py for the web page), and the dialog driven as a player would.

#include <gtest/gtest.h>


#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "base/rtl/str.h"
#include "engine/net/diaglib/diag.h"
#include "engine/net/diaglib/diagint.h"
#include "testkit/child.h"
#include "testkit/fuzz.h"
#include "testkit/peer.h"
#include "testkit/sync.h"
#include "testkit/winui.h"

namespace {

// Takes the byte count along with the pointer, so zero bytes inside the log survive into the
// comparison.
std::string LogText(DiagLog* log) {
    size_t bytes = 0;
    const char* text = IDiagLogText(log, &bytes);
    return std::string(text, bytes);
}

// The expected texts are built from the line this returns, so no test depends on the folder in
// which the system keeps its programs.
std::string SystemCommand(const char* program, const char* arguments) {
    char line[512];
    EXPECT_TRUE(IDiagSystemCommand(program, arguments, line, sizeof(line)));
    return line;
}

// What a run reported, in order.
struct Reports {
    // One text per report, "code:value1:value2", with the code counted from DIAG_MSG_DONE: that
    // message with two zero values reads "0:0:0".
    std::vector<std::string> lines;
    // Runs inside the report, after it was recorded and on the reporting thread, so a test can
    // step in at an exact point of the run. May be empty.
    std::function<void(uint32_t, uint32_t, uint32_t)> also;
};
// The report callback has no parameter for a test's own data, so Record finds its target here. It
// must be set before a run reports, because Record does not check it.
Reports* s_reports;

void Record(DiagRun*, uint32_t message, uint32_t value1, uint32_t value2) {
    s_reports->lines.push_back(std::to_string(message - DIAG_MSG_DONE) + ":" + std::to_string(value1) + ":" +
                               std::to_string(value2));
    if (s_reports->also)
        s_reports->also(message, value1, value2);
}

// Replaces the whole list of one row. An empty `names` sets the count to 0, which is not the same
// as one empty name. The list must fit the row's array, as only the length of each name is limited
// here.
void SetHosts(DiagHosts* hosts, uint32_t row, const std::vector<std::wstring>& names) {
    hosts->counts[row] = uint32_t(names.size());
    for (size_t i = 0; i < names.size(); ++i)
        StrCopy(hosts->names[row][i], names[i].c_str(), DIAG_HOST_CHARS);
}

// The written log's sections: the text after each "= " heading line.
std::vector<std::string> Sections(const std::string& text) {
    std::vector<std::string> sections;
    // The space after the first "=" keeps the rule lines of 78 equals signs from matching as
    // headings.
    std::regex heading("\r\n= ([^\r\n]*)\r\n");
    for (std::sregex_iterator it(text.begin(), text.end(), heading), end; it != end; ++it)
        sections.push_back((*it)[1]);
    return sections;
}

TEST(DiagLogTest, TheWrittenLogHasCrLfLineEndsWithoutStrayCarriageReturnsOrZeros) {
    DiagLog log;
    IDiagLogAppend(&log, "first %u\r\n", 1u);
    // The 20 bytes are 7 up to the line feed, the zero, 5 letters, the carriage return and 6
    // letters. The count is passed because the text would otherwise end at the zero.
    IDiagLogAppendBytes(&log, "second\n\0third\rfourth", 20);
    IDiagLogAppend(&log, "%s", "\n");
    // In memory nothing is converted: 9 bytes, then 20, then 1 make the 30 compared here.
    EXPECT_EQ(LogText(&log), std::string("first 1\r\nsecond\n\0third\rfourth\n", 30));
    std::wstring path = TestScratchFile(L"written.log");
    ASSERT_TRUE(IDiagLogWrite(&log, path.c_str()));
    // Writing is what converts: an existing CR LF stays as it is, a bare line feed gains its
    // carriage return, and the zero and the lone carriage return are dropped.
    EXPECT_EQ(TestReadFile(path), "first 1\r\nsecond\r\nthirdfourth\r\n");
    // The folders do not exist and the writer does not create them, so it answers false.
    EXPECT_FALSE(IDiagLogWrite(&log, (TestScratchFolder() + L"missing\\folder\\x.log").c_str()));
}

TEST(DiagCommandTest, OutputComesLineByLineAndFailuresAreLogged) {
    DiagLog log;
    std::string twoLines = SystemCommand("cmd", "/c echo one&echo two");
    IDiagRunCommand(twoLines.c_str(), &log, nullptr);
    // The utility's own lines end in a bare line feed while the command's output keeps its CR LF.
    // Exit code 0 adds no line.
    EXPECT_EQ(LogText(&log), "*--> " + twoLines + " <--*\none\r\ntwo\r\n");

    DiagLog exit2;
    std::string failing = SystemCommand("cmd", "/c exit 2");
    IDiagRunCommand(failing.c_str(), &exit2, nullptr);
    // An exit code other than 0 is logged after the output, with no line end behind it.
    EXPECT_EQ(LogText(&exit2), "*--> " + failing + " <--*\n'" + failing + "' exit code 2");

    DiagLog missing;
    std::string absent = SystemCommand("no-such-program", "-x");
    IDiagRunCommand(absent.c_str(), &missing, nullptr);
    // 2 is the system's error code for a file that was not found. Only the start of the log is
    // compared, so more text may follow.
    EXPECT_EQ(LogText(&missing).find("*--> " + absent + " <--*\nExec() failed 2\n"), 0u) << LogText(&missing);

    // A set cancel event ends the command at once, without an exit code line.
    DiagLog cancelled;
    // The event is set before the command starts, so the outcome does not hang on timing. Left
    // alone, the thirty pings would take about half a minute.
    CTestEvent cancel(true);
    std::string waiting = SystemCommand("cmd", "/c ping -n 30 127.0.0.1");
    IDiagRunCommand(waiting.c_str(), &cancelled, cancel.Handle());
    EXPECT_EQ(LogText(&cancelled).find("exit code"), std::string::npos);
}

TEST(DiagOsClassTest, TheRouteCommandFollowsTheSystem) {
    // The platform ids of the system's version record: Windows 95 to Me, and NT.
    const uint32_t VER_PLATFORM_WIN32_WINDOWS = 1, VER_PLATFORM_WIN32_NT = 2;
    // Platform 1 gives class 0. On NT, versions below 5 give 1, 5.0 gives 2, and 5.1 or later
    // gives 3. The unknown platform 7 gets class 3 even with version 5.0, so the platform is
    // weighed before the version.
    const struct {
        uint32_t platform, major, minor, osClass;
    } cases[] = {
        {VER_PLATFORM_WIN32_WINDOWS, 4, 10, 0}, {VER_PLATFORM_WIN32_NT, 3, 51, 1}, {VER_PLATFORM_WIN32_NT, 4, 0, 1},
        {VER_PLATFORM_WIN32_NT, 5, 0, 2},      {VER_PLATFORM_WIN32_NT, 5, 1, 3},  {VER_PLATFORM_WIN32_NT, 6, 0, 3},
        {VER_PLATFORM_WIN32_NT, 10, 0, 3},     {7, 5, 0, 3},
    };
    for (const auto& test : cases)
        EXPECT_EQ(IDiagOsClass(test.platform, test.major, test.minor), test.osClass)
            << test.platform << " " << test.major << "." << test.minor;
}

// Drives a run without the dialog: reports go to Record, the hosts are on this machine and the log
// is a scratch file. Tests change single rows or the path before they call IDiagRunTests.
class DiagRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        s_reports = &m_reports;
        ASSERT_TRUE(IDiagRunCreate(&m_run));
        m_run.report = Record;
        m_page = TestPeerStart({"python3"}, KV_SOURCE_ROOT, "diagpeer.py", "--seconds 60");
        // Every host of every row is on this machine; a port out of range fails a lookup without
        // a name server.
        SetHosts(&m_run.hosts, DIAG_ROW_ADAPTERS, {L""});
        // A row whose test needs no host still gets one empty name; the full run expects the
        // output of these rows too.
        SetHosts(&m_run.hosts, DIAG_ROW_CONNECTIONS, {L""});
        // Two hosts, one that answers and one whose lookup fails. The cancelling test needs the
        // second to show that the row stops between hosts.
        SetHosts(&m_run.hosts, DIAG_ROW_ADDRESS, {L"127.0.0.1:" + std::to_wstring(m_page.port), L"127.0.0.1:99999"});
        SetHosts(&m_run.hosts, DIAG_ROW_SERVERS, {L"127.0.0.1"});
        SetHosts(&m_run.hosts, DIAG_ROW_ROUTE, {L"127.0.0.1"});
        SetHosts(&m_run.hosts, DIAG_ROW_DIRECTX, {L""});
        StrCopy(m_run.logPath, TestScratchFile(L"NetworkDiag.log").c_str(), DIAG_PATH_CHARS);
    }
    void TearDown() override {
        // The run goes first and the pointer after it, since Record would follow a null pointer if
        // a report still came.
        IDiagRunDestroy(&m_run);
        s_reports = nullptr;
    }

    Reports m_reports;
    DiagRun m_run;
    TestPeer m_page;
};

TEST_F(DiagRunTest, ARunWritesEverySectionAgainstLoopbackHosts) {
    // Runs on this thread and returns when the tests are over, so the log and the reports can be
    // read without waiting.
    IDiagRunTests(&m_run);
    std::string log = TestReadFile(m_run.logPath);
    EXPECT_EQ(Sections(log), (std::vector<std::string>{"Gathering adapter settings", "Detecting network connections",
                                                       "Discovering external address", "Checking server connectivity",
                                                       "Tracing network paths", "Running DirectX diagnostic",
                                                       "Result"}));
    EXPECT_EQ(log.find("Tulvanic diagnostic utility [37367]\r\n\r\nWindows version: "), 0u);
    EXPECT_NE(log.find("ipconfig.exe\" /all  <--*\r\n"), std::string::npos);
    EXPECT_NE(log.find("netstat.exe\" -n  <--*\r\n"), std::string::npos);
    // The address comes from the peer's page, not from this machine, so it can be compared
    // exactly.
    EXPECT_NE(log.find("\r\nCurrent IP Address: 203.0.113.7\r\n\r\n"), std::string::npos);
    EXPECT_NE(log.find("\r\n127.0.0.1:99999 - address lookup failed\r\n"), std::string::npos);
    EXPECT_TRUE(std::regex_search(log, std::regex("\r\n127\\.0\\.0\\.1\r\n {6}127\\.0\\.0\\.1:6112 - connect "
                                                  "(succeeded|failed)\r\n {8}127\\.0\\.0\\.1:80 - connect "
                                                  "(succeeded|failed)\r\n\r\n")));
    EXPECT_NE(log.find("-w 500 -q 3 -4 127.0.0.1 <--*\r\n"), std::string::npos);
    EXPECT_NE(log.find("dxdiag.exe\" /whql:off /t \""), std::string::npos);
    EXPECT_TRUE(std::regex_search(log, std::regex("Completed in [0-9]+\\.[0-9]{2} seconds\r\n\r\n")));
    // The ending is 24 characters long: 2 + 13 + 2 + 5 + 2. "Test canceled" has 13 letters and
    // spaces as well, so the other tests use the same number.
    EXPECT_EQ(log.substr(log.size() - 24), "\r\nTest complete\r\n<EOF>\r\n");
    // Once the CR LF pairs are taken out, a line feed that remains had no carriage return before
    // it.
    EXPECT_EQ(std::regex_replace(log, std::regex("\r\n"), "").find('\n'), std::string::npos) << "a bare line feed";
    std::vector<std::string> expected;
    for (uint32_t row = 0; row < DIAG_ROWS; ++row) {
        // Each row reports twice, 0 when it starts and 1 when it is complete, and no row starts
        // before the previous one ended.
        expected.push_back("1:" + std::to_string(row) + ":0");
        expected.push_back("1:" + std::to_string(row) + ":1");
    }
    // A complete run ends with a change of state and not with DIAG_MSG_DONE, which would close the
    // dialog before the player could view the results.
    expected.push_back("2:2:0");
    EXPECT_EQ(m_reports.lines, expected);
    EXPECT_NE(m_page.File(L"events", 1000).find("\"request\": \"GET /index.html HTTP/1.1\", \"host\": \"127.0.0.1:"),
              std::string::npos);
}

TEST_F(DiagRunTest, ACancelledRunStopsAfterTheCurrentHostAndStillWritesItsLog) {
    // Cancels from within the report that the address row has started, so its first host is still
    // handled and the second is not.
    m_reports.also = [&](uint32_t message, uint32_t row, uint32_t done) {
        if (message == DIAG_MSG_ROW && row == DIAG_ROW_ADDRESS && !done)
            IDiagRunCancel(&m_run);
    };
    IDiagRunTests(&m_run);
    std::string log = TestReadFile(m_run.logPath);
    EXPECT_EQ(Sections(log).back(), "Result");
    // The three rows that were started and "Result" make four; the later rows leave no heading.
    EXPECT_EQ(Sections(log).size(), 4u);
    EXPECT_EQ(log.find("127.0.0.1:99999"), std::string::npos) << "the second host is not tried";
    EXPECT_EQ(log.substr(log.size() - 24), "\r\nTest canceled\r\n<EOF>\r\n");
    // DIAG_MSG_DONE comes last after a cancel, and the dialog closes on it.
    EXPECT_EQ(m_reports.lines.back(), "0:0:0");
}

TEST_F(DiagRunTest, TheAddressPageIsReadToItsCapAndALogThatCannotBeWrittenIsReported) {
    TestPeer huge = TestPeerStart({"python3"}, KV_SOURCE_ROOT, "diagpeer.py", "--mode huge --seconds 60");
    SetHosts(&m_run.hosts, DIAG_ROW_ADAPTERS, {});
    SetHosts(&m_run.hosts, DIAG_ROW_CONNECTIONS, {});
    SetHosts(&m_run.hosts, DIAG_ROW_ADDRESS, {L"127.0.0.1:" + std::to_wstring(huge.port)});
    SetHosts(&m_run.hosts, DIAG_ROW_SERVERS, {});
    SetHosts(&m_run.hosts, DIAG_ROW_ROUTE, {});
    SetHosts(&m_run.hosts, DIAG_ROW_DIRECTX, {});
    StrCopy(m_run.logPath, (TestScratchFolder() + L"missing\\NetworkDiag.log").c_str(), DIAG_PATH_CHARS);
    IDiagRunTests(&m_run);
    // No file was written, so the text comes from memory, where the utility's lines still end in a
    // bare line feed.
    std::string log = LogText(&m_run.log);
    EXPECT_NE(log.find("= Discovering external address\n" + std::string(78, '=') + "\nInvalid http response\n"),
              std::string::npos);
    // The bound shows that the oversized page itself was not copied into the log.
    EXPECT_LT(log.size(), 8000u);
    // The report of the failed write, looked for anywhere in the list because its place among the
    // others is not part of this test.
    EXPECT_NE(std::find(m_reports.lines.begin(), m_reports.lines.end(), "3:0:0"), m_reports.lines.end());
}

// The body tags match in any mix of upper and lower case, and an empty body is still valid. A
// missing end tag, or one that stands before the start tag, gets the reply refused.
TEST(DiagPageTest, TheBodyOfAnyReplyIsLoggedOrRefused) {
    const struct {
        std::string reply;
        std::string logged;
    } cases[] = {
        {"HTTP/1.1 200 OK\r\n\r\n<html><BODY>198.51.100.4</Body></html>", "198.51.100.4\n\n"},
        {"<body></body>", "\n\n"},
        {"<body>no end", "Invalid http response\n"},
        {"</body><body>", "Invalid http response\n"},
        {std::string("<body>a\0b</body>", 16), "Invalid http response\n"},  // text ends at a zero byte
        {"", "Invalid http response\n"},
    };
    for (const auto& test : cases) {
        DiagLog log;
        IDiagLogPageBody(&log, test.reply.data(), test.reply.size());
        EXPECT_EQ(LogText(&log), test.logged) << test.reply;
    }
    // No text is compared for these inputs; the parser only has to return from whatever bytes it
    // is given.
    TestFuzz({"HTTP/1.1 200 OK\r\n\r\n<html><body>203.0.113.7</body></html>", "<BODY><body></BODY>"}, 0x504147, 3000,
             [](const uint8_t* data, size_t bytes) {
                 DiagLog log;
                 IDiagLogPageBody(&log, reinterpret_cast<const char*>(data), bytes);
             });
}

// --- The dialog, driven from another thread as a player would ---

std::atomic<bool> s_viewed{false};
std::wstring s_viewedPath;

// Stores the path before the flag, so whoever sees the flag set can read the path.
void RecordViewer(const wchar_t* path) {
    s_viewedPath = path;
    s_viewed = true;
}

void Pause() {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

// Looks up to 3000 times with 10 ms between, so it gives up after some 30 seconds and answers
// null. "#32770" is the window class of the system's dialogs.
void* FindDialog() {
    for (int i = 0; i < 3000; ++i, Pause()) {
        if (void* dialog = TestFindVisibleWindow(L"#32770", L"Kestravel"))
            return dialog;
    }
    return nullptr;
}

std::wstring ButtonText(void* dialog) {
    return TestDialogItemText(dialog, TEST_DIALOG_CANCEL);
}

class DiagDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        s_viewed = false;
        DiagTestSetViewer(RecordViewer);
        m_page = TestPeerStart({"python3"}, KV_SOURCE_ROOT, "diagpeer.py", "--seconds 60");
        m_log = TestScratchFolder() + DiagGetLogName();
        // The settings beside the log point every test at this machine.
        std::wstring settings = m_log.substr(0, m_log.size() - 4) + L".ini";
        // Only the three rows with hosts have a key. The file must exist before DiagRunDialog is
        // called, which reads it before the dialog opens.
        std::string text = "[Hosts]\r\nAddress=127.0.0.1:" + std::to_string(m_page.port) +
                           "\r\nServers=127.0.0.1\r\nRoute=127.0.0.1\r\n";
        ASSERT_TRUE(TestWriteFile(settings, text));
    }
    void TearDown() override { DiagTestSetViewer(nullptr); }

    TestPeer m_page;
    std::wstring m_log;
};

TEST_F(DiagDialogTest, WhenTheTestsAreDoneTheButtonShowsTheResults) {
    std::vector<std::wstring> statuses;
    std::wstring labels;
    // DiagRunDialog keeps this thread in its modal loop, so the player needs a thread of its own.
    std::thread player([&] {
        void* dialog = FindDialog();
        ASSERT_TRUE(dialog);
        for (int i = 0; i < 6000 && ButtonText(dialog) != L"&View results"; ++i)
            Pause();
        // Reads the rows before pressing, because the press closes the dialog. 3000 and 2000 are
        // the first ids of the status and label columns.
        for (int row = 0; row < 6; ++row) {
            statuses.push_back(TestDialogItemText(dialog, 3000 + row));
            labels += TestDialogItemText(dialog, 2000 + row) + L"|";
        }
        TestDialogPress(dialog, TEST_DIALOG_CANCEL, false);
    });
    DiagRunDialog(m_log.c_str());
    // The player's thread fills `statuses` and `labels`, so they may be read only after the join.
    player.join();
    EXPECT_TRUE(s_viewed);
    EXPECT_EQ(s_viewedPath, m_log);
    EXPECT_EQ(statuses, std::vector<std::wstring>(6, L"Complete"));
    EXPECT_EQ(labels, L"Gathering adapter settings|Detecting network connections|Discovering external address|"
                      L"Checking server connectivity|Tracing network paths|Running DirectX diagnostic|");
    std::string log = TestReadFile(m_log);
    EXPECT_NE(log.find("Current IP Address: 203.0.113.7\r\n"), std::string::npos);
    EXPECT_EQ(log.substr(log.size() - 24), "\r\nTest complete\r\n<EOF>\r\n");
}

// The cancelled tests end and the dialog closes by itself, at a moment of its own: the button's
// texts are watched rather than read, so a press that meets a closing dialog is no false alarm.
TEST_F(DiagDialogTest, PressingTheButtonTwiceWhileRunningCancelsOnceAndTheDialogClosesByItself) {
    // Created on the player's thread once the dialog exists, but owned out here so the texts can
    // be read after the dialog is gone.
    std::unique_ptr<CTestWindowTexts> buttonTexts;
    std::thread player([&] {
        void* dialog = FindDialog();
        ASSERT_TRUE(dialog);
        buttonTexts = std::make_unique<CTestWindowTexts>(TestDialogItem(dialog, TEST_DIALOG_CANCEL));
        TestDialogPress(dialog, TEST_DIALOG_CANCEL, true);
        TestDialogPress(dialog, TEST_DIALOG_CANCEL, true);
    });
    DiagRunDialog(m_log.c_str());
    player.join();
    ASSERT_TRUE(buttonTexts);
    // "&Cancel" was set before the watch began, so one "Canceling" is the only change; a second
    // cancel would have added another.
    EXPECT_EQ(buttonTexts->Texts(), std::vector<std::wstring>{L"Canceling"});
    EXPECT_FALSE(s_viewed);
    std::string log = TestReadFile(m_log);
    EXPECT_EQ(log.substr(log.size() - 24), "\r\nTest canceled\r\n<EOF>\r\n");
}

}  // namespace
