// For tests that look at or click the close button of a dialog or a tooltip panel where it is drawn.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>

#include "base/rtl/math.h"
#include "engine/event/event.h"
#include "engine/frame/fr_test.h"
#include "engine/frame/frameint.h"

// The rectangle in root coordinates where dialog `dialog` drew its close button in the last
// content pass; an empty rectangle when it drew none.
inline MathRect UiCtlDlgTestCloseRect(uint32_t dialog) {
    const uint32_t CLOSE_LAYER = 2;
    TArray<HGrModel> models;
    IFrameContentAppendLayer(IFrameGet(dialog), CLOSE_LAYER, &models);
    if (models.Count() != 1)
        return {0, 0, 0, 0};
    // The quad's corners are in client coordinates.
    const MathRect& client = IFrameGet(dialog)->rect.client;
    const float* lowerLeft = FrameTestVertex(models[0], 0);
    const float* upperRight = FrameTestVertex(models[0], 3);
    return {client.x1 + lowerLeft[0], client.y1 + lowerLeft[1], client.x1 + upperRight[0], client.y1 + upperRight[1]};
}

// The close button's image that the last content pass drew on layer 2 of `frame`: 0 at rest, 1
// lit, 2 pressed (its three cells stand side by side in the art, a quarter of its width each);
// ~0 when it drew none.
inline uint32_t UiTestCloseImageDrawn(uint32_t frame) {
    TArray<HGrModel> models;
    IFrameContentAppendLayer(IFrameGet(frame), 2, &models);
    if (models.Count() != 1)
        return ~0u;
    return uint32_t(FrameTestVertex(models[0], 0)[3] * 4 + 0.5f);
}

// The mouse as the window reports it: moved to `point` of the root with `buttons` held, or the
// primary button pressed or released there.
inline void UiTestMouseEvent(uint32_t id, EventHandler handler, Vec2 point, uint32_t buttons) {
    const Vec2 root = FrameGetRootSize();
    const EventMouse event = {0, 0, point.x / root.x, point.y / root.y, buttons, 0};
    const EventHdr hdr = {EVENT_MODE_SOURCE, id, sizeof(event), nullptr, nullptr};
    handler(&hdr, &event);
}

// One step of the pointer over a frame with a close box, and the close image it must then draw.
struct UiTestCloseBoxStep {
    const char* step;
    uint32_t id;
    EventHandler handler;
    Vec2 point;
    uint32_t buttons;
    uint32_t image;
};

// Takes `frame`'s close box through `steps` as the window reports them, checking the image after
// each; it must draw none lit or pressed before the first.
template <size_t N>
void UiTestCheckCloseBoxSteps(uint32_t frame, const UiTestCloseBoxStep (&steps)[N]) {
    EXPECT_EQ(UiTestCloseImageDrawn(frame), 0u) << "before the pointer came";
    for (const UiTestCloseBoxStep& step : steps) {
        UiTestMouseEvent(step.id, step.handler, step.point, step.buttons);
        IFrameContentPass(0);
        EXPECT_EQ(UiTestCloseImageDrawn(frame), step.image) << step.step;
    }
}
