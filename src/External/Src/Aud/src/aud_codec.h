// Codecs: what turns a file's bytes into a sound's PCM data. A codec is a description of
// callbacks registered with the plug-in registry; sound creation offers a file to every
// registered codec in turn and keeps the instance of the one that accepts it. The codec base
// (AudCodec) is the part of every instance the engine builds: the file, the wave formats of the
// sub-sounds, an optional decode buffer, position conversion and the tags the codec found.
#pragma once

#include <cstdint>

#include "External/Src/Aud/src/aud.h"
#include "External/Src/Aud/src/aud_soundi.h"

struct AudCodec;
struct AudCodecState;
struct AudFile;
struct AudTagList;

// Codec types: the type of the sounds a codec makes.
const int32_t AUD_CODEC_TYPE_LIST = 15;  // a sound that only lists other sounds
const int32_t AUD_CODEC_TYPE_RAW = 16;
const int32_t AUD_CODEC_TYPE_USER = 19;
const int32_t AUD_CODEC_TYPE_WAV = 20;
const int32_t AUD_CODEC_TYPE_TAG = 1000;
// The suggested type that asks for the tag reader.
const int32_t AUD_CODEC_SUGGEST_TAGS = 13;

typedef AudResult (*AudCodecOpenCallback)(AudCodecState* state, uint32_t mode, AudCreateSoundInfo* info);
typedef AudResult (*AudCodecCloseCallback)(AudCodecState* state);
typedef AudResult (*AudCodecReadCallback)(AudCodecState* state, void* buffer, uint32_t bytes, uint32_t* read);
typedef AudResult (*AudCodecGetLengthCallback)(AudCodecState* state, uint32_t* length, uint32_t unit);
typedef AudResult (*AudCodecSetPositionCallback)(AudCodecState* state, int32_t subsound, uint32_t position,
                                                 uint32_t unit);
typedef AudResult (*AudCodecGetPositionCallback)(AudCodecState* state, uint32_t* position, uint32_t unit);
typedef AudResult (*AudCodecCreateSubsoundCallback)(AudCodecState* state, int32_t subsound, AudSound* sound);
typedef AudResult (*AudCodecGetWaveFormatCallback)(AudCodecState* state, int32_t index, AudWaveFormat* format);
typedef AudResult (*AudCodecSimpleCallback)(AudCodecState* state);
typedef AudResult (*AudCodecChannelCountCallback)(AudCodecState* state, int32_t* count);
typedef AudResult (*AudCodecSetChannelCallback)(AudCodecState* state, int32_t channel, float value);
typedef AudResult (*AudCodecGetChannelCallback)(AudCodecState* state, int32_t channel, float* value);

struct AudCodecDescription {
    const char* name;
    uint32_t version;
    int32_t defaultAsStream;
    uint32_t timeUnits;  // AUD_TIME_ bits the codec seeks in
    AudCodecOpenCallback open;
    AudCodecCloseCallback close;
    AudCodecReadCallback read;
    AudCodecGetLengthCallback getLength;
    AudCodecSetPositionCallback setPosition;
    AudCodecGetPositionCallback getPosition;
    AudCodecCreateSubsoundCallback createSubsound;
    AudCodecGetWaveFormatCallback getWaveFormat;
    int32_t codecType;
    uint32_t instanceSize;  // bytes of the codec's own state
    // Answers AudResOk when data in the caller's memory can be played as it lies.
    AudCodecSimpleCallback canPlayInPlace;
    // Forgets what the codec decoded ahead, before a seek.
    AudCodecSimpleCallback reset;
    AudCodecChannelCountCallback channelCount;
    AudCodecSetChannelCallback setChannel;
    AudCodecGetChannelCallback getChannel;
};

// What a codec's callbacks get: its sub-sounds' wave formats, its own state and the file.
struct AudCodecState {
    int32_t numSubsounds;  // 0 = none
    AudWaveFormat* waveFormats;
    void* pluginData;  // the codec's own state, instanceSize bytes
    AudFile* file;
    uint32_t fileSize;
    AudCodec* codec;
};

struct AudCodec {
    AudCodecState state;
    AudWaveFormat* ownedWaveFormats;  // freed with the codec
    int32_t codecType;
    AudCodecDescription description;
    uint32_t dataStart;  // file offset of the sound data
    int32_t currentSubsound;
    uint8_t* decodeBuffer;
    uint32_t decodeSize;
    uint32_t decodeReadPos;
    uint32_t decodeFilled;
    AudTagList* tags;  // made on first use
};

// --- For codecs' callbacks ---

// Reads `bytes` of the codec's file.
AudResult AudCodecFileRead(AudCodecState* state, void* buffer, uint32_t bytes, uint32_t* read);
// Positions the codec's file `position` bytes from its start offset.
AudResult AudCodecFileSeek(AudCodecState* state, uint32_t position);
// Adds a tag to the codec's list (made on first use); `unique` replaces a tag of that name.
AudResult AudCodecAddTag(AudCodecState* state, int32_t kind, const char* name, const void* data, uint32_t length,
                         int32_t dataType, bool unique);
// A decode buffer of `bytes` that AudCodecRead fills through the read callback and hands out in
// whatever pieces are asked for. AudResNoMemory.
AudResult AudCodecSetDecodeBuffer(AudCodec* codec, uint32_t bytes);

// --- For sounds ---

// Frees what the codec holds: its close callback, the file (closed), the wave formats, the decode
// buffer, the tags and the instance.
void AudCodecRelease(AudCodec* codec);
// Decodes `bytes` into `buffer` and writes the bytes delivered: the first failure of the read
// callback, or AudResOk.
AudResult AudCodecRead(AudCodec* codec, void* buffer, uint32_t bytes, uint32_t* read);
// The length in `unit`: raw bytes from the wave format, others from the callback (AudResUnsupported
// and 0 without one).
AudResult AudCodecGetLength(AudCodec* codec, uint32_t* length, uint32_t unit);
// Positions sub-sound `subsound` (-1 the current one) at `position` of `unit`, converted to a unit
// the codec seeks in. AudResInvalidParam for a sub-sound out of range, AudResUnsupported without a
// callback, AudResFormat when no unit it takes fits.
AudResult AudCodecSetPosition(AudCodec* codec, int32_t subsound, uint32_t position, uint32_t unit);
AudResult AudCodecGetPosition(AudCodec* codec, uint32_t* position, uint32_t unit);
// The wave format of sub-sound `index` (0 without sub-sounds).
AudResult AudCodecGetWaveFormat(AudCodec* codec, int32_t index, AudWaveFormat* format);
// Empties the decode buffer and runs the reset callback.
AudResult AudCodecReset(AudCodec* codec);

// The "Aud User Reader Codec": sounds whose data the caller's callback makes.
const AudCodecDescription* AudUserCodecDescription();

// A callback for the steps a codec has nothing to do in: succeeds.
AudResult AudCodecNothing(AudCodecState*);
