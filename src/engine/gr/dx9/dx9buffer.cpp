// Vertex and index buffers of dx9buffer.h.
#include "engine/gr/dx9/dx9buffer.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "base/rtl/pool.h"
#include "base/rtl/radix.h"
#include "engine/gr/dx9/dx9draw.h"

// Hands out ranges of Direct3D 9 vertex and index buffers and fills them with the geometry of draw
// items. Small ranges share blocks, larger ones get a block of their own; dynamic ranges last
// until the next tick, while cached geoset ranges stay. The prepare functions allocate, lock, fill
// and unlock, and the set functions then put the result on the device. The tick closes a frame: it
// frees queued ranges, reclaims blocks and advances the frame number on which lock flags depend. A
// block can go while a range still refers to it, so owners check the range's block pointer and
// rebuild when it is null.
struct DxBufferBlock {
    IDirect3DIndexBuffer9* indexBuffer;
    IDirect3DVertexBuffer9* vertexBuffer;
    // Counts alignment padding too. It only grows until a tick empties the block, so a range freed
    // in the middle is not handed out again before then.
    uint32_t append;  // bytes handed out
    uint32_t live;    // bytes of allocations not yet freed
    // Nonzero when every range in the block is dynamic. Dynamic and static ranges never share a
    // block, because the tick rewinds dynamic blocks without looking at what they hold.
    uint32_t dynamic;
    TLink<DxBufferBlock> kindLink;  // in the shared or own list of its kind
    TLink<DxBufferBlock> useLink;   // in the use-ordered list
    // Frame number of the creation or latest touch; the tick destroys the block once this lies
    // more than BUFFER_IDLE_FRAMES back.
    uint32_t lastUse;
    // Frame number of the latest successful lock, 0 before the first. Frame numbers skip 0, so a
    // new dynamic block's first lock is always seen as the first of its frame.
    uint32_t lastLock;
    uint32_t size;
    // Lets the block reach its ranges, so that destroying or emptying it can clear their block
    // pointers.
    TList<DxBufferAlloc> allocs{int32_t(offsetof(DxBufferAlloc, blockLink))};
};

// The buffer state of one device context. The arrays `shared` and `own` are indexed by buffer
// kind, and each live block sits in one of those lists and in `byUse` as well.
struct DxBufferAllocator {
    TList<DxBufferBlock> shared[2] = {TList<DxBufferBlock>(int32_t(offsetof(DxBufferBlock, kindLink))),
                                      TList<DxBufferBlock>(int32_t(offsetof(DxBufferBlock, kindLink)))};
    TList<DxBufferBlock> own[2] = {TList<DxBufferBlock>(int32_t(offsetof(DxBufferBlock, kindLink))),
                                   TList<DxBufferBlock>(int32_t(offsetof(DxBufferBlock, kindLink)))};
    // Blocks join when created and are not moved by a touch, which only stamps lastUse; the tick
    // therefore walks the whole list instead of stopping at the first recent block.
    TList<DxBufferBlock> byUse{int32_t(offsetof(DxBufferBlock, useLink))};
    // Ranges to free at the next tick. Dynamic ranges join at birth, static ones when their owner
    // drops them.
    TList<DxBufferAlloc> freeLater{int32_t(offsetof(DxBufferAlloc, freeLaterLink))};
    // Starts at 1 and wraps back to 1, which keeps 0 free to mean "never locked" in a block's
    // lastLock.
    uint32_t frame = 1;
    MemPool pool;

    DxBufferAllocator() { MemPoolInit(&pool); }
};

// The cached, unsorted indices of one geoset; a null `alloc` means there are none. Sorted indices
// depend on the view and are not kept here.
struct DxGeosetIndexEntry {
    DxBufferAlloc* alloc;
    uint32_t count;
};

// The cached vertices of one geoset with the Direct3D format they were built in.
// Software-transformed vertices hold one pose of a model, so they are not stored here.
struct DxGeosetVertexEntry {
    DxBufferAlloc* alloc;
    uint32_t fvf;
    uint32_t softwareTransformed;
};

// Both arrays are indexed by geoset id and grow to the highest id prepared so far.
struct DxGeosetBuffers {
    TArray<DxGeosetIndexEntry> indices{64};
    TArray<DxGeosetVertexEntry> vertices{64};
};

