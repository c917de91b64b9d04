// Implements the combined tables of mdlcombine.h: cloths, clouds with their emitters and planes,
// and path tables.
#include <algorithm>
#include <cstring>

#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "engine/model/mdlcombine.h"
#include "engine/model/mdldecompcloth.h"
#include "engine/model/mdldecompint.h"

namespace {

// Where a bloated cloth record keeps its transform list and its attached records.
struct ClothLayout {
    // All four 64-bit fields are byte values measured from the start of the record; bytes is its
    // whole size.
    uint32_t groupCount, transformCount, attachedCount;
    uint64_t groupSizes, transforms, attached, bytes;
};

// Adds up the arrays in the order they are stored, in 64 bits so that large counts cannot wrap.
// With 2 groups, 5 transforms, 10 locks, no soft lock flag, 100 vertices, 1 texture set and 300
// indices, the attached records start 8 + 20 + 40 + 2000 + 600 = 2668 bytes after the header.
ClothLayout LayoutOf(const uint8_t* record) {
    ClothLayout l;
    l.groupCount = MdlGet<uint32_t>(record + 0);
    l.transformCount = MdlGet<uint32_t>(record + 4);
    uint8_t flags = record[12];
    uint32_t texSets = record[19];
    uint64_t vertices = MdlGet<uint16_t>(record + 20);
    uint64_t indices = MdlGet<uint32_t>(record + 22);
    uint64_t locks = MdlGet<uint32_t>(record + 26);
    l.attachedCount = MdlGet<uint32_t>(record + 30);
    l.groupSizes = MDL_CLOTH_HEADER_BYTES;
    l.transforms = l.groupSizes + 4ull * l.groupCount;
    uint64_t vertexGroups = l.transforms + 4ull * l.transformCount;
    // One 4-byte entry is stored per vertex when the soft lock flag is set, otherwise one per
    // lock. Choosing the wrong count would shift the attached records.
    uint64_t grouped = (flags & MDL_CLOTH_FLAG_SOFT_LOCK) ? vertices : locks;
    l.attached = vertexGroups + 4 * grouped + vertices * (12 + 8ull * texSets) + 2 * indices;
    l.bytes = MdlClothRecordBytes(record);
    return l;
}

bool RefuseCloth(const char* what) {
    LogMsg(2, "Model combine: cloth left out, %s", what);
    return false;
}

}  // namespace

// Establishes what the later cloth functions take for granted: they index remap and copy groups
// into a fixed array with no checks of their own. A record must pass here before it joins a set's
// cloths.
bool MdlCombineCheckCloth(const uint8_t* record, uint64_t bytes, uint32_t nodeCount) {
    if (bytes < MDL_CLOTH_HEADER_BYTES)
        return RefuseCloth("header cut short");
    // The layout is read from the header, so the length test above has to come first. A computed
    // size of zero counts as a refusal too.
    ClothLayout l = LayoutOf(record);
    if (!l.bytes || l.bytes > bytes)
        return RefuseCloth("arrays past the record");
    uint64_t transforms = 0;
    for (uint32_t g = 0; g < l.groupCount; ++g) {
        // MdlCombineMapClothGroups copies each group into an array of MAX_TRANSFORM_IDS entries,
        // which is why the size is capped here.
        uint32_t size = MdlGet<uint32_t>(record + l.groupSizes + 4 * uint64_t(g));
        if (!size || size > MAX_TRANSFORM_IDS)
            return RefuseCloth("group of no or too many transforms");
        transforms += size;
    }
    // The groups must use up the list exactly. Sizes 2 and 3 fit a transformCount of 5; with 4 the
    // last group would read past the list, and with 6 one entry would belong to no group.
    if (transforms != l.transformCount)
        return RefuseCloth("groups do not take the transform list");
    for (uint32_t t = 0; t < l.transformCount; ++t)
        if (MdlGet<uint32_t>(record + l.transforms + 4 * uint64_t(t)) >= nodeCount)
            return RefuseCloth("transform past the skeleton's nodes");
    for (uint32_t a = 0; a < l.attachedCount; ++a)
        if (MdlGet<uint32_t>(record + l.attached + uint64_t(MDL_CLOTH_ATTACHED_BYTES) * a) >= nodeCount)
            return RefuseCloth("attached record past the skeleton's nodes");
    return true;
}

