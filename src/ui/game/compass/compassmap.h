// The ground under the compass: a disc showing a DXT1 picture of the map around the followed
// position, one texel per 96 world units, out to the compass rim. The picture is a toroidal cache
// of 128 x 128 texels in which map texel (x, y) lives at (x mod 128, y mod 128); as the followed
// position moves, only the strips coming into view are written, from the map's own minimap image
// or from the world map's chunk images, and a tiled fallback pattern beyond the map. The compass
// frame creates it at its first content rebuild and updates it every frame; it serves the map that
// is current at its first update.
#pragma once

#include <cstdint>

#include "base/rtl/math.h"
#include "ui/game/compass/compasscontent.h"

struct CompassMap;

// The side of the cached picture in texels: the compass's diameter (93.75 texels) and a 32-texel
// strip, rounded up to a power of two.
const uint32_t COMPASS_MAP_TEXELS = 128;
// World units per texel.
const float COMPASS_MAP_TEXEL_UNITS = 96.0f;

// The ground disc over compass square `square`, black until its first update.
CompassMap* CompassMapCreate(const MathRect& square);
void CompassMapDestroy(CompassMap* map);
// Places the disc over `square`.
void CompassMapSetRect(CompassMap* map, const MathRect& square);
// Adds the disc to the compass frame's content (during its content rebuild).
void CompassMapAddContent(const CompassMap* map, const CompassContent& content);
// Shows the ground around world point `centre` with unit `direction` up; writes the strips that
// came into view and gives the disc a new texture when the cached window moved. A centre that is
// no usable world point keeps the last picture.
void CompassMapUpdate(CompassMap* map, Vec2 centre, Vec2 direction);

// For the compass's tests: the 8-byte DXT1 block cached for map texel (`x`, `y`) (multiples of 4),
// and how often the cached window has moved.
void CompassMapTestGetBlock(const CompassMap* map, int32_t x, int32_t y, uint8_t block[8]);
uint32_t CompassMapTestGetMoves(const CompassMap* map);
