// The terrain's answers to the map: altitude and normals under a disc or a point, segment hits,
// and conversions between world positions and the vertex grid. z grows downward: the highest
// ground has the smallest z, and a level surface has the normal (0, 0, -1).
#pragma once

#include "base/rtl/array.h"
#include "base/rtl/math.h"
#include "engine/gr/grgeoset.h"
#include "engine/map/terrain/terrain.h"

#include <cstdint>

struct TerrainDisc {
    float x, y, radius;
};

// Vertex columns c0..c1 and rows r0..r1 (ends exclusive) under a disc, and the chunks that hold them.
struct TerrainDiscArea {
    uint32_t c0, r0, c1, r1;
    uint32_t chunkX0, chunkY0, chunkX1, chunkY1;
};

// The area under the disc's bounding square clipped to the terrain; false when they do not
// overlap (or the disc is not a number). `radius` must be positive.
bool TerrainDiscRects(const Terrain* terrain, float x, float y, float radius, TerrainDiscArea* area);

// Mode bits of DiscTriangleTest.
const uint32_t DISC_TEST_ALTITUDE = 1;
const uint32_t DISC_TEST_NORMAL = 2;

// Tests triangle a, b, c (x and y relative to the disc centre) against a disc of `radius`:
// whether it touches, lowering *zMin to its highest point under the disc (mode 1) and adding its
// normal to *normalSum (mode 2).
bool DiscTriangleTest(const Vec3& a, const Vec3& b, const Vec3& c, float radius, uint32_t mode, float* zMin,
                      Vec3* normalSum);

// The highest ground under the disc (radius at least 1) and the mean normal of the triangles it
// touches; either output may be null. Returns whether the disc touched the surface; off the
// terrain the altitude is 0.
int TerrainQueryAltitude(const Terrain* terrain, const TerrainDisc& disc, float* altitude, Vec3* normal);

// The tiles of chunk (cx, cy) within `area` against the disc (radius at least 1); whether any
// touched it.
bool TerrainChunkTileAltitude(const Terrain* terrain, const TerrainDisc& disc, const TerrainDiscArea& area,
                              uint32_t cx, uint32_t cy, uint32_t mode, float* zMin, Vec3* normalSum);
// The altitude answer from the highest point found: 0 when nothing was touched, and with map flag
// 0x01 ground below the water plane answers the plane (altitude 0, normal up, touched).
int TerrainFinishAltitude(const Terrain* terrain, bool touched, float zMin, float* altitude, Vec3* normal);

// The highest point under the disc of the surface that is drawn: the chunks' level-of-detail
// meshes (finishing their triangulation when needed), full-resolution tiles where a chunk has no
// record. Returns whether the disc touched the surface.
int TerrainQueryMeshAltitude(Terrain* terrain, const TerrainDisc& disc, float* altitude);

// The profile of the drawn surface along start -> end appended to `lineVertices`: a vertex where
// the segment crosses a triangle edge, the end on its triangle; always at least two vertices
// (the two ends at z = 0 when the segment misses the terrain). Returns whether it crosses it.
int TerrainQueryLine(Terrain* terrain, const Vec3& start, const Vec3& end, TArray<Vec3>* lineVertices);
// Frees the line profile's scratch (a terrain is going).
void TerrainProfileScratchRelease();

// The normal of the surface under a point; (0, 0, -1) off the terrain.
void TerrainQueryNormal(const Terrain* terrain, const Vec2& point, Vec3* normal);

// The vertex normals under a disc, weighted by 1 - d^2 / radius^2; below a radius of 96 the
// normal at the centre. (0, 0, -1) off the terrain.
void TerrainQueryDiscNormal(const Terrain* terrain, const TerrainDisc& disc, Vec3* normal);

// The first hit of the segment a -> b with the ground (or, with map flag 0x01, the water plane
// z = 0 over the terrain), as the parameter *t in 0..1; false, *t = 0, when there is none. Only
// surfaces facing the segment count.
int TerrainIntersectLineAny(const Terrain* terrain, const Vec3& a, const Vec3& b, float* t);

// The hit of the ray from `start` along `direction` within *range (at most 40000): *range
// becomes the distance to it in units of the direction's length; false, *range kept, on a miss.
int TerrainIntersectLine(const Terrain* terrain, const Vec3& start, const Vec3& direction, float* range);

// A collision geoset of the surface under a disc (or a convex quadrilateral footprint): the drawn
// mesh of built chunks, full-resolution tiles elsewhere, only within the live range. The geoset is
// made again, and *changed set, only when the triangles differ from those of *stamp; no triangles
// leave no geoset.
void TerrainQueryGeoset(Terrain* terrain, const TerrainDisc& disc, HGrGeoset* geoset, uint32_t* stamp,
                        uint32_t* changed);
void TerrainQueryGeosetRect(Terrain* terrain, const Vec2 quad[4], HGrGeoset* geoset, uint32_t* stamp,
                            uint32_t* changed);
// Frees the geoset queries' scratch (a terrain is going).
void TerrainGeosetScratchRelease();

// Map elements: 0 a chunk, 1 a tile.
const uint32_t TERRAIN_ELEMENT_CHUNK = 0;
const uint32_t TERRAIN_ELEMENT_TILE = 1;

// The world size of a map element.
Vec2 TerrainGetElementSize(uint32_t element);

// The vertex nearest to `point`; false when the point lies more than half a tile off the terrain.
int TerrainPointToCoord(const Terrain* terrain, const Vec2& point, int32_t coord[2]);

// Vertex rectangles: x0, y0, x1, y1 with ends exclusive.
struct TerrainVertexRect {
    uint32_t x0, y0, x1, y1;
};

// Every vertex: (0, 0, dims.x + 1, dims.y + 1).
TerrainVertexRect TerrainGetVertexRect(const Terrain* terrain);

// The vertices under a world rectangle re-centred on the tile grid and clipped to the terrain,
// aligned to `alignment` (a power of two). Optionally its centre vertex and its vertex counts
// before clipping. False when nothing is left.
int TerrainRectToVertexRect(const Terrain* terrain, const MapRect& rect, uint32_t alignment,
                            TerrainVertexRect* vertexRect, uint32_t centre[2], int32_t counts[2]);
