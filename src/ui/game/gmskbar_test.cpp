// The skill bar: its grid and edge, slots that follow the character client's bar and take drops,
// a bar the server dropped without notice, a fuzz of what slots read, and the icons drawn in their
// slots on Wine's device.
#include "ui/game/gmskbar.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "base/rtl/mem.h"
#include "client/char/cli/chcliapi.h"
#include "client/download/dnarchive_test.h"
#include "client/mission/missioncli.h"
#include "client/mission/missioncliint.h"
#include "client/pref/pref_test.h"
#include "engine/const/constskill.h"
#include "engine/frame/frinput.h"
#include "engine/frame/frtimer.h"
#include "engine/gr/grdevice.h"
#include "engine/gr/grdx9_test.h"
#include "engine/gr/grtexture.h"
#include "engine/gr/img/imgfmt.h"
#include "testkit/fuzz.h"
#include "ui/game/controls/gmctlskimage.h"
#include "ui/game/controls/gmctltexturecache.h"
#include "ui/game/gmcam_test.h"
#include "ui/game/gmhint.h"
#include "ui/game/gmskbarint.h"
#include "ui/uiapi.h"

namespace {

TEST(GmSkBarGrid, TheGridTakesTheShapeNearestTheBars) {
    const struct {
        float width, height;
        bool singleRow;
        uint32_t columns, rows;
        float cell;
    } cases[] = {
        {800, 100, false, 8, 1, 100},
        {200, 200, false, 2, 4, 50},
        // w / h = 0.3125 lies as near one column as two: the fewer win.
        {100, 320, false, 1, 8, 40},
        {400, 100, true, 8, 1, 50},
        {800, 0, false, 8, 1, 0},
    };
    for (const auto& c : cases) {
        GmSkBarGrid grid = GmSkBarCalcGrid(c.width, c.height, c.singleRow);
        EXPECT_EQ(grid.columns, c.columns) << c.width << " x " << c.height;
        EXPECT_EQ(grid.rows, c.rows) << c.width << " x " << c.height;
        EXPECT_FLOAT_EQ(grid.cell, c.cell) << c.width << " x " << c.height;
    }
}

TEST(GmSkBarEdge, ABarLiesAlongTheNearestEdgeOfItsShape) {
    const struct {
        float x, y, width, height;
        uint32_t edge;
    } cases[] = {
        {100, 10, 400, 50, GM_SK_EDGE_BOTTOM}, {100, 700, 400, 50, GM_SK_EDGE_TOP},
        {10, 100, 50, 400, GM_SK_EDGE_LEFT},   {900, 100, 50, 400, GM_SK_EDGE_RIGHT},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GmSkBarCalcEdge(c.x, c.y, c.width, c.height, 1024, 768), c.edge) << c.x << " " << c.y;
}

// A bar of the controlled character's skills under the root, in the map kind a test chooses.
class GmSkBarTest : public GmCamTest {
protected:
    static constexpr uint32_t PLAYER = 41;
    static constexpr AgentId CHARACTER = 8;
    static constexpr uint32_t BAR_CODE = 101;