namespace {

// D3DUSAGE_DYNAMIC is set on static blocks as well, since Direct3D accepts D3DLOCK_DISCARD and
// D3DLOCK_NOOVERWRITE only on buffers created with it.
const DWORD BUFFER_USAGE = D3DUSAGE_WRITEONLY | D3DUSAGE_DYNAMIC;
// Discarding gives fresh memory while draws already issued keep reading the old contents, so the
// processor need not wait for them.
const DWORD LOCK_FIRST = D3DLOCK_DISCARD | D3DLOCK_NOSYSLOCK;
// Promises Direct3D that no bytes used by earlier draws are overwritten. This holds because ranges
// in a block do not overlap until the block is emptied.
const DWORD LOCK_APPEND = D3DLOCK_NOOVERWRITE | D3DLOCK_NOSYSLOCK;
const uint32_t COMPAT_PLAIN_LOCKS = 0x100;
const uint32_t COMPAT_SOFTWARE_SKINNING = 0x20000;
const uint32_t SHADER_FLAG_LIT = 0x80000;
const uint32_t SHADER_FLAG_NORMALS = 0x100000;
const uint32_t SHADER_FLAG_TANGENT_FRAME = 0x200000;
const uint32_t ITEM_SORT_MIN = 0x20000;
const uint32_t ITEM_SORT_SUM = 0x40000;
const uint32_t ITEM_SORT_MAX = 0x80000;
const uint32_t ITEM_SORT_MASK = ITEM_SORT_MIN | ITEM_SORT_SUM | ITEM_SORT_MAX;

// The sort's scratch arrays, shared by every context on the one back-end thread.
TArray<uint16_t> s_sortIndices{1024};
TArray<float> s_sortDepths{1024};

// Catches a range used after it went back to the pool, where ReturnToPool has overwritten the
// guard value.
void CheckGuard(const DxBufferAlloc* alloc) {
    ASSERT_MSG(alloc->guardValue == BUFFER_GUARD_VALUE, "alloc->guardValue == BUFFER_GUARD_VALUE");
}

// Creates the allocator on first use, and again after Dx9BufferDestroyAll has removed it.
DxBufferAllocator* Allocator(DxDeviceContext* context) {
    if (!context->bufferAllocator)
        context->bufferAllocator = MemNewObject<DxBufferAllocator>(__FILE__, __LINE__);
    return context->bufferAllocator;
}

// Works for a block in any state, including one whose buffer was refused and which is in no list
// yet.
void DestroyBlock(DxBufferBlock* block) {
    if (block->vertexBuffer)
        block->vertexBuffer->Release();
    if (block->indexBuffer)
        block->indexBuffer->Release();
    // Allocations still in it are orphaned; their owners build them again.
    while (DxBufferAlloc* alloc = block->allocs.Head()) {
        alloc->blockLink.Unlink();
        alloc->block = nullptr;
    }
    block->kindLink.Unlink();
    block->useLink.Unlink();
    MemDeleteObject(block);
}

// Direct3D wants the software processing flag on the buffers of a device that processes vertices
// in software. Indices are 16 bits wide, which is why index ranges are allocated with a stride of
// 2.
HRESULT CreateBuffer(DxDeviceContext* context, DxBufferBlock* block, uint32_t kind, D3DPOOL pool) {
    DWORD usage = BUFFER_USAGE | (context->softwareVertexProcessing ? D3DUSAGE_SOFTWAREPROCESSING : 0);
    if (kind == DX_BUFFER_VERTEX)
        return context->device->CreateVertexBuffer(block->size, usage, 0, pool, &block->vertexBuffer, nullptr);
    return context->device->CreateIndexBuffer(block->size, usage, D3DFMT_INDEX16, pool, &block->indexBuffer, nullptr);
}

// Answers null when every attempt is refused. The caller links the block into the shared or own
// list and sets its append and live counts; only the `byUse` link is made here.
DxBufferBlock* CreateBlock(DxDeviceContext* context, uint32_t size, uint32_t kind, bool dynamic) {
    ASSERT_MSG(!context->drawInBatch, "!context->drawInBatch");
    DxBufferAllocator* allocator = Allocator(context);
    DxBufferBlock* block = MemNewObject<DxBufferBlock>(__FILE__, __LINE__);
    block->size = size;
    block->dynamic = dynamic;
    block->lastUse = allocator->frame;
    block->lastLock = 0;
    HRESULT result = CreateBuffer(context, block, kind, D3DPOOL_DEFAULT);
    // Tries default memory, then default memory again after evicting managed resources, then
    // system memory. A driver internal error ends the attempts at once, as it is recorded on the
    // context instead of being treated as lack of memory.
    if (FAILED(result) && result != D3DERR_DRIVERINTERNALERROR) {
        context->device->EvictManagedResources();
        result = CreateBuffer(context, block, kind, D3DPOOL_DEFAULT);
        if (FAILED(result) && result != D3DERR_DRIVERINTERNALERROR)
            result = CreateBuffer(context, block, kind, D3DPOOL_SYSTEMMEM);
    }
    if (FAILED(result)) {
        // This must come before the return, since the block is in no list and nothing else could
        // free it later.
        DestroyBlock(block);
        LogMsg(2, "Dx9BufferCreateBlock: %u bytes refused (0x%08x)\n", unsigned(size), unsigned(result));
        if (result == D3DERR_DRIVERINTERNALERROR)
            context->driverError = 1;
        else if (result == E_OUTOFMEMORY)
            MemReportOutOfMemory(__FILE__, __LINE__);
        return nullptr;
    }
    allocator->byUse.Link(block, LIST_LINK_BEFORE);
    return block;
}

// Unlinks the range from its block and from the free queue before its memory goes, so neither list
// keeps a pointer into the pool. The block's live count is left to the caller.
void ReturnToPool(DxBufferAllocator* allocator, DxBufferAlloc* alloc) {
    alloc->guardValue = BUFFER_FREED_VALUE;
    alloc->blockLink.Unlink();
    alloc->freeLaterLink.Unlink();
    alloc->~DxBufferAlloc();
    MemPoolFree(&allocator->pool, alloc);
}

// Queues an allocation for the next tick (at most once).
void FreeLater(DxDeviceContext* context, DxBufferAlloc* alloc) {
    CheckGuard(alloc);
    DxBufferAllocator* allocator = Allocator(context);
    // Dynamic ranges are queued from birth, so a failed fill may pass one here again without
    // linking it twice.
    if (!alloc->freeLaterLink.IsLinked())
        allocator->freeLater.Link(alloc, LIST_LINK_BEFORE);
}

// Created on first use, like the allocator; Dx9BufferDestroyAll removes both together, because the
// entries point into the allocator's pool.
DxGeosetBuffers* Caches(DxDeviceContext* context) {
    if (!context->geosetBuffers)
        context->geosetBuffers = MemNewObject<DxGeosetBuffers>(__FILE__, __LINE__);
    return context->geosetBuffers;
}

// New entries are zeroed because a null `alloc` is what marks a geoset as not cached. Ids seldom
// arrive in order, so a jump from 64 entries to id 99 clears entries 64 to 99 at once.
void GrowCaches(DxGeosetBuffers* caches, uint32_t geosetId) {
    uint32_t count = geosetId + 1;
    if (caches->indices.Count() < count) {
        uint32_t old = caches->indices.Count();
        caches->indices.SetCount(count);
        caches->indices.ZeroRange(old, count - old);
    }
    if (caches->vertices.Count() < count) {
        uint32_t old = caches->vertices.Count();
        caches->vertices.SetCount(count);
        caches->vertices.ZeroRange(old, count - old);
    }
}

// Reduces a triangle to one depth. With corner depths 1, 4 and 7 the key is 1 for the minimum, 12
// for the sum and 7 for the maximum. The minimum wins when several flags are set, then the sum.
float TriangleKey(const uint16_t* t, const float* depths, uint32_t vertexCount, uint32_t flags) {
    float d[3];
    for (int i = 0; i < 3; ++i)
        d[i] = t[i] < vertexCount ? depths[t[i]] : 0.0f;
    if (flags & ITEM_SORT_MIN) {
        float m = d[0] < d[1] ? d[0] : d[1];
        return m < d[2] ? m : d[2];
    }
    if (flags & ITEM_SORT_SUM)
        return d[0] + d[1] + d[2];
    float m = d[0] > d[1] ? d[0] : d[1];
    return m > d[2] ? m : d[2];
}

// Overlays three consecutive 16-bit indices, so triangles can be moved as units within an index
// array.
struct SortTriangle {
    uint16_t v[3];
};

// The triangle sort's keys, radix order and reordered triangles.
TArray<float> s_sortKeys{1024};
// Entry i is the original number of the triangle that belongs at place i.
TArray<uint32_t> s_sortOrder{1024};
TArray<uint64_t> s_sortWork{1024};
TArray<SortTriangle> s_sortMoved{1024};

// Farthest first; equal keys by their index triple ascending.
bool TriangleBefore(const SortTriangle& a, float keyA, const SortTriangle& b, float keyB) {
    if (keyA != keyB)
        return keyA > keyB;
    if (a.v[0] != b.v[0])
        return a.v[0] < b.v[0];
    if (a.v[1] != b.v[1])
        return a.v[1] < b.v[1];
    return a.v[2] < b.v[2];
}

}  // namespace

