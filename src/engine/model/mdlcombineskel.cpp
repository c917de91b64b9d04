// Implements the skeleton remapping of mdlcombine.h: kept nodes, pop counts, geo-anims, node
// references and merged action points.
#include <algorithm>
#include <cstring>
#include <vector>

#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "engine/model/mdlcombine.h"
#include "engine/model/mdldecompint.h"

// Lifts an unused node to kept but leaves a transform node as it is. The count goes into the
// node's flags word, so all calls must come before MdlCombineRemapTransforms.
void MdlCombineMarkActionPoint(MdlCombineRemap* remap, uint32_t node) {
    if (remap[node].kind == MDL_COMBINE_NODE_UNUSED)
        remap[node].kind = MDL_COMBINE_NODE_KEPT;
    ++remap[node].actionPtCount;
}

// Takes three passes: rebuild the parents, keep the ancestors of used nodes, then number the kept
// nodes and give them new pop counts. On failure the three outputs stay unwritten, though remap
// may be partly filled in.
bool MdlCombineRemapTransforms(uint32_t nodeCount, const MdlGeoAnim* geoAnims, MdlCombineRemap* remap,
                               uint32_t* keptCount, int32_t* chunkFlags, uint32_t* transformCount) {
    // The loaded records hold pop counts; the parents (1-based, 0 = root) are read back from them
    // by replaying the stack, so a composited skeleton keeps its tree.
    std::vector<uint32_t> parents(nodeCount);
    std::vector<uint32_t> stack;
    for (uint32_t i = 0; i < nodeCount; ++i) {
        uint32_t pops = geoAnims[i].flags & MDLEXP_GEOANIMFLAG_POPCOUNTMASK;
        // A pop count at or above the stack's size empties it and makes the node a root. Pop
        // counts 0, 0, 1 give parents 0, 1, 1: the third node pops the second and finds the first.
        stack.resize(pops >= stack.size() ? 0 : stack.size() - pops);
        parents[i] = stack.empty() ? 0 : stack.back();
        stack.push_back(i + 1);
    }

    uint32_t kept = 0;
    // Goes from last to first because a parent precedes its children. A parent marked here is
    // visited later in the same loop, where it is counted and marks its own parent in turn.
    for (uint32_t i = nodeCount; i-- > 0;) {
        if (remap[i].kind == MDL_COMBINE_NODE_UNUSED) {
            remap[i].transform = -1;
            continue;
        }
        ++kept;
        uint32_t parent = parents[i];
        if (parent && remap[parent - 1].kind == MDL_COMBINE_NODE_UNUSED)
            remap[parent - 1].kind = MDL_COMBINE_NODE_KEPT;
    }

    // Holds the 1-based source numbers of kept nodes only, so pop counts can shrink: if the second
    // node of the example above is dropped, the third pops 0 levels instead of 1.
    std::vector<uint32_t> matrixStack;
    int32_t transforms = 0, nodes = 0;
    for (uint32_t i = 0; i < nodeCount; ++i) {
        MdlCombineRemap& entry = remap[i];
        uint32_t flags;
        switch (entry.kind) {
        case MDL_COMBINE_NODE_UNUSED:
            entry.transform = -1;
            entry.node = -1;
            continue;
        case MDL_COMBINE_NODE_TRANSFORM:
            flags = 0;
            entry.transform = transforms++;
            break;
        case MDL_COMBINE_NODE_KEPT:
            flags = MDL_COMBINE_NO_TRANSFORM_FLAG;
            entry.transform = -1;
            break;
        default:
            ASSERT_NO_SWITCH_CASE(BoneFlags);
            return false;
        }
        entry.node = nodes++;
        // Everything above the parent gets popped. With 1, 2, 3 on the stack and parent 1, top
        // stops at 0 and the count is 3 - 1 - 0 = 2. For a root, top reaches -1 and the whole
        // stack goes.
        int32_t top = int32_t(matrixStack.size()) - 1;
        while (top >= 0 && matrixStack[size_t(top)] != parents[i])
            --top;
        // Parents precede their children and are kept with them, so a parent is always found.
        ASSERT_MSG(top >= 0 || !parents[i], "(matrixIdTop >= 0) || !parentId");
        uint32_t popCount = uint32_t(int32_t(matrixStack.size()) - 1 - top);
        if (popCount > MDLEXP_GEOANIMFLAG_POPCOUNTMASK) {
            LogMsg(2, "Model combine: node %u leaves %u levels of the transform stack", i, popCount);
            return false;
        }
        matrixStack.resize(matrixStack.size() - popCount);
        flags |= popCount;
        if (entry.actionPtCount >= MDLEXP_MAX_ANIM_ACTIONPOINTS) {
            LogMsg(2, "Model combine: node %u carries %u action points", i, entry.actionPtCount);
            return false;
        }
        // The action point count sits above the pop count in the same word: 3 points and 2 pops
        // give 0x302. Both are range-checked first so that neither spills into its neighbours.
        flags |= entry.actionPtCount << 8;
        matrixStack.push_back(i + 1);
        // Of the source flags only the top two bits survive, since the old counts describe the old
        // tree.
        entry.flags = (geoAnims[i].flags & 0xC0000000u) | flags;
        std::memcpy(entry.words, geoAnims[i].rest, sizeof(entry.words));
    }
    if (matrixStack.size() > MDLEXP_CHUNKFLAG_LASTPOPCOUNTMASK) {
        LogMsg(2, "Model combine: the transform stack ends %u deep", unsigned(matrixStack.size()));
        return false;
    }
    *chunkFlags = int32_t((uint32_t(*chunkFlags) & ~MDLEXP_CHUNKFLAG_LASTPOPCOUNTMASK) | uint32_t(matrixStack.size()));
    *keptCount = kept;
    *transformCount = uint32_t(transforms);
    return true;
}

