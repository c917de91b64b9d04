// The dye window in the in-game view: opened by the inventory's dye message, its slots taking
// and giving up dyes by stack, its warning line and Apply, its preview following the item, the
// windows' refusals of what the server's records name, and the request the game server reads.
#include "ui/game/dialog/gmdye.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "client/item/itemcli.h"
#include "client/item/itemcliui.h"
#include "engine/const/constitem.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctltext.h"
#include "engine/frame/frameint.h"
#include "engine/frame/frinput.h"
#include "engine/net/gamelib/gcpeer_test.h"
#include "engine/text/text.h"
#include "testkit/fuzz.h"
#include "testkit/logcapture.h"
#include "ui/game/controls/gmctlitemimage.h"
#include "ui/game/dialog/dlgview_test.h"
#include "ui/game/dialog/gmskdialogs_test.h"
#include "ui/game/gmdoll.h"
#include "ui/game/gmforms_test.h"
#include "ui/game/inventory/inv_test.h"

namespace {

const uint32_t UI_MSG_DYE_OPEN = 0x10000190;
const uint32_t DYE_MODIFIER = 590;
const uint32_t DYED_FLAG = 0x20000000;
const uint32_t EQUIP_BAG = 90;
const uint32_t BACKPACK = 91;
const uint32_t EQUIP_BAG_SLOT = 21;

// Items: dyes of one colour (red 2, blue 3), a pre-mixed dye, a stack of two, and equipment.
const uint32_t RED = 40, BLUE = 41, PREMIXED = 42, RED_PAIR = 43, ODD_DYE = 44;
const uint32_t ARMOUR = 50, OTHER_ARMOUR = 51, UNWORN = 52, WEAPON = 53;
const uint32_t RED_CODE = 2, BLUE_CODE = 3, PREMIXED_CODE = 0x45, ODD_CODE = 0xF2E;

const uint32_t TEXT_OK = 1, TEXT_NO_ITEM = 56451, TEXT_NO_DYE = 56450, TEXT_MIXED_KINDS = 56400,
               TEXT_ONE_COLOR = 56453, TEXT_SAME_COLORS = 56452;

// The first item type worn in equipment slot `slot`, ITEM_TYPES when none is.
uint32_t TypeOfSlot(uint32_t slot) {
    for (uint32_t type = 0; type < ITEM_TYPES; ++type) {
        if (type != GM_DYE_ITEM_TYPE_DYE && ItemCliTypeGetEquipSlot(type) == slot)
            return type;
    }
    return ITEM_TYPES;
}

// Item `item` as the server describes it: type, stack, data flags, colour word and dye modifier.
void AddItem(uint32_t item, uint32_t type, uint32_t quantity, uint32_t flags, uint32_t color, uint32_t dyeCode) {
    const MsgTables* tables = ItemMsgGetTables();
    GmItemTestReceive(tables, {349, item, 0x80000001, type, 0, color, 0, 1, flags, 0});
    std::vector<uint32_t> details = {351, item, 900, quantity, 0x100 + 900};
    details.resize(36, 0);
    details.push_back(dyeCode ? 1 : 0);
    if (dyeCode)
        details.push_back(DYE_MODIFIER << 20 | dyeCode);
    GmItemTestReceive(tables, details);
}

void AddDye(uint32_t item, uint32_t code, uint32_t quantity = 1) {
    AddItem(item, GM_DYE_ITEM_TYPE_DYE, quantity, 0, 0, code);
}

// The player's inventory: a backpack holding `items` in order and an equipment bag.
void BuildInventory(const std::vector<uint32_t>& items) {
    InvTestCreateInventory();
    InvTestAddBag(INV_TEST_BAG_KIND_EQUIP, EQUIP_BAG_SLOT, EQUIP_BAG, 9, 0);
    InvTestAddBag(INV_TEST_BAG_KIND_BASIC, 0, BACKPACK, 20, 0);
    for (uint32_t slot = 0; slot < items.size(); ++slot)
        InvTestPlace(items[slot], BACKPACK, slot);
}

void Drop(uint32_t target, uint32_t dataWord, uint32_t item, int32_t* result = nullptr) {
    int32_t answer = 0;
    FrameMsgDropTarget drop = {0, 0, dataWord, &item, result ? result : &answer, 0, 0};
    IFrameSend(IFrameGet(target), result ? FRAME_MSG_DROP_QUERY : FRAME_MSG_DROP, &drop, nullptr);
}

int32_t DropAnswer(uint32_t target, uint32_t dataWord, uint32_t item) {
    int32_t answer = 0;
    Drop(target, dataWord, item, &answer);
    return answer;
}

// What the preview's doll was told.
struct DollTold {
    uint32_t msgId;
    uint32_t words[3];
};
std::vector<DollTold> s_dollTold;

uint32_t PreviewRecorderProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (data && hdr->msgId >= DOLL_MSG_SET_APPEARANCE && hdr->msgId < DOLL_MSG_EX) {
        DollTold told = {hdr->msgId, {}};
        const size_t bytes = hdr->msgId == DOLL_MSG_SET_EQUIP || hdr->msgId == DOLL_MSG_SET_INTERACTION ? 12
                             : hdr->msgId == DOLL_MSG_SET_VIEW                                         ? 8
                             : hdr->msgId == DOLL_MSG_SET_BACKGROUND_COLOR                             ? 4
                                                                                                       : 4;
        std::memcpy(told.words, data, bytes);
        s_dollTold.push_back(told);
    }
    return FrameDefProc(hdr, data, result);
}

