// The account and character blocks of prefint.h: a 16-bit version, then records {byte tag, 16-bit
// length, body}, little-endian throughout. The servers keep them from one sign-in to the next.
#include "base/rtl/assertion.h"
#include "base/rtl/bitstream.h"
#include "base/rtl/log.h"
#include "base/rtl/math.h"
#include "base/rtl/mem.h"
#include "base/rtl/str.h"
#include "client/pref/prefint.h"
#include "engine/const/constkey.h"

namespace {

// Turns the account or character preferences into a byte block and loads such a block back into
// the store. PrefBuildBlock writes the version and then calls one writer per kind, each framing
// its record with BeginRecord and EndRecord. PrefReadBlock has an older block upgraded first, then
// lets each tag pick a reader, and the readers all advance one shared CPrefCursor. Preferences are
// loaded while the reading goes on, so a block that breaks off leaves its earlier part applied.
// The writer and the reader of a kind mirror each other field by field and must change together.
const uint8_t TAG_FLAGS = 'f';
const uint8_t TAG_KEYS = 'K';
// Only the reader knows this tag; WriteKeys always emits the wide form.
const uint8_t TAG_KEYS_SHORT = 'k';
const uint8_t TAG_STRINGS = 's';
const uint8_t TAG_VALUES = 'v';
const uint8_t TAG_WINDOWS = 'w';

// A string's count byte includes its terminator, so 254 characters are the most it can carry.
const uint32_t PREF_BLOCK_STRING_CHARS = 254;

// Windows an older account block knew nothing of, by the version it was written with: they take
// their defaults once it has been read.
struct PrefWindowReset {
    uint16_t version;
    uint32_t window;
};
const PrefWindowReset PREF_WINDOW_RESETS[] = {{4, 18}, {4, 56}, {5, 7}, {6, 73}, {7, 55}};

// --- Writing ---

// Starts a record; answers where its length goes.
uint32_t BeginRecord(TArray<uint8_t>* block, uint8_t tag) {
    block->Add(tag);
    // An index rather than a pointer, since the block's storage can move as the body is added.
    uint32_t at = block->Count();
    IPrefPut16(block, 0);
    return at;
}

void EndRecord(TArray<uint8_t>* block, uint32_t at) {
    // The length covers the body alone, without the tag or the length itself: with `at` 3 and 10
    // bytes in the block it is 5.
    uint32_t length = block->Count() - at - 2;
    (*block)[at] = uint8_t(length);
    (*block)[at + 1] = uint8_t(length >> 8);
}

// Storage keys stay below this, so a mask needs at most 16 bytes.
const uint32_t PREF_MAX_KEYS = 128;

// Bytes of the masks of a kind: four per 32-bit word the highest key of the place needs.
template <class Info>
uint32_t MaskBytes(uint32_t count, uint32_t location, const Info& (*row)(uint32_t)) {
    // Stays 0 when the place has no row of this kind, which gives an empty mask. A highest key of
    // 33 needs the second word: (33 / 32 + 1) * 4 = 8 bytes.
    uint32_t bytes = 0;
    for (uint32_t pref = 0; pref < count; ++pref) {
        const auto& info = row(pref);
        ASSERT(info.key < PREF_MAX_KEYS);
        if (info.location == location && (info.key / 32 + 1) * 4 > bytes)
            bytes = (info.key / 32 + 1) * 4;
    }
    return bytes;
}

// Key 10 lands in byte 1, bit 2; MaskHas finds it by the same arithmetic. The mask must already be
// long enough for the key, which MaskBytes sees to.
void SetBit(TArray<uint8_t>* block, uint32_t maskAt, uint32_t key) {
    (*block)[maskAt + key / 8] |= uint8_t(1u << (key % 8));
}

uint32_t AddMask(TArray<uint8_t>* block, uint32_t bytes) {
    uint32_t at = block->Count();
    block->SetCount(at + bytes);
    // SetBit only ors bits in, so the mask has to start out as zeros.
    block->ZeroRange(at, bytes);
    return at;
}

void WriteFlags(TArray<uint8_t>* block, uint32_t location) {
    uint32_t record = BeginRecord(block, TAG_FLAGS);
    uint32_t bytes = MaskBytes(PREF_FLAGS, location, IPrefFlagInfo);
    block->Add(uint8_t(bytes));
    // Two masks let the reader tell a flag that is off from one the block doesn't mention, which
    // it leaves as it is.
    uint32_t present = AddMask(block, bytes);
    uint32_t set = AddMask(block, bytes);
    for (uint32_t pref = 0; pref < PREF_FLAGS; ++pref) {
        const PrefFlagInfo& info = IPrefFlagInfo(pref);
        if (info.location != location)
            continue;
        SetBit(block, present, info.key);
        if (PrefGetFlag(pref))
            SetBit(block, set, info.key);
    }
    EndRecord(block, record);
}

// Writes only the entries that differ from the default map, as pairs of index and code. An entry
// left out keeps whatever the reader's current map holds, so the defaults must be in place before
// the block is read.
void WriteKeys(TArray<uint8_t>* block) {
    uint32_t record = BeginRecord(block, TAG_KEYS);
    const uint32_t* keys = PrefGetKeyMap();
    const uint32_t* defaults = ConstKeyGetDefaultMap();
    // The number of changed entries is known only after the loop, so two bytes are held here and
    // filled in afterwards.
    uint32_t countAt = block->Count();
    IPrefPut16(block, 0);
    uint32_t count = 0;
    for (uint32_t index = 0; index < KEYS; ++index) {
        if (keys[index] == defaults[index])
            continue;
        // Index and code are stored as 16 bits each; a larger code would lose its upper half.
        ASSERT_MSG(keys[index] <= 0xFFFF, "*keyPtr <= (word)-1");
        IPrefPut16(block, uint16_t(index));
        IPrefPut16(block, uint16_t(keys[index]));
        ++count;
    }
    (*block)[countAt] = uint8_t(count);
    (*block)[countAt + 1] = uint8_t(count >> 8);
    EndRecord(block, record);
}

// Strings carry no key and no mask: the order of the rows alone says which string is which.
// Reordering or inserting rows of a place therefore changes the format.
void WriteStrings(TArray<uint8_t>* block, uint32_t location) {
    uint32_t record = BeginRecord(block, TAG_STRINGS);
    for (uint32_t pref = 0; pref < PREF_STRINGS; ++pref) {
        if (IPrefStringInfo(pref).location != location)
            continue;
        const wchar_t* text = PrefGetString(pref);
        uint32_t chars = uint32_t(StrLen(text));
        if (chars > PREF_BLOCK_STRING_CHARS)
            chars = PREF_BLOCK_STRING_CHARS;
        // The terminator is counted and written, so "ab" gives a count of 3 and six bytes, and an
        // empty string gives a count of 1 rather than 0.
        block->Add(uint8_t(chars + 1));
        for (uint32_t i = 0; i < chars; ++i)
            IPrefPut16(block, uint16_t(text[i]));
        IPrefPut16(block, 0);
    }
    EndRecord(block, record);
}

// A value takes 4, 8, 16 or 32 bits, after two bits that say which.
uint32_t WidthClass(uint32_t value) {
    // Each limit is half of what the width could hold, so the top bit of a 4, 8 or 16-bit value
    // stays clear: 7 takes 4 bits, 8 already takes 8, and 128 takes 16.
    return value < 8 ? 0 : value < 128 ? 1 : value < 32768 ? 2 : 3;
}

void WriteValues(TArray<uint8_t>* block, uint32_t location) {
    uint32_t record = BeginRecord(block, TAG_VALUES);
    uint32_t bytes = MaskBytes(PREF_VALUES, location, IPrefValueInfo);
    block->Add(uint8_t(bytes));
    uint32_t present = AddMask(block, bytes);
    // Keys in ascending order: the reader walks the mask from its lowest bit.
    uint32_t byKey[PREF_MAX_KEYS] = {};
    for (uint32_t pref = 0; pref < PREF_VALUES; ++pref) {
        const PrefValueInfo& info = IPrefValueInfo(pref);
        if (info.location != location)
            continue;
        SetBit(block, present, info.key);
        // One is added so that 0 can mean that no preference has this key; the loop below takes it
        // off again.
        byKey[info.key] = pref + 1;
    }
    CBitWriter writer;
    BitWriterInit(&writer, block);
    for (uint32_t key = 0; key < bytes * 8; ++key) {
        if (!byKey[key])
            continue;
        uint32_t value = IPrefStoredValue(byKey[key] - 1);
        uint32_t width = WidthClass(value);
        // The class goes first because the reader needs it to know how many bits follow. A value
        // of 100 has class 1 and takes 2 + 8 = 10 bits in all.
        BitWrite(&writer, 2, width);
        BitWrite(&writer, 4u << width, value);
    }
    // Bits still held by the writer must reach the block before EndRecord measures it.
    BitWriterFlush(&writer);
    EndRecord(block, record);
}

// One axis of a window entry: short (a signed byte and a byte) when it fits, else 16 bits each.
void WritePair(TArray<uint8_t>* block, int32_t position, int32_t extent, bool isShort) {
    // Both forms store the extent unsigned, so a negative one is written as 0 instead of wrapping
    // to a large size.
    if (extent < 0)
        extent = 0;
    if (isShort) {
        block->Add(uint8_t(int8_t(position)));
        block->Add(uint8_t(extent));
    } else {
        IPrefPut16(block, uint16_t(int16_t(position)));
        IPrefPut16(block, uint16_t(extent));
    }
}

// The position must fit a signed byte and the extent an unsigned one. A negative extent passes
// too, as WritePair makes it 0.
bool FitsShort(int32_t position, int32_t extent) {
    return position >= -126 && position <= 126 && extent <= 254;
}

// Reduces each axis to a position and an extent, measured from the side the window is anchored to.
// With PREF_WINDOW_LEFT, x1 = 10 and x2 = 210 become position 10 and extent 200. Fractions are
// lost, as the coordinates are rounded first.
void WriteWindow(TArray<uint8_t>* block, const PrefWindow& window) {
    int32_t x1 = MathRoundToInt(window.x1);
    int32_t x2 = MathRoundToInt(window.x2);
    int32_t y1 = MathRoundToInt(window.y1);
    int32_t y2 = MathRoundToInt(window.y2);
    int32_t xPos, xExtent, yPos, yExtent;
    if (window.flags & PREF_WINDOW_LEFT) {
        xPos = x1;
        xExtent = x2 - x1;
    } else if (window.flags & PREF_WINDOW_RIGHT) {
        xPos = x2;
        xExtent = x1 - x2;
    } else {
        // With neither side set the sum is kept, and the reader subtracts to recover x2: 20 and 30
        // are written as 20 and 50, and 50 - 20 gives 30 again.
        xPos = x1;
        xExtent = x1 + x2;
    }
    if (window.flags & PREF_WINDOW_UPPER) {
        yPos = y2;
        yExtent = y1 - y2;
    } else if (window.flags & PREF_WINDOW_LOWER) {
        yPos = y1;
        yExtent = y2 - y1;
    } else {
        yPos = y2;
        yExtent = y2 + y1;
    }
    bool xShort = FitsShort(xPos, xExtent);
    bool yShort = FitsShort(yPos, yExtent);
    // The record's bits 0x3C move down by one to 0x1E, which keeps them clear of the two short
    // marks at 0x20 and 0x40; 0x04, for one, is stored as 0x02. IPrefReadWindowEntry shifts them
    // back.
    uint8_t flags = uint8_t((window.flags & PREF_WINDOW_OPEN) | ((window.flags >> 1) & 0x1E) |
                            (xShort ? PREF_ENTRY_SHORT_X : 0) | (yShort ? PREF_ENTRY_SHORT_Y : 0));
    block->Add(flags);
    WritePair(block, xPos, xExtent, xShort);
    WritePair(block, yPos, yExtent, yShort);
}

void WriteWindows(TArray<uint8_t>* block, uint32_t location) {
    uint32_t record = BeginRecord(block, TAG_WINDOWS);
    uint32_t bytes = MaskBytes(PREF_WINDOWS, location, IPrefWindowInfo);
    block->Add(uint8_t(bytes));
    uint32_t present = AddMask(block, bytes);
    uint32_t byKey[PREF_MAX_KEYS] = {};
    for (uint32_t pref = 0; pref < PREF_WINDOWS; ++pref) {
        const PrefWindowInfo& info = IPrefWindowInfo(pref);
        PrefWindow window;
        PrefGetWindow(pref, &window);
        // An open window placed by its form is what every window starts as: nothing to keep.
        bool plain = (window.flags & PREF_WINDOW_OPEN) && (window.flags & PREF_WINDOW_FORM);
        if (info.location != location || plain)
            continue;
        SetBit(block, present, info.key);
        byKey[info.key] = pref + 1;
    }
    // Entries have no key of their own, so they must follow the mask's order from the lowest key
    // up, whatever the order of the rows.
    for (uint32_t key = 0; key < bytes * 8; ++key) {
        if (!byKey[key])
            continue;
        PrefWindow window;
        PrefGetWindow(byKey[key] - 1, &window);
        WriteWindow(block, window);
    }
    EndRecord(block, record);
}

// --- Reading ---

bool MaskHas(const uint8_t* mask, uint32_t key) {
    return (mask[key / 8] >> (key % 8)) & 1;
}

// 'f': {byte n, n bytes present, n bytes set}.
bool ReadFlags(CPrefCursor* cursor, uint32_t location) {
    uint8_t bytes;
    const uint8_t* present;
    const uint8_t* set;
    if (!cursor->Get8(&bytes) || !cursor->Take(bytes, &present) || !cursor->Take(bytes, &set))
        return false;
    for (uint32_t key = 0; key < bytes * 8u; ++key) {
        // A key without a row in this place is passed over, so a block may mention flags this
        // client doesn't have.
        int32_t pref = IPrefFlagByKey(location, key);
        if (pref >= 0 && MaskHas(present, key))
            IPrefLoadFlag(uint32_t(pref), MaskHas(set, key));
    }
    return true;
}

// A key counts as a keyboard key or as one of the game's actions; nothing else has a name.
bool IsKeyMapEntry(uint32_t code) {
    return code < KEYS || (code >= CONST_KEY_FIRST && code < CONST_KEY_TERM);
}

// 'K' and 'k': a count, then {entry index, key code} pairs of 16, respectively 8, bits.
bool ReadKeys(CPrefCursor* cursor, uint32_t location, bool wide) {
    uint32_t keys[KEYS];
    // Starts from the map in use, because the record lists only some of the entries.
    MemCopy(keys, PrefGetKeyMap(), sizeof(keys));
    uint32_t count = 0;
    bool whole = wide ? cursor->Get16(&count) : cursor->Get8(&count);
    for (uint32_t i = 0; whole && i < count; ++i) {
        uint32_t index = 0;
        uint32_t code = 0;
        // Both widths read into the same 32-bit variables, so the checks below serve either form.
        whole = wide ? cursor->Get16(&index) && cursor->Get16(&code) : cursor->Get8(&index) && cursor->Get8(&code);
        if (whole && index >= KEYS) {
            LogMsg(1, "Pref: key map entry %u out of range", index);
            whole = false;
        }
        // An unknown code puts only its own entry back to the default, whereas an index out of
        // range ends the record, as there is no entry to put it in.
        if (whole)
            keys[index] = IsKeyMapEntry(code) ? code : ConstKeyGetDefaultMap()[index];
    }
    // What was read before the record broke off still counts.
    if (location == PREF_LOCATION_ACCT)
        IPrefLoadKeyMap(keys);
    return whole;
}

// 's': for each string of the place, a count byte and that many UTF-16 units.
bool ReadStrings(CPrefCursor* cursor, uint32_t location) {
    for (uint32_t pref = 0; pref < PREF_STRINGS; ++pref) {
        if (IPrefStringInfo(pref).location != location)
            continue;
        uint8_t units;
        const uint8_t* data;
        if (!cursor->Get8(&units) || !cursor->Take(units * 2u, &data))
            return false;
        // A count of 0 leaves the string as it was; an empty string arrives as a count of 1, the
        // terminator alone.
        if (!units)
            continue;
        wchar_t text[PREF_STRING_CHARS] = {};
        for (uint32_t i = 0; i < units; ++i)
            text[i] = wchar_t(data[2 * i] | data[2 * i + 1] << 8);
        IPrefLoadString(pref, text, units);
    }
    return true;
}

// 'v': {byte n, n bytes present}, then a bit stream of {2-bit width class, value} per present key.
bool ReadValues(CPrefCursor* cursor, uint32_t location) {
    uint8_t bytes;
    const uint8_t* present;
    if (!cursor->Get8(&bytes) || !cursor->Take(bytes, &present))
        return false;
    CBitReader reader;
    // The bit reader gets everything left in the block, not just this record, and keeps its own
    // position; the cursor stays at the start of the stream until the loop is done.
    BitReaderInit(&reader, cursor->Here(), cursor->Left());
    for (uint32_t key = 0; key < bytes * 8u; ++key) {
        if (!MaskHas(present, key))
            continue;
        uint32_t width = BitRead(&reader, 2);
        uint32_t value = BitRead(&reader, 4u << width);
        // Checked before the value is stored, so bits from beyond the end are never loaded.
        if (reader.m_overrun)
            return false;
        // The key is looked up only after its bits are consumed: widths vary, so an unknown value
        // must be read to find the next one.
        int32_t pref = IPrefValueByKey(location, key);
        if (pref >= 0)
            IPrefLoadStoredValue(uint32_t(pref), value);
    }
    const uint8_t* skipped;
    // Moves the cursor past the bytes the bit reader used, so that the next tag is read from the
    // right place.
    cursor->Take(uint32_t(BitReaderGetBytesRead(reader)), &skipped);
    return true;
}

// 'w': {byte n, n bytes present}, then a window entry per present key.
bool ReadWindows(CPrefCursor* cursor, uint32_t location) {
    uint8_t bytes;
    const uint8_t* present;
    if (!cursor->Get8(&bytes) || !cursor->Take(bytes, &present))
        return false;
    for (uint32_t key = 0; key < bytes * 8u; ++key) {
        if (!MaskHas(present, key))
            continue;
        PrefWindow window;
        // Read even when no window has this key, because only its flags byte tells how long an
        // entry is.
        if (!IPrefReadWindowEntry(cursor, &window))
            return false;
        int32_t pref = IPrefWindowByKey(location, key);
        if (pref >= 0)
            IPrefLoadWindow(uint32_t(pref), window);
    }
    return true;
}

}  // namespace

