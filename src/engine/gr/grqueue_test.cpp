// The devices' command queues: what a flush hands the back end and in which order, where a command
// made during a flush goes, and a device the back end refuses.
#include "engine/gr/grqueue.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "engine/gr/grdevice.h"

namespace {

const uint32_t DEVICE_ID = 7;

// The back end's side: the command types of each buffer it was handed, and what it answers.
std::vector<std::vector<uint32_t>> s_calls;
std::vector<int32_t> s_answers;
std::function<void(size_t call)> s_during;

void Queue(uint32_t queue, uint32_t type) {
    static_cast<DdiCmdHeader*>(IGrDeviceAllocCommandById(DEVICE_ID, queue, DDI_CMD_HEADER_BYTES))->type = type;
}

int32_t Record(uint32_t deviceId, uint32_t bytes, const void* buffer) {
    EXPECT_EQ(DEVICE_ID, deviceId);
    std::vector<uint32_t> types;
    for (uint32_t offset = 0; offset + DDI_CMD_HEADER_BYTES <= bytes;) {
        DdiCmdHeader header;
        std::memcpy(&header, static_cast<const uint8_t*>(buffer) + offset, sizeof(header));
        types.push_back(header.type);
        offset += header.size;
    }
    size_t call = s_calls.size();
    s_calls.push_back(types);
    if (s_during)
        s_during(call);
    return call < s_answers.size() ? s_answers[call] : DDI_RESULT_OK;
}

class GrQueue : public ::testing::Test {
protected:
    void SetUp() override {
        s_calls.clear();
        s_answers.clear();
        s_during = nullptr;
        IGrDeviceOpenQueues(DEVICE_ID, Record);
    }
    void TearDown() override { IGrDeviceCloseQueues(DEVICE_ID); }
};

}  // namespace

TEST_F(GrQueue, AFlushSendsReleasesTexturesThenStateEachOnceAndEmptiesThem) {
    Queue(2, DDI_CMD_CLEAR);
    Queue(0, DDI_CMD_RELEASE);
    Queue(1, DDI_CMD_TEXTURE_UPDATE);
    Queue(2, DDI_CMD_END_FRAME);
    EXPECT_TRUE(IGrDeviceFlush(DEVICE_ID));
    using Calls = std::vector<std::vector<uint32_t>>;
    EXPECT_EQ(s_calls, (Calls{{DDI_CMD_RELEASE}, {DDI_CMD_TEXTURE_UPDATE}, {DDI_CMD_CLEAR, DDI_CMD_END_FRAME}}));
    s_calls.clear();
    EXPECT_TRUE(IGrDeviceFlush(DEVICE_ID));  // nothing queued: nothing sent, nothing refused
    EXPECT_TRUE(s_calls.empty());
}

TEST_F(GrQueue, ACommandForTheQueueBeingReadGoesToTheNextOne) {
    Queue(0, DDI_CMD_RELEASE);
    Queue(2, DDI_CMD_CLEAR);
    // While queue 0 runs a release lands in queue 1 and goes in the same flush; while queue 2 runs
    // a clear lands in queue 0 and waits for the next flush.
    s_during = [](size_t call) {
        if (call == 0)
            Queue(0, DDI_CMD_RELEASE);
        if (call == 2)
            Queue(2, DDI_CMD_CLEAR);
    };
    EXPECT_TRUE(IGrDeviceFlush(DEVICE_ID));
    using Calls = std::vector<std::vector<uint32_t>>;
    EXPECT_EQ(s_calls, (Calls{{DDI_CMD_RELEASE}, {DDI_CMD_RELEASE}, {DDI_CMD_CLEAR}}));
    s_during = nullptr;
    s_calls.clear();
    EXPECT_TRUE(IGrDeviceFlush(DEVICE_ID));
    EXPECT_EQ(s_calls, (Calls{{DDI_CMD_CLEAR}}));
}

TEST_F(GrQueue, TheLastQueueSentDecidesTheFlushAndARefusalEmptiesAllTheSame) {
    struct Case {
        std::vector<int32_t> answers;  // for queue 0, then queue 2
        bool accepted;
    } cases[] = {
        {{DDI_RESULT_UNSUPPORTED, DDI_RESULT_OK}, true},
        {{DDI_RESULT_OK, DDI_RESULT_SETTINGS_FAILED}, false},
        {{DDI_RESULT_OK, DDI_RESULT_FAILED}, false},
    };
    for (const Case& entry : cases) {
        s_calls.clear();
        s_answers = entry.answers;
        Queue(0, DDI_CMD_RELEASE);
        Queue(2, DDI_CMD_SET_SETTINGS);
        EXPECT_EQ(entry.accepted, IGrDeviceFlush(DEVICE_ID)) << entry.answers[1];
        EXPECT_EQ(2u, s_calls.size());
        s_calls.clear();
        s_answers.clear();
        EXPECT_TRUE(IGrDeviceFlush(DEVICE_ID));
        EXPECT_TRUE(s_calls.empty());
    }
}

TEST(GrDevice, ADeviceTheBackEndRefusesIsNoneAndLeavesNoDefault) {
    uint32_t devices = IGrDeviceGetCount();
    EXPECT_EQ(nullptr, GrDeviceCreate(GR_INTERFACE_NULL, 0, nullptr));
    EXPECT_EQ(devices, IGrDeviceGetCount());
    EXPECT_EQ(0u, GrDeviceGetMetric(nullptr, GR_METRIC_WIDTH));
}
