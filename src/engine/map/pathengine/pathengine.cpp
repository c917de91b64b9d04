// Implements the adapter of pathengine.h over the library's interfaces (pathengineabi.h).
#include "engine/map/pathengine/pathengine.h"

#include <cmath>
#include <cstdlib>

#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "engine/map/pathengine/pathenginelib.h"

namespace {

// The agent's outline, as every map's mesh was made for.
const int32_t SHAPE[12] = {0, 10, 10, 3, 10, -3, 0, -10, -10, -3, -10, 3};
// A PathPosition carries no height, so each look-up passes this one.
const int32_t POINT_Z = 50000;
const char MESH_FORMAT[] = "tok";
const int32_t OFF_MESH = -1;
// Positions are whole numbers of 32 bits; points beyond this are off every mesh.
const double MAX_COORDINATE = 0x1FFFFF;
// One step straight ahead, and one along the edge that blocked it.
const uint32_t MOVE_STEPS = 2;

}  // namespace

// Reports the library's problems to the log.
class PathEngineErrorHandler final : public IPeErrorHandler {
public:
    void Destroy(uint32_t flags) override {
        if (flags & 1)
            MemDeleteObject(this);
    }
    int32_t Handle(const char* type, const char* description, const void*) override {
        LogMsgUnicode(2, L"Path error (%S): %S", type ? type : "", description ? description : "");
        return 0;
    }
};

namespace {

// A NaN fails the comparison too, so it counts as off the mesh and does not reach Round.
bool Representable(double v) {
    return std::fabs(v) <= MAX_COORDINATE;
}

int32_t Round(double v) {
    return int32_t(std::lround(v));
}

}  // namespace

// Allocated zeroed and filled in the order library, handler, engine, shape, mesh. A step that
// fails leaves the later fields null, which the other functions test for.
struct PathEngineAdapter {
    IPeEngine* engine;
    IPeMesh* mesh;
    IPeShape* shape;
    PathEngineErrorHandler* errorHandler;
    void* module;
    PeEntryProc entry;
};

namespace {

// The library's position of a point; off the mesh for points it cannot represent.
PePosition PositionOf(PathEngineAdapter* adapter, double x, double y) {
    if (!Representable(x) || !Representable(y))
        return {0, 0, OFF_MESH};
    const int32_t point[3] = {Round(x), Round(y), POINT_Z};
    return adapter->mesh->PositionFor(point);
}

// Drops points beyond maxCount. The mesh has no layers or trapezoids, so points carry map 0 and a
// null trapezoid.
void Append(int32_t x, int32_t y, uint32_t maxCount, uint32_t* count, PathPosition* points) {
    if (*count < maxCount)
        points[(*count)++] = {float(x), float(y), 0, nullptr};
}

// The one-unit step that takes a point back inside when it fell on the outer side of edge e.
void Nudge(const double e[2], int32_t* x, int32_t* y) {
    // Steps across the edge's longer direction: for an edge from (0, 0) to (10, 3), y grows by 1.
    if (std::fabs(e[1]) > std::fabs(e[0]))
        *x += e[1] > 0 ? -1 : 1;
    else
        *y += e[0] >= 0 ? 1 : -1;
}

void NudgeMove(const double e[2], double* dx, double* dy) {
    if (std::fabs(e[1]) > std::fabs(e[0]))
        *dx += e[1] > 0 ? -1 : 1;
    else
        *dy += e[0] >= 0 ? 1 : -1;
}

// Tells the side by the sign of a cross product. For an edge from (0, 0) to (0, 10), points with x
// above 0 are outside; points on the line are not.
bool Outside(const int32_t edge[4], const double e[2], double x, double y) {
    return (x - edge[0]) * e[1] > (y - edge[1]) * e[0];
}

// Where the move from `from` to `target` meets the blocking edge: the current position for a
// move along it.
void Contact(const PePosition& from, int32_t tx, int32_t ty, const int32_t edge[4], const double e[2], int32_t* cx,
             int32_t* cy) {
    const double mx = double(tx) - from.x, my = double(ty) - from.y;
    const double h = e[0] * my - e[1] * mx;
    if (h == 0) {
        *cx = from.x;
        *cy = from.y;
        return;
    }
    // g is the share of the edge at which the lines meet. A move from (0, 0) to (20, 10) against
    // the edge (10, 0)..(10, 20) has h = -400 and g = 0.25, so the contact is (10, 5).
    const double g = (mx * (double(edge[1]) - from.y) - my * (double(edge[0]) - from.x)) / h;
    *cx = int32_t(std::trunc(edge[0] + e[0] * g));
    *cy = int32_t(std::trunc(edge[1] + e[1] * g));
    // Truncating can cross the edge: on (0, 0)..(10, 3) the middle (5, 1.5) becomes (5, 1), which
    // is outside, and the nudge makes it (5, 2).
    if (Outside(edge, e, *cx, *cy))
        Nudge(e, cx, cy);
}

}  // namespace

PathEngineAdapter* PathEngineCreate() {
    auto* adapter = static_cast<PathEngineAdapter*>(MemAlloc(sizeof(PathEngineAdapter), MEM_ZERO, __FILE__, __LINE__));
    // Without the library the adapter is still returned, but stays inactive.
    if (!PathEngineLibLoad(&adapter->module, &adapter->entry))
        return adapter;
    adapter->errorHandler = MemNewObject<PathEngineErrorHandler>(__FILE__, __LINE__);
    adapter->engine = adapter->entry(adapter->errorHandler);
    if (adapter->engine)
        adapter->shape = adapter->engine->NewShape(int32_t(sizeof(SHAPE) / sizeof(SHAPE[0]) / 2), SHAPE);
    return adapter;
}

