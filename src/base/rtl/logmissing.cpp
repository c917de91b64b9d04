#include "base/rtl/logmissing.h"

#include "base/os/win32/oscritsect.h"
#include "base/os/win32/ossys.h"
#include "base/rtl/assertion.h"
#include "base/rtl/lock.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "base/rtl/str.h"

namespace {

// Longer names are told apart by their first characters only.
const uint32_t MISSING_KEY_CHARS = 64;

const char* const MISSING_KIND_NAMES[LOG_MISSING_KINDS] = {"text", "form", "archive file"};

struct MissingItem {
    uint32_t kind;
    wchar_t name[MISSING_KEY_CHARS];
};

// Slots of the lookup by hash: a power of two, never more than half full, so a probe is short and
// a screen that asks for a missing text every frame pays a few compares, not a walk of the table.
const uint32_t MISSING_SLOTS = 2 * LOG_MISSING_MAX;
static_assert((MISSING_SLOTS & (MISSING_SLOTS - 1)) == 0, "the probe masks by the slot count");

struct MissingState {
    MissingState() { OsCritSectInit(&lock); }
    OsCritSect lock;
    MissingItem items[LOG_MISSING_MAX];
    // Index + 1 of the item that hashed here, 0 for an empty slot.
    uint16_t slots[MISSING_SLOTS] = {};
    uint32_t count = 0;
    bool overflowed = false;
};

MissingState& Missing() {
    static MissingState s_state;
    return s_state;
}

uint32_t MissingHash(LogMissingKind kind, const wchar_t* name) {
    return StrHash(name, MISSING_KEY_CHARS - 1) * 31 + kind;
}

// Under the lock: the slot that holds the item, or the empty slot where it would go.
uint16_t& FindMissingSlot(MissingState& state, LogMissingKind kind, const wchar_t* name) {
    for (uint32_t slot = MissingHash(kind, name);; ++slot) {
        uint16_t& entry = state.slots[slot & (MISSING_SLOTS - 1)];
        if (!entry)
            return entry;
        const MissingItem& item = state.items[entry - 1];
        if (item.kind == kind && !StrCmp(item.name, name, MISSING_KEY_CHARS - 1))
            return entry;
    }
}

void EmitMissing(const char* line) {
    LogMsg(2, "%s", line);
    char terminated[LOG_MESSAGE_CHARS + 1];
    int length = StrPrintfA(terminated, sizeof(terminated), "%s\n", line);
    OsWriteStandardError(terminated, size_t(length));
}

void ReportMissing(LogMissingKind kind, const wchar_t* name, const char* caller) {
    ASSERT(kind < LOG_MISSING_KINDS);
    MissingState& state = Missing();
    CScopedLock lock(&state.lock);
    uint16_t& slot = FindMissingSlot(state, kind, name);
    if (slot)
        return;
    if (state.count == LOG_MISSING_MAX) {
        if (!state.overflowed)
            EmitMissing("Missing content: further items go unreported");
        state.overflowed = true;
        return;
    }
    MissingItem& item = state.items[state.count++];
    slot = uint16_t(state.count);
    item.kind = kind;
    StrCopy(item.name, name, MISSING_KEY_CHARS);
    char line[LOG_MESSAGE_CHARS];
    StrPrintfA(line, sizeof(line), "Missing content: %s %S, asked for by %s", MISSING_KIND_NAMES[kind], name,
               caller ? caller : "?");
    EmitMissing(line);
}

}  // namespace

void LogMissingId(LogMissingKind kind, uint32_t id, const char* caller) {
    wchar_t name[16];
    StrPrintf(name, 16, L"%u", unsigned(id));
    ReportMissing(kind, name, caller);
}

void LogMissingName(LogMissingKind kind, const wchar_t* name, const char* caller) {
    ReportMissing(kind, name ? name : L"", caller);
}

void LogMissingTestReset() {
    MissingState& state = Missing();
    CScopedLock lock(&state.lock);
    state.count = 0;
    state.overflowed = false;
    MemZero(state.slots, sizeof(state.slots));
}
