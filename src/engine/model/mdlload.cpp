/*
 * Turns a model file into a geometry record, a skeleton record or both, held in the record cache
 * under the file's name. MdlLoad is the main path: it caches an empty record first, then opens the
 * file, locks its bytes and reads the RIFF chunks in place. The skeleton comes before the
 * geometry, and a skeleton failure leads to one more expansion and read. Archive names use a
 * downloaded stream that is expanded into the bloated one parsed here; other names are plain
 * paths. Block readers report short data by null or false, and the chunk's caller resets the
 * half-filled record.
 */
#include "engine/model/mdlload.h"

#include <cmath>

#include "base/os/win32/ospath.h"
#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "base/rtl/riff.h"
#include "base/rtl/str.h"
#include "engine/model/mdldecomp.h"
#include "engine/model/mdldecompint.h"
#include "engine/model/mdlfvf.h"
#include "engine/model/mdlloadint.h"

namespace {

// Compared with a sum of index counts, so the unit is indices and not triangles.
const uint32_t IMPOSTOR_MIN_TRIANGLE_MEASURE = 300;
const uint32_t IMPOSTOR_MIN_ELEMENTS = 2;
const float IMPOSTOR_MIN_HEIGHT = 2.0f;

// --- Reading blocks out of a chunk ---

// A string table of `count` wide strings at [data, data + bytes); null when they are not there.
wchar_t** LoadStrings(const uint8_t* data, uint64_t bytes, uint32_t count, uint64_t* used) {
    // The first pass only looks for the terminators, so a table that runs short costs no
    // allocation. An odd last byte is dropped by the division.
    uint64_t chars = bytes / 2;
    uint64_t at = 0;
    for (uint32_t i = 0; i < count; ++i) {
        while (at < chars && MdlGet<uint16_t>(data + 2 * at))
            ++at;
        if (at >= chars)
            return nullptr;
        ++at;
    }
    // Set for a count of 0 as well, although that case returns null like a short table; a caller
    // has to look at its count to tell the two apart.
    if (used)
        *used = 2 * at;
    if (!count)
        return nullptr;
    // Pointers and text share one block, so freeing the table frees the strings. For "ab" and "c"
    // the scan ends at 5 units, and 10 bytes of text follow two pointers.
    wchar_t** table = static_cast<wchar_t**>(
        MemAlloc(size_t(count * sizeof(wchar_t*) + 2 * at), 0, __FILE__, __LINE__));
    wchar_t* text = reinterpret_cast<wchar_t*>(table + count);
    std::memcpy(text, data, size_t(2 * at));
    for (uint32_t i = 0; i < count; ++i) {
        table[i] = text;
        text += StrLen(text) + 1;
    }
    return table;
}

// Reads a {u32 count, strings} chunk; 0 and null when it is absent or does not hold its strings.
void ReadStringList(HRiff riff, uint32_t id, uint32_t* count, wchar_t*** table) {
    *count = 0;
    *table = nullptr;
    uint32_t bytes = 0;
    const uint8_t* chunk = static_cast<const uint8_t*>(RiffChunkLock(riff, id, &bytes));
    if (!chunk)
        return;
    if (bytes >= 4) {
        uint32_t n = MdlGet<uint32_t>(chunk);
        // Each string takes at least its 2-byte terminator, so a 10-byte chunk can hold 3 strings
        // at most. A larger count is refused before anything is scanned.
        wchar_t** strings = n <= (bytes - 4) / 2 ? LoadStrings(chunk + 4, bytes - 4, n, nullptr) : nullptr;
        if (strings || !n) {
            *count = strings ? n : 0;
            *table = strings;
        } else {
            LogMsg(2, "Model: path list %u cut short", id);
        }
    }
    RiffChunkUnlock(riff, id);
}

// An id of 0 marks a name that is not an archive id and is treated as a path.
bool IsIdName(const wchar_t* name) {
    return ExtractArchiveFileId(name, nullptr) != 0;
}

}  // namespace

// A model named by an archive id may refer to archive ids only. A model given by a path may name
// only plain relative files, which are resolved against the model's own folder. On false the
// caller must not use the contents of `out`.
bool MdlResolveFileName(const wchar_t* modelFile, const wchar_t* name, wchar_t* out, size_t outChars) {
    if (IsIdName(modelFile)) {
        if (!IsIdName(name) || StrLen(name) >= outChars)
            return false;
        StrCopy(out, name, outChars);
        return true;
    }
    if (!PathIsPlainRelative(name) || StrLen(name) >= MAX_PATH)
        return false;
    wchar_t drive[MAX_PATH], dir[MAX_PATH], folder[MAX_PATH];
    PathSplitPath(modelFile, drive, dir, nullptr, nullptr);
    PathMakePath(folder, MAX_PATH, drive, dir, nullptr, nullptr);
    return PathFromStringInDir(out, name, outChars, folder);
}

