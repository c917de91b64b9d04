// The map's path data: where agents can walk, as path maps of trapezoids (map 0 the ground, the
// others walkable layers of props) with a point-location graph each and portals between them, plus
// circular obstacles in a grid. Built from the bloated Path chunk; queried by the map.
#pragma once

#include <cstdint>

#include "base/rtl/array.h"
#include "base/rtl/handle.h"
#include "base/rtl/math.h"
#include "base/services/idcache.h"
#include "engine/map/services/msprogress.h"

struct PathTrapezoid;

// A position on path map `map` (0 the ground); `trapezoid` is set in every position the path code
// returns and ignored in inputs.
struct PathPosition {
    float x;
    float y;
    uint32_t map;
    PathTrapezoid* trapezoid;
};

const uint16_t PATH_NO_PORTAL = 0xFFFF;
const uint32_t PATH_NO_PROP = 0xFFFFFFFF;

struct PathTrapezoid {
    uint32_t index;  // global over all path maps
    PathTrapezoid* above[2];
    PathTrapezoid* below[2];
    uint16_t portalLeft;
    uint16_t portalRight;
    float xLeftTop;
    float xRightTop;
    float yTop;
    float xLeftBottom;
    float xRightBottom;
    float yBottom;
};

// Query nodes of the point-location graph.
const uint32_t PATH_X_NODE = 0;
const uint32_t PATH_Y_NODE = 1;
const uint32_t PATH_SINK_NODE = 2;

struct PathQueryNode {
    uint32_t type;
    uint32_t id;  // unique over the path data, from 1
};

// A segment test: right of the segment when (p.y - y) dx - (p.x - x) dy > 0.
struct PathXNode : PathQueryNode {
    float x;
    float y;
    float dx;
    float dy;
    PathQueryNode* left;
    PathQueryNode* right;
};

// A height test: above when p.y > y.
struct PathYNode : PathQueryNode {
    float x;
    float y;
    PathQueryNode* above;
    PathQueryNode* below;
};

struct PathSinkNode : PathQueryNode {
    PathTrapezoid* trapezoid;
};

const uint8_t PATH_PORTAL_NO_SEARCH = 0x4;

struct PathPortal {
    uint16_t map;
    uint16_t otherMap;
    uint8_t flags;
    PathPortal* pair;  // the portal of otherMap that belongs with this one, or null
    uint32_t trapezoidCount;
    PathTrapezoid** trapezoids;  // this map's trapezoids whose side lies on the portal
};

struct PathMap {
    uint32_t propIndex;  // PATH_NO_PROP for the ground
    uint32_t propLayer;
    uint8_t* block;      // holds every array below but the vertices
    uint32_t seedCount;
    Vec2* seeds;
    uint32_t trapezoidCount;
    PathTrapezoid* trapezoids;
    uint32_t sinkNodeCount;
    PathSinkNode* sinkNodes;
    uint32_t xNodeCount;
    PathXNode* xNodes;
    uint32_t yNodeCount;
    PathYNode* yNodes;
    uint32_t portalRefCount;
    PathTrapezoid** portalRefs;
    uint32_t portalCount;
    PathPortal* portals;
    PathQueryNode* root;
};

struct PathObstacleCircle {
    float x;
    float y;
    float radius;
};

struct PathObstacleCell {
    uint32_t count;
    const PathObstacleCircle* first;
};

// Circles of large ground cover filed in 1024-unit cells over the map rectangle.
struct PathObstacleGrid {
    uint32_t cellsX;
    uint32_t cellsY;
    TArray<PathObstacleCell> cells;
    TArray<PathObstacleCircle> circles;
};

struct PathPropKey {
    uint32_t key;  // prop index << 16 | prop layer
    uint32_t map;
};

struct PathStaticData {
    uint32_t keys[4];
    TArray<PathMap> map;
    PathObstacleGrid obstacles;
    TArray<PathPropKey> propKeys;
    TArray<Vec2> startPoints;
    uint32_t trapezoidTotal;
    uint32_t outOfSync;
};

const uint32_t PATH_MAP_DISABLED = 0x1;

struct PathNode;

// A portal crossing waiting for the path through it to be known: the crossed segment from its
// upper end along `vector`, and the map and trapezoid entered.
struct PathCrossing {
    Vec2 point;
    Vec2 vector;
    uint32_t map;
    PathTrapezoid* trapezoid;
};

struct PathData {
    PathStaticData* staticData;
    // The owning map's id and rectangle (x0, y0, x1, y1), for the walks' messages and bounds.
    uint32_t mapId;
    float rect[4];
    TArray<uint32_t> mapFlags;
    IdCache nodeCache;
    TArray<PathQueryNode*> stack{64};
    // The search state: empty between calls.
    TArray<PathNode*> nodeOfTrapezoid;  // by global trapezoid index
    TArray<PathNode*> nodes;
    TArray<PathNode*> nodePool;
    TArray<PathCrossing> crossings;
    HHandle debugModel = nullptr;  // the outline display (HGrModel); null while it is off
};

// A path data with no path maps and the given start points.
PathData* PathCreate(const uint32_t keys[4], uint32_t startCount, const Vec2* startPoints);

// The path data of a bloated Path chunk, or null when the chunk is refused.
PathData* PathImport(const uint32_t keys[4], uint32_t bytes, const void* data, MsProgress* progress);

void PathDestroy(PathData* path);

