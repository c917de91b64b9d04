// The software mixer's pull-driven graph of DSP units. Each unit has inputs and outputs joined by
// connections that carry a mix volume and a matrix of levels (input channels to output channels,
// at most 16 x 16) which fades every change in over 64 samples. Once per mix block the output
// reads the system's sound-card unit; each unit reads its inputs, mixes them through their
// connections and runs its own processing. Channels, channel groups and the resampler are units.
// Changes the mixer must not see half made are queued on the system and applied before a block.
#pragma once

#include <cstdint>

#include "External/Src/Aud/src/aud.h"
#include "External/Src/Aud/src/aud_list.h"

struct AudDsp;
struct AudDspConnection;

// --- Descriptions ---

// What a unit's callbacks receive: the unit, and data of the unit's own.
struct AudDspState {
    AudDsp* instance;
    void* pluginData;
};

typedef AudResult (*AudDspCreateCallback)(AudDspState* state);
typedef AudResult (*AudDspReleaseCallback)(AudDspState* state);
typedef AudResult (*AudDspResetCallback)(AudDspState* state);
// Processes `length` frames of `inChannels` from `in` into `outChannels` of `out`.
typedef AudResult (*AudDspReadCallback)(AudDspState* state, float* in, float* out, uint32_t length,
                                        int32_t inChannels, int32_t outChannels);
typedef AudResult (*AudDspSetPositionCallback)(AudDspState* state, uint32_t position);
typedef AudResult (*AudDspSetParamCallback)(AudDspState* state, int32_t index, float value);
// Fills `value` and a text of up to 32 characters.
typedef AudResult (*AudDspGetParamCallback)(AudDspState* state, int32_t index, float* value, char* text);
typedef AudResult (*AudDspDialogCallback)(AudDspState* state, void* window, bool show);

const uint32_t AUD_DSP_NAME_CHARS = 32;

struct AudDspParameterDesc {
    float minimum;
    float maximum;
    float defaultValue;
    char name[16];
    char label[16];
    const char* description;
};

// A unit as a caller describes it to create DSP.
struct AudDspDescription {
    char name[AUD_DSP_NAME_CHARS];
    uint32_t version;
    int32_t channels;  // 0 = follows its input
    AudDspCreateCallback create;
    AudDspReleaseCallback release;
    AudDspResetCallback reset;
    AudDspReadCallback read;
    AudDspSetPositionCallback setPosition;
    int32_t numParameters;
    const AudDspParameterDesc* parameters;
    AudDspSetParamCallback setParameter;
    AudDspGetParamCallback getParameter;
    AudDspDialogCallback config;
    int32_t configWidth;
    int32_t configHeight;
    void* userData;
};

// Unit types (the plug-in kind of the unit).
const int32_t AUD_DSP_TYPE_PLAIN = 0;
const int32_t AUD_DSP_TYPE_MIXER = 1;
const int32_t AUD_DSP_TYPE_WAVETABLE = 6;
const int32_t AUD_DSP_TYPE_RESAMPLER = 7;
const int32_t AUD_DSP_TYPE_LOWPASS = 19;  // the simple lowpass effect unit

// Unit categories: what a unit's class allows.
const int32_t AUD_DSP_CATEGORY_FILTER = 0;     // channel count at most the output's
const int32_t AUD_DSP_CATEGORY_CODEC = 4;
const int32_t AUD_DSP_CATEGORY_SOUNDCARD = 5;  // the root; never an input
const int32_t AUD_DSP_CATEGORY_WAVETABLE = 6;
const int32_t AUD_DSP_CATEGORY_RESAMPLER = 7;  // one input that feeds nothing else; no channel count

// The engine's full description of a unit: the caller's, its type and category, and what the
// built-in classes need to set themselves up.
struct AudDspDescriptionInternal {
    AudDspDescription desc;
    int32_t type;
    int32_t category;
    uint32_t format;       // sample format of what the unit reads (0: float)
    uint32_t blockLength;  // frames per pull (0: the system's block length)
    uint32_t rate;         // the unit's output rate (0: the system's)
};

// --- Units ---

