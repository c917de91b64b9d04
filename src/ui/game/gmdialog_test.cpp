// The view's floating dialogs: opening, rebuilding and closing them, remembering them across maps,
// keeping the places the player moves them to, and the bag keys that open the inventory.
#include "ui/game/gmdialog.h"

#include <algorithm>

#include "base/os/win32/oskeys.h"
#include "client/agentview/avitem.h"
#include "client/char/cli/chcliapi.h"
#include "client/mission/missioncliint.h"
#include "client/pref/pref.h"
#include "engine/const/constkey.h"
#include "engine/const/constmission.h"
#include "engine/event/event.h"
#include "engine/frame/frameint.h"
#include "ui/game/dialog/gmtrade.h"
#include "ui/game/gmforms_test.h"
#include "ui/game/gmitem_test.h"
#include "ui/game/gmstartmenu.h"
#include "ui/game/gmview_test.h"
#include "ui/game/gmviewinput.h"
#include "ui/game/inventory/inv.h"
#include "ui/game/inventory/inv_test.h"
#include "ui/game/inventory/invaccount.h"
#include "ui/game/inventory/invbag.h"
#include "ui/uictldlg.h"
#include "ui/uictldlg_test.h"

namespace {

class GmDialogTest : public GmViewEnteredTest {
protected:
    void TearDown() override {
        for (uint32_t row = 0; row < DLGS; ++row)
            GmDialogShow(m_view, row, false, nullptr);
        GmViewEnteredTest::TearDown();
    }
};

// Window preferences of the rows the tests open.
const uint32_t PREF_INVENTORY = 62;
const uint32_t PREF_STORAGE = 63;
const uint32_t PREF_FRIENDS = 58;
const uint32_t PREF_PARTY_MINIONS = 93;
const uint32_t PREF_QUEST = 79;
const uint32_t ITEM_INVENTORY = 7;
const uint32_t ITEM_FRIENDS = 4;

}  // namespace

// An open dialog asked open again without a parameter stays the same window; a new parameter
// rebuilds it; closing destroys it.
TEST_F(GmDialogTest, OpeningAnOpenDialogKeepsItUnlessANewParameterRebuildsIt) {
    const uint32_t guild = GmDialogShow(m_view, DLG_GUILD, true, nullptr);
    ASSERT_NE(guild, 0u);
    EXPECT_EQ(FrameGetChild(m_view, GM_DIALOG_FIRST_CODE + DLG_GUILD), guild);
    EXPECT_TRUE(FrameHasClass(guild, UiCtlDlgProc));
    EXPECT_EQ(GmDialogShow(m_view, DLG_GUILD, true, nullptr), guild);
    uint32_t param = 5;
    const uint32_t rebuilt = GmDialogShow(m_view, DLG_GUILD, true, &param);
    EXPECT_NE(rebuilt, guild);
    EXPECT_FALSE(FrameIsValid(guild));
    EXPECT_EQ(GmDialogShow(m_view, DLG_GUILD, false, nullptr), 0u);
    EXPECT_EQ(GmDialogGetFrame(m_view, DLG_GUILD), 0u);
    const uint32_t toggled = GmDialogToggle(m_view, DLG_GUILD, nullptr);
    EXPECT_NE(toggled, 0u);
    EXPECT_EQ(GmDialogGetFrame(m_view, DLG_GUILD), toggled);
    EXPECT_EQ(GmDialogToggle(m_view, DLG_GUILD, nullptr), 0u);
}

// A dialog opened while a cut-scene hides the heads-up display waits hidden and shows when it ends.
TEST_F(GmDialogTest, ADialogOpenedUnderACutSceneShowsWhenItEnds) {
    GmViewSetHiddenRange(m_view, GM_VIEW_SHOW_CINEMATIC, false);
    const uint32_t quest = GmDialogShow(m_view, DLG_QUEST, true, nullptr);
    EXPECT_FALSE(FrameIsShown(quest));
    GmViewSetHiddenRange(m_view, GM_VIEW_SHOW_CINEMATIC, true);
    EXPECT_TRUE(FrameIsShown(quest));
}

// The auxiliary bag is a popup window like the other bags; its row had style and flags swapped.
TEST_F(GmDialogTest, TheAuxiliaryBagOpensAsAPopupAndIsNotRemembered) {
    PrefSetWindowShown(65, false);
    const uint32_t bag = GmDialogShow(m_view, DLG_INV_AUXILIARY, true, nullptr);
    EXPECT_NE(FrameTestStyles(bag, FRAME_STYLE_POPUP), 0u);
    EXPECT_FALSE(PrefGetWindowShown(65));
}

