// Devices: the records they send, their queues and flushes, settings and metrics, frames and
// frame times, the back-end choice, and a device on Wine's Direct3D 9.
#include "engine/gr/grdevice.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "engine/gr/grdeviceint.h"
#include "engine/gr/grdx9_test.h"
#include "engine/gr/grperf.h"
#include "engine/gr/grtestddi_test.h"
#include "testkit/death.h"

namespace {

using Words = std::vector<uint32_t>;

// Captured records are compared as 32-bit words, so a float field is expected as the word
// GrTestFloatWord gives for it.
uint32_t F(float value) {
    return GrTestFloatWord(value);
}

// Gives each test a device on a recording back end. Tests queue commands through the public calls,
// flush, then take what arrived. The tests count what they take, so records left from an earlier
// step have to be taken and dropped first.
class GrDevice : public ::testing::Test {
protected:
    void SetUp() override { m_device = m_ddi.CreateDevice(); }
    // Runs before the fixture's members are destroyed, so the device is closed while m_ddi still
    // exists to receive its destroy command.
    void TearDown() override {
        if (m_device)
            HandleClose(m_device);
    }

    // The back-end callbacks and IGrDeviceAllocCommandById name a device by this id, not by its
    // handle.
    uint32_t Id() { return IGrDeviceGet(m_device)->GetId(); }
    void Flush() { IGrDeviceFlush(IGrDeviceGet(m_device)); }

    CGrTestDdi m_ddi;
    HGrDevice m_device = nullptr;
};

}  // namespace

// Word 0 of a record is its size in bytes and word 1 its command. Two clip planes take 4 leading
// words plus 2 * 4 floats, 12 words or 48 bytes; with no planes only the 16 leading bytes remain.
TEST_F(GrDevice, RecordsHoldTheProtocolsBytes) {
    const uint32_t color = 0xFF102030;
    const GrPlane planes[2] = {{1, 2, 3, 4}, {5, 6, 7, 8}};
    const GrViewport viewport = {0.25f, 0, 0.5f, 1};
    struct Case {
        const char* name;
        std::function<void()> run;
        Words expected;
    };
    // Outside a frame: the in-frame word is 0.
    const Case cases[] = {
        {"haze", [&] { GrDeviceSetHaze(m_device, &color, 10, 20); },
         {24, DDI_CMD_SET_HAZE, color, F(10), F(20), 0}},
        {"haze height", [&] { GrDeviceSetHazeHeight(m_device, -1, 2); },
         {20, DDI_CMD_SET_HAZE_HEIGHT, F(-1), F(2), 0}},
        {"clip planes", [&] { GrDeviceSetClipPlanes(m_device, 2, planes); },
         {48, DDI_CMD_SET_CLIP_PLANES, 0, 2, F(1), F(2), F(3), F(4), F(5), F(6), F(7), F(8)}},
        {"no clip planes", [&] { GrDeviceSetClipPlanes(m_device, 0, nullptr); }, {16, DDI_CMD_SET_CLIP_PLANES, 0, 0}},
        {"viewport", [&] { GrDeviceSetViewport(m_device, &viewport); },
         {28, DDI_CMD_SET_VIEWPORT, F(0.25f), F(0), F(0.5f), F(1), 0}},
        {"disable caps", [&] { GrDeviceDisableCaps(m_device, 0x30); }, {12, DDI_CMD_DISABLE_CAPS, 0x30}},
        {"input method", [&] { GrDeviceImeCommand(m_device, 3, 7, 8); }, {20, DDI_CMD_WINDOW_INPUT, 3, 7, 8}},
        {"settings", [&] { GrDeviceApplySettings(m_device); }, {12, DDI_CMD_SET_SETTINGS, GR_SETTINGS_ALL}},
    };
    // The settings case has to stay last: a new device has all settings pending, and the cases
    // before it must each produce exactly one record, without a settings record among them.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.run();
        // The state setters only queue, so they need this flush. For calls that flush by
        // themselves it finds nothing left to send, and the count stays at one record either way.
        Flush();
        std::vector<std::vector<uint32_t>> records = m_ddi.TakeRecords();
        ASSERT_EQ(1u, records.size());
        EXPECT_EQ(c.expected, records[0]);
    }

    // Inside a frame the clear comes after the settings the opening sub-frame sent, and the state
    // commands carry 1.
    GrDeviceSetModeMetric(m_device, GR_MODE_WINDOWED, GR_METRIC_WIDTH, 640);
    // The settings case above already sent everything; choosing a different mode marks the
    // settings pending again, which is why records[0] below holds the full word.
    GrDeviceSetMode(m_device, GR_MODE_WINDOWED);
    GrDeviceClear(m_device, GR_CLEAR_COLOR | GR_CLEAR_DEPTH, &color);
    GrDeviceSetHaze(m_device, &color, 1, 2);
    Flush();
    std::vector<std::vector<uint32_t>> records = m_ddi.TakeRecords();
    ASSERT_EQ(3u, records.size());
    EXPECT_EQ((Words{12, DDI_CMD_SET_SETTINGS, GR_SETTINGS_ALL}), records[0]);
    // The 3 is GR_CLEAR_COLOR | GR_CLEAR_DEPTH, 0x1 | 0x2.
    EXPECT_EQ((Words{16, DDI_CMD_CLEAR, 3, color}), records[1]);
    EXPECT_EQ((Words{24, DDI_CMD_SET_HAZE, color, F(1), F(2), 1}), records[2]);

    // The window's address travels in the record, and the back end answers through it.
    m_ddi.m_hooks[DDI_CMD_GET_WINDOW] = [](uint32_t, const uint32_t* record) {
        *reinterpret_cast<const DdiCmdGetWindow*>(record)->window = reinterpret_cast<void*>(0x1234);
    };
    // The window may only be asked for outside a sub-frame, and the clear above opened one. The
    // records this sends are dropped on the next line.
    GrDeviceEndFrame(m_device);
    m_ddi.TakeRecords();
    EXPECT_EQ(reinterpret_cast<void*>(0x1234), GrDeviceGetWindow(m_device));
    records = m_ddi.TakeRecords();
    ASSERT_EQ(1u, records.size());
    // The record holds a pointer, so its size depends on the platform and is compared with sizeof,
    // not with a fixed number.
    EXPECT_EQ(sizeof(DdiCmdGetWindow), records[0][0]);
    EXPECT_EQ(DDI_CMD_GET_WINDOW, records[0][1]);

    // Present goes alone, past the queues.
    EXPECT_EQ(0u, GrDevicePresent(m_device));
    // The count is 1 although a frame was also ended above: here ending a frame added nothing, and
    // the present did.
    EXPECT_EQ(1u, GrDeviceGetFrameCount(m_device));
    std::vector<GrTestBuffer> buffers = m_ddi.Take();
    ASSERT_EQ(1u, buffers.size());
    EXPECT_EQ((Words{8, DDI_CMD_RESET_DEVICE}), buffers[0].words);
}

