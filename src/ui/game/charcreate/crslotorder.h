// The player's slot order of character select (one byte per character in name order: 1 + its
// slot) made to hold a character about to be created, so that it appears in the slot it was
// created in.
#pragma once

#include <cstdint>

// The order is kept in a 256-byte string preference ended by a zero 16-bit unit: room for the
// new character's byte and the end after this many characters.
const uint32_t CHAR_CREATE_SLOT_ORDER_MAX_RECORDS = 253;

// Inserts the byte of `newName`, created in slot `slot` (its low byte), into the saved order
// after the account's listed characters that sort before or equal to it. An account with more
// characters than the order holds, or a slot whose byte would end the order, leaves it as it is.
void CharCreateInsertSlotOrder(const wchar_t* newName, uint32_t slot);
