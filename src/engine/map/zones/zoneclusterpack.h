// The atlas of the cluster models' textures: every texture of the map's finest ground cover gets
// a place in one texture, so that all cluster models share texture state. Places follow a buddy
// tree of size classes (class k is the texture size of code k), within a budget of 2048 x 2048.
#pragma once

#include <cstdint>

const uint32_t ZONE_ATLAS_MAX = 2048;

// The size class of a texture of width x height: log2 of its area over 64, or 0 (the smallest)
// when it is not 8..512 a side, square or twice as wide as high.
uint32_t ZoneClusterTextureClass(uint32_t width, uint32_t height);

// The atlas size (`atlas`: width, height) and the place (x, y) of each of `count` textures of
// `sizes` (width, height). A texture that is not of a class counts as the smallest. Textures beyond
// the budget are logged; then every place is (0, 0) of a 2048 x 2048 atlas.
void ZoneClusterPackTextures(uint32_t count, const uint32_t (*sizes)[2], uint32_t atlas[2], uint32_t (*positions)[2]);
