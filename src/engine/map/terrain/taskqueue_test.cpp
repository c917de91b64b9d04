// The order in which queued terrain tasks come due.
#include "engine/map/terrain/taskqueue.h"

#include "testkit/death.h"

#include <gtest/gtest.h>

namespace {

// Checks which task comes due after pushes, pops and removals. The fixture sets up fresh queues
// for each test and destroys them afterwards, including any tasks still queued. RunOne plays the
// runner: it asks for the current key, which activates a queue if none is active, then pops that
// queue's head and reports its type and chunk x.
class TaskQueueFixture : public ::testing::Test {
protected:
    void SetUp() override { TaskQueuesInit(&m_queues); }
    void TearDown() override { TaskQueuesDestroy(&m_queues); }

    // The type and chunk x of the task due now, popping it.
    std::pair<uint32_t, uint32_t> RunOne() {
        TaskQueuesCurrentKey(&m_queues);
        const uint32_t type = m_queues.m_activeTask;
        if (type == TASK_NONE)
            return {TASK_NONE, 0};
        const uint32_t x = TaskQueuesHead(&m_queues, type)->x;
        TaskQueuesPopHead(&m_queues, type);
        return {type, x};
    }

    TerrainTaskQueues m_queues;
};

}  // namespace

TEST_F(TaskQueueFixture, LowerKeysComeFirst) {
    TaskQueuesPush(&m_queues, TASK_BUILD, 3, 1, 0);
    // A texture task is the last type in order, yet key 2 must beat the build of key 3.
    TaskQueuesPush(&m_queues, TASK_TEXTURE, 2, 2, 0);
    EXPECT_EQ(2u, TaskQueuesCurrentKey(&m_queues));
    EXPECT_EQ(std::make_pair(uint32_t(TASK_TEXTURE), 2u), RunOne());
    EXPECT_EQ(std::make_pair(uint32_t(TASK_BUILD), 1u), RunOne());
    EXPECT_EQ(uint32_t(TASK_NONE), m_queues.m_activeTask);
    // With nothing left the key falls back to 0 and no type is active.
    EXPECT_EQ(0u, TaskQueuesCurrentKey(&m_queues));
}

TEST_F(TaskQueueFixture, TypesRunInOrderWithinAKey) {
    // Pushed out of order on purpose: the expected order comes from key and type, not from the
    // time of the push. The decimate task reports x 0 because it is queued without a chunk.
    TaskQueuesPush(&m_queues, TASK_LIGHT, 4, 7, 0);
    TaskQueuesPush(&m_queues, TASK_BUILD, 4, 8, 0);
    TaskQueuesPushDecimate(&m_queues, TASK_DECIMATE, 4);
    TaskQueuesPush(&m_queues, TASK_PREDECIMATE, 5, 9, 0);
    TaskQueuesPush(&m_queues, TASK_BUILD, 5, 10, 0);
    const std::pair<uint32_t, uint32_t> order[] = {
        {TASK_BUILD, 8}, {TASK_DECIMATE, 0}, {TASK_LIGHT, 7}, {TASK_BUILD, 10}, {TASK_PREDECIMATE, 9}};
    for (const auto& expected : order)
        EXPECT_EQ(expected, RunOne());
    EXPECT_EQ(uint32_t(TASK_NONE), RunOne().first);
}

TEST_F(TaskQueueFixture, ABuildOfTheCurrentKeyWaitsForTheHigherTypes) {
    TaskQueuesPush(&m_queues, TASK_LIGHT, 2, 1, 0);
    TaskQueuesPush(&m_queues, TASK_TEXTURE, 2, 2, 0);
    // This call makes light active; without it the build pushed next would be chosen first.
    EXPECT_EQ(2u, TaskQueuesCurrentKey(&m_queues));
    EXPECT_EQ(uint32_t(TASK_LIGHT), m_queues.m_activeTask);
    TaskQueuesPush(&m_queues, TASK_BUILD, 2, 3, 0);
    EXPECT_EQ(std::make_pair(uint32_t(TASK_LIGHT), 1u), RunOne());
    EXPECT_EQ(std::make_pair(uint32_t(TASK_TEXTURE), 2u), RunOne());
    // Texture was the last type above light, so all queues are compared again and the build, still
    // of key 2, comes due.
    EXPECT_EQ(std::make_pair(uint32_t(TASK_BUILD), 3u), RunOne());
}

TEST_F(TaskQueueFixture, RemovingAChunkFromAnotherQueueKeepsTheActiveType) {
    TaskQueuesPush(&m_queues, TASK_BUILD, 1, 4, 4);
    TaskQueuesPush(&m_queues, TASK_LIGHT, 1, 6, 6);
    TaskQueuesPush(&m_queues, TASK_TEXTURE, 1, 4, 4);
    TaskQueuesPush(&m_queues, TASK_TEXTURE, 1, 5, 4);
    // Activates the build queue, so the removals below work on a queue that is not active.
    TaskQueuesCurrentKey(&m_queues);
    TaskQueuesRemoveChunk(&m_queues, TASK_TEXTURE, 4, 4);
    TaskQueuesRemoveChunk(&m_queues, TASK_TEXTURE, 5, 4);
    EXPECT_EQ(uint32_t(TASK_BUILD), m_queues.m_activeTask);
    // Both texture tasks are gone, one by each call, while build stays due.
    EXPECT_EQ(0u, m_queues.queue[TASK_TEXTURE].count);
    // Removing the active queue's last task of the key moves on.
    TaskQueuesRemoveChunk(&m_queues, TASK_BUILD, 4, 4);
    EXPECT_EQ(uint32_t(TASK_LIGHT), m_queues.m_activeTask);
    // Only the light task remains of the four pushed.
    EXPECT_EQ(1u, m_queues.total);
}

// Decimate tasks have a push function of their own, and each of the two functions asserts on a
// type that belongs to the other.
TEST_F(TaskQueueFixture, RefusesUnknownTypes) {
    EXPECT_ASSERTION(TaskQueuesPush(&m_queues, TASK_DECIMATE, 1, 0, 0), "No valid case for switch variable 'taskType'");
    EXPECT_ASSERTION(TaskQueuesPushDecimate(&m_queues, TASK_LIGHT, 1), "taskType == TASK_DECIMATE");
}
