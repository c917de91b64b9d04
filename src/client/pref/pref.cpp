/*
 * Keeps the client's settings in memory, in one shared record, and sees that changes are saved. A
 * setter compares the new value with the kept one and, when it differs, stores it and marks the
 * setting's storage location dirty. That sets a timer, whose procedure sends all settings of the
 * location as one block to the account or character store, or writes the local ones. Loading and
 * applying defaults go through much the same storing helpers but schedule no flush. PrefInitialize
 * has to come first; account and character data are loaded over the defaults later, while mapping
 * procedures may be registered even before it.
 */
#include "client/pref/pref.h"

#include <cmath>

#include "base/os/win32/ossysinfo.h"
#include "base/rtl/array.h"
#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "base/rtl/math.h"
#include "base/rtl/mem.h"
#include "base/rtl/str.h"
#include "base/rtl/time.h"
#include "client/char/cli/chcliapi.h"
#include "client/pref/prefint.h"
#include "engine/event/event.h"
#include "engine/frame/frame.h"
#include "engine/lang/lang.h"
#include "engine/net/gamelib/gc.h"
#include "engine/net/gamelib/gcrequest.h"
#include "param/param.h"

namespace {

// The longest wait between a change and its flush, by volatility: windows move often.
const uint32_t s_delay[] = {3000, 30000};

// The window the character's data closes before it is read.
const uint32_t PREF_WINDOW_CLOSED_BY_CHARACTER = 93;

// Home territories whose law asks for the strictest chat filter.
const int32_t PREF_STRICT_TERRITORY_1 = 5;
const int32_t PREF_STRICT_TERRITORY_2 = 6;
const uint32_t PREF_FLAG_CHAT_FILTER_STRICT = 2;
const uint32_t PREF_FLAG_CHAT_FILTER_OFF = 3;

struct PrefState {
    bool initialized = false;
    // Holds indices into each preference's value table, not the values themselves; PrefGetEnum and
    // PrefSetEnum translate.
    uint32_t enums[PREF_ENUMS] = {};
    uint32_t flags[PREF_FLAGS] = {};
    wchar_t strings[PREF_STRINGS][PREF_STRING_CHARS] = {};
    uint32_t values[PREF_VALUES] = {};
    PrefWindow windows[PREF_WINDOWS] = {};
    uint32_t keyMap[KEYS] = {};
    // Stored forms of the mapped values that differ from their client values, by storage key.
    TArray<ArraySortedEntry> mapped;
    // One bit for each location, 1u << location. Both words are set in IPrefMarkDirty and cleared
    // together by a flush or by MakeClean.
    uint32_t dirtyFlags = 0;    // a flush is scheduled
    uint32_t changedFlags = 0;  // a change happened since the last flush
    // Time in milliseconds of the first change since the last flush. It means something only while
    // the location's bit in changedFlags is set.
    uint32_t firstChange[PREF_LOCATION_COUNT] = {};
    // The delay in milliseconds last given to the location's timer, or uint32_t(-1) when no flush
    // is scheduled, so that any computed wait is taken as the shorter one.
    uint32_t flushDelay[PREF_LOCATION_COUNT] = {};
};

PrefState s_prefs;

// Apart from the state, and without a constructor: the interface registers during static
// initialisation, whatever the order the files' initialisers run in.
PrefMappingProc s_mappingProcs[PREF_VALUES];

// Returns the flag as well as asserting it, so that callers can leave early with a neutral result
// where a failed assertion does not stop the program.
bool Initialized() {
    ASSERT_MSG(s_prefs.initialized, "s_initialized");
    return s_prefs.initialized;
}

void Announce(uint32_t msgId, uint32_t pref, uintptr_t value) {
    // The record lives on this stack frame, so a receiver must copy what it needs and not keep the
    // pointer.
    PrefChange change = {pref, value};
    FrameBroadcast(msgId, &change, 0);
}

uint32_t Clamp(const PrefValueInfo& info, uint32_t value) {
    switch (info.clamp) {
    case PREF_CLAMP_NONE: return value;
    // A value outside the range becomes the minimum, not the nearest bound: with a range of 1 to
    // 10, both 0 and 50 give 1.
    case PREF_CLAMP_RANGE: return value < info.min || value > info.max ? info.min : value;
    case PREF_CLAMP_TEXT_LANGUAGE: {
        const uint32_t LANGUAGE_NONE = 17;
        const uint32_t LANGUAGE_LAST = 10;
        // Values 0 to 10 and 17 are taken as given, and others, such as 12, are replaced by the
        // user's system language. If the text of the resulting language is not supported, the
        // answer is 0.
        uint32_t language = value == LANGUAGE_NONE || value <= LANGUAGE_LAST ? value : OsGetUserLanguage();
        return LangIsTextSupported(language) ? language : 0;
    }
    case PREF_CLAMP_AUDIO_LANGUAGE: {
        // A supported language is kept; otherwise the user's system language is tried, and then 0.
        if (LangIsAudioSupported(value))
            return value;
        uint32_t user = OsGetUserLanguage();
        return LangIsAudioSupported(user) ? user : 0;
    }
    default: ASSERT_NO_SWITCH_CASE(info.clamp);
    }
}

// The stored form of mapped value `pref`'s client value `clientValue`.
uint32_t StoredForm(uint32_t pref, uint32_t clientValue) {
    uint32_t size;
    const PrefMapping* table = IPrefMappingTable(pref, &size);
    if (!table)
        return clientValue;
    const PrefMapping* pair = table;
    // Searches by client value and takes the first match. A client value missing from the table is
    // asserted and then kept unchanged as its own stored form.
    while (pair != table + size && pair->clientValue != clientValue)
        ++pair;
    ASSERT_MSG(pair != table + size, "mappingPtr != mappingTerm");
    return pair != table + size ? pair->storedValue : clientValue;
}

// Keeps the stored form of a mapped value where it differs from the client value.
void NoteStoredForm(uint32_t pref, uint32_t clientValue) {
    const PrefValueInfo& info = IPrefValueInfo(pref);
    uint32_t stored = StoredForm(pref, clientValue);
    uint32_t index;
    ArraySortedEntry* entry = ArraySortedFind(s_prefs.mapped, info.key, &index);
    // Only differing forms are listed, so an entry left from an earlier value has to go when the
    // forms agree; otherwise IPrefStoredValue would still answer the old one.
    if (stored == clientValue) {
        if (entry)
            s_prefs.mapped.DeleteOrdered(index);
        return;
    }
    if (!entry) {
        // Makes room at the sorted place: the array grows by one at its end, then the tail moves
        // up. With three entries and index 1, the count becomes 4 and two entries move from 1 to
        // 2. The entry's address is taken only after the array has grown.
        s_prefs.mapped.Add(ArraySortedEntry{});
        s_prefs.mapped.Move(index + 1, index, s_prefs.mapped.Count() - index - 1);
        entry = &s_prefs.mapped[index];
    }
    *entry = {info.key, stored};
}

// Stores a window record; answers whether it changed, announcing the change.
bool StoreWindow(uint32_t pref, const PrefWindow& window) {
    ASSERT_MSG(pref < PREF_WINDOWS, "pref < PREF_WINDOWS");
    // Equality is judged on rounded coordinates, so a shift too small to change them is neither
    // stored nor announced.
    if (PrefWindowEqual(s_prefs.windows[pref], window))
        return false;
    s_prefs.windows[pref] = window;
    // The announcement carries the address of the kept record, not a copy, so its contents change
    // with the next store to this window.
    Announce(PREF_MSG_WINDOW_CHANGED, pref, reinterpret_cast<uintptr_t>(&s_prefs.windows[pref]));
    return true;
}

// Stores a flag unless its state (on or off) stays the same; answers whether it changed,
// announcing the change.
bool StoreFlag(uint32_t pref, uint32_t value) {
    ASSERT_MSG(pref < PREF_FLAGS, "pref < PREF_FLAGS");
    // Compares on and off only: with 1 stored, a new value of 5 counts as unchanged and the 1
    // stays.
    if (!s_prefs.flags[pref] == !value)
        return false;
    s_prefs.flags[pref] = value;
    Announce(PREF_MSG_FLAG_CHANGED, pref, value);
    return true;
}

bool StoreEnumIndex(uint32_t pref, uint32_t index) {
    ASSERT_MSG(pref < PREF_ENUMS, "pref < PREF_ENUMS");
    if (s_prefs.enums[pref] == index)
        return false;
    s_prefs.enums[pref] = index;
    Announce(PREF_MSG_ENUM_CHANGED, pref, index);
    return true;
}

bool StoreString(uint32_t pref, const wchar_t* string, size_t chars) {
    ASSERT_MSG(pref < PREF_STRINGS, "pref < PREF_STRINGS");
    ASSERT(string);
    wchar_t copy[PREF_STRING_CHARS];
    // The text is cut to the stored size before it is compared. Otherwise an overlong string would
    // differ from its own shortened copy each time and be marked as changed again.
    StrCopy(copy, string, chars + 1 < PREF_STRING_CHARS ? chars + 1 : PREF_STRING_CHARS);
    bool caseSensitive = IPrefStringInfo(pref).flags & PREF_STRING_CASE_SENSITIVE;
    wchar_t* stored = s_prefs.strings[pref];
    // Both comparisons give 0 for equal strings. Without the case-sensitive flag, a string that
    // differs only in case counts as unchanged and the old spelling stays.
    if (!(caseSensitive ? StrCmp(stored, copy) : StrCmpI(stored, copy)))
        return false;
    StrCopy(stored, copy, PREF_STRING_CHARS);
    return true;
}

// The flush of one place: the timer's procedure.
void FlushLocation(uint32_t location) {
    switch (location) {
    case PREF_LOCATION_ACCT:
    case PREF_LOCATION_CHAR: {
        TArray<uint8_t> block;
        PrefBuildBlock(location, &block);
        // The login server keeps no more than its record holds; the player's own settings
        // must not make a larger block a fatal error.
        if (location == PREF_LOCATION_ACCT && block.Count() > GC_AUTH_DATA_BYTES)
            LogMsg(1, "Prefs: the account block of %u bytes is too large to store", block.Count());
        else if (location == PREF_LOCATION_ACCT)
            GcStoreAuthData(block.Count(), block.Ptr());
        else
            CharCliSetPrefs(block.Count(), block.Ptr());
        break;
    }
    case PREF_LOCATION_LOCAL: PrefWriteLocal(); break;
    default: ASSERT_NO_SWITCH_CASE(location);
    }
    // The location becomes clean whichever branch ran, so an account block that was too large is
    // not tried again until another account setting changes.
    uint32_t bit = 1u << location;
    s_prefs.flushDelay[location] = uint32_t(-1);
    s_prefs.dirtyFlags &= ~bit;
    s_prefs.changedFlags &= ~bit;
    s_prefs.firstChange[location] = TimeGetMs();
}

void OnFlushTimer(const EventHdr*, const void* data) {
    EventTimerData timer;
    // Copied out because the data arrives as an untyped pointer; param holds the location given to
    // EventSetTimer.
    MemCopy(&timer, data, sizeof(timer));
    ASSERT_MSG(s_prefs.dirtyFlags != 0, "s_dirtyFlags != 0");
    if (s_prefs.dirtyFlags & (1u << timer.param))
        FlushLocation(timer.param);
}

// Forgets pending changes without saving them. It does not stop the timer, so a caller with a
// flush scheduled has to kill that first.
void MakeClean(uint32_t location) {
    uint32_t bit = 1u << location;
    s_prefs.dirtyFlags &= ~bit;
    s_prefs.changedFlags &= ~bit;
    s_prefs.flushDelay[location] = uint32_t(-1);
}

}  // namespace

