// Geosets of grgeoset.h: creation with its checks, copies, index replacement, the internal queries
// and the back end's callbacks. Picking is in grgeosetpick.cpp.
#include "engine/gr/grgeoset.h"

#include <cmath>
#include <cstdarg>

#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "base/rtl/prop.h"
#include "base/rtl/str.h"
#include "engine/gr/grfvf.h"

namespace {

// Where a geoset's blocks come from: copied, or taken over from the caller.
uint8_t* TakeOrCopy(const void* block, size_t bytes, bool take) {
    // A taken block becomes the geoset's own as it stands, so it must come from the Mem allocator:
    // MemSize is asked for its size here and MemFree releases it later. An empty block passes the
    // check whatever its pointer.
    if (take) {
        ASSERT_MSG(!bytes || MemSize(block) >= bytes, "m_alloc >= m_count");
        return static_cast<uint8_t*>(const_cast<void*>(block));
    }
    // Copying nothing gives null, so a geoset without vertices or indices holds a null pointer for
    // them.
    return bytes ? static_cast<uint8_t*>(MemAllocCopy(block, bytes, 0, __FILE__, __LINE__)) : nullptr;
}

// Positions this far out cannot come from a real model, and their bounds would overflow.
const float GR_GEOSET_MAX_COORDINATE = 1e18f;

// Returns false so that a failed check can log its reason and leave in one statement. The format
// attribute has the compiler match the arguments to the format string, hence the unsigned casts at
// the calls.
__attribute__((format(printf, 1, 2))) bool Refuse(const char* format, ...) {
    char reason[256];
    va_list args;
    va_start(args, format);
    StrPrintfVA(reason, sizeof(reason), format, args);
    va_end(args);
    LogMsg(2, "GrGeosetCreate(): %s", reason);
    return false;
}

// Whether every index names one of the first `vertexCount` vertices.
bool CheckIndices(uint32_t indexCount, const uint16_t* indices, uint32_t vertexCount) {
    // An empty list passes without `indices` being read, so it may be null then.
    for (uint32_t i = 0; i < indexCount; ++i) {
        if (indices[i] >= vertexCount)
            return Refuse("index %u names vertex %u beyond the vertices", unsigned(i), unsigned(indices[i]));
    }
    return true;
}

// Whether the data makes a geoset: model files supply it, so nothing here may reach an assertion.
bool CheckData(uint32_t vertexCount, uint32_t vertexFvf, const void* vertices, uint32_t indexCount,
               const uint16_t* indices, uint32_t groupCount, const uint32_t* transformCounts, uint32_t placementCount,
               const uint32_t* placements) {
    if (!(vertexFvf & GR_FVF_POSITION))
        return Refuse("vertex format 0x%x has no positions", unsigned(vertexFvf));
    // Without a group index in the vertices nothing could tell two groups apart; a single group
    // needs none, as every vertex then counts as group 0.
    if (groupCount > 1 && !(vertexFvf & GR_FVF_GROUP))
        return Refuse("%u groups without group indices in format 0x%x", unsigned(groupCount), unsigned(vertexFvf));
    if (groupCount > GR_GEOSET_MAX_GROUPS)
        return Refuse("%u groups, more than %u", unsigned(groupCount), unsigned(GR_GEOSET_MAX_GROUPS));
    // The product is taken in 64 bits because a 32-bit one could wrap and slip under the limit:
    // 0x10000000 vertices of 16 bytes would come out as 0.
    uint64_t bytes = uint64_t(vertexCount) * GrFvfGetVertexSize(vertexFvf);
    if (bytes >= MAX_ALLOC || (bytes && !vertices) || (indexCount && !indices))
        return Refuse("%u vertices or %u indices without their data", unsigned(vertexCount), unsigned(indexCount));
    // A group count of 0 stands for an ungrouped geoset, which is handled as one group from here
    // on.
    uint32_t groups = groupCount ? groupCount : 1;
    uint32_t blended = 0;
    // Each group must blend at least one transform, and the placements must cover the sum: counts
    // of 1, 2 and 3 need at least 6 placements. Without `transformCounts` the loop does not run
    // and no minimum applies.
    for (uint32_t group = 0; transformCounts && group < groups; ++group) {
        if (!transformCounts[group] || transformCounts[group] > GR_GEOSET_MAX_BLEND)
            return Refuse("group %u blends %u transforms", unsigned(group), unsigned(transformCounts[group]));
        blended += transformCounts[group];
    }
    if (transformCounts && placementCount < blended)
        return Refuse("%u placements for %u blended transforms", unsigned(placementCount), unsigned(blended));
    // Placements may be null even with a nonzero count; CreateChecked then leaves those entries at
    // zero.
    for (uint32_t i = 0; placements && i < placementCount; ++i) {
        if (placements[i] >= GR_GEOSET_MAX_TRANSFORMS)
            return Refuse("placement %u names world transform %u", unsigned(i), unsigned(placements[i]));
    }
    uint32_t stride = GrFvfGetVertexSize(vertexFvf);
    const uint8_t* vertex = static_cast<const uint8_t*>(vertices);
    for (uint32_t i = 0; i < vertexCount; ++i, vertex += stride) {
        float position[3];
        // Copied out rather than read through a float pointer, so the caller's vertex data needs
        // no particular alignment.
        MemCopy(position, vertex, sizeof(position));
        for (float c : position) {
            // The comparison is negated so that a NaN is refused too: it compares false with
            // everything, and a plain `>=` test would let it through.
            if (!(std::fabs(c) < GR_GEOSET_MAX_COORDINATE))
                return Refuse("vertex %u lies at a non-finite or far position", unsigned(i));
        }
        uint32_t group = 0;
        if (vertexFvf & GR_FVF_GROUP)
            MemCopy(&group, vertex + 12, sizeof(group));
        // CreateChecked uses this value as an array index without testing it again, so the bound
        // has to hold here. Vertices without a group index keep group 0, which passes.
        if (group >= groups)
            return Refuse("vertex %u names group %u", unsigned(i), unsigned(group));
    }
    return CheckIndices(indexCount, indices, vertexCount);
}

// A take flag hands the block over even when creation fails, so a refusal has to free it; the
// caller no longer owns it. Blocks without their flag stay the caller's and are left alone.
void FreeTaken(const void* vertices, const uint16_t* indices, uint32_t flags) {
    if (flags & GR_GEOSET_TAKE_VERTICES)
        MemFree(const_cast<void*>(vertices));
    if (flags & GR_GEOSET_TAKE_INDICES)
        MemFree(const_cast<uint16_t*>(indices));
}

// Builds a geoset and its data from caller input. The result carries one reference, which belongs
// to the caller; refused data gives null.
CIGrGeoset* CreateChecked(uint32_t vertexCount, uint32_t vertexFvf, const void* vertices, uint32_t indexCount,
                          const uint16_t* indices, uint32_t groupCount, const uint32_t* transformCounts,
                          uint32_t placementCount, const uint32_t* placements, uint32_t flags) {
    // Everything is checked before the first allocation, so a refusal has only the taken blocks to
    // clean up.
    if (!CheckData(vertexCount, vertexFvf, vertices, indexCount, indices, groupCount, transformCounts,
                   placementCount, placements)) {
        FreeTaken(vertices, indices, flags);
        return nullptr;
    }
    CIGrGeosetData* data = MemNewObject<CIGrGeosetData>(__FILE__, __LINE__);
    // A new object starts with no references. This one is the geoset's hold on its data, which
    // ~CIGrGeoset gives up.
    data->AddRef();
    data->m_vertexFvf = vertexFvf;
    data->m_vertexCount = vertexCount;
    data->m_vertexStride = GrFvfGetVertexSize(vertexFvf);
    data->m_vertices = TakeOrCopy(vertices, size_t(vertexCount) * data->m_vertexStride,
                                  (flags & GR_GEOSET_TAKE_VERTICES) != 0);
    data->m_indices = reinterpret_cast<uint16_t*>(
        TakeOrCopy(indices, size_t(indexCount) * sizeof(uint16_t), (flags & GR_GEOSET_TAKE_INDICES) != 0));
    data->m_indexCount = indexCount;
    data->m_groupCount = groupCount ? groupCount : 1;
    data->m_groupVertexCount.SetCount(data->m_groupCount);
    // The counts are built by incrementing, so they have to start from zero.
    data->m_groupVertexCount.ZeroRange(0, data->m_groupCount);
    if ((vertexFvf & GR_FVF_GROUP) && vertexCount) {
        // The group index is the four bytes right after the 12-byte position.
        const uint8_t* vertex = data->m_vertices + 12;
        for (uint32_t i = 0; i < vertexCount; ++i, vertex += data->m_vertexStride) {
            uint32_t group;
            MemCopy(&group, vertex, sizeof(group));
            ++data->m_groupVertexCount[group];
        }
    } else {
        data->m_groupVertexCount[0] = vertexCount;
    }
    data->m_groupTransformCount.SetCount(data->m_groupCount);
    for (uint32_t group = 0; group < data->m_groupCount; ++group)
        data->m_groupTransformCount[group] = transformCounts ? transformCounts[group] : 1;
    // There is room for at least one placement per group, which is what the groups need when no
    // transform counts are given and each blends one. Three groups without placements get three
    // zeros, so all of them use world transform 0.
    uint32_t entries = placementCount > data->m_groupCount ? placementCount : data->m_groupCount;
    data->m_placements.SetCount(entries);
    data->m_placements.ZeroRange(0, entries);
    uint32_t largest = 0;
    for (uint32_t i = 0; placements && i < placementCount; ++i) {
        data->m_placements[i] = placements[i];
        largest = placements[i] > largest ? placements[i] : largest;
    }
    // One more than the highest transform named: placements 0, 4 and 2 give 5, and no placements
    // give 1.
    data->m_worldTransformCount = largest + 1;
    data->m_coveredVertexCount = vertexCount;
    CIGrGeoset* geoset = MemNewObject<CIGrGeoset>(__FILE__, __LINE__);
    geoset->AddRef();
    geoset->m_data = data;
    return geoset;
}

// Uses up the caller's reference: once the handle exists, it is what keeps the geoset alive. A
// null geoset passes through as a null handle, so the create functions can hand on a refusal
// without testing for it.
HGrGeoset MakeGeosetHandle(CIGrGeoset* geoset) {
    if (!geoset)
        return nullptr;
    ASSERT(PropIsInteractive());
    HGrGeoset handle = HandleCreate(geoset, "HGrGeoset", GR_GEOMETRY_KEY, nullptr, nullptr);
    geoset->Release();
    return handle;
}

// A copy of `source` with the index list `indices` (taken over or copied).
CIGrGeosetData* CopyData(const CIGrGeosetData& source, uint32_t indexCount, const uint16_t* indices, bool take) {
    // The indices are not checked here, so callers run CheckIndices first. The result holds one
    // reference for the geoset that will own it, and its vertices are duplicated, so the two data
    // objects share no vertex or index block.
    CIGrGeosetData* dst = MemNewObject<CIGrGeosetData>(__FILE__, __LINE__);
    ASSERT(dst != &source);
    ASSERT_MSG(dst->RefCount() == 0, "dst->GetRefCount() == 0");
    dst->AddRef();
    dst->m_indices = reinterpret_cast<uint16_t*>(TakeOrCopy(indices, size_t(indexCount) * sizeof(uint16_t), take));
    dst->m_indexCount = indexCount;
    dst->m_groupCount = source.m_groupCount;
    dst->m_coveredVertexCount = source.m_coveredVertexCount;
    size_t bytes = size_t(source.m_vertexCount) * source.m_vertexStride;
    dst->m_vertices = bytes ? static_cast<uint8_t*>(MemAllocCopy(source.m_vertices, bytes, 0, __FILE__, __LINE__))
                            : nullptr;
    dst->m_groupVertexCount = source.m_groupVertexCount;
    dst->m_groupTransformCount = source.m_groupTransformCount;
    dst->m_placements = source.m_placements;
    dst->m_vertexFvf = source.m_vertexFvf;
    dst->m_vertexCount = source.m_vertexCount;
    dst->m_vertexStride = source.m_vertexStride;
    dst->m_worldTransformCount = source.m_worldTransformCount;
    return dst;
}

// The mean (x, y) of `count` positions `stride` bytes apart.
GrVec2 MeanXy(const uint8_t* vertex, uint32_t stride, uint32_t count) {
    // Reads x and y from the start of each vertex, where the position lies. Positions (0, 0) and
    // (2, 4) give (1, 2); with no vertices the zero sum is returned, which avoids dividing by
    // zero.
    GrVec2 sum = {0, 0};
    for (uint32_t i = 0; i < count; ++i, vertex += stride) {
        float xy[2];
        MemCopy(xy, vertex, sizeof(xy));
        sum.x += xy[0];
        sum.y += xy[1];
    }
    return count ? GrVec2{sum.x / float(count), sum.y / float(count)} : sum;
}

// Gives all vertices of an appended geoset one and the same texture coordinate, for a set that the
// geoset's own format lacks. `destVertices` points at this geoset's first vertex in the
// destination, not at the start of a shared buffer.
void WriteTexCoord(const CIGrGeoset* geoset, void* destVertices, uint32_t destFormat, uint32_t destStride,
                   const GrVec2* value, uint32_t texCoord) {
    const CIGrGeosetData& data = *geoset->m_data;
    // Sets the geoset brings itself are kept: with two of its own, calls for sets 0 and 1 change
    // nothing and a call for set 2 writes.
    if (texCoord < GR_FVF_TEXCOORD_COUNT(data.m_vertexFvf))
        return;
    ASSERT_MSG(texCoord < GR_FVF_TEXCOORD_COUNT(destFormat), "texCoord < texCount");
    uint8_t* curr = static_cast<uint8_t*>(destVertices);
    uint8_t* destTerm = curr + size_t(destStride) * data.m_vertexCount;
    // The mean comes from the destination's positions, so they must already be written, and any
    // transform applied to them there counts.
    GrVec2 uv = value ? *value : MeanXy(curr, destStride, data.m_vertexCount);
    uint32_t offset = GrFvfGetTexCoordOffset(destFormat, texCoord);
    for (uint32_t i = 0; i < data.m_vertexCount; ++i, curr += destStride) {
        ASSERT(curr < destTerm);
        MemCopy(curr + offset, &uv, sizeof(uv));
    }
}

}  // namespace

