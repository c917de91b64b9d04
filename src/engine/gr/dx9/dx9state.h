// Device state blocks of the Direct3D 9 back end. Material passes describe their fixed-function
// state as compact blocks (a render-state block, and per texture stage a sampler-state block and
// a texture-stage-state block: a mask, then one value per set bit, lowest first). A block is
// applied against the one before it of its kind: states the previous block set and this one
// leaves out go back to their Direct3D defaults, and a state is sent only when its value changes.
// The material programs, the draw path and the overlays call these; graphics thread only.
#pragma once

#include "engine/gr/dx9/dx9int.h"

const uint32_t SHADER_RS_COUNT = 64;
const uint32_t SHADER_SAMPLER_STATE_COUNT = 32;
const uint32_t SHADER_TSS_COUNT = 32;
// What a state without a Direct3D default answers; no default equals it.
const uint32_t DX_STATE_NODEF = 0xFFFFFFFF;

// Whether a render state, a sampler state or a texture-stage state of `stage` has a default;
// the readers of material data refuse blocks that name any other.
bool Dx9StateHasDefaultRender(uint32_t state);
bool Dx9StateHasDefaultSampler(uint32_t state);
bool Dx9StateHasDefaultStage(uint32_t stage, uint32_t state);

// The Direct3D default of a state; a state without one is a fatal assertion.
uint32_t Dx9StateDefaultRender(uint32_t state);
uint32_t Dx9StateDefaultSampler(uint32_t state);
uint32_t Dx9StateDefaultStage(uint32_t stage, uint32_t state);

// The number of words a block of `maskWords` masks (1 or 2) at `block` needs; blocks are valid
// when their length equals it.
uint32_t Dx9StateBlockLength(const uint32_t* block, uint32_t maskWords);

// Sets render state `state` (below 64) to `value` through the cache: nothing reaches the device
// when it already holds the value.
void Dx9StateSetRender(DxDeviceContext* context, uint32_t state, uint32_t value);

// Apply a block of `count` words (its whole length). A block whose length does not match its
// masks, or that drops a state without a default, is a fatal assertion: material data is checked
// when it is read. Sampler and stage blocks take stages 0 to 6.
void Dx9StateApplyRender(DxDeviceContext* context, uint32_t count, const uint32_t* block);
void Dx9StateApplySampler(DxDeviceContext* context, uint32_t stage, uint32_t count, const uint32_t* block);
void Dx9StateApplyStage(DxDeviceContext* context, uint32_t stage, uint32_t count, const uint32_t* block);

// After the device is created or reset: every cache is emptied, every state that has a default is
// set to it on stages 0 to 7, and the cached shader constants are sent whole.
void Dx9StateReset(DxDeviceContext* context);

// The state the back end's own overlays draw with: no pixel shader, alpha blending, point
// filtering and texture times diffuse on stage 0.
void Dx9StateSetOverlay(DxDeviceContext* context);
