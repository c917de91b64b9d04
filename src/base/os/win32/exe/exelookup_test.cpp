#include "base/os/win32/exe/exelookup.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/os/win32/exe/exe.h"
#include "testkit/death.h"
#include "testkit/linux.h"

namespace {

std::string AddrText(const ExeSockAddr& addr) {
    wchar_t text[32];
    ExeAddrToString(&addr, text, 32, EXE_ADDR_FORMAT_WITH_PORT);
    return std::string(text, text + wcslen(text));
}

// --- Completions, collected across the lookup thread ---

struct Completion {
    uintptr_t param;
    std::wstring name;
    std::vector<ExeSockAddr> addrs;
};

std::mutex s_mutex;
std::condition_variable s_changed;
std::vector<Completion> s_completions;

void Collect(uintptr_t param, const wchar_t* name, uint32_t count, const ExeSockAddr* addrs) {
    std::lock_guard<std::mutex> lock(s_mutex);
    EXPECT_EQ(count == 0, addrs == nullptr);
    s_completions.push_back({param, name, std::vector<ExeSockAddr>(addrs, addrs + count)});
    s_changed.notify_all();
}

// Another procedure, so that cancelling by procedure can tell them apart.
void CollectOther(uintptr_t param, const wchar_t* name, uint32_t count, const ExeSockAddr* addrs) {
    Collect(param, name, count, addrs);
}

// Waits until `count` lookups have completed (at most 30 seconds) and answers all so far.
std::vector<Completion> WaitForCompletions(size_t count) {
    std::unique_lock<std::mutex> lock(s_mutex);
    s_changed.wait_for(lock, std::chrono::seconds(30), [count] { return s_completions.size() >= count; });
    return s_completions;
}

void ClearCompletions() {
    std::lock_guard<std::mutex> lock(s_mutex);
    s_completions.clear();
}

// A lookup procedure that holds the lookup thread until the test lets it go, so that the lookups
// started meanwhile stay pending.
struct Blocker {
    HANDLE entered = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    DWORD thread = 0;  // the lookup thread it holds
    ~Blocker() {
        SetEvent(release);
        CloseHandle(entered);
        CloseHandle(release);
    }
    static void Proc(uintptr_t param, const wchar_t*, uint32_t, const ExeSockAddr*) {
        Blocker* blocker = reinterpret_cast<Blocker*>(param);
        blocker->thread = GetCurrentThreadId();
        SetEvent(blocker->entered);
        WaitForSingleObject(blocker->release, INFINITE);
    }
    void Hold() {
        uint32_t id = 0;
        ExeAddrLookup(&id, Proc, L"127.0.0.1", 1, reinterpret_cast<uintptr_t>(this));
        ASSERT_EQ(WaitForSingleObject(entered, 30000), WAIT_OBJECT_0);
    }
};

// The addresses Python finds for `name`, as "a.b.c.d:port" texts.
std::set<std::string> PythonAddresses(const std::string& name, unsigned port) {
    LinuxResult python = LinuxRun({"python3"},
                                  "python3 -c 'import socket,sys\nfor a in socket.gethostbyname_ex(sys.argv[1])[2]: "
                                  "print(a)' " +
                                      LinuxQuote(name));
    EXPECT_EQ(python.exitCode, 0) << python.err;
    std::set<std::string> addresses;
    std::istringstream lines(python.out);
    for (std::string line; std::getline(lines, line);)
        addresses.insert(line + ":" + std::to_string(port));
    return addresses;
}

std::set<std::string> Texts(const std::vector<ExeSockAddr>& addrs) {
    std::set<std::string> texts;
    for (const ExeSockAddr& addr : addrs)
        texts.insert(AddrText(addr));
    return texts;
}

// Whether this process has a lookup window: other processes (test programs run side by side) have
// top-level windows of the same class and title.
bool HasOwnLookupWindow() {
    for (HWND window = nullptr; (window = FindWindowExW(nullptr, window, L"IoLookupWnd", L"IoLookupWnd"));) {
        DWORD process = 0;
        GetWindowThreadProcessId(window, &process);
        if (process == GetCurrentProcessId())
            return true;
    }
    return false;
}

// Each test leaves no lookup thread behind: other tests count the executive's threads.
class ExeLookupTest : public ::testing::Test {
protected:
    void SetUp() override { ClearCompletions(); }
    void TearDown() override { ExeAddrShutdown(INFINITE); }
};

}  // namespace

// --- Address texts ---