// Promotes every node a cloth uses to a transform, even one so far only kept. It has to run before
// MdlCombineRemapTransforms hands out transform indices, or MdlCombineBuildCloths would write -1
// for these nodes.
void MdlCombineMapClothGroups(MdlComboSet* set, MdlCombineRemap* remap) {
    for (const uint8_t* record : set->cloths) {
        ClothLayout l = LayoutOf(record);
        uint64_t at = l.transforms;
        for (uint32_t g = 0; g < l.groupCount; ++g) {
            uint32_t size = MdlGet<uint32_t>(record + l.groupSizes + 4 * uint64_t(g));
            uint32_t list[MAX_TRANSFORM_IDS];
            std::memcpy(list, record + at, 4 * size_t(size));
            // The groups lie back to back in the transform list, so the start of each one is known
            // only by adding up the sizes before it.
            at += 4ull * size;
            for (uint32_t k = 0; k < size; ++k)
                remap[list[k]].kind = MDL_COMBINE_NODE_TRANSFORM;
            MdlCombineFindGroup(set, size, list)->flags |= 2;
        }
        ASSERT_MSG(at == l.transforms + 4ull * l.transformCount, "transCount==cloth.transCount");
        for (uint32_t a = 0; a < l.attachedCount; ++a) {
            uint32_t transform = MdlGet<uint32_t>(record + l.attached + uint64_t(MDL_CLOTH_ATTACHED_BYTES) * a);
            remap[transform].kind = MDL_COMBINE_NODE_TRANSFORM;
            // An attached record names a single transform and is therefore filed as a group of
            // one.
            MdlCombineFindGroup(set, 1, &transform)->flags |= 2;
        }
    }
}

// Packs the pointers and strings into one allocation that is freed as a whole. Each string takes
// its terminator along: "ab" and "c" need two pointers and 5 characters. No paths gives null.
wchar_t** MdlCombinePathsToArray(const std::vector<std::wstring>& paths) {
    if (paths.empty())
        return nullptr;
    size_t bytes = sizeof(wchar_t*) * paths.size();
    for (const std::wstring& path : paths)
        bytes += (path.size() + 1) * sizeof(wchar_t);
    uint8_t* block = static_cast<uint8_t*>(MemAlloc(bytes, 0, __FILE__, __LINE__));
    wchar_t** table = reinterpret_cast<wchar_t**>(block);
    wchar_t* at = reinterpret_cast<wchar_t*>(block + sizeof(wchar_t*) * paths.size());
    for (size_t i = 0; i < paths.size(); ++i) {
        table[i] = at;
        std::memcpy(at, paths[i].c_str(), (paths[i].size() + 1) * sizeof(wchar_t));
        at += paths[i].size() + 1;
    }
    return table;
}

// Sizes everything in a first pass, then copies the records and patches the copies, leaving the
// sets' records as they were. The remap must already hold final transform indices. With no cloths
// the count is still written and the result is null.
uint8_t** MdlCombineBuildCloths(MdlComboSet* const* sets, uint32_t setCount, const MdlCombineRemap* remap,
                                uint32_t* clothCount) {
    uint32_t count = 0;
    uint64_t bytes = 0;
    for (uint32_t s = 0; s < setCount; ++s) {
        for (const uint8_t* record : sets[s]->cloths) {
            ++count;
            bytes += MdlClothRecordBytes(record);
        }
    }
    *clothCount = count;
    if (!count)
        return nullptr;
    // A pointer per cloth of the target's own width, then the records.
    uint8_t* block =
        static_cast<uint8_t*>(MemAlloc(size_t(sizeof(uint8_t*) * uint64_t(count) + bytes), 0, __FILE__, __LINE__));
    uint8_t** table = reinterpret_cast<uint8_t**>(block);
    uint8_t* at = block + sizeof(uint8_t*) * size_t(count);
    uint32_t index = 0;
    for (uint32_t s = 0; s < setCount; ++s) {
        for (const uint8_t* record : sets[s]->cloths) {
            ClothLayout l = LayoutOf(record);
            table[index++] = at;
            std::memcpy(at, record, size_t(l.bytes));
            for (uint32_t t = 0; t < l.transformCount; ++t) {
                // The copied word is still a source node number; it selects the remap entry and is
                // then overwritten with that node's transform index.
                uint8_t* word = at + l.transforms + 4 * uint64_t(t);
                MdlPut<uint32_t>(word, uint32_t(remap[MdlGet<uint32_t>(word)].transform));
            }
            MdlPut<uint32_t>(at + 8, uint32_t(sets[s]->materialNumber));
            for (uint32_t a = 0; a < l.attachedCount; ++a) {
                uint8_t* word = at + l.attached + uint64_t(MDL_CLOTH_ATTACHED_BYTES) * a;
                MdlPut<uint32_t>(word, uint32_t(remap[MdlGet<uint32_t>(word)].transform));
            }
            at += l.bytes;
        }
    }
    ASSERT_MSG(index == count, "clothIndex==count");
    return table;
}

