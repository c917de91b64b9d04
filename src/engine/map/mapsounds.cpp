// Implements mapsounds.h: the Sound chunk reader and the per-frame mix.
#include "engine/map/mapsounds.h"

#include <cstring>
#include <cwchar>

#include "base/rtl/mem.h"
#include "engine/map/mapsoundlist.h"
#include "engine/map/mapsoundname.h"
#include "engine/map/services/mschunk.h"

namespace {

// Reads a Sound chunk into default names and emitters, then turns a listener position into entries
// of two sound lists once per frame. Import moves a bounds-checked cursor through the defaults,
// the emitters and the end tag, and destroys the half-built object when a step fails. Update
// raises the lists' counters, adds the ambient sounds in range and one choice of music with their
// volumes, and then lets both lists act on what was added. The names are counted references, given
// back on destruction.
const uint32_t MAP_SOUND_SIGNATURE = 0x6D736E64;  // "dnsm"
const uint32_t MAP_SOUND_VERSION = 2;
const uint8_t MAP_SOUND_TAG_DEFAULTS = 0;
const uint8_t MAP_SOUND_TAG_EMITTERS = 1;
const uint8_t MAP_SOUND_TAG_END = 255;
const uint16_t MAP_SOUND_NO_NAME = 0xFFFF;
// Two 16-bit names, two 32-bit coordinates and three 32-bit radii: 4 + 8 + 12 = 24.
const size_t MAP_SOUND_EMITTER_BYTES = 24;
const int32_t MAP_SOUND_DEFAULT_KEY = -1;

struct MapSoundReader {
    const uint8_t* at;
    const uint8_t* end;
    // Points into the caller's name list without copying, so it is good only while the import
    // runs.
    TArray<const wchar_t*> names{64};

    template <class T>
    bool Read(T* value) {
        // Compares the bytes left, so no pointer past the end is formed; a failed read moves
        // nothing.
        if (size_t(end - at) < sizeof(T))
            return false;
        // Copied bytewise because fields can be unaligned: the defaults' names start at offset 9,
        // after a one-byte tag.
        std::memcpy(value, at, sizeof(T));
        at += sizeof(T);
        return true;
    }

    // The chunk frames its records with a bare tag byte, as stripped chunks do.
    bool Tag(uint8_t tag) { return MsChunkReadTag(MAP_STAGE_STRIP, &at, end, tag, nullptr); }

