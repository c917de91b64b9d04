// Item messages from the server, mutated, through an open inventory window: bags made, resized,
// swapped and detached, items placed, moved and removed, items of any type, flags, tool kind and
// upgrade target. The window follows them, its slots answer drags of every kind, its panels are
// laid out and drawn. Nothing may crash or assert.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "client/item/itemcli.h"
#include "client/item/itemmsg.h"
#include "client/pref/pref_test.h"
#include "engine/frame/frameint.h"
#include "engine/frame/frinput.h"
#include "engine/net/msg/msg.h"
#include "engine/text/text.h"
#include "testkit/fuzz.h"
#include "ui/game/gmdoll_test.h"
#include "ui/game/inventory/inv.h"
#include "ui/game/inventory/inv_test.h"
#include "ui/game/inventory/invaccount.h"
#include "ui/game/inventory/invbag.h"
#include "ui/game/inventory/invelementbag.h"
#include "ui/game/inventory/invequipment.h"
#include "ui/game/inventory/invsalvage.h"
#include "ui/game/inventory/invslot.h"

namespace {

// The receive entries a record picks from: its first word modulo their count. 349 stands for an
// item described anew (general data and details); 321 takes an inventory away, 323 makes one.
const uint32_t FUZZ_ENTRIES[] = {317, 318, 322, 325, 328, 330, 331, 332, 333, 337, 338, 312, 349, 321, 323};
const uint32_t FUZZ_RECORD_WORDS = 7;
const uint32_t FUZZ_DRAG_CODES[] = {INV_DRAG_BOOK_PAGE, INV_DRAG_ITEM, INV_DRAG_BAG_ITEM, INV_DRAG_APPLY_UPGRADE,
                                    INV_DRAG_APPLY_DYE, INV_DRAG_APPLY_TOOL, INV_DRAG_APPLY_SALVAGE};

const MsgRecvDef* FuzzEntry(uint32_t id) {
    return GmItemTestFindEntry(ItemMsgGetTables(), id);
}

std::vector<uint32_t> FuzzWireWords(const MsgRecvDef& entry, const uint32_t* words) {
    return GmItemTestWireWords(entry, words, FUZZ_RECORD_WORDS);
}

class InvFuzzTest : public GmDollWindowTest {
protected:
    void SetUp() override {
        GmDollWindowTest::SetUp();
        // The content pass reads the preferences.
        PrefTestInitializeOnce();
        InvTestCreateInventory();
        InvTestAddItem({20, 3, 1, 0, ITEM_FORMULAS, 0, 0});
        InvTestAddBag(INV_TEST_BAG_KIND_BASIC, 0, 100, 10, 20);
        InvTestAddBag(INV_TEST_BAG_KIND_EQUIP, 0, 102, 9, 0);
        s_invTestQueryAnswer = 0;
        m_parent = FrameCreate(0, 0, 0, InvTestParentProc, nullptr, nullptr);
        m_window = FrameCreate(m_parent, 0x300, 1, InvProc, nullptr, nullptr);
        FrameSetRect(m_window, Vec2{0, 0}, Vec2{260, 600});
        FrameSendMessage(m_window, INV_MSG_OPEN_BAG, nullptr, nullptr);
    }
    void TearDown() override {
        FrameDestroy(m_parent);
        ItemCliReset();
        GmDollWindowTest::TearDown();
    }

