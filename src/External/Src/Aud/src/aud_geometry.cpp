// Implements aud_geometryi.h.
#include "External/Src/Aud/src/aud_geometryi.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "External/Src/Aud/src/aud_memory.h"
#include "External/Src/Aud/src/aud_systemi.h"

namespace {

// Both gains below this end a test: nothing further could still be heard.
const float AUD_OCCLUSION_FLOOR = 0.05f;

AudVector Sub(const AudVector& a, const AudVector& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

// Right-handed: x cross y gives z. The facing of polygons and the edge test in TestPolygon both
// depend on this order of operands.
AudVector Cross(const AudVector& a, const AudVector& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

float Dot(const AudVector& a, const AudVector& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// Multiplies rows by the vector, so the columns of `m` are the images of the x, y and z axes.
// IAudGeometrySetRotation fills its matrices to match.
AudVector Transform(const float m[3][3], const AudVector& v) {
    return {m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z, m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z,
            m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z};
}

// The manager is made with the first object. Until then system->geometry stays null, which the
// query and release functions take to mean there is nothing to do. With `make` set, null means out
// of memory.
AudGeometryManager* Manager(AudSystem* system, bool make) {
    if (!system->geometry && make) {
        AudGeometryManager* manager = AudMemNew<AudGeometryManager>(__FILE__, __LINE__);
        if (!manager)
            return nullptr;
        // Has to come before the tree and list set-up, which it would otherwise wipe.
        memset(static_cast<void*>(manager), 0, sizeof(*manager));
        AudGeometryTreeInit(&manager->tree, AUD_GEOMETRY_WORLD_SIZE);
        AudLinkInit(&manager->objects);
        AudLinkInit(&manager->changedObjects);
        system->geometry = manager;
    }
    return system->geometry;
}

void MarkChanged(AudGeometry* geometry) {
    AudGeometryManager* manager = geometry->system->geometry;
    // An object that is already queued is left where it is, so several moves between two queries
    // cost one refresh.
    if (AudLinkIsEmpty(&geometry->changedLink))
        AudLinkInsertBefore(&geometry->changedLink, &manager->changedObjects);
    // Separate from the queue: a query empties the queue, but this flag stays set until
    // IAudGeometryClearChanged.
    manager->changed = true;
}

// Recomputes what follows from the vertices: normal, plane and box. The cross products of a fan of
// triangles from v[0] are summed, so vertices listed counter-clockwise as seen from the front give
// a normal towards the viewer. A square of side 2 has two triangles of 4 each; the sum has length
// 8 and is then scaled to 1.
void RefreshPolygon(AudGeometry* geometry, AudGeometryPolygon* polygon) {
    // The low bits of `flags` hold the vertex count, the others the polygon's properties.
    int32_t count = int32_t(polygon->flags & AUD_POLYGON_MAX_VERTICES);
    const AudVector* v = polygon->vertices;
    AudVector normal = {0, 0, 0};
    for (int32_t k = 1; k + 1 < count; k++) {
        AudVector c = Cross(Sub(v[k], v[0]), Sub(v[k + 1], v[0]));
        normal = {normal.x + c.x, normal.y + c.y, normal.z + c.z};
    }
    float length = sqrtf(Dot(normal, normal));
    if (length > 0.0f) {
        normal = {normal.x / length, normal.y / length, normal.z / length};
        polygon->flags &= ~AUD_POLYGON_DEGENERATE;
    } else {
        polygon->flags |= AUD_POLYGON_DEGENERATE;
    }
    polygon->normal = normal;
    // Points p with Dot(normal, p) equal to `d` lie in the plane; larger values are in front of
    // it.
    polygon->d = Dot(normal, v[0]);
    // The node leaves the tree before its box is rewritten below, because the tree filed it by the
    // old box. On the first refresh it has not been inserted yet.
    AudGeometryTreeRemove(&geometry->tree, &polygon->node);
    float box[6];
    box[0] = box[1] = v[0].x;
    box[2] = box[3] = v[0].y;
    box[4] = box[5] = v[0].z;
    for (int32_t k = 1; k < count; k++) {
        box[0] = std::min(box[0], v[k].x);
        box[1] = std::max(box[1], v[k].x);
        box[2] = std::min(box[2], v[k].y);
        box[3] = std::max(box[3], v[k].y);
        box[4] = std::min(box[4], v[k].z);
        box[5] = std::max(box[5], v[k].z);
    }
    // Gives flat polygons some thickness, so that rounding does not make a trace miss their box. A
    // 2 by 2 wall at z = 0 is widened by 0.02, and its box then spans -0.02 to 0.02 in z.
    float widen = 0.01f * std::max({box[1] - box[0], box[3] - box[2], box[5] - box[4]});
    for (int32_t a = 0; a < 3; a++) {
        box[2 * a] -= widen;
        box[2 * a + 1] += widen;
    }
    memcpy(polygon->node.box, box, sizeof(box));
    // A polygon without area has no usable normal, so it stays out of the tree and no trace
    // reaches it.
    if (!(polygon->flags & AUD_POLYGON_DEGENERATE))
        AudGeometryTreeInsert(&geometry->tree, &polygon->node);
}

// Remakes the changed polygons and the object's world box, and files it in the manager's tree.
void RefreshGeometry(AudGeometry* geometry) {
    // Polygons are kept in object space, so after a mere move or turn this list is empty and only
    // the world box below is remade.
    while (!AudLinkIsEmpty(&geometry->changedPolygons)) {
        AudGeometryPolygon* polygon = AudLinkData<AudGeometryPolygon>(geometry->changedPolygons.next);
        AudLinkRemove(&polygon->changedLink);
        RefreshPolygon(geometry, polygon);
    }
    AudGeometryTreeBounds(&geometry->tree, geometry->localBox);
    const float* local = geometry->localBox;
    AudVector centre = {(local[0] + local[1]) / 2, (local[2] + local[3]) / 2, (local[4] + local[5]) / 2};
    float half[3] = {(local[1] - local[0]) / 2, (local[3] - local[2]) / 2, (local[5] - local[4]) / 2};
    AudVector world = Transform(geometry->rotation, centre);
    world = {world.x + geometry->position.x, world.y + geometry->position.y, world.z + geometry->position.z};
    const float w[3] = {world.x, world.y, world.z};
    for (int32_t i = 0; i < 3; i++) {
        float extent = 0.0f;
        // Adding the absolute parts of the rotated half sides gives the smallest axis-aligned box
        // around the turned one. Half sides of 1 and 1 turned by 45 degrees in their plane give
        // 0.707 + 0.707 = 1.414 along each of the two axes.
        for (int32_t k = 0; k < 3; k++)
            extent += fabsf(geometry->rotation[i][k]) * half[k];
        geometry->node.box[2 * i] = w[i] - extent;
        geometry->node.box[2 * i + 1] = w[i] + extent;
    }
    AudGeometryTree* tree = &geometry->system->geometry->tree;
    // The first refresh inserts the node; later ones refile it under its new box.
    if (!geometry->inManagerTree) {
        AudGeometryTreeInsert(tree, &geometry->node);
        geometry->inManagerTree = true;
    } else {
        AudGeometryTreeUpdate(tree, &geometry->node);
    }
}

// What a trace carries from polygon to polygon: the two ends, in the space of the tree being
// walked, and the shares of direct and reverb sound still getting through, which start at 1.
struct Segment {
    AudVector start;
    AudVector end;
    float direct;
    float reverb;
};

// Called by the tree for a polygon whose box the segment may meet. Returns 1 to go on, also after
// a miss, and 0 to end the trace.
uint16_t TestPolygon(AudGeometryNode* node, void* user) {
    // The tree only knows nodes, so this cast needs `node` to be the first member of
    // AudGeometryPolygon.
    const AudGeometryPolygon* polygon = reinterpret_cast<const AudGeometryPolygon*>(node);
    Segment* segment = static_cast<Segment*>(user);
    // Signed distances of the two ends from the plane, positive in front. Past the three checks
    // below they have strictly opposite signs: either the segment comes from behind, or the
    // polygon is double-sided. Ends that lie in the plane do not count as a crossing.
    float e = Dot(polygon->normal, segment->start) - polygon->d;
    float f = Dot(polygon->normal, segment->end) - polygon->d;
    if (e >= 0.0f && f >= 0.0f)
        return 1;
    if (e > 0.0f && !(polygon->flags & AUD_POLYGON_DOUBLE_SIDED))
        return 1;
    if (e <= 0.0f && f <= 0.0f)
        return 1;
    // `e - f` cannot be zero here. With e = -5 and f = 5, t is 0.5, the middle of the segment.
    float t = e / (e - f);
    AudVector along = Sub(segment->end, segment->start);
    AudVector point = {segment->start.x + t * along.x, segment->start.y + t * along.y,
                       segment->start.z + t * along.z};
    int32_t count = int32_t(polygon->flags & AUD_POLYGON_MAX_VERTICES);
    for (int32_t i = 0; i < count; i++) {
        const AudVector& a = polygon->vertices[i];
        const AudVector& b = polygon->vertices[(i + 1) % count];
        // The edge crossed with the normal points out of the polygon, so a positive product puts
        // the point outside that edge. For the edge (-1,-1) to (1,-1) with normal +z the outward
        // direction is (0,-2), and the point (0,0) gives -2, inside. This holds for convex
        // polygons with their vertices in order; a point on an edge counts as a hit.
        if (Dot(Sub(point, a), Cross(Sub(b, a), polygon->normal)) > 0.0f)
            return 1;
    }
    // Occlusions multiply, so the order of the polygons does not matter: two of 0.5 leave 0.25.
    segment->direct *= 1.0f - polygon->directOcclusion;
    segment->reverb *= 1.0f - polygon->reverbOcclusion;
    // Both shares must be below the floor; a path with blocked direct sound but audible reverb is
    // traced further.
    return segment->direct < AUD_OCCLUSION_FLOOR && segment->reverb < AUD_OCCLUSION_FLOOR ? 0 : 1;
}

// Traces one object for the walk over the manager's tree. The ends are moved into object space
// instead of moving the polygons, and the shares pile up in the same Segment across objects.
uint16_t TestGeometry(AudGeometryNode* node, void* user) {
    AudGeometry* geometry = reinterpret_cast<AudGeometry*>(node);
    Segment* segment = static_cast<Segment*>(user);
    Segment world = *segment;
    // Undoes the placement in reverse order: position first, then rotation.
    segment->start = Transform(geometry->inverse, Sub(world.start, geometry->position));
    segment->end = Transform(geometry->inverse, Sub(world.end, geometry->position));
    const float start[3] = {segment->start.x, segment->start.y, segment->start.z};
    const float end[3] = {segment->end.x, segment->end.y, segment->end.z};
    bool finished = AudGeometryTreeTraceSegment(&geometry->tree, start, end, TestPolygon, segment);
    // The next object needs the ends in world space again; only the shares carry over.
    segment->start = world.start;
    segment->end = world.end;
    // Passes an early stop on, so that the outer walk ends as well.
    return finished ? 1 : 0;
}

void Identity(float m[3][3]) {
    for (int32_t i = 0; i < 3; i++) {
        for (int32_t k = 0; k < 3; k++)
            m[i][k] = i == k ? 1.0f : 0.0f;
    }
}

}  // namespace

AudResult IAudGeometryCreate(AudSystem* system, int32_t maxPolygons, AudGeometry** out) {
    if (!system || !out || maxPolygons <= 0)
        return AudResInvalidParam;
    AudGeometryManager* manager = Manager(system, true);
    AudGeometry* geometry = AudMemNew<AudGeometry>(__FILE__, __LINE__);
    // The table has a fixed size; IAudGeometryAddPolygon refuses further polygons once it is full.
    AudGeometryPolygon** polygons = static_cast<AudGeometryPolygon**>(
        AudMemCalloc(sizeof(AudGeometryPolygon*) * size_t(maxPolygons), __FILE__, __LINE__, 0));
    // A manager made just now is kept even if the object fails; it belongs to the system until
    // IAudGeometryReleaseAll.
    if (!manager || !geometry || !polygons) {
        AudMemFree(geometry, __FILE__, __LINE__, 0);
        AudMemFree(polygons, __FILE__, __LINE__, 0);
        return AudResNoMemory;
    }
    memset(static_cast<void*>(geometry), 0, sizeof(*geometry));
    geometry->system = system;
    geometry->polygons = polygons;
    geometry->maxPolygons = maxPolygons;
    AudLinkInit(&geometry->managerLink, geometry);
    AudLinkInit(&geometry->changedLink, geometry);
    AudLinkInit(&geometry->changedPolygons);
    AudGeometryTreeInit(&geometry->tree, AUD_GEOMETRY_WORLD_SIZE);
    Identity(geometry->rotation);
    Identity(geometry->inverse);
    // Each object brings the manager's tree a spare node, stored inside the object itself.
    // IAudGeometryRelease must therefore reclaim it before freeing the object.
    AudGeometryTreeDonate(&manager->tree, &geometry->spare);
    AudLinkInsertBefore(&geometry->managerLink, &manager->objects);
    *out = geometry;
    return AudResOk;
}

void IAudGeometryRelease(AudGeometry* geometry) {
    if (!geometry)
        return;
    AudGeometryManager* manager = geometry->system->geometry;
    // Both nodes lie in the object's memory, so the tree has to let go of them before anything is
    // freed. The polygons' own nodes need no such care, because their tree goes with the object.
    AudGeometryTreeRemove(&manager->tree, &geometry->node);
    AudGeometryTreeReclaim(&manager->tree, &geometry->spare);
    AudLinkRemove(&geometry->managerLink);
    AudLinkRemove(&geometry->changedLink);
    for (int32_t i = 0; i < geometry->polygonCount; i++)
        AudMemFree(geometry->polygons[i], __FILE__, __LINE__, 0);
    AudMemFree(geometry->polygons, __FILE__, __LINE__, 0);
    AudMemFree(geometry, __FILE__, __LINE__, 0);
    manager->changed = true;
}

AudResult IAudGeometryAddPolygon(AudGeometry* geometry, float directOcclusion, float reverbOcclusion,
                                 bool doubleSided, int32_t count, const AudVector* vertices, int32_t* index) {
    // The upper limit also keeps the count within its bits of `flags`.
    if (!geometry || !vertices || count < 3 || count > int32_t(AUD_POLYGON_MAX_VERTICES))
        return AudResInvalidParam;
    if (geometry->polygonCount >= geometry->maxPolygons)
        return AudResNoMemory;
    // The vertices sit right behind the struct in one block, so a single free releases both.
    size_t bytes = sizeof(AudGeometryPolygon) + sizeof(AudVector) * size_t(count);
    AudGeometryPolygon* polygon = static_cast<AudGeometryPolygon*>(AudMemCalloc(bytes, __FILE__, __LINE__, 0));
    if (!polygon)
        return AudResNoMemory;
    polygon->vertices = reinterpret_cast<AudVector*>(polygon + 1);
    memcpy(polygon->vertices, vertices, sizeof(AudVector) * size_t(count));
    // Keeps the factor 1 - occlusion between 0 and 1, so a polygon can weaken the sound but not
    // amplify it.
    polygon->directOcclusion = std::clamp(directOcclusion, 0.0f, 1.0f);
    polygon->reverbOcclusion = std::clamp(reverbOcclusion, 0.0f, 1.0f);
    polygon->flags = uint32_t(count) | (doubleSided ? AUD_POLYGON_DOUBLE_SIDED : 0);
    AudLinkInit(&polygon->changedLink, polygon);
    // Normal, plane and box are not worked out here; the next IAudGeometryOcclusion does that
    // through RefreshGeometry.
    AudLinkInsertBefore(&polygon->changedLink, &geometry->changedPolygons);
    AudGeometryTreeDonate(&geometry->tree, &polygon->spare);
    if (index)
        *index = geometry->polygonCount;
    geometry->polygons[geometry->polygonCount++] = polygon;
    MarkChanged(geometry);
    return AudResOk;
}

AudResult IAudGeometrySetPosition(AudGeometry* geometry, const AudVector& position) {
    if (!geometry)
        return AudResInvalidParam;
    geometry->position = position;
    MarkChanged(geometry);
    return AudResOk;
}

// Turns object z to `forward`, y to `up` and x to up cross forward. Both vectors must have unit
// length and be perpendicular, since nothing here normalises them and the inverse is simply the
// transpose. Forward (1,0,0) with up (0,1,0) gives right (0,0,-1), so a wall facing +z then faces
// +x.
AudResult IAudGeometrySetRotation(AudGeometry* geometry, const AudVector& forward, const AudVector& up) {
    if (!geometry)
        return AudResInvalidParam;
    AudVector right = Cross(up, forward);
    const AudVector axes[3] = {right, up, forward};
    for (int32_t k = 0; k < 3; k++) {
        const float column[3] = {axes[k].x, axes[k].y, axes[k].z};
        for (int32_t i = 0; i < 3; i++) {
            geometry->rotation[i][k] = column[i];
            geometry->inverse[k][i] = column[i];
        }
    }
    MarkChanged(geometry);
    return AudResOk;
}

// Returns the blocked shares, 0 for a clear path and 1 for a closed one. Both stay 0 when the
// system has no geometry.
void IAudGeometryOcclusion(AudSystem* system, const AudVector& from, const AudVector& to, float* direct,
                           float* reverb) {
    *direct = 0.0f;
    *reverb = 0.0f;
    AudGeometryManager* manager = system->geometry;
    if (!manager)
        return;
    // Pending changes are applied here, before the trace, so that the boxes in the tree match the
    // current positions. The call therefore writes to the geometry and is not a pure read.
    while (!AudLinkIsEmpty(&manager->changedObjects)) {
        AudGeometry* geometry = AudLinkData<AudGeometry>(manager->changedObjects.next);
        AudLinkRemove(&geometry->changedLink);
        RefreshGeometry(geometry);
    }
    Segment segment = {from, to, 1.0f, 1.0f};
    const float start[3] = {from.x, from.y, from.z};
    const float end[3] = {to.x, to.y, to.z};
    // The result can be ignored: an early stop just means that both shares have fallen below the
    // floor.
    AudGeometryTreeTraceSegment(&manager->tree, start, end, TestGeometry, &segment);
    *direct = 1.0f - segment.direct;
    *reverb = 1.0f - segment.reverb;
}

bool IAudGeometryChanged(AudSystem* system) {
    return system->geometry && system->geometry->changed;
}

void IAudGeometryClearChanged(AudSystem* system) {
    if (system->geometry)
        system->geometry->changed = false;
}

void IAudGeometryReleaseAll(AudSystem* system) {
    AudGeometryManager* manager = system->geometry;
    if (!manager)
        return;
    // Release unlinks the object, so the head of the list moves on each round. The manager must
    // outlive the loop, because Release reaches it through system->geometry.
    while (!AudLinkIsEmpty(&manager->objects))
        IAudGeometryRelease(AudLinkData<AudGeometry>(manager->objects.next));
    AudMemDelete(manager, __FILE__, __LINE__);
    system->geometry = nullptr;
}
