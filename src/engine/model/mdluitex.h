// The picture of a model that the interface shows (its UI texture) and the mask for it, taken from
// the model file: an archive model keeps them in streams of its own, a model file on disk carries
// the picture in its chunk 4003.
#pragma once

#include <cstdint>

#include "engine/gr/grtexture.h"

// The UI texture of the model `fileName` (with `textureFlags`) into `*texture` and, for an
// archive model, its mask (with `maskFlags`) into `*mask`; either out may be null when not
// wanted. Outputs stay null when nothing is found; a picture that does not decode gives the 4 x 4
// placeholder. The caller owns the textures.
void ModelUiTextureLoad(const wchar_t* fileName, HGrTexture* texture, uint32_t textureFlags, HGrTexture* mask,
                        uint32_t maskFlags);