namespace {

// The emitter pointer leads into the staging buffer, which is sized once up front and must not
// grow while entries exist.
struct EmitterSortEntry {
    uint8_t key;
    uint8_t cloud;
    const uint8_t* emitter;
};

}  // namespace

// Walks sets, clouds and emitters in one fixed order. The emitterActPtMap is indexed by that same
// order, so the emitters given to MdlCombineMergeActionPoints must have been listed the same way.
void MdlCombineBuildClouds(MdlComboSet* const* sets, uint32_t setCount, const MdlCombineRemap* remap,
                           const TArray<uint32_t>& emitterActPtMap, MdlCombinedClouds* out) {
    *out = MdlCombinedClouds{};
    uint32_t clouds = 0, emitters = 0, planes = 0;
    for (uint32_t s = 0; s < setCount; ++s) {
        ASSERT_MSG(sets[s]->obPlanes.size() == 4 * sets[s]->obDrags.size(), "combo.obPlanes.Count()==combo.obDrags.Count()");
        ASSERT_MSG(sets[s]->obDrags.size() == sets[s]->obTypes.size(), "combo.obDrags.Count()==combo.obTypes.Count()");
        clouds += uint32_t(sets[s]->clouds.size());
        emitters += uint32_t(sets[s]->emitters.size());
        planes += uint32_t(sets[s]->obTypes.size());
    }
    if (!clouds && !emitters && !planes)
        return;
    // Each plane takes 24 bytes: 16 for its four floats, 4 for the drag and 4 for the type, held
    // in three separate arrays. For 2 planes the drags start 32 bytes after the planes and the
    // types 40 bytes after.
    size_t bytes = size_t(clouds) * MDL_COMBINE_CLOUD_BYTES + size_t(emitters) * MDL_COMBINE_EMITTER_BYTES +
                   size_t(planes) * 24;
    uint8_t* block = static_cast<uint8_t*>(MemAlloc(bytes, MEM_ZERO, __FILE__, __LINE__));
    out->block = block;
    out->cloudCount = clouds;
    out->emitterCount = emitters;
    out->planeCount = planes;
    out->emitters = block + size_t(clouds) * MDL_COMBINE_CLOUD_BYTES;
    out->planes = reinterpret_cast<float*>(out->emitters + size_t(emitters) * MDL_COMBINE_EMITTER_BYTES);
    out->drags = out->planes + 4 * size_t(planes);
    out->types = reinterpret_cast<uint32_t*>(out->drags + planes);

    // Emitters are patched here first because their final places are known only once all of them
    // have been collected and sorted.
    std::vector<uint8_t> staged(size_t(emitters) * MDL_COMBINE_EMITTER_BYTES);
    std::vector<EmitterSortEntry> entries;
    uint32_t cloud = 0, emitter = 0, plane = 0;
    for (uint32_t s = 0; s < setCount; ++s) {
        MdlComboSet* set = sets[s];
        // Restarts with each set, while emitter runs on across all sets: the first finds the
        // source record, the second the action point.
        size_t setEmitter = 0;
        for (const std::vector<uint8_t>& source : set->clouds) {
            uint8_t* dst = block + size_t(cloud) * MDL_COMBINE_CLOUD_BYTES;
            std::memcpy(dst, source.data(), MDL_COMBINE_CLOUD_BYTES);
            int32_t transform = MdlGet<int32_t>(dst + 4);
            // A negative value would index ahead of remap, so it stays as it is.
            if (transform > 0)
                MdlPut<int32_t>(dst + 4, remap[transform].transform);
            MdlPut<uint32_t>(dst + 8, uint32_t(set->materialNumber));
            uint32_t cloudEmitters = MdlGet<uint32_t>(dst + 80);
            for (uint32_t e = 0; e < cloudEmitters; ++e, ++setEmitter, ++emitter) {
                ASSERT_MSG(setEmitter < set->emitters.size(), "cloud emitters filed with the cloud");
                ASSERT_MSG(emitter < emitterActPtMap.Count(), "j==emitterActPtMap.Count()");
                uint8_t* staging = staged.data() + size_t(emitter) * MDL_COMBINE_EMITTER_BYTES;
                std::memcpy(staging, set->emitters[setEmitter].data(), MDL_COMBINE_EMITTER_BYTES);
                MdlPut<uint32_t>(staging + 16, emitterActPtMap[emitter]);
                entries.push_back({uint8_t(emitterActPtMap[emitter]), uint8_t(cloud), staging});
            }
            ++cloud;
        }
        for (size_t p = 0; p < set->obTypes.size(); ++p, ++plane) {
            std::memcpy(out->planes + 4 * size_t(plane), &set->obPlanes[4 * p], 16);
            out->drags[plane] = set->obDrags[p];
            out->types[plane] = set->obTypes[p];
        }
    }
    ASSERT_MSG(emitter == emitterActPtMap.Count(), "j==emitterActPtMap.Count()");
    ASSERT_MSG(entries.size() == emitters, "emitterIndex==eCount");
    std::stable_sort(entries.begin(), entries.end(),
                     [](const EmitterSortEntry& a, const EmitterSortEntry& b) { return a.key < b.key; });
    out->emitterClouds.resize(emitters);
    out->emitterOrdinals.resize(emitters);
    // Numbers the emitters within their cloud in sorted order: emitters of clouds 0, 1, 0 get
    // ordinals 0, 0, 1.
    std::vector<uint8_t> perCloud(clouds);
    for (size_t i = 0; i < entries.size(); ++i) {
        std::memcpy(out->emitters + i * MDL_COMBINE_EMITTER_BYTES, entries[i].emitter, MDL_COMBINE_EMITTER_BYTES);
        out->emitterClouds[i] = entries[i].cloud;
        out->emitterOrdinals[i] = perCloud[entries[i].cloud]++;
    }
}