// Both blocks belong to the data whether they were copied or taken, so both are freed the same
// way.
CIGrGeosetData::~CIGrGeosetData() {
    MemFree(m_indices);
    MemFree(m_vertices);
}

// The id is how the back end's callbacks find the geoset, and it stays the same when the indices
// are replaced.
CIGrGeoset::CIGrGeoset() {
    AssignId(DDI_TYPE_GEOSET);
}

CIGrGeoset::~CIGrGeoset() {
    if (m_data)
        m_data->Release();
}

// Creates an ungrouped geoset without a handle; the caller must release the reference it receives.
// If the format has group indices, they must all be 0.
CIGrGeoset* IGrGeosetCreate(uint32_t vertexCount, uint32_t vertexFvf, const void* vertices, uint32_t indexCount,
                            const uint16_t* indices, uint32_t flags) {
    return CreateChecked(vertexCount, vertexFvf, vertices, indexCount, indices, 0, nullptr, 0, nullptr, flags);
}

HGrGeoset GrGeosetCreate(uint32_t vertexCount, uint32_t vertexFvf, const void* vertices, uint32_t indexCount,
                         const uint16_t* indices, uint32_t flags) {
    return MakeGeosetHandle(IGrGeosetCreate(vertexCount, vertexFvf, vertices, indexCount, indices, flags));
}