// Bytes of one vertex in the core's format. Position, diffuse and the second texture coordinate
// bit (bit 9) give 12 + 4 + 16 = 32.
uint32_t Dx9BufferStride(uint32_t grFvf) {
    uint32_t bytes = 0;
    const uint32_t threeFloats[] = {GR_FVF_POSITION, GR_FVF_NORMAL, GR_FVF_TANGENT, GR_FVF_BITANGENT,
                                    GR_FVF_TANGENT_FRAME};
    for (uint32_t bit : threeFloats)
        bytes += (grFvf & bit) ? 12 : 0;
    bytes += (grFvf & GR_FVF_GROUP) ? 4 : 0;
    bytes += (grFvf & GR_FVF_DIFFUSE) ? 4 : 0;
    uint32_t sets = grFvf & GR_FVF_TEXCOORD_MASK;
    if (sets) {
        // The highest bit decides how many pairs of floats are counted, so lower sets take space
        // even when their own bits are clear: bit 8 alone gives 8 bytes, bit 9 alone gives 16. The
        // test for zero above is needed because __builtin_clz is undefined for 0.
        uint32_t highest = 31 - uint32_t(__builtin_clz(sets));
        bytes += 8 * (highest - 7);
    }
    return bytes;
}

// Answers a range that is not yet filled, or null when the size is too large or no block can be
// made. A dynamic range needs no release by the caller; a static one stays until it is passed to
// FreeLater.
DxBufferAlloc* Dx9BufferAlloc(DxDeviceContext* context, uint32_t kind, uint32_t stride, uint32_t count, bool dynamic) {
    ASSERT(kind <= DX_BUFFER_INDEX && stride);
    DxBufferAllocator* allocator = Allocator(context);
    // Multiplied in 64 bits so that a large count cannot wrap round to a small size and pass the
    // check below.
    uint64_t used64 = uint64_t(count) * stride;
    if (used64 > 0x7FFFFFFF) {
        LogMsg(2, "Dx9BufferAlloc: %u elements of %u bytes refused\n", unsigned(count), unsigned(stride));
        return nullptr;
    }
    uint32_t used = uint32_t(used64);
    void* memory = MemPoolAlloc(&allocator->pool, sizeof(DxBufferAlloc), "IDx9::DxBufferAlloc");
    DxBufferAlloc* alloc = new (memory) DxBufferAlloc();
    alloc->guardValue = BUFFER_GUARD_VALUE;
    alloc->stride = stride;
    alloc->used = used;
    alloc->fvf = 0;
    // Queued before a block is found; if none is, ReturnToPool takes the range out of the queue
    // again.
    if (dynamic)
        allocator->freeLater.Link(alloc, LIST_LINK_BEFORE);

    DxBufferBlock* block = nullptr;
    if (used < BUFFER_OWN_BLOCK_MIN) {
        for (DxBufferBlock* b = allocator->shared[kind].Head(); b; b = allocator->shared[kind].Next(b)) {
            if (b->dynamic != uint32_t(dynamic))
                continue;
            // Draws address vertices by element number from the start of the buffer, so the offset
            // has to be a multiple of the stride. With 50 bytes handed out and a stride of 20 the
            // pad is 10 and the range starts at 60, element 3.
            uint32_t pad = (stride - b->append % stride) % stride;
            if (b->size - b->append >= used + pad) {
                alloc->offset = b->append + pad;
                // The padding is charged to the range, so freeing it later takes off exactly what
                // was added to the block's live count.
                alloc->reserved = used + pad;
                b->append += alloc->reserved;
                b->live += alloc->reserved;
                block = b;
                break;
            }
        }
        if (!block) {
            block = CreateBlock(context, BUFFER_BLOCK_BYTES, kind, dynamic);
            if (block) {
                allocator->shared[kind].Link(block, LIST_LINK_AFTER);
                alloc->offset = 0;
                alloc->reserved = used;
                block->append = used;
                block->live = used;
            }
        }
    } else {
        // The block is exactly as large as the range. The tick recognises this by `reserved`
        // equalling the block's size and destroys the block together with its range.
        block = CreateBlock(context, used, kind, dynamic);
        if (block) {
            allocator->own[kind].Link(block, LIST_LINK_BEFORE);
            alloc->offset = 0;
            alloc->reserved = used;
            block->append = used;
            block->live = used;
        }
    }
    if (!block) {
        ReturnToPool(allocator, alloc);
        return nullptr;
    }
    alloc->block = block;
    block->allocs.Link(alloc, LIST_LINK_BEFORE);
    // Dx9BufferGetRange divides by the stride, and a remainder here would make it answer the wrong
    // elements.
    ASSERT_MSG((alloc->offset % alloc->stride) == 0, "(alloc->offset % alloc->stride) == 0");
    ASSERT_MSG((alloc->used % alloc->stride) == 0, "(alloc->used % alloc->stride) == 0");
    return alloc;
}

