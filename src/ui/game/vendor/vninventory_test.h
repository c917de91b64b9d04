// For the tests of the vendor pages that take the player's own items: a player with an equipment
// bag and two backpack bags of items, and a vendor window that opens a page per offer.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/rtl/time.h"
#include "client/item/itemcliui.h"
#include "client/pref/pref.h"
#include "client/pref/pref_test.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctlframelist.h"
#include "engine/controls/ctlpage.h"
#include "engine/controls/ctltext.h"
#include "engine/controls/ctlview.h"
#include "engine/text/text.h"
#include "ui/game/inventory/inv_test.h"
#include "ui/game/vendor/vnbagselect.h"
#include "ui/game/vendor/vnframe.h"
#include "ui/game/vendor/vninventorypage.h"
#include "ui/game/vendor/vnitem.h"
#include "ui/game/vendor/vnplayerinventory.h"

// The bags: the backpack (bag slot 0) and a belt pouch (bag slot 1), each provided by a bag item;
// bag slots 2 to 4 are empty.
const uint32_t VN_INV_BACKPACK = 100, VN_INV_POUCH = 101, VN_INV_EQUIPMENT = 102;
const uint32_t VN_INV_BACKPACK_ITEM = 80, VN_INV_POUCH_ITEM = 81;
// The items: a worn sword; arrows (a stack of 30), a gem, worthless junk and a bundle in the
// backpack; a cloak that may be customised in the pouch.
const uint32_t VN_INV_SWORD = 90, VN_INV_ARROWS = 91, VN_INV_GEM = 92, VN_INV_JUNK = 93, VN_INV_CLOAK = 94,
               VN_INV_BUNDLE = 95;
const uint32_t VN_INV_CUSTOMIZABLE = 0x2000000;
const uint32_t VN_INV_OTHER_OWNER = 9;
// The groups by their place in the list.
const uint32_t VN_INV_GROUP_EQUIPPED = 0, VN_INV_GROUP_BACKPACK = 1, VN_INV_GROUP_POUCH = 2;

class VnInventoryTest : public GmItemWindowTest {
protected:
    void SetUp() override {
        GmItemWindowTest::SetUp();
        TimeSetContextTime(TIME_FILE_TIME_2001, 5000);
        PrefTestInitializeOnce();
        for (uint32_t bag = 0; bag < VN_BAG_SELECT_BAGS; ++bag)
            PrefSetFlag(VnBagShowPref(bag), 1);
        InvTestCreateInventory();
        InvTestSetGold(1000, 0);
        AddItem(VN_INV_BACKPACK_ITEM, 8, 1, 0, 0);
        AddItem(VN_INV_POUCH_ITEM, 8, 1, 0, 0);
        InvTestAddBag(INV_TEST_BAG_KIND_EQUIP, 0, VN_INV_EQUIPMENT, 9, 0);
        InvTestAddBag(INV_TEST_BAG_KIND_BASIC, 0, VN_INV_BACKPACK, 10, VN_INV_BACKPACK_ITEM);
        InvTestAddBag(INV_TEST_BAG_KIND_BASIC, 1, VN_INV_POUCH, 10, VN_INV_POUCH_ITEM);
        AddItem(VN_INV_SWORD, 2, 1, 0, 50);
        AddItem(VN_INV_ARROWS, 5, 30, 0x80000, 2);
        AddItem(VN_INV_GEM, 11, 1, 0, 100);
        AddItem(VN_INV_JUNK, 11, 1, 0, 0);
        AddItem(VN_INV_CLOAK, 4, 1, VN_INV_CUSTOMIZABLE, 30);
        AddItem(VN_INV_BUNDLE, 6, 1, 0, 10);
        InvTestPlace(VN_INV_SWORD, VN_INV_EQUIPMENT, 0);
        InvTestPlace(VN_INV_ARROWS, VN_INV_BACKPACK, 0);
        InvTestPlace(VN_INV_GEM, VN_INV_BACKPACK, 1);
        InvTestPlace(VN_INV_JUNK, VN_INV_BACKPACK, 2);
        InvTestPlace(VN_INV_BUNDLE, VN_INV_BACKPACK, 3);
        InvTestPlace(VN_INV_CLOAK, VN_INV_POUCH, 0);
        m_window = FrameCreate(0, 0, 0, VnFrameProc, nullptr, nullptr);
    }
    void TearDown() override {
        if (FrameIsValid(m_window))
            FrameDestroy(m_window);
        ItemCliReset();
        GmItemWindowTest::TearDown();
    }

