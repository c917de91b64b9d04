// Implements the combined geometry of mdlcombine.h: vertex groups, runs and seam vertices, the
// merged vertex buffers and index lists.
#include <algorithm>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <utility>

#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "engine/gr/ddi.h"
#include "engine/gr/grfvf.h"
#include "engine/model/mdlcombine.h"
#include "engine/model/mdldecompint.h"
#include "engine/model/mdlfvf.h"

// Merges the geosets of each set into one vertex buffer and three index lists. A record is first
// checked, then added to a set, which keeps only a pointer to it. The merge then maps each
// geoset's groups to set-wide groups, cuts the vertices into runs and seam vertices, settles the
// seam groups, numbers the groups and writes the buffers. Seam vertices are shared between the
// sets of one merge, so the sets pass through the early stages together. The group lists are
// collected last, once the merge has set the flags and the remap holds the new transform numbers.
struct MdlCombineSeamVertex;

// A stretch of consecutive source vertices that share one group and are copied as a block. A seam
// vertex is always a stretch of length one.
struct MdlCombineCopyVertex {
    uint32_t vertexCount;   // length of the run
    const uint8_t* source;  // first source vertex
    uint32_t sourceIndex;
    uint32_t geoset;  // position in the set's geoset list
    // Set only on a seam vertex that is written out itself. It stays null for plain runs and for
    // vertices welded onto another.
    MdlCombineSeamVertex* seamVert;
};

// One output vertex for a seam vertex within one set. The first copy supplies the bytes, and the
// welded ones only have their indices pointed at it. A seam vertex has several of these when it
// occurs in several sets or with differing texture coordinates.
struct MdlCombineSeamCopy {
    MdlCombineCopyVertex* first;
    std::vector<MdlCombineCopyVertex*> verts;  // welded onto the first
    // The group whose copies list holds the first copy. It must change whenever that copy is
    // moved.
    MdlCombineGroupData* group;
    MdlComboSet* set;
};

// A seam vertex identified by its two keys across the geosets of all sets in a merge. Position and
// normal come from the first occurrence and are written over each copy, so the pieces meet without
// a gap or a shading edge.
struct MdlCombineSeamVertex {
    uint32_t key0, key1;
    float position[3];
    float normal[3];
    std::vector<std::unique_ptr<MdlCombineSeamCopy>> cmds;
    std::vector<MdlCombineGroupData*> groups;  // one per occurrence
};

namespace {

const uint32_t REQUIRED_FVF = GR_FVF_POSITION | GR_FVF_GROUP | GR_FVF_NORMAL;
// The position takes three floats, bytes 0 to 11, then comes the 4-byte group at 12 and the normal
// at 16. These fixed offsets hold only for formats that pass the REQUIRED_FVF test.
const uint32_t GROUP_OFFSET = 12;
const uint32_t NORMAL_OFFSET = 16;

// A loaded geoset record, its arrays located.
struct GeosetView {
    uint32_t indexCounts[3];
    uint32_t vertexCount, fvf, groupCount, transformCount, seamCount, vertexSize;
    const uint8_t* levels[3];
    const uint8_t* vertices;
    // One transform count per group. The groups take their entries from the transforms array in
    // turn, with no offsets stored.
    const uint8_t* groupSizes;
    const uint8_t* transforms;
    const uint8_t* seams;
    uint64_t bytes;

