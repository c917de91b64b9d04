// Vertex and index buffers of the Direct3D 9 back end. A few large Direct3D buffers (blocks) are
// shared by many small allocations: geosets keep theirs until the core releases the geoset id;
// dynasets, software-skinned geosets and triangle-sorted index lists take dynamic ranges that go at
// the next frame tick. Frees wait one frame so that ranges already listed in a batch stay valid;
// idle blocks go after 600 frames and badly fragmented static blocks are emptied and refilled on
// demand.
#pragma once

#include "base/rtl/list.h"
#include "engine/gr/dx9/dx9int.h"

struct DxBufferBlock;

const uint32_t BUFFER_GUARD_VALUE = 0xBFFBB0F0;
const uint32_t BUFFER_FREED_VALUE = 0xDEADBEEF;
// Shared blocks are this big; requests of two thirds of it or more get a block of their own.
const uint32_t BUFFER_BLOCK_BYTES = 0x40000;
const uint32_t BUFFER_OWN_BLOCK_MIN = BUFFER_BLOCK_BYTES * 2 / 3;  // 174762
// Blocks unused for more frames than this are destroyed.
const uint32_t BUFFER_IDLE_FRAMES = 600;

enum EDxBufferKind : uint32_t {
    DX_BUFFER_VERTEX = 0,
    DX_BUFFER_INDEX = 1,
};

namespace IDx9 {

// One range of a block.
struct DxBufferAlloc {
    TLink<DxBufferAlloc> blockLink;  // in its block's allocations
    TLink<DxBufferAlloc> freeLaterLink;  // in the allocator's free-later list
    DxBufferBlock* block;  // null once the block was emptied or destroyed
    uint32_t guardValue;
    uint32_t offset;  // bytes, a multiple of the stride
    uint32_t reserved;  // bytes taken from the block: used plus alignment padding
    uint32_t stride;
    uint32_t used;  // count x stride
    uint32_t fvf;  // back-end vertex format; 0 for indices
};

}  // namespace IDx9

using IDx9::DxBufferAlloc;

// What the geometry step of a draw item gives the draw list.
struct DxBufferGeometry {
    uint32_t softwareTransformed;  // vertices already in the common space (skinned on the CPU)
    uint32_t fvf;  // back-end vertex format, the draw list's grouping key
    DxBufferAlloc* vertices;  // null: the item draws nothing
    DxBufferAlloc* indices;  // null: not indexed
    uint32_t vertexCount;
};

// `count` elements of `stride` bytes in a vertex or index block, dynamic ones freed at the next tick;
// null when no Direct3D buffer could be made.
DxBufferAlloc* Dx9BufferAlloc(DxDeviceContext* context, uint32_t kind, uint32_t stride, uint32_t count,
                              bool dynamic);
// The allocation's bytes for writing; null when Direct3D refuses the lock.
void* Dx9BufferLock(DxDeviceContext* context, DxBufferAlloc* alloc);
void Dx9BufferUnlock(DxBufferAlloc* alloc);
// First element (offset / stride) and element count (used / stride).
void Dx9BufferGetRange(const DxBufferAlloc* alloc, uint32_t* first, uint32_t* count);
uint32_t Dx9BufferGetFvf(const DxBufferAlloc* alloc);
// Marks the allocation's block used this frame.
void Dx9BufferTouch(DxDeviceContext* context, DxBufferAlloc* alloc);
// Stream 0 and the index buffer of a draw, set only when they differ from `selected`.
void Dx9BufferSetStream(DxDeviceContext* context, DxSelectedBuffers* selected, DxBufferAlloc* alloc);
void Dx9BufferSetIndices(DxDeviceContext* context, DxSelectedBuffers* selected, DxBufferAlloc* alloc);

// The geometry step of a dynaset draw item: its vertices and indices filled by the core into
// dynamic ranges. `geometry->vertices` is null when the item cannot be drawn.
void Dx9BufferPrepareDynaset(DxDeviceContext* context, const DdiCmdDrawPart* item, DxBufferGeometry* geometry);
// The geometry step of a geoset draw item; `shaderFlags` are the material state flags of the item's
// shader sub-command.
void Dx9BufferPrepareGeoset(DxDeviceContext* context, uint32_t shaderFlags, const DdiCmdDrawPart* item,
                            DxBufferGeometry* geometry);
// DDI_CMD_RELEASE of a geoset: its cached ranges go at the next tick; unknown ids are ignored.
void Dx9BufferReleaseGeosetIndices(DxDeviceContext* context, uint32_t geosetId);
void Dx9BufferReleaseGeosetVertices(DxDeviceContext* context, uint32_t geosetId);
// Once per frame from the end of frame: late frees, idle and fragmented blocks, the frame count.
void Dx9BufferTick(DxDeviceContext* context);
// Every block, allocation and cache goes (device reset or destruction).
void Dx9BufferDestroyAll(DxDeviceContext* context);

// Orders the `indexCount` / 3 triangles of `triangles` farthest first by the depths of their
// vertices (`depths`, `vertexCount` of them) under `itemFlags` 0x20000 (nearest vertex), 0x40000
// (sum) or 0x80000 (farthest vertex); equal keys by their index triple ascending. An index past
// `vertexCount` counts as depth 0.
void Dx9SortTrianglesByDepth(uint16_t* triangles, uint32_t indexCount, const float* depths, uint32_t vertexCount,
                             uint32_t itemFlags);

// Bytes per vertex of a core vertex format as the buffers lay it out.
uint32_t Dx9BufferStride(uint32_t grFvf);

// For tests: the block of an allocation: its size, append position, live bytes, dynamic flag and
// Direct3D buffers; false for an allocation without a block.
struct DxBufferBlockInfo {
    uint32_t size;
    uint32_t append;
    uint32_t live;
    uint32_t dynamic;
    IDirect3DVertexBuffer9* vertexBuffer;
    IDirect3DIndexBuffer9* indexBuffer;
};
bool Dx9BufferTestGetBlock(const DxBufferAlloc* alloc, DxBufferBlockInfo* info);
// The allocator's frame count and number of blocks (0, 0 without an allocator).
void Dx9BufferTestGetState(const DxDeviceContext* context, uint32_t* frame, uint32_t* blocks);
