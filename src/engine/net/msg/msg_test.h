// For the tests of message catalogues: a definition written back as the catalogue writes it, in
// field tokens, so a table of tokens catches a swapped or narrowed field that keeps the record size.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "engine/net/msg/msg.h"

// One definition of a catalogue: the id and its fields in wire order, "none" for a definition
// without fields and a repeat group "{0-N: ...}" running to the end.
struct FieldRow {
    uint32_t id;
    const char* fields;
};

inline std::string CountedToken(const char* token, uint32_t count) {
    char text[32];
    std::snprintf(text, sizeof(text), token, unsigned(count));
    return text;
}

// The catalogue's token of the descriptor at `fields[*i]`, advancing `*i` past a counted array's
// second word; "?" and the word for a descriptor the catalogue has no token for.
inline std::string FieldToken(const uint32_t* fields, uint32_t count, uint32_t* i) {
    static const std::map<uint32_t, const char*> s_fixed = {
        {MSG_U8, "u8"},   {MSG_U16, "u16"},     {MSG_U32, "u32"}, {MSG_W32_1, "w32.1"}, {MSG_W32_5, "w32.5"},
        {MSG_F32, "f32"}, {MSG_F32_2, "f32.2"}, {MSG_V2, "v2"},   {MSG_V2_1, "v2.1"},   {MSG_V3, "v3"},
    };
    uint32_t desc = fields[*i];
    auto fixed = s_fixed.find(desc);
    if (fixed != s_fixed.end())
        return fixed->second;
    uint32_t n = MSG_FIELD_COUNT_GET(desc);
    uint32_t shift = MSG_FIELD_INDEX_GET(desc);
    switch (MSG_FIELD_TYPE_GET(desc)) {
    case MSG_FIELD_BYTES:
        if (!shift)
            return CountedToken("b[%u]", n);
        break;
    case MSG_FIELD_BYTES_B:
        if (!shift)
            return CountedToken("b9[%u]", n);
        break;
    case MSG_FIELD_STRING:
        if (shift == 1)
            return CountedToken("s[%u]", n);
        break;
    case MSG_FIELD_COUNT:
        if (shift <= 2 && *i + 1 < count && fields[*i + 1] == MSG_FIELD_ARRAY) {
            ++*i;
            return CountedToken(shift == 0 ? "u8[0-%u]" : shift == 1 ? "u16[0-%u]" : "u32[0-%u]", n);
        }
        break;
    case MSG_FIELD_STRUCT:
        if (!shift)
            return CountedToken("{0-%u:", n);
        break;
    default:
        break;
    }
    return CountedToken("?%#x", desc);
}

// A definition as the catalogue writes it.
inline std::string FieldTokens(const uint32_t* fields, uint32_t count) {
    std::string tokens;
    bool group = false;
    for (uint32_t i = 1; i < count; ++i) {
        std::string token = FieldToken(fields, count, &i);
        group = group || token[0] == '{';
        tokens += (tokens.empty() ? "" : " ") + token;
    }
    if (tokens.empty())
        return "none";
    return group ? tokens + "}" : tokens;
}

// Checks that the definitions of a table are exactly those of `rows`, field for field.
template <class Def>
void ExpectFieldTokens(const char* what, const Def* defs, uint32_t count, const std::vector<FieldRow>& rows) {
    ASSERT_EQ(count, rows.size()) << what;
    std::map<uint32_t, std::string> byId;
    for (const FieldRow& row : rows)
        byId[row.id] = row.fields;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t id = defs[i].fields[0];
        auto row = byId.find(id);
        ASSERT_NE(row, byId.end()) << what << " " << id;
        EXPECT_EQ(FieldTokens(defs[i].fields, defs[i].count), row->second) << what << " " << id;
    }
}

// A message record of `def` as the decoder would hand it to the handler, with values drawn by
// `draw` (called with the field's bound: its array or character maximum, 0 for a plain value):
// counts at most their maximum, texts terminated within their field. Definitions with a group
// are not drawn (false).
template <class Draw>
bool MsgTestDrawRecord(const MsgRecvDef& def, Draw draw, std::string* record) {
    record->assign(reinterpret_cast<const char*>(&def.fields[0]), 4);
    for (uint32_t i = 1; i < def.count; ++i) {
        MsgFieldDesc desc = def.fields[i];
        uint32_t n = MSG_FIELD_COUNT_GET(desc);
        auto word = [record](uint32_t value) { record->append(reinterpret_cast<const char*>(&value), 4); };
        switch (MSG_FIELD_TYPE_GET(desc)) {
        case MSG_FIELD_WORD:
        case MSG_FIELD_FLOAT:
            word(draw(0));
            break;
        case MSG_FIELD_VEC2:
        case MSG_FIELD_VEC3:
            for (uint32_t k = 0; k < MSG_FIELD_TYPE_GET(desc); ++k)
                word(draw(0));
            break;
        case MSG_FIELD_INT:
        case MSG_FIELD_INT_B:
            word(n >= 4 ? draw(0) : draw(0) & ((1u << (8 * n)) - 1));
            break;
        case MSG_FIELD_BYTES:
        case MSG_FIELD_BYTES_B:
            for (uint32_t k = 0; k < n; ++k)
                record->push_back(char(draw(0)));
            break;
        case MSG_FIELD_STRING: {
            uint32_t length = draw(n) % n;
            for (uint32_t k = 0; k < n; ++k) {
                uint16_t unit = k < length ? uint16_t(draw(0) | 1) : 0;
                record->append(reinterpret_cast<const char*>(&unit), 2);
            }
            break;
        }
        case MSG_FIELD_COUNT: {
            uint32_t shift = MSG_FIELD_INDEX_GET(desc);
            uint32_t count = draw(n) % (n + 1);
            word(count);
            for (uint32_t k = 0; k < (n << shift); ++k)
                record->push_back(char(draw(0)));
            ++i;  // the array descriptor
            break;
        }
        default:
            return false;
        }
    }
    return true;
}
