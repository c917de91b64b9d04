// DDI id objects of grid.h.
#include "engine/gr/grid.h"

#include "base/rtl/array.h"
#include "base/rtl/assertion.h"
#include "base/rtl/idmgr.h"
#include "base/rtl/lock.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "engine/gr/grdeviceint.h"

namespace {

// A set grows in steps of 64 words, which is 2048 ids at one bit per id.
const uint32_t GR_BITSET_CHUNK = 64;  // words

// Each id type has its own manager and lock, so work on one type never waits for another. The lock
// guards m_mgr alone, not the device records.
struct IdManager {
    TIdMgr<CIGrIdObject> m_mgr;
    OsCritSect m_lock;

    IdManager() { OsCritSectInit(&m_lock); }
    ~IdManager() { OsCritSectDestroy(&m_lock); }
};

// What one device's back end holds, as one bit per id in a set for each type. m_usedTextures is
// separate: it gathers marks until IGrDeviceClearUsedIds zeroes it.
struct DeviceIds {
    TArray<uint32_t> m_sets[DDI_IDS]{TArray<uint32_t>(GR_BITSET_CHUNK), TArray<uint32_t>(GR_BITSET_CHUNK),
                                     TArray<uint32_t>(GR_BITSET_CHUNK), TArray<uint32_t>(GR_BITSET_CHUNK),
                                     TArray<uint32_t>(GR_BITSET_CHUNK), TArray<uint32_t>(GR_BITSET_CHUNK),
                                     TArray<uint32_t>(GR_BITSET_CHUNK), TArray<uint32_t>(GR_BITSET_CHUNK),
                                     TArray<uint32_t>(GR_BITSET_CHUNK), TArray<uint32_t>(GR_BITSET_CHUNK),
                                     TArray<uint32_t>(GR_BITSET_CHUNK)};
    TArray<uint32_t> m_usedTextures{GR_BITSET_CHUNK};
};

IdManager s_managers[DDI_IDS];
// Becomes 1 when a back end first reports an object of the type and stays so, letting IGrIdRelease
// and IGrTextureNotifyDevices return early for types no device has held.
uint32_t s_typeFlags[DDI_IDS];
TArray<DeviceIds*> s_devices;  // indexed by device id; entry 0 is never a device

IdManager& ManagerOf(uint32_t type) {
    ASSERT(type < DDI_IDS);
    return s_managers[type];
}

// Finds or creates a device's record. New slots are zeroed because a null slot is what says that
// no record exists yet.
DeviceIds* GrowDevices(uint32_t deviceId) {
    uint32_t count = s_devices.Count();
    if (count <= deviceId) {
        s_devices.SetCount(deviceId + 1);
        s_devices.ZeroRange(count, deviceId + 1 - count);
    }
    if (!s_devices[deviceId])
        s_devices[deviceId] = MemNewObject<DeviceIds>(__FILE__, __LINE__);
    return s_devices[deviceId];
}

// Never creates a record, unlike GrowDevices; null covers both an id past the end and a forgotten
// device.
DeviceIds* DeviceOf(uint32_t deviceId) {
    return deviceId < s_devices.Count() ? s_devices[deviceId] : nullptr;
}

// Sets bit `id` of `set`, growing it by whole chunks with new words zero.
void SetBit(TArray<uint32_t>* set, uint32_t id) {
    uint32_t word = id / 32;
    if (set->Count() <= word) {
        uint32_t old = set->Count();
        // Rounds up to whole chunks: id 2100 is in word 65, so a 64-word set grows to 128 words.
        // Words 64 to 127 must then be zeroed, or stale bits would pass for held ids.
        uint32_t count = (word / GR_BITSET_CHUNK + 1) * GR_BITSET_CHUNK;
        set->SetCount(count);
        set->ZeroRange(old, count - old);
    }
    (*set)[word] |= 1u << (id % 32);
}

// Clears bit `id` of `set`; false when it was not set.
bool TakeBit(TArray<uint32_t>* set, uint32_t id) {
    uint32_t word = id / 32;
    uint32_t bit = 1u << (id % 32);
    // An id beyond the set counts as not set, so asking never grows it.
    if (word >= set->Count() || !((*set)[word] & bit))
        return false;
    (*set)[word] &= ~bit;
    return true;
}

bool HasBit(const TArray<uint32_t>& set, uint32_t id) {
    uint32_t word = id / 32;
    return word < set.Count() && (set[word] & (1u << (id % 32)));
}

}  // namespace