namespace {

void LogCode(const wchar_t* fileName, uint32_t code) {
    wchar_t* display = FileMakeDisplayName(fileName);
    LogMsgUnicode(2, L"Model: load failed on '%s' (%u)", display, code);
    MemFree(display);
}

// --- Skeleton ---

uint64_t NodeRefSize(const uint8_t* h, void*) {
    return 16 + 4ull * MdlGet<uint32_t>(h + 12);
}
uint64_t SkelVisTrackSize(const uint8_t* h, void*) {
    return 12 + 4ull * MdlGet<uint32_t>(h + 4);
}
uint64_t WordTrackSize(const uint8_t* h, void*) {
    return 8 + 8ull * MdlGet<uint32_t>(h + 4);
}
// Entries are 5 bytes, so a track of 3 takes 23 bytes and the next record starts at an odd offset.
uint64_t ByteTrackSize(const uint8_t* h, void*) {
    return 8 + 5ull * MdlGet<uint32_t>(h + 4);
}
uint64_t VectorTrackSize(const uint8_t* h, void*) {
    return 8 + 20ull * MdlGet<uint32_t>(h + 4);
}

// A count of 0 succeeds and leaves the table as it was. The table's count is set only after its
// records exist, so a failure never leaves a count without data.
bool ReadTracks(MdlReader* in, uint32_t count, MdlRecordSizeProc size, MdlTrackTable* table) {
    if (!count)
        return true;
    table->tracks = IMdlLoadRecords(in, count, 8, size, nullptr);
    if (!table->tracks)
        return false;
    table->count = count;
    return true;
}

// Copies `count` key blocks whose sizes follow from their leading u16 counts.
uint8_t* ReadKeyBlocks(MdlReader* in, uint32_t count, uint32_t countWords, const uint32_t* perKey,
                       TArray<const uint8_t*>* starts) {
    // Offsets are collected instead of pointers because the copy can be allocated only once the
    // last block's size is known. With key sizes 16, 20 and 16, leading counts of 2, 1 and 0 give
    // 6 + 32 + 20 = 58 bytes for a block.
    const uint8_t* start = in->at;
    TArray<uint64_t> offsets;
    for (uint32_t i = 0; i < count; ++i) {
        offsets.Add(uint64_t(in->at - start));
        const uint8_t* counts = in->Take(2ull * countWords);
        if (!counts)
            return nullptr;
        uint64_t bytes = 0;
        for (uint32_t w = 0; w < countWords; ++w)
            bytes += uint64_t(perKey[w]) * MdlGet<uint16_t>(counts + 2 * w);
        if (!in->Take(bytes))
            return nullptr;
    }
    // The extra byte keeps the request above zero even for no blocks, so a null result can mean
    // short data.
    uint8_t* copy = static_cast<uint8_t*>(MemAlloc(size_t(in->at - start) + 1, 0, __FILE__, __LINE__));
    std::memcpy(copy, start, size_t(in->at - start));
    for (uint64_t offset : offsets)
        starts->Add(copy + offset);
    return copy;
}

// Reads an 88-byte header whose counts size the blocks after it. The blocks have no tags, so each
// must be taken in this order and in full, or all later ones are read from the wrong place. An
// error returns with the record partly filled; the caller has to reset it.
uint32_t ReadSkeleton(CMdlSkel* skel, const uint8_t* chunk, uint32_t bytes) {
    MdlReader in{chunk, chunk + bytes};
    const uint8_t* h = in.Take(88);
    if (!h)
        return MDL_LOAD_HEADER;
    // Bounding cylinders: slots without a record of their own take the first record's values.
    uint32_t cylinders = MdlGet<uint32_t>(h + 20);
    const uint8_t* cylinderData = in.Take(16ull * cylinders);
    if (!cylinderData)
        return MDL_LOAD_CYLINDERS;
    // Records are matched in one forward walk, so they must be in ascending slot order to be
    // found. With records for slots 0 and 2, slot 1 takes the values of slot 0's record and slot 2
    // its own. With no records the defaults apply.
    uint32_t next = 0;
    for (uint32_t slot = 0; slot < 3; ++slot) {
        const uint8_t* record = nullptr;
        if (next < cylinders && MdlGet<uint32_t>(cylinderData + 16 * size_t(next)) == slot)
            record = cylinderData + 16 * size_t(next++);
        else if (cylinders)
            record = cylinderData;
        for (int i = 0; i < 3; ++i) {
            float value = record ? MdlGet<float>(record + 4 + 4 * i) : MDL_CYLINDER_DEFAULT[i];
            // An infinite or NaN bound would spread into the distance and height computed from the
            // cylinders later.
            if (!std::isfinite(value))
                return MDL_LOAD_CYLINDERS;
            skel->m_cylinders[slot][i] = value;
        }
    }
    // Action points.
    if (uint32_t points = MdlGet<uint32_t>(h + 52)) {
        const uint8_t* data = in.Take(uint64_t(MDL_ACTION_POINT_BYTES) * points);
        if (!data)
            return MDL_LOAD_ACTION_POINTS;
        skel->m_actionPoints = IMdlLoadCopy<uint8_t>(data, uint64_t(MDL_ACTION_POINT_BYTES) * points);
        skel->m_actionPointCount = points;
    }
    skel->m_typeId = MdlGet<uint32_t>(h + 36);
    float scale = MdlGet<float>(h + 40);
    // A stored scale of 0 stands for no scaling.
    skel->m_scale = scale == 0.0f ? 1.0f : scale;
    // Geo-anims.
    uint32_t geoAnims = MdlGet<uint32_t>(h + 44);
    // At least one geo-anim is required; the stillness test at the end reads the keys of the first
    // without checking again.
    if (!geoAnims || uint64_t(geoAnims) * 16 > in.Left())
        return MDL_LOAD_GEO_ANIMS;
    {
        const uint8_t* nodes = in.Take(16ull * geoAnims);
        static const uint32_t s_perKey[3] = {16, 20, 16};
        TArray<const uint8_t*> starts;
        skel->m_geoAnimKeys = ReadKeyBlocks(&in, geoAnims, 3, s_perKey, &starts);
        if (!skel->m_geoAnimKeys)
            return MDL_LOAD_GEO_ANIMS;
        // The rest vectors and flags come from the 16-byte nodes, which all precede the key
        // blocks; `starts` pairs block i with node i.
        skel->m_geoAnims = static_cast<MdlGeoAnim*>(MemAlloc(sizeof(MdlGeoAnim) * geoAnims, 0, __FILE__, __LINE__));
        for (uint32_t i = 0; i < geoAnims; ++i) {
            MdlGeoAnim& anim = skel->m_geoAnims[i];
            std::memcpy(anim.rest, nodes + 16 * size_t(i), 12);
            anim.flags = MdlGet<uint32_t>(nodes + 16 * size_t(i) + 12);
            anim.keys = starts[i];
        }
        skel->m_geoAnimCount = geoAnims;
        skel->m_geoAnimFlags = MdlGet<int32_t>(h + 48);
    }
    // Visibility tracks and events.
    if (uint32_t tracks = MdlGet<uint32_t>(h + 56)) {
        skel->m_visTracks = IMdlLoadRecords(&in, tracks, 12, SkelVisTrackSize, nullptr);
        if (!skel->m_visTracks)
            return MDL_LOAD_VIS_TRACKS;
        skel->m_visTrackCount = tracks;
    }
    uint32_t events = MdlGet<uint16_t>(h + 60);
    if (events) {
        // All the times come first, then all the value bytes, so the two are joined here into one
        // array.
        const uint8_t* times = in.Take(4ull * events);
        const uint8_t* values = in.Take(events);
        if (!times || !values)
            return MDL_LOAD_EVENTS;
        skel->m_events = static_cast<MdlEvent*>(MemAlloc(sizeof(MdlEvent) * events, 0, __FILE__, __LINE__));
        for (uint32_t i = 0; i < events; ++i) {
            skel->m_events[i].value = values[i];
            // File times count 100000 to the second: 50000 becomes 0.5.
            skel->m_events[i].time = float(MdlGet<uint32_t>(times + 4 * size_t(i))) * 0.00001f;
        }
        skel->m_eventCount = events;
    }
    // Sequences: keys never 0 and ascending, events inside the events.
    uint32_t seqs = MdlGet<uint32_t>(h + 24);
    // Sequence records are packed to 23 bytes, so their fields lie at odd offsets and are read one
    // by one. Testing the size first bounds the allocation by what the chunk really holds.
    if (!seqs || uint64_t(seqs) * 23 > in.Left())
        return MDL_LOAD_SEQUENCES;
    const uint8_t* seqData = in.Take(23ull * seqs);
    skel->m_seqs = static_cast<MdlSequence*>(MemAlloc(sizeof(MdlSequence) * seqs, 0, __FILE__, __LINE__));
    skel->m_seqCount = seqs;
    for (uint32_t i = 0; i < seqs; ++i) {
        const uint8_t* r = seqData + 23 * size_t(i);
        MdlSequence& seq = skel->m_seqs[i];
        seq.skelIndex = r[0];
        seq.key = MdlGet<uint32_t>(r + 1);
        seq.start = MdlGet<uint32_t>(r + 5);
        seq.end = MdlGet<uint32_t>(r + 9);
        seq.loopOffset = MdlGet<uint32_t>(r + 15);
        seq.value = MdlGet<float>(r + 19);
        uint32_t first = r[13];
        uint32_t end = r[14];
        // Equal neighbouring keys pass, so several sequences may share a key. The event range is
        // half open: first 2 and end 5 give 3 events, and an empty range is allowed.
        if (!seq.key || (i && seq.key < skel->m_seqs[i - 1].key) || first > end || end > events) {
            LogMsg(2, "Model: sequence %u is out of order or names events it lacks", i);
            return MDL_LOAD_SEQUENCES;
        }
        seq.eventCount = end - first;
        // Points into the array made above, so the events must be read before the sequences and
        // must live as long as they do.
        seq.events = skel->m_events ? skel->m_events + first : nullptr;
    }
    // Node references and sound effects.
    if (uint32_t refs = MdlGet<uint16_t>(h + 82)) {
        skel->m_nodeRefs = IMdlLoadRecords(&in, refs, 16, NodeRefSize, nullptr);
        if (!skel->m_nodeRefs)
            return MDL_LOAD_NODE_REFS;
        skel->m_nodeRefCount = refs;
    }
    uint32_t effects = MdlGet<uint32_t>(h + 64);
    uint32_t soundRecords = MdlGet<uint32_t>(h + 68);
    uint64_t soundBytes = uint64_t(MDL_SOUND_EFFECT_BYTES) * effects + uint64_t(MDL_SOUND_RECORD_BYTES) * soundRecords;
    if (soundBytes) {
        const uint8_t* data = in.Take(soundBytes);
        if (!data)
            return MDL_LOAD_SOUNDS;
        // The block opens with one sequence index per effect. They must not decrease, and each
        // must name a sequence of this skeleton or be the no-sequence mark. This is checked before
        // copying, so a bad block never reaches the record.
        for (uint32_t i = 0; i < effects; ++i) {
            uint32_t seq = MdlGet<uint32_t>(data + 4 * size_t(i));
            if ((seq >= seqs && seq != MDL_SOUND_NO_SEQUENCE) || (i && seq < MdlGet<uint32_t>(data + 4 * size_t(i - 1))))
                return MDL_LOAD_SOUNDS;
        }
        skel->m_soundEffects = IMdlLoadCopy<uint8_t>(data, soundBytes);
        skel->m_soundEffectCount = effects;
        skel->m_soundRecordCount = soundRecords;
    }
    // Texture animations.
    if (uint32_t anims = MdlGet<uint32_t>(h + 72)) {
        if (uint64_t(anims) * 20 > in.Left())
            return MDL_LOAD_TEX_ANIMS;
        const uint8_t* headers = in.Take(20ull * anims);
        static const uint32_t s_perKey[2] = {16, 16};
        TArray<const uint8_t*> starts;
        // Each animation has two key lists of 16-byte keys, read the same way as the geo-anim
        // keys.
        skel->m_texAnimKeys = ReadKeyBlocks(&in, anims, 2, s_perKey, &starts);
        if (!skel->m_texAnimKeys)
            return MDL_LOAD_TEX_ANIMS;
        skel->m_texAnims = static_cast<MdlTexAnim*>(MemAlloc(sizeof(MdlTexAnim) * anims, 0, __FILE__, __LINE__));
        for (uint32_t i = 0; i < anims; ++i) {
            std::memcpy(skel->m_texAnims[i].words, headers + 20 * size_t(i), 20);
            skel->m_texAnims[i].keys = starts[i];
        }
        skel->m_texAnimCount = anims;
    }
    if (!ReadTracks(&in, MdlGet<uint16_t>(h + 80), WordTrackSize, &skel->m_colorTracks))
        return MDL_LOAD_COLOR_TRACKS;
    // These four counts are single header bytes, so each table holds at most 255 tracks.
    if (!ReadTracks(&in, h[84], WordTrackSize, &skel->m_cloudScaleTracks))
        return MDL_LOAD_CLOUDS;
    if (!ReadTracks(&in, h[85], WordTrackSize, &skel->m_scalarTracks))
        return MDL_LOAD_SCALAR_TRACKS;
    if (!ReadTracks(&in, h[86], ByteTrackSize, &skel->m_byteTracks))
        return MDL_LOAD_BYTE_TRACKS;
    if (!ReadTracks(&in, h[87], VectorTrackSize, &skel->m_vectorTracks))
        return MDL_LOAD_VECTOR_TRACKS;
    if (uint32_t spawns = MdlGet<uint16_t>(h + 62)) {
        const uint8_t* times = in.Take(4ull * spawns);
        const uint8_t* values = in.Take(8ull * spawns);
        if (!times || !values)
            return MDL_LOAD_SPAWNS;
        skel->m_spawnTimes = IMdlLoadCopy<uint32_t>(times, 4ull * spawns);
        skel->m_spawnValues = IMdlLoadCopy<uint32_t>(values, 8ull * spawns);
        skel->m_spawnEventCount = spawns;
    }

    uint32_t flags = MdlGet<uint32_t>(h + 8);
    if (flags & 0x1)
        skel->m_skeletonFlags |= MODEL_SKELETON_FLAG_COMPOSITED;
    // Either of the two bits is enough. MdlLoad may still take the flag away once it has the
    // geometry.
    if (flags & 0x6)
        skel->m_skeletonFlags |= MODEL_SKELETON_FLAG_IMPOSTOR;
    float distance = MdlGet<float>(h + 32);
    // A zero, negative, infinite or NaN distance is replaced by a computed one, which is why this
    // comes after the cylinders are stored.
    skel->m_impostorDistance = distance > 0.0f && std::isfinite(distance) ? distance : MdlCylinderDistance(skel);
    skel->m_modelSignature = MdlGet<uint32_t>(h + 12);
    skel->m_visSignature = MdlGet<uint32_t>(h + 16);
    skel->m_classFlags = MdlGet<uint32_t>(h + 28);
    skel->m_skeletonFlags |= MODEL_SKELETON_FLAG_ANIMATED;
    // The three leading counts of the first key block are its key counts. A skeleton counts as
    // still only with one sequence, one geo-anim without keys, no visibility, colour or texture
    // tracks, and the top bit of the geo-anim flags clear; a single key anywhere among these keeps
    // it animated.
    const uint8_t* keys = skel->m_geoAnims[0].keys;
    bool still = MdlGet<uint16_t>(keys) == 0 && MdlGet<uint16_t>(keys + 2) == 0 && MdlGet<uint16_t>(keys + 4) == 0;
    if (seqs == 1 && !skel->m_visTrackCount && geoAnims == 1 && still && skel->m_geoAnimFlags >= 0 &&
        !skel->m_colorTracks.count && !skel->m_texAnimCount)
        skel->m_skeletonFlags &= ~MODEL_SKELETON_FLAG_ANIMATED;
    return MDL_LOAD_OK;
}

// An absent chunk is not an error and leaves the record as it is. The version is the chunk's first
// word, and the whole chunk is handed on, so header offsets in the readers count from that word.
uint32_t ReadChunk(HRiff riff, uint32_t id, CMdlRecord* record, bool* present) {
    uint32_t bytes = 0;
    const uint8_t* chunk = static_cast<const uint8_t*>(RiffChunkLock(riff, id, &bytes));
    *present = chunk != nullptr;
    if (!chunk)
        return MDL_LOAD_OK;
    uint32_t code = MDL_LOAD_VERSION;
    if (bytes >= 4 && MdlGet<uint32_t>(chunk) == MDL_FORMAT_VERSION) {
        code = id == MDL_CHUNK_GEOMETRY ? IMdlLoadGeometry(static_cast<CMdlGeom*>(record), chunk, bytes)
                                        : ReadSkeleton(static_cast<CMdlSkel*>(record), chunk, bytes);
    }
    RiffChunkUnlock(riff, id);
    return code;
}

void ResetSkeleton(CMdlSkel* skel) {
    skel->Reset();
}

// Fills the skeleton from its chunks, then loads and acquires each animation file it names. Any
// failure resets the record and returns a nonzero code, which makes MdlLoad expand and read the
// file again.
uint32_t ReadSkeletonPart(CMdlSkel* skel, HRiff riff, const wchar_t* fileName) {
    ReadStringList(riff, MDL_CHUNK_SOUNDS, &skel->m_soundPathCount, &skel->m_soundPaths);
    ReadStringList(riff, MDL_CHUNK_ANIMS, &skel->m_lineageCount, &skel->m_lineageNames);
    ReadStringList(riff, MDL_CHUNK_SPAWNS, &skel->m_spawnFileCount, &skel->m_spawnFiles);
    // Zeroed so that a reset partway through the loop below finds either an acquired record or
    // null in each entry.
    if (skel->m_lineageCount)
        skel->m_lineage = static_cast<CMdlSkel**>(
            MemAlloc(sizeof(CMdlSkel*) * skel->m_lineageCount, MEM_ZERO, __FILE__, __LINE__));
    bool present = false;
    uint32_t code = ReadChunk(riff, MDL_CHUNK_SKELETON, skel, &present);
    if (code) {
        LogCode(fileName, code);
        ResetSkeleton(skel);
        return code;
    }
    bool byId = IsIdName(fileName);
    for (uint32_t i = 0; i < skel->m_lineageCount; ++i) {
        const wchar_t* name = skel->m_lineageNames[i];
        wchar_t path[MAX_PATH];
        // An archive model combines archive files only; a model given by a path, files in its folder.
        if (IsIdName(name)) {
            StrCopy(path, name, MAX_PATH);
        } else {
            wchar_t drive[MAX_PATH], dir[MAX_PATH], folder[MAX_PATH];
            if (byId || !PathIsPlainRelative(name) || StrLen(name) >= MAX_PATH) {
                LogMsgUnicode(2, L"Model: animation file '%s' may not be named so", name);
                LogCode(fileName, MDL_LOAD_TRAILING);
                ResetSkeleton(skel);
                return MDL_LOAD_TRAILING;
            }
            PathSplitPath(fileName, drive, dir, nullptr, nullptr);
            PathMakePath(folder, MAX_PATH, drive, dir, nullptr, nullptr);
            if (!PathFromStringInDir(path, name, MAX_PATH, folder)) {
                LogCode(fileName, MDL_LOAD_TRAILING);
                ResetSkeleton(skel);
                return MDL_LOAD_TRAILING;
            }
        }
        CMdlSkel* anim = nullptr;
        // Recurses for the skeleton alone; with no file slot the nested call closes its own file.
        // A name that is already being loaded is found in the cache, so the recursion stops there.
        MdlLoad(path, nullptr, &anim, nullptr);
        // The cache returns this very record when the file names itself. The test must come before
        // the acquire, or the skeleton would become its own user.
        if (anim == skel) {
            LogMsgUnicode(2, L"Model: '%s' names itself as its animation file", name);
            LogCode(fileName, MDL_LOAD_TRAILING);
            ResetSkeleton(skel);
            return MDL_LOAD_TRAILING;
        }
        // MdlLoad hands out a record even when the file cannot be read, so a failure shows only as
        // a record without sequences.
        if (!anim || !anim->m_seqCount) {
            LogCode(fileName, MDL_LOAD_ANIM_EMPTY);
            // A skeleton another user holds stays theirs; one nobody holds is dropped at once.
            if (anim && !anim->m_instanceCount && anim != skel)
                MdlRecordDestroy(anim);
            ResetSkeleton(skel);
            return MDL_LOAD_TRAILING;
        }
        MdlRecordAcquire(anim);
        skel->m_lineage[i] = anim;
    }
    return MDL_LOAD_OK;
}

// Tells only that the downloaded stream could be opened, not that the expansion gave anything;
// callers must still check that the bloated stream opens.
bool ExpandStream0(uint32_t id) {
    HFile source = FileOpenArchiveId(nullptr, id, MDL_STREAM_DOWNLOADED, FILE_OPEN_READ, nullptr);
    if (!source)
        return false;
    uint32_t bytes = 0;
    const void* data = FileLockData(source, &bytes);
    if (bytes)
        MdlDecompFile(id, bytes, data, nullptr);
    FileUnlockData(source, data);
    HandleClose(source);
    return true;
}

// The bloated stream is preferred, and the downloaded one is expanded only when it is missing. The
// result may be null, and the caller closes it.
HFile OpenForLoad(const wchar_t* fileName) {
    uint32_t id = ExtractArchiveFileId(fileName, nullptr);
    if (!id)
        return FileOpen(fileName, FILE_OPEN_READ, nullptr);
    HFile file = FileOpenArchiveId(nullptr, id, MDL_STREAM_BLOATED, FILE_OPEN_READ, nullptr);
    if (file)
        return file;
    if (!ExpandStream0(id))
        return nullptr;
    return FileOpenArchiveId(nullptr, id, MDL_STREAM_BLOATED, FILE_OPEN_READ, nullptr);
}

}  // namespace

