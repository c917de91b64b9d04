// The weapon bar: its grid for the bar's proportion, the slots laid out in it, the key glyphs'
// cells, the set a click asks for and the slots showing it until the server confirms or refuses,
// a set switched off, and the keys that select and cycle.
#include "ui/game/gmweaponbar.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "base/os/win32/oskeys.h"
#include "base/rtl/handle.h"
#include "base/rtl/str.h"
#include "base/rtl/time.h"
#include "client/item/itemcli.h"
#include "client/pref/pref_test.h"
#include "engine/frame/frcontent.h"
#include "engine/frame/frinput.h"
#include "engine/gr/grdevice.h"
#include "testkit/fuzz.h"
#include "ui/game/gmclick_test.h"
#include "ui/game/gmint.h"
#include "ui/game/gmitem_test.h"
#include "ui/game/gmitemhelpers.h"
#include "ui/game/gmweaponbarint.h"
#include "ui/uiicon.h"

namespace {

const uint32_t PREF_FIRST_SET = 13;
const uint32_t SETS = 4;

class GmWeaponBarTest : public GmItemWindowTest {
protected:
    void SetUp() override {
        GmItemWindowTest::SetUp();
        // The preferences read the context's clock when they change.
        TimeSetContextTime(TIME_FILE_TIME_2001, 5000);
        PrefTestInitializeOnce();
        for (uint32_t set = 0; set < SETS; ++set)
            PrefSetFlag(PREF_FIRST_SET + set, 1);
        m_bar = FrameCreate(0, 0, 113, GmWeaponBarProc, nullptr, L"WeaponBar");
    }
    void TearDown() override {
        FrameDestroy(m_bar);
        GmItemWindowTest::TearDown();
    }

    uint32_t Slot(uint32_t set) const { return FrameGetChild(m_bar, GM_WEAPON_SLOT_CODE + set); }
    // The sets whose slots stand in front as the active one.
    std::set<uint32_t> Shown() const {
        std::set<uint32_t> shown;
        for (uint32_t set = 0; set < SETS; ++set) {
            if (Slot(set) && IFrameGet(Slot(set))->relation.depth == 1)
                shown.insert(set);
        }
        return shown;
    }
    void Click(uint32_t set) {
        FrameMsgMouse mouse = {0, 0, 20, 20, 1, 1, 0};
        IFrameSend(IFrameGet(Slot(set)), FRAME_MSG_MOUSE_DOWN, &mouse, nullptr);
    }
    void Server(uint32_t msgId, uint32_t set) {
        GmWeaponSetMsg msg = {7, set};
        FrameBroadcast(msgId, &msg, 0);
    }
    void Send(uint32_t msgId, uint32_t word) {
        FrameSendMessage(m_bar, msgId, reinterpret_cast<void*>(uintptr_t(word)), nullptr);
    }

    uint32_t m_bar = 0;
};

}  // namespace

// The columns whose square over four lies nearest the proportion; the slot the largest that fits
// when neighbours overlap by a quarter.
TEST(GmWeaponBarGridTest, TheProportionChoosesOneRowTwoByTwoOrOneColumn) {
    const struct {
        float width, height;
        uint32_t columns, rows;
        float slotSize;
    } cases[] = {
        {208, 52, 4, 1, 52},    // 4:1, the height limits: 208 / 3.25 = 64
        {91, 91, 2, 2, 52},     // 1:1: 91 / 1.75
        {52, 208, 1, 4, 52},    // 1:4
        {130, 100, 2, 2, 57.142857f},  // 1.3 lies nearer 1 than 4
        {300, 0, 4, 1, 0},      // no height yet
    };
    for (const auto& c : cases) {
        const GmWeaponBarGrid grid = GmWeaponBarGetGrid(c.width, c.height);
        EXPECT_EQ(grid.columns, c.columns) << c.width << " x " << c.height;
        EXPECT_EQ(grid.rows, c.rows) << c.width << " x " << c.height;
        EXPECT_NEAR(grid.slotSize, c.slotSize, 1e-4f) << c.width << " x " << c.height;
    }
}

