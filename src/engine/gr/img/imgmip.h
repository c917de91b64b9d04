// Mip level generation. Interim: the format filters come with the image library; until then each
// missing level takes the nearest pixel (or block) of the level above.
#pragma once

#include <cstdint>

#include "engine/gr/img/imgmem.h"

// Fills levels `levelsProvided` to `levelsRequested` - 1 of the image whose level table is
// `levels` (level 0 dims `dims`); `pitches` is null (packed rows).
void ImgMipGenerate(ImgLevels levels, uint32_t format, const Coord2u& dims, const uint32_t* pitches,
                    uint32_t levelsProvided, uint32_t levelsRequested);
