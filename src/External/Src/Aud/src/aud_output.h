// Outputs: what connects the DSP graph to a destination (a sound card, nothing, a wave file). Each
// is described by a record of callbacks; the system creates the output it selects, queries its
// drivers, initialises it and from then on the output pulls mixed blocks through the mix pass.
// Polling outputs own a ring of blocks that the "Aud mixer thread" keeps filled ahead of the play
// cursor; the others mix when the system's update or their driver asks.
#pragma once

#include <cstdint>

#include "External/Src/Aud/src/aud.h"
#include "External/Src/Aud/src/aud_list.h"
#include "External/Src/Aud/src/aud_thread.h"

struct AudOutput;
struct AudOutputState;
struct AudChannelPool;
struct AudWaveFormat;

// The mix pass as the outputs see it: mixes `samples` samples into `buffer`.
typedef AudResult (*AudOutputReadProc)(AudOutputState* state, void* buffer, uint32_t samples);

// What every callback receives first.
struct AudOutputState {
    void* pluginData;
    AudOutputReadProc readFromMixer;
    AudOutput* output;
};

typedef AudResult (*AudOutputGetNumDrivers)(AudOutputState* state, int32_t* count);
typedef AudResult (*AudOutputGetDriverName)(AudOutputState* state, int32_t index, char* name, int32_t nameChars);
typedef AudResult (*AudOutputGetDriverCaps)(AudOutputState* state, int32_t index, uint32_t* caps);
typedef AudResult (*AudOutputInit)(AudOutputState* state, int32_t driver, uint32_t flags, int32_t* rate,
                                   int32_t channels, uint32_t* format, uint32_t blockLength, int32_t blockCount,
                                   void* driverData);
typedef AudResult (*AudOutputClose)(AudOutputState* state);
typedef AudResult (*AudOutputUpdate)(AudOutputState* state);
typedef AudResult (*AudOutputGetHandle)(AudOutputState* state, void** handle);
typedef AudResult (*AudOutputGetPosition)(AudOutputState* state, uint32_t* samples);
typedef AudResult (*AudOutputLock)(AudOutputState* state, uint32_t offset, uint32_t length, void** first,
                                   void** second, uint32_t* firstLength, uint32_t* secondLength);
typedef AudResult (*AudOutputUnlock)(AudOutputState* state, void* first, void* second, uint32_t firstLength,
                                     uint32_t secondLength);
typedef AudResult (*AudOutputGetSampleMaxChannels)(AudOutputState* state, uint32_t mode, uint32_t format,
                                                   int32_t* channels);
typedef AudResult (*AudOutputGetDriverInfo)(AudOutputState* state, int32_t index, char* name, int32_t nameChars,
                                            void* id);
typedef AudResult (*AudOutputGetDriverCapsEx)(AudOutputState* state, int32_t index, uint32_t* caps,
                                              int32_t* minFrequency, int32_t* maxFrequency, uint32_t* speakerMode);
typedef AudResult (*AudOutputGetDriverCapsHardware)(AudOutputState* state, int32_t index, uint32_t* caps,
                                                    int32_t* minFrequency, int32_t* maxFrequency,
                                                    uint32_t* speakerMode, int32_t* count2D, int32_t* count3D,
                                                    int32_t* total);
typedef AudResult (*AudOutputInitEx)(AudOutputState* state, int32_t driver, uint32_t flags, int32_t* rate,
                                     int32_t channels, uint32_t* format, uint32_t* speakerMode, uint32_t blockLength,
                                     int32_t blockCount, void* driverData);
typedef AudResult (*AudOutputStart)(AudOutputState* state);
typedef AudResult (*AudOutputStop)(AudOutputState* state);
typedef AudResult (*AudOutputAfterMix)(AudOutputState* state);
typedef AudResult (*AudOutputSetReverbProperties)(AudOutputState* state, const void* properties);
// Makes a sample of the format record for the output's voices into `*sample` (a new one when null).
typedef AudResult (*AudOutputCreateSample)(AudOutputState* state, uint32_t mode, const AudWaveFormat* format,
                                           AudSound** sample);
typedef AudResult (*AudOutputGetRecordDriverCaps)(AudOutputState* state, int32_t index, uint32_t* caps,
                                                  int32_t* minFrequency, int32_t* maxFrequency);
typedef AudResult (*AudOutputRecordStart)(AudOutputState* state, int32_t driver, AudSound* sound, bool loop);

