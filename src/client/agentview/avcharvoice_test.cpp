// A character's voice: kept as a handle the view holds (so that it knows when the voice ends),
// replaced once the sound system has no sound for it, and nothing without a view or a file. Lip
// sync: the mouth sequence of a model written by the test model writer follows the progress of a
// sound on the mute device, and goes with it.
#include <gtest/gtest.h>

#include "client/agentview/avapi.h"
#include "client/agentview/avcharview.h"
#include "client/agentview/avsound_test.h"
#include "client/agentview/avview_test.h"
#include "engine/model/mdlinst.h"
#include "engine/model/mdltest_test.h"
#include "testkit/logcapture.h"

namespace {

const uint32_t VOICE_TEST_FIRST = 0x5A91;
const uint32_t VOICE_TEST_SECOND = 0x5A92;

class AvCharVoiceTest : public AvTest {};

const uint32_t LIP_MODEL = 0x5A93;
const uint32_t LIP_LINE = 0x5A94;
const AgentId LIP_AGENT = 65;
// The mouth's sequence over one second of model time, played on one deformer bone.
const int32_t LIP_SEQ_END = 100000;

class AvCharLipSyncTest : public AvTest {
protected:
    void SetUp() override {
        AvTest::SetUp();
        PutArchiveFile(LIP_MODEL, MdlTestWrite(R"({"geometry": {"layered": [{"render": 2, "blend": 0, "shader": 1,
            "layers": [{"flags": 1, "ref": 0}]}], "geosets": [{"material": 0, "positions": [[0, 0, 0], [10, 0, 0],
            [0, 10, 0]], "indices": [0, 1, 2]}]}, "textures": ["t.tex"], "skeleton": {"sequences": [{"key": 1},
            {"key": 866041874, "end": 100000}], "nodeRefs": [[0, 866041874, 0, [1]]]}})"));
        m_sound.Add(LIP_LINE, 2000);
        m_view = AddCharShowing(LIP_AGENT, LIP_MODEL);
    }
    // The mouth's play times: one per deformer bone while it moves.
    std::vector<int32_t> Mouth() const {
        std::vector<int32_t> times;
        for (const ModelDeformerSlot& slot : MdlInstanceGet(m_view->m_model)->m_deformers)
            times.push_back(slot.slot.time);
        return times;
    }

    CAvSoundStandIn m_sound;
    CCharView* m_view = nullptr;
};

}  // namespace

TEST_F(AvCharVoiceTest, TheViewKeepsItsVoiceAndTakesAnotherOnceItHasEnded) {
    CreateArgs args;
    args.agent = 61;
    args.x = 60;
    args.y = 60;
    Create(args);
    AvCharCreate(61, 0);
    CCharView* view = AvCharFind(61);
    ASSERT_NE(nullptr, view);
    // Asked without a handle, the voice still gets one.
    AvCharPlayVoice(61, VOICE_TEST_FIRST, SND_FLAG_NO_HANDLE);
    HSound first = view->m_voice;
    ASSERT_NE(nullptr, first);
    // No sound device runs here, so the voice has already ended.
    EXPECT_FALSE(SndIsActive(first));
    AvCharPlayVoice(61, VOICE_TEST_SECOND, 0);
    EXPECT_NE(nullptr, view->m_voice);
    CTestLogCapture log;
    AvCharPlayVoice(62, VOICE_TEST_FIRST, 0);
    AvCharPlayVoice(61, 0, 0);
    EXPECT_EQ(1u, log.Lines().size());
}

TEST_F(AvCharVoiceTest, AVoiceThatHasEndedIsLetGoAtTheNextFrame) {
    CreateArgs args;
    args.agent = 63;
    args.x = 60;
    args.y = 60;
    Create(args);
    AvCharCreate(63, 0);
    CCharView* view = AvCharFind(63);
    ASSERT_NE(nullptr, view);
    AvCharPlayVoice(63, VOICE_TEST_FIRST, 0);
    ASSERT_NE(nullptr, view->m_voice);
    // No sound device runs here: the voice has ended by the next frame.
    AvUpdate(0.01f);
    EXPECT_EQ(nullptr, view->m_voice);
}

TEST_F(AvCharLipSyncTest, TheMouthFollowsTheSoundsProgressAndStopsWithIt) {
    ASSERT_TRUE(m_view);
    wchar_t name[FILE_ID_NAME_CHARS];
    FileMakeIdName(LIP_LINE, name);
    HSound line = SndPlay3d(name, SND_TYPE_DIALOG, {50, 50, 0}, 0);
    ASSERT_TRUE(SndIsActive(line));
    AvCharStartLipSync(LIP_AGENT, line);
    EXPECT_EQ(Mouth(), std::vector<int32_t>{0});
    const struct {
        uint32_t ms;
        int32_t time;
    } steps[] = {{500, LIP_SEQ_END / 4}, {1000, LIP_SEQ_END * 3 / 4}};
    for (const auto& step : steps) {
        m_sound.Advance(step.ms);
        AvUpdate(step.ms / 1000.0f);
        EXPECT_EQ(Mouth(), std::vector<int32_t>{step.time}) << step.ms;
    }
    // The sound ends: the mouth stops at the next frame, and the view lets the sound go.
    m_sound.Advance(600);
    m_sound.Advance(100);
    EXPECT_FALSE(SndIsActive(line));
    AvUpdate(0.01f);
    EXPECT_TRUE(Mouth().empty());
    EXPECT_EQ(m_view->m_lipSyncSound, nullptr);
    HandleClose(line);
}

TEST_F(AvCharLipSyncTest, AVoiceThatAsksForItMovesTheMouthAndStoppingSilencesIt) {
    ASSERT_TRUE(m_view);
    AvCharPlayVoice(LIP_AGENT, LIP_LINE, 0);
    EXPECT_TRUE(SndIsActive(m_view->m_voice));
    EXPECT_EQ(m_view->m_lipSyncSound, nullptr);
    AvCharStopLipSync(LIP_AGENT);  // none to stop
    EXPECT_TRUE(SndIsActive(m_view->m_voice));
    // The previous voice still plays: another is refused, the mouth stays.
    AvCharPlayVoice(LIP_AGENT, LIP_LINE, SND_FLAG_LEVEL);
    EXPECT_EQ(m_view->m_lipSyncSound, nullptr);
    m_sound.Advance(2100);
    m_sound.Advance(100);
    AvCharPlayVoice(LIP_AGENT, LIP_LINE, SND_FLAG_LEVEL);
    ASSERT_NE(m_view->m_lipSyncSound, nullptr);
    EXPECT_EQ(Mouth().size(), 1u);
    AvCharStopLipSync(LIP_AGENT);
    EXPECT_EQ(m_view->m_lipSyncSound, nullptr);
    EXPECT_TRUE(Mouth().empty());
    EXPECT_FALSE(SndIsActive(m_view->m_voice));
}