    // The dependency name of the next index, interned; 0xFFFF is none.
    bool Name(const wchar_t** name) {
        uint16_t index;
        if (!Read(&index))
            return false;
        if (index == MAP_SOUND_NO_NAME) {
            *name = nullptr;
            return true;
        }
        if (index >= names.Count())
            return false;
        *name = MapSoundNameAcquire(names[index]);
        return true;
    }
};

// False aborts the whole import. An emitter with unusable radii gives true without being added;
// its 24 bytes are already consumed, so the next one is read from the right place.
bool ReadEmitter(MapSoundReader* reader, MapSounds* sounds) {
    // This one check covers the seven reads below, whose results are therefore not tested.
    if (size_t(reader->end - reader->at) < MAP_SOUND_EMITTER_BYTES)
        return false;
    uint16_t ambient = 0, music = 0;
    int32_t x = 0, y = 0;
    uint32_t inner = 0, outer = 0, middle = 0;
    reader->Read(&ambient);
    reader->Read(&music);
    reader->Read(&x);
    reader->Read(&y);
    reader->Read(&inner);
    // The outer radius is stored before the middle one.
    reader->Read(&outer);
    reader->Read(&middle);
    if (!inner || inner > middle || middle > outer)
        return true;
    // Both indices are checked before either name is acquired, so a refusal leaves no reference
    // without an owner.
    if ((ambient != MAP_SOUND_NO_NAME && ambient >= reader->names.Count()) ||
        (music != MAP_SOUND_NO_NAME && music >= reader->names.Count()))
        return false;
    // Squared as floats, since a 32-bit integer product would wrap from a radius of 65536 up.
    const float fi = float(inner), fm = float(middle), fo = float(outer);
    MapSoundEmitter emitter = {nullptr, nullptr, float(x), float(y), fi * fi, fm * fm, fo * fo};
    if (ambient != MAP_SOUND_NO_NAME)
        emitter.ambient = MapSoundNameAcquire(reader->names[ambient]);
    if (music != MAP_SOUND_NO_NAME)
        emitter.music = MapSoundNameAcquire(reader->names[music]);
    sounds->emitters.Add(emitter);
    return true;
}

// On false, `sounds` may already hold names and emitters, which the caller must release.
bool ReadSounds(MapSoundReader* reader, MapSounds* sounds) {
    uint32_t signature, version;
    if (!reader->Read(&signature) || !reader->Read(&version) || signature != MAP_SOUND_SIGNATURE ||
        version != MAP_SOUND_VERSION)
        return false;
    if (!reader->Tag(MAP_SOUND_TAG_DEFAULTS) || !reader->Name(&sounds->defaults.ambient) ||
        !reader->Name(&sounds->defaults.music))
        return false;
    uint16_t count;
    if (!reader->Tag(MAP_SOUND_TAG_EMITTERS) || !reader->Read(&count))
        return false;
    for (uint32_t i = 0; i < count; ++i) {
        if (!ReadEmitter(reader, sounds))
            return false;
    }
    return reader->Tag(MAP_SOUND_TAG_END);
}

// Height is ignored. The distance stays squared, to be compared with the squared radii without a
// root.
float EmitterDistanceSq(const MapSoundEmitter& emitter, const Vec3& listener) {
    const float dx = listener.x - emitter.x;
    const float dy = listener.y - emitter.y;
    return dx * dx + dy * dy;
}

// 1 inside `nearSq`, falling to 0 at `farSq`; 0 throughout when the two are equal.
float Fade(float dSq, float nearSq, float farSq) {
    if (dSq < nearSq)
        return 1.0f;
    // With radii 100 and 300 and a distance of 150 this is (90000 - 22500) / (90000 - 10000) =
    // 0.84375.
    return farSq == nearSq ? 0.0f : (farSq - dSq) / (farSq - nearSq);
}

// The music class of a distance: 0 within the inner radius, 1 within the middle one, else 2.
uint32_t MusicClass(const MapSoundEmitter& emitter, float dSq) {
    return dSq <= emitter.innerSq ? 0 : dSq <= emitter.middleSq ? 1 : 2;
}

// The emitter's music falls to 0 at the middle radius and the default music rises from there to
// the outer one, so the two are not added together. With radii 100, 200 and 300, the emitter's
// music has 0.583 at distance 150 and the default 0.45 at 250.
void AddMusic(MapSounds* sounds, int32_t candidate, float dSq) {
    const wchar_t* defaultMusic = sounds->defaults.music;
    if (candidate < 0) {
        if (defaultMusic)
            MapSoundListAdd(&sounds->music, MAP_SOUND_DEFAULT_KEY, defaultMusic, 1.0f);
        return;
    }
    const MapSoundEmitter& emitter = sounds->emitters[uint32_t(candidate)];
    // The candidate is within its outer radius, so past this test outer is greater than middle and
    // the division below is not by zero.
    if (dSq > emitter.middleSq) {
        if (defaultMusic)
            MapSoundListAdd(&sounds->music, MAP_SOUND_DEFAULT_KEY, defaultMusic,
                            (dSq - emitter.middleSq) / (emitter.outerSq - emitter.middleSq));
        return;
    }
    const float volume = dSq <= emitter.innerSq
                             ? 1.0f
                             : (emitter.middleSq - dSq) / (emitter.middleSq - emitter.innerSq);
    MapSoundListAdd(&sounds->music, candidate, emitter.music, volume);
}

MapSounds* NewSounds() {
    MapSounds* sounds = MemNewObject<MapSounds>(__FILE__, __LINE__);
    // Null names let MapSoundsDestroy run even when the import fails before reading the defaults.
    sounds->defaults = {};
    sounds->ambient.enabled = 1;
    sounds->ambient.counter = 0;
    sounds->music.enabled = 1;
    sounds->music.counter = 0;
    return sounds;
}

void CloseList(MapSoundList* list) {
    for (const MapSoundEntry& entry : list->entries) {
        if (entry.sound)
            MapSoundListSystem().close(entry.sound);
    }
}

}  // namespace

