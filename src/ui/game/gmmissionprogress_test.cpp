// The mission progress panel: its items as the server adds and removes bars, the fill they show,
// the bars that ease toward their fraction on one map (and keep their look once removed), the
// shapes of the panel, and the bar records a server sends, fuzzed through the panel.
#include "ui/game/gmmissionprogress.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "client/mission/missioncli.h"
#include "client/mission/missioncliint.h"
#include "client/mission/missionprogress.h"
#include "engine/const/constmission.h"
#include "engine/controls/ctlprogress.h"
#include "engine/controls/ctltext.h"
#include "engine/frame/frameint.h"
#include "engine/frame/frtimer.h"
#include "engine/text/text.h"
#include "testkit/fuzz.h"
#include "ui/game/gmcam_test.h"

namespace {

const uint32_t PROGRESS_ADD = 0x19F;
const uint32_t PROGRESS_REMOVE = 0x1A0;
const uint32_t PROGRESS_VALUES = 0x1A1;
const uint32_t PROGRESS_CAPTIONS = 0x1A2;
const uint32_t PROGRESS_CAPTION_CHARS = 122;

// The records of the game server's progress messages, as the mission client receives them.
struct ProgressAddRecord {
    uint32_t msgId, id;
    wchar_t captions[2][PROGRESS_CAPTION_CHARS];
    uint32_t value, rate, level, word1, word2;
};
struct ProgressValuesRecord {
    uint32_t msgId, id, value, rate, level, word1, word2;
};
struct ProgressCaptionsRecord {
    uint32_t msgId, id;
    wchar_t captions[2][PROGRESS_CAPTION_CHARS];
};

uint32_t Bits(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

class GmMissionProgressTest : public GmCamTest {
protected:
    void SetUp() override {
        GmCamTest::SetUp();
        MapId(1);
        m_panel = FrameCreate(0, 0, 84, GmMissionProgressProc, nullptr, nullptr);
        Place(Vec2{10, 10}, Vec2{300, 100});
    }
    void TearDown() override {
        FrameDestroy(m_panel);
        IMissionCliProgressClear(IMissionCliGetContext());
        MapId(MISSIONS);
        GmCamTest::TearDown();
    }
    static void MapId(uint32_t map) { IMissionCliGetContext()->mapId = map; }
    void Place(Vec2 position, Vec2 size) {
        FrameSetRect(m_panel, position, size);
        IFrameLayoutPass();
    }
    static void Add(uint32_t id, float level, const wchar_t* caption = TextEncode(900), float rate = 0) {
        ProgressAddRecord record = {PROGRESS_ADD, id, {}, 0, Bits(rate), Bits(level), 0xFF00FF00, 0xFF0000FF};
        if (caption)
            std::wcsncpy(record.captions[0], caption, PROGRESS_CAPTION_CHARS - 1);
        MissionCliOnProgressAdd(&record, nullptr);
        IFrameLayoutPass();
    }
    static void Values(uint32_t id, float level) {
        ProgressValuesRecord record = {PROGRESS_VALUES, id, 0, 0, Bits(level), 0, 0};
        MissionCliOnProgressValues(&record, nullptr);
    }
    static void Remove(uint32_t id) {
        ProgressValuesRecord record = {PROGRESS_REMOVE, id, 0, 0, 0, 0, 0};
        MissionCliOnProgressRemove(&record, nullptr);
    }
    // A time step as the frame loop makes it: the ids of the frames destroyed since the last step
    // (the items whose fade ended) go back first.
    static void Time(float seconds) {
        IFrameReleaseParkedIds();
        FrameMsgTime time = {seconds, seconds};
        IFramePublish(FRAME_MSG_TIME, &time, 0);
    }
    uint32_t Item(uint32_t id) const { return FrameGetChild(m_panel, id); }
    uint32_t Control(uint32_t id) const {
        return FrameGetChild(FrameGetChild(Item(id), MISSION_PROGRESS_ITEM_BAR), MISSION_PROGRESS_BAR_CONTROL);
    }
    // The fill shown, as a fraction.
    float Shown(uint32_t id) const {
        uint32_t current = 0;
        FrameSendMessage(Control(id), CTLPROGRESS_MSG_GET_CURRENT, nullptr, &current);
        return float(current) / MISSION_PROGRESS_RANGE;
    }

    uint32_t m_panel = 0;
};

}  // namespace

TEST_F(GmMissionProgressTest, EachBarTheServerAddsShowsItsFractionAndCaption) {
    Add(3, 0.25f);
    Add(5, 0.75f);
    ASSERT_NE(Item(3), 0u);
    ASSERT_NE(Item(5), 0u);
    EXPECT_FLOAT_EQ(Shown(3), 0.25f);
    EXPECT_FLOAT_EQ(Shown(5), 0.75f);
    uint32_t maximum = 0;
    FrameSendMessage(Control(3), CTLPROGRESS_MSG_GET_MAX, nullptr, &maximum);
    EXPECT_EQ(maximum, MISSION_PROGRESS_RANGE);
    Values(3, 0.5f);
    EXPECT_FLOAT_EQ(Shown(3), 0.5f) << "off the easing map a change shows at once";
    TArray<wchar_t> caption;
    CtlTextGetCodedText(FrameGetChild(Item(3), MISSION_PROGRESS_ITEM_TEXT), &caption);
    EXPECT_EQ(std::wstring(caption.Ptr()), std::wstring(TextEncode(900)));
}

// A server may add a bar without a caption, or with one that is no coded text: it shows none.
TEST_F(GmMissionProgressTest, ABarWithoutAValidCaptionShowsItsFillAlone) {
    const wchar_t* captions[] = {nullptr, L"\x108\x101", L"plain"};
    for (uint32_t id = 0; id < 3; ++id) {
        Add(id, 0.5f, captions[id]);
        ASSERT_NE(Item(id), 0u) << id;
        EXPECT_FLOAT_EQ(Shown(id), 0.5f) << id;
        TArray<wchar_t> caption;
        CtlTextGetCodedText(FrameGetChild(Item(id), MISSION_PROGRESS_ITEM_TEXT), &caption);
        EXPECT_TRUE(caption.Count() <= 1) << id;
    }
}

// The tooltip follows the server's second caption, and goes when new captions come without one.
TEST_F(GmMissionProgressTest, TheTooltipFollowsTheSecondCaption) {
    Add(2, 0.5f);
    EXPECT_FALSE(FrameHasTooltip(Item(2)));
    const struct {
        const wchar_t* tooltip;
        bool shown;
    } cases[] = {{TextEncode(901), true}, {nullptr, false}, {L"plain", false}, {TextEncode(902), true}};
    for (const auto& c : cases) {
        ProgressCaptionsRecord record = {PROGRESS_CAPTIONS, 2, {}};
        std::wcsncpy(record.captions[0], TextEncode(900), PROGRESS_CAPTION_CHARS - 1);
        if (c.tooltip)
            std::wcsncpy(record.captions[1], c.tooltip, PROGRESS_CAPTION_CHARS - 1);
        MissionCliOnProgressCaptions(&record, nullptr);
        EXPECT_EQ(FrameHasTooltip(Item(2)), c.shown) << (c.tooltip ? "with a tooltip text" : "without");
    }
}

// On the easing map a jump of the fraction is followed by a spring, not at once.
TEST_F(GmMissionProgressTest, OnTheEasingMapTheBarReachesANewFractionInAboutASecond) {
    MapId(MISSION_PROGRESS_SMOOTH_MAP);
    Add(1, 0.2f);
    for (int step = 0; step < 40; ++step)
        Time(0.05f);
    EXPECT_NEAR(Shown(1), 0.2f, 0.01f);
    Values(1, 0.8f);
    Time(0.05f);
    EXPECT_LT(Shown(1), 0.4f) << "no jump";
    for (int step = 1; step < 20; ++step)
        Time(0.05f);
    EXPECT_NEAR(Shown(1), 0.8f, 0.07f) << "after one second";
    for (int step = 0; step < 20; ++step)
        Time(0.05f);
    EXPECT_NEAR(Shown(1), 0.8f, 0.01f);
}

// The bar fades out after the server removed it, its entry already gone: it keeps its last look.
TEST_F(GmMissionProgressTest, ARemovedBarKeepsItsLastLookWhileItFades) {
    MapId(MISSION_PROGRESS_SMOOTH_MAP);
    Add(4, 0.6f);
    for (int step = 0; step < 10; ++step)
        Time(0.05f);
    const float shown = Shown(4);
    Remove(4);
    ASSERT_NE(Item(4), 0u) << "still fading";
    for (int step = 0; step < 4; ++step)
        Time(0.05f);
    if (Item(4)) {
        EXPECT_FLOAT_EQ(Shown(4), shown);
    }
}

TEST_F(GmMissionProgressTest, AWidePanelStacksHorizontalBarsATallOneStandsThemUpright) {
    Add(0, 0.5f);
    Add(1, 0.5f);
    const struct {
        Vec2 size;
        bool upright;
    } cases[] = {{{300, 100}, false}, {{100, 300}, true}};
    for (const auto& c : cases) {
        Place(Vec2{10, 10}, c.size);
        Vec2 first, second, firstSize;
        FrameGetRects(Item(0), &first, &firstSize, nullptr, nullptr);
        FrameGetRects(Item(1), &second, nullptr, nullptr, nullptr);
        EXPECT_EQ(FrameIsShown(FrameGetChild(Item(0), MISSION_PROGRESS_ITEM_TEXT)), !c.upright);
        if (c.upright) {
            EXPECT_FLOAT_EQ(firstSize.x, 16) << "as thick as the bar";
            EXPECT_FLOAT_EQ(second.x, first.x + firstSize.x + 2);
        } else {
            EXPECT_FLOAT_EQ(second.y, first.y + firstSize.y + 3) << "low on the screen they grow upward";
        }
    }
}

// Bars a server adds, changes and removes in any order, with any values, on either map.
TEST_F(GmMissionProgressTest, FuzzedBarRecordsMakeAWorkingPanel) {
    ProgressAddRecord add = {PROGRESS_ADD, 1, {}, 2, Bits(0.1f), Bits(0.5f), 1, 2};
    std::wcscpy(add.captions[0], TextEncode(900));
    std::wcscpy(add.captions[1], TextEncode(901));
    std::string sample(reinterpret_cast<const char*>(&add), sizeof(add));
    TestFuzz({sample}, 167, 200, [&](const uint8_t* data, size_t bytes) {
        ProgressAddRecord record = {};
        std::memcpy(&record, data, std::min(bytes, sizeof(record)));
        record.captions[0][PROGRESS_CAPTION_CHARS - 1] = 0;
        record.captions[1][PROGRESS_CAPTION_CHARS - 1] = 0;
        MapId(record.word1 & 1 ? MISSION_PROGRESS_SMOOTH_MAP : 1);
        switch (record.msgId % 3) {
        case 0:
            record.msgId = PROGRESS_ADD;
            MissionCliOnProgressAdd(&record, nullptr);
            break;
        case 1:
            Values(record.id, 0);
            Values(record.id, (record.level & 0xFF) / 100.0f);
            break;
        default:
            Remove(record.id);
            break;
        }
        IFrameLayoutPass();
        Time(0.1f);
        // The frame ends as the program's does, which lets go of the texts it encoded; and the
        // fixture's log lines, kept for the tests that read them, go with the case that wrote them.
        TextFlushTempBuffers();
        s_logged.clear();
    });
}
