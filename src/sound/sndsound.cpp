// Sound instances, categories and voice allocation, of sndsound.h.
#include "sound/sndsound.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "base/rtl/array.h"
#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "sound/sndcache.h"
#include "sound/sndenv.h"
#include "sound/sndint.h"

namespace {

// More sounds than this in the main queue make room only by dropping one of lower priority.
const uint32_t MAIN_QUEUE_LIMIT = 255;
// A sound stays on s_timed while one of these flags or SND_FLAG_LEVEL is set; EnvelopeStep clears
// each of them as its envelope ends.
const uint32_t ENVELOPE_FLAGS = SND_FLAG_VOLUME_ENV | SND_FLAG_PITCH_ENV | SND_FLAG_PAN_ENV;

// Holds the sounds that compete for playback. SndSoundCreate adds each new sound, while Cull and
// StartScript take it out so that it no longer counts toward MAIN_QUEUE_LIMIT.
TPriQueue<CSoundImp> s_mainQueue(&CSoundImp::m_mainLink);
TPriQueue<CSoundImp> s_scriptQueue(&CSoundImp::m_scriptLink);
// Non-looping sounds that have started; SndSoundCheckList destroys them once they stop being
// alive. Loops are never linked here, so they last until something destroys them explicitly.
TList<CSoundImp> s_checkSnd(PriqLinkOffset(&CSoundImp::m_checkLink));
TList<CSoundImp> s_timed(PriqLinkOffset(&CSoundImp::m_timedLink));
// Looping 3D sounds, whose playback is decided by SndSoundAllocate3d and not by Start.
TList<CSoundImp> s_loop3d(PriqLinkOffset(&CSoundImp::m_loop3dLink));
TList<CSoundImp> s_all(PriqLinkOffset(&CSoundImp::m_allLink));
uint32_t s_soundCount;
// Counts streaming sounds that hold a buffer. It rises when StartStreaming receives the buffer and
// falls in Destroy, so a stream still waiting for its task is not included.
uint32_t s_streamingCount;

THashTable<SndCategory, THashKeyVal<uint32_t>> s_categories(PriqLinkOffset(&SndCategory::m_link));
bool s_profileLoaded;

struct QueueKey {
    int32_t key;
    int32_t priority;
};

// Tests run from most to least important and the first match wins, so a looping effect gets {-7,
// 6} and not {-2, 1}. In each pair the key is -(priority + 1); Start compares the priority to
// decide whether one sound may displace another.
QueueKey KeyOf(uint32_t flags) {
    if (flags & SND_FLAG_LOOPING)
        return {-7, 6};
    switch (flags & SND_FLAG_TYPE_MASK) {
    case SND_TYPE_DIALOG:
        return {-6, 5};
    case SND_TYPE_MUSIC:
        return {-5, 4};
    case SND_TYPE_INTERFACE:
        return {-4, 3};
    }
    if (flags & SND_FLAG_PRIORITY)
        return {-3, 2};
    if ((flags & SND_FLAG_TYPE_MASK) == SND_TYPE_EFFECT)
        return {-2, 1};
    return {-1, 0};
}

SndCategory* CreateCategory(uint32_t key) {
    SndCategory* category = MemNewObject<SndCategory>(__FILE__, __LINE__);
    category->m_key.m_value = key;
    // Without a profile a new category gets a usable range. The limit of 8 is what UpdateLimit
    // computes at a load factor of 0.5: 4 + (12 - 4) * 0.5.
    if (!s_profileLoaded) {
        category->m_minSounds = 4;
        category->m_limit = 8;
        category->m_maxSounds = 12;
    }
    // The 8 bytes are the seven letters and the terminating zero.
    if (key == SND_CATEGORY_DEFAULT)
        std::memcpy(category->m_name, "default", 8);
    s_categories.Add(category, THashKeyVal<uint32_t>::Hash(key));
    return category;
}

bool SoloMode() {
    for (SndCategory* c = s_categories.Head(); c; c = s_categories.Next(c)) {
        if (c->m_solo)
            return true;
    }
    return false;
}

}  // namespace

// --- Categories ---