MapSounds* MapSoundsCreate() {
    return NewSounds();
}

MapSounds* MapSoundsImport(uint32_t bytes, const void* data, const wchar_t* names) {
    MapSounds* sounds = NewSounds();
    MapSoundReader reader;
    reader.at = static_cast<const uint8_t*>(data);
    reader.end = reader.at + bytes;
    // The names lie end to end, each with its terminator, and an empty one ends the list. A null
    // list gives no names, and then 0xFFFF is the one index accepted.
    for (const wchar_t* name = names; name && *name; name += std::wcslen(name) + 1)
        reader.names.Add(name);
    if (ReadSounds(&reader, sounds))
        return sounds;
    MapSoundsDestroy(sounds);
    return nullptr;
}

void MapSoundsDestroy(MapSounds* sounds) {
    if (!sounds)
        return;
    MapSoundNameRelease(sounds->defaults.ambient);
    MapSoundNameRelease(sounds->defaults.music);
    for (const MapSoundEmitter& emitter : sounds->emitters) {
        MapSoundNameRelease(emitter.ambient);
        MapSoundNameRelease(emitter.music);
    }
    CloseList(&sounds->ambient);
    CloseList(&sounds->music);
    MemDeleteObject(sounds);
}

void MapSoundsUpdate(MapSounds* sounds, const Vec3& listener) {
    // Raised before the additions, since an entry's stamp is the counter at its last addition and
    // so tells this frame's entries from older ones.
    ++sounds->ambient.counter;
    ++sounds->music.counter;
    float ambientSum = 0.0f;
    int32_t candidate = -1;
    uint32_t candidateClass = 0;
    float candidateSq = 0.0f;
    for (uint32_t i = 0; i < sounds->emitters.Count(); ++i) {
        const MapSoundEmitter& emitter = sounds->emitters[i];
        const float dSq = EmitterDistanceSq(emitter, listener);
        if (dSq > emitter.outerSq)
            continue;
        if (emitter.ambient) {
            const float volume = Fade(dSq, emitter.innerSq, emitter.outerSq);
            MapSoundListAdd(&sounds->ambient, int32_t(i), emitter.ambient, volume);
            ambientSum += volume;
        }
        if (!emitter.music)
            continue;
        const uint32_t musicClass = MusicClass(emitter, dSq);
        // A lower class wins, then the smaller distance; `<=` lets the later emitter win a tie.
        if (candidate < 0 || musicClass < candidateClass || (musicClass == candidateClass && dSq <= candidateSq)) {
            candidate = int32_t(i);
            candidateClass = musicClass;
            candidateSq = dSq;
        }
    }
    // The default ambient fills what the emitters leave: a sum of 0.625 gives it 0.375, and a sum
    // of 1 or more leaves it out.
    if (ambientSum < 1.0f && sounds->defaults.ambient)
        MapSoundListAdd(&sounds->ambient, MAP_SOUND_DEFAULT_KEY, sounds->defaults.ambient, 1.0f - ambientSum);
    AddMusic(sounds, candidate, candidateSq);
    MapSoundListUpdate(&sounds->ambient, SND_TYPE_BACKGROUND);
    MapSoundListUpdate(&sounds->music, SND_TYPE_MUSIC);
}

void MapSoundsEnable(MapSounds* sounds, bool music, bool ambient) {
    MapSoundListSetEnabled(&sounds->music, music);
    MapSoundListSetEnabled(&sounds->ambient, ambient);
}
