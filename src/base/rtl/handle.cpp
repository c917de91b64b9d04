/*
 * Gives out handles as pointers to records, each holding one counted reference on an object.
 * Records come in chunks kept by a single registry, whose lock covers the chunks, free lists and
 * counts but not the fields of a record in use. HandleCreate takes a record and fills it,
 * HandleGet reads it after checking the key, and HandleClose drops the reference and puts the
 * record on a free list. When the last open handle closes, all chunks are freed and the next
 * create starts anew.
 */
#include "base/rtl/handle.h"

#include "base/rtl/assertion.h"
#include "base/rtl/mem.h"
#include "base/rtl/lock.h"
#include "base/rtl/list.h"
#include "base/rtl/str.h"

struct HandleRec {
    CHandleObject* object;  // null while the record is free
    union {
        const char* typeName;
        HandleRec* nextFree;  // while the record is free
    };
    // A key of 0 lets HandleGet accept any key.
    uint32_t accessKey;  // all ones while the record is free
    HandleCloseProc closeProc;
    HandleDuplicateProc duplicateProc;
};

namespace {

const uint32_t HANDLE_KEY_FREE = 0xFFFFFFFF;
const uint32_t HANDLE_CHUNK_RECORDS = 256;

struct HandleChunk {
    HandleRec rec[HANDLE_CHUNK_RECORDS];
    TLink<HandleChunk> link;
};

// One registry per process. Closed records wait on the free list that allocation is not drawing
// from, so a handle value comes back only after the other list has been used up.
struct HandleRegistry {
    HandleRegistry() {
        OsCritSectInit(&lock);
        chunks.SetLinkOffset(int32_t(offsetof(HandleChunk, link)));
    }

    OsCritSect lock;
    TList<HandleChunk> chunks;
    uint32_t chunkCount = 0;
    uint32_t allocCount = 0;
    HandleRec* freeLists[2] = {};
    uint32_t selector = 0;  // closes go to freeLists[selector], allocation draws from the other
};

// Built on first use, so that handles work during static initialisation, and never destroyed,
// so that they work during exit.
HandleRegistry& Registry() {
    static HandleRegistry* s_registry = MemNewObject<HandleRegistry>(__FILE__, __LINE__);
    return *s_registry;
}

HandleRec* PopFree(HandleRegistry& registry) {
    HandleRec*& list = registry.freeLists[registry.selector ^ 1];
    HandleRec* rec = list;
    if (rec)
        list = rec->nextFree;
    return rec;
}

// Takes a free record, adding a chunk when both lists are empty. Called under the lock.
HandleRec* TakeRecord(HandleRegistry& registry) {
    HandleRec* rec = PopFree(registry);
    if (!rec) {
        // The draw list is empty, so the lists swap roles: with selector 0, list 1 was drawn from
        // and closes went to list 0; now list 0 is drawn from and closes go to list 1.
        registry.selector ^= 1;
        rec = PopFree(registry);
    }
    if (!rec) {
        ASSERT_MSG(registry.allocCount == registry.chunkCount * HANDLE_CHUNK_RECORDS,
                   "s_allocCount == s_chunkCount * marrsize(HandleChunk, rec)");
        HandleChunk* chunk = MemNewObject<HandleChunk>("p:\\code\\base\\rtl\\list.h", 584);
        ++registry.chunkCount;
        registry.chunks.Link(chunk);
        // Record 0 goes straight to the caller; the other 255 are pushed on the draw list and come
        // off it in the order 255 down to 1.
        HandleRec*& list = registry.freeLists[registry.selector ^ 1];
        for (uint32_t i = 1; i < HANDLE_CHUNK_RECORDS; ++i) {
            HandleRec* free = &chunk->rec[i];
            free->object = nullptr;
            free->accessKey = HANDLE_KEY_FREE;
            free->nextFree = list;
            list = free;
        }
        rec = &chunk->rec[0];
    }
    ASSERT_MSG(registry.allocCount + 1 != 0, "s_allocCount");
    ++registry.allocCount;
    return rec;
}

// Right only with no handle open, since the records live inside the chunks. The free lists point
// into them as well and must be emptied with them.
void FreeAllChunks(HandleRegistry& registry) {
    while (HandleChunk* chunk = registry.chunks.Head()) {
        registry.chunks.Unlink(chunk);
        MemDeleteObject(chunk);
    }
    registry.chunkCount = 0;
    registry.freeLists[0] = nullptr;
    registry.freeLists[1] = nullptr;
}

}  // namespace