TEST_F(GrDevice, CreateAndDestroyRecords) {
    HGrDevice second = GrDeviceCreate(GR_INTERFACE_NULL, 5, nullptr);
    ASSERT_NE(nullptr, second);
    // The id is read while the handle is open, because the destroy buffer is checked against it
    // after the close.
    uint32_t id = IGrDeviceGet(second)->GetId();
    std::vector<GrTestBuffer> buffers = m_ddi.Take();
    ASSERT_EQ(1u, buffers.size());
    // The create command already travels under the new device's id, so the id is assigned before
    // the back end is asked.
    EXPECT_EQ(id, buffers[0].deviceId);
    ASSERT_EQ(sizeof(DdiCmdCreateDevice) / 4, buffers[0].words.size());
    EXPECT_EQ(DDI_CMD_CREATE_DEVICE, buffers[0].words[1]);
    EXPECT_EQ(5u, buffers[0].words[2]);
    EXPECT_EQ(IGrDeviceGetCallbacks(), m_ddi.m_callbacks);
    // Closing the handle sends the destroy command at once, in a buffer of its own that holds only
    // the 8-byte header.
    HandleClose(second);
    buffers = m_ddi.Take();
    ASSERT_EQ(1u, buffers.size());
    EXPECT_EQ(id, buffers[0].deviceId);
    EXPECT_EQ((Words{8, DDI_CMD_DESTROY_DEVICE}), buffers[0].words);
}

