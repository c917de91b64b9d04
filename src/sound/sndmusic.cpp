// Implements the music tracks of sndmusic.h.
#include "sound/sndmusic.h"

#include <algorithm>
#include <cstring>

#include "base/rtl/assertion.h"
#include "base/rtl/file.h"
#include "base/rtl/list.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "base/rtl/priqueue.h"
#include "base/rtl/riff.h"
#include "base/rtl/str.h"
#include "sound/artistry/artistry.h"
#include "sound/snddecode.h"
#include "sound/sndint.h"
#include "sound/sndscript.h"
#include "sound/sndsound.h"

namespace {

// Runs a queue of music tracks in which only the head does any work. A request adds a track at the
// tail and, unless the head is held, stops the head; each SndMusicUpdate then moves the head one
// step through open, load, play, stop and done. Stopping starts a fade and leaves the track queued
// until its decode task reports that it is finished, after which an update destroys it and drops
// all but the newest waiting track. A handle and its track point at each other, and whichever goes
// first clears the other's pointer. Nothing here locks, so all calls belong on one thread.
enum TrackState { STATE_OPEN, STATE_LOAD, STATE_PLAY, STATE_STOP, STATE_DONE };

const uint32_t ENVELOPE_STEP_MS = 50;
const uint32_t TYPE_MUSIC = 3;
const uint32_t NAME_CHARS = 260;

uint32_t (*s_musicClock)();

uint32_t MusicNow() {
    return s_musicClock ? s_musicClock() : SndGetTime();
}

class CMusicHandle;

// One request and what it holds while it runs. A waiting track has no file, task or buffer yet,
// because only the head is stepped; DestroyTrack gives back whatever has been acquired.
struct MusicTrack {
    TLink<MusicTrack> m_link;
    CMusicHandle* m_handle = nullptr;
    HDecodeTask m_decodeTask = nullptr;
    SndInfo m_info;
    SndDeviceSound* m_buffer = nullptr;
    uint32_t m_state = STATE_OPEN;
    HFile m_file = nullptr;
    SndWaveFormat m_format = {};
    const void* m_data = nullptr;
    uint32_t m_dataBytes = 0;
    uint32_t m_lastEnvelope = 0;
    uint32_t m_fadeMs = SND_MUSIC_DEFAULT_FADE_MS;
    wchar_t m_name[NAME_CHARS] = {};
};

class CMusicHandle : public CHandleObject {
public:
    ~CMusicHandle() override;
    MusicTrack* m_track = nullptr;
};

// The head is the track being opened, played or stopped; the others wait behind it in order of
// request.
TList<MusicTrack> s_tracks(PriqLinkOffset(&MusicTrack::m_link));

void StopTrack(MusicTrack* track);

CMusicHandle::~CMusicHandle() {
    if (MusicTrack* track = m_track) {
        // The link is cut first because the track stays queued after this handle is gone, and
        // DestroyTrack would otherwise write through a dangling pointer.
        track->m_handle = nullptr;
        StopTrack(track);
    }
}

void UpdateVolume(MusicTrack* track) {
    int64_t db = -10000;
    if (SndIsAudible()) {
        uint32_t type = track->m_info.flags & SND_FLAG_TYPE_MASK;
        // The parts add up in hundredths of a decibel, in 64 bits so that the sum cannot overflow
        // before the clamp. For example -600, -300, -200 and 0 give -1100, while a sum of +400
        // becomes 0. A track without a type counts as music.
        db = int64_t(SndGetTypeVolumeDb(type ? type : TYPE_MUSIC)) + track->m_info.handleVolumeDb +
             track->m_info.volumeDb + SndCategoryFind(SND_CATEGORY_MUSIC)->Volume();
        db = std::clamp<int64_t>(db, -10000, 0);
    }
    track->m_info.currentDb = int32_t(db);
    if (track->m_buffer)
        SndDecodeDevice()->SetVolume(track->m_buffer, track->m_info.currentDb);
}

void OnTaskDone(void* param) {
    MusicTrack* track = static_cast<MusicTrack*>(param);
    // Only marks the track; the next update sees STATE_DONE and destroys it, so nothing is freed
    // inside the callback.
    if (track == s_tracks.Head() && track->m_state == STATE_STOP)
        track->m_state = STATE_DONE;
}

void StopTrack(MusicTrack* track) {
    // Stopping twice is harmless: a fade already under way is neither restarted nor given a new
    // length.
    if (track->m_state == STATE_STOP || track->m_state == STATE_DONE)
        return;
    // The fade must begin while the track still holds the buffer. Clearing the pointer afterwards
    // keeps DestroyTrack from releasing it a second time.
    if (track->m_buffer) {
        CSndDevice* device = SndDecodeDevice();
        if (device->IsPlaying(track->m_buffer))
            SndDecodeFadeOut(track->m_buffer, track->m_fadeMs, track->m_info.currentDb);
        device->ReleaseSound(track->m_buffer);
        track->m_buffer = nullptr;
    }
    if (track->m_decodeTask) {
        // The state is set before the callback is installed, since OnTaskDone ignores a track in
        // any other state and the track would then never leave the queue.
        track->m_state = STATE_STOP;
        SndDecodeTaskSetDoneCallback(track->m_decodeTask, OnTaskDone, track);
    } else {
        track->m_state = STATE_DONE;
    }
}

void DestroyTrack(MusicTrack* track) {
    if (track->m_handle)
        track->m_handle->m_track = nullptr;
    if (track->m_data)
        FileUnlockData(track->m_file, track->m_data);
    if (track->m_decodeTask) {
        // The task can outlive the track, so the callback is removed before the track's memory
        // goes.
        SndDecodeTaskSetDoneCallback(track->m_decodeTask, nullptr, nullptr);
        HandleClose(track->m_decodeTask);
    }
    HandleCloseSafe(track->m_file);
    if (track->m_buffer)
        SndDecodeDevice()->ReleaseSound(track->m_buffer);
    // Nothing unlinks the track explicitly: the loops that destroy tracks until the queue is short
    // rely on m_link leaving s_tracks when the track is deleted.
    MemDeleteObject(track);
}

void LogOpenFailure(const wchar_t* name, uint32_t error) {
    uint32_t id = ExtractArchiveFileId(name, nullptr);
    if (id)
        LogMsg(2, "Music '%#08x' failed to open (%d)", id, int32_t(error));
    else
        LogMsg(2, "Music '%S' failed to open (%d)", name, int32_t(error));
}

// One step of `track`; false once it is over.
bool StepTrack(MusicTrack* track) {
    switch (track->m_state) {
        case STATE_OPEN: {
            uint32_t instance = 0;
            if (!(track->m_info.flags & SND_FLAG_NO_LIBRARY))
                instance = MusicLibraryStart(SndGetMusicParamBlock());
            // A library instance takes the place of the named file, and its volume replaces the
            // requested one. Zero means no instance, so the file is opened instead.
            if (instance) {
                track->m_decodeTask = SndDecodeTaskCreateMusic(instance);
                track->m_info.volumeDb = MusicLibraryGetVolume(instance);
            } else {
                uint32_t error = 0;
                track->m_file = FileOpen(track->m_name, FILE_OPEN_READ, &error);
                if (!track->m_file) {
                    LogOpenFailure(track->m_name, error);
                    return false;
                }
            }
            track->m_state = STATE_LOAD;
            return true;
        }
        case STATE_LOAD:
            // File music passes through this state twice: first without a task, until the file is
            // read and a task is made, then polling that task. Library music arrives with its task
            // already made.
            if (track->m_decodeTask) {
                uint32_t bytes = 0;
                if (!SndDecodeTaskPoll(&track->m_decodeTask, &track->m_buffer, &bytes, &track->m_format))
                    return true;
                // A finished poll without a buffer means there is nothing to play, so the track
                // ends.
                if (!track->m_buffer)
                    return false;
                UpdateVolume(track);
                SndDecodeDevice()->Play(&track->m_info, &track->m_format, track->m_buffer);
                track->m_lastEnvelope = MusicNow();
                track->m_state = STATE_PLAY;
                return true;
            }
            if (!FileIsReady(track->m_file))
                return true;
            track->m_data = FileLockData(track->m_file, &track->m_dataBytes);
            // A sound script or an empty file is no music.
            if (!track->m_dataBytes || RiffGetType(track->m_dataBytes, track->m_data) == SND_SCRIPT_RIFF_TYPE)
                return false;
            track->m_decodeTask = SndDecodeTaskCreate(track->m_file, track->m_data, track->m_dataBytes,
                                                      track->m_info.flags, nullptr);
            ASSERT_MSG(track->m_decodeTask, "m_decodeTask");
            return true;
        case STATE_PLAY: {
            if (!track->m_buffer)
                return true;
            uint32_t now = MusicNow();
            // Unsigned subtraction stays right when the clock wraps. The whole elapsed time goes
            // to the envelope, so late frames lose nothing: with 16 ms frames a step comes after
            // 64 ms and advances it by 64.
            uint32_t elapsed = now - track->m_lastEnvelope;
            if (elapsed >= ENVELOPE_STEP_MS) {
                track->m_lastEnvelope = now;
                SndEnvelope<int32_t>& envelope = track->m_info.volumeEnvelope;
                if ((track->m_info.flags & SND_FLAG_VOLUME_ENV) && envelope.m_keys.Count()) {
                    int32_t value = envelope.Evaluate(elapsed);
                    if (value != track->m_info.volumeDb) {
                        track->m_info.volumeDb = value;
                        UpdateVolume(track);
                    }
                    // Past the last key the flag is cleared, and the volume stays at the value
                    // just set.
                    if (envelope.AtEnd())
                        track->m_info.flags &= ~SND_FLAG_VOLUME_ENV;
                }
            }
            // A track that ran out is not playing, so StopTrack skips the fade and only waits for
            // the decode task.
            if (!SndDecodeDevice()->IsPlaying(track->m_buffer))
                StopTrack(track);
            return true;
        }
        case STATE_STOP:
            return true;
        case STATE_DONE:
            return false;
        default:
            ASSERT_NO_SWITCH_CASE(m_state);
            return false;
    }
}

MusicTrack* GetTrack(HMusic music) {
    CMusicHandle* handle = static_cast<CMusicHandle*>(HandleGet(music, SND_MUSIC_KEY));
    ASSERT_MSG(handle, "handle");
    return handle ? handle->m_track : nullptr;
}

void StopAll(const uint32_t* fadeMs) {
    MusicTrack* head = s_tracks.Head();
    if (!head)
        return;
    // Waiting tracks go first, so none can follow once the head has ended.
    while (MusicTrack* waiting = s_tracks.Next(head))
        DestroyTrack(waiting);
    if (fadeMs)
        head->m_fadeMs = std::min(*fadeMs, SND_MUSIC_MAX_FADE_MS);
    StopTrack(head);
}

}  // namespace