TEST(ExeAddrTest, ParsesDottedAddressesWithOptionalPorts) {
    struct {
        const wchar_t* text;
        uint32_t defaultPort;
        const char* expected;  // null when the text must be refused
    } cases[] = {
        {L"127.0.0.1:80", 6112, "127.0.0.1:80"},
        {L" 10.0.0.1", 6112, "10.0.0.1:6112"},
        {L"\t\r\n10.0.0.1\n", 6112, "10.0.0.1:6112"},
        {L"10.1", 6112, "10.1.0.0:6112"},
        {L"10.1:99", 6112, "10.1.0.0:99"},
        {L"010.0.0.1", 6112, "8.0.0.1:6112"},
        {L"0x7f.0.0.0x1:0x1F90", 6112, "127.0.0.1:8080"},
        {L"1.2.3.4 and more", 6112, "1.2.3.4:6112"},
        {L"1.2.3.4:65535", 6112, "1.2.3.4:65535"},
        {L"255.255.255.255", 1, "255.255.255.255:1"},
        {L"1.2.3.4.5", 6112, nullptr},
        {L"256.1.1.1", 6112, nullptr},
        {L"99999999999.1.1.1", 6112, nullptr},
        {L"0.0.0.0", 6112, nullptr},
        {L"0.0.0.0:80", 6112, nullptr},
        {L"1.2.3.4:0", 6112, nullptr},
        {L"1.2.3.4:", 6112, nullptr},
        {L"1.2.3.4:65536", 6112, nullptr},
        {L"1.2.3.4:-1", 6112, nullptr},
        {L"1.2.3.4", 0, nullptr},
        {L"1.2.3.4", 70000, nullptr},
        {L"1.2.3.4x", 6112, nullptr},
        {L"1..2.3", 6112, nullptr},
        {L"1.2.3.", 6112, nullptr},
        {L"-1.2.3.4", 6112, nullptr},
        {L"+1.2.3.4", 6112, nullptr},
        {L"1. 2.3.4", 6112, nullptr},
        {L"09.1.1.1", 6112, nullptr},
        {L"localhost", 6112, nullptr},
        {L"", 6112, nullptr},
    };
    for (const auto& entry : cases) {
        ExeSockAddr addr;
        memset(&addr, 0xCC, sizeof(addr));
        bool parsed = ExeAddrParse(&addr, entry.text, entry.defaultPort);
        EXPECT_EQ(parsed, entry.expected != nullptr) << entry.text;
        if (entry.expected) {
            EXPECT_EQ(AddrText(addr), entry.expected) << entry.text;
            EXPECT_EQ(addr.family, 2);
            EXPECT_TRUE(std::all_of(addr.zero, addr.zero + 16, [](uint8_t byte) { return byte == 0; }));
        } else {
            EXPECT_TRUE(std::all_of(reinterpret_cast<uint8_t*>(&addr), reinterpret_cast<uint8_t*>(&addr + 1),
                                    [](uint8_t byte) { return byte == 0; }))
                << entry.text;
        }
    }
}

TEST(ExeAddrTest, FieldsAreInNetworkOrderAsWindowsReadsThem) {
    ExeSockAddr addr;
    ASSERT_TRUE(ExeAddrParse(&addr, L"192.168.1.20:6112", 1));
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&addr);
    const uint8_t expected[8] = {2, 0, 0x17, 0xE0, 192, 168, 1, 20};
    EXPECT_EQ(memcmp(bytes, expected, 8), 0);
    EXPECT_EQ(ExeAddrGetPort(&addr), 6112u);
    ExeAddrSetPort(&addr, 80);
    EXPECT_EQ(bytes[2], 0);
    EXPECT_EQ(bytes[3], 80);

    wchar_t text[32];
    ExeAddrToString(&addr, text, 32, EXE_ADDR_FORMAT_ADDRESS);
    EXPECT_STREQ(text, L"192.168.1.20");
    ExeAddrToString(&addr, text, 32, EXE_ADDR_FORMAT_WITH_PORT);
    EXPECT_STREQ(text, L"192.168.1.20:80");
    ExeAddrToString(&addr, text, 8, EXE_ADDR_FORMAT_WITH_PORT);
    EXPECT_STREQ(text, L"192.168");
    EXPECT_ASSERTION(ExeAddrToString(&addr, text, 32, 2), "format < arrsize(s_fmts)");
}

