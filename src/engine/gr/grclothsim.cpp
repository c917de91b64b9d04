// The cloth simulation of grcloth.h: creation and configuration from model data, the fixed
// 30 Hz step against the model's transforms and colliders, and the interpolated output.
#include <algorithm>
#include <bit>
#include <cmath>

#include "base/rtl/assertion.h"
#include "base/rtl/math.h"
#include "base/rtl/mem.h"
#include "base/rtl/prop.h"
#include "engine/gr/grclothint.h"
#include "engine/gr/grfvf.h"
#include "engine/gr/grgeoset.h"
#include "engine/gr/grmodelint.h"
#include "engine/gr/grwarn.h"

namespace {

// Creates cloth from checked arrays, steps its particles in world space and blends the last two
// steps for drawing. GrClothUpdate meters time and runs at most one Step a call, which integrates,
// then in each round relaxes the constraints, collides and pins the locked vertices, and last
// refreshes bounds and normals. Fill reads what Step left, weighted by how far m_timeLeft has run
// down. The levels keep separate particles but share anchor, normals and clock, so GrClothSetLod
// carries positions across. The coarse level must be added before it can be given constraints or
// selected.
const float GR_CLOTH_STEP = 0.033333335f;
// The square of GR_CLOTH_STEP, written out by hand, so the two must change together.
const float GR_CLOTH_STEP_SQ = 0.0011111113f;
// An anchor jump beyond 40 units is a teleport.
const float GR_CLOTH_TELEPORT_SQ = 1600;
// Double-sided cloth indexes its back copy at c + n: both copies must fit 16-bit indices.
const uint32_t GR_CLOTH_MAX_VERTICES = 65536;
// At this limit the last back vertex is 32767 + 32768 = 65535, the largest 16-bit index.
const uint32_t GR_CLOTH_MAX_DOUBLE_SIDED_VERTICES = 32768;
// Writers are registered for 1 to 4 sets; a higher limit needs more of them, or Fill finds no
// writer for the cloth.
const uint32_t GR_CLOTH_MAX_TEX_SETS = 4;

bool s_clothEnabled = true;

// Shared by every cloth's output; they only grow.
TArray<GrVec3> s_skinned;
TArray<GrVec3> s_outPositions;
TArray<GrVec3> s_outNormals;

GrVec3 Lerp(const GrVec3& a, const GrVec3& b, float t) {
    return GrVec3Add(a, GrVec3Scale(GrVec3Sub(b, a), t));
}

// The translation is the fourth column of the three rows.
GrVec3 Translation(const GrMatrix& m) {
    return {m.m[0][3], m.m[1][3], m.m[2][3]};
}

// A count of 0 passes without touching the pointer, so callers need to reject null only when there
// are indices.
bool IndicesBelow(uint32_t count, const uint16_t* indices, uint32_t limit) {
    for (uint32_t i = 0; i < count; ++i) {
        if (indices[i] >= limit)
            return false;
    }
    return true;
}

// The level's triangle list; double-sided cloth appends each triangle mirrored onto the back copy.
void SetIndices(TArray<uint16_t>* list, uint32_t count, const uint16_t* indices, uint32_t vertexCount, bool twoSided) {
    // Leftover indices that make no whole triangle are dropped: 8 indices become 6.
    list->Set(indices, count - count % 3);
    if (!twoSided)
        return;
    // The count is taken before anything is appended, so the loop ends at the front triangles and
    // doesn't mirror its own output.
    const uint32_t triangles = list->Count();
    for (uint32_t i = 0; i < triangles; i += 3) {
        // The corners are read in reverse to flip the winding: with 10 vertices, triangle 0, 1, 2
        // gains 12, 11, 10. They go through a local array because appending to the list may move
        // its storage.
        const uint16_t mirror[3] = {uint16_t((*list)[i + 2] + vertexCount), uint16_t((*list)[i + 1] + vertexCount),
                                    uint16_t((*list)[i] + vertexCount)};
        list->AddRange(mirror, 3);
    }
}

// Both levels are scaled, not only the current one, so that a later switch of level finds rest
// lengths that match m_anchorScale.
void ScaleRestLengths(CIGrCloth* cloth, float factor) {
    for (ClothParticleSet& set : cloth->m_cps) {
        for (ClothConstraint& constraint : set.constraints)
            constraint.restLength *= factor;
    }
}

// Moves the two ends of each constraint by equal and opposite amounts towards its rest length.
// Positions change in place, so each constraint sees the moves of those before it and the list's
// order affects the result. Locked vertices are moved like the rest; Step puts them back after
// each round.
void Relax(ClothParticleSet* set) {
    GrVec3* p = set->positions.Ptr();
    for (const ClothConstraint& c : set->constraints) {
        GrVec3& pi = p[c.index[0]];
        GrVec3& pj = p[c.index[1]];
        const GrVec3 d = GrVec3Sub(pj, pi);
        const float r = c.restLength;
        const float s = r * r + GrVec3Dot(d, d);
        // One Newton step for the square root, starting from r, which is accurate when the
        // distance is near the rest length. With r = 1 and a distance of 1.2, s is 2.44 and the
        // length comes out as 1.22.
        const float length = s * MathRecipFast(2 * r);
        // Stands for 1 / length, capped at 1 so that very short constraints aren't given huge
        // corrections. In the example k is about 0.82 and m about 0.09, so each end moves about
        // 0.11 and the distance becomes about 0.98.
        const float k = MathMinF(MathRecipFast(s) * 2 * r, 1);
        const float m = 0.5f * k * (length - r);
        pi = GrVec3Add(pi, GrVec3Scale(d, m));
        pj = GrVec3Sub(pj, GrVec3Scale(d, m));
    }
}

// ρ over one Newton step for the distance from ρ, without a square root.
float PushOut(float distanceSq, float rho) {
    // The factor is 1 at the surface and rises to about 2 at the centre, so a deep vertex needs
    // several rounds to get out. With rho = 2 and a distance of 1 it is 2 / 1.25 = 1.6, which
    // moves the vertex to 1.6, not yet 2. An offset of exactly zero stays zero.
    return rho / ((distanceSq + rho * rho) / (2 * rho) + 1e-8f);
}

// Pushes the free vertices of the current level out of each collider. Particles are in world
// space, so the shapes are brought there by the model's world matrices. Parts index those matrices
// unchecked; GrClothUpdate has run CollidersFit first.
void Collide(CIGrCloth* cloth, CIGrModel* model) {
    ClothParticleSet& set = cloth->m_cps[cloth->m_lodLevel];
    for (const ClothCollider& collider : cloth->m_colliders) {
        const GrMatrix& t = *IGrModelGetWorldMatrix(model, collider.part);
        const GrVec3 c = GrMatrixTransformPoint(t, collider.point);
        GrVec3 u = GrMatrixTransformVector(t, collider.vector);
        // The transform may scale the vector, and the projections below need unit length.
        u = GrVec3Scale(u, MathRsqrtFast(GrVec3Dot(u, u)));
        const float rho = collider.radius * GrMatrixGetScale(t);
        // Locked vertices are skipped, as the model places them and Step overwrites them after
        // this call.
        for (uint32_t i = cloth->m_numLockedVerts; i < set.m_count; ++i) {
            GrVec3& p = set.positions[i];
            const GrVec3 d = GrVec3Sub(p, c);
            switch (collider.type) {
            case GR_CLOTH_COLLIDE_CYLINDER: {
                const float along = GrVec3Dot(d, u);
                // The cylinder starts at its point and runs on without end along the vector;
                // vertices behind the point are left alone.
                if (along < 0)
                    break;
                const GrVec3 e = GrVec3Sub(d, GrVec3Scale(u, along));
                const float eSq = GrVec3Dot(e, e);
                // Only the part of the offset across the axis is stretched, so the vertex keeps
                // its place along the cylinder.
                if (eSq < rho * rho)
                    p = GrVec3Add(GrVec3Add(c, GrVec3Scale(u, along)), GrVec3Scale(e, PushOut(eSq, rho)));
                break;
            }
            case GR_CLOTH_COLLIDE_PLANE: {
                const float s = GrVec3Dot(u, p);
                const float s0 = GrVec3Dot(u, c);
                // The vector points to the allowed side. With a vertex at height 2 along it and
                // the plane at 5, the vertex moves 3 along the vector.
                if (s < s0)
                    p = GrVec3Add(p, GrVec3Scale(u, s0 - s));
                break;
            }
            case GR_CLOTH_COLLIDE_SPHERE: {
                const float dSq = GrVec3Dot(d, d);
                if (dSq < rho * rho)
                    p = GrVec3Add(c, GrVec3Scale(d, PushOut(dSq, rho)));
                break;
            }
            default:
                ASSERT_NO_SWITCH_CASE(curr->type);
            }
        }
    }
}

// The estimate of 1 / sqrt(m) the normals are scaled by: a bit-level guess and one Newton step.
float NormalScale(float m) {
    // Subtracting the float's bits and halving negates and halves its exponent, which gives a
    // first guess at the reciprocal root. For m = 4 the guess is 0.5 and the next line leaves it
    // at 0.5; for m = 2 it is 0.75, refined to about 0.706. For m = 0 the result is large but
    // finite, so a zero normal scales to zero.
    uint32_t bits = (0u - std::bit_cast<uint32_t>(m) - 0x41800000u) >> 1;
    float y0 = std::bit_cast<float>(bits);
    return y0 * (1.47f - 0.47f * m * y0 * y0);
}

// Rebuilds the current level's vertex normals from its triangles and keeps the former ones for
// Fill to blend from. The cross products are summed unscaled, so larger triangles weigh more.
// Without GR_CLOTH_NORMALIZE the sums are kept at whatever length they have.
void ComputeNormals(CIGrCloth* cloth) {
    ASSERT_MSG(cloth->m_normals.Count() == cloth->m_normalsPrev.Count(), "a.Count() == b.Count()");
    cloth->m_normalsPrev = cloth->m_normals;
    cloth->m_normals.ZeroRange(0, cloth->m_normals.Count());
    const TArray<uint16_t>& list = cloth->m_ib[cloth->m_lodLevel];
    // The second half of a double-sided list names back vertices beyond the particles. The back
    // writer negates the front normals instead, so only the front half is used here.
    const uint32_t count = (cloth->m_flags & GR_CLOTH_DOUBLE_SIDED) ? list.Count() / 2 : list.Count();
    const GrVec3* p = cloth->m_cps[cloth->m_lodLevel].positions.Ptr();
    for (uint32_t i = 0; i + 2 < count; i += 3) {
        const uint16_t a = list[i], b = list[i + 1], c = list[i + 2];
        const GrVec3 n = GrVec3Cross(GrVec3Sub(p[b], p[a]), GrVec3Sub(p[c], p[a]));
        for (uint16_t v : {a, b, c})
            cloth->m_normals[v] = GrVec3Add(cloth->m_normals[v], n);
    }
    if (!(cloth->m_flags & GR_CLOTH_NORMALIZE))
        return;
    for (GrVec3& n : cloth->m_normals)
        n = GrVec3Scale(n, NormalScale(GrVec3Dot(n, n)));
}

// Whether the model has a transform for every vertex group of the cloth.
bool GroupsFit(const CIGrCloth* cloth, uint32_t transformCount) {
    for (uint32_t group : cloth->m_vertGroups) {
        if (group >= transformCount)
            return false;
    }
    // Even a cloth with no group entries needs one transform, because Step then takes transform 0
    // as its anchor.
    return transformCount != 0;
}

bool CollidersFit(const CIGrCloth* cloth, const CIGrModel* model) {
    for (const ClothCollider& collider : cloth->m_colliders) {
        if (collider.part >= model->m_combiner.m_worldToCombined.Count())
            return false;
    }
    return true;
}

// Advances the current level by one fixed step. The caller has checked that the vertex groups and
// colliders fit the transforms, and that mass isn't 0, since it divides below.
void Step(CIGrCloth* cloth, uint32_t iterations, const GrMatrix* transforms, CIGrModel* model, GrVec3 acceleration,
          float mass) {
    ClothParticleSet& set = cloth->m_cps[cloth->m_lodLevel];
    // The anchor is the transform of the first vertex's group. Its movement and scale stand for
    // those of the whole cloth.
    const uint32_t anchorGroup = cloth->m_vertGroups.Count() ? cloth->m_vertGroups[0] : 0;
    const GrMatrix& anchor = transforms[anchorGroup];
    bool teleported = false;
    // The particles still hold rest positions here, so they are carried into the world by the
    // anchor. Position and previous are set alike, so the cloth starts at rest, and the rest
    // lengths take on the anchor's scale once.
    if (cloth->m_firstStep) {
        teleported = true;
        cloth->m_anchor = cloth->m_anchorPrev = anchor;
        cloth->m_anchorScale = GrMatrixGetScale(anchor);
        if (cloth->m_anchorScale != 1)
            ScaleRestLengths(cloth, cloth->m_anchorScale);
        for (uint32_t i = 0; i < set.m_count; ++i)
            set.positions[i] = set.previous[i] = GrMatrixTransformPoint(anchor, set.positions[i]);
        cloth->m_firstStep = false;
    }
    const GrVec3 jump = GrVec3Sub(Translation(anchor), Translation(cloth->m_anchor));
    // Beyond the limit the whole cloth is shifted with the anchor instead of being dragged through
    // space: a jump of 41 units gives 1681, over 1600. On the first step the jump is 0, so the
    // other branch runs.
    if (GrVec3Dot(jump, jump) > GR_CLOTH_TELEPORT_SQ) {
        for (uint32_t i = 0; i < set.m_count; ++i)
            set.positions[i] = set.previous[i] = GrVec3Add(set.positions[i], jump);
        teleported = true;
        cloth->m_anchorPrev = anchor;
    } else {
        cloth->m_anchorPrev = teleported ? anchor : cloth->m_anchor;
    }
    cloth->m_anchor = anchor;
    const float scale = GrMatrixGetScale(anchor);
    if (std::fabs(scale - cloth->m_anchorScale) > 1e-8f) {
        // Rest lengths already include the old scale, so only the ratio is applied: going from 2
        // to 3 multiplies them by 1.5.
        ScaleRestLengths(cloth, scale / cloth->m_anchorScale);
        cloth->m_anchorScale = scale;
    }
    const GrVec3 moved = GrVec3Sub(Translation(cloth->m_anchor), Translation(cloth->m_anchorPrev));
    // The anchor's movement pulls the cloth the opposite way, as inertia, and a larger mass
    // weakens it. Moving 1 unit with mass 1 subtracts about 30 from the acceleration, or about
    // 0.033 units in this step. A teleport or a first step causes no such pull.
    if (MathSqrt(GrVec3Dot(moved, moved)) > 1e-8f && !teleported)
        acceleration = GrVec3Sub(acceleration, GrVec3Scale(moved, 1 / (GR_CLOTH_STEP * mass)));
    ASSERT_MSG(cloth->m_vertGroups.Count() >= cloth->m_numLockedVerts, "m_vertGroups.Count() >= m_numLockedVerts");

    const GrVec3 push = GrVec3Scale(acceleration, GR_CLOTH_STEP_SQ);
    for (uint32_t i = 0; i < set.m_count; ++i) {
        // Verlet integration: velocity is implied by the last two positions. A coordinate that
        // went from 0.9 to 1.0 goes on to 1.1, plus the push. The old position has to be saved
        // before it is overwritten.
        const GrVec3 next = GrVec3Add(GrVec3Sub(GrVec3Scale(set.positions[i], 2), set.previous[i]), push);
        set.previous[i] = set.positions[i];
        set.positions[i] = next;
    }
    // The targets don't change during the step, so they are worked out once and copied back in
    // each round.
    for (uint32_t i = 0; i < cloth->m_numLockedVerts; ++i)
        set.lockedWorld[i] = GrMatrixTransformPoint(transforms[cloth->m_vertGroups[i]], set.lockedRest[i]);
    // Pinning comes last in a round, so the next relaxation pulls the free vertices towards the
    // exact locked positions. With 0 iterations the particles are neither constrained, collided
    // nor pinned.
    for (uint32_t round = 0; round < iterations; ++round) {
        Relax(&set);
        Collide(cloth, model);
        for (uint32_t i = 0; i < cloth->m_numLockedVerts; ++i)
            set.positions[i] = set.lockedWorld[i];
    }
    // Making both positions equal removes the velocity that the corrections above would otherwise
    // leave behind.
    if (teleported)
        set.previous = set.positions;

    // Starting from vertex 0 relies on each level having at least one vertex, which GrClothCreate
    // and GrClothAddLod ensure.
    GrVec3 lo = set.positions[0], hi = set.positions[0];
    for (uint32_t i = 1; i < set.m_count; ++i) {
        const GrVec3& p = set.positions[i];
        lo = {MathMinF(lo.x, p.x), MathMinF(lo.y, p.y), MathMinF(lo.z, p.z)};
        hi = {MathMaxF(hi.x, p.x), MathMaxF(hi.y, p.y), MathMaxF(hi.z, p.z)};
    }
    IGrDynSetBounds(cloth, GrMatrixInvTransformPoint(cloth->m_anchor, lo),
                    GrMatrixInvTransformPoint(cloth->m_anchor, hi));
    ComputeNormals(cloth);
}

}  // namespace

