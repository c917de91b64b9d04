// The observer rotation of obrotation.h.
#include "ui/game/observe/obrotation.h"

#include <algorithm>
#include <utility>

#include "base/rtl/random.h"

namespace {

// Keeps each offered key in one of two lists: pending until it is first chosen, history from then
// on. ObRotationUpdate brings both lists in line with the offer, ObRotationSetExcluded replaces
// just the keys to skip, and ObRotationNext takes from pending before it replays the history
// backwards. Skipped keys stay in their list, so they can be chosen again once they are no longer
// excluded.
const uint32_t KEY_CHUNK = 64;

struct ObRotation {
    TArray<uint32_t> pending{KEY_CHUNK};   // not yet chosen in this rotation, shuffled
    uint32_t last = 0;                     // chosen last
    TArray<uint32_t> excluded{KEY_CHUNK};  // sorted ascending
    TArray<uint32_t> history{KEY_CHUNK};   // chosen, in choice order
    uint32_t cursor = 0;                   // where the replay of history stands
};

ObRotation s_rotation;

bool IsSorted(TArray<uint32_t>& sorted, uint32_t key) {
    uint32_t index = 0;
    return ArraySortedFind4(sorted, key, &index) != nullptr;
}

bool Contains(const TArray<uint32_t>& keys, uint32_t key) {
    return std::find(keys.begin(), keys.end(), key) != keys.end();
}

void Shuffle(TArray<uint32_t>& keys) {
    const uint32_t count = keys.Count();
    // An empty list never enters the loop, so the remainder is never taken by zero.
    for (uint32_t i = 0; i < count; ++i)
        std::swap(keys[count - 1 - i], keys[RandomGet() % count]);
}

}  // namespace

void ObRotationUpdate(const TArray<uint32_t>& offered) {
    TArray<uint32_t> sorted = offered;
    std::sort(sorted.begin(), sorted.end());
    TArray<uint32_t>& pending = s_rotation.pending;
    // Runs from the end down, so a deletion moves only keys that were already checked.
    for (uint32_t i = pending.Count(); i-- > 0;) {
        if (!IsSorted(sorted, pending[i]))
            pending.DeleteUnordered(i);
    }
    TArray<uint32_t>& history = s_rotation.history;
    for (uint32_t i = history.Count(); i-- > 0;) {
        if (IsSorted(sorted, history[i]))
            continue;
        history.DeleteOrdered(i);
        // Keeps the cursor on the same entry: at 2, deleting index 0 makes it 1. The cursor can
        // end up equal to the count, but never above it.
        if (i < s_rotation.cursor)
            --s_rotation.cursor;
    }
    for (uint32_t key : offered) {
        if (!Contains(pending, key) && !Contains(history, key))
            pending.Add(key);
    }
    Shuffle(pending);
}

void ObRotationSetExcluded(const TArray<uint32_t>& excluded) {
    s_rotation.excluded = excluded;
    std::sort(s_rotation.excluded.begin(), s_rotation.excluded.end());
}

uint32_t ObRotationNext() {
    ObRotation& r = s_rotation;
    for (uint32_t i = 0; i < r.pending.Count(); ++i) {
        const uint32_t key = r.pending[i];
        if (IsSorted(r.excluded, key))
            continue;
        r.pending.DeleteUnordered(i);
        r.history.Add(key);
        r.last = key;
        return key;
    }
    if (!r.history.Count())
        return 0;
    // Replay what was chosen, from the cursor down; once at the start, the history is shuffled
    // and replayed once more from its end.
    bool reshuffle = r.history.Count() > 1 && r.cursor < r.history.Count() - 1;
    for (;;) {
        // Steps before reading, so a cursor equal to the count becomes a valid index.
        if (r.cursor > 0) {
            --r.cursor;
        } else if (reshuffle) {
            r.cursor = r.history.Count() - 1;
            reshuffle = false;
            Shuffle(r.history);
        }
        const uint32_t candidate = r.history[r.cursor];
        if (candidate && candidate != r.last && !IsSorted(r.excluded, candidate)) {
            r.last = candidate;
            return candidate;
        }
        // The reshuffle happens at most once a call, so the search always comes down to index 0
        // and ends here.
        if (!reshuffle && r.cursor == 0)
            return 0;
    }
}
