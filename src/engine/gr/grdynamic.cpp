// Dynamic geometry and dynasets of grdynamic.h.
#include "engine/gr/grdynamic.h"

#include "base/rtl/assertion.h"
#include "base/rtl/mem.h"
#include "base/rtl/prop.h"
#include "engine/gr/grfrustum.h"
#include "engine/gr/grfvf.h"
#include "engine/gr/grgeoset.h"

namespace {

// Corners beyond this are no real geometry: the bounds stay empty.
const float GR_DYNAMIC_BOUNDS_LIMIT = 1e6f;

// Bytes per vertex as the back end's buffers lay a format out: texture sets count up to the highest
// one present, so that a fill writes exactly the stride the back end reserved.
uint32_t BufferVertexSize(uint32_t fvf) {
    // Works on a format's flag bits alone, so a vertex of a given format has the same size in
    // every dynaset.
    uint32_t bytes = 0;
    const uint32_t threeFloats[] = {GR_FVF_POSITION, GR_FVF_NORMAL, GR_FVF_TANGENT, GR_FVF_BITANGENT,
                                    GR_FVF_TANGENT_FRAME};
    for (uint32_t bit : threeFloats)
        bytes += (fvf & bit) ? 12 : 0;
    bytes += (fvf & GR_FVF_GROUP) ? 4 : 0;
    bytes += (fvf & GR_FVF_DIFFUSE) ? 4 : 0;
    // The count follows the highest set. For 0x0501, a position with sets 0 and 2, this gives 12 +
    // 8 * 3 = 36 bytes, the absent set 1 still taking its 8.
    return bytes + 8 * GR_FVF_TEXCOORD_COUNT(fvf);
}

// Keeps its own copy of the vertices and indices between draws. The lock functions below hand out
// pointers into these arrays, and Fill copies them to the back end, so one fill can serve many
// draws.
class CIGrDynaset : public CIGrDynamic {
public:
    CIGrDynaset(uint32_t vertexFvf, uint32_t boneIndex)
        : CIGrDynamic(boneIndex), m_vertexFvf(vertexFvf), m_vertexSize(BufferVertexSize(vertexFvf)) {}

    uint32_t GetVertexFvf() const override { return m_vertexFvf; }
    uint32_t GetIndexCount() const override { return m_index.Count(); }
    uint32_t GetVertexCount() const override { return m_vertexCount; }

    // The caller must pass the format and counts that the getters report. The matrices and item
    // flags go unused: the vertices are copied as stored, and `*transformed` = 0 tells the back
    // end that the group matrices have not been applied.
    void Fill(uint32_t vertexCount, void* vertices, uint32_t vertexFvf, uint32_t indexCount, uint16_t* indices,
              const GrMatrix*, const GrMatrix*, uint32_t* transformed, uint32_t) override {
        ASSERT(vertexFvf == m_vertexFvf);
        ASSERT(indexCount == m_index.Count());
        ASSERT(vertexCount == m_vertexCount);
        MemCopy(vertices, m_vertices.Ptr(), size_t(m_vertexCount) * m_vertexSize);
        *transformed = 0;
        // A draw without indices may pass a null `indices`.
        if (indexCount)
            MemCopy(indices, m_index.Ptr(), size_t(indexCount) * sizeof(uint16_t));
    }

    uint32_t m_vertexFvf;
    uint32_t m_vertexSize;
    // Counts vertices, while m_vertices counts bytes: 10 vertices of 24 bytes make 240 elements
    // there.
    uint32_t m_vertexCount = 0;
    TArray<uint8_t> m_vertices{256};
    TArray<uint16_t> m_index{128};
    // The two locks are independent, so vertices and indices may be locked at the same time or in
    // either order.
    uint32_t m_indicesLocked = 0;
    uint32_t m_verticesLocked = 0;
};

// The handle must come from GrDynasetCreate: DDI_TYPE_DYNAMIC is the id type of the whole
// CIGrDynamic base, and the cast relies on the object being a dynaset.
CIGrDynaset* DynasetOf(HGrDynaset dynaset) {
    CIGrIdObject* ptr = IGrIdFromHandle(dynaset, GR_GEOMETRY_KEY, DDI_TYPE_DYNAMIC);
    ASSERT(ptr);
    return static_cast<CIGrDynaset*>(ptr);
}

}  // namespace

