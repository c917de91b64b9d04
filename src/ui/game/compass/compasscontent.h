// What the compass parts add to the compass frame's content layers during its content rebuild:
// only the layers being rebuilt take models, so a part hands its models over through here.
#pragma once

#include <cstdint>

#include "base/rtl/math.h"
#include "engine/frame/frimglist.h"
#include "engine/gr/grmodel.h"

// The rebuild in progress: the compass frame and the layers it rebuilds (a bit per layer).
struct CompassContent {
    uint32_t frameId;
    uint32_t invalidLayers;
};

// Adds `count` models to `layer` when that layer is being rebuilt; nothing otherwise.
void CompassContentAdd(const CompassContent& content, uint32_t count, const HGrModel* models, uint32_t layer);
// Adds image `index` of `list` over `rect` to `layer` when that layer is being rebuilt.
void CompassContentAddImage(const CompassContent& content, const MathRect& rect, HFrameImageList list,
                            uint32_t index, uint32_t layer);