HMusic SndMusicCreate(const wchar_t* name, const SndInfo& info) {
    ASSERT_MSG(!(info.flags & SND_FLAG_NO_HANDLE), "!(info.flags & SND_FLAG_NO_HANDLE)");
    CMusicHandle* handle = MemNewObject<CMusicHandle>(__FILE__, __LINE__);
    HMusic music = HandleCreate(handle, "HMusic", SND_MUSIC_KEY, nullptr, nullptr);
    // A null name also yields a valid handle without a track.
    if (SndDecodeDevice() == SndDevGetNull() || !name)
        return music;

    MusicTrack* track = MemNewObject<MusicTrack>(__FILE__, __LINE__);
    track->m_info = info;
    ASSERT(!track->m_buffer);
    track->m_handle = handle;
    handle->m_track = track;
    StrCopy(track->m_name, name, NAME_CHARS);
    track->m_info.category = SND_CATEGORY_MUSIC;
    track->m_info.flags |= SND_FLAG_STREAMING | SND_FLAG_CATEGORY;

    // The head is read before the new track is linked; otherwise the first track in an empty queue
    // would stop itself.
    MusicTrack* head = s_tracks.Head();
    if (head && !(head->m_info.flags & SND_FLAG_MUSIC_HOLD))
        StopTrack(head);
    s_tracks.Link(track, LIST_LINK_BEFORE);
    return music;
}

