// The UI requests the inventory windows broadcast for the in-game view to carry out: moving an
// item into a bag (the view asks for a quantity where the player split a stack), equipping an
// item on an agent and salvaging one.
#pragma once

#include <cstdint>

// Any free slot of a bag.
const uint32_t INV_SLOT_ANY = 255;

const uint32_t UI_MSG_ITEM_MOVE_REQUEST = 0x1000019E;
struct InvItemMoveRequest {
    uint32_t item;
    uint32_t bagSlot;
    uint32_t slot;
    uint32_t askQuantity;
};

// A salvage kit dropped on an item, {target item, kit}; {0, 0} when the salvage window ends.
const uint32_t UI_MSG_SALVAGE_STATE = 0x10000100;

// The selected agent of the inventory window; its handler writes it into the word the
// broadcast's value points to.
const uint32_t UI_MSG_QUERY_SELECTED_AGENT = 0x1000019C;

// Asks the in-game view to move `item` into slot `slot` (INV_SLOT_ANY: any) of bag slot `bagSlot`;
// with `split` it asks the player how many when the stack holds more than one.
void InvRequestMove(uint32_t item, uint32_t bagSlot, uint32_t slot, bool split);

// Asks the in-game view to equip `item` on the inventory window's selected agent, the controlled
// character when no window answers.
void InvRequestEquipOnSelected(uint32_t item);