// A queue that is being read must not grow, so a command aimed at it goes to the following one,
// wrapping from 2 to 0. Queues are flushed in rising order: a command moved from 0 to 1 still
// leaves in the same flush, while one moved from 2 to 0 waits for the next.
TEST_F(GrDevice, CommandsQueuedDuringAFlushLandInTheNextQueue) {
    uint32_t id = Id();
    // While queue 2 is read, a command for queue 2 waits in queue 0 for the next flush.
    m_ddi.m_hooks[DDI_CMD_DISABLE_CAPS] = [](uint32_t deviceId, const uint32_t*) {
        // The 12 bytes are size, command and one value. The allocator fills in word 0, so a caller
        // writes from word 1 on.
        uint32_t* cmd = static_cast<uint32_t*>(IGrDeviceAllocCommandById(deviceId, 2, 12));
        cmd[1] = DDI_CMD_SHOW_PERF_HUD;
        cmd[2] = 7;
    };
    // This call flushes by itself, so the hook runs while queue 2 is being read.
    GrDeviceDisableCaps(m_device, 1);
    EXPECT_EQ((Words{12, DDI_CMD_SHOW_PERF_HUD, 7}), GrTestPeekQueue(m_device, 0));
    EXPECT_TRUE(GrTestPeekQueue(m_device, 2).empty());
    m_ddi.Take();
    // The next flush sends the waiting queue 0 first and then the queue with the new command, one
    // buffer for each queue that is not empty.
    GrDeviceImeCommand(m_device, 1, 2, 3);
    std::vector<GrTestBuffer> buffers = m_ddi.Take();
    ASSERT_EQ(2u, buffers.size());
    EXPECT_EQ((Words{12, DDI_CMD_SHOW_PERF_HUD, 7}), buffers[0].words);
    EXPECT_EQ(DDI_CMD_WINDOW_INPUT, buffers[1].words[1]);

    // While queue 0 is read, a command for queue 0 goes out in queue 1 of the same flush.
    m_ddi.m_hooks.clear();
    // The hook fires on the release record queued below in queue 0, so its own command is moved to
    // queue 1.
    m_ddi.m_hooks[DDI_CMD_RELEASE] = [](uint32_t deviceId, const uint32_t*) {
        uint32_t* cmd = static_cast<uint32_t*>(IGrDeviceAllocCommandById(deviceId, 0, 12));
        cmd[1] = DDI_CMD_SHOW_PERF_HUD;
        cmd[2] = 9;
    };
    DdiCmdRelease* release = static_cast<DdiCmdRelease*>(IGrDeviceAllocCommandById(id, 0, sizeof(DdiCmdRelease)));
    release->hdr.type = DDI_CMD_RELEASE;
    release->type = DDI_TYPE_TEXTURE;
    release->id = 3;
    Flush();
    buffers = m_ddi.Take();
    ASSERT_EQ(2u, buffers.size());
    EXPECT_EQ((Words{16, DDI_CMD_RELEASE, DDI_TYPE_TEXTURE, 3}), buffers[0].words);
    EXPECT_EQ((Words{12, DDI_CMD_SHOW_PERF_HUD, 9}), buffers[1].words);
}

// Each non-empty queue overwrites the result of the one before, so a refusal in queue 0 is hidden
// when queue 2 is accepted. A caller that needs to know about a refusal can't rely on the result
// when later queues also hold commands.
TEST_F(GrDevice, FlushResultIsTheLastNonEmptyQueues) {
    CIGrDevice* device = IGrDeviceGet(m_device);
    // Nothing queued and nothing marked: no call at all.
    EXPECT_TRUE(IGrDeviceFlush(device));
    EXPECT_TRUE(m_ddi.Take().empty());

    m_ddi.m_answers[DDI_CMD_RELEASE] = DDI_RESULT_UNSUPPORTED;
    DdiCmdRelease* release = static_cast<DdiCmdRelease*>(IGrDeviceAllocCommand(device, 0, sizeof(DdiCmdRelease)));
    release->hdr.type = DDI_CMD_RELEASE;
    // Queue 0 is the only one with commands here, so its refusal is the result.
    EXPECT_FALSE(IGrDeviceFlush(device));
    release = static_cast<DdiCmdRelease*>(IGrDeviceAllocCommand(device, 0, sizeof(DdiCmdRelease)));
    release->hdr.type = DDI_CMD_RELEASE;
    GrDeviceSetHaze(m_device, &device->m_hazeStack[0].color, 0, 0);
    EXPECT_TRUE(IGrDeviceFlush(device));  // queue 0 refused, queue 2 accepted
    m_ddi.Take();

    // Once a texture was marked, every flush announces the used set.
    const uint32_t ids[1] = {5};
    IGrDeviceMarkIdsUsed(device->GetId(), 1, ids, 1, 0);
    // Neither flush has a command queued; the announcement alone makes a buffer each time.
    EXPECT_TRUE(IGrDeviceFlush(device));
    EXPECT_TRUE(IGrDeviceFlush(device));
    std::vector<GrTestBuffer> buffers = m_ddi.Take();
    ASSERT_EQ(2u, buffers.size());
    EXPECT_EQ(DDI_CMD_TEXTURE_UPDATE, buffers[0].words[1]);
    // The used set is a bit mask indexed by texture id: id 5 sets bit 5, the value 32.
    EXPECT_EQ(1u << 5, buffers[0].words[3]);
    EXPECT_EQ(0u, buffers[1].words[3]);  // the bits are cleared after each flush
}