class GmDyeTest : public DlgViewTest {
protected:
    void SetUp() override {
        DlgViewTest::SetUp();
        AddDye(RED, RED_CODE);
        AddDye(BLUE, BLUE_CODE);
        AddDye(PREMIXED, PREMIXED_CODE);
        AddDye(RED_PAIR, RED_CODE, 2);
        AddDye(ODD_DYE, ODD_CODE);
        m_armourType = TypeOfSlot(4);
        ASSERT_LT(m_armourType, ITEM_TYPES);
        AddItem(ARMOUR, m_armourType, 1, 0, 0, 0);
        AddItem(OTHER_ARMOUR, m_armourType, 1, DYED_FLAG, BLUE_CODE << 4 | RED_CODE, 0);
        AddItem(UNWORN, TypeOfSlot(ITEM_EQUIP_SLOTS), 1, 0, 0, 0);
        AddItem(WEAPON, TypeOfSlot(0), 1, 0, 0, 0);
        BuildInventory({RED, BLUE, PREMIXED, RED_PAIR, ODD_DYE, ARMOUR, OTHER_ARMOUR, UNWORN});
        InvTestPlace(WEAPON, EQUIP_BAG, 0);
        s_dollTold.clear();
    }
    void TearDown() override {
        if (Dialog(DLG_DYE))
            GmDialogShow(m_view, DLG_DYE, false, nullptr);
        ItemCliReset();
        DlgViewTest::TearDown();
    }

    uint32_t Open(uint32_t dye, uint32_t item) {
        uint32_t request[2] = {dye, item};
        FrameBroadcast(UI_MSG_DYE_OPEN, request, 0);
        return Dialog(DLG_DYE);
    }
    uint32_t Slot(uint32_t slot) const { return FrameGetChild(Dialog(DLG_DYE), GM_DYE_CHILD_SLOT_FIRST + slot); }
    uint32_t Preview() const { return FrameGetChild(Dialog(DLG_DYE), GM_DYE_CHILD_PREVIEW); }
    uint32_t Apply() const { return FrameGetChild(Dialog(DLG_DYE), GM_DYE_CHILD_APPLY); }

