// The statement table, the parse of a script's bytes and its tokens (cinescript.h).
#include <cmath>
#include <cstring>
#include <cwchar>
#include <initializer_list>

#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "client/cinematic/cinescript.h"
#include "client/cinematic/cinescriptint.h"
#include "engine/map/mapquery.h"

namespace {

// The same float values as in the Python script of the test, which compares angles bit for bit;
// another precision here would change the last bits.
const float CINE_PI = 3.1415927f;
const float CINE_TWO_PI = 6.2831855f;
// These two statements define position tokens. The parse takes them out before the records, so
// playback does not see them.
const uint32_t STATEMENT_POSITION = 8;
const uint32_t STATEMENT_POSITION_ON_GROUND = 9;

// The value goes into the slot as read; for a text that is its offset in the pool.
CineField Raw(uint8_t slot, CineValueType type) {
    return {slot, type, CINE_RAW};
}
// A 32-bit integer turned into a float by value. The bytes in the data are not a float's own bits.
CineField Float(uint8_t slot) {
    return {slot, CINE_U32, CINE_FLOAT};
}

// Definitions indexed by statement number. A separate flag tells whether a number is known,
// because a known statement may have no fields at all, as 28 has.
struct StatementTable {
    CineStatementDef defs[CINE_STATEMENTS] = {};

    // Gives every listed number the same definition. Fields are stored in the order their bytes
    // come in the data, while the slot says which argument receives each. The numbers must be
    // below CINE_STATEMENTS, as they index the arrays directly.
    void Set(std::initializer_list<uint32_t> statements, std::initializer_list<CineField> fields, bool timed = true) {
        for (uint32_t statement : statements) {
            CineStatementDef& def = defs[statement];
            def.timed = timed;
            def.fieldCount = 0;
            for (const CineField& field : fields)
                def.fields[def.fieldCount++] = field;
            defined[statement] = true;
        }
    }

    // A wrong width here shifts every byte that follows in a script, since statements carry no
    // length of their own.
    StatementTable() {
        Set({1}, {Raw(0, CINE_U32)});
        // Untimed: the token number follows the statement byte at once, with no group, scene or
        // time between them.
        Set({8}, {Raw(0, CINE_BYTE), Float(1), Float(2), Float(3)}, false);
        // No third coordinate in the data; DefinePosition takes the height from the terrain.
        Set({9}, {Raw(0, CINE_BYTE), Float(1), Float(2)}, false);
        Set({10, 11}, {Raw(0, CINE_U16)});
        Set({12}, {Raw(0, CINE_U16), Raw(1, CINE_BYTE)});
        Set({13}, {Raw(0, CINE_BYTE), Raw(1, CINE_BYTE), Raw(2, CINE_U16)});
        Set({14, 16, 18}, {Raw(0, CINE_U32), Raw(1, CINE_BYTE)});
        Set({15, 17, 19}, {Raw(0, CINE_U32), Raw(1, CINE_U32), Raw(2, CINE_BYTE)});
        Set({20}, {Raw(0, CINE_U16), Raw(1, CINE_U16), Raw(2, CINE_U16)});
        Set({21}, {Raw(0, CINE_BYTE), Raw(1, CINE_U32)});
        Set({22}, {Raw(0, CINE_BYTE), Raw(1, CINE_BYTE), Raw(2, CINE_U32)});
        // Six bytes after the time. For example 300, 0xFFA6, 200 and 0x2A become 300.0, -90
        // degrees and -56 degrees in radians, and 0x2A unchanged.
        Set({23}, {{0, CINE_U16, CINE_FLOAT}, {1, CINE_U16, CINE_ANGLE}, {2, CINE_BYTE, CINE_ANGLE}, Raw(3, CINE_BYTE)});
        // The only field goes to slot 3, the slot that statement 23 gives its last byte; slots 0
        // to 2 stay 0.
        Set({24}, {Raw(3, CINE_BYTE)});
        Set({25}, {{0, CINE_BYTE, CINE_ANGLE}, Raw(1, CINE_BYTE)});
        Set({26}, {Raw(1, CINE_BYTE)});
        Set({27}, {Raw(0, CINE_U32)});
        Set({28}, {});
        Set({29, 30}, {Raw(0, CINE_BYTE), Raw(1, CINE_BYTE)});
        Set({31}, {Raw(0, CINE_BYTE), Raw(1, CINE_BYTE), Raw(2, CINE_BYTE)});
        Set({32}, {Raw(1, CINE_BYTE)});
        Set({33}, {Raw(0, CINE_BYTE)});
        Set({34}, {Raw(0, CINE_TEXT), Raw(1, CINE_BYTE)});
        Set({37}, {Raw(0, CINE_U32), Raw(1, CINE_BYTE), Raw(2, CINE_U16)});
        Set({40}, {Raw(0, CINE_U32), Raw(1, CINE_TEXT)});
        Set({41}, {Raw(0, CINE_U32), Raw(1, CINE_TEXT), Raw(2, CINE_TEXT)});
        Set({44}, {Raw(0, CINE_U32), Raw(1, CINE_BYTE)});
        Set({50, 51, 55, 56, 58}, {Raw(0, CINE_U32), Raw(1, CINE_U32)});
        Set({54}, {Raw(0, CINE_U32)});
        Set({52, 53}, {Raw(0, CINE_U32), Raw(1, CINE_U32), Raw(2, CINE_U32)});
        Set({57}, {Raw(0, CINE_U32), Raw(1, CINE_U32), Raw(2, CINE_BYTE)});
        Set({76}, {Raw(0, CINE_TEXT), Raw(1, CINE_TEXT), Raw(2, CINE_U16)});
        Set({82, 85}, {Raw(0, CINE_U16)});
        Set({83, 89, 90}, {Raw(0, CINE_BYTE)});
        Set({84}, {Raw(0, CINE_BYTE), Raw(1, CINE_BYTE)});
        Set({86}, {Raw(0, CINE_BYTE), Raw(1, CINE_BYTE), Raw(2, CINE_BYTE)});
    }