CIGrDynamic::CIGrDynamic(uint32_t boneIndex) {
    AssignId(DDI_TYPE_DYNAMIC);
    m_groupTransformCount.Add(1);
    m_boneIndices.Add(boneIndex);
    // One more than the highest bone index in use, so bone 3 gives a range of 4.
    m_boneRange = boneIndex + 1;
}

CIGrDynamic::CIGrDynamic(uint32_t groupCount, const uint32_t* transformCounts, uint32_t indexCount,
                         const uint32_t* boneIndices) {
    AssignId(DDI_TYPE_DYNAMIC);
    m_groupCount = groupCount ? groupCount : 1;
    m_groupTransformCount.SetCount(m_groupCount);
    for (uint32_t group = 0; group < m_groupCount; ++group) {
        m_groupTransformCount[group] = transformCounts ? transformCounts[group] : 1;
        ASSERT_MSG(m_groupTransformCount[group], "m_groupTransformCount[group]");
    }
    // Leaves at least one bone entry per group. With 3 groups and 1 index there are 3 entries, and
    // the last two stay at bone 0.
    uint32_t entries = indexCount > m_groupCount ? indexCount : m_groupCount;
    m_boneIndices.SetCount(entries);
    m_boneIndices.ZeroRange(0, entries);
    // Starting from 0 gives a bone range of 1 when `boneIndices` is null, matching the zeroed
    // entries.
    uint32_t highest = 0;
    for (uint32_t i = 0; boneIndices && i < indexCount; ++i) {
        m_boneIndices[i] = boneIndices[i];
        highest = boneIndices[i] > highest ? boneIndices[i] : highest;
    }
    m_boneRange = highest + 1;
    GrBoundFromMinMax(&m_bounds, {0, 0, 0}, {0, 0, 0});
}

void IGrDynSetBounds(CIGrDynamic* dynamic, const GrVec3& min, const GrVec3& max) {
    const float limit = GR_DYNAMIC_BOUNDS_LIMIT;
    // Written so that a corner that is not a number counts as beyond the limit too: effects fed
    // from model files can reach NaN.
    const bool inside = min.x >= -limit && min.y >= -limit && min.z >= -limit && max.x <= limit && max.y <= limit &&
                        max.z <= limit;
    // A box out of range is emptied, not clamped: a max.y of 2e6 loses the other five values as
    // well.
    if (!inside) {
        GrBoundClear(&dynamic->m_bounds);
        return;
    }
    GrBoundFromMinMax(&dynamic->m_bounds, min, max);
}

// `bounds` needs room for m_groupCount entries. They are all equal, since a dynamic keeps one box
// for the whole object.
void IGrDynGetGroupBounds(const CIGrDynamic* dynamic, GrBound* bounds) {
    for (uint32_t group = 0; group < dynamic->m_groupCount; ++group)
        bounds[group] = dynamic->m_bounds;
}

// Both pointers lead into the dynamic's own arrays, so the caller must not free them or use them
// after the object is gone. The length of the first is m_groupCount.
void IGrDynGetGroups(const CIGrDynamic* dynamic, const uint32_t** transformCounts, const uint32_t** boneIndices) {
    *transformCounts = dynamic->m_groupTransformCount.Ptr();
    *boneIndices = dynamic->m_boneIndices.Ptr();
}

// The caller owns the handle and ends it with HandleClose. Until the first lock the dynaset has no
// vertices.
HGrDynaset GrDynasetCreate(uint32_t vertexFvf, uint32_t boneIndex) {
    ASSERT(PropIsInteractive());
    CIGrDynaset* dynaset = MemNewObject<CIGrDynaset>(__FILE__, __LINE__, vertexFvf, boneIndex);
    return HandleCreate(dynaset, "HGrDynaset", GR_GEOMETRY_KEY, nullptr, nullptr);
}