HGrGeoset GrGeosetCreateGrouped(uint32_t vertexCount, uint32_t vertexFvf, const void* vertices, uint32_t indexCount,
                                const uint16_t* indices, uint32_t groupCount, const uint32_t* transformCounts,
                                uint32_t placementCount, const uint32_t* placements, uint32_t flags) {
    return MakeGeosetHandle(CreateChecked(vertexCount, vertexFvf, vertices, indexCount, indices, groupCount,
                                          transformCounts, placementCount, placements, flags));
}

// Makes a separate geoset with its own id and its own copy of the vertices. Of the flags only
// GR_GEOSET_TAKE_INDICES has an effect, and a taken list is used up even when it is refused.
HGrGeoset GrGeosetCopy(HGrGeoset source, uint32_t indexCount, const uint16_t* indices, uint32_t flags) {
    CIGrGeoset* sourcePtr = IGrGeosetGet(source);
    ASSERT(sourcePtr);
    bool take = (flags & GR_GEOSET_TAKE_INDICES) != 0;
    if (!CheckIndices(indexCount, indices, sourcePtr->m_data->m_vertexCount)) {
        FreeTaken(nullptr, indices, flags & GR_GEOSET_TAKE_INDICES);
        return nullptr;
    }
    CIGrGeoset* geoset = MemNewObject<CIGrGeoset>(__FILE__, __LINE__);
    geoset->AddRef();
    geoset->m_data = CopyData(*sourcePtr->m_data, indexCount, indices, take);
    return MakeGeosetHandle(geoset);
}

