// The character summary record: the byte block of a character's summary that the character
// screens keep and send to the login server, written in version 6 and read in versions 3 to 6,
// and its unpacked form of 28 words that the screens fill and read.
#pragma once

#include <cstdint>

#include "base/rtl/array.h"

const uint32_t MISSION_SUMMARY_WORDS = 28;
const uint32_t MISSION_SUMMARY_VERSION = 6;
const uint32_t MISSION_SUMMARY_ITEMS_MAX = 5;

struct MissionCliCharSummary {
    uint32_t words[MISSION_SUMMARY_WORDS];
};

// Appends the version-6 block of `summary` to `block`.
void MissionCliCharSummaryEncode(const MissionCliCharSummary& summary, TArray<uint8_t>* block);

// Reads the block of `bytes` bytes at `block` (versions 3 to 6) into `*summary`: 1 for a valid
// block, else 0. `*converted` becomes 1 when a version-3 block was converted, else 0.
uint32_t MissionCliCharSummaryDecode(uint32_t bytes, const uint8_t* block, MissionCliCharSummary* summary,
                                     uint32_t* converted);
