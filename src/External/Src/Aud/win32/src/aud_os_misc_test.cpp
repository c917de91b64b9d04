/*
 * Exercises the counting semaphore, the engine thread, the per-thread memory counts and the
 * replaceable clock. The threaded cases poll an atomic counter with short sleeps instead of
 * assuming when another thread will run. State that outlives a test, such as the clock hook, is
 * put back by the test that changed it.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "External/Src/Aud/src/aud_memory.h"
#include "External/Src/Aud/src/aud_thread.h"
#include "External/Src/Aud/win32/src/MeteredSection.h"
#include "External/Src/Aud/win32/src/aud_os_misc.h"

TEST(AudMeteredSection, CountsAreTakenAndGivenWithinTheMaximum) {
    EXPECT_EQ(nullptr, AudMeteredSectionCreate(0, 0, nullptr));
    EXPECT_EQ(nullptr, AudMeteredSectionCreate(-1, 5, nullptr));
    EXPECT_EQ(nullptr, AudMeteredSectionCreate(6, 5, nullptr));
    wchar_t longName[130];
    for (wchar_t& c : longName)
        c = L'a';
    // Leaves a name of 129 characters, which is expected to be refused.
    longName[129] = 0;
    EXPECT_EQ(nullptr, AudMeteredSectionCreate(0, 5, longName));

    AudMeteredSection* section = AudMeteredSectionCreate(0, 65535, nullptr);
    ASSERT_NE(nullptr, section);
    EXPECT_EQ(258u, AudMeteredSectionEnter(section, 0));
    int32_t previous = -1;
    EXPECT_EQ(1, AudMeteredSectionLeave(section, 1, &previous));
    EXPECT_EQ(0, previous);
    EXPECT_EQ(0u, AudMeteredSectionEnter(section, 0));
    // One more than the maximum of 65535 is refused outright, not clipped: the section is still
    // empty, as the next enter shows with 258 where a taken count gives 0.
    EXPECT_EQ(0, AudMeteredSectionLeave(section, 65536, &previous));
    EXPECT_EQ(0, previous);
    EXPECT_EQ(258u, AudMeteredSectionEnter(section, 0));
    AudMeteredSectionClose(section);
}

TEST(AudMeteredSection, OneLeaveWakesOneOfTwoWaiters) {
    AudMeteredSection* section = AudMeteredSectionCreate(0, 10, nullptr);
    ASSERT_NE(nullptr, section);
    std::atomic<int> woken{0};
    auto wait = [&] {
        if (AudMeteredSectionEnter(section, 0xFFFFFFFF) == 0)
            woken++;
    };
    std::thread a(wait), b(wait);
    AudMeteredSectionLeave(section, 1, nullptr);
    // One count exists, so however the two are scheduled only one of them can take it.
    while (woken.load() < 1)
        AudOsSleep(1);
    EXPECT_EQ(1, woken.load());
    // The other waiter is still blocked without a time limit, so this second count must come
    // before the joins or one of them would never return.
    AudMeteredSectionLeave(section, 1, nullptr);
    a.join();
    b.join();
    EXPECT_EQ(2, woken.load());
    AudMeteredSectionClose(section);
}

namespace {

void CountCalls(void* data) {
    (*static_cast<std::atomic<int>*>(data))++;
}

}  // namespace

TEST(AudThread, StartsRunsAndStopsCleanly) {
    AudThread thread;
    AudThreadConstruct(&thread);
    std::atomic<int> calls{0};
    EXPECT_EQ(AudResInvalidParam, AudThreadStart(&thread, "bad", CountCalls, &calls, 4, nullptr, 0, false, 1));
    // Stopping a thread whose start was refused is expected to succeed.
    EXPECT_EQ(AudResOk, AudThreadStop(&thread));
    ASSERT_EQ(AudResOk, AudThreadStart(&thread, "woken", CountCalls, &calls, 1, nullptr, 0, true, 0));
    // This start makes no call of its own accord; the first comes after the wake.
    EXPECT_EQ(0, calls.load());
    AudThreadWake(&thread);
    while (calls.load() < 1)
        AudOsSleep(1);
    ASSERT_EQ(AudResOk, AudThreadStop(&thread));
    // Sampled after the stop, so any call during the next 20 ms would show as a difference.
    int after = calls.load();
    AudOsSleep(20);
    EXPECT_EQ(after, calls.load());
}

TEST(AudMemory, CountsPerThreadAndSinceAMark) {
    void* empty = AudMemAlloc(0, __FILE__, __LINE__, 0);
    ASSERT_NE(nullptr, empty);
    EXPECT_EQ(0u, AudMemBlockSize(empty));
    AudMemFree(empty, __FILE__, __LINE__, 0);
    int32_t mark;
    AudMemMark(&mark);
    void* a = AudMemAlloc(1000, __FILE__, __LINE__, 0);
    void* b = AudMemAlloc(400, __FILE__, __LINE__, 0);
    AudMemFree(b, __FILE__, __LINE__, 0);
    // The freed 400 bytes drop out again: 1000 + 400 - 400 leaves 1000.
    EXPECT_EQ(1000, AudMemBytesSinceMark(mark));
    AudMemFree(a, __FILE__, __LINE__, 0);
}

TEST(AudOs, ClockCanBeSteppedForTests) {
    AudOsTestSetClockMs([] { return 1234u; });
    uint32_t ms = 0;
    AudOsTimeMs(&ms);
    EXPECT_EQ(1234u, ms);
    AudOsTestSetClockMs(nullptr);
    // Starts as true so that the check proves the call wrote false.
    bool changed = true;
    AudDeviceCheckChanged(&changed);
    EXPECT_FALSE(changed);
}