// Builds a complete new data object and swaps it in, so a refused index list leaves the geoset as
// it was.
bool GrGeosetSetIndices(HGrGeoset geoset, uint32_t indexCount, const uint16_t* indices, uint32_t coveredVertexCount,
                        uint32_t flags) {
    CIGrGeoset* ptr = IGrGeosetGet(geoset);
    ASSERT(ptr);
    const CIGrGeosetData& old = *ptr->m_data;
    // The limit is the stored vertex count, not the count covered so far. Since the copy keeps all
    // vertices, a later call can widen the coverage again.
    uint32_t covered = coveredVertexCount < old.m_vertexCount ? coveredVertexCount : old.m_vertexCount;
    if (!CheckIndices(indexCount, indices, covered)) {
        FreeTaken(nullptr, indices, flags & GR_GEOSET_TAKE_INDICES);
        return false;
    }
    CIGrGeosetData* data = CopyData(old, indexCount, indices, (flags & GR_GEOSET_TAKE_INDICES) != 0);
    data->m_coveredVertexCount = covered;
    // The groups whose first vertex lies within the covered vertices stay.
    uint32_t groups = 0;
    uint32_t before = 0;
    // With groups of 4, 4 and 4 vertices and 5 covered, `before` goes from 0 to 4 to 8 and two
    // groups stay. The walk uses the full per-group list, which is not shortened, so dropped
    // groups can come back later.
    while (groups < old.m_groupVertexCount.Count() && before <= covered) {
        before += old.m_groupVertexCount[groups];
        ++groups;
    }
    data->m_groupCount = groups;
    // Released only now because `old` refers to this object and the copy and the group walk above
    // read from it.
    ptr->m_data->Release();
    ptr->m_data = data;
    // Every back end drops its buffers and reads the geoset again under the same id.
    IGrIdRelease(DDI_TYPE_GEOSET, ptr->GetId());
    return true;
}

