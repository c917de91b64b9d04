// Creating sounds (aud_systemi.h): the public create, the open that picks a file kind and a
// codec and builds a sample, a parent of samples or a stream, and the creation of samples.
#include <cstring>

#include "External/Src/Aud/src/aud_async.h"
#include "External/Src/Aud/src/aud_codec.h"
#include "External/Src/Aud/src/aud_file.h"
#include "External/Src/Aud/src/aud_file_net.h"
#include "External/Src/Aud/src/aud_memory.h"
#include "External/Src/Aud/src/aud_output.h"
#include "External/Src/Aud/src/aud_pluginfactory.h"
#include "External/Src/Aud/src/aud_soundgroupi.h"
#include "External/Src/Aud/src/aud_soundi.h"
#include "External/Src/Aud/src/aud_stream.h"
#include "External/Src/Aud/src/aud_string.h"
#include "External/Src/Aud/src/aud_systemi.h"
#include "External/Src/Aud/src/aud_tag.h"
#include "External/Src/Aud/src/aud_voice.h"

namespace {

const uint32_t DETECT_BUFFER = 16384;
// These flags mean something for a 3D sound alone. The open drops them when 2D is asked for, and
// otherwise lets any one of them switch AUD_MODE_3D on.
const uint32_t MODE_3D_ONLY = AUD_MODE_3D_HEAD_RELATIVE | AUD_MODE_3D_WORLD_RELATIVE | AUD_MODE_3D_INVERSE_ROLLOFF |
                              AUD_MODE_3D_LINEAR_ROLLOFF | AUD_MODE_3D_CUSTOM_ROLLOFF;

// A missing output or a missing pool counts as no voices, as does a pool with a count of zero.
// Callers answer false by moving the sound to software.
bool HardwareVoices(AudSystem* system, bool threeD) {
    AudOutput* output = system->output;
    AudChannelPool* pool = output ? (threeD ? output->pool3D : output->pool2D) : nullptr;
    return pool && pool->count > 0;
}

// The name must not be null, and for a unicode name the pointer really holds 16-bit units, so it
// is compared against a widened copy of each prefix.
bool IsUrl(const char* name, bool unicode) {
    static const char* const PREFIXES[] = {"http://", "http:\\\\", "https://", "https:\\\\", "mms://", "mms:\\\\"};
    for (const char* prefix : PREFIXES) {
        size_t n = AudStrLen(prefix);
        if (unicode) {
            // The longest prefixes have eight characters, so nine zeroed units leave room for a
            // terminator. A longer prefix needs a larger array.
            uint16_t wide[9] = {};
            for (size_t i = 0; i < n; i++)
                wide[i] = uint8_t(prefix[i]);
            if (AudStrNICmpW(reinterpret_cast<const uint16_t*>(name), wide, n) == 0)
                return true;
        } else if (AudStrNICmp(name, prefix, n) == 0) {
            return true;
        }
    }
    return false;
}

// A speakerMap of 1 or 2 replaces the layout with a fixed code. Any other value, or a null info,
// keeps the layout the wave format came with.
uint32_t LayoutOf(const AudCreateSoundInfo* info, uint32_t layout) {
    if (info && info->speakerMap == 1)
        return 0x10000000;
    if (info && info->speakerMap == 2)
        return 0x20000000;
    return layout;
}

// Takes the same list lock as Unlink, so the links are not changed by both at once.
void Link(AudSystem* system, AudSound* sound) {
    CAudScopedLock guard(IAudListLock());
    AudLinkInsertBefore(&sound->systemLink, &system->sounds);
}

// Takes `sound` off the system's list: it belongs to another sound, which releases it.
void Unlink(AudSound* sound) {
    CAudScopedLock guard(IAudListLock());
    AudLinkRemove(&sound->systemLink);
}

// The range scales with the system's distance factor: a factor of 2 gives a minimum of 2 and a
// maximum of 20000.
void SetDistances(AudSystem* system, AudSound* sound) {
    sound->minDistance = system->distanceFactor;
    sound->maxDistance = system->distanceFactor * 10000.0f;
}

// The file of the open: its kind by the mode, the create info and the name.
AudResult MakeFile(AudSystem* system, const char* name, uint32_t* mode, const AudCreateSoundInfo* info,
                   AudFile** out) {
    AudFile* file = nullptr;
    // The order of these tests matters. In the memory modes the name is a pointer to data, so they
    // must be settled before IsUrl reads it as text. Memory also wins over user mode, and complete
    // callbacks win over both a URL and a disk path.
    if (*mode & (AUD_MODE_MEMORY | AUD_MODE_MEMORY_POINT)) {
        file = AudMemNew<AudMemoryFile>(__FILE__, __LINE__);
        if (file)
            file->blockSize = 0;
    } else if (*mode & AUD_MODE_USER) {
        // User sounds have no file behind them, but the rest of the open still expects a file
        // object. The raw flag is cleared through the pointer because Considered tests raw first
        // and would otherwise choose the raw codec.
        file = AudMemNew<AudNullFile>(__FILE__, __LINE__);
        *mode &= ~AUD_MODE_RAW;
    } else if (info && info->userOpen && info->userClose && info->userRead && info->userSeek) {
        // All four callbacks are needed to get here. If one is missing, the name is opened as a
        // URL or a disk file instead.
        AudUserFile* user = AudMemNew<AudUserFile>(__FILE__, __LINE__);
        if (user) {
            user->openCallback = info->userOpen;
            user->closeCallback = info->userClose;
            user->readCallback = info->userRead;
            user->seekCallback = info->userSeek;
        }
        file = user;
    } else if (name && IsUrl(name, (*mode & AUD_MODE_UNICODE) != 0)) {
        file = AudMemNew<AudNetFile>(__FILE__, __LINE__);
    } else {
        file = AudMemNew<AudDiskFile>(__FILE__, __LINE__);
    }
    // One check covers all branches, since a failed allocation of the user file also arrives here
    // as null.
    if (!file)
        return AudResNoMemory;
    file->system = system;
    *out = file;
    return AudResOk;
}

// Decides whether Detect should try a codec. A suggested type excludes the others, except that
// AUD_CODEC_SUGGEST_TAGS also lets the tag codec through. User mode ignores the suggestion.
bool Considered(const AudCodecDescription* codec, uint32_t mode, const AudCreateSoundInfo* info) {
    int32_t type = codec->codecType;
    if (info && info->suggestedType && !(mode & AUD_MODE_USER) && type != info->suggestedType &&
        !(info->suggestedType == AUD_CODEC_SUGGEST_TAGS && type == AUD_CODEC_TYPE_TAG))
        return false;
    if (mode & AUD_MODE_RAW)
        return type == AUD_CODEC_TYPE_RAW;
    if (mode & AUD_MODE_USER)
        return type == AUD_CODEC_TYPE_USER;
    // The raw and user codecs must be asked for by mode. An ordinary file that no other codec
    // accepts therefore ends in AudResFormat and is not taken as raw data.
    return type != AUD_CODEC_TYPE_RAW && type != AUD_CODEC_TYPE_USER;
}

// Offers the file to the registered codecs in order; the first that accepts it is returned, with
// the tags the tag reader found merged into its list.
AudResult Detect(AudSystem* system, AudFile* file, uint32_t mode, AudCreateSoundInfo* info, AudCodec** out) {
    // Holds the tags of the first tag codec that read the file without accepting it, until a codec
    // that does accept it can take them over. Until then this function owns the list.
    AudTagList* held = nullptr;
    AudResult result = AudResFormat;
    AudCodec* found = nullptr;
    int32_t count = AudPluginCount(system->plugins, AUD_PLUGIN_CODEC);
    for (int32_t i = 0; i < count && !found; i++) {
        const AudCodecDescription* description = nullptr;
        if (AudPluginGetCodec(system->plugins, i, &description) != AudResOk || !Considered(description, mode, info))
            continue;
        AudCodec* codec = nullptr;
        result = AudPluginCreateCodec(system->plugins, description, &codec);
        // A codec that can't be created ends the search with that error, while one that merely
        // doesn't recognise the file lets the loop go on.
        if (result != AudResOk)
            break;
        // The codec's open reads through these two fields, so they must be set before it is
        // called.
        codec->state.file = file;
        codec->state.fileSize = file->length;
        result = description->open ? description->open(&codec->state, mode, info) : AudResFormat;
        if (result == AudResOk) {
            found = codec;
            break;
        }
        // The list is taken off the codec before the release below, which would otherwise have it
        // still attached. Tags of a second tag codec are not held and stay with that codec.
        if (codec->codecType == AUD_CODEC_TYPE_TAG && !held) {
            held = codec->tags;
            codec->tags = nullptr;
        }
        // The file stays with the open.
        codec->state.file = nullptr;
        AudCodecRelease(codec);
        // A format error or an early file end means the file is not this codec's, so the next one
        // is tried. Any other error, such as a failed read, stops the search and is returned.
        if (result != AudResFormat && result != AudResFileEnd)
            break;
        // Turns a file end back into a format error, so a file too short for the last codec is
        // reported as an unknown format.
        result = AudResFormat;
    }
    if (!found) {
        AudTagListFree(held);
        return result;
    }
    // If the accepting codec has no list, the held one is handed over whole. Otherwise its tags
    // are merged in, and the list itself is still owned here and must be freed.
    if (held) {
        if (!found->tags) {
            found->tags = held;
        } else {
            AudTagMerge(found->tags, held);
            AudTagListFree(held);
        }
    }
    *out = found;
    return AudResOk;
}

// The name a sound gets when it has none: its title tag, else the last element of its path.
void NameSound(AudSound* sound, const char* name, uint32_t mode) {
    if (mode & AUD_MODE_LOW_MEMORY)
        return;
    // A name set earlier stays, such as the one BuildStream takes from the wave format. An empty
    // string counts as no name.
    if (sound->name && sound->name[0])
        return;
    AudTagList* tags = sound->codec ? sound->codec->tags : nullptr;
    AudTagInfo tag;
    if (tags && (AudTagGet(tags, "TITLE", 0, &tag) == AudResOk || AudTagGet(tags, "TT2", 0, &tag) == AudResOk)) {
        char text[AUD_SOUND_NAME_CHARS] = {};
        // The length is cut to one less than the buffer, so the zeroed last character always ends
        // the text even when the tag data has no terminator.
        uint32_t n = tag.dataLength < AUD_SOUND_NAME_CHARS - 1 ? tag.dataLength : AUD_SOUND_NAME_CHARS - 1;
        memcpy(text, tag.data, n);
        IAudSoundSetName(sound, text, false);
        AudTagAdd(tags, tag.kind, tag.name, tag.data, tag.dataLength, tag.dataType, true);
        return;
    }
    // In the memory modes the name points at sound data and in user mode it is no path, so there
    // is nothing to cut a file name from.
    if (!name || (mode & (AUD_MODE_MEMORY | AUD_MODE_MEMORY_POINT | AUD_MODE_USER)))
        return;
    if (mode & AUD_MODE_UNICODE) {
        const uint16_t* wide = reinterpret_cast<const uint16_t*>(name);
        size_t last = 0;
        // Keeps the index just after the latest separator of either kind. A path of a/b\c.wav
        // gives c.wav, and a path without a separator is used whole.
        for (size_t i = 0; wide[i]; i++) {
            if (wide[i] == '\\' || wide[i] == '/')
                last = i + 1;
        }
        IAudSoundSetName(sound, reinterpret_cast<const char*>(wide + last), true);
        return;
    }
    const char* last = name;
    for (const char* p = name; *p; p++) {
        if (*p == '\\' || *p == '/')
            last = p + 1;
    }
    IAudSoundSetName(sound, last, false);
}

// A plain sound that only holds other sounds (a parent, or a sound of codec type 15).
AudResult MakeParent(AudSystem* system, AudSound** inOut, uint32_t mode, const AudCreateSoundInfo* info,
                     AudCodec* codec, const char* name) {
    // A non-blocking open passes in a sound that already exists, and that one is turned into the
    // parent. Otherwise a new one is made here.
    AudSound* parent = *inOut;
    if (!parent) {
        parent = AudMemNew<AudSound>(__FILE__, __LINE__);
        if (!parent)
            return AudResNoMemory;
    }
    parent->system = system;
    parent->mode = mode;
    parent->codec = codec;
    if (!(mode & AUD_MODE_LOW_MEMORY) && IAudSoundSetName(parent, nullptr, false) != AudResOk) {
        // A sound that was passed in still belongs to the caller, so just the one allocated here
        // is deleted on failure.
        if (!*inOut)
            AudMemDelete(parent, __FILE__, __LINE__);
        return AudResNoMemory;
    }
    (void)name;
    if (info) {
        parent->pcmRead = info->pcmRead;
        parent->pcmSetPosition = info->pcmSetPosition;
        parent->userData = info->userData;
    }
    SetDistances(system, parent);
    // Minus one marks a sound that is not itself a subsound of another, as BuildSample also does
    // for a single sample.
    parent->subsoundIndex = -1;
    Link(system, parent);
    *inOut = parent;
    return AudResOk;
}

// Without subsounds, one sample becomes *inOut. With them, *inOut becomes a parent and each sample
// goes into its array. On failure it returns at once without undoing anything; what was built
// hangs from *inOut, where the fail step of the open finds it.
AudResult BuildSample(AudSystem* system, AudFile* file, AudCodec* codec, uint32_t mode, AudCreateSoundInfo* info,
                      int32_t subsoundCount, AudSound** inOut) {
    bool nonBlocking = (mode & AUD_MODE_NONBLOCKING) != 0;
    AudSound* parent = nullptr;
    if (subsoundCount > 0) {
        AudResult result = MakeParent(system, inOut, mode, info, codec, nullptr);
        if (result != AudResOk)
            return result;
        parent = *inOut;
        // The array is zeroed because an inclusion list may leave slots unfilled, and those must
        // read as null.
        parent->subsounds =
            static_cast<AudSound**>(AudMemCalloc(sizeof(AudSound*) * size_t(subsoundCount), __FILE__, __LINE__, 0));
        if (!parent->subsounds)
            return AudResNoMemory;
        parent->subsoundCount = subsoundCount;
    }
    int32_t indexes = subsoundCount > 0 ? subsoundCount : 1;
    // With an inclusion list the loop runs over the list, not over the subsounds. A list of 4 and
    // 2 for six subsounds makes two passes, fills slots 4 and 2 and leaves the other four null.
    bool included = info && info->inclusionList && info->inclusionListCount > 0;
    if (included)
        indexes = info->inclusionListCount;
    for (int32_t n = 0; n < indexes; n++) {
        int32_t j = included ? info->inclusionList[n] : n;
        // Indexes from an inclusion list come from the caller, so they are checked before they are
        // used on the array. Without subsounds, 0 is the one valid index.
        if (j < 0 || (subsoundCount > 0 && j >= subsoundCount) || (subsoundCount == 0 && j != 0))
            return AudResInvalidParam;
        AudWaveFormat wave;
        AudResult result = AudCodecGetWaveFormat(codec, j, &wave);
        if (result != AudResOk)
            return result;
        wave.layout = LayoutOf(info, wave.layout);
        uint32_t sampleMode = mode;
        // Samples stay compressed for these three formats alone. For the rest the flag is removed
        // from the sample and from the parent, and the data is decoded to PCM on reading.
        bool compressed = (mode & AUD_MODE_COMPRESSED_SAMPLE) &&
                          (wave.format == AUD_FORMAT_IMAADPCM || wave.format == AUD_FORMAT_COMPRESSED_A ||
                           wave.format == AUD_FORMAT_COMPRESSED_B);
        if (!compressed) {
            sampleMode &= ~AUD_MODE_COMPRESSED_SAMPLE;
            if (parent)
                parent->mode &= ~AUD_MODE_COMPRESSED_SAMPLE;
        }
        // Uncompressed data can be played from where it lies just when the codec agrees. A codec
        // without this callback counts as a refusal.
        if ((mode & AUD_MODE_MEMORY_POINT) && !compressed) {
            result = codec->description.canPlayInPlace ? codec->description.canPlayInPlace(&codec->state)
                                                       : AudResCannotPlayInPlace;
            if (result != AudResOk)
                return result;
        }
        // A single sound may already exist from a non-blocking create and is then filled in.
        // Subsounds start from null, so each gets a new sample.
        AudSound* sample = parent ? nullptr : *inOut;
        result = IAudSystemCreateSample(system, sampleMode, &wave, &sample);
        if (result != AudResOk)
            return result;
        if (!parent)
            *inOut = sample;
        sample->subsoundIndex = parent ? j : -1;
        sample->parent = parent;
        sample->type = codec->codecType;
        sample->codec = codec;
        SetDistances(system, sample);
        if (info)
            sample->userData = info->userData;
        // A group that is already set, for example by a non-blocking create with an initial group,
        // is kept. The master group is the fallback.
        if (!sample->soundGroup)
            IAudSoundSetSoundGroup(sample, system->masterSoundGroup);
        if (!parent && info) {
            sample->pcmRead = info->pcmRead;
            sample->pcmSetPosition = info->pcmSetPosition;
        }
        // Stored before the steps below that can fail, so the sample can be reached from its
        // parent if the open gives up.
        if (parent)
            parent->subsounds[j] = sample;
        if (codec->description.createSubsound) {
            result = codec->description.createSubsound(&codec->state, j, sample);
            if (result != AudResOk)
                return result;
        }
        // All samples share this one codec, so it is reset and moved to the start of subsound j
        // before each read. Without that, the read would go on from where the previous subsound
        // stopped.
        AudCodecReset(codec);
        result = AudCodecSetPosition(codec, j, 0, compressed ? AUD_TIME_RAW_BYTES : AUD_TIME_PCM);
        if (result != AudResOk)
            return result;
        if (info && info->pcmSetPosition)
            info->pcmSetPosition(sample, j, 0, AUD_TIME_PCM);
        if (mode & AUD_MODE_MEMORY_POINT) {
            // The sample uses the memory file's data directly, starting at the file's current
            // position, so this must come after the codec has been positioned. The cast holds
            // because MakeFile creates an AudMemoryFile for this mode.
            const uint8_t* data = static_cast<const AudMemoryFile*>(file)->data;
            sample->SetData(const_cast<uint8_t*>(data) + file->position);
        } else if (!(mode & AUD_MODE_OPEN_ONLY)) {
            // The amount is in samples for decoded data and in bytes for compressed data. Codec
            // types 8 and 22 take lengthBytes whole; for the others dataStart is subtracted, so
            // 10000 bytes with a start of 44 gives 9956.
            uint32_t wanted = wave.lengthSamples;
            if (compressed)
                wanted = codec->codecType == 8 || codec->codecType == 22 ? wave.lengthBytes
                                                                         : wave.lengthBytes - codec->dataStart;
            uint32_t read = 0;
            result = IAudSoundReadIntoSample(sample, 0, wanted, &read);
            // Reaching the end of the file early is accepted, since a stated length may be longer
            // than the data. Other errors end the build.
            if (result != AudResOk && result != AudResFileEnd)
                return result;
            // If a PCM sample of 1000 yields 900 samples and its loop still spans the full length,
            // the loop shrinks to 900 so that it leaves out the unfilled tail. A loop set to
            // another length is left alone.
            if (read < wanted && sample->loopLength == sample->length)
                sample->loopLength = read;
            sample->readPosition = 0;
        }
        if (parent)
            parent->subsoundsSet++;
    }
    (void)nonBlocking;
    return AudResOk;
}

// Builds a looping ring sample that decoded data passes through, and a stream sound around it that
// carries the real length, loop and format. Subsounds share one substream. On failure the
// half-built stream stays in *inOut for the open to release.
AudResult BuildStream(AudSystem* system, AudFile* file, AudCodec* codec, uint32_t mode, AudCreateSoundInfo* info,
                      int32_t subsoundCount, uint32_t codecBlock, AudSound** inOut) {
    uint32_t streamMode = mode & ~AUD_MODE_COMPRESSED_SAMPLE;
    AudSound* stream = *inOut;
    if (!stream) {
        AudResult result = IAudStreamCreate(system, &stream);
        if (result != AudResOk)
            return result;
        *inOut = stream;
    }
    stream->system = system;
    if (!(mode & AUD_MODE_LOW_MEMORY) && !stream->name && IAudSoundSetName(stream, nullptr, false) != AudResOk)
        return AudResNoMemory;
    // The ring takes the wave format with the most channels.
    AudWaveFormat wave;
    AudResult result = AudCodecGetWaveFormat(codec, 0, &wave);
    if (result != AudResOk)
        return result;
    // The ring is made once, so it must fit the widest subsound. On equal channel counts the
    // earlier subsound wins, and subsounds whose format can't be read are passed over.
    for (int32_t j = 1; j < subsoundCount; j++) {
        AudWaveFormat other;
        if (AudCodecGetWaveFormat(codec, j, &other) == AudResOk && other.channels > wave.channels)
            wave = other;
    }
    uint32_t block = codecBlock;
    // The caller's size is taken as samples. Otherwise the system's milliseconds are converted:
    // 400 ms at 44100 Hz gives 17640 samples. The 64-bit product keeps a large time or rate from
    // overflowing.
    uint32_t decode = info && info->decodeBufferSize
                          ? info->decodeBufferSize
                          : uint32_t(uint64_t(system->streamBufferMs) * uint32_t(wave.frequency) / 1000);
    if (!block)
        block = decode;
    // A small block is raised to the first multiple of itself that reaches 256, so it still holds
    // whole codec blocks: 100 becomes 300. A zero is treated as 1 and becomes 256.
    if (block < 256) {
        uint32_t b = block ? block : 1;
        block = b * ((b + 255) / b);
    }
    // The ring is a whole number of blocks and has at least two. A decode size of 17640 with
    // blocks of 1152 gives 15 blocks, or 17280 samples. If one block or none fits, two are used.
    uint32_t ringLength = block * (decode / block);
    if (ringLength <= block)
        ringLength = 2 * block;
    // Saved before the ring's mode drops the loop bits. The ring itself must loop all the time,
    // while this value decides whether the stream does.
    uint32_t requestedLoop = (wave.mode | mode) & AUD_SOUND_LOOP_BITS;
    AudWaveFormat ringFormat = wave;
    ringFormat.lengthSamples = ringLength;
    ringFormat.loopStart = 0;
    // The loop end is the last sample included, hence one less than the length.
    ringFormat.loopEnd = ringLength - 1;
    ringFormat.layout = LayoutOf(info, wave.layout);
    uint32_t ringMode =
        (streamMode & ~(AUD_MODE_MEMORY_POINT | AUD_SOUND_LOOP_BITS | AUD_MODE_NONBLOCKING)) | AUD_MODE_LOOP_NORMAL;
    AudSound* ring = nullptr;
    result = IAudSystemCreateSample(system, ringMode, &ringFormat, &ring);
    if (result != AudResOk)
        return result;
    Unlink(ring);
    for (int32_t k = 0; k < ring->subsampleCount; k++)
        Unlink(ring->subsamples[k]);
    stream->ringSample = ring;
    ring->codec = codec;
    if (info) {
        ring->pcmRead = info->pcmRead;
        ring->pcmSetPosition = info->pcmSetPosition;
        ring->userData = info->userData;
    }
    AudStreamSound* s = static_cast<AudStreamSound*>(stream);
    stream->codec = codec;
    stream->subsoundIndex = 0;
    stream->length = wave.lengthSamples;
    stream->lengthBytes = wave.lengthBytes;
    // An explicit off wins over a normal loop. A bidirectional loop, or no request at all, also
    // ends as off.
    uint32_t loop = (requestedLoop & AUD_MODE_LOOP_OFF)      ? AUD_MODE_LOOP_OFF
                    : (requestedLoop & AUD_MODE_LOOP_NORMAL) ? AUD_MODE_LOOP_NORMAL
                                                             : AUD_MODE_LOOP_OFF;
    const uint32_t dimension = AUD_MODE_2D | AUD_MODE_3D | AUD_MODE_HARDWARE | AUD_MODE_SOFTWARE;
    // The 2D or 3D and hardware or software bits come from the finished ring, because
    // IAudSystemCreateSample may have changed what was asked for. The ring's own loop bit is
    // replaced by the stream's.
    stream->mode = ((ringMode & ~(AUD_MODE_LOOP_NORMAL | dimension)) | (ring->mode & dimension) | AUD_MODE_STREAM |
                    AUD_MODE_IS_STREAM | loop) |
                   (mode & AUD_MODE_NONBLOCKING);
    stream->defaultFrequency = float(wave.frequency);
    stream->format = wave.format;
    stream->channels = wave.channels;
    stream->layout = ringFormat.layout;
    stream->streamBlock = block;
    stream->type = codec->codecType;
    SetDistances(system, stream);
    if (info) {
        stream->pcmRead = info->pcmRead;
        stream->pcmSetPosition = info->pcmSetPosition;
        stream->userData = info->userData;
    }
    if (wave.name[0] && !(mode & AUD_MODE_LOW_MEMORY))
        IAudSoundSetName(stream, wave.name, false);
    // Starts with a loop over the full length. The wave format's own points replace it when they
    // describe a range that isn't empty.
    stream->loopStart = 0;
    stream->loopLength = wave.lengthSamples;
    if (wave.loopStart < wave.loopEnd)
        stream->SetLoopPoints(wave.loopStart, AUD_TIME_PCM, wave.loopEnd, AUD_TIME_PCM);
    if (!stream->soundGroup)
        IAudSoundSetSoundGroup(stream, system->masterSoundGroup);
    Link(system, stream);
    result = IAudStreamCreateRecord(stream);
    if (result != AudResOk)
        return result;
    if (subsoundCount == 0 || (mode & AUD_MODE_USER)) {
        if (codec->description.createSubsound) {
            result = codec->description.createSubsound(&codec->state, 0, stream);
            if (result != AudResOk)
                return result;
        }
    } else {
        stream->subsounds =
            static_cast<AudSound**>(AudMemCalloc(sizeof(AudSound*) * size_t(subsoundCount), __FILE__, __LINE__, 0));
        if (!stream->subsounds)
            return AudResNoMemory;
        stream->subsoundCount = subsoundCount;
        // All slots of the array point to this same substream, so memory doesn't grow by a sound
        // for each subsound. Code that walks the array must expect the same pointer again and
        // again.
        AudSound* shared = nullptr;
        result = IAudStreamCreate(system, &shared);
        if (result != AudResOk)
            return result;
        // The substream doesn't go through an open of its own, so its state is set to ready by
        // hand.
        shared->openState = AUD_OPENSTATE_READY;
        shared->parent = stream;
        shared->codec = codec;
        shared->ringSample = ring;
        stream->sharedSubstream = shared;
        for (int32_t j = 0; j < subsoundCount; j++) {
            stream->subsounds[j] = shared;
            if (codec->description.createSubsound) {
                result = codec->description.createSubsound(&codec->state, j, shared);
                if (result != AudResOk)
                    return result;
            }
        }
        stream->subsoundsSet = subsoundCount;
        IAudSoundSelectSubsound(shared, 0, true);
        // An initial subsound other than 0 suppresses the sentence, and the block below then
        // selects that subsound instead.
        if (!(mode & AUD_MODE_LOW_MEMORY) && !(info && info->initialSubsound)) {
            result = IAudSoundSetSubsoundSentence(stream, nullptr, subsoundCount);
            if (result != AudResOk)
                return result;
        }
    }
    uint32_t start = 0;
    if (info) {
        // Converts the start to samples: 1500 ms at 48000 Hz gives 72000. Unit 0 means no seek,
        // and the given position is then ignored. Units not listed here are refused.
        switch (info->initialSeekUnit) {
            case 0: break;
            case AUD_TIME_MS: start = uint32_t(double(info->initialSeekPosition) * wave.frequency * 0.001); break;
            case AUD_TIME_PCM: start = info->initialSeekPosition; break;
            case AUD_TIME_PCM_BYTES: start = IAudSoundToSamples(stream, info->initialSeekPosition, AUD_TIME_PCM_BYTES); break;
            default: return AudResInvalidParam;
        }
        // Index 0 needs no work because it is the default selection. Negative indexes do enter the
        // block and are refused there.
        if (info->initialSubsound) {
            if (info->initialSubsound < 0 || info->initialSubsound >= subsoundCount)
                return AudResInvalidParam;
            s->currentSubsound = info->initialSubsound;
            IAudSoundSelectSubsound(stream, info->initialSubsound, true);
        }
    }
    stream->initialPosition = start;
    result = IAudStreamSetPosition(stream, start, AUD_TIME_PCM);
    if (result != AudResOk)
        return result;
    if (!(mode & AUD_MODE_OPEN_ONLY)) {
        result = IAudStreamFlush(stream);
        if (result != AudResOk)
            return result;
    }
    uint32_t unit = system->streamFileBufferUnit;
    uint64_t size = system->streamFileBufferSize;
    if (unit == AUD_TIME_MS)
        size = size * uint32_t(wave.frequency) / 1000;
    // Sizes in time or samples are turned into file bytes here. A size in any other unit passes
    // through as it is.
    if (unit == AUD_TIME_MS || unit == AUD_TIME_PCM_BYTES || unit == AUD_TIME_PCM) {
        if (unit == AUD_TIME_PCM_BYTES) {
            uint32_t samples = 0;
            AudBytesToSamples(uint32_t(size), &samples, wave.channels, wave.format);
            size = samples;
        }
        // Without both lengths the ratio of file to stream can't be formed, and a zero stream
        // length would divide by zero. The decoded size in bytes is used instead.
        if (stream->length == AUD_LENGTH_UNKNOWN || file->length == AUD_LENGTH_UNKNOWN || !stream->length) {
            uint32_t bytes = 0;
            AudSamplesToBytes(uint32_t(size), &bytes, wave.channels, wave.format);
            size = bytes;
        } else {
            // Scales by the file's average bytes per sample: 17640 samples of a 1000000-sample
            // stream in a 500000-byte file need 8820 bytes.
            size = size * file->length / stream->length;
        }
    }
    if (!(mode & AUD_MODE_USER)) {
        result = AudFileEnableDoubleBuffer(file, uint32_t(size < 0x7FFFFFFF ? size : 0x7FFFFFFF), nullptr);
        if (result != AudResOk)
            return result;
    }
    return AudResOk;
}

}  // namespace