uint32_t SndCategory::SoundType() const {
    // The type indexes the five type volumes; a profile may hold anything here.
    if (m_soundType < 0 || m_soundType >= int32_t(SND_NUM_TYPES)) {
        LogMsg(2, "Sound category '%s': SoundType %d is not a sound type, using 0", m_name, m_soundType);
        return 0;
    }
    return uint32_t(m_soundType);
}

// Scales the limit between m_minSounds and m_maxSounds by the load factor. A limit of 0 makes
// Start refuse sounds of this category and SndSoundAllocate3d cull its loops, which is how mute
// and another category's solo take effect.
void SndCategory::UpdateLimit(bool soloMode) {
    if ((soloMode && !m_solo) || m_mute) {
        m_limit = 0;
        return;
    }
    double candidate = std::round(double(m_minSounds) + double(int64_t(m_maxSounds) - m_minSounds) * SndGetLoadFactor());
    // Clamping while still a double keeps the conversion to an integer defined for extreme profile
    // values.
    candidate = std::clamp(candidate, double(INT32_MIN), double(INT32_MAX));
    int64_t value = int64_t(candidate);
    int64_t diff = value - m_limit;
    // A change of one is ignored so that the limit does not flicker with small load changes: from
    // 8, a computed 9 keeps 8, while 10 is taken over.
    if (diff > 1 || diff < -1)
        m_limit = int32_t(value);
}

// An unknown key yields the default category, created on first need, and no category is made for
// the key itself. The category's Key() can therefore differ from the key asked for; SndCategoryGet
// is the variant that creates the missing one.
SndCategory* SndCategoryFind(uint32_t key) {
    SndCategory* category = s_categories.Find(key);
    if (category)
        return category;
    category = s_categories.Find(SND_CATEGORY_DEFAULT);
    return category ? category : CreateCategory(SND_CATEGORY_DEFAULT);
}

SndCategory* SndCategoryGet(uint32_t key) {
    SndCategory* category = s_categories.Find(key);
    return category ? category : CreateCategory(key);
}

void SndCategorySetProfileLoaded(bool loaded) {
    s_profileLoaded = loaded;
}

// Sounds keep plain pointers to their category and Destroy uses them to give back the playing
// count, so the sounds must be destroyed before this runs.
void SndCategoryDestroyAll() {
    while (SndCategory* category = s_categories.Head()) {
        s_categories.Remove(category);
        MemDeleteObject(category);
    }
}

// --- Instances ---

CSoundImp* SndSoundCreate(CSndCacheImp* entry, CSoundHandle* handle, const SndInfo& info, uint32_t flags) {
    CSoundImp* sound = MemNewObject<CSoundImp>(__FILE__, __LINE__);
    sound->m_entry = entry;
    sound->m_info = info;
    SndOcclusionInit(&sound->m_occlusion);
    // The link between handle and sound runs both ways, so Destroy and Detach have to clear both
    // ends.
    if (handle) {
        handle->m_sound = sound;
        sound->m_handle = handle;
    }
    entry->AddSound(sound);
    s_all.Link(sound);
    ++s_soundCount;

    if (!(flags & SND_FLAG_CATEGORY)) {
        sound->m_info.category = SND_CATEGORY_DEFAULT;
        flags |= SND_FLAG_CATEGORY;
    }
    // This comes before the envelopes are evaluated, because a volume envelope supplies its own
    // starting value below.
    if (!(flags & SND_FLAG_VOLUME))
        sound->m_info.volumeDb = 0;
    // An envelope flag without keys has nothing to follow.
    if (!sound->m_info.volumeEnvelope.m_keys.Count())
        flags &= ~SND_FLAG_VOLUME_ENV;
    if (!sound->m_info.pitchEnvelope.m_keys.Count())
        flags &= ~SND_FLAG_PITCH_ENV;
    if (!sound->m_info.panEnvelope.m_keys.Count())
        flags &= ~SND_FLAG_PAN_ENV;
    sound->m_info.flags = flags;
    // Evaluating at 0 gives the sound its first envelope values now, so it does not start at the
    // plain pitch, pan or volume and jump at the first EnvelopeStep.
    if (flags & (SND_FLAG_LEVEL | ENVELOPE_FLAGS)) {
        s_timed.Link(sound);
        if (flags & SND_FLAG_PITCH_ENV)
            sound->m_info.pitch = sound->m_info.pitchEnvelope.Evaluate(0);
        if (flags & SND_FLAG_PAN_ENV)
            sound->m_info.pan = sound->m_info.panEnvelope.Evaluate(0);
        if (flags & SND_FLAG_VOLUME_ENV)
            sound->m_info.volumeDb = sound->m_info.volumeEnvelope.Evaluate(0);
    }
    sound->m_category = SndCategoryFind(sound->m_info.category);
    // The category supplies the type only when the flags carry none. This must precede
    // UpdateVolume, which reads the type volume, and KeyOf, which ranks by type.
    if (!(flags & SND_FLAG_TYPE_MASK))
        sound->m_info.flags |= sound->m_category->SoundType();

    sound->m_info.currentDb = 0;
    sound->UpdateVolume();
    sound->m_mainLink.m_key = KeyOf(sound->m_info.flags).key;
    s_mainQueue.Add(sound);
    return sound;
}