    uint32_t SlotDye(uint32_t slot) const {
        uint32_t item = 0;
        FrameSendMessage(Slot(slot), GM_ITEM_IMAGE_MSG_GET_ITEM, nullptr, &item);
        return item;
    }
    std::vector<uint32_t> Dyes() const {
        std::vector<uint32_t> dyes;
        for (uint32_t slot = 0; slot < GM_DYE_SLOTS; ++slot)
            dyes.push_back(SlotDye(slot));
        return dyes;
    }
    std::wstring Warning() const {
        TArray<wchar_t> coded;
        CtlTextGetCodedText(FrameGetChild(Dialog(DLG_DYE), GM_DYE_CHILD_WARNING), &coded);
        return coded.Count() ? coded.Ptr() : L"";
    }
    static std::wstring Text(uint32_t id) { return TextEncode(id); }
    // The warning shown, and Apply enabled exactly without one.
    void ExpectWarning(uint32_t text, const std::string& context) const {
        EXPECT_EQ(Warning(), Text(text)) << context;
        EXPECT_EQ(FrameIsEnabled(Apply()), text == TEXT_OK) << context;
    }
    void RecordDoll() { FramePushClass(Preview(), PreviewRecorderProc, 0); }

    uint32_t m_armourType = ITEM_TYPES;
};

}  // namespace

// The inventory's message opens the window with the dye in the first slot and the item in the
// preview; a single colour on an undyed item may be applied.
TEST_F(GmDyeTest, TheDyeMessageOpensTheWindowWithTheDyeAndTheItem) {
    ASSERT_NE(Open(RED, ARMOUR), 0u);
    EXPECT_EQ(Dyes(), (std::vector<uint32_t>{RED, 0, 0, 0}));
    ExpectWarning(TEXT_OK, "red on armour");
    EXPECT_TRUE(FrameHasTooltip(Slot(0)));
    EXPECT_FALSE(FrameHasTooltip(Slot(1)));
}

// The warning line, case by case; Apply follows it.
TEST_F(GmDyeTest, TheWarningLineNamesWhyAMixCannotBeApplied) {
    const struct {
        const char* name;
        uint32_t item;
        std::vector<uint32_t> dyes;  // dropped into slots 0, 1, ... in order
        uint32_t text;
    } cases[] = {
        {"no item", 0, {RED}, TEXT_NO_ITEM},
        {"no dye", ARMOUR, {}, TEXT_NO_DYE},
        {"single and pre-mixed", ARMOUR, {RED, PREMIXED}, TEXT_MIXED_KINDS},
        {"two of one colour", ARMOUR, {RED_PAIR, RED_PAIR}, TEXT_ONE_COLOR},
        {"red and blue", ARMOUR, {RED, BLUE}, TEXT_OK},
        {"pre-mixed alone", ARMOUR, {PREMIXED}, TEXT_OK},
        {"red and blue on an item dyed blue and red", OTHER_ARMOUR, {RED, BLUE}, TEXT_SAME_COLORS},
        {"blue and red on an item dyed blue and red", OTHER_ARMOUR, {BLUE, RED}, TEXT_SAME_COLORS},
        {"red alone on an item dyed blue and red", OTHER_ARMOUR, {RED}, TEXT_OK},
        {"an unworn item", UNWORN, {RED, BLUE}, TEXT_OK},
    };
    for (const auto& c : cases) {
        ASSERT_NE(Open(0, c.item), 0u) << c.name;
        for (uint32_t slot = 0; slot < c.dyes.size(); ++slot)
            Drop(Slot(slot), GM_DYE_DRAG_ITEM, c.dyes[slot]);
        ExpectWarning(c.text, c.name);
        GmDialogShow(m_view, DLG_DYE, false, nullptr);
    }
}

// One stack fills no more slots than it has items: a single dye moves, a pair fills two slots and
// a third placement empties the second of them.
TEST_F(GmDyeTest, AStackFillsNoMoreSlotsThanItHasItems) {
    Open(RED, ARMOUR);
    Drop(Slot(2), GM_DYE_DRAG_ITEM, RED);
    EXPECT_EQ(Dyes(), (std::vector<uint32_t>{0, 0, RED, 0}));
    Drop(Slot(0), GM_DYE_DRAG_ITEM, RED_PAIR);
    Drop(Slot(1), GM_DYE_DRAG_ITEM, RED_PAIR);
    EXPECT_EQ(Dyes(), (std::vector<uint32_t>{RED_PAIR, RED_PAIR, RED, 0}));
    Drop(Slot(3), GM_DYE_DRAG_ITEM, RED_PAIR);
    EXPECT_EQ(Dyes(), (std::vector<uint32_t>{RED_PAIR, 0, RED, RED_PAIR}));
    // The same dye again into its own slot changes nothing.
    Drop(Slot(0), GM_DYE_DRAG_ITEM, RED_PAIR);
    EXPECT_EQ(Dyes(), (std::vector<uint32_t>{RED_PAIR, 0, RED, RED_PAIR}));
}

