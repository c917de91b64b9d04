// Implements the file-level expansion of mdldecomp.h: the chunks of a downloaded model file, its
// skeleton with the combination of its animation files, and the bloated streams.
#include "engine/model/mdldecomp.h"

#include <algorithm>
#include <cstring>

#include "base/os/win32/ospath.h"
#include "base/rtl/assertion.h"
#include "base/rtl/file.h"
#include "base/rtl/lock.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "base/rtl/str.h"
#include "engine/model/mdldecompint.h"
#include "engine/model/mdldecompskel.h"
#include "engine/model/mdlrecord.h"

// Answers false so that a reader can log and fail in one statement, `return MdlExpandFail(...)`.
bool MdlExpandFail(const char* what) {
    LogMsg(2, "Model expansion: %s", what);
    return false;
}

namespace {

// Skeleton section flags (header offset 8).
const uint32_t SKEL_ACTION_POINTS = 0x8;
const uint32_t SKEL_GEO_ANIMS = 0x10;
const uint32_t SKEL_TEX_ANIMS = 0x20;
const uint32_t SKEL_COLOR_TRACKS = 0x40;
const uint32_t SKEL_VIS_TRACKS = 0x80;
const uint32_t SKEL_EVENTS = 0x100;
const uint32_t SKEL_SOUNDS = 0x200;
const uint32_t SKEL_CLOUD_SCALE_TRACKS = 0x400;
const uint32_t SKEL_SCALAR_TRACKS = 0x800;
const uint32_t SKEL_VECTOR_TRACKS = 0x1000;
const uint32_t SKEL_BYTE_TRACKS = 0x2000;
const uint32_t SKEL_NODE_REFS = 0x4000;
const uint32_t SKEL_SPAWNS = 0x8000;

// A downloaded sequence is 22 bytes; the expanded record puts one byte in front, the index of the
// skeleton that the sequence comes from.
const uint32_t SEQ_BYTES_DL = 22;
const uint32_t SEQ_BYTES = 23;
const uint32_t MAX_SEQUENCES = 65535;
// The first and end event of a sequence are stored as single bytes, so a combined event index
// cannot go beyond this.
const uint32_t MAX_EVENT_INDEX = 255;

// One skeleton of a combination.
struct Entry {
    wchar_t name[MAX_PATH];  // archive id name or path relative to the top model
    HFile file = nullptr;
    HRiff riff = nullptr;
    const void* data = nullptr;
    bool chunkLocked = false;  // chunk 4001 of riff
    // Position in Combination::entries, written as the first byte of each combined sequence. The
    // model itself is 0.
    uint32_t skelIndex = 0;
    // Points into the locked chunk and is set only once the whole skeleton has been walked. It
    // stays null for the model's own entry.
    const uint8_t* header = nullptr;
    const uint8_t* seqs = nullptr;  // 23-byte sequences
    uint32_t seqCount = 0;
    // Four bytes for each event here and one byte for each in `eventValues`; both arrays share the
    // same index.
    const uint8_t* eventTimes = nullptr;
    const uint8_t* eventValues = nullptr;
    uint32_t eventCount = 0;
};

// A sequence while it is being combined. `key` is a copy that gets overwritten to mark a dropped
// record, while `seq` points into the data of its entry, so the entries must stay open until the
// records have been copied.
struct SeqInfo {
    uint32_t entry;
    uint32_t key;
    const uint8_t* seq;
};

// Releases in the reverse order of opening, because the riff reads in place from the locked file
// data. Each step is tested, so an entry that was opened only part of the way can be passed too,
// and the cleared members make a second call do nothing.
void CloseEntry(Entry* entry) {
    if (entry->chunkLocked)
        RiffChunkUnlock(entry->riff, MDL_CHUNK_SKELETON);
    if (entry->riff)
        HandleClose(entry->riff);
    entry->chunkLocked = false;
    if (entry->data)
        FileUnlockData(entry->file, entry->data);
    if (entry->file)
        HandleClose(entry->file);
    entry->riff = nullptr;
    entry->data = nullptr;
    entry->file = nullptr;
}

// --- Walking a bloated skeleton of an animation file ---

bool SkipTracks(MdlReader* in, uint32_t count, uint32_t header, uint32_t kWordOffset, uint64_t perKey) {
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* record = in->Take(header);
        // `perKey` is 64 bits wide, so a large key count from the file cannot wrap the product
        // into a small size that would pass.
        if (!record || !in->Take(perKey * MdlGet<uint32_t>(record + kWordOffset)))
            return false;
    }
    return true;
}

// Steps over the sections in exactly the order in which ExpandSkeleton writes its `parts`; a
// change to one needs the same change in the other. The pointers left in `entry` lead into the
// chunk and hold only while it stays locked.
bool PartialSkeletonWalk(const uint8_t* chunk, const uint8_t* end, Entry* entry) {
    MdlReader in{chunk, end};
    // The expanded header is 88 bytes: the 44 downloaded ones and 44 more with the counts of the
    // optional sections.
    const uint8_t* h = in.Take(88);
    if (!h || MdlGet<uint32_t>(h) != MDL_FORMAT_VERSION)
        return false;
    uint32_t geoAnims = MdlGet<uint32_t>(h + 44);
    if (!in.Take(16ull * MdlGet<uint32_t>(h + 20)) || !in.Take(24ull * MdlGet<uint32_t>(h + 52)) ||
        !in.Take(16ull * geoAnims))
        return false;
    for (uint32_t i = 0; i < geoAnims; ++i) {
        // Each animation has three 16-bit key counts ahead of its keys, which take 16, 20 and 16
        // bytes. Counts of 2, 1 and 0 mean 32 + 20 + 0 = 52 bytes to step over.
        const uint8_t* counts = in.Take(6);
        if (!counts || !in.Take(16ull * MdlGet<uint16_t>(counts) + 20ull * MdlGet<uint16_t>(counts + 2) +
                                16ull * MdlGet<uint16_t>(counts + 4)))
            return false;
    }
    uint32_t visTracks = MdlGet<uint32_t>(h + 56);
    for (uint32_t i = 0; i < visTracks; ++i) {
        const uint8_t* record = in.Take(12);
        if (!record)
            return false;
        if (MdlGet<uint32_t>(record + 4) > 65535) {
            LogMsg(2, "PartialSkeleton decomp error");
            return false;
        }
        if (!in.Take(4ull * MdlGet<uint32_t>(record + 4)))
            return false;
    }
    uint32_t events = MdlGet<uint16_t>(h + 60);
    entry->eventCount = events;
    entry->eventTimes = in.Take(4ull * events);
    entry->eventValues = in.Take(events);
    uint32_t seqs = MdlGet<uint32_t>(h + 24);
    entry->seqCount = seqs;
    entry->seqs = in.Take(uint64_t(SEQ_BYTES) * seqs);
    // A missing array is an error only when its count is not 0.
    if ((events && (!entry->eventTimes || !entry->eventValues)) || (seqs && !entry->seqs))
        return false;
    if (!SkipTracks(&in, MdlGet<uint16_t>(h + 82), 16, 12, 4))
        return false;
    // An expanded sound effect takes 22 bytes: 4 for its sequence index, then 18 for the rest, as
    // MatchSounds writes them. The 12-byte sound records follow.
    if (!in.Take(22ull * MdlGet<uint32_t>(h + 64) + 12ull * MdlGet<uint32_t>(h + 68)))
        return false;
    uint32_t texAnims = MdlGet<uint32_t>(h + 72);
    if (!in.Take(20ull * texAnims))
        return false;
    for (uint32_t i = 0; i < texAnims; ++i) {
        const uint8_t* counts = in.Take(4);
        if (!counts || !in.Take(16ull * (uint64_t(MdlGet<uint16_t>(counts)) + MdlGet<uint16_t>(counts + 2))))
            return false;
    }
    // The order is colour, cloud scale, scalar, byte and vector tracks. The first count is a
    // 16-bit field, the other four are single bytes at 84 to 87.
    if (!SkipTracks(&in, MdlGet<uint16_t>(h + 80), 8, 4, 8) || !SkipTracks(&in, h[84], 8, 4, 8) ||
        !SkipTracks(&in, h[85], 8, 4, 8) || !SkipTracks(&in, h[86], 8, 4, 5) || !SkipTracks(&in, h[87], 8, 4, 20))
        return false;
    if (!in.Take(12ull * MdlGet<uint16_t>(h + 62)))
        return false;
    // The walk must end exactly at the end of the chunk; bytes left over mean that some count did
    // not describe its data.
    if (in.at != in.end)
        return false;
    // The sequence records must name events inside the file's own events.
    for (uint32_t i = 0; i < seqs; ++i) {
        const uint8_t* seq = entry->seqs + size_t(SEQ_BYTES) * i;
        // Events are a half-open range, first at 13 and end at 14. This check lets
        // CombineSequences subtract the two and copy the events without testing again.
        if (seq[13] > seq[14] || seq[14] > events)
            return false;
    }
    entry->header = h;
    return true;
}