// --- Shared with the storage ---

uint32_t IPrefFlushDelay(uint32_t elapsed, uint32_t volatility, uint32_t pending) {
    // The wait counts from the first unsaved change, and a delay already pending is never
    // lengthened. A window change alone gives 30000; a flag change 1000 ms later gives 3000 - 1000
    // = 2000, which is less than 30000, so the flush comes 3000 ms after the first change. Once
    // the time is used up, the wait is 0.
    uint32_t wait = elapsed < s_delay[volatility] ? s_delay[volatility] - elapsed : 0;
    return wait < pending ? wait : pending;
}

void IPrefMarkDirty(uint32_t location, uint32_t volatility) {
    ASSERT_MSG(location < PREF_LOCATION_COUNT, "location < PREF_LOCATION_COUNT");
    ASSERT_MSG(volatility < sizeof(s_delay) / sizeof(s_delay[0]), "volatility < arrsize(s_delay)");
    // While events are played back, changes stay in memory and no flush is scheduled.
    if (EventContextIsPlayback())
        return;
    uint32_t bit = 1u << location;
    uint32_t now = TimeGetMs();
    uint32_t elapsed = 0;
    if (!(s_prefs.changedFlags & bit)) {
        s_prefs.changedFlags |= bit;
        s_prefs.firstChange[location] = now;
    } else {
        // The unsigned difference stays right when the millisecond counter wraps around.
        elapsed = now - s_prefs.firstChange[location];
    }
    uint32_t delay = IPrefFlushDelay(elapsed, volatility, s_prefs.flushDelay[location]);
    // The old timer is removed first, so that a location has one timer at a time, set to the
    // newest delay. EventSetTimer takes seconds, hence the division.
    EventKillTimer(OnFlushTimer, location);
    EventSetTimer(float(delay) / 1000, OnFlushTimer, location);
    s_prefs.dirtyFlags |= bit;
    s_prefs.flushDelay[location] = delay;
}

