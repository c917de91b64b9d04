// The map windows' art from the archive, by file id.
#pragma once

#include <cstdint>

#include "engine/gr/grtexture.h"

// The texture of archive file `fileId`, shared per name, made with texture `flags`.
HGrTexture GmMapArtTexture(uint32_t fileId, uint32_t flags);
