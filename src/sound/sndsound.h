// Sound instances, categories and voice allocation. A CSoundImp is one playing use of cached
// sound data: it holds the copied request, its device sound, its handle and its category, and
// decides whether it may have a voice. Categories limit how many sounds of a kind play at once;
// positional loops share their category's voices by distance. The cache creates and starts
// instances; SndUpdate runs the per-frame steps below.
#pragma once

#include <cstdint>

#include "base/rtl/handle.h"
#include "base/rtl/hash.h"
#include "base/rtl/list.h"
#include "base/rtl/priqueue.h"
#include "sound/snddecode.h"
#include "sound/snddev.h"
#include "sound/sndscript.h"
#include "sound/sound.h"

class CSndCacheImp;
class CSoundImp;

// The object behind an HSound: the playing sound, null once it ended.
class CSoundHandle : public CHandleObject {
public:
    CSoundImp* m_sound = nullptr;
    ~CSoundHandle() override;
};

// Main-queue order: a max-heap on the unsigned key, so the head is a sound of lowest priority.
class TPriLinkSndKey : public TPriLink {
public:
    int32_t m_key = 0;
    bool Precedes(const TPriLink& other) const override {
        return uint32_t(m_key) > uint32_t(static_cast<const TPriLinkSndKey&>(other).m_key);
    }
};

// A named section of the category profile; the key comes first, as the category table needs.
class SndCategory {
public:
    THashKeyVal<uint32_t> m_key = {0};  // SndNameKey of the section name
    THashLink<SndCategory> m_link;
    int32_t m_volume = 0;      // millibels added to every sound of the category
    int32_t m_effects = -10000;
    int32_t m_playing = 0;     // sounds that hold a voice through a start
    int32_t m_maxSounds = 0;
    int32_t m_limit = 0;       // current limit
    int32_t m_minSounds = 0;
    int32_t m_soundType = 0;   // the type of requests that give type 0
    int32_t m_3dMode = 0;      // 0 plain, 1 positional, 2 positional and movable
    int m_solo = 0;
    int m_mute = 0;
    char m_name[8] = {};

    uint32_t Key() const { return m_key.m_value; }
    int32_t Volume() const { return m_volume; }
    int32_t Effects() const { return m_effects; }
    int32_t GetLimit() const { return m_limit; }
    int32_t GetNumPlaying() const { return m_playing; }
    void AddPlaying() { ++m_playing; }
    void RemovePlaying() { --m_playing; }
    // The sound type, 0 when the profile gave one outside 0..4.
    uint32_t SoundType() const;
    int32_t Mode3d() const { return m_3dMode; }
    int Solo() const { return m_solo; }
    int Mute() const { return m_mute; }
    const char* Name() const { return m_name; }
    // Recomputes the current limit from the load factor; `soloMode` when any category is Solo.
    void UpdateLimit(bool soloMode);
};

class CSoundImp {
public:
    TLink<CSoundImp> m_entryLink;   // in the cache entry's m_sounds
    TPriLinkSndKey m_mainLink;      // main priority queue
    TPriLinkTime m_scriptLink;      // script queue, on the next script time
    TLink<CSoundImp> m_checkLink;   // s_checkSnd
    TLink<CSoundImp> m_timedLink;   // envelopes and level filters
    TLink<CSoundImp> m_loop3dLink;  // 3D loops
    TLink<CSoundImp> m_envLink;     // environment sources
    TLink<CSoundImp> m_allLink;     // every live instance
    SndInfo m_info;
    float m_distanceSq = 0.0f;
    CSoundHandle* m_handle = nullptr;
    SndDeviceSound* m_buffer = nullptr;
    HSndScriptContext m_context = nullptr;
    CSndCacheImp* m_entry = nullptr;
    uint32_t m_startTime = 0;
    uint32_t m_envelopeTime = 0;
    uint32_t m_levelTime = 0;
    HDecodeTask m_task = nullptr;
    bool m_culled = false;
    SndOcclusion m_occlusion = {};
    uint32_t m_occlusionCounter = 0;
    float m_occlusionFactor = 1.0f;
    SndCategory* m_category = nullptr;