// Closing every dialog leaves the trade window open.
TEST_F(GmDialogTest, ClosingAllDialogsLeavesTheTradeWindow) {
    GmDialogShow(m_view, DLG_INVENTORY, true, nullptr);
    GmDialogShow(m_view, DLG_QUEST, true, nullptr);
    GmTradeCreate trade = {1, 32};
    GmDialogShow(m_view, DLG_TRADE, true, &trade);
    GmDialogCloseAll(m_view);
    EXPECT_EQ(GmDialogGetFrame(m_view, DLG_INVENTORY), 0u);
    EXPECT_EQ(GmDialogGetFrame(m_view, DLG_QUEST), 0u);
    EXPECT_NE(GmDialogGetFrame(m_view, DLG_TRADE), 0u);
}

// "Inventory" and "Friends" open when the view goes are remembered open and come back with the
// next view as far as the start menu offers them; "PartyMinions", without a start-menu item, comes
// back by its own flag. A dialog closed by its close button is forgotten.
TEST_F(GmDialogTest, DialogsOpenWhenTheViewGoesAreRestoredByTheNext) {
    GmDialogShow(m_view, DLG_INVENTORY, true, nullptr);
    GmDialogShow(m_view, DLG_FRIENDS, true, nullptr);
    GmDialogShow(m_view, DLG_PARTY_MINIONS, true, nullptr);
    const uint32_t quest = GmDialogShow(m_view, DLG_QUEST, true, nullptr);
    FrameClose(quest);
    EXPECT_EQ(GmDialogGetFrame(m_view, DLG_QUEST), 0u);
    LeaveMap();
    EXPECT_TRUE(PrefGetWindowShown(PREF_INVENTORY));
    EXPECT_TRUE(PrefGetWindowShown(PREF_FRIENDS));
    EXPECT_TRUE(PrefGetWindowShown(PREF_PARTY_MINIONS));
    EXPECT_FALSE(PrefGetWindowShown(79));
    EnterMap();
    m_view = View();
    ASSERT_NE(m_view, 0u);
    EXPECT_EQ(GmDialogGetFrame(m_view, DLG_INVENTORY) != 0, GmStartMenuIsItemEnabled(ITEM_INVENTORY) != 0);
    EXPECT_EQ(GmDialogGetFrame(m_view, DLG_FRIENDS) != 0, GmStartMenuIsItemEnabled(ITEM_FRIENDS) != 0);
    EXPECT_NE(GmDialogGetFrame(m_view, DLG_PARTY_MINIONS), 0u);
    EXPECT_EQ(GmDialogGetFrame(m_view, DLG_QUEST), 0u);
}

// A dialog the player moved keeps its place in its row's window preference; "Vendor", whose row
// names none, keeps it in preference 92; a dialog without a preference keeps nothing.
TEST_F(GmDialogTest, AMovedDialogKeepsItsPlaceInItsWindowPreference) {
    const struct {
        uint32_t row;
        uint32_t pref;  // 102: none
    } cases[] = {{DLG_VENDOR, 92}, {DLG_INVENTORY, PREF_INVENTORY}, {DLG_GUILD, 59}, {DLG_FEAT_BOARD, 102}};
    float x = 100;
    for (const auto& c : cases) {
        const uint32_t dialog = GmDialogShow(m_view, c.row, true, nullptr);
        FrameSetAnchors(dialog, {FRAME_ANCHOR_LEFT | FRAME_ANCHOR_TOP, x, 40, x + 200, 240});
        FrameBroadcast(UI_MSG_DIALOG_PLACED, reinterpret_cast<void*>(uintptr_t(dialog)), 0);
        if (c.pref == 102)
            continue;
        PrefWindow window;
        PrefGetWindow(c.pref, &window);
        FramePosition kept;
        PrefWindowToPosition(window, &kept);
        EXPECT_EQ(kept.x1, x) << c.row;
        EXPECT_EQ(kept.x2, x + 200) << c.row;
        x += 10;
    }
    // A frame that is not the view's dialog changes nothing.
    PrefWindow before;
    PrefGetWindow(92, &before);
    const uint32_t stranger = FrameCreate(0, 0, GM_DIALOG_FIRST_CODE + DLG_VENDOR, FrameDefProc, nullptr, nullptr);
    FrameSetAnchors(stranger, {FRAME_ANCHOR_LEFT | FRAME_ANCHOR_TOP, 7, 7, 9, 9});
    FrameBroadcast(UI_MSG_DIALOG_PLACED, reinterpret_cast<void*>(uintptr_t(stranger)), 0);
    FrameDestroy(stranger);
    PrefWindow after;
    PrefGetWindow(92, &after);
    EXPECT_EQ(after.x1, before.x1);
}

