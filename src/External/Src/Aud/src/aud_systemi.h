// The system object, the root of the engine: it owns the selected output, the software mixer and
// its DSP graph, the channel array, the channel groups, the listeners, the stream thread and the
// plug-in registry. This header holds its record and the engine-internal operations that the
// entry points (aud.h) and the engine's other objects call.
#pragma once

#include <cstdint>

#include "External/Src/Aud/src/aud.h"
#include "External/Src/Aud/src/aud_dspi.h"
#include "External/Src/Aud/src/aud_list.h"
#include "External/Src/Aud/src/aud_memory.h"
#include "External/Src/Aud/src/aud_reverbi.h"
#include "External/Src/Aud/src/aud_speakerlevels.h"
#include "External/Src/Aud/src/aud_thread.h"

struct AudChannel;
struct AudChannelGroup;
struct AudSoundGroup;
struct AudOutput;
struct AudPluginFactory;
struct AudGeometryManager;
struct AudWaveFormat;

const uint32_t AUD_MAX_SYSTEMS = 15;
const int32_t AUD_MAX_CHANNELS = 4095;
const int32_t AUD_MAX_LISTENERS = 4;
const int32_t AUD_SPEAKERS = 8;
// Output channels with an entry in the system's output channel map; the entry that means silence.
const int32_t AUD_OUTPUT_CHANNEL_MAP = 8;
const int32_t AUD_OUTPUT_CHANNEL_NONE = 8;
const int32_t AUD_SCRATCH_BUFFERS = 128;
const int32_t AUD_CONNECTION_REQUESTS = 1024;
const int32_t AUD_SHARED_WORK_BYTES = 16384;

// Speaker indices in speaker order.
enum {
    AUD_SPEAKER_FRONT_LEFT,
    AUD_SPEAKER_FRONT_RIGHT,
    AUD_SPEAKER_FRONT_CENTER,
    AUD_SPEAKER_LOW_FREQUENCY,
    AUD_SPEAKER_BACK_LEFT,
    AUD_SPEAKER_BACK_RIGHT,
    AUD_SPEAKER_SIDE_LEFT,
    AUD_SPEAKER_SIDE_RIGHT,
};

struct AudSpeaker {
    int32_t index;
    float x, z, y;  // z is always 0
    bool active;
    int32_t angle;  // whole degrees clockwise from straight ahead
};

struct AudListener {
    AudVector position;
    AudVector positionLast;
    AudVector velocity;
    AudVector velocityLast;
    AudVector up;
    AudVector upLast;
    AudVector forward;
    AudVector forwardLast;
    AudVector right;
    bool moved;
    bool turned;
};

// A CPU-time meter of the DSP, stream or update work.
struct AudCpuMeter {
    uint32_t startTime;
    uint32_t endTime;
    uint32_t pauseStart;
    uint32_t pauseEnd;
    uint32_t lastEnd;
    float busy;
    float period;
    float usage;
    uint32_t pausedTime;
    int32_t pauseNesting;
    bool paused;
    bool running;
};

// A graph change queued for the mixer to see complete.
enum AudConnectionRequestKind {
    AUD_REQUEST_LINK,
    AUD_REQUEST_LINK_CHECKED,
    AUD_REQUEST_DISCONNECT,
    AUD_REQUEST_DISCONNECT_INPUTS,
    AUD_REQUEST_DISCONNECT_OUTPUTS,
    AUD_REQUEST_DISCONNECT_ALL,
    AUD_REQUEST_INSERT,
};

struct AudConnectionRequest {
    AudLink link;
    AudDsp* dsp;
    AudDsp* second;
    AudDspConnection* connection;
    AudConnectionRequestKind kind;
    int32_t index;
};

// A registered per-update callback.
typedef void (*AudUpdateCallback)(void* userData);
struct AudUpdateCallbackNode {
    AudLink link;
    AudUpdateCallback callback;
    void* userData;
};

// The distance volume (0..1) of 3D channel `channel` at `distance` from the nearest listener.
typedef float (*AudRolloffCallback)(AudChannelHandle channel, float distance);

struct AudSystem {
    AudLink link;  // in the list of live systems
    bool initialized;
    bool pluginsRegistered;
    uint32_t initThread;
    uint32_t flags;

    AudLink sounds;  // every sound the system made

    // Channels.
    int32_t channelCount;
    AudChannel* channels;
    AudLink channelsUsed;   // nodes of AudChannel::usedLink
    AudLink channelsFree;
    AudLink channelsSorted;  // nodes of AudChannel::sortedLink, most important first