// The cursor moves only on success. Zero bytes give null as well, so null alone does not prove
// that the data ran short.
void* MdlLoadBlock(const uint8_t** cursor, const uint8_t* end, uint64_t bytes) {
    MdlReader in{*cursor, end};
    const uint8_t* block = in.Take(bytes);
    if (!block || !bytes)
        return nullptr;
    *cursor = in.at;
    return IMdlLoadCopy<uint8_t>(block, bytes);
}

// The cursor stays put when null is returned, whether for a count of 0 or for a table cut short.
wchar_t** MdlLoadStrings(const uint8_t** cursor, const uint8_t* end, uint32_t count) {
    uint64_t used = 0;
    wchar_t** table = LoadStrings(*cursor, uint64_t(end - *cursor), count, &used);
    if (table)
        *cursor += used;
    return table;
}

// Works on a local reader because IMdlLoadRecords leaves its reader partly advanced on failure;
// the caller's cursor then keeps its place.
uint8_t** MdlLoadRecords(const uint8_t** cursor, const uint8_t* end, uint32_t count, uint32_t headerBytes,
                         MdlRecordSizeProc size, void* context) {
    ASSERT_MSG(count, "count");
    MdlReader in{*cursor, end};
    uint8_t** table = IMdlLoadRecords(&in, count, headerBytes, size, context);
    if (table)
        *cursor = in.at;
    return table;
}