// F1..F12 have cells 10..21 (F5, key 36, cell 14), the digits of both rows 0..8 with 0 last, and
// every other key none.
TEST(GmWeaponBarGridTest, KeysShowTheirGlyphCells) {
    const struct {
        uint32_t key;
        uint32_t cell;
    } cases[] = {
        {32, 10}, {36, 14}, {43, 21}, {49, 0}, {57, 8}, {48, 9}, {96, 0}, {104, 8}, {95, 9},
        {44, GM_WEAPON_BAR_NO_GLYPH}, {65, GM_WEAPON_BAR_NO_GLYPH}, {117, GM_WEAPON_BAR_NO_GLYPH},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GmWeaponBarGlyphCell(c.key), c.cell) << c.key;
}

// A bar four times as wide as high puts its slots in one row; a square one in two rows of two.
TEST_F(GmWeaponBarTest, SlotsLieInOneRowOrTwoByTwo) {
    const struct {
        Vec2 size;
        uint32_t rows;
    } cases[] = {{{208, 52}, 1}, {{91, 91}, 2}};
    for (const auto& c : cases) {
        FrameSetRect(m_bar, {0, 0}, c.size);
        IFrameLayoutPass();
        std::set<float> rows;
        for (uint32_t set = 0; set < SETS; ++set) {
            Vec2 position;
            Vec2 size;
            FrameGetRects(Slot(set), &position, &size, nullptr, nullptr);
            EXPECT_NEAR(size.x, 52, 1e-3f);
            rows.insert(position.y);
        }
        EXPECT_EQ(rows.size(), c.rows) << c.size.x << " x " << c.size.y;
    }
}

// Each slot is named for its set, counted from 1.
TEST_F(GmWeaponBarTest, EachSlotIsNamedForItsSet) {
    const wchar_t* names[SETS] = {L"Slot1", L"Slot2", L"Slot3", L"Slot4"};
    for (uint32_t set = 0; set < SETS; ++set)
        EXPECT_EQ(IFrameGet(Slot(set))->relation.name.key.m_value, StrHashI(names[set])) << set;
}

// A click shows its set at once and asks for it; until the server answers, another click does
// nothing. A refusal shows the set the bar had; a confirmation makes the set the bar's.
TEST_F(GmWeaponBarTest, AClickShowsItsSetUntilTheServerRefusesOrConfirms) {
    Click(1);
    EXPECT_EQ(Shown(), std::set<uint32_t>{1});
    Click(2);
    EXPECT_EQ(Shown(), std::set<uint32_t>{1});
    Server(UI_MSG_ITEM_REQUEST_REFUSED, 0);
    EXPECT_EQ(Shown(), std::set<uint32_t>{0});
    Click(2);
    EXPECT_EQ(Shown(), std::set<uint32_t>{2});
    Server(UI_MSG_ITEM_EQUIP_SET_CHANGED, 2);
    Send(GM_WEAPON_BAR_MSG_CYCLE, 0);
    EXPECT_EQ(Shown(), std::set<uint32_t>{1});
}

// Switching set 2's preference off takes its slot away, and cycling passes it by both ways.
TEST_F(GmWeaponBarTest, ASetSwitchedOffLosesItsSlotAndCyclingSkipsIt) {
    PrefSetFlag(PREF_FIRST_SET + 2, 0);
    EXPECT_EQ(Slot(2), 0u);
    EXPECT_NE(Slot(3), 0u);
    Send(GM_WEAPON_BAR_MSG_SELECT, 1);
    Server(UI_MSG_ITEM_EQUIP_SET_CHANGED, 1);
    Send(GM_WEAPON_BAR_MSG_CYCLE, 1);
    EXPECT_EQ(Shown(), std::set<uint32_t>{3});
    Server(UI_MSG_ITEM_EQUIP_SET_CHANGED, 3);
    Send(GM_WEAPON_BAR_MSG_CYCLE, 0);
    EXPECT_EQ(Shown(), std::set<uint32_t>{1});
    // Asking for a switched-off set does nothing.
    Server(UI_MSG_ITEM_EQUIP_SET_CHANGED, 1);
    Send(GM_WEAPON_BAR_MSG_SELECT, 2);
    EXPECT_EQ(Shown(), std::set<uint32_t>{1});
    PrefSetFlag(PREF_FIRST_SET + 2, 1);
    EXPECT_NE(Slot(2), 0u);
}