    uint32_t GroupOf(uint32_t v) const { return MdlGet<uint32_t>(vertices + size_t(vertexSize) * v + GROUP_OFFSET); }
    const uint8_t* Vertex(uint32_t v) const { return vertices + size_t(vertexSize) * v; }
    uint32_t SeamVertex(uint32_t s) const { return MdlGet<uint32_t>(seams + size_t(MDL_SEAM_BYTES) * s); }
};

// Locates the arrays by walking them in stored order. It reads nothing beyond the header, so it
// can run before the array sizes are known to fit, but the header itself must be present.
GeosetView View(const uint8_t* record) {
    GeosetView g;
    for (int l = 0; l < 3; ++l)
        g.indexCounts[l] = MdlGet<uint32_t>(record + 4 + 4 * l);
    g.vertexCount = MdlGet<uint32_t>(record + 16);
    g.fvf = MdlGet<uint32_t>(record + 20);
    g.groupCount = MdlGet<uint32_t>(record + 24);
    g.transformCount = MdlGet<uint32_t>(record + 28);
    g.seamCount = MdlGet<uint32_t>(record + 32);
    g.vertexSize = GrFvfGetVertexSize(g.fvf);
    // The offset is kept in 64 bits so that large counts cannot wrap it and make an oversized
    // record look short.
    uint64_t at = MDL_GEO_HDR_BYTES;
    g.levels[0] = record + at;
    at += 2ull * g.indexCounts[0];
    g.levels[1] = g.levels[0];
    // A level with the same index count as the level before has no array of its own and reuses
    // that one. With counts 300, 300 and 120, level 1 shares level 0's array and level 2 starts
    // 600 bytes after the header.
    if (g.indexCounts[1] != g.indexCounts[0]) {
        g.levels[1] = record + at;
        at += 2ull * g.indexCounts[1];
    }
    g.levels[2] = g.levels[1];
    if (g.indexCounts[2] != g.indexCounts[1]) {
        g.levels[2] = record + at;
        at += 2ull * g.indexCounts[2];
    }
    g.vertices = record + at;
    at += uint64_t(g.vertexSize) * g.vertexCount;
    g.groupSizes = record + at;
    at += 4ull * g.groupCount;
    g.transforms = record + at;
    at += 4ull * g.transformCount;
    g.seams = record + at;
    at += uint64_t(MDL_SEAM_BYTES) * g.seamCount;
    g.bytes = at;
    return g;
}

bool Refuse(const char* what) {
    LogMsg(2, "Model combine: geoset left out, %s", what);
    return false;
}

}  // namespace

MdlComboSet::~MdlComboSet() {
    for (MdlCombineGroupData* group : groups)
        delete group;
}

// Vets a record before the other functions use it, since they index by its contents without checks
// of their own. The tests build on each other: the header before the view, the total size before
// any array is read.
bool MdlCombineCheckGeoset(const uint8_t* record, uint64_t bytes, uint32_t nodeCount) {
    if (bytes < MDL_GEO_HDR_BYTES)
        return Refuse("header cut short");
    uint32_t fvf = MdlGet<uint32_t>(record + 20);
    if ((fvf & REQUIRED_FVF) != REQUIRED_FVF || (fvf & GR_FVF_DIFFUSE))
        return Refuse("vertex format without position, group and normal, or with colour");
    GeosetView g = View(record);
    if (g.bytes > bytes)
        return Refuse("arrays past the record");
    if (g.vertexCount > MDL_COMBINE_MAX_VERTICES)
        return Refuse("too many vertices");
    for (int l = 0; l < 3; ++l) {
        if (g.indexCounts[l] % 3)
            return Refuse("index count not a multiple of 3");
        for (uint32_t i = 0; i < g.indexCounts[l]; ++i)
            if (MdlGet<uint16_t>(g.levels[l] + 2 * size_t(i)) >= g.vertexCount)
                return Refuse("index past the vertices");
    }
    uint64_t transforms = 0;
    for (uint32_t k = 0; k < g.groupCount; ++k) {
        // Each size is bounded because MapGroups copies the list into a local array of
        // MAX_TRANSFORM_IDS entries.
        uint32_t size = MdlGet<uint32_t>(g.groupSizes + 4 * size_t(k));
        if (!size || size > MAX_TRANSFORM_IDS)
            return Refuse("group of no or too many transforms");
        transforms += size;
    }
    // Sizes 2, 1 and 3 need a transform count of exactly 6. A larger sum would carry the group
    // lists into the seam data.
    if (transforms != g.transformCount)
        return Refuse("groups do not take the transform list");
    // A transform names a skeleton node: transform 200 on a 30-node skeleton has no entry.
    for (uint32_t t = 0; t < g.transformCount; ++t)
        if (MdlGet<uint32_t>(g.transforms + 4 * size_t(t)) >= nodeCount)
            return Refuse("transform past the skeleton's nodes");
    for (uint32_t v = 0; v < g.vertexCount; ++v)
        if (g.GroupOf(v) >= g.groupCount)
            return Refuse("vertex group past the groups");
    // Strictly ascending order lets BuildCopies follow the seams with a single cursor. Seams at 4,
    // 9, 9 are refused, as the second 9 would never be reached.
    for (uint32_t s = 0; s < g.seamCount; ++s)
        if (g.SeamVertex(s) >= g.vertexCount || (s && g.SeamVertex(s) <= g.SeamVertex(s - 1)))
            return Refuse("seams not ascending inside the vertices");
    return true;
}