// The callbacks of an output; every one it lacks is null.
struct AudOutputDescription {
    const char* name;
    uint32_t version;
    int32_t polling;  // 1: the mixer thread fills a ring of blocks
    AudOutputGetNumDrivers getNumDrivers;
    AudOutputGetDriverName getDriverName;
    AudOutputGetDriverCaps getDriverCaps;
    AudOutputInit init;
    AudOutputClose close;
    AudOutputUpdate update;
    AudOutputGetHandle getHandle;
    AudOutputGetPosition getPosition;
    AudOutputLock lock;
    AudOutputUnlock unlock;
    int32_t type;
    uint32_t instanceSize;
    AudOutputGetSampleMaxChannels getSampleMaxChannels;
    AudOutputGetDriverInfo getDriverInfo;
    AudOutputGetDriverCapsEx getDriverCapsEx;
    AudOutputGetDriverCapsHardware getDriverCapsHardware;
    AudOutputInitEx initEx;
    AudOutputStart start;
    AudOutputStop stop;
    AudOutputCreateSample createSample;
    AudOutputAfterMix afterMix;
    // Recording into a sound: drivers, start and stop, the driver's cursor and its buffer.
    AudOutputGetNumDrivers recordGetNumDrivers;
    AudOutputGetDriverInfo recordGetDriverInfo;
    AudOutputGetRecordDriverCaps recordGetDriverCaps;
    AudOutputRecordStart recordStart;
    AudOutputStop recordStop;
    AudOutputGetPosition recordGetPosition;
    AudOutputLock recordLock;
    AudOutputUnlock recordUnlock;
    AudOutputSetReverbProperties setReverbProperties;
};

struct AudOutput {
    AudLink link;
    AudOutputState state;
    bool initialized;  // its initialise callback succeeded and it was not closed since
    bool recording;
    AudSystem* system;
    AudChannelPool* pool2D;
    AudChannelPool* pool3D;
    int32_t extraBlocks;  // blocks of latency kept behind the write index
    AudOutputDescription description;
    int32_t hardware2D, hardware3D, hardwareTotal;
    bool driverListRead;  // an output with a driver list read it (a change of devices clears it)
    // Recording: the sound recorded into, where the next samples go in it, and the driver's record
    // buffer (its length, format, channels and rate, and how far the copy has read it). The record
    // start sets them from the sound; an output whose buffer differs sets its own in its start.
    AudSound* recordSound;
    bool recordLoop;
    uint32_t recordPosition;      // samples into the sound
    uint32_t recordLength;        // samples in the driver's buffer
    uint32_t recordFormat;
    int32_t recordChannels;
    float recordRate;
    uint32_t recordReadPosition;  // samples into the driver's buffer
    uint32_t recordMaxChunk;      // samples copied at once
    float* recordScratch;         // recordMaxChunk x recordChannels floats
    // Polling outputs.
    AudThread mixerThread;
    uint32_t nextBlock;
    bool signalAfterMix;
    AudOsSemaphore mixedSemaphore;
};

// A description of the output `name` of `type`, whose own data is `instanceSize` bytes, with
// `polling` 1 when the mixer thread fills a ring the output plays; every entry point empty, for the
// output to set.
AudOutputDescription AudOutputDescribe(const char* name, int32_t type, int32_t polling, uint32_t instanceSize);

// The getHandle entry of an output over one native object: `native` into `handle`;
// AudResInvalidParam without a handle to fill.
AudResult AudOutputAnswerHandle(void* native, void** handle);

// Makes an output of `description` for `system` with `extraBytes` of the output's own data behind
// the record (pointed at by the state's pluginData). Null when memory ran out.
AudOutput* AudOutputCreate(AudSystem* system, const AudOutputDescription& description, uint32_t extraBytes);
// Stops its mixer thread and frees it.
void AudOutputRelease(AudOutput* output);

// The mix pass: `samples` samples of the system's software format into `buffer`.
AudResult AudOutputMix(AudOutput* output, void* buffer, uint32_t samples);
// The mix pass in the form the outputs' callbacks call it.
AudResult AudOutputReadFromMixer(AudOutputState* state, void* buffer, uint32_t samples);

// Copies what the driver recorded since the last call into the record sound, through float;
// wraps or ends at the sound's end by its loop flag. Runs at the start of each mix pass while
// recording. AudResInvalidParam when the driver's buffer length is 0.
AudResult AudOutputRecordUpdate(AudOutput* output);

// The mixer thread's sleep in milliseconds for blocks of `blockLength` samples at `rate` hertz.
uint32_t AudOutputMixerInterval(uint32_t blockLength, int32_t rate);
AudResult AudOutputStartMixerThread(AudOutput* output);
AudResult AudOutputStopMixerThread(AudOutput* output);
// One wake of the mixer thread: fills every block from the last written one up to the block
// under the play cursor.
AudResult AudOutputMixerFill(AudOutput* output);

// The engine's mixed time, in milliseconds with 32 fraction bits: each mix pass adds its block's
// duration; while no software mixer runs, the update adds its elapsed milliseconds.
uint64_t AudOutputMixedTime();
void AudOutputAddMixedTime(uint64_t milliseconds32);