    void SetUp() override {
        // The skill images read their art from the content archive, which outlives the context.
        m_content.emplace(L"gmskbar.dat");
        GmCamTest::SetUp();
        PrefTestInitializeOnce();
        // The skill images ask the graphics device what icons it takes.
        if (!m_device)
            m_device = GrDeviceCreate(0, 0, nullptr);
        ASSERT_TRUE(m_device);
        AddView(CHARACTER, 50, 50);
        const CharCliClassInfo info = {};
        CharCliPlayerSet(PLAYER, CHARACTER, &info, L"Barer");
        IMissionCliGetContext()->playerId = PLAYER;
        SetBar({1, 2, 3, 0, 0, 0, 0, 0});
    }
    void TearDown() override {
        if (m_bar)
            FrameDestroy(m_bar);
        CharCliAgentRemove(CHARACTER);
        IMissionCliGetContext()->mapKind = MISSION_MAPS;
        IMissionCliGetContext()->playerId = 0;
        // The device's last frame reads the textures it waits for from the archive, which goes next.
        if (m_device) {
            GrDeviceEndFrame(m_device);
            HandleClose(m_device);
        }
        GmCamTest::TearDown();
        m_content.reset();
    }
    static void SetBar(const std::vector<uint32_t>& skills) {
        const uint32_t copies[CHAR_SKILL_HOTKEYS] = {};
        CharCliSkillbarServerSet(CHARACTER, uint32_t(skills.size()), skills.data(), copies, 1);
    }
    static uint32_t Skill(uint32_t hotKey) {
        uint32_t skill = 0, copy = 0;
        CharCliSkillbarGetSlot(CHARACTER, hotKey, &skill, &copy);
        return skill;
    }
    void Open(uint32_t style, Vec2 position = {100, 100}, Vec2 size = {400, 50}) {
        m_bar = FrameCreate(0, style, BAR_CODE, GmSkBarProc, nullptr, L"SkillBar");
        FrameSetRect(m_bar, position, size);
        FrameSendMessage(m_bar, GM_SK_BAR_MSG_SET_AGENT, reinterpret_cast<void*>(uintptr_t(CHARACTER)), nullptr);
        IFrameLayoutPass();
    }
    uint32_t Slot(uint32_t hotKey) const { return FrameGetChild(m_bar, hotKey); }
    // A drag of `drag` over and onto slot `hotKey`: the drop effect its query answered.
    int32_t Drop(uint32_t hotKey, GmSkDragSkill drag) {
        int32_t effect = 0;
        FrameMsgDropTarget target = {0, 0, MOUSE_OP_DRAG_SKILL, &drag, &effect, 0, 0};
        IFrameSend(IFrameGet(Slot(hotKey)), FRAME_MSG_DROP_QUERY, &target, nullptr);
        int32_t taken = 0;
        target.dropResult = &taken;
        IFrameSend(IFrameGet(Slot(hotKey)), FRAME_MSG_DROP, &target, nullptr);
        return effect;
    }