void MdlLoadStringList(HRiff riff, uint32_t chunkId, uint32_t* count, wchar_t*** table) {
    ReadStringList(riff, chunkId, count, table);
}

// Resets before and after a failed read, so the record ends either completely filled from this
// chunk or empty, never mixed with older contents.
uint32_t MdlLoadSkeletonChunk(CMdlSkel* skel, const uint8_t* chunk, uint32_t bytes) {
    skel->Reset();
    if (bytes < 4 || MdlGet<uint32_t>(chunk) != MDL_FORMAT_VERSION)
        return MDL_LOAD_VERSION;
    uint32_t code = ReadSkeleton(skel, chunk, bytes);
    if (code)
        skel->Reset();
    return code;
}

// A null slot means that part is not wanted. Cached parts are returned without touching the file,
// and only newly made ones are filled. A requested slot gets a record even when loading fails, so
// callers must look at its contents. A given file slot receives the open file, which the caller
// then closes, or null when nothing had to be read or no file opened.
void MdlLoad(const wchar_t* fileName, CMdlGeom** geomSlot, CMdlSkel** skelSlot, HFile* fileSlot) {
    if (fileSlot)
        *fileSlot = nullptr;
    CMdlGeom* geom = nullptr;
    CMdlSkel* skel = nullptr;
    if (geomSlot) {
        *geomSlot = static_cast<CMdlGeom*>(MdlRecordFind(MDL_RECORD_GEOMETRY, fileName));
        if (!*geomSlot) {
            geom = MdlGeomRecordCreate(fileName);
            // Added before the file is read, so later calls with this name share the record, even
            // if the read fails and leaves it empty.
            MdlRecordAdd(geom);
            *geomSlot = geom;
        }
    }
    if (skelSlot) {
        *skelSlot = static_cast<CMdlSkel*>(MdlRecordFind(MDL_RECORD_SKELETON, fileName));
        if (!*skelSlot) {
            skel = MdlSkelRecordCreate(fileName);
            MdlRecordAdd(skel);
            *skelSlot = skel;
        }
    }
    if (!geom && !skel)
        return;

    HFile file = OpenForLoad(fileName);
    if (!file)
        return;
    uint32_t bytes = 0;
    const void* data = FileLockData(file, &bytes);
    HRiff riff = nullptr;
    uint32_t type = RiffGetType(bytes, data);
    if (type != MDL_RIFF_TYPE && type != MDL_RIFF_TYPE_UI) {
        wchar_t* display = FileMakeDisplayName(fileName);
        LogMsgUnicode(2, L"Model: invalid model file '%s'", display);
        MemFree(display);
    } else {
        riff = RiffOpen(RIFF_OPEN_IN_PLACE, bytes, data);
    }
    // One retry only: the stored expansion may not be readable, so it is made again from the
    // downloaded stream. A path has no such stream and is simply read again. Geometry is read
    // after this, so its failure does not cause a retry.
    if (riff && skel && ReadSkeletonPart(skel, riff, fileName)) {
        wchar_t* display = FileMakeDisplayName(fileName);
        LogMsgUnicode(1, L"Model: rebloating '%s'", display);
        MemFree(display);
        skel->Reset();
        // The RIFF was opened in place over the locked bytes, so it has to go before they are
        // unlocked. Clearing the handle lets the geometry steps be skipped if the file does not
        // open again.
        HandleClose(riff);
        riff = nullptr;
        FileUnlockData(file, data);
        uint32_t id = ExtractArchiveFileId(fileName, nullptr);
        if (id)
            ExpandStream0(id);
        // The open stream-2 file is read again: the expansion replaced its contents.
        HandleClose(file);
        file = OpenForLoad(fileName);
        data = file ? FileLockData(file, &bytes) : nullptr;
        if (data && bytes)
            riff = RiffOpen(RIFF_OPEN_IN_PLACE, bytes, data);
        // The code is not needed: a second failure has been logged and has left the skeleton
        // empty, and the geometry is still tried.
        if (riff)
            ReadSkeletonPart(skel, riff, fileName);
    }
    if (riff && geom) {
        ReadStringList(riff, MDL_CHUNK_TEXTURES, &geom->m_baseTexCount, &geom->m_baseTexs);
        ReadStringList(riff, MDL_CHUNK_AMATS, &geom->m_amatPathCount, &geom->m_amatPaths);
        bool present = false;
        uint32_t code = ReadChunk(riff, MDL_CHUNK_GEOMETRY, geom, &present);
        if (code) {
            LogCode(fileName, code);
            geom->Reset();
        }
        // Set after any reset, so a geometry that failed to load is marked as well.
        if (!IsIdName(fileName))
            geom->m_geometryFlags |= MODEL_GEOMETRY_FLAG_BY_PATH;
    }
    // Runs only when this call made both records, since it weighs the geometry against the
    // skeleton's flag. The first term is widened so that the sum is 64-bit.
    if (riff && geom && skel && geom->m_geoCount && (skel->m_skeletonFlags & MODEL_SKELETON_FLAG_IMPOSTOR)) {
        uint64_t elements = uint64_t(geom->m_streakSystemCount) + geom->m_lightningSystemCount + geom->m_clothCount +
                            geom->m_cloudCount + geom->m_geoCount;
        uint64_t triangles = 0;
        for (uint32_t i = 0; i < geom->m_geoCount; ++i)
            triangles += reinterpret_cast<const MdlGeoHdr*>(geom->m_geoHdrs[i])->indexCount[2];
        float height = std::fabs(skel->m_cylinders[0][1] - skel->m_cylinders[0][2]);
        // One geoset of 240 indices and nothing else loses the impostor (240 < 300 and 1 < 2); a
        // second geoset would keep it. A height below 2 loses it in either case.
        if ((triangles < IMPOSTOR_MIN_TRIANGLE_MEASURE && elements < IMPOSTOR_MIN_ELEMENTS) ||
            height < IMPOSTOR_MIN_HEIGHT)
            skel->m_skeletonFlags &= ~MODEL_SKELETON_FLAG_IMPOSTOR;
    }
    if (riff)
        HandleClose(riff);
    if (file && data)
        FileUnlockData(file, data);
    if (fileSlot)
        *fileSlot = file;
    else if (file)
        HandleClose(file);
}

