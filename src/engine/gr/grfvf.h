// Vertex formats: the bit sets that say which elements each vertex carries, their packed layout and
// sizes, and ConvertFvf, which converts runs of vertices between any two formats, transforming
// positions and directions by matrices on the way. Common conversions run through fast paths
// registered before the program starts; every other pair goes element by element. Geosets,
// models, dynamic geometry and the back end (through the callback table) convert with it.
#pragma once

#include <cstdint>

#include "engine/gr/ddi.h"
#include "engine/gr/grmatrix.h"

// The mask of the first `n` texture-coordinate sets.
constexpr uint32_t GR_FVF_TEXCOORDS(uint32_t n) {
    return ((1u << n) - 1) << 8;
}

// One more than the highest texture-coordinate set present.
uint32_t GR_FVF_TEXCOORD_COUNT(uint32_t format);

// Bytes per vertex: the sum of the sizes of the elements present.
uint32_t GrFvfGetVertexSize(uint32_t format);
// Position, `texCoordSets` sets, a normal when `normal`, a group when `groupCount` is above 1; the
// vertex size into `*vertexSize` unless null.
uint32_t GrFvfMake(uint32_t normal, uint32_t texCoordSets, uint32_t groupCount, uint32_t* vertexSize);
// The offset of texture-coordinate set `texCoord` in a vertex of `format`.
uint32_t GrFvfGetTexCoordOffset(uint32_t format, uint32_t texCoord);
// A direction with components in -1..1 packed as 0x00XXYYZZ.
uint32_t GrFvfPackVector(const GrVec3& v);

// Writes `count` vertices of `destFormat` from vertex `destFirst` of `dest`, read from `source` of
// `sourceFormat`. With `transform` (or when a grouped source loses its groups) positions and
// directions go through `matrices`, entry [group & 0xFF] for a grouped source, else entry 0.
// Transforming into a grouped format is a fatal assertion.
void ConvertFvf(void* dest, uint32_t destFirst, uint32_t destFormat, const void* source, uint32_t sourceFormat,
                uint32_t count, const GrMatrix* matrices, bool transform);
// Callback slot 15: ConvertFvf from vertex 0 without asking for a transform.
void DdiConvertFvf(void* dest, uint32_t destFormat, const void* source, uint32_t sourceFormat, uint32_t count,
                   const GrMatrix* matrices);
// Callback slot 14: a·x + b·y + c·z + d of each vertex position, against planes[group] (four floats
// each, the whole group value) when the format has groups, else planes[0].
void GrFvfCalcVertexDepths(float* depths, const void* vertices, uint32_t format, uint32_t count,
                           const float* planes);
// Maps texture-coordinate set `texCoord` of vertices `first` to `first + count - 1` in place by
// `matrix` (2-D texture form); nothing for a translation-free identity.
void GrFvfTransformTexCoords(void* vertices, uint32_t first, uint32_t format, uint32_t texCoord, uint32_t count,
                             const GrMatrix& matrix);

// For tests: the conversion as ConvertFvf makes it, but never through a fast path.
void GrFvfTestConvertGeneral(void* dest, uint32_t destFormat, const void* source, uint32_t sourceFormat,
                             uint32_t count, const GrMatrix* matrices, bool transform);
// For tests: whether a fast path is registered for the triple.
bool GrFvfTestHasFastPath(uint32_t destFormat, uint32_t sourceFormat, uint32_t transform);