    std::optional<CTestContentArchive> m_content;
    uint32_t m_bar = 0;
    HGrDevice m_device = nullptr;
};

TEST_F(GmSkBarTest, SlotsLieInTheirGridCellsTopRowFirst) {
    Open(SKILL_BAR_STYLE_USABLE, {0, 0}, {200, 200});
    Vec2 position, size;
    FrameGetRects(Slot(1), &position, &size, nullptr, nullptr);
    EXPECT_FLOAT_EQ(position.x, 50);
    EXPECT_FLOAT_EQ(position.y, 150);
    EXPECT_FLOAT_EQ(size.x, 50);
    FrameGetRects(Slot(6), &position, &size, nullptr, nullptr);
    EXPECT_FLOAT_EQ(position.x, 0);
    EXPECT_FLOAT_EQ(position.y, 0);
}

TEST_F(GmSkBarTest, InAnOutpostSlotsSwapDropsAndLoseASkillDroppedOnNothing) {
    IMissionCliGetContext()->mapKind = MISSION_MAP_OUTPOST;
    Open(0);
    EXPECT_TRUE(FrameHasTooltip(Slot(0)));
    EXPECT_FALSE(FrameHasTooltip(Slot(4)));
    EXPECT_EQ(Drop(4, {2, CHARACTER, 1}), 3);
    EXPECT_EQ(Skill(4), 2u);
    EXPECT_EQ(Skill(1), 0u);
    EXPECT_TRUE(FrameHasTooltip(Slot(4)));
    // Another agent's skill and the skill the slot holds are refused.
    EXPECT_EQ(Drop(0, {2, CHARACTER + 1, 4}), 0);
    EXPECT_EQ(Drop(4, {2, CHARACTER, 4}), 0);
    GmSkDragSkill drag = {1, CHARACTER, 0};
    FrameMsgDragSource ended = {0, 0, MOUSE_OP_DRAG_SKILL, &drag, 5, 0, 0};
    IFrameSend(IFrameGet(Slot(0)), FRAME_MSG_DRAG_END, &ended, nullptr);
    EXPECT_EQ(Skill(0), 0u);
    EXPECT_FALSE(FrameHasTooltip(Slot(0)));
}

TEST_F(GmSkBarTest, InAGameMapASkillFromAListIsRefusedAndOneFromTheBarSwaps) {
    IMissionCliGetContext()->mapKind = MISSION_MAP_GAME;
    Open(0);
    EXPECT_EQ(Drop(5, {7, CHARACTER, CHAR_SKILL_HOTKEYS}), 0);
    EXPECT_EQ(Drop(5, {3, CHARACTER, 2}), 3);
}

// The server may drop a bar without telling its windows (the agent went): the slot reads the bar
// again where it would have trusted its copy.
TEST_F(GmSkBarTest, ASlotWhoseBarWentWithoutNoticeReadsItAgain) {
    Open(SKILL_BAR_STYLE_USABLE);
    ASSERT_TRUE(FrameHasTooltip(Slot(2)));
    CharCliAgentRemove(CHARACTER);
    const uint32_t pending[4] = {CHARACTER, 3, 0, 1};
    FrameBroadcast(0x1000005B, const_cast<uint32_t*>(pending), 0);
    EXPECT_FALSE(FrameHasTooltip(Slot(2)));
}

// A hint at hot key n (target 6 + n) of the controlled character's bar makes that slot's image
// flash; other targets, or a bar of a character not controlled, flash nothing.
TEST_F(GmSkBarTest, AHintAtASlotOfTheControlledCharactersBarFlashesItsImage) {
    const struct {
        uint32_t target;
        bool controlled;
        int32_t flashed;  // -1: none
    } cases[] = {{6, true, 0}, {8, true, 2}, {13, true, 7}, {5, true, -1}, {14, true, -1}, {6, false, -1}};
    for (const auto& c : cases) {
        IMissionCliGetContext()->playerId = c.controlled ? PLAYER : 0;
        Open(SKILL_BAR_STYLE_USABLE);
        uint32_t target = c.target;
        FrameBroadcast(UI_MSG_HINT_TARGET, &target, 0);
        for (uint32_t hotKey = 0; hotKey < CHAR_SKILL_HOTKEYS; ++hotKey) {
            const uint32_t image = FrameGetChild(Slot(hotKey), GM_SK_SLOT_CHILD_IMAGE);
            EXPECT_EQ(FrameGetChild(image, GM_CTL_SK_IMAGE_CHILD_CAPTURE) != 0, int32_t(hotKey) == c.flashed)
                << "target " << c.target << ", hot key " << hotKey;
        }
        FrameDestroy(m_bar);
        m_bar = 0;
    }
    IMissionCliGetContext()->playerId = PLAYER;
}

// What slots read from the character client's messages, mutated: their agent, hot keys, skill
// ids, copies, recharges and amounts.
TEST_F(GmSkBarTest, FuzzOfTheSkillMessagesASlotReads) {
    IMissionCliGetContext()->mapKind = MISSION_MAP_GAME;
    Open(SKILL_BAR_STYLE_USABLE | SKILL_SLOT_STYLE_DECK_BUILDER_BUTTON);
    std::vector<std::string> samples;
    for (uint32_t msgId = 0x10000058; msgId <= 0x1000005E; ++msgId) {
        const float seconds = 4.5f;
        uint32_t words[6] = {msgId, CHARACTER, 2, 0, 1, 0};
        std::memcpy(&words[5], &seconds, 4);
        samples.emplace_back(reinterpret_cast<const char*>(words), sizeof(words));
    }
    TestFuzz(samples, 0x5B1B, 2000, [](const uint8_t* data, size_t bytes) {
        if (bytes < 4)
            return;
        uint32_t msgId;
        std::memcpy(&msgId, data, 4);
        // A server's message reaches the slots as the character client publishes it: its words
        // after the id, on a block as long as the largest payload.
        uint32_t payload[8] = {};
        std::memcpy(payload, data + 4, std::min(bytes - 4, sizeof(payload)));
        uint32_t bar[CHAR_SKILL_HOTKEYS];
        for (uint32_t i = 0; i < CHAR_SKILL_HOTKEYS; ++i)
            bar[i] = payload[(i + 1) % 8] % (CONST_SKILLS + 2);
        const uint32_t copies[CHAR_SKILL_HOTKEYS] = {};
        CharCliSkillbarServerSet(CHARACTER, payload[7] % 9, bar, copies, payload[6] & 1);
        FrameBroadcast(0x10000058 + msgId % 7, payload, 0);
        if (payload[5] & 1)
            CharCliAgentRemove(CHARACTER);
        // The game trims the icons nobody shows when the world is left; a run of thousands of
        // bars shows as many icons as thousands of maps would.
        GmCtlSkImageCacheTrim();
    });
}

// The bar drawn on Wine's device: each slot shows its skill's icon, coloured by skill.
class GmSkBarPixelTest : public GmSkBarTest {
protected:
    static constexpr uint32_t PIXELS = 200;

