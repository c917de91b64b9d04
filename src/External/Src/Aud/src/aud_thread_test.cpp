#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "External/Src/Aud/src/aud_file.h"
#include "External/Src/Aud/src/aud_memory.h"
#include "External/Src/Aud/src/aud_thread.h"

namespace {

const int RACERS = 8;
const int ROUNDS = 200;

// Runs `first` on RACERS threads released together, ROUNDS times over; `after` runs on the calling
// thread after each round, with the round's number, while the racers wait for the next.
template <typename First, typename After>
void Race(First first, After after) {
    std::atomic<int> round{-1};
    std::atomic<int> finished{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < RACERS; t++) {
        threads.emplace_back([&] {
            for (int r = 0; r < ROUNDS; r++) {
                while (round < r)
                    std::this_thread::yield();
                first();
                finished++;
            }
        });
    }
    for (int r = 0; r < ROUNDS; r++) {
        round = r;
        while (finished < (r + 1) * RACERS)
            std::this_thread::yield();
        after(r);
    }
    for (std::thread& thread : threads)
        thread.join();
}

}  // namespace

// Threads racing to make the same lock all end up with one section; the others they made are gone.
TEST(AudLocks, RacersToTheFirstUseShareOneSection) {
    int32_t before = AudMemCurrent();
    std::atomic<AudCritSect*> lock{nullptr};
    std::atomic<AudCritSect*> seen[RACERS] = {};
    std::atomic<int> next{0};
    Race(
        [&] {
            EXPECT_EQ(AudResOk, AudCritSectCreateOnce(&lock));
            seen[next++ % RACERS] = lock.load();
        },
        [&](int round) {
            for (const std::atomic<AudCritSect*>& section : seen)
                EXPECT_EQ(lock.load(), section.load()) << "round " << round;
            AudCritSectDelete(lock.exchange(nullptr));
        });
    EXPECT_EQ(before, AudMemCurrent());
}

// Threads racing to the disk lock's first use take it one at a time, and no lock is left behind
// when the file layer shuts down.
TEST(AudLocks, DiskLockMadeOnFirstUseHoldsOneThreadAtATime) {
    int32_t before = AudMemCurrent();
    std::atomic<int> inside{0};
    std::atomic<int> most{0};
    Race(
        [&] {
            ASSERT_EQ(AudResOk, AudFileSetDiskBusy(true));
            int now = ++inside;
            for (int was = most; now > was && !most.compare_exchange_weak(was, now);) {
            }
            std::this_thread::yield();
            inside--;
            AudFileSetDiskBusy(false);
        },
        [&](int round) {
            EXPECT_EQ(1, most.exchange(0)) << "round " << round;
            AudFileShutdown();
        });
    EXPECT_EQ(before, AudMemCurrent());
}