// Follows the pending word through its life: raised by a setter or a mode change, sent by a getter
// or GrDeviceApplySettings outside a frame, cleared only when the back end accepts it.
TEST_F(GrDevice, SettingsAreSentOnceAndKeptWhenRefused) {
    // A new device has everything pending; metric 9 reads 3 in every mode.
    for (uint32_t mode = 0; mode < GR_MODES; ++mode)
        EXPECT_EQ(3u, GrDeviceGetModeMetric(m_device, mode, GR_METRIC_SHADER_LEVEL));
    EXPECT_EQ(0u, GrDeviceGetMetric(m_device, GR_METRIC_WIDTH));
    // No mode has been chosen yet, and GR_MODES, one past the last valid mode, says so.
    EXPECT_EQ(GR_MODES, GrDeviceGetMode(m_device));
    m_ddi.Take();
    EXPECT_TRUE(GrDeviceApplySettings(m_device));
    EXPECT_TRUE(m_ddi.Take().empty());  // the getters sent them

    // A mode that is not current marks nothing; selecting it marks all but bit 19.
    GrDeviceSetModeMetric(m_device, GR_MODE_FULLSCREEN, GR_METRIC_WIDTH, 800);
    EXPECT_TRUE(GrDeviceApplySettings(m_device));
    EXPECT_TRUE(m_ddi.Take().empty());
    GrDeviceSetMode(m_device, GR_MODE_FULLSCREEN);
    // The getter sends the pending settings before it reads, which accounts for the one record
    // expected next.
    EXPECT_EQ(800u, GrDeviceGetMetric(m_device, GR_METRIC_WIDTH));
    ASSERT_EQ(1u, m_ddi.TakeRecords().size());
    // Choosing the mode that is already current marks nothing, so no record follows.
    GrDeviceSetMode(m_device, GR_MODE_FULLSCREEN);
    EXPECT_TRUE(GrDeviceApplySettings(m_device));
    EXPECT_TRUE(m_ddi.Take().empty());

    // Each metric of the current mode raises its own bits.
    const struct {
        uint32_t metric;
        uint32_t bits;
    } marks[] = {{0, 0x1}, {7, 0x400}, {15, 0x800}, {16, 0x82400}, {11, 0x2000}, {25, 0}};
    for (const auto& mark : marks) {
        GrDeviceSetModeMetric(m_device, GR_MODE_FULLSCREEN, mark.metric, 1);
        // The title keeps a record coming even for metric 25, which raises no bits; without it
        // nothing would be pending and the count below would be 0. Every expected word therefore
        // includes GR_SETTINGS_TITLE.
        GrDeviceSetTitle(m_device, L"T");
        GrDeviceApplySettings(m_device);
        std::vector<std::vector<uint32_t>> records = m_ddi.TakeRecords();
        ASSERT_EQ(1u, records.size());
        EXPECT_EQ(mark.bits | GR_SETTINGS_TITLE, records[0][2]) << mark.metric;
    }

    // A refused word is sent again.
    m_ddi.m_answers[DDI_CMD_SET_SETTINGS] = DDI_RESULT_UNSUPPORTED;
    GrDeviceSetModeMetric(m_device, GR_MODE_FULLSCREEN, 0, 32);
    EXPECT_FALSE(GrDeviceApplySettings(m_device));
    // The second attempt sends again without any new change, because the refusal left the bits
    // pending. With the accepted third attempt that makes three records, and the first and last
    // are equal.
    EXPECT_FALSE(GrDeviceApplySettings(m_device));
    m_ddi.m_answers.clear();
    EXPECT_TRUE(GrDeviceApplySettings(m_device));
    std::vector<std::vector<uint32_t>> records = m_ddi.TakeRecords();
    ASSERT_EQ(3u, records.size());
    EXPECT_EQ(records[0], records[2]);
}