// Flags of a unit.
const uint32_t AUD_DSP_EXECUTED = 0x1;
const uint32_t AUD_DSP_ACTIVE = 0x2;
const uint32_t AUD_DSP_BYPASS = 0x4;
const uint32_t AUD_DSP_FINISHED = 0x8;
const uint32_t AUD_DSP_IDLE = 0x10;  // produced nothing this block (a reader uses it as busy mark)
const uint32_t AUD_DSP_INSERTABLE = 0x20;
const uint32_t AUD_DSP_DISCONNECT_PENDING = 0x100;

// The operations a unit class may replace.
struct AudDspOps {
    // Releases what the unit holds; with `free` the record too.
    AudResult (*release)(AudDsp* dsp, bool free);
    // Produces up to `*length` frames: `*out` receives the buffer holding them (the caller's
    // `buffer` or one of the unit's own), `*length` what was made, `*channels` their channels.
    AudResult (*read)(AudDsp* dsp, float* buffer, float** out, uint32_t* length, int32_t* channels);
    AudResult (*reset)(AudDsp* dsp);
    AudResult (*setPosition)(AudDsp* dsp, uint32_t position);
};

// The operations of the plain unit, which unit classes call for what they do not replace.
const AudDspOps* AudDspBaseOps();

struct AudDsp {
    const AudDspOps* ops;
    AudLink systemLink;
    AudSystem* system;
    AudDspState state;
    AudLink inputs;   // nodes of AudDspConnection::inputNode
    AudLink outputs;  // nodes of AudDspConnection::outputNode
    int32_t numInputs;
    int32_t numOutputs;
    void* ownBufferAlloc;
    float* ownBuffer;
    int32_t treeDepth;     // -1 until connected under the sound card
    int32_t lastChannels;  // channels of its last output
    AudDspDescriptionInternal description;
    float defaultVolume;
    float defaultFrequency;
    float defaultPan;
    int32_t defaultPriority;
    float* buffer;  // what its read returns when it has no own buffer
    uint32_t flags;
    volatile uint8_t finishRequest;
    void* userData;
    float* history;
    uint32_t historyPosition;
    uint32_t historyLength;  // frames
    bool madeInPlace;        // the record lives in another object and is not freed
    uint32_t id;             // unique while the unit exists; names it to profiling tools
    uint16_t activeChannels;  // bit n: effect units process channel n (all set at creation)
};

// Builds a unit of the description's category into `*dsp` (or into the storage `*dsp` already
// points at, with `inPlace`). Category rules: 0 needs a channel count not above the output's
// (AudResTooManyChannels); 1 to 3 give AudResFormat; 4 to 6 take any; 7 must have none;
// others AudResInvalidParam. The create callback runs last; its failure frees the unit.
AudResult AudDspCreate(AudSystem* system, const AudDspDescriptionInternal& description, AudDsp** dsp, bool inPlace);
// Leaves the graph and the system's list, frees buffers, calls the release callback; `free`
// frees the record.
AudResult AudDspRelease(AudDsp* dsp, bool free = true);

// Reads one block of up to `*length` frames (clamped to the block size) through the unit.
AudResult AudDspRead(AudDsp* dsp, float* buffer, float** out, uint32_t* length, int32_t* channels);
// Clears the executed marks below `dsp` after a block; pending finish requests take effect.
void AudDspClearExecuted(AudDsp* dsp);

// Connects `input` below `dsp` through `reuse` or a pooled connection (written to `*connection`
// when not null). With `check` a path that would close a loop is refused (AudResDspConnection);
// a sound-card unit is never an input, a resampler's input feeds nothing else. `lock` takes the
// connection-request lock and the DSP lock.
AudResult AudDspAddInput(AudDsp* dsp, AudDsp* input, AudDspConnection* reuse, AudDspConnection** connection,
                         bool check, bool lock);
// Queues the link of `input` below `dsp` (request 1 with `check`, else 0); the connection is taken
// from the pool at once and takes the levels of `levelsFrom` or starts reset.
AudResult AudDspAddInputQueued(AudDsp* dsp, AudDsp* input, AudDspConnection* levelsFrom,
                               AudDspConnection** connection, bool check);
