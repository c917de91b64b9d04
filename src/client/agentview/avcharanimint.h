// The animation record cache below the model: records made from a file name and the model's key
// lists at a given millisecond time, so the cache's rules can be driven without a model file.
#pragma once

#include <cstdint>

#include "base/rtl/array.h"
#include "client/agentview/avcharanim.h"

// Records keep at most this many runs of equal sequence keys; lookup entries hold a position + 1.
const uint32_t CHAR_ANIM_MAX_RUNS = 0xFFFE;

// CharAnimDataGet for the file `fileName` whose sequence keys (in sequence order) and action
// point keys are given, at time `nowMs`.
CharAnimData* ICharAnimDataGet(const wchar_t* fileName, const TArray<uint32_t>& seqKeys,
                               const TArray<uint32_t>& actionPointKeys, bool idle, uint32_t nowMs);
// CharAnimDataRelease at time `nowMs`.
void ICharAnimDataRelease(CharAnimData* data, uint32_t nowMs);
// The number of records the cache holds, in use or idle.
uint32_t ICharAnimCacheCount();