    // Output and software mixer settings.
    AudOutput* output;
    uint32_t outputType;
    uint32_t softwareFormat;
    int32_t softwareRate;
    int32_t outputRegistryIndex;
    int32_t maxInputChannels;
    int32_t outputChannels;
    int32_t driver;
    AudOutput* emulatedOutput;
    AudOutput* softwareOutput;
    uint32_t blockLength;
    uint32_t bufferedSamples;  // block length x block count
    // Outputs with numbered channels (ASIO): the mix channel each output channel plays, in output
    // order (AUD_OUTPUT_CHANNEL_NONE for silence), and the names of those channels.
    int32_t outputChannelMap[AUD_OUTPUT_CHANNEL_MAP];
    const char** outputChannelNames;
    int32_t outputChannelNameCount;

    // Mixing.
    void* mixBufferAlloc[2];
    float* mixBuffer[2];
    int32_t mixBufferIndex;  // the ping-pong of reads
    void* scratchAlloc[AUD_SCRATCH_BUFFERS];
    float* scratch[AUD_SCRATCH_BUFFERS];
    AudDspConnectionPool connectionPool;
    AudCritSect* dspLock;
    AudCritSect* dspApiLock;
    AudCritSect* requestLock;
    AudDsp* soundCardUnit;
    AudDsp* groupTargetUnit;
    AudCpuMeter dspMeter;
    AudConnectionRequest requests[AUD_CONNECTION_REQUESTS];
    AudLink requestsPending;
    AudLink requestsFree;
    bool applyingRequests;
    volatile bool mixing;
    uint64_t mixClock;   // samples mixed before the current block
    uint64_t samplesMixedWithoutMixer;
    AudLink dspUnits;  // every unit of the system
    AudGeometryManager* geometry;  // made with the first geometry object

    // 3D.
    AudListener listeners[AUD_MAX_LISTENERS];
    int32_t listenerCount;
    float distanceFactor;
    float rolloffScale;
    float dopplerScale;
    AudRolloffCallback rolloffCallback;  // null: the channels' own rolloff

    AudPluginFactory* plugins;
    int32_t wavCodecIndex;  // the WAV codec's place in the registry, -1 until registered
    char pluginFolder[256];

    // Advanced settings.
    float angleFilterInside;   // degrees
    float angleFilterOutside;  // degrees
    float angleFilterCutoff;   // hertz
    float virtualVolume;
    uint32_t streamBufferMs;
    uint16_t profilePort;
    bool profiling;  // counted by the profiler server

    AudCpuMeter updateMeter;
    uint32_t lastUpdateMs;
    uint32_t index;  // 1..15
    int32_t softwareChannels;
    int32_t hardwareMin2D, hardwareMax2D, hardwareMin3D, hardwareMax3D;
    AudChannelGroup* masterGroup;
    AudLink channelGroups;
    AudSoundGroup* masterSoundGroup;
    AudLink soundGroupsLimited;
    AudLink soundGroups;
    int32_t resampleMethod;
    AudSharedBuffer workBuffer;
    AudCritSect* sampleLock;
    AudCritSect* soundReadLock;
    AudSpeakerLevelsPool speakerLevelsPool;
    uint32_t streamFileBufferSize;
    uint32_t streamFileBufferUnit;

    uint32_t speakerMode;
    AudSpeaker speakers[AUD_SPEAKERS];
    AudSpeaker* speakerOrder[AUD_SPEAKERS];  // sorted by angle for panning
    int32_t speakerOrderCount;

    AudLink streamChannels;  // nodes of AudStreamChannel::listLink
    AudLink* streamCursor;   // the stream pass's next record
    AudLink streams;         // nodes of AudSound::streamLink
    AudThread streamThread;
    bool streamThreadStarted;
    AudCritSect* streamUpdateLock;
    AudCritSect* streamDataLock;
    AudCritSect* streamListLock;
    AudCpuMeter streamMeter;

    AudReverb globalReverb;
    AudReverb ambientReverb;
    AudLink userReverbs;
    bool reverb3DActive;
    AudReverbProperties ambientProperties;
    bool outputSampleCreated;

    AudLink updateCallbacks;
};

// --- Live systems ---