// The lookup asks for dynamic geometry in general, so the cast relies on the caller passing a
// cloth's handle.
CIGrCloth* IGrClothGet(HGrCloth cloth) {
    CIGrIdObject* ptr = IGrIdFromHandle(cloth, GR_GEOMETRY_KEY, DDI_TYPE_DYNAMIC);
    ASSERT(ptr);
    return static_cast<CIGrCloth*>(ptr);
}

// Checks each argument before allocating, so a refusal has nothing to undo. The arrays are copied
// into the cloth. The particles start as plain rest positions, and the first step moves them into
// the world.
HGrCloth GrClothCreate(uint32_t texSets, uint32_t vertexCount, const float* vertexData, uint32_t indexCount,
                       const uint16_t* indices, uint32_t lockedCount, const uint32_t* vertexGroups, uint32_t groupCount,
                       const uint32_t* transformCounts, uint32_t groupMapCount, const uint32_t* groupMap,
                       uint32_t flags) {
    ASSERT(PropIsInteractive());
    const bool twoSided = (flags & GR_CLOTH_DOUBLE_SIDED) != 0;
    if (texSets < 1 || texSets > GR_CLOTH_MAX_TEX_SETS)
        return IGrWarn("GrClothCreate", "texture-set count out of range"), nullptr;
    if (!vertexCount || !vertexData ||
        vertexCount > (twoSided ? GR_CLOTH_MAX_DOUBLE_SIDED_VERTICES : GR_CLOTH_MAX_VERTICES))
        return IGrWarn("GrClothCreate", "vertex count out of range"), nullptr;
    if (lockedCount > vertexCount)
        return IGrWarn("GrClothCreate", "vertexCount >= m_numLockedVerts fails"), nullptr;
    if ((indexCount && !indices) || !IndicesBelow(indexCount, indices, vertexCount))
        return IGrWarn("GrClothCreate", "an index beyond the vertices"), nullptr;
    // The group arguments size the dynamic geometry's tables: held to what geosets may have.
    if (groupCount > GR_GEOSET_MAX_GROUPS || groupMapCount > GR_GEOSET_MAX_TRANSFORMS)
        return IGrWarn("GrClothCreate", "too many groups"), nullptr;
    for (uint32_t g = 0; transformCounts && g < groupCount; ++g) {
        if (!transformCounts[g] || transformCounts[g] > GR_GEOSET_MAX_BLEND)
            return IGrWarn("GrClothCreate", "a group's transform count out of range"), nullptr;
    }
    for (uint32_t i = 0; groupMap && i < groupMapCount; ++i) {
        if (groupMap[i] >= GR_GEOSET_MAX_TRANSFORMS)
            return IGrWarn("GrClothCreate", "a group names a transform out of range"), nullptr;
    }
    // Soft-locked cloth blends its free vertices with their skinned places too, so it needs a
    // group for each vertex; otherwise only locked vertices have one.
    const uint32_t groupEntries = (flags & GR_CLOTH_SOFT_LOCK) ? vertexCount : lockedCount;
    // With no groups given, group 0 is still allowed, so the vertex group entries must then all be
    // 0.
    const uint32_t groups = groupCount ? groupCount : 1;
    for (uint32_t i = 0; vertexGroups && i < groupEntries; ++i) {
        if (vertexGroups[i] >= groups)
            return IGrWarn("GrClothCreate", "a vertex group beyond the groups"), nullptr;
    }
    CIGrCloth* cloth =
        MemNewObject<CIGrCloth>(__FILE__, __LINE__, groupCount, transformCounts, groupMapCount, groupMap);
    cloth->m_texSets = texSets;
    cloth->m_fvf = GR_FVF_POSITION | GR_FVF_NORMAL | GR_FVF_TEXCOORDS(texSets);
    cloth->m_vertexSize = GrFvfGetVertexSize(cloth->m_fvf);
    cloth->m_numLockedVerts = lockedCount;
    cloth->m_flags = flags;
    const uint32_t stride = 3 + 2 * texSets;
    cloth->m_restPositions.SetCount(vertexCount);
    cloth->m_texCoords.SetCount(vertexCount * 2 * texSets);
    for (uint32_t v = 0; v < vertexCount; ++v) {
        const float* vertex = vertexData + size_t(v) * stride;
        cloth->m_restPositions[v] = {vertex[0], vertex[1], vertex[2]};
        for (uint32_t k = 0; k < 2 * texSets; ++k)
            cloth->m_texCoords[v * 2 * texSets + k] = vertex[3 + k];
    }
    cloth->m_vertGroups.SetCount(groupEntries);
    // Without vertexGroups the zeros stay, which puts each entry in group 0.
    cloth->m_vertGroups.ZeroRange(0, groupEntries);
    if (vertexGroups)
        cloth->m_vertGroups.Set(vertexGroups, groupEntries);
    cloth->m_normals.SetCount(vertexCount);
    cloth->m_normals.ZeroRange(0, vertexCount);
    cloth->m_normalsPrev.SetCount(vertexCount);
    cloth->m_normalsPrev.ZeroRange(0, vertexCount);
    ClothParticleSet& set = cloth->m_cps[0];
    cloth->m_vertexCount[0] = set.m_count = vertexCount;
    set.positions = cloth->m_restPositions;
    set.previous = cloth->m_restPositions;
    SetIndices(&cloth->m_ib[0], indexCount, indices, vertexCount, twoSided);
    set.lockedRest.Set(cloth->m_restPositions.Ptr(), lockedCount);
    set.lockedWorld.SetCount(lockedCount);
    GrMatrixIdentity(&cloth->m_anchor);
    GrMatrixIdentity(&cloth->m_anchorPrev);
    return HandleCreate(cloth, "HGrCloth", GR_GEOMETRY_KEY, nullptr, nullptr);
}

