// Inside the preferences: the information row of every preference, the store's state, and the
// readers and writers of the three places. For the preference module's own files only.
#pragma once

#include <cstdint>

#include "base/rtl/array.h"
#include "client/pref/pref.h"

// --- Information rows ---

// How a value is kept within its range.
enum PrefClamp : uint8_t {
    PREF_CLAMP_NONE,
    PREF_CLAMP_RANGE,           // outside min..max becomes min
    PREF_CLAMP_TEXT_LANGUAGE,   // a language the client has text for
    PREF_CLAMP_AUDIO_LANGUAGE,  // a language the client has dialogue for
};

// Defaults of the rows: 0 or 1, kept as it is when the defaults are applied again, or taken from
// the recommended graphics.
const int8_t PREF_DEFAULT_KEEP = -1;
const int8_t PREF_DEFAULT_RECOMMENDED = -2;

const uint32_t PREF_STRING_CASE_SENSITIVE = 0x1;
const uint32_t PREF_VALUE_RANGE_CHECK = 0x1;
const uint32_t PREF_WINDOW_OPEN_BY_DEFAULT = 0x1;

struct PrefEnumInfo {
    const wchar_t* name;
    uint32_t count;
    const int32_t* values;
    uint32_t key;
    uint32_t location;
};

struct PrefFlagInfo {
    const wchar_t* name;  // only local flags have one
    uint32_t key;
    uint32_t location;
    int8_t defaultValue;
};

struct PrefStringInfo {
    const wchar_t* name;
    uint32_t flags;
    uint32_t key;
    uint32_t location;
};

struct PrefValueInfo {
    const wchar_t* name;
    uint32_t flags;
    uint32_t key;
    uint32_t location;
    PrefClamp clamp;
    uint32_t min;
    uint32_t max;
    bool mapped;  // the interface's table maps the client value to the stored one
};

struct PrefWindowInfo {
    uint32_t key;
    uint32_t location;
    uint32_t flags;
};

const PrefEnumInfo& IPrefEnumInfo(uint32_t pref);
const PrefFlagInfo& IPrefFlagInfo(uint32_t pref);
const PrefStringInfo& IPrefStringInfo(uint32_t pref);
const PrefValueInfo& IPrefValueInfo(uint32_t pref);
const PrefWindowInfo& IPrefWindowInfo(uint32_t pref);

// The first row of a kind with storage key `key` in `location`; -1 when none.
int32_t IPrefFlagByKey(uint32_t location, uint32_t key);
int32_t IPrefValueByKey(uint32_t location, uint32_t key);
int32_t IPrefWindowByKey(uint32_t location, uint32_t key);

// --- The store (pref.cpp) ---

// The delay of a place's flush after a change `elapsed` milliseconds after its first unflushed
// one, when a flush is already due in `pending` milliseconds (-1: none is).
uint32_t IPrefFlushDelay(uint32_t elapsed, uint32_t volatility, uint32_t pending);

// Marks `location` dirty and arms its flush timer; `volatility` 1 for windows, 0 for the rest.
void IPrefMarkDirty(uint32_t location, uint32_t volatility);

// The setters' work without marking anything dirty, for defaults and the readers; flags, enums
// and windows announce a change as their setters do.
void IPrefLoadFlag(uint32_t pref, uint32_t value);
void IPrefLoadEnumIndex(uint32_t pref, uint32_t index);
void IPrefLoadString(uint32_t pref, const wchar_t* string, uint32_t chars);
void IPrefLoadWindow(uint32_t pref, const PrefWindow& window);
void IPrefLoadKeyMap(const uint32_t* map);

// Stores the client value `value` through the row's clamp; answers whether it changed.
bool IPrefStoreValue(uint32_t pref, uint32_t value);

// A default value: stored through the row's clamp, announced when it changed.
void IPrefDefaultValue(uint32_t pref, uint32_t value);

// The mapping table of value `pref` and its size; null when the row has no procedure.
const PrefMapping* IPrefMappingTable(uint32_t pref, uint32_t* size);

// Loads a value in the form the server stores it, mapped back to the client's.
void IPrefLoadStoredValue(uint32_t pref, uint32_t stored);

// The value in the form the server stores it.
uint32_t IPrefStoredValue(uint32_t pref);

// The stored index of an enumerated preference.
uint32_t IPrefEnumIndex(uint32_t pref);

// The default record of a window.
PrefWindow IPrefDefaultWindow(uint32_t pref);

// Every window to its default record, without messages.
void IPrefResetWindows();

// --- Defaults (prefdefaults.cpp) ---

void IPrefApplyAccountDefaults();
void IPrefApplyCharacterDefaults();
void IPrefApplyLocalDefaults();

// --- Storage (preflocal.cpp, prefblock.cpp, prefupgrade.cpp) ---

// Bits of a window entry's flags byte that mark a short x, respectively y, pair.
const uint8_t PREF_ENTRY_SHORT_X = 0x20;
const uint8_t PREF_ENTRY_SHORT_Y = 0x40;

// Reads a block from the server: every read checks what is left, so a damaged block ends the
// reading instead of running past its end.
class CPrefCursor {
public:
    CPrefCursor(const uint8_t* data, uint32_t bytes) : m_at(data), m_end(data + bytes) {}
    uint32_t Left() const { return uint32_t(m_end - m_at); }
    const uint8_t* Here() const { return m_at; }
    // Each answers false, reading nothing, when too few bytes are left.
    bool Take(uint32_t bytes, const uint8_t** data);
    bool Get8(uint8_t* value);
    bool Get8(uint32_t* value);
    bool Get16(uint32_t* value);

private:
    const uint8_t* m_at;
    const uint8_t* m_end;
};

// Appends a 16-bit little-endian word.
void IPrefPut16(TArray<uint8_t>* block, uint16_t value);

// Reads one window entry {flags byte, x pair, y pair} into a record; false when it is cut short.
bool IPrefReadWindowEntry(CPrefCursor* cursor, PrefWindow* window);

// Reads, respectively writes, the local preference file (archive file 3).
void IPrefReadLocal();
void PrefWriteLocal();

// The block of the account or character preferences, version first.
void PrefBuildBlock(uint32_t location, TArray<uint8_t>* block);

// Reads a block of `location`; a block of a later version or a damaged one is ignored, an
// earlier one upgraded first.
void PrefReadBlock(uint32_t location, uint32_t bytes, const uint8_t* data);

const uint16_t PREF_ACCT_VERSION = 8;
const uint16_t PREF_CHAR_VERSION = 5;

// The block of `location` raised from its version to the current one into `upgraded`; false when
// it cannot be (a version without a step, a record the step does not know, a damaged record).
bool IPrefUpgradeBlock(uint32_t location, const uint8_t* data, uint32_t bytes, TArray<uint8_t>* upgraded);