    void SetUp() override {
        m_device = GrTestWindowedDevice(PIXELS, PIXELS);
        ASSERT_TRUE(m_device);
        GmSkBarTest::SetUp();
        s_colours = {{Name(1), 0xFFFF0000}, {Name(2), 0xFF00FF00}, {Name(3), 0xFF0000FF}};
        GmCtlTextureCacheTestSetLoader(Load);
    }
    void TearDown() override {
        GmSkBarTest::TearDown();
        GmCtlTextureCacheTestSetLoader(nullptr);
    }
    static std::wstring Name(uint32_t skill) {
        wchar_t name[FILE_ID_NAME_CHARS];
        FileMakeIdName(UiGetSkillIcon(skill), name);
        return name;
    }
    static HGrTexture Load(const wchar_t* name, uint32_t flags) {
        const uint32_t side = 64;
        const Coord2u dims(side, side);
        ImgLevels image = ImgAlloc(GR_FORMAT_ARGB8888, dims, 1, nullptr);
        uint32_t* texels = reinterpret_cast<uint32_t*>(image[0]);
        auto colour = s_colours.find(name);
        for (uint32_t i = 0; i < side * side; ++i)
            texels[i] = colour == s_colours.end() ? 0xFF808080 : colour->second;
        HGrTexture texture = GrTextureCreate(image, GR_FORMAT_ARGB8888, dims, 1, flags);
        MemFree(image);
        return texture;
    }
    // One frame of the interface: the back buffer, rows from the top.
    std::vector<uint32_t> Draw() {
        const uint32_t black = 0xFF000000;
        GrDeviceClear(m_device, GR_CLEAR_COLOR | GR_CLEAR_DEPTH, &black);
        IFrameLayoutPass();
        IFrameContentPass(0);
        IFrameCacheRender(0);
        std::vector<uint32_t> pixels(PIXELS * PIXELS);
        const GrPoint2u dims = {PIXELS, PIXELS};
        EXPECT_TRUE(GrDeviceReadBackBuffer(m_device, GR_FORMAT_ARGB8888, &dims, pixels.data()));
        GrDeviceEndFrame(m_device);
        return pixels;
    }
    // The pixel at the middle of slot `hotKey`.
    uint32_t Middle(const std::vector<uint32_t>& pixels, uint32_t hotKey) const {
        Vec2 bar, slot, size;
        FrameGetRects(m_bar, &bar, nullptr, nullptr, nullptr);
        FrameGetRects(Slot(hotKey), &slot, &size, nullptr, nullptr);
        Vec2 root = FrameGetRootSize();
        float x = (bar.x + slot.x + size.x / 2) / root.x, y = (bar.y + slot.y + size.y / 2) / root.y;
        uint32_t column = uint32_t(x * PIXELS), row = PIXELS - 1 - uint32_t(y * PIXELS);
        return pixels[row * PIXELS + column] & 0xFFFFFF;
    }

    static inline std::map<std::wstring, uint32_t> s_colours;
};

TEST_F(GmSkBarPixelTest, EachSlotShowsTheIconOfItsSkill) {
    Vec2 root = FrameGetRootSize();
    Open(SKILL_BAR_STYLE_USABLE, {0, root.y / 4}, {root.x, root.x / 8});
    std::vector<uint32_t> pixels;
    // The icons load on the frames after the bar asks for them.
    for (int frame = 0; frame < 600; ++frame) {
        pixels = Draw();
        if (Middle(pixels, 0) == 0xFF0000 && Middle(pixels, 2) == 0x0000FF)
            break;
    }
    EXPECT_EQ(Middle(pixels, 0), 0xFF0000u);
    EXPECT_EQ(Middle(pixels, 1), 0x00FF00u);
    EXPECT_EQ(Middle(pixels, 2), 0x0000FFu);
    EXPECT_NE(Middle(pixels, 3), 0xFF0000u);
}

}  // namespace
