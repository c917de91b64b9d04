// Implements the decode thread and its tasks of snddecode.h.
#include "sound/snddecode.h"

#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <mutex>

#include "base/os/win32/exe/exe.h"
#include "base/os/win32/osaudiothread.h"
#include "base/os/win32/oscritsect.h"
#include "base/rtl/array.h"
#include "base/rtl/assertion.h"
#include "base/rtl/list.h"
#include "base/rtl/lock.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "base/rtl/priqueue.h"
#include "sound/artistry/artistry.h"
#include "sound/mp3/mp3.h"
#include "sound/sndfilter.h"
#include "sound/sndint.h"

namespace {

const uint32_t FOREVER = 0xFFFFFFFF;
const uint32_t STREAM_DELAY_MS = 166;
const uint32_t FADE_DELAY_MS = 50;
const uint32_t MEMORY_DELAY_MS = 1;
const uint32_t SWEEP_MS = 166;
// A streaming MP3 ring holds this many decoded frames. With frames of 1152 samples in 16-bit
// stereo, 4608 bytes each, that is 700416 bytes or about four seconds at 44100 Hz, many times the
// 166 ms between refills.
const uint32_t STREAM_SECTIONS = 152;
const uint32_t MUSIC_RING_MS = 4000;
const uint32_t MUSIC_SECTIONS = 100;
const uint32_t MUSIC_MAX_RATE = 48000;
// Refills stop this many bytes short of the play cursor.
const uint32_t PLAY_GAP = 32;
// Three letters and two 32-bit counts: 3 + 4 + 4.
const uint32_t TRIM_HEADER_BYTES = 11;
// A memory decode stops growing here: looping files with trims decode whole, whatever their size.
const uint32_t PCM_LIMIT = 0x10000000;
// Limits only the memory reserved up front from a guess; the PCM itself may still grow past it, up
// to PCM_LIMIT.
const uint32_t PCM_RESERVE_LIMIT = 0x4000000;
const uint32_t LOOP_FLAGS = SND_FLAG_LOOPING | SND_FLAG_TIMED;

CSndDevice* s_testDevice;
uint32_t (*s_decodeClock)();

uint32_t DecodeNow() {
    return s_decodeClock ? s_decodeClock() : ExeClockMs();
}

// The decode lock over the two task lists, and the automatically resetting wake event.
struct DecodeLock {
    OsCritSect section;
    DecodeLock() { OsCritSectInit(&section); }
};
// Guards the links of both lists, not the tasks' contents: Update runs without it.
DecodeLock s_decodeLock;

// The flag remembers a signal given while nobody waits, so a task appended during a service pass
// makes the next Wait return at once. Several signals before a Wait count as one, which is enough
// because a pass services the whole list.
class WakeEvent {
public:
    void Signal() {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_signalled = true;
        m_condition.notify_one();
    }
    void Wait(uint32_t timeoutMs) {
        std::unique_lock<std::mutex> guard(m_mutex);
        if (timeoutMs == FOREVER)
            m_condition.wait(guard, [this] { return m_signalled; });
        else
            m_condition.wait_for(guard, std::chrono::milliseconds(timeoutMs), [this] { return m_signalled; });
        m_signalled = false;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_condition;
    bool m_signalled = false;
};
WakeEvent s_wake;
WakeEvent s_threadReady;

void* s_decodeThread;
// Keeps the decode thread going, and also decides whether a destroyed task still calls its done
// callback.
std::atomic<bool> s_running{false};
bool s_mp3Started;
uint32_t s_lastSweep;
bool s_swept;

class CDecodeTask;

// The object behind an HDecodeTask; its task learns that the owner let go when it goes.
class CTaskHandle : public CHandleObject {
public:
    ~CTaskHandle() override;
    std::atomic<CDecodeTask*> m_task{nullptr};
};

// A piece of work for the decode thread. It stays in s_active while Update returns nonzero, then
// moves to s_finished, where it waits until its owner has closed the handle or set a done
// callback; SndDecodeUpdate then destroys it. Task and handle object point at each other, and
// whichever goes first clears the other's pointer.
class CDecodeTask {
public:
    CDecodeTask(CTaskHandle* handle, uint32_t flags, SndFilterChain* filter) : m_flags(flags), m_filter(filter) {
        m_handle = handle;
        if (handle)
            handle->m_task = this;
        SndFilterAddRef(filter);
    }
    // Releases the task's own references to the filter and the device sound, and detaches the
    // handle before the callback, so the callback's owner finds no task behind it. During shutdown
    // s_running is already false and the callback is left out.
    virtual ~CDecodeTask() {
        SndFilterRelease(m_filter);
        if (m_sound)
            SndDecodeDevice()->ReleaseSound(m_sound);
        if (CTaskHandle* handle = m_handle.load())
            handle->m_task = nullptr;
        SndDecodeDoneProc done = m_done.load();
        if (s_running && done)
            done(m_doneParam);
    }
    CDecodeTask(const CDecodeTask&) = delete;
    CDecodeTask& operator=(const CDecodeTask&) = delete;