// A set number from the server beyond the four sets is logged and ignored.
TEST_F(GmWeaponBarTest, ASetBeyondTheFourFromTheServerIsIgnored) {
    Click(1);
    Server(UI_MSG_ITEM_EQUIP_SET_CHANGED, 9);
    Server(UI_MSG_ITEM_EQUIP_SET_CHANGED, 1);
    Send(GM_WEAPON_BAR_MSG_SELECT, 3);
    EXPECT_EQ(Shown(), std::set<uint32_t>{3});
}

namespace {

// Item types of the item tables: a weapon for the hands, armour for the body.
const uint32_t WEAPON = 40, ARMOUR = 41;
const uint32_t TYPE_WEAPON = 2, TYPE_ARMOUR = 45;
std::vector<GmItemEquipRequest> s_equipRequests;

uint32_t EquipListenerProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId == UI_MSG_ITEM_EQUIP_REQUEST)
        s_equipRequests.push_back(*static_cast<const GmItemEquipRequest*>(data));
    return FrameDefProc(hdr, data, result);
}

}  // namespace

// A weapon dropped on another set's slot switches to that set and is equipped there; armour is
// refused and switches nothing.
TEST_F(GmWeaponBarTest, AWeaponDroppedOnASlotSwitchesToItsSetAndIsEquipped) {
    GmItemTestReceive(ItemMsgGetTables(), {323, 7, 0});
    GmItemTestAdd(WEAPON, TYPE_WEAPON, 1);
    GmItemTestAdd(ARMOUR, TYPE_ARMOUR, 1);
    const uint32_t listener = FrameCreate(0, 0, 0, EquipListenerProc, nullptr, nullptr);
    FrameSubscribe(listener, UI_MSG_ITEM_EQUIP_REQUEST);
    s_equipRequests.clear();
    const struct {
        uint32_t item;
        int32_t query;
        std::set<uint32_t> shown;
        size_t requests;
    } cases[] = {{ARMOUR, 0, {}, 0}, {WEAPON, 6, {2}, 1}};
    for (const auto& c : cases) {
        uint32_t item = c.item;
        int32_t effect = 0;
        FrameMsgDropTarget drop = {10, 10, 5, &item, &effect, 0, 0};
        IFrameSend(IFrameGet(Slot(2)), FRAME_MSG_DROP_QUERY, &drop, nullptr);
        EXPECT_EQ(effect, c.query) << c.item;
        IFrameSend(IFrameGet(Slot(2)), FRAME_MSG_DROP, &drop, nullptr);
        EXPECT_EQ(Shown(), c.shown) << c.item;
        ASSERT_EQ(s_equipRequests.size(), c.requests) << c.item;
    }
    EXPECT_EQ(s_equipRequests[0].item, WEAPON);
    FrameDestroy(listener);
}

namespace {

// The bar with the player inventory, in the test device's window so that the content pass draws
// its slots.
class GmWeaponBarDrawnTest : public GmWeaponBarTest {
protected:
    void SetUp() override {
        GmWeaponBarTest::SetUp();
        m_device = GrDeviceCreate(0, 0, nullptr);
        ASSERT_TRUE(m_device);
        GmItemTestReceive(ItemMsgGetTables(), {323, 7, 0});
        FrameSetRect(m_bar, {0, 0}, {208, 52});
    }
    void TearDown() override {
        ItemCliReset();
        if (m_device) {
            GrDeviceEndFrame(m_device);
            HandleClose(m_device);
        }
        GmWeaponBarTest::TearDown();
    }

    HGrDevice m_device = nullptr;
};

}  // namespace

