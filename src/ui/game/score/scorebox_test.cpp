// The score boxes through the mission client's receive entries: boxes made, updated and removed
// with their scores, what a record's icon, label, text and flags show, the label's flash, the
// clock of a timed score, an icon without team colour, the server's ids without a slot, and where
// the container puts its boxes; and a seeded fuzz of the server's records.
#include "ui/game/score/scorebox.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "base/rtl/handle.h"
#include "base/rtl/time.h"
#include "client/mission/missionmsg.h"
#include "client/mission/missionscore.h"
#include "engine/const/consttime.h"
#include "engine/controls/ctltext.h"
#include "engine/frame/frameint.h"
#include "engine/frame/frcache.h"
#include "engine/frame/frtimer.h"
#include "engine/gr/grdevice.h"
#include "engine/text/text.h"
#include "testkit/fuzz.h"
#include "testkit/logcapture.h"
#include "ui/game/gmitem_test.h"
#include "ui/uictltip.h"

namespace {

const uint32_t SCORE_SET = 0x1A5;
const uint32_t SCORE_REMOVE = 0x1A6;
const uint32_t SCORE_MSG_TEXT_WORDS = 61;
const uint32_t FLAG_TIMED = 0x2;
const uint32_t FLAG_TIP = 0x4;
const uint32_t ICON_NONE = 18;

struct ScoreWords {
    uint32_t flags = 0;
    uint32_t limit = 0;
    const wchar_t* text = nullptr;
    const wchar_t* label = nullptr;
    uint32_t icon = ICON_NONE;
    uint32_t iconColor = 1;
};

// The record holds a text as 16-bit characters, two to a word.
void AppendText(std::vector<uint32_t>* words, const wchar_t* text) {
    const size_t start = words->size();
    words->resize(start + SCORE_MSG_TEXT_WORDS);
    auto* chars = reinterpret_cast<uint16_t*>(words->data() + start);
    for (uint32_t i = 0; text && text[i] && i + 1 < SCORE_MSG_TEXT_WORDS * 2; ++i)
        chars[i] = uint16_t(text[i]);
}

class ScoreBoxTest : public GmItemWindowTest {
protected:
    void SetUp() override {
        GmItemWindowTest::SetUp();
        TimeSetContextTime(1, 1000);
        m_container = FrameCreate(0, 0, 0, ScoreBoxProc, nullptr, nullptr);
        Place(Vec2{279, 500}, Vec2{466, 208});
    }
    void TearDown() override {
        FrameDestroy(m_container);
        TextFlushTempBuffers();
        GmItemWindowTest::TearDown();
    }
    void Place(Vec2 position, Vec2 size) const {
        FrameSetRect(m_container, position, size);
        IFrameLayoutPass();
        IFrameLayoutPass();
    }
    static void Score(uint32_t id, const ScoreWords& score) {
        std::vector<uint32_t> words = {SCORE_SET, id, score.flags, score.limit};
        AppendText(&words, score.text);
        words.push_back(0xFFFFFFFF);
        AppendText(&words, score.label);
        words.insert(words.end(), {0xFFFFEE00, score.icon, score.iconColor});
        GmItemTestReceive(MissionMsgGetTables(), words);
        IFrameLayoutPass();
    }
    static void Remove(uint32_t id) {
        GmItemTestReceive(MissionMsgGetTables(), {SCORE_REMOVE, id});
        IFrameLayoutPass();
    }
    uint32_t Box(uint32_t id) const { return FrameGetChild(m_container, id); }
    uint32_t Piece(uint32_t id, uint32_t code) const { return FrameGetChild(Box(id), code); }
    static std::wstring Coded(uint32_t text) {
        TArray<wchar_t> coded;
        CtlTextGetCodedText(text, &coded);
        return coded.Count() ? std::wstring(coded.Ptr()) : std::wstring();
    }
    static void Tick(uint32_t box) {
        FrameMsgTimer timer = {0, 0.5f};
        IFrameSend(IFrameGet(box), FRAME_MSG_TIMER, &timer, nullptr);
    }
    static Vec2 Position(uint32_t frame) {
        Vec2 position = {0, 0};
        FrameGetRects(frame, &position, nullptr, nullptr, nullptr);
        return position;
    }