// Needs the remap and keptCount of a successful MdlCombineRemapTransforms. Source order is kept
// because a pop count only has meaning relative to the nodes before it.
MdlGeoAnim* MdlCombineBuildGeoAnims(const MdlCombineRemap* remap, uint32_t nodeCount, const MdlGeoAnim* source,
                                    uint32_t keptCount) {
    if (!keptCount)
        return nullptr;
    MdlGeoAnim* block =
        static_cast<MdlGeoAnim*>(MemAlloc(sizeof(MdlGeoAnim) * size_t(keptCount), MEM_ZERO, __FILE__, __LINE__));
    uint32_t count = 0;
    for (uint32_t i = 0; i < nodeCount; ++i) {
        if (remap[i].kind == MDL_COMBINE_NODE_UNUSED)
            continue;
        ASSERT(count < keptCount);
        MdlGeoAnim& anim = block[count++];
        std::memcpy(anim.rest, remap[i].words, sizeof(anim.rest));
        anim.flags = remap[i].flags;
        anim.keys = source[i].keys;
    }
    ASSERT_MSG(count == keptCount, "animCount==dstAnimCount");
    return block;
}

// Copies the records into one block behind their pointer table, so the table and records are freed
// together. A record is 16 bytes plus 4 per node, with the node count at offset 12; 3 nodes take
// 28 bytes.
uint8_t** MdlCombineRemapNodeRefs(const MdlCombineRemap* remap, uint32_t nodeCount, uint32_t count,
                                  uint8_t* const* records) {
    if (!count)
        return nullptr;
    size_t bytes = sizeof(uint8_t*) * size_t(count);
    for (uint32_t r = 0; r < count; ++r)
        bytes += 16 + 4 * size_t(MdlGet<uint32_t>(records[r] + 12));
    // The pointer table takes a pointer's size per record, whatever the target's width.
    uint8_t* block = static_cast<uint8_t*>(MemAlloc(bytes, MEM_ZERO, __FILE__, __LINE__));
    uint8_t** table = reinterpret_cast<uint8_t**>(block);
    uint8_t* at = block + sizeof(uint8_t*) * size_t(count);
    for (uint32_t r = 0; r < count; ++r) {
        uint32_t n = MdlGet<uint32_t>(records[r] + 12);
        table[r] = at;
        std::memcpy(at, records[r], 16);
        for (uint32_t k = 0; k < n; ++k) {
            uint32_t node = MdlGet<uint32_t>(records[r] + 16 + 4 * size_t(k));
            // 0 names no node and stays 0; so does a node the combine dropped.
            uint32_t renumbered = 0;
            // References are 1-based while remap is 0-based: reference 5 reads remap[4], and a new
            // node number of 2 there is written as 3.
            if (node && node <= nodeCount && remap[node - 1].node >= 0)
                renumbered = uint32_t(remap[node - 1].node) + 1;
            MdlPut<uint32_t>(at + 16 + 4 * size_t(k), renumbered);
        }
        at += 16 + 4 * size_t(n);
    }
    return table;
}