// Undoes whatever stage the sound reached and frees the object, so neither the caller nor a list
// walk may touch the sound afterwards. A walk has to fetch its next element first.
void CSoundImp::Destroy() {
    if (m_handle) {
        m_handle->m_sound = nullptr;
        m_handle = nullptr;
    }
    // A stream is counted only once it has its buffer, so the buffer is tested here, before it is
    // released and cleared below.
    if ((m_info.flags & SND_FLAG_STREAMING) && m_buffer) {
        m_entry->EndStreamBuffer();
        --s_streamingCount;
    }
    m_entry->RemoveSound(this);
    if (m_buffer) {
        SndGetDevice()->ReleaseSound(m_buffer);
        m_buffer = nullptr;
    }
    // The flag is set together with AddPlaying in Start. Sounds that were refused, and 3D loops,
    // never have it and must not lower the count.
    if (m_info.flags & SND_FLAG_IN_CATEGORY) {
        ASSERT_MSG(m_category->GetNumPlaying(), "m_category->GetNumPlaying()");
        m_category->RemovePlaying();
    }
    if (m_context) {
        HandleClose(m_context);
        m_context = nullptr;
    }
    if (m_task) {
        HandleClose(m_task);
        m_task = nullptr;
    }
    --s_soundCount;
    // The links leave their lists and queues as the object ends.
    MemDeleteObject(this);
}

// Cuts the tie to the handle but leaves the sound running; from then on the handle finds no sound.
void CSoundImp::Detach() {
    if (m_handle) {
        m_handle->m_sound = nullptr;
        m_handle = nullptr;
    }
}

void CSoundImp::SetPosition(const SndVector& position) {
    if (!(m_info.flags & SND_FLAG_MOVABLE))
        return;
    float dx = position.x - m_info.position.x;
    float dy = position.y - m_info.position.y;
    float dz = position.z - m_info.position.z;
    // The distance is measured from the last accepted position, so slow movement adds up. With a
    // threshold of 1, a step of 0.6 gives 0.36 and is ignored, but a second one gives 1.44 and is
    // applied.
    if (dx * dx + dy * dy + dz * dz < SndGetPreset()->listenerMoveSq)
        return;
    m_info.position = position;
    SndSetUpdate3d();
    if (m_buffer)
        SndGetDevice()->SetPosition(m_buffer, position);
    if (m_context)
        SndScriptContextSetPosition(m_context, position);
}

void CSoundImp::SetHandleVolume(int32_t db) {
    m_info.handleVolumeDb = db;
    UpdateVolume();
    if (m_context)
        SndScriptContextSetVolume(m_context, SndDbToVolume(db));
}