// Adds a checked record to the set. Only the pointer is stored, so the record's memory must stay
// valid until the merge is done.
bool MdlComboSetAddGeoset(MdlComboSet* set, const uint8_t* record) {
    GeosetView g = View(record);
    // The first geoset fixes the vertex format, because the merged buffer has a single vertex
    // size.
    if (set->geosets.empty()) {
        set->fvf = g.fvf;
        set->vertexSize = g.vertexSize;
    } else if (set->fvf != g.fvf) {
        LogMsg(2, "Model combine: geoset of vertex format 0x%x left out of a material of 0x%x", g.fvf, set->fvf);
        return false;
    }
    // The sum counts source vertices before welding, so it is an upper limit on the merged size.
    // The merged indices are stored in 16 bits.
    if (uint64_t(set->vertexCount) + g.vertexCount > MDL_COMBINE_MAX_VERTICES) {
        LogMsg(2, "Model combine: geoset of %u vertices left out of a material holding %u", g.vertexCount,
               set->vertexCount);
        return false;
    }
    set->geosets.push_back(record);
    set->vertexCount += g.vertexCount;
    for (int l = 0; l < 3; ++l)
        set->indexCounts[l] += g.indexCounts[l];
    return true;
}

// Returns the set's group for a list of transforms, adding one if none matches. The set owns the
// result, and the pointer stays valid when more groups are added.
MdlCombineGroupData* MdlCombineFindGroup(MdlComboSet* set, uint32_t transformCount, const uint32_t* transforms) {
    ASSERT_MSG(transformCount <= MAX_TRANSFORM_IDS, "transformCount <= MAX_TRANSFORM_IDS");
    uint32_t sorted[MAX_TRANSFORM_IDS];
    std::memcpy(sorted, transforms, 4 * size_t(transformCount));
    // Sorting makes the order of the list irrelevant: 7, 3 and 3, 7 find the same group, and a
    // plain memory compare is enough.
    std::sort(sorted, sorted + transformCount);
    for (MdlCombineGroupData* group : set->groups)
        if (group->transformCount == transformCount &&
            !std::memcmp(group->transforms, sorted, 4 * size_t(transformCount)))
            return group;
    MdlCombineGroupData* group = new MdlCombineGroupData{0, -1, transformCount, {}, {}};
    std::memcpy(group->transforms, sorted, 4 * size_t(transformCount));
    set->groups.push_back(group);
    return group;
}