// Returns an inactive adapter when there is no data or no engine, and null when the library
// refuses the data. PathEngineIsActive answers false for both.
PathEngineAdapter* PathEngineImport(uint32_t bytes, const void* data) {
    PathEngineAdapter* adapter = PathEngineCreate();
    if (adapter->mesh) {
        adapter->engine->DiscardMesh();
        adapter->mesh = nullptr;
    }
    if (!bytes || !adapter->engine)
        return adapter;
    adapter->mesh = adapter->engine->LoadMesh(MESH_FORMAT, data, bytes, nullptr);
    if (!adapter->mesh) {
        PathEngineDestroy(adapter);
        return nullptr;
    }
    // Both preparations are for the one shape that the later collision and path queries pass.
    adapter->mesh->PrepareCollision(adapter->shape, nullptr);
    adapter->mesh->PreparePaths(adapter->shape, nullptr);
    return adapter;
}

void PathEngineDestroy(PathEngineAdapter* adapter) {
    ASSERT_MSG(adapter, "adapter");
    // The mesh is dropped while the handler and the library's code are still there; the module is
    // unloaded after the last call into it. Null fields are passed over, so a half-built adapter
    // can be destroyed too.
    if (adapter->engine)
        adapter->engine->DiscardMesh();
    if (adapter->errorHandler)
        adapter->errorHandler->Destroy(1);
    if (adapter->module)
        PathEngineLibUnload(adapter->module);
    MemFree(adapter);
}

bool PathEngineIsActive(const PathEngineAdapter* adapter) {
    return adapter && adapter->mesh;
}

bool PathEngineQueryAltitude(PathEngineAdapter* adapter, const PathPosition& point, float* altitude) {
    ASSERT_MSG(PathEngineIsActive(adapter), "active");
    *altitude = 0.0f;
    // The height's sign is turned round for the altitude, which stays 0 when the point is off the
    // mesh.
    const PePosition position = PositionOf(adapter, point.x, point.y);
    if (position.cell == OFF_MESH)
        return false;
    *altitude = -adapter->mesh->HeightAt(position);
    return true;
}

// Writes the target if the way is free. Otherwise it writes the contact point and, unless
// stopAtContact is set, slides once along the edge and writes where that ends. Leaving the mesh or
// the coordinate range ends the move with the points written so far.
void PathEngineMove(PathEngineAdapter* adapter, const PathPosition& start, const Vec2& move, uint32_t stopAtContact,
                    uint32_t maxCount, uint32_t* pathCount, PathPosition* pathArray) {
    ASSERT_MSG(PathEngineIsActive(adapter), "active");
    *pathCount = 0;
    PePosition current = PositionOf(adapter, start.x, start.y);
    if (current.cell == OFF_MESH)
        return;
    double dx = move.x, dy = move.y;
    for (uint32_t step = 0; step < MOVE_STEPS; ++step) {
        const double tx = double(current.x) + dx, ty = double(current.y) + dy;
        if (!Representable(tx) || !Representable(ty))
            return;
        const int32_t targetX = Round(tx), targetY = Round(ty);
        int32_t cell = OFF_MESH;
        IPeObstruction* obstruction =
            adapter->mesh->FirstCollision(adapter->shape, nullptr, current, targetX, targetY, &cell);
        if (!obstruction) {
            Append(targetX, targetY, maxCount, pathCount, pathArray);
            return;
        }
        int32_t edge[4];
        obstruction->GetEdge(edge);
        // The edge has been copied out, so the obstruction can be released before any of the
        // returns below.
        obstruction->Destroy(1);
        const double e[2] = {double(edge[2]) - edge[0], double(edge[3]) - edge[1]};
        int32_t cx, cy;
        Contact(current, targetX, targetY, edge, e, &cx, &cy);
        Append(cx, cy, maxCount, pathCount, pathArray);
        const double length2 = e[0] * e[0] + e[1] * e[1];
        // A blocking edge of no length gives nothing to slide along.
        if (stopAtContact || length2 == 0)
            return;
        current = PositionOf(adapter, cx, cy);
        if (current.cell == OFF_MESH)
            return;
        // Projects the move onto the edge: (20, 10) against an edge vector (0, 20) gives 200 / 400
        // = 0.5, so the slide is (0, 10).
        const double along = (e[0] * dx + e[1] * dy) / length2;
        dx = e[0] * along;
        dy = e[1] * along;
        // Rounding to whole units may put the slide's end outside the edge, so the move is
        // corrected by one unit before the next collision query.
        if (Outside(edge, e, double(Round(dx)) + current.x, double(Round(dy)) + current.y))
            NudgeMove(e, &dx, &dy);
    }
}

// The two unnamed parameters have no effect here. Writes nothing if either end is off the mesh or
// no path is found.
void PathEngineFindPath(PathEngineAdapter* adapter, const PathPosition& start, const PathPosition& goal, uint32_t,
                        float, uint32_t maxCount, uint32_t* pathCount, PathPosition* pathArray) {
    ASSERT_MSG(PathEngineIsActive(adapter), "active");
    *pathCount = 0;
    const PePosition from = PositionOf(adapter, start.x, start.y);
    const PePosition to = PositionOf(adapter, goal.x, goal.y);
    if (from.cell == OFF_MESH || to.cell == OFF_MESH)
        return;
    IPePath* path = adapter->mesh->FindShortestPath(adapter->shape, nullptr, from, to);
    if (!path)
        return;
    // A longer path loses its far end. The positions are read before the path object that supplies
    // them is destroyed.
    const uint32_t count = path->Size() < maxCount ? path->Size() : maxCount;
    const PePosition* positions = path->Positions();
    for (uint32_t i = 0; i < count; ++i)
        Append(positions[i].x, positions[i].y, maxCount, pathCount, pathArray);
    path->Destroy(1);
}