// --- The combination of animation files ---

struct Combination {
    const wchar_t* topName;
    // This signature, the next one and the animation count come from the model. CombineOne turns
    // away a file that differs in one of them.
    uint32_t modelSignature;
    uint32_t visSignature;
    uint32_t geoAnimCount;
    // Entry 0 is the model itself, and the files follow in the order they were accepted. The
    // objects are held by pointer and deleted at the end of ExpandSkeleton.
    TArray<Entry*> entries;
    TArray<wchar_t> pathList;  // names, each ending in 0
    // Leaves out the model, so `entries` holds one more than this.
    uint32_t fileCount = 0;
};

// An id name of an archive file, or 0.
uint32_t IdOf(const wchar_t* name) {
    return ExtractArchiveFileId(name, nullptr);
}

bool AlreadyCombined(const Combination& combo, const wchar_t* name) {
    for (const Entry* entry : combo.entries) {
        // Names compare reliably because both sides are id names from FileMakeIdName. A file that
        // failed to combine is not in the list and is tried again if another list names it.
        if (!StrCmpI(entry->name, name))
            return true;
    }
    return false;
}

// Opens file, data and riff in that order. On failure it leaves open whatever it got, so the
// caller must run CloseEntry whatever the answer. The riff works in place, so the data has to stay
// locked as long as the riff is used.
bool OpenStream(uint32_t id, uint8_t stream, Entry* entry) {
    entry->file = FileOpenArchiveId(nullptr, id, stream, FILE_OPEN_READ, nullptr);
    if (!entry->file) {
        LogMsg(2, "MdlBloat: unable to find anim file 0x%x", id);
        return false;
    }
    uint32_t bytes = 0;
    entry->data = FileLockData(entry->file, &bytes);
    // The size decides, not the pointer, so an empty stream fails here as well.
    if (!bytes) {
        LogMsg(2, "MdlBloat: unable to lock file %x", id);
        return false;
    }
    entry->riff = RiffOpen(RIFF_OPEN_IN_PLACE, bytes, entry->data);
    if (!entry->riff) {
        LogMsg(2, "failed to create riff");
        return false;
    }
    return true;
}

// Declared ahead because CombineOne and BloatCheck call each other to follow the animation files
// of animation files.
void BloatCheck(Combination* combo, HRiff riff, uint32_t depth);

// Adds the animation file `id` to the combination when its bloated skeleton matches the model.
void CombineOne(Combination* combo, uint32_t id, uint32_t depth) {
    // Belongs to this function until it is added to `combo->entries`; each failure below closes
    // and deletes it.
    Entry* entry = MemNewObject<Entry>(__FILE__, __LINE__);
    FileMakeIdName(id, entry->name);
    bool ok = OpenStream(id, MDL_STREAM_BLOATED, entry);
    uint32_t chunkBytes = 0;
    const uint8_t* chunk =
        ok ? static_cast<const uint8_t*>(RiffChunkLock(entry->riff, MDL_CHUNK_SKELETON, &chunkBytes)) : nullptr;
    // Recorded apart from the riff, so that CloseEntry unlocks the chunk only when the lock
    // succeeded.
    entry->chunkLocked = chunk != nullptr;
    if (ok && (!chunk || !PartialSkeletonWalk(chunk, chunk + chunkBytes, entry))) {
        LogMsg(2, "MdlBloat: Parse error");
        ok = false;
    }
    // The tests run as a chain on `ok`: the header may be read only after the walk has succeeded,
    // and just the first mismatch is logged.
    if (ok && MdlGet<uint32_t>(entry->header + 12) != combo->modelSignature) {
        LogMsg(2, "MdlBloat: Model signatures differ");
        ok = false;
    }
    if (ok && MdlGet<uint32_t>(entry->header + 44) != combo->geoAnimCount) {
        LogMsg(2, "MdlBloat: Animation counts differ");
        ok = false;
    }
    if (ok && MdlGet<uint32_t>(entry->header + 16) != combo->visSignature) {
        LogMsg(2, "MdlBloat: Vis signatures differ");
        ok = false;
    }
    // A file that does not fit is left out and the expansion goes on without it. The return also
    // means that the animation files it names are not looked at.
    if (!ok) {
        wchar_t* display = FileMakeDisplayName(entry->name);
        LogMsgUnicode(2, L"failed to combine skeleton %s", display);
        MemFree(display);
        CloseEntry(entry);
        MemDeleteObject(entry);
        return;
    }
    // Taken before the entry is added, so the first file gets 1, after the model's 0.
    entry->skelIndex = combo->entries.Count();
    ++combo->fileCount;
    // The length includes the closing 0, which separates the names in the list.
    combo->pathList.AddRange(entry->name, uint32_t(StrLen(entry->name) + 1));
    combo->entries.Add(entry);

    // Its own animation files follow it, depth first, from its downloaded stage.
    Entry source;
    // The entry is already in the list at this point, so files that name each other are recognised
    // and the recursion ends. The names come from the downloaded stream, which needs a second
    // Entry of its own.
    if (OpenStream(id, MDL_STREAM_DOWNLOADED, &source))
        BloatCheck(combo, source.riff, depth + 1);
    // Runs after a failed open too, since OpenStream may have left the file or its data open.
    CloseEntry(&source);
}

