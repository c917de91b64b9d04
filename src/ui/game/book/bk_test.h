// For the book window's tests: the in-game view's world with a player inventory that the item
// client learns from its own receive entries, book items and page items in it, and the frames of
// an open book by the way they nest.
#pragma once

#include <string>
#include <vector>

#include "client/item/itemcli.h"
#include "client/item/itemcliui.h"
#include "engine/controls/ctlframelist.h"
#include "engine/controls/ctlview.h"
#include "engine/frame/frameint.h"
#include "engine/frame/frinput.h"
#include "engine/text/text.h"
#include "ui/game/book/bkcontext.h"
#include "ui/game/book/bkmain.h"
#include "ui/game/dialog/dlgview_test.h"
#include "ui/game/inventory/inv_test.h"

const uint32_t BK_TEST_BAG_ID = 40;
const uint32_t BK_TEST_BAG_SLOTS = 20;
const uint32_t BK_TEST_MODIFIER_BOOK = 647;
const uint32_t BK_TEST_MODIFIER_PAGES = 648;
// Items: the books from here on, the page items from BK_TEST_PAGE_ITEM_FIRST.
const uint32_t BK_TEST_BOOK_ITEM_FIRST = 500;
const uint32_t BK_TEST_PAGE_ITEM_FIRST = 600;
const uint32_t BK_TEST_PLAIN_KIND = 900;

// An item of definition `kind` with its modifier words (id << 20 | value), as the server describes it.
inline void BkTestAddItem(uint32_t item, uint32_t kind, const std::vector<uint32_t>& modifiers) {
    const MsgTables* tables = ItemMsgGetTables();
    GmItemTestReceive(tables, {349, item, 0x80000001, 0, 0, 0, 0, 1, 0, 0});
    std::vector<uint32_t> details = {351, item, kind, 1, 0x100 + 900};
    details.resize(36, 0);
    details.push_back(uint32_t(modifiers.size()));
    details.insert(details.end(), modifiers.begin(), modifiers.end());
    GmItemTestReceive(tables, details);
}

// The words of a book modifier and of a page mask modifier.
inline uint32_t BkTestBookWord(uint32_t book) {
    return BK_TEST_MODIFIER_BOOK << 20 | (book & 0x3FFFF);
}
inline uint32_t BkTestMaskWord(uint32_t mask) {
    return BK_TEST_MODIFIER_PAGES << 20 | (mask & 0x3FFFF);
}

class BkTest : public DlgViewTest {
protected:
    void SetUp() override {
        DlgViewTest::SetUp();
        InvTestCreateInventory();
        InvTestAddBag(INV_TEST_BAG_KIND_BASIC, 1, BK_TEST_BAG_ID, BK_TEST_BAG_SLOTS, 0);
    }
    void TearDown() override {
        if (uint32_t window = Window())
            FrameDestroy(window);
        ItemCliReset();
        DlgViewTest::TearDown();
    }

    // A book item of `book` with `mask` in bag slot `slot`.
    uint32_t AddBook(uint32_t book, uint32_t mask, uint32_t slot = 0) {
        const uint32_t item = BK_TEST_BOOK_ITEM_FIRST + slot;
        BkTestAddItem(item, BK_TEST_PLAIN_KIND, {BkTestBookWord(book), BkTestMaskWord(mask)});
        InvTestPlace(item, BK_TEST_BAG_ID, slot);
        return item;
    }
    // A page item of `kind` in bag slot `slot`.
    uint32_t AddPageItem(uint32_t kind, uint32_t slot) {
        const uint32_t item = BK_TEST_PAGE_ITEM_FIRST + slot;
        BkTestAddItem(item, kind, {});
        InvTestPlace(item, BK_TEST_BAG_ID, slot);
        return item;
    }
    // The book item's data changes, as the server's update of its page mask brings it.
    static void SetMask(uint32_t item, uint32_t book, uint32_t mask) {
        BkTestAddItem(item, BK_TEST_PLAIN_KIND, {BkTestBookWord(book), BkTestMaskWord(mask)});
        uint32_t words[] = {item};
        FrameBroadcast(UI_MSG_ITEM_CHANGED, words, 0);
    }

    // The item client asks the view to open the book, as the server's message makes it.
    void Open(uint32_t item, uint32_t sound = 0) {
        uint32_t words[] = {item, sound};
        FrameBroadcast(UI_MSG_ITEM_BOOK_OPEN, words, 0);
        Layout();
    }
    uint32_t Window() const { return FrameGetChild(m_view, BK_MAIN_CHILD_CODE); }
    uint32_t BookFrame() const { return FrameGetChild(Window(), 0); }
    // A frame below `frame` by the child codes of `path`; 0 when one is missing.
    static uint32_t Descend(uint32_t frame, std::initializer_list<uint32_t> path) {
        for (uint32_t code : path) {
            if (!frame)
                return 0;
            frame = FrameGetChild(frame, code);
        }
        return frame;
    }
    // The entries list of a contents half.
    static uint32_t EntryList(uint32_t tocPage) {
        return CtlViewGetPageFrame(FrameGetChild(tocPage, 2));
    }
    static uint32_t Entry(uint32_t tocPage, uint32_t page) {
        return CtlFrameListGetItemFrameId(EntryList(tocPage), page);
    }
    // A press of the left button on `frame` and a move 6 units to the right, which starts a drag
    // where the frame offers one; the drag's picture is the root's drag child, 0 for none.
    static uint32_t PressAndMove(uint32_t frame) {
        FrameMsgMouse mouse = {};
        mouse.x = 30;
        mouse.y = 30;
        IFrameSend(IFrameGet(frame), FRAME_MSG_MOUSE_DOWN, &mouse, nullptr);
        mouse.x = 36;
        IFrameSend(IFrameGet(frame), FRAME_MSG_MOUSE_MOVE, &mouse, nullptr);
        return FrameGetChild(0, FRAME_CODE_DRAG);
    }
    // A rendered frame: the time that moves the turn, the layout and the content.
    void Frame(uint32_t ms) {
        EventTestAdvance(ms);
        FrameMsgTime time = {float(ms) / 1000, float(ms) / 1000};
        IFramePublish(FRAME_MSG_TIME, &time, 0);
        Layout();
        IFrameContentPass(float(ms) / 1000);
    }
};

// The server's four texts of page index `page` (from 0) of book `book`: title, missing text, body
// and fourth text, each at most 7 characters as the wire carries them.
inline void BkTestPageTexts(uint32_t book, uint32_t page, std::initializer_list<std::wstring> texts) {
    std::vector<uint32_t> words = {311, book, page};
    for (const std::wstring& text : texts) {
        std::wstring field = text.substr(0, 7);
        field.resize(8, L'\0');
        for (uint32_t i = 0; i < 8; i += 2)
            words.push_back(uint32_t(uint16_t(field[i])) | uint32_t(uint16_t(field[i + 1])) << 16);
    }
    GmItemTestReceive(ItemMsgGetTables(), words);
}

// A short coded text, as the server's page texts are.
inline std::wstring BkTestText(uint32_t id) {
    return TextEncode(id);
}
