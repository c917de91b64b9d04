// The notice in its queue on a clock the test steps: how long texts of each length stay, that
// empty and malformed notices never show, and the notices a server sends, fuzzed through the queue
// until they are gone.
#include "ui/game/gmnotifytext.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "testkit/fuzz.h"
#include "ui/game/gmhudtext_test.h"

namespace {

class GmNotifyTextTest : public GmHudTextTest {
protected:
    uint32_t Add(const wchar_t* coded) { return GmHudTextTest::Add(GmNotifyTextProc, const_cast<wchar_t*>(coded)); }
};

// 1 s and 0.075 s a character to read, 1 s more, at least 4 s.
TEST_F(GmNotifyTextTest, ANoticeStaysItsReadingTimeAndASecondButAtLeastFourSeconds) {
    const struct {
        uint32_t characters;
        float seconds;
    } cases[] = {{1, 4}, {10, 4}, {26, 4}, {40, 5}, {80, 8}};
    for (const auto& c : cases) {
        const uint32_t notice = Add(Literal(std::wstring(c.characters, L'n')));
        ASSERT_TRUE(notice);
        EXPECT_NEAR(ShownFor(notice), c.seconds, 0.15f) << c.characters;
        Step(1.05f);
        Step(0);
        EXPECT_FALSE(Alive(notice)) << c.characters << ": gone after its fade";
    }
}

TEST_F(GmNotifyTextTest, NoticesShowOneAfterAnother) {
    const uint32_t first = Add(Literal(L"first"));
    const uint32_t second = Add(Literal(L"second"));
    EXPECT_TRUE(FrameIsShown(first));
    EXPECT_FALSE(FrameIsShown(second));
    Step(4.05f);
    Step(0);
    EXPECT_TRUE(FrameIsShown(second)) << "the second shows while the first fades";
    EXPECT_NEAR(ShownFor(second), 4, 0.15f);
}

TEST_F(GmNotifyTextTest, EmptyAndMalformedNoticesNeverShow) {
    const wchar_t broken[] = {0x0108, 0x0107, 0};
    for (const wchar_t* text : {static_cast<const wchar_t*>(nullptr), L"", broken}) {
        const uint32_t notice = Add(text);
        Step(0.01f);
        Step(0);
        EXPECT_FALSE(Alive(notice));
    }
    // The queue goes on with the next one.
    const uint32_t notice = Add(Literal(L"next"));
    EXPECT_TRUE(FrameIsShown(notice));
}

TEST_F(GmNotifyTextTest, FuzzOfTheNoticesAServerSends) {
    std::vector<std::string> samples;
    for (const wchar_t* text : {Literal(L"Ten chars!"), TextEncodeArgs(1735, TEXT_PARAM_STR1, L"Challenge", TEXT_PARAM_END),
                                TextEncodeArgs(756, TEXT_PARAM_NUM1, 2, TEXT_PARAM_NUM2, 5, TEXT_PARAM_END)})
        samples.emplace_back(reinterpret_cast<const char*>(text), (std::wcslen(text) + 1) * sizeof(wchar_t));
    TestFuzz(samples, 0x40A7, 200, [this](const uint8_t* data, size_t bytes) {
        std::vector<wchar_t> text(bytes / sizeof(wchar_t) + 1, 0);
        std::memcpy(text.data(), data, bytes / sizeof(wchar_t) * sizeof(wchar_t));
        const uint32_t notice = Add(text.data());
        for (float seconds : {1.0f, 3.0f, 60.0f, 1.1f})
            Step(seconds);
        Step(0);
        EXPECT_FALSE(Alive(notice));
    });
}

}  // namespace