void IPrefLoadFlag(uint32_t pref, uint32_t value) {
    // Read words are kept as they are, even where only their state is new.
    if (!StoreFlag(pref, value))
        s_prefs.flags[pref] = value;
}

void IPrefLoadEnumIndex(uint32_t pref, uint32_t index) {
    StoreEnumIndex(pref, index);
}

void IPrefLoadString(uint32_t pref, const wchar_t* string, uint32_t chars) {
    StoreString(pref, string, chars);
}

void IPrefLoadWindow(uint32_t pref, const PrefWindow& window) {
    StoreWindow(pref, window);
}

void IPrefLoadKeyMap(const uint32_t* map) {
    MemCopy(s_prefs.keyMap, map, sizeof(s_prefs.keyMap));
    // The frames work from the map given to them here, so a new map has no effect on input until
    // this call.
    FrameSetKeyRemap(KEYS, s_prefs.keyMap);
}

// Answers whether the kept value changed and leaves the announcement to the caller, as
// IPrefDefaultValue and PrefSetValue do in different ways.
bool IPrefStoreValue(uint32_t pref, uint32_t value) {
    const PrefValueInfo& info = IPrefValueInfo(pref);
    uint32_t kept = Clamp(info, value);
    // The stored form follows even an unchanged value: a default equal to the value the store
    // started with must still be sent in its stored form.
    if (info.mapped)
        NoteStoredForm(pref, kept);
    if (kept == s_prefs.values[pref])
        return false;
    s_prefs.values[pref] = kept;
    return true;
}

