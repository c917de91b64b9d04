// The sound API and its settings, of sound.h and sndint.h: the global state of the sound system
// and the per-frame update that drives every other sound module.
#include <cmath>
#include <cstddef>

#include "base/os/win32/exe/exe.h"
#include "base/os/win32/ossysinfo.h"
#include "base/rtl/assertion.h"
#include "base/rtl/hash.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "base/rtl/priqueue.h"
#include "base/rtl/random.h"
#include "sound/sndcache.h"
#include "sound/snddecode.h"
#include "sound/sndenv.h"
#include "sound/sndint.h"
#include "sound/sndmusic.h"
#include "sound/sndscript.h"
#include "sound/sndsound.h"

namespace {

// Holds the shared state of the sound system and takes it from start-up through frames to
// shutdown. SndInitialize starts a device and then the decode thread; before that and after
// SndShutdown the null device stands in, and SndCreate gives handles without starting sounds.
// SndCreate passes a request to the cache, and the control calls later reach the sound through its
// handle. SndUpdate, called once a frame, sets the clock and then runs the other modules, the
// fades and the load factor. Settings change this state, and some of them restart the device.
const SndQualityPreset PRESETS[5] = {
    {6, 80, 200, 100, 4, 1296.0f, 0.97029573f},
    {8, 60, 150, 50, 6, 900.0f, 0.97437006f},
    {10, 40, 100, 0, 8, 576.0f, 0.97814763f},
    {12, 30, 50, 0, 10, 324.0f, 0.98162717f},
    {14, 20, 25, 0, 12, 144.0f, 0.98480773f},
};
// Indexed by quality like PRESETS. The first entry also serves as the fixed limit when only 3D
// sounds are in hardware.
const uint32_t VOICE_LIMITS[5] = {28, 36, 44, 60, 92};
// 0.8 in millibels, every type's volume at program start.
const int32_t START_VOLUME_DB = -193;
// A stall of 1500 ms counts as 200 in s_elapsed, so steps scaled by frame time do not jump. s_now
// is not capped, so timed fades still end on time.
const uint32_t MAX_ELAPSED_MS = 200;

// A table node that carries its own link, created by SndSetParam and deleted by SndShutdown, so
// parameters do not outlive a shutdown.
struct KeyValue {
    THashKeyVal<uint32_t> m_key;
    THashLink<KeyValue> m_link;
    int32_t m_value;
};

struct ScriptFunc {
    THashKeyVal<uint32_t> m_key;
    THashLink<ScriptFunc> m_link;
    SndScriptFunc m_fn;
    int32_t m_value;
};

// Never null: the null device fills the gap, so calls through it need no test.
CSndDevice* s_device = SndDevGetNull();
uint32_t s_deviceType = SND_DEVICE_AUTO;
void* s_window;
int32_t s_volume[SND_NUM_TYPES] = {START_VOLUME_DB, START_VOLUME_DB, START_VOLUME_DB, START_VOLUME_DB,
                                   START_VOLUME_DB};
// One record per type plus a last one for the reverb level, which the type loops below leave out.
SndTypeScale s_scale[SND_NUM_TYPES + 1] = {
    {1.0f, 1.0f, 1.0f, 0, 0, 0, 0}, {1.0f, 1.0f, 1.0f, 0, 0, 0, 0}, {1.0f, 1.0f, 1.0f, 0, 0, 0, 0},
    {1.0f, 1.0f, 1.0f, 0, 0, 0, 0}, {1.0f, 1.0f, 1.0f, 0, 0, 0, 0}, {1.0f, 1.0f, 1.0f, 0, 0, 0, 0},
};
int32_t s_quality = 2;
// A copy of the row. Callers of SndGetPreset hold its address, so a quality change rewrites the
// contents and the pointer stays good.
SndQualityPreset s_preset = PRESETS[2];
uint32_t s_hardwareMode = SND_HW_MODE_SOFTWARE;
uint32_t s_voiceLimit = 32;
bool s_playInBackground;
bool s_reverb;
bool s_hardware;
bool s_forceStereo;
bool s_appActive = true;

THashTable<KeyValue, THashKeyVal<uint32_t>> s_params(PriqLinkOffset(&KeyValue::m_link));
THashTable<ScriptFunc, THashKeyVal<uint32_t>> s_scriptFuncs(PriqLinkOffset(&ScriptFunc::m_link));

SndVector s_listenerPos = {0.0f, 0.0f, 0.0f};
SndVector s_listenerFacing = {0.0f, 1.0f, 0.0f};
// Set by each SndSetListener call, even when the move is too small to be taken over. Together with
// s_update3d it decides whether SndUpdate does its 3D work.
bool s_listenerMoved;
bool s_update3d;

bool s_clockStarted;
uint32_t s_now;
uint32_t s_elapsed;
uint32_t s_lastUpdate;
uint32_t s_lastListener;
uint32_t s_lastCategory;
uint32_t (*s_clock)() = ExeClockMs;
CSndDevice* s_testMuteDevice;

float s_loadFactor = 1.0f;
float s_cullDistanceSq;
float s_maxFactorSq;
// The second and third words mirror two keyed parameters through SetMusicBlock.
int32_t s_musicBlock[6] = {1, 0, 0, 0, 0, 0};

// Seeds the generator at program start, so it has a valid state even before SndInitialize seeds it
// again.
struct ScriptRandom {
    RandomMinStd random;
    ScriptRandom() { RandomMinStdSeed(&random, 1); }
} s_random;

float Clamp01(float value) {
    // Written as a negated comparison so that NaN also becomes 0; a plain test for less than 0
    // would let it through.
    if (!(value >= 0.0f))
        return 0.0f;
    return value > 1.0f ? 1.0f : value;
}

void SetMusicBlock(uint32_t key, int32_t value) {
    if (key == SND_PARAM_MUSIC_A)
        s_musicBlock[1] = value;
    else if (key == SND_PARAM_MUSIC_STATE)
        s_musicBlock[2] = value;
}

// The handle must still be open. The result is null when no sound is attached to it, so callers
// have to test it.
CSoundImp* SoundOf(HSound sound) {
    CSoundHandle* handle = static_cast<CSoundHandle*>(HandleGet(sound, SND_HANDLE_KEY));
    ASSERT_MSG(handle, "handle");
    return handle->m_sound;
}

// Turning hardware off also turns reverb off, so a caller who wants reverb has to enable it after
// the hardware. With hardware on, 28 or more 2D voices give full mode and 27 give the 3D-only
// mode.
void UpdateHardwareMode() {
    if (!s_hardware) {
        s_hardwareMode = SND_HW_MODE_SOFTWARE;
        s_reverb = false;
        SndEnvResetReverb();
        return;
    }
    s_hardwareMode = s_device->GetHardware2dVoices() >= 28 ? SND_HW_MODE_FULL : SND_HW_MODE_3D;
}

// Needs a current s_hardwareMode. At quality 2 software mode allows 44 voices and the 3D-only mode
// 28; full mode with a device of 32 3D voices allows 32, the smaller of 32 and 44.
void UpdateMaxVoices() {
    if (s_hardwareMode == SND_HW_MODE_SOFTWARE) {
        s_voiceLimit = VOICE_LIMITS[s_quality];
    } else if (s_hardwareMode == SND_HW_MODE_3D) {
        s_voiceLimit = VOICE_LIMITS[0];
    } else {
        uint32_t voices = s_device->GetHardware3dVoices();
        s_voiceLimit = voices < VOICE_LIMITS[s_quality] ? voices : VOICE_LIMITS[s_quality];
    }
}

// Every live sound, and the music for type 3, computes its volume again.
void RefreshType(uint32_t type) {
    SndCacheRefreshType(type);
    SndMusicRefreshVolume(type);
}

void RefreshAll() {
    for (uint32_t type = 0; type < SND_NUM_TYPES; ++type)
        RefreshType(type);
}

// Works on s_device, so the device must be set and initialized first. SndSetListener marks the
// listener as moved, and with s_update3d set the next SndUpdate sends it to the new device.
void StartDevice() {
    SndSetRolloff(1.0f, 0.3f, 100.0f, 1080.0f);
    SndSetListener({0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f});
    s_update3d = true;
}

// On the null device nothing is running; the changed setting is picked up by the next
// SndInitialize.
void Restart() {
    if (!SndIsNullDevice())
        SndReinitialize();
}

}  // namespace

