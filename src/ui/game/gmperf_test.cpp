// The performance display: its line shows on every panel from one timer, which the next panel
// takes over when the first goes, and the graph lives while a panel does.
#include "ui/game/gmperf.h"

#include <gtest/gtest.h>

#include "engine/frame/frameint.h"
#include "engine/frame/frcontent.h"
#include "ui/game/gmhudtext_test.h"

namespace {

class GmPerfTest : public GmHudTextTest {
protected:
    // The line's text needs the language's files up to its id.
    GmPerfTest() { m_files = 100; }
    void SetUp() override {
        GmHudTextTest::SetUp();
        WriteStrings(LANGUAGE_ENGLISH, {{8, L"%str1%"}, {1115, L"%num1% fps %num2% ms %num3% B/s"}});
        // The figures read the frames the device has ended.
        m_device->EndFrame();
    }
    static uint32_t Open() {
        const uint32_t perf = FrameCreate(0, 0, 7, GmPerfProc, nullptr, nullptr);
        FrameSetRect(perf, {10, 10}, {400, 20});
        return perf;
    }
    // Whether the panel draws a line of text.
    static bool ShowsLine(uint32_t perf) {
        TArray<HGrModel> models;
        IFrameContentAppendLayer(IFrameGet(perf), FRAME_CONTENT_LAYER_TEXT, &models);
        return models.Count() > 0;
    }
    // A second of timers, until the texts are decoded and drawn (a few seconds at most).
    bool AwaitLines(std::initializer_list<uint32_t> perfs) {
        Step(1.0f);
        auto all = [&] {
            for (uint32_t perf : perfs) {
                if (!ShowsLine(perf))
                    return false;
            }
            return true;
        };
        for (int i = 0; i < 4000 && !all(); ++i) {
            TextUpdate(32);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            Step(0);
        }
        return all();
    }
};

TEST_F(GmPerfTest, EveryPanelShowsTheLineAndTheNextTakesOverTheTimer) {
    const uint32_t first = Open();
    const uint32_t second = Open();
    EXPECT_TRUE(AwaitLines({first, second}));
    FrameDestroy(first);
    const uint32_t third = Open();
    EXPECT_TRUE(AwaitLines({second, third})) << "the timer went on with the second panel";
    FrameDestroy(second);
    FrameDestroy(third);
    // The last one gone, a new one starts again at once.
    const uint32_t again = Open();
    EXPECT_TRUE(AwaitLines({again}));
    FrameDestroy(again);
}

}  // namespace
