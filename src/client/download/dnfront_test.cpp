// The download front end over a file client that records what it is asked: batches under a
// download mode, the remembered requests with their cancelling, pausing and resuming, the mode
// words, the procedures run when downloads finish, and the hold of the progress shown.
#include <gtest/gtest.h>

#include <optional>

#include <map>
#include <vector>

#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "base/rtl/prop.h"
#include "client/download/dnapi.h"
#include "client/download/dnarchive_test.h"
#include "testkit/child.h"

namespace {

struct FcRequestSeen {
    std::vector<uint32_t> ids;
    uint32_t flags;
};

// The state behind the fake functions below. Tests read the recorded calls from it and set the
// answers by hand; progress moves only when a test moves it.
struct FakeFileClient {
    std::vector<FcRequestSeen> requests;
    std::vector<uint32_t> cancelled;
    std::vector<uint32_t> modes;
    std::map<uint32_t, uint32_t> taskState;  // FC_STATE_CONNECTED unless set
    FcProgress progress = {};
    uint32_t state = FC_STATE_CONNECTED;
    // Counts up by one per request, so the first request of a test is task 1, the second task 2,
    // as the tests below expect.
    uint32_t nextTask = 1;
};

// DownloadFileClient holds plain function pointers that carry no object, so the fakes reach the
// current test's record through this.
FakeFileClient* s_fake;

uint32_t FakeRequest(const uint32_t* ids, uint32_t count, uint32_t flags) {
    // The ids are copied because a flushed batch lives only for the duration of the call.
    s_fake->requests.push_back({std::vector<uint32_t>(ids, ids + count), flags});
    return s_fake->nextTask++;
}

void FakeCancel(uint32_t task) {
    s_fake->cancelled.push_back(task);
}

uint32_t FakeTaskState(uint32_t task) {
    auto found = s_fake->taskState.find(task);
    // A task nobody set counts as running, since FC_STATE_CONNECTED lies below FC_STATE_DONE;
    // cancelling and pausing therefore act on it by default.
    return found == s_fake->taskState.end() ? FC_STATE_CONNECTED : found->second;
}

uint32_t FakeProgress(FcProgress* progress) {
    *progress = s_fake->progress;
    return s_fake->state;
}

void FakeSetMode(uint32_t mode) {
    s_fake->modes.push_back(mode);
}

uint32_t FakePoll() {
    return 0;
}

const DownloadFileClient s_fakeClient = {FakeRequest, FakeCancel, FakeTaskState, FakeProgress, FakeSetMode, FakePoll};

std::vector<int> s_ran;
void DoneA() {
    s_ran.push_back(1);
}
void DoneB() {
    s_ran.push_back(2);
}

class DownloadFrontTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The tracker commits the default archive; it is set outside any property context.
        m_archive.emplace(L"front.dat");
        m_context = PropContextCreate(PROP_CONTEXT_INTERACTIVE);
        PropContextSet(m_context);
        s_fake = &m_fake;
        s_ran.clear();
        // The front end's state outlives a test, so it is put back to known values here. The fake
        // has to be in place first because setting the mode reaches the file client.
        DownloadTestSetFileClient(&s_fakeClient);
        DownloadEnable(true);
        DownloadSetMode(0);
        DownloadSetPaused(false);
        // Last, to wipe the mode word that DownloadSetMode has just recorded and to start task
        // numbers at 1.
        m_fake = FakeFileClient();
    }
    void TearDown() override {
        // Zero files of zero with the state FC_STATE_DONE meets both conditions in
        // CheckCompletion, so busy is cleared and both callback lists run empty.
        m_fake.progress = {};
        m_fake.state = FC_STATE_DONE;
        DownloadTrackEnd();
        DownloadGetTrackProgress();  // runs what is left and forgets the requests
        DownloadCancelAll();
        DownloadTestSetFileClient(nullptr);
        s_fake = nullptr;
        PropContextSet(nullptr);
        PropContextDestroy(m_context);
        m_archive.reset();
    }

    // The file client has received every requested file.
    void AllArrived(uint32_t state) {
        // CheckCompletion compares the two indexes only with each other, so any equal pair would
        // do.
        m_fake.progress.downloadIndex = m_fake.progress.indexTotal = 10;
        m_fake.state = state;
    }

    FakeFileClient m_fake;
    std::optional<CTestContentArchive> m_archive;
    PropContext* m_context = nullptr;
};

}  // namespace

