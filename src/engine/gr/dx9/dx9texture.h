// Textures of the Direct3D 9 back end. Interim: textures come with the back end's texture work;
// until then no texture exists, uploads are skipped and only the byte sizes of surfaces are known.
#pragma once

#include "engine/gr/dx9/dx9int.h"

// Releases texture `id`. Interim: there are none.
void DxReleaseTexture(DxDeviceContext* context, uint32_t id);
// Releases every texture (`full`) or those of the default pool. Interim: there are none.
void DxReleaseTextures(DxDeviceContext* context, bool full);
// Makes the textures again after a reset. Interim: there are none.
void DxRecreateTextures(DxDeviceContext* context);
// DDI_CMD_TEXTURE_UPDATE. Interim: nothing is uploaded.
void DxUpdateTexturesCmd(DxDeviceContext* context, const void* cmd);
// DDI_CMD_TEXTURE_REPLACE. Interim: nothing is replaced.
void DxReplaceTextureCmd(DxDeviceContext* context, const DdiCmdTextureReplace* cmd);
// The texture budget's end-of-frame step with the frame's video-memory total. Interim: no budget.
void DxTexturesEndFrame(DxDeviceContext* context, uint32_t total);
// Takes the texture detail setting. Interim: no texture reads it yet.
void DxSetTextureDetail(DxDeviceContext* context, uint32_t detail);
// The bytes a surface of `desc` takes in video memory.
uint32_t DxSurfaceBytes(const D3DSURFACE_DESC& desc);