// Reads a name list of two words, version 1 and a count, followed by strings ending in 0. A chunk
// that is absent, too short, of another version or with count 0 adds nothing and is no error.
void BloatCheck(Combination* combo, HRiff riff, uint32_t depth) {
    uint32_t bytes = 0;
    const uint8_t* chunk = static_cast<const uint8_t*>(RiffChunkLock(riff, MDL_CHUNK_ANIMS_DL, &bytes));
    if (!chunk)
        return;
    if (bytes >= 8 && MdlGet<uint32_t>(chunk) == 1 && MdlGet<uint32_t>(chunk + 4)) {
        uint32_t count = MdlGet<uint32_t>(chunk + 4);
        const wchar_t* cursor = reinterpret_cast<const wchar_t*>(chunk + 8);
        // An odd last byte is cut off so that `end` falls on a whole character: 7 bytes of names
        // are read as 6, three characters.
        const wchar_t* end = reinterpret_cast<const wchar_t*>(chunk + 8 + ((bytes - 8) & ~1u));
        for (uint32_t i = 0; i < count; ++i) {
            // The strings may run out before `count` does; the loop then ends with the names found
            // so far.
            const wchar_t* name = StrMultiNext(&cursor, end);
            if (!name)
                break;
            // The expanded model is an archive file: its animation files are archive files too.
            // A path here could only be joined to a folder the model does not have.
            uint32_t id = IdOf(name);
            if (!id) {
                LogMsgUnicode(2, L"MdlBloat: animation file '%s' is not an archive file; skipped", name);
                continue;
            }
            // A file already combined (the model itself, or files naming each other) adds nothing.
            wchar_t idName[FILE_ID_NAME_CHARS];
            FileMakeIdName(id, idName);
            if (AlreadyCombined(*combo, idName))
                continue;
            // `fileCount` is shared by all levels of the recursion, so the limit holds for the
            // whole tree of files and not for each list.
            if (combo->fileCount >= MDL_MAX_COMBINED_FILES) {
                LogMsg(2, "MdlBloat: more than %u animation files; the rest are skipped", MDL_MAX_COMBINED_FILES);
                break;
            }
            CombineOne(combo, id, depth);
        }
    }
    RiffChunkUnlock(riff, MDL_CHUNK_ANIMS_DL);
}

// --- Skeleton expansion ---

struct SkelOut {
    // The sections are gathered one by one because the download stores them in another order than
    // the expanded skeleton. ExpandSkeleton joins them at the end.
    TArray<uint8_t> header;
    TArray<uint8_t> cylinders;
    TArray<uint8_t> actionPoints;
    TArray<uint8_t> visTracks;
    TArray<uint8_t> eventTimes;
    TArray<uint8_t> eventValues;
    TArray<uint8_t> seqs;  // 23-byte sequences of the model itself
    TArray<uint8_t> nodeRefs;
    TArray<uint8_t> colorTracks;
    TArray<uint8_t> cloudScaleTracks;
    TArray<uint8_t> scalarTracks;
    TArray<uint8_t> byteTracks;
    TArray<uint8_t> vectorTracks;
    // Filled by the IMdlDecomp helpers for animations, sounds and spawns, together with the counts
    // that go into the header.
    MdlSkelSections sections;
};

// Copies `count` records of `header` bytes whose word at `kOffset` counts values of `perKey` bytes.
bool CopyTracks(MdlReader* in, uint32_t count, uint32_t header, uint32_t kOffset, uint64_t perKey,
                TArray<uint8_t>* out) {
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* record = in->Take(header);
        if (!record)
            return false;
        // The key count stays inside the copied record, so the data can be walked again later.
        // With perKey 8 and a count of 3, the 8-byte record is followed by 24 bytes.
        uint64_t bytes = perKey * MdlGet<uint32_t>(record + kOffset);
        const uint8_t* body = in->Take(bytes);
        if (!body)
            return false;
        MdlAppend(out, record, header);
        MdlAppend(out, body, bytes);
    }
    return true;
}

// A counted section {u32 n} of value tracks, n at most `limit` (the width of its header field).
bool TrackSection(MdlReader* in, uint32_t limit, uint64_t perKey, uint32_t* count, TArray<uint8_t>* out) {
    // A count above `limit` fails instead of being cut down to its header field, where 256 would
    // turn into 0 in a single byte.
    return in->Read(count) && *count <= limit && CopyTracks(in, *count, 8, 4, perKey, out);
}

