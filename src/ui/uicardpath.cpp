// The carousel geometry of uicardpath.h.
#include "ui/uicardpath.h"

#include <cmath>

#include "base/rtl/assertion.h"

namespace {

const float CARD_WIDE_FOV = 1.308997f;           // 75 degrees: the plane z = 0 shows 2 units
const float CARD_HALF_TAN = 0.3836635f;          // tan(37.5 degrees) / 2
const float CARD_MIN_VISIBLE_HEIGHT = 1.2f;      // in card heights
const float CARD_FADE_SPREAD = 0.5f;             // seconds over which the cards start
// The mouse scrolls the row beyond this part of the frame's half width.
const float CARD_EDGE_ZONE = 0.75f;
const float CARD_EDGE_GAIN = 4;
const float CARD_EDGE_SPEED = 8;  // in places per second at full gain
const float CARD_MIN_TANGENT_SQUARED = 1e-8f;
// A selected card beyond these path parameters is brought further in.
const float CARD_SHOW_LOW = 0.1f;
const float CARD_SHOW_HIGH = 0.9f;

Vec3 Combine(float a, const Vec3& p0, float b, const Vec3& p1, float c, const Vec3& p2, float d, const Vec3& p3) {
    return Vec3{a * p0.x + b * p1.x + c * p2.x + d * p3.x, a * p0.y + b * p1.y + c * p2.y + d * p3.y,
                a * p0.z + b * p1.z + c * p2.z + d * p3.z};
}

// The path parameter of the place `index` (which may lie beyond the row) among `count` cards.
float ParamAt(float index, uint32_t count, uint32_t visibleCards, float scroll) {
    float places = float(visibleCards - 1);
    return 0.5f - 0.5f * float(count ? count - 1 : 0) / places + index / places + scroll;
}

Vec3 Cross(const Vec3& a, const Vec3& b) {
    return Vec3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

}  // namespace

float UiCardPathFov(float width, float height, float cardHeight, float* visibleWidth) {
    float aspect = width > 0 && height > 0 ? width / height : 1;
    if (2 / aspect > CARD_MIN_VISIBLE_HEIGHT * cardHeight) {
        *visibleWidth = 2;
        return CARD_WIDE_FOV;
    }
    *visibleWidth = aspect * CARD_MIN_VISIBLE_HEIGHT * cardHeight;
    return 2 * std::atan(*visibleWidth * CARD_HALF_TAN);
}

void UiCardPathPoints(float cardWidth, float visibleWidth, float edgeDepth, float curveDepth, uint32_t visibleCards,
                      TArray<Vec3>* points) {
    ASSERT_MSG(visibleCards >= 2, "m_params.visibleCards >= 2");
    float e = 0.5f * cardWidth + 0.5f * visibleWidth;
    float f = e * (curveDepth - edgeDepth);
    uint32_t count = visibleCards - 1;
    points->SetCount(0);
    for (uint32_t k = 0; k < count; ++k) {
        // Two places make one point: it stands in the middle of the view.
        float g = count > 1 ? float(k) / float(count - 1) * UI_CARD_PI : UI_CARD_PI / 2;
        points->Add(Vec3{-e * std::cos(g), 0, edgeDepth + f * std::sin(g)});
    }
}

void UiCardPathEval(const Vec3* points, uint32_t count, float t, Vec3* position, Vec3* tangent) {
    ASSERT_MSG(t >= 0.0f && t <= 1.0f, "t >= 0.0f && t <= 1.0f");
    ASSERT(count);
    float b = t * float(count - 1);
    uint32_t i0 = uint32_t(std::floor(b));
    if (i0 >= count - 1)
        i0 = count > 1 ? count - 2 : 0;
    // The segment always runs to the next knot, so that a card standing exactly on a knot gets
    // the knot's own tangent and not half of the one before it.
    uint32_t i1 = count > 1 ? i0 + 1 : 0;
    float s = b - float(i0);
    const Vec3& p0 = points[i0 ? i0 - 1 : 0];
    const Vec3& p1 = points[i0];
    const Vec3& p2 = points[i1];
    const Vec3& p3 = points[i1 + 1 < count ? i1 + 1 : i1];
    Vec3 a = Combine(-0.5f, p0, 1.5f, p1, -1.5f, p2, 0.5f, p3);
    Vec3 bb = Combine(1.0f, p0, -2.5f, p1, 2.0f, p2, -0.5f, p3);
    Vec3 c = Combine(-0.5f, p0, 0, p1, 0.5f, p2, 0, p3);
    *position = Vec3{((a.x * s + bb.x) * s + c.x) * s + p1.x, ((a.y * s + bb.y) * s + c.y) * s + p1.y,
                     ((a.z * s + bb.z) * s + c.z) * s + p1.z};
    *tangent = Vec3{(3 * a.x * s + 2 * bb.x) * s + c.x, (3 * a.y * s + 2 * bb.y) * s + c.y,
                    (3 * a.z * s + 2 * bb.z) * s + c.z};
}

float UiCardPathParam(uint32_t index, uint32_t count, uint32_t visibleCards, float scroll) {
    return ParamAt(float(index), count, visibleCards, scroll);
}

float UiCardPathScrollLimit(uint32_t count, uint32_t visibleCards) {
    if (count + 2 <= visibleCards)
        return 0;
    float limit = (0.5f * float(count - 1) - (0.5f * float(visibleCards) - 2)) / float(visibleCards - 1);
    return limit < 0 ? 0 : limit;
}

bool UiCardPathScrollToShow(uint32_t selection, uint32_t count, uint32_t visibleCards, float scroll, float* target) {
    int32_t firstOnPath = -1;
    for (uint32_t i = 0; i < count && firstOnPath < 0; ++i) {
        float u = UiCardPathParam(i, count, visibleCards, scroll);
        if (u >= 0 && u <= 1)
            firstOnPath = int32_t(i);
    }
    float selected = UiCardPathParam(selection, count, visibleCards, scroll);
    int32_t anchor;
    if (selected > CARD_SHOW_HIGH)
        anchor = int32_t(visibleCards) + firstOnPath - 3;
    else if (selected < CARD_SHOW_LOW)
        anchor = firstOnPath + 1;
    else
        return false;
    // The anchor may lie beyond the row's ends; its parameter is still where that place stands.
    *target = scroll - (selected - ParamAt(float(anchor), count, visibleCards, scroll));
    return true;
}

float UiCardPathEdgeScroll(float mouseX, uint32_t visibleCards, float dt) {
    float speed = CARD_EDGE_SPEED / float(visibleCards) * dt;
    if (mouseX < -CARD_EDGE_ZONE) {
        float s = (-CARD_EDGE_ZONE - mouseX) * CARD_EDGE_GAIN;
        return s * s * speed;
    }
    if (mouseX > CARD_EDGE_ZONE) {
        float s = (mouseX - CARD_EDGE_ZONE) * CARD_EDGE_GAIN;
        return -s * s * speed;
    }
    return 0;
}

void UiCardPathAxes(const Vec3& tangent, Vec3* along, Vec3* up, Vec3* normal) {
    *along = tangent;
    if (tangent.x * tangent.x + tangent.y * tangent.y + tangent.z * tangent.z < CARD_MIN_TANGENT_SQUARED)
        *along = Vec3{1, 0, 0};
    else
        MathNormalizeFast3(along);
    MathNormalizeCopy3(normal, Cross(*along, Vec3{0, 1, 0}));
    *up = Cross(*normal, *along);
}

float UiCardPathFadeDelay(uint32_t index, uint32_t count) {
    return count > 1 ? CARD_FADE_SPREAD * float(index) / float(count - 1) : 0;
}
