// The sound system: the one door through which the client plays sound. Callers play sounds by
// file name (a path, or an archive file id written as a name) in one of five sound types, hold a
// playing sound through an HSound, and set the volumes and options of the player's preferences.
// Start-up chooses an output device and starts it; SndUpdate, called once per frame by the map
// update (or the UI when no map runs), drives everything else. Everything here runs on the game
// thread; after SndShutdown, or when no device starts, the null device serves every call.
#pragma once

#include <cstdint>

#include "base/rtl/array.h"
#include "base/rtl/handle.h"

// --- Sound types ---

const uint32_t SND_TYPE_BACKGROUND = 0;
const uint32_t SND_TYPE_EFFECT = 1;
const uint32_t SND_TYPE_INTERFACE = 2;
const uint32_t SND_TYPE_MUSIC = 3;
const uint32_t SND_TYPE_DIALOG = 4;
const uint32_t SND_NUM_TYPES = 5;

const float SND_MIN_VOLUME = 0.0f;
const float SND_MAX_VOLUME = 1.0f;

// --- Output devices (SndSetDeviceType) ---

const uint32_t SND_DEVICE_AUTO = 0;
const uint32_t SND_DEVICE_AUD = 1;
const uint32_t SND_DEVICE_DSOUND = 2;
const uint32_t SND_DEVICE_MUTE = 3;
const uint32_t SND_DEVICE_NULL = 4;

// --- Request flags (SndInfo.flags); the low four bits are the sound type ---

const uint32_t SND_FLAG_TYPE_MASK = 0xF;
const uint32_t SND_FLAG_LOOPING = 0x10;
const uint32_t SND_FLAG_UNIQUE = 0x20;
const uint32_t SND_FLAG_NO_HANDLE = 0x40;
const uint32_t SND_FLAG_VOLUME = 0x80;
const uint32_t SND_FLAG_PAN = 0x100;
const uint32_t SND_FLAG_PITCH = 0x200;
const uint32_t SND_FLAG_3D = 0x400;
const uint32_t SND_FLAG_MOVABLE = 0x800;
const uint32_t SND_FLAG_DISTANCE = 0x1000;
const uint32_t SND_FLAG_PRIORITY = 0x2000;
const uint32_t SND_FLAG_TIMED = 0x4000;
const uint32_t SND_FLAG_MUSIC_HOLD = 0x8000;
const uint32_t SND_FLAG_LEVEL = 0x10000;
const uint32_t SND_FLAG_CATEGORY = 0x40000;
const uint32_t SND_FLAG_VOLUME_ENV = 0x80000;
const uint32_t SND_FLAG_PITCH_ENV = 0x100000;
const uint32_t SND_FLAG_PAN_ENV = 0x200000;
const uint32_t SND_FLAG_NO_LIBRARY = 0x10000000;
// Internal: counted as playing in its category.
const uint32_t SND_FLAG_IN_CATEGORY = 0x20000000;
// Internal: the data is streamed by the decode thread.
const uint32_t SND_FLAG_STREAMING = 0x40000000;
// Internal: set by SndCreate for a request without handle.
const uint32_t SND_FLAG_INTERNAL_NO_HANDLE = 0x80000000;

// Flags SndPlay refuses: the internal bits and everything that needs request fields.
const uint32_t SND_PLAY_NOT_ALLOWED = 0xF0001F80;
// Flags SndPlay3d refuses; it supplies position and distance itself.
const uint32_t SND_PLAY3D_NOT_ALLOWED = 0xF0000380;

// --- Keyed parameters with a fixed meaning (SndSetParam) ---

const uint32_t SND_PARAM_AUD_ASIO = 0x30027BEA;
const uint32_t SND_PARAM_AUD_WINMM = 0x30311CD0;
const uint32_t SND_PARAM_AUD_SHORT_BUFFERS = 0x636FFF0F;
const uint32_t SND_PARAM_MUSIC_A = 0x4DD95B92;
const uint32_t SND_PARAM_MUSIC_B = 0x9735747C;
const uint32_t SND_PARAM_MUSIC_STATE = 0x9F0460BA;
const uint32_t SND_PARAM_START = 0x30001F5E;

// Category keys every program has.
const uint32_t SND_CATEGORY_DEFAULT = 0xD2FA8D3F;
const uint32_t SND_CATEGORY_MUSIC = 0x300A2B5B;

// --- Play requests ---

// A point or a direction in world space.
struct SndVector {
    float x;
    float y;
    float z;
};

// One key of an envelope: a value (millibels as int32_t, or a float factor or pan, by envelope)
// reached `time` milliseconds after the sound starts.
template <class V>
struct SndEnvKey {
    V value;
    uint32_t time;
};