// --- Playing and controlling sounds ---

CSoundHandle::~CSoundHandle() {
    // The owner closed the handle: a loop or a script would run forever without one.
    CSoundImp* sound = m_sound;
    if (!sound)
        return;
    // Detaching comes first, so the sound no longer refers to a handle that is being destroyed. A
    // plain one-shot is then left to play to its end.
    sound->Detach();
    if ((sound->m_info.flags & SND_FLAG_LOOPING) || sound->GetContext())
        sound->Destroy();
}

HSound SndPlay(const wchar_t* name, uint32_t flags) {
    ASSERT_MSG(!(flags & SND_PLAY_NOT_ALLOWED), "! (flags & NOT_ALLOWED)");
    SndInfo info;
    info.flags = flags;
    return SndCreate(name, info);
}

HSound SndPlay3d(const wchar_t* name, uint32_t flags, const SndVector& position, float distance) {
    ASSERT_MSG(!(flags & SND_PLAY3D_NOT_ALLOWED), "! (flags & NOT_ALLOWED)");
    SndInfo info;
    info.flags = flags | SND_FLAG_3D | SND_FLAG_DISTANCE;
    info.position = position;
    info.distance = distance;
    return SndCreate(name, info);
}

// The flags are adjusted in a local copy, and that copy is what the cache gets beside the
// unchanged request. The result is null only when the caller asked for no handle.
HSound SndCreate(const wchar_t* name, const SndInfo& request) {
    ASSERT_MSG(name, "filename");
    ASSERT((request.flags & SND_FLAG_TYPE_MASK) < SND_NUM_TYPES);
    uint32_t flags = request.flags;
    CSoundHandle* object = nullptr;
    HSound handle = nullptr;
    if (flags & SND_FLAG_NO_HANDLE) {
        // Without a handle nobody could stop a loop through this API, so the combination is
        // refused.
        ASSERT_MSG((flags & SND_FLAG_LOOPING) == 0, "(info.flags & SND_FLAG_LOOPING) == 0");
        flags |= SND_FLAG_INTERNAL_NO_HANDLE;
    } else {
        object = MemNewObject<CSoundHandle>(__FILE__, __LINE__);
        handle = HandleCreate(object, "HSound", SND_HANDLE_KEY, nullptr, nullptr);
    }
    // The handle is created before this test, so callers get one to close even when sound is off.
    if (SndIsNullDevice())
        return handle;
    // A distance of 0 counts as none given, so the flag goes and 0 is not taken for a real
    // distance.
    if (request.distance == 0.0f)
        flags &= ~SND_FLAG_DISTANCE;
    // Pan and 3D placement exclude each other; pan wins.
    if ((flags & SND_FLAG_3D) && (flags & SND_FLAG_PAN))
        flags &= ~SND_FLAG_3D;
    SndCachePlay(name, object, request, flags);
    return handle;
}

