// Texture stage packing: how the layers of a material (each a blend operation and layer flags) fall
// into passes of fixed-function texture stages. Consecutive layers whose operations a pass can
// evaluate by stages share it; the stage budget, a non-commutative argument or an explicit pass
// break splits them. The back end asks pass by pass, and each call walks from layer 0 again, so no
// state lives between calls. Graphics thread only.
#pragma once

#include <cstdint>

#include "engine/gr/ddi.h"

const uint32_t GR_TEXOPS = 24;            // also "no operation"
const uint32_t GR_TEXOP_LOAD = 0;
const uint32_t GR_TEXOP_FIRST_EFFECT = 16;

// Texture (layer) flag bits.
const uint32_t GR_TEXFLAG_OP_ARG_MASK = 0x7;
const uint32_t GR_TEXFLAG_MODULATE_2X_ARG = 0x4;
const uint32_t GR_TEXFLAG_ARG_COLOR_MASK = 0x28;
const uint32_t GR_TEXFLAG_ARG_ALPHA_MASK = 0x50;
const uint32_t GR_TEXFLAG_ARG_CONSTANT = 0x18;
const uint32_t GR_TEXFLAG_ARG_DIFFUSE = 0x60;
const uint32_t GR_TEXFLAG_TRANSFORM = 1u << 11;
const uint32_t GR_TEXFLAG_BIT12 = 1u << 12;
const uint32_t GR_TEXFLAG_OPAQUE = 1u << 18;
const uint32_t GR_TEXFLAG_PASS_19 = 1u << 19;
const uint32_t GR_TEXFLAG_DXTL = 1u << 20;
const uint32_t GR_TEXFLAG_TEXTURE_IDENTITY = 1u << 21;
const uint32_t GR_TEXFLAG_NEW_PASS = 1u << 22;
const uint32_t GR_TEXFLAG_OP_23 = 1u << 23;
const uint32_t GR_TEXFLAG_NO_COORDINATES = 1u << 24;

// Whether `op` is one of the load operations 0, 1 and 2.
bool CheckLoadOp(uint32_t op);

// Writes the stages of pass `pass` of the `layerCount` layers (`ops` 0 to 15, `layerFlags`) into
// `stages`: colour op, alpha op, texture flags, layer and word 7 of each, the pass's terminator
// last. `stageCounts` holds the stage counts of the passes before it, and for `pass` the room on
// entry and the stages written on return; `*isLast` tells whether no layer is left after it.
// False, with the stages undefined, when the layers cannot make that pass within the room (a
// broken layer description, or a budget that does not hold the pass).
bool IGrStagePack(uint32_t layerCount, const uint32_t* ops, const uint32_t* layerFlags, uint32_t pass,
                  uint32_t* stageCounts, DdiStageDef* stages, uint32_t* isLast);