// The inventory's notifications reach the all-bags window: it asks whether it is open and closes it.
TEST_F(GmDialogTest, TheInventoryAsksAboutAndClosesTheAllBagsWindow) {
    const uint32_t inventory = GmDialogShow(m_view, DLG_INVENTORY, true, nullptr);
    GmDialogShow(m_view, DLG_INV_AGGREGATE, true, nullptr);
    uint32_t open = 7;
    FrameNotify(inventory, 8, 0, &open);
    EXPECT_EQ(open, 1u);
    FrameNotify(inventory, 7, 0, nullptr);
    EXPECT_EQ(GmDialogGetFrame(m_view, DLG_INV_AGGREGATE), 0u);
    EXPECT_FALSE(PrefGetWindowShown(64));
    FrameNotify(inventory, 8, 0, &open);
    EXPECT_EQ(open, 0u);
    FrameNotify(inventory, 9, 0, nullptr);
    EXPECT_NE(GmDialogGetFrame(m_view, DLG_INV_EQUIP_SET), 0u);
}

// The first item a new character picks up in the first world opens the inventory, bundles and
// items of type 20 passed over; in another world the wait for it only ends.
TEST_F(GmDialogTest, TheFirstItemPickedUpInTheFirstWorldOpensTheInventory) {
    const uint32_t PREF_FLAG_FIRST_ITEM_AWAITED = 48;
    uint32_t firstWorldMap = MISSIONS, otherWorldMap = MISSIONS;
    for (uint32_t map = 0; map < MISSIONS; ++map) {
        const uint32_t world = ConstMissionGetClientData(map)->world;
        if (world == 1 && firstWorldMap == MISSIONS)
            firstWorldMap = map;
        else if (world != 1 && world < WORLDS && otherWorldMap == MISSIONS)
            otherWorldMap = map;
    }
    ASSERT_NE(firstWorldMap, MISSIONS);
    ASSERT_NE(otherWorldMap, MISSIONS);
    const uint32_t BUNDLE = 501, TYPE_20 = 502, SWORD = 503;
    GmItemTestAdd(BUNDLE, 6, 1);
    GmItemTestAdd(TYPE_20, 20, 1);
    GmItemTestAdd(SWORD, 2, 1);
    MissionCliContext* mission = IMissionCliGetContext();
    const uint32_t enteredMap = mission->mapId;
    const struct {
        uint32_t map, item, awaited;
        bool opens;
        uint32_t awaitedAfter;
    } cases[] = {
        {firstWorldMap, BUNDLE, 1, false, 1}, {firstWorldMap, TYPE_20, 1, false, 1}, {firstWorldMap, SWORD, 1, true, 0},
        {otherWorldMap, SWORD, 1, false, 0},  {firstWorldMap, SWORD, 0, false, 0},
    };
    for (const auto& c : cases) {
        PrefSetFlag(PREF_FLAG_FIRST_ITEM_AWAITED, c.awaited);
        mission->mapId = c.map;
        uint32_t item = c.item;
        FrameBroadcast(UI_MSG_ITEM_PICKED_UP, &item, 0);
        EXPECT_EQ(GmDialogGetFrame(m_view, DLG_INVENTORY) != 0, c.opens) << c.map << " " << c.item << " " << c.awaited;
        EXPECT_EQ(PrefGetFlag(PREF_FLAG_FIRST_ITEM_AWAITED), c.awaitedAfter) << c.map << " " << c.item;
        GmDialogShow(m_view, DLG_INVENTORY, false, nullptr);
    }
    mission->mapId = enteredMap;
}

