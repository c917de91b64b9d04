/*
 * Builds and searches an open-addressing hash table with linear probing. Only as many leading
 * characters are hashed as the shortest token has, so one hash serves both whole-text and prefix
 * searches. TokenTableInit must fill the table before either search runs, and the slots keep the
 * caller's token pointers.
 */
#include "base/services/token.h"

#include <algorithm>
#include <bit>

#include "base/rtl/str.h"

const CTokenTable::Slot* CTokenTable::Probe(const wchar_t* text, bool wholeText) const {
    uint32_t hash = StrHashI(text, m_hashLength);
    // Ends at an empty slot, which exists because at most half the slots are filled.
    for (uint32_t index = hash & m_mask; m_slots[index].token; index = (index + 1) & m_mask) {
        const Slot& slot = m_slots[index];
        if (slot.hash != hash)
            continue;
        if (StrCmpI(text, slot.token, wholeText ? STR_NO_BOUND : slot.length) == 0)
            return &slot;
    }
    return nullptr;
}

void TokenTableInit(CTokenTable* table, uint32_t count, const TokenTableEntry* entries) {
    ASSERT(count);
    uint32_t shortest = UINT32_MAX;
    for (uint32_t n = 0; n < count; ++n)
        shortest = std::min(shortest, uint32_t(StrLen(entries[n].token)));
    table->m_hashLength = shortest;
    ASSERT_MSG(table->m_hashLength, "m_hashLength");

    // Twice the count, rounded up to a power of two so that a mask can replace a modulo: 24 tokens
    // give 64 slots and mask 63.
    uint32_t slots = std::bit_ceil(2 * count);
    table->m_slots.SetCount(slots);
    table->m_slots.ZeroRange(0, slots);
    table->m_mask = slots - 1;
    for (uint32_t n = 0; n < count; ++n) {
        const wchar_t* token = entries[n].token;
        uint32_t hash = StrHashI(token, table->m_hashLength);
        uint32_t index = hash & table->m_mask;
        // Tokens with equal hashes land along the probe path in list order, which decides which
        // prefix wins.
        while (table->m_slots[index].token)
            index = (index + 1) & table->m_mask;
        table->m_slots[index] = {token, entries[n].value, hash, uint32_t(StrLen(token))};
    }
}

bool TokenTableFind(const CTokenTable* table, const wchar_t* text, int32_t* value) {
    const CTokenTable::Slot* slot = table->Probe(text, true);
    *value = slot ? slot->value : -1;
    return slot != nullptr;
}

bool TokenTableMatchPrefix(const CTokenTable* table, const wchar_t** cursor, int32_t* value) {
    const CTokenTable::Slot* slot = table->Probe(*cursor, false);
    *value = slot ? slot->value : -1;
    if (slot)
        *cursor += slot->length;
    return slot != nullptr;
}