// The script and the fade need the context, buffer and current level of the sound, so Destroy
// comes last. Stopping a sound that has already ended does nothing, and the handle stays open for
// the caller to close.
void SndStop(HSound sound, uint32_t fadeMs) {
    CSoundImp* imp = SoundOf(sound);
    if (!imp)
        return;
    if (imp->GetContext())
        SndScriptContextStop(imp->GetContext(), fadeMs);
    // The fade starts from the level the sound has now, so it begins without a step. With a fade
    // time of 0 the sound is just destroyed.
    if (fadeMs && imp->GetBuffer())
        SndDecodeFadeOut(imp->GetBuffer(), fadeMs, imp->GetCurrentDb());
    imp->Destroy();
}

void SndDetach(HSound sound) {
    CSoundImp* imp = SoundOf(sound);
    if (imp)
        imp->Detach();
}

bool SndIsActive(HSound sound) {
    return SoundOf(sound) != nullptr;
}

// Out-of-range volumes are asserted here, whereas SndSetTypeVolume clamps them.
void SndSetVolume(HSound sound, float volume) {
    ASSERT_MSG(volume >= SND_MIN_VOLUME, "volume >= SND_MIN_VOLUME");
    ASSERT_MSG(volume <= SND_MAX_VOLUME, "volume <= SND_MAX_VOLUME");
    CSoundImp* imp = SoundOf(sound);
    if (imp)
        imp->SetHandleVolume(SndVolumeToDb(volume));
}

int SndSetPosition(HSound sound, const SndVector& position) {
    CSoundImp* imp = SoundOf(sound);
    if (!imp)
        return 0;
    imp->SetPosition(position);
    return 1;
}

// A sound that has ended, or one without a script, drops the value silently.
void SndSetScriptValue(HSound sound, uint32_t key, int32_t value) {
    CSoundImp* imp = SoundOf(sound);
    if (imp && imp->GetContext())
        SndScriptContextSetValue(imp->GetContext(), key, value);
}

float SndGetLevel(HSound sound) {
    CSoundImp* imp = SoundOf(sound);
    return imp ? imp->GetLevel() : 0.0f;
}

