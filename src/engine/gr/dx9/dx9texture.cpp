// Textures of dx9texture.h (interim but for the surface sizes).
#include "engine/gr/dx9/dx9texture.h"

void DxReleaseTexture(DxDeviceContext*, uint32_t) {}

void DxReleaseTextures(DxDeviceContext*, bool) {}

void DxRecreateTextures(DxDeviceContext*) {}

void DxUpdateTexturesCmd(DxDeviceContext*, const void*) {}

void DxReplaceTextureCmd(DxDeviceContext*, const DdiCmdTextureReplace*) {}

void DxTexturesEndFrame(DxDeviceContext*, uint32_t) {}

void DxSetTextureDetail(DxDeviceContext*, uint32_t) {}

uint32_t DxSurfaceBytes(const D3DSURFACE_DESC& desc) {
    uint32_t bytesPerPixel;
    switch (desc.Format) {
        case D3DFMT_A8R8G8B8:
        case D3DFMT_X8R8G8B8:
        case D3DFMT_D24S8:
        case D3DFMT_D24X8:
        case D3DFMT_D32:
        case D3DFMT_R32F:
            bytesPerPixel = 4;
            break;
        case D3DFMT_R8G8B8:
            bytesPerPixel = 3;
            break;
        default:
            bytesPerPixel = 2;
            break;
    }
    return desc.Width * desc.Height * bytesPerPixel;
}