// Adds the type, handle, own and category volumes and clamps the sum to -10000..0. For example
// -600, -300, -100 and 0 give -1000. The sum is 64-bit so that extreme parts cannot overflow
// before the clamp.
void CSoundImp::UpdateVolume() {
    int64_t db = -10000;
    if (SndIsAudible()) {
        db = int64_t(SndGetTypeVolumeDb(Type())) + m_info.handleVolumeDb + m_info.volumeDb;
        if (m_category)
            db += m_category->Volume();
        db = std::clamp<int64_t>(db, -10000, 0);
    }
    // The device is called only on a change, so frequent refreshes cost little.
    if (int32_t(db) == m_info.currentDb)
        return;
    m_info.currentDb = int32_t(db);
    if (m_buffer)
        SndGetDevice()->SetVolume(m_buffer, m_info.currentDb);
}

// Besides answering, this stores m_distanceSq, which SndSoundAllocate3d sorts by. Sounds that are
// not 3D return early and leave it untouched.
bool CSoundImp::Audible() {
    if (!(m_info.flags & SND_FLAG_3D))
        return true;
    SndVector listener;
    SndVector facing;
    SndGetListener(&listener, &facing);
    float dx = m_info.position.x - listener.x;
    float dy = m_info.position.y - listener.y;
    float dz = m_info.position.z - listener.z;
    m_distanceSq = dx * dx + dy * dy + dz * dz;
    float limit = SndGetCullDistanceSq();
    // Everything is compared squared to avoid a root. With a squared factor of 4 and a distance of
    // 10 the limit is 400, so the sound is audible below 20 units.
    if ((m_info.flags & SND_FLAG_DISTANCE) && m_info.distance != 0.0f)
        limit = SndGetMaxFactorSq() * m_info.distance * m_info.distance;
    return m_distanceSq < limit;
}

// Silences a sound without destroying it: m_culled keeps IsAlive true, and Revive can bring it
// back. Script sounds are left alone.
void CSoundImp::Cull() {
    if (m_context || m_culled)
        return;
    m_culled = true;
    if (m_mainLink.IsLinked())
        s_mainQueue.Remove(this);
    // A streaming sound keeps its buffer, since GetDeviceSound does not replace one that came from
    // a stream task, and Destroy relies on it to balance the stream counts.
    if (!(m_info.flags & SND_FLAG_STREAMING) && m_buffer) {
        SndGetDevice()->ReleaseSound(m_buffer);
        m_buffer = nullptr;
    }
}

void CSoundImp::SendOcclusion() {
    SndOcclusionUpdate(m_info.position, m_category->Effects(), &m_occlusion, &m_occlusionFactor,
                       &m_occlusionCounter);
    if (m_buffer)
        SndGetDevice()->SetOcclusion(m_buffer, &m_occlusion);
}

// Reverses Cull by queueing the sound again and fetching a buffer if it has none. Volume and
// occlusion are brought up to date before Play.
void CSoundImp::Revive() {
    m_culled = false;
    if (!m_mainLink.IsLinked())
        s_mainQueue.Add(this);
    if (!m_buffer)
        m_buffer = m_entry->GetDeviceSound();
    if (!m_buffer)
        return;
    UpdateVolume();
    SendOcclusion();
    SndSetUpdate3d();
    SndGetDevice()->Play(&m_info, m_entry->GetFormat(), m_buffer);
}

// Meant to be called repeatedly. The first call creates the task and returns 0, later calls return
// 0 while it runs, and 1 means it has finished, with or without a buffer.
int CSoundImp::StartStreaming() {
    if (!(m_info.flags & SND_FLAG_STREAMING)) {
        ASSERT_MSG(!(m_info.flags & SND_FLAG_STREAMING), "!(m_info.flags & SND_FLAG_STREAMING)");
        m_task = m_entry->CreateStreamTask();
        m_info.flags |= SND_FLAG_STREAMING;
        return 0;
    }
    SndDeviceSound* buffer = nullptr;
    if (!m_entry->PollTask(&m_task, &buffer))
        return 0;
    if (!buffer) {
        // Nothing to play: Start refuses the sound and the cache destroys it.
        m_entry->MarkUnusable();
        return 1;
    }
    m_buffer = buffer;
    m_entry->StartStreamBuffer();
    ++s_streamingCount;
    return 1;
}