float SndGetProgress(HSound sound) {
    CSoundImp* imp = SoundOf(sound);
    return imp ? imp->GetProgress() : 0.0f;
}

// The fade is started while the sounds still exist; only then are they destroyed.
void SndFadeOut(uint32_t ms) {
    SndSoundFadeOutAll(ms);
    SndMusicStopAll();
    SndSoundDestroyAll();
    SndMusicDestroyAll();
}

// --- Types, volumes and the listener ---

void SndSetTypeVolume(uint32_t type, float volume) {
    ASSERT_MSG(type < SND_NUM_TYPES, "(unsigned)type < arrsize(s_volume)");
    // Compared in millibels, so a change too small to alter the stored value does not make the
    // sounds compute their volumes again.
    int32_t db = SndVolumeToDb(Clamp01(volume));
    if (db == s_volume[type])
        return;
    s_volume[type] = db;
    RefreshType(type);
}

float SndGetTypeVolume(uint32_t type) {
    ASSERT_MSG(type < SND_NUM_TYPES, "(unsigned)type < arrsize(s_volume)");
    // Converted back from whole millibels, so the result may differ slightly from what was set:
    // 0.8 is kept as -193.
    return Clamp01(SndDbToVolume(s_volume[type]));
}

int32_t SndGetTypeVolumeDb(uint32_t type) {
    ASSERT_MSG(type < SND_NUM_TYPES, "type < SND_NUM_TYPES");
    // Adding millibels multiplies the factors: -193 for 0.8 and -602 for 0.5 give -795, which is
    // about 0.4.
    return s_volume[type] + s_scale[type].scaleDb;
}

void SndSetTypeScale(uint32_t type, float scale, uint32_t ms) {
    ASSERT_MSG(type < SND_NUM_TYPES, "type < SND_NUM_TYPES");
    ASSERT_MSG(scale >= 0.0f && scale <= 1.0f, "scale >= 0.0f && scale <= 1.0f");
    // Only sets up the fade. SndUpdate moves it at the category period, so even a time of 0 is
    // heard no earlier than that.
    SndTypeScaleStart(&s_scale[type], scale, ms);
}

void SndSetMasterVolume(float volume) {
    float master = Clamp01(volume);
    for (uint32_t type = 0; type < SND_NUM_TYPES; ++type) {
        s_scale[type].master = master;
        // Marking the record active makes the next category update apply the new factor. Target
        // and times stay, so a running fade goes on; the reverb record is not touched.
        s_scale[type].active = 1;
    }
}

void SndSetListener(const SndVector& position, const SndVector& facing) {
    s_listenerMoved = true;
    float dx = position.x - s_listenerPos.x;
    float dy = position.y - s_listenerPos.y;
    float dz = position.z - s_listenerPos.z;
    // Measured from the last position taken over, not from the last call, so many small steps add
    // up until they count. At quality 2 the limit of 576 means more than 24 units, and the cosine
    // limit means a turn of about 12 degrees if both facings are unit vectors.
    float moveSq = dx * dx + dy * dy + dz * dz;
    float dot = facing.x * s_listenerFacing.x + facing.y * s_listenerFacing.y + facing.z * s_listenerFacing.z;
    if (moveSq > s_preset.listenerMoveSq || std::fabs(dot) < s_preset.listenerTurnCos) {
        s_listenerPos = position;
        s_listenerFacing = facing;
    }
}

void SndSetRolloff(float rolloff, float minFactor, float maxFactor, float defaultDistance) {
    ASSERT(rolloff >= 0);
    ASSERT(rolloff <= 10);
    // The squares are kept so that distance tests need no root. StartDevice's values give 100 *
    // 1080 = 108000 units before squaring.
    float cull = maxFactor * defaultDistance;
    s_cullDistanceSq = cull * cull;
    s_maxFactorSq = maxFactor * maxFactor;
    s_update3d = true;
    s_device->Set3dSettings(rolloff, minFactor, maxFactor, defaultDistance);
}

void SndSetAppActive(uint32_t active) {
    s_appActive = active != 0;
    // SndIsAudible depends on the flag, so the volumes have to be computed again after it has
    // changed.
    RefreshAll();
}

// --- Settings, start-up and shutdown ---

void SndSetDeviceType(uint32_t type) {
    ASSERT(type <= SND_DEVICE_NULL);
    // Takes effect at the next SndInitialize or restart; a running device is not exchanged here.
    s_deviceType = type;
}

