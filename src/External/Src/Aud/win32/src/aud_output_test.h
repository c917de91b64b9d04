// What the output tests share: waiting for a channel to play.
#pragma once

#include <cstdint>

#include "External/Src/Aud/src/aud.h"

// Runs updates, 10 ms apart, until the channel's position has passed `frames`; at most five
// seconds, so that a mixer or feeder that never runs ends the test instead of hanging it.
bool AudTestPlaysPast(AudSystem* system, AudChannelHandle channel, uint32_t frames);
