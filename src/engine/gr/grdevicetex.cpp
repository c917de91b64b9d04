// The device operations of grdevice.h that involve textures and materials: render targets, the
// cursor, copies of the back buffer, reading it back, announcing textures to the back end and
// validating materials.
#include "base/rtl/assertion.h"
#include "base/rtl/mem.h"
#include "engine/gr/grdevice.h"
#include "engine/gr/grdeviceint.h"
#include "engine/gr/grmaterialint.h"
#include "engine/gr/grtextureint.h"
#include "engine/gr/img/imgblt.h"

namespace {

CIGrTexture* TextureOf(HGrTexture texture) {
    CIGrTexture* texturePtr = IGrTextureGet(texture);
    ASSERT(texturePtr);
    return texturePtr;
}

// Replaces a held texture reference with `texture` (counted), or null.
void Hold(CIGrTexture** held, CIGrTexture* texture) {
    if (texture)
        texture->AddRef();
    if (*held)
        (*held)->Release();
    *held = texture;
}

// The texture of a device's cursor or target, null for none; the device's pending settings and
// commands go first, and a texture may come only outside a sub-frame.
CIGrTexture* TextureForDevice(CIGrDevice* device, HGrTexture texture) {
    CIGrTexture* texturePtr = nullptr;
    if (texture) {
        texturePtr = TextureOf(texture);
        ASSERT_MSG(!device->InSubFrame(), "!ptr->InSubFrame()");
    }
    IGrDeviceSendSettings(device);
    IGrDeviceFlush(device);
    return texturePtr;
}

template <class T>
T* AllocTextureCmd(CIGrDevice* device, uint32_t type) {
    T* cmd = static_cast<T*>(IGrDeviceAllocCommand(device, 2, sizeof(T)));
    cmd->hdr.type = type;
    return cmd;
}

// The back end's copy of the back buffer, cut to the smaller of the two sizes; without an image
// the destination reads as zeros.
void ReadBack(void* dest, uint32_t destFormat, const uint32_t destDims[2], const void* source, uint32_t sourceFormat,
              const uint32_t sourceDims[2], uint32_t sourcePitch) {
    uint32_t bits = ImgFmtGetBitCount(destFormat);
    if (!source) {
        MemZero(dest, size_t(destDims[0]) * destDims[1] * bits / 8);
        return;
    }
    Coord2u overlap(destDims[0] < sourceDims[0] ? destDims[0] : sourceDims[0],
                    destDims[1] < sourceDims[1] ? destDims[1] : sourceDims[1]);
    uint32_t destPitch = destDims[0] * bits / 8;
    uint8_t* destTable[2] = {static_cast<uint8_t*>(dest), nullptr};
    uint8_t* sourceTable[2] = {static_cast<uint8_t*>(const_cast<void*>(source)), nullptr};
    ImgBlt(destTable, nullptr, destFormat, &destPitch, sourceTable, nullptr, sourceFormat, &sourcePitch, overlap, 1, 0,
           nullptr);
}

}  // namespace

void IGrDeviceReleaseTextures(CIGrDevice* device) {
    Hold(&device->m_cursor, nullptr);
    Hold(&device->m_renderTarget, nullptr);
}

void GrDeviceSetRenderTarget(HGrDevice device, HGrTexture texture, bool useDepthBuffer) {
    if (!texture && !useDepthBuffer) {
        ASSERT_FAIL("texture || useDepthBuffer");
        return;
    }
    CIGrDevice* ptr = IGrDeviceResolve(device);
    CIGrTexture* texturePtr = TextureForDevice(ptr, texture);
    Hold(&ptr->m_renderTarget, texturePtr);
    DdiCmdSetRenderTarget* cmd = AllocTextureCmd<DdiCmdSetRenderTarget>(ptr, DDI_CMD_SET_RENDER_TARGET);
    cmd->textureId = texturePtr ? IGrTextureGetId(texturePtr) : DDI_INVALID_ID;
    cmd->useDepthBuffer = useDepthBuffer;
    IGrDeviceOpenSubFrame(ptr);
    // Drawing into a texture keeps the sub-frame open; the back buffer needs the target now.
    if (!texturePtr)
        IGrDeviceCloseSubFrame(ptr);
}