TEST_F(GrDevice, TemplateGivesModesMetricsAndTitle) {
    GrDeviceSetModeMetric(m_device, GR_MODE_WINDOWED, GR_METRIC_HEIGHT, 480);
    GrDeviceSetMode(m_device, GR_MODE_WINDOWED);
    GrDeviceSetTitle(m_device, L"Kestravel");
    // The copy takes the windowed mode along with the metrics, so reading the height of its
    // current mode later gives 480 without a mode being set on it.
    HGrDevice copy = GrDeviceCreate(GR_INTERFACE_NULL, 0, m_device);
    CIGrDevice* device = IGrDeviceGet(copy);
    EXPECT_NE(IGrDeviceGet(m_device)->GetId(), device->GetId());
    EXPECT_EQ(GR_MODE_WINDOWED, device->m_mode);
    EXPECT_STREQ("Kestravel", DdiDeviceGetTitle(device->GetId()));
    EXPECT_EQ(480u, GrDeviceGetMetric(copy, GR_METRIC_HEIGHT));
    // The first device stays the default.
    EXPECT_EQ(IGrDeviceGet(m_device), IGrDeviceGet(nullptr));
    HandleClose(copy);
}

// These callbacks differ from the public getters: when there is no mode or the metric was never
// set they return false and leave the output as it was, here 9 and 77, where the public ones give
// GR_MODES and 0.
TEST_F(GrDevice, BackEndCallbacksReadAndWriteTheDevice) {
    uint32_t id = Id();
    uint32_t value = 77;
    uint32_t mode = 9;
    EXPECT_FALSE(DdiDeviceGetMode(id, &mode));
    EXPECT_EQ(9u, mode);
    DdiDeviceSetMode(id, GR_MODE_WINDOWED, 0);
    EXPECT_TRUE(DdiDeviceGetMode(id, &mode));
    EXPECT_EQ(GR_MODE_WINDOWED, mode);
    EXPECT_FALSE(DdiDeviceGetMetric(id, GR_METRIC_WIDTH, &value));
    EXPECT_EQ(77u, value);
    // A new device has all settings pending, which would hide whether the calls below raise a bit,
    // so the word is emptied by hand.
    IGrDeviceGet(m_device)->m_pendingSettings = 0;
    // The back end may write the largest texture size, which the public setter refuses with an
    // assertion, and this marks nothing pending even with a last argument of 1.
    DdiDeviceSetModeMetric(id, GR_MODE_WINDOWED, GR_METRIC_TEXTURE_MAX_CX, 2048, 1);
    DdiDeviceSetModeMetric(id, GR_MODE_WINDOWED, GR_METRIC_WIDTH, 1024, 0);
    EXPECT_EQ(0u, IGrDeviceGet(m_device)->m_pendingSettings);
    // The value is the same 1024 as on the call before, so it is the last argument and not a
    // change of value that raises the width's bit, 0x2000.
    DdiDeviceSetModeMetric(id, GR_MODE_WINDOWED, GR_METRIC_WIDTH, 1024, 1);
    EXPECT_EQ(0x2000u, IGrDeviceGet(m_device)->m_pendingSettings);
    EXPECT_TRUE(DdiDeviceGetMetric(id, GR_METRIC_WIDTH, &value));
    EXPECT_EQ(1024u, value);
    EXPECT_EQ(2048u, GrDeviceGetMetric(m_device, GR_METRIC_TEXTURE_MAX_CX));
    DdiDeviceSetMode(id, GR_MODE_FULLSCREEN, 1);
    EXPECT_EQ(GR_SETTINGS_ALL, IGrDeviceGet(m_device)->m_pendingSettings);

    // The constants grow with zero-filled entries.
    const float constant[4] = {1, 2, 3, 4};
    // Setting index 10 on an empty table makes 11 entries of four floats. Entries 0 to 9 are
    // floats 0 to 39 and read zero; the last component of entry 10 is float 10 * 4 + 3 = 43.
    GrDeviceSetConstant(m_device, 10, constant);
    uint32_t count = 0;
    const float* constants = nullptr;
    DdiDeviceGetConstants(id, &count, &constants);
    ASSERT_EQ(11u, count);
    for (uint32_t i = 0; i < 40; ++i)
        EXPECT_EQ(0.0f, constants[i]);
    EXPECT_EQ(4.0f, constants[43]);

    // The back end's own frame: counted, and the next end of frame skips presenting.
    DdiDeviceCountFrame(id);
    EXPECT_EQ(1u, GrDeviceGetFrameCount(m_device));
    GrDeviceEndFrame(m_device);
    GrDeviceEndFrame(m_device);
    std::vector<uint32_t> skips;
    // Ending a frame sends other records as well, so the end-of-frame ones are picked out by
    // command.
    for (const std::vector<uint32_t>& record : m_ddi.TakeRecords()) {
        if (record[1] == DDI_CMD_END_FRAME)
            skips.push_back(record[2]);
    }
    EXPECT_EQ((Words{1, 0}), skips);
}