// The slots take dyes of both drag kinds and nothing else; the preview takes dyeable items of
// the inventory only.
TEST_F(GmDyeTest, TheSlotsTakeDyesAndThePreviewDyeableItems) {
    Open(0, ARMOUR);
    const struct {
        bool preview;
        uint32_t dataWord;
        uint32_t item;
        int32_t answer;
    } cases[] = {
        {false, GM_DYE_DRAG_ITEM, RED, 3},        {false, GM_DYE_DRAG_SLOT_DYE, BLUE, 3},
        {false, 3, RED, 0},                       {false, GM_DYE_DRAG_ITEM, ARMOUR, 0},
        {false, GM_DYE_DRAG_ITEM, 999, 0},        {true, GM_DYE_DRAG_ITEM, OTHER_ARMOUR, 3},
        {true, GM_DYE_DRAG_ITEM, UNWORN, 3},      {true, GM_DYE_DRAG_SLOT_DYE, OTHER_ARMOUR, 0},
        {true, GM_DYE_DRAG_ITEM, RED, 0},         {true, GM_DYE_DRAG_ITEM, 999, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DropAnswer(c.preview ? Preview() : Slot(1), c.dataWord, c.item), c.answer)
            << c.preview << " " << c.dataWord << " " << c.item;
    EXPECT_EQ(Dyes(), (std::vector<uint32_t>{0, 0, 0, 0}));
}

// A press on a filled slot drags its dye out: the slot empties and the warning follows.
TEST_F(GmDyeTest, APressDragsTheDyeOutOfItsSlot) {
    Open(RED, ARMOUR);
    FrameMsgMouse press = {0, 0, 0, 0, 1, 1, 0};
    IFrameSend(IFrameGet(Slot(1)), FRAME_MSG_MOUSE_DOWN, &press, nullptr);
    EXPECT_EQ(Dyes(), (std::vector<uint32_t>{RED, 0, 0, 0})) << "an empty slot starts no drag";
    IFrameSend(IFrameGet(Slot(0)), FRAME_MSG_MOUSE_DOWN, &press, nullptr);
    EXPECT_EQ(Dyes(), (std::vector<uint32_t>{0, 0, 0, 0}));
    ExpectWarning(TEXT_NO_DYE, "dragged out");
    FrameDragDropCancel();
    Drop(Slot(3), GM_DYE_DRAG_SLOT_DYE, RED);
    EXPECT_EQ(Dyes(), (std::vector<uint32_t>{0, 0, 0, RED}));
    ExpectWarning(TEXT_OK, "dropped back");
}

// Items the server takes away leave the window: the item clears the preview, a dye its slot.
TEST_F(GmDyeTest, ItemsTakenAwayLeaveTheWindow) {
    Open(RED, ARMOUR);
    Drop(Slot(1), GM_DYE_DRAG_ITEM, BLUE);
    GmItemTestReceive(ItemMsgGetTables(), {332, INV_TEST_INVENTORY, BLUE});
    EXPECT_EQ(Dyes(), (std::vector<uint32_t>{RED, 0, 0, 0}));
    GmItemTestReceive(ItemMsgGetTables(), {332, INV_TEST_INVENTORY, ARMOUR});
    ExpectWarning(TEXT_NO_ITEM, "item removed");
    EXPECT_EQ(DropAnswer(Preview(), GM_DYE_DRAG_ITEM, ARMOUR), 0) << "no longer in the inventory";
    Drop(Preview(), GM_DYE_DRAG_ITEM, OTHER_ARMOUR);
    ExpectWarning(TEXT_OK, "another item");
}

// The record names the server's items: what is no dye or cannot be dyed opens the window empty.
TEST_F(GmDyeTest, ARecordOfUnusableItemsOpensTheWindowEmpty) {
    const struct {
        uint32_t dye;
        uint32_t item;
        uint32_t text;
        const wchar_t* logged;
    } cases[] = {
        {ARMOUR, ARMOUR, TEXT_NO_DYE, L"GmDye: item 50 is no dye the window can use"},
        {999, ARMOUR, TEXT_NO_DYE, L"GmDye: item 999 is no dye the window can use"},
        {RED, RED, TEXT_NO_ITEM, L"GmDye: item 40 cannot be dyed"},
        {RED, 999, TEXT_NO_ITEM, L"GmDye: item 999 cannot be dyed"},
    };
    for (const auto& c : cases) {
        CTestLogCapture log;
        ASSERT_NE(Open(c.dye, c.item), 0u);
        ExpectWarning(c.text, std::to_string(c.dye) + " " + std::to_string(c.item));
        EXPECT_TRUE(log.Has(c.logged)) << c.dye << " " << c.item;
        GmDialogShow(m_view, DLG_DYE, false, nullptr);
    }
}

// The preview dresses the player without the dyed item's slot, then the item in the mix, turned
// to its slot; an item worn in no slot is not shown.
TEST_F(GmDyeTest, ThePreviewShowsTheItemInTheMix) {
    Open(RED, ARMOUR);
    RecordDoll();
    Drop(Slot(1), GM_DYE_DRAG_ITEM, BLUE);
    const uint32_t mix = RED_CODE << 4 | BLUE_CODE;
    std::vector<std::vector<uint32_t>> told;
    for (const DollTold& t : s_dollTold)
        told.push_back({t.msgId, t.words[0], t.words[1], t.words[2]});
    const std::vector<std::vector<uint32_t>> expected = {
        {DOLL_MSG_SET_EQUIP, ARMOUR, 4, mix},
        {DOLL_MSG_SET_INTERACTION, 1, 1, 11},
        {DOLL_MSG_SET_VIEW, 11, 0, 0},
        {DOLL_MSG_SET_BACKGROUND_COLOR, 0, 0, 0},
    };
    ASSERT_EQ(told.size(), expected.size());
    for (size_t i = 0; i + 1 < expected.size(); ++i)
        EXPECT_EQ(told[i], expected[i]) << i;
    EXPECT_EQ(told[3][0], DOLL_MSG_SET_BACKGROUND_COLOR);

    // A new item: the equipment again, the weapon in slot 0, slots 7 and 8 hidden.
    s_dollTold.clear();
    Drop(Preview(), GM_DYE_DRAG_ITEM, UNWORN);
    std::vector<uint32_t> slots;
    for (const DollTold& t : s_dollTold) {
        ASSERT_EQ(t.msgId, DOLL_MSG_SET_EQUIP);
        slots.push_back(t.words[1]);
        EXPECT_EQ(t.words[0], t.words[1] == 0 ? WEAPON : 0u) << t.words[1];
    }
    std::vector<uint32_t> shown = {0, 1, 2, 3, 4, 5, 6};
    const uint32_t visibility = CharCliGetEquipVisibility();
    if (visibility & 0x20)
        shown.push_back(7);
    if (visibility & 0x80)
        shown.push_back(8);
    EXPECT_EQ(slots, shown);

    // An item worn in slot 4: the equipment leaves its slot to the dyed item.
    s_dollTold.clear();
    Drop(Preview(), GM_DYE_DRAG_ITEM, OTHER_ARMOUR);
    slots.clear();
    for (const DollTold& t : s_dollTold) {
        if (t.msgId == DOLL_MSG_SET_EQUIP)
            slots.push_back(t.words[1]);
    }
    shown.erase(std::find(shown.begin(), shown.end(), 4u));
    shown.push_back(4);
    EXPECT_EQ(slots, shown);
}

// The tint is the mean of the mix's colours, opaque, and grey without a mix.
TEST(GmDyeMixTest, TheTintIsTheMeanOfTheColours) {
    EXPECT_EQ(GmDyeMixTint(0), 0xFF808080u);
    EXPECT_EQ(GmDyeMixTint(0xE0F0), 0xFF808080u) << "nibbles past the colour table";
    for (uint32_t color = 1; color < ITEM_COLORS; ++color) {
        uint8_t bgr[3];
        ConstColorEntryToRgb(ConstItemGetColor(color, 0), bgr);
        const uint32_t argb = 0xFF000000u | uint32_t(bgr[2]) << 16 | uint32_t(bgr[1]) << 8 | bgr[0];
        EXPECT_EQ(GmDyeMixTint(color), argb) << color;
        EXPECT_EQ(GmDyeMixTint(color * 0x1111), argb) << color;
    }
    uint8_t red[3], blue[3];
    ConstColorEntryToRgb(ConstItemGetColor(2, 0), red);
    ConstColorEntryToRgb(ConstItemGetColor(3, 0), blue);
    const uint32_t tint = GmDyeMixTint(0x23);
    for (uint32_t channel = 0; channel < 3; ++channel) {
        const uint32_t mean = (red[channel] + blue[channel] + 1) / 2;
        EXPECT_EQ(tint >> 8 * channel & 0xFF, mean) << channel;
    }
}

// The mix shifts in each dye's nibbles, lowest first, and keeps the last four.
TEST(GmDyeMixTest, TheMixKeepsTheLastFourColours) {
    const struct {
        std::vector<uint32_t> codes;
        uint32_t mix;
    } cases[] = {
        {{}, 0},
        {{0, 0}, 0},
        {{2}, 2},
        {{2, 3}, 0x23},
        {{3, 2}, 0x32},
        {{0x45}, 0x54},
        {{2, 0x45, 3}, 0x2543},
        {{0x12345}, 0x4321},
        {{1, 2, 3, 4}, 0x1234},
        {{0x21, 0x43, 0x65, 0x87}, 0x5678},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GmDyeMixCode(uint32_t(c.codes.size()), c.codes.data()), c.mix) << c.mix;
}

// The rules in their order; the already-dyed check counts colours regardless of order.
TEST(GmDyeMixTest, TheWarningsComeInTheirOrder) {
    const struct {
        GmDyeMixState state;
        uint32_t text;
    } cases[] = {
        {{false, 0, true, DYED_FLAG, 0}, TEXT_NO_ITEM},
        {{true, 0, true, DYED_FLAG, 0}, TEXT_NO_DYE},
        {{true, 0x22, true, DYED_FLAG, 0x22}, TEXT_MIXED_KINDS},
        {{true, 0x22, false, DYED_FLAG, 0x22}, TEXT_ONE_COLOR},
        {{true, 0x2222, false, 0, 0}, TEXT_ONE_COLOR},
        {{true, 0x1222, false, 0, 0}, TEXT_OK},
        {{true, 0x2221, false, 0, 0}, TEXT_OK},
        {{true, 0x23, false, DYED_FLAG, 0x32}, TEXT_SAME_COLORS},
        {{true, 0x123, false, DYED_FLAG, 0x312}, TEXT_SAME_COLORS},
        {{true, 0x123, false, 0, 0x312}, TEXT_OK},
        {{true, 0x123, false, DYED_FLAG, 0x3122}, TEXT_OK},
        {{true, 0x23, false, DYED_FLAG, 0x33}, TEXT_OK},
        {{true, 2, false, DYED_FLAG, 2}, TEXT_SAME_COLORS},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GmDyeMixWarning(c.state), c.text) << std::hex << c.state.mixCode << " " << c.state.itemColor;
}

// Seeded mutations of the dye message and of drops on the open window; every window opened is
// laid out and drawn. Nothing may crash, hang or assert.
TEST_F(GmDyeTest, FuzzedRecordsAndDropsLayOutAndDraw) {
    const std::string sample = TestFuzzWords({RED, ARMOUR, 1, BLUE, 6, OTHER_ARMOUR, 2, ODD_DYE, 3, PREMIXED});
    TestFuzz({sample}, 0xD7E5, 60, [this](const uint8_t* bytes, size_t size) {
        std::vector<uint32_t> words(std::max<size_t>(size / 4 + 1, 10), 0);
        std::memcpy(words.data(), bytes, size);
        // Small ids land on the test's items more often than not.
        for (uint32_t& word : words)
            word = word % 3 ? RED + word % 16 : word;
        uint32_t request[2] = {words[0], words[1]};
        FrameBroadcast(UI_MSG_DYE_OPEN, request, 0);
        const uint32_t dialog = Dialog(DLG_DYE);
        ASSERT_NE(dialog, 0u);
        for (size_t i = 2; i + 1 < words.size(); i += 2) {
            const uint32_t target = FrameGetChild(dialog, GM_DYE_CHILD_SLOT_FIRST + words[i] % 5);
            Drop(target, words[i] % 2 ? GM_DYE_DRAG_ITEM : GM_DYE_DRAG_SLOT_DYE, words[i + 1]);
        }
        FrameSetRect(dialog, Vec2{20, 20}, Vec2{float(200 + words[2] % 400), float(200 + words[3] % 500)});
        IFrameLayoutPass();
        IFrameContentPass(0);
        if (FrameIsEnabled(FrameGetChild(dialog, GM_DYE_CHILD_APPLY)))
            CtlBtnPress(FrameGetChild(dialog, GM_DYE_CHILD_APPLY));
        if (Dialog(DLG_DYE))
            GmDialogShow(m_view, DLG_DYE, false, nullptr);
    });
}

namespace {

// The window on a frame root of its own inside the program the run starts: red and blue applied
// to the armour, then a window cancelled.
void DyeWireRun() {
    DlgRunOnOwnRoot(L"dyewire.dat", [] {
        SkDialogWireDevice();
        AddDye(RED, RED_CODE);
        AddDye(BLUE, BLUE_CODE);
        AddItem(ARMOUR, TypeOfSlot(4), 1, 0, 0, 0);
        BuildInventory({RED, BLUE, ARMOUR});
        GmDyeCreate create = {BLUE, ARMOUR};
        uint32_t dialog = FrameCreate(0, FRAME_STYLE_POPUP, 1, GmDyeProc, &create, L"Dye");
        Drop(FrameGetChild(dialog, GM_DYE_CHILD_SLOT_FIRST + 2), GM_DYE_DRAG_ITEM, RED);
        CtlBtnPress(FrameGetChild(dialog, GM_DYE_CHILD_APPLY));
        EXPECT_FALSE(FrameIsValid(dialog));
        dialog = FrameCreate(0, FRAME_STYLE_POPUP, 1, GmDyeProc, &create, L"Dye");
        CtlBtnPress(FrameGetChild(dialog, GM_DYE_CHILD_CANCEL));
        EXPECT_FALSE(FrameIsValid(dialog));
        ItemCliReset();
    });
}

}  // namespace

// Apply names the item and the dyes in slot order; cancelling sends nothing.
TEST(GmDyeWireTest, ApplyNamesTheItemAndTheDyesInSlotOrder) {
    EXPECT_EXIT(TestGameRequestsRun({ItemMsgRegister, DyeWireRun, 104, 104}), ::testing::ExitedWithCode(0),
                TestLiteralPattern("trace: 104 [50, [41, 40]]|\n"));
}

// Laid out by the program's forms, the dye window stands in the view with a place of its own for
// each control: the preview, the four slots, the warning, Apply and Cancel.
TEST_F(GmDyeTest, TheProgramsFormsGiveEveryControlItsPlace) {
    const auto layOut = [this] {
        GmTestLoadProgramForms();
        const uint32_t dialog = Open(RED, ARMOUR);
        IFrameLayoutPass();
        std::vector<GmTestPlacedChild> children = {{"preview", dialog, GM_DYE_CHILD_PREVIEW},
                                                   {"warning", dialog, GM_DYE_CHILD_WARNING},
                                                   {"apply", dialog, GM_DYE_CHILD_APPLY},
                                                   {"cancel", dialog, GM_DYE_CHILD_CANCEL}};
        for (uint32_t slot = 0; slot < GM_DYE_SLOTS; ++slot)
            children.push_back({"slot", dialog, GM_DYE_CHILD_SLOT_FIRST + slot});
        GmTestEndLayoutChild(GmTestMisplaced({{"dye window", m_view, FrameGetChildCode(dialog)}}) +
                             GmTestMisplaced(children));
    };
    EXPECT_EXIT(layOut(), ::testing::ExitedWithCode(0), "");
}
