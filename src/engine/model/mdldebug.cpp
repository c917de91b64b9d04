// The debug views of model instances and the caches they keep on the geometry record.
#include "engine/model/mdldebug.h"

#include <cmath>
#include <cstring>

#include "base/rtl/assertion.h"
#include "base/rtl/file.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "engine/gr/grbuild.h"
#include "engine/gr/grfvf.h"
#include "engine/gr/grsolid.h"
#include "engine/gr/grtransform.h"
#include "engine/model/mdltex.h"

namespace {

// Builds the render model that shows one debug view of an instance. MdlEffectModelSet drops the
// old view, stores the chosen type and calls MdlEffectModelBuild, which picks the builder for that
// type; MdlEffectModelRebuild repeats this for the stored type. Views drawn from the model file or
// from mesh vertices take their geosets from a cache on the geometry record, filled on first use
// and shared by its instances, so builders must not close them; MdlDebugCacheDestroy does. Rings
// and boxes are made anew for each build, and their builders close the handles they created.
const uint32_t USER_DATA_VIEW = 0xD0000000u;
const uint32_t NO_PLANES = 0xFFFFFFFFu;
const float PLANE_HALF_SIDE = 100000.0f;
const float PLANE_TOLERANCE = 1e-2f;
const float CLIP_EPSILON = 1e-8f;
const uint32_t RING_SEGMENTS = 30;
const uint32_t CYLINDER_COLOR = 0x80808080u;
const uint32_t LIGHT_COLOR = 0xA8FFFF00u;
const uint32_t SOUND_BOX_COLOR = 0xA80000FFu;
const uint32_t SOUND_RING_COLOR = 0x7F00FF00u;
const float SOUND_DEFAULT_RADIUS = 1080.0f;
const uint32_t SOUND_EFFECT_BYTES = 18;
const uint32_t PATH_POINT = 0x1;
const uint32_t PATH_END = 0x2;

struct PlaneVertex {
    float position[3];
    float normal[3];
    float uv[2];
};

// What the views read of the model file, once per geometry record.
struct MdlDebugCache {
    uint32_t planeSetCount = 0;  // NO_PLANES once looked for and none found
    TArray<HGrGeoset> planeSets;
    TArray<uint32_t> planeColors;
    bool pathsRead = false;
    HGrGeoset paths[2] = {};      // kind 0, other kinds
    HGrGeoset flatPaths[3] = {};  // kind 0 segments, other segments, points
    bool vertexViewsMade = false;
    TArray<HGrGeoset> vertexFrames;  // per mesh, null where none
    TArray<HGrGeoset> vertexGroups;
};

// Makes the cache on first use, so a model whose views never need it carries none. The geometry
// record owns it through an untyped pointer, which is why the cast is needed here and in
// MdlDebugCacheDestroy.
MdlDebugCache* Cache(CMdlGeom* geom) {
    if (!geom->m_debugCache)
        geom->m_debugCache = MemNewObject<MdlDebugCache>(__FILE__, __LINE__);
    return static_cast<MdlDebugCache*>(geom->m_debugCache);
}

// Turns a plane set's type bits into a draw colour, the first matching test winning: type 3 has
// bits 1 and 2 and gives 0x6000FF00. The test for exactly 12 has to stand before the one for bit
// 4, or 12 would come out as 0x60FFFF00. Type 0 alone gets full alpha.
uint32_t PlaneSetColor(uint32_t flags) {
    if (!flags)
        return 0xFF000000u;
    uint32_t rgb = 0;
    if (flags & 1)
        rgb = 0x00FF00;
    else if (flags & 2)
        rgb = 0x0000FF;
    else if (flags == 12)
        rgb = 0xCF6060;
    else if (flags & 4)
        rgb = 0xFFFF00;
    else if (flags & 8)
        rgb = 0x00FFFF;
    return 0x60000000u | rgb;
}

void ReadPlanes(CMdlInstance* instance, MdlDebugCache* cache) {
    if (cache->planeSetCount)
        return;
    // Marked before the file is opened, so a model without the file or without planes is not read
    // again on each rebuild.
    cache->planeSetCount = NO_PLANES;
    HFile file = ModelOpenCollisionData(instance->m_skel->m_fileName, nullptr);
    if (!file)
        return;
    TArray<uint32_t> types, counts;
    TArray<ModelFileRecord> planes;
    ModelFileGetPlanes(file, &types, &counts, &planes);
    HandleClose(file);
    uint32_t first = 0;
    for (uint32_t s = 0; s < counts.Count(); ++s) {
        // The planes of all sets lie in one array, and each record is read as four floats, so this
        // relies on a record being exactly 16 bytes.
        auto* set = reinterpret_cast<const float(*)[4]>(&planes[first]);
        if (HGrGeoset geoset = MdlPlaneSetGeoset(counts[s], set)) {
            // Geoset and colour are added together or not at all, which keeps the two arrays
            // parallel for AddPlanes.
            cache->planeSets.Add(geoset);
            cache->planeColors.Add(PlaneSetColor(types[s]));
        }
        // Moves on even when the set gave no geoset: with counts 6 and 4 the second set starts at
        // plane 6 either way.
        first += counts[s];
    }
    if (cache->planeSets.Count())
        cache->planeSetCount = cache->planeSets.Count();
}

// Collects four-cornered shapes into one vertex and index list. Quad takes its indices relative to
// its own corners and shifts them by the vertices already there, so the base must be read before
// the corners are added.
struct PathBuilder {
    TArray<GrVec3> vertices;
    TArray<uint16_t> indices;
    void Quad(const GrVec3 corners[4], const uint16_t order[6]) {
        uint32_t base = vertices.Count();
        for (uint32_t i = 0; i < 4; ++i)
            vertices.Add(corners[i]);
        for (uint32_t i = 0; i < 6; ++i)
            indices.Add(uint16_t(base + order[i]));
    }
    HGrGeoset Make() {
        // Quad narrows its indices to 16 bits without a check. Refusing more than 0xFFFF vertices
        // here keeps a wrapped index from reaching a geoset.
        if (!vertices.Count() || vertices.Count() > 0xFFFF)
            return nullptr;
        return GrGeosetCreate(vertices.Count(), GR_FVF_POSITION, vertices.Ptr(), indices.Count(), indices.Ptr(), 0);
    }
};

GrVec3 PathPoint(const ModelFileRecord& record) {
    GrVec3 p;
    // The words hold the bits of floats, so they are copied as bits; a plain conversion would turn
    // the bit pattern into a number.
    std::memcpy(&p.x, &record.words[1], 4);
    std::memcpy(&p.y, &record.words[2], 4);
    std::memcpy(&p.z, &record.words[3], 4);
    return p;
}

// Flags are bits 8 to 15 of the first word and the kind is bits 16 to 23: 0x00010200 has flags 2
// (PATH_END) and kind 1.
uint32_t PathFlags(const ModelFileRecord& record) {
    return (record.words[0] >> 8) & 0xFF;
}

uint32_t PathKind(const ModelFileRecord& record) {
    return (record.words[0] >> 16) & 0xFF;
}

// Turns the path records into upright walls for the collision view and flat shapes for the flat
// path view. Both come from one pass, as either view may be the first to ask. Consecutive records
// form segments until one carries PATH_END; records with PATH_POINT stand alone.
void ReadPaths(CMdlInstance* instance, MdlDebugCache* cache) {
    if (cache->pathsRead)
        return;
    cache->pathsRead = true;
    HFile file = ModelOpenCollisionData(instance->m_skel->m_fileName, nullptr);
    if (!file)
        return;
    TArray<ModelFileRecord> records;
    ModelFileReadInfo(file, nullptr, nullptr, &records, nullptr);
    HandleClose(file);
    PathBuilder walls[2], flat[3];
    // Wall and square corners run around the outline, while band corners zigzag from side to side
    // (p, p, q, q), so the two need different triangle orders.
    const uint16_t wallOrder[6] = {0, 1, 2, 0, 2, 3}, bandOrder[6] = {0, 1, 2, 1, 2, 3};
    for (uint32_t i = 0; i < records.Count(); ++i) {
        GrVec3 p = PathPoint(records[i]);
        if (PathFlags(records[i]) & PATH_POINT) {
            GrVec3 square[4] = {{p.x - 20, p.y - 20, p.z}, {p.x + 20, p.y - 20, p.z}, {p.x + 20, p.y + 20, p.z},
                                {p.x - 20, p.y + 20, p.z}};
            flat[2].Quad(square, wallOrder);
            continue;
        }
        // A segment needs a next record that does not end a path before it.
        if (i + 1 >= records.Count() || (PathFlags(records[i]) & PATH_END)) {
            LogMsg(2, "Model: path record %u starts no segment", i);
            continue;
        }
        GrVec3 q = PathPoint(records[i + 1]);
        uint32_t kind = PathKind(records[i]) ? 1 : 0;
        // Kind 0 walls reach 100 below and above the path; the others reach 25 below and stop at
        // its height.
        float low = kind ? 25.0f : 100.0f, high = kind ? 0.0f : 100.0f;
        GrVec3 wall[4] = {{p.x, p.y, p.z - low}, {p.x, p.y, p.z + high}, {q.x, q.y, q.z + high}, {q.x, q.y, q.z - low}};
        walls[kind].Quad(wall, wallOrder);
        float dx = q.x - p.x, dy = q.y - p.y, length = std::sqrt(dx * dx + dy * dy);
        float half = kind ? 5.0f : 10.0f;
        // The offset is the segment's direction turned by 90 degrees in the ground plane and
        // scaled to half the width. From (0,0) to (10,0) with kind 0 it is (0,10), a band 20 wide.
        // The length test avoids a division by zero when both points share x and y.
        float wx = length > 0 ? -dy / length * half : 0, wy = length > 0 ? dx / length * half : 0;
        GrVec3 band[4] = {{p.x - wx, p.y - wy, p.z}, {p.x + wx, p.y + wy, p.z}, {q.x - wx, q.y - wy, q.z},
                          {q.x + wx, q.y + wy, q.z}};
        flat[kind].Quad(band, bandOrder);
        // Steps over the end record so that no segment starts at it. For A, B, C (end), D, E (end)
        // the segments are A-B, B-C and D-E.
        if (PathFlags(records[i + 1]) & PATH_END)
            ++i;
    }
    for (uint32_t k = 0; k < 2; ++k)
        cache->paths[k] = walls[k].Make();
    for (uint32_t k = 0; k < 3; ++k)
        cache->flatPaths[k] = flat[k].Make();
}

// Gathers the parts of a view in three arrays that share an index. Add drops a null geoset
// together with its material and colour, so callers may pass empty cache entries, and Make returns
// null when nothing was added.
struct ViewParts {
    TArray<HGrGeometry> geosets;
    TArray<HGrMaterial> materials;
    TArray<uint32_t> colors;
    void Add(HGrGeometry geoset, HGrMaterial material, uint32_t color) {
        if (!geoset)
            return;
        geosets.Add(geoset);
        materials.Add(material);
        colors.Add(color);
    }
    HGrModel Make() {
        if (!geosets.Count())
            return nullptr;
        return GrModelCreate(geosets.Count(), geosets.Ptr(), materials.Ptr(), nullptr, colors.Ptr());
    }
};

void AddCollision(CMdlInstance* instance, ViewParts* parts, uint32_t color) {
    CMdlGeom* geom = instance->m_geom;
    for (uint32_t i = 0; i < geom->m_collisionCount; ++i)
        parts->Add(geom->m_collisionGeosets[i], MdlTexGetMaterial(MDL_MTL_TRANSLUCENT_BLUE), color);
    MdlDebugCache* cache = Cache(geom);
    ReadPaths(instance, cache);
    parts->Add(cache->paths[0], MdlTexGetMaterial(MDL_MTL_TRANSLUCENT_RED), color);
    parts->Add(cache->paths[1], MdlTexGetMaterial(MDL_MTL_TRANSLUCENT_GREEN), color);
}

void AddPlanes(CMdlInstance* instance, ViewParts* parts) {
    MdlDebugCache* cache = Cache(instance->m_geom);
    ReadPlanes(instance, cache);
    for (uint32_t s = 0; s < cache->planeSets.Count(); ++s)
        parts->Add(cache->planeSets[s], MdlTexGetMaterial(MDL_MTL_FLAT), cache->planeColors[s]);
}

// Turns a cylinder's top and bottom into the ring's pair of heights with the sign flipped. Top 100
// and bottom 20 give -100 and -20; top 100 and bottom -50 give -100 and 0; a top of -20 gives 0
// and 20 whatever the bottom is.
HGrModel CylinderRing(const CMdlSkel* skel, uint32_t index) {
    float radius = skel->m_cylinders[index][0], top = skel->m_cylinders[index][1], bottom = skel->m_cylinders[index][2];
    GrVec2 heights = top < 0 ? GrVec2{0, -top} : bottom <= 0 ? GrVec2{-top, 0} : GrVec2{-top, -bottom};
    HGrMaterial material = GrMaterialCreateSolidDefault(CYLINDER_COLOR);
    HGrModel model = GrBuildRingModel({0, 0}, radius, heights, RING_SEGMENTS, material);
    if (model) {
        // The model's transform is set with an identity world in place; push and pop keep the
        // caller's world transform.
        GrTransformPush(GR_TRANSFORM_WORLD);
        GrTransformIdentity(GR_TRANSFORM_WORLD);
        GrModelSetTransform(model, 0);
        GrTransformPop(GR_TRANSFORM_WORLD, 1);
    }
    HandleCloseSafe(material);
    return model;
}

HGrModel LightsRing(const CMdlGeom* geom) {
    if (!geom->m_lightCount)
        return nullptr;
    HGrMaterial material = GrMaterialCreateSolid(LIGHT_COLOR, 256, 0);
    HGrModel model = GrBuildRingModel({0, 0}, 100.0f, {-5000.0f, 5000.0f}, RING_SEGMENTS, material);
    HandleCloseSafe(material);
    return model;
}

HGrModel SoundEffects(const CMdlSkel* skel) {
    uint32_t count = skel->m_soundEffectCount;
    if (!count)
        return nullptr;
    HGrMaterial box = GrMaterialCreateSolid(SOUND_BOX_COLOR, 384, 0);
    HGrMaterial ring = GrMaterialCreateSolid(SOUND_RING_COLOR, 320, 0);
    ViewParts parts;
    for (uint32_t e = 0; e < count; ++e) {
        // The effect records follow a table of one 4-byte entry per effect. With 3 effects they
        // start at byte 12, and effect 2 lies at 12 + 36 = 48.
        const uint8_t* effect = skel->m_soundEffects + 4 * size_t(count) + size_t(SOUND_EFFECT_BYTES) * e;
        float r;
        int16_t at[3];
        // Records are 18 bytes apart, so the radius can lie off a 4-byte boundary; it is copied
        // out instead of read through a float pointer.
        std::memcpy(&r, effect + 8, 4);
        std::memcpy(at, effect + 12, sizeof(at));
        // A zero, infinite or NaN radius would give no usable ring, so the default takes its
        // place.
        if (r == 0.0f || !std::isfinite(r))
            r = SOUND_DEFAULT_RADIUS;
        float x = at[0], y = at[1], z = at[2];
        parts.Add(GrBuildBoxGeoset({x - 5, y - 5, z - 5}, {x + 5, y + 5, z + 5}), box, 0xFFFFFFFFu);
        parts.Add(GrBuildRingGeoset({x, y}, r, {z, z - 50}, RING_SEGMENTS), ring, 0xFFFFFFFFu);
    }
    HGrModel model = parts.Make();
    // These geosets belong to this call, not to the cache, so they are closed here, after Make has
    // used them.
    for (HGrGeometry geoset : parts.geosets)
        HandleCloseSafe(geoset);
    HandleCloseSafe(box);
    HandleCloseSafe(ring);
    return model;
}

// A copy of the render model whose meshes draw their geosets of a vertex view, when they have one.
HGrModel VertexView(CMdlInstance* instance, bool frames) {
    CMdlGeom* geom = instance->m_geom;
    // The view is a copy of the built render model, so before the build there is nothing to show.
    // The type stays stored, and MdlEffectModelRebuild can make the view later.
    if (!instance->m_grModel || !(instance->m_state & MDL_STATE_BUILT))
        return nullptr;
    MdlDebugCache* cache = Cache(geom);
    if (!cache->vertexViewsMade) {
        cache->vertexViewsMade = true;
        for (uint32_t g = 0; g < geom->m_geoCount; ++g) {
            // Null results are added too, so that an entry's index stays the mesh number, which
            // the loop below uses as the part number.
            cache->vertexFrames.Add(MdlVertexFrameGeoset(geom, g));
            cache->vertexGroups.Add(MdlVertexGroupGeoset(geom, g));
        }
    }
    HGrModel model = GrModelCreateFromModel(instance->m_grModel);
    HGrMaterial material = MdlTexGetMaterial(frames ? MDL_MTL_LINE : MDL_MTL_ERROR);
    const TArray<HGrGeoset>& geosets = frames ? cache->vertexFrames : cache->vertexGroups;
    for (uint32_t g = 0; g < geosets.Count(); ++g) {
        if (!geosets[g])
            continue;
        GrModelSetGeometry(model, g, geosets[g]);
        GrModelSetMaterial(model, g, material);
    }
    // Only the vertex views set this bit. MdlEffectModelSet and MdlEffectModelRebuild clear it
    // before they build, so it does not outlast the view.
    instance->m_state |= MDL_STATE_VIEW_BONES;
    return model;
}

}  // namespace