TEST_F(GrDevice, PushedHazeComesBackOnPop) {
    const uint32_t red = 0xFFFF0000;
    const uint32_t blue = 0xFF0000FF;
    GrDeviceSetHaze(m_device, &red, 5, 50);
    GrDeviceSetHazeHeight(m_device, 1, 9);
    // The push copies the red entry, so setting blue changes only the copy, and the pop uncovers
    // red from 5 to 50 unchanged.
    GrDevicePushHaze(m_device);
    GrDeviceSetHaze(m_device, &blue, 6, 60);
    // Sends and drops the records of the setup, so that only what the pop queues is left to
    // compare.
    Flush();
    m_ddi.Take();
    GrDevicePopHaze(m_device);
    Flush();
    std::vector<std::vector<uint32_t>> records = m_ddi.TakeRecords();
    ASSERT_EQ(2u, records.size());
    EXPECT_EQ((Words{24, DDI_CMD_SET_HAZE, red, F(5), F(50), 0}), records[0]);
    // The height band is sent again too, although it was not changed after the push.
    EXPECT_EQ((Words{20, DDI_CMD_SET_HAZE_HEIGHT, F(1), F(9), 0}), records[1]);
    // The entry left is the last one, and popping it is a fatal assertion because the stack must
    // never become empty.
    EXPECT_ASSERTION(GrDevicePopHaze(m_device), "m_count");
}