bool SndMusicIsActive(HMusic music) {
    return GetTrack(music) != nullptr;
}

void SndMusicSetVolume(HMusic music, float volume) {
    MusicTrack* track = GetTrack(music);
    if (!track)
        return;
    track->m_info.handleVolumeDb = SndVolumeToDb(std::clamp(volume, 0.0f, 1.0f));
    // Before the track has a buffer this only stores the result; the volume is worked out again
    // just before playback starts.
    UpdateVolume(track);
}

void SndMusicStopAll() {
    StopAll(nullptr);
}

void SndMusicFadeAll(uint32_t ms) {
    StopAll(&ms);
}

void SndMusicDestroyAll() {
    while (MusicTrack* track = s_tracks.Head())
        DestroyTrack(track);
}

void SndMusicUpdate() {
    MusicTrack* head = s_tracks.Head();
    if (!head || StepTrack(head))
        return;
    // With a, b and c queued and a over, a and b are destroyed here, and c takes its first step on
    // the next call.
    DestroyTrack(head);
    // The newest request plays next; those between it and the one that ended never play.
    while (s_tracks.Head() && s_tracks.Head() != s_tracks.Tail())
        DestroyTrack(s_tracks.Head());
}

void SndMusicRefreshVolume(uint32_t type) {
    // Waiting tracks need no refresh, as they compute their volume when they start.
    if (type == TYPE_MUSIC && s_tracks.Head())
        UpdateVolume(s_tracks.Head());
}

void SndMusicTestSetClock(uint32_t (*clock)()) {
    s_musicClock = clock;
}

int32_t SndMusicTestGetState(HMusic music) {
    MusicTrack* track = GetTrack(music);
    return track ? int32_t(track->m_state) : -1;
}

// Stopped tracks still count until an update destroys them.
uint32_t SndMusicTestCount() {
    uint32_t count = 0;
    for (MusicTrack* track = s_tracks.Head(); track; track = s_tracks.Next(track))
        ++count;
    return count;
}