// Checks all the indices before clearing the list, so a refused call keeps the old constraints.
// The limit is the level's own vertex count, which for level 1 exists only after GrClothAddLod.
bool GrClothSetConstraints(HGrCloth cloth, uint32_t level, uint32_t count, const uint16_t* pairs,
                           const float* restLengths) {
    CIGrCloth* ptr = IGrClothGet(cloth);
    if (level >= ptr->m_numLodLevels)
        return IGrWarn("GrClothSetConstraints", "no such level");
    ClothParticleSet& set = ptr->m_cps[level];
    if (count && (!pairs || !restLengths))
        return IGrWarn("GrClothSetConstraints", "missing constraints");
    if (!IndicesBelow(2 * count, pairs, set.m_count))
        return IGrWarn("GrClothSetConstraints", "curr->index < m_count fails");
    set.constraints.Clear();
    for (uint32_t i = 0; i < count; ++i) {
        // A rest length of 0 has no direction to relax along: it would make the positions NaN.
        if (restLengths[i] == 0)
            continue;
        set.constraints.Add({{pairs[2 * i], pairs[2 * i + 1]}, restLengths[i]});
    }
    // Relax works through the list in place, so sorting by vertex index also settles the order of
    // the corrections. Repeated pairs are kept and each one pulls.
    std::sort(set.constraints.begin(), set.constraints.end(), [](const ClothConstraint& a, const ClothConstraint& b) {
        return a.index[0] != b.index[0] ? a.index[0] < b.index[0] : a.index[1] < b.index[1];
    });
    return true;
}