// The performance record carries the measured frame time and the reported one, both in
// milliseconds. The test repeats the smoothing in seconds with the same float steps and compares
// after each frame.
TEST_F(GrDevice, FrameTimeIsSmoothedAndNeverNegative) {
    CGrTestClock clock;
    std::vector<std::vector<float>> graphValues;
    m_ddi.m_hooks[DDI_CMD_PERF_HUD] = [&](uint32_t, const uint32_t* record) {
        const float* values = reinterpret_cast<const DdiCmdPerfHud*>(record)->values;
        graphValues.push_back({values[0], values[1]});
    };
    GrDeviceEndFrame(m_device);  // measured from time 0: a stall, which drops the remainder
    ASSERT_EQ(1u, graphValues.size());
    EXPECT_GT(graphValues[0][0], 1e6f);
    EXPECT_NEAR(graphValues[0][0], graphValues[0][1], graphValues[0][0] * 1e-6f);

    // Steady 20 ms frames: the average moves an eighth of the way each frame. The first one shows
    // the average, which earlier devices' frames have moved, with no remainder.
    clock.Advance(20);
    GrDeviceEndFrame(m_device);
    EXPECT_FLOAT_EQ(20.0f, graphValues.back()[0]);
    float avg = graphValues.back()[1] / 1000;
    // The remainder is measured time not yet reported. The first steady frame reported the bare
    // average, so what is owed is 0.02 less that average.
    float remainder = 0.02f - avg;
    for (int i = 0; i < 4; ++i) {
        clock.Advance(20);
        GrDeviceEndFrame(m_device);
        // With an average of 0.012 and a remainder of 0.008, the average moves to 0.012 + 0.008 /
        // 8 = 0.013, the reported time is 0.013 + 0.008 / 8 = 0.014, and the remainder grows to
        // 0.008 + 0.006 = 0.014. Paying back an eighth each frame keeps the sum of reported times
        // following real time.
        avg += (0.02f - avg) * 0.125f;
        float v = avg + remainder * 0.125f;
        remainder += 0.02f - v;
        EXPECT_FLOAT_EQ(20.0f, graphValues.back()[0]);
        EXPECT_FLOAT_EQ(v * 1000, graphValues.back()[1]);
    }
    // A stall of 300 ms reports raw time plus the remainder, which is then dropped.
    clock.Advance(300);
    GrDeviceEndFrame(m_device);
    EXPECT_FLOAT_EQ(300.0f, graphValues.back()[0]);
    EXPECT_FLOAT_EQ((0.3f + remainder) * 1000, graphValues.back()[1]);
    clock.Advance(20);
    GrDeviceEndFrame(m_device);
    // The expected value continues from the average before the stall and adds no remainder: the
    // long frame neither moved the average nor left anything owed.
    EXPECT_FLOAT_EQ((avg + (0.02f - avg) * 0.125f) * 1000, graphValues.back()[1]);

    // The clock stepping back gives a frame of 0 ms, not a negative one.
    clock.StepBack(5000000);
    GrDeviceEndFrame(m_device);
    EXPECT_EQ(0.0f, graphValues.back()[0]);
}

TEST(GrDeviceChoice, NullBackEndRefusesAndDirect3DIsChosen) {
    // The null back end refuses the create command, so no device is made on it.
    EXPECT_EQ(nullptr, GrDeviceCreate(GR_INTERFACE_NULL, 0, nullptr));
    EXPECT_FALSE(GrDeviceHasDefault());
    // Wine's Direct3D 9 is a hardware device, not a reference rasterizer.
    EXPECT_EQ(GR_INTERFACE_DX9, GrDeviceGetDdiInterface());
    wchar_t name[64];
    uint32_t flags = 0;
    uint32_t value = 0;
    EXPECT_TRUE(GrDeviceEnumAdapter(0, 0, 64, name, &flags, &value));
    EXPECT_NE(0, name[0]);
    EXPECT_FALSE(flags & 0x40000);
    // The outputs still hold the answer of the successful call above, so finding them empty
    // afterwards shows that they are zeroed even when the back end refuses.
    EXPECT_FALSE(GrDeviceEnumAdapter(GR_INTERFACE_NULL, 0, 64, name, &flags, &value));
    EXPECT_EQ(0, name[0]);
    EXPECT_EQ(0u, flags);
    uint32_t width, height, bits, rate;
    EXPECT_TRUE(GrDeviceEnumMode(0, 0, 0, &width, &height, &bits, &rate));
    EXPECT_NE(0u, width);
    EXPECT_TRUE(bits == 16 || bits == 24);
}

TEST(GrDeviceChoice, FirstAnsweringBackEndWinsUnlessItIsAReferenceRasterizer) {
    {
        // The inner scope ends this back end before the next one is installed, so the two choices
        // do not affect each other.
        CGrTestDdi ddi(GR_INTERFACE_NULL);
        EXPECT_EQ(GR_INTERFACE_NULL, GrDeviceGetDdiInterface());
    }
    CGrTestDdi ddi(GR_INTERFACE_NULL);
    // The flag is written through the pointer in the record. The null back end still answers, but
    // bit 0x40000 marks it as a reference rasterizer, so it is passed over and Direct3D 9 is
    // chosen.
    ddi.m_hooks[DDI_CMD_ENUM_ADAPTERS] = [](uint32_t, const uint32_t* record) {
        *reinterpret_cast<const DdiCmdEnumAdapters*>(record)->caps = 0x40000;
    };
    EXPECT_EQ(GR_INTERFACE_DX9, GrDeviceGetDdiInterface());
}