void MdlDebugCacheDestroy(CMdlGeom* geom) {
    auto* cache = static_cast<MdlDebugCache*>(geom->m_debugCache);
    if (!cache)
        return;
    for (HGrGeoset geoset : cache->planeSets)
        HandleCloseSafe(geoset);
    // Entries of these fixed arrays are null when the model has no such paths, hence the
    // null-tolerant close.
    for (HGrGeoset geoset : cache->paths)
        HandleCloseSafe(geoset);
    for (HGrGeoset geoset : cache->flatPaths)
        HandleCloseSafe(geoset);
    for (TArray<HGrGeoset>* views : {&cache->vertexFrames, &cache->vertexGroups}) {
        for (HGrGeoset geoset : *views)
            HandleCloseSafe(geoset);
    }
    MemDeleteObject(cache);
    // Cleared so that a later Cache call starts afresh instead of using freed memory.
    geom->m_debugCache = nullptr;
}

// Measures each point's signed value against the plane first, then walks the edges, keeping points
// on the kept side and adding one where an edge crosses. Values within CLIP_EPSILON of zero count
// as on the plane. The points keep their order, so a convex polygon stays convex with the same
// winding.
void MdlClipPolygon(TArray<GrVec3>* points, const float plane[4]) {
    uint32_t n = points->Count();
    TArray<float> side;
    bool anyInside = false, anyOutside = false;
    for (const GrVec3& p : *points) {
        float s = plane[0] * p.x + plane[1] * p.y + plane[2] * p.z + plane[3];
        side.Add(s);
        anyInside = anyInside || s > CLIP_EPSILON;
        anyOutside = anyOutside || s < -CLIP_EPSILON;
    }
    // Tested before the inside check, so a polygon lying wholly in the plane is kept and an empty
    // one returns here. One that only touches the plane and is otherwise outside is emptied below.
    if (!anyOutside)
        return;
    if (!anyInside) {
        points->SetCount(0);
        return;
    }
    auto on = [](float s) { return s >= -CLIP_EPSILON && s <= CLIP_EPSILON; };
    TArray<GrVec3> kept;
    for (uint32_t i = 0; i < n; ++i) {
        const GrVec3& p = (*points)[i];
        float s = side[i];
        if (s >= -CLIP_EPSILON)
            kept.Add(p);
        uint32_t j = (i + 1) % n;
        float t = side[j];
        // An end on the plane is already kept as a point, so cutting there would add it twice.
        // Opposite signs also keep s - t from being zero.
        if (!on(s) && !on(t) && (s > 0) != (t > 0)) {
            const GrVec3& q = (*points)[j];
            // The share of the way from p to q where the value reaches zero: s = 3 and t = -1 give
            // 0.75.
            float f = s / (s - t);
            kept.Add({p.x + f * (q.x - p.x), p.y + f * (q.y - p.y), p.z + f * (q.z - p.z)});
        }
    }
    // The old points are replaced only now, since the loop reads them up to the last edge.
    points->SetCount(0);
    points->AddRange(kept.Ptr(), kept.Count());
}