CIGrGeoset* IGrGeosetGet(HGrGeoset geoset) {
    return static_cast<CIGrGeoset*>(IGrIdFromHandle(geoset, GR_GEOMETRY_KEY, DDI_TYPE_GEOSET));
}

// The id must belong to a live geoset. The pointer is borrowed and carries no reference;
// GrGeosetSetIndices replaces the data behind it.
CIGrGeosetData* IGrGeosetFromId(uint32_t id) {
    return static_cast<CIGrGeoset*>(IGrIdDeref(DDI_TYPE_GEOSET, id))->m_data;
}

uint32_t IGrGeosetGetGroupCount(const CIGrGeoset* geoset) {
    return geoset->m_data->m_groupCount;
}

uint32_t IGrGeosetGetIndexCount(const CIGrGeoset* geoset) {
    return geoset->m_data->m_indexCount;
}

// The covered count, which can be smaller than the number of vertices stored and written by
// IGrGeosetAppend; size destination buffers with that in mind.
uint32_t IGrGeosetGetVertexCount(const CIGrGeoset* geoset) {
    return geoset->m_data->m_coveredVertexCount;
}

uint32_t IGrGeosetGetTransformCount(const CIGrGeoset* geoset) {
    return geoset->m_data->m_worldTransformCount;
}

