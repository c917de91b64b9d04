// The extents of a rendered shadow: the radius and height its overlay covers. They grow at once,
// ten units past what a frame measured, but shrink only to the largest measured over 500 frames,
// so the overlay is not laid anew every frame.
#pragma once

#include <cstdint>

struct ShadowExtents {
    float radius = 0;
    float height = 0;
    float largestRadius = 0;
    float largestHeight = 0;
    uint32_t frames = 0;

    // Takes one frame's measured radius and height (clamped to 150 and 200); `restart` drops the
    // extents first. Whether they changed.
    bool Take(float radius, float height, bool restart);
};