// Returns 0 when the sound is refused, without destroying it. The checks run before the category
// count is raised, so a refusal leaves no count to give back.
int CSoundImp::Start() {
    ASSERT_MSG(m_category, "m_category");
    uint32_t now = SndGetTime();
    m_startTime = now;
    m_envelopeTime = now;
    m_levelTime = now;
    // Sound data with more than one channel is played without a position, so the flags go before
    // the 3D branches below look at them.
    if ((m_info.flags & (SND_FLAG_3D | SND_FLAG_MOVABLE)) && m_entry->GetFormat()->channels > 1)
        m_info.flags &= ~(SND_FLAG_3D | SND_FLAG_MOVABLE);
    bool streaming = (m_info.flags & SND_FLAG_STREAMING) != 0;
    if (m_info.flags & SND_FLAG_3D) {
        // A 3D loop starts culled and reports success. The next SndSoundAllocate3d decides whether
        // it is near enough to be heard, and applies the category limit there, so AddPlaying is
        // not called for it.
        if (m_info.flags & SND_FLAG_LOOPING) {
            s_loop3d.Link(this);
            Cull();
            return 1;
        }
        if (!streaming && !Audible())
            return 0;
    }
    // This sound is already in the queue from SndSoundCreate, so it counts itself and may even be
    // the head. A dialog (5) displaces an effect (1) at the head, but an effect facing another
    // effect is refused.
    if (s_mainQueue.Count() > MAIN_QUEUE_LIMIT) {
        CSoundImp* head = s_mainQueue.Top();
        if (head == this || KeyOf(head->m_info.flags).priority >= KeyOf(m_info.flags).priority)
            return 0;
        head->Destroy();
    }
    if (m_category->GetNumPlaying() >= m_category->GetLimit())
        return 0;
    if (streaming) {
        // A stream whose task produced no buffer has nothing to play.
        if (!m_buffer)
            return 0;
    } else {
        ASSERT_MSG(!m_buffer, "!m_buffer");
        m_buffer = m_entry->GetDeviceSound();
        if (!m_buffer)
            return 0;
    }
    m_info.flags |= SND_FLAG_IN_CATEGORY;
    m_category->AddPlaying();
    if (!(m_info.flags & SND_FLAG_LOOPING))
        s_checkSnd.Link(this);
    UpdateVolume();
    if (m_info.flags & SND_FLAG_3D) {
        SendOcclusion();
        SndSetUpdate3d();
    }
    SndGetDevice()->Play(&m_info, m_entry->GetFormat(), m_buffer);
    return 1;
}

// A timed sound lives by the clock alone, whatever the device reports. The unsigned subtraction
// stays right when the clock wraps: a start of 0xFFFFFF00 and a time of 0x100 give 512.
bool CSoundImp::IsAlive() {
    if (m_info.flags & SND_FLAG_TIMED)
        return SndGetTime() - m_startTime < m_info.loopTime;
    return m_culled || m_context || (m_buffer && SndGetDevice()->IsPlaying(m_buffer));
}

// Hands the sound to a script context in place of a buffer. On success it leaves the main queue
// and is scheduled for the current time; on failure it stays queued and 0 is returned.
int CSoundImp::StartScript(HSndScriptCode code) {
    ASSERT_MSG(!m_buffer, "!m_buffer");
    ASSERT_MSG(!m_context, "!m_context");
    m_context = SndScriptContextCreate(code, m_info.position, m_info.distance, m_info.flags);
    if (!m_context)
        return 0;
    if (m_mainLink.IsLinked())
        s_mainQueue.Remove(this);
    SndSoundScriptSchedule(this, SndGetTime());
    return 1;
}

void CSoundImp::RefreshVolume(uint32_t type) {
    if (Type() == type)
        UpdateVolume();
}

float CSoundImp::GetLevel() {
    if (m_context)
        return SndScriptContextGetLevel(m_context);
    return (m_info.flags & SND_FLAG_LEVEL) ? m_entry->GetLevel() : 0.0f;
}

float CSoundImp::GetProgress() const {
    uint32_t position = 0;
    // The size test also prevents a division by zero. A position of 22050 in 88200 bytes gives
    // 0.25.
    if (!m_buffer || !m_entry->m_bufferSize || !SndGetDevice()->GetPosition(m_buffer, &position))
        return 0.0f;
    return std::min(1.0f, float(position) / float(m_entry->m_bufferSize));
}