// Maps just this range's bytes for writing. Answers null when the block is gone or Direct3D
// refuses; otherwise Dx9BufferUnlock must follow before the range is drawn.
void* Dx9BufferLock(DxDeviceContext* context, DxBufferAlloc* alloc) {
    CheckGuard(alloc);
    DxBufferBlock* block = alloc->block;
    if (!block)
        return nullptr;
    DxBufferAllocator* allocator = Allocator(context);
    // Only the first lock of a dynamic block in a frame discards: with lastLock 6 in frame 7 it
    // does, and the next lock in frame 7 appends, since discarding again would lose the ranges
    // already written. Static blocks always append, as their older ranges are still in use.
    DWORD flags = block->dynamic && block->lastLock != allocator->frame ? LOCK_FIRST : LOCK_APPEND;
    if (context->adapter.compatFlags & COMPAT_PLAIN_LOCKS)
        flags = 0;
    void* data = nullptr;
    HRESULT result = block->vertexBuffer ? block->vertexBuffer->Lock(alloc->offset, alloc->used, &data, flags)
                                         : block->indexBuffer->Lock(alloc->offset, alloc->used, &data, flags);
    if (FAILED(result)) {
        if (result == D3DERR_DRIVERINTERNALERROR)
            context->driverError = 1;
        return nullptr;
    }
    // Set only after success, so that a refused first lock leaves the discard to the next one.
    block->lastLock = allocator->frame;
    return data;
}

void Dx9BufferUnlock(DxBufferAlloc* alloc) {
    CheckGuard(alloc);
    DxBufferBlock* block = alloc->block;
    if (!block)
        return;
    if (block->vertexBuffer)
        block->vertexBuffer->Unlock();
    else
        block->indexBuffer->Unlock();
}

// The first element is what a draw needs to reach this range, since streams are set from the
// buffer's start. Offset 60, 80 bytes used and a stride of 20 give first 3 and count 4.
void Dx9BufferGetRange(const DxBufferAlloc* alloc, uint32_t* first, uint32_t* count) {
    CheckGuard(alloc);
    *first = alloc->offset / alloc->stride;
    *count = alloc->used / alloc->stride;
}

uint32_t Dx9BufferGetFvf(const DxBufferAlloc* alloc) {
    CheckGuard(alloc);
    return alloc->fvf;
}

// Keeps the block from being destroyed as idle; a range that has lost its block is left alone.
void Dx9BufferTouch(DxDeviceContext* context, DxBufferAlloc* alloc) {
    CheckGuard(alloc);
    if (alloc->block)
        alloc->block->lastUse = Allocator(context)->frame;
}

// The range must still have its block and carry a vertex format.
void Dx9BufferSetStream(DxDeviceContext* context, DxSelectedBuffers* selected, DxBufferAlloc* alloc) {
    CheckGuard(alloc);
    ASSERT(alloc->block && alloc->block->vertexBuffer && alloc->fvf);
    // Comes before the early return, because a block that stays selected over many frames would
    // otherwise look idle and be destroyed.
    Dx9BufferTouch(context, alloc);
    IDirect3DVertexBuffer9* buffer = alloc->block->vertexBuffer;
    // The range's offset is not part of the stream, so two ranges of one block with the same
    // stride need no new device call. The stride is compared too, since one block can hold ranges
    // of several strides.
    if (selected->vertexBuffer == buffer && selected->stride == alloc->stride)
        return;
    DX_CHECK(context->device->SetStreamSource(0, buffer, 0, alloc->stride));
    selected->vertexBuffer = buffer;
    selected->stride = alloc->stride;
}

void Dx9BufferSetIndices(DxDeviceContext* context, DxSelectedBuffers* selected, DxBufferAlloc* alloc) {
    CheckGuard(alloc);
    ASSERT(alloc->block && alloc->block->indexBuffer);
    Dx9BufferTouch(context, alloc);
    IDirect3DIndexBuffer9* buffer = alloc->block->indexBuffer;
    // Indices have one fixed format, so the buffer alone identifies the selection, whichever range
    // of it is drawn.
    if (selected->indexBuffer == buffer)
        return;
    DX_CHECK(context->device->SetIndices(buffer));
    selected->indexBuffer = buffer;
}