// Makes each face by laying a huge square in its plane and cutting it with all the other planes.
// Faces do not share vertices, because each vertex carries its face's normal; a cube therefore has
// 24 vertices and not 8.
HGrGeoset MdlPlaneSetGeoset(uint32_t count, const float (*planes)[4]) {
    TArray<PlaneVertex> vertices;
    TArray<uint16_t> indices;
    for (uint32_t i = 0; i < count; ++i) {
        const float* n = planes[i];
        float d = n[3];
        // For a unit normal this is the plane's point nearest the origin. With normal (0,0,2) and
        // d = -10 it becomes (0,0,20), where the check below gives 40 - 10 = 30, so the plane is
        // skipped.
        GrVec3 c = {-d * n[0], -d * n[1], -d * n[2]};
        // A plane whose normal is not of unit length bounds nothing this view can draw.
        if (std::fabs(n[0] * c.x + n[1] * c.y + n[2] * c.z + d) >= PLANE_TOLERANCE) {
            LogMsg(2, "Model: sight plane %u has no unit normal", i);
            continue;
        }
        // The helper axis must not be nearly parallel to the normal, or the cross product below
        // would be close to zero and could not be normalised. Steep normals use x instead of z.
        GrVec3 ref = std::fabs(n[2]) > 0.95f ? GrVec3{1, 0, 0} : GrVec3{0, 0, -1};
        GrVec3 u = {ref.y * n[2] - ref.z * n[1], ref.z * n[0] - ref.x * n[2], ref.x * n[1] - ref.y * n[0]};
        float lu = std::sqrt(u.x * u.x + u.y * u.y + u.z * u.z);
        u = {u.x / lu, u.y / lu, u.z / lu};
        // As v is the normal crossed with u, the corners below run counterclockwise when seen from
        // the side the normal points to.
        GrVec3 v = {n[1] * u.z - n[2] * u.y, n[2] * u.x - n[0] * u.z, n[0] * u.y - n[1] * u.x};
        float lv = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
        v = {v.x / lv, v.y / lv, v.z / lv};
        TArray<GrVec3> polygon;
        const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        for (const auto& k : corners) {
            float a = k[0] * PLANE_HALF_SIDE, b = k[1] * PLANE_HALF_SIDE;
            polygon.Add({c.x + a * u.x + b * v.x, c.y + a * u.y + b * v.y, c.z + a * u.z + b * v.z});
        }
        for (uint32_t j = 0; j < count && polygon.Count(); ++j) {
            // The square lies in its own plane, so a cut by it would depend on rounding alone.
            if (j == i)
                continue;
            // Negated because MdlClipPolygon keeps the side at or above zero, while the body lies
            // where the plane value is at or below zero.
            const float keep[4] = {-planes[j][0], -planes[j][1], -planes[j][2], -planes[j][3]};
            MdlClipPolygon(&polygon, keep);
        }
        // Faces cut away entirely are left out, and so is one that would push the vertices past
        // what 16-bit indices can reach.
        if (polygon.Count() < 3 || vertices.Count() + polygon.Count() > 0xFFFF)
            continue;
        uint32_t base = vertices.Count();
        for (const GrVec3& p : polygon)
            vertices.Add({{p.x, p.y, p.z}, {n[0], n[1], n[2]}, {0, 0}});
        // A fan from the first corner works because the face is convex: four corners give 0-1-2
        // and 0-2-3.
        for (uint32_t k = 2; k < polygon.Count(); ++k) {
            indices.Add(uint16_t(base));
            indices.Add(uint16_t(base + k - 1));
            indices.Add(uint16_t(base + k));
        }
    }
    if (!vertices.Count())
        return nullptr;
    return GrGeosetCreate(vertices.Count(), GR_BUILD_FVF, vertices.Ptr(), indices.Count(), indices.Ptr(), 0);
}