    // The statements left out (0, 2 to 7, 35, 36, ...) have no definition.
    bool defined[CINE_STATEMENTS] = {};
};

// Built on the first call and constant afterwards, so it does not depend on the order in which
// other files' globals are set up.
const StatementTable& Table() {
    static const StatementTable s_table;
    return s_table;
}

// A forward cursor over bytes that it does not own; the data must outlive it. The position never
// passes the size.
class CReader {
public:
    CReader(const uint8_t* data, uint32_t bytes) : m_data(data), m_bytes(bytes) {}

    bool More() const { return m_at < m_bytes; }

    // Subtracting cannot wrap because the position is at most the size. A read that does not fit
    // changes neither the output nor the position.
    bool Read(uint32_t width, uint32_t* out) {
        if (m_bytes - m_at < width)
            return false;
        *out = 0;
        // Fills the low bytes of a little-endian word, so the output has to be zeroed first for
        // widths 1 and 2. Copying also allows any alignment of the data.
        std::memcpy(out, m_data + m_at, width);
        m_at += width;
        return true;
    }

    // A UTF-16LE text and its terminator, appended to `pool`; false when no terminator comes.
    bool ReadText(TArray<wchar_t>* pool, uint32_t* offset) {
        uint32_t start = pool->Count();
        for (;;) {
            uint32_t unit = 0;
            if (!Read(2, &unit)) {
                // Takes back the characters of the unfinished text, so that the pool's last
                // character is still a terminator.
                pool->SetCount(start);
                return false;
            }
            // The terminator is added before it is tested for, so it is stored too; an empty text
            // takes one element.
            pool->Add(wchar_t(unit));
            if (!unit)
                break;
        }
        *offset = start;
        return true;
    }

private:
    const uint8_t* m_data;
    uint32_t m_bytes;
    uint32_t m_at = 0;
};

uint32_t FieldWidth(CineValueType type) {
    return type == CINE_BYTE ? 1 : type == CINE_U16 ? 2 : 4;
}

// Turns a value as read into the 32 bits kept in the record. Floats and angles are stored as their
// bit patterns, since all arguments share one integer type.
uint32_t Convert(const CineField& field, uint32_t value) {
    switch (field.conversion) {
    case CINE_FLOAT:
        // Read extends short fields with zeros, so the 16-bit 65535 stays 65535.0; only a 32-bit
        // field can come out negative here.
        return ICineBits(float(int32_t(value)));
    case CINE_ANGLE: {
        uint32_t bits = 8 * FieldWidth(field.type);
        // Extends the sign from the field's own width by moving the value to the top of the word
        // and back: the byte 200 becomes 0xC8000000 and then -56.
        int32_t degrees = bits == 32 ? int32_t(value) : int32_t(value << (32 - bits)) >> (32 - bits);
        return ICineBits(CineDegreesToRadians(degrees));
    }
    default:
        return value;
    }
}

void DefinePosition(CineScript* script, const CineRecord& record) {
    // The mask keeps the index in 0 to 255. A number used again overwrites the earlier point.
    CinePositionToken& token = script->positionTokens[record.a[0] & 0xFF];
    // Convert has already made these words float bits, so they are copied and not converted a
    // second time.
    std::memcpy(&token.point.x, &record.a[1], 4);
    std::memcpy(&token.point.y, &record.a[2], 4);
    std::memcpy(&token.point.z, &record.a[3], 4);
    // Needs x and y in place first, as the terrain is asked at that point. When the query fails
    // the token is still defined, and the height starts from 0.
    if (record.statement == STATEMENT_POSITION_ON_GROUND) {
        float altitude = 0.0f;
        if (!MapQueryTerrainAltitude({token.point.x, token.point.y}, 1.0f, &altitude))
            LogMsg(2, "Position token %u off the terrain", record.a[0]);
        token.point.z = altitude;
    }
    token.defined = true;
}

// Reads one statement into `record`; false when the data ends inside it or names no statement.
bool ParseStatement(CReader* reader, bool grouped, TArray<wchar_t>* pool, CineRecord* record) {
    uint32_t statement = 0;
    // Cannot fail, since the caller has checked that a byte is left.
    reader->Read(1, &statement);
    // The range test comes first because CineStatementGetDef asserts on a number past the table.
    const CineStatementDef* def = statement < CINE_STATEMENTS ? CineStatementGetDef(statement) : nullptr;
    if (!def) {
        LogMsg(2, "Cinematic statement %u has no definition", statement);
        return false;
    }
    *record = {};
    // The record was just zeroed, so slots without a field read 0, and an untimed statement has
    // group, scene and time 0.
    record->statement = statement;
    if (def->timed) {
        uint32_t timeMs = 0;
        // The group byte exists only in scripts with a non-zero header, and it comes before the
        // scene.
        if (grouped && !reader->Read(1, &record->group))
            return false;
        if (!reader->Read(1, &record->scene) || !reader->Read(4, &timeMs))
            return false;
        // Milliseconds to seconds, 1500 to 1.5. Large times lose precision in a float: 4294967295
        // gives 4294967.5.
        record->time = float(timeMs) / 1000.0f;
    }
    for (uint32_t i = 0; i < def->fieldCount; ++i) {
        const CineField& field = def->fields[i];
        uint32_t value = 0;
        // A text yields its offset in the pool, which Convert passes through unchanged.
        bool read = field.type == CINE_TEXT ? reader->ReadText(pool, &value)
                                            : reader->Read(FieldWidth(field.type), &value);
        if (!read)
            return false;
        record->a[field.slot] = Convert(field, value);
    }
    return true;
}

// A scene is one run of consecutive records of its number; earlier runs belong to no range.
void BuildSceneRanges(CineScript* script) {
    // Starting at scene 0 means that a script whose first record is in another scene closes an
    // empty run for 0. With scenes 1, 0, 1 the loop writes {0, 1} for scene 1, then {1, 1} for
    // scene 0, and the step after the loop replaces scene 1 with {2, 1}.
    uint32_t current = 0;
    uint32_t first = 0;
    uint32_t count = script->records.Count();
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t scene = script->records[i].scene;
        if (scene == current)
            continue;
        if (current < script->scenes.Count())
            script->scenes[current] = {first, i - first};
        current = scene;
        first = i;
    }
    // Closes the last run, which no later record ends. Without records there are no scenes, and
    // the test skips the write.
    if (current < script->scenes.Count())
        script->scenes[current] = {first, count - first};
}

}  // namespace