// A bag key opens the closed inventory on its bag; with the inventory open the bag keys leave the
// player's choice alone.
TEST_F(GmDialogTest, BagKeysOpenTheClosedInventoryOnTheirBag) {
    const uint32_t KEY_FIRST_BAG = 178;
    const uint32_t BAGS = 4;
    const uint32_t ITEM_TYPE_BAG = 3;
    InvTestCreateInventory();
    for (uint32_t bag = 0; bag < BAGS; ++bag) {
        InvTestAddItem({60 + bag, ITEM_TYPE_BAG, 1, 0, ITEM_FORMULAS, 0, 0});
        InvTestAddBag(INV_TEST_BAG_KIND_BASIC, bag, 40 + bag, 5, 60 + bag);
    }
    const auto shownBag = [this] {
        const uint32_t inventory = GmDialogGetFrame(m_view, DLG_INVENTORY);
        for (uint32_t bag = 0; inventory && bag < BAGS; ++bag) {
            const uint32_t panel = FrameGetChild(inventory, bag);
            if (panel && FrameIsShown(panel))
                return int32_t(bag);
        }
        return -1;
    };
    for (uint32_t bag = 0; bag < BAGS; ++bag) {
        EXPECT_TRUE(GmViewKeyDown(m_view, {KEY_FIRST_BAG + bag, 0, 0}));
        EXPECT_EQ(shownBag(), int32_t(bag)) << "key " << KEY_FIRST_BAG + bag;
        EXPECT_TRUE(GmViewKeyDown(m_view, {KEY_FIRST_BAG + (bag + 1) % BAGS, 0, 0}));
        EXPECT_EQ(shownBag(), int32_t(bag)) << "open already";
        GmDialogShow(m_view, DLG_INVENTORY, false, nullptr);
    }
    ItemCliReset();
}

// The player-versus-player equipment window opens by its key and by the inventory's button only in
// an outpost and for a character that may create such equipment.
TEST_F(GmDialogTest, ThePvpEquipmentWindowOpensOnlyInOutpostsForACharacterThatMayCreateIt) {
    const uint32_t KEY_PVP_ITEM_CREATE = 218;
    const uint32_t INVENTORY_NOTIFY_PVP_ITEM = 10;
    const uint32_t PLAYER_FLAG_PVP = 0x800;
    MissionCliContext* mission = IMissionCliGetContext();
    const uint32_t enteredKind = mission->mapKind;
    const uint32_t enteredMap = mission->mapId;
    // The windows read the map's record.
    mission->mapId = 300;
    const struct {
        uint32_t mapKind;
        bool pvp, opens;
    } cases[] = {
        {MISSION_MAP_OUTPOST, true, true}, {MISSION_MAP_OUTPOST, false, false}, {MISSION_MAP_GAME, true, false}};
    for (const auto& c : cases) {
        CharCliClassInfo info = {};
        info.word[4] = c.pvp ? PLAYER_FLAG_PVP : 0;
        CharCliPlayerSet(VIEW_PLAYER, VIEW_AGENT, &info, L"Viewer");
        mission->mapKind = c.mapKind;
        GmViewKeyDown(m_view, {KEY_PVP_ITEM_CREATE, 0, 0});
        EXPECT_EQ(GmDialogGetFrame(m_view, DLG_PVP_ITEM_CREATE) != 0, c.opens) << "key, map kind " << c.mapKind;
        GmDialogShow(m_view, DLG_PVP_ITEM_CREATE, false, nullptr);
        const uint32_t inventory = GmDialogShow(m_view, DLG_INVENTORY, true, nullptr);
        ASSERT_NE(inventory, 0u);
        FrameNotify(inventory, INVENTORY_NOTIFY_PVP_ITEM, 0, nullptr);
        EXPECT_EQ(GmDialogGetFrame(m_view, DLG_PVP_ITEM_CREATE) != 0, c.opens) << "inventory, map kind " << c.mapKind;
        GmDialogShow(m_view, DLG_PVP_ITEM_CREATE, false, nullptr);
        GmDialogShow(m_view, DLG_INVENTORY, false, nullptr);
    }
    mission->mapKind = enteredKind;
    mission->mapId = enteredMap;
}

