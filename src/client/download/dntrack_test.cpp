// The progress a player sees: complete at once when nothing was missing, never backwards and never
// complete before the last file is expanded, a rate that falls when the transfer goes quiet, and
// what download switched off shows.
#include "client/download/dntrack.h"

#include <gtest/gtest.h>

#include <optional>

#include <random>

#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "base/rtl/prop.h"
#include "client/download/dnapi.h"
#include "client/download/dnarchive_test.h"
#include "testkit/child.h"

namespace {

// Moves only when a test changes it, which makes the intervals exact.
uint32_t s_trackNow;

uint32_t TrackTestClock() {
    return s_trackNow;
}

// The archive is created first and released last, so it is still there while TrackEnd changes the
// commit default. The real clock is handed back so that later tests do not run on the frozen one.
class DownloadTrackTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_archive.emplace(L"track.dat");
        m_context = PropContextCreate(PROP_CONTEXT_INTERACTIVE);
        PropContextSet(m_context);
        s_trackNow = 1000;
        TrackTestSetClock(TrackTestClock);
        DownloadEnable(true);
    }
    void TearDown() override {
        TrackEnd();
        TrackTestSetClock(nullptr);
        PropContextSet(nullptr);
        PropContextDestroy(m_context);
        m_archive.reset();
    }
    std::optional<CTestContentArchive> m_archive;
    PropContext* m_context = nullptr;
};

}  // namespace

TEST_F(DownloadTrackTest, NothingMissingIsCompleteAtTheFirstQuery) {
    // The expanded and total counts are equal, so TrackSmooth answers 4096 before it looks at
    // bytes or time.
    FcProgress progress = {0, 0, 12, 12, 12, 12, 0, 0};
    TrackBegin(false, false, {});
    TrackAnswer answer = TrackQuery(FC_STATE_DONE, progress);
    EXPECT_EQ(answer.fraction, TRACK_FRACTION_WHOLE);
    EXPECT_EQ(answer.percent, 100u);
    EXPECT_EQ(answer.phase, TRACK_PHASE_LOADING);
    EXPECT_EQ(answer.remaining, 0);
}

TEST_F(DownloadTrackTest, DownloadSwitchedOffShowsDoneUnlessHeld) {
    DownloadEnable(false);
    TrackBegin(false, false, {});
    // Neither the state nor the progress is read on this path; hold alone picks the answer.
    TrackAnswer answer = TrackQuery(FC_STATE_CONNECTING, {});
    EXPECT_EQ(answer.percent, 100u);
    EXPECT_EQ(answer.phase, TRACK_PHASE_LOADING);
    TrackBegin(true, false, {});
    answer = TrackQuery(FC_STATE_CONNECTING, {});
    EXPECT_EQ(answer.percent, 0u);
    EXPECT_EQ(answer.token, 0u);
    DownloadEnable(true);
}

TEST_F(DownloadTrackTest, TheFractionNeverGoesBackAndIsCompleteOnlyWithTheLastFileExpanded) {
    // A fixed seed and plain remainders give the same sequence each time the test runs.
    std::mt19937 random(15163);
    for (uint32_t run = 0; run < 40; ++run) {
        const uint32_t total = 1 + random() % 200;
        FcProgress progress = {0, 0, 0, 0, 0, total, 0, 0};
        TrackBegin(false, false, progress);
        uint32_t last = 0;
        while (progress.bloatIndex < total) {
            // Steps of 0 to 39 ms cover at most 3 ticks, so expanding several files at once also
            // takes the burst path.
            s_trackNow += random() % 40;
            // Files arrive, some already present, and are expanded behind the transfer.
            if (progress.downloadIndex < total && random() % 3) {
                uint32_t bytes = random() % 60000;
                progress.totalReceived += bytes;
                ++progress.downloadIndex;
                if (!bytes)
                    ++progress.localIndex;
            }
            progress.size = progress.downloadIndex < total ? 20000 : 0;
            // Drawn afresh each round, so the bytes outstanding can grow as well as shrink, and
            // the fraction must hold its ground either way.
            progress.received = progress.size ? random() % progress.size : 0;
            // Adds from 1 to the whole gap, so expansion can catch up with the transfer but not
            // pass it.
            if (progress.bloatIndex < progress.downloadIndex && random() % 2)
                progress.bloatIndex += 1 + random() % (progress.downloadIndex - progress.bloatIndex);
            TrackAnswer answer = TrackQuery(FC_STATE_CONNECTED, progress);
            ASSERT_GE(answer.fraction, last) << run;
            // 4095 is the ceiling until the last file is expanded, even when the transfer itself
            // has finished.
            if (progress.bloatIndex < total)
                ASSERT_LE(answer.fraction, TRACK_FRACTION_WHOLE - 1) << run;
            else
                ASSERT_EQ(answer.fraction, TRACK_FRACTION_WHOLE) << run;
            // Counts files still to be expanded, not files still to be fetched.
            ASSERT_EQ(answer.remaining, int32_t(total - progress.bloatIndex)) << run;
            last = answer.fraction;
        }
    }
}

TEST_F(DownloadTrackTest, ARateFallsWhenTheTransferGoesQuiet) {
    FcProgress progress = {0, 0, 0, 0, 0, 50, 0, 0};
    TrackBegin(false, false, progress);
    // Samples fall at 1100 to 1600 ms; the query after the loop adds a seventh at 1700, giving six
    // pairs over 600 ms.
    for (uint32_t step = 1; step <= 6; ++step) {
        s_trackNow += 100;
        progress.totalReceived += 10000;
        TrackQuery(FC_STATE_CONNECTED, progress);
    }
    s_trackNow += 100;
    progress.totalReceived += 10000;
    uint32_t steady = TrackQuery(FC_STATE_CONNECTED, progress).rate;
    EXPECT_EQ(steady, 100000u);  // 10000 bytes every 100 ms
    s_trackNow += 200;  // quiet for twice the interval: no fall yet
    EXPECT_EQ(TrackQuery(FC_STATE_CONNECTED, progress).rate, steady);
    // Now 1000 ms quiet, 800 beyond the allowed 200: 60000 bytes over 1400 ms make 42857 a second,
    // below half of 100000.
    s_trackNow += 800;
    uint32_t quiet = TrackQuery(FC_STATE_CONNECTED, progress).rate;
    EXPECT_LT(quiet, steady / 2);
    EXPECT_GT(quiet, 0u);
}