// Reads the header byte, then statement after statement until the data ends or one fails. Position
// statements fill the token table, others become records, and the ranges are worked out once all
// records are in.
void ICineScriptParse(CineScript* script, uint32_t bytes, const uint8_t* data) {
    if (!bytes || !data) {
        LogMsg(2, "Invalid cinematic script received");
        return;
    }
    CReader reader(data, bytes);
    uint32_t header = 0;
    reader.Read(1, &header);
    while (reader.More()) {
        CineRecord record;
        // A failed statement ends the parse because the start of the next one cannot be found. Its
        // half-filled record is dropped.
        if (!ParseStatement(&reader, header != 0, &script->pool, &record)) {
            LogMsg(2, "Invalid cinematic script received");
            break;
        }
        if (record.statement == STATEMENT_POSITION || record.statement == STATEMENT_POSITION_ON_GROUND) {
            DefinePosition(script, record);
            continue;
        }
        // Grows the list up to the scene number and zeroes the new entries, so skipped numbers
        // read as empty ranges. Scene 2 as the first one gives three entries. One byte holds the
        // number, so there are at most 256.
        if (record.scene >= script->scenes.Count()) {
            uint32_t old = script->scenes.Count();
            script->scenes.SetCount(record.scene + 1);
            script->scenes.ZeroRange(old, record.scene + 1 - old);
        }
        script->records.Add(record);
    }
    // Also runs after a failed statement, so the records before it still have their scenes.
    BuildSceneRanges(script);
}

