/*
 * Checks delivery to log sinks, the rate limit and the removal of a sink in mid-call. The
 * single-threaded tests share a fixture that installs a capturing sink and records what reaches
 * it. The threaded ones use sinks that stop at a gate inside their call, so that a removal can be
 * timed against a delivery under way. The sink table outlives each test, so a test must leave none
 * of its sinks behind.
 */
#include "base/rtl/log.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/os/win32/exe/exe.h"
#include "base/rtl/time.h"
#include "testkit/death.h"
#include "testkit/gameclock.h"

namespace {

// The text is copied because the pointer a sink receives leads to a buffer on the logging
// function's stack.
struct Delivered {
    int sink;
    int severity;
    std::wstring text;
};
std::vector<Delivered> s_delivered;

// Each SINK value makes a function with its own address, which is what the sink table stores and
// LogSinkRemove looks for.
template <int SINK>
void Capture(int severity, const wchar_t* text) {
    s_delivered.push_back({SINK, severity, text});
}

// Captures what one sink receives for the length of a test.
class LogTest : public ::testing::Test {
protected:
    void SetUp() override {
        s_delivered.clear();
        LogSinkAdd(Capture<0>);
    }
    void TearDown() override { LogSinkRemove(Capture<0>); }

    std::vector<std::wstring> Texts() const {
        std::vector<std::wstring> texts;
        for (const Delivered& delivered : s_delivered)
            texts.push_back(delivered.text);
        return texts;
    }
};

}  // namespace

TEST_F(LogTest, EveryInstalledSinkReceivesTheTextInTableOrder) {
    LogSinkAdd(Capture<1>);
    LogSinkAdd(Capture<2>);
    LogSinkAdd(Capture<3>);
    LogMsg(2, "%d sinks", 4);
    ASSERT_EQ(s_delivered.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(s_delivered[i].sink, i);
        EXPECT_EQ(s_delivered[i].severity, 2);
        EXPECT_EQ(s_delivered[i].text, L"4 sinks");
    }
    // The table does not look for duplicates: this add fails because all four entries are taken,
    // not because Capture<0> is already there.
    EXPECT_ASSERTION(LogSinkAdd(Capture<0>), "free < LOG_SINKS");
    LogSinkRemove(Capture<1>);
    LogSinkRemove(Capture<2>);
    LogSinkRemove(Capture<3>);
    s_delivered.clear();
    LogMsg(0, "alone");
    EXPECT_EQ(s_delivered.size(), 1u);
}

TEST_F(LogTest, EightBitAndWideFormatsBecomeWideText) {
    // The byte E9 becomes U+00E9 only under an ANSI code page that maps it so, such as 1252.
    LogMsg(0, "caf\xE9 %S %s %d%%", L"wide", "narrow", 5);
    LogMsgUnicode(3, L"%s and %S", L"wide", "narrow");
    EXPECT_EQ(Texts(), (std::vector<std::wstring>{L"caf\u00E9 wide narrow 5%", L"wide and narrow"}));
    EXPECT_EQ(s_delivered[1].severity, 3);
}

TEST_F(LogTest, LongMessagesAreCutAt1023Characters) {
    std::string longText(2000, 'a');
    LogMsg(1, "%s", longText.c_str());
    LogMsgUnicode(1, L"%S", longText.c_str());
    ASSERT_EQ(s_delivered.size(), 2u);
    EXPECT_EQ(s_delivered[0].text, std::wstring(1023, L'a'));
    EXPECT_EQ(s_delivered[1].text, std::wstring(1023, L'a'));
}

TEST_F(LogTest, RepeatsFromOneLineWaitTenSecondsOfTheClock) {
    // The rate limit reads the game clock, which starts just below the 32-bit wrap and crosses it.
    CTestGameClock clock(TEST_GAME_CLOCK_START, 0xFFFFF000);
    const char* file = "p:\\code\\game\\caller.cpp";
    LogMsgOnce(3, file, 10, L"disk %s", L"full");
    LogMsgOnce(0, file, 10, L"disk %s", L"full");   // the same: dropped
    LogMsgOnce(0, file, 10, L"disk %s", L"empty");  // another text: logged
    LogMsgOnce(0, file, 11, L"disk %s", L"full");   // another line: logged
    std::string sameText = file;
    LogMsgOnce(0, sameText.c_str(), 10, L"disk full");  // another file pointer: logged
    EXPECT_EQ(Texts(), (std::vector<std::wstring>{L"disk full", L"disk empty", L"disk full", L"disk full"}));
    for (const Delivered& delivered : s_delivered)
        EXPECT_EQ(delivered.severity, 1);  // whatever was passed

    s_delivered.clear();
    // The first entry dates from 0xFFFFF000. After 9999 ms the clock has wrapped to 5903, but the
    // 32-bit difference is still 9999, under the limit. The dropped message does not renew the
    // entry, so one more millisecond makes it 10000 and the next message gets through.
    TimeAdvance(9999);
    LogMsgOnce(0, file, 10, L"disk full");
    EXPECT_TRUE(s_delivered.empty());
    TimeAdvance(1);
    LogMsgOnce(0, file, 10, L"disk full");
    EXPECT_EQ(Texts(), std::vector<std::wstring>{L"disk full"});
}

