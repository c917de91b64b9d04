// Cube textures: six square faces of one pixel format with a mip chain, for environment
// reflections and skies. Made from memory, or from a cube-map file named by the content (shared per
// name and level choice, read in the background a little each frame); a missing or bad file shows
// a placeholder. Handles are texture objects ("HGrTextureCube", access key 'grtx'); the back end
// copies face levels through DdiTextureCubeBlt. Graphics thread only.
#pragma once

#include <cstdint>

#include "engine/gr/grtexture.h"

typedef HHandle HGrTextureCube;

// Flag of a cube texture whose image is not kept in memory: the back end gets the placeholder.
const uint32_t GR_TEXTURE_CUBE_NO_IMAGE = 0x10000;

// A cube texture of the six faces `bits` (a cube image of `format` and `dims`, both sides equal
// powers of two of at least 4) with `levels` levels given; with GR_TEXTURE_TRANSFER_OWNERSHIP a
// well-formed block is taken over, else copied. Missing levels are generated. Bad arguments, and
// GR_TEXTURE_ENABLE_MODIFICATION, are fatal.
HGrTextureCube GrTextureCubeCreate(ImgLevels* bits, uint32_t format, const Coord2u& dims, uint32_t levels,
                                   uint32_t flags);
// The cube texture of the DDS cube-map file `fileName`, which must name a file of the archive (it
// comes from the content): another name is refused with a warning and gets the placeholder, as does
// a file that is not a cube map of usable dims. Users of one name and level choice share one texture.
HGrTextureCube GrTextureCubeCreateFromFile(const wchar_t* fileName, uint32_t flags);
// Reads pending cube files, about 64 KB a frame, each at most once every 10 frames. Called by the
// device's end of frame.
void GrTextureCubeEndFrame();

// The warning text of cube dims that cannot be used ("%s" stands for the name), or null.
const wchar_t* GrTextureCubeCheckDims(const Coord2u& dims);
// The number of live cube texture data objects.
uint32_t GrTextureCubeTestCount();

// Callback slot 33: level `level` of face `face` of cube texture `id` converted into `dest` of
// `destFormat`, rows `destPitch` bytes apart.
void DdiTextureCubeBlt(uint32_t id, uint32_t face, void* dest, uint32_t destFormat, uint32_t destPitch,
                       uint32_t level);