// Builds a dynaset's vertices and indices in dynamic ranges for this frame. `geometry->vertices`
// is set only once all is filled, so it stays null after any failure, although the counts and
// format may already be written.
void Dx9BufferPrepareDynaset(DxDeviceContext* context, const DdiCmdDrawPart* item, DxBufferGeometry* geometry) {
    const DdiCallbacks& core = IDxCallbacks();
    Allocator(context);
    *geometry = {};
    uint32_t id = uint32_t(item->geometryId);
    uint32_t grFvf = core.dynasetGetFormat(id);
    uint32_t vertexCount = core.dynasetGetVertexCount(id);
    geometry->vertexCount = vertexCount;
    uint32_t fvf = Dx9FvfFromGr(grFvf);
    ASSERT_MSG(fvf, "fvf");
    geometry->fvf = fvf;
    DxBufferAlloc* vertices = Dx9BufferAlloc(context, DX_BUFFER_VERTEX, Dx9BufferStride(grFvf), vertexCount, true);
    if (!vertices)
        return;
    vertices->fvf = fvf;
    void* vertexMemory = Dx9BufferLock(context, vertices);

    const GrMatrix* matrices = nullptr;
    core.modelGetPartMatrices(item->modelId, item->partIndex, &matrices);
    uint32_t indexCount = core.dynasetGetIndexCount(id);
    DxBufferAlloc* indices = nullptr;
    void* indexMemory = nullptr;
    if (indexCount) {
        indices = Dx9BufferAlloc(context, DX_BUFFER_INDEX, 2, indexCount, true);
        if (indices)
            indexMemory = Dx9BufferLock(context, indices);
    }
    // A dynaset without indices is complete with its vertices alone; one with indices needs both
    // locks.
    bool filled = vertexMemory && (!indexCount || indexMemory);
    if (filled)
        core.dynasetFill(vertexCount, vertexMemory, grFvf, indexCount, static_cast<uint16_t*>(indexMemory), id,
                         uint32_t(item->frustumId), matrices, &geometry->softwareTransformed, item->materialFlags);
    // Each lock that succeeded is undone even when the other failed. The ranges themselves are
    // already queued for the next tick.
    if (vertexMemory)
        Dx9BufferUnlock(vertices);
    if (indexMemory)
        Dx9BufferUnlock(indices);
    // Unfilled ranges hold stale bytes: such an item is skipped rather than drawn from them.
    if (!filled)
        return;
    geometry->vertices = vertices;
    geometry->indices = indices;
}

namespace {

// The order of triangles whose keys hold a NaN, which the radix order has no place for.
void QuicksortTriangles(SortTriangle* t, int32_t count, const float* depths, uint32_t vertexCount, uint32_t itemFlags) {
    // Quicksort with a middle pivot and an explicit stack; the smaller side is pushed last so that
    // the stack stays within log2 of the count.
    struct Range {
        int32_t lo;
        int32_t hi;
    };
    // Each push leaves at most half of the range to go on with, so even 2^31 triangles would leave
    // no more than about 31 ranges waiting.
    Range stack[64];
    int32_t top = 0;
    stack[top++] = {0, count - 1};
    while (top) {
        Range r = stack[--top];
        while (r.lo < r.hi) {
            // A copy, because the swaps below may move the triangle it was taken from.
            SortTriangle pivot = t[(r.lo + r.hi) / 2];
            float pivotKey = TriangleKey(pivot.v, depths, vertexCount, itemFlags);
            int32_t i = r.lo;
            int32_t j = r.hi;
            while (i <= j) {
                // Neither scan needs a bounds check: the pivot stops the first pass, and each
                // swapped triangle stops the later ones. This holds for NaN keys too, as
                // TriangleBefore is false for them and ends the scan.
                while (TriangleBefore(t[i], TriangleKey(t[i].v, depths, vertexCount, itemFlags), pivot, pivotKey))
                    ++i;
                while (TriangleBefore(pivot, pivotKey, t[j], TriangleKey(t[j].v, depths, vertexCount, itemFlags)))
                    --j;
                if (i <= j) {
                    SortTriangle swap = t[i];
                    t[i] = t[j];
                    t[j] = swap;
                    ++i;
                    --j;
                }
            }
            // [lo, j] and [i, hi] remain; loop on the smaller, push the larger.
            if (j - r.lo < r.hi - i) {
                if (i < r.hi)
                    stack[top++] = {i, r.hi};
                r.hi = j;
            } else {
                if (r.lo < j)
                    stack[top++] = {r.lo, j};
                r.lo = i;
            }
        }
    }
}

// Orders each run of equal keys in the radix order by the triangles' index triples: `t` holds
// the triangles of `keys` in their radix `order`.
void OrderEqualKeysByIndices(SortTriangle* t, const float* keys, const uint32_t* order, uint32_t count) {
    uint32_t first = 0;
    // Runs one step past the end so that the last run is closed as well. Keys 9, 5, 5, 2 give the
    // runs [0,1), [1,3) and [3,4), and only the middle one is sorted.
    for (uint32_t i = 1; i <= count; ++i) {
        if (i < count && keys[order[i]] == keys[order[first]])
            continue;
        if (i - first > 1)
            std::sort(t + first, t + i,
                      [](const SortTriangle& a, const SortTriangle& b) { return TriangleBefore(a, 0.0f, b, 0.0f); });
        first = i;
    }
}

}  // namespace