// The system whose index is `index`; null when none is alive.
AudSystem* IAudSystemFind(uint32_t index);
// AudResInvalidHandle for null or a system that is not alive.
AudResult IAudSystemValidate(AudSystem* system);

// The engine-wide lock over every system's list of sounds and the sound groups' membership.
AudCritSect* IAudListLock();
// The system's 64-bit count of output samples: what the mixer mixed, or, without a software
// mixer, what the update counted in its place.
uint64_t IAudSystemOutputClock(const AudSystem* system);

// --- Construction and settings ---

void IAudSystemConstruct(AudSystem* system);
AudResult IAudSystemSetOutput(AudSystem* system, uint32_t outputType);
AudResult IAudSystemGetNumDrivers(AudSystem* system, int32_t* count);
AudResult IAudSystemGetDriverInfo(AudSystem* system, int32_t index, char* name, int32_t nameChars, void* id);
AudResult IAudSystemGetDriverCaps(AudSystem* system, int32_t index, uint32_t* caps, int32_t* minFrequency,
                                  int32_t* maxFrequency, uint32_t* speakerMode);
AudResult IAudSystemGetHardwareChannels(AudSystem* system, int32_t* count2D, int32_t* count3D, int32_t* total);
AudResult IAudSystemSetSoftwareChannels(AudSystem* system, int32_t count);
AudResult IAudSystemSetDspBufferSize(AudSystem* system, uint32_t length, int32_t count);
AudResult IAudSystemGetDspBufferSize(AudSystem* system, uint32_t* length, int32_t* count);
AudResult IAudSystemSetSpeakerMode(AudSystem* system, uint32_t mode);
// Places speaker 0..7 (AudResInvalidParam otherwise) and recomputes the speaker order; allowed
// at any time.
AudResult IAudSystemSetSpeakerPosition(AudSystem* system, int32_t speaker, float x, float y, bool active);
// The angle in whole degrees 0..359, clockwise from +y, of (x, y) scaled by 256, in the engine's
// integer arithmetic; 0 for (0, 0).
int32_t IAudSpeakerAngle(float x, float y);
int32_t AudAngleOfVector(int32_t x256, int32_t y256);
// The number of speaker rows the system mixes to (6 in the matrix-encoded mode).
int32_t IAudSystemSpeakerCount(const AudSystem* system);

AudResult IAudSystemInit(AudSystem* system, int32_t maxChannels, uint32_t flags, void* driverData);
AudResult IAudSystemClose(AudSystem* system, bool keepOutput);
AudResult IAudSystemRelease(AudSystem* system);

// --- DSP services ---

// Creates a unit from a caller's description: category 0, type 0. AudResNeedsSoftware when the
// software mixer is off.
AudResult IAudSystemCreateDsp(AudSystem* system, const AudDspDescription* description, AudDsp** dsp);
// Creates a unit from a full description; `clear` nulls `*dsp` first, otherwise a non-null `*dsp`
// is the storage the unit is built in.
AudResult IAudSystemCreateDspInternal(AudSystem* system, const AudDspDescriptionInternal& description,
                                      AudDsp** dsp, bool clear);
// The built-in unit of `type`: 1 an empty mixer unit, others the first registered of that type.
AudResult IAudSystemCreateDspByType(AudSystem* system, int32_t type, AudDsp** dsp);
AudResult IAudSystemGetDspHead(AudSystem* system, AudDsp** dsp);
AudResult IAudSystemLockDsp(AudSystem* system);
AudResult IAudSystemUnlockDsp(AudSystem* system);
// The scratch buffer of tree depth `depth`, made when missing (null when memory ran out).
float* IAudSystemScratch(AudSystem* system, int32_t depth);
// Floats of one mix buffer: max(output channels, maximum input channels) x block length.
uint32_t IAudSystemMixBufferFloats(const AudSystem* system);
// Queues a graph change; AudResInternal when the queue is full.
AudResult IAudSystemQueueRequest(AudSystem* system, AudConnectionRequestKind kind, AudDsp* dsp, AudDsp* second,
                                 AudDspConnection* connection, int32_t index);
// Applies the queued graph changes, taking the DSP lock too when asked.
AudResult IAudSystemApplyRequests(AudSystem* system, bool takeDspLock);
// Answers AudResFormat: the engine has no unit that decodes a compressed sample while it plays.
AudResult IAudSystemGetCodecUnit(AudSystem* system, uint32_t format, AudDsp** dsp);

// --- Sounds (aud_sound_create.cpp) ---