CHandleObject::~CHandleObject() {
    ASSERT_MSG(m_refCount.load() == 0, "!m_refCount");
}

void CHandleObject::Release() {
    // fetch_sub answers the count before the subtraction, so 1 means this was the last reference.
    int32_t prevCount = m_refCount.fetch_sub(1);
    ASSERT(prevCount);
    if (prevCount == 1)
        MemDeleteObject(this);
}

HHandle HandleCreate(CHandleObject* object, const char* typeName, uint32_t accessKey, HandleCloseProc closeProc,
                     HandleDuplicateProc duplicateProc) {
    ASSERT(object);
    object->AddRef();
    HandleRegistry& registry = Registry();
    CScopedLock lock(&registry.lock);
    HandleRec* rec = TakeRecord(registry);
    // Once off the free list the record belongs to this call alone, so its fields are filled
    // without the lock.
    lock.Leave();

    rec->object = object;
    rec->typeName = typeName;
    rec->accessKey = accessKey;
    rec->closeProc = closeProc;
    rec->duplicateProc = duplicateProc;
    return rec;
}

CHandleObject* HandleGet(HHandle handle, uint32_t accessKey) {
    if (!handle)
        return nullptr;
    HandleRec* rec = handle;
    ASSERT(rec->object);
    if (rec->accessKey && rec->accessKey != accessKey) {
        char text[80];
        StrPrintfA(text, sizeof(text), "accessKey (0x%x) != rec->accessKey (0x%x),  recObject (0x%x)", accessKey,
                   rec->accessKey, unsigned(reinterpret_cast<uintptr_t>(rec->object)));
        AssertFail(text, __FILE__, __LINE__);
    }
    return rec->object;
}

void HandleClose(HHandle handle) {
    ASSERT(handle);
    HandleRec* rec = handle;
    ASSERT(rec->object);
    // The object may be destroyed here, before the close callback runs. The callback gets a handle
    // whose object is already null, but whose record is not yet on a free list and so cannot be
    // reused meanwhile.
    rec->object->Release();
    rec->object = nullptr;
    rec->accessKey = HANDLE_KEY_FREE;
    if (rec->closeProc)
        rec->closeProc(handle);

    HandleRegistry& registry = Registry();
    CScopedLock lock(&registry.lock);
    // Overwrites typeName, which shares its storage.
    rec->nextFree = registry.freeLists[registry.selector];
    registry.freeLists[registry.selector] = rec;
    ASSERT_MSG(registry.allocCount, "s_allocCount");
    if (--registry.allocCount == 0)
        FreeAllChunks(registry);
}

void HandleCloseSafe(HHandle handle) {
    if (handle)
        HandleClose(handle);
}

HHandle HandleDuplicate(HHandle handle) {
    ASSERT(handle);
    HandleRec* rec = handle;
    ASSERT(rec->object);
    // The duplicate is a record of its own with its own reference, so the two handles are closed
    // separately and in either order.
    HHandle duplicate = HandleCreate(rec->object, rec->typeName, rec->accessKey, rec->closeProc, rec->duplicateProc);
    if (rec->duplicateProc)
        rec->duplicateProc(handle, duplicate);
    return duplicate;
}

uint32_t HandleTestChunkCount() {
    HandleRegistry& registry = Registry();
    CScopedLock lock(&registry.lock);
    uint32_t count = registry.chunkCount;
    return count;
}