    // Nonzero while the task stays in the active list.
    virtual uint32_t Update() = 0;
    // Milliseconds until it wants its next Update.
    virtual uint32_t NextDelay() = 0;
    virtual bool IsStream() const { return false; }

    TLink<CDecodeTask> m_link;
    std::atomic<CTaskHandle*> m_handle{nullptr};
    uint32_t m_flags;
    SndDeviceSound* m_sound = nullptr;
    // Set last, after m_sound, m_format and m_bufferBytes: SndDecodeTaskPoll runs on another
    // thread and reads those three only once it has seen this flag.
    std::atomic<int> m_ready{0};
    uint32_t m_bufferBytes = 0;
    SndWaveFormat m_format = {};
    SndFilterChain* m_filter;
    std::atomic<SndDecodeDoneProc> m_done{nullptr};
    void* m_doneParam = nullptr;
};

// Closing the handle does not stop a task at once. A stream notices the null handle in its next
// Update and ends; a memory decode runs to its end and is then swept.
CTaskHandle::~CTaskHandle() {
    if (CDecodeTask* task = m_task.load())
        task->m_handle = nullptr;
}

// Both lists use the same link, so a task is in one of them at a time and linking it into one
// takes it out of the other.
TList<CDecodeTask> s_active(PriqLinkOffset(&CDecodeTask::m_link));
TList<CDecodeTask> s_finished(PriqLinkOffset(&CDecodeTask::m_link));

// The node that keeps a service pass's place while the lock is free; never serviced.
class CMarkerTask : public CDecodeTask {
public:
    CMarkerTask() : CDecodeTask(nullptr, 0, nullptr) {}
    uint32_t Update() override { return 1; }
    uint32_t NextDelay() override { return FOREVER; }
};

// Lowers a sound's volume to silence over m_fadeMs. It has no handle, so the first sweep that
// reaches it after its end destroys it, and the base destructor gives back the sound reference
// that SndDecodeFadeOut took for it.
class CFadeTask : public CDecodeTask {
public:
    CFadeTask(SndDeviceSound* sound, uint32_t fadeMs, int32_t baseDb)
        : CDecodeTask(nullptr, 0, nullptr), m_fadeMs(fadeMs), m_start(DecodeNow()), m_baseDb(baseDb) {
        m_sound = sound;
    }
    uint32_t Update() override {
        // The unsigned difference stays right when the millisecond clock wraps around.
        float fraction = 1.0f - float(DecodeNow() - m_start) / float(m_fadeMs);
        if (fraction < 0.0f)
            fraction = 0.0f;
        // Volumes are hundredths of a decibel: half way through, 2000 * log10(0.5) gives -602, and
        // with a base of -300 the sound is set to -902. Below one hundredth the value jumps to
        // -10000, which also keeps zero out of the logarithm. The sum is made in 64 bits so that
        // an extreme base cannot overflow before it is clamped.
        int64_t db = (fraction < 0.01f ? -10000 : int32_t(2000.0f * log10f(fraction))) + int64_t(m_baseDb);
        SndDecodeDevice()->SetVolume(m_sound, db < -10000 ? -10000 : db > 0 ? 0 : int32_t(db));
        // The pass that finds the time used up still sets silence before it ends the task.
        return fraction != 0.0f;
    }
    uint32_t NextDelay() override { return FADE_DELAY_MS; }

private:
    uint32_t m_fadeMs;  // never 0: no fade is no task
    uint32_t m_start;
    int32_t m_baseDb;
};

// The trim header of stored MP3 files: "AMP", then the samples to drop at the start and the end.
bool ReadTrims(const uint8_t* data, uint32_t bytes, uint32_t* head, uint32_t* tail) {
    *head = *tail = 0;
    // Without a header both counts stay 0, so a caller may ignore the result, as
    // SndDecodeShouldStream does.
    if (bytes < TRIM_HEADER_BYTES || memcmp(data, "AMP", 3))
        return false;
    *head = uint32_t(data[3]) | uint32_t(data[4]) << 8 | uint32_t(data[5]) << 16 | uint32_t(data[6]) << 24;
    *tail = uint32_t(data[7]) | uint32_t(data[8]) << 8 | uint32_t(data[9]) << 16 | uint32_t(data[10]) << 24;
    return true;
}

void CopyFormat(const Mp3WaveFormat& from, SndWaveFormat* to) {
    to->formatTag = from.formatTag;
    to->channels = from.channels;
    to->samplesPerSec = from.samplesPerSec;
    to->avgBytesPerSec = from.avgBytesPerSec;
    to->blockAlign = from.blockAlign;
    to->bitsPerSample = from.bitsPerSample;
    to->extraSize = from.extraSize;
}

// Decodes a whole file into m_pcm, a few frames in each Update so that other tasks get their turn
// in between, and makes the device sound once the data is complete.
class CMemoryTask : public CDecodeTask {
public:
    using CDecodeTask::CDecodeTask;
    uint32_t Update() override {
        // A preset of 0 frames holds the decode still: the task stays active and asks again after
        // its delay.
        uint32_t steps = SndGetPreset()->mp3FramesPerService;
        if (!steps)
            return 1;
        uint32_t more = 0;
        for (uint32_t i = 0; i < steps; ++i) {
            more = DecodeStep();
            if (!more)
                break;
        }
        if (more)
            return 1;
        m_bufferBytes = m_pcm.Count();
        if (m_bufferBytes) {
            m_sound = SndDecodeDevice()->CreateSound(m_flags, &m_format, m_bufferBytes, m_pcm.Ptr());
            if (m_filter)
                SndFilterFeed(m_filter, m_pcm.Ptr(), m_bufferBytes);
        }
        // Set even when no sound was made, because there were no samples or the device refused:
        // the owner's poll must see the end of the work either way.
        m_ready = 1;
        return 0;
    }
    uint32_t NextDelay() override { return MEMORY_DELAY_MS; }
    virtual uint32_t DecodeStep() = 0;

