// Block kernels that build the terrain's chunk textures directly in compressed form: light
// values into DXT5 blocks, up to three DXT3 tile layers into one DXT1 block, and DXT1 blocks
// reduced 2 x 2 for the next mip level. Colours stay in 5:6:5 precision throughout.
#pragma once

#include <cstddef>
#include <cstdint>

const size_t DXT1_BLOCK_BYTES = 8;
const size_t DXT35_BLOCK_BYTES = 16;

// One DXT5 block from the 4 x 4 light values at `source` (rows `stride` bytes apart): alpha is
// 255 - value, the colour part `colorPair` (c0 in the low half) with every index 0. The 2 x 2
// averages go to `half` (two bytes) and `half + stride` (two bytes).
void LightBlockEncode(const uint8_t* source, size_t stride, uint32_t colorPair, uint8_t block[16], uint8_t* half);

// One DXT1 block from three DXT3 layers, `layers[0]` at the bottom.
void LayerBlocksCombine(const uint8_t* const layers[3], uint8_t out[8]);

// The layers from `first` to `end` (exclusive) blended over the first one's colours.
void LayerBlocksComposite(const uint8_t* const* first, const uint8_t* const* end, uint8_t out[8]);

// One DXT1 block from the 2 x 2 DXT1 blocks at src[0], src[1], src[stride], src[stride + 1].
void DxtBlockReduce(const uint8_t* const src, size_t strideBlocks, uint8_t out[8]);

// A working colour: blue 0..31, green 0..63, red 0..31.
struct DxtColor {
    int32_t b, g, r;
};

// Encodes sixteen working colours (texel r * 4 + c) into a DXT1 block.
void DxtEncodeTexels(const DxtColor texels[16], uint8_t out[8]);
