// For the inventory windows' tests: a player inventory the item client learns from its own receive
// entries, as the game server would describe it, and a parent frame that records what its children
// tell it.
#pragma once

#include <cstdint>
#include <vector>

#include "base/rtl/prop.h"
#include "client/item/itemcli.h"
#include "client/item/itemmsg.h"
#include "engine/frame/frame.h"
#include "ui/game/gmitem_test.h"

const uint32_t INV_TEST_INVENTORY = 7;
const uint32_t INV_TEST_BAG_KIND_BASIC = 1;
const uint32_t INV_TEST_BAG_KIND_EQUIP = 2;
const uint32_t INV_TEST_BAG_KIND_STORAGE = 4;
const uint32_t INV_TEST_BAG_KIND_MATERIALS = 5;

// An item as the server describes it: type, stack, data flags, formula (ITEM_FORMULAS for none) and
// up to two modifiers {id, high value}.
struct InvTestItem {
    uint32_t item;
    uint32_t type;
    uint32_t quantity;
    uint32_t flags;
    uint32_t formula;
    uint32_t modifierId;
    uint32_t modifierValue;
};

// The item modifiers the drop rules read.
const uint32_t INV_TEST_MODIFIER_UPGRADE_TARGET = 603;
const uint32_t INV_TEST_MODIFIER_TOOL = 606;
const uint32_t INV_TEST_MODIFIER_ELEMENT = 592;

inline void InvTestAddItem(const InvTestItem& item) {
    const MsgTables* tables = ItemMsgGetTables();
    uint32_t formulaPlusOne = item.formula == ITEM_FORMULAS ? 0 : item.formula + 1;
    GmItemTestReceive(tables, {349, item.item, 0x80000001, item.type, 0, 0, formulaPlusOne, 1, item.flags, 0});
    // Details: definition, quantity, the base name's 32 words, the modifier count and the modifiers.
    std::vector<uint32_t> details = {351, item.item, 900, item.quantity, 0x100 + 900};
    details.resize(36, 0);
    if (item.modifierId) {
        details.push_back(1);
        details.push_back(item.modifierId << 20 | item.modifierValue << 8);
    } else {
        details.push_back(0);
    }
    GmItemTestReceive(tables, details);
}

// The player inventory with an equipment bag.
inline void InvTestCreateInventory() {
    GmItemTestReceive(ItemMsgGetTables(), {323, INV_TEST_INVENTORY, 0});
}

// A bag of `capacity` slots in `bagSlot`, provided by `bagItem` (0 for none).
inline void InvTestAddBag(uint32_t kind, uint32_t bagSlot, uint32_t bagId, uint32_t capacity, uint32_t bagItem) {
    GmItemTestReceive(ItemMsgGetTables(), {318, INV_TEST_INVENTORY, kind, bagSlot, bagId, capacity, bagItem});
}

inline void InvTestPlace(uint32_t item, uint32_t bagId, uint32_t slot) {
    GmItemTestReceive(ItemMsgGetTables(), {317, INV_TEST_INVENTORY, item, bagId, slot});
}

// The server sets the carried and the stored gold: it takes all away, then gives the new amounts.
inline void InvTestSetGold(uint32_t carried, uint32_t stored) {
    const MsgTables* tables = ItemMsgGetTables();
    GmItemTestReceive(tables, {334, INV_TEST_INVENTORY, uint32_t(ItemCliGetGold())});
    GmItemTestReceive(tables, {335, INV_TEST_INVENTORY, uint32_t(ItemCliGetStorageGold())});
    GmItemTestReceive(tables, {319, INV_TEST_INVENTORY, carried});
    GmItemTestReceive(tables, {320, INV_TEST_INVENTORY, stored});
}

// One notification a child sent its parent, with the words its value pointed to (or the value).
struct InvTestNote {
    uint32_t childCode;
    uint32_t notifyId;
    uintptr_t value;
    uint32_t words[2];
};

// Records the notifications its children send; notification 8 of a child is answered with
// s_invTestQueryAnswer in the word its second value points to (the inventory window's question
// to the in-game view).
extern std::vector<InvTestNote> s_invTestNotes;
extern uint32_t s_invTestQueryAnswer;
// The notifications whose value points to two words the parent copies (the rest keep the value).
extern std::vector<uint32_t> s_invTestPointerNotes;
uint32_t InvTestParentProc(const FrameMsgHdr* hdr, void* data, void* result);

// The notifications of `notifyId` recorded.
std::vector<InvTestNote> InvTestNotesOf(uint32_t notifyId);

// A UI message a listener frame heard, with its first four words.
struct InvTestHeard {
    uint32_t msgId;
    uint32_t words[4];
};
extern std::vector<InvTestHeard> s_invTestHeard;
// A root frame that hears the inventory windows' UI requests into s_invTestHeard.
uint32_t InvTestCreateListener();
std::vector<InvTestHeard> InvTestHeardOf(uint32_t msgId);

// Broadcasts a UI message of the item client with its words.
void InvTestBroadcast(uint32_t msgId, std::vector<uint32_t> words);

// A window's test fixture inside the program that a run against the loopback game server starts,
// where no frame root stands yet: `Body` makes and presses the windows within it, and the
// program's own property context is current again afterwards.
template <typename Fixture>
class InvPeerWorld : public Fixture {
public:
    void TestBody() override {}
    virtual void Body() = 0;
    void Run() {
        PropContext* program = PropContextGet();
        PropContextSet(nullptr);
        this->SetUp();
        Body();
        this->TearDown();
        PropContextSet(program);
    }
};
