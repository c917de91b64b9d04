// Sound scripts: a sound file may hold a small compiled program instead of audio, which plays other
// sound files with chosen volumes, pitches, pans, envelopes, loops, delays and random choices,
// starts music and sets keyed parameters. The sound cache makes the code from the file's chunked
// container; each playing scripted sound owns a context that the script scheduler runs whenever it
// is due. Everything the script does to the rest of the sound system goes through the host set
// with SndScriptSetHost. Game thread only.
//
// Malformed byte code never asserts or traps: a bad opcode, a truncated instruction or an error
// (stack over- or underflow, bad local, out-of-range value, bad file index) ends the script, and a
// run stops after 499 instructions.
#pragma once

#include <cstdint>

#include "base/rtl/handle.h"
#include "base/rtl/random.h"
#include "base/rtl/riff.h"
#include "sound/sound.h"

typedef HHandle HSndScriptCode;
typedef HHandle HSndScriptContext;

const uint32_t SND_SCRIPT_CODE_KEY = HandleKey("scod");
const uint32_t SND_SCRIPT_CONTEXT_KEY = HandleKey("sctx");

// Chunks of a script file and the container type the sound cache knows it by.
const uint32_t SND_SCRIPT_RIFF_TYPE = 8;
const uint32_t SND_SCRIPT_CHUNK_FILES = 1;
const uint32_t SND_SCRIPT_CHUNK_CODE = 2;

const uint32_t SND_SCRIPT_OPCODES = 48;
const uint32_t SND_SCRIPT_STACK = 32;
const uint32_t SND_SCRIPT_LOCALS = 32;
const uint32_t SND_SCRIPT_MAX_INSTRUCTIONS = 499;
const uint32_t SND_SCRIPT_MAX_WAIT_MS = 300000;
const uint32_t SND_SCRIPT_MAX_MUSIC_FADE_MS = 3500;
const uint32_t SND_SCRIPT_PATH_CHARS = 260;

// What scripts do to the rest of the sound system. Sounds and music are the sound system's HSound
// and HMusic handles; a script closes every handle it was given. The default host is the sound
// system itself; tests put their own in its place.
class CSndScriptHost {
public:
    virtual ~CSndScriptHost() = default;

    // Sounds: create answers an open handle, or null when nothing was made.
    virtual HHandle SoundCreate(const wchar_t* path, const SndInfo& request) = 0;
    virtual bool SoundIsActive(HHandle sound) = 0;
    virtual void SoundStop(HHandle sound, uint32_t fadeMs) = 0;
    virtual void SoundClose(HHandle sound) = 0;
    virtual void SoundSetPosition(HHandle sound, const SndVector& position) = 0;
    virtual void SoundSetVolume(HHandle sound, float volume) = 0;
    virtual float SoundGetLevel(HHandle sound) = 0;

    // Music: create answers an open handle, or null; `block` holds words 3, 4 and 5 of the music
    // parameter block. A fade time of 0 stops at once.
    virtual HHandle MusicCreate(const wchar_t* path, const SndInfo& request, const int32_t block[3]) = 0;
    virtual bool MusicIsActive(HHandle music) = 0;
    virtual void MusicClose(HHandle music) = 0;
    virtual void MusicSetVolume(HHandle music, float volume) = 0;
    virtual void MusicStopAll() = 0;
    virtual void MusicFadeAll(uint32_t fadeMs) = 0;

    // Keyed parameters, categories, script functions, type scales and the reverb level.
    virtual int32_t ParamGet(uint32_t key) = 0;
    virtual void ParamSet(uint32_t key, int32_t value) = 0;
    virtual uint32_t CategorySoundType(uint32_t category) = 0;
    virtual uint32_t Category3dMode(uint32_t category) = 0;
    virtual void CallScriptFunc(uint32_t key) = 0;
    virtual void SetTypeScale(uint32_t type, float scale, uint32_t ms) = 0;
    virtual void SetReverbLevel(float level, uint32_t ms) = 0;

    // The script random generator.
    virtual RandomMinStd* Random() = 0;
};

// Makes `host` the one scripts use (null restores the sound system); the host outlives every context.
void SndScriptSetHost(CSndScriptHost* host);

// --- Code ---

// The code of the script file `fileName` from its container `riff` (chunks absent count as empty);
// null when `riff` is null.
HSndScriptCode SndScriptCodeCreate(const wchar_t* fileName, HRiff riff);

// The number of files the code names.
uint32_t SndScriptCodeGetFileCount(HSndScriptCode code);

// --- Contexts ---

// A new context running `code` (which gains a reference) for a scripted sound at `position` and
// `distance`, requested with `flags`.
HSndScriptContext SndScriptContextCreate(HSndScriptCode code, const SndVector& position, float distance,
                                         uint32_t flags);

// Runs the script: milliseconds until it wants to run again; 0 once it and all its sounds and music
// have ended.
uint32_t SndScriptRun(HSndScriptContext context);

// Ends the script: its sounds stop with `fadeMs` (0 at once) and every handle is closed.
void SndScriptContextStop(HSndScriptContext context, uint32_t fadeMs);

// Moves the template and every sound of the script to `position`.
void SndScriptContextSetPosition(HSndScriptContext context, const SndVector& position);

// Gives every sound of the script, and its music, the volume `volume` (0..1).
void SndScriptContextSetVolume(HSndScriptContext context, float volume);

// The script values: keyed numbers shared by the script and the game; an absent key reads 0.
void SndScriptContextSetValue(HSndScriptContext context, uint32_t key, int32_t value);
int32_t SndScriptContextGetValue(HSndScriptContext context, uint32_t key);

// The first non-zero level among the script's sounds, else 0.
float SndScriptContextGetLevel(HSndScriptContext context);

// The environment index the script selected last (-1 before any), and whether it selected one
// since the last take (the flag is cleared).
int32_t SndScriptContextGetEnvironment(HSndScriptContext context);
bool SndScriptContextTakeEnvironmentFlag(HSndScriptContext context);

// Closes the script's sounds and music and starts it again from the beginning.
void SndScriptContextReset(HSndScriptContext context);

// The path that opens file `index` of the script into `path` of `chars` characters: its name joined
// to the script's folder, or as it stands for an archive id or an archive script. False when the
// index is out of range or the name would leave that folder (a rooted path, a drive, "..").
bool SndScriptGetFile(HSndScriptContext context, uint32_t index, wchar_t* path, size_t chars);

// Whether the script has ended (its sounds may still play).
bool SndScriptContextHasEnded(HSndScriptContext context);

// --- The scheduler ---

// Runs every scripted sound whose time has come (SndUpdate, every frame): registers the
// environments its script selected, destroys it once the run answers 0, else sets its next time.
void SndScriptUpdate();
