// What the message-of-the-day window of the login screen lists: the sections of the server's
// profile that suit the player's territory and text language, the seasonal notices whose time has
// come, and the two weekly notices. The window builds its entries from these rules.
#pragma once

#include <cstdint>

#include "base/rtl/array.h"
#include "base/rtl/profile.h"
#include "engine/frame/frame.h"

// The text id that means "use the entry's strings".
const uint32_t ACT_MOTD_NO_TEXT = 100298;

struct MotdEntry {
    const wchar_t* header;  // when headerId is ACT_MOTD_NO_TEXT; owned by the profile
    const wchar_t* text;
    uint32_t headerId;
    uint32_t textId;
    bool expanded;
};

// ORs the bit of every flag token of `text` into `*flags` (cleared first). Tokens are separated by
// blanks or tabs, double quotes group, and a token matches a known name that it starts with,
// ignoring case. False, logged, at an unknown token.
bool ActMotdParseFlags(const wchar_t* text, uint32_t* flags);

// The bits the player's territory and text language give; territories outside the known ones
// (and none, -1) count as territory 0, and languages without a bit of their own give none.
uint32_t ActMotdMask(int32_t territory, uint32_t language);

// Whether a section shows for `mask`: every "exact" bit present and, when there are "partial"
// bits, at least one of them.
bool ActMotdShows(uint32_t exact, uint32_t partial, uint32_t mask);

// Appends an entry for every section of `profile` (null: none) that shows for `mask`, in the
// profile's order, skipping the chat filter's section and sections with unknown tokens.
void ActMotdCollectProfile(HProfile profile, uint32_t mask, TArray<MotdEntry>* entries);

// --- Seasonal and weekly notices ---

const uint32_t ACT_MOTD_SEASONS = 14;

// Start and end of seasonal row `row` in calendar year `year`, in seconds since 1970-01-01 UTC.
void ActMotdSeasonBounds(uint32_t row, int32_t year, int64_t* start, int64_t* end);
// Appends the seasonal notices whose time strictly contains `now` (seconds since 1970, UTC).
void ActMotdCollectSeasons(int64_t now, TArray<MotdEntry>* entries);
// Appends the notices of weekly values `valueA` and `valueB`, when they have one.
void ActMotdCollectWeekly(uint32_t valueA, uint32_t valueB, TArray<MotdEntry>* entries);

// Seconds since 1970-01-01 UTC of a civil date and hour, and the calendar year of such a time.
int64_t ActMotdUnixTime(int32_t year, uint32_t month, uint32_t day, uint32_t hour);
int32_t ActMotdYearOf(int64_t unixTime);

// --- The window ---

// The message-of-the-day window "Motd", child 4 of the login screen: invisible until a rebuild
// finds an entry; rebuilt when the login server reports the territory or a new profile and when
// the text language changes.
uint32_t ActMotdProc(const FrameMsgHdr* hdr, void* data, void* result);
// For tests: the time the seasonal notices are compared with (seconds since 1970, UTC; null: now).
void ActMotdTestSetClock(int64_t (*now)());

// One entry of the window's list: its header, and its text shown while expanded. Create
// parameter: the MotdEntry (its strings are copied).
uint32_t ActMotdEntryProc(const FrameMsgHdr* hdr, void* data, void* result);
const uint32_t ACT_MOTD_ENTRY_CHILD_EXPAND = 0;
const uint32_t ACT_MOTD_ENTRY_CHILD_HEADER = 1;
const uint32_t ACT_MOTD_ENTRY_CHILD_BODY = 2;
