// For the tests of the in-game view's short-lived text panels (hints, notices, the performance
// line): English texts, a device for the fades, a queue frame, and a clock the test steps.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "base/rtl/time.h"
#include "engine/frame/fr_test.h"
#include "engine/frame/frameint.h"
#include "engine/frame/frcontent.h"
#include "engine/text/text.h"
#include "engine/text/text_test.h"
#include "ui/uiframequeue.h"

class GmHudTextTest : public CTextTest {
protected:
    static void SetUpTestSuite() { FrameTestRegisterFonts(); }
    void SetUp() override {
        CTextTest::SetUp();
        m_device.emplace();
        TimeSetContextTime(TIME_FILE_TIME_2001, 5000);
        InstallLanguage(LANGUAGE_ENGLISH);
        TextSetLanguage(LANGUAGE_ENGLISH);
        WriteStrings(LANGUAGE_ENGLISH, {{8, L"%str1%"}});
        IFrameUiScaleUpdate(1024, 768);
        IFrameRootCreate();
        m_queue = FrameCreate(0, 0, 96, UiFrameQueueProc, const_cast<uint32_t*>(&m_priority), nullptr);
        FrameSetRect(m_queue, {100, 100}, {600, 200});
    }
    void TearDown() override {
        FrameDestroy(m_queue);
        IFrameRootDestroy();
        IFrameReleaseParkedIds();
        m_device.reset();
        CTextTest::TearDown();
    }
    // Queues an item of `proc` made with `param`; when the queue shows it, waits until its text is
    // decoded and it begins to fade in (a few seconds at most).
    uint32_t Add(FrameProc proc, void* param) {
        UiPlacementItem item = {0, 0, proc, param};
        uint32_t frame = 0;
        FrameSendMessage(m_queue, UI_FRAME_QUEUE_MSG_ADD, &item, &frame);
        for (int i = 0; i < 4000 && Alive(frame) && FrameIsShown(frame) && FrameGetOpacity(frame) == 0; ++i) {
            TextUpdate(32);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            IFrameContentPass(0.0001f);
        }
        Step(0);
        return frame;
    }
    static const wchar_t* Literal(const std::wstring& text) {
        return TextEncodeArgs(8, TEXT_PARAM_STR1, text.c_str(), TEXT_PARAM_END);
    }
    // `seconds` of timers, then a frame's fades and layout.
    void Step(float seconds) {
        IFrameTimersTick(seconds);
        IFrameLayoutPass();
        IFrameContentPass(seconds);
        m_device->EndFrame();
    }
    static bool Alive(uint32_t frame) { return FrameIsValid(frame); }
    // Seconds from its fade in until it starts to fade out, in steps of a tenth.
    float ShownFor(uint32_t frame) {
        Step(1.0f);
        float seconds = 1.0f;
        while (Alive(frame) && FrameGetOpacity(frame) >= 1 && seconds < 60) {
            Step(0.1f);
            seconds += 0.1f;
        }
        return seconds;
    }

    std::optional<CFrameTestDevice> m_device;
    const uint32_t m_priority = 0;
    uint32_t m_queue = 0;
};
