/*
 * Supplies the callback tables for outputs that need no sound device; each table is built on the
 * first request and shared afterwards. The software and emulated outputs keep their voice arrays
 * in the output's plugin data and bind them to one channel pool, through the init and release
 * functions near the end. The other three keep a state struct in the same plugin data: init
 * allocates its buffer and close frees it. The real-time one exposes that buffer as a ring through
 * lock and position, while the other two pull a block from the mixer in update. The wave writer
 * also needs start before update can write, and stop to complete the file's header.
 */
#include "External/Src/Aud/src/aud_output_builtin.h"

#include <cstdio>
#include <cstring>

#include "External/Src/Aud/src/aud_memory.h"
#include "External/Src/Aud/src/aud_sample_software.h"
#include "External/Src/Aud/src/aud_systemi.h"
#include "External/Src/Aud/src/aud_voice_software.h"

namespace {

const uint32_t DRIVER_CAPS_SOFTWARE = 0xFC;

// --- Software and emulated outputs: fixed arrays of voices in one pool ---

struct VoiceArray {
    AudVoiceSoftware* software;
    AudVoiceEmulated* emulated;
    // Length of whichever array was allocated; the release function passes it when deleting both.
    int32_t count;
};

// Valid only for outputs whose plugin data was sized with IAudVoiceOutputDataBytes, since the cast
// checks nothing.
VoiceArray* VoicesOf(AudOutput* output) {
    return static_cast<VoiceArray*>(output->state.pluginData);
}

// Creates the pool, then the array, then ties voice i to pool channel i. A failure returns at once
// without undoing earlier steps; what was made so far stays reachable from the output for
// IAudVoiceOutputRelease. `extra` goes unchanged to each voice: the target unit for software
// voices, null for emulated ones.
template <typename Voice>
AudResult InitVoices(AudOutput* output, int32_t count, Voice** array, void* extra) {
    if (!output->system)
        return AudResNotInitialized;
    // Zero voices is a valid request: it succeeds and leaves the output without a new pool or
    // array.
    if (count <= 0)
        return AudResOk;
    AudChannelPool* pool = nullptr;
    AudResult result = AudChannelPoolCreate(output, 0, count, &pool);
    if (result != AudResOk)
        return result;
    // Stored before the array is allocated, so a failed allocation still leaves the pool where
    // release finds it. Both fields name the same pool.
    output->pool2D = output->pool3D = pool;
    *array = AudMemNewArray<Voice>(size_t(count), __FILE__, __LINE__);
    if (!*array)
        return AudResNoMemory;
    // Set before the voices are bound, so a failure halfway through the loop still leaves the full
    // array length for deletion.
    VoicesOf(output)->count = count;
    for (int32_t i = 0; i < count; i++) {
        result = AudChannelPoolSetVoice(pool, i, &(*array)[i], extra);
        if (result != AudResOk)
            return result;
    }
    return AudResOk;
}

AudResult SoftwareSampleMaxChannels(AudOutputState*, uint32_t, uint32_t, int32_t* channels) {
    *channels = 16;
    return AudResOk;
}

AudResult SoftwareCreateSample(AudOutputState* state, uint32_t mode, const AudWaveFormat* format, AudSound** sample) {
    return IAudSoftwareSampleCreate(state->output->system, mode, format, sample);
}

// --- Drivers of the no-sound outputs ---

AudResult OneDriver(AudOutputState*, int32_t* count) {
    *count = 1;
    return AudResOk;
}

// `nameChars` counts the terminator. strncpy adds none when the text fills the buffer, so the last
// place is cleared by hand: with 8 places the result is "NoSound".
AudResult NoSoundDriverName(AudOutputState*, int32_t, char* name, int32_t nameChars) {
    if (name && nameChars > 0) {
        strncpy(name, "NoSound Driver", size_t(nameChars));
        name[nameChars - 1] = 0;
    }
    return AudResOk;
}

// Ors its bits in, so flags the caller has already set survive.
AudResult SoftwareCaps(AudOutputState*, int32_t, uint32_t* caps) {
    *caps |= DRIVER_CAPS_SOFTWARE;
    return AudResOk;
}

// Converts a sample count to bytes in the mixer's own format and channel count, so a buffer sized
// this way fits what the mixer produces.
uint32_t BytesOf(AudSystem* system, uint32_t samples) {
    uint32_t bytes = 0;
    AudSamplesToBytes(samples, &bytes, system->outputChannels, system->softwareFormat);
    return bytes;
}

// --- No sound, real time ---

struct NoSound {
    void* buffer;
    // Ring size in bytes; NoSoundLock wraps its offsets by it.
    uint32_t bytes;
};

// Sizes the ring for all blocks together: 4 blocks of 1024 samples give 4096 samples, or 16384
// bytes in 16-bit stereo.
AudResult NoSoundInit(AudOutputState* state, int32_t, uint32_t, int32_t*, int32_t, uint32_t*, uint32_t blockLength,
                      int32_t blockCount, void*) {
    NoSound* self = static_cast<NoSound*>(state->pluginData);
    self->bytes = BytesOf(state->output->system, blockLength * uint32_t(blockCount));
    self->buffer = AudMemCalloc(self->bytes, __FILE__, __LINE__, 0);
    return self->buffer ? AudResOk : AudResNoMemory;
}

AudResult NoSoundClose(AudOutputState* state) {
    NoSound* self = static_cast<NoSound*>(state->pluginData);
    AudMemFree(self->buffer, __FILE__, __LINE__, 0);
    self->buffer = nullptr;
    return AudResOk;
}

AudResult NoSoundGetPosition(AudOutputState* state, uint32_t* samples) {
    uint32_t ms;
    AudOsTimeMs(&ms);
    *samples = uint32_t(uint64_t(ms) * uint64_t(state->output->system->softwareRate) / 1000);
    return AudResOk;
}

// Hands out the requested bytes as one piece, or as two when they run past the ring's end.
// `length` is expected to be no larger than the ring, because the second piece starts at the base
// and is not wrapped again.
AudResult NoSoundLock(AudOutputState* state, uint32_t offset, uint32_t length, void** first, void** second,
                      uint32_t* firstLength, uint32_t* secondLength) {
    NoSound* self = static_cast<NoSound*>(state->pluginData);
    // Also keeps the modulo below from dividing by zero.
    if (!self->bytes)
        return AudResInvalidParam;
    offset %= self->bytes;
    uint8_t* base = static_cast<uint8_t*>(self->buffer);
    *first = base + offset;
    // With a ring of 4096 bytes, offset 4000 and length 200, the first piece has 96 bytes and the
    // second has 104 from the start. A request ending exactly at 4096 stays in one piece.
    if (offset + length > self->bytes) {
        *firstLength = self->bytes - offset;
        *second = base;
        *secondLength = offset + length - self->bytes;
    } else {
        *firstLength = length;
        *second = nullptr;
        *secondLength = 0;
    }
    return AudResOk;
}

// --- No sound, non-real-time ---

struct NoSoundNrt {
    void* buffer;
    uint32_t samples;
};

// Holds a single block, since each update overwrites it; the block count is therefore ignored.
AudResult NoSoundNrtInit(AudOutputState* state, int32_t, uint32_t, int32_t*, int32_t, uint32_t*, uint32_t blockLength,
                         int32_t, void*) {
    NoSoundNrt* self = static_cast<NoSoundNrt*>(state->pluginData);
    self->samples = blockLength;
    self->buffer = AudMemCalloc(BytesOf(state->output->system, blockLength), __FILE__, __LINE__, 0);
    return self->buffer ? AudResOk : AudResNoMemory;
}

AudResult NoSoundNrtClose(AudOutputState* state) {
    NoSoundNrt* self = static_cast<NoSoundNrt*>(state->pluginData);
    AudMemFree(self->buffer, __FILE__, __LINE__, 0);
    self->buffer = nullptr;
    return AudResOk;
}

// Time advances by one block per call, however quickly the calls come. The mixer's result goes
// straight back to the caller.
AudResult NoSoundNrtUpdate(AudOutputState* state) {
    NoSoundNrt* self = static_cast<NoSoundNrt*>(state->pluginData);
    return state->readFromMixer(state, self->buffer, self->samples);
}

// --- Wave writer ---

struct WavWriter {
    void* buffer;
    uint32_t samples;
    // Size of one mixed block in bytes, the amount each update tries to write.
    uint32_t bufferBytes;
    FILE* file;
    // Sample bytes written since the last start; the header is made from it.
    uint32_t dataBytes;
    uint32_t format;
    int32_t channels;
    int32_t rate;
    int32_t bits;
    char fileName[AUD_WAVWRITER_NAME_CHARS];
};

AudResult WavWriterDriverName(AudOutputState*, int32_t, char* name, int32_t nameChars) {
    if (name && nameChars > 0) {
        strncpy(name, AUD_WAVWRITER_DEFAULT_FILE, size_t(nameChars));
        name[nameChars - 1] = 0;
    }
    return AudResOk;
}

// Takes the format from the system once, so the header describes the format the mixer had at this
// moment. `driverData`, when given, is read as a zero-terminated file name; the file itself is
// opened only in WavWriterStart.
AudResult WavWriterInit(AudOutputState* state, int32_t, uint32_t, int32_t*, int32_t, uint32_t*, uint32_t blockLength,
                        int32_t, void* driverData) {
    WavWriter* self = static_cast<WavWriter*>(state->pluginData);
    AudSystem* system = state->output->system;
    AudSystemGetSoftwareFormat(system, &self->rate, &self->format, &self->channels, nullptr, nullptr, &self->bits);
    self->samples = blockLength;
    self->bufferBytes = BytesOf(system, blockLength);
    self->buffer = AudMemCalloc(self->bufferBytes, __FILE__, __LINE__, 0);
    if (!self->buffer)
        return AudResNoMemory;
    const char* name = driverData ? static_cast<const char*>(driverData) : AUD_WAVWRITER_DEFAULT_FILE;
    // Copies at most 255 characters; a longer name is cut and the next line terminates it.
    strncpy(self->fileName, name, AUD_WAVWRITER_NAME_CHARS - 1);
    self->fileName[AUD_WAVWRITER_NAME_CHARS - 1] = 0;
    return AudResOk;
}

// Writes at the current file position, so callers must be at the start of the file.
AudResult WavWriterWriteHeader(WavWriter* self) {
    uint8_t header[AUD_WAV_HEADER_BYTES];
    AudWavWriteHeader(header, self->dataBytes, self->format, self->channels, self->rate, self->bits);
    return fwrite(header, 1, sizeof(header), self->file) == sizeof(header) ? AudResOk : AudResFileBad;
}

// Opening with "wb" empties an existing file, so each start begins a new recording. The header
// written here carries a length of 0 and mainly reserves the 68 bytes before the samples.
AudResult WavWriterStart(AudOutputState* state) {
    WavWriter* self = static_cast<WavWriter*>(state->pluginData);
    self->file = fopen(self->fileName, "wb");
    if (!self->file)
        return AudResFileNotFound;
    self->dataBytes = 0;
    return WavWriterWriteHeader(self);
}

// Without an open file there is nothing to finish, which lets WavWriterClose call this after an
// earlier stop. The file is closed even if rewriting the header fails, and that failure is
// returned.
AudResult WavWriterStop(AudOutputState* state) {
    WavWriter* self = static_cast<WavWriter*>(state->pluginData);
    if (!self->file)
        return AudResOk;
    // Only now is the total known, so the header from WavWriterStart is overwritten in place; its
    // fixed size leaves the samples untouched.
    fseek(self->file, 0, SEEK_SET);
    AudResult result = WavWriterWriteHeader(self);
    fclose(self->file);
    self->file = nullptr;
    return result;
}

// Stops first, so closing a running writer still completes the header.
AudResult WavWriterClose(AudOutputState* state) {
    WavWriter* self = static_cast<WavWriter*>(state->pluginData);
    WavWriterStop(state);
    AudMemFree(self->buffer, __FILE__, __LINE__, 0);
    self->buffer = nullptr;
    return AudResOk;
}

// The file is tested before the mixer is asked, so no block is consumed while stopped. fwrite
// counts in units of one byte, so `dataBytes` grows by what was really written.
AudResult WavWriterUpdate(AudOutputState* state) {
    WavWriter* self = static_cast<WavWriter*>(state->pluginData);
    if (!self->file || state->readFromMixer(state, self->buffer, self->samples) != AudResOk)
        return AudResOk;
    // WAV data is little-endian like the machine, so the mixed block is written as it stands.
    self->dataBytes += uint32_t(fwrite(self->buffer, 1, self->bufferBytes, self->file));
    return AudResOk;
}

// The handle is the stdio FILE pointer, null once the writer has stopped.
AudResult WavWriterGetHandle(AudOutputState* state, void** handle) {
    *handle = static_cast<WavWriter*>(state->pluginData)->file;
    return AudResOk;
}

void Put16(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v), p[1] = uint8_t(v >> 8);
}

