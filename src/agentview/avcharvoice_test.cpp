// A character's voice: kept as a handle the view holds (so that it knows when the voice ends),
// replaced once the sound system has no sound for it, and nothing without a view or a file.
#include <gtest/gtest.h>

#include "agentview/avapi.h"
#include "agentview/avcharview.h"
#include "agentview/avview_test.h"
#include "testkit/logcapture.h"

namespace {

const uint32_t VOICE_TEST_FIRST = 0x5A91;
const uint32_t VOICE_TEST_SECOND = 0x5A92;

class AvCharVoiceTest : public AvTest {};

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