// Settles the mode to one choice each of hardware or software, 2D or 3D, and loop kind, then has
// an output make the sample. If the output can't hold all channels in one sample, a multi sample
// with one mono sample per channel is built.
AudResult IAudSystemCreateSample(AudSystem* system, uint32_t mode, const AudWaveFormat* wave, AudSound** inOut) {
    if (!inOut || !wave)
        return AudResInvalidParam;
    // A sample is held in memory as a whole, so its length must be known before it is created.
    if (wave->lengthSamples == AUD_LENGTH_UNKNOWN)
        return AudResNoMemory;
    // The wave's defaults count just when the caller chose neither kind. A default of hardware
    // falls back to software if there are no voices.
    if (!(mode & (AUD_MODE_HARDWARE | AUD_MODE_SOFTWARE))) {
        mode |= wave->mode & (AUD_MODE_2D | AUD_MODE_3D | AUD_MODE_HARDWARE | AUD_MODE_SOFTWARE);
        if ((mode & AUD_MODE_HARDWARE) && !HardwareVoices(system, (mode & AUD_MODE_3D) != 0))
            mode = (mode & ~AUD_MODE_HARDWARE) | AUD_MODE_SOFTWARE;
    }
    AudOutput* output;
    // Software wins if both flags are set. After this branch exactly one of the two is set.
    if (mode & AUD_MODE_SOFTWARE) {
        output = system->softwareOutput;
        if (!output)
            return AudResNeedsSoftware;
        mode &= ~AUD_MODE_HARDWARE;
    } else {
        output = system->output;
        mode |= AUD_MODE_HARDWARE;
    }
    if (!(mode & (AUD_MODE_2D | AUD_MODE_3D)))
        mode |= wave->mode & (AUD_MODE_2D | AUD_MODE_3D);
    if (mode & AUD_MODE_3D)
        mode &= ~AUD_MODE_2D;
    else
        mode |= AUD_MODE_2D;
    if (!(mode & AUD_SOUND_LOOP_BITS))
        mode |= wave->mode & AUD_SOUND_LOOP_BITS;
    // Leaves a single loop bit: normal comes before bidirectional, and off is used when neither is
    // set.
    uint32_t loop = (mode & AUD_MODE_LOOP_NORMAL) ? AUD_MODE_LOOP_NORMAL
                    : (mode & AUD_MODE_LOOP_BIDI) ? AUD_MODE_LOOP_BIDI
                                                  : AUD_MODE_LOOP_OFF;
    mode = (mode & ~AUD_SOUND_LOOP_BITS) | loop;
    if (wave->mode & AUD_MODE_COMPRESSED_SAMPLE)
        mode = (mode & ~AUD_MODE_SAMPLE) | AUD_MODE_COMPRESSED_SAMPLE;
    const AudOutputDescription& d = output->description;
    // An output that can't tell its limit, or fails to, is treated as taking one channel per
    // sample.
    int32_t most = 1;
    if (!d.getSampleMaxChannels || d.getSampleMaxChannels(&output->state, mode, wave->format, &most) != AudResOk)
        most = 1;
    if (wave->channels > AUD_SOUND_MAX_SUBSAMPLES && most < wave->channels)
        return AudResTooManyChannels;
    // An output without its own createSample leaves the work to the software output.
    AudOutput* maker = d.createSample ? output : system->softwareOutput;
    if (!maker || !maker->description.createSample)
        return AudResNeedsSoftware;
    if (d.createSample)
        system->outputSampleCreated = true;
    auto finish = [system, wave, mode](AudSound* sample) {
        sample->type = AUD_CODEC_TYPE_USER;
        SetDistances(system, sample);
        if (wave->name[0] && !(mode & AUD_MODE_LOW_MEMORY))
            IAudSoundSetName(sample, wave->name, false);
        // A loop end of 0 stands for the last sample, so 1000 samples give 999. An empty wave
        // keeps 0, which avoids wrapping below zero.
        uint32_t end = wave->loopEnd ? wave->loopEnd : (wave->lengthSamples ? wave->lengthSamples - 1 : 0);
        sample->SetLoopPoints(wave->loopStart, AUD_TIME_PCM, end, AUD_TIME_PCM);
    };
    if (wave->channels >= 1 && wave->channels <= most) {
        AudResult result = maker->description.createSample(&maker->state, mode, wave, inOut);
        if (result != AudResOk)
            return result;
        finish(*inOut);
        return AudResOk;
    }
    // A sound that already exists can't be turned into a multi sample, so a non-blocking open with
    // more channels than the output takes per sample fails here.
    if (*inOut || wave->channels < 1 || wave->channels > AUD_SOUND_MAX_SUBSAMPLES)
        return AudResTooManyChannels;
    AudMultiSample* multi = AudMemNew<AudMultiSample>(__FILE__, __LINE__);
    if (!multi)
        return AudResNoMemory;
    IAudSoundAttach(multi, system, *wave, mode);
    multi->type = AUD_CODEC_TYPE_USER;
    SetDistances(system, multi);
    multi->scratch = static_cast<uint8_t*>(AudSharedBufferAcquire(&system->workBuffer, AUD_SHARED_WORK_BYTES));
    if (!multi->scratch) {
        multi->counted = false;
        multi->Release(true);
        return AudResNoMemory;
    }
    AudWaveFormat single = *wave;
    single.channels = 1;
    for (int32_t k = 0; k < wave->channels; k++) {
        AudSound* sample = nullptr;
        AudResult result = maker->description.createSample(&maker->state, mode, &single, &sample);
        if (result != AudResOk) {
            multi->Release(true);
            return result;
        }
        finish(sample);
        sample->parent = multi;
        Unlink(sample);
        multi->subsamples[k] = sample;
        // Raised with each pass so that, when a later channel fails, the count matches the slots
        // filled so far at the time the multi sample is released.
        multi->subsampleCount = k + 1;
    }
    finish(multi);
    *inOut = multi;
    return AudResOk;
}

