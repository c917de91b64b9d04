// The mission's progress bars: up to 32 bars by id that the game server adds, changes and removes,
// each advanced every frame at the rate the server gave; the mission progress panel reads them.
#pragma once

#include <cstdint>

const uint32_t MISSION_PROGRESS_BARS = 32;

// A bar as the interface reads it; the captions stay valid until the bar changes.
struct MissionCliProgress {
    uint32_t id;
    const wchar_t* caption1;  // null when none
    const wchar_t* caption2;
    int32_t value;
    float rate;
    float level;  // 0.0 to 1.0
    uint32_t word1;
    uint32_t word2;
};

// Fills `*copy` with bar `id` and answers 1; zero-fills it and answers 0 for a missing bar.
uint32_t MissionCliProgressGet(uint32_t id, MissionCliProgress* copy);
// Moves every bar's level on by `frameTime` times its rate, within 0.0 to 1.0.
void MissionCliProgressAdvance(float frameTime);

// Receive entries of messages 0x19F to 0x1A2 (missionmsg.cpp).
int MissionCliOnProgressAdd(const void* record, void* param);
int MissionCliOnProgressRemove(const void* record, void* param);
int MissionCliOnProgressValues(const void* record, void* param);
int MissionCliOnProgressCaptions(const void* record, void* param);