    TArray<uint8_t> m_pcm{256};
};

class CMp3MemoryTask : public CMemoryTask {
public:
    CMp3MemoryTask(CTaskHandle* handle, HFile file, const uint8_t* data, uint32_t bytes, uint32_t flags,
                   SndFilterChain* filter)
        : CMemoryTask(handle, flags, filter), m_data(data), m_bytes(bytes) {
        // The compressed data is used in place and not copied; the task keeps its own handle to
        // the file for as long as it may read from it.
        m_file = file ? HandleDuplicate(file) : nullptr;
        m_mp3 = MemNewObject<Mp3Stream>(__FILE__, __LINE__);
        Mp3WaveFormat format = {};
        if (Mp3Open(m_mp3, m_data, m_bytes, &format))
            CopyFormat(format, &m_format);
        // Guesses sixteen bytes of PCM for each compressed byte, so 100000 bytes reserve 1600000
        // and the array need not grow frame by frame. The product is made in 64 bits, since files
        // from 256 MB on would overflow 32.
        uint64_t reserve = uint64_t(m_pcm.Count()) + 16 * uint64_t(bytes);
        m_pcm.SetAlloc(uint32_t(reserve < PCM_RESERVE_LIMIT ? reserve : PCM_RESERVE_LIMIT), m_pcm.Count());
        if (ReadTrims(m_data, m_bytes, &m_head, &m_tail)) {
            m_data += TRIM_HEADER_BYTES;
            m_bytes -= TRIM_HEADER_BYTES;
        }
        if (m_filter)
            SndFilterInit(m_filter, m_format.samplesPerSec, bytes, SndGetFrameTime());
    }
    ~CMp3MemoryTask() override {
        HandleCloseSafe(m_file);
        MemDeleteObject(m_mp3);
    }
    uint32_t DecodeStep() override {
        uint32_t count = m_pcm.Count();
        if (count <= PCM_LIMIT - MP3_FRAME_PCM_BYTES) {
            // Makes room for a whole frame, decodes into it and cuts off what was not used. The
            // pointer is taken after SetCount because growing may move the array.
            m_pcm.SetCount(count + MP3_FRAME_PCM_BYTES);
            uint8_t* dst = m_pcm.Ptr() + count;
            uint32_t room = MP3_FRAME_PCM_BYTES;
            int result = Mp3Decode(m_mp3, &dst, &room);
            m_pcm.SetCount(count + MP3_FRAME_PCM_BYTES - room);
            // A successful result that wrote nothing counts as the end, so data without samples
            // cannot keep the task alive for good.
            if (result == 1 && room < MP3_FRAME_PCM_BYTES)
                return 1;
        }
        // The end: trims count 64-bit units; more than the PCM leaves none.
        uint64_t unit = m_format.bitsPerSample / 8;
        // With 16-bit samples, a head of 1000 and a tail of 500 make 3000 bytes. Of 10000 bytes of
        // PCM the last 8000 move to the front and the count becomes 7000, which drops 2000 bytes
        // at the start and 1000 at the end.
        uint64_t trimmed = (uint64_t(m_head) + m_tail) * unit;
        if (!trimmed)
            return 0;
        count = m_pcm.Count();
        if (trimmed >= count) {
            m_pcm.SetCount(0);
            return 0;
        }
        uint32_t head = uint32_t(uint64_t(m_head) * unit);
        memmove(m_pcm.Ptr(), m_pcm.Ptr() + head, count - head);
        m_pcm.SetCount(count - uint32_t(trimmed));
        return 0;
    }

private:
    const uint8_t* m_data;
    uint32_t m_bytes;
    uint32_t m_head = 0;
    uint32_t m_tail = 0;
    Mp3Stream* m_mp3;
    HFile m_file;
};

// Plays a long source through a looping device sound used as a ring. The first Update calls
// Prepare, which must set the format, the ring size and the section size and then call Start;
// later ones call Refill.
class CStreamTask : public CDecodeTask {
public:
    using CDecodeTask::CDecodeTask;
    bool IsStream() const override { return true; }
    uint32_t Update() override {
        uint32_t result;
        if (m_sound) {
            result = Refill();
        } else {
            result = Prepare();
            // Set whether or not Prepare worked: the owner learns of a failure by finding no
            // sound.
            m_ready = 1;
        }
        // The stream also ends when its owner closes the handle or sets a done callback, even with
        // data left to play.
        return result && m_handle.load() && !m_done.load();
    }
    uint32_t NextDelay() override { return STREAM_DELAY_MS; }

protected:
    virtual uint32_t Prepare() = 0;
    // Fills `bytes` at `dst`; `*written` bytes were written. Nonzero while the source has more.
    virtual uint32_t Fill(uint8_t* dst, uint32_t bytes, uint32_t* written) = 0;
    virtual void OnEnd() {}

