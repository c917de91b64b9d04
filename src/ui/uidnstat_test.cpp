/*
 * Checks the status icon's latency levels and tooltip text by direct calls, and its activity image
 * through a real frame. For the latter the fixture puts a fake file client under the download
 * code, whose answers come from one shared progress record. A test changes that record, publishes
 * a time message with the seconds it wants to pass, and looks at whether the icon's child image is
 * shown. Nothing waits for real time.
 */
#include "ui/uidnstat.h"

#include <gtest/gtest.h>

#include <string>

#include "client/download/dnapi.h"
#include "client/mission/missioncli.h"
#include "engine/frame/frameint.h"
#include "engine/net/filecli/fc.h"
#include "engine/text/text.h"
#include "ui/uigame.h"

namespace {

// The file client as the status icon sees it: connected, with a growing byte count.
FcProgress s_dnStatProgress;

uint32_t DnStatRequest(const uint32_t*, uint32_t, uint32_t) {
    return 1;
}
void DnStatCancel(uint32_t) {}
uint32_t DnStatTaskState(uint32_t) {
    return FC_STATE_CONNECTED;
}
// Hands out whatever the test last put into the shared record, so editing the record is how files
// and bytes arrive.
uint32_t DnStatProgress(FcProgress* progress) {
    *progress = s_dnStatProgress;
    return FC_STATE_CONNECTED;
}
void DnStatSetMode(uint32_t) {}
uint32_t DnStatPoll() {
    return 0;
}
const DownloadFileClient s_dnStatClient = {DnStatRequest, DnStatCancel, DnStatTaskState,
                                           DnStatProgress, DnStatSetMode, DnStatPoll};

class UiDnStatTest : public ::testing::Test {
protected:
    // The fake client goes in before the icon is created, because creation already reads the byte
    // count. The progress is cleared first so that each test starts from nothing received.
    void SetUp() override {
        s_dnStatProgress = {};
        DownloadTestSetFileClient(&s_dnStatClient);
        DownloadEnable(true);
        DownloadSetMode(0);
        UiDnStatSetEnabled(true);
        m_stat = FrameCreate(0, 0, 3, UiDnStatProc, nullptr, L"DnStat");
    }
    // The icon goes first, then the switch ends any tracking still running. The fake client is
    // taken out last, after the download calls that may still use it.
    void TearDown() override {
        FrameDestroy(m_stat);
        UiDnStatSetEnabled(false);
        AllArrived();
        uint32_t bytes = 0;
        DownloadGetBytes(&bytes);
        DownloadCancelAll();
        DownloadTestSetFileClient(nullptr);
    }

    void StartDownload() {
        // A total one above the current index leaves one file outstanding, which keeps the
        // download busy until AllArrived makes the two equal.
        s_dnStatProgress.indexTotal = s_dnStatProgress.downloadIndex + 1;
        const uint32_t ids[] = {4711};
        DownloadRequestFiles(1, ids, 0);
        DownloadUpdate();
        ASSERT_TRUE(DownloadIsBusy());
    }
    void AllArrived() { s_dnStatProgress.downloadIndex = s_dnStatProgress.indexTotal; }
    // Publishes the time message alone, so the quiet time advances by exactly this much.
    void Pass(float seconds) {
        FrameMsgTime time = {seconds, seconds};
        IFramePublish(FRAME_MSG_TIME, &time, 0);
    }
    // Child 0 of the icon is its activity image.
    bool ActivityShown() { return FrameIsShown(FrameGetChild(m_stat, 0)); }

    uint32_t m_stat = 0;
};

// Builds the expected text by hand: a first paragraph with one number, two line breaks, then a
// second. The kilobyte text takes one number, so `b` is ignored for it.
std::wstring Paragraphs(TextId first, uint32_t value, TextId second, uint32_t a, uint32_t b) {
    TArray<wchar_t> text;
    TextEncodeArgsTo(&text, first, TEXT_PARAM_NUM1, value, TEXT_PARAM_END);
    TextAppendTo(&text, 2);
    TextAppendTo(&text, 2);
    if (second == 47336)
        TextAppendArgsTo(&text, second, TEXT_PARAM_NUM1, a, TEXT_PARAM_END);
    else
        TextAppendArgsTo(&text, second, TEXT_PARAM_NUM1, a, TEXT_PARAM_NUM2, b, TEXT_PARAM_END);
    return text.Ptr();
}

}  // namespace

