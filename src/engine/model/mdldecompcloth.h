// Cloth decomposition: the expansion of downloaded cloth records into the bloated form that the
// simulation and combining read: constraint edges with rest lengths, a lighter level of detail
// made by halving the mesh, and barycentric transitions that place the vertices it drops. Model
// expansion calls it for every cloth section, on the main thread or the download's background
// pass; all state lives in the call.
#pragma once

#include <cstdint>

#include "base/rtl/array.h"
#include "engine/services/meshreduce/meshreduceadj.h"

// Cloth flags (header byte 12).
const uint8_t MDL_CLOTH_FLAG_NO_LOD = 0x02;
const uint8_t MDL_CLOTH_FLAG_SOFT_LOCK = 0x40;

const uint32_t MDL_CLOTH_DOWNLOADED_HEADER_BYTES = 31;
const uint32_t MDL_CLOTH_HEADER_BYTES = 46;
const uint32_t MDL_CLOTH_ATTACHED_BYTES = 36;
const uint32_t MDL_CLOTH_MAX_TEXCOORD_SETS = 8;
const uint32_t MDL_CLOTH_MAX_GROUP_TRANSFORMS = 4;

// Appends one bloated record per cloth of the downloaded section {u32 byte size, u32 cloth count}
// at `header`, whose records start at `records` and take the byte size. False, with a log line
// naming the fault, when a record's counts, indices, groups or geometry cannot be expanded; the
// output may then hold part of the section, which the caller discards with its chunk.
bool MdlDecompCloths(const uint32_t header[2], const uint8_t* records, TArray<uint8_t>* out);

// The byte size of the bloated cloth record at `record` from its 46-byte header, or 0 when the
// header's counts do not describe a record (the loader's size function).
uint64_t MdlClothRecordBytes(const uint8_t* record);

// --- Steps of the expansion, for its tests ---

// Halves the mesh (vertices of `vertexSize` bytes in graphics format `format`; the first
// `lockCount` are locked) and reorders its vertices so the reduced mesh uses the front of the
// buffer: `vertexBuffer`, `indexBuffer0` (the full mesh) and `indexBuffer1` (the reduced one) in
// the new numbering, `vertexMap` old number to new, and a transition per dropped vertex. False
// when some vertex is neither locked nor used.
bool MdlClothReduce(uint32_t vertexCount, uint32_t vertexSize, uint32_t format, const uint8_t* vertices,
                    uint32_t indexCount, const uint16_t* indices, uint32_t lockCount,
                    const MeshReduceAdjacency* adjacency, uint32_t* reducedVertexCount, TArray<uint8_t>* vertexBuffer,
                    TArray<uint16_t>* indexBuffer0, TArray<uint16_t>* indexBuffer1, TArray<uint32_t>* vertexMap,
                    TArray<float>* barycentric, TArray<uint16_t>* barycentricVertIndex);

// For each vertex from `ib1MaxVertexIndex` + 1 to `ib0MaxVertexIndex`, the triangle of
// `indexBuffer1` whose barycentric placement of it lies nearest: three weights and three vertices
// appended (zeros when no triangle places it).
void MdlClothBuildTransitions(const uint8_t* vertices, const TArray<uint16_t>& indexBuffer1, uint32_t vertexSize,
                              uint32_t ib0MaxVertexIndex, uint32_t ib1MaxVertexIndex, TArray<float>* weights,
                              TArray<uint16_t>* barycentricVertIndex);

// The constraint edges of the mesh (sides, and with `bend` the edges across neighbouring
// triangles' far corners), leaving out those between two locked vertices, with their rest
// lengths. False when an edge is 0.001 long or less, or not finite.
bool MdlClothBuildEdges(uint32_t vertexCount, uint32_t vertexSize, const uint8_t* vertices, uint32_t indexCount,
                        const uint16_t* indices, uint32_t lockCount, const MeshReduceAdjacency* adjacency, bool bend,
                        TArray<uint16_t>* edges, TArray<float>* restLengths);

// Half the length of (b - a) x (c - a).
float TriangleArea(const float a[3], const float b[3], const float c[3]);