bool GrClothAddLod(HGrCloth cloth, uint32_t vertexCount, uint32_t indexCount, const uint16_t* indices,
                   const float* weights, const uint16_t* sources) {
    CIGrCloth* ptr = IGrClothGet(cloth);
    const uint32_t full = ptr->m_cps[0].m_count;
    if (ptr->m_numLodLevels != 1)
        return IGrWarn("GrClothAddLod", "m_numLodLevels == 1 fails");
    // The coarse level must include all the locked vertices, since both levels pin the same first
    // m_numLockedVerts.
    if (vertexCount < ptr->m_numLockedVerts || vertexCount > full || !vertexCount)
        return IGrWarn("GrClothAddLod", "vertex count out of range");
    if ((indexCount && !indices) || !IndicesBelow(indexCount, indices, vertexCount))
        return IGrWarn("GrClothAddLod", "an index beyond the level's vertices");
    // Only the vertices past the coarse ones are rebuilt: 100 full and 40 coarse leave 60, with
    // 180 weights and 180 sources. If the counts are equal, both arrays may be null.
    const uint32_t rebuilt = full - vertexCount;
    if (rebuilt && (!weights || !sources || !IndicesBelow(3 * rebuilt, sources, vertexCount)))
        return IGrWarn("GrClothAddLod", "a rebuilt vertex's source beyond the level's vertices");
    ClothParticleSet& set = ptr->m_cps[1];
    ptr->m_vertexCount[1] = set.m_count = vertexCount;
    // The current particles are copied, not the rest positions, so the new level starts in the
    // same space as level 0.
    set.positions.Set(ptr->m_cps[0].positions.Ptr(), vertexCount);
    set.previous.Set(ptr->m_cps[0].previous.Ptr(), vertexCount);
    SetIndices(&ptr->m_ib[1], indexCount, indices, vertexCount, (ptr->m_flags & GR_CLOTH_DOUBLE_SIDED) != 0);
    set.lockedRest = ptr->m_cps[0].lockedRest;
    set.lockedWorld.SetCount(ptr->m_numLockedVerts);
    ptr->m_lodVertices.SetCount(rebuilt);
    for (uint32_t i = 0; i < rebuilt; ++i) {
        for (uint32_t k = 0; k < 3; ++k) {
            ptr->m_lodVertices[i].weight[k] = weights[3 * i + k];
            ptr->m_lodVertices[i].source[k] = sources[3 * i + k];
        }
    }
    ptr->m_numLodLevels = 2;
    return true;
}

