// District populations: how many players are in the districts of each language of a map in a
// territory, as the login server reports them on request. Cached per (map, territory), asked again
// after 31 seconds and forgotten after about five minutes; the district choice controls read them.
#pragma once

#include <cstdint>

// Published with UiMsgDistrictCounts when a record's request is answered.
const uint32_t UI_MSG_DISTRICT_COUNTS_CHANGED = 0x1000016E;
struct UiMsgDistrictCounts {
    uint32_t map;
    int32_t territory;
};

// Languages with a count: 0 to 10.
const uint32_t DISTRICT_COUNT_LANGUAGES = 11;

// Answers of DistrictCountsFind.
const uint32_t DISTRICT_COUNTS_NONE = 0;
const uint32_t DISTRICT_COUNTS_CURRENT = 1;  // fresh, or waiting for its first answer
const uint32_t DISTRICT_COUNTS_STALE = 2;

// Creates the empty cache (there must be none) and starts hearing the login server's answers.
void DistrictCountsCreate();
// Stops hearing answers and frees the cache.
void DistrictCountsDestroy();
// Frees every record.
void DistrictCountsReset();

// Whether the counts of (`map`, `territory`) are known and fresh.
uint32_t DistrictCountsFind(uint32_t map, int32_t territory);

// The count of `language` (below DISTRICT_COUNT_LANGUAGES) of a record that exists; 0 until it is
// answered.
int32_t DistrictCountsGetRecord(uint32_t map, int32_t territory, uint32_t language);

// Asks the login server for the counts of (`map`, `territory`) unless a request is pending or the
// answer is younger than 31 seconds; signs in with the stored credentials first when the player is
// not signed in.
void DistrictCountsRequest(uint32_t map, int32_t territory);

// Frees the records answered more than five minutes ago and those never answered (a refused
// request leaves its record waiting until then).
void DistrictCountsTrim();

// Sends the district requests through `request` (null: the login server's) from now on.
typedef void (*DistrictCountsRequestFunc)(uint32_t gameType, uint32_t map, uint32_t territory);
void DistrictCountsTestSetRequest(DistrictCountsRequestFunc request);
// Signs in through `signIn` (null: the login server's sign-in when the player is not signed in)
// from now on.
void DistrictCountsTestSetSignIn(void (*signIn)());