void IPrefPut16(TArray<uint8_t>* block, uint16_t value) {
    block->Add(uint8_t(value));
    block->Add(uint8_t(value >> 8));
}

bool CPrefCursor::Take(uint32_t bytes, const uint8_t** data) {
    // Compares with what is left rather than adding to m_at, so a huge count can't overflow the
    // pointer.
    if (bytes > Left())
        return false;
    *data = m_at;
    m_at += bytes;
    return true;
}

bool CPrefCursor::Get8(uint32_t* value) {
    uint8_t byte;
    if (!Get8(&byte))
        return false;
    *value = byte;
    return true;
}

bool CPrefCursor::Get8(uint8_t* value) {
    const uint8_t* data;
    if (!Take(1, &data))
        return false;
    *value = data[0];
    return true;
}

bool CPrefCursor::Get16(uint32_t* value) {
    const uint8_t* data;
    // Takes both bytes at once, so a lone last byte is refused without being consumed.
    if (!Take(2, &data))
        return false;
    *value = uint32_t(data[0] | data[1] << 8);
    return true;
}

// Undoes WriteWindow. The record is filled in only after both axes have been read, so on false it
// is untouched.
bool IPrefReadWindowEntry(CPrefCursor* cursor, PrefWindow* window) {
    uint8_t flags;
    if (!cursor->Get8(&flags))
        return false;
    int32_t pos[2];
    int32_t extent[2];
    for (int axis = 0; axis < 2; ++axis) {
        bool isShort = flags & (axis ? PREF_ENTRY_SHORT_Y : PREF_ENTRY_SHORT_X);
        uint32_t p;
        uint32_t e;
        if (isShort ? !cursor->Get8(&p) || !cursor->Get8(&e) : !cursor->Get16(&p) || !cursor->Get16(&e))
            return false;
        // Positions are signed and need the narrowing cast to get their sign back: a short 0xF6 is
        // -10, not 246. Extents stay unsigned.
        pos[axis] = isShort ? int8_t(p) : int16_t(p);
        extent[axis] = int32_t(e);
    }
    window->flags = (flags & PREF_WINDOW_OPEN) | ((flags & 0x1E) << 1);
    float xPos = float(pos[0]), xExtent = float(extent[0]);
    float yPos = float(pos[1]), yExtent = float(extent[1]);
    if (window->flags & PREF_WINDOW_LEFT) {
        window->x1 = xPos;
        window->x2 = xPos + xExtent;
    } else if (window->flags & PREF_WINDOW_RIGHT) {
        window->x2 = xPos;
        window->x1 = xPos + xExtent;
    } else {
        window->x1 = xPos;
        window->x2 = xExtent - xPos;
    }
    if (window->flags & PREF_WINDOW_UPPER) {
        window->y2 = yPos;
        window->y1 = yPos + yExtent;
    } else if (window->flags & PREF_WINDOW_LOWER) {
        window->y1 = yPos;
        window->y2 = yPos + yExtent;
    } else {
        window->y2 = yPos;
        window->y1 = yExtent - yPos;
    }
    return true;
}