TEST(GrDeviceDirect3D, RunsFramesOnWinesDirect3D) {
    HGrDevice device = GrTestDevice();
    ASSERT_NE(nullptr, device);
    GrDeviceSetModeMetric(device, GR_MODE_WINDOWED, GR_METRIC_WIDTH, 320);
    GrDeviceSetModeMetric(device, GR_MODE_WINDOWED, GR_METRIC_HEIGHT, 240);
    // Both sizes are stored before the mode is current, so they mark nothing themselves; choosing
    // the mode marks the settings, and the apply below sends them together.
    GrDeviceSetMode(device, GR_MODE_WINDOWED);
    EXPECT_TRUE(GrDeviceApplySettings(device));
    EXPECT_NE(nullptr, GrDeviceGetWindow(device));
    // The back end wrote the device's capabilities and the window's size.
    uint32_t caps = 0;
    EXPECT_TRUE(DdiDeviceGetMetric(IGrDeviceGet(device)->GetId(), GR_METRIC_CAPS, &caps));
    EXPECT_EQ(320u, GrDeviceGetMetric(device, GR_METRIC_WIDTH));
    const uint32_t green = 0xFF00FF00;
    for (int frame = 0; frame < 3; ++frame) {
        GrDeviceClear(device, GR_CLEAR_COLOR | GR_CLEAR_DEPTH, &green);
        // Validation flushes inside a sub-frame, so it belongs between the clear that opens one
        // and the end of the frame.
        EXPECT_TRUE(GrDeviceValidate(device));
        GrDeviceEndFrame(device);
    }
    // The counter is a running total, so the check is for at least the three frames drawn here.
    EXPECT_GE(GrPerfGetCounter(GR_COUNTER_FRAMES, GR_PERIOD_TOTAL), 3u);
    HandleClose(device);
    EXPECT_FALSE(GrDeviceHasDefault());
}

TEST(GrDeviceDeathTest, MisuseAsserts) {
    // Has to run before a device exists: a null argument means the default device, and only
    // without one does it fail with "ptr".
    EXPECT_ASSERTION(GrDeviceGetMetric(nullptr, 0), "ptr");
    CGrTestDdi ddi;
    HGrDevice device = ddi.CreateDevice();
    const GrViewport outside = {0, 0, 1.5f, 1};
    EXPECT_ASSERTION(GrDeviceSetViewport(device, &outside), "viewport.x1 <= 1");
    const GrViewport reversed = {0.5f, 0, 0.25f, 1};
    EXPECT_ASSERTION(GrDeviceSetViewport(device, &reversed), "viewport.x1 >= viewport.x0");
    EXPECT_ASSERTION(GrDeviceSetModeMetric(device, 0, GR_METRIC_TEXTURE_MAX_CY, 1),
                     "metric != GR_METRIC_TEXTURE_MAX_CY");
    // GR_MODES itself is the first value out of range; the same holds for GR_DEBUGS below.
    EXPECT_ASSERTION(GrDeviceSetMode(device, GR_MODES), "mode < GR_MODES");
    EXPECT_ASSERTION(GrDeviceSetDebugMode(device, GR_DEBUGS), "debugMode < GR_DEBUGS");
    const uint32_t black = 0;
    // Opens a sub-frame, which the next two calls must refuse. It also leaves a clear command
    // queued, and the hook below needs that to fire.
    GrDeviceClear(device, GR_CLEAR_COLOR, &black);
    EXPECT_ASSERTION(GrDeviceGetWindow(device), "!ptr->InSubFrame()");
    EXPECT_ASSERTION(GrDeviceApplySettings(device), "!ptr->InSubFrame()");
    // A callback that flushes the device it is called from.
    ddi.m_hooks[DDI_CMD_CLEAR] = [](uint32_t deviceId, const uint32_t*) {
        IGrDeviceFlush(static_cast<CIGrDevice*>(IGrIdDeref(DDI_TYPE_DEVICE, deviceId)));
    };
    // The validation flushes, the queued clear reaches the hook, and the hook flushes again. The
    // assertion shows that m_queueFlushing equals GR_QUEUES only while no queue is being read,
    // which is what a flush requires at its start.
    EXPECT_ASSERTION(GrDeviceValidate(device), "m_queueFlushing == GR_QUEUES");
    // With the hook removed, a clear that is still queued can be sent without starting a nested
    // flush.
    ddi.m_hooks.clear();
    HandleClose(device);
}
