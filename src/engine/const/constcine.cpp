/*
 * Decodes cinematic script statements from tables instead of code per statement. Each definition
 * lists its fields in the order their bytes stand in the script, and a table filled at start-up
 * maps statement numbers to definitions, several numbers often sharing one. The reader picks the
 * definition by the byte at the caller's offset, walks its fields and puts each value into the
 * slot the field names. It works on a copy of the offset and writes it back after the last field,
 * so a caller can loop until the reader answers false.
 */
#include "engine/const/constcine.h"

#include <initializer_list>

#include "base/rtl/assertion.h"

namespace {

// Every definition but those of statements 8 and 9 opens with the statement number, a byte only
// scripts with a flag byte carry, a byte and a 32-bit value.
#define OPENING {0, 0, CINE_VALUE_U8}, {23, 23, CINE_VALUE_U8}, {1, 1, CINE_VALUE_U8}, {2, 2, CINE_VALUE_U32}
// The end marker's target is one past the last slot, and loops over a definition stop on that
// target.
#define END {CINE_TARGET_END, CINE_TARGET_END, CINE_VALUE_END}
#define U8 CINE_VALUE_U8
#define U16 CINE_VALUE_U16
#define U32 CINE_VALUE_U32
#define STR CINE_VALUE_STRING
// Read exactly like U32, four bytes little-endian; the separate type survives only in the
// definition.
#define ALT CINE_VALUE_U32_ALT

// Rows are {field, slot, type}; the reader uses the slot and the type. Statement 1 takes 1 + 1 + 4
// + 4 = 10 bytes, or 11 in a script with a flag byte other than 0.
const CineField s_def1[] = {OPENING, {3, 16, U32}, END};
// Without OPENING there is no flagged field, so this statement is 1 + 1 + 4 + 4 + 4 = 14 bytes in
// any script.
const CineField s_def8[] = {{0, 0, U8}, {3, 19, U8}, {4, 20, U32}, {5, 21, U32}, {6, 22, U32}, END};
const CineField s_def9[] = {{0, 0, U8}, {3, 19, U8}, {4, 20, U32}, {5, 21, U32}, END};
const CineField s_def10[] = {OPENING, {3, 16, U16}, END};
const CineField s_def12[] = {OPENING, {3, 16, U16}, {4, 17, U8}, END};
const CineField s_def13[] = {OPENING, {3, 16, U8}, {4, 17, U8}, {5, 18, U16}, END};
const CineField s_def14[] = {OPENING, {3, 16, ALT}, {4, 17, U8}, END};
const CineField s_def15[] = {OPENING, {3, 16, U32}, {4, 17, ALT}, {5, 18, U8}, END};
const CineField s_def20[] = {OPENING, {3, 16, U16}, {4, 17, U16}, {5, 18, U16}, END};
const CineField s_def21[] = {OPENING, {3, 16, U8}, {4, 17, U32}, END};
const CineField s_def22[] = {OPENING, {3, 16, U8}, {4, 17, U8}, {5, 18, U32}, END};
// From here to s_def33 the fields go to slots 7 to 15 instead of starting at 16.
const CineField s_def23[] = {OPENING, {3, 7, U16}, {4, 8, U16}, {5, 9, U8}, {6, 10, U8}, END};
const CineField s_def24[] = {OPENING, {3, 10, U8}, END};
const CineField s_def25[] = {OPENING, {3, 11, U8}, {4, 12, U8}, END};
const CineField s_def26[] = {OPENING, {3, 12, U8}, END};
const CineField s_def28[] = {OPENING, END};
// Row order is byte order, so the first byte goes to slot 14 and the second to slot 13; sorting
// the rows by slot would swap the values.
const CineField s_def29[] = {OPENING, {3, 14, U8}, {4, 13, U8}, END};
const CineField s_def31[] = {OPENING, {3, 14, U8}, {4, 13, U8}, {5, 15, U8}, END};
const CineField s_def32[] = {OPENING, {3, 13, U8}, END};
const CineField s_def33[] = {OPENING, {3, 14, U8}, END};
const CineField s_def34[] = {OPENING, {3, 16, STR}, {4, 17, U8}, END};
const CineField s_def37[] = {OPENING, {3, 16, U32}, {4, 17, U8}, {5, 18, U16}, END};
const CineField s_def40[] = {OPENING, {3, 16, U32}, {4, 17, STR}, END};
const CineField s_def41[] = {OPENING, {3, 16, U32}, {4, 17, STR}, {5, 18, STR}, END};
const CineField s_def44[] = {OPENING, {3, 16, U32}, {4, 17, U8}, END};
const CineField s_def50[] = {OPENING, {3, 16, U32}, {4, 17, U32}, END};
const CineField s_def52[] = {OPENING, {3, 16, U32}, {4, 17, U32}, {5, 18, U32}, END};
const CineField s_def57[] = {OPENING, {3, 16, U32}, {4, 17, U32}, {5, 18, U8}, END};
const CineField s_def76[] = {OPENING, {3, 16, STR}, {4, 17, STR}, {5, 18, U16}, END};
const CineField s_def83[] = {OPENING, {3, 16, U8}, END};
const CineField s_def84[] = {OPENING, {3, 16, U8}, {4, 17, U8}, END};
const CineField s_def86[] = {OPENING, {3, 16, U8}, {4, 17, U8}, {5, 18, U8}, END};

#undef OPENING
#undef END
#undef U8
#undef U16
#undef U32
#undef STR
#undef ALT

struct StatementTable {
    // Null stands for a number without a definition, and the reader rejects statements on it.
    const CineField* definition[CINE_STATEMENTS] = {};
    StatementTable() {
        struct {
            std::initializer_list<uint32_t> statements;
            const CineField* definition;
        } const groups[] = {
            {{1, 27, 54}, s_def1},      {{8}, s_def8},          {{9}, s_def9},          {{10, 11, 82, 85}, s_def10},
            {{12}, s_def12},            {{13}, s_def13},        {{14, 16, 18}, s_def14}, {{15, 17, 19}, s_def15},
            {{20}, s_def20},            {{21}, s_def21},        {{22}, s_def22},        {{23}, s_def23},
            {{24}, s_def24},            {{25}, s_def25},        {{26}, s_def26},        {{28}, s_def28},
            {{29, 30}, s_def29},        {{31}, s_def31},        {{32}, s_def32},        {{33}, s_def33},
            {{34}, s_def34},            {{37}, s_def37},        {{40}, s_def40},        {{41}, s_def41},
            {{44}, s_def44},            {{50, 51, 55, 56, 58}, s_def50}, {{52, 53}, s_def52}, {{57}, s_def57},
            {{76}, s_def76},            {{83, 89, 90}, s_def83}, {{84}, s_def84},       {{86}, s_def86},
        };
        // Listed numbers must be below CINE_STATEMENTS, as they index the table directly. A number
        // listed in two groups would keep the definition of the later one.
        for (const auto& group : groups) {
            for (uint32_t statement : group.statements)
                definition[statement] = group.definition;
        }
    }
};

// Filled by its constructor during static initialisation, so other files' static initialisers
// should not count on it being ready.
const StatementTable s_statements;

// Bytes per value type, in the order of CineValueType. Strings have 0 because the reader measures
// them itself before it would look here, and the end type needs no entry.
const uint32_t CINE_VALUE_BYTES[] = {1, 2, 4, 0, 4};

// The bytes 0x34, 0x12 give 0x34 | 0x12 << 8 = 0x1234. At most 4 bytes fit, and the cast before
// the shift keeps a high fourth byte out of signed arithmetic.
uint32_t ReadLittleEndian(const uint8_t* data, uint32_t bytes) {
    uint32_t value = 0;
    for (uint32_t i = 0; i < bytes; ++i)
        value |= uint32_t(data[i]) << (8 * i);
    return value;
}

}  // namespace

