// The order of the character select list: the slots an account has, the player's own slot order
// kept as a byte string (byte k = 1 + the slot of the k-th character in name order, ended by a
// zero), and the order that puts player-versus-player characters first.
#pragma once

#include <cstdint>

#include "base/rtl/array.h"

// One place of the list; empty places have no name.
struct UiCharListEntry {
    int32_t slot;          // -1 until the slot order gives one
    const wchar_t* name;   // null for an empty place
    bool decodable;        // its summary decodes
    bool pvp;              // a player-versus-player character
};

// The most slots a byte of the slot order can name: slot 254 is written 255, and a byte 0 ends it.
const uint32_t UI_CHAR_MAX_SLOTS = 255;

// The slots of an account whose slot value (a 16-bit value of the server) is `value`.
uint32_t UiCharSlotCount(uint32_t value);

// Gives every entry a slot from the saved order `saved` (`length` bytes, read up to the first
// zero); places it does not name take the lowest free slots in list order. Answers true when the
// saved order named a slot twice or beyond the list, so that it must be written anew.
bool UiCharApplySlotOrder(UiCharListEntry* entries, uint32_t count, const uint8_t* saved, uint32_t length);
// The saved order of the list's slots, up to its first empty place, zero-padded to
// count + count % 2 + 2 bytes so that it ends in a zero 16-bit unit.
void UiCharWriteSlotOrder(const UiCharListEntry* entries, uint32_t count, TArray<uint8_t>* bytes);
// Sorts the entries by slot, ascending.
void UiCharSortBySlot(UiCharListEntry* entries, uint32_t count);
// Sorts characters before empty places, decodable before not, player-versus-player first, then by
// name (UTF-16 units).
void UiCharSortPvpFirst(UiCharListEntry* entries, uint32_t count);