    // Creates the ring, fills it from the source and covers the rest with silence. The result of
    // Fill is not needed: a source that has ended is asked again by the first Refill.
    uint32_t Start() {
        CSndDevice* device = SndDecodeDevice();
        m_sound = device->CreateSound(m_flags, &m_format, m_bufferBytes, nullptr);
        if (!m_sound)
            return 0;
        if (m_filter)
            SndFilterInit(m_filter, m_format.samplesPerSec, m_bufferBytes, SndGetFrameTime());
        void *part1, *part2;
        uint32_t bytes1, bytes2;
        if (!device->Lock(m_sound, 0, m_bufferBytes, &part1, &bytes1, &part2, &bytes2)) {
            device->ReleaseSound(m_sound);
            // Without this the destructor would release the sound a second time, and a poll would
            // hand out a dead one.
            m_sound = nullptr;
            return 0;
        }
        uint32_t written = 0;
        Fill(static_cast<uint8_t*>(part1), bytes1, &written);
        if (m_filter && written)
            SndFilterFeed(m_filter, part1, written);
        if (written < bytes1)
            memset(static_cast<uint8_t*>(part1) + written, 0, bytes1 - written);
        m_write = 0;
        device->Unlock(m_sound, part1, bytes1, part2, bytes2);
        return 1;
    }

