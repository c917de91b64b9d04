// Geometry builders: the few simple shapes that need no model file (a textured rectangle, a box,
// a flat disc and a closed cylinder) for interface panels, map markers, model effects, debug
// shapes and the full-screen passes of post-processing. Every shape has position, normal and one
// texture set per vertex (format 0x105) and 16-bit triangle indices. Graphics thread only.
#pragma once

#include <cstdint>

#include "engine/gr/grgeoset.h"
#include "engine/gr/grmaterial.h"
#include "engine/gr/grmatrix.h"
#include "engine/gr/grmodel.h"

// The vertex format of every built shape: position, normal, one texture set.
const uint32_t GR_BUILD_FVF = 0x105;
// Mapping mode 1: texture 0 to 1 with the top at y1 (quads) or the disc inside the unit square;
// every other value selects -1 to 1 (quads) or the unit circle (discs).
const uint32_t GR_BUILD_MAP_UNIT = 1;
const uint32_t GR_BUILD_MAP_CENTRED = 0;

// A rectangle in the plane z, normal -z, as two triangles.
HGrGeoset GrBuildQuadGeoset(const MathRect& rect, float z, uint32_t mapping);
// The same as a one-part model drawn with `material`; null when the material does not resolve.
HGrModel GrBuildQuadModel(const MathRect& rect, float z, uint32_t mapping, HGrMaterial material);
// An axis-aligned box of 16 triangles with its sides wrapped once around by u. Null, after the
// assertion, when a coordinate of `maxPoint` lies below `minPoint`'s.
HGrGeoset GrBuildBoxGeoset(const GrVec3& minPoint, const GrVec3& maxPoint);
// A disc of `segments` triangles around `centre`, normal -z. Null, after the assertion, for fewer
// than 3 segments or a material that does not resolve.
HGrModel GrBuildDiscModel(const GrVec3& centre, float radius, uint32_t segments, uint32_t mapping,
                          HGrMaterial material);
// A closed cylinder of `segments` sides around the vertical axis through `centre`, from z0 to z1,
// with its caps. Null, after the assertion, for fewer than 3 segments.
HGrGeoset GrBuildRingGeoset(const GrVec2& centre, float radius, const GrVec2& zRange, uint32_t segments);
// The same as a one-part model drawn with `material`.
HGrModel GrBuildRingModel(const GrVec2& centre, float radius, const GrVec2& zRange, uint32_t segments,
                          HGrMaterial material);