void PrefBuildBlock(uint32_t location, TArray<uint8_t>* block) {
    ASSERT_MSG(location == PREF_LOCATION_ACCT || location == PREF_LOCATION_CHAR,
               "location == PREF_LOCATION_ACCT || location == PREF_LOCATION_CHAR");
    // Everything is appended, so the block must come in empty for the version to be its first two
    // bytes.
    IPrefPut16(block, location == PREF_LOCATION_ACCT ? PREF_ACCT_VERSION : PREF_CHAR_VERSION);
    WriteFlags(block, location);
    if (location == PREF_LOCATION_ACCT)
        WriteKeys(block);
    WriteStrings(block, location);
    WriteValues(block, location);
    WriteWindows(block, location);
}

void PrefReadBlock(uint32_t location, uint32_t bytes, const uint8_t* data) {
    uint16_t current = location == PREF_LOCATION_ACCT ? PREF_ACCT_VERSION : PREF_CHAR_VERSION;
    if (bytes < 2) {
        LogMsg(1, "Pref: ignoring a block of %u bytes", bytes);
        return;
    }
    uint16_t version = uint16_t(data[0] | data[1] << 8);
    if (version > current) {
        LogMsg(1, "Pref: ignoring a block of version %u", version);
        return;
    }
    // Declared out here because data may point into it until the last record has been read.
    TArray<uint8_t> upgraded;
    if (version < current) {
        if (!IPrefUpgradeBlock(location, data, bytes, &upgraded)) {
            LogMsg(1, "Pref: ignoring a block of version %u that cannot be upgraded", version);
            return;
        }
        data = upgraded.Ptr();
        bytes = upgraded.Count();
    }

    CPrefCursor cursor(data + 2, bytes - 2);
    bool whole = true;
    // Records may come in any order and a kind may be absent. The first failure ends the loop,
    // since the start of the next record is then unknown.
    while (whole && cursor.Left()) {
        uint8_t tag;
        uint32_t length;
        const uint8_t* skipped;
        whole = cursor.Get8(&tag) && cursor.Get16(&length);
        if (!whole)
            break;
        switch (tag) {
        case TAG_FLAGS: whole = ReadFlags(&cursor, location); break;
        case TAG_KEYS: whole = ReadKeys(&cursor, location, true); break;
        case TAG_KEYS_SHORT: whole = ReadKeys(&cursor, location, false); break;
        case TAG_STRINGS: whole = ReadStrings(&cursor, location); break;
        case TAG_VALUES: whole = ReadValues(&cursor, location); break;
        case TAG_WINDOWS: whole = ReadWindows(&cursor, location); break;
        // Only an unknown tag is skipped by its length. The known readers go by their own counts
        // and masks, so each must consume exactly its body.
        default: whole = cursor.Take(length, &skipped); break;
        }
    }
    if (!whole)
        LogMsg(1, "Pref: a block ended in the middle of a record");
    if (location != PREF_LOCATION_ACCT)
        return;
    // Comes after the records so that the defaults win over what they loaded. `version` is still
    // the one the block arrived with, even after an upgrade: a block of version 7 resets window
    // 55.
    for (const PrefWindowReset& reset : PREF_WINDOW_RESETS) {
        if (reset.version == version)
            IPrefLoadWindow(reset.window, IPrefDefaultWindow(reset.window));
    }
}
