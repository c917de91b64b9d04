// Post-processing's drawing: the scene rendered into a texture, then full-screen passes over it
// (bright pass, quarter-size blur, the bloom or colour composite, a plain copy) with the values of
// postproc.h. The interface starts and stops it and draws every frame through PostProcRender.
// Graphics thread only, on the default device.
#pragma once

#include <cstdint>

#include "base/rtl/array.h"
#include "engine/gr/grmodel.h"
#include "engine/gr/grtexture.h"

// Render targets: 0 the back buffer, 1 and 2 quarter size, 3 full size (the scene image), 4 never made.
const uint32_t POSTPROC_TARGETS = 5;
const uint32_t POSTPROC_TARGET_SCENE = 3;
const uint32_t POSTPROC_PASS_SLOTS = 13;

// Whether the default device can do post-processing: render-target textures, textures of any
// side and 32 MiB of video memory.
bool PostProcIsSupported();
// Starts post-processing when the default device can do it, else leaves it to draw the scene
// directly.
void PostProcInit();
// Frees every target, mesh and model, and resets the values as PostProcResetBase does.
void PostProcShutdown();
bool PostProcIsInitialised();

// Draws a frame: `scene` (the brightness quad may be appended to it), then the passes, then
// `overlay` over the result. The back buffer is cleared to `color` when `clearColor`.
void PostProcRender(TArray<HGrModel>* scene, const TArray<HGrModel>& overlay, bool clearColor, uint32_t color);

// Whether the render targets exist at the back buffer's size and can be drawn into, after
// (re)creating them when the size changed or the device was reset.
bool PostProcRenderTargetsReady();
// The texture of target `index`; null for the back buffer and for targets never made.
HGrTexture PostProcGetRenderTarget(uint32_t index);

// The model of pass slot `slot` drawing material data `blob` with `textures` over the quad, or
// over the wave grid with `grid`; rebuilt only when the data, mesh or textures change.
HGrModel PostProcGetPassModel(uint32_t slot, uint32_t blobSize, const void* blob, uint32_t textureCount,
                              const HGrTexture* textures, bool grid);