// Sorts whole triangles in place, farthest first. Indices beyond the last full triangle stay where
// they are: 8 indices are sorted as 2 triangles and the last 2 are not touched.
void Dx9SortTrianglesByDepth(uint16_t* triangles, uint32_t indexCount, const float* depths, uint32_t vertexCount,
                             uint32_t itemFlags) {
    ASSERT_MSG(itemFlags & ITEM_SORT_MASK, "func");
    // Fewer than two triangles have nothing to reorder.
    if (indexCount < 6)
        return;
    SortTriangle* t = reinterpret_cast<SortTriangle*>(triangles);
    static_assert(sizeof(SortTriangle) == 6, "6-byte triangles");
    uint32_t count = indexCount / 3;
    s_sortKeys.SetCount(count);
    s_sortOrder.SetCount(count);
    s_sortWork.SetCount(2 * count);
    s_sortMoved.SetCount(count);
    float* keys = s_sortKeys.Ptr();
    for (uint32_t i = 0; i < count; ++i)
        keys[i] = TriangleKey(t[i].v, depths, vertexCount, itemFlags);
    const uint32_t* order = s_sortOrder.Ptr();
    // The radix order reads only the keys, so when it declines them the triangles are still in
    // their original order for the quicksort.
    if (!RadixOrderDescending(keys, count, s_sortOrder.Ptr(), s_sortWork.Ptr())) {
        QuicksortTriangles(t, int32_t(count), depths, vertexCount, itemFlags);
        return;
    }
    // Gathered into a second array, because writing t[order[i]] straight into t would overwrite
    // triangles still to be read.
    SortTriangle* moved = s_sortMoved.Ptr();
    for (uint32_t i = 0; i < count; ++i)
        moved[i] = t[order[i]];
    OrderEqualKeysByIndices(moved, keys, order, count);
    std::memcpy(t, moved, count * sizeof(SortTriangle));
}

namespace {

// Copies the geoset's indices into the shared scratch array and sorts them for the item's view.
const uint16_t* SortTriangles(const DdiCmdDrawPart* item, uint32_t itemFlags, uint32_t indexCount,
                              const uint16_t* indices) {
    const DdiCallbacks& core = IDxCallbacks();
    s_sortIndices.SetCount(indexCount);
    if (indexCount)
        std::memcpy(s_sortIndices.Ptr(), indices, size_t(indexCount) * 2);
    uint32_t vertexCount = 0;
    const void* vertices = nullptr;
    uint32_t format = 0;
    core.geosetGetVertices(uint32_t(item->geometryId), &vertexCount, &vertices, &format);
    const float* planes = nullptr;
    core.modelGetDepthPlanes(uint32_t(item->frustumId), item->modelId, item->partIndex, &planes);
    s_sortDepths.SetCount(vertexCount);
    if (vertexCount)
        core.fvfCalcVertexDepths(s_sortDepths.Ptr(), vertices, format, vertexCount, planes);
    Dx9SortTrianglesByDepth(s_sortIndices.Ptr(), indexCount, s_sortDepths.Ptr(), vertexCount, itemFlags);
    return s_sortIndices.Ptr();
}

}  // namespace