void IPrefDefaultValue(uint32_t pref, uint32_t value) {
    if (IPrefStoreValue(pref, value))
        Announce(PREF_MSG_VALUE_CHANGED, pref, s_prefs.values[pref]);
}

const PrefMapping* IPrefMappingTable(uint32_t pref, uint32_t* size) {
    *size = 0;
    // Null comes back both for an unmapped value and for a mapped one whose procedure is not
    // registered yet; callers then use the value unchanged.
    PrefMappingProc proc = IPrefValueInfo(pref).mapped ? s_mappingProcs[pref] : nullptr;
    if (!proc)
        return nullptr;
    const PrefMapping* table = nullptr;
    proc(&table, size);
    ASSERT_MSG(table, "mappingPtr");
    ASSERT_MSG(*size, "tableSize");
    return table && *size ? table : nullptr;
}

void IPrefLoadStoredValue(uint32_t pref, uint32_t stored) {
    uint32_t value = stored;
    uint32_t size;
    if (const PrefMapping* table = IPrefMappingTable(pref, &size)) {
        // The first row is the fallback for a stored value that the table does not list.
        value = table[0].clientValue;
        for (uint32_t i = 0; i < size; ++i) {
            if (table[i].storedValue == stored) {
                value = table[i].clientValue;
                break;
            }
        }
    }
    // This clamp serves the log message only; IPrefStoreValue gets the raw value and clamps it
    // itself.
    uint32_t kept = Clamp(IPrefValueInfo(pref), value);
    if (kept != value)
        LogMsg(1, "Pref: value %u read as %u, out of the range of preference %u", value, kept, pref);
    IPrefStoreValue(pref, value);
}