// The inventory measures itself: opened in the program's forms it stands at its place in the view,
// its equipment panel at its designed width and the window as wide as that or the open bag. Its
// divider counts among the panels by its thickness only: had it taken the width it is offered, it
// would stretch the window and the panels across the whole view.
TEST_F(GmDialogTest, TheInventoryOpensAtItsPlaceAsWideAsItsPanels) {
    const uint32_t EQUIPMENT_DESIGNED_WIDTH = 211, FORM_LEFT = 16, FORM_TOP = 40;
    const uint32_t ITEM_TYPE_BAG = 3, PREF_VALUE_INVENTORY_BAG = 9;
    GmTestLoadProgramForms();
    InvTestCreateInventory();
    InvTestAddItem({60, ITEM_TYPE_BAG, 1, 0, ITEM_FORMULAS, 0, 0});
    InvTestAddBag(INV_TEST_BAG_KIND_BASIC, 0, 40, 12, 60);
    PrefSetValue(PREF_VALUE_INVENTORY_BAG, 1);
    // Where the player has not moved it.
    PrefResetWindow(PREF_INVENTORY);
    const uint32_t inventory = GmDialogShow(m_view, DLG_INVENTORY, true, nullptr);
    IFrameLayoutPass();
    EXPECT_EQ(GmTestMisplaced({{"Inventory", m_view, GM_DIALOG_FIRST_CODE + DLG_INVENTORY}}), "");
    Vec2 position = {}, window = {}, view = {}, equipment = {}, client = {}, bag = {};
    FrameGetRects(inventory, &position, &window, &view, nullptr);
    FrameGetRects(FrameGetChild(inventory, INV_CHILD_EQUIPMENT), nullptr, &equipment, &client, nullptr);
    FrameGetRects(FrameGetChild(inventory, 0), nullptr, &bag, nullptr, nullptr);
    EXPECT_EQ(position.x, float(FORM_LEFT));
    EXPECT_EQ(view.y - position.y - window.y, float(FORM_TOP));
    EXPECT_EQ(equipment.x, float(EQUIPMENT_DESIGNED_WIDTH));
    EXPECT_EQ(client.x, std::max(equipment.x, bag.x));
    PrefSetValue(PREF_VALUE_INVENTORY_BAG, 0);
    ItemCliReset();
}

// The storage window measures itself: opened in the program's forms it stands inside the view, as
// wide as its tabs in one row (fourteen, fifteen with the material storage), its pages under them.
TEST_F(GmDialogTest, TheStorageOpensInsideTheViewWithItsTabsInOneRow) {
    const uint32_t STORAGE_BAG_ID = 170, MATERIALS_BAG_ID = 190, MATERIALS_BAG_SLOT = 5;
    GmTestLoadProgramForms();
    InvTestCreateInventory();
    InvTestAddBag(INV_TEST_BAG_KIND_STORAGE, INV_BAG_SLOT_STORAGE_FIRST, STORAGE_BAG_ID, 20, 0);
    InvTestAddBag(INV_TEST_BAG_KIND_MATERIALS, MATERIALS_BAG_SLOT, MATERIALS_BAG_ID, ITEM_ELEMENTS, 0);
    for (uint32_t materials : {0u, 1u}) {
        PrefResetWindow(PREF_STORAGE);
        InvAccountCreate create = {0, materials};
        const uint32_t window = GmDialogShow(m_view, DLG_INV_ACCOUNT, true, &create);
        ASSERT_NE(window, 0u) << materials;
        IFrameLayoutPass();
        IFrameLayoutPass();
        EXPECT_EQ(GmTestMisplaced({{"InvAccount", m_view, GM_DIALOG_FIRST_CODE + DLG_INV_ACCOUNT}}), "") << materials;
        const uint32_t pages = FrameGetChild(window, INV_ACCOUNT_CHILD_PAGES);
        const uint32_t last = materials ? INV_ACCOUNT_PAGE_MATERIALS : INV_ACCOUNT_STORAGE_PAGES - 1;
        std::vector<GmTestPlacedChild> tabs;
        Vec2 firstTab = {};
        FrameGetRects(FrameGetChild(pages, ~0u), &firstTab, nullptr, nullptr, nullptr);
        for (uint32_t page = 0; page <= last; ++page) {
            tabs.push_back({"tab", pages, ~page});
            Vec2 position = {};
            FrameGetRects(FrameGetChild(pages, ~page), &position, nullptr, nullptr, nullptr);
            EXPECT_EQ(position.y, firstTab.y) << "page " << page << " of " << last + 1;
        }
        EXPECT_EQ(GmTestMisplaced(tabs), "") << materials;
        GmDialogShow(m_view, DLG_INV_ACCOUNT, false, nullptr);
    }
    ItemCliReset();
}

