// What the damage monitor's panel and rows share.
#pragma once

#include <cstdint>

// The height of a row drawn in the font of `frameId`: half the font's height and the icon.
float IGmDmgRowHeight(uint32_t frameId);