// Reads the sections in the order of the download, which is neither the order of the flag bits nor
// that of the expanded file: events stand before the sequences, and visibility tracks come near
// the end. Moving a block here would make each later one read the wrong bytes.
bool ReadSkeleton(const uint8_t* chunk, const uint8_t* end, SkelOut* out) {
    MdlReader in{chunk, end};
    const uint8_t* h = in.Take(44);
    if (!h)
        return MdlExpandFail("skeleton header cut short");
    MdlAppend(&out->header, h, 44);
    // The second half of the header starts as zeros, so a section whose flag is not set keeps a
    // count of 0. The sections below fill in offsets 44 to 87.
    for (int i = 0; i < 44; ++i)
        out->header.Add(0);
    auto hdr = [&](uint32_t offset) { return out->header.Ptr() + offset; };
    uint32_t sections = MdlGet<uint32_t>(h + 8);
    uint32_t n;

    uint32_t cylinders = MdlGet<uint32_t>(h + 20);
    const uint8_t* cylinderData = in.Take(16ull * cylinders);
    if (!cylinderData)
        return MdlExpandFail("bounding cylinders");
    MdlAppend(&out->cylinders, cylinderData, 16ull * cylinders);
    if (sections & SKEL_ACTION_POINTS) {
        // The size is compared before Take is called, because its result goes straight into the
        // copy.
        if (!in.Read(&n) || !(in.Left() >= 24ull * n))
            return MdlExpandFail("action points");
        MdlAppend(&out->actionPoints, in.Take(24ull * n), 24ull * n);
        MdlPut<uint32_t>(hdr(52), n);
    }
    if (sections & SKEL_GEO_ANIMS) {
        if (!IMdlDecompGeoAnims(&in, &out->sections))
            return MdlExpandFail("geo-anims");
        MdlPut<uint32_t>(hdr(44), out->sections.geoAnimCount);
        MdlPut<uint32_t>(hdr(48), out->sections.geoAnimFlags);
    }
    // Stays 0 without the event section; a sequence that names any event is then refused below.
    uint32_t events = 0;
    if (sections & SKEL_EVENTS) {
        // The header has 16 bits for the count. Five bytes for each event are four of time and one
        // of value, stored as two separate arrays.
        if (!in.Read(&events) || events > 0xFFFF || in.Left() < 5ull * events)
            return MdlExpandFail("events");
        MdlAppend(&out->eventTimes, in.Take(4ull * events), 4ull * events);
        MdlAppend(&out->eventValues, in.Take(events), events);
        MdlPut<uint16_t>(hdr(60), uint16_t(events));
    }
    // The sequences have no flag: their count is in the base header and they are read even when it
    // is 0.
    uint32_t seqCount = MdlGet<uint32_t>(h + 24);
    const uint8_t* seqData = in.Take(uint64_t(SEQ_BYTES_DL) * seqCount);
    if (!seqData)
        return MdlExpandFail("sequences");
    for (uint32_t i = 0; i < seqCount; ++i) {
        const uint8_t* seq = seqData + size_t(SEQ_BYTES_DL) * i;
        uint32_t key = MdlGet<uint32_t>(seq);
        // Keys are never 0; the sequence search and the sound matching need them ascending.
        if (!key)
            return MdlExpandFail("sequence key 0");
        // Equal neighbours pass, since variants of a sequence share one key: 5, 7, 7, 9 is
        // accepted and 5, 9, 7 is not.
        if (i && key < MdlGet<uint32_t>(seq - SEQ_BYTES_DL))
            return MdlExpandFail("sequences not in ascending order of key");
        // The end event may equal the event count because it is one past the last. First 2 and end
        // 5 need at least 5 events.
        if (seq[12] > seq[13] || seq[13] > events)
            return MdlExpandFail("sequence events outside the events");
        // Skeleton index 0, the model itself. CombineSequences takes only records with 0 here, so
        // those a file has drawn from others are not taken twice.
        out->seqs.Add(0);
        MdlAppend(&out->seqs, seq, 12);      // key, start, end
        MdlAppend(&out->seqs, seq + 12, 2);  // first and end event
        // The last two words change places: the loop offset lands at 15 and the value at 19 of the
        // new record.
        MdlAppend(&out->seqs, seq + 18, 4);  // loop offset
        MdlAppend(&out->seqs, seq + 14, 4);  // value
    }
    if (sections & SKEL_NODE_REFS) {
        // Unlike the track sections, a node reference section that is flagged must hold at least
        // one record.
        if (!in.Read(&n) || !n || n > 0xFFFF || !CopyTracks(&in, n, 16, 12, 4, &out->nodeRefs))
            return MdlExpandFail("node references");
        MdlPut<uint16_t>(hdr(82), uint16_t(n));
    }
    if (sections & SKEL_SOUNDS) {
        if (!IMdlDecompSoundTable(&in, &out->sections))
            return MdlExpandFail("sound effects");
    }
    if (sections & SKEL_COLOR_TRACKS) {
        // 0xFFFF because this count has a 16-bit field at 80; the other sections read by
        // TrackSection have one byte each and pass 0xFF.
        if (!TrackSection(&in, 0xFFFF, 8, &n, &out->colorTracks))
            return MdlExpandFail("colour tracks");
        MdlPut<uint16_t>(hdr(80), uint16_t(n));
    }
    if (sections & SKEL_TEX_ANIMS) {
        if (!IMdlDecompTexAnims(&in, &out->sections))
            return MdlExpandFail("texture animations");
        MdlPut<uint32_t>(hdr(72), out->sections.texAnimCount);
        MdlPut<uint32_t>(hdr(76), out->sections.texAnimWord);
    }
    if (sections & SKEL_SCALAR_TRACKS) {
        if (!TrackSection(&in, 0xFF, 8, &n, &out->scalarTracks))
            return MdlExpandFail("scalar tracks");
        *hdr(85) = uint8_t(n);
    }
    if (sections & SKEL_BYTE_TRACKS) {
        if (!TrackSection(&in, 0xFF, 5, &n, &out->byteTracks))
            return MdlExpandFail("byte tracks");
        *hdr(86) = uint8_t(n);
    }
    if (sections & SKEL_VECTOR_TRACKS) {
        if (!TrackSection(&in, 0xFF, 20, &n, &out->vectorTracks))
            return MdlExpandFail("vector tracks");
        *hdr(87) = uint8_t(n);
    }
    if (sections & SKEL_SPAWNS) {
        if (!IMdlDecompSpawnEvents(&in, &out->sections))
            return MdlExpandFail("spawn events");
        MdlPut<uint16_t>(hdr(62), uint16_t(out->sections.spawnCount));
    }
    if (sections & SKEL_VIS_TRACKS) {
        if (!in.Read(&n) || !CopyTracks(&in, n, 12, 4, 4, &out->visTracks))
            return MdlExpandFail("visibility tracks");
        MdlPut<uint32_t>(hdr(56), n);
    }
    if (sections & SKEL_CLOUD_SCALE_TRACKS) {
        if (!TrackSection(&in, 0xFF, 8, &n, &out->cloudScaleTracks))
            return MdlExpandFail("cloud scale tracks");
        *hdr(84) = uint8_t(n);
    }
    // A wrong flag or count that slipped through above shows up here as bytes not used up.
    if (in.at != in.end)
        return MdlExpandFail("bytes left after the skeleton");
    return true;
}

// Combines the sequences and events of every entry into `seqs` (23-byte records), `times` and
// `values`; false when no sequence is left.
bool CombineSequences(const Combination& combo, TArray<uint8_t>* seqs, TArray<uint8_t>* times,
                      TArray<uint8_t>* values) {
    // Holds pointers to the records and not copies, so sorting and dropping leave the data of the
    // files as it was.
    TArray<SeqInfo> infos;
    for (uint32_t e = 0; e < combo.entries.Count(); ++e) {
        const Entry* entry = combo.entries[e];
        for (uint32_t i = 0; i < entry->seqCount; ++i) {
            const uint8_t* seq = entry->seqs + size_t(SEQ_BYTES) * i;
            if (seq[0] != 0)
                continue;  // combined by that file itself; its own entry brings it
            uint32_t key = MdlGet<uint32_t>(seq + 1);
            if (!key)
                continue;
            infos.Add(SeqInfo{e, key, seq});
        }
    }
    if (!infos.Count())
        return MdlExpandFail("no sequences to combine");
    // Sorting by key and then by entry puts the lowest entry first within a key. The stable sort
    // keeps the variants of one entry in their file order, which MatchSounds relies on to count to
    // a variant.
    std::stable_sort(infos.begin(), infos.end(), [](const SeqInfo& a, const SeqInfo& b) {
        return a.key != b.key ? a.key < b.key : a.entry < b.entry;
    });
    // With key 7 in entries 0, 0, 1 and 2, both records of entry 0 stay and the other two are
    // dropped. The test against 0xFFFFFFFF keeps two dropped neighbours from being taken for
    // another clash of keys.
    for (uint32_t i = 1; i < infos.Count(); ++i) {
        if (infos[i].key == infos[i - 1].key && infos[i].entry != infos[i - 1].entry &&
            infos[i - 1].key != 0xFFFFFFFF) {
            // Variants of the lowest entry survive; the key of a dropped record marks it.
            uint32_t key = infos[i].key;
            uint32_t keep = infos[i - 1].entry;
            for (uint32_t j = i; j < infos.Count() && infos[j].key == key; ++j) {
                if (infos[j].entry != keep)
                    infos[j].key = 0xFFFFFFFF;
            }
        }
    }
    uint32_t total = infos.Count();
    // Counts the dropped records as well, so fewer sequences may be written than the limit. What
    // is cut off is the end of the sorted list.
    if (total > MAX_SEQUENCES) {
        LogMsg(2, "skeleton exceeds maximum sequences after combination");
        total = MAX_SEQUENCES;
    }
    uint32_t running = 0;
    bool wrapped = false;
    for (uint32_t i = 0; i < total; ++i) {
        // Passes over the dropped records, and also a sequence whose own key is 0xFFFFFFFF.
        if (infos[i].key == 0xFFFFFFFF)
            continue;
        const Entry* entry = combo.entries[infos[i].entry];
        const uint8_t* seq = infos[i].seq;
        uint32_t first = seq[13];
        uint32_t count = seq[14] - first;
        uint8_t record[SEQ_BYTES];
        std::memcpy(record, seq, SEQ_BYTES);
        record[0] = uint8_t(entry->skelIndex);
        // Event indices are bytes: a sequence whose events would pass index 255 gets none.
        if (running + count > MAX_EVENT_INDEX) {
            if (!wrapped)
                LogMsg(2, "MdlBloat: more than %u combined events; later sequences have none", MAX_EVENT_INDEX);
            wrapped = true;
            // `running` does not move on, so a later sequence with few events can still fit: at
            // 250, one with 10 events loses them, while the next with 3 gets 250 to 253.
            count = 0;
        }
        // The range is moved to where the events land in the joined arrays. With `running` at 10,
        // a range of 3 to 5 becomes 10 to 12. A sequence without events gets 0 and 0.
        record[13] = uint8_t(count ? running : 0);
        record[14] = uint8_t(count ? running + count : 0);
        MdlAppend(seqs, record, SEQ_BYTES);
        MdlAppend(times, entry->eventTimes + 4 * size_t(first), 4ull * count);
        MdlAppend(values, entry->eventValues + first, count);
        running += count;
    }
    // Each event must have added four bytes of time and one of value, or the two arrays would no
    // longer share an index.
    ASSERT_MSG(times->Count() == 4 * values->Count(), "count == newTimes.Count()");
    return true;
}

