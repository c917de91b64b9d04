// Margins placement of frame.h: children placed by hand inside the free space left in a parent.
#include "base/rtl/assertion.h"
#include "base/rtl/math.h"
#include "engine/frame/frameint.h"

namespace {

// One axis of a size: filled, given, at most or at least the given one, or measured.
float ChooseSize(bool fill, float fillSize, uint32_t mask, uint32_t given, uint32_t atMost, uint32_t atLeast,
                 float givenSize, float measured) {
    // The order of the checks is the precedence: filling beats a given size, a given size beats
    // the limits, and at most beats at least when both bits are set.
    if (fill)
        return fillSize;
    if (mask & given)
        return givenSize;
    if (mask & atMost)
        return MathMinF(givenSize, measured);
    if (mask & atLeast)
        return MathMaxF(givenSize, measured);
    return measured;
}

// Computes where the frame goes and, with the take flags, cuts its space off the margins.
void Place(uint32_t frameId, uint32_t flags, MathRect* margins, FrameMarginsParams* params) {
    // The margins are only read here; Take changes them afterwards, so both callers can use the
    // frame's position before its space is gone.
    ASSERT(frameId);
    ASSERT(margins);
    ASSERT_MSG(MathRectIsValid(*margins), "MathRectIsValid(*margins)");
    ASSERT_MSG(params->inputMask < FrameMarginsParams::INPUT_ILLEGAL_BIT_FIRST,
               "params->inputMask < FrameMarginsParams::INPUT_ILLEGAL_BIT_FIRST");
    uint32_t mask = params->inputMask;
    float marginsWidth = margins->x2 - margins->x1;
    float marginsHeight = margins->y2 - margins->y1;
    bool fillWidth = (flags & FRAME_PLACE_FILL_WIDTH) != 0;
    bool fillHeight = (flags & FRAME_PLACE_FILL_HEIGHT) != 0;
    bool widthFixed = fillWidth || (mask & FRAME_MARGINS_WIDTH);
    bool heightFixed = fillHeight || (mask & FRAME_MARGINS_HEIGHT);

    Vec2 measured = {0, 0};
    // Measuring sends the frame a message, so it is skipped when both axes are already decided. If
    // one is open, the other axis still limits it: a given width of 30 is offered as 30, not as
    // the full free width.
    if (!widthFixed || !heightFixed) {
        Vec2 limit = {(mask & FRAME_MARGINS_WIDTH) ? params->width : marginsWidth,
                      (mask & FRAME_MARGINS_HEIGHT) ? params->height : marginsHeight};
        FrameMeasure(&measured, frameId, limit);
    }
    float width = ChooseSize(fillWidth, marginsWidth, mask, FRAME_MARGINS_WIDTH, FRAME_MARGINS_WIDTH_MAX,
                             FRAME_MARGINS_WIDTH_MIN, params->width, measured.x);
    float height = ChooseSize(fillHeight, marginsHeight, mask, FRAME_MARGINS_HEIGHT, FRAME_MARGINS_HEIGHT_MAX,
                              FRAME_MARGINS_HEIGHT_MIN, params->height, measured.y);

    float x = 0;
    // The side flags are tested before the centre flag, so left with centre keeps x at the left
    // edge and centres only the vertical axis. The vertical choice below works the same way.
    if (flags & (FRAME_PLACE_FILL_WIDTH | FRAME_PLACE_LEFT))
        x = margins->x1;
    else if (flags & FRAME_PLACE_RIGHT)
        x = margins->x2 - width;
    else if (flags & FRAME_PLACE_CENTER)
        x = margins->x1 + 0.5f * (marginsWidth - width);
    else
        ASSERT_FAIL("No horizontal placement flags were specified.");
    float y = 0;
    if (flags & (FRAME_PLACE_FILL_HEIGHT | FRAME_PLACE_BOTTOM))
        y = margins->y1;
    else if (flags & FRAME_PLACE_TOP)
        y = margins->y2 - height;
    else if (flags & FRAME_PLACE_CENTER)
        y = margins->y1 + 0.5f * (marginsHeight - height);
    else
        ASSERT_FAIL("No vertical placement flags were specified.");

    // The results go back through the parameters, which is where Take and the callers pick them
    // up.
    params->x = x;
    params->y = y;
    params->resultWidth = width;
    params->resultHeight = height;
}

// After placing: the take flags cut the frame's width or height off the side it went to, or, for a
// frame that filled that axis, close the margins to their middle.
void Take(uint32_t flags, MathRect* margins, const FrameMarginsParams& params) {
    // A frame that does not fill the axis needs a side flag along with the take flag, because
    // FrameMarginsAdjust asserts that it gets an edge. The same bits serve as placement and edge
    // flags here.
    if (flags & FRAME_PLACE_TAKE_WIDTH) {
        if (flags & FRAME_PLACE_FILL_WIDTH)
            margins->x1 = margins->x2 = (margins->x1 + margins->x2) / 2;
        else
            FrameMarginsAdjust(params.resultWidth, flags & (FRAME_EDGE_LEFT | FRAME_EDGE_RIGHT), margins);
    }
    if (flags & FRAME_PLACE_TAKE_HEIGHT) {
        if (flags & FRAME_PLACE_FILL_HEIGHT)
            margins->y1 = margins->y2 = (margins->y1 + margins->y2) / 2;
        else
            FrameMarginsAdjust(params.resultHeight, flags & (FRAME_EDGE_BOTTOM | FRAME_EDGE_TOP), margins);
    }
}

}  // namespace

