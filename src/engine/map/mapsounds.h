// The map's sound emitters: points on the ground whose ambient sounds and music are heard within
// radii around them. Every frame the ambient sounds of the emitters in range play together, mixed
// by distance, and the music of at most one emitter plays, fading to the map's default music as
// the listener walks away. Each kind of sound plays at most four at once. Game thread only.
#pragma once

#include <cstdint>

#include "base/rtl/array.h"
#include "base/rtl/math.h"
#include "sound/sound.h"

struct MapSoundEmitter {
    const wchar_t* ambient;  // interned names, or null
    const wchar_t* music;
    float x, y;
    float innerSq, middleSq, outerSq;
};

struct MapSoundEntry {
    int32_t failed;  // starting failed; not retried while the entry lives
    uint32_t stamp;  // the list's counter when last added to
    int32_t key;     // the emitter's index, or -1 for the map's default sound
    const wchar_t* name;
    HSound sound;
    float volume;
};

struct MapSoundList {
    int32_t enabled;
    uint32_t counter;
    TArray<MapSoundEntry> entries{10};
};

struct MapSounds {
    MapSoundEmitter defaults;  // only the two names count
    TArray<MapSoundEmitter> emitters{9};
    MapSoundList ambient;
    MapSoundList music;
};

// The calls through which the lists play sounds; the sound system's own by default.
struct MapSoundSystem {
    HSound (*play)(const wchar_t* name, uint32_t type);
    void (*setVolume)(HSound sound, float volume);
    void (*stop)(HSound sound, uint32_t fadeMs);
    void (*close)(HSound sound);
};

// Replaces the calls (null restores the sound system's); answers the ones replaced.
const MapSoundSystem* MapSoundsSetSystem(const MapSoundSystem* system);

// No defaults, no emitters, both lists enabled and empty.
MapSounds* MapSoundsCreate();

// The emitters of a Sound chunk payload, their names indexing the dependency list `names`; null
// when the payload is of another signature or version, misses a record tag, names an index past
// the list or ends early. Emitters whose inner radius is 0 or whose radii are out of order are
// left out.
MapSounds* MapSoundsImport(uint32_t bytes, const void* data, const wchar_t* names);

// Releases the names, closes the sounds' handles and frees everything; null is allowed.
void MapSoundsDestroy(MapSounds* sounds);

// Mixes and plays the sounds heard at `listener` (x, y on the ground); once per frame.
void MapSoundsUpdate(MapSounds* sounds, const Vec3& listener);

// Switches the music list and the ambient list on or off; switching off stops their sounds.
void MapSoundsEnable(MapSounds* sounds, bool music, bool ambient);