// A sound effect tied to its place in the final sequence list. `effect` points into the sections,
// which must outlive the sorting and writing.
struct SoundWork {
    uint32_t seq;
    uint32_t time;
    const uint8_t* effect;  // 21-byte effect
};

// Matches the 21-byte effects against the sequences (ascending by key) and appends the bloated
// sound block; answers the number of effects kept.
uint32_t MatchSounds(const wchar_t* modelName, const MdlSkelSections& sections, const uint8_t* seqs, uint32_t seqCount,
                     TArray<uint8_t>* out) {
    TArray<SoundWork> work;
    for (uint32_t i = 0; i < sections.soundEffectCount; ++i) {
        const uint8_t* effect = sections.soundEffects.Ptr() + 21 * size_t(i);
        uint32_t key = MdlGet<uint32_t>(effect + 4);
        uint32_t variant = MdlGet<uint16_t>(effect + 8);
        // Binary search for the first sequence whose key is not below `key`; the + 1 steps over
        // the skeleton index byte. It holds only because both sources of `seqs` are ascending by
        // key.
        uint32_t low = 0, high = seqCount;
        while (low < high) {
            uint32_t mid = low + (high - low) / 2;
            if (MdlGet<uint32_t>(seqs + size_t(SEQ_BYTES) * mid + 1) < key)
                low = mid + 1;
            else
                high = mid;
        }
        // With keys 5, 7, 7, 9, key 7 and variant 1 lead to position 2. Variant 2 leads to
        // position 3, whose key is 9, so the key is compared again. The sum is 64 bits wide and
        // cannot wrap.
        uint64_t position = uint64_t(low) + variant;
        if (position < seqCount && MdlGet<uint32_t>(seqs + size_t(SEQ_BYTES) * position + 1) == key) {
            work.Add(SoundWork{uint32_t(position), MdlGet<uint32_t>(effect), effect});
        } else if (key == MDL_SOUND_NO_SEQUENCE_KEY) {
            // An effect with this key is kept without a sequence and its time is set to 0. The
            // lookup comes first, so a real sequence with the same key would win.
            work.Add(SoundWork{MDL_SOUND_NO_SEQUENCE, 0, effect});
        } else {
            wchar_t* display = FileMakeDisplayName(modelName);
            LogMsgUnicode(2, L"Model (%s): Sound effect missing sequence %u:%u", display, key, variant);
            MemFree(display);
        }
    }
    // Times compare as signed, so a negative one comes before 0. Effects with equal sequence and
    // time keep their order in the file.
    std::stable_sort(work.begin(), work.end(), [](const SoundWork& a, const SoundWork& b) {
        return a.seq != b.seq ? a.seq < b.seq : int32_t(a.time) < int32_t(b.time);
    });
    // Two runs over the same order: first the sequence indices of all effects, then their bodies.
    // A reader pairs them by position.
    for (const SoundWork& w : work)
        MdlAppendValue(out, w.seq);
    for (const SoundWork& w : work) {
        MdlAppendValue(out, w.time);
        // The single byte at 10 is widened to four, which makes the body 4 + 4 + 10 = 18 bytes.
        MdlAppendValue<uint32_t>(out, w.effect[10]);
        MdlAppend(out, w.effect + 11, 10);  // distance, x, y, z
    }
    MdlAppend(out, sections.soundRecords.Ptr(), sections.soundRecords.Bytes());
    // May be lower than the source count, so the caller has to write this number into the header.
    return work.Count();
}