// Runs the open in order: clean up the mode, open a file, find a codec, then build a parent, a
// sample or a stream. A non-blocking call must pass an existing sound in *inOut; a blocking call
// has it cleared here.
AudResult IAudSystemOpenSound(AudSystem* system, const char* name, uint32_t mode, AudCreateSoundInfo* info,
                              bool fromAsync, AudSound** inOut) {
    if (info && info->size != AUD_CREATESOUNDINFO_SIZE)
        return AudResInvalidParam;
    bool nonBlocking = (mode & AUD_MODE_NONBLOCKING) != 0;
    if (!nonBlocking)
        *inOut = nullptr;
    // Where several kinds are asked for, stream wins over compressed sample, and that wins over
    // plain sample.
    if (mode & AUD_MODE_STREAM)
        mode &= ~(AUD_MODE_SAMPLE | AUD_MODE_COMPRESSED_SAMPLE);
    else if (mode & AUD_MODE_COMPRESSED_SAMPLE)
        mode &= ~AUD_MODE_SAMPLE;
    if (mode & AUD_MODE_2D)
        mode &= ~MODE_3D_ONLY;
    if (mode & MODE_3D_ONLY)
        mode |= AUD_MODE_3D;
    if ((mode & AUD_MODE_HARDWARE) && !(mode & AUD_MODE_SOFTWARE) && !HardwareVoices(system, (mode & AUD_MODE_3D) != 0))
        mode = (mode & ~AUD_MODE_HARDWARE) | AUD_MODE_SOFTWARE;
    // Raw and user data carry no header, so the format must come from the caller. The code below
    // uses info without a check in these two modes and relies on this test.
    if ((mode & (AUD_MODE_USER | AUD_MODE_RAW)) &&
        (!info || !info->format || info->channels < 1 || !info->defaultFrequency))
        return AudResInvalidParam;

    int32_t mark = 0;
    AudMemMark(&mark);
    AudFile* file = nullptr;
    AudResult result = MakeFile(system, name, &mode, info, &file);
    if (result != AudResOk)
        return result;
    AudCodec* codec = nullptr;
    // Undoes a failed open. A codec that a sound already holds is left to that sound, and one with
    // no holder is released. The file is closed here just while no codec exists. A non-blocking
    // sound is left alive for its owner.
    auto fail = [&](AudResult code) {
        if (codec && !(*inOut && (*inOut)->codec == codec)) {
            AudCodecRelease(codec);
        } else if (file && !codec) {
            AudFileClose(file);
            AudMemDelete(file, __FILE__, __LINE__);
        }
        if (*inOut && !nonBlocking) {
            AudSound* built = *inOut;
            *inOut = nullptr;
            // Its release must not wait for an open that has ended.
            built->openState = AUD_OPENSTATE_ERROR;
            built->Release(true);
        }
        return code;
    };
    // A sound exists this early just for a non-blocking open, and its state then shows the
    // progress of the connection.
    bool network = file->kindCode == AUD_FILE_KIND_NET;
    if (network && *inOut)
        (*inOut)->openState = AUD_OPENSTATE_CONNECTING;
    result = AudFileOpen(file, name, info ? info->length : 0, (mode & AUD_MODE_UNICODE) != 0,
                         info ? info->decodeKey : nullptr);
    if (result != AudResOk) {
        AudMemDelete(file, __FILE__, __LINE__);
        // The file was never opened, so its pointer is cleared to keep fail from closing it and
        // deleting it a second time.
        file = nullptr;
        return fail(result);
    }
    if (network && *inOut)
        (*inOut)->openState = AUD_OPENSTATE_BUFFERING;
    AudFileSetStartOffset(file, info ? info->fileOffset : 0);

    result = Detect(system, file, mode, info, &codec);
    if (result != AudResOk)
        return fail(result);
    AudWaveFormat* stored = codec->state.waveFormats;
    if (stored && (mode & AUD_MODE_USER)) {
        stored->format = info->format;
        stored->channels = info->channels;
        stored->frequency = info->defaultFrequency;
        // Finds the length from the size in bytes: 176400 bytes of 16-bit stereo give 44100
        // samples. User mode takes the size from info, raw mode from the file.
        AudBytesToSamples(info->length, &stored->lengthSamples, info->channels, info->format);
        stored->blockAlign = 1;
    } else if (stored && (mode & AUD_MODE_RAW)) {
        stored->format = info->format;
        stored->channels = info->channels;
        stored->frequency = info->defaultFrequency;
        AudBytesToSamples(file->length, &stored->lengthSamples, info->channels, info->format);
    }
    AudWaveFormat wave;
    result = AudCodecGetWaveFormat(codec, 0, &wave);
    if (result != AudResOk)
        return fail(result);
    uint32_t blockAlign = wave.blockAlign;
    // A count given by the caller overrides the one the codec reports, and zero means the codec
    // decides.
    int32_t subsoundCount = info && info->subsoundCount ? info->subsoundCount : codec->state.numSubsounds;
    if (subsoundCount < 0)
        return fail(AudResInvalidParam);
    // Takes the block size from the subsound with the most channels, the first one on a tie, which
    // is the same choice BuildStream makes for its ring.
    if ((mode & AUD_MODE_STREAM) && subsoundCount > 0) {
        int32_t most = 0;
        for (int32_t j = 0; j < subsoundCount; j++) {
            AudWaveFormat other;
            if (AudCodecGetWaveFormat(codec, j, &other) == AudResOk && other.channels > most) {
                most = other.channels;
                blockAlign = other.blockAlign;
            }
        }
    }
    if (wave.channels > system->maxInputChannels)
        return fail(AudResTooManyChannels);
    // Some codecs prefer streaming. An explicit request for a sample overrides that, but a
    // compressed sample request has lost its plain sample flag above and doesn't.
    if (codec->description.defaultAsStream && !(mode & AUD_MODE_SAMPLE))
        mode |= AUD_MODE_STREAM;

    if (codec->codecType == AUD_CODEC_TYPE_LIST) {
        result = MakeParent(system, inOut, mode, info, codec, name);
        if (result != AudResOk)
            return fail(result);
        (*inOut)->type = AUD_CODEC_TYPE_LIST;
    } else if (!(mode & AUD_MODE_STREAM)) {
        result = BuildSample(system, file, codec, mode, info, subsoundCount, inOut);
        if (result != AudResOk)
            return fail(result);
        // Once the samples are read the file is no longer needed. It stays for an open-only sound,
        // whose data has not been read yet, and for codec type 6 with an inclusion list.
        bool keepsFile = (mode & AUD_MODE_OPEN_ONLY) ||
                         (codec->codecType == 6 && subsoundCount > 0 && info && info->inclusionList);
        if (!keepsFile) {
            AudFileClose(file);
            AudMemDelete(file, __FILE__, __LINE__);
            // The codec lives on with the sound, so it must not keep a pointer to the deleted
            // file.
            codec->state.file = nullptr;
            file = nullptr;
        }
    } else {
        uint32_t frameBytes = 0;
        AudSamplesToBytes(1, &frameBytes, wave.channels, wave.format);
        // Converts the block from bytes to samples: 4608 bytes of 16-bit stereo, at 4 bytes a
        // frame, is 1152. A format without a fixed frame size gives 0, and BuildStream then uses
        // the decode size.
        uint32_t codecBlock = frameBytes ? blockAlign / frameBytes : 0;
        result = BuildStream(system, file, codec, mode, info, subsoundCount, codecBlock, inOut);
        if (result != AudResOk)
            return fail(result);
    }
    AudSound* sound = *inOut;
    Link(system, sound);
    NameSound(sound, name, mode);
    // An asynchronous caller sets the final state itself, so a sound is not shown as ready before
    // that caller has finished.
    if (!fromAsync)
        sound->openState = AUD_OPENSTATE_READY;
    // Added rather than assigned, because a non-blocking create has already recorded the memory of
    // the sound object.
    sound->memoryUsed += AudMemBytesSinceMark(mark);
    return AudResOk;
}

