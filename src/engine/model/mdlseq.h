// Sequences of an instance found by animation key: the primary pose with its crossfade, blends,
// per-bone deformers and the fallback keys of skeletons that lack an animation.
#pragma once

#include <cstdint>

#include "engine/model/mdlinst.h"

// The index of the first sequence of `skel` whose key is not below `key` (unsigned), and the
// number of sequences from there whose key equals it.
void MdlSeqFind(const CMdlSkel* skel, uint32_t key, uint32_t* count, uint32_t* startIndex);

// Starts the first sequence of `key` (else of its fallback key, else the first sequence).
void MdlSeqStartByKey(CMdlInstance* instance, uint32_t key, uint32_t flags);
// Starts `seq` as the primary pose, crossfading from the old one, and passes its key on to the
// children that follow the instance's sequence.
void MdlSeqStartRecord(CMdlInstance* instance, const MdlSequence* seq, uint32_t flags);
// Plays `seq` on the bones its node reference `subIndex` names.
void MdlSeqDeformerStart(CMdlInstance* instance, const MdlSequence* seq, uint32_t subIndex, float weight,
                         uint32_t flags);

// Converts `count` values, each read as float seconds, into signed model time units in place.
void MdlSecondsToTime(uint32_t* values, uint32_t count);
// Seconds as model time units, truncated toward zero.
int32_t MdlTimeFromSeconds(float seconds);

// The skeleton that plays `seq` for `instance`: its own or a lineage ancestor; null when missing.
const CMdlSkel* MdlSeqSkeleton(const CMdlInstance* instance, const MdlSequence* seq);

// For tests: forgets the fallback table.
void MdlSeqTestClearFallback();