uint32_t IPrefStoredValue(uint32_t pref) {
    const PrefValueInfo& info = IPrefValueInfo(pref);
    uint32_t index;
    if (info.mapped) {
        // No entry in the list means that the stored form equals the client value, so the kept
        // value can be returned.
        if (const ArraySortedEntry* entry = ArraySortedFind(s_prefs.mapped, info.key, &index))
            return entry->value;
    }
    return s_prefs.values[pref];
}

uint32_t IPrefEnumIndex(uint32_t pref) {
    ASSERT_MSG(pref < PREF_ENUMS, "pref < PREF_ENUMS");
    return s_prefs.enums[pref];
}

PrefWindow IPrefDefaultWindow(uint32_t pref) {
    bool open = IPrefWindowInfo(pref).flags & PREF_WINDOW_OPEN_BY_DEFAULT;
    return {PREF_WINDOW_FORM | (open ? PREF_WINDOW_OPEN : 0), 0, 0, 0, 0};
}

// Writes the records directly, so no window change is announced and nothing is marked dirty.
void IPrefResetWindows() {
    for (uint32_t pref = 0; pref < PREF_WINDOWS; ++pref)
        s_prefs.windows[pref] = IPrefDefaultWindow(pref);
}

// --- The store ---

void PrefInitialize() {
    ASSERT(!s_prefs.initialized);
    uint32_t now = TimeGetMs();
    for (uint32_t location = 0; location < PREF_LOCATION_COUNT; ++location) {
        MakeClean(location);
        s_prefs.firstChange[location] = now;
    }
    // Set before the defaults are applied, so that preference calls made during the steps below
    // pass the Initialized check.
    s_prefs.initialized = true;
    IPrefResetWindows();
    IPrefApplyAccountDefaults();
    IPrefApplyCharacterDefaults();
    IPrefApplyLocalDefaults();
    // Local settings are read after the defaults so that they replace them. With the reset flag
    // given, the read is skipped and the defaults stand.
    if (!ParamGetFlag(PARAM_FLAG_PREFRESETLOCAL))
        IPrefReadLocal();
}

int32_t PrefGetEnum(uint32_t pref) {
    if (!Initialized())
        return 0;
    const PrefEnumInfo& info = IPrefEnumInfo(pref);
    ASSERT_MSG(info.count, "tableCount");
    return info.values[s_prefs.enums[pref]];
}

void PrefSetEnum(uint32_t pref, int32_t value) {
    if (!Initialized())
        return;
    const PrefEnumInfo& info = IPrefEnumInfo(pref);
    ASSERT_MSG(info.count, "tableCount");
    uint32_t index = 0;
    while (index < info.count && info.values[index] != value)
        ++index;
    // A value missing from the table selects entry 0. Only a changed index schedules a flush.
    if (StoreEnumIndex(pref, index == info.count ? 0 : index))
        IPrefMarkDirty(info.location, 0);
}

uint32_t PrefGetFlag(uint32_t pref) {
    if (!Initialized())
        return 0;
    ASSERT_MSG(pref < PREF_FLAGS, "pref < PREF_FLAGS");
    return pref < PREF_FLAGS ? s_prefs.flags[pref] : 0;
}

void PrefSetFlag(uint32_t pref, uint32_t value) {
    if (Initialized() && StoreFlag(pref, value))
        IPrefMarkDirty(IPrefFlagInfo(pref).location, 0);
}

const wchar_t* PrefGetString(uint32_t pref) {
    if (!Initialized())
        return nullptr;
    ASSERT_MSG(pref < PREF_STRINGS, "pref < PREF_STRINGS");
    return s_prefs.strings[pref];
}

void PrefSetString(uint32_t pref, const wchar_t* string) {
    if (!Initialized())
        return;
    ASSERT(string);
    if (StoreString(pref, string, StrLen(string)))
        IPrefMarkDirty(IPrefStringInfo(pref).location, 0);
}

uint32_t PrefGetValue(uint32_t pref) {
    if (!Initialized())
        return 0;
    ASSERT_MSG(pref < PREF_VALUES, "pref < PREF_VALUES");
    return s_prefs.values[pref];
}