const CineField* ConstCineGetStatement(uint32_t statement) {
    // A number out of range is a caller's mistake here, whereas ConstCineReadStatement answers
    // false because its numbers come from the script.
    ASSERT_MSG(statement < CINE_STATEMENTS, "statement < CINE_STATEMENTS");
    return s_statements.definition[statement];
}

bool ConstCineReadStatement(const uint8_t* script, size_t bytes, size_t* offset, CineStatement* statement) {
    // A null script is allowed with 0 bytes, since the range check below returns before anything
    // is read.
    ASSERT(script || !bytes);
    ASSERT(offset);
    ASSERT(statement);
    size_t at = *offset;
    // The flag byte opens the script; statements follow it.
    if (!at || at >= bytes || script[at] >= CINE_STATEMENTS || !s_statements.definition[script[at]])
        return false;
    // Read anew on each call, so `script` must point to the start of the whole script and not to
    // the statement.
    bool flagged = script[0] != 0;
    *statement = {};
    // The first field is the statement number itself, so it lands in slot 0. Slots the definition
    // does not name stay 0 from the clearing above; after a failure the statement may be partly
    // filled.
    for (const CineField* field = s_statements.definition[script[at]]; field->targetField != CINE_TARGET_END; ++field) {
        // Skipped without moving `at`: the next field starts at this same byte and slot 23 stays
        // 0.
        if (field->targetField == CINE_TARGET_FLAGGED && !flagged)
            continue;
        uint32_t target = field->targetField;
        if (field->valueType == CINE_VALUE_STRING) {
            size_t chars = 0;
            for (;; ++chars) {
                // Both bytes of the character must lie inside the script before they are looked
                // at; this also ends the search when the terminator is missing.
                if (at + 2 * chars + 2 > bytes)
                    return false;
                if (!script[at + 2 * chars] && !script[at + 2 * chars + 1])
                    break;
            }
            statement->value[target] = uint32_t(at);
            statement->stringChars[target] = uint32_t(chars);
            // Steps over the characters and the terminator: "hi" has 2 characters and takes 6
            // bytes.
            at += 2 * chars + 2;
            continue;
        }
        uint32_t width = CINE_VALUE_BYTES[field->valueType];
        if (at + width > bytes)
            return false;
        statement->value[target] = ReadLittleEndian(script + at, width);
        at += width;
    }
    *offset = at;
    return true;
}