// Low half first, giving little-endian order: 0x12345678 becomes 78 56 34 12.
void Put32(uint8_t* p, uint32_t v) {
    Put16(p, v), Put16(p + 2, v >> 16);
}

// An output without a device: one driver of that name, and the software capabilities.
AudOutputDescription DeviceFreeDescription(const char* name, int32_t type, int32_t polling, uint32_t instanceSize,
                                           AudOutputGetDriverName driverName) {
    AudOutputDescription d = AudOutputDescribe(name, type, polling, instanceSize);
    d.getNumDrivers = OneDriver;
    d.getDriverName = driverName;
    d.getDriverCaps = SoftwareCaps;
    return d;
}

}  // namespace

// Uses one fixed layout for every format: a 40-byte "fmt " body at 20 and the "data" chunk at 60.
// Fields that a plain format does not use stay zero from the memset.
void AudWavWriteHeader(uint8_t h[AUD_WAV_HEADER_BYTES], uint32_t dataBytes, uint32_t format, int32_t channels,
                       int32_t rate, int32_t bits) {
    // The KSDATAFORMAT_SUBTYPE_IEEE_FLOAT GUID as it lies in the file.
    static const uint8_t FLOAT_GUID[16] = {0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                                           0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
    memset(h, 0, AUD_WAV_HEADER_BYTES);
    bool isFloat = format == AUD_FORMAT_FLOAT;
    // Float with more than two channels takes the extensible tag 0xFFFE, float mono or stereo
    // takes 3, and everything else is tagged 1, PCM.
    uint32_t tag = isFloat && channels > 2 ? 0xFFFE : isFloat ? 3 : 1;
    memcpy(h, "RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes: 68 header bytes minus 8 is 60, plus the
    // samples.
    Put32(h + 4, dataBytes + 60);
    memcpy(h + 8, "WAVE", 4);
    memcpy(h + 12, "fmt ", 4);
    Put32(h + 16, 40);
    Put16(h + 20, tag);
    Put16(h + 22, uint32_t(channels));
    Put32(h + 24, uint32_t(rate));
    // Bytes per second: 16 bits at 48000 Hz in 2 channels gives 192000. The next field is the
    // bytes per sample frame, 4 in the same case.
    Put32(h + 28, uint32_t(bits * rate * channels / 8));
    Put16(h + 32, uint32_t(bits * channels / 8));
    Put16(h + 34, uint32_t(bits));
    // The extension is 22 bytes long: valid bits, a channel mask left at 0, and the GUID that
    // names the real sample type.
    if (tag == 0xFFFE) {
        Put16(h + 36, 22);
        Put16(h + 38, uint32_t(bits));
        memcpy(h + 44, FLOAT_GUID, 16);
    }
    memcpy(h + 60, "data", 4);
    Put32(h + 64, dataBytes);
}

const AudOutputDescription* AudSoftwareOutputDescription() {
    static AudOutputDescription s_description = [] {
        AudOutputDescription d = AudOutputDescribe("Aud Software Output", -2, 0, 0);
        d.getSampleMaxChannels = SoftwareSampleMaxChannels;
        d.createSample = SoftwareCreateSample;
        return d;
    }();
    return &s_description;
}

const AudOutputDescription* AudEmulatedOutputDescription() {
    static AudOutputDescription s_description = AudOutputDescribe("Aud Emulated Output", -3, 0, 0);
    return &s_description;
}

uint32_t IAudVoiceOutputDataBytes() {
    return sizeof(VoiceArray);
}

AudResult IAudSoftwareOutputInit(AudOutput* output, int32_t count, AudDsp* target) {
    return InitVoices(output, count, &VoicesOf(output)->software, target);
}

AudResult IAudEmulatedOutputInit(AudOutput* output, int32_t count) {
    return InitVoices(output, count, &VoicesOf(output)->emulated, nullptr);
}

// Ends with the output itself, whose plugin data holds the voice arrays, so everything read from
// it must be done before the last call.
void IAudVoiceOutputRelease(AudOutput* output) {
    if (!output)
        return;
    // Both fields name one pool, so it is released once and both are cleared. It goes before the
    // voices because its channels were bound to them.
    AudChannelPoolRelease(output->pool2D);
    output->pool2D = output->pool3D = nullptr;
    VoiceArray* voices = VoicesOf(output);
    AudMemDeleteArray(voices->software, size_t(voices->count), __FILE__, __LINE__);
    AudMemDeleteArray(voices->emulated, size_t(voices->count), __FILE__, __LINE__);
    voices->software = nullptr;
    voices->emulated = nullptr;
    voices->count = 0;
    AudOutputRelease(output);
}

const AudOutputDescription* AudNoSoundOutputDescription() {
    static AudOutputDescription s_description = [] {
        AudOutputDescription d =
            DeviceFreeDescription("Aud NoSound Output", AUD_OUTPUT_NOSOUND, 1, sizeof(NoSound), NoSoundDriverName);
        d.init = NoSoundInit;
        d.close = NoSoundClose;
        d.getPosition = NoSoundGetPosition;
        d.lock = NoSoundLock;
        return d;
    }();
    return &s_description;
}

const AudOutputDescription* AudNoSoundNrtOutputDescription() {
    static AudOutputDescription s_description = [] {
        AudOutputDescription d = DeviceFreeDescription("Aud NoSound Output - Non real-time", AUD_OUTPUT_NOSOUND_NRT, 0,
                                                       sizeof(NoSoundNrt), NoSoundDriverName);
        d.init = NoSoundNrtInit;
        d.close = NoSoundNrtClose;
        d.update = NoSoundNrtUpdate;
        return d;
    }();
    return &s_description;
}

const AudOutputDescription* AudWavWriterOutputDescription() {
    static AudOutputDescription s_description = [] {
        AudOutputDescription d = DeviceFreeDescription("Aud WavWriter Output - Non real-time", AUD_OUTPUT_WAVWRITER_NRT,
                                                       0, sizeof(WavWriter), WavWriterDriverName);
        d.init = WavWriterInit;
        d.close = WavWriterClose;
        d.start = WavWriterStart;
        d.stop = WavWriterStop;
        d.update = WavWriterUpdate;
        d.getHandle = WavWriterGetHandle;
        return d;
    }();
    return &s_description;
}
