// The mission's progress bars through their receive entries: added, changed, advanced within 0.0
// to 1.0, removed while still readable, and the server's mistakes about their ids dropped.
#include "client/mission/missionprogress.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "base/rtl/prop.h"
#include "client/mission/missioncliui.h"
#include "client/mission/missionmsg.h"
#include "engine/frame/frame.h"
#include "engine/frame/frameint.h"
#include "testkit/logcapture.h"

namespace {

// Sends raw message words through the client's own receive table and reads the bars back through
// the public getter. A listener frame subscribed to the removal message reads the bar from inside
// it, which shows whether the bar still exists at that moment. The fixture sets up the property
// context, the frame system and the listener in that order and takes them down in reverse.
const uint32_t CAPTION_WORDS = 61;  // 122 characters

// Gathers the values, not the levels, of bars read during their removal. While it is null the
// procedure hands the message to the default one.
std::vector<int32_t>* s_levelsAtRemoval = nullptr;

uint32_t ProgressProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId != UI_MSG_MISSION_PROGRESS_REMOVED || !s_levelsAtRemoval)
        return FrameDefProc(hdr, data, result);
    MissionCliProgress copy;
    // -99 marks a bar that could no longer be read; no bar in these tests has that value.
    s_levelsAtRemoval->push_back(MissionCliProgressGet(*static_cast<const uint32_t*>(data), &copy) ? copy.value : -99);
    return 0;
}

uint32_t Bits(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

class MissionProgressTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_context = PropContextCreate(PROP_CONTEXT_INTERACTIVE);
        PropContextSet(m_context);
        IFrameUiScaleUpdate(1024, 768);
        IFrameRootCreate();
        m_listener = FrameCreate(0, 0, 0, ProgressProc, nullptr, nullptr);
        FrameSubscribe(m_listener, UI_MSG_MISSION_PROGRESS_REMOVED);
        s_levelsAtRemoval = &m_removed;
    }
    void TearDown() override {
        s_levelsAtRemoval = nullptr;
        FrameDestroy(m_listener);
        IFrameRootDestroy();
        IFrameReleaseParkedIds();
        PropContextSet(nullptr);
        PropContextDestroy(m_context);
    }
    static void Receive(std::vector<uint32_t> words) {
        // Zero padding to 512 words lets a short list such as {0x1A0, 3} stand for a whole record.
        words.resize(512);
        const MsgTables* tables = MissionMsgGetTables();
        for (uint32_t i = 0; i < tables->recvCount; ++i) {
            if (tables->recvDefs[i].fields[0] == words[0]) {
                // Dropped messages must answer 1 too, since the mistaken ids also come through
                // here.
                EXPECT_EQ(tables->recvDefs[i].dispatch(words.data(), nullptr), 1) << words[0];
                return;
            }
        }
        ADD_FAILURE() << "no receive entry " << words[0];
    }
    // Message 0x19F with caption 1 "C" and no caption 2.
    static void Add(uint32_t id, uint32_t value, float rate, float level) {
        std::vector<uint32_t> words = {0x19F, id, 'C'};
        // Caption 1 fills words 2 to 62 and caption 2 words 63 to 123, zero after the "C", so the
        // value lands at word 124.
        words.resize(2 + 2 * CAPTION_WORDS);
        words.insert(words.end(), {value, Bits(rate), Bits(level), 7, 8});
        Receive(words);
    }

    PropContext* m_context = nullptr;
    uint32_t m_listener = 0;
    std::vector<int32_t> m_removed;
};

TEST_F(MissionProgressTest, BarsAdvanceWithinTheirEnds) {
    Add(3, 0xFF, 0.5f, 0.9f);
    Add(4, 1, -2.0f, 0.5f);
    // Unclamped, bar 3 would reach 0.9 + 0.4 * 0.5 = 1.1 and bar 4 would fall to 0.5 - 0.4 * 2 =
    // -0.3, so one step crosses both ends.
    MissionCliProgressAdvance(0.4f);
    MissionCliProgress bar;
    ASSERT_EQ(MissionCliProgressGet(3, &bar), 1u);
    EXPECT_EQ(bar.level, 1.0f);
    EXPECT_EQ(bar.value, -1) << "the value byte is signed";
    EXPECT_STREQ(bar.caption1, L"C");
    EXPECT_EQ(bar.caption2, nullptr);
    EXPECT_EQ(bar.word2, 8u);
    MissionCliProgressAdvance(0.4f);
    MissionCliProgressGet(3, &bar);
    EXPECT_EQ(bar.level, 1.0f) << "and stays there";
    MissionCliProgressGet(4, &bar);
    EXPECT_EQ(bar.level, 0.0f) << "drained, no further";
    Receive({0x1A1, 4, 2, Bits(0.25f), Bits(0.5f), 1, 2});
    MissionCliProgressGet(4, &bar);
    EXPECT_EQ(bar.value, 2);
    EXPECT_EQ(bar.level, 0.5f);
    Receive({0x1A0, 3});
    EXPECT_EQ(m_removed, std::vector<int32_t>{-1}) << "readable while its removal is told";
    EXPECT_EQ(MissionCliProgressGet(3, &bar), 0u);
    EXPECT_EQ(bar.id, 0u);
}

TEST_F(MissionProgressTest, MistakenIdsAreLoggedAndDropped) {
    Add(3, 1, 0.0f, 0.5f);
    // Capture starts after the first, valid add, so the count covers just the five mistaken
    // messages.
    CTestLogCapture capture;
    Add(3, 2, 0.0f, 0.5f);  // taken
    Add(MISSION_PROGRESS_BARS, 2, 0.0f, 0.5f);
    Receive({0x1A0, 5});
    Receive({0x1A1, 5, 1, 0, 0, 0, 0});
    Receive({0x1A2, 40});
    EXPECT_EQ(capture.Lines().size(), 5u);
    MissionCliProgress bar;
    MissionCliProgressGet(3, &bar);
    EXPECT_EQ(bar.value, 1);
}

}  // namespace