// Like OpenForLoad but with the caller's open flags. A write request never starts an expansion: it
// returns whatever the bloated stream gives, null included.
HFile MdlOpenBloated(const wchar_t* fileName, uint32_t flags) {
    uint32_t id = ExtractArchiveFileId(fileName, nullptr);
    if (!id)
        return FileOpen(fileName, flags, nullptr);
    HFile file = FileOpenArchiveId(nullptr, id, MDL_STREAM_BLOATED, flags, nullptr);
    if (file || (flags & FILE_OPEN_WRITE))
        return file;
    HFile source = FileOpenArchiveId(nullptr, id, MDL_STREAM_DOWNLOADED, flags, nullptr);
    if (!source)
        return nullptr;
    uint32_t bytes = 0;
    const void* data = FileLockData(source, &bytes);
    if (bytes)
        MdlDecompFile(id, bytes, data, nullptr);
    FileUnlockData(source, data);
    HandleClose(source);
    return FileOpenArchiveId(nullptr, id, MDL_STREAM_BLOATED, flags, nullptr);
}

// Asks whether the cache has a record, which MdlLoad adds before reading; a geometry left empty by
// a failed read also gives true.
bool MdlIsGeometryLoaded(const wchar_t* fileName) {
    return MdlRecordFind(MDL_RECORD_GEOMETRY, fileName) != nullptr;
}

