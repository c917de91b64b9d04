// The geometry of the card-select carousel: the camera's field of view for a frame size, the path
// the cards follow (a half ellipse of control points joined by a Catmull-Rom spline), where each
// card stands on it, how far the row may scroll and when each card starts to swing in.
#pragma once

#include <cstdint>

#include "base/rtl/array.h"
#include "base/rtl/math.h"

const float UI_CARD_PI = 3.14159265f;

// The horizontal field of view for a frame of `width` x `height` that shows cards `cardHeight`
// high, and the width of the visible plane at depth 0 in `*visibleWidth`.
float UiCardPathFov(float width, float height, float cardHeight, float* visibleWidth);

// The control points for `visibleCards` places (at least 2): visibleCards - 1 points on a half
// ellipse from half a card beyond the left edge of the view to half a card beyond the right one.
void UiCardPathPoints(float cardWidth, float visibleWidth, float edgeDepth, float curveDepth, uint32_t visibleCards,
                      TArray<Vec3>* points);

// The position and tangent (per unit of the knot index) at parameter `t` (0..1) of the spline
// through `count` points; the ends repeat their end point as the outer neighbour.
void UiCardPathEval(const Vec3* points, uint32_t count, float t, Vec3* position, Vec3* tangent);

// The path parameter of card `index` of `count` cards; the card is on the path within 0..1.
float UiCardPathParam(uint32_t index, uint32_t count, uint32_t visibleCards, float scroll);
// How far the row may scroll either way; 0 when every card fits.
float UiCardPathScrollLimit(uint32_t count, uint32_t visibleCards);
// The scroll that brings card `selection` into view: a card near either end of the path slides to
// the place one card in from that end, taking the first card on the path as the reference. False,
// leaving `*target` alone, when the card stands well inside the path.
bool UiCardPathScrollToShow(uint32_t selection, uint32_t count, uint32_t visibleCards, float scroll, float* target);
// How far holding the mouse at `mouseX` (-1..1 across the frame) scrolls the row in `dt` seconds:
// nothing over the middle three quarters, then the faster the nearer the edge; positive (the row
// moving right) at the left edge.
float UiCardPathEdgeScroll(float mouseX, uint32_t visibleCards, float dt);
// The axes of a card standing where the path runs along `tangent`: along the path, up the card,
// and its normal. A tangent too short to have a direction counts as running along x.
void UiCardPathAxes(const Vec3& tangent, Vec3* along, Vec3* up, Vec3* normal);
// Seconds after the fade starts at which card `index` of `count` swings in; a lone card at once.
float UiCardPathFadeDelay(uint32_t index, uint32_t count);