namespace {

struct MergedActionPoint {
    uint8_t record[MDL_ACTION_POINT_BYTES];
    int32_t emitter;
    uint32_t node;
};

}  // namespace

// Gathers the skeleton's points and one new point per emitter, and orders them by node. Nodes are
// checked before any is marked, so a refusal leaves remap untouched.
bool MdlCombineMergeActionPoints(MdlCombineRemap* remap, uint32_t nodeCount, uint32_t actionPointCount,
                                 const uint8_t* actionPoints, bool skipSkeleton, uint32_t emitterCount,
                                 const MdlCombineEmitterPoint* emitters, TArray<uint8_t>* out,
                                 TArray<uint32_t>* emitterActPtMap) {
    std::vector<MergedActionPoint> merged;
    if (!skipSkeleton) {
        for (uint32_t i = 0; i < actionPointCount; ++i) {
            MergedActionPoint point;
            std::memcpy(point.record, actionPoints + size_t(MDL_ACTION_POINT_BYTES) * i, MDL_ACTION_POINT_BYTES);
            point.emitter = -1;
            point.node = MdlGet<uint32_t>(point.record + 16);
            merged.push_back(point);
        }
    }
    for (uint32_t e = 0; e < emitterCount; ++e) {
        MergedActionPoint point{};
        std::memcpy(point.record + 4, emitters[e].position, 12);
        MdlPut<uint32_t>(point.record + 16, emitters[e].node);
        point.emitter = int32_t(e);
        point.node = emitters[e].node;
        merged.push_back(point);
    }
    for (const MergedActionPoint& point : merged) {
        if (point.node >= nodeCount) {
            LogMsg(2, "Model combine: action point on node %u of a %u-node skeleton", point.node, nodeCount);
            return false;
        }
    }
    for (const MergedActionPoint& point : merged)
        MdlCombineMarkActionPoint(remap, point.node);
    // Points of one node end up adjacent, matching the per-node counts. Stability keeps the
    // skeleton's own points ahead of the emitters' on the same node.
    std::stable_sort(merged.begin(), merged.end(),
                     [](const MergedActionPoint& a, const MergedActionPoint& b) { return a.node < b.node; });
    // The map goes from emitter order to sorted position, counted from the first record appended
    // here, so out has to arrive empty.
    emitterActPtMap->SetCount(emitterCount);
    uint32_t mapped = 0;
    for (uint32_t i = 0; i < merged.size(); ++i) {
        MdlAppend(out, merged[i].record, MDL_ACTION_POINT_BYTES);
        if (merged[i].emitter >= 0) {
            (*emitterActPtMap)[uint32_t(merged[i].emitter)] = i;
            ++mapped;
        }
    }
    ASSERT_MSG(mapped == emitterCount, "j==emitterActionPointCount");
    return true;
}
