// Aud, the program's audio mixing engine: its flat entry points and the vocabulary that crosses
// them (result codes, sample formats, mode bits, time units, handles). The sound system's Aud
// output device is the only caller; it serialises every call into one system under a lock of its
// own. Each entry point validates the object it acts on, then forwards to that object's operation
// and returns its code unchanged.
#pragma once

#include <cstdint>

// --- Result codes: every operation answers one; the numbers are part of the interface ---

enum AudResult : int32_t {
    AudResOk = 0,
    AudResCommandRefused = 2,
    AudResNoFreeChannel = 10,
    AudResChannelReused = 11,
    AudResDspConnection = 14,
    AudResDspFormat = 15,
    AudResDspNotFound = 16,
    AudResDspTooManyConnections = 18,
    AudResFileBad = 19,
    AudResFileSeek = 20,
    AudResFileEnd = 22,
    AudResFileNotFound = 23,
    AudResFormat = 25,
    AudResHttp = 26,
    AudResHttpAccess = 27,
    AudResHttpProxyAuth = 28,
    AudResHttpServerError = 29,
    AudResHttpTimeout = 30,
    AudResNotSetUp = 31,
    AudResAlreadyInitialized = 32,
    AudResInternal = 33,
    AudResInvalidHandle = 36,
    AudResInvalidParam = 37,
    AudResInvalidPosition = 38,
    AudRes3DDirection = 39,
    AudResNoMemory = 42,
    AudResCannotPlayInPlace = 43,
    AudResNeeds3D = 47,
    AudResNeedsSoftware = 49,
    AudResNetConnect = 50,
    AudResNetSocket = 51,
    AudResNetLookup = 52,
    AudResNetWouldBlock = 53,
    AudResNotReady = 54,
    AudResOutputAlloc = 56,
    AudResOutputDriver = 57,
    AudResOutputInit = 60,
    AudResNoOutput = 61,
    AudResLevelMatrix = 63,
    AudResPluginMissing = 66,
    AudResNoDriver = 67,
    AudResRecordStart = 68,
    AudResReverbInstance = 69,
    AudResSubsoundHasParent = 70,
    AudResSubsoundInsideSample = 71,
    AudResSubsoundMismatch = 72,
    AudResSubsoundsOnly = 73,
    AudResTagNotFound = 74,
    AudResTooManyChannels = 75,
    AudResNotInitialized = 77,
    AudResUnsupported = 78,
};

// --- Sample formats ---

const uint32_t AUD_FORMAT_NONE = 0;
const uint32_t AUD_FORMAT_PCM8 = 1;
const uint32_t AUD_FORMAT_PCM16 = 2;
const uint32_t AUD_FORMAT_PCM24 = 3;
const uint32_t AUD_FORMAT_PCM32 = 4;
const uint32_t AUD_FORMAT_FLOAT = 5;
const uint32_t AUD_FORMAT_ADPCM14 = 6;   // 14 samples in 8 bytes
const uint32_t AUD_FORMAT_IMAADPCM = 7;  // 64 samples in 36 bytes
const uint32_t AUD_FORMAT_ADPCM28 = 8;   // 28 samples in 16 bytes
const uint32_t AUD_FORMAT_COMPRESSED_A = 9;
const uint32_t AUD_FORMAT_COMPRESSED_B = 10;
const uint32_t AUD_FORMATS = 11;

// --- Mode bits of a sound (the channel reads the same bits) ---