void PrefSetValue(uint32_t pref, uint32_t value) {
    if (!Initialized())
        return;
    ASSERT_MSG(pref < PREF_VALUES, "pref < PREF_VALUES");
    const PrefValueInfo& info = IPrefValueInfo(pref);
    // Callers pass values inside the range; a range-checked value without a range accepts any.
    if (info.flags & PREF_VALUE_RANGE_CHECK) {
        // Clamped here only to report a bad value; IPrefStoreValue clamps again when it stores.
        uint32_t clamped = Clamp(info, value);
        if (clamped != value) {
            LogMsg(2, "Pref: Client value out of range (pref: %u, value: %u, clamped: %u)", pref, value, clamped);
            ASSERT_MSG(clamped == value, "clampedValue == clientValue");
        }
    }
    if (IPrefStoreValue(pref, value))
        IPrefMarkDirty(info.location, 0);
    // Sent even when the value is unchanged, unlike for flags and enums, and with the kept value,
    // which may differ from the one passed in.
    Announce(PREF_MSG_VALUE_CHANGED, pref, s_prefs.values[pref]);
}

// Needs no initialized store, because it writes only to the separate procedure table. Values
// loaded before the registration are taken without mapping.
void PrefSetMappingProc(uint32_t pref, PrefMappingProc proc) {
    ASSERT_MSG(pref < PREF_VALUES, "pref < PREF_VALUES");
    if (pref >= PREF_VALUES)
        return;
    ASSERT_MSG(IPrefValueInfo(pref).mapped, "info.getMappingProc");
    s_mappingProcs[pref] = proc;
}

void PrefGetWindow(uint32_t pref, PrefWindow* window) {
    if (!Initialized())
        return;
    ASSERT_MSG(pref < PREF_WINDOWS, "pref < PREF_WINDOWS");
    *window = s_prefs.windows[pref];
}

void PrefSetWindow(uint32_t pref, const PrefWindow& window) {
    if (Initialized() && StoreWindow(pref, window))
        IPrefMarkDirty(IPrefWindowInfo(pref).location, 1);
}

bool PrefGetWindowShown(uint32_t pref) {
    if (!Initialized())
        return false;
    ASSERT_MSG(pref < PREF_WINDOWS, "pref < PREF_WINDOWS");
    return s_prefs.windows[pref].flags & PREF_WINDOW_OPEN;
}

void PrefSetWindowShown(uint32_t pref, bool shown) {
    ASSERT_MSG(pref < PREF_WINDOWS, "pref < PREF_WINDOWS");
    // Works on a copy, because StoreWindow has to compare the new record with the kept one to
    // notice the change. Only the open bit is altered; the place stays.
    PrefWindow window = s_prefs.windows[pref];
    window.flags = shown ? window.flags | PREF_WINDOW_OPEN : window.flags & ~PREF_WINDOW_OPEN;
    if (StoreWindow(pref, window))
        IPrefMarkDirty(IPrefWindowInfo(pref).location, 1);
}

// Compares coordinates as rounded integers: 10.1 and 10.3 are equal, 10.3 and 10.8 are not. The
// flags must match exactly.
bool PrefWindowEqual(const PrefWindow& a, const PrefWindow& b) {
    return a.flags == b.flags && MathRoundToInt(a.x1) == MathRoundToInt(b.x1) &&
           MathRoundToInt(a.y2) == MathRoundToInt(b.y2) && MathRoundToInt(a.x2) == MathRoundToInt(b.x2) &&
           MathRoundToInt(a.y1) == MathRoundToInt(b.y1);
}

void PrefResetWindow(uint32_t pref) {
    PrefSetWindow(pref, IPrefDefaultWindow(pref));
}

bool PrefIsWindowDefault(uint32_t pref) {
    if (!Initialized())
        return false;
    ASSERT_MSG(pref < PREF_WINDOWS, "pref < PREF_WINDOWS");
    return PrefWindowEqual(s_prefs.windows[pref], IPrefDefaultWindow(pref));
}

