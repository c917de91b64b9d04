// "Aud WinMM Output" (aud_output_win32.h): one looping wave-out buffer that holds the whole mixer
// ring, and recording through 100 wave-in buffers of 5 milliseconds each.
#include <windows.h>
#include <mmsystem.h>
#include <objbase.h>
#include <mmreg.h>
#include <ks.h>
#include <ksmedia.h>

#include <cstring>

#include "External/Src/Aud/src/aud_memory.h"
#include "External/Src/Aud/src/aud_soundi.h"
#include "External/Src/Aud/src/aud_systemi.h"
#include "External/Src/Aud/src/aud_thread.h"
#include "External/Src/Aud/win32/src/aud_output_win32.h"
#include "External/Src/Aud/win32/src/aud_os_misc.h"

namespace {

// The capture ring spans 100 blocks of 5 ms, half a second. The count also fixes the index
// arithmetic: block n of the stream lands in slot n % 100.
const int32_t RECORD_BLOCKS = 100;
const uint32_t RECORD_BLOCK_MS = 5;

// A header slot: the header and a second copy of its data pointer.
struct HeaderSlot {
    // The driver keeps a pointer to this header while it is queued, so the slot must not move or
    // be cleared until the device has given it back.
    WAVEHDR header;
    void* data;
};

// Playback and capture share this state but not their buffers. Playback is `ring` plus one header
// that loops over it. Capture passes through two counters: the wave-in callback raises `done`, and
// the record thread follows with `consumed`, so `done - consumed` is the number of blocks still to
// be handled. RecordStart zeroes both before the device runs.
struct WinMmOutput {
    bool comInitialized;
    HWAVEOUT waveOut;
    bool playing;
    uint8_t* ring;
    int32_t headerCount;
    uint32_t ringBytes;
    HeaderSlot out[1];
    volatile bool recording;
    volatile int32_t consumed;  // written by the record thread only
    volatile int32_t done;      // written by the wave-in callback only
    HeaderSlot in[RECORD_BLOCKS];
    HWAVEIN waveIn;
    AudThread recordThread;
    uint8_t* recordRing;
    uint32_t recordBlockBytes;
    uint32_t recordFrameBytes;
    uint32_t recordFormat;
    uint32_t recordFrames;
};

WinMmOutput* Self(AudOutputState* state) {
    return static_cast<WinMmOutput*>(state->pluginData);
}

// The wave format of `format` (engine sample format) at `rate` with `channels`; `extensible`
// forces the extensible form.
WAVEFORMATEXTENSIBLE WaveFormat(uint32_t format, int32_t channels, uint32_t rate, bool extensible) {
    int32_t bits = 0;
    AudFormatBits(format, &bits);
    WAVEFORMATEXTENSIBLE w;
    memset(&w, 0, sizeof(w));
    bool plain = !extensible && bits <= 16 && channels <= 2;
    w.Format.wFormatTag = plain ? WAVE_FORMAT_PCM : WAVE_FORMAT_EXTENSIBLE;
    w.Format.nChannels = WORD(channels);
    w.Format.nSamplesPerSec = rate;
    w.Format.wBitsPerSample = WORD(bits);
    w.Format.nBlockAlign = WORD(bits * channels / 8);
    w.Format.nAvgBytesPerSec = w.Format.nBlockAlign * rate;
    if (!plain) {
        // The bytes that follow the basic WAVEFORMATEX: 2 for the valid bits, 4 for the channel
        // mask and 16 for the subformat GUID.
        w.Format.cbSize = 22;
        w.Samples.wValidBitsPerSample = WORD(bits);
        // A zero mask ties the channels to no particular speakers.
        w.dwChannelMask = 0;
        w.SubFormat = format == AUD_FORMAT_FLOAT ? KSDATAFORMAT_SUBTYPE_IEEE_FLOAT : KSDATAFORMAT_SUBTYPE_PCM;
    }
    return w;
}

AudResult DriverCount(AudOutputState*, int32_t* count) {
    if (!count)
        return AudResInvalidParam;
    *count = int32_t(waveOutGetNumDevs());
    return AudResOk;
}

// A caller with no room for a name gets AudResOk without the device being queried, so that answer
// does not prove that the index exists.
AudResult DriverName(AudOutputState*, int32_t index, char* name, int32_t nameChars) {
    if (!name || nameChars <= 0)
        return AudResOk;
    WAVEOUTCAPSA caps;
    if (waveOutGetDevCapsA(UINT(index), &caps, sizeof(caps)) != MMSYSERR_NOERROR)
        return AudResOutputDriver;
    // strncpy writes no terminator when the name fills the buffer, so the last character is
    // overwritten with one: 8 characters of room hold at most 7 of the name.
    strncpy(name, caps.szPname, size_t(nameChars));
    name[nameChars - 1] = 0;
    return AudResOk;
}

// Finds the formats by really opening the device in each one. Bits are only added to `caps`, so
// the caller must have set its starting value.
AudResult DriverCaps(AudOutputState*, int32_t index, uint32_t* caps) {
    static const struct {
        uint32_t bit;
        uint32_t format;
        int32_t channels;
    } TESTS[] = {{0x04, AUD_FORMAT_PCM16, 8}, {0x08, AUD_FORMAT_PCM8, 2},  {0x10, AUD_FORMAT_PCM16, 2},
                 {0x20, AUD_FORMAT_PCM24, 2}, {0x40, AUD_FORMAT_PCM32, 2}, {0x80, AUD_FORMAT_FLOAT, 2}};
    for (const auto& test : TESTS) {
        // The rate is fixed at 44100 Hz, so a set bit says nothing about other rates.
        WAVEFORMATEXTENSIBLE format = WaveFormat(test.format, test.channels, 44100, false);
        HWAVEOUT handle = nullptr;
        if (waveOutOpen(&handle, UINT(index), &format.Format, 0, 0, 0) == MMSYSERR_NOERROR)
            *caps |= test.bit;
        // Closed before the next probe, so that the device is not still held by this one when it
        // is opened again.
        if (handle)
            waveOutClose(handle);
    }
    return AudResOk;
}

AudResult Shutdown(AudOutputState* state);

// Opens the device, sizes the ring from the system's DSP buffers and prepares the header over it.
// Nothing sounds yet: Begin queues the header. Shutdown gives back what is acquired here.
AudResult Open(AudOutputState* state, int32_t driver, uint32_t, int32_t* rate, int32_t channels, uint32_t* format,
               uint32_t, int32_t, void*) {
    WinMmOutput* self = Self(state);
    AudOsComInitialize(&self->comInitialized);
    WAVEFORMATEXTENSIBLE wave = WaveFormat(*format, channels, uint32_t(*rate), false);
    MMRESULT opened = waveOutOpen(&self->waveOut, UINT(driver), &wave.Format, 0, 0, 0);
    if (opened != MMSYSERR_NOERROR) {
        // End, Shutdown and PlayCursor take a null handle to mean that there is no device.
        self->waveOut = nullptr;
        return opened == WAVERR_BADFORMAT ? AudResFormat : opened == MMSYSERR_ALLOCATED ? AudResult(55) : AudResOutputInit;
    }
    uint32_t length = 0;
    int32_t count = 0;
    IAudSystemGetDspBufferSize(state->output->system, &length, &count);
    // The ring holds all DSP buffers end to end. With 4 buffers of 1024 samples in 16-bit stereo
    // that is 4096 frames, or 16384 bytes.
    AudSamplesToBytes(length * uint32_t(count), &self->ringBytes, channels, *format);
    self->headerCount = 1;
    // At least one byte is requested, so that a null answer means out of memory even when the ring
    // size comes out as zero.
    self->ring = static_cast<uint8_t*>(AudMemCalloc(self->ringBytes ? self->ringBytes : 1, __FILE__, __LINE__, 0));
    if (!self->ring)
        return AudResNoMemory;
    for (int32_t i = 0; i < self->headerCount; i++) {
        WAVEHDR& header = self->out[i].header;
        memset(&header, 0, sizeof(header));
        // With a single header the part is the whole ring.
        uint32_t part = self->ringBytes / uint32_t(self->headerCount);
        header.lpData = reinterpret_cast<LPSTR>(self->ring + part * uint32_t(i));
        header.dwBufferLength = part;
        header.dwUser = DWORD_PTR(i);
        // Both loop marks on one header make the device repeat that block by itself, so it needs
        // no new writes while playing. The loop count is the largest the field can hold.
        header.dwFlags = WHDR_BEGINLOOP | WHDR_ENDLOOP;
        header.dwLoops = 0xFFFFFFFF;
        self->out[i].data = header.lpData;
        // The device accepts only prepared headers in waveOutWrite. The address, length and flags
        // are therefore filled in first.
        if (waveOutPrepareHeader(self->waveOut, &header, sizeof(header)) != MMSYSERR_NOERROR) {
            self->playing = false;
            return AudResOutputAlloc;
        }
    }
    return AudResOk;
}

// The mixer thread starts before the header is queued, so that the ring already has its writer
// when the device begins to read it.
AudResult Begin(AudOutputState* state) {
    WinMmOutput* self = Self(state);
    AudResult result = AudOutputStartMixerThread(state->output);
    if (result != AudResOk)
        return result;
    self->playing = true;
    for (int32_t i = 0; i < self->headerCount; i++) {
        // An open wave-out device that is not paused starts playing as soon as a block is written.
        if (waveOutWrite(self->waveOut, &self->out[i].header, sizeof(WAVEHDR)) != MMSYSERR_NOERROR) {
            self->playing = false;
            return AudResOutputDriver;
        }
    }
    return AudResOk;
}

// Stops the writer before the reader. waveOutReset takes the looping header back from the device,
// which Shutdown depends on: a header that is still queued cannot be unprepared. The device stays
// open and the header prepared.
AudResult End(AudOutputState* state) {
    WinMmOutput* self = Self(state);
    AudOutputStopMixerThread(state->output);
    self->playing = false;
    if (self->waveOut)
        waveOutReset(self->waveOut);
    return AudResOk;
}

// Expects End to have taken the header back. The header is unprepared while the ring still exists,
// because it points into it; then the ring is freed and the device closed.
AudResult Shutdown(AudOutputState* state) {
    WinMmOutput* self = Self(state);
    self->playing = false;
    for (int32_t i = 0; i < self->headerCount; i++) {
        WAVEHDR& header = self->out[i].header;
        if (self->waveOut)
            waveOutUnprepareHeader(self->waveOut, &header, sizeof(header));
        header.dwFlags &= ~WHDR_PREPARED;
        self->out[i].data = nullptr;
    }
    // With no headers left, a later call passes over the loop.
    self->headerCount = 0;
    AudMemFree(self->ring, __FILE__, __LINE__, 0);
    self->ring = nullptr;
    if (self->waveOut)
        waveOutClose(self->waveOut);
    self->waveOut = nullptr;
    AudOsComUninitialize(&self->comInitialized);
    return AudResOk;
}

AudResult NativeObject(AudOutputState* state, void** handle) {
    return AudOutputAnswerHandle(Self(state)->waveOut, handle);
}

// Turns the device's byte position into samples. The count runs on past the end of the ring and is
// not wrapped here. In 16-bit stereo 176400 bytes give 176400 * 8 / 32 = 44100 samples. It assumes
// that the system's software format and channel count are those Open was given.
AudResult PlayCursor(AudOutputState* state, uint32_t* samples) {
    WinMmOutput* self = Self(state);
    if (!samples)
        return AudResInvalidParam;
    MMTIME time;
    memset(&time, 0, sizeof(time));
    time.wType = TIME_BYTES;
    if (!self->waveOut || waveOutGetPosition(self->waveOut, &time, sizeof(time)) != MMSYSERR_NOERROR)
        return AudResOutputDriver;
    AudSystem* system = state->output->system;
    // If the bits or the channels are zero, the frame size is zero and the answer is 0 instead of
    // a division by zero.
    int32_t bits = 0;
    AudFormatBits(system->softwareFormat, &bits);
    // Kept in 64 bits: the position in bytes times 8 passes 32 bits after 512 MB of output.
    uint64_t frameBits = uint64_t(bits) * uint32_t(system->outputChannels);
    *samples = frameBits ? uint32_t(uint64_t(time.u.cb) * 8 / frameBits) : 0;
    return AudResOk;
}

// Gives out pointers straight into the memory the device is looping over, so there is nothing to
// copy back afterwards. A region that passes the end comes in two parts: with a 16384-byte ring,
// offset 14336 and length 4096 give 2048 bytes at the offset and 2048 at the start.
AudResult LockRegion(AudOutputState* state, uint32_t offset, uint32_t length, void** first, void** second,
                     uint32_t* firstLength, uint32_t* secondLength) {
    WinMmOutput* self = Self(state);
    if (!self->ring || !self->ringBytes)
        return AudResInvalidParam;
    offset %= self->ringBytes;
    if (length > self->ringBytes)
        length = self->ringBytes;
    *first = self->ring + offset;
    // A region that ends exactly at the ring's end is still one part, with a null second pointer.
    if (offset + length > self->ringBytes) {
        *second = self->ring;
        *firstLength = self->ringBytes - offset;
        *secondLength = offset + length - self->ringBytes;
    } else {
        *second = nullptr;
        *firstLength = length;
        *secondLength = 0;
    }
    return AudResOk;
}

// --- Recording ---

void CALLBACK WaveInDone(HWAVEIN, UINT message, DWORD_PTR instance, DWORD_PTR, DWORD_PTR) {
    // The driver calls this while it is delivering a buffer, and calling wave functions from here
    // can deadlock. So it only counts the block and leaves the header work to the record thread.
    WinMmOutput* self = reinterpret_cast<WinMmOutput*>(instance);
    // Open and close messages arrive here too. With `recording` already false, the blocks that
    // waveInReset returns during RecordStop are not counted as recorded.
    if (message != WIM_DATA || !self->recording)
        return;
    self->done = self->done + 1;
    AudThreadWake(&self->recordThread);
}

// Runs on the record thread and keeps 99 blocks queued and one out. RecordStart queues 0 to 98;
// when block 0 completes, block 99 goes in, when block 1 completes, block 0 goes in, and so on.
// The loop catches up if several blocks finished before one wake.
void RecordStep(void* userData) {
    WinMmOutput* self = static_cast<WinMmOutput*>(userData);
    while (self->recording && self->consumed < self->done) {
        int32_t i = self->consumed % RECORD_BLOCKS;
        waveInUnprepareHeader(self->waveIn, &self->in[i].header, sizeof(WAVEHDR));
        // The block just filled stays out of the queue until the next one completes, so that it
        // can be read; the one before it goes back in.
        int32_t j = i == 0 ? RECORD_BLOCKS - 1 : i - 1;
        WAVEHDR& again = self->in[j].header;
        // Clears the done mark of the last pass, so that the header is prepared as a fresh one.
        again.dwFlags = 0;
        waveInPrepareHeader(self->waveIn, &again, sizeof(WAVEHDR));
        waveInAddBuffer(self->waveIn, &again, sizeof(WAVEHDR));
        // Advanced last, as RecordCursor reports a block as recorded once this has moved past it.
        self->consumed = self->consumed + 1;
    }
}

// Declared ahead because RecordStart undoes a partial start through it.
AudResult RecordStop(AudOutputState* state);

AudResult RecordDriverCount(AudOutputState*, int32_t* count) {
    if (!count)
        return AudResInvalidParam;
    *count = int32_t(waveInGetNumDevs());
    return AudResOk;
}

// The device is queried even when no name is wanted, so a bad index fails either way.
AudResult RecordDriverInfo(AudOutputState*, int32_t index, char* name, int32_t nameChars, void*) {
    WAVEINCAPSA caps;
    if (waveInGetDevCapsA(UINT(index), &caps, sizeof(caps)) != MMSYSERR_NOERROR)
        return AudResOutputDriver;
    if (name && nameChars > 0) {
        strncpy(name, caps.szPname, size_t(nameChars) - 1);
        name[nameChars - 1] = 0;
    }
    return AudResOk;
}

// Sets up capture in the sound's format, but into a ring of its own. Once the device is open, each
// failure goes through RecordStop, which copes with a start that got only part of the way.
AudResult RecordStart(AudOutputState* state, int32_t driver, AudSound* sound, bool) {
    WinMmOutput* self = Self(state);
    if (!sound || !sound->length || sound->channels < 1)
        return AudResInvalidParam;
    // Done before any path that can reach RecordStop, which stops this thread, and skipped while
    // the thread runs so that its live state is not overwritten.
    if (!self->recordThread.running)
        AudThreadConstruct(&self->recordThread);
    self->recordFormat = sound->format;
    uint32_t rate = uint32_t(sound->defaultFrequency);
    WAVEFORMATEXTENSIBLE wave = WaveFormat(sound->format, sound->channels, rate, true);
    self->recordFrameBytes = wave.Format.nBlockAlign;
    // Whole frames only: 48000 Hz gives 240 frames and 44100 Hz gives 220, not 220.5, so that ring
    // holds 22000 frames. Rates below 200 Hz give 0 and are refused below.
    uint32_t blockFrames = rate * RECORD_BLOCK_MS / 1000;
    self->recordBlockBytes = blockFrames * wave.Format.nBlockAlign;
    self->recordFrames = blockFrames * RECORD_BLOCKS;
    // The record update wraps at the ring, not at the sound.
    state->output->recordLength = self->recordFrames;
    if (!self->recordBlockBytes)
        return AudResInvalidParam;
    // `self` comes back to WaveInDone as its instance argument.
    MMRESULT opened = waveInOpen(&self->waveIn, UINT(driver), &wave.Format, DWORD_PTR(WaveInDone), DWORD_PTR(self),
                                 CALLBACK_FUNCTION);
    if (opened != MMSYSERR_NOERROR) {
        self->waveIn = nullptr;
        return opened == MMSYSERR_ALLOCATED ? AudResult(55) : opened == WAVERR_BADFORMAT ? AudResult(59) : AudResOutputAlloc;
    }
    self->recordRing = static_cast<uint8_t*>(
        AudMemCalloc(size_t(self->recordBlockBytes) * RECORD_BLOCKS, __FILE__, __LINE__, 0));
    if (!self->recordRing) {
        RecordStop(state);
        return AudResNoMemory;
    }
    for (int32_t i = 0; i < RECORD_BLOCKS; i++) {
        WAVEHDR& header = self->in[i].header;
        memset(&header, 0, sizeof(header));
        header.lpData = reinterpret_cast<LPSTR>(self->recordRing + size_t(self->recordBlockBytes) * uint32_t(i));
        header.dwBufferLength = self->recordBlockBytes;
        header.dwBytesRecorded = self->recordBlockBytes;
        header.dwUser = DWORD_PTR(i);
        self->in[i].data = header.lpData;
    }
    // The last block is left out, since RecordStep needs one block outside the queue to put in
    // when the first completes.
    for (int32_t i = 0; i < RECORD_BLOCKS - 1; i++) {
        WAVEHDR& header = self->in[i].header;
        if (waveInPrepareHeader(self->waveIn, &header, sizeof(header)) != MMSYSERR_NOERROR ||
            waveInAddBuffer(self->waveIn, &header, sizeof(header)) != MMSYSERR_NOERROR) {
            self->recording = false;
            RecordStop(state);
            return AudResOutputAlloc;
        }
    }
    // The counters are reset before `recording` lets the callback count, and the thread is started
    // before the device, so that the first finished block finds both ready.
    self->consumed = 0;
    self->done = 0;
    self->recording = true;
    AudResult result = AudThreadStart(&self->recordThread, "Aud Record thread", RecordStep, self,
                                      AUD_THREAD_PRIORITY_TIME_CRITICAL, nullptr, 0, true, 0);
    if (result != AudResOk) {
        self->recording = false;
        RecordStop(state);
        return result;
    }
    // Capture begins here; until now the queued blocks only wait.
    if (waveInStart(self->waveIn) != MMSYSERR_NOERROR) {
        self->recording = false;
        RecordStop(state);
        return AudResRecordStart;
    }
    return AudResOk;
}

// The order matters. Clearing `recording` ends the loop in RecordStep and silences the callback,
// and stopping the thread ensures that no block is queued again after the reset. The ring is freed
// last because the driver writes into it until then.
AudResult RecordStop(AudOutputState* state) {
    WinMmOutput* self = Self(state);
    self->recording = false;
    AudThreadStop(&self->recordThread);
    if (self->waveIn) {
        waveInReset(self->waveIn);
        // The buffers come back from the driver before their headers are given up and the device
        // is closed, so that no buffer is released while the driver still holds it.
        for (int32_t i = 0; i < RECORD_BLOCKS; i++) {
            // Covers the one block that is out of the queue as well: unprepare does nothing to a
            // header that is not prepared.
            waveInUnprepareHeader(self->waveIn, &self->in[i].header, sizeof(WAVEHDR));
            self->in[i].data = nullptr;
        }
        waveInClose(self->waveIn);
        self->waveIn = nullptr;
    }
    AudMemFree(self->recordRing, __FILE__, __LINE__, 0);
    self->recordRing = nullptr;
    return AudResOk;
}

// The frame after the last handled block, which moves in steps of one block. At 44100 Hz in 16-bit
// stereo a block is 880 bytes, so 205 handled blocks give 5 * 880 / 4 = 1100 frames.
AudResult RecordCursor(AudOutputState* state, uint32_t* samples) {
    WinMmOutput* self = Self(state);
    if (!samples)
        return AudResInvalidParam;
    // Keeps the division below from running on a frame size of zero.
    if (!self->recordFrameBytes)
        return AudResInternal;
    *samples = uint32_t(self->consumed % RECORD_BLOCKS) * self->recordBlockBytes / self->recordFrameBytes;
    return AudResOk;
}

// Splits at the end of the ring as LockRegion does, but refuses an offset past the end instead of
// wrapping it.
AudResult RecordLock(AudOutputState* state, uint32_t offset, uint32_t length, void** first, void** second,
                     uint32_t* firstLength, uint32_t* secondLength) {
    WinMmOutput* self = Self(state);
    uint32_t total = self->recordBlockBytes * RECORD_BLOCKS;
    if (length > total)
        length = total;
    // The outputs are cleared on refusal, so the caller is not left with old pointers.
    if (!self->recordRing || offset >= total) {
        *first = *second = nullptr;
        *firstLength = *secondLength = 0;
        return AudResInvalidParam;
    }
    *first = self->recordRing + offset;
    if (offset + length > total) {
        *firstLength = total - offset;
        *second = self->recordRing;
        *secondLength = offset + length - total;
    } else {
        *firstLength = length;
        *second = nullptr;
        *secondLength = 0;
    }
    return AudResOk;
}

}  // namespace

// The table is built on the first call, and later calls return the same one.
const AudOutputDescription* AudWinMmOutputDescription() {
    static AudOutputDescription s_description = [] {
        // The size given here is that of the plugin data which Self casts back, so the two must
        // name the same type.
        AudOutputDescription d =
            AudOutputDescribe("Aud WinMM Output", int32_t(AUD_OUTPUT_WINMM), 1, sizeof(WinMmOutput));
        d.getNumDrivers = DriverCount;
        d.getDriverName = DriverName;
        d.getDriverCaps = DriverCaps;
        d.init = Open;
        d.close = Shutdown;
        d.getHandle = NativeObject;
        d.getPosition = PlayCursor;
        d.lock = LockRegion;
        d.start = Begin;
        d.stop = End;
        d.recordGetNumDrivers = RecordDriverCount;
        d.recordGetDriverInfo = RecordDriverInfo;
        d.recordStart = RecordStart;
        d.recordStop = RecordStop;
        d.recordGetPosition = RecordCursor;
        d.recordLock = RecordLock;
        return d;
    }();
    return &s_description;
}