// Keeps just the animations that a layered shader or a uv animation refers to, in source order.
// With none referenced the count is 0 and the result null.
MdlTexAnim* MdlCombineBuildTexAnims(const MdlLayeredMtls& layered, const MdlBinaryMtls& binary,
                                    const MdlTexAnim* texAnims, uint32_t texAnimCount, uint32_t* count) {
    std::vector<bool> marked(texAnimCount);
    auto mark = [&](uint32_t key) {
        if (!key)
            return;
        // Stops at the first match, so of several animations with the same key only the first can
        // be kept. For keys 7, 9, 7 and a reference to 7, one animation is copied. An unknown key
        // marks nothing.
        for (uint32_t a = 0; a < texAnimCount; ++a) {
            if (texAnims[a].words[4] == key) {
                marked[a] = true;
                return;
            }
        }
    };
    for (uint32_t s = 0; s < layered.shaderCount; ++s)
        mark(layered.texTransformHash[s]);
    for (uint32_t u = 0; u < binary.uvAnimCount; ++u)
        mark(binary.uvAnims[u].texAnimKey);
    uint32_t kept = uint32_t(std::count(marked.begin(), marked.end(), true));
    *count = kept;
    if (!kept)
        return nullptr;
    MdlTexAnim* out = static_cast<MdlTexAnim*>(MemAlloc(sizeof(MdlTexAnim) * kept, 0, __FILE__, __LINE__));
    uint32_t copied = 0;
    for (uint32_t a = 0; a < texAnimCount; ++a)
        if (marked[a])
            out[copied++] = texAnims[a];
    ASSERT_MSG(copied == kept, "newTexAnimCount==texRemapCount");
    return out;
}
