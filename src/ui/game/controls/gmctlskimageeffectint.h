// What the skill image's effect classes share: the art of a class image list.
#pragma once

#include <cstdint>

#include "engine/frame/frimglist.h"

// A class image list: its three list parameters, image and art sizes, art file and image count.
struct GmCtlSkImageArt {
    uint32_t format, texOp, layerFlags;
    Coord2u image, art;
    uint32_t artFile, images;
};

// The image list of `art`, made from its archive file.
HFrameImageList IGmCtlSkImageArtList(const GmCtlSkImageArt& art);