// Records of four words {what, set, item, word}: the item client's set messages with any set, the
// preferences, keys, clicks, drops and the key map in any order; the bar laid out and drawn after
// each case.
TEST_F(GmWeaponBarDrawnTest, ServerMessagesAndInputInAnyOrderNeverAssert) {
    const std::vector<std::string> samples = {
        TestFuzzWords({0, 1, 0, 0, 1, 2, 0, 0, 2, 0, 0, 0, 3, 1, 0, 0, 4, 3, 0, 0, 5, 2, 0, 1}),
        TestFuzzWords({6, 0, 0, 0, 7, 2, 40, 5, 8, 1, 40, 5, 9, 2, 0, 36, 3, 9, 0, 0, 0, 7, 0, 0}),
    };
    TestFuzz(samples, 0x3EA9, 200, [&](const uint8_t* data, size_t bytes) {
        for (size_t at = 0; at + 16 <= bytes; at += 16) {
            uint32_t record[4];
            std::memcpy(record, data + at, sizeof(record));
            const uint32_t set = record[1];
            const uint32_t slot = Slot(set % SETS);
            switch (record[0] % 10) {
            case 0: Server(UI_MSG_ITEM_EQUIP_SET_CHANGED, set); break;
            case 1: Server(UI_MSG_ITEM_EQUIP_SET_UPDATED, set); break;
            case 2: Server(UI_MSG_ITEM_REQUEST_REFUSED, set); break;
            case 3: PrefSetFlag(PREF_FIRST_SET + set % SETS, record[3] & 1); break;
            case 4: Send(GM_WEAPON_BAR_MSG_SELECT, set % SETS); break;
            case 5: Send(GM_WEAPON_BAR_MSG_CYCLE, record[3] & 1); break;
            case 6:
                if (slot)
                    Click(set % SETS);
                break;
            case 7:
            case 8:
                if (slot) {
                    int32_t result = 0;
                    uint32_t item = record[2];
                    FrameMsgDropTarget drop = {10, 10, record[3] % 8, &item, &result, 0, 0};
                    IFrameSend(IFrameGet(slot), record[0] % 10 == 7 ? FRAME_MSG_DROP_QUERY : FRAME_MSG_DROP, &drop,
                               nullptr);
                }
                break;
            default: {
                uint32_t table[KEYS] = {};
                table[record[3] % KEYS] = 129 + set % SETS;
                FrameSetKeyRemap(KEYS, table);
                FrameBroadcast(UI_MSG_ITEM_ICON_REFRESHED, &record[2], 0);
                break;
            }
            }
        }
        FrameInvalidate(m_bar);
        IFrameLayoutPass();
        IFrameContentPass(0.25f);
    });
}

// The bar of sets 0 and 1 alone, laid out two by two (slots 52 wide, 39 apart: set 0's from 0
// across, set 1's from 39, both in the lower row) and drawn with the player's set 0 active: set 0's
// slot stands in front at its full size, set 1's shows smaller while it is not active. The bag's
// weapon, dragged by the mouse from beside the bar, goes to the slot in front where it is let go:
// where set 0's slot covers set 1's to the active set 0, asked to be equipped at once; right of set
// 0's slot to set 1, which the bar then shows and asks for, and which takes it into the hands too.
TEST_F(GmWeaponBarDrawnTest, ADraggedWeaponGoesToTheSlotInFrontWhereItIsLetGo) {
    for (uint32_t set = 2; set < SETS; ++set)
        PrefSetFlag(PREF_FIRST_SET + set, 0);
    FrameSetRect(m_bar, {0, 0}, {91, 91});
    GmItemTestAdd(WEAPON, TYPE_WEAPON, 1);
    const uint32_t listener = FrameCreate(0, 0, 0, EquipListenerProc, nullptr, nullptr);
    FrameSubscribe(listener, UI_MSG_ITEM_EQUIP_REQUEST);
    const uint32_t source = FrameCreate(0, 0, 0, FrameDefProc, nullptr, nullptr);
    FrameSetRect(source, {200, 200}, {40, 40});
    const struct {
        Vec2 point;
        std::set<uint32_t> shown;
    } cases[] = {{{48, 65}, {0}}, {{70, 65}, {1}}};
    for (const auto& c : cases) {
        // The bar back on set 0, drawn.
        Server(UI_MSG_ITEM_REQUEST_REFUSED, 0);
        FrameInvalidate(m_bar);
        IFrameLayoutPass();
        IFrameContentPass(0.25f);
        s_equipRequests.clear();
        GmTestPressAt({220, 220});
        uint32_t item = WEAPON;
        FrameDragDropBegin(source, 0, 0, GM_DRAG_ITEM, &item, sizeof(item));
        GmTestReleaseAt(c.point);
        EXPECT_EQ(Shown(), c.shown) << c.point.x;
        ASSERT_EQ(s_equipRequests.size(), 1u) << c.point.x;
        EXPECT_EQ(s_equipRequests[0].item, WEAPON) << c.point.x;
    }
    FrameDestroy(source);
    FrameDestroy(listener);
}
