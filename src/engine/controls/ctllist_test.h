// For the list and drop-list tests only: a fixture whose coded texts are decoded for real from a
// string file of our own, a text that stays pending, and the drawing pass.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "engine/controls/ctl_test.h"
#include "engine/frame/fr_test.h"
#include "engine/frame/frcontent.h"
#include "engine/lang/lang.h"
#include "engine/text/text.h"
#include "strfile/strfile.h"

// String 1 of the first file shows its literal parameter; the third file is never there and never
// downloaded, so string 40 stays pending.
const uint32_t CTL_LIST_TEST_STRINGS_FILE = 0x7210;
const uint32_t CTL_LIST_TEST_MISSING_FILE = 0x7211;
const uint32_t CTL_LIST_TEST_PER_FILE = 16;
const uint32_t CTL_LIST_TEST_PENDING_ID = 40;

class CtlListTextTest : public CtlTest {
protected:
    static void SetUpTestSuite() {
        FrameTestRegisterFonts();
        GrTestPutArchiveFile(CTL_LIST_TEST_STRINGS_FILE, StrFileBuild({{1, L"%str1%"}}, 0, CTL_LIST_TEST_PER_FILE, {}));
    }
    void SetUp() override {
        CtlTest::SetUp();
        m_clock = std::make_unique<CGrTestClock>();
        m_parent = Create();
        FrameSetRect(m_parent, Vec2{0, 0}, Vec2{500, 400});
        TextSetDownloadFunc([](uint32_t) {}, CTL_LIST_TEST_PER_FILE);
        wchar_t name[FILE_ID_NAME_CHARS];
        wchar_t missing[FILE_ID_NAME_CHARS];
        FileMakeIdName(CTL_LIST_TEST_STRINGS_FILE, name);
        FileMakeIdName(CTL_LIST_TEST_MISSING_FILE, missing);
        const wchar_t* names[] = {name, name, missing};
        TextSetLanguageFiles(LANGUAGE_ENGLISH, 3, names);
        TextSetLanguage(LANGUAGE_ENGLISH);
    }
    void TearDown() override {
        CtlTest::TearDown();
        m_clock.reset();
    }
    // The coded text that decodes to `text`.
    static std::wstring Coded(const wchar_t* text) { return TextEncodeArgs(1, TEXT_PARAM_STR1, text, TEXT_PARAM_END); }
    // Lets the text system work until `done` answers true (a bounded wait).
    template <typename Done>
    void AwaitTexts(Done done) {
        for (int i = 0; i < 2000 && !done(); ++i) {
            TextUpdate(32);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    void Draw() {
        IFrameLayoutPass();
        IFrameContentPass(0.016f);
        m_device.EndFrame();
    }
    void Send(uint32_t id, uint32_t msgId, const void* data) {
        IFrameSend(IFrameGet(id), msgId, const_cast<void*>(data), nullptr);
    }
    std::string Told() {
        std::string told = m_told;
        m_told.clear();
        return told;
    }
    TArray<HGrModel> Layer(uint32_t id, uint32_t layer) {
        TArray<HGrModel> models;
        IFrameContentAppendLayer(IFrameGet(id), layer, &models);
        return models;
    }

    std::unique_ptr<CGrTestClock> m_clock;  // the interactive context, whose text context decodes
    CFrameTestDevice m_device;
    uint32_t m_parent = 0;
    std::string m_told;
};