// Finds or builds the buffers of a geoset for one item. Static vertices and unsorted indices are
// cached by geoset id and reused while their block exists; sorted indices and software-transformed
// vertices are made anew in dynamic ranges for each call.
void Dx9BufferPrepareGeoset(DxDeviceContext* context, uint32_t shaderFlags, const DdiCmdDrawPart* item,
                            DxBufferGeometry* geometry) {
    const DdiCallbacks& core = IDxCallbacks();
    Allocator(context);
    *geometry = {};
    uint32_t geosetId = uint32_t(item->geometryId);
    DxGeosetBuffers* caches = Caches(context);
    // Must precede the two references below, since growing an array can move its entries.
    GrowCaches(caches, geosetId);
    DxGeosetIndexEntry& indexEntry = caches->indices[geosetId];
    DxGeosetVertexEntry& vertexEntry = caches->vertices[geosetId];
    bool sorted = (item->materialFlags & ITEM_SORT_MASK) != 0;

    bool rebuildVertices = true;
    if (vertexEntry.alloc) {
        // Vertex ranges carry a nonzero format and index ranges zero, so these checks catch an
        // entry of the wrong kind.
        ASSERT_MSG(vertexEntry.alloc->fvf != 0, "vbAlloc->fvf != 0");
        if (vertexEntry.alloc->block) {
            geometry->vertices = vertexEntry.alloc;
            geometry->fvf = vertexEntry.fvf;
            geometry->softwareTransformed = vertexEntry.softwareTransformed;
            rebuildVertices = false;
        } else {
            // The range lost its block when the tick destroyed or emptied it; only the small
            // record is left to free.
            FreeLater(context, vertexEntry.alloc);
            vertexEntry = {};
        }
    }
    bool rebuildIndices = true;
    if (indexEntry.alloc) {
        ASSERT_MSG(indexEntry.alloc->fvf == 0, "ibAlloc->fvf == 0");
        // A sorted item also drops the cached unsorted indices, so the next unsorted item of this
        // geoset uploads them again.
        if (indexEntry.alloc->block && !sorted) {
            geometry->indices = indexEntry.alloc;
            rebuildIndices = false;
        } else {
            FreeLater(context, indexEntry.alloc);
            indexEntry = {};
        }
    }

    uint32_t indexCount = 0;
    const uint16_t* indices = nullptr;
    uint32_t vertexCount = 0;
    core.geosetGetIndices(geosetId, &indexCount, &indices, &vertexCount);
    geometry->vertexCount = vertexCount;

    if (rebuildVertices) {
        uint32_t dataCount = 0;
        const void* data = nullptr;
        uint32_t grFvf = 0;
        core.geosetGetVertices(geosetId, &dataCount, &data, &grFvf);
        uint32_t bufferFvf = grFvf;
        // Adds a normal when lighting has to supply a colour the vertices lack, or when the shader
        // asks for normals outright.
        if (((shaderFlags & SHADER_FLAG_LIT) && !(grFvf & GR_FVF_DIFFUSE)) || (shaderFlags & SHADER_FLAG_NORMALS))
            bufferFvf |= GR_FVF_NORMAL;
        const uint32_t frame = GR_FVF_NORMAL | GR_FVF_TANGENT | GR_FVF_BITANGENT;
        if ((shaderFlags & SHADER_FLAG_TANGENT_FRAME) && (!(grFvf & GR_FVF_TANGENT_FRAME) || (grFvf & frame) == frame))
            bufferFvf = (bufferFvf & ~frame) | GR_FVF_TANGENT_FRAME;
        bool software = false;
        if ((grFvf & GR_FVF_GROUP) && dataCount) {
            // Groups ascend, so the last vertex holds the highest.
            uint32_t lastGroup;
            std::memcpy(&lastGroup,
                        static_cast<const uint8_t*>(data) + size_t(dataCount - 1) * Dx9BufferStride(grFvf) + 12, 4);
            // Groups count from 0, so with a limit of 20 group 19 still fits the hardware and
            // group 20 sends the whole geoset to software.
            if (lastGroup >= context->skinningMatrixLimit ||
                (context->adapter.compatFlags & COMPAT_SOFTWARE_SKINNING)) {
                // The vertices are written already transformed, so the buffer needs no matrix
                // group, and the buffer must be dynamic because it holds this item's pose.
                bufferFvf &= ~GR_FVF_GROUP;
                software = true;
            }
        }
        uint32_t count = software ? vertexCount : dataCount;
        uint32_t fvf = Dx9FvfFromGr(bufferFvf);
        DxBufferAlloc* vertices =
            Dx9BufferAlloc(context, DX_BUFFER_VERTEX, Dx9BufferStride(bufferFvf), count, software);
        if (vertices) {
            ASSERT_MSG(!software || vertices->freeLaterLink.IsLinked(), "dynamicVertices");
            vertices->fvf = fvf;
            void* memory = Dx9BufferLock(context, vertices);
            if (memory) {
                const GrMatrix* matrices = nullptr;
                // Matrices are passed only for the software transform; null leaves the conversion
                // to a change of format.
                if (software)
                    core.modelGetPartMatrices(item->modelId, item->partIndex, &matrices);
                core.convertFvf(memory, bufferFvf, data, grFvf, count, matrices);
                Dx9BufferUnlock(vertices);
                geometry->vertices = vertices;
                geometry->fvf = fvf;
                geometry->softwareTransformed = software;
                // Only a static range may enter the cache and be announced to the core; a software
                // one is gone after the tick and would leave the entry pointing at freed memory.
                if (!software) {
                    vertexEntry = {vertices, fvf, 0};
                    core.idNotifyCreated(context->deviceId, DDI_TYPE_GEOSET, geosetId);
                }
            } else {
                // Not filled: the item is skipped and the range goes at the next tick.
                FreeLater(context, vertices);
            }
        }
    }

    if (rebuildIndices && indexCount) {
        DxBufferAlloc* alloc = Dx9BufferAlloc(context, DX_BUFFER_INDEX, 2, indexCount, sorted);
        if (alloc) {
            // Sorting happens before the lock, in ordinary memory, since it reads the indices back
            // and the buffer is write-only.
            const uint16_t* source = sorted ? SortTriangles(item, item->materialFlags, indexCount, indices) : indices;
            void* memory = Dx9BufferLock(context, alloc);
            if (memory) {
                std::memcpy(memory, source, size_t(indexCount) * 2);
                Dx9BufferUnlock(alloc);
                geometry->indices = alloc;
                if (!sorted) {
                    indexEntry = {alloc, indexCount};
                    core.idNotifyCreated(context->deviceId, DDI_TYPE_GEOSET, geosetId);
                }
            } else {
                FreeLater(context, alloc);
                geometry->vertices = nullptr;  // not drawn without its indices
            }
        }
    }

    if (geometry->vertices) {
        // Counts the vertices in the buffer, which is what the range holds, not the count reported
        // with the indices.
        uint32_t drawn = geometry->vertices->used / geometry->vertices->stride;
        core.perfAddCounter(geometry->softwareTransformed ? GR_COUNTER_VERTICES_SOFTWARE_TRANSFORM
                                                          : GR_COUNTER_VERTICES_HARDWARE_TRANSFORM,
                            drawn);
    }
}

// Accepts a null context and ids that were never cached. The range is only queued, so its memory
// remains until the next tick, while the cleared entry makes the next prepare build anew.
void Dx9BufferReleaseGeosetIndices(DxDeviceContext* context, uint32_t geosetId) {
    DxGeosetBuffers* caches = context ? context->geosetBuffers : nullptr;
    if (!caches || geosetId >= caches->indices.Count() || !caches->indices[geosetId].alloc)
        return;
    FreeLater(context, caches->indices[geosetId].alloc);
    caches->indices[geosetId] = {};
}