TEST(UiDnStatLatency, LevelsByTheLastSample) {
    // Both sides of each limit, with averages that would give another level if they were used; the
    // last row has a zero sample but an average, which counts as a sample.
    const struct {
        uint32_t last;
        uint32_t average;
        uint32_t level;
    } cases[] = {{0, 0, UI_DNSTAT_LEVEL_NONE}, {249, 249, 0}, {250, 100, 1}, {749, 900, 1}, {750, 10, 2}, {0, 800, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(UiDnStatLatencyLevel(c.last, c.average), c.level) << c.last << " " << c.average;
}

TEST(UiDnStatTooltip, ShowsKilobytesBelowAThousandElseMegabytesWithOneDecimal) {
    // 1023999 bytes are 999 whole kilobytes and 1024000 are exactly 1000, where megabytes take
    // over. 1023 bytes still get a paragraph, with 0 kilobytes.
    const struct {
        uint32_t bytes;
        TextId text;
        uint32_t first;
        uint32_t second;
    } cases[] = {{1023999, 47336, 999, 0}, {1024000, 47337, 1, 0}, {1536000, 47337, 1, 5}, {1024, 47336, 1, 0}, {1023, 47336, 0, 0}};
    for (const auto& c : cases) {
        std::wstring shown = UiDnStatTooltipText(60, 0, 0, nullptr, c.bytes);
        EXPECT_EQ(shown, Paragraphs(47357, 60, c.text, c.first, c.second)) << c.bytes;
    }
    std::wstring latency = UiDnStatTooltipText(30, 120, 90, nullptr, 0);
    EXPECT_EQ(latency, Paragraphs(47357, 30, 47339, 120, 90));
    // With no latency, server or bytes, the frame rate stands alone without trailing line breaks.
    std::wstring bare = UiDnStatTooltipText(30, 0, 0, nullptr, 0);
    EXPECT_EQ(bare, std::wstring(TextEncodeArgs(47357, TEXT_PARAM_NUM1, 30, TEXT_PARAM_END)));
    // The game server's address, when known, between the latency and the download.
    TArray<wchar_t> server;
    TextEncodeArgsTo(&server, 47357, TEXT_PARAM_NUM1, 30, TEXT_PARAM_END);
    TextAppendTo(&server, 2);
    TextAppendTo(&server, 2);
    TextAppendArgsTo(&server, 47338, TEXT_PARAM_STR1, L"10.0.0.2:6112", TEXT_PARAM_END);
    TextAppendTo(&server, 2);
    TextAppendTo(&server, 2);
    TextAppendArgsTo(&server, 47336, TEXT_PARAM_NUM1, 1, TEXT_PARAM_END);
    EXPECT_EQ(std::wstring(UiDnStatTooltipText(30, 0, 0, L"10.0.0.2:6112", 1024)), std::wstring(server.Ptr()));
}

TEST_F(UiDnStatTest, TheActivityImageStaysThreeSecondsAfterTheLastProgress) {
    Pass(0.1f);
    EXPECT_FALSE(ActivityShown());
    StartDownload();
    Pass(0.1f);
    EXPECT_TRUE(ActivityShown());
    Pass(2.0f);
    AllArrived();
    // The new byte count is seen in the next pass and restarts the quiet time there, although the
    // file is no longer outstanding.
    s_dnStatProgress.totalReceived = 5000;
    Pass(0.1f);
    EXPECT_TRUE(ActivityShown());
    ASSERT_FALSE(DownloadIsBusy());
    // 2.0 and 0.9 make 2.9 quiet seconds, inside the limit; the 0.2 that follows makes 3.1 and
    // hides the image.
    Pass(2.0f);
    Pass(0.9f);
    EXPECT_TRUE(ActivityShown());
    Pass(0.2f);
    EXPECT_FALSE(ActivityShown());
}

TEST_F(UiDnStatTest, SwitchingTheIndicatorOffHidesTheActivityAtTheNextTime) {
    StartDownload();
    Pass(0.1f);
    ASSERT_TRUE(ActivityShown());
    UiDnStatSetEnabled(false);
    // The switch itself does not touch the image, so it is still shown until the next time
    // message.
    EXPECT_TRUE(ActivityShown());
    Pass(0.1f);
    EXPECT_FALSE(ActivityShown());
    // The download is still outstanding, so the next pass finds it busy and starts tracking again.
    UiDnStatSetEnabled(true);
    Pass(0.1f);
    EXPECT_TRUE(ActivityShown());
}

// The game frame is needed because the test sends it only broadcasts and does not call the switch
// itself. The download stays outstanding throughout, so the image's going and coming back show the
// effect of the two messages.
TEST_F(UiDnStatTest, TheIndicatorRestsWhileAMapLoads) {
    uint32_t game = FrameCreate(0, 0, 2, UiGameProc, nullptr, L"Game");
    StartDownload();
    Pass(0.1f);
    ASSERT_TRUE(ActivityShown());
    MissionTravelStart start = {7, 0, 0};
    FrameBroadcast(UI_MSG_MAP_TRAVEL_START, &start, 0);
    Pass(0.1f);
    EXPECT_FALSE(ActivityShown());
    FrameBroadcast(UI_MSG_AGENT_INIT_REPORTING, nullptr, 0);
    Pass(0.1f);
    EXPECT_TRUE(ActivityShown());
    FrameDestroy(game);
}
