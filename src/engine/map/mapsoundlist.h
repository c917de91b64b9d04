// The lists of the map's playing sounds, one per kind: entries are added to every frame, then the
// loudest four play, each at its share of the list's total volume, and the rest stop.
#pragma once

#include <cstdint>

#include "engine/map/mapsounds.h"

// The calls the lists play sounds through.
const MapSoundSystem& MapSoundListSystem();

// Adds `volume` to the entry of `key` when it was added to this frame, else makes it this frame's
// with `volume` (a new entry when the key has none). Nothing while the list is disabled.
void MapSoundListAdd(MapSoundList* list, int32_t key, const wchar_t* name, float volume);

// Starts, sets the volume of and stops the sounds of the list as this frame's entries ask.
void MapSoundListUpdate(MapSoundList* list, uint32_t soundType);

// Stores the flag; switching off stops every sound with a 500 ms fade and drops the entries.
void MapSoundListSetEnabled(MapSoundList* list, bool enabled);
