// The weight lists the environment update fills for the cloud layer and the sky: per environment
// shown (an index into the placed environments, or -1 for the global one) the weight it has at the
// focus. At most two settings are shown; they are drawn again only when the list names others.
#pragma once

#include <cstdint>

#include "base/rtl/array.h"

const uint32_t ENV_WEIGHT_MAX_SHOWN = 2;

struct EnvWeight {
    int32_t key;
    float weight;
};

struct EnvWeightList {
    TArray<EnvWeight> entries{32};
};

// Adds `weight` to the entry of `key`, appending one when there is none.
void EnvWeightListAdd(EnvWeightList* list, int32_t key, float weight);

// Multiplies every weight by `factor`.
void EnvWeightListScale(EnvWeightList* list, float factor);

// Sorts by weight, largest first; with more than two entries keeps two, scaled to sum 1.
void EnvWeightListSelect(EnvWeightList* list);

// Whether `list` names the keys of `shown`, in the same order. The keys are compared as a list:
// folding them into one word would let the global key -1, whose bits are all set, hide any key
// before it.
bool EnvWeightListSameKeys(const EnvWeightList& list, const TArray<int32_t>& shown);

// Makes `shown` the keys of `list`.
void EnvWeightListKeepKeys(const EnvWeightList& list, TArray<int32_t>* shown);
