// Services every agent view shares: choosing a model sequence of an animation key, the times of a
// sequence's events and its length, the sequence fallback table by which a character model that
// lacks a stance's sequence falls back to another key, model action points, angle wrapping and
// two warning logs.
#pragma once

#include <cstdarg>
#include <cstdint>

#include "base/rtl/math.h"
#include "engine/model/model.h"

const uint32_t SEQ_NONE = 0xFFFFFFFF;
const uint32_t SEQ_FALLBACKS = 2;

// A sequence of `key` in `model`: -1 when there is none; with `variant` > 0 the
// ((variant - 1) mod count)-th; with 0 a random one.
int32_t AvSeqPick(HModel model, uint32_t key, uint32_t variant);
// The time of the first event `eventId` of sequence `index`; +infinity for index -1 or no such event.
float AvSeqGetEventTime(HModel model, int32_t index, uint32_t eventId);
// The length of sequence `index` in seconds; 1 for index -1.
float AvSeqGetDuration(HModel model, int32_t index);
// Attempt 0: `key`; attempts 1 and 2: its first or second fallback key, SEQ_NONE when it has none.
uint32_t AvSeqFallback(uint32_t key, uint32_t attempt);
// The sequence key of `base` in the stance of letter index `letterIndex` (wraps).
uint32_t AvSeqStanceKey(uint32_t base, uint32_t letterIndex);
// The {stance key, generic fallback key} pairs the models fall back by.
const uint32_t (*AvSeqModelFallbacks(uint32_t* count))[2];
// Hands the models the fallback pairs; once per run, later calls do nothing.
void AvSeqInstallModelFallbacks();

// The first action point of `key`: 1 and the point, or 0 and (0, 0, 0).
uint32_t AvModelGetActionPoint(HModel model, uint32_t key, Vec3* point);
// 1 and the first `count` points of `key` when the model has that many, else 0.
uint32_t AvModelGetActionPoints(HModel model, uint32_t key, uint32_t count, Vec3* points);
// Frees the action-point scratch array.
void AvActionPointsFree();

// Brings `angle` toward -pi..pi by one turn at most.
void AvAngleWrap(float* angle);

// Logs the formatted text (at most 255 characters) at `severity`.
void AvWarn(int severity, const wchar_t* format, ...);
// Logs "<agent name>: <formatted text>" through the text system once the name is decoded.
void AvWarnAgent(int severity, const wchar_t* codedName, const wchar_t* format, ...);