// The part isn't checked here because no model is known yet; each due step checks it against the
// model it is given.
bool GrClothAddCollider(HGrCloth cloth, uint32_t type, uint32_t part, const GrVec3& point, const GrVec3& vector,
                        float radius) {
    CIGrCloth* ptr = IGrClothGet(cloth);
    if (type >= GR_CLOTH_COLLIDERS)
        return IGrWarn("GrClothAddCollider", "collider type out of range");
    ptr->m_colliders.Add({type, part, point, vector, radius});
    return true;
}

bool GrClothSetSoftLock(HGrCloth cloth, uint32_t count, const float* weights) {
    CIGrCloth* ptr = IGrClothGet(cloth);
    // The weights always count level 0's free vertices. The coarse level uses the first of them,
    // as it shares the vertex order.
    if (count != ptr->m_cps[0].m_count - ptr->m_numLockedVerts || (count && !weights))
        return IGrWarn("GrClothSetSoftLock", "count == m_cps[0].GetPositionCount() - m_numLockedVerts fails");
    // Soft-locked vertices follow their own group, which only a cloth made soft-locked holds.
    if (ptr->m_vertGroups.Count() < ptr->m_cps[0].m_count)
        return IGrWarn("GrClothSetSoftLock", "the cloth holds no group of its free vertices");
    ptr->m_softLock.Set(weights, count);
    ptr->m_flags |= GR_CLOTH_SOFT_LOCK;
    return true;
}

