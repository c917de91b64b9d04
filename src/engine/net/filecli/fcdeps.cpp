// The dependency manifest of fcint.h: its parser, the expansion of base ids into the files to
// fetch, and the loaded manifest under its own lock.
#include <algorithm>
#include <cstring>
#include <utility>

#include "base/rtl/assertion.h"
#include "base/rtl/lock.h"
#include "base/rtl/log.h"
#include "engine/net/filecli/fcint.h"

namespace {

const uint8_t MARK_VISITING = 1;
const uint8_t MARK_PLACED = 2;

struct DepsState {
    DepsState() { OsCritSectInit(&lock); }
    OsCritSect lock;
    FcManifest s_fileDeps;
};

DepsState& Deps() {
    static DepsState s_state;
    return s_state;
}

uint32_t ReadWord(const uint8_t* data) {
    uint32_t word;
    std::memcpy(&word, data, sizeof(word));
    return word;
}

// Places `start` and, before it, every dependency it has not placed yet, each after its own
// dependencies. Walked with a stack of its own: a manifest from a server may nest deeply or loop.
void PlaceWithDeps(FcManifest& manifest, uint32_t start, TArray<uint8_t>* marks, TArray<FcFilePair>* out) {
    struct Frame {
        uint32_t record;
        uint32_t depsLeft;  // the dependencies are walked from the last listed to the first
    };
    TArray<Frame> stack;
    if ((*marks)[start])
        return;
    (*marks)[start] = MARK_VISITING;
    stack.Add({start, manifest.records[start].depCount});
    while (stack.Count()) {
        Frame& frame = stack.Top();
        const FcDepRecord& record = manifest.records[frame.record];
        if (!frame.depsLeft) {
            (*marks)[frame.record] = MARK_PLACED;
            out->Add({record.fileId, record.baseId});
            stack.Pop();
            continue;
        }
        --frame.depsLeft;
        uint32_t dep = manifest.deps[record.depFirst + frame.depsLeft];
        uint32_t index;
        // The parse refused a manifest that lacks a record's dependency.
        ASSERT(ArraySortedFind(manifest.byBase, dep, &index));
        uint32_t depRecord = manifest.byBase[index].value;
        if ((*marks)[depRecord])
            continue;
        (*marks)[depRecord] = MARK_VISITING;
        stack.Add({depRecord, manifest.records[depRecord].depCount});
    }
}

}  // namespace

uint32_t IFcManifestParse(const void* data, uint32_t bytes, FcManifest* out) {
    out->records.Clear();
    out->deps.Clear();
    out->byBase.Clear();
    const uint8_t* at = static_cast<const uint8_t*>(data);
    if (bytes < 4)
        return FC_MANIFEST_SHORT;
    if (ReadWord(at))
        return FC_MANIFEST_BAD_HEAD;
    uint32_t offset = 4;
    while (offset < bytes) {
        if (bytes - offset < 8)
            return FC_MANIFEST_SHORT;
        FcDepRecord record = {ReadWord(at + offset + 4), ReadWord(at + offset), out->deps.Count(), 0};
        // Ids are positive as signed numbers: the top bit marks saved copies in the archive.
        if (!record.fileId || (record.fileId & FC_SAVED_BIT))
            return FC_MANIFEST_NO_FILE_ID;
        if (!record.baseId || (record.baseId & FC_SAVED_BIT))
            return FC_MANIFEST_NO_BASE_ID;
        offset += 8;
        for (;;) {
            if (bytes - offset < 4)
                return FC_MANIFEST_UNTERMINATED;
            uint32_t dep = ReadWord(at + offset);
            offset += 4;
            if (!dep)
                break;
            out->deps.Add(dep);
            ++record.depCount;
        }
        out->byBase.Add({record.baseId, out->records.Count()});
        out->records.Add(record);
    }
    std::sort(out->byBase.begin(), out->byBase.end(),
              [](const ArraySortedEntry& a, const ArraySortedEntry& b) { return a.key < b.key; });
    for (uint32_t i = 1; i < out->byBase.Count(); ++i) {
        if (out->byBase[i].key == out->byBase[i - 1].key) {
            // Which record would win is undefined: the manifest is refused as a whole.
            LogMsg(2, "!s_fileDeps.Find(THashKeyVal<unsigned>(baseId)): base id %#x listed twice",
                   unsigned(out->byBase[i].key));
            return FC_MANIFEST_DUPLICATE;
        }
    }
    // A file whose dependency the manifest does not list could never be made whole.
    for (const FcDepRecord& record : out->records) {
        for (uint32_t i = 0; i < record.depCount; ++i) {
            uint32_t dep = out->deps[record.depFirst + i], index;
            if (!ArraySortedFind(out->byBase, dep, &index)) {
                LogMsg(2, "FcDep (%#x, %#x:%#x)", unsigned(dep), unsigned(record.fileId), unsigned(record.baseId));
                out->unknown[0] = dep;
                out->unknown[1] = record.fileId;
                out->unknown[2] = record.baseId;
                return FC_MANIFEST_UNKNOWN_DEPENDENCY;
            }
        }
    }
    return FC_MANIFEST_OK;
}

const FcDepRecord* IFcManifestFind(FcManifest& manifest, uint32_t baseId) {
    uint32_t index;
    const ArraySortedEntry* entry = ArraySortedFind(manifest.byBase, baseId, &index);
    return entry ? &manifest.records[entry->value] : nullptr;
}

void IFcManifestExpand(FcManifest& manifest, const uint32_t* baseIds, uint32_t count, bool withDeps,
                       TArray<FcFilePair>* out) {
    TArray<uint8_t> marks;
    if (withDeps) {
        marks.SetCount(manifest.records.Count());
        marks.ZeroRange(0, marks.Count());
    }
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t index;
        const ArraySortedEntry* entry = ArraySortedFind(manifest.byBase, baseIds[i], &index);
        if (!entry)
            continue;
        if (withDeps) {
            PlaceWithDeps(manifest, entry->value, &marks, out);
        } else {
            const FcDepRecord& record = manifest.records[entry->value];
            out->Add({record.fileId, record.baseId});
        }
    }
}

void IFcDepsSet(FcManifest* manifest) {
    DepsState& state = Deps();
    CScopedLock lock(&state.lock);
    std::swap(state.s_fileDeps.records, manifest->records);
    std::swap(state.s_fileDeps.deps, manifest->deps);
    std::swap(state.s_fileDeps.byBase, manifest->byBase);
    manifest->records.Clear();
    manifest->deps.Clear();
    manifest->byBase.Clear();
}

void IFcDepsClear() {
    DepsState& state = Deps();
    CScopedLock lock(&state.lock);
    state.s_fileDeps.records.Clear();
    state.s_fileDeps.deps.Clear();
    state.s_fileDeps.byBase.Clear();
}

uint32_t IFcDepsGetFileId(uint32_t baseId) {
    DepsState& state = Deps();
    CScopedLock lock(&state.lock);
    const FcDepRecord* record = IFcManifestFind(state.s_fileDeps, baseId);
    return record ? record->fileId : 0;
}

void IFcDepsExpand(const uint32_t* baseIds, uint32_t count, bool withDeps, bool all, TArray<FcFilePair>* out) {
    DepsState& state = Deps();
    CScopedLock lock(&state.lock);
    if (!all) {
        IFcManifestExpand(state.s_fileDeps, baseIds, count, withDeps, out);
        return;
    }
    for (const FcDepRecord& record : state.s_fileDeps.records)
        out->Add({record.fileId, record.baseId});
}