    // Writes as many whole sections as fit between the last write and the play cursor. A cursor
    // that cannot be read is tried again on the next pass, while a ring that cannot be locked ends
    // the stream.
    uint32_t Refill() {
        if (!m_sound)
            return 0;
        CSndDevice* device = SndDecodeDevice();
        uint32_t play;
        if (!device->GetPosition(m_sound, &play))
            return 1;
        uint32_t write = m_write;
        uint32_t ring = m_bufferBytes;
        // With a ring of 1000 bytes, the write offset at 800 and the cursor at 200, 1000 - 800 +
        // 200 = 400 bytes are free. With sections of 100, (400 - 32) / 100 gives three: 200 bytes
        // go to the end of the ring, 100 to its start, and the next write is at 100. Equal offsets
        // count as a full ring.
        uint32_t free = play >= write ? play - write : ring - write + play;
        if (free <= m_section + PLAY_GAP)
            return 1;
        uint32_t bytes = (free - PLAY_GAP) / m_section * m_section;
        if (!bytes || bytes > ring)
            return 1;
        void *part1, *part2;
        uint32_t bytes1, bytes2;
        if (!device->Lock(m_sound, write, bytes, &part1, &bytes1, &part2, &bytes2))
            return 0;
        uint32_t written1 = 0, written2 = 0;
        uint32_t more = Fill(static_cast<uint8_t*>(part1), bytes1, &written1);
        if (m_filter && written1)
            SndFilterFeed(m_filter, part1, written1);
        if (part2 && bytes2 && more) {
            more = Fill(static_cast<uint8_t*>(part2), bytes2, &written2);
            if (m_filter && written2)
                SndFilterFeed(m_filter, part2, written2);
        }
        device->Unlock(m_sound, part1, bytes1, part2, bytes2);
        // A source that ends before the write reaches the end of the ring keeps the task active;
        // later passes then ask Fill again and get silence until that end is reached.
        if (more || uint64_t(write) + bytes < ring) {
            m_write = uint32_t((uint64_t(write) + written1 + written2) % ring);
            return 1;
        }
        // The source ended and the silence after it reached the end of the ring: play it out.
        device->StopLooping(m_sound);
        OnEnd();
        return 0;
    }

    uint32_t m_write = 0;
    // The unit of refilling, in bytes. Refill divides by it, so Prepare must fail when it comes
    // out as 0.
    uint32_t m_section = 0;
};

class CMp3StreamTask : public CStreamTask {
public:
    CMp3StreamTask(CTaskHandle* handle, HFile file, const uint8_t* data, uint32_t bytes, uint32_t flags,
                   SndFilterChain* filter)
        : CStreamTask(handle, flags, filter), m_data(data), m_bytes(bytes) {
        m_file = file ? HandleDuplicate(file) : nullptr;
        m_mp3 = MemNewObject<Mp3Stream>(__FILE__, __LINE__);
    }
    ~CMp3StreamTask() override {
        HandleCloseSafe(m_file);
        MemDeleteObject(m_mp3);
    }

protected:
    uint32_t Prepare() override {
        Mp3WaveFormat format = {};
        if (!Mp3Open(m_mp3, m_data, m_bytes, &format))
            return 0;
        CopyFormat(format, &m_format);
        m_flags |= SND_FLAG_STREAMING;
        // One section is one decoded frame, so refills ask for whole frames.
        m_section = Mp3GetFrameBytes(m_format.samplesPerSec, m_format.channels, m_format.bitsPerSample / 8);
        if (!m_section)
            return 0;
        m_bufferBytes = STREAM_SECTIONS * m_section;
        return Start();
    }