// Moves the motion from one level's particles to the other's, as only the current level is
// stepped. An unchanged level returns early and keeps its normals.
void GrClothSetLod(HGrCloth cloth, uint32_t level) {
    CIGrCloth* ptr = IGrClothGet(cloth);
    const uint32_t newLod = level < ptr->m_numLodLevels ? level : ptr->m_numLodLevels - 1;
    if (newLod == ptr->m_lodLevel)
        return;
    ClothParticleSet& from = ptr->m_cps[ptr->m_lodLevel];
    ClothParticleSet& to = ptr->m_cps[newLod];
    // Fill asserts that both normal arrays match the level's vertex count. Normals of the old
    // level can't be reused, so they start at zero until the next step computes them.
    ptr->m_normals.SetCount(to.m_count);
    ptr->m_normals.ZeroRange(0, to.m_count);
    ptr->m_normalsPrev.SetCount(to.m_count);
    ptr->m_normalsPrev.ZeroRange(0, to.m_count);
    // The first vertices are the same in both levels, so they keep position and velocity. Going to
    // the coarse level, that is all of its vertices.
    const uint32_t shared = from.m_count < to.m_count ? from.m_count : to.m_count;
    for (uint32_t i = 0; i < shared; ++i) {
        to.positions[i] = from.positions[i];
        to.previous[i] = from.previous[i];
    }
    if (newLod == 0) {
        ASSERT_MSG(ptr->m_lodLevel == 1, "newLod == 0 && m_lodLevel == 1");
        for (uint32_t k = shared; k < to.m_count; ++k) {
            // Each remaining vertex is a weighted sum of three coarse ones: weights 0.5, 0.5 and 0
            // put it midway between the first two. Position and previous are set alike, so it
            // starts without velocity.
            const ClothLodVertex& lod = ptr->m_lodVertices[k - shared];
            GrVec3 p = {0, 0, 0};
            for (uint32_t s = 0; s < 3; ++s)
                p = GrVec3Add(p, GrVec3Scale(from.positions[lod.source[s]], lod.weight[s]));
            to.positions[k] = to.previous[k] = p;
        }
    }
    ptr->m_lodLevel = newLod;
}