void SndSetWindow(void* window) {
    s_window = window;
}

void SndInitialize(uint32_t seed) {
    // The fades started below stamp their times with s_now, so the clock is read first.
    s_now = s_clock();
    SndSetParam(SND_PARAM_START, 0);
    // A non-zero seed makes the random choices repeatable; 0 draws a fresh one.
    RandomMinStdSeed(&s_random.random, seed ? seed : RandomGet());
    ExeMemoryStatus memory;
    ExeGetMemoryStatus(&memory);
    SndCacheSetBudget(memory.totalPhysicalMb);
    for (uint32_t i = 0; i < SND_NUM_TYPES; ++i)
        SndTypeScaleStart(&s_scale[i], 1.0f, 0);

    CSndDevice* device;
    // The automatic choice follows the hardware mode, so SndSetHardwareEnabled has to come before
    // this call to affect it. The default branch leaves the null device in place and starts no
    // decode thread.
    switch (s_deviceType) {
    case SND_DEVICE_AUTO:
        device = s_hardwareMode == SND_HW_MODE_SOFTWARE ? SndDevGetAud() : SndDevGetDs();
        break;
    case SND_DEVICE_AUD:
        device = SndDevGetAud();
        break;
    case SND_DEVICE_DSOUND:
        device = SndDevGetDs();
        break;
    case SND_DEVICE_MUTE:
        device = s_testMuteDevice ? s_testMuteDevice : SndDevGetMute();
        break;
    default:
        return;
    }
    // Set before Initialize because SndShutdown, on failure, closes whatever s_device points to
    // and puts the null device back.
    s_device = device;
    device->SetForceStereo(s_forceStereo);
    if (!device->Initialize()) {
        LogMsg(2, "Sound failed to init");
        SndShutdown();
        return;
    }
    // The decode thread reads the device without a lock, so it starts only once the device is
    // running.
    if (!SndDecodeInitialize()) {
        LogMsg(2, "Sound decode thread failed to init");
        SndShutdown();
        return;
    }
    // The order matters: the mode comes from the running device's voice count, and the voice limit
    // comes from the mode.
    UpdateHardwareMode();
    UpdateMaxVoices();
    StartDevice();
    uint32_t eax = device->GetEaxLevel();
    OsSetSoundInfo(device->GetName(), device->GetVendor(), device->GetHardware2dVoices(),
                   device->GetHardware3dVoices(), eax);
    // SndShutdown empties the parameter table but not s_musicBlock, so these calls also clear the
    // two mirrored words of an earlier session.
    SndSetParam(SND_PARAM_MUSIC_A, 0);
    SndSetParam(SND_PARAM_MUSIC_B, 0);
    SndSetParam(SND_PARAM_MUSIC_STATE, 0);
}

// Restarts device and decode thread while keeping the keyed parameters and script functions, which
// SndShutdown would delete. Playing sounds and music do not survive it.
void SndReinitialize() {
    SndSoundResetAll();
    SndMusicDestroyAll();
    s_device->ClearFailure();
    // The thread ends before the device it reads is closed, and the cached sounds are flushed
    // while their device is still open.
    SndDecodeShutdown();
    SndCacheFlush();
    s_device->Close();

    // Only the choice between the two real devices follows the settings here.
    CSndDevice* device =
        (s_deviceType == SND_DEVICE_DSOUND || s_hardwareMode != SND_HW_MODE_SOFTWARE) ? SndDevGetDs() : SndDevGetAud();
    s_device = device;
    device->SetForceStereo(s_forceStereo);
    if (!device->Initialize()) {
        LogMsg(2, "Sound failed to re-initialize");
        SndShutdown();
        return;
    }
    if (!SndDecodeInitialize()) {
        LogMsg(2, "Sound decode thread failed to re-initialize");
        SndShutdown();
        return;
    }
    // A different device may offer another number of 3D voices, so the limit is computed again
    // before the 3D settings are sent.
    UpdateMaxVoices();
    StartDevice();
}

