// Model debug views: a second render model of an instance (its effect render model) that shows
// data otherwise invisible: the sight planes and collision layers and paths of the model file,
// vertex frames and groups, bounding cylinders, lights and sound effects. ModelSetEffectModel chooses the view; the build
// makes it again. The caches it reads the file into live on the geometry record. Models' thread only.
#pragma once

#include <cstdint>

#include "base/rtl/array.h"
#include "engine/gr/grgeoset.h"
#include "engine/model/mdlinst.h"

// The views.
const uint32_t MDL_VIEW_PLANES = 1;
const uint32_t MDL_VIEW_COLLISION = 2;
const uint32_t MDL_VIEW_COLLISION_PLANES = 3;
const uint32_t MDL_VIEW_FLAT_PATHS = 4;
const uint32_t MDL_VIEW_VERTEX_FRAMES = 5;
const uint32_t MDL_VIEW_VERTEX_GROUPS = 6;
const uint32_t MDL_VIEW_CYLINDER0 = 7;
const uint32_t MDL_VIEW_CYLINDER1 = 8;
const uint32_t MDL_VIEW_LIGHTS = 9;
const uint32_t MDL_VIEW_SOUNDS = 10;

// Builds view `type` into the instance's effect render model (which must be empty); false for a
// type it does not know. A view with nothing to show leaves the model null.
bool MdlEffectModelBuild(CMdlInstance* instance, uint32_t type);
// Makes the chosen view again (the build calls it); nothing without one.
void MdlEffectModelRebuild(CMdlInstance* instance);
// Chooses view `type` (0: none) and builds it.
void MdlEffectModelSet(CMdlInstance* instance, uint32_t type);

// Frees what the views cached on a geometry record; its end calls it.
void MdlDebugCacheDestroy(CMdlGeom* geom);

// The convex body that `count` planes {nx, ny, nz, d} bound (inside where n·p + d <= 0), as a
// geoset of one fan per face; null when nothing is left.
HGrGeoset MdlPlaneSetGeoset(uint32_t count, const float (*planes)[4]);
// The geosets of mesh `mesh` for the vertex views: a line along the normal, tangent and bitangent
// of every vertex, and the vertices coloured by their group's bone count; null for a mesh whose
// vertices have no position.
HGrGeoset MdlVertexFrameGeoset(const CMdlGeom* geom, uint32_t mesh);
HGrGeoset MdlVertexGroupGeoset(const CMdlGeom* geom, uint32_t mesh);

// Keeps the part of the polygon `points` where a·x + b·y + c·z + e >= 0.
void MdlClipPolygon(TArray<GrVec3>* points, const float plane[4]);