TEST(ExeAddrTest, ComparesByAddressThenPort) {
    ExeSockAddr a, b, c;
    ASSERT_TRUE(ExeAddrParse(&a, L"10.0.0.1:100", 1));
    ASSERT_TRUE(ExeAddrParse(&b, L"10.0.0.1:200", 1));
    ASSERT_TRUE(ExeAddrParse(&c, L"10.0.0.2:100", 1));
    EXPECT_EQ(ExeAddrCompare(&a, &a), 0);
    EXPECT_TRUE(ExeAddrSameHost(&a, &b));
    EXPECT_FALSE(ExeAddrSameHost(&a, &c));
    // Port words compared as stored: 100 and 200 are 0x6400 and 0xC800 in memory order.
    EXPECT_EQ(ExeAddrCompare(&a, &b), 0x6400 - 0xC800);
    EXPECT_EQ(ExeAddrCompare(&b, &a), 0xC800 - 0x6400);
    EXPECT_EQ(ExeAddrCompare(&a, &c), -ExeAddrCompare(&c, &a));
    EXPECT_EQ(std::abs(ExeAddrCompare(&a, &c)), 1);
    EXPECT_EQ(std::abs(ExeAddrCompare(&b, &c)), 1);
}

// --- Lookups ---

// In a process of its own: ends with exit code 0 when its first two lookups had ids 3 and 5.
void StartTwoLookupsAndExit() {
    uint32_t first = 0, second = 0;
    ExeAddrLookup(&first, Collect, L"127.0.0.1", 1, 0);
    ExeAddrLookup(&second, Collect, L"127.0.0.1", 1, 0);
    ExitProcess(first == 3 && second == 5 ? 0 : 1);
}

TEST_F(ExeLookupTest, FirstLookupIdIsThree) {
    EXPECT_EXIT(StartTwoLookupsAndExit(), ::testing::ExitedWithCode(0), "");
}

TEST_F(ExeLookupTest, NamesAndAddressTextsResolveWithTheirPorts) {
    uint32_t before = ExeIoPerfGet(EXE_IOPERF_LOOKUPS_STARTED);
    struct {
        const wchar_t* name;
        std::set<std::string> expected;
    } cases[] = {
        {L"localhost", PythonAddresses("localhost", 6112)},
        {L"localhost:8080", PythonAddresses("localhost", 8080)},
        {L"localhost:0", PythonAddresses("localhost", 6112)},
        {L"127.0.0.1:0x50", {"127.0.0.1:80"}},
        {L"10.20.30.40", {"10.20.30.40:6112"}},
        {L"localhost:70000", {}},
        {L"no..such..host", {}},
    };
    ASSERT_FALSE(cases[0].expected.empty());
    uint32_t lookupIds[sizeof(cases) / sizeof(cases[0])];
    for (uintptr_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i) {
        ExeAddrLookup(&lookupIds[i], Collect, cases[i].name, 6112, i);
        EXPECT_EQ(lookupIds[i] & 1, 1u);
        if (i) {
            EXPECT_EQ(lookupIds[i], lookupIds[i - 1] + 2);
        }
    }
    EXPECT_EQ(ExeIoPerfGet(EXE_IOPERF_LOOKUPS_STARTED), before + 7);

    std::vector<Completion> completions = WaitForCompletions(7);
    ASSERT_EQ(completions.size(), 7u);
    std::vector<bool> seen(7);
    for (const Completion& completion : completions) {
        ASSERT_LT(completion.param, 7u);
        EXPECT_FALSE(seen[completion.param]);
        seen[completion.param] = true;
        EXPECT_EQ(completion.name, cases[completion.param].name);
        EXPECT_EQ(Texts(completion.addrs), cases[completion.param].expected) << completion.param;
        for (const ExeSockAddr& addr : completion.addrs)
            EXPECT_EQ(addr.family, 2);
    }
    // A lookup leaves the pending count after its procedure has returned: once the thread has
    // ended, every completion has.
    ExeAddrShutdown(INFINITE);
    EXPECT_EQ(ExeIoPerfGet(EXE_IOPERF_LOOKUPS_PENDING), 0u);
}