    uint32_t m_container = 0;
};

}  // namespace

// A box lives from its score's first update to its removal and shows what each record holds.
TEST_F(ScoreBoxTest, BoxesFollowTheScoresAndShowTheirRecords) {
    const std::wstring text = TextEncode(900);
    const std::wstring label = TextEncode(901);
    Score(0, {0, 0, text.c_str(), label.c_str(), 3, 2});
    ASSERT_NE(Box(0), 0u);
    EXPECT_EQ(Coded(Piece(0, SCORE_BOX_TEXT)), text);
    EXPECT_EQ(Coded(Piece(0, SCORE_BOX_LABEL)), label);
    EXPECT_NE(Piece(0, SCORE_BOX_ICON), 0u);
    EXPECT_EQ(Piece(0, SCORE_BOX_TIMER), 0u);
    uint32_t color = 0;
    CtlTextGetColor(Piece(0, SCORE_BOX_TEXT), &color);
    EXPECT_EQ(color, 0xFFFFFFFFu);
    CtlTextGetColor(Piece(0, SCORE_BOX_LABEL), &color);
    EXPECT_EQ(color, 0xFFFFEE00u);

    const uint32_t box = Box(0);
    Score(0, {0, 0, nullptr, label.c_str(), 12, 2});
    EXPECT_EQ(Box(0), box) << "an update keeps the box";
    EXPECT_EQ(Piece(0, SCORE_BOX_TEXT), 0u);
    EXPECT_EQ(Piece(0, SCORE_BOX_ICON), 0u) << "image 12 is no score icon";
    const wchar_t malformed[] = {0x0108, 0x0107, 0};  // a literal without its end
    Score(0, {0, 0, malformed, nullptr, 17, 2});
    EXPECT_EQ(Piece(0, SCORE_BOX_TEXT), 0u) << "a malformed coded text";
    EXPECT_EQ(Piece(0, SCORE_BOX_LABEL), 0u);
    EXPECT_NE(Piece(0, SCORE_BOX_ICON), 0u);
    Remove(0);
    EXPECT_EQ(Box(0), 0u);
}

// The server's ids beyond the container's slots are logged and make no box.
TEST_F(ScoreBoxTest, ScoresWithoutASlotAreIgnored) {
    CTestLogCapture log;
    for (uint32_t id : {SCORE_BOX_SLOTS, 255u}) {
        Score(id, {0, 0, TextEncode(900)});
        EXPECT_EQ(Box(id), 0u);
        Remove(id);
    }
    EXPECT_EQ(log.Count(L"ScoreBox: score 6 has no box slot, ignored"), 1u);
    EXPECT_EQ(log.Count(L"ScoreBox: score 255 has no box slot, ignored"), 1u);
}

// Team colour 0 is no colour: the icon keeps the art's colours instead of asking for a tint.
TEST_F(ScoreBoxTest, AnIconWithoutTeamColourIsShownUntinted) {
    for (uint32_t icon : {0u, 10u, 14u, 16u}) {
        Score(1, {0, 0, nullptr, nullptr, icon, 0});
        EXPECT_NE(Piece(1, SCORE_BOX_ICON), 0u) << icon;
    }
}

