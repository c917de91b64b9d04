// Cinematic script statements: the table that fixes, for each statement number of a cut-scene
// script, which fields the statement carries, how wide each is and which slot of the decoded
// statement receives it. The cinematic client reads scripts that the game server sends.
#pragma once

#include <cstddef>
#include <cstdint>

const uint32_t CINE_STATEMENTS = 95;
const uint32_t CINE_TARGET_FIELDS = 24;    // slots of a decoded statement
const uint32_t CINE_TARGET_FLAGGED = 23;   // present only in scripts whose flag byte is not 0
const uint32_t CINE_TARGET_END = 24;       // ends a definition

// Value types of a field in the script (little-endian, packed).
enum CineValueType : uint32_t {
    CINE_VALUE_U8 = 0,
    CINE_VALUE_U16 = 1,
    CINE_VALUE_U32 = 2,
    CINE_VALUE_STRING = 3,  // UTF-16 characters and their 0 terminator
    CINE_VALUE_U32_ALT = 4,
    CINE_VALUE_END = 5
};

struct CineField {
    uint32_t field;
    uint32_t targetField;
    uint32_t valueType;
};

// The definition of statement `statement` (below CINE_STATEMENTS): its fields, ended by
// {24, 24, 5}; null for a statement without one.
const CineField* ConstCineGetStatement(uint32_t statement);

// One decoded statement: a 32-bit value per slot, or for a string the position of its first
// character in the script and its length in characters.
struct CineStatement {
    uint32_t value[CINE_TARGET_FIELDS];
    uint32_t stringChars[CINE_TARGET_FIELDS];
};

// Reads the statement at `*offset` of `script` (`bytes` bytes, the flag byte first) into
// `statement` and moves the offset past it. False, with the offset unchanged, for a statement
// number without a definition or a field that runs past the script's end.
bool ConstCineReadStatement(const uint8_t* script, size_t bytes, size_t* offset, CineStatement* statement);