// Copies `count` variable-sized records into one block, a pointer table followed by the data, so a
// single free releases both. `size` may read only the first `headerBytes` of a record. Records are
// packed without padding, so a pointer in the table need not be aligned.
uint8_t** IMdlLoadRecords(MdlReader* in, uint32_t count, uint32_t headerBytes, MdlRecordSizeProc size,
                          void* context) {
    if (!count)
        return nullptr;
    const uint8_t* start = in->at;
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* header = in->Take(headerBytes);
        if (!header)
            return nullptr;
        uint64_t bytes = size(header, context);
        // A size below the header would wrap the subtraction to a huge number, so it is refused
        // first.
        if (!bytes || bytes < headerBytes || !in->Take(bytes - headerBytes))
            return nullptr;
    }
    uint64_t dataBytes = uint64_t(in->at - start);
    uint8_t** table = static_cast<uint8_t**>(
        MemAlloc(size_t(count * sizeof(uint8_t*) + dataBytes), 0, __FILE__, __LINE__));
    uint8_t* data = reinterpret_cast<uint8_t*>(table + count);
    std::memcpy(data, start, size_t(dataBytes));
    MdlReader walk{data, data + dataBytes};
    for (uint32_t i = 0; i < count; ++i) {
        table[i] = const_cast<uint8_t*>(walk.at);
        // The copy holds the same headers as the checked source, so the sizes repeat and this walk
        // ends exactly at the end of the data.
        walk.Take(size(walk.at, context));
    }
    return table;
}
