// Inside the path data: what its own files share.
#pragma once

#include "engine/map/path/path.h"

// A path data over an empty static half holding `keys`.
PathData* IPathAlloc(const uint32_t keys[4]);