    uint32_t Fill(uint8_t* dst, uint32_t bytes, uint32_t* written) override {
        *written = bytes;
        // The whole part counts as written, because whatever the decoder leaves is filled with
        // silence below.
        if (!bytes)
            return 1;
        // A looping stream starts again at its end, but only once in a row: data without any
        // samples would otherwise reopen forever.
        bool reopened = false;
        for (;;) {
            // Mp3Decode moves `dst` forward and lowers `bytes` by what it wrote, so the loop runs
            // until the part is full and the memset clears exactly the remainder. A result of 0 is
            // the end of the data, where looping sounds start again; any other failure ends the
            // stream without a restart.
            int result = Mp3Decode(m_mp3, &dst, &bytes);
            if (result == 1) {
                reopened = false;
                if (!bytes)
                    return 1;
                continue;
            }
            if (result == 0 && (m_flags & LOOP_FLAGS) && !reopened && Mp3Open(m_mp3, m_data, m_bytes, nullptr)) {
                reopened = true;
                continue;
            }
            memset(dst, 0, bytes);
            return 0;
        }
    }

private:
    const uint8_t* m_data;
    uint32_t m_bytes;
    Mp3Stream* m_mp3;
    HFile m_file;
};

// Streams from the music library under an instance number. There is no file to hold and no filter
// to feed, but the instance must be stopped when the task goes.
class CMusicStreamTask : public CStreamTask {
public:
    CMusicStreamTask(CTaskHandle* handle, uint32_t instance)
        : CStreamTask(handle, SND_FLAG_STREAMING, nullptr), m_context(instance) {}
    ~CMusicStreamTask() override { MusicLibraryStop(m_context); }

protected:
    uint32_t Prepare() override {
        SndWaveFormat format = {};
        if (!MusicLibraryGetFormat(m_context, &format))
            return 0;
        // The ring and its sections are sized from the format: only 16-bit PCM of one or two
        // channels at a usual rate gives whole, non-empty sections.
        if (format.formatTag != SND_FORMAT_PCM || format.bitsPerSample != 16 || format.channels < 1 ||
            format.channels > 2 || !format.samplesPerSec || format.samplesPerSec > MUSIC_MAX_RATE) {
            LogMsg(2, "Music library format not playable: tag %u, %u channels, %u Hz, %u bits",
                   uint32_t(format.formatTag), uint32_t(format.channels), format.samplesPerSec,
                   uint32_t(format.bitsPerSample));
            return 0;
        }
        // Worked out again from the channels and the rate, so the sizes below do not depend on
        // what the library filled in.
        format.blockAlign = uint16_t(format.channels * 2);
        format.avgBytesPerSec = format.samplesPerSec * format.blockAlign;
        format.extraSize = 0;
        m_format = format;
        // Four seconds in 100 sections of 40 ms: stereo at 44100 Hz has 176400 bytes per second, a
        // ring of 705600 and sections of 7056. A rate so low that the ring is under 100 bytes
        // gives no section and is refused.
        uint32_t ring = uint32_t(uint64_t(format.avgBytesPerSec) * MUSIC_RING_MS / 1000);
        m_bufferBytes = ring - ring % format.blockAlign;
        m_section = m_bufferBytes / MUSIC_SECTIONS;
        if (!m_section)
            return 0;
        return Start();
    }

