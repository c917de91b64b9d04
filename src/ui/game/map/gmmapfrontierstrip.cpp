// The frontier strips of gmmapfrontierint.h: a textured band along each chain of intercepts.
#include <cmath>

#include "base/rtl/assertion.h"
#include "ui/game/map/gmmapfrontierint.h"

namespace {

// The band reaches this far from the line, against the field's gradient (into the other side).
const float STRIP_WIDTH = 32.0f;
// The texture coordinate is brought back by this much before it loses precision.
const float STRIP_U_WRAP = 1000.0f;
// Indices are 16-bit.
const uint32_t STRIP_VERTEX_LIMIT = 65536;

struct StripPoint {
    Vec2 near, far, mid;
    uint32_t alpha;
};

uint32_t StripAlpha(const GmMapFrontierField* field, float opposing) {
    if (opposing <= field->alphaLow)
        return 0;
    if (opposing >= field->alphaHigh)
        return 255;
    return uint32_t(std::floor(255.0f * (opposing - field->alphaLow) / (field->alphaHigh - field->alphaLow)));
}

StripPoint StripPointOf(const GmMapFrontierField* field, const GmMapIntercept* node) {
    Vec2 n = node->gradient;
    MathNormalize2(&n);
    n = {-STRIP_WIDTH * n.x, -STRIP_WIDTH * n.y};
    const Vec2 p = node->position;
    return {p, {p.x + n.x, p.y + n.y}, {p.x + n.x / 2, p.y + n.y / 2}, StripAlpha(field, node->opposing)};
}

float Distance(Vec2 a, Vec2 b) {
    return std::hypot(b.x - a.x, b.y - a.y);
}

void Emit(TArray<GmMapFrontierVertex>* vertices, Vec2 p, uint32_t alpha, float u, float v) {
    vertices->Add({p.x, p.y, 0.0f, alpha << 24 | 0xFFFFFFu, u, v});
}

// The strip along one chain from `head`; false when the vertices ran out.
bool ChainStrip(const GmMapFrontierField* field, float widthFactor, const GmMapIntercept* head,
                TArray<GmMapFrontierVertex>* vertices, TArray<uint16_t>* indices) {
    float u = 0;
    bool restart = true;
    StripPoint a = StripPointOf(field, head);
    for (const GmMapIntercept* node = head->next; node; node = node->next) {
        if (u > STRIP_U_WRAP) {
            u -= STRIP_U_WRAP;
            restart = true;
        } else if (u < -STRIP_U_WRAP) {
            u += STRIP_U_WRAP;
            restart = true;
        }
        const StripPoint b = StripPointOf(field, node);
        const float width =
            Distance({(a.near.x + b.near.x) / 2, (a.near.y + b.near.y) / 2}, {(a.far.x + b.far.x) / 2, (a.far.y + b.far.y) / 2});
        // Without a gradient at either end the band has no width to measure the texture by.
        const float u2 = width > 0 ? u + Distance(a.mid, b.mid) / width * widthFactor : u;
        if (a.alpha || b.alpha) {
            if (vertices->Count() + 4 > STRIP_VERTEX_LIMIT)
                return false;
            if (restart) {
                Emit(vertices, a.far, a.alpha, u, 1);
                Emit(vertices, a.near, a.alpha, u, 0);
                restart = false;
            }
            Emit(vertices, b.far, b.alpha, u2, 1);
            Emit(vertices, b.near, b.alpha, u2, 0);
            const uint32_t count = vertices->Count();
            ASSERT_MSG(count >= 4, "vertices.Count() >= 4");
            const uint16_t triangles[6] = {uint16_t(count - 4), uint16_t(count - 3), uint16_t(count - 2),
                                           uint16_t(count - 2), uint16_t(count - 3), uint16_t(count - 1)};
            indices->AddRange(triangles, 6);
        } else {
            restart = true;
        }
        a = b;
        u = u2;
        // A closed loop ends where it started.
        if (node == head)
            break;
    }
    return true;
}

}  // namespace

void GmMapFrontierStrips(const GmMapFrontierField* field, float widthFactor, const GmMapFrontierChains& chains,
                         TArray<GmMapFrontierVertex>* vertices, TArray<uint16_t>* indices) {
    for (const GmMapIntercept* head : chains.hooks) {
        ASSERT_MSG(head, "*chainHeadPtr");
        if (!ChainStrip(field, widthFactor, head, vertices, indices))
            return;
    }
}
