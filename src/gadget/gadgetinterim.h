// Composite operations that the gadget client and the gadget views call before the composites
// have them. Each is interim: it does the least the caller needs and logs its call at debug level.
#pragma once

#include <cstdint>

#include "engine/agent/agent.h"
#include "engine/gr/grtexture.h"

// Paints the seven words of guild emblem `emblem` into `texture` in team colour `color`. Interim:
// the texture is left as it is.
void CompositePaintEmblem(HGrTexture texture, uint32_t reserved, const uint32_t* emblem, uint32_t color);