// Keys in order of time, the index of the current key and the milliseconds evaluated so far.
template <class V>
struct SndEnvelope {
    TArray<SndEnvKey<V>> m_keys{32};
    uint32_t m_index = 0;
    uint32_t m_elapsed = 0;

    // Removes every key and starts over.
    void Clear();

    // Appends the key (value, time). An empty envelope gets (value, 0) first when `time` is not 0;
    // a key earlier than the last one is refused (returns false).
    bool Append(V value, uint32_t time);
    // Advances by `elapsed` ms and gives the value there: linear between keys (integer envelopes
    // truncate toward zero), the last key's value after it. The envelope must have keys.
    V Evaluate(uint32_t elapsed);
    // Whether evaluation has reached the last key.
    bool AtEnd() const { return m_keys.Count() == 0 || m_index + 1 >= m_keys.Count(); }
};

// The play request: cleared by SndPlay and SndPlay3d, copied into the playing sound.
struct SndInfo {
    uint32_t flags;          // sound type in bits 0-3 and SND_FLAG_*
    int32_t volumeDb;        // extra volume in millibels, with SND_FLAG_VOLUME
    int32_t handleVolumeDb;  // the volume set through SndSetVolume, in millibels
    int32_t currentDb;       // the volume last sent to the device (owned by the sound)
    float pan;               // -1 (left) .. 1 (right), with SND_FLAG_PAN
    float pitch;             // frequency factor 0.2 .. 2.0, with SND_FLAG_PITCH
    float distance;          // own 3D reference distance, with SND_FLAG_DISTANCE; 0 is the default
    uint32_t loopTime;       // ms a timed loop plays, with SND_FLAG_TIMED
    SndVector position;      // world position of a 3D sound
    uint32_t category;       // category key (SndNameKey), with SND_FLAG_CATEGORY
    SndEnvelope<int32_t> volumeEnvelope;  // with SND_FLAG_VOLUME_ENV
    SndEnvelope<float> pitchEnvelope;     // with SND_FLAG_PITCH_ENV
    SndEnvelope<float> panEnvelope;       // with SND_FLAG_PAN_ENV

    SndInfo() { Clear(); }
    // Zeroes every field and empties the envelopes.
    void Clear();
};

// A playing sound. Stays valid until closed with HandleClose; answers "not active" once the sound
// has ended. Closing it while the sound plays detaches it: loops and scripts stop, others play out.
typedef HHandle HSound;
const uint32_t SND_HANDLE_KEY = HandleKey("asnd");

// Plays the file `name` with `flags` (a type and flags outside SND_PLAY_NOT_ALLOWED). Returns the
// handle, or 0 with SND_FLAG_NO_HANDLE; a sound that cannot start gives a handle never active.
HSound SndPlay(const wchar_t* name, uint32_t flags);

// As SndPlay for a positional sound at `position`; `distance` 0 takes the default distance.
HSound SndPlay3d(const wchar_t* name, uint32_t flags, const SndVector& position, float distance);

// Plays `name` with the full request `info`, which is copied. Returns as SndPlay.
HSound SndCreate(const wchar_t* name, const SndInfo& info);

// Stops the sound of `sound`, fading it out over `fadeMs` when non-zero; nothing once it ended.
// The handle stays open.
void SndStop(HSound sound, uint32_t fadeMs);

// Separates the handle from its sound, which plays on without one.
void SndDetach(HSound sound);

// Whether the handle still has a sound.
bool SndIsActive(HSound sound);

// Sets the sound's own volume factor (0..1).
void SndSetVolume(HSound sound, float volume);

// Moves a SND_FLAG_MOVABLE sound. Returns 1 when the handle has a sound, else 0.
int SndSetPosition(HSound sound, const SndVector& position);

// Stores a keyed value in the script of the sound; nothing when it runs no script.
void SndSetScriptValue(HSound sound, uint32_t key, int32_t value);

// The sound's current amplitude level, or the first non-zero one of its script's sounds; 0 once
// it ended.
float SndGetLevel(HSound sound);

// How far the sound has played, 0..1: its device's play position over the bytes the device
// holds (a streamed sound's place in its ring). 0 once it ended, or without data on a device.
float SndGetProgress(HSound sound);

// Fades every playing sound and the music out over `ms` and destroys every sound and track.
void SndFadeOut(uint32_t ms);

// --- Types, volumes and the listener ---

