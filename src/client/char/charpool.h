// Value pools: a value that changes linearly with the agent clock between server updates, kept
// as the last value, its rate and the time of the last update and evaluated on demand. The
// character client keeps three per agent. All arithmetic is single precision, each step rounded.
#pragma once

#include <cstdint>

struct CharPool {
    float value;    // at `time`
    float max;
    float rate;     // change per second, negative while draining
    uint32_t time;  // agent clock, ms
};

// Value 1, maximum 1, rate 0, time 0.
void CharPoolInit(CharPool* pool);

// Advances the pool to `now` and returns its value: a draining pool stops at 0 (or at a value
// that was already at or below 0), a filling one at its maximum.
float CharPoolUpdate(CharPool* pool, uint32_t now);

// The value CharPoolUpdate would give at `now`, the pool unchanged.
float CharPoolGetValue(const CharPool* pool, uint32_t now);

// Sets the pool to `base` + `delta` at `now`, at most the maximum; with `clamp`, a result below
// 0 (or below `base` when that is at or below 0) stops there. Returns the value set.
float CharPoolAdd(CharPool* pool, uint32_t now, float base, float delta, bool clamp);

// Sets the value to `fraction` (at most 1) of the maximum at `now`.
void CharPoolSetFraction(CharPool* pool, uint32_t now, float fraction);

// Sets the value to `x`, at most the maximum, at `now`.
void CharPoolSetValue(CharPool* pool, uint32_t now, float x);

// Sets the maximum to `range` (not 0) after advancing the pool to `now`; with `adjust` the value
// moves by the change of the maximum (rising at most to the new maximum). False, the pool
// unchanged, when the maximum already is `range`.
bool CharPoolSetMax(CharPool* pool, uint32_t now, uint32_t range, bool adjust);

// Sets the rate after advancing the pool to `now`; false, the pool unchanged, when it already is.
bool CharPoolSetRate(CharPool* pool, uint32_t now, float rate);