void GrClothUpdate(HGrCloth cloth, float elapsed, uint32_t iterations, HGrModel model, uint32_t submodel,
                   const GrVec3& acceleration, float mass) {
    CIGrCloth* ptr = IGrClothGet(cloth);
    CIGrModel* modelPtr = IGrModelGet(model);
    ASSERT(modelPtr);
    // The first step may run with no time elapsed, so new cloth gets placed in the world at once.
    if (!s_clothEnabled || (elapsed < 1e-8f && !ptr->m_firstStep))
        return;
    // Counts down to the next step. After a step, 0.01 s frames leave about 0.023, 0.013 and
    // 0.003, and the following one goes below zero and steps again.
    ptr->m_timeLeft -= elapsed;
    if (ptr->m_timeLeft > 0)
        return;
    ptr->m_timeLeft += GR_CLOTH_STEP;
    // Time beyond one further step is dropped, not caught up: a 0.1 s frame from 0 gives about
    // -0.067 here, and the clock restarts at 0.
    if (ptr->m_timeLeft < 0)
        ptr->m_timeLeft = 0;
    // Step divides by the mass, so zero is replaced by a tiny value.
    if (mass == 0)
        mass = 1e-8f;
    ptr->m_userData = IGrModelGetUserData(modelPtr);
    if (submodel >= modelPtr->m_submodel.Count())
        return (void)IGrWarn("GrClothUpdate", "submodel beyond the model's");
    uint32_t transformCount = 0;
    const GrMatrix* transforms = IGrModelGetPartTransforms(modelPtr, submodel, &transformCount);
    // The groups and colliders come from the same model file as the model, yet nothing ties
    // their numbers to the transforms it has.
    if (!GroupsFit(ptr, transformCount) || !CollidersFit(ptr, modelPtr))
        return (void)IGrWarn("GrClothUpdate", "the cloth names transforms the model lacks");
    Step(ptr, iterations, transforms, modelPtr, acceleration, mass);
}

void GrClothEnable(bool enable) {
    s_clothEnabled = enable;
}

bool GrClothIsEnabled() {
    return s_clothEnabled;
}

// Disabled cloth reports no indices or vertices, which matches Fill writing none.
uint32_t CIGrCloth::GetIndexCount() const {
    return s_clothEnabled ? m_ib[m_lodLevel].Count() : 0;
}

uint32_t CIGrCloth::GetVertexCount() const {
    if (!s_clothEnabled)
        return 0;
    return m_vertexCount[m_lodLevel] * ((m_flags & GR_CLOTH_DOUBLE_SIDED) ? 2 : 1);
}

