// Case-insensitive tables of text tokens for parsers: the chat's slash commands, the quest log's
// and the message of the day's markers. A table maps each token to a value and finds a whole text
// or the token that starts a text. Tables are built once and then only read.
#pragma once

#include <cstdint>

#include "base/rtl/array.h"

// A token and its value, given by the caller in an array that must outlive the table.
struct TokenTableEntry {
    const wchar_t* token;
    int32_t value;
};

class CTokenTable {
public:
    CTokenTable() = default;
    CTokenTable(const CTokenTable&) = delete;
    CTokenTable& operator=(const CTokenTable&) = delete;

private:
    struct Slot {
        const wchar_t* token;  // null for an empty slot
        int32_t value;
        uint32_t hash;         // of the token's first m_hashLength characters, case folded
        uint32_t length;       // in characters
    };
#if defined(__i386__)
    static_assert(sizeof(Slot) == 16, "a token slot is 16 bytes");
#endif

    friend void TokenTableInit(CTokenTable* table, uint32_t count, const TokenTableEntry* entries);
    friend bool TokenTableFind(const CTokenTable* table, const wchar_t* text, int32_t* value);
    friend bool TokenTableMatchPrefix(const CTokenTable* table, const wchar_t** cursor, int32_t* value);
    const Slot* Probe(const wchar_t* text, bool wholeText) const;

    TFArray<Slot> m_slots;      // a power of two, at most half full
    uint32_t m_hashLength = 0;  // the shortest token's length: how many leading characters hash
    uint32_t m_mask = 0;
};

// Builds `table` from `count` (at least 1) entries; an empty token is a fatal assertion.
void TokenTableInit(CTokenTable* table, uint32_t count, const TokenTableEntry* entries);

// When the whole `text` equals a token ignoring the case of A to Z: true, with the token's value
// in `*value`. Otherwise false and -1.
bool TokenTableFind(const CTokenTable* table, const wchar_t* text, int32_t* value);

// When the text at `*cursor` starts with a token (ignoring case): true, the token's value in
// `*value` and the cursor moved past the token. Otherwise false, -1 and the cursor unmoved. Of
// tokens that share their hashed characters the one listed first wins, even when a longer one
// also matches, so tables list longer tokens first.
bool TokenTableMatchPrefix(const CTokenTable* table, const wchar_t** cursor, int32_t* value);