CIGrIdObject::~CIGrIdObject() {
    FreeId();
}

void CIGrIdObject::AssignId(uint32_t type) {
    ASSERT(type < DDI_IDS);
    ASSERT(m_id == DDI_INVALID_ID);
    ASSERT(m_type == DDI_IDS);
    IdManager& manager = ManagerOf(type);
    CScopedLock lock(&manager.m_lock);
    m_id = manager.m_mgr.New(this);
    m_type = type;
}

void CIGrIdObject::FreeId() {
    // The two fields change together: an object has either both an id and a real type, or neither.
    ASSERT((m_id != DDI_INVALID_ID) == (m_type < DDI_IDS));
    if (m_id == DDI_INVALID_ID)
        return;
    // The back ends are told while the id is still taken. If it went back to the manager first, a
    // new object given the same id could lose its device bits to this release.
    IGrIdRelease(m_type, m_id);
    IdManager& manager = ManagerOf(m_type);
    {
        CScopedLock lock(&manager.m_lock);
        manager.m_mgr.Delete(m_id);
    }
    // Resetting both fields makes a second FreeId do nothing and lets AssignId be called again.
    m_id = DDI_INVALID_ID;
    m_type = DDI_IDS;
}

CIGrIdObject* IGrIdGet(uint32_t type, uint32_t id) {
    IdManager& manager = ManagerOf(type);
    // The lock covers the lookup only, not the caller's later use of the returned pointer.
    CScopedLock lock(&manager.m_lock);
    return manager.m_mgr.Get(id);
}

bool IGrIdExists(uint32_t type, uint32_t id) {
    IdManager& manager = ManagerOf(type);
    CScopedLock lock(&manager.m_lock);
    return manager.m_mgr.Exists(id);
}

CIGrIdObject* IGrIdDeref(uint32_t type, uint32_t id) {
    CIGrIdObject* ptr = IGrIdGet(type, id);
    if (!ptr) {
        LogMsg(2, "Dereferenced id object of type %u is null.\n", unsigned(type));
        ASSERT(ptr);
    }
    if (ptr->GetType() != type) {
        LogMsg(2, "Unexpected type on id object.  Expected %u, got %u.\n", unsigned(type), unsigned(ptr->GetType()));
        ASSERT_MSG(false, "ptr->m_type == type");
    }
    return ptr;
}

CIGrIdObject* IGrIdFromHandle(HHandle handle, uint32_t accessKey, uint32_t type) {
    CIGrIdObject* ptr = static_cast<CIGrIdObject*>(HandleGet(handle, accessKey));
    // An object that holds no id reports DDI_IDS as its type, so it fails this check for every
    // real type.
    if (ptr && ptr->GetType() != type) {
        LogMsg(2, "Unexpected type on id object.  Expected %u, got %u.\n", unsigned(type), unsigned(ptr->GetType()));
        ASSERT_MSG(false, "ptr->m_type == type");
    }
    return ptr;
}

void DdiIdNotifyCreated(uint32_t deviceId, uint32_t type, uint32_t id) {
    ASSERT(type < DDI_IDS);
    DeviceIds* device = GrowDevices(deviceId);
    SetBit(&device->m_sets[type], id);
    s_typeFlags[type] = 1;
}