// Disconnects `target` from `dsp` (either direction); null disconnects everything.
// AudResDspNotFound when `target` is not joined to `dsp`.
AudResult AudDspDisconnectFrom(AudDsp* dsp, AudDsp* target, bool lock);
// Disconnects all inputs and/or all outputs at once.
AudResult AudDspDisconnectAll(AudDsp* dsp, bool inputs, bool outputs, bool lock);
// Queued forms of the two above.
AudResult AudDspDisconnectFromQueued(AudDsp* dsp, AudDsp* target);
AudResult AudDspDisconnectAllQueued(AudDsp* dsp, bool inputs, bool outputs);
// Moves `input` from under `from` to under `to` through a new connection that takes the levels
// of the old one (written to `*connection` when not null); both changes are queued together.
AudResult AudDspMoveOutputQueued(AudDsp* input, AudDsp* from, AudDsp* to, AudDspConnection** connection);
// Takes a unit with one input and one output out of its chain, joining the two.
AudResult AudDspRemove(AudDsp* dsp, bool lock);
// Puts `newInput` between `dsp` and its input `index`.
AudResult AudDspInsertInput(AudDsp* dsp, AudDsp* newInput, int32_t index, AudDspConnection* reuse, bool lock);

AudResult AudDspGetNumInputs(AudDsp* dsp, int32_t* count, bool lock);
AudResult AudDspGetNumOutputs(AudDsp* dsp, int32_t* count, bool lock);
// Input or output `index`: AudResInvalidParam past the count, AudResInternal for an empty list.
AudResult AudDspGetInput(AudDsp* dsp, int32_t index, AudDsp** input, AudDspConnection** connection, bool lock);
AudResult AudDspGetOutput(AudDsp* dsp, int32_t index, AudDsp** output, AudDspConnection** connection, bool lock);

// Sets or clears AUD_DSP_ACTIVE.
AudResult AudDspSetActive(AudDsp* dsp, bool active);
AudResult AudDspSetBypass(AudDsp* dsp, bool bypass);
// Finished false clears the mark and the request; true with `now` sets the mark under the DSP lock,
// true without `now` asks the mixer to set it at the end of the current block.
AudResult AudDspSetFinished(AudDsp* dsp, bool finished, bool now);
// True when no finish request is pending and the mark is set.
bool AudDspIsFinished(const AudDsp* dsp);
// The reset callback; AudResUnsupported without one.
AudResult AudDspReset(AudDsp* dsp);
// With `recursive` every input gets the position first; then the unit's own set-position.
AudResult AudDspSetPosition(AudDsp* dsp, uint32_t position, bool recursive);

// Parameters: AudResUnsupported without the callback, AudResInvalidParam for an index outside the
// unit's parameters; set clamps the value to the parameter's range.
AudResult AudDspSetParameter(AudDsp* dsp, int32_t index, float value);
AudResult AudDspGetParameter(AudDsp* dsp, int32_t index, float* value, char* text, int32_t textLength);
AudResult AudDspGetNumParameters(AudDsp* dsp, int32_t* count);
AudResult AudDspGetInfo(AudDsp* dsp, char* name, uint32_t* version, int32_t* channels, int32_t* configWidth,
                        int32_t* configHeight);
AudResult AudDspGetType(AudDsp* dsp, int32_t* type);
// Frequency as given, volume clamped 0..1, pan -1..1, priority 0..256.
AudResult AudDspSetDefaults(AudDsp* dsp, float frequency, float volume, float pan, int32_t priority);
AudResult AudDspGetDefaults(AudDsp* dsp, float* frequency, float* volume, float* pan, int32_t* priority);

// Keeps the last `length` frames of the unit's output in a ring.
AudResult AudDspSetHistory(AudDsp* dsp, uint32_t length);
AudResult AudDspGetHistory(AudDsp* dsp, float** buffer, uint32_t* position, uint32_t* length);
void AudDspReleaseHistory(AudDsp* dsp);