void* GrDynasetLockVertices(HGrDynaset dynaset, uint32_t count) {
    CIGrDynaset* ptr = DynasetOf(dynaset);
    ASSERT_MSG(!ptr->m_verticesLocked, "!m_verticesLocked");
    ptr->m_verticesLocked = 1;
    // The new count shows through GetVertexCount at once, before the unlock.
    ptr->m_vertexCount = count;
    // Multiplied in 64 bits so that the check below sees the true size: 0x10000000 vertices of 16
    // bytes would wrap to 0 in 32 bits and pass.
    uint64_t bytes = uint64_t(count) * ptr->m_vertexSize;
    ASSERT_MSG(bytes <= 0x7FFFFFFF, "count * m_vertexSize fits");
    ptr->m_vertices.SetCount(uint32_t(bytes));
    return ptr->m_vertices.Ptr();
}

// Nothing scans the vertices, so the corners must enclose what the caller wrote.
void GrDynasetUnlockVertices(HGrDynaset dynaset, const GrVec3& min, const GrVec3& max) {
    CIGrDynaset* ptr = DynasetOf(dynaset);
    ASSERT_MSG(ptr->m_verticesLocked, "m_verticesLocked");
    ptr->m_verticesLocked = 0;
    IGrDynSetBounds(ptr, min, max);
}

uint16_t* GrDynasetLockIndices(HGrDynaset dynaset, uint32_t count) {
    CIGrDynaset* ptr = DynasetOf(dynaset);
    ASSERT_MSG(!ptr->m_indicesLocked, "!m_indicesLocked");
    ptr->m_indicesLocked = 1;
    ptr->m_index.SetCount(count);
    return ptr->m_index.Ptr();
}

void GrDynasetUnlockIndices(HGrDynaset dynaset) {
    CIGrDynaset* ptr = DynasetOf(dynaset);
    ASSERT_MSG(ptr->m_indicesLocked, "m_indicesLocked");
    ptr->m_indicesLocked = 0;
}

void GrDynasetSetIndices(HGrDynaset dynaset, uint32_t count, const uint16_t* indices) {
    CIGrDynaset* ptr = DynasetOf(dynaset);
    // Keeps a null `indices` away from Set when the count is 0.
    if (count)
        ptr->m_index.Set(indices, count);
    else
        ptr->m_index.Clear();
}

CIGrDynamic* IGrDynamicFromId(uint32_t id) {
    return static_cast<CIGrDynamic*>(IGrIdDeref(DDI_TYPE_DYNAMIC, id));
}

uint32_t DdiDynasetGetFormat(uint32_t id) {
    return IGrDynamicFromId(id)->GetVertexFvf();
}

// The back end asks for the format and counts first and hands them back to DdiDynasetFill, where a
// dynaset asserts that they still match. The geometry must not change in between.
uint32_t DdiDynasetGetIndexCount(uint32_t id) {
    return IGrDynamicFromId(id)->GetIndexCount();
}

uint32_t DdiDynasetGetVertexCount(uint32_t id) {
    return IGrDynamicFromId(id)->GetVertexCount();
}

void DdiDynasetFill(uint32_t vertexCount, void* vertices, uint32_t vertexFvf, uint32_t indexCount, uint16_t* indices,
                    uint32_t id, uint32_t frustumId, const GrMatrix* groupMatrices, uint32_t* transformed,
                    uint32_t itemFlags) {
    CIGrDynamic* dynamic = IGrDynamicFromId(id);
    // The frustum is looked up for every kind of dynamic, so its id must be live even for a
    // dynaset, which ignores the view.
    const CGrFrustum* frustum = static_cast<const CGrFrustum*>(IGrIdDeref(DDI_TYPE_FRUSTUM, frustumId));
    dynamic->Fill(vertexCount, vertices, vertexFvf, indexCount, indices, groupMatrices, IGrFrustumGetView(frustum),
                  transformed, itemFlags);
}
