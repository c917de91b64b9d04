// Implements mapsoundlist.h.
#include "engine/map/mapsoundlist.h"

#include <algorithm>

#include "base/rtl/handle.h"

namespace {

const uint32_t MAP_SOUND_LIST_PLAYING = 4;
const uint32_t MAP_SOUND_STOP_MS = 1000;
const uint32_t MAP_SOUND_DISABLE_MS = 500;

HSound PlayThroughSoundSystem(const wchar_t* name, uint32_t type) {
    return SndPlay(name, type);
}

const MapSoundSystem SOUND_SYSTEM = {PlayThroughSoundSystem, SndSetVolume, SndStop, HandleCloseSafe};
// Never null: clearing the override puts the built-in table back, so callers need no check.
const MapSoundSystem* s_system = &SOUND_SYSTEM;

void StopEntry(const MapSoundEntry& entry, uint32_t fadeMs) {
    if (!entry.sound)
        return;
    // The fade has to be asked for before the close, while the handle can still be used.
    s_system->stop(entry.sound, fadeMs);
    s_system->close(entry.sound);
}

}  // namespace

const MapSoundSystem* MapSoundsSetSystem(const MapSoundSystem* system) {
    const MapSoundSystem* previous = s_system;
    s_system = system ? system : &SOUND_SYSTEM;
    // Returned so that a caller can put the former system back later.
    return previous;
}

const MapSoundSystem& MapSoundListSystem() {
    return *s_system;
}

void MapSoundListAdd(MapSoundList* list, int32_t key, const wchar_t* name, float volume) {
    if (!list->enabled)
        return;
    for (MapSoundEntry& entry : list->entries) {
        if (entry.key != key)
            continue;
        // The stamp tells whether the entry was already added to at this counter value. Two adds
        // of 0.3 and 0.4 then give 0.7; after the counter changes, the volume starts afresh. No
        // function here advances the counter.
        if (entry.stamp == list->counter) {
            entry.volume += volume;
        } else {
            entry.stamp = list->counter;
            entry.volume = volume;
        }
        return;
    }
    list->entries.Add({0, list->counter, key, name, nullptr, volume});
}

void MapSoundListUpdate(MapSoundList* list, uint32_t soundType) {
    if (!list->enabled || !list->entries.Count())
        return;
    TArray<MapSoundEntry>& entries = list->entries;
    std::sort(entries.begin(), entries.end(), [](const MapSoundEntry& a, const MapSoundEntry& b) {
        return a.stamp != b.stamp ? a.stamp < b.stamp : a.volume > b.volume;
    });
    float sum = 0.0f;
    for (uint32_t i = 0; i < entries.Count();) {
        MapSoundEntry& entry = entries[i];
        if (entry.stamp != list->counter || i >= MAP_SOUND_LIST_PLAYING) {
            StopEntry(entry, MAP_SOUND_STOP_MS);
            entries.DeleteUnordered(i);
            continue;
        }
        sum += entry.volume;
        if (!entry.sound && !entry.failed) {
            entry.sound = s_system->play(entry.name, soundType);
            // Remembers a failed start, so that it is not tried again on each update.
            entry.failed = !entry.sound;
        }
        ++i;
    }
    // Volumes are scaled down but never up: 1.5 and 0.5 become 0.75 and 0.25, while a sum below 1
    // leaves them as they are.
    const float divisor = std::max(sum, 1.0f);
    for (const MapSoundEntry& entry : entries) {
        if (entry.sound)
            s_system->setVolume(entry.sound, entry.volume / divisor);
    }
}

void MapSoundListSetEnabled(MapSoundList* list, bool enabled) {
    list->enabled = enabled;
    if (enabled)
        return;
    // The sounds are stopped before the entries go, as the entries hold the handles needed for it.
    for (const MapSoundEntry& entry : list->entries)
        StopEntry(entry, MAP_SOUND_DISABLE_MS);
    list->entries.SetCount(0);
}