// Creates a sound from a name or data with the mode bits and the optional record (aud.h); a
// non-blocking one returns at once in open state 1. AudResNotInitialized, AudResInvalidParam for a
// null out pointer or name, AudResNoOutput, or the open's failure (null is written).
AudResult IAudSystemCreateSound(AudSystem* system, const char* nameOrData, uint32_t mode, AudCreateSoundInfo* info,
                                AudSound** sound);
// The open: picks the file kind and the codec and builds the sample, the parent of samples or the
// stream into `*sound` (the existing sound is filled with AUD_MODE_NONBLOCKING). `fromAsync` when
// the non-blocking thread runs it, which then sets the open state itself.
AudResult IAudSystemOpenSound(AudSystem* system, const char* nameOrData, uint32_t mode, AudCreateSoundInfo* info,
                              bool fromAsync, AudSound** sound);
// One sample of `format` (or a multi-channel sample of single-channel ones when the output cannot
// hold its channels in one voice) into `*sample`, filling it when it exists. AudResInvalidParam,
// AudResNoMemory for an unknown length, AudResNeedsSoftware, AudResTooManyChannels.
AudResult IAudSystemCreateSample(AudSystem* system, uint32_t mode, const AudWaveFormat* format, AudSound** sample);

// --- Playing ---

// Finds a channel and voices for `sound`, starts it and writes its handle (0 on failure). Index -1
// takes any free channel (the least important one when none is free), -2 the channel of
// `*channel`, 0..count-1 that channel.
AudResult IAudSystemPlaySound(AudSystem* system, int32_t index, AudSound* sound, bool paused,
                              AudChannelHandle* channel);
// The same for a DSP unit as the source.
AudResult IAudSystemPlayDsp(AudSystem* system, int32_t index, AudDsp* dsp, bool paused, AudChannelHandle* channel);
// Stops every channel that plays `sound`, respectively `dsp`.
AudResult IAudSystemStopSound(AudSystem* system, AudSound* sound);
AudResult IAudSystemStopDsp(AudSystem* system, AudDsp* dsp);
// AudResInvalidHandle for null or a sound no live system holds.
AudResult IAudSoundValidate(AudSound* sound);

// --- Recording ---

// Starts the output's driver `driver` recording into `sound` (a sample), from its start, wrapping
// at its end when `loop` is set; a recording already running stops first. AudResNotInitialized
// before initialisation, AudResUnsupported for an output that does not record, AudResInvalidParam
// for a missing or streamed sound; the output's code when its driver does not start.
AudResult IAudSystemRecordStart(AudSystem* system, int32_t driver, AudSound* sound, bool loop);
// Stops the recording and answers the output's record-stop result. AudResNotInitialized before
// initialisation.
AudResult IAudSystemRecordStop(AudSystem* system);

// --- Update, listeners and meters ---

AudResult IAudSystemUpdate(AudSystem* system);
AudResult IAudSystemSet3DSettings(AudSystem* system, float dopplerScale, float distanceFactor, float rolloffScale);
AudResult IAudSystemGet3DSettings(AudSystem* system, float* dopplerScale, float* distanceFactor, float* rolloffScale);
// Has `callback` give every 3D channel's distance volume (clamped to 0..1) from its distance to the
// nearest listener, in place of the channel's rolloff; null goes back to the channels' own.
void IAudSystemSetRolloffCallback(AudSystem* system, AudRolloffCallback callback);
AudResult IAudSystemSetListener(AudSystem* system, int32_t listener, const AudVector* position,
                                const AudVector* velocity, const AudVector* forward, const AudVector* up);
AudResult IAudSystemGetListener(AudSystem* system, int32_t listener, AudVector* position, AudVector* velocity,
                                AudVector* forward, AudVector* up);
AudResult IAudSystemGetCpuUsage(AudSystem* system, float* dsp, float* stream, float* update, float* total);
// Registers `callback(userData)` to run at the end of every update.
AudResult IAudSystemAddUpdateCallback(AudSystem* system, AudUpdateCallback callback, void* userData);
// One pass of the stream machinery.
void IAudSystemStreamPass(AudSystem* system);

void AudCpuMeterStart(AudCpuMeter* meter);
void AudCpuMeterPause(AudCpuMeter* meter, bool pause);
void AudCpuMeterStop(AudCpuMeter* meter, float smoothing);

// Writes `value` little-endian at `at`.
void AudPutLe32(uint8_t* at, uint32_t value);