namespace {

void MarkTransforms(MdlCombineRemap* remap, const MdlCombineGroupData* group) {
    for (uint32_t t = 0; t < group->transformCount; ++t)
        remap[group->transforms[t]].kind = MDL_COMBINE_NODE_TRANSFORM;
}

// Builds, for each geoset, a table from its own group index to the set's group. Geosets that use
// the same transforms under different indices end up sharing a group.
void MapGroups(MdlComboSet* set) {
    set->geosetGroupMaps.clear();
    for (const uint8_t* record : set->geosets) {
        GeosetView g = View(record);
        std::vector<MdlCombineGroupData*> map;
        const uint8_t* transforms = g.transforms;
        for (uint32_t k = 0; k < g.groupCount; ++k) {
            uint32_t size = MdlGet<uint32_t>(g.groupSizes + 4 * size_t(k));
            uint32_t list[MAX_TRANSFORM_IDS];
            std::memcpy(list, transforms, 4 * size_t(size));
            transforms += 4 * size_t(size);
            map.push_back(MdlCombineFindGroup(set, size, list));
        }
        ASSERT_MSG(transforms == g.transforms + 4 * size_t(g.transformCount), "transforms==transTerm");
        set->geosetGroupMaps.push_back(std::move(map));
    }
}

using SeamTable = std::map<std::pair<uint32_t, uint32_t>, std::unique_ptr<MdlCombineSeamVertex>>;

// Splits each geoset into runs and seam vertices and hangs them on their groups. Only plain runs
// mark their transforms as used here. Seam vertices wait for JoinSeamGroups, which needs the marks
// from every set.
void BuildCopies(MdlComboSet* set, MdlCombineRemap* remap, SeamTable* seams,
                 std::vector<MdlCombineSeamVertex*>* seamOrder, std::deque<MdlCombineCopyVertex>* pool) {
    set->vertexMaps.assign(set->geosets.size(), {});
    for (uint32_t gi = 0; gi < set->geosets.size(); ++gi) {
        GeosetView g = View(set->geosets[gi]);
        set->vertexMaps[gi].assign(g.vertexCount, 0);
        const std::vector<MdlCombineGroupData*>& groups = set->geosetGroupMaps[gi];
        uint32_t seam = 0;
        uint32_t i = 0;
        while (i < g.vertexCount) {
            MdlCombineGroupData* group = groups[g.GroupOf(i)];
            // The pool is a deque because push_back leaves its existing elements in place, and the
            // groups and seam copies keep pointers to them.
            pool->push_back({1, g.Vertex(i), i, gi, nullptr});
            MdlCombineCopyVertex* cv = &pool->back();
            if (seam < g.seamCount && g.SeamVertex(seam) == i) {
                const uint8_t* rec = g.seams + size_t(MDL_SEAM_BYTES) * seam;
                // A seam record holds the vertex index, then the two key halves at bytes 4 and 8.
                std::pair<uint32_t, uint32_t> key(MdlGet<uint32_t>(rec + 4), MdlGet<uint32_t>(rec + 8));
                std::unique_ptr<MdlCombineSeamVertex>& slot = (*seams)[key];
                if (!slot) {
                    slot = std::make_unique<MdlCombineSeamVertex>();
                    slot->key0 = key.first;
                    slot->key1 = key.second;
                    std::memcpy(slot->position, g.Vertex(i), 12);
                    std::memcpy(slot->normal, g.Vertex(i) + NORMAL_OFFSET, 12);
                    // The table is sorted by key, so the order of first appearance is recorded
                    // separately for JoinSeamGroups.
                    seamOrder->push_back(slot.get());
                }
                MdlCombineSeamVertex* sv = slot.get();
                MdlCombineSeamCopy* match = nullptr;
                for (const std::unique_ptr<MdlCombineSeamCopy>& cmd : sv->cmds) {
                    // A copy in another set lives in another vertex buffer, so it cannot be welded
                    // onto.
                    if (cmd->set != set)
                        continue;
                    // Without texture coordinates there is nothing that could differ.
                    if (!(set->fvf & GR_FVF_TEXCOORDS(8)) ||
                        MdlFvfTexcoordsMatch(set->fvf, set->vertexSize, cmd->first->source, g.Vertex(i))) {
                        match = cmd.get();
                        break;
                    }
                }
                // Recorded for welded vertices too, so that their transforms count towards the
                // seam's joint group even though they are not written.
                sv->groups.push_back(group);
                if (match) {
                    match->verts.push_back(cv);
                } else {
                    sv->cmds.push_back(std::unique_ptr<MdlCombineSeamCopy>(new MdlCombineSeamCopy{cv, {}, group, set}));
                    cv->seamVert = sv;
                    group->copies.push_back(cv);
                    group->flags |= 1;
                }
                ++i;
                ++seam;
                continue;
            }
            MarkTransforms(remap, group);
            uint32_t end = i + 1;
            uint32_t nextSeam = seam < g.seamCount ? g.SeamVertex(seam) : g.vertexCount;
            // A run ends at the next seam or at a change of group. Take ten vertices with a seam
            // at 4, and group 0 up to vertex 5: the result is a run of 4, the seam vertex, a run
            // of 1 at vertex 5 and a run of 4 from vertex 6.
            while (end < g.vertexCount && end < nextSeam && g.GroupOf(end) == g.GroupOf(i))
                ++end;
            cv->vertexCount = end - i;
            group->copies.push_back(cv);
            group->flags |= 1;
            i = end;
        }
        ASSERT_MSG(i == g.vertexCount, "srcVertexIndex == geoHdr.vertexCount");
        ASSERT_MSG(seam == g.seamCount, "seamTerm==currSeamVert");
    }
}

// Gives every copy of a seam vertex the same transforms, so that the copies move together in all
// sets. The joint list is the union of the occurrences' transforms, less those still unused. With
// groups 3, 7 and 7, 9, and 9 unused, the copies all go to group 3, 7.
void JoinSeamGroups(const std::vector<MdlCombineSeamVertex*>& seamOrder, MdlCombineRemap* remap) {
    for (MdlCombineSeamVertex* sv : seamOrder) {
        uint32_t unionCount = 0;
        uint32_t unionTransforms[MAX_TRANSFORM_IDS];
        bool warned = false;
        for (const MdlCombineGroupData* group : sv->groups) {
            for (uint32_t t = 0; t < group->transformCount; ++t) {
                uint32_t transform = group->transforms[t];
                if (remap[transform].kind == MDL_COMBINE_NODE_UNUSED ||
                    std::find(unionTransforms, unionTransforms + unionCount, transform) != unionTransforms + unionCount)
                    continue;
                // Transforms beyond the limit are dropped from the union, and the warning is
                // logged once per seam vertex.
                if (unionCount == MAX_TRANSFORM_IDS) {
                    if (!warned)
                        LogMsg(2, "too many seam groups for combine");
                    warned = true;
                    continue;
                }
                unionTransforms[unionCount++] = transform;
            }
        }
        // No plain run or earlier seam vertex uses these transforms, so they are marked here and
        // the copies keep their groups. The marks count for the seam vertices that follow, which
        // makes the result depend on seamOrder.
        if (!unionCount) {
            for (const MdlCombineGroupData* group : sv->groups)
                MarkTransforms(remap, group);
            continue;
        }
        for (const std::unique_ptr<MdlCombineSeamCopy>& cmd : sv->cmds) {
            // This may append a new group to the set, which is why groups are numbered only after
            // this step.
            MdlCombineGroupData* joined = MdlCombineFindGroup(cmd->set, unionCount, unionTransforms);
            if (joined == cmd->group)
                continue;
            std::vector<MdlCombineCopyVertex*>& old = cmd->group->copies;
            old.erase(std::find(old.begin(), old.end(), cmd->first));
            // The low flag bit says that a group has vertices to write. A group that loses its
            // last copy is left out of the numbering.
            if (old.empty())
                cmd->group->flags &= ~1u;
            joined->copies.push_back(cmd->first);
            joined->flags |= 1;
            cmd->group = joined;
        }
    }
}

// Writes the vertices group by group and records where each source vertex went. Group numbers must
// be final by now, as they are stored in the vertices.
void WriteVertices(MdlComboSet* set) {
    set->verts.SetCount(set->vertexCount * set->vertexSize);
    uint32_t written = 0;
    uint32_t size = set->vertexSize;
    for (MdlCombineGroupData* group : set->groups) {
        for (MdlCombineCopyVertex* cv : group->copies) {
            ASSERT_MSG(written + cv->vertexCount <= set->vertexCount, "dstVert <= combo.verts.Term()");
            uint8_t* dst = set->verts.Ptr() + size_t(written) * size;
            std::memcpy(dst, cv->source, size_t(cv->vertexCount) * size);
            for (uint32_t k = 0; k < cv->vertexCount; ++k) {
                MdlPut<uint32_t>(dst + size_t(k) * size + GROUP_OFFSET, uint32_t(group->number));
                // A run of 3 from source vertex 5 written at 40 maps 5, 6 and 7 to 40, 41 and 42.
                set->vertexMaps[cv->geoset][cv->sourceIndex + k] = written + k;
            }
            if (MdlCombineSeamVertex* sv = cv->seamVert) {
                ASSERT_MSG(1 == cv->vertexCount, "1==cv->vertexCount");
                std::memcpy(dst, sv->position, 12);
                std::memcpy(dst + NORMAL_OFFSET, sv->normal, 12);
                for (const std::unique_ptr<MdlCombineSeamCopy>& cmd : sv->cmds) {
                    if (cmd->first != cv)
                        continue;
                    for (MdlCombineCopyVertex* welded : cmd->verts) {
                        ASSERT_MSG(1 == welded->vertexCount && !welded->seamVert, "1==scv->vertexCount");
                        // A welded vertex takes no space of its own. Its map entry points at the
                        // first copy, so triangles from both geosets share one vertex.
                        set->vertexMaps[welded->geoset][welded->sourceIndex] = written;
                    }
                }
            }
            written += cv->vertexCount;
        }
    }
    // Welded copies make the buffer shorter than reserved.
    set->verts.SetCount(written * size);
}

// Joins the geosets' index lists per level, translated through the vertex maps that WriteVertices
// filled. Levels that share an array in the source each get a full list here.
void BuildIndices(MdlComboSet* set) {
    for (uint32_t level = 0; level < 3; ++level) {
        set->tris[level].SetCount(0);
        if (!set->indexCounts[level])
            continue;
        for (uint32_t gi = 0; gi < set->geosets.size(); ++gi) {
            GeosetView g = View(set->geosets[gi]);
            const std::vector<uint32_t>& map = set->vertexMaps[gi];
            for (uint32_t i = 0; i < g.indexCounts[level]; ++i)
                set->tris[level].Add(uint16_t(map[MdlGet<uint16_t>(g.levels[level] + 2 * size_t(i))]));
        }
        ASSERT_MSG(set->tris[level].Count() == set->indexCounts[level], "dstTriPtr==combo.tris[detailIndex].Term()");
    }
}

}  // namespace

