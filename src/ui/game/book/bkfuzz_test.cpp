// Seeded mutations of what the book window takes from the server: the book an item names, its page
// mask, the page texts, and the item messages that arrive while it is open, with the player's
// turns among them. Every case runs through the open window, which is laid out and drawn as the
// next frames would; nothing may crash, hang or assert.
#include <gtest/gtest.h>

#include "engine/frame/frinput.h"
#include "testkit/fuzz.h"
#include "ui/game/book/bk_test.h"

namespace {

const size_t FUZZ_CASES = 60;
const uint32_t BOOK_SLOT = 0;
const uint32_t PAGE_SLOT_FIRST = 1;
const uint32_t PAGE_SLOTS = 4;
// A case's messages after the book and its page items: enough to open, turn and update it.
const size_t STEP_WORDS_MAX = 24;

class BkFuzzTest : public BkTest {
protected:
    static uint32_t Word(const uint8_t* data, size_t bytes, size_t index) {
        uint32_t word = 0;
        for (size_t i = 0; i < 4 && index * 4 + i < bytes; ++i)
            word |= uint32_t(data[index * 4 + i]) << (8 * i);
        return word;
    }
    void Mouse(uint32_t msgId, uint32_t word) {
        const uint32_t book = BookFrame();
        if (!book)
            return;
        FrameMsgMouse mouse = {word >> 30, 0, float(word & 0x3FF) - 256, float(word >> 10 & 0x3FF) - 256, 1,
                               word >> 20 & 1, 0};
        IFrameSend(IFrameGet(book), msgId, &mouse, nullptr);
    }
    // One step of the case: `op` picks a message, `value` its content.
    void Step(uint32_t op, uint32_t value, uint32_t book) {
        const uint32_t bookItem = BK_TEST_BOOK_ITEM_FIRST + BOOK_SLOT;
        switch (op % 9) {
        case 0: Open(bookItem, value & 0xFF); break;
        case 1: SetMask(bookItem, value % 40 < 34 ? book : value % 40, value); break;
        case 2: {
            uint32_t words[] = {INV_TEST_INVENTORY, BK_TEST_PAGE_ITEM_FIRST + PAGE_SLOT_FIRST + value % PAGE_SLOTS, 1,
                                value % 20};
            FrameBroadcast(value & 0x100 ? UI_MSG_ITEM_SLOT_REMOVED : UI_MSG_ITEM_SLOT_ADDED, words, 0);
            break;
        }
        case 3: {
            // Coded texts, and now and then a malformed one the item client must drop.
            const std::wstring malformed(1, wchar_t(value >> 16));
            BkTestPageTexts(book, value % 20,
                            {BkTestText(value >> 8 & 0xFF), value & 1 ? L"" : BkTestText(5), value & 2 ? malformed : BkTestText(6),
                             BkTestText(7)});
            break;
        }
        case 4: Mouse(FRAME_MSG_MOUSE_DOWN, value); break;
        case 5: Mouse(FRAME_MSG_MOUSE_MOVE, value); break;
        case 6: Mouse(FRAME_MSG_MOUSE_UP, value); break;
        case 7: Frame(value % 2000); break;
        default: {
            uint32_t words[] = {value & 1 ? bookItem : value};
            FrameBroadcast(UI_MSG_ITEM_CHANGED, words, 0);
            break;
        }
        }
    }
};

TEST_F(BkFuzzTest, ServerBooksMasksAndMessagesNeverBreakTheOpenWindow) {
    const std::vector<std::string> samples = {
        TestFuzzWords({0, 0x1, 26, 27, 28, 29, 4, 0x12345, 5, 300, 6, 400, 7, 100, 3, 2, 0, 0}),
        TestFuzzWords({20, 0x3FFFF, 1, 2, 3, 4, 3, 5, 7, 33, 4, 0x100080, 5, 0x1000C0, 6, 0x90, 7, 500}),
        TestFuzzWords({4, 0x55, 58, 59, 60, 61, 2, 0x101, 1, 0x7F, 8, 1, 7, 16, 0, 0, 7, 40}),
        TestFuzzWords({3, 0, 51, 51, 0, 0, 1, 0x1, 7, 1100, 2, 3, 7, 16, 1, 0, 7, 1100}),
        TestFuzzWords({13, 0xFFFFFFFF, 0, 0, 0, 0, 3, 0, 7, 16, 0, 7, 0, 7, 7, 16}),
    };
    TestFuzz(samples, 0xB00C, FUZZ_CASES, [&](const uint8_t* data, size_t bytes) {
        if (uint32_t window = Window())
            FrameDestroy(window);
        ItemCliReset();
        InvTestCreateInventory();
        InvTestAddBag(INV_TEST_BAG_KIND_BASIC, 1, BK_TEST_BAG_ID, BK_TEST_BAG_SLOTS, 0);
        const uint32_t book = Word(data, bytes, 0);
        AddBook(book, Word(data, bytes, 1), BOOK_SLOT);
        for (uint32_t i = 0; i < PAGE_SLOTS; ++i)
            AddPageItem(Word(data, bytes, 2 + i), PAGE_SLOT_FIRST + i);
        Open(BK_TEST_BOOK_ITEM_FIRST + BOOK_SLOT);
        Frame(16);
        const size_t words = bytes / 4;
        for (size_t i = 2 + PAGE_SLOTS; i + 1 < words && i < 2 + PAGE_SLOTS + STEP_WORDS_MAX; i += 2)
            Step(Word(data, bytes, i), Word(data, bytes, i + 1), book);
        Frame(16);
        Frame(1000);
    });
}

}  // namespace