// The flash marks a label that changed on an update; the first record and an unchanged label
// do not flash.
TEST_F(ScoreBoxTest, AChangedLabelFlashes) {
    const std::wstring label = TextEncode(901);
    const std::wstring other = TextEncode(902);
    Score(2, {0, 0, nullptr, label.c_str()});
    EXPECT_EQ(Piece(2, SCORE_BOX_EFFECT), 0u) << "made without a flash";
    Score(2, {0, 0, TextEncode(900), label.c_str()});
    EXPECT_EQ(Piece(2, SCORE_BOX_EFFECT), 0u) << "the label is the same";
    Score(2, {0, 0, nullptr, other.c_str()});
    EXPECT_NE(Piece(2, SCORE_BOX_EFFECT), 0u);
}

// A timed score's clock reads the mission client; past its limit it shows 0 and goes on ticking.
TEST_F(ScoreBoxTest, ATimedScoresClockStopsAtZero) {
    Score(3, {FLAG_TIMED, 3000});
    const uint32_t clock = Piece(3, SCORE_BOX_TIMER);
    ASSERT_NE(clock, 0u);
    EXPECT_EQ(Coded(clock), std::wstring(ConstTimeGetDurationText(3)));
    TimeAdvance(1200);
    Tick(Box(3));
    EXPECT_EQ(Coded(clock), std::wstring(ConstTimeGetDurationText(1)));
    for (int i = 0; i < 3; ++i) {
        TimeAdvance(5000);
        Tick(Box(3));
        EXPECT_EQ(Coded(clock), std::wstring(ConstTimeGetDurationText(0)));
    }
    Score(3, {0, 0, TextEncode(900)});
    EXPECT_EQ(Piece(3, SCORE_BOX_TIMER), 0u);
}

// The tooltip look comes and goes with flag bit 2.
TEST_F(ScoreBoxTest, TheTooltipLookFollowsTheRecord) {
    Score(4, {FLAG_TIP, 0, TextEncode(900)});
    EXPECT_TRUE(FrameHasClass(Box(4), UiCtlTipProc));
    Score(4, {0, 0, TextEncode(900)});
    EXPECT_FALSE(FrameHasClass(Box(4), UiCtlTipProc));
}

// In the lower half of the screen the first row runs along the container's bottom edge, 1, 0, 2
// from the left, and 3 stands centred in the row above; in the upper half the rows swap.
TEST_F(ScoreBoxTest, BoxesLineTheEdgeNearestTheScreensEdge) {
    for (uint32_t id = 0; id < 4; ++id)
        Score(id, {0, 0, nullptr, nullptr, 0, 1});
    const struct {
        float y;
        float firstRowTop;
        float backRowTop;
    } CASES[] = {{20, 100, 208}, {540, 208, 100}};
    for (const auto& c : CASES) {
        Place(Vec2{279, c.y}, Vec2{466, 208});
        Vec2 size = {0, 0};
        FrameGetRects(Box(0), nullptr, &size, nullptr, nullptr);
        ASSERT_EQ(size.x, 150) << c.y;
        EXPECT_EQ(size.y, SCORE_BOX_ICON_SIDE) << c.y;
        const float firstRowY = c.firstRowTop - size.y;
        EXPECT_EQ(Position(Box(1)).x, 466 / 2 - 233) << c.y;
        EXPECT_EQ(Position(Box(0)).x, 466 / 2 - 75) << c.y;
        EXPECT_EQ(Position(Box(2)).x, 466 / 2 + 83) << c.y;
        EXPECT_EQ(Position(Box(3)).x, 466 / 2 - 75) << c.y;
        for (uint32_t id : {1u, 0u, 2u})
            EXPECT_EQ(Position(Box(id)).y, firstRowY) << c.y << " id " << id;
        EXPECT_EQ(Position(Box(3)).y, c.backRowTop - size.y) << c.y;
    }
}