// A blocking create runs the whole open before it returns. A non-blocking one makes an empty
// sound, queues the open and returns the sound in its loading state; errors in the open itself
// then don't show in this result.
AudResult IAudSystemCreateSound(AudSystem* system, const char* nameOrData, uint32_t mode, AudCreateSoundInfo* info,
                                AudSound** out) {
    if (!system->initialized)
        return AudResNotInitialized;
    if (!out || (!nameOrData && !(mode & AUD_MODE_USER)))
        return AudResInvalidParam;
    // The sound object is created before the file is read, so the wave format can't supply this
    // choice later and it must be made now.
    if ((mode & AUD_MODE_NONBLOCKING) && !(mode & (AUD_MODE_HARDWARE | AUD_MODE_SOFTWARE)))
        mode |= AUD_MODE_HARDWARE;
    if (!(mode & AUD_MODE_SOFTWARE) && !system->output)
        return AudResNoOutput;
    // A hardware sample can't use the caller's memory in place. Streams are exempt because their
    // ring drops the memory point flag and holds its own data.
    if ((mode & AUD_MODE_HARDWARE) && (mode & AUD_MODE_MEMORY_POINT) && !(mode & AUD_MODE_STREAM))
        return AudResNeedsSoftware;
    *out = nullptr;
    if (!(mode & AUD_MODE_NONBLOCKING)) {
        AudResult result = IAudSystemOpenSound(system, nameOrData, mode, info, false, out);
        // A failed blocking open leaves *out null, so the group is set on a finished sound alone.
        if (*out && info && info->initialSoundGroup)
            IAudSoundSetSoundGroup(*out, info->initialSoundGroup);
        return result;
    }
    // The open makes this check too, but here the caller gets the error directly and no sound is
    // created.
    if (info && info->size != AUD_CREATESOUNDINFO_SIZE)
        return AudResInvalidParam;
    int32_t mark = 0;
    AudMemMark(&mark);
    AudSound* sound = nullptr;
    AudResult result;
    if (mode & AUD_MODE_STREAM) {
        result = IAudStreamCreate(system, &sound);
    } else {
        AudOutput* output = system->output;
        bool hardware = !(mode & AUD_MODE_SOFTWARE) && HardwareVoices(system, (mode & AUD_MODE_3D) != 0);
        AudOutput* maker = hardware && output && output->description.createSample ? output : system->softwareOutput;
        if (!maker || !maker->description.createSample)
            return AudResNeedsSoftware;
        if (maker == output)
            system->outputSampleCreated = true;
        // The wave format is null because nothing is known about the file yet. The queued open
        // later fills in this same sound.
        result = maker->description.createSample(&maker->state, mode, nullptr, &sound);
    }
    if (result != AudResOk)
        return result;
    *out = sound;
    result = IAudAsyncCreateRecord(sound, nameOrData, mode, info);
    if (result != AudResOk) {
        sound->openState = AUD_OPENSTATE_ERROR;
        sound->Release(true);
        *out = nullptr;
        return result;
    }
    // The mode, system, state, memory count and group are all set before the sound is queued.
    // Afterwards the open may run at any time, and setting the loading state then could overwrite
    // the state it has reached.
    sound->mode = mode;
    sound->system = system;
    sound->openState = AUD_OPENSTATE_LOADING;
    Link(system, sound);
    sound->memoryUsed = AudMemBytesSinceMark(mark);
    // Set before queuing so that the open finds a group in place and doesn't assign the master
    // group.
    if (info && info->initialSoundGroup)
        IAudSoundSetSoundGroup(sound, info->initialSoundGroup);
    result = IAudAsyncQueue(sound);
    if (result != AudResOk) {
        sound->openState = AUD_OPENSTATE_ERROR;
        sound->Release(true);
        *out = nullptr;
        return result;
    }
    return AudResOk;
}
