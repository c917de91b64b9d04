// What a player sees while content arrives: a progress fraction that only moves forward and
// moves smoothly, a phase, the bytes received, a rate and the files still to come, with a token
// that changes when any of them does. The loading screen, the connection status widget and the
// start-up windows read it through the front end.
#pragma once

#include <cstdint>

#include "engine/net/filecli/fc.h"

// A displayed fraction of 4096 is complete.
const uint32_t TRACK_FRACTION_WHOLE = 4096;

// Phases shown: connecting or idle, downloading, decompressing, loading, failed.
const uint32_t TRACK_PHASE_CONNECTING = 0;
const uint32_t TRACK_PHASE_DOWNLOADING = 2;
const uint32_t TRACK_PHASE_DECOMPRESSING = 3;
const uint32_t TRACK_PHASE_LOADING = 4;
const uint32_t TRACK_PHASE_FAILED = 5;

struct TrackAnswer {
    uint32_t token;
    uint32_t percent;
    uint32_t fraction;  // 0 to TRACK_FRACTION_WHOLE
    uint32_t phase;
    uint32_t bytes;     // received since tracking began
    uint32_t rate;      // bytes a second
    int32_t remaining;  // files still to come, -1 when not known
};

// Starts tracking from the file client's progress `start`; the content archive commits lazily
// (and at least every 5 seconds while queried) until TrackEnd. `hold` freezes the fraction until
// TrackClearHold.
void TrackBegin(bool hold, bool loadingScreen, const FcProgress& start);
void TrackEnd();
void TrackClearHold();
bool ITrackIsLoadingScreenActive();

// The bytes received since tracking began.
uint32_t TrackBytesSinceStart(const FcProgress& progress);

// The displayed fraction for the file client's `progress`.
uint32_t TrackSmooth(const FcProgress& progress);

// What to show for the file client's state `state` (FC_STATE_) and `progress`.
TrackAnswer TrackQuery(uint32_t state, const FcProgress& progress);

// --- For tests ---

// Replaces the millisecond clock (null: the executive's).
void TrackTestSetClock(uint32_t (*clock)());
