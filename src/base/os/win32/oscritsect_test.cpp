/*
 * Lets four threads add to one shared counter under a lock that each step enters twice.
 */
#include "base/os/win32/oscritsect.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

TEST(OsCritSectTest, ExcludesOtherThreadsAndLetsItsOwnerEnterAgain) {
    OsCritSect section;
    OsCritSectInit(&section);
    // A plain read-modify-write that only the lock keeps exact.
    volatile uint32_t counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 20000; ++i) {
                OsCritSectEnter(&section);
                // A lock that is not recursive would hang here; another thread gets in only after
                // both leaves.
                OsCritSectEnter(&section);
                counter = counter + 1;
                OsCritSectLeave(&section);
                OsCritSectLeave(&section);
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    // 4 threads times 20000 steps; an update lost between threads would leave less.
    EXPECT_EQ(counter, 80000u);
    OsCritSectDestroy(&section);
}
