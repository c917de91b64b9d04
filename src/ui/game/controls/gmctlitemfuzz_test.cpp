// Server payloads the item windows read, mutated: gold amounts and stack sizes through the item
// client's receive entries to a gold edit, gold displays, an item split dialog and an item image
// drawn with its count; equip masks through the masks' tests. Nothing may crash or assert.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "client/item/itemcli.h"
#include "client/item/itemmsg.h"
#include "engine/frame/frcontent.h"
#include "engine/text/text.h"
#include "testkit/fuzz.h"
#include "ui/game/controls/gmctlitemimage.h"
#include "ui/game/gmgold.h"
#include "ui/game/gmgoldedit.h"
#include "ui/game/gmgoldlimits.h"
#include "ui/game/gmitem_test.h"
#include "ui/game/gmitemhelpers.h"
#include "ui/game/gmitemsplit.h"
#include "ui/uipixels_test.h"

namespace {

const uint32_t FUZZ_OWNER = 7;
const uint32_t FUZZ_ITEM = 30;
// The receive entries a payload's record picks from: gold added, stored gold added, gold and
// stored gold taken, and a stack's new size.
const uint32_t FUZZ_MESSAGES[] = {319, 320, 334, 335, 312};

class GmItemFuzzTest : public UiPixelTest {
protected:
    void SetUp() override {
        UiPixelTest::SetUp();
        ItemCliReset();
        GmItemTestReceive(ItemMsgGetTables(), {323, FUZZ_OWNER, 0});
        GmItemTestReceive(ItemMsgGetTables(), {349, FUZZ_ITEM, 0x80000001, 2, 0, 0, 0, 0, 0, 0});
        GmItemTestReceive(ItemMsgGetTables(), {351, FUZZ_ITEM, 900, 5, 0x100 + 900});
        Vec2 root = FrameGetRootSize();
        m_window = FrameCreate(0, 0, 0, FrameDefProc, nullptr, nullptr);
        FrameSetRect(m_window, Vec2{0, 0}, root);
        const GmItemImageCreate image = {GM_ITEM_IMAGE_STYLE_COUNT, 0, FUZZ_ITEM, GM_CTL_ITEM_TYPE_ITEM};
        uint32_t icon = FrameCreate(m_window, 0, 1, GmItemImageProc, const_cast<GmItemImageCreate*>(&image), nullptr);
        FrameSetRect(icon, Vec2{0, 0}, Vec2{root.x / 2, root.y / 2});
        FrameCreate(m_window, GM_GOLD_EDIT_STYLE_DEPOSIT, 2, GmGoldEditProc, nullptr, nullptr);
        const GmItemSplitCreate split = {FUZZ_ITEM, TextEncode(1097), TextEncode(1098)};
        FrameCreate(m_window, 0, 3, GmItemSplitProc, const_cast<GmItemSplitCreate*>(&split), nullptr);
        for (uint32_t style : {GM_GOLD_STYLE_CARRIED | GM_GOLD_STYLE_AFFORD_ALL, GM_GOLD_STYLE_STORED | GM_GOLD_STYLE_SINGLE,
                               GM_GOLD_STYLE_AFFORD_CARRIED | GM_GOLD_STYLE_ALWAYS_PLATINUM}) {
            uint32_t display = FrameCreate(m_window, style, 4 + style, GmGoldProc, nullptr, nullptr);
            FrameSetRect(display, Vec2{0, root.y / 2}, Vec2{root.x, 24});
        }
    }
    void TearDown() override {
        FrameDestroy(m_window);
        ItemCliReset();
        UiPixelTest::TearDown();
    }

    uint32_t m_window = 0;
};

}  // namespace

TEST_F(GmItemFuzzTest, GoldStacksAndEquipMasksFromTheServerNeverAssert) {
    // Records of three words, {entry, amount, equip mask}.
    const std::vector<std::string> samples = {
        TestFuzzWords({0, 80000, 0x1FC, 1, 950000, 0x003, 4, 250, 0x1FF}),
        TestFuzzWords({4, 1005, 0x200, 2, 30000, 0x100, 3, 1000000, 0}),
    };
    TestFuzz(samples, 0x17E5, 60, [&](const uint8_t* data, size_t bytes) {
        for (size_t at = 0; at + 12 <= bytes; at += 12) {
            uint32_t record[3];
            std::memcpy(record, data + at, sizeof(record));
            uint32_t entry = FUZZ_MESSAGES[record[0] % (sizeof(FUZZ_MESSAGES) / sizeof(FUZZ_MESSAGES[0]))];
            GmItemTestReceive(ItemMsgGetTables(), {entry, entry == 312 ? FUZZ_ITEM : FUZZ_OWNER, record[1]});
            GmItemMaskHasArmor(record[2]);
            GmItemMaskHasWeapon(record[2]);
            GmGoldGetMaxDeposit();
            GmGoldGetMaxWithdraw();
        }
        // A price of the amount, as a vendor window would show it.
        FrameSendMessage(FrameGetChild(m_window, 4 + GM_GOLD_STYLE_AFFORD_CARRIED + GM_GOLD_STYLE_ALWAYS_PLATINUM),
                         GM_GOLD_MSG_SET_AMOUNT, reinterpret_cast<void*>(uintptr_t(bytes ? data[0] * 0x1010101u : 0)),
                         nullptr);
        // The content pass draws the image: its count's digits from the stack's new size; the
        // gold displays lay out their amounts.
        FrameInvalidate(FrameGetChild(m_window, 1));
        IFrameLayoutPass();
        IFrameContentPass(0);
        // The frame ends as the program's does, which lets go of the texts it encoded.
        TextFlushTempBuffers();
    });
}
