// DDI id objects: the small integer ids by which the back ends name the graphics core's objects
// (devices, geometry, view snapshots, models, materials, textures ...), one id manager per id type,
// the record of which device's back end holds its own object for which id, and the release and
// texture commands that follow from it. The managers lock for themselves; the device records are
// graphics-thread only.
#pragma once

#include <cstdint>

#include "base/rtl/handle.h"
#include "engine/gr/ddi.h"

// The base of every object a back end names by id. Made with MemNewObject; reference-counted.
class CIGrIdObject : public CHandleObject {
public:
    CIGrIdObject() = default;
    // Frees an id still held, then asserts that no reference is left.
    ~CIGrIdObject() override;

    uint32_t GetId() const { return m_id; }
    uint32_t GetType() const { return m_type; }
    int32_t GetRefCount() const { return RefCount(); }

    // Takes a new id of `type` from its manager; the object must hold none.
    void AssignId(uint32_t type);
    // Gives the id back: releases the back ends' objects for it and returns it to its manager.
    // Nothing when the object holds none.
    void FreeId();

private:
    uint32_t m_id = DDI_INVALID_ID;
    uint32_t m_type = DDI_IDS;
};

// The object of `id` of `type`. A null object logs and is a fatal assertion, as is an object of
// another type.
CIGrIdObject* IGrIdDeref(uint32_t type, uint32_t id);
// The object of `id` of `type`, null for id 0; an id outside the manager is a fatal assertion.
CIGrIdObject* IGrIdGet(uint32_t type, uint32_t id);
// Whether `id` of `type` names an object.
bool IGrIdExists(uint32_t type, uint32_t id);
// The object of `handle` (opened under `accessKey`), null for a null handle. An object of another
// id type logs and is a fatal assertion.
CIGrIdObject* IGrIdFromHandle(HHandle handle, uint32_t accessKey, uint32_t type);

// Callback slot 18: device `deviceId`'s back end made its own object for `id` of `type`.
void DdiIdNotifyCreated(uint32_t deviceId, uint32_t type, uint32_t id);
// Queues DDI_CMD_RELEASE of `id` to every device whose back end holds an object for it.
void IGrIdRelease(uint32_t type, uint32_t id);
// Marks the `count` texture ids as used by `deviceId` since the last flush: with fewer than 32
// ids only those whose bit of `mask` is set; DDI_INVALID_ID is skipped.
void IGrDeviceMarkIdsUsed(uint32_t deviceId, uint32_t count, const uint32_t* ids, uint32_t mask, int32_t depth);
// Queues DDI_CMD_TEXTURE_UPDATE with the device's used-texture words, when it has any.
void IGrDeviceSendUsedIds(uint32_t deviceId);
// Zeroes the device's used-texture words, keeping them.
void IGrDeviceClearUsedIds(uint32_t deviceId);
// Queues DDI_CMD_TEXTURE_REPLACE of `textureId` with `change` to every device holding it.
void IGrTextureNotifyDevices(uint32_t textureId, const uint32_t change[4]);
// Forgets what a device being destroyed held; an unknown device is ignored.
void IGrIdForgetDevice(uint32_t deviceId);
