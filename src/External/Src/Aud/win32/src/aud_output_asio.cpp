// "Aud ASIO Output" (aud_output_win32.h): the software mix through an ASIO driver, driven by the
// driver's buffer switch, and recording from the same driver's inputs into a two-buffer ring.
#include <windows.h>

#include <cstring>

#include "External/Src/Aud/src/aud_memory.h"
#include "External/Src/Aud/src/aud_soundi.h"
#include "External/Src/Aud/src/aud_systemi.h"
#include "External/Src/Aud/win32/src/asio/aud_asio_host.h"
#include "External/Src/Aud/win32/src/asio/aud_asio_samples.h"
#include "External/Src/Aud/win32/src/asio/aud_asiolist.h"
#include "External/Src/Aud/win32/src/aud_output_win32.h"

namespace {

// Per-output state, kept in the output's pluginData. The buffer and channel arrays run in parallel
// with inputs first, so output i sits at slot inputs + i: with 2 inputs, output 1 is slot 3.
// OpenDriver fills them, RecordStart makes the ring, and Shutdown releases everything.
struct AsioOutput {
    AudAsioDriverList* list;
    int32_t inputs;
    int32_t outputs;
    int32_t minSize, maxSize, preferredSize, granularity;  // samples
    bool outputReady;                                      // the driver takes outputReady
    float* mix;                                            // preferred size x software channels
    float* ring;           // the record ring: record length x the record sound's channels
    // The frame the next input block goes to. It is also what RecordCursor reports.
    uint32_t recordWrite;  // frames
    bool recordLoop;
    // The driver is given a pointer to this table, so it lives as long as the output rather than
    // on OpenDriver's stack.
    AsioCallbacks callbacks;
    AsioBufferInfo* bufferInfos;    // inputs first
    AsioChannelInfo* channelInfos;  // in the order of the buffer infos
};

// The output whose callbacks the driver calls; the driver has one set of callbacks per process.
AudOutput* s_active;

AsioOutput* Self(AudOutputState* state) {
    return static_cast<AsioOutput*>(state->pluginData);
}

// The driver list is made by whichever query or open comes first and then reused. Shutdown
// destroys it and clears the pointer, so a later query builds a new one.
AudResult EnsureList(AsioOutput* self) {
    if (!self->list)
        self->list = AudAsioDriverListCreate();
    return self->list ? AudResOk : AudResNoMemory;
}

// Takes the pointer by reference and clears it, because null is how the other functions tell that
// a block is gone, such as RecordInputs for the ring and Shutdown for the buffer infos.
template <class T>
void Free(T*& block) {
    AudMemFree(block, __FILE__, __LINE__, 0);
    block = nullptr;
}

// --- Driver callbacks ---

// Copies each input channel that the record sound has into the ring at the write position.
void RecordInputs(AudOutput* output, AsioOutput* self, int32_t index) {
    AudSound* sound = output->recordSound;
    if (!output->recording || !sound || !self->ring)
        return;
    uint32_t channels = uint32_t(sound->channels);
    uint32_t frames = uint32_t(self->preferredSize);
    for (int32_t i = 0; i < self->inputs; i++) {
        int32_t number = self->bufferInfos[i].channelNum;
        // Inputs beyond the sound's channels are dropped. Sound channels that no input matches are
        // not written and keep the ring's initial zeros.
        if (number < 0 || uint32_t(number) >= channels)
            continue;
        // Samples are interleaved, so channel 1 of a stereo sound at frame 512 starts at float 512
        // * 2 + 1 = 1025, and the copy then steps by the channel count. The low bit of `index`
        // picks which of the driver's two buffers to read.
        float* at = self->ring + size_t(self->recordWrite) * channels + uint32_t(number);
        AudAsioReadChannel(at, channels, self->bufferInfos[i].buffers[index & 1], self->channelInfos[i].type, frames);
    }
    // RecordStart makes the ring two blocks long, so whole blocks end exactly at its end: with 512
    // frames the position goes 0, 512, then 1024, which wraps to 0 when looping. Otherwise
    // recording is switched off and the position stays at the end.
    self->recordWrite += frames;
    if (self->recordWrite >= output->recordLength) {
        if (self->recordLoop)
            self->recordWrite = 0;
        else
            output->recording = false;
    }
}

// One driver period: take the inputs, mix one block, spread the mix over the driver's outputs,
// then report that they are ready. The time information is not used, so BufferSwitch can hand over
// an incomplete one.
AsioTime* BufferSwitchTimeInfo(AsioTime*, int32_t index, AsioBool) {
    AudOutput* output = s_active;
    if (!output)
        return nullptr;
    AsioOutput* self = Self(&output->state);
    // Asked for on each switch, since it is both the stride through the interleaved mix and the
    // limit for the channel map.
    int32_t channels = 0;
    if (AudSystemGetSoftwareFormat(output->system, nullptr, nullptr, &channels, nullptr, nullptr, nullptr) !=
            AudResOk ||
        channels <= 0)
        return nullptr;
    RecordInputs(output, self, index);
    if (AudOutputMix(output, self->mix, uint32_t(self->preferredSize)) != AudResOk)
        return nullptr;
    const int32_t* map = output->system->outputChannelMap;
    for (int32_t i = 0; i < self->outputs; i++) {
        const AsioBufferInfo& info = self->bufferInfos[self->inputs + i];
        // Channels past the map, or mapped to nothing the mix has, are silent rather than left
        // with whatever the driver's buffer held.
        int32_t entry = i < AUD_OUTPUT_CHANNEL_MAP ? map[i] : AUD_OUTPUT_CHANNEL_NONE;
        // Each driver output reads one mix channel. In a six-channel mix an entry of 2 starts at
        // mix + 2 and steps by 6, while an entry of 7 or a negative one gives a null source.
        const float* source = entry >= 0 && entry < channels ? self->mix + entry : nullptr;
        AudAsioWriteChannel(info.buffers[index & 1], self->channelInfos[self->inputs + i].type, source,
                            uint32_t(channels), uint32_t(self->preferredSize));
    }
    // Comes after the last channel is written, since it tells the driver that the whole block may
    // be played.
    if (self->outputReady)
        AudAsioHostOutputReady();
    return nullptr;
}

// For drivers that call the plain switch: builds the time record and passes on to the shared path.
// The flags stay zero when the driver cannot give a position.
void BufferSwitch(int32_t index, AsioBool directProcess) {
    AsioTime time;
    memset(&time, 0, sizeof(time));
    if (AudAsioHostGetSamplePosition(&time.timeInfo.samplePosition, &time.timeInfo.systemTime) == ASIO_OK)
        time.timeInfo.flags = 3;
    BufferSwitchTimeInfo(&time, index, directProcess);
}

// A rate change is ignored; the output keeps the rate that OpenDriver reported.
void SampleRateChanged(double) {}

int32_t Message(int32_t selector, int32_t value, void*, double*) {
    switch (selector) {
    case 1:  // is this selector supported
        return value == 2 || value == 3 || (value >= 5 && value <= 9) ? 1 : 0;
    case 2:  // the host's ASIO version
        return 2;
    case 3:
    case 5:
    case 6:
    case 7:
        // Reset, resync and latency requests are acknowledged; the output carries on as it is.
        return 1;
    default:
        return 0;
    }
}

// --- Drivers ---

AudResult DriverCount(AudOutputState* state, int32_t* count) {
    AsioOutput* self = Self(state);
    AudResult result = EnsureList(self);
    if (result != AudResOk)
        return result;
    if (!count)
        return AudResInvalidParam;
    *count = AudAsioDriverListCount(self->list);
    return AudResOk;
}

AudResult DriverName(AudOutputState* state, int32_t index, char* name, int32_t nameChars) {
    AsioOutput* self = Self(state);
    AudResult result = EnsureList(self);
    if (result != AudResOk)
        return result;
    // Without a name buffer the index is not checked and the call succeeds. A nonzero answer from
    // the list means it could not supply the name.
    if (name && nameChars > 0 && AudAsioDriverListName(self->list, index, name, nameChars) != 0)
        return AudResInvalidParam;
    return AudResOk;
}

// The driver index is not used: the capabilities are always zero, and the result only tells
// whether any driver is listed.
AudResult DriverCaps(AudOutputState* state, int32_t, uint32_t* caps) {
    AsioOutput* self = Self(state);
    AudResult result = EnsureList(self);
    if (result != AudResOk)
        return result;
    if (caps)
        *caps = 0;
    return AudAsioDriverListCount(self->list) > 0 ? AudResOk : AudResNoDriver;
}

// --- Output ---

AudResult Shutdown(AudOutputState* state);

// Takes the driver's channel names into the system's list, output channels only.
AudResult NameChannels(AudOutput* output, AsioOutput* self) {
    AudSystem* system = output->system;
    int32_t total = self->inputs + self->outputs;
    // The entries point into channelInfos rather than at copies, so the list is usable only while
    // that array lives; Shutdown frees both. It has room for inputs too, though only outputs are
    // entered, and at least one slot so that zero channels is not taken for a failed allocation.
    system->outputChannelNames =
        static_cast<const char**>(AudMemCalloc(sizeof(char*) * size_t(total > 0 ? total : 1), __FILE__, __LINE__, 0));
    if (!system->outputChannelNames)
        return AudResNoMemory;
    system->outputChannelNameCount = 0;
    for (int32_t i = 0; i < total; i++) {
        AsioChannelInfo& info = self->channelInfos[i];
        // The query reads the channel number and direction from the record, so both are set first.
        // Its answer also brings the sample type that the buffer switch needs to convert this
        // channel.
        info.channel = self->bufferInfos[i].channelNum;
        info.isInput = self->bufferInfos[i].isInput;
        // A refused query ends the naming but not the open; the names gathered so far are kept.
        if (AudAsioHostGetChannelInfo(&info) != ASIO_OK)
            break;
        info.name[sizeof(info.name) - 1] = 0;
        if (!info.isInput)
            system->outputChannelNames[system->outputChannelNameCount++] = info.name;
    }
    return AudResOk;
}

// Loads the driver, asks for its block size, rate and channels, allocates to match and creates the
// buffers. It returns at the first failure without undoing earlier steps, because Open then calls
// Shutdown.
AudResult OpenDriver(AudOutputState* state, int32_t driver, int32_t* rate, uint32_t* format, void* window) {
    AsioOutput* self = Self(state);
    AudResult result = EnsureList(self);
    if (result != AudResOk)
        return result;
    int32_t count = AudAsioDriverListCount(self->list);
    if (count == 0)
        return AudResOutputInit;
    // A negative index means the first driver in the list.
    if (driver < 0)
        driver = 0;
    if (!AudAsioHostLoadDriver(self->list, driver))
        return AudResOutputInit;
    *format = AUD_FORMAT_FLOAT;
    AsioDriverInfo info;
    memset(&info, 0, sizeof(info));
    info.asioVersion = 2;
    info.sysRef = window;
    double driverRate = 0.0;
    if (AudAsioHostInit(&info) != ASIO_OK ||
        AudAsioHostGetBufferSize(&self->minSize, &self->maxSize, &self->preferredSize, &self->granularity) != ASIO_OK ||
        AudAsioHostGetSampleRate(&driverRate) != ASIO_OK)
        return AudResOutputInit;
    // A driver's answers are outside input: a block the mix cannot be asked for ends the open.
    if (self->preferredSize <= 0 || !(driverRate >= 1.0 && driverRate <= 1000000.0))
        return AudResOutputInit;
    *rate = int32_t(driverRate);
    // Called once here just to learn whether the driver supports it; only then does each buffer
    // switch call it.
    self->outputReady = AudAsioHostOutputReady() == ASIO_OK;
    if (AudAsioHostGetChannels(&self->inputs, &self->outputs) != ASIO_OK || self->inputs < 0 || self->outputs < 0)
        return AudResOutputInit;
    int32_t total = self->inputs + self->outputs;
    int32_t channels = state->output->system->outputChannels;
    self->bufferInfos = static_cast<AsioBufferInfo*>(
        AudMemCalloc(sizeof(AsioBufferInfo) * size_t(total > 0 ? total : 1), __FILE__, __LINE__, 0));
    self->channelInfos = static_cast<AsioChannelInfo*>(
        AudMemCalloc(sizeof(AsioChannelInfo) * size_t(total > 0 ? total : 1), __FILE__, __LINE__, 0));
    // Holds one interleaved block: 512 samples of 6 channels take 512 * 6 * 4 = 12288 bytes.
    self->mix = static_cast<float*>(AudMemCalloc(
        sizeof(float) * size_t(self->preferredSize) * size_t(channels > 0 ? channels : 1), __FILE__, __LINE__, 0));
    if (!self->bufferInfos || !self->channelInfos || !self->mix)
        return AudResNoMemory;
    for (int32_t i = 0; i < total; i++) {
        bool input = i < self->inputs;
        self->bufferInfos[i].isInput = input ? 1 : 0;
        // Channel numbers restart at zero for the outputs: with 2 inputs, slots 0 and 1 are inputs
        // 0 and 1, and slot 2 is output 0.
        self->bufferInfos[i].channelNum = input ? i : i - self->inputs;
    }
    self->callbacks.bufferSwitch = BufferSwitch;
    self->callbacks.sampleRateDidChange = SampleRateChanged;
    self->callbacks.asioMessage = Message;
    self->callbacks.bufferSwitchTimeInfo = BufferSwitchTimeInfo;
    // Set before the driver gets the callbacks, so that a switch arriving early finds its output.
    s_active = state->output;
    if (AudAsioHostCreateBuffers(self->bufferInfos, total, self->preferredSize, &self->callbacks) != ASIO_OK) {
        // Shutdown takes a non-null bufferInfos as the sign that the driver has buffers to dispose
        // of. Clearing it here keeps the failed open from disposing of buffers that were not
        // created.
        Free(self->bufferInfos);
        return AudResOutputAlloc;
    }
    return NameChannels(state->output, self);
}

// The requested rate is not read; the driver's own rate and the float format are written back, and
// the caller has to mix to those.
AudResult Open(AudOutputState* state, int32_t driver, uint32_t, int32_t* rate, int32_t, uint32_t* format, uint32_t,
               int32_t, void* driverData) {
    if (!rate || !format)
        return AudResInvalidParam;
    AudResult result = OpenDriver(state, driver, rate, format, driverData);
    // The system closes only outputs that opened: a failed open lets go of the driver itself.
    if (result != AudResOk)
        Shutdown(state);
    return result;
}

// Undoes an open, whether complete or partial. The driver gives up its buffers and exits before
// the mix and ring are freed, since its callbacks use both.
AudResult Shutdown(AudOutputState* state) {
    AsioOutput* self = Self(state);
    AudSystem* system = state->output->system;
    if (self->bufferInfos) {
        AudAsioHostDisposeBuffers();
        Free(self->bufferInfos);
    }
    Free(self->channelInfos);
    AudAsioHostExit();
    // Another output may have become the active one since, so only this output's own entry is
    // cleared.
    if (s_active == state->output)
        s_active = nullptr;
    Free(self->mix);
    Free(self->ring);
    AudAsioDriverListDestroy(self->list);
    self->list = nullptr;
    Free(system->outputChannelNames);
    system->outputChannelNameCount = 0;
    return AudResOk;
}

AudResult NativeObject(AudOutputState* state, void** handle) {
    return AudOutputAnswerHandle(Self(state)->list, handle);
}

// From here on the driver calls the buffer switch, so the buffers made by Open must exist. End
// stops it but leaves them in place for Shutdown.
AudResult Begin(AudOutputState*) {
    return AudAsioHostStart() == ASIO_OK ? AudResOk : AudResOutputDriver;
}

AudResult End(AudOutputState*) {
    return AudAsioHostStop() == ASIO_OK ? AudResOk : AudResOutputDriver;
}

// --- Recording ---

AudResult RecordDriverCount(AudOutputState*, int32_t* count) {
    // Recording uses the inputs of the driver opened for output, so there is a single record
    // driver, numbered 0.
    if (!count)
        return AudResInvalidParam;
    *count = 1;
    return AudResOk;
}

AudResult RecordDriverName(AudOutputState* state, int32_t index, char* name, int32_t nameChars, void*) {
    if (index != 0)
        return AudResInvalidParam;
    return DriverName(state, 0, name, nameChars);
}

// Prepares the ring only. RecordInputs also needs the output's `recording` flag and `recordSound`,
// which are not set here, and writes nothing until both are.
AudResult RecordStart(AudOutputState* state, int32_t, AudSound* sound, bool loop) {
    AsioOutput* self = Self(state);
    AudOutput* output = state->output;
    if (!sound || sound->channels <= 0)
        return AudResInvalidParam;
    self->recordLoop = loop;
    // Two driver blocks, so that one can be read while the other is filled. With a preferred size
    // of 512 that is 1024 frames, or 8192 bytes for a stereo sound.
    output->recordLength = 2 * uint32_t(self->preferredSize > 0 ? self->preferredSize : 0);
    output->recordFormat = AUD_FORMAT_FLOAT;
    output->recordChannels = sound->channels;
    Free(self->ring);
    self->ring = static_cast<float*>(AudMemCalloc(
        sizeof(float) * size_t(output->recordLength ? output->recordLength : 1) * uint32_t(sound->channels), __FILE__,
        __LINE__, 0));
    if (!self->ring)
        return AudResNoMemory;
    self->recordWrite = 0;
    return AudResOk;
}

// Stopping needs no work here because RecordInputs checks the output's `recording` flag on each
// switch. The ring stays until the next RecordStart or Shutdown.
AudResult RecordNothing(AudOutputState*) {
    return AudResOk;
}

// Counts frames, not bytes, and moves a whole driver block at a time.
AudResult RecordCursor(AudOutputState* state, uint32_t* samples) {
    if (!samples)
        return AudResInvalidParam;
    *samples = Self(state)->recordWrite;
    return AudResOk;
}

// Offsets and lengths are in bytes, unlike the cursor. The caller gets pointers straight into the
// ring, with a second part when the range runs past the end.
AudResult RecordLock(AudOutputState* state, uint32_t offset, uint32_t length, void** first, void** second,
                     uint32_t* firstLength, uint32_t* secondLength) {
    AsioOutput* self = Self(state);
    AudOutput* output = state->output;
    *first = *second = nullptr;
    *firstLength = *secondLength = 0;
    if (!output->recordSound)
        return AudResInternal;
    uint32_t ringBytes = output->recordLength * uint32_t(output->recordSound->channels) * sizeof(float);
    if (!self->ring || offset >= ringBytes)
        return AudResInvalidParam;
    uint8_t* ring = reinterpret_cast<uint8_t*>(self->ring);
    // A request longer than the ring is cut to one full turn, so the two parts never overlap.
    if (length > ringBytes)
        length = ringBytes;
    *first = ring + offset;
    // Added in 64 bits so that the sum cannot wrap. In a ring of 8192 bytes, offset 6144 with
    // length 4096 gives 2048 bytes at the offset and 6144 + 4096 - 8192 = 2048 from the start.
    if (uint64_t(offset) + length > ringBytes) {
        *firstLength = ringBytes - offset;
        *second = ring;
        *secondLength = offset + length - ringBytes;
    } else {
        *firstLength = length;
    }
    return AudResOk;
}

// RecordLock handed out the ring itself, so there is nothing to copy back.
AudResult RecordUnlock(AudOutputState*, void*, void*, uint32_t, uint32_t) {
    return AudResOk;
}

}  // namespace

const AudOutputDescription* AudAsioOutputDescription() {
    // Built on the first call and shared by later ones. The size of AsioOutput goes in with the
    // name, and the assignments that follow connect the functions above to the engine's output
    // interface.
    static AudOutputDescription s_description = [] {
        AudOutputDescription d = AudOutputDescribe("Aud ASIO Output", int32_t(AUD_OUTPUT_ASIO), 0, sizeof(AsioOutput));
        d.getNumDrivers = DriverCount;
        d.getDriverName = DriverName;
        d.getDriverCaps = DriverCaps;
        d.init = Open;
        d.close = Shutdown;
        d.getHandle = NativeObject;
        d.start = Begin;
        d.stop = End;
        d.recordGetNumDrivers = RecordDriverCount;
        d.recordGetDriverInfo = RecordDriverName;
        d.recordStart = RecordStart;
        d.recordStop = RecordNothing;
        d.recordGetPosition = RecordCursor;
        d.recordLock = RecordLock;
        d.recordUnlock = RecordUnlock;
        return d;
    }();
    return &s_description;
}