    void Receive(const uint32_t* words) {
        uint32_t id = FUZZ_ENTRIES[words[0] % (sizeof(FUZZ_ENTRIES) / sizeof(FUZZ_ENTRIES[0]))];
        if (id == 349) {
            // Items 20 to 35, any type, data flags, formula, tool kind or upgrade target.
            uint32_t modifier = words[5] & 1 ? INV_TEST_MODIFIER_TOOL : INV_TEST_MODIFIER_UPGRADE_TARGET;
            InvTestAddItem({20 + (words[1] & 15), words[2] & 0xFF, (words[3] & 0xFF) + 1, words[4],
                            words[6] % (ITEM_FORMULAS + 2), modifier, (words[5] >> 1) & 0x3FF});
            return;
        }
        if (const MsgRecvDef* entry = FuzzEntry(id))
            GmItemTestReceive(ItemMsgGetTables(), FuzzWireWords(*entry, words));
    }
    // Every slot under `frameId`, and its children's, answers a drag of every kind of `item`.
    void DragOver(uint32_t frameId, uint32_t item) {
        for (uint32_t code = 0; code < 24; ++code) {
            uint32_t child = FrameGetChild(frameId, code);
            if (!child)
                continue;
            DragOver(child, item);
            for (uint32_t drag : FUZZ_DRAG_CODES) {
                int32_t effect = 0;
                uint32_t data[2] = {item, item & 31};
                FrameMsgDropTarget target = {0, 0, drag, data, &effect, 4, 0};
                IFrameSend(IFrameGet(child), FRAME_MSG_DROP_QUERY, &target, nullptr);
            }
        }
    }