bool GrDeviceCopyToTexture(HGrDevice device, HGrTexture texture) {
    CIGrDevice* ptr = IGrDeviceResolveOutsideSubFrame(device);
    CIGrTexture* texturePtr = TextureOf(texture);
    AllocTextureCmd<DdiCmdCopyRenderTarget>(ptr, DDI_CMD_COPY_RENDER_TARGET)->textureId = IGrTextureGetId(texturePtr);
    return IGrDeviceFlush(ptr);
}

bool GrDeviceReadBackBuffer(HGrDevice device, uint32_t format, const GrPoint2u* dims, void* bits) {
    CIGrDevice* ptr = IGrDeviceResolve(device);
    ASSERT(bits);
    uint32_t flags = ImgFmtClassify(format);
    ASSERT(!(flags & IMG_FMT_COMPRESSED));
    if (ptr->InSubFrame())
        IGrDeviceCloseSubFrame(ptr);
    DdiCmdReadBackBuffer* cmd = AllocTextureCmd<DdiCmdReadBackBuffer>(ptr, DDI_CMD_READ_BACK_BUFFER);
    cmd->callback = ReadBack;
    cmd->format = format;
    cmd->width = dims->x;
    cmd->height = dims->y;
    cmd->dest = bits;
    return IGrDeviceFlush(ptr);
}

void GrDeviceSetCursor(HGrDevice device, HGrTexture texture, const GrPoint2u* hotSpot) {
    CIGrDevice* ptr = IGrDeviceResolve(device);
    CIGrTexture* texturePtr = TextureForDevice(ptr, texture);
    if (texturePtr)
        IGrTexturePrepare(texturePtr);
    Hold(&ptr->m_cursor, texturePtr);
    DdiCmdSetCursor* cmd = AllocTextureCmd<DdiCmdSetCursor>(ptr, DDI_CMD_SET_CURSOR);
    cmd->textureId = texturePtr ? IGrTextureGetId(texturePtr) : DDI_INVALID_ID;
    cmd->hotX = hotSpot ? hotSpot->x : 0;
    cmd->hotY = hotSpot ? hotSpot->y : 0;
}

void GrDeviceMarkTexturesUsed(HGrDevice device, uint32_t count, const HGrTexture* textures) {
    if (!count)
        return;
    CIGrDevice* ptr = IGrDeviceResolve(device);
    for (uint32_t i = 0; i < count; ++i) {
        CIGrTexture* texturePtr = IGrTextureGet(textures[i]);
        if (!texturePtr) {
            ASSERT(texturePtr);
            return;
        }
        uint32_t id = IGrTextureGetId(texturePtr);
        IGrDeviceMarkIdsUsed(ptr->GetId(), 1, &id, 0xFFFFFFFF, 0);
    }
    IGrDeviceFlush(ptr);
}

bool GrDeviceValidateMaterial(HGrDevice device, HGrMaterial material) {
    CIGrDevice* devicePtr = IGrDeviceGet(device);
    ASSERT(devicePtr);
    CIGrMaterial* materialPtr = IGrMaterialGet(material);
    ASSERT(materialPtr);
    ASSERT_MSG(!devicePtr->InSubFrame(), "!devicePtr->InSubFrame()");
    if (!IGrMaterialIsValid(materialPtr))
        return false;
    GrMaterialInfo info;
    IGrMaterialGetInfo(materialPtr, &info);
    AllocTextureCmd<DdiCmdValidateMaterial>(devicePtr, DDI_CMD_VALIDATE_MATERIAL)->shaderId = info.shaderId;
    return IGrDeviceFlush(devicePtr);
}
