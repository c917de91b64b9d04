// The local preference file of prefint.h: section "Prefs" of a profile file kept as archive file 3,
// one key per local preference, named by its row.
#include "base/rtl/file.h"
#include "base/rtl/log.h"
#include "base/rtl/profile.h"
#include "client/pref/prefint.h"

namespace {

// Loads the local preferences from a profile file and saves them to it. Both directions go over
// flags, enumerations, values and strings in turn, using each row's name as the key, so renaming a
// row loses what was saved under the old name. Reading goes through the loading calls that mark
// nothing dirty, so it doesn't cause a write of its own. Windows and the key map are not part of
// this file.
const uint32_t PREF_LOCAL_FILE_ID = 3;
const wchar_t PREF_SECTION[] = L"Prefs";

// Builds the name on construction, so reader and writer are bound to the same archive file.
struct LocalFileName {
    wchar_t name[FILE_ID_NAME_CHARS];
    LocalFileName() { FileMakeIdName(PREF_LOCAL_FILE_ID, name); }
};

}  // namespace

void IPrefReadLocal() {
    LocalFileName file;
    HProfile profile = ProfileCreate();
    // Without a file the preferences stay as they are, which is why the defaults must be applied
    // beforehand.
    if (!ProfileAddFile(profile, file.name)) {
        HandleClose(profile);
        return;
    }
    for (uint32_t pref = 0; pref < PREF_FLAGS; ++pref) {
        const PrefFlagInfo& info = IPrefFlagInfo(pref);
        // The current setting is passed as the fallback, so a key missing from the file changes
        // nothing.
        if (info.location == PREF_LOCATION_LOCAL)
            IPrefLoadFlag(pref, ProfileGetUnsigned(profile, PREF_SECTION, info.name, PrefGetFlag(pref), 0));
    }
    for (uint32_t pref = 0; pref < PREF_ENUMS; ++pref) {
        const PrefEnumInfo& info = IPrefEnumInfo(pref);
        // Enumerations are saved by index, not by value, so reordering a row's allowed values
        // changes what an existing file means. There is no check of the place: every enumeration
        // is kept here.
        uint32_t current = IPrefEnumIndex(pref);
        uint32_t index = ProfileGetUnsigned(profile, PREF_SECTION, info.name, current, 0);
        // The file is outside input: an index past the allowed values keeps the default.
        if (index >= info.count) {
            LogMsg(1, "Pref: ignoring index %u of %S in the preferences file", index, info.name);
            index = current;
        }
        IPrefLoadEnumIndex(pref, index);
    }
    for (uint32_t pref = 0; pref < PREF_VALUES; ++pref) {
        const PrefValueInfo& info = IPrefValueInfo(pref);
        if (info.location == PREF_LOCATION_LOCAL)
            IPrefLoadStoredValue(pref, ProfileGetUnsigned(profile, PREF_SECTION, info.name, PrefGetValue(pref), 0));
    }
    for (uint32_t pref = 0; pref < PREF_STRINGS; ++pref) {
        const PrefStringInfo& info = IPrefStringInfo(pref);
        if (info.location != PREF_LOCATION_LOCAL)
            continue;
        const wchar_t* text = ProfileGetString(profile, PREF_SECTION, info.name, PrefGetString(pref), 0);
        // The limit leaves room for the terminator.
        IPrefLoadString(pref, text, PREF_STRING_CHARS - 1);
    }
    HandleClose(profile);
}

void PrefWriteLocal() {
    LocalFileName file;
    // Starts from an empty profile and sets every local preference, including those still at their
    // defaults.
    HProfile profile = ProfileCreate();
    for (uint32_t pref = 0; pref < PREF_FLAGS; ++pref) {
        const PrefFlagInfo& info = IPrefFlagInfo(pref);
        if (info.location == PREF_LOCATION_LOCAL)
            ProfileSetUnsigned(profile, PREF_SECTION, info.name, PrefGetFlag(pref) ? 1 : 0, 0);
    }
    for (uint32_t pref = 0; pref < PREF_ENUMS; ++pref)
        ProfileSetUnsigned(profile, PREF_SECTION, IPrefEnumInfo(pref).name, IPrefEnumIndex(pref), 0);
    for (uint32_t pref = 0; pref < PREF_VALUES; ++pref) {
        const PrefValueInfo& info = IPrefValueInfo(pref);
        if (info.location == PREF_LOCATION_LOCAL)
            ProfileSetUnsigned(profile, PREF_SECTION, info.name, PrefGetValue(pref), 0);
    }
    for (uint32_t pref = 0; pref < PREF_STRINGS; ++pref) {
        const PrefStringInfo& info = IPrefStringInfo(pref);
        if (info.location == PREF_LOCATION_LOCAL)
            ProfileSetString(profile, PREF_SECTION, info.name, PrefGetString(pref), 0);
    }
    // A failed save is only logged; the caller isn't told, and the preferences in memory are
    // unaffected.
    if (!ProfileSave(profile, file.name))
        LogMsg(2, "Failed to write preferences file to archive.");
    HandleClose(profile);
}