    uint32_t m_parent = 0;
    uint32_t m_window = 0;
};

TEST_F(InvFuzzTest, ItemMessagesThroughTheInventoryWindowNeverAssert) {
    // Records of seven words: {entry, then the entry's fields}.
    const std::vector<std::string> samples = {
        TestFuzzWords({12, 21, 3, 1, 0x10000, 1, 1497, 1, 7, 1, 1, 101, 12, 21, 0, 7, 21, 100, 4, 0, 5, 7, 100, 16, 0, 0,
                       0, 0}),
        TestFuzzWords({12, 22, 29, 1, 0, 7, 1498, 6, 7, 0, 3, 0, 0, 0, 4, 7, 100, 0, 0, 0, 0, 7, 7, 1, 0, 0, 0, 0}),
        TestFuzzWords({12, 23, 8, 1, 0x4000000, 70, 1498, 2, 7, 22, 102, 2, 0, 0, 1, 7, 2, 4, 104, 8, 22, 10, 7, 20,
                       0, 0, 0, 0}),
    };
    TestFuzz(samples, 0x1A7E, 80, [&](const uint8_t* data, size_t bytes) {
        const size_t recordBytes = FUZZ_RECORD_WORDS * sizeof(uint32_t);
        for (size_t at = 0; at + recordBytes <= bytes; at += recordBytes) {
            uint32_t words[FUZZ_RECORD_WORDS];
            std::memcpy(words, data + at, recordBytes);
            Receive(words);
        }
        uint32_t pick = bytes ? data[0] : 0;
        FrameSendMessage(m_window, INV_MSG_TOGGLE_BAG, reinterpret_cast<void*>(uintptr_t(pick % 6)), nullptr);
        FrameSendMessage(FrameGetChild(m_window, INV_CHILD_EQUIPMENT), INV_EQUIPMENT_MSG_SET_AGENT,
                         reinterpret_cast<void*>(uintptr_t(pick & 1)), nullptr);
        DragOver(m_window, 20 + (pick & 15));
        // A double-click on every slot of the open bag uses, equips or puts in use what lies there.
        for (uint32_t bagSlot = 0; bagSlot < INV_BAG_TABS; ++bagSlot) {
            uint32_t bag = FrameGetChild(m_window, bagSlot);
            for (uint32_t code = INV_BAG_SLOT_CHILD_FIRST; bag && FrameGetChild(bag, code); ++code) {
                const Vec2 point = {1, 1};
                FrameNotify(FrameGetChild(bag, code), INV_SLOT_NOTIFY_DOUBLE_CLICK, reinterpret_cast<uintptr_t>(&point),
                            nullptr);
                FrameDragDropCancel();
                bag = FrameGetChild(m_window, bagSlot);
            }
        }
        IFrameLayoutPass();
        IFrameContentPass(0);
        TextFlushTempBuffers();
    });
}

// The item client's messages the storage and salvage windows read, as the item client would post
// them from what the server sent: bags refreshed, slots filled and emptied, items updated, gold.
const uint32_t FUZZ_UI_MESSAGES[] = {0x100000E2, 0x100000EC, 0x100000EF, 0x10000104, 0x100000EA, 0x100000EB};
// Besides the inventory's records: storage gold and items taken away.
const uint32_t FUZZ_STORAGE_ENTRIES[] = {317, 318, 319, 320, 328, 332, 334, 335, 349};

TEST_F(InvFuzzTest, StorageAndSalvageMessagesNeverAssert) {
    InvTestAddBag(INV_TEST_BAG_KIND_STORAGE, INV_BAG_SLOT_STORAGE_FIRST, 170, 5, 0);
    InvTestAddBag(INV_TEST_BAG_KIND_MATERIALS, INV_BAG_SLOT_MATERIALS, 171, ITEM_ELEMENTS, 0);
    InvAccountCreate account = {0, 1};
    uint32_t storage = FrameCreate(m_parent, 0x300, 2, InvAccountProc, &account, nullptr);
    FrameSetRect(storage, Vec2{0, 0}, Vec2{300, 500});
    // Records of seven words: {entry, then the entry's fields}; then a UI message's words.
    const std::vector<std::string> samples = {
        TestFuzzWords({8, 24, 11, 5, 0, 0x250, 3, 0, 1, 7, 2, 170, 0, 0, 0, 0, 3, 7, 500, 0, 0, 0, 0,
                       0, 1, 7, 24, 5, 3, 0, 0}),
        TestFuzzWords({2, 7, 0, 7, 13, 41, 0, 4, 7, 0, 0, 0, 0, 0, 5, 7, 25, 0, 0, 0, 0, 3, 7, 24, 170, 0, 0, 0}),
    };
    TestFuzz(samples, 0x5A17, 60, [&](const uint8_t* data, size_t bytes) {
        const size_t recordBytes = FUZZ_RECORD_WORDS * sizeof(uint32_t);
        for (size_t at = 0; at + recordBytes <= bytes; at += recordBytes) {
            uint32_t words[FUZZ_RECORD_WORDS];
            std::memcpy(words, data + at, recordBytes);
            const size_t entries = sizeof(FUZZ_STORAGE_ENTRIES) / sizeof(FUZZ_STORAGE_ENTRIES[0]);
            uint32_t id = FUZZ_STORAGE_ENTRIES[words[0] % entries];
            if (id == 349) {
                // Items 20 to 35, materials of any element among them.
                InvTestAddItem({20 + (words[1] & 15), words[2] & 0xFF, (words[3] & 0xFF) + 1, words[4],
                                words[6] % (ITEM_FORMULAS + 2), INV_TEST_MODIFIER_ELEMENT, words[5] & 0x3FF});
            } else if (const MsgRecvDef* entry = FuzzEntry(id)) {
                GmItemTestReceive(ItemMsgGetTables(), FuzzWireWords(*entry, words));
            }
            const size_t messages = sizeof(FUZZ_UI_MESSAGES) / sizeof(FUZZ_UI_MESSAGES[0]);
            InvTestBroadcast(FUZZ_UI_MESSAGES[words[6] % messages], {words[1], words[2], words[3], words[4]});
        }
        uint32_t pick = bytes > 4 ? data[4] : 0;
        // A salvage of items the client may not know, with a tool that may go at once.
        InvSalvageCreate record = {20 + (pick & 15), {20 + (pick >> 4), pick, 0}, 20 + (pick % 11), 20 + (pick % 7)};
        uint32_t salvage = FrameCreate(m_parent, 0x300, 3, InvSalvageProc, &record, nullptr);
        FrameNotify(FrameGetChild(salvage, INV_SALVAGE_CHILD_OPTIONS), 8, pick & 3, nullptr);
        InvTestBroadcast(0x100000EF, {INV_TEST_INVENTORY, 20 + (pick % 7), 0, 0});
        DragOver(storage, 20 + (pick & 15));
        IFrameLayoutPass();
        IFrameContentPass(0);
        if (uint32_t left = FrameGetChild(m_parent, 3))
            FrameDestroy(left);
        TextFlushTempBuffers();
    });
    FrameDestroy(storage);
}

}  // namespace
