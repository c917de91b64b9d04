// Model vertex formats: the 16-bit vertex-format word of model files, its conversion to graphics
// vertex-format bits, building one from its parts, interleaving separate vertex streams into the
// graphics layout, comparing two vertices' texture coordinates (for welding seams), and a model's
// default impostor distance from its bounding cylinder. The loader, the expansion of downloaded
// model files and combining use it.
#pragma once

#include <cstdint>

class CMdlSkel;

// Bits of the model vertex-format word.
const uint32_t MDL_FVF_POSITION = 0x0001;
const uint32_t MDL_FVF_GROUP = 0x0002;
const uint32_t MDL_FVF_NORMAL = 0x0004;
const uint32_t MDL_FVF_DIFFUSE = 0x0008;
const uint32_t MDL_FVF_TEXCOORD0 = 0x0010;  // set k is MDL_FVF_TEXCOORD0 << k, k = 0..7
const uint32_t MDL_FVF_TANGENT = 0x1000;
const uint32_t MDL_FVF_BITANGENT = 0x2000;
const uint32_t MDL_FVF_MAX_TEXCOORDS = 8;

// Texture coordinates of two vertices closer than this in u and in v match.
const float MDL_FVF_TEXCOORD_TOLERANCE = 1.0f / 256.0f;

// The graphics format of `modelFormat`: bits 0-3 kept, 4-11 moved to 8-15, 12-13 to 4-5.
uint32_t MdlFvfToGrFvf(uint32_t modelFormat);

// The model format of a vertex with a position, `texCoordSets` sets (at most 8), the optional
// parts, and a group number when `forceGroup` or `groupCount` > 1; answers the graphics vertex size.
uint32_t MdlFvfMake(bool hasNormal, bool hasTangent, bool hasBitangent, bool forceGroup, uint32_t texCoordSets,
                    uint32_t groupCount, uint32_t* modelFormat, uint32_t* vertexSize);

// Writes `vertexCount` vertices of graphics format `grFormat` and `stride` bytes into `dest` from
// separate streams (each may be null when its part is absent from the format). Group g numbers
// the next `groupVertices[g]` vertices; the counts must add up to at most `vertexCount` (callers
// check outside data before, so a larger sum is a fatal assertion).
void MdlFvfInterleave(void* dest, uint32_t grFormat, uint32_t stride, uint32_t vertexCount, const float* positions,
                      const float* normals, const float* tangents, const float* bitangents,
                      const float* const* texCoords, uint32_t groupCount, const uint32_t* groupVertices);

// Whether every texture-coordinate pair of the two vertices differs by at most 1/256 in u and v;
// the format must have a texture-coordinate set.
bool MdlFvfTexcoordsMatch(uint32_t grFormat, uint32_t stride, const void* vertexA, const void* vertexB);

// The default impostor distance of `skel`, from its first bounding cylinder: max(2r, h) scaled,
// clamped to 3000..16000.
float MdlCylinderDistance(const CMdlSkel* skel);