// Also the way out of a failed start, so it must cope with a half-started system. Sounds and music
// go before the decode thread and the cache, and the device closes after them.
void SndShutdown() {
    while (ScriptFunc* func = s_scriptFuncs.Head()) {
        // Unlinked before it is deleted, since the link lies inside the node; Head then gives the
        // next one until the table is empty.
        s_scriptFuncs.Remove(func);
        MemDeleteObject(func);
    }
    while (KeyValue* param = s_params.Head()) {
        s_params.Remove(param);
        MemDeleteObject(param);
    }
    SndSoundDestroyAll();
    SndMusicDestroyAll();
    s_device->ClearFailure();
    SndDecodeShutdown();
    SndCacheShutdown();
    // All sounds are gone by now, so bytes still counted would mean that a cache entry was not
    // released.
    ASSERT_MSG(!SndCacheGetBytes(), "!s_cacheBytes");
    s_device->Close();
    SndEnvFreeTable();
    SndCategoryDestroyAll();
    // Later calls land on the null device, and a second shutdown finds empty tables.
    s_device = SndDevGetNull();
}

uint32_t SndUpdate() {
    uint32_t now = s_clock();
    // The first call has no earlier frame, so its elapsed time becomes 0 rather than the whole
    // time since the clock began.
    if (!s_clockStarted) {
        s_clockStarted = true;
        s_lastUpdate = now;
        s_lastCategory = now;
    }
    // Unsigned subtraction stays right when the clock wraps: from 0xFFFFFFF0 to 0x10 is 32 ms.
    uint32_t elapsed = now - s_lastUpdate;
    s_elapsed = elapsed > MAX_ELAPSED_MS ? MAX_ELAPSED_MS : elapsed;
    // Set before the modules run, because they take their time from SndGetTime.
    s_now = now;

    SndDecodeUpdate();
    SndSoundCheckList();
    SndCacheServicePending();
    SndScriptUpdate();

    uint32_t sinceListener = now - s_lastListener;
    // In software mode, qualities 0 and 1 cancel a request that comes before the period is over,
    // while higher ones keep it. In hardware modes an early request stands, and a period of 0, as
    // from quality 2 on, makes the update due each frame.
    if (s_hardwareMode == SND_HW_MODE_SOFTWARE) {
        if (sinceListener >= s_preset.listenerPeriodSwMs)
            s_update3d = true;
        else if (s_quality <= 1)
            s_update3d = false;
    } else if (sinceListener >= s_preset.listenerPeriodHwMs) {
        s_update3d = true;
    }
    // The device of SndDevGetAud gets the listener each frame; others only when an update is due
    // and SndSetListener was called since the last one. The flags are cleared only here, so a
    // request waits until it is served.
    if (s_device == SndDevGetAud() || (s_update3d && s_listenerMoved)) {
        s_device->UpdateListener(s_listenerPos, s_listenerFacing);
        SndEnvUpdate();
        SndSoundAllocate3d();
        s_update3d = false;
        s_listenerMoved = false;
        s_lastListener = now;
    }

    SndSoundUpdateTimed();
    SndEnvUpdateLevel();
    SndSoundUpdatePositions();
    SndMusicUpdate();

    // At quality 2 this runs about every 40 ms, so a fade of one second takes some 25 steps. The
    // types are refreshed after the step, so the final value of a fade reaches the sounds too.
    if (now - s_lastCategory >= s_preset.categoryPeriodMs) {
        s_lastCategory = now;
        for (uint32_t type = 0; type < SND_NUM_TYPES; ++type) {
            if (!s_scale[type].active)
                continue;
            SndTypeScaleUpdate(&s_scale[type]);
            RefreshType(type);
        }
    }

    SndCacheTrim();

    float used = float(SndSoundCount() - SndSoundStreamingCount());
    // The share of voices in use, without streaming sounds. With 11 of 44 in use it is 0.25 and
    // the target 0.75; a limit of 0 counts as fully used.
    float u = s_voiceLimit ? Clamp01(used / float(s_voiceLimit)) : 1.0f;
    float target = 1.0f - u;
    float seconds = float(s_elapsed) / 1000.0f;
    // Differences of up to 0.1 are ignored, so the factor does not swing with each sound. It
    // recovers by at most 0.03 a second but drops by up to 0.5, reacting quickly to load and
    // forgetting it slowly.
    if (target > s_loadFactor + 0.1f)
        s_loadFactor += seconds * std::fmin(target - s_loadFactor, 0.03f);
    else if (target < s_loadFactor - 0.1f)
        s_loadFactor -= seconds * std::fmin(s_loadFactor - target, 0.5f);
    s_loadFactor = Clamp01(s_loadFactor);
    SndSoundUpdateLimits();

    s_device->Update();
    // Asked after the device has done its work for the frame. The shutdown puts the null device in
    // place, so later frames go on without sound.
    if (s_device->HasFailed()) {
        LogMsg(2, "A serious sound error occurred, turning off sound.");
        SndShutdown();
    }
    s_lastUpdate = now;
    return now;
}