// Expands 3001 into `out` (the bloated 4001), `cylinders` (for 4007), `anims` (for 4008).
bool ExpandSkeleton(const wchar_t* modelName, HRiff source, const uint8_t* chunk, const uint8_t* end,
                    TArray<uint8_t>* out, TArray<uint8_t>* cylinders, uint32_t* cylinderCount, TArray<uint8_t>* anims,
                    uint32_t* animCount) {
    *animCount = 0;
    *cylinderCount = 0;
    // A chunk with no more than a version word holds no skeleton; this is a success that leaves
    // `out` empty.
    if (end - chunk <= 4)
        return true;
    SkelOut s;
    if (!ReadSkeleton(chunk, end, &s))
        return false;
    *cylinderCount = s.cylinders.Count() / 16;
    cylinders->AddRange(s.cylinders.Ptr(), s.cylinders.Count());

    Combination combo;
    combo.topName = modelName;
    combo.modelSignature = MdlGet<uint32_t>(s.header.Ptr() + 12);
    combo.visSignature = MdlGet<uint32_t>(s.header.Ptr() + 16);
    combo.geoAnimCount = s.sections.geoAnimCount;
    // The model takes part as entry 0 and borrows its arrays from `s`, which must not grow from
    // here on. It has no file or riff of its own.
    Entry* self = MemNewObject<Entry>(__FILE__, __LINE__);
    StrCopy(self->name, modelName, MAX_PATH);
    self->seqs = s.seqs.Ptr();
    self->seqCount = s.seqs.Count() / SEQ_BYTES;
    self->eventTimes = s.eventTimes.Ptr();
    self->eventValues = s.eventValues.Ptr();
    self->eventCount = s.eventValues.Count();
    combo.entries.Add(self);
    // Without a source riff there is no list of animation files to read, and the skeleton is
    // expanded by itself.
    if (source)
        BloatCheck(&combo, source, 0);

    TArray<uint8_t> seqs, times, values;
    bool ok = true;
    // Only when a file was really combined do the merging rules apply; otherwise the model's
    // sequences and events are taken over unchanged.
    if (combo.fileCount) {
        ok = CombineSequences(combo, &seqs, &times, &values);
        // The counts from the download no longer match after merging. They are replaced here,
        // before the header is written as the first part.
        MdlPut<uint16_t>(s.header.Ptr() + 60, uint16_t(values.Count()));
        MdlPut<uint32_t>(s.header.Ptr() + 24, seqs.Count() / SEQ_BYTES);
        // The animation list is the file count followed by the names, each ending in 0.
        MdlAppendValue(anims, combo.fileCount);
        MdlAppend(anims, combo.pathList.Ptr(), combo.pathList.Bytes());
        *animCount = combo.fileCount;
    } else {
        seqs.Set(s.seqs.Ptr(), s.seqs.Count());
        times.Set(s.eventTimes.Ptr(), s.eventTimes.Count());
        values.Set(s.eventValues.Ptr(), s.eventValues.Count());
    }
    TArray<uint8_t> sounds;
    if (ok) {
        // Must come after the combination, because the effects store positions in the final list
        // and merging moves the sequences.
        uint32_t kept = MatchSounds(modelName, s.sections, seqs.Ptr(), seqs.Count() / SEQ_BYTES, &sounds);
        MdlPut<uint32_t>(s.header.Ptr() + 64, kept);
        MdlPut<uint32_t>(s.header.Ptr() + 68, s.sections.soundRecordCount);
    }
    // The entries could not be closed sooner: the merge copied straight out of their locked
    // chunks. This runs on failure as well, so that no file stays open.
    for (Entry* entry : combo.entries) {
        if (entry != self)
            CloseEntry(entry);
        MemDeleteObject(entry);
    }
    if (!ok)
        return false;

    // This order is the layout of the expanded skeleton, and PartialSkeletonWalk steps through it
    // in the same way. The combined arrays stand where the model's own ones would be.
    const TArray<uint8_t>* parts[] = {&s.header,
                                      &s.cylinders,
                                      &s.actionPoints,
                                      &s.sections.geoAnims,
                                      &s.sections.geoAnimKeys,
                                      &s.visTracks,
                                      &times,
                                      &values,
                                      &seqs,
                                      &s.nodeRefs,
                                      &sounds,
                                      &s.sections.texAnims,
                                      &s.sections.texAnimKeys,
                                      &s.colorTracks,
                                      &s.cloudScaleTracks,
                                      &s.scalarTracks,
                                      &s.byteTracks,
                                      &s.vectorTracks,
                                      &s.sections.spawns};
    uint64_t total = 0;
    for (const TArray<uint8_t>* part : parts)
        total += part->Count();
    // The sum is formed in 64 bits and tested before anything is appended, so a refused skeleton
    // leaves `out` empty.
    if (total > MDL_MAX_CHUNK_BYTES)
        return MdlExpandFail("skeleton too large");
    for (const TArray<uint8_t>* part : parts)
        MdlAppend(out, part->Ptr(), part->Count());
    return true;
}

// --- The chunks of one file ---

void LogFailure(const wchar_t* modelName, uint32_t id, const void* data, uint32_t bytes, uint32_t flags) {
    // Shared by all chunk kinds; `flags` is the class word for geometry and skeleton and 0 for the
    // rest.
    wchar_t* display = FileMakeDisplayName(modelName);
    LogMsgUnicode(2, L"Model Decomp failed on '%s' chunk %u size %u flags %x", display, id, bytes, flags);
    MemFree(display);
    LogMsg(2, "checksum %x", MdlChunkChecksum(data, bytes));
}

void WriteChunk(HRiff riff, uint32_t id, const void* data, uint64_t bytes) {
    // The append goes directly into the chunk's own buffer, which is open only between the two
    // calls.
    TArray<uint8_t>* buffer = RiffChunkWriteLock(riff, id);
    MdlAppend(buffer, data, bytes);
    RiffChunkWriteUnlock(riff, id);
}

}  // namespace

bool IMdlDecompSkeletonAlone(const uint8_t* chunk, const uint8_t* end, TArray<uint8_t>* out) {
    TArray<uint8_t> cylinders, anims;
    uint32_t cylinderCount, animCount;
    // An empty name and no source riff mean no animation files are followed. The cylinders and the
    // name list are thrown away; only the skeleton itself is answered.
    return ExpandSkeleton(L"", nullptr, chunk, end, out, &cylinders, &cylinderCount, &anims, &animCount);
}