    virtual ~CSoundImp() = default;
    // Slot 0: leaves every list, releases the device sound and frees the instance.
    virtual void Destroy();
    // Slot 1: forgets the handle.
    virtual void Detach();
    // Slot 2: moves a movable sound.
    virtual void SetPosition(const SndVector& position);
    // Slot 3: the volume of SndSetVolume, in millibels.
    virtual void SetHandleVolume(int32_t db);
    virtual HSndScriptContext GetContext() const { return m_context; }
    virtual SndDeviceSound* GetBuffer() const { return m_buffer; }
    virtual int32_t GetCurrentDb() const { return m_info.currentDb; }
    virtual bool IsCulled() const { return m_culled; }
    // Slot 8: 0 until the stream's decode task has its buffer, then 1.
    virtual int StartStreaming();
    // Slot 9: 1 when the sound started (or waits for a 3D voice), 0 when it may not.
    virtual int Start();
    // Slot 10: whether the check list keeps the sound.
    virtual bool IsAlive();
    // Slot 11: starts the script of script data.
    virtual int StartScript(HSndScriptCode code);
    // Slot 12: volume again when the sound's type is `type`.
    virtual void RefreshVolume(uint32_t type);
    virtual int32_t GetHandleDb() const { return m_info.handleVolumeDb; }
    // Slot 14: the sound's current amplitude level.
    virtual float GetLevel();
    // Slot 15: starts the script over.
    virtual void ResetScript();

    // The device's play position over the bytes of the device sound; 0 without one.
    float GetProgress() const;

    // Computes the volume and sends it when it changed.
    void UpdateVolume();
    uint32_t Type() const { return m_info.flags & SND_FLAG_TYPE_MASK; }

    // Whether a 3D sound is within reach of the listener; keeps its squared distance.
    bool Audible();
    // Keeps the sound without voice (inaudible, or over its category's share).
    void Cull();
    // Gives a culled sound its voice back.
    void Revive();
    // Advances the envelopes when a category period has passed.
    void EnvelopeStep();
    // Updates the occlusion and sends it.
    void SendOcclusion();
};

// Creates an instance for `entry`, pointed at by `handle` (or null); called by the cache.
CSoundImp* SndSoundCreate(CSndCacheImp* entry, CSoundHandle* handle, const SndInfo& info, uint32_t flags);

// The category of `key`, or the "default" one (created on demand).
SndCategory* SndCategoryFind(uint32_t key);
// The category of `key`, created when absent (the profile reader).
SndCategory* SndCategoryGet(uint32_t key);
// Whether a category profile was loaded: categories created on demand are then all zero.
void SndCategorySetProfileLoaded(bool loaded);
// Destroys every category.
void SndCategoryDestroyAll();

// --- Per-frame steps of SndUpdate ---
void SndSoundCheckList();
void SndSoundUpdateTimed();
void SndSoundUpdatePositions();
void SndSoundAllocate3d();
void SndSoundUpdateLimits();
// Volumes again after a change of type volume (`type`), or of every type when `type` is
// SND_NUM_TYPES.
void SndSoundRefreshVolumes(uint32_t type);
// Fades every sound of the main queue that holds a device sound and destroys every instance.
void SndSoundFadeOutAll(uint32_t ms);
// Resets scripted sounds and destroys every other instance (device change).
void SndSoundResetAll();
// Destroys every instance.
void SndSoundDestroyAll();

// --- The script queue, for the script scheduler ---
CSoundImp* SndSoundScriptHead();
void SndSoundScriptSchedule(CSoundImp* sound, uint32_t time);

// Counts: live instances, streaming instances, scheduled scripts.
uint32_t SndSoundCount();
uint32_t SndSoundStreamingCount();
uint32_t SndSoundScriptCount();

// --- For tests only ---
// Whether the sound of `sound` holds a device sound that the device reports playing.
bool SndSoundTestIsPlaying(HSound sound);