void IGrIdRelease(uint32_t type, uint32_t id) {
    ASSERT(type < DDI_IDS);
    if (!s_typeFlags[type])
        return;
    // The test reads the value before the decrement: with three slots the loop visits 2 and 1, and
    // with none or one it does not run.
    for (uint32_t deviceId = s_devices.Count(); deviceId-- > 1;) {
        DeviceIds* device = s_devices[deviceId];
        // Taking the bit means each reported object is released once; a repeated call queues
        // nothing until the back end reports the id again.
        if (!device || !TakeBit(&device->m_sets[type], id))
            continue;
        DdiCmdRelease* cmd =
            static_cast<DdiCmdRelease*>(IGrDeviceAllocCommandById(deviceId, 0, sizeof(DdiCmdRelease)));
        cmd->hdr.type = DDI_CMD_RELEASE;
        cmd->type = type;
        cmd->id = id;
    }
}

void IGrDeviceMarkIdsUsed(uint32_t deviceId, uint32_t count, const uint32_t* ids, uint32_t mask, int32_t depth) {
    ASSERT(depth >= 0);
    DeviceIds* device = GrowDevices(deviceId);
    for (uint32_t i = 0; i < count; ++i) {
        if (ids[i] == DDI_INVALID_ID)
            continue;
        // The count test also keeps the shift below 32. With 5 ids and mask 0x11, only ids[0] and
        // ids[4] are marked.
        if (count < 32 && !(mask & (1u << i)))
            continue;
        SetBit(&device->m_usedTextures, ids[i]);
    }
}

void IGrDeviceSendUsedIds(uint32_t deviceId) {
    DeviceIds* device = DeviceOf(deviceId);
    if (!device || !device->m_usedTextures.Count())
        return;
    uint32_t words = device->m_usedTextures.Count();
    // Bytes 4 to 11 take the command type and the word count, and the bit words follow from byte
    // 12; 64 words make 268 bytes.
    uint8_t* cmd = static_cast<uint8_t*>(IGrDeviceAllocCommandById(deviceId, 1, 12 + 4 * words));
    uint32_t header[2] = {DDI_CMD_TEXTURE_UPDATE, words};
    MemCopy(cmd + 4, header, sizeof(header));
    // Sending leaves the marks in place, so they go out again next time unless
    // IGrDeviceClearUsedIds is called in between.
    MemCopy(cmd + 12, device->m_usedTextures.Ptr(), 4 * words);
}

void IGrDeviceClearUsedIds(uint32_t deviceId) {
    DeviceIds* device = DeviceOf(deviceId);
    if (device)
        device->m_usedTextures.ZeroRange(0, device->m_usedTextures.Count());
}

void IGrTextureNotifyDevices(uint32_t textureId, const uint32_t change[4]) {
    if (!s_typeFlags[DDI_TYPE_TEXTURE])
        return;
    for (uint32_t deviceId = s_devices.Count(); deviceId-- > 1;) {
        DeviceIds* device = s_devices[deviceId];
        // The bit is only read here, since the device goes on holding the texture under the same
        // id.
        if (!device || !HasBit(device->m_sets[DDI_TYPE_TEXTURE], textureId))
            continue;
        DdiCmdTextureReplace* cmd = static_cast<DdiCmdTextureReplace*>(
            IGrDeviceAllocCommandById(deviceId, 1, sizeof(DdiCmdTextureReplace)));
        cmd->hdr.type = DDI_CMD_TEXTURE_REPLACE;
        cmd->id = textureId;
        // The size comes from the command's field because the parameter, despite its [4], is a
        // pointer.
        MemCopy(cmd->change, change, sizeof(cmd->change));
    }
}

void IGrIdForgetDevice(uint32_t deviceId) {
    DeviceIds* device = DeviceOf(deviceId);
    if (!device)
        return;
    MemDeleteObject(device);
    // The slot stays, so other device ids keep their places; the loops skip null, and GrowDevices
    // makes a fresh record if the id is used again.
    s_devices[deviceId] = nullptr;
}