// Turns each chunk of the download into its expanded form, in `bloated` or `collision`. A chunk
// that fails is logged, left out and sets the result to 0, but the others are still handled. A
// chunk that is not there is no failure.
uint32_t IMdlDecompChunks(const wchar_t* modelName, HRiff source, HRiff bloated, HRiff collision) {
    uint32_t result = 1;
    uint32_t bytes = 0;
    uint32_t geometryClass = 0;
    uint32_t skeletonClass = 0;

    // 3000 -> 4000.
    if (const uint8_t* chunk = static_cast<const uint8_t*>(RiffChunkLock(source, MDL_CHUNK_GEOMETRY_DL, &bytes))) {
        TArray<uint8_t> out;
        // Also answers the geometry class, which is needed below for the info chunk as well as for
        // the log.
        if (!IMdlDecompGeometry(chunk, chunk + bytes, &out, &geometryClass)) {
            LogFailure(modelName, MDL_CHUNK_GEOMETRY_DL, chunk, bytes, geometryClass);
            result = 0;
        } else {
            WriteChunk(bloated, MDL_CHUNK_GEOMETRY, out.Ptr(), out.Count());
        }
        RiffChunkUnlock(source, MDL_CHUNK_GEOMETRY_DL);
    }
    // Path lists and the data chunk: version 1, then copied.
    static const uint32_t s_lists[][3] = {{MDL_CHUNK_TEXTURES_DL, MDL_CHUNK_TEXTURES, 4},
                                          {MDL_CHUNK_SOUNDS_DL, MDL_CHUNK_SOUNDS, 4},
                                          {MDL_CHUNK_AMATS_DL, MDL_CHUNK_AMATS, 4},
                                          {MDL_CHUNK_SPAWNS_DL, MDL_CHUNK_SPAWNS, 4},
                                          {MDL_CHUNK_DATA_DL, MDL_CHUNK_DATA, 0}};
    for (const auto& list : s_lists) {
        const uint8_t* chunk = static_cast<const uint8_t*>(RiffChunkLock(source, list[0], &bytes));
        if (!chunk)
            continue;
        if (bytes < 4 || MdlGet<uint32_t>(chunk) != 1) {
            LogFailure(modelName, list[0], chunk, bytes, 0);
            result = 0;
        } else {
            // The third column is how much to leave out in front: the lists lose their version
            // word, so 20 bytes become 16, while the data chunk keeps its own.
            WriteChunk(bloated, list[1], chunk + list[2], bytes - list[2]);
        }
        RiffChunkUnlock(source, list[0]);
    }
    // 3001 -> 4001 (and 4008, 4007).
    TArray<uint8_t> cylinders;
    uint32_t cylinderCount = 0;
    if (const uint8_t* chunk = static_cast<const uint8_t*>(RiffChunkLock(source, MDL_CHUNK_SKELETON_DL, &bytes))) {
        // The word at 28 exists only from 32 bytes on; a shorter chunk leaves the class at 0. It
        // is read before the expansion, so the info chunk has it even when that fails.
        if (bytes >= 32)
            skeletonClass = MdlGet<uint32_t>(chunk + 28);
        TArray<uint8_t> out, anims;
        uint32_t animCount = 0;
        if (!ExpandSkeleton(modelName, source, chunk, chunk + bytes, &out, &cylinders, &cylinderCount, &anims,
                            &animCount)) {
            LogFailure(modelName, MDL_CHUNK_SKELETON_DL, chunk, bytes, skeletonClass);
            result = 0;
            // The expansion may have counted cylinders before it failed; 0 keeps them out of the
            // collision file.
            cylinderCount = 0;
        } else {
            // Written even when `out` is empty, as it is for a chunk without a skeleton.
            WriteChunk(bloated, MDL_CHUNK_SKELETON, out.Ptr(), out.Count());
            if (animCount)
                WriteChunk(bloated, MDL_CHUNK_ANIMS, anims.Ptr(), anims.Count());
        }
        RiffChunkUnlock(source, MDL_CHUNK_SKELETON_DL);
    }
    // Written for every model, with 0 for a class whose chunk is absent.
    uint32_t info[3] = {1, geometryClass, skeletonClass};
    WriteChunk(collision, MDL_CHUNK_INFO, info, sizeof(info));
    // 3002 -> 4004.
    if (const uint8_t* chunk = static_cast<const uint8_t*>(RiffChunkLock(source, MDL_CHUNK_RECORDS_DL, &bytes))) {
        // Held in 64 bits so that 16 * count cannot wrap and pass the size test.
        uint64_t count = bytes >= 8 ? MdlGet<uint32_t>(chunk + 4) : 0;
        if (bytes < 8 || MdlGet<uint32_t>(chunk) != 2 || 8 + 16 * count > bytes) {
            LogFailure(modelName, MDL_CHUNK_RECORDS_DL, chunk, bytes, 0);
            result = 0;
        } else {
            // Only the counted part is copied: 3 records give 8 + 48 = 56 bytes, and whatever
            // follows them is dropped.
            WriteChunk(collision, MDL_CHUNK_RECORDS, chunk, 8 + 16 * count);
        }
        RiffChunkUnlock(source, MDL_CHUNK_RECORDS_DL);
    }
    // The chunk is version 1, the count and 16 bytes for each cylinder. Without cylinders it is
    // not written at all.
    if (cylinderCount) {
        TArray<uint8_t> out;
        MdlAppendValue<uint32_t>(&out, 1);
        MdlAppendValue<uint32_t>(&out, cylinderCount);
        MdlAppend(&out, cylinders.Ptr(), cylinders.Count());
        WriteChunk(collision, MDL_CHUNK_CYLINDERS, out.Ptr(), out.Count());
    }
    // 3007 -> 4011.
    if (const uint8_t* chunk = static_cast<const uint8_t*>(RiffChunkLock(source, MDL_CHUNK_PLANES_DL, &bytes))) {
        // Up to 4 bytes there is no more than a version word, which is passed over without an
        // error.
        if (bytes > 4) {
            MdlReader in{chunk, chunk + bytes};
            uint32_t version = 0, count = 0;
            bool ok = in.Read(&version) && version == 1 && in.Read(&count) && count;
            for (uint32_t i = 0; ok && i < count; ++i) {
                uint32_t kind = 0, k = 0;
                // Each record is a kind, a count k and k blocks of 16 bytes, so k = 6 steps over
                // 96 bytes. The walk only checks the structure; the chunk is then copied as it is.
                ok = in.Read(&kind) && in.Read(&k) && in.Take(16ull * k);
            }
            if (!ok || in.at != in.end) {
                LogFailure(modelName, MDL_CHUNK_PLANES_DL, chunk, bytes, 0);
                result = 0;
            } else {
                WriteChunk(collision, MDL_CHUNK_PLANES, chunk, bytes);
            }
        }
        RiffChunkUnlock(source, MDL_CHUNK_PLANES_DL);
    }
    return result;
}

// --- Files ---

struct MdlDecompState {
    uint32_t type;
    // Reads in place from the caller's buffer, so that buffer must last as long as this riff or be
    // replaced by a later call.
    HRiff source;
    HFile bloatedFile;
    HRiff bloated;
    // Empty until the chunks have been expanded; MdlDecompFile uses this to tell whether that step
    // is done.
    TArray<uint8_t> bloatedBytes;
    HFile collisionFile;
    HRiff collision;
    TArray<uint8_t> collisionBytes;
    wchar_t name[FILE_ID_NAME_CHARS];
    // Once set it is not cleared, so a failure in one call still decides the answer of a later
    // one.
    uint32_t failed;
};

namespace {

bool s_testFailStreamOpens;

HFile OpenForWriting(uint32_t fileId, uint8_t stream) {
    // Stands in for an open that fails, so that the failure path of MdlDecompFile can be reached
    // on purpose. WriteStream does not ask this flag.
    if (s_testFailStreamOpens)
        return nullptr;
    return FileOpenArchiveId(nullptr, fileId, stream, FILE_OPEN_WRITE, nullptr);
}

OsCritSect* DecompLock() {
    // Made on first use. The language runs the initialiser of a local static once, even when
    // several threads arrive together, and the section is then kept for the life of the process.
    static OsCritSect* s_lock = [] {
        OsCritSect* section = static_cast<OsCritSect*>(MemAlloc(sizeof(OsCritSect), MEM_ZERO, __FILE__, __LINE__));
        OsCritSectInit(section);
        return section;
    }();
    return s_lock;
}

// Takes a state at any stage, since each handle is tested. The caller's pointer to it is invalid
// afterwards.
void FreeState(MdlDecompState* state) {
    if (state->source)
        HandleClose(state->source);
    if (state->bloated)
        HandleClose(state->bloated);
    if (state->collision)
        HandleClose(state->collision);
    if (state->bloatedFile)
        HandleClose(state->bloatedFile);
    if (state->collisionFile)
        HandleClose(state->collisionFile);
    MemDeleteObject(state);
}

bool WriteStream(uint32_t fileId, uint8_t stream, const void* data, uint32_t bytes) {
    // Opens the stream for this one write and closes it again, whether or not the write succeeded.
    HFile file = FileOpenArchiveId(nullptr, fileId, stream, FILE_OPEN_WRITE, nullptr);
    if (!file)
        return false;
    bool ok = FileWrite(file, data, bytes);
    HandleClose(file);
    return ok;
}

}  // namespace