// A click on a window's close button, where the window draws it, closes the window, which is then
// forgotten for the next map: the inventory and the storage window, each at its place in the forms.
TEST_F(GmDialogTest, AWindowsCloseButtonClosesIt) {
    const uint32_t STORAGE_BAG_ID = 170;
    GmTestLoadProgramForms();
    InvTestCreateInventory();
    InvTestAddBag(INV_TEST_BAG_KIND_STORAGE, INV_BAG_SLOT_STORAGE_FIRST, STORAGE_BAG_ID, 5, 0);
    InvAccountCreate storage = {0, 0};
    const struct {
        const char* name;
        uint32_t row, pref;
        void* param;
    } cases[] = {
        {"inventory", DLG_INVENTORY, PREF_INVENTORY, nullptr},
        {"storage", DLG_INV_ACCOUNT, PREF_STORAGE, &storage},
    };
    for (const auto& c : cases) {
        PrefResetWindow(c.pref);
        const uint32_t window = GmDialogShow(m_view, c.row, true, c.param);
        ASSERT_NE(window, 0u) << c.name;
        IFrameLayoutPass();
        IFrameContentPass(0);
        const MathRect close = UiCtlDlgTestCloseRect(window);
        ASSERT_GT(close.x2, close.x1) << c.name;
        GmTestClickAt(Vec2{(close.x1 + close.x2) / 2, (close.y1 + close.y2) / 2});
        EXPECT_EQ(GmDialogGetFrame(m_view, c.row), 0u) << c.name;
        EXPECT_FALSE(PrefGetWindowShown(c.pref)) << c.name;
    }
    ItemCliReset();
}

// Every floating dialog has a place in the form that lays it out (the vendor's window has forms of
// its own): one without would open at the screen's lower left corner, over the start button.
TEST_F(GmDialogTest, EveryDialogHasAPlaceInTheProgramsForms) {
    GmTestLoadProgramForms();
    for (uint32_t row = 0; row < DLGS; ++row) {
        const wchar_t* name = GmDialogTestGetName(row);
        // A stand-in under the row's name and code: the dialogs themselves want their servers' records.
        const uint32_t frame =
            FrameCreate(m_view, FRAME_STYLE_POPUP, GM_DIALOG_FIRST_CODE + row, FrameDefProc, nullptr, name);
        FrameLoadForm(m_view, row == DLG_VENDOR ? L"GmView-Vendor" : L"GmView-Dialog");
        EXPECT_GE(IFrameGet(frame)->form.ctlSpec, 0) << "row " << row << " " << testing::PrintToString(name);
        FrameDestroy(frame);
    }
}

// The quest log, which the player opens from the start menu, opens clear of the start button,
// inside the screen.
TEST_F(GmDialogTest, TheQuestLogOpensClearOfTheStartButton) {
    const uint32_t START_MENU_BAR = 110;
    GmTestLoadProgramForms();
    FrameLoadForm(m_view, L"GmView");
    PrefResetWindow(PREF_QUEST);
    ASSERT_NE(GmDialogShow(m_view, DLG_QUEST, true, nullptr), 0u);
    IFrameLayoutPass();
    EXPECT_EQ(GmTestMisplaced(
                  {{"Quest", m_view, GM_DIALOG_FIRST_CODE + DLG_QUEST}, {"StartMenuBar", m_view, START_MENU_BAR}}),
              "");
}

// Shift and Ctrl change what other keys and clicks do (a drag with Shift splits a stack, Shift with
// a target key turns it back): pressed alone under the default key map they open no dialog.
TEST_F(GmDialogTest, ShiftOrCtrlAloneOpensNoDialog) {
    uint32_t saved[KEYS];
    FrameGetKeyRemap(KEYS, saved);
    FrameSetKeyRemap(KEYS, ConstKeyGetDefaultMap());
    for (uint32_t key : {KEY_SHIFT, KEY_CTRL}) {
        const EventKey event = {key, 0, 0};
        const EventHdr hdr = {EVENT_MODE_SOURCE, 0, sizeof(event), nullptr, nullptr};
        IFrameOnKeyDown(&hdr, &event);
        IFrameOnKeyUp(&hdr, &event);
        for (uint32_t row = 0; row < DLGS; ++row)
            EXPECT_EQ(GmDialogGetFrame(m_view, row), 0u)
                << "key " << key << " opened " << testing::PrintToString(GmDialogTestGetName(row));
    }
    FrameSetKeyRemap(KEYS, saved);
}