// A container narrower than tall stands its boxes in a column at its left, unless it lies in
// the right half of the screen; its preferred size follows the space's shape.
TEST_F(ScoreBoxTest, ANarrowContainerStandsItsBoxesInAColumn) {
    Vec2 preferred = {0, 0};
    FrameMeasure(&preferred, m_container, Vec2{300, 700});
    EXPECT_EQ(preferred.x, 308);
    EXPECT_EQ(preferred.y, 316);
    FrameMeasure(&preferred, m_container, Vec2{700, 300});
    EXPECT_EQ(preferred.x, 466);
    EXPECT_EQ(preferred.y, 208);
    Score(1, {0, 0, nullptr, nullptr, 0, 1});
    Score(3, {0, 0, nullptr, nullptr, 0, 1});
    const struct {
        float x;
        float firstColumn;
        float backColumn;
    } CASES[] = {{10, 0, 158}, {700, 308 - 150, 308 - 308}};
    for (const auto& c : CASES) {
        Place(Vec2{c.x, 200}, Vec2{308, 316});
        EXPECT_EQ(Position(Box(1)).x, c.firstColumn) << c.x;
        EXPECT_EQ(Position(Box(3)).x, c.backColumn) << c.x;
        EXPECT_EQ(Position(Box(1)).y, 316 - (316 / 2.0f - 158) - SCORE_BOX_ICON_SIDE) << c.x;
    }
}

// Mutated score records and removals from the server, each followed by the boxes' clock, a layout
// in a container of changing shape and a drawing: nothing crashes, hangs or asserts.
TEST_F(ScoreBoxTest, FuzzedScoreRecordsRunSafely) {
    std::vector<uint32_t> set = {SCORE_SET, 2, FLAG_TIMED | FLAG_TIP, 90};
    AppendText(&set, TextEncodeArgs(8, TEXT_PARAM_STR1, L"Relics", TEXT_PARAM_END));
    set.push_back(0xFFFFFFFF);
    AppendText(&set, TextEncodeArgs(8, TEXT_PARAM_STR1, L"Red", TEXT_PARAM_END));
    set.insert(set.end(), {0xFFFFEE00, 3, 2});
    const std::string samples[] = {std::string(reinterpret_cast<const char*>(set.data()), set.size() * 4),
                                   TestFuzzWords({SCORE_REMOVE, 2})};
    // The record's two texts end within their fields, as the wire's reader ends them.
    const size_t TEXT_ENDS[] = {4 + SCORE_MSG_TEXT_WORDS - 1, 4 + 2 * SCORE_MSG_TEXT_WORDS};
    // The boxes draw on a device of their own, as the view's do.
    const HGrDevice device = GrDeviceCreate(0, 0, nullptr);
    ASSERT_TRUE(device);
    TestFuzz({samples[0], samples[1]}, 0x5C0E, 60, [&](const uint8_t* bytes, size_t size) {
        std::vector<uint32_t> words(std::max(set.size(), size / 4 + 1), 0);
        std::memcpy(words.data(), bytes, size);
        const MsgRecvDef* entry = GmItemTestFindEntry(MissionMsgGetTables(), words[0] & 1 ? SCORE_REMOVE : SCORE_SET);
        words[0] = entry->fields[0];
        for (size_t field = 1, slot = 1; field < entry->count && slot < words.size(); ++field) {
            if (entry->fields[field] == MSG_U8)
                words[slot] &= 0xFF;
            slot += entry->fields[field] == MSG_U8 || entry->fields[field] == MSG_U32 ? 1 : SCORE_MSG_TEXT_WORDS;
        }
        if (entry->fields[0] == SCORE_SET) {
            for (size_t end : TEXT_ENDS)
                words[end] = 0;
        }
        words.resize(512);
        entry->dispatch(words.data(), nullptr);
        for (uint32_t id = 0; id < 8; ++id) {
            if (Box(id))
                Tick(Box(id));
        }
        Place(Vec2{float(words[3] % 900), float(words[4] % 700)},
              Vec2{float(100 + words[5] % 600), float(100 + words[6] % 500)});
        IFrameContentPass(0);
        IFrameCacheRender(0);
        GrDeviceEndFrame(device);
    });
    HandleClose(device);
}
