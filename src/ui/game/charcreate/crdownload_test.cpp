/*
 * Drives the download list through its add and remove messages, then checks where the icons stand
 * and how opaque they and the caption are. The fixture creates the list as a root frame and works
 * out from the measured caption where the first icon belongs. A test then sends slots, lets time
 * pass and reads positions back. Fades and slides advance through Pass, while X runs a layout pass
 * before it reads, so the order of sends, passes and reads decides what a test sees.
 */
#include "ui/game/charcreate/crdownload.h"

#include <gtest/gtest.h>

#include "engine/frame/frameint.h"
#include "engine/frame/frcontent.h"

namespace {

class CharCreateDownloadTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_list = FrameCreate(0, 0, 0, CharCreateDownloadProc, nullptr, L"Download");
        FrameSetRect(m_list, Vec2{0, 0}, Vec2{400, 24});
        IFrameLayoutPass();
        Vec2 caption = {};
        FrameMeasure(&caption, FrameGetChild(m_list, CHAR_CREATE_DOWNLOAD_CAPTION), Vec2{0, 0});
        // Taken from the measured caption, so the expected places hold whatever font or text the
        // caption has.
        m_first = caption.x + CHAR_CREATE_DOWNLOAD_GAP;
    }
    void TearDown() override { FrameDestroy(m_list); }

    void Send(uint32_t msgId, uint32_t slot) { FrameSendMessage(m_list, msgId, &slot, nullptr); }
    // Time passes: icons slide, fades run.
    void Pass(float seconds) {
        IFramePublish(FRAME_MSG_RENDER, &seconds, 0);
        IFrameContentPass(seconds);
    }
    uint32_t Icon(uint32_t slot) { return FrameGetChild(m_list, slot + 1); }
    float X(uint32_t slot) {
        IFrameLayoutPass();
        Vec2 position = {};
        FrameGetRects(Icon(slot), &position, nullptr, nullptr, nullptr);
        return position.x;
    }
    float CaptionOpacity() { return FrameGetOpacity(FrameGetChild(m_list, CHAR_CREATE_DOWNLOAD_CAPTION)); }

    uint32_t m_list = 0;
    float m_first = 0;
};

}  // namespace

TEST_F(CharCreateDownloadTest, WaitingSlotsLineUpAfterTheCaption) {
    EXPECT_EQ(CaptionOpacity(), 0.0f);
    Send(CHAR_CREATE_DOWNLOAD_MSG_ADD, 2);
    Send(CHAR_CREATE_DOWNLOAD_MSG_ADD, 3);
    // Weapons have no icon; a slot is listed once.
    Send(CHAR_CREATE_DOWNLOAD_MSG_ADD, 0);
    Send(CHAR_CREATE_DOWNLOAD_MSG_ADD, 1);
    Send(CHAR_CREATE_DOWNLOAD_MSG_ADD, 2);
    EXPECT_FALSE(Icon(0));
    EXPECT_FALSE(Icon(1));
    ASSERT_TRUE(Icon(2) && Icon(3));
    EXPECT_FLOAT_EQ(X(2), m_first);
    EXPECT_FLOAT_EQ(X(3), m_first + CHAR_CREATE_DOWNLOAD_STEP);
    Pass(0.6f);
    EXPECT_FLOAT_EQ(CaptionOpacity(), 1.0f);
    EXPECT_FLOAT_EQ(FrameGetOpacity(Icon(3)), 1.0f);
    // New icons start at their place, not sliding.
    EXPECT_FLOAT_EQ(X(3), m_first + CHAR_CREATE_DOWNLOAD_STEP);
}

TEST_F(CharCreateDownloadTest, AnArrivedSlotFadesAndTheOthersSlideOver) {
    Send(CHAR_CREATE_DOWNLOAD_MSG_ADD, 2);
    Send(CHAR_CREATE_DOWNLOAD_MSG_ADD, 3);
    Send(CHAR_CREATE_DOWNLOAD_MSG_ADD, 6);
    Pass(1);
    Send(CHAR_CREATE_DOWNLOAD_MSG_REMOVE, 2);
    EXPECT_FLOAT_EQ(X(3), m_first + CHAR_CREATE_DOWNLOAD_STEP);
    // Half a second is half the slide: icon 3 is midway between 28 and 0, at 14, and icon 6 midway
    // between 56 and 28, at 42. The next 0.6 seconds pass the end of the slide, and the icons must
    // stop at their places.
    Pass(0.5f);
    EXPECT_FLOAT_EQ(X(3), m_first + CHAR_CREATE_DOWNLOAD_STEP / 2);
    EXPECT_FLOAT_EQ(X(6), m_first + CHAR_CREATE_DOWNLOAD_STEP * 1.5f);
    Pass(0.6f);
    EXPECT_FLOAT_EQ(X(3), m_first);
    EXPECT_FLOAT_EQ(X(6), m_first + CHAR_CREATE_DOWNLOAD_STEP);
    // One more content pass, with no time added, comes before the check that the faded icon is
    // gone.
    IFrameContentPass(0);
    EXPECT_FALSE(Icon(2));
    EXPECT_FLOAT_EQ(CaptionOpacity(), 1.0f);
    Send(CHAR_CREATE_DOWNLOAD_MSG_REMOVE, 3);
    Send(CHAR_CREATE_DOWNLOAD_MSG_REMOVE, 6);
    Pass(0.6f);
    EXPECT_FLOAT_EQ(CaptionOpacity(), 0.0f);
}
