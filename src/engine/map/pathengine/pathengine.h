// The adapter of the outside path-finding library for maps that carry its ground mesh (the
// PathEngine chunk): it loads "PathEngine.dll" from the program's folder, hands it the mesh and
// answers the map's altitude, move and path queries over it. Without the library, or without a
// mesh, the adapter is inactive and the map answers from its own path data.
#pragma once

#include <cstdint>

#include "base/rtl/math.h"
#include "engine/map/path/path.h"

struct PathEngineAdapter;

// An adapter without a mesh: the library loaded when it is there, inactive.
PathEngineAdapter* PathEngineCreate();
// An adapter holding the mesh of `bytes` of `data` (none for 0 bytes or without the library);
// null, logged by the library, when it refuses the mesh.
PathEngineAdapter* PathEngineImport(uint32_t bytes, const void* data);
void PathEngineDestroy(PathEngineAdapter* adapter);

// Whether a mesh is loaded.
bool PathEngineIsActive(const PathEngineAdapter* adapter);
// The altitude (z, smaller is higher) of the mesh under `point`; false, altitude 0, off the mesh.
bool PathEngineQueryAltitude(PathEngineAdapter* adapter, const PathPosition& point, float* altitude);
// Moves from `start` by `move` with collision: the end of a free move; else the point of contact
// and, unless `stopAtContact`, the end of the slide along the blocking edge (or a second contact).
// At most `maxCount` (and 2) points; none when the start is off the mesh.
void PathEngineMove(PathEngineAdapter* adapter, const PathPosition& start, const Vec2& move, uint32_t stopAtContact,
                    uint32_t maxCount, uint32_t* pathCount, PathPosition* pathArray);
// The library's path from `start` to `goal`, cut to `maxCount` points; none when either is off the
// mesh or there is no path. `flag` is 0 and `tolerance` is not used.
void PathEngineFindPath(PathEngineAdapter* adapter, const PathPosition& start, const PathPosition& goal,
                        uint32_t flag, float tolerance, uint32_t maxCount, uint32_t* pathCount,
                        PathPosition* pathArray);

// Test hook: loads the library from `path` instead of the program's folder; null restores it.
void PathEngineTestSetLibrary(const wchar_t* path);