TEST_F(ExeLookupTest, CancelledLookupsCompleteOnceWithNoAddresses) {
    Blocker blocker;
    blocker.Hold();

    // The lookup thread is held: these stay pending whatever Windows answers meanwhile.
    uint32_t ids[4];
    ExeAddrLookup(&ids[0], Collect, L"localhost", 6112, 0);
    ExeAddrLookup(&ids[1], Collect, L"127.0.0.1", 6112, 1);
    ExeAddrLookup(&ids[2], CollectOther, L"localhost", 6112, 2);
    ExeAddrLookup(&ids[3], CollectOther, L"127.0.0.1", 6112, 3);
    ExeAddrLookupCancel(Collect, 0);
    ExeAddrLookupCancel(nullptr, ids[3]);
    ExeAddrLookupCancel(Collect, ids[1]);  // already cancelled: no second completion
    EXPECT_EQ(ExeIoPerfGet(EXE_IOPERF_LOOKUPS_PENDING), 5u);
    SetEvent(blocker.release);

    WaitForCompletions(4);
    // Late answers from Windows for the cancelled requests must find nothing to complete: they get
    // a moment to come in, and ending the lookup thread then finishes all it took in, each
    // procedure call with the pending count it leaves behind.
    Sleep(500);
    ExeAddrShutdown(INFINITE);
    std::vector<Completion> completions = WaitForCompletions(4);
    ASSERT_EQ(completions.size(), 4u);
    for (const Completion& completion : completions) {
        if (completion.param == 2) {
            EXPECT_EQ(Texts(completion.addrs), PythonAddresses("localhost", 6112));
        } else {
            EXPECT_TRUE(completion.addrs.empty()) << completion.param;
        }
    }
    EXPECT_EQ(ExeIoPerfGet(EXE_IOPERF_LOOKUPS_PENDING), 0u);
}

TEST_F(ExeLookupTest, ShutdownCompletesWhatIsPendingAndALaterLookupStartsAgain) {
    {
        Blocker blocker;
        blocker.Hold();
        uint32_t id;
        ExeAddrLookup(&id, Collect, L"localhost", 6112, 0);
        ExeAddrLookup(&id, Collect, L"127.0.0.1", 6112, 1);
        std::thread shutdown([] { ExeAddrShutdown(INFINITE); });
        Sleep(100);
        SetEvent(blocker.release);
        shutdown.join();
    }
    // Answered or failed, each exactly once, and the window is gone.
    std::vector<Completion> completions = WaitForCompletions(2);
    EXPECT_EQ(completions.size(), 2u);
    EXPECT_FALSE(HasOwnLookupWindow());
    EXPECT_EQ(ExeIoPerfGet(EXE_IOPERF_LOOKUPS_PENDING), 0u);

    ClearCompletions();
    uint32_t id;
    ExeAddrLookup(&id, Collect, L"127.0.0.1:99", 6112, 7);
    completions = WaitForCompletions(1);
    ASSERT_EQ(completions.size(), 1u);
    EXPECT_EQ(Texts(completions[0].addrs), std::set<std::string>{"127.0.0.1:99"});
    EXPECT_TRUE(HasOwnLookupWindow());
}

TEST_F(ExeLookupTest, AfterAShutdownThatTimedOutTheOldThreadLeavesTheNewOneAlone) {
    Blocker old;
    old.Hold();
    HANDLE oldThread = OpenThread(SYNCHRONIZE, FALSE, old.thread);
    ASSERT_TRUE(oldThread);
    uint32_t id;
    ExeAddrLookup(&id, Collect, L"127.0.0.1", 1001, 1);
    ExeAddrShutdown(0);  // the old thread is held: the wait times out

    Blocker fresh;
    fresh.Hold();
    EXPECT_NE(fresh.thread, old.thread);
    ExeAddrLookup(&id, Collect, L"127.0.0.1", 1002, 2);
    // The old thread ends, completing what it had: not the new thread's lookup, nor its window.
    SetEvent(old.release);
    ASSERT_EQ(WaitForSingleObject(oldThread, 30000), WAIT_OBJECT_0);
    CloseHandle(oldThread);
    std::vector<Completion> completions = WaitForCompletions(1);
    ASSERT_EQ(completions.size(), 1u);
    EXPECT_EQ(completions[0].param, 1u);

    SetEvent(fresh.release);
    ExeAddrLookup(&id, Collect, L"127.0.0.1", 1003, 3);
    completions = WaitForCompletions(3);
    ASSERT_EQ(completions.size(), 3u);
    std::sort(completions.begin(), completions.end(),
              [](const Completion& a, const Completion& b) { return a.param < b.param; });
    EXPECT_EQ(completions[1].param, 2u);
    EXPECT_EQ(Texts(completions[1].addrs), std::set<std::string>{"127.0.0.1:1002"});
    EXPECT_EQ(completions[2].param, 3u);
    EXPECT_EQ(Texts(completions[2].addrs), std::set<std::string>{"127.0.0.1:1003"});
}