void FrameMarginsPlace(uint32_t frameId, uint32_t flags, MathRect* margins, FrameMarginsParams* params) {
    // Without parameters a zeroed local set is used: no mask bits, so sizes come from filling or
    // measurement and the results are dropped.
    FrameMarginsParams none = {};
    if (!params)
        params = &none;
    Place(frameId, flags, margins, params);
    // This is the step FrameMarginsAdd leaves out: that one only computes and accounts for the
    // space, without moving the frame.
    FrameSetRect(frameId, Vec2{params->x, params->y}, Vec2{params->resultWidth, params->resultHeight});
    Take(flags, margins, *params);
}

void FrameMarginsAdd(uint32_t frameId, uint32_t flags, MathRect* margins, Vec2* occupiedDims,
                     FrameMarginsParams* params) {
    ASSERT(margins);
    ASSERT(occupiedDims);
    FrameMarginsParams none = {};
    if (!params)
        params = &none;
    Place(frameId, flags, margins, params);
    Take(flags, margins, *params);
    // Sizes add up along a taken axis and otherwise the largest counts. Two frames of 30 x 10 and
    // 20 x 15 that take width occupy 50 x 15.
    if (flags & FRAME_PLACE_TAKE_WIDTH)
        occupiedDims->x += params->resultWidth;
    else
        occupiedDims->x = MathMaxF(occupiedDims->x, params->resultWidth);
    if (flags & FRAME_PLACE_TAKE_HEIGHT)
        occupiedDims->y += params->resultHeight;
    else
        occupiedDims->y = MathMaxF(occupiedDims->y, params->resultHeight);
}

void FrameMarginsReserve(float amount, uint32_t marginsFlags, MathRect* margins, Vec2* occupiedDims) {
    ASSERT(margins);
    ASSERT(occupiedDims);
    // The amount may be cut short by the opposite edge, so the space used is worked out from how
    // far the edges moved.
    MathRect before = *margins;
    FrameMarginsAdjust(amount, marginsFlags, margins);
    occupiedDims->x += (margins->x1 - before.x1) + (before.x2 - margins->x2);
    occupiedDims->y += (margins->y1 - before.y1) + (before.y2 - margins->y2);
}

void FrameMarginsAdjust(float amount, uint32_t marginsFlags, MathRect* margins) {
    ASSERT(margins);
    ASSERT(marginsFlags & EDGE_FLAGS);
    // Each edge stops at the opposite one, and later edges see the earlier changes: taking 40 from
    // both bottom and top of 0 to 50 gives y1 = 40, then y2 = max(10, 40) = 40.
    if (marginsFlags & FRAME_EDGE_BOTTOM)
        margins->y1 = MathMinF(margins->y1 + amount, margins->y2);
    if (marginsFlags & FRAME_EDGE_LEFT)
        margins->x1 = MathMinF(margins->x1 + amount, margins->x2);
    if (marginsFlags & FRAME_EDGE_RIGHT)
        margins->x2 = MathMaxF(margins->x2 - amount, margins->x1);
    if (marginsFlags & FRAME_EDGE_TOP)
        margins->y2 = MathMaxF(margins->y2 - amount, margins->y1);
}