void CSoundImp::ResetScript() {
    if (m_context)
        SndScriptContextReset(m_context);
}

// Applies the envelopes at most once per categoryPeriodMs. Evaluate receives the time since the
// previous step, not since the start, because m_envelopeTime moves forward with each step.
void CSoundImp::EnvelopeStep() {
    uint32_t now = SndGetTime();
    uint32_t elapsed = now - m_envelopeTime;
    // Returning before m_envelopeTime changes lets the skipped time carry over into the next step.
    if (elapsed < SndGetPreset()->categoryPeriodMs || !m_buffer)
        return;
    m_envelopeTime = now;
    if (m_info.flags & SND_FLAG_VOLUME_ENV) {
        int32_t value = m_info.volumeEnvelope.Evaluate(elapsed);
        if (value != m_info.volumeDb) {
            m_info.volumeDb = value;
            UpdateVolume();
        }
        if (m_info.volumeEnvelope.AtEnd())
            m_info.flags &= ~SND_FLAG_VOLUME_ENV;
    }
    if (m_info.flags & SND_FLAG_PITCH_ENV) {
        float value = m_info.pitchEnvelope.Evaluate(elapsed);
        if (value != m_info.pitch) {
            m_info.pitch = value;
            // Pitch is a factor on the sample rate: 1.5 at 22050 gives 33075.
            SndGetDevice()->SetFrequency(m_buffer, int64_t(double(value) * m_entry->GetFormat()->samplesPerSec));
        }
        if (m_info.pitchEnvelope.AtEnd())
            m_info.flags &= ~SND_FLAG_PITCH_ENV;
    }
    if (m_info.flags & SND_FLAG_PAN_ENV) {
        float value = m_info.panEnvelope.Evaluate(elapsed);
        if (value != m_info.pan) {
            m_info.pan = value;
            SndGetDevice()->SetPan(m_buffer, value);
        }
        if (m_info.panEnvelope.AtEnd())
            m_info.flags &= ~SND_FLAG_PAN_ENV;
    }
}

// --- Per-frame steps ---

void SndSoundCheckList() {
    // Destroys finished sounds from the front and stops at the first living one, which keeps a
    // call cheap. Finished sounds behind it wait for a later call. The loop advances because
    // Destroy takes the head out of the list.
    while (CSoundImp* head = s_checkSnd.Head()) {
        if (head->IsAlive()) {
            s_checkSnd.Unlink(head);
            s_checkSnd.Link(head);
            return;
        }
        head->Destroy();
    }
}

void SndSoundUpdateTimed() {
    uint32_t now = SndGetTime();
    CSoundImp* next;
    for (CSoundImp* sound = s_timed.Head(); sound; sound = next) {
        // Fetched first because the sound may be unlinked at the end of this pass.
        next = s_timed.Next(sound);
        sound->EnvelopeStep();
        if ((sound->m_info.flags & SND_FLAG_LEVEL) && sound->IsAlive()) {
            uint32_t ms = now - sound->m_levelTime;
            // Two updates within the same millisecond still advance the level by 1.
            sound->m_entry->AdvanceLevel(ms ? ms : 1);
            sound->m_levelTime = now;
        }
        if (!(sound->m_info.flags & (ENVELOPE_FLAGS | SND_FLAG_LEVEL)))
            s_timed.Unlink(sound);
    }
}

void SndSoundUpdatePositions() {
    for (uint32_t i = 0; i < s_mainQueue.Count(); ++i) {
        CSoundImp* sound = s_mainQueue.At(i);
        if (sound->m_buffer)
            sound->SendOcclusion();
    }
}