// Runs the merge over all sets at once. The remap is read and marked along the way, and
// skeletonName serves only the warning and may be null.
void MdlCombineMergeGeometry(MdlComboSet* const* sets, uint32_t setCount, MdlCombineRemap* remap,
                             const wchar_t* skeletonName) {
    SeamTable seams;
    std::vector<MdlCombineSeamVertex*> seamOrder;
    std::deque<MdlCombineCopyVertex> pool;
    for (uint32_t s = 0; s < setCount; ++s)
        MapGroups(sets[s]);
    // Every set must be through this loop before the seams are joined. Otherwise a transform used
    // only by a later set would still count as unused.
    for (uint32_t s = 0; s < setCount; ++s)
        BuildCopies(sets[s], remap, &seams, &seamOrder, &pool);
    JoinSeamGroups(seamOrder, remap);
    bool warned = false;
    for (uint32_t s = 0; s < setCount; ++s) {
        int32_t number = 0;
        for (MdlCombineGroupData* group : sets[s]->groups) {
            // Numbers run without gaps over the groups in use, starting from 0 in each set. With
            // the middle one of three groups empty, the others become 0 and 1.
            if (!group->flags)
                continue;
            group->number = number++;
            // The warning comes once per merge, and the numbering carries on past 255.
            if (group->number > 255 && !warned) {
                LogMsgUnicode(2, L"Too many groups for '%s'", skeletonName ? skeletonName : L"");
                warned = true;
            }
        }
    }
    for (uint32_t s = 0; s < setCount; ++s) {
        WriteVertices(sets[s]);
        BuildIndices(sets[s]);
        // The runs lived in this call's pool.
        for (MdlCombineGroupData* group : sets[s]->groups)
            group->copies.clear();
    }
}

// Appends the transform count of each used group and its renumbered transforms as one flat list.
// It walks the groups in the same order and with the same flag test as the numbering, so a
// vertex's group number is the position of its count among those added here.
void MdlCombineCollectGroups(const MdlComboSet* set, TArray<uint32_t>* groupCounts, TArray<uint32_t>* transforms,
                             const MdlCombineRemap* remap) {
    for (const MdlCombineGroupData* group : set->groups) {
        if (!group->flags)
            continue;
        groupCounts->Add(group->transformCount);
        for (uint32_t t = 0; t < group->transformCount; ++t) {
            // The remap's transform numbers must be filled in before this call, as -1 means that
            // none was assigned.
            int32_t renumbered = remap[group->transforms[t]].transform;
            ASSERT_MSG(renumbered != -1, "(unsigned)-1!=transformRemap[group->transforms[i]].transform");
            transforms->Add(uint32_t(renumbered));
        }
    }
}