TEST_F(DownloadFrontTest, AModeGathersRequestsOfOneKindIntoOneBatch) {
    DownloadSetMode(DOWNLOAD_MODE_PREGAME);
    const uint32_t a[] = {100, 101};
    const uint32_t b[] = {102};
    const uint32_t c[] = {103};
    DownloadRequestFiles(2, a, DOWNLOAD_FLAG_HIGH_PRIORITY);
    DownloadRequestFiles(1, b, DOWNLOAD_FLAG_HIGH_PRIORITY);
    EXPECT_TRUE(m_fake.requests.empty());
    DownloadRequestFiles(1, c, 0);  // another kind: the first batch goes
    ASSERT_EQ(m_fake.requests.size(), 1u);
    EXPECT_EQ(m_fake.requests[0].ids, (std::vector<uint32_t>{100, 101, 102}));
    EXPECT_EQ(m_fake.requests[0].flags, FC_PRIORITY_URGENT);
    DownloadUpdate();
    ASSERT_EQ(m_fake.requests.size(), 2u);
    EXPECT_EQ(m_fake.requests[1].ids, (std::vector<uint32_t>{103}));
    EXPECT_EQ(m_fake.requests[1].flags, FC_PRIORITY_NORMAL);
    EXPECT_TRUE(DownloadIsBusy());
}

TEST_F(DownloadFrontTest, FlagsGiveThePriorityAndTheTaskFlags) {
    // The low-priority rows carry a cancelable flag because DownloadRequest asserts on low
    // priority without one. The third row checks that high priority wins over low.
    struct {
        uint32_t flags;
        uint32_t fcFlags;
    } const cases[] = {
        {0, FC_PRIORITY_NORMAL},
        {DOWNLOAD_FLAG_LOW_PRIORITY | DOWNLOAD_FLAG_CANCELABLE, FC_PRIORITY_LOW},
        {DOWNLOAD_FLAG_HIGH_PRIORITY | DOWNLOAD_FLAG_LOW_PRIORITY | DOWNLOAD_FLAG_CANCELABLE, FC_PRIORITY_URGENT},
        {DOWNLOAD_FLAG_TASK_1, FC_PRIORITY_NORMAL | FC_REQUEST_NO_DEPS},
        {DOWNLOAD_FLAG_TASK_4 | DOWNLOAD_FLAG_HIGH_PRIORITY, FC_PRIORITY_URGENT | FC_REQUEST_ALL},
    };
    const uint32_t id = 200;
    for (const auto& c : cases) {
        m_fake.requests.clear();
        DownloadRequestFiles(1, &id, c.flags);
        ASSERT_EQ(m_fake.requests.size(), 1u) << c.flags;
        EXPECT_EQ(m_fake.requests[0].flags, c.fcFlags) << c.flags;
    }
    // Nothing is asked for with no ids or with download off.
    m_fake.requests.clear();
    DownloadRequestFiles(0, &id, 0);
    DownloadEnable(false);
    DownloadRequestFiles(1, &id, 0);
    DownloadEnable(true);
    EXPECT_TRUE(m_fake.requests.empty());
}

TEST_F(DownloadFrontTest, ModesGiveTheFileClientItsModeWord) {
    const uint32_t parked = 2 | FC_MODE_DEFER;
    // Indexed by mode number, from 0 to DOWNLOAD_MODE_WORLD, so a new mode needs an entry here as
    // well as a case in DownloadSetMode.
    const uint32_t words[] = {1, parked, parked, 1, parked | FC_MODE_SLOW_LINK};
    for (uint32_t mode = 0; mode <= DOWNLOAD_MODE_WORLD; ++mode) {
        DownloadSetMode(mode);
        EXPECT_EQ(m_fake.modes.back(), words[mode]) << mode;
    }
}

TEST_F(DownloadFrontTest, ExtraRequestsAreKeptApartAndCancelledWhenTheManifestsAreAskedAgain) {
    const uint32_t plain = 300;
    const uint32_t kept = 301;
    const uint32_t both = 302;
    DownloadRequestFiles(1, &plain, 0);                                                      // task 1
    DownloadRequestFiles(1, &kept, DOWNLOAD_FLAG_CANCELABLE);                                // task 2
    DownloadRequestFiles(1, &both, DOWNLOAD_FLAG_CANCELABLE | DOWNLOAD_FLAG_CANCELABLE_EXTRA);  // task 3
    // Cancels only task 3, which the extra flag put in the extra list, then asks for two manifests
    // as tasks 4 and 5.
    DownloadRequestManifests();
    EXPECT_EQ(m_fake.cancelled, (std::vector<uint32_t>{3}));
    m_fake.cancelled.clear();
    DownloadCancelAll();
    // The cancelable request and the two manifests; never the plain one.
    EXPECT_EQ(m_fake.cancelled, (std::vector<uint32_t>{2, 4, 5}));
    m_fake.cancelled.clear();
    DownloadCancelAll();
    EXPECT_TRUE(m_fake.cancelled.empty());  // forgotten
}