// Shares out the playing slots among looping 3D sounds. Audible loops are grouped by category and
// ordered by distance, then the nearest ones up to the limit play and the rest are culled. With a
// limit of 2 and squared distances 4, 9 and 25, the third is culled.
void SndSoundAllocate3d() {
    struct Candidate {
        uint32_t category;
        float distanceSq;
        CSoundImp* sound;
    };
    TArray<Candidate> candidates;
    CSoundImp* next;
    for (CSoundImp* sound = s_loop3d.Head(); sound; sound = next) {
        next = s_loop3d.Next(sound);
        if (sound->Audible())
            candidates.Add({sound->m_category->Key(), sound->m_distanceSq, sound});
        else
            sound->Cull();
    }
    // Equal distances keep their list order, so the choice between such loops does not depend on
    // the sort.
    std::stable_sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
        if (a.category != b.category)
            return a.category < b.category;
        return a.distanceSq < b.distanceSq;
    });
    uint32_t category = 0;
    int32_t count = 0;
    for (uint32_t i = 0; i < candidates.Count(); ++i) {
        CSoundImp* sound = candidates[i].sound;
        // The test for i == 0 is needed because 0 may itself be the first category's key.
        if (i == 0 || candidates[i].category != category) {
            category = candidates[i].category;
            count = 0;
        }
        if (count < sound->m_category->GetLimit()) {
            ++count;
            if (!sound->GetContext() && sound->IsCulled())
                sound->Revive();
        } else {
            sound->Cull();
        }
    }
}

void SndSoundUpdateLimits() {
    // Solo is determined over all categories before any limit changes, since one solo category
    // silences the others.
    bool solo = SoloMode();
    for (SndCategory* c = s_categories.Head(); c; c = s_categories.Next(c))
        c->UpdateLimit(solo);
}

// SND_NUM_TYPES stands for every type here; a smaller value refreshes only sounds of that type.
void SndSoundRefreshVolumes(uint32_t type) {
    for (CSoundImp* sound = s_all.Head(); sound; sound = s_all.Next(sound)) {
        if (type == SND_NUM_TYPES)
            sound->UpdateVolume();
        else
            sound->RefreshVolume(type);
    }
}

// Each fade begins at the sound's current volume. Script sounds are not reached, as StartScript
// took them out of the main queue.
void SndSoundFadeOutAll(uint32_t ms) {
    for (uint32_t i = 0; i < s_mainQueue.Count(); ++i) {
        CSoundImp* sound = s_mainQueue.At(i);
        if (!sound->IsCulled() && sound->GetBuffer())
            SndDecodeFadeOut(sound->GetBuffer(), ms, sound->GetCurrentDb());
    }
}

// Script sounds survive and have their context reset, while all others are destroyed.
void SndSoundResetAll() {
    CSoundImp* next;
    for (CSoundImp* sound = s_all.Head(); sound; sound = next) {
        next = s_all.Next(sound);
        if (sound->GetContext())
            sound->ResetScript();
        else
            sound->Destroy();
    }
}

void SndSoundDestroyAll() {
    while (CSoundImp* sound = s_all.Head())
        sound->Destroy();
    ASSERT_MSG(!s_checkSnd.Head(), "!s_checkSnd.Head()");
}

CSoundImp* SndSoundScriptHead() {
    return s_scriptQueue.Top();
}

// The link must leave the queue before its priority changes, because the queue orders by that
// value and would otherwise hold the sound in the wrong place.
void SndSoundScriptSchedule(CSoundImp* sound, uint32_t time) {
    if (sound->m_scriptLink.IsLinked())
        s_scriptQueue.Remove(sound);
    sound->m_scriptLink.m_priority = int32_t(time);
    s_scriptQueue.Add(sound);
}

uint32_t SndSoundCount() {
    return s_soundCount;
}

uint32_t SndSoundStreamingCount() {
    return s_streamingCount;
}

uint32_t SndSoundScriptCount() {
    return s_scriptQueue.Count();
}

// Destroy and Detach clear the handle's pointer, so a handle that outlives its sound reports
// false. A script sound does too, as it has no buffer of its own.
bool SndSoundTestIsPlaying(HSound sound) {
    CSoundHandle* handle = static_cast<CSoundHandle*>(HandleGet(sound, SND_HANDLE_KEY));
    CSoundImp* imp = handle ? handle->m_sound : nullptr;
    return imp && imp->GetBuffer() && SndGetDevice()->IsPlaying(imp->GetBuffer());
}