const CineStatementDef* CineStatementGetDef(uint32_t statement) {
    ASSERT_MSG(statement < CINE_STATEMENTS, "statement < CINE_STATEMENTS");
    return Table().defined[statement] ? &Table().defs[statement] : nullptr;
}

// Brings the angle into -pi to pi, both ends included. 270 degrees is about 4.712 and becomes
// -1.571; 450 is about 7.854, which fmod takes to 1.571.
float CineDegreesToRadians(int32_t degrees) {
    float radians = float(degrees) * (CINE_PI / 180.0f);
    // The remainder keeps its sign and is less than a full turn in size, so one correction below
    // is enough.
    radians = std::fmod(radians, CINE_TWO_PI);
    if (radians > CINE_PI)
        radians -= CINE_TWO_PI;
    else if (radians < -CINE_PI)
        radians += CINE_TWO_PI;
    return radians;
}

void CineScriptAddCharToken(CineScript* script, uint32_t token, uint32_t agent, const wchar_t* name) {
    ASSERT(script);
    ASSERT(name);
    // The limit counts registrations, as a replacement adds its number to the list too.
    if (script->charTokenNumbers.Count() >= CINE_CHAR_TOKENS_MAX) {
        LogMsg(2, "Character token %u dropped: %u tokens registered", token, CINE_CHAR_TOKENS_MAX);
        return;
    }
    // Taken before the name is appended, so it is the name's start. The extra 1 on the next line
    // copies the terminator that CineScriptGetText relies on.
    uint32_t offset = script->pool.Count();
    script->pool.AddRange(name, uint32_t(std::wcslen(name)) + 1);
    // At most one entry has a given number, so the search stops at the first. The new entry goes
    // to the end, and the old name stays in the pool.
    for (uint32_t i = 0; i < script->charTokens.Count(); ++i) {
        if (script->charTokens[i].token == token) {
            script->charTokens.DeleteOrdered(i);
            break;
        }
    }
    script->charTokens.Add({token, agent, offset});
    script->charTokenNumbers.Add(token);
}

// The result points into the script's list, so do not keep it across CineScriptAddCharToken, which
// deletes and adds entries.
const CineCharToken* CineScriptFindCharToken(const CineScript* script, uint32_t token) {
    for (const CineCharToken& entry : script->charTokens) {
        if (entry.token == token)
            return &entry;
    }
    return nullptr;
}

// An offset past the pool gives an empty text, not null. The result points into the pool and is
// not a copy.
const wchar_t* CineScriptGetText(const CineScript* script, uint32_t offset) {
    // Every pool text ends with its terminator, so the pool's last character is 0 when it has any.
    return offset < script->pool.Count() ? script->pool.Ptr() + offset : L"";
}
