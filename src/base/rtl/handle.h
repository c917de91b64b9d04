// Handles: how objects cross module boundaries. A handle is the address of a registry record
// that names the object, its type and a four-character access key; every use passes the key it
// expects, and a mismatch is a fatal assertion. The object stays alive while handles to it are
// open: it is reference-counted and destroyed when the last reference goes. Any thread may
// create, use and close handles.
//
//     const uint32_t FILE_KEY = HandleKey("file");
//     CFile* object = MemNewObject<CFile>(__FILE__, __LINE__, ...);
//     HHandle handle = HandleCreate(object, "HFile", FILE_KEY, nullptr, nullptr);
//     CFile* file = static_cast<CFile*>(HandleGet(handle, FILE_KEY));
#pragma once

#include <atomic>
#include <cstdint>

// The base of every object that a handle designates. Objects are made with MemNewObject; the
// last reference destroys them. Destroying one that is still referenced is a fatal assertion.
class CHandleObject {
public:
    CHandleObject() = default;
    CHandleObject(const CHandleObject&) = delete;
    CHandleObject& operator=(const CHandleObject&) = delete;
    virtual ~CHandleObject();

    void AddRef() { m_refCount.fetch_add(1); }
    // Drops one reference and destroys the object when it was the last; dropping a reference
    // that was never taken is a fatal assertion.
    void Release();
    int32_t RefCount() const { return m_refCount.load(); }

private:
    std::atomic<int32_t> m_refCount{0};
};

struct HandleRec;
typedef HandleRec* HHandle;

// Called with the handle when it is closed, after the object lost this handle's reference.
typedef void (*HandleCloseProc)(HHandle handle);
// Called with the old and the new handle after a duplication.
typedef void (*HandleDuplicateProc)(HHandle oldHandle, HHandle newHandle);

// The access key of four characters (fewer fill the low bytes), the first the most significant:
// HandleKey("file") is 0x66696C65.
constexpr uint32_t HandleKey(const char* text) {
    uint32_t key = 0;
    for (int i = 0; i < 4 && text[i]; ++i)
        key = key << 8 | uint8_t(text[i]);
    return key;
}

// A new handle to `object` (non-null), which gains a reference. `typeName` names the handle type
// ("HFile"); `accessKey` 0 makes a handle that answers any key; the procedures may be null.
HHandle HandleCreate(CHandleObject* object, const char* typeName, uint32_t accessKey, HandleCloseProc closeProc,
                     HandleDuplicateProc duplicateProc);

// The object of `handle`, or null for a null handle. The handle must be open, and `accessKey`
// must equal its key unless the handle was made with key 0.
CHandleObject* HandleGet(HHandle handle, uint32_t accessKey);

// Closes `handle` (non-null): its reference on the object goes, then its close procedure runs.
void HandleClose(HHandle handle);

// HandleClose that accepts null.
void HandleCloseSafe(HHandle handle);

// A second handle to the object of `handle`, with the same type, key and procedures; the
// duplicate procedure is called with both.
HHandle HandleDuplicate(HHandle handle);

// --- For tests only ---

// The number of record chunks the registry holds.
uint32_t HandleTestChunkCount();