TEST_F(DownloadFrontTest, PausingCancelsWhatRunsForgetsWhatEndedAndResumingIssuesItAgain) {
    const uint32_t ended = 400;
    const uint32_t running = 401;
    const uint32_t later = 402;
    DownloadRequestFiles(1, &ended, DOWNLOAD_FLAG_CANCELABLE);    // task 1
    DownloadRequestFiles(1, &running, DOWNLOAD_FLAG_CANCELABLE);  // task 2
    // Marking task 1 as ended makes the pause drop it instead of cancelling it.
    m_fake.taskState[1] = FC_STATE_DONE;
    DownloadSetPaused(true);
    EXPECT_EQ(m_fake.cancelled, (std::vector<uint32_t>{2}));
    m_fake.requests.clear();
    // Called directly, DownloadRequest remembers nothing, so only the next call's request for 402
    // comes back on resuming.
    EXPECT_EQ(DownloadRequest(1, &later, DOWNLOAD_FLAG_CANCELABLE), -1);
    DownloadRequestFiles(1, &later, DOWNLOAD_FLAG_CANCELABLE);  // refused, remembered
    EXPECT_TRUE(m_fake.requests.empty());
    // Task 2 was cancelled but remembered and 402 was refused but remembered, so both are sent;
    // 400 is gone.
    DownloadSetPaused(false);
    ASSERT_EQ(m_fake.requests.size(), 2u);
    EXPECT_EQ(m_fake.requests[0].ids, (std::vector<uint32_t>{401}));
    EXPECT_EQ(m_fake.requests[1].ids, (std::vector<uint32_t>{402}));
}

TEST_F(DownloadFrontTest, ProceduresRunOnceWhenDoneHighestAddressFirst) {
    DownloadCallWhenDone(DoneA, false);  // nothing outstanding: at once
    EXPECT_EQ(s_ran, (std::vector<int>{1}));
    s_ran.clear();
    const uint32_t id = 500;
    DownloadRequestFiles(1, &id, 0);
    // Without this, 0 of 0 files would already count as all arrived.
    m_fake.progress.indexTotal = 1;
    DownloadCallWhenDone(DoneA, false);
    // The repeat is ignored as a duplicate, so DoneA runs once.
    DownloadCallWhenDone(DoneA, false);
    DownloadCallWhenDone(DoneB, false);
    DownloadCallWhenDone(DoneB, true);
    DownloadGetTrackProgress();
    EXPECT_TRUE(s_ran.empty());  // not all arrived yet
    // All files are in but the state is not FC_STATE_DONE, so only the first kind of callback runs
    // and DoneB still waits in the other list.
    AllArrived(FC_STATE_CONNECTED);
    DownloadGetTrackProgress();
    // Where the linker places the two functions is not fixed, so the expected order is worked out
    // from their addresses.
    bool aFirst = reinterpret_cast<uintptr_t>(&DoneA) > reinterpret_cast<uintptr_t>(&DoneB);
    EXPECT_EQ(s_ran, aFirst ? (std::vector<int>{1, 2}) : (std::vector<int>{2, 1}));
    EXPECT_FALSE(DownloadIsBusy());
    s_ran.clear();
    AllArrived(FC_STATE_DONE);
    uint32_t bytes = 7;
    DownloadGetBytes(&bytes);
    EXPECT_EQ(s_ran, (std::vector<int>{2}));  // the after-all procedure, once
    DownloadCancelCallback(DoneB);
}

TEST_F(DownloadFrontTest, AHoldFreezesTheProgressUntilARequestEndsIt) {
    m_fake.progress.indexTotal = 10;
    DownloadTrackBegin(true, false);
    m_fake.progress.totalReceived = 50000;
    m_fake.progress.downloadIndex = 3;
    m_fake.progress.bloatIndex = 3;
    TrackAnswer held = DownloadGetTrackProgress();
    // During the hold the fraction stays at 0 and the remaining count at -1, while the bytes go on
    // counting.
    EXPECT_EQ(held.fraction, 0u);
    EXPECT_EQ(held.remaining, -1);
    EXPECT_EQ(held.bytes, 50000u);
    DownloadRequestFiles(0, nullptr, DOWNLOAD_FLAG_END_HOLD);
    TrackAnswer moving = DownloadGetTrackProgress();
    EXPECT_GT(moving.fraction, 0u);
    // 10 files in total less the 3 already in.
    EXPECT_EQ(moving.remaining, 7);
    EXPECT_EQ(moving.phase, TRACK_PHASE_DOWNLOADING);
}