const uint32_t AUD_MODE_LOOP_OFF = 0x1;
const uint32_t AUD_MODE_LOOP_NORMAL = 0x2;
const uint32_t AUD_MODE_LOOP_BIDI = 0x4;
const uint32_t AUD_MODE_2D = 0x8;
const uint32_t AUD_MODE_3D = 0x10;
const uint32_t AUD_MODE_HARDWARE = 0x20;
const uint32_t AUD_MODE_SOFTWARE = 0x40;
const uint32_t AUD_MODE_STREAM = 0x80;
const uint32_t AUD_MODE_SAMPLE = 0x100;
const uint32_t AUD_MODE_COMPRESSED_SAMPLE = 0x200;
const uint32_t AUD_MODE_USER = 0x400;
const uint32_t AUD_MODE_MEMORY = 0x800;
const uint32_t AUD_MODE_RAW = 0x1000;
const uint32_t AUD_MODE_OPEN_ONLY = 0x2000;
const uint32_t AUD_MODE_NONBLOCKING = 0x10000;
const uint32_t AUD_MODE_IS_STREAM = 0x20000;
const uint32_t AUD_MODE_3D_HEAD_RELATIVE = 0x40000;
const uint32_t AUD_MODE_3D_WORLD_RELATIVE = 0x80000;
const uint32_t AUD_MODE_3D_INVERSE_ROLLOFF = 0x100000;
const uint32_t AUD_MODE_3D_LINEAR_ROLLOFF = 0x200000;
const uint32_t AUD_MODE_UNICODE = 0x1000000;
const uint32_t AUD_MODE_IGNORE_TAGS = 0x2000000;
const uint32_t AUD_MODE_3D_CUSTOM_ROLLOFF = 0x4000000;
const uint32_t AUD_MODE_LOW_MEMORY = 0x8000000;
const uint32_t AUD_MODE_MEMORY_POINT = 0x10000000;
const uint32_t AUD_MODE_3D_IGNORE_GEOMETRY = 0x40000000;
const uint32_t AUD_MODE_KEEP = 0x80000000;

// --- Time units of positions and lengths ---

const uint32_t AUD_TIME_MS = 1;
const uint32_t AUD_TIME_PCM = 2;
const uint32_t AUD_TIME_PCM_BYTES = 4;
const uint32_t AUD_TIME_RAW_BYTES = 8;
const uint32_t AUD_TIME_SENTENCE_MS = 0x10000;
const uint32_t AUD_TIME_SENTENCE_PCM = 0x20000;
const uint32_t AUD_TIME_SENTENCE_PCM_BYTES = 0x40000;
const uint32_t AUD_TIME_SENTENCE = 0x80000;
const uint32_t AUD_TIME_SENTENCE_SUBSOUND = 0x100000;

// --- Init flags of a system ---

const uint32_t AUD_INIT_STREAM_FROM_UPDATE = 0x1;
const uint32_t AUD_INIT_3D_RIGHT_HANDED = 0x2;
const uint32_t AUD_INIT_SOFTWARE_DISABLE = 0x4;
const uint32_t AUD_INIT_SOFTWARE_OCCLUSION = 0x8;
const uint32_t AUD_INIT_SOFTWARE_HRTF = 0x10;
const uint32_t AUD_INIT_PROFILE = 0x20;
const uint32_t AUD_INIT_REVERB_FROM_HEAD = 0x40;
const uint32_t AUD_INIT_VOL0_BECOMES_VIRTUAL = 0x80;
const uint32_t AUD_INIT_UPDATE_WAKES_MIXER = 0x400000;

// --- Output types ---

const uint32_t AUD_OUTPUT_AUTO = 0;
const uint32_t AUD_OUTPUT_NOSOUND = 2;
const uint32_t AUD_OUTPUT_NOSOUND_NRT = 4;
const uint32_t AUD_OUTPUT_WAVWRITER_NRT = 5;
const uint32_t AUD_OUTPUT_DSOUND = 6;
const uint32_t AUD_OUTPUT_WINMM = 7;
const uint32_t AUD_OUTPUT_OPENAL = 8;
const uint32_t AUD_OUTPUT_WASAPI = 9;
const uint32_t AUD_OUTPUT_ASIO = 10;

// --- Speaker modes ---

const uint32_t AUD_SPEAKERMODE_RAW = 0;
const uint32_t AUD_SPEAKERMODE_MONO = 1;
const uint32_t AUD_SPEAKERMODE_STEREO = 2;
const uint32_t AUD_SPEAKERMODE_QUAD = 3;
const uint32_t AUD_SPEAKERMODE_SURROUND = 4;
const uint32_t AUD_SPEAKERMODE_5POINT1 = 5;
const uint32_t AUD_SPEAKERMODE_7POINT1 = 6;
const uint32_t AUD_SPEAKERMODE_PROLOGIC = 7;
const uint32_t AUD_SPEAKERMODE_LINEAR_STEREO = 1000;  // the pan builder's equal-gain law

// --- Objects and handles ---

struct AudSystem;  // its address is the handle; valid while the system is alive
struct AudSound;   // its address is the handle; not looked up
// A channel handle: bits 28-31 the system's index (1..15), 16-27 the channel's index, 0-15 a
// reuse count (0 names the channel by index alone).
typedef uint32_t AudChannelHandle;

struct AudVector {
    float x, y, z;
};

struct AudSoundGroup;

