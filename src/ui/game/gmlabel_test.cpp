// The map label on a clock the test steps: which maps name themselves on entry, a guild hall whose
// guild is not known yet, the subtitle's style, and a new label closing the one before.
#include "ui/game/gmlabel.h"

#include <gtest/gtest.h>

#include <vector>

#include "client/guild/guildcliint.h"
#include "client/mission/missioncli.h"
#include "client/mission/missioncliint.h"
#include "engine/const/constmission.h"
#include "engine/frame/frameint.h"
#include "ui/game/gmhudtext_test.h"

namespace {

const uint32_t LABEL_TEST_MAP = 20;

class GmLabelTest : public GmHudTextTest {
protected:
    void SetUp() override {
        GmHudTextTest::SetUp();
        m_maps.assign(MISSIONS, ConstMissionClientData{});
        for (ConstMissionClientData& map : m_maps)
            map.world = WORLDS;
        ConstMissionTestSetClientData(m_maps.data());
        MissionCliContext* mission = IMissionCliGetContext();
        m_mapId = mission->mapId;
        m_mapKind = mission->mapKind;
        m_parent = FrameCreate(0, FRAME_STYLE_FILL_PARENT, 0, FrameDefProc, nullptr, nullptr);
    }
    void TearDown() override {
        GmLabelCloseAll();
        FrameDestroy(m_parent);
        IGuildCliGetContext()->hallGuild = 0;
        MissionCliContext* mission = IMissionCliGetContext();
        mission->mapId = m_mapId;
        mission->mapKind = m_mapKind;
        ConstMissionTestSetClientData(nullptr);
        GmHudTextTest::TearDown();
    }
    void Enter(uint32_t map, uint32_t kind, uint32_t iconType) {
        m_maps[map].kind = iconType;
        IMissionCliGetContext()->mapId = map;
        IMissionCliGetContext()->mapKind = kind;
    }
    uint32_t Label() const { return FrameGetChild(m_parent, 0); }
    uint32_t Labels() const {
        uint32_t count = 0;
        for (uint32_t child = FrameGetRelative(m_parent, FRAME_REL_FIRST_CHILD, 0); child;
             child = FrameGetRelative(m_parent, FRAME_REL_NEXT_SIBLING, child))
            ++count;
        return count;
    }

    std::vector<ConstMissionClientData> m_maps;
    uint32_t m_parent = 0;
    uint32_t m_mapId = 0;
    uint32_t m_mapKind = 0;
};

// Every outpost names itself, other maps only by icon types 2, 14 and 18; map 646 never.
TEST_F(GmLabelTest, OutpostsAndSomeOtherMapsNameThemselvesOnEntry) {
    const struct {
        uint32_t map, kind, iconType;
        bool named;
    } cases[] = {{LABEL_TEST_MAP, MISSION_MAP_OUTPOST, 0, true},  {LABEL_TEST_MAP, MISSION_MAP_OUTPOST, 9, true},
                 {LABEL_TEST_MAP, MISSION_MAP_GAME, 2, true},     {LABEL_TEST_MAP, MISSION_MAP_GAME, 14, true},
                 {LABEL_TEST_MAP, MISSION_MAP_GAME, 18, true},    {LABEL_TEST_MAP, MISSION_MAP_GAME, 1, false},
                 {LABEL_TEST_MAP, MISSION_MAP_GAME, 0, false},    {646, MISSION_MAP_OUTPOST, 0, false}};
    for (const auto& c : cases) {
        Enter(c.map, c.kind, c.iconType);
        GmLabelShowMapName(m_parent);
        EXPECT_EQ(Label() != 0, c.named) << c.map << " " << c.kind << " " << c.iconType;
        FrameDestroyChildren(m_parent);
    }
}

TEST_F(GmLabelTest, AGuildHallWaitsForItsGuild) {
    Enter(LABEL_TEST_MAP, MISSION_MAP_OUTPOST, 4);
    GmLabelShowMapName(m_parent);
    EXPECT_FALSE(Label()) << "no guild yet: skipped";
    IGuildCliGetContext()->hallGuild = 3;
    GmLabelShowMapName(m_parent);
    ASSERT_TRUE(Label());
    EXPECT_EQ(FrameGetTextStyle(FrameGetChild(Label(), GM_LABEL_CHILD_SUBTITLE)), 8);
}

TEST_F(GmLabelTest, ASubtitleTakesTheSmallerStyleOnlyWhenAskedAndPresent) {
    const wchar_t* title = Literal(L"Title");
    const struct {
        const wchar_t* subtitle;
        uint32_t flag;
        int32_t style;
    } cases[] = {{L"Sub", 1, 8}, {L"Sub", 0, 9}, {L"", 1, 9}, {nullptr, 1, 9}};
    for (const auto& c : cases) {
        const wchar_t* subtitle = !c.subtitle ? nullptr : c.subtitle[0] ? Literal(c.subtitle) : L"";
        const uint32_t label = GmLabelCreate(m_parent, 4, {title, subtitle, c.flag, 0, 0xFFFFFFFF});
        EXPECT_EQ(FrameGetTextStyle(FrameGetChild(label, GM_LABEL_CHILD_SUBTITLE)), c.style);
        FrameDestroy(label);
    }
}

// A label fades its title in, its subtitle a second later, and fades away after its time; a new
// label closes the one before within a second.
TEST_F(GmLabelTest, ANewLabelClosesTheOneBefore) {
    const uint32_t first = GmLabelCreate(m_parent, 4, {Literal(L"First"), nullptr, 0, 3, 0xFFFFFFFF});
    Step(0);
    Step(2.1f);
    EXPECT_GT(FrameGetOpacity(FrameGetChild(first, GM_LABEL_CHILD_TITLE)), 0.9f);
    GmLabelCreate(m_parent, 4, {Literal(L"Second"), nullptr, 0, 3, 0xFFFFFFFF});
    EXPECT_EQ(Labels(), 2u);
    Step(1.05f);
    Step(0);
    EXPECT_FALSE(Alive(first));
    EXPECT_EQ(Labels(), 1u);
    // Shown 3 s after its fade in starts, then a 2 s fade out.
    Step(3.05f);
    Step(2.05f);
    Step(0);
    EXPECT_EQ(Labels(), 0u);
}

}  // namespace