TEST_F(LogTest, RateLimitedTextsAreNotFormattedTwice) {
    CTestGameClock clock;
    // The argument itself holds a %d, which a second formatting would try to fill from an argument
    // that was not passed.
    LogMsgOnce(2, __FILE__, 1, L"%s", L"100% sure %d");
    LogMsgOnceA(2, __FILE__, 2, "%s%%", "50");
    LogMsgOnceA(2, __FILE__, 2, "50%%");  // the same text from the same line
    EXPECT_EQ(Texts(), (std::vector<std::wstring>{L"100% sure %d", L"50%"}));
}

TEST_F(LogTest, BadSeveritiesAndFormatsAreFatal) {
    EXPECT_ASSERTION(LogMsg(4, "x"), "severity >= 0 && severity < LOG_NUM_LOGTYPES");
    EXPECT_ASSERTION(LogMsgUnicode(-1, L"x"), "severity >= 0 && severity < LOG_NUM_LOGTYPES");
    // The severity is checked even here, where the message would go out at severity 1 anyway.
    EXPECT_ASSERTION(LogMsgOnce(4, __FILE__, __LINE__, L"x"), "severity >= 0 && severity < LOG_NUM_LOGTYPES");
    EXPECT_ASSERTION(LogMsg(0, nullptr), "format");
    EXPECT_ASSERTION(LogMsgOnceA(0, __FILE__, __LINE__, nullptr), "format");
}

// --- Removing a sink while another thread delivers ---

namespace {

// A door a thread waits at until another opens it; it stays open until reset.
struct Gate {
    std::mutex mutex;
    std::condition_variable opened;
    bool open = false;
    void Open() {
        std::lock_guard<std::mutex> lock(mutex);
        open = true;
        opened.notify_all();
    }
    void Wait() {
        std::unique_lock<std::mutex> lock(mutex);
        // The condition covers an Open that came before this wait, as well as a spurious wakeup.
        opened.wait(lock, [this] { return open; });
    }
    void Reset() {
        std::lock_guard<std::mutex> lock(mutex);
        open = false;
    }
};

// A sink that the test holds inside its call, and what it was handed.
template <int SINK>
struct HeldSink {
    // A sink is a plain function without a context argument, so its state is static, with one set
    // for each SINK number.
    static Gate s_entered;
    static Gate s_release;
    static std::atomic<bool> s_holding;
    static std::atomic<int> s_calls;
    static std::atomic<bool> s_returned;
    static void Proc(int, const wchar_t*) {
        ++s_calls;
        if (s_holding) {
            s_entered.Open();
            s_release.Wait();
        }
        s_returned = true;
    }
    // Call this before logging: the gates must be shut before a call can reach them.
    static void Hold() {
        s_entered.Reset();
        s_release.Reset();
        s_holding = true;
    }
    static void Free() { s_holding = false; }
};
template <int SINK>
Gate HeldSink<SINK>::s_entered;
template <int SINK>
Gate HeldSink<SINK>::s_release;
template <int SINK>
std::atomic<bool> HeldSink<SINK>::s_holding;
template <int SINK>
std::atomic<int> HeldSink<SINK>::s_calls;
template <int SINK>
std::atomic<bool> HeldSink<SINK>::s_returned;

}  // namespace

TEST(LogSinkTest, ASinkRemovedWhileAnEarlierOneRunsIsNotCalledAfterwards) {
    using First = HeldSink<10>;
    using Second = HeldSink<11>;
    First::Hold();
    LogSinkAdd(First::Proc);
    LogSinkAdd(Second::Proc);
    std::thread logger([] { LogMsg(1, "meanwhile"); });
    First::s_entered.Wait();
    LogSinkRemove(Second::Proc);  // this message has passed the table, not yet the second sink
    First::s_release.Open();
    logger.join();
    EXPECT_EQ(Second::s_calls.load(), 0);
    LogSinkRemove(First::Proc);
    First::Free();
}

TEST(LogSinkTest, RemoveReturnsOnlyOnceACallUnderWayHasEnded) {
    using Held = HeldSink<12>;
    Held::Hold();
    LogSinkAdd(Held::Proc);
    std::thread logger([] { LogMsg(1, "meanwhile"); });
    Held::s_entered.Wait();
    std::atomic<bool> endedFirst{false};
    std::thread remover([&endedFirst] {
        LogSinkRemove(Held::Proc);
        endedFirst = Held::s_returned.load();
    });
    // This must come before the joins: the remover waits for the sink's call to end, and that call
    // waits at this gate.
    Held::s_release.Open();
    remover.join();
    logger.join();
    EXPECT_TRUE(endedFirst.load());
    Held::Free();
}

namespace {

std::atomic<int> s_selfRemovingCalls;

void RemovesItself(int, const wchar_t*) {
    ++s_selfRemovingCalls;
    // This call counts both as under way and as this thread's own, so LogSinkRemove compares 1
    // with 1 and returns without waiting for itself.
    LogSinkRemove(RemovesItself);
}

}  // namespace

TEST(LogSinkTest, ASinkMayRemoveItselfDuringItsCall) {
    LogSinkAdd(RemovesItself);
    LogMsg(1, "once");
    LogMsg(1, "twice");
    EXPECT_EQ(s_selfRemovingCalls.load(), 1);
}