// Both lists are borrowed from the data and keep their full length even after GrGeosetSetIndices
// has lowered the group count.
void IGrGeosetGetPlacements(const CIGrGeoset* geoset, const uint32_t** transformCounts, const uint32_t** placements) {
    *transformCounts = geoset->m_data->m_groupTransformCount.Ptr();
    *placements = geoset->m_data->m_placements.Ptr();
}

// Walks the vertices as consecutive runs, group 0 first, so it relies on their being stored in
// group order: counts of 3 and 5 put group 1 at vertex 3. `bounds` needs room for one entry per
// group.
void IGrGeosetGetGroupBounds(const CIGrGeoset* geoset, GrBound* bounds) {
    const CIGrGeosetData& data = *geoset->m_data;
    const uint8_t* vertex = data.m_vertices;
    for (uint32_t group = 0; group < data.m_groupCount; ++group) {
        uint32_t count = data.m_groupVertexCount[group];
        GrBoundFromPoints(&bounds[group], count, reinterpret_cast<const GrVec3*>(vertex), data.m_vertexStride);
        vertex += size_t(count) * data.m_vertexStride;
    }
}

// Appends the geoset to shared buffers and moves both positions on for the next one. The buffers
// are passed from their start, and all stored vertices are written, covered or not.
void IGrGeosetAppend(const CIGrGeoset* geoset, void* destVertices, uint32_t destFormat, uint16_t* destIndices,
                     uint32_t* vertexBase, uint32_t* indexPosition, const GrMatrix* world, const GrMatrix* texture) {
    const CIGrGeosetData& data = *geoset->m_data;
    ConvertFvf(destVertices, *vertexBase, destFormat, data.m_vertices, data.m_vertexFvf, data.m_vertexCount, world,
               world != nullptr);
    // Only texture set 0 is transformed, and only after the conversion has written it.
    if (texture && GR_FVF_TEXCOORD_COUNT(destFormat))
        GrFvfTransformTexCoords(destVertices, *vertexBase, destFormat, 0, data.m_vertexCount, *texture);
    // Indices are shifted to where the vertices landed: index 7 at base 100 becomes 107. They stay
    // 16 bits wide, so the caller must keep the batch within 65536 vertices.
    for (uint32_t i = 0; i < data.m_indexCount; ++i)
        destIndices[*indexPosition + i] = uint16_t(data.m_indices[i] + *vertexBase);
    *vertexBase += data.m_vertexCount;
    *indexPosition += data.m_indexCount;
}

// Without a point the set gets the mean position instead; the point's z is not used.
void IGrGeosetFillTexCoord(const CIGrGeoset* geoset, void* destVertices, uint32_t destFormat, uint32_t destStride,
                           const GrVec3* point, uint32_t texCoord) {
    GrVec2 xy;
    if (point)
        xy = {point->x, point->y};
    WriteTexCoord(geoset, destVertices, destFormat, destStride, point ? &xy : nullptr, texCoord);
}

void IGrGeosetZeroTexCoord(const CIGrGeoset* geoset, void* destVertices, uint32_t destFormat, uint32_t destStride,
                           uint32_t texCoord) {
    // Passed as a real value because a null one would make WriteTexCoord use the mean position.
    const GrVec2 zero = {0, 0};
    WriteTexCoord(geoset, destVertices, destFormat, destStride, &zero, texCoord);
}

// Reports the covered vertex count, the range the indices stay within, whereas
// DdiGeosetGetVertices reports all stored vertices. The two differ once GrGeosetSetIndices has
// narrowed the coverage.
void DdiGeosetGetIndices(uint32_t id, uint32_t* indexCount, const uint16_t** indices, uint32_t* vertexCount) {
    const CIGrGeosetData* data = IGrGeosetFromId(id);
    *indexCount = data->m_indexCount;
    *indices = data->m_indices;
    *vertexCount = data->m_coveredVertexCount;
}

// The vertex block is lent, not copied, and lives only as long as the geoset's current data.
void DdiGeosetGetVertices(uint32_t id, uint32_t* vertexCount, const void** vertices, uint32_t* vertexFvf) {
    const CIGrGeosetData* data = IGrGeosetFromId(id);
    *vertexCount = data->m_vertexCount;
    *vertices = data->m_vertices;
    *vertexFvf = data->m_vertexFvf;
}
