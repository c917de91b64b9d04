// Draw batch execution of the Direct3D 9 back end: a DDI_CMD_DRAW_BATCH of shader and material
// sub-commands and one draw item per model part becomes an ordered draw list (grouped by vertex
// format within each sort group), and then, item by item and pass by pass, the state, constants
// and streams of each draw and one triangle-list draw call. Everything goes through the context's
// caches, so unchanged state is never sent again. Graphics thread only.
#pragma once

#include "engine/gr/dx9/dx9int.h"

// Draws a batch: 0, 2 when the device is lost before it, 3 after a driver error, 4 without device.
int32_t Dx9DrawBatch(DxDeviceContext* context, const DdiCmdDrawBatch* cmd);
// Puts the draw state record back to its first image (device set up or reset).
void Dx9DrawStateReset(DxDeviceContext* context);
// Forgets the vertex declaration last set for drawing (someone else set one).
void Dx9DrawStateForgetDecl(DxDeviceContext* context);

// Sends one vertex register (pixel register) when it differs from the cache.
void Dx9SetVertexConstant(DxDeviceContext* context, uint32_t reg, const float* value);
void Dx9SetPixelConstant(DxDeviceContext* context, uint32_t reg, const float* value);
// Sends the registers of a constant slot (first register | count << 16) from `data`, four floats
// each: runs inside the cache only when some register differs; beyond it always.
void Dx9SetVertexConstants(DxDeviceContext* context, uint32_t slot, const float* data);

// Row-major 4x4 helpers for row vectors.
void MatrixMultiply4(float* out, const float* a, const float* b);
void MatrixTranspose4(float* m);