bool MdlEffectModelBuild(CMdlInstance* instance, uint32_t type) {
    // The handle is overwritten below, so a model still in place would be lost without being
    // closed.
    ASSERT_MSG(!instance->m_grEffectModel, "!m_grEffectModel");
    ViewParts parts;
    HGrModel model = nullptr;
    switch (type) {
    case MDL_VIEW_PLANES:
        AddPlanes(instance, &parts);
        model = parts.Make();
        break;
    case MDL_VIEW_COLLISION:
        AddCollision(instance, &parts, 0xFFFFFFFFu);
        model = parts.Make();
        break;
    case MDL_VIEW_COLLISION_PLANES:
        AddCollision(instance, &parts, 0xFFFFFFFFu);
        AddPlanes(instance, &parts);
        model = parts.Make();
        break;
    case MDL_VIEW_FLAT_PATHS: {
        MdlDebugCache* cache = Cache(instance->m_geom);
        ReadPaths(instance, cache);
        parts.Add(cache->flatPaths[0], MdlTexGetMaterial(MDL_MTL_RED), 0xFFFFFFFFu);
        parts.Add(cache->flatPaths[1], MdlTexGetMaterial(MDL_MTL_GREEN), 0xFFFFFFFFu);
        parts.Add(cache->flatPaths[2], MdlTexGetMaterial(MDL_MTL_WHITE), 0xFFFFFFFFu);
        model = parts.Make();
        break;
    }
    case MDL_VIEW_CYLINDER0:
    case MDL_VIEW_CYLINDER1:
        model = CylinderRing(instance->m_skel, type - MDL_VIEW_CYLINDER0);
        break;
    case MDL_VIEW_LIGHTS:
        model = LightsRing(instance->m_geom);
        break;
    case MDL_VIEW_SOUNDS:
        model = SoundEffects(instance->m_skel);
        break;
    case MDL_VIEW_VERTEX_FRAMES:
    case MDL_VIEW_VERTEX_GROUPS:
        model = VertexView(instance, type == MDL_VIEW_VERTEX_FRAMES);
        break;
    default:
        return false;
    }
    // A known view with nothing to show is still a success; false is kept for types the switch
    // does not know, 0 among them.
    if (!model)
        return true;
    instance->m_grEffectModel = model;
    instance->m_state |= MDL_STATE_DIRTY;
    GrModelSetUserData(model, ExtractArchiveFileId(instance->m_skel->m_fileName, nullptr) | USER_DATA_VIEW);
    return true;
}

// Takes the old view down first, because MdlEffectModelBuild insists on an empty handle, then
// builds the stored type from the instance's present state.
void MdlEffectModelRebuild(CMdlInstance* instance) {
    if (!instance->m_effectModelType)
        return;
    HandleCloseSafe(instance->m_grEffectModel);
    instance->m_grEffectModel = nullptr;
    instance->m_state &= ~MDL_STATE_VIEW_BONES;
    MdlEffectModelBuild(instance, instance->m_effectModelType);
}

void MdlEffectModelSet(CMdlInstance* instance, uint32_t type) {
    if (instance->m_effectModelType) {
        HandleCloseSafe(instance->m_grEffectModel);
        instance->m_grEffectModel = nullptr;
        instance->m_state &= ~MDL_STATE_VIEW_BONES;
    }
    // Stored whatever the build gives, so a view that is empty now is tried again by the next
    // rebuild. Type 0 ends up in the build's default case and leaves no model.
    instance->m_effectModelType = type;
    MdlEffectModelBuild(instance, type);
}

void ModelSetEffectModel(HModel model, uint32_t type) {
    if (CMdlInstance* instance = MdlInstanceGet(model))
        MdlEffectModelSet(instance, type);
}
