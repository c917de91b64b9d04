#include "ui/uictlshy.h"

#include <gtest/gtest.h>

#include "engine/frame/frameint.h"
#include "engine/frame/frcontent.h"
#include "engine/frame/frinput.h"

namespace {

// The fade a frame runs: from, to, seconds; all 0 without one.
struct ShyFadeSeen {
    float source;
    float target;
    float seconds;
    bool operator==(const ShyFadeSeen&) const = default;
};

ShyFadeSeen ShyFadeOf(uint32_t frame) {
    const FrameContentPart& content = IFrameGet(frame)->content;
    return {content.fadeSource, content.fadeTarget, content.fadeDuration};
}

void ShyPoint(uint32_t now, uint32_t before) {
    FrameMsgPointed pointed = {now, before};
    IFramePublish(FRAME_MSG_POINTED, &pointed, 0);
}

class UiCtlShyTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_parent = FrameCreate(0, 0, 0, FrameDefProc, nullptr, nullptr);
        m_watched = FrameCreate(m_parent, 0, 2, FrameDefProc, nullptr, nullptr);
        m_inner = FrameCreate(m_watched, 0, 1, FrameDefProc, nullptr, nullptr);
        m_other = FrameCreate(m_parent, 0, 3, FrameDefProc, nullptr, nullptr);
        m_shy = FrameCreate(m_parent, 0, 4, UiCtlTextShyProc, nullptr, nullptr);
    }
    void TearDown() override { FrameDestroy(m_parent); }
    void Watch(uint32_t code) {
        FrameSendMessage(m_shy, UI_CTL_TEXT_SHY_MSG_WATCH, reinterpret_cast<void*>(uintptr_t(code)), nullptr);
    }

    uint32_t m_parent = 0;
    uint32_t m_watched = 0;
    uint32_t m_inner = 0;
    uint32_t m_other = 0;
    uint32_t m_shy = 0;
};

// The text fades away over the watched sibling and back when the mouse leaves it; moving into a
// child of the sibling is staying inside.
TEST_F(UiCtlShyTest, TheTextFadesOverTheWatchedSibling) {
    const ShyFadeSeen away = {1.0f, 0.2f, 0.2f}, back = {0.2f, 1.0f, 0.6f};
    Watch(2);
    ShyPoint(m_watched, m_other);
    EXPECT_EQ(ShyFadeOf(m_shy), away);
    FrameSetOpacity(m_shy, 0.5f);
    ShyPoint(m_inner, m_watched);
    EXPECT_EQ(ShyFadeOf(m_shy), away);
    ShyPoint(m_other, m_inner);
    EXPECT_EQ(ShyFadeOf(m_shy), back);
}

// A watched code that names no sibling never fades the text.
TEST_F(UiCtlShyTest, NoSiblingNoFade) {
    Watch(9);
    ShyPoint(m_watched, m_other);
    ShyPoint(m_other, m_watched);
    EXPECT_EQ(ShyFadeOf(m_shy), (ShyFadeSeen{0, 0, 0}));
    EXPECT_FLOAT_EQ(FrameGetOpacity(m_shy), 1.0f);
}

// The fading panel rests at 70 % before the mouse moves and comes up while the mouse is inside.
TEST_F(UiCtlShyTest, TheFadingPanelRestsAt70Percent) {
    const uint32_t panel = FrameCreate(m_parent, 0, 5, UiCtlFadePanelProc, nullptr, nullptr);
    const uint32_t child = FrameCreate(panel, 0, 1, FrameDefProc, nullptr, nullptr);
    EXPECT_FLOAT_EQ(FrameGetOpacity(panel), 0.7f);
    ShyPoint(child, m_other);
    EXPECT_EQ(ShyFadeOf(panel), (ShyFadeSeen{0.7f, 1.0f, 0.2f}));
    ShyPoint(panel, child);
    EXPECT_EQ(ShyFadeOf(panel), (ShyFadeSeen{0.7f, 1.0f, 0.2f}));
    ShyPoint(m_other, panel);
    EXPECT_EQ(ShyFadeOf(panel), (ShyFadeSeen{1.0f, 0.7f, 0.2f}));
}

}  // namespace
