// Implements envweights.h.
#include "engine/map/envweights.h"

#include <algorithm>

// Gathers weights by key and reduces them to the few settings shown. Adding merges equal keys, so
// a key stands in the list once; selecting then sorts and cuts the list, after which its keys can
// be compared with the shown ones and kept as the new ones.
void EnvWeightListAdd(EnvWeightList* list, int32_t key, float weight) {
    for (EnvWeight& entry : list->entries) {
        if (entry.key == key) {
            entry.weight += weight;
            return;
        }
    }
    list->entries.Add({key, weight});
}

void EnvWeightListScale(EnvWeightList* list, float factor) {
    for (EnvWeight& entry : list->entries)
        entry.weight *= factor;
}

void EnvWeightListSelect(EnvWeightList* list) {
    // The stable sort leaves equal weights in the order they were added, so a tie cannot swap the
    // keys between updates and look like a change to EnvWeightListSameKeys.
    std::stable_sort(list->entries.begin(), list->entries.end(),
                     [](const EnvWeight& a, const EnvWeight& b) { return a.weight > b.weight; });
    if (list->entries.Count() <= ENV_WEIGHT_MAX_SHOWN)
        return;
    list->entries.SetCount(ENV_WEIGHT_MAX_SHOWN);
    // Weights 0.5, 0.3 and 0.2 become 0.5 / 0.8 = 0.625 and 0.375. A sum of zero is left unscaled
    // to avoid dividing by it.
    const float sum = list->entries[0].weight + list->entries[1].weight;
    if (sum > 0)
        EnvWeightListScale(list, 1.0f / sum);
}

bool EnvWeightListSameKeys(const EnvWeightList& list, const TArray<int32_t>& shown) {
    if (list.entries.Count() != shown.Count())
        return false;
    for (uint32_t i = 0; i < shown.Count(); ++i)
        if (list.entries[i].key != shown[i])
            return false;
    return true;
}

void EnvWeightListKeepKeys(const EnvWeightList& list, TArray<int32_t>* shown) {
    shown->SetCount(0);
    for (const EnvWeight& entry : list.entries)
        shown->Add(entry.key);
}