// The depth of `dsp` below the sound card (0): its inputs get depth + 1 and the scratch buffer of
// their depth, made when missing.
AudResult AudDspSetTreeDepth(AudDsp* dsp, int32_t depth);

// --- Connections ---

const int32_t AUD_DSP_MAX_LEVEL_CHANNELS = 16;
const int32_t AUD_DSP_RAMP_SAMPLES = 64;

struct AudDspConnection {
    AudLink inputNode;   // in the output unit's list of inputs
    AudLink outputNode;  // in the input unit's list of outputs
    AudLink poolNode;
    int16_t outputChannels;  // rows
    int16_t inputChannels;   // columns, never fewer than the rows
    float* levels[AUD_DSP_MAX_LEVEL_CHANNELS];         // the caller's levels
    float* levelsCurrent[AUD_DSP_MAX_LEVEL_CHANNELS];  // in use: volume x levels, maybe mid-ramp
    float* levelsDelta[AUD_DSP_MAX_LEVEL_CHANNELS];    // per-sample ramp steps
    AudDsp* input;
    AudDsp* output;
    int16_t rampCount;
    int16_t levelsShape;  // copied with the levels
    float volume;
    bool levelsSet;
};

// The levels all zero, volume 1.0, no ramp, levels not set (the first read derives them).
void AudDspConnectionReset(AudDspConnection* connection);
// Identity levels at volume 1.0, without a ramp.
void AudDspConnectionSetIdentity(AudDspConnection* connection);
// The levels, volume, ramp and set mark of `source`.
void AudDspConnectionCopy(AudDspConnection* connection, const AudDspConnection* source);
// Clamps to -1..1; a change ramps the levels in use to the new product.
AudResult AudDspConnectionSetVolume(AudDspConnection* connection, float volume);
AudResult AudDspConnectionGetVolume(AudDspConnection* connection, float* volume);
// Row r takes levels[r * count .. r * count + count - 1]; further columns become 0 (except on a
// six-row connection given 1 or 2 columns, where they stay). Ramps to the result.
AudResult AudDspConnectionSetLevels(AudDspConnection* connection, const float* levels, int32_t count);
// Rows x count levels; columns beyond the connection's own are 0.
AudResult AudDspConnectionGetLevels(AudDspConnection* connection, float* levels, int32_t count);
// The levels of a pan position in the system's speaker layout (aud_pan.h).
AudResult AudDspConnectionSetPan(AudDspConnection* connection, float pan, int32_t rows, int32_t columns,
                                 uint32_t speakerMode);
// True for volume 1.0, equal counts and identity levels: the connection may pass its input through.
bool AudDspConnectionIsIdentity(const AudDspConnection* connection);
// Adds `length` frames of `input` (`inChannels`) into `output` (`outChannels`) through the levels.
void AudDspConnectionMix(AudDspConnection* connection, float* output, int32_t outChannels, const float* input,
                         int32_t inChannels, uint32_t length);

// --- The pool of connections ---

const int32_t AUD_DSP_POOL_BLOCKS = 128;

struct AudDspConnectionPool {
    AudSystem* system;
    void* blocks[AUD_DSP_POOL_BLOCKS];
    int32_t perBlock;
    int32_t maxOutputChannels;
    int32_t maxInputChannels;
    AudLink freeList;
    AudLink usedList;
};

void AudDspConnectionPoolConstruct(AudDspConnectionPool* pool);
// Makes the first block for `count` connections (rounded up to a multiple of 128).
AudResult AudDspConnectionPoolInit(AudDspConnectionPool* pool, AudSystem* system, int32_t count,
                                   int32_t maxOutputChannels, int32_t maxInputChannels);
// A free connection, reset; a further block when none is free (AudResInternal past 128 blocks).
AudResult AudDspConnectionPoolAlloc(AudDspConnectionPool* pool, AudDspConnection** connection, bool lock);
// Unlinks the connection from its units and returns it.
AudResult AudDspConnectionPoolFree(AudDspConnectionPool* pool, AudDspConnection* connection, bool lock);
void AudDspConnectionPoolClose(AudDspConnectionPool* pool);