// The same for the vertices; the two are released separately, so one can be rebuilt while the
// other stays cached.
void Dx9BufferReleaseGeosetVertices(DxDeviceContext* context, uint32_t geosetId) {
    DxGeosetBuffers* caches = context ? context->geosetBuffers : nullptr;
    if (!caches || geosetId >= caches->vertices.Count() || !caches->vertices[geosetId].alloc)
        return;
    FreeLater(context, caches->vertices[geosetId].alloc);
    caches->vertices[geosetId] = {};
}

// Ends a frame of buffer use; dynamic ranges handed out before it must not be used afterwards.
// Queued ranges are freed first, so that the block pass sees up-to-date live counts.
void Dx9BufferTick(DxDeviceContext* context) {
    DxBufferAllocator* allocator = context->bufferAllocator;
    if (!allocator)
        return;
    while (DxBufferAlloc* alloc = allocator->freeLater.Head()) {
        CheckGuard(alloc);
        // A range without a block was orphaned earlier and no longer counts in any live total, so
        // nothing is subtracted for it.
        if (DxBufferBlock* block = alloc->block) {
            if (alloc->reserved != block->size) {
                block->live -= alloc->reserved;
            } else {
                alloc->blockLink.Unlink();
                alloc->block = nullptr;
                DestroyBlock(block);
            }
        }
        ReturnToPool(allocator, alloc);
    }
    DxBufferBlock* next = nullptr;
    for (DxBufferBlock* block = allocator->byUse.Head(); block; block = next) {
        // Fetched before the body, which may destroy the block and its links.
        next = allocator->byUse.Next(block);
        // The unsigned difference stays small across the wrap of the frame number: frame 1 minus
        // 0xFFFFFFFF is 2.
        if (allocator->frame - block->lastUse > BUFFER_IDLE_FRAMES) {
            // Static ranges in it are orphaned, and the geoset caches notice the null block at
            // their next prepare.
            DestroyBlock(block);
        } else if (block->dynamic) {
            // Every range of a dynamic block was queued at birth and freed above, so the block can
            // restart from 0. The frame number advances below, which makes its next lock discard.
            block->append = 0;
            block->live = 0;
        } else if (block->append > block->size / 4 * 3 && block->live < block->size / 4) {
            while (DxBufferAlloc* alloc = block->allocs.Head()) {
                alloc->blockLink.Unlink();
                // Also keeps the live count right: these ranges may be freed later, and would
                // otherwise be subtracted from a count that restarted at 0.
                alloc->block = nullptr;
            }
            block->append = 0;
            block->live = 0;
            void* data = nullptr;
            // Static blocks are always locked for appending, so the discard has to happen here;
            // without it new ranges could overwrite bytes that pending draws still read.
            HRESULT result = block->vertexBuffer ? block->vertexBuffer->Lock(0, 0, &data, D3DLOCK_DISCARD)
                                                 : block->indexBuffer->Lock(0, 0, &data, D3DLOCK_DISCARD);
            if (SUCCEEDED(result)) {
                if (block->vertexBuffer)
                    block->vertexBuffer->Unlock();
                else
                    block->indexBuffer->Unlock();
            }
        }
    }
    allocator->frame = allocator->frame == 0xFFFFFFFF ? 1 : allocator->frame + 1;
}

// Releases every buffer and forgets all ranges, cached ones included; the next prepare starts from
// nothing. Direct3D 9 resets a device only after its default-pool buffers are released, and these
// blocks are normally in that pool.
void Dx9BufferDestroyAll(DxDeviceContext* context) {
    ASSERT_MSG(!context->drawInBatch, "!context->drawInBatch");
    if (DxBufferAllocator* allocator = context->bufferAllocator) {
        const TList<DxBufferBlock>* lists[] = {&allocator->shared[0], &allocator->shared[1], &allocator->own[0],
                                               &allocator->own[1]};
        for (const TList<DxBufferBlock>* list : lists) {
            // DestroyBlock unlinks the block it is given, so taking the head repeatedly empties
            // the list.
            while (DxBufferBlock* block = list->Head())
                DestroyBlock(block);
        }
        while (DxBufferBlock* block = allocator->byUse.Head())
            DestroyBlock(block);
        while (DxBufferAlloc* alloc = allocator->freeLater.Head())
            ReturnToPool(allocator, alloc);
        // Takes the records of cached ranges as well, which are in no queue; the geoset caches
        // still point at them and therefore go next.
        MemPoolFreeAll(&allocator->pool);
        MemDeleteObject(allocator);
        context->bufferAllocator = nullptr;
    }
    if (context->geosetBuffers) {
        MemDeleteObject(context->geosetBuffers);
        context->geosetBuffers = nullptr;
    }
    // The buffers set on the device went with the blocks; the declaration is set again too.
    context->selectedBuffers = {};
    Dx9DrawStateForgetDecl(context);
}

// Answers false for a range that has lost its block. The buffer pointers are passed on without a
// reference being added.
bool Dx9BufferTestGetBlock(const DxBufferAlloc* alloc, DxBufferBlockInfo* info) {
    if (!alloc->block)
        return false;
    const DxBufferBlock* block = alloc->block;
    *info = {block->size, block->append, block->live, block->dynamic, block->vertexBuffer, block->indexBuffer};
    return true;
}

// Both answers are 0 before the first allocation and after Dx9BufferDestroyAll; a live allocator
// never reports frame 0.
void Dx9BufferTestGetState(const DxDeviceContext* context, uint32_t* frame, uint32_t* blocks) {
    *frame = 0;
    *blocks = 0;
    if (!context->bufferAllocator)
        return;
    *frame = context->bufferAllocator->frame;
    const TList<DxBufferBlock>& list = context->bufferAllocator->byUse;
    for (DxBufferBlock* block = list.Head(); block; block = list.Next(block))
        ++*blocks;
}