void SndSetQuality(int32_t quality) {
    // Negative values become 0 and anything above 3 becomes 4, which keeps the index within the
    // five rows.
    if (quality < 0)
        quality = 0;
    else if (quality > 3)
        quality = 4;
    if (quality == s_quality)
        return;
    s_quality = quality;
    s_preset = PRESETS[quality];
    // The new limit applies at once; a quality change needs no restart.
    UpdateMaxVoices();
}

int32_t SndGetQuality() {
    return s_quality;
}

void SndSetHardwareEnabled(bool enabled) {
    bool changed = enabled != s_hardware;
    s_hardware = enabled;
    // Runs before the restart, which picks its device by the hardware mode, and runs even when the
    // setting is unchanged.
    UpdateHardwareMode();
    if (changed)
        Restart();
}

bool SndGetHardwareEnabled() {
    return s_hardware;
}

void SndSetForceStereo(bool enabled) {
    bool changed = enabled != s_forceStereo;
    s_forceStereo = enabled;
    // The device is told about stereo only before its Initialize, so a running one has to be
    // restarted.
    if (changed)
        Restart();
}

bool SndGetForceStereo() {
    return s_forceStereo;
}

void SndSetReverbEnabled(bool enabled) {
    s_reverb = enabled;
    if (!enabled)
        SndEnvResetReverb();
}

bool SndGetReverbEnabled() {
    return s_reverb;
}

void SndSetPlayInBackground(bool enabled) {
    s_playInBackground = enabled;
}

bool SndGetPlayInBackground() {
    return s_playInBackground;
}

// Hardware or stereo, if they were on, each restart a running device. The volume of 0.8 is the one
// the types have at program start.
void SndResetOptions() {
    SndSetPlayInBackground(false);
    SndSetHardwareEnabled(false);
    SndSetReverbEnabled(false);
    SndSetQuality(2);
    SndSetForceStereo(false);
    for (uint32_t type = 0; type < SND_NUM_TYPES; ++type)
        SndSetTypeVolume(type, 0.8f);
}

bool SndDeviceHasEax() {
    return s_device->GetEaxLevel() > 0;
}

bool SndDeviceHas3dChannels() {
    return s_device->GetHardware3dVoices() > 15;
}

uint32_t SndGetSpeakerMode() {
    return s_device->GetSpeakerMode();
}

uint32_t SndGetStat(uint32_t kind) {
    switch (kind) {
    case 0:
        return SndSoundCount() - SndSoundStreamingCount();
    case 1:
        return SndSoundStreamingCount();
    case 2:
        return SndSoundScriptCount();
    case 3: {
        uint64_t bytes = SndCacheGetBytes();
        // The cache counts in 64 bits; a larger total is reported as the highest 32-bit value
        // rather than wrapping to a small one.
        return bytes > UINT32_MAX ? UINT32_MAX : uint32_t(bytes);
    }
    case 4:
        return SndCacheGetDecodes();
    default:
        return 0;
    }
}

// --- Keyed parameters and script functions ---

int32_t SndSetParam(uint32_t key, int32_t value) {
    // The first use of a key creates its node and later ones overwrite the value, so a key has one
    // entry. Going through here also keeps the music block in step.
    KeyValue* param = s_params.Find(key);
    if (!param) {
        param = MemNewObject<KeyValue>(__FILE__, __LINE__);
        param->m_key.m_value = key;
        s_params.Add(param, THashKeyVal<uint32_t>::Hash(key));
    }
    param->m_value = value;
    SetMusicBlock(key, value);
    return value;
}

int32_t SndGetParam(uint32_t key) {
    KeyValue* param = s_params.Find(key);
    // An unknown key reads as 0 and cannot be told from one set to 0.
    return param ? param->m_value : 0;
}

int32_t SndGetMusicParam() {
    return SndGetParam(SND_PARAM_MUSIC_A);
}

void SndSetMusicParams(int32_t a, int32_t b) {
    SndSetParam(SND_PARAM_MUSIC_A, a);
    SndSetParam(SND_PARAM_MUSIC_B, b);
}

void SndSetMusicState(int32_t value) {
    SndSetParam(SND_PARAM_MUSIC_STATE, value);
}

