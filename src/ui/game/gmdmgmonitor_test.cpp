// The damage monitor over the agent views: rows by skill with totals and counts, as many rows as
// the panel's height holds, the fade that frees a row, a hit before any layout, and the hits the
// server reports, mutated.
#include "ui/game/gmdmgmonitor.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "client/agentview/avchardata.h"
#include "client/agentview/avcharview.h"
#include "client/char/cli/chcliapi.h"
#include "engine/controls/ctlframelist.h"
#include "engine/controls/ctltext.h"
#include "engine/frame/frcontent.h"
#include "engine/frame/frfont.h"
#include "engine/frame/frtext.h"
#include "engine/gr/grdevice.h"
#include "engine/text/text.h"
#include "testkit/fuzz.h"
#include "ui/game/dialog/gmhelpguide.h"
#include "ui/game/gmcam_test.h"
#include "ui/uiicon.h"

namespace {

class GmDmgMonitorTest : public GmCamTest {
protected:
    static constexpr AgentId CHARACTER = 9;

    void SetUp() override {
        GmCamTest::SetUp();
        // The game context keeps the help guide's memory of the skills shown here.
        HelpGuideContextCreate();
        // The rows draw their skills' icons on a device of the test's own.
        m_device = GrDeviceCreate(0, 0, nullptr);
        ASSERT_TRUE(m_device);
        UiIconCreateOverlays();
        UseFont16();
    }
    void TearDown() override {
        if (m_panel)
            FrameDestroy(m_panel);
        FrameFontSetLanguage(0);
        UiIconFlush();
        if (m_device) {
            GrDeviceEndFrame(m_device);
            HandleClose(m_device);
        }
        HelpGuideContextDestroy();
        GmCamTest::TearDown();
    }
    void Open(float height) {
        m_panel = FrameCreate(0, 0, 0, GmDmgMonitorProc, nullptr, nullptr);
        Resize(height);
    }
    // The test's own language has fonts 16 high.
    static constexpr uint32_t FONT16_LANGUAGE = 7;
    static void UseFont16() {
        static bool registered = false;
        if (!registered)
            FrameFontRegister(FONT16_LANGUAGE, 0, 0, 0, Coord2u(8, 16), 0, nullptr, nullptr);
        registered = true;
        FrameFontSetLanguage(FONT16_LANGUAGE);
    }
    void Resize(float height) {
        FrameSetRect(m_panel, Vec2{0, 0}, Vec2{300, height});
        IFrameLayoutPass();
    }
    static void Hit(uint32_t damage, uint32_t skill) {
        GmDmgMonitorHit hit = {damage, skill};
        FrameBroadcast(UI_MSG_DAMAGE_TAKEN, &hit, 0);
        IFrameLayoutPass();
    }
    std::vector<uint32_t> Rows() const {
        std::vector<uint32_t> rows;
        const uint32_t list = FrameGetChild(m_panel, GM_DMG_CHILD_LIST);
        uint32_t item = 0, code = 0;
        for (CtlFrameListGetItemRelative(list, CTL_FRAMELIST_FIRST, 0, &item, &code); item;
             CtlFrameListGetItemRelative(list, CTL_FRAMELIST_NEXT, code, &item, &code))
            rows.push_back(item);
        return rows;
    }
    static GmDmgMonitorHit RowHit(uint32_t row) {
        GmDmgMonitorHit hit = {0, 0};
        FrameSendMessage(row, GM_DMG_ITEM_MSG_GET_HIT, nullptr, &hit);
        return hit;
    }
    static void Render(float seconds) {
        IFramePublish(FRAME_MSG_RENDER, &seconds, 0);
        IFrameContentPass(seconds);
    }