typedef AudResult (*AudPcmReadCallback)(AudSound* sound, void* data, uint32_t length);
typedef AudResult (*AudPcmSetPositionCallback)(AudSound* sound, int32_t subsound, uint32_t position, uint32_t unit);
typedef AudResult (*AudNonBlockingCallback)(AudSound* sound, AudResult result);
typedef AudResult (*AudUserOpenCallback)(const char* name, int32_t unicode, uint32_t* size, void** handle,
                                         void** userData);
typedef AudResult (*AudUserCloseCallback)(void* handle, void* userData);
typedef AudResult (*AudUserReadCallback)(void* handle, void* buffer, uint32_t count, uint32_t* read, void* userData);
typedef AudResult (*AudUserSeekCallback)(void* handle, uint32_t position, void* userData);

// The optional record of create-sound. `size` must be AUD_CREATESOUNDINFO_SIZE, the record's size
// on the shipping target, whatever the size of its addresses.
const int32_t AUD_CREATESOUNDINFO_SIZE = 108;
struct AudCreateSoundInfo {
    int32_t size;
    uint32_t length;         // bytes: of the memory block, of the user sound, or 0 for the whole file
    uint32_t fileOffset;     // where the data of interest starts
    int32_t channels;        // required for user and raw sounds
    int32_t defaultFrequency;
    uint32_t format;
    uint32_t decodeBufferSize;  // a stream's ring in samples; 0 = 400 milliseconds
    int32_t initialSubsound;
    int32_t subsoundCount;  // replaces the codec's count when not 0
    const int32_t* inclusionList;
    int32_t inclusionListCount;
    AudPcmReadCallback pcmRead;
    AudPcmSetPositionCallback pcmSetPosition;
    AudNonBlockingCallback nonBlocking;
    uint32_t reserved1;
    const char* decodeKey;
    uint32_t reserved2;
    void* userData;
    int32_t suggestedType;  // the codec type to try alone; 0 = none
    AudUserOpenCallback userOpen;
    AudUserCloseCallback userClose;
    AudUserReadCallback userRead;
    AudUserSeekCallback userSeek;
    uint32_t speakerMap;  // 1 or 2 give the sample the layout 0x10000000 or 0x20000000
    AudSoundGroup* initialSoundGroup;
    uint32_t initialSeekPosition;
    uint32_t initialSeekUnit;  // 0 none, AUD_TIME_MS, AUD_TIME_PCM or AUD_TIME_PCM_BYTES
};
#if defined(__i386__)
static_assert(sizeof(AudCreateSoundInfo) == AUD_CREATESOUNDINFO_SIZE, "the create-sound record is 108 bytes");
#endif

// --- Systems ---

// Creates a system in the lowest free index 1..15 into `*system`. AudResInvalidParam for a null
// out pointer; AudResNoMemory when no memory or no index is left (null is written).
AudResult AudSystemCreate(AudSystem** system);
// Closes the system when it is initialised (its failure leaves it alive) and frees it.
AudResult AudSystemRelease(AudSystem* system);
// Selects the output plug-in of `outputType` (AUD_OUTPUT_); refused after initialisation.
AudResult AudSystemSetOutput(AudSystem* system, uint32_t outputType);
// The number of drivers of the selected output.
AudResult AudSystemGetNumDrivers(AudSystem* system, int32_t* count);
// The name of driver `index` into `name` of `nameChars` characters; `id` (16 bytes) may be null.
AudResult AudSystemGetDriverInfo(AudSystem* system, int32_t index, char* name, int32_t nameChars, void* id);
// Capability bits, frequency range and speaker mode of driver `index`; refused after initialisation.
AudResult AudSystemGetDriverCaps(AudSystem* system, int32_t index, uint32_t* caps, int32_t* minFrequency,
                                 int32_t* maxFrequency, uint32_t* speakerMode);