// Sets the volume factor of sound type `type` (clamped to 0..1); its sounds follow at once.
void SndSetTypeVolume(uint32_t type, float volume);
// The volume factor of `type`.
float SndGetTypeVolume(uint32_t type);
// The volume of `type` in millibels, with its current fade scale.
int32_t SndGetTypeVolumeDb(uint32_t type);
// Fades the scale of `type` to `scale` (0..1) over `ms`.
void SndSetTypeScale(uint32_t type, float scale, uint32_t ms);
// The master volume (0..1, clamped), applied to every type.
void SndSetMasterVolume(float volume);

// Moves the listener. Small moves and turns keep the old values but still count as a move.
void SndSetListener(const SndVector& position, const SndVector& facing);
// The 3D rolloff (0..10), the minimum and maximum distance factors and the default distance.
void SndSetRolloff(float rolloff, float minFactor, float maxFactor, float defaultDistance);

// Whether the game is in front: without play-in-background every sound is silent while not.
void SndSetAppActive(uint32_t active);

// --- The map's line of sight ---

// Whether the thread has a current map.
typedef int (*SndMapIsCreatedFunc)();
// Whether the segment `from`..`to` is blocked for `flags`, `fraction` then telling how far along
// it (0..1) the nearest hit lies.
typedef int (*SndMapLineOfSightFunc)(const float* from, const float* to, uint32_t flags, float* fraction,
                                     float parameter);

// Registers the map's answers, which decide whether a 3D sound is heard through an obstacle (null:
// none); the map registers them at its start-up. Without them no sound is occluded.
void SndSetMapSight(SndMapIsCreatedFunc isCreated, SndMapLineOfSightFunc lineOfSight);

// --- Settings, start-up and shutdown ---

// Chooses the output device (SND_DEVICE_*) the next SndInitialize starts.
void SndSetDeviceType(uint32_t type);
// The window the Aud and DirectSound devices bind to; they do not start without one.
void SndSetWindow(void* window);
// Reads the sound categories, respectively the reverb environments, from the profile `name`. The
// environments are appended to the table: 1 when the profile was read and the table holds one, else
// 0 (also for a null name).
void SndLoadConfig(const wchar_t* name);
uint32_t SndLoadReverbConfig(const wchar_t* name);

// Starts the chosen output device and the decode thread; `seed` 0 takes a random seed for the
// scripts. On failure the null device stays current and the game runs silent.
void SndInitialize(uint32_t seed);
// Restarts the output device after a settings change; sounds stop, scripts restart.
void SndReinitialize();
// Stops everything; the null device serves every later call.
void SndShutdown();
// The per-frame update; returns the sound clock in ms.
uint32_t SndUpdate();

// Quality 0..4 (below 0 gives 0, above 3 gives 4).
void SndSetQuality(int32_t quality);
int32_t SndGetQuality();
void SndSetHardwareEnabled(bool enabled);
bool SndGetHardwareEnabled();
void SndSetForceStereo(bool enabled);
bool SndGetForceStereo();
void SndSetReverbEnabled(bool enabled);
bool SndGetReverbEnabled();
void SndSetPlayInBackground(bool enabled);
bool SndGetPlayInBackground();
// Every option back to its default, and all type volumes to 0.8.
void SndResetOptions();

// What the current device offers.
bool SndDeviceHasEax();
bool SndDeviceHas3dChannels();
uint32_t SndGetSpeakerMode();

// Statistics by kind: 0 sounds not streaming, 1 streaming sounds, 2 scheduled scripts, 3 bytes
// in the cache, 4 in-memory decodes running; other kinds give 0.
uint32_t SndGetStat(uint32_t kind);

// --- Keyed parameters and script functions ---

// The 32-bit key of a short lower-case name (categories, parameters, scripts); part of the file
// formats: SndNameKey("default") is 0xD2FA8D3F.
uint32_t SndNameKey(const char* name);

// Sets the keyed parameter `key`; returns `value`.
int32_t SndSetParam(uint32_t key, int32_t value);
// The keyed parameter `key`, 0 when never set.
int32_t SndGetParam(uint32_t key);
int32_t SndGetMusicParam();
void SndSetMusicParams(int32_t a, int32_t b);
void SndSetMusicState(int32_t value);

typedef void (*SndScriptFunc)(int32_t value);
// Registers `fn` (non-null) under `key`; SndCallScriptFunc(key) calls it with `value`.
void SndRegisterScriptFunc(SndScriptFunc fn, uint32_t key, int32_t value);
void SndUnregisterScriptFunc(uint32_t key);
void SndCallScriptFunc(uint32_t key);

// --- Volume conversions ---

// A factor 0..1 in millibels: below 0.01 gives -10000, else 2000 x log10, truncated.
int32_t SndVolumeToDb(float volume);
// Millibels as a factor: 10 to the power (millibels / 2000).
float SndDbToVolume(int32_t db);
