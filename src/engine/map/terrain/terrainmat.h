// The lit chunk materials: which device path draws a chunk's tile colours with its light map, and
// the reflection of the map's cube texture on shiny ground. The device's capability bits choose
// between program, passes and layered materials and the library materials (compiled material
// data); a program kind the device refuses once is never tried again.
#pragma once

#include "engine/gr/grmaterial.h"
#include "engine/gr/grtexcube.h"
#include "engine/gr/grtexture.h"
#include "engine/map/terrain/terraintex.h"

#include <cstdint>

// The texture stage operation that blends a tile layer over the layers below by its alpha.
const uint32_t TERRAIN_TEXOP_BLEND_ALPHA = 7;

// Capability bits of the default device (0 without one) that choose the path.
const uint32_t TERRAIN_CAPS_PROGRAMS = 0x200;  // program materials, else library materials
const uint32_t TERRAIN_CAPS_PIXEL_SHADERS = 0x8000;
const uint32_t TERRAIN_CAPS_VERTEX_CONSTANTS = 0x400000;
const uint32_t TERRAIN_CAPS_VERTEX_SHADERS = 0x800000;

// Validation states of the program kinds (`programOk`).
const uint32_t TERRAIN_PROGRAM_ATLAS_KIND = 0;
const uint32_t TERRAIN_PASSES_ATLAS_KIND = 1;
const uint32_t TERRAIN_PROGRAM_BLENDED_KIND = 2;
const int32_t TERRAIN_PROGRAM_UNTRIED = 1;
const int32_t TERRAIN_PROGRAM_VALIDATED = 2;

// A high-detail chunk's material: the atlas three times, each layer on its own coordinate set,
// lit by `light` (coordinate set 3).
HGrMaterial TerrainMatAtlas(TerrainTexContext* textures, HGrTexture light);
// A blended chunk's material: its colour image lit by `light`, both on coordinate set 0.
HGrMaterial TerrainMatBlended(TerrainTexContext* textures, HGrTexture color, HGrTexture light);
// The same with the reflection of `cube` added, where the device can draw it; else as above.
HGrMaterial TerrainMatAtlasShiny(TerrainTexContext* textures, HGrTexture light, HGrTextureCube cube);
HGrMaterial TerrainMatBlendedShiny(TerrainTexContext* textures, HGrTexture color, HGrTexture light,
                                   HGrTextureCube cube);