// The selected driver's index.
AudResult AudSystemGetDriver(AudSystem* system, int32_t* driver);
// The number of software-mixed voices; before initialisation only.
AudResult AudSystemSetChannelCount(AudSystem* system, int32_t count);
// The mix block length in samples and the number of blocks; before initialisation only.
AudResult AudSystemSetDspBufferSize(AudSystem* system, uint32_t length, int32_t count);
// The speaker mode (AUD_SPEAKERMODE_); before initialisation only.
AudResult AudSystemSetSpeakerMode(AudSystem* system, uint32_t mode);
// Builds the output, the mixer and `maxChannels` (0..4095) channels with the AUD_INIT_ flags;
// `driverData` is handed to the output (the wave writer takes it as its file name).
AudResult AudSystemInit(AudSystem* system, int32_t maxChannels, uint32_t flags, void* driverData);
// The per-frame update: channels, voices, the output's update and the queued graph changes.
AudResult AudSystemUpdate(AudSystem* system);
// Doppler scale (>= 0), distance factor (> 0, units per metre) and rolloff scale (>= 0).
AudResult AudSystemSet3DSettings(AudSystem* system, float dopplerScale, float distanceFactor, float rolloffScale);
// Listener `listener` (0..3); each vector may be null to keep it.
AudResult AudSystemSet3DListener(AudSystem* system, int32_t listener, const AudVector* position,
                                 const AudVector* velocity, const AudVector* forward, const AudVector* up);
// The output's hardware voices: 2D, 3D and their total; each pointer may be null.
AudResult AudSystemGetHardwareChannels(AudSystem* system, int32_t* count2D, int32_t* count3D, int32_t* total);
// Creates a sound from a name or from data in memory with the mode bits and the optional record.
AudResult AudSystemCreateSound(AudSystem* system, const char* nameOrData, uint32_t mode,
                               AudCreateSoundInfo* info, AudSound** sound);
// Plays `sound` on channel `channelIndex` (-1 any free, -2 the one named by `*channel`), paused or
// not, and writes the new handle to `*channel` (0 on failure).
AudResult AudSystemPlaySound(AudSystem* system, int32_t channelIndex, AudSound* sound, bool paused,
                             AudChannelHandle* channel);
// A handle naming channel `index` alone (reuse count 0): AudResInvalidParam for a null out pointer
// or an index outside the system's channels.
AudResult AudSystemGetChannel(AudSystem* system, int32_t index, AudChannelHandle* channel);
// The software mixer's rate, format, output channels, maximum input channels, resampling method
// and bits per sample; each pointer may be null.
AudResult AudSystemGetSoftwareFormat(AudSystem* system, int32_t* rate, uint32_t* format, int32_t* outputChannels,
                                     int32_t* maxInputChannels, int32_t* resampleMethod, int32_t* bits);

// --- Sounds ---

AudResult AudSoundRelease(AudSound* sound);
// Locks `length` bytes at `offset` of a ready sound's data (AudResNotReady while it opens).
AudResult AudSoundLock(AudSound* sound, uint32_t offset, uint32_t length, void** first, void** second,
                       uint32_t* firstLength, uint32_t* secondLength);
AudResult AudSoundUnlock(AudSound* sound, void* first, void* second, uint32_t firstLength, uint32_t secondLength);

// --- Channels: each validates the handle (AudResInvalidHandle for an ended or foreign channel,
// AudResChannelReused once the channel was started again) ---

AudResult AudChannelStop(AudChannelHandle channel);
AudResult AudChannelSetPaused(AudChannelHandle channel, bool paused);
// Volume 0..1 (clamped).
AudResult AudChannelSetVolume(AudChannelHandle channel, float volume);
AudResult AudChannelSetFrequency(AudChannelHandle channel, float frequency);
// Pan -1..1 (clamped).
AudResult AudChannelSetPan(AudChannelHandle channel, float pan);
// The play position in `unit` (AUD_TIME_); 0 is written when the handle is invalid.
AudResult AudChannelGetPosition(AudChannelHandle channel, uint32_t* position, uint32_t unit);
AudResult AudChannelSet3DAttributes(AudChannelHandle channel, const AudVector* position, const AudVector* velocity);
AudResult AudChannelSet3DMinMaxDistance(AudChannelHandle channel, float minDistance, float maxDistance);
// Whether the channel plays; false is written when the handle is invalid.
AudResult AudChannelIsPlaying(AudChannelHandle channel, bool* playing);
// -1 loops forever, 0 plays once.
AudResult AudChannelSetLoopCount(AudChannelHandle channel, int32_t loopCount);

// --- Formats ---

// The bits per sample of `format` (0 for the block formats); AudResFormat above 10.
AudResult AudFormatBits(uint32_t format, int32_t* bits);
// The bytes of `samples` samples of `channels` channels in `format`.
AudResult AudSamplesToBytes(uint32_t samples, uint32_t* bytes, int32_t channels, uint32_t format);
// The samples held by `bytes` bytes; AudResInvalidParam for 0 channels.
AudResult AudBytesToSamples(uint32_t bytes, uint32_t* samples, int32_t channels, uint32_t format);
