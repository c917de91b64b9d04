// A cut-scene's spoken line moves its speaker's mouth: statement 19 plays the line at the
// character of its token and hands the sound to the character's view, and the script's end stops
// the mouth. The characters are agent views of their own world; the line plays on the mute device.
#include <gtest/gtest.h>

#include "client/agentview/avsound_test.h"
#include "client/agentview/avview_test.h"
#include "client/cinematic/cine_test.h"
#include "client/cinematic/cinescript.h"

namespace {

const AgentId CINE_LIP_SPEAKER = 31;
const uint32_t CINE_LIP_TOKEN = 4;
const uint32_t CINE_LIP_LINE = 0x5B80;

class CineLipSyncTest : public AvTest {
protected:
    void SetUp() override {
        AvTest::SetUp();
        m_listener = CineListenerCreate(&m_heard);
    }
    void TearDown() override {
        CineListenerDestroy(m_listener);
        AvTest::TearDown();
    }

    CAvSoundStandIn m_sound;
    std::vector<CineHeard> m_heard;
    uint32_t m_listener = 0;
};

}  // namespace

TEST_F(CineLipSyncTest, ASpokenLineMovesItsSpeakersMouthUntilTheScriptEnds) {
    CCharView* speaker = AddChar(CINE_LIP_SPEAKER, 60, 60);
    ASSERT_TRUE(speaker);
    m_sound.Add(CINE_LIP_LINE, 2000);
    CCineBytes bytes;
    bytes.Timed(19, 0, 0).U32(CINE_LIP_TOKEN).U32(CINE_LIP_LINE).U8(100);
    CineScript* script = CineScriptCreate(bytes.Size(), bytes.Data());
    CineScriptStart(script);
    CineScriptAddCharToken(script, CINE_LIP_TOKEN, CINE_LIP_SPEAKER, L"Speaker");
    CineScriptStartScene(script, 0);
    CineScriptAdvance(script, 0.0f);
    EXPECT_EQ(m_sound.Played(), std::vector<uint32_t>{CINE_LIP_LINE});
    ASSERT_NE(speaker->m_lipSyncSound, nullptr);
    EXPECT_TRUE(SndIsActive(speaker->m_lipSyncSound));
    m_sound.Advance(500);
    AvUpdate(0.5f);
    EXPECT_NE(speaker->m_lipSyncSound, nullptr);
    CineScriptDestroy(script);
    EXPECT_EQ(speaker->m_lipSyncSound, nullptr);
}