    // An item of `type` and vendor value `value`, with its details.
    static void AddItem(uint32_t item, uint32_t type, uint32_t quantity, uint32_t flags, uint32_t value) {
        GmItemTestReceive(ItemMsgGetTables(), {349, item, 0x80000001, type, 0, 0, 0, 0, flags, value});
        GmItemTestReceive(ItemMsgGetTables(), {351, item, 900, quantity, 0x100 + 900});
    }
    // The item gets a customisation text.
    static void Customize(uint32_t item) {
        std::vector<uint32_t> tag = {313, item, 'K' | 'e' << 16};
        tag.resize(2 + 16 + 1);
        GmItemTestReceive(ItemMsgGetTables(), tag);
    }

    // The vendor offers service `kind` with head word `word` and the two words `tail`; answers
    // its page.
    uint32_t Offer(uint32_t kind, uint32_t word = 0, CharCliDialogWordPair tail = {}) {
        CharCliDialogMessage<CharCliDialogWordPair> offer = {{kind, 30, word, 0}, tail};
        FrameSendMessage(m_window, VN_FRAME_MSG_ADD_SERVICE, &offer.head, nullptr);
        const uint32_t pages = FrameGetChild(m_window, VN_FRAME_CHILD_PAGES);
        uint32_t page = 0;
        for (uint32_t code = 0; CtlPageGetPageFrame(pages, code); ++code)
            page = CtlPageGetPageFrame(pages, code);
        return page;
    }

    // The page's player inventory list, whatever its child code.
    static uint32_t Inventory(uint32_t page) {
        for (uint32_t code = 0; code < 16; ++code) {
            const uint32_t child = FrameGetChild(page, code);
            if (child && FrameHasClass(child, VnPlayerInventoryProc))
                return child;
        }
        return 0;
    }
    static uint32_t Detail(uint32_t page) { return FrameGetChild(page, VN_INVENTORY_PAGE_CHILD_DETAIL); }
    static uint32_t Action(uint32_t page) { return FrameGetChild(page, VN_INVENTORY_PAGE_CHILD_ACTION); }
    static uint32_t BagButton(uint32_t page, uint32_t group) {
        return FrameGetChild(FrameGetChild(Inventory(page), VN_PLAYER_INVENTORY_CHILD_BAG_SELECT), group);
    }
    static uint32_t OuterList(uint32_t page) {
        return CtlViewGetPageFrame(FrameGetChild(Inventory(page), VN_PLAYER_INVENTORY_CHILD_LIST));
    }
    // The item list and the header of a group, by its place in the list (0 equipped, then bags).
    static uint32_t GroupList(uint32_t page, uint32_t index) {
        return CtlFrameListGetItemFrameId(OuterList(page), index + 7);
    }
    static uint32_t Header(uint32_t page, uint32_t index) {
        return CtlFrameListGetItemFrameId(OuterList(page), index);
    }
    static std::wstring HeaderText(uint32_t page, uint32_t index) {
        TArray<wchar_t> text;
        CtlTextGetCodedText(Header(page, index), &text);
        return text.Ptr() ? std::wstring(text.Ptr()) : std::wstring();
    }
    // The shown rows of every shown group, as "index:item".
    static std::vector<std::string> ShownRows(uint32_t page) {
        std::vector<std::string> rows;
        for (uint32_t index = 0; index < 6; ++index) {
            if (!FrameIsShown(GroupList(page, index)))
                continue;
            uint32_t frame = 0, code = 0;
            CtlFrameListGetShownItemRelative(GroupList(page, index), CTL_FRAMELIST_FIRST, 0, &frame, &code);
            for (; frame; CtlFrameListGetShownItemRelative(GroupList(page, index), CTL_FRAMELIST_NEXT, code, &frame, &code))
                rows.push_back(std::to_string(index) + ":" + std::to_string(code));
        }
        return rows;
    }
    // The item in the detail row, 0 when it is hidden.
    static uint32_t Selected(uint32_t page) {
        if (!FrameIsShown(Detail(page)))
            return 0;
        uint32_t item = 0;
        FrameSendMessage(Detail(page), VN_ITEM_MSG_GET_ITEM, nullptr, &item);
        return item;
    }
    // The player presses an item's row.
    static void Press(uint32_t page, uint32_t index, uint32_t item, uint32_t notifyId = VN_ITEM_NOTIFY_PRESSED) {
        const uint32_t row = CtlFrameListGetItemFrameId(GroupList(page, index), item);
        if (!row) {
            ADD_FAILURE() << "item " << item << " has no row in group " << index;
            return;
        }
        FrameNotify(row, notifyId, 0, nullptr);
    }
    static void Answer(uint32_t msgId, uint32_t kind, uint32_t result) {
        uint32_t answer[2] = {kind, result};
        FrameBroadcast(msgId, answer, 0);
    }

    uint32_t m_window = 0;
};
