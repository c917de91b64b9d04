// Implements avshadowextent.h.
#include "client/agentview/avshadowextent.h"

#include <algorithm>

namespace {

// Remembers the extents between frames, so that Take reports a change only after growth, or after
// 500 frames without any.
const float MAX_RADIUS = 150.0f;
const float MAX_HEIGHT = 200.0f;
const float GROWTH_MARGIN = 10.0f;
const uint32_t SHRINK_FRAMES = 500;

// A measure that is no number counts as nothing.
float Clamped(float value, float most) {
    return value > 0 ? std::min(value, most) : 0.0f;
}

}  // namespace

bool ShadowExtents::Take(float measuredRadius, float measuredHeight, bool restart) {
    float r = Clamped(measuredRadius, MAX_RADIUS);
    float h = Clamped(measuredHeight, MAX_HEIGHT);
    if (restart)
        radius = height = 0;
    bool grew = false;
    if (r > radius) {
        // A measured 40 becomes 50, so later frames up to 50 are no growth.
        radius = r + GROWTH_MARGIN;
        grew = true;
    }
    if (h > height) {
        height = h + GROWTH_MARGIN;
        grew = true;
    }
    if (!grew) {
        largestRadius = std::max(largestRadius, r);
        largestHeight = std::max(largestHeight, h);
        if (++frames < SHRINK_FRAMES)
            return false;
        radius = largestRadius;
        height = largestHeight;
    }
    // Growth of either measure restarts the count for both, so neither shrinks until 500 frames
    // have passed without growth.
    largestRadius = largestHeight = 0;
    frames = 0;
    return true;
}
