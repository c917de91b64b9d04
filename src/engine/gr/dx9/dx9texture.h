// Textures of the Direct3D 9 back end: one record per texture id of the graphics core, made when the
// id is first used (bound, named by a texture update, or asked for as a surface) in the first pixel
// format of the core's candidates the device supports, filled level by level through the core's
// blt callbacks; kept in least-recently-used order with a video-memory estimate, their top levels
// dropped or restored against the frame's budget; default-pool textures (render targets) released
// when the device is lost and made again after a reset.
#pragma once

#include "engine/gr/dx9/dx9int.h"

// The most samplers a draw binds.
const uint32_t SHADER_MAX_STAGES = 7;

// --- Commands ---

// DDI_CMD_TEXTURE_UPDATE: {u32 word count n, n words}; bit b of word w names texture 32w + b.
// Makes every named texture that is missing and counts it as used this frame.
void Dx9TextureUpdate(DxDeviceContext* context, const void* cmd);
// DDI_CMD_TEXTURE_REPLACE: copies the rectangle of every level of the core's image again.
void Dx9TextureReplace(DxDeviceContext* context, const DdiCmdTextureReplace* cmd);
// DDI_CMD_RELEASE of a texture id: destroys its record, if any.
void Dx9TextureRelease(DxDeviceContext* context, uint32_t textureId);

// --- For the other parts of the back end ---

// Binds `count` (at most SHADER_MAX_STAGES) texture ids to the samplers from 0, making missing
// textures; `detail` is the draw's texture detail value.
void Dx9BindTextures(DxDeviceContext* context, uint32_t count, const uint32_t* ids, float detail);
void Dx9UnbindTextures(DxDeviceContext* context);
// Level 0's surface of texture `textureId` with its format and size: DDI_RESULT_OK, or
// DDI_RESULT_UNSUPPORTED (read back of a texture that is no render target), _OUT_OF_VIDEO_MEMORY
// (no Direct3D texture or no system-memory twin), _DEVICE_LOST, _DRIVER_ERROR.
int32_t Dx9TextureGetSurface(DxDeviceContext* context, uint32_t textureId, bool readBack, uint32_t* format,
                             uint32_t* width, uint32_t* height, IDirect3DSurface9** surface);
// The size of texture `textureId`; false when it has no record.
bool Dx9TextureGetSize(DxDeviceContext* context, uint32_t textureId, uint32_t* width, uint32_t* height);
// The global number of top levels skipped (the texture detail setting).
void Dx9TextureSetSkip(DxDeviceContext* context, uint32_t skip);
// The end-of-frame budget step; `other` is the bytes of the frame's other video-memory users.
void Dx9TextureBudget(DxDeviceContext* context, uint32_t other);
// Reads which formats the device takes as textures and as render targets.
void Dx9TextureDetectFormats(DxDeviceContext* context);
// Releases the Direct3D objects of default-pool textures (a reset), or destroys every record
// (`all`: the device goes).
void Dx9TexturesRelease(DxDeviceContext* context, bool all);
// Makes again, after a reset, every texture without its Direct3D object.
void Dx9TexturesRecreate(DxDeviceContext* context);

// --- Sizes ---

// Bits per pixel of a Direct3D surface format (0 for formats a texture estimate does not know).
uint32_t Dx9FormatBitsPerPixel(D3DFORMAT format);
uint32_t Dx9SurfaceCalcBytes(const D3DSURFACE_DESC& desc);
// The video memory of a texture of `width` x `height`, `bitsPerPixel` and `levels` levels with
// `skip` top levels skipped.
uint32_t Dx9TextureCalcBytes(uint32_t width, uint32_t height, uint32_t bitsPerPixel, uint32_t levels, uint32_t skip);
// The Direct3D format of a pixel format (D3DFMT_UNKNOWN for those without one).
D3DFORMAT Dx9TextureFormat(uint32_t format);

// For tests: the record of a texture id, its chosen format, skip and detail value.
struct DxTextureInfo {
    bool exists;
    IDirect3DBaseTexture9* texture;
    uint32_t format;
    uint32_t skip;
    uint32_t levels;
    uint32_t bytes;
    float detail;
    uint32_t lastUseFrame;
};
DxTextureInfo Dx9TextureTestGetInfo(DxDeviceContext* context, uint32_t textureId);