// The entry belongs to the table until SndUnregisterScriptFunc or SndShutdown deletes it, so
// functions have to be registered again after a shutdown.
void SndRegisterScriptFunc(SndScriptFunc fn, uint32_t key, int32_t value) {
    ASSERT_MSG(fn, "fn");
    ScriptFunc* func = MemNewObject<ScriptFunc>(__FILE__, __LINE__);
    func->m_key.m_value = key;
    func->m_fn = fn;
    func->m_value = value;
    s_scriptFuncs.Add(func, THashKeyVal<uint32_t>::Hash(key));
}

void SndUnregisterScriptFunc(uint32_t key) {
    ScriptFunc* func = s_scriptFuncs.Find(key);
    if (!func)
        return;
    s_scriptFuncs.Remove(func);
    MemDeleteObject(func);
}

void SndCallScriptFunc(uint32_t key) {
    ScriptFunc* func = s_scriptFuncs.Find(key);
    // An unknown key is ignored. The node is not used after the call, so the function may
    // unregister its own key.
    if (func)
        func->m_fn(func->m_value);
}

// --- The internal layer ---

CSndDevice* SndGetDevice() {
    return s_device;
}

bool SndIsNullDevice() {
    return s_device == SndDevGetNull();
}

void* SndGetWindow() {
    return s_window;
}

uint32_t SndGetTime() {
    return s_now;
}

uint32_t SndGetFrameTime() {
    return s_elapsed;
}

float SndGetFrameSeconds() {
    // At most 0.2, because the elapsed time is capped.
    return float(s_elapsed) / 1000.0f;
}

void SndGetListener(SndVector* position, SndVector* facing) {
    *position = s_listenerPos;
    *facing = s_listenerFacing;
}

uint32_t SndGetHardwareMode() {
    return s_hardwareMode;
}

float SndGetLoadFactor() {
    return s_loadFactor;
}

float SndGetCullDistanceSq() {
    return s_cullDistanceSq;
}

float SndGetMaxFactorSq() {
    return s_maxFactorSq;
}

const SndQualityPreset* SndGetPreset() {
    return &s_preset;
}

uint32_t SndGetVoiceLimit() {
    return s_voiceLimit;
}

void SndSetUpdate3d() {
    s_update3d = true;
}

bool SndIsAudible() {
    return s_appActive || s_playInBackground;
}

RandomMinStd* SndGetRandom() {
    return &s_random.random;
}

int32_t* SndGetMusicParamBlock() {
    // Gives the live array, so later parameter changes show through the pointer.
    return s_musicBlock;
}

SndTypeScale* SndGetTypeScale(uint32_t index) {
    ASSERT(index <= SND_NUM_TYPES);
    return &s_scale[index];
}

void SndTypeScaleStart(SndTypeScale* scale, float target, uint32_t ms) {
    scale->startTime = s_now;
    scale->endTime = s_now + ms;
    // Starts from the scale in force now, so a new fade that interrupts another one begins where
    // that one stood.
    scale->start = SndDbToVolume(scale->scaleDb);
    scale->target = target;
    scale->active = 1;
}

void SndTypeScaleUpdate(SndTypeScale* scale) {
    // Signed differences keep the order right when the clock wraps during a fade.
    int32_t sinceEnd = int32_t(s_now - scale->endTime);
    int32_t span = int32_t(scale->endTime - scale->startTime);
    // Going from 1 to 0 in 1000 ms, 250 ms in gives 0.75, and with a master of 0.8 the scale is
    // 0.6. Exactly at the end the record stays active for one more update; a fade of 0 ms has no
    // span and goes straight to the target below.
    if (sinceEnd <= 0 && span > 0) {
        float f = float(int32_t(s_now - scale->startTime)) / float(span);
        float value = Clamp01(scale->start + f * (scale->target - scale->start));
        scale->scaleDb = SndVolumeToDb(Clamp01(scale->master * value));
        return;
    }
    scale->scaleDb = SndVolumeToDb(Clamp01(scale->target * scale->master));
    scale->active = 0;
}

void SndTestSetClock(uint32_t (*clock)()) {
    // Both SndInitialize and SndUpdate read the time through this pointer.
    s_clock = clock ? clock : ExeClockMs;
}

void SndTestSetLoadFactor(float factor) {
    // The next SndUpdate moves on from this value at its usual limited pace.
    s_loadFactor = factor;
}

void SndTestSetMuteDevice(CSndDevice* device) {
    // Read only when SndInitialize runs with the mute device type, so it must be set before that.
    // The pointer is kept, and the device has to live until it is shut down and replaced.
    s_testMuteDevice = device;
}