// Turns a frame's place into a window record. The open bit comes from the kept record, as it is
// not taken from the position. Nothing is stored here; that takes a call to PrefSetWindow.
void PrefBuildWindow(uint32_t pref, const FramePosition& position, PrefWindow* window) {
    ASSERT(window);
    if (!Initialized())
        return;
    ASSERT_MSG(pref < PREF_WINDOWS, "pref < PREF_WINDOWS");
    uint32_t flags = s_prefs.windows[pref].flags & PREF_WINDOW_OPEN;
    if (position.flags & FRAME_ANCHOR_FORM)
        flags |= PREF_WINDOW_FORM;
    if (position.flags & FRAME_ANCHOR_LEFT)
        flags |= PREF_WINDOW_LEFT;
    if (position.flags & FRAME_ANCHOR_TOP)
        flags |= PREF_WINDOW_UPPER;
    if (position.flags & FRAME_ANCHOR_RIGHT)
        flags |= PREF_WINDOW_RIGHT;
    if (position.flags & FRAME_ANCHOR_BOTTOM)
        flags |= PREF_WINDOW_LOWER;
    *window = {flags, position.x1, position.y2, position.x2, position.y1};
}

// The reverse of PrefBuildWindow for the anchors and coordinates. The open bit has no counterpart
// in a position and is dropped.
void PrefWindowToPosition(const PrefWindow& window, FramePosition* position) {
    ASSERT(position);
    uint32_t flags = 0;
    if (window.flags & PREF_WINDOW_FORM)
        flags |= FRAME_ANCHOR_FORM;
    if (window.flags & PREF_WINDOW_LEFT)
        flags |= FRAME_ANCHOR_LEFT;
    if (window.flags & PREF_WINDOW_UPPER)
        flags |= FRAME_ANCHOR_TOP;
    if (window.flags & PREF_WINDOW_RIGHT)
        flags |= FRAME_ANCHOR_RIGHT;
    if (window.flags & PREF_WINDOW_LOWER)
        flags |= FRAME_ANCHOR_BOTTOM;
    *position = {flags, window.x1, window.y1, window.x2, window.y2};
}

const uint32_t* PrefGetKeyMap() {
    return Initialized() ? s_prefs.keyMap : nullptr;
}

void PrefSetKeyMap(uint32_t count, const uint32_t* map) {
    if (!Initialized())
        return;
    ASSERT_MSG(count == KEYS, "count == KEYS");
    // An identical map ends here, so it neither resets the frames' remapping nor schedules a
    // flush.
    if (!MemCmp(s_prefs.keyMap, map, sizeof(s_prefs.keyMap)))
        return;
    IPrefLoadKeyMap(map);
    IPrefMarkDirty(PREF_LOCATION_ACCT, 0);
}

uint32_t PrefGetChatFilterLevel() {
    if (!Initialized())
        return 0;
    int32_t territory = GcGetHomeTerritory();
    // The territory is tested before the flags, so in these two the player's own choice has no
    // effect on the level.
    if (territory == PREF_STRICT_TERRITORY_1 || territory == PREF_STRICT_TERRITORY_2)
        return 3;
    if (s_prefs.flags[PREF_FLAG_CHAT_FILTER_STRICT])
        return 2;
    if (s_prefs.flags[PREF_FLAG_CHAT_FILTER_OFF])
        return 0;
    return 1;
}

void PrefSetChatFilterLevel(uint32_t level) {
    // Levels are kept as two flags: 2 sets the strict one, 0 sets the off one, and 1 clears both.
    // Level 3 has no flag, as it comes from the territory alone.
    PrefSetFlag(PREF_FLAG_CHAT_FILTER_STRICT, level == 2);
    PrefSetFlag(PREF_FLAG_CHAT_FILTER_OFF, level == 0);
}