    uint32_t Fill(uint8_t* dst, uint32_t bytes, uint32_t* written) override {
        uint32_t read = MusicLibraryGetData(m_context, dst, bytes);
        *written = read;
        // A short read is not an end: only the bytes read are reported, and the next write goes on
        // from there. Reading nothing is the end, and the part becomes silence.
        if (!read) {
            memset(dst, 0, bytes);
            *written = bytes;
            return 0;
        }
        return read;
    }

private:
    uint32_t m_context;
};

// The thread is signalled after the lock is left, so that it does not wake only to wait for the
// lock.
void Append(CDecodeTask* task) {
    {
        CScopedLock lock(&s_decodeLock.section);
        s_active.Link(task, LIST_LINK_BEFORE);
    }
    s_wake.Signal();
}

// Updates each active task once and returns the shortest delay any of them asked for, or FOREVER
// when none stays. The marker starts at the head and moves past each serviced task: marker, A, B
// becomes A, marker, B. Tasks appended meanwhile land at the tail and are still serviced in this
// pass.
uint32_t ServicePass() {
    CScopedLock lock(&s_decodeLock.section);
    uint32_t result = FOREVER;
    CMarkerTask marker;
    s_active.Link(&marker, LIST_LINK_AFTER);
    while (CDecodeTask* task = s_active.Next(&marker)) {
        // Update may decode for a long time, and other threads must be able to append tasks and
        // sweep meanwhile. The task stays linked in s_active, from which only this pass removes
        // tasks while the thread runs.
        lock.Leave();
        uint32_t stay = task->Update();
        lock.Enter();
        if (stay) {
            uint32_t delay = task->NextDelay();
            if (delay < result)
                result = delay;
            s_active.Link(task, LIST_LINK_BEFORE, &marker);
        } else {
            s_finished.Link(task, LIST_LINK_BEFORE);
        }
    }
    // The marker lives on this function's stack, so it must leave the list before the lock is
    // released.
    s_active.Unlink(&marker);
    return result;
}

uint32_t DecodeThread(ExeThread*) {
    bool com = OsAudioThreadBegin();
    s_threadReady.Signal();
    uint32_t timeout = FOREVER;
    for (;;) {
        s_wake.Wait(timeout);
        timeout = ServicePass();
        // Checked after the pass, so a wake-up for shutdown still services the list once. After a
        // device failure the thread is gone and the tasks stay in their lists until shutdown.
        if (!s_running || SndDecodeDevice()->HasFailed())
            break;
    }
    if (com)
        OsAudioThreadEnd();
    return 0;
}

// Takes no lock: callers pass a list that no other thread can reach. Deleting a task unlinks it,
// which is what moves Head on.
void DestroyAll(TList<CDecodeTask>* list) {
    while (CDecodeTask* task = list->Head())
        MemDeleteObject(task);
}

HDecodeTask MakeHandle(CTaskHandle** object) {
    *object = MemNewObject<CTaskHandle>(__FILE__, __LINE__);
    return HandleCreate(*object, "HDecodeTask", SND_DECODE_TASK_KEY, nullptr, nullptr);
}

}  // namespace

CSndDevice* SndDecodeDevice() {
    return s_testDevice ? s_testDevice : SndGetDevice();
}

int SndDecodeInitialize() {
    if (!s_mp3Started) {
        Mp3Startup();
        s_mp3Started = true;
    }
    MusicLibraryLoad();
    // Must be true before the thread starts, because its loop ends as soon as it finds it false
    // after a pass.
    s_running = true;
    ASSERT_MSG(!s_decodeThread, "!s_decodeThread");
    s_decodeThread = ExeThreadCreate(DecodeThread, 0, L"DsDecodeThread");
    // The thread's COM start-up registers the system's first window classes. Under Wine that stood
    // still for good when the main thread loaded the graphics library meanwhile, whose own start-up
    // registers a class while holding the loader's lock: nothing else starts until it is done.
    s_threadReady.Wait(FOREVER);
    return 1;
}

// The order matters. The flag is cleared first and the signal then ends a wait that may have no
// time limit; only after the thread is gone may the lists be emptied without the lock. The music
// library goes last, since destroying music tasks still calls it.
void SndDecodeShutdown() {
    if (s_decodeThread) {
        s_running = false;
        s_wake.Signal();
        ExeThreadWait(s_decodeThread);
        s_decodeThread = nullptr;
    }
    s_running = false;
    DestroyAll(&s_active);
    DestroyAll(&s_finished);
    MusicLibraryUnload();
}

void SndDecodeUpdate() {
    uint32_t now = DecodeNow();
    if (s_swept && now - s_lastSweep < SWEEP_MS)
        return;
    s_swept = true;
    s_lastSweep = now;
    // Tasks are collected under the lock but destroyed after it is left, because their destructors
    // release device sounds and run done callbacks, which may take time or append new tasks.
    TList<CDecodeTask> done(PriqLinkOffset(&CDecodeTask::m_link));
    {
        CScopedLock lock(&s_decodeLock.section);
        while (CDecodeTask* task = s_finished.Head()) {
            if (!task->m_handle.load() || task->m_done.load()) {
                done.Link(task, LIST_LINK_BEFORE);
                continue;
            }
            // The first task that still has an owner goes to the tail and ends the sweep. With A
            // still owned and B ready to go, this sweep turns A, B into B, A and the next one
            // frees B, so an owner who waits does not block the others for good.
            s_finished.Link(task, LIST_LINK_BEFORE);
            break;
        }
    }
    DestroyAll(&done);
}

// The caller owns the returned handle and gives up its interest by closing it. After Append the
// decode thread may already be working on the task, so nothing here may touch it any more.
HDecodeTask SndDecodeTaskCreate(HFile file, const void* data, uint32_t bytes, uint32_t flags,
                                SndFilterChain* filter) {
    ASSERT_MSG(data, "fileDataPtr");
    if (!data)
        return nullptr;
    CTaskHandle* object;
    HDecodeTask handle = MakeHandle(&object);
    const uint8_t* bytePtr = static_cast<const uint8_t*>(data);
    CDecodeTask* task;
    if (flags & SND_FLAG_STREAMING)
        task = MemNewObject<CMp3StreamTask>(__FILE__, __LINE__, object, file, bytePtr, bytes, flags, filter);
    else
        task = MemNewObject<CMp3MemoryTask>(__FILE__, __LINE__, object, file, bytePtr, bytes, flags, filter);
    Append(task);
    return handle;
}

HDecodeTask SndDecodeTaskCreateMusic(uint32_t instance) {
    ASSERT_MSG(instance, "m_context");
    if (!instance)
        return nullptr;
    CTaskHandle* object;
    HDecodeTask handle = MakeHandle(&object);
    Append(MemNewObject<CMusicStreamTask>(__FILE__, __LINE__, object, instance));
    return handle;
}

int SndDecodeTaskPoll(HDecodeTask* task, SndDeviceSound** sound, uint32_t* bufferBytes, SndWaveFormat* format) {
    ASSERT_MSG(format, "wfx");
    CTaskHandle* object = static_cast<CTaskHandle*>(HandleGet(*task, SND_DECODE_TASK_KEY));
    ASSERT_MSG(object, "handle");
    *sound = nullptr;
    *bufferBytes = 0;
    // The task can be gone before its handle. That counts as finished without a sound, and the
    // handle is closed for the caller.
    CDecodeTask* decodeTask = object ? object->m_task.load() : nullptr;
    if (!decodeTask) {
        HandleCloseSafe(*task);
        *task = nullptr;
        return 1;
    }
    if (!decodeTask->m_ready)
        return 0;
    if (decodeTask->m_sound) {
        // The caller gets a reference of its own, as the task drops its reference when it is
        // destroyed.
        SndDecodeDevice()->AddRef(decodeTask->m_sound);
        *sound = decodeTask->m_sound;
        *bufferBytes = decodeTask->m_bufferBytes;
        *format = decodeTask->m_format;
    }
    // A stream that plays keeps its handle, because closing it would end the stream. In the other
    // cases the work is over, and closing the handle here lets the sweep destroy the task.
    if (!(decodeTask->IsStream() && decodeTask->m_sound)) {
        HandleClose(*task);
        *task = nullptr;
    }
    return 1;
}

void SndDecodeTaskSetDoneCallback(HDecodeTask task, SndDecodeDoneProc proc, void* param) {
    CTaskHandle* object = static_cast<CTaskHandle*>(HandleGet(task, SND_DECODE_TASK_KEY));
    ASSERT_MSG(object, "handle");
    CDecodeTask* decodeTask = object ? object->m_task.load() : nullptr;
    if (!decodeTask) {
        // No task is left to make the call later, so it is made at once.
        if (proc)
            proc(param);
        return;
    }
    // The parameter is stored first: once m_done is set, a sweep may destroy the task and call it
    // with that parameter. Setting the callback also makes a stream end at its next Update.
    decodeTask->m_doneParam = param;
    decodeTask->m_done = proc;
}

void SndDecodeFadeOut(SndDeviceSound* sound, uint32_t ms, int32_t baseDb) {
    ASSERT_MSG(sound, "buffer");
    if (!sound)
        return;
    // A fade divides by its time: none means silent now, and the owner's release stops it.
    if (!ms) {
        SndDecodeDevice()->SetVolume(sound, -10000);
        return;
    }
    // The fade holds its own reference, so the owner may release the sound while it runs.
    SndDecodeDevice()->AddRef(sound);
    Append(MemNewObject<CFadeTask>(__FILE__, __LINE__, sound, ms, baseDb));
}

int SndDecodeShouldStream(const void* data, uint32_t bytes, uint32_t flags) {
    if (bytes <= SND_DECODE_STREAM_BYTES)
        return 0;
    uint32_t head, tail;
    ReadTrims(static_cast<const uint8_t*>(data), bytes, &head, &tail);
    // Streams do not apply the trim counts, and a loop would be heard with the untrimmed samples
    // at its seam. A long file with trims is therefore decoded to memory when it loops and
    // streamed when it plays once.
    return (!head && !tail) || !(flags & LOOP_FLAGS) ? 1 : 0;
}

void SndDecodeTestSetDevice(CSndDevice* device) {
    s_testDevice = device;
}

void SndDecodeTestSetClock(uint32_t (*clock)()) {
    s_decodeClock = clock;
    // A new clock may start anywhere, so the time of the last sweep means nothing to it and the
    // next update sweeps at once.
    s_swept = false;
}

void SndDecodeTestSetRunning(bool running) {
    s_running = running;
}

uint32_t SndDecodeTestService() {
    // Runs a pass on the calling thread, so tests can step through the tasks without the decode
    // thread.
    return ServicePass();
}

uint32_t SndDecodeTestActiveCount() {
    CScopedLock lock(&s_decodeLock.section);
    uint32_t count = 0;
    for (CDecodeTask* task = s_active.Head(); task; task = s_active.Next(task))
        ++count;
    return count;
}

uint32_t SndDecodeTestFinishedCount() {
    CScopedLock lock(&s_decodeLock.section);
    uint32_t count = 0;
    for (CDecodeTask* task = s_finished.Head(); task; task = s_finished.Next(task))
        ++count;
    return count;
}