// The prop index and layer of path map `map` (PATH_NO_PROP for both on the ground and, logged,
// for a map out of range).
void PathGetProp(const PathData* path, uint32_t map, uint32_t* propIndex, uint32_t* propLayer);

// The path map of a prop's layer; 0 when it has none.
uint32_t PathGetMapIndex(const PathData* path, uint32_t propIndex, uint32_t propLayer);

// Switches a path map off (no search or walk enters it through a portal) and on.
void PathDisableMap(PathData* path, uint32_t map);
void PathEnableMap(PathData* path, uint32_t map);

// False when the path maps built on this machine differ from the server's reference.
bool PathIsInSync(const PathData* path);

// The map rectangle `rect` (x0, y0, x1, y1) in 96-unit tiles, `tileDims` wide and high, one byte a
// tile from the top-left corner, rows running toward smaller y: 1 where no ground path covers the
// tile, 0 where one does. A path data without path maps is all 1.
void PathGetTileMap(const PathData* path, const float rect[4], uint32_t tileDims[2], TArray<uint8_t>* tileMap);

// The debug display: the ground path map's outline as upright bands 200 units high and the
// obstacle circles as rings, in one colour (ARGB). `altitude` places them on the ground. Showing
// it again only changes the colour; a path data without path maps shows nothing.
typedef float (*PathAltitudeProc)(const PathPosition& point);
void PathShowDebug(PathData* path, bool show, uint32_t color, PathAltitudeProc altitude);
void PathToggleDebug(PathData* path, uint32_t color, PathAltitudeProc altitude);
// Appends the display's model (HGrModel) to `models` while it is shown.
void PathCollectRenderModels(PathData* path, TArray<HHandle>* models);

// A piece of a path map's outline: from (x0, y0) to (x1, y1).
struct PathOutlineSegment {
    Vec2 from;
    Vec2 to;
};
// Appends the pieces of the ground path map's outline: every trapezoid side that is not a portal
// and the parts of the top and bottom edges that no neighbour covers; none of zero length.
void PathCollectOutline(const PathData* path, TArray<PathOutlineSegment>* segments);

// Reads the stored obstacle grid at `*cursor`; false when it runs past `end` or a cell's circles
// lie outside the circle list.
bool PathObstacleGridRead(PathObstacleGrid* grid, const uint8_t** cursor, const uint8_t* end);

// Files every circle of `placements` whose radius is not 0 into the grid of 1024-unit cells over
// `rect` (x0, y0, x1, y1), widened by 100 units. False when a cell would hold more than 255 circles
// or the grid more than 65535, which the stored form cannot hold.
bool PathObstacleGridBuild(const float rect[4], const TArray<PathObstacleCircle>& placements, PathObstacleGrid* grid);

// Appends the stored form of the grid.
void PathObstacleGridWrite(const PathObstacleGrid* grid, TArray<uint8_t>* buffer);

// The contact time (in units of `direction`) at which a disc of `radius` moving from `start` first
// touches an obstacle circle, searching the cells along the move within `clip`; +infinity when
// none. The circle touched goes to `obstacleCenter` and `obstacleRadius`.
float PathFindObstacle(const PathData* path, const float rect[4], const PathPosition& start, const Vec2& direction,
                       float radius, const float clip[4], Vec2* obstacleCenter, float* obstacleRadius);

// Whether `point` lies inside an obstacle circle of the grid over `rect` (x0, y0, x1, y1).
bool PathObstacleContains(const PathObstacleGrid* grid, const float rect[4], const Vec2& point);

// Point location: the trapezoid of the position's path map that holds it exactly, or within a band
// of 50 units; PathLocate moves a point in the band onto the trapezoid's boundary.
PathTrapezoid* FindTrapezoid(PathData* path, const PathPosition& position);
PathTrapezoid* FindBufferTrapezoid(PathData* path, const PathPosition& position);
PathTrapezoid* PathLocate(PathData* path, const PathPosition& position, PathPosition* located);

// Whether the position lies on its path map exactly, outside any obstacle circle.
bool PathIsPointWalkable(PathData* path, const float rect[4], const PathPosition& position);

// Whether the position lies on its path map or within 50 units of it.
bool PathIsInPathMap(PathData* path, const PathPosition& position);

// Geometry of the walks.
float PathCross(const Vec2& p, const Vec2& a, const Vec2& b);
bool PathTrapContains(const Vec2& p, const PathTrapezoid& trapezoid);
float PathSegmentDistanceSq(const Vec2& p, const Vec2& a, const Vec2& b);
float PathTrapDistanceSq(const Vec2& p, const PathTrapezoid& trapezoid);

// Walks from `start` along the unit `direction` for `distance` over the trapezoids, through open
// edges and portals: mode 1 stops at the first wall, mode 0 slides along walls while the heading
// keeps a component along them. Writes at most maxCount waypoints (not the start) and their count;
// 0 when the start lies off the path maps or the walk fails.
void PathDir(PathData* path, const PathPosition& start, const Vec2& direction, float distance, uint32_t mode,
             uint32_t maxCount, uint32_t* pathCount, PathPosition* pathArray);

// A path from `start` to `goal` over the trapezoids and portals, its ways no longer than maxCost:
// at most maxCount corner points (not the start) ending at the goal, with a waypoint wherever the
// path changes path map. Without a way it falls back to the straight walk toward the goal.
void PathFind(PathData* path, const PathPosition& start, const PathPosition& goal, float maxCost, uint32_t maxCount,
              uint32_t* pathCount, PathPosition* pathArray);