// Writes the current level's vertices, blended between the last two steps, and its indices. The
// buffers must hold the counts from GetVertexCount and GetIndexCount. Scratch arrays are shared by
// all cloths, so their contents mean nothing after the call.
void CIGrCloth::Fill(uint32_t, void* vertices, uint32_t vertexFvf, uint32_t indexCount, uint16_t* indices,
                     const GrMatrix* groupMatrices, const GrMatrix*, uint32_t* transformed, uint32_t) {
    *transformed = 1;
    if (!s_clothEnabled)
        return;  // nothing was asked for
    const uint32_t verts = m_vertexCount[m_lodLevel];
    const ClothParticleSet& set = m_cps[m_lodLevel];
    ASSERT_MSG(vertexFvf == m_fvf, "vertexFvf == m_fvf");
    ASSERT_MSG(indexCount == m_ib[m_lodLevel].Count(), "indexCount == m_ib[m_lodLevel].Count()");
    ASSERT_MSG(verts <= m_restPositions.Count(), "verts <= m_restPositions.Count()");
    ASSERT_MSG(verts == m_normals.Count() && verts == m_normalsPrev.Count(),
               "verts == m_normals.Count() && verts == m_normalsPrev.Count()");
    ASSERT_MSG(m_vertGroups.Count() >= m_numLockedVerts, "m_vertGroups.Count() >= m_numLockedVerts");
    // The share of the way from the previous step to the last: with 0.0233 s left of 0.0333 it is
    // 0.3, and with none left it is 1.
    const float a = 1 - m_timeLeft / GR_CLOTH_STEP;
    GrMatrix blend;
    for (uint32_t r = 0; r < 3; ++r) {
        for (uint32_t c = 0; c < 4; ++c)
            blend.m[r][c] = m_anchorPrev.m[r][c] + a * (m_anchor.m[r][c] - m_anchorPrev.m[r][c]);
    }
    blend.flags = m_anchor.flags | m_anchorPrev.flags;
    // The inverse of the blended anchor takes world positions back to the anchor's space, and
    // group 0's matrix then places them for drawing. This way the cloth follows the model's
    // present placement, not the one at the last step.
    GrMatrixInvert(&blend);
    GrMatrix q;
    GrMatrixMultiply(&q, groupMatrices[0], blend);

    // The arrays only grow, so they may be longer than verts; the loops and writers go by verts,
    // not by Count.
    if (s_skinned.Count() < verts)
        s_skinned.SetCount(verts);
    if (s_outPositions.Count() < verts) {
        s_outPositions.SetCount(verts);
        s_outNormals.SetCount(verts);
    }
    const bool soft = (m_flags & GR_CLOTH_SOFT_LOCK) != 0;
    if (soft) {
        ASSERT_MSG(m_vertGroups.Count() >= verts, "m_vertGroups.Count() >= verts");
        ASSERT_MSG(m_softLock.Count() == m_cps[0].GetPositionCount() - m_numLockedVerts,
                   "m_softLock.Count() == m_cps[0].GetPositionCount() - m_numLockedVerts");
    }
    for (uint32_t i = 0; i < verts; ++i) {
        const bool locked = i < m_numLockedVerts;
        if (locked || soft)
            s_skinned[i] = GrMatrixTransformPoint(groupMatrices[m_vertGroups[i]], m_restPositions[i]);
        // Locked vertices bypass the simulation and are skinned with this draw's matrices, so they
        // meet the model's mesh without lagging behind it.
        if (locked) {
            s_outPositions[i] = s_skinned[i];
        } else {
            const GrVec3 w = GrMatrixTransformPoint(q, Lerp(set.previous[i], set.positions[i], a));
            // A weight of 0 keeps the simulated place and 1 the skinned one. The weights begin at
            // the first free vertex, hence the subtraction.
            s_outPositions[i] = soft ? Lerp(w, s_skinned[i], m_softLock[i - m_numLockedVerts]) : w;
        }
        // Only level 0 blends its normals; the coarse level uses those of the last step.
        const GrVec3 normal = m_lodLevel == 0 ? Lerp(m_normalsPrev[i], m_normals[i], a) : m_normals[i];
        s_outNormals[i] = GrMatrixTransformVector(q, normal);
    }
    const GrClothWriter* front = IGrClothFindWriter(m_texSets, 0);
    ASSERT_MSG(front, "output");
    front->write(vertices, s_outPositions.Ptr(), s_outNormals.Ptr(), m_texCoords.Ptr(), verts);
    if (m_flags & GR_CLOTH_DOUBLE_SIDED) {
        const GrClothWriter* back = IGrClothFindWriter(m_texSets, 1);
        ASSERT_MSG(back, "output");
        // The back copy starts right after the front one, at the vertex offset SetIndices added to
        // the mirrored triangles. With 100 vertices of 32 bytes that is byte 3200.
        back->write(static_cast<uint8_t*>(vertices) + size_t(verts) * m_vertexSize, s_outPositions.Ptr(),
                    s_outNormals.Ptr(), m_texCoords.Ptr(), verts);
    }
    // The list already holds the mirrored triangles of double-sided cloth, so one copy serves both
    // sides.
    MemCopy(indices, m_ib[m_lodLevel].Ptr(), size_t(indexCount) * sizeof(uint16_t));
}