void MdlDecompTestFailStreamOpens(bool on) {
    s_testFailStreamOpens = on;
}

bool MdlUiImageOffset(const void* chunk, uint32_t bytes, uint32_t* offset) {
    struct Header {
        uint32_t one;
        uint32_t unused;
        uint32_t alsoOne;
        uint32_t headerBytes;
    } header;
    if (bytes < sizeof(header))
        return false;
    std::memcpy(&header, chunk, sizeof(header));
    // The header must be at least the 16 bytes read here and no larger than the chunk, which keeps
    // `bytes - offset` from wrapping. `offset` is left untouched on failure.
    if (header.one != 1 || header.alsoOne != 1 || header.headerBytes < sizeof(header) || header.headerBytes > bytes)
        return false;
    *offset = header.headerBytes;
    return true;
}

bool IMdlDecompWriteUiImages(uint32_t fileId, HRiff riff) {
    // The interface opens the streams as image files: the chunk's header would make them none.
    const auto writePicture = [&](uint32_t chunkId, uint8_t stream) {
        uint32_t bytes = 0;
        const void* chunk = RiffChunkLock(riff, chunkId, &bytes);
        if (!chunk)
            return false;
        uint32_t offset = 0;
        // The stream is opened only when the header is good, so a bad chunk does not touch an
        // existing picture.
        const bool ok = MdlUiImageOffset(chunk, bytes, &offset) &&
                        WriteStream(fileId, stream, static_cast<const uint8_t*>(chunk) + offset, bytes - offset);
        // Must follow the write, which reads directly from the locked chunk.
        RiffChunkUnlock(riff, chunkId);
        return ok;
    };
    // The first picture decides the result: without it nothing more is written and the answer is
    // false. The result of the second is ignored.
    if (!writePicture(MDL_CHUNK_UI_IMAGE, MDL_STREAM_UI_IMAGE))
        return false;
    // The picture stands without its mask.
    writePicture(MDL_CHUNK_UI_IMAGE2, MDL_STREAM_UI_IMAGE2);
    return true;
}

// Writes the pictures again from the downloaded stream alone, without expanding the model.
bool IMdlDecompUnpackUiImpostor(uint32_t fileId) {
    HFile file = FileOpenArchiveId(nullptr, fileId, MDL_STREAM_DOWNLOADED, FILE_OPEN_READ, nullptr);
    if (!file)
        return false;
    uint32_t bytes = 0;
    const void* data = FileLockData(file, &bytes);
    bool ok = false;
    if (!bytes) {
        LogMsg(2, "IMdlDecompUnpackUiImpostor: unable to lock file %x", fileId);
    } else if (HRiff riff = RiffOpen(RIFF_OPEN_IN_PLACE, bytes, data)) {
        ok = IMdlDecompWriteUiImages(fileId, riff);
        // Closed before the data is unlocked, because the riff reads from it in place.
        HandleClose(riff);
    }
    FileUnlockData(file, data);
    HandleClose(file);
    return ok;
}

// Expands one file in up to two calls. A plain model is finished in the first; an interface model
// with a `slot` keeps its state there, and the next call writes its pictures and frees the state.
// Without a slot everything happens at once. The lock is held throughout, so only one file is
// expanded at a time.
uint32_t MdlDecompFile(uint32_t fileId, uint32_t bytes, const void* data, MdlDecompState** slot) {
    CScopedLock lock(DecompLock());
    MdlDecompState* state = slot && *slot ? *slot : nullptr;
    if (!state) {
        // The new state has to come zeroed: `source`, `bloatedFile` and `failed` are read below
        // before anything has set them.
        state = MemNewObject<MdlDecompState>(__FILE__, __LINE__);
        if (slot)
            *slot = state;
    }
    bool keep = false;
    if (state->source && data && bytes) {
        // A later call brings the data again: read from it, not from the caller's earlier buffer.
        HRiff again = RiffOpen(RIFF_OPEN_IN_PLACE, bytes, data);
        // The old riff is given up only when the new one has opened, so `source` stays set either
        // way.
        if (again) {
            HandleClose(state->source);
            state->source = again;
        }
    }
    // An open output file marks the setup as done, so a second call goes straight past it.
    if (!state->bloatedFile) {
        state->type = RiffGetType(bytes, data);
        // Data of another type writes nothing and does not set `failed`, so the call answers 1.
        if (state->type != MDL_RIFF_TYPE && state->type != MDL_RIFF_TYPE_UI)
            goto done;
        state->source = RiffOpen(RIFF_OPEN_IN_PLACE, bytes, data);
        if (!state->source)
            goto done;
        state->bloatedFile = OpenForWriting(fileId, MDL_STREAM_BLOATED);
        state->collisionFile = OpenForWriting(fileId, MDL_STREAM_COLLISION);
        if (!state->bloatedFile || !state->collisionFile) {
            // Nothing was written: the caller must not take the file for expanded.
            LogMsg(2, "Model Decomp: cannot write the expanded streams of %#08x", fileId);
            state->failed = 1;
            goto done;
        }
        FileMakeIdName(fileId, state->name);
        // The expanded file keeps the type of the source, while the collision file has the plain
        // model type in both cases.
        state->bloated = RiffCreate(state->type);
        state->collision = RiffCreate(MDL_RIFF_TYPE);
    }
    if (!state->bloatedBytes.Count()) {
        if (!IMdlDecompChunks(state->name, state->source, state->bloated, state->collision))
            state->failed = 1;
        // Saved even after a failed chunk: the stream then holds the chunks that succeeded, and
        // `failed` carries the error to the caller.
        RiffSave(state->bloated, &state->bloatedBytes);
        if (!FileWrite(state->bloatedFile, state->bloatedBytes.Ptr(), state->bloatedBytes.Count()))
            state->failed = 1;
        if (!state->collisionBytes.Count()) {
            RiffSave(state->collision, &state->collisionBytes);
            if (!FileWrite(state->collisionFile, state->collisionBytes.Ptr(), state->collisionBytes.Count()))
                state->failed = 1;
        }
        // The pictures are left to the next call, which finds `bloatedBytes` filled and goes
        // directly to them.
        if (slot && state->type == MDL_RIFF_TYPE_UI) {
            keep = true;
            goto done;
        }
    }
    // Reached by the second call, or by the only one when there is no slot. Its answer is not
    // used, so missing pictures do not make the expansion fail.
    if (state->type == MDL_RIFF_TYPE_UI)
        IMdlDecompWriteUiImages(fileId, state->source);
done:
    // The state stays alive in `slot`; the caller has to call again for it to be freed.
    if (keep)
        return state->failed ? 0 : 1;
    // Read before FreeState, which deletes the object.
    uint32_t result = state->failed ? 0 : 1;
    FreeState(state);
    // Cleared so that a later call with this slot starts a new state and does not use the freed
    // one.
    if (slot)
        *slot = nullptr;
    return result;
}