    uint32_t m_panel = 0;
    HGrDevice m_device = nullptr;
};

TEST_F(GmDmgMonitorTest, HitsOfOneSkillAddUpInOneRowCountedFromTheSecond) {
    Open(300);
    Hit(10, 5);
    ASSERT_EQ(Rows().size(), 1u);
    const uint32_t row = Rows()[0];
    const uint32_t count = FrameGetChild(row, GM_DMG_ITEM_CHILD_COUNT);
    EXPECT_FALSE(FrameIsShown(count));
    Hit(20, 5);
    Hit(5, 5);
    ASSERT_EQ(Rows().size(), 1u);
    EXPECT_EQ(RowHit(row).damage, 35u);
    EXPECT_TRUE(FrameIsShown(count));
    TArray<wchar_t> text;
    CtlTextGetCodedText(count, &text);
    EXPECT_EQ(std::wstring(text.Ptr()), std::wstring(TextEncodeArgs(55319, TEXT_PARAM_NUM1, 3, TEXT_PARAM_END)));
    Hit(0, 0);
    EXPECT_EQ(Rows().size(), 1u) << "damage without a skill makes no row";
}

// With a font of 16 a row is 40 high: 130 holds three rows, and a panel of seven rows shrunk to
// 130 keeps four.
TEST_F(GmDmgMonitorTest, ThePanelsHeightDecidesHowManyRowsItHolds) {
    ASSERT_FLOAT_EQ(FrameGetStyleFontHeight(0), 16);
    Open(130);
    for (uint32_t skill = 1; skill <= 5; ++skill) {
        Hit(10, skill);
        Render(0.1f);
    }
    const std::vector<uint32_t> rows = Rows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(RowHit(rows[0]).skill, 4u) << "the oldest row takes the fourth skill";
    EXPECT_EQ(RowHit(rows[1]).skill, 5u);
    Resize(280);
    for (uint32_t skill = 6; skill <= 12; ++skill)
        Hit(10, skill);
    EXPECT_EQ(Rows().size(), 7u);
    Resize(130);
    EXPECT_EQ(Rows().size(), 4u);
}

// A hit that comes before the panel was laid out, or to a panel lower than a row, finds no row
// and no room: it gets a row all the same, and later hits reuse it.
TEST_F(GmDmgMonitorTest, AHitWithoutRoomForARowStillGetsOne) {
    for (float height : {0.0f, 20.0f}) {
        m_panel = FrameCreate(0, 0, 0, GmDmgMonitorProc, nullptr, nullptr);
        if (height)
            Resize(height);
        Hit(10, 5);
        Hit(10, 6);
        ASSERT_EQ(Rows().size(), 1u) << height;
        EXPECT_EQ(RowHit(Rows()[0]).skill, 6u) << height;
        FrameDestroy(m_panel);
        m_panel = 0;
    }
}

TEST_F(GmDmgMonitorTest, ARowFadesAfterItsLastHitUnlessTheCharacterIsDeadAndIsThenReused) {
    CCharView* character = AddChar(CHARACTER);
    ASSERT_TRUE(character);
    AvSetControlledAgent(CHARACTER);
    Open(300);
    Hit(10, 5);
    const uint32_t row = Rows()[0];
    Render(4.5f);
    Render(0.1f);
    EXPECT_FLOAT_EQ(FrameGetOpacity(row), 1) << "not yet";
    character->m_dataVisible.status = CHAR_STATUS_DEAD;
    Render(1);
    Render(1);
    EXPECT_FLOAT_EQ(FrameGetOpacity(row), 1) << "the dead see their last hits";
    character->m_dataVisible.status = 0;
    Render(0.3f);
    Render(0.1f);
    EXPECT_EQ(RowHit(row).skill, 0u) << "faded, the row is free";
    Hit(7, 6);
    EXPECT_EQ(Rows().size(), 1u);
    EXPECT_EQ(RowHit(row).skill, 6u);
    EXPECT_FALSE(FrameIsShown(FrameGetChild(row, GM_DMG_ITEM_CHILD_COUNT)));
}

// Near the right edge of the screen a row is mirrored, its icon at the right; a row without room
// for 100 units of name hides the name.
TEST_F(GmDmgMonitorTest, ARowNearTheRightEdgeIsMirroredAndANarrowRowHidesItsName) {
    const struct {
        float x, width, iconX;
        bool name;
    } cases[] = {{0, 300, 0, true}, {700, 300, 268, true}, {0, 150, 0, false}};
    for (const auto& c : cases) {
        m_panel = FrameCreate(0, 0, 0, GmDmgMonitorProc, nullptr, nullptr);
        FrameSetRect(m_panel, Vec2{c.x, 0}, Vec2{c.width, 130});
        IFrameLayoutPass();
        Hit(10, 5);
        const uint32_t row = Rows()[0];
        Vec2 position = {-1, -1};
        FrameGetRects(FrameGetChild(row, GM_DMG_ITEM_CHILD_FLOATER), &position, nullptr, nullptr, nullptr);
        EXPECT_FLOAT_EQ(position.x, c.iconX) << c.x << " " << c.width;
        EXPECT_EQ(FrameIsShown(FrameGetChild(row, GM_DMG_ITEM_CHILD_NAME)), c.name) << c.x << " " << c.width;
        FrameDestroy(m_panel);
        m_panel = 0;
    }
}

// The hits the agent views report, mutated, then the rows laid out, aged and faded.
TEST_F(GmDmgMonitorTest, FuzzOfTheHitsThePanelReads) {
    Open(130);
    std::vector<std::string> samples;
    for (uint32_t skill : {5u, 6u, 3432u}) {
        const uint32_t words[3] = {120, skill, 280};
        samples.emplace_back(reinterpret_cast<const char*>(words), sizeof(words));
    }
    TestFuzz(samples, 0xD3A6, 400, [this](const uint8_t* data, size_t bytes) {
        uint32_t words[3] = {};
        std::memcpy(words, data, std::min(bytes, sizeof(words)));
        Hit(words[0], words[1]);
        Resize(float(words[2] % 400));
        Render(float(words[0] % 7));
        // The frame ends as the program's does, which lets go of what it drew and wrote.
        GrDeviceEndFrame(m_device);
        TextFlushTempBuffers();
    });
}

}  // namespace