void PrefGetRecommendedGraphics(bool useCurrentDevice, PrefGraphics* graphics) {
    ASSERT(graphics);
    const uint32_t METRIC_CAPS = 19;
    const uint32_t METRIC_LEVEL_C = 20;
    const uint32_t METRIC_LEVEL_B = 21;
    const uint32_t METRIC_VIDEO_MEMORY = 25;
    const uint32_t CAPS_HIGH = 0x100;
    const uint32_t CAPS_SHADERS = 0x8000;
    const uint32_t CAPS_POST = 0x800000;
    uint32_t caps;
    uint32_t memory;
    // Without a current device these two levels stay at 1, so fullQuality, which needs c above 1,
    // is false in that case.
    int32_t c = 1;
    int32_t b = 1;
    if (useCurrentDevice) {
        caps = GrDeviceGetMetric(nullptr, METRIC_CAPS);
        memory = GrDeviceGetMetric(nullptr, METRIC_VIDEO_MEMORY);
        c = int32_t(GrDeviceGetMetric(nullptr, METRIC_LEVEL_C));
        b = int32_t(GrDeviceGetMetric(nullptr, METRIC_LEVEL_B));
    } else {
        GrDeviceEnumAdapter(0, 0, 0, nullptr, &caps, &memory);
    }
    // Rounds bytes to the nearest megabyte by adding half of one first. The sum is made in 64 bits
    // because a value close to 4 GB would wrap: 0xFFFFFFFF gives 4096 here, not 0.
    uint32_t mb = uint32_t((uint64_t(memory) + 0x80000) >> 20);
    bool high = caps & CAPS_HIGH;
    bool shaders = caps & CAPS_SHADERS;
    bool post = caps & CAPS_POST;
    // With 64 MB, all three capability bits and both levels at 1, the results are reflections 2,
    // terrain 3, shadow 2, postProcess true, fullQuality false and textureDetail 0. Exactly 32 MB
    // is enough for reflections, but terrain 3 and shadow 2 need more than that.
    graphics->reflections = !high || mb < 32 ? 0 : b > 1 ? 3 : b == 1 ? 2 : 1;
    graphics->terrain = mb > 15 && high && (c || b) ? (mb > 32 && shaders ? 3 : 2) : 1;
    graphics->shadow = mb > 32 && b > 0 ? 2 : 1;
    graphics->postProcess = shaders && mb >= 64 && post && c > 0;
    graphics->fullQuality = shaders && post && c > 1;
    // Runs the other way from the grades above: the number rises as memory falls, with 2 for up to
    // 8 MB and 1 for up to 16 MB.
    graphics->textureDetail = mb <= 8 ? 2 : mb <= 16 ? 1 : 0;
}

void PrefLoadAccountData(uint32_t bytes, const void* data) {
    ASSERT_MSG(bytes || !data, "bytes || !data");
    if (!Initialized())
        return;
    PrefReadBlock(PREF_LOCATION_ACCT, bytes, static_cast<const uint8_t*>(data));
    // Gives the frames the key map now in force, whatever the block held.
    FrameSetKeyRemap(KEYS, s_prefs.keyMap);
}

void PrefLoadCharacterData(uint32_t bytes, const void* data) {
    ASSERT_MSG(bytes || !data, "bytes || !data");
    if (!Initialized())
        return;
    // The window is closed before the block is read, so that a state held in the block can still
    // replace this one. Going through StoreWindow announces the closing but schedules no flush.
    PrefWindow window = s_prefs.windows[PREF_WINDOW_CLOSED_BY_CHARACTER];
    window.flags &= ~PREF_WINDOW_OPEN;
    StoreWindow(PREF_WINDOW_CLOSED_BY_CHARACTER, window);
    PrefReadBlock(PREF_LOCATION_CHAR, bytes, static_cast<const uint8_t*>(data));
}

void PrefResetServerPrefs() {
    if (!Initialized())
        return;
    // The timers are stopped before the locations are made clean, since a timer left running could
    // reach OnFlushTimer with no dirty location, which it asserts against. Unsent account and
    // character changes are dropped; a pending local flush keeps its timer.
    EventKillTimer(OnFlushTimer, PREF_LOCATION_ACCT);
    EventKillTimer(OnFlushTimer, PREF_LOCATION_CHAR);
    MakeClean(PREF_LOCATION_ACCT);
    MakeClean(PREF_LOCATION_CHAR);
    IPrefResetWindows();
    IPrefApplyAccountDefaults();
    IPrefApplyCharacterDefaults();
}

void PrefFlush() {
    // Writes pending local settings at once instead of waiting for the timer. Account and
    // character changes are not sent by this call.
    if (!Initialized() || EventContextIsPlayback() || !(s_prefs.dirtyFlags & (1u << PREF_LOCATION_LOCAL)))
        return;
    // The timer goes first, because the flush clears the dirty bit that its procedure expects.
    EventKillTimer(OnFlushTimer, PREF_LOCATION_LOCAL);
    FlushLocation(PREF_LOCATION_LOCAL);
}
