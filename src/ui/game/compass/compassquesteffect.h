// The quest flash: a short orange burst that draws the eye to a new quest location. It grows,
// turns and fades out within a second, then its frame destroys itself; it takes no mouse input.
// The compass lays it over its quest marker; the quest log and score windows make it the same way.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

// The flash's side in interface units, what its makers pass as its create parameter.
const float COMPASS_QUEST_EFFECT_SIZE = 65.0f;
// How long the flash lives, in seconds.
const float COMPASS_QUEST_EFFECT_SECONDS = 1.0f;

// The frame procedure of a flash; its create parameter points to the flash's size (a float).
uint32_t CompassQuestEffectProc(const FrameMsgHdr* hdr, void* data, void* result);
