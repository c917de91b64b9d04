// The score chart's arithmetic of scorehistorygeom.h.
#include "ui/game/score/scorehistorygeom.h"

#include <algorithm>
#include <cmath>

#include "base/rtl/str.h"

namespace {

// 16-bit indices reach this many vertices; 3 x values - 2 below 65536.
const int64_t RIBBON_VERTEX_MAX = 3 * 21845 - 2;
const uint32_t RIBBON_VERTEX_MIN = 4;
const uint32_t SECONDS_PER_HOUR = 3600;
const uint32_t SECONDS_PER_MINUTE = 60;

uint32_t WholeWidth(float plotWidth) {
    return plotWidth > 0 ? uint32_t(std::floor(plotWidth)) : 0;
}

Vec2 Add(Vec2 a, Vec2 b) { return Vec2{a.x + b.x, a.y + b.y}; }
Vec2 Sub(Vec2 a, Vec2 b) { return Vec2{a.x - b.x, a.y - b.y}; }

// The offset to the left of the segment from `a` to `b`: upwards for a segment running right.
Vec2 LeftOffset(Vec2 a, Vec2 b) {
    const Vec2 d = Sub(b, a);
    const float length = std::sqrt(d.x * d.x + d.y * d.y);
    const float scale = SCORE_HISTORY_RIBBON_HALF_WIDTH / length;
    return Vec2{-d.y * scale, d.x * scale};
}

// Where the edge along `before` (offset by `offBefore`) meets the edge along `after` (offset by
// `offAfter`), kept on the incoming edge so a sharp bend cannot throw the point far away.
Vec2 EdgeMeet(Vec2 prev, Vec2 at, Vec2 next, Vec2 offBefore, Vec2 offAfter) {
    const Vec2 p = Add(prev, offBefore);
    const Vec2 d = Sub(at, prev);
    float t = 1;
    float u = 0;
    if (MathIntersectLines2(p, d, Add(at, offAfter), Sub(next, at), &t, &u))
        t = std::clamp(t, 0.0f, 1.0f);
    else
        t = 1;
    return Vec2{p.x + t * d.x, p.y + t * d.y};
}

class RibbonBuilder {
public:
    RibbonBuilder(TArray<Vec2>* vertices, TArray<uint16_t>* indices) : m_vertices(vertices), m_indices(indices) {}

    void Start(Vec2 up, Vec2 low) {
        m_upOut = Put(up);
        m_lowOut = Put(low);
    }
    // Closes the segment arriving at `up` and `low`; returns their indices.
    void Arrive(Vec2 up, Vec2 low, uint16_t* upIn, uint16_t* lowIn) {
        *upIn = Put(up);
        *lowIn = Put(low);
        Triangle(m_upOut, m_lowOut, *upIn);
        Triangle(*upIn, m_lowOut, *lowIn);
    }
    // The joint's third vertex fills the gap between the arriving and leaving edges.
    uint16_t Bevel(uint16_t upIn, uint16_t lowIn, Vec2 third) {
        const uint16_t index = Put(third);
        Triangle(upIn, lowIn, index);
        return index;
    }
    void Leave(uint16_t up, uint16_t low) {
        m_upOut = up;
        m_lowOut = low;
    }

private:
    uint16_t Put(Vec2 vertex) { return uint16_t(m_vertices->Add(vertex)); }
    void Triangle(uint16_t a, uint16_t b, uint16_t c) {
        const uint16_t triangle[3] = {a, b, c};
        m_indices->AddRange(triangle, 3);
    }

    TArray<Vec2>* m_vertices;
    TArray<uint16_t>* m_indices;
    uint16_t m_upOut = 0;
    uint16_t m_lowOut = 0;
};

}  // namespace

uint32_t ScoreHistoryRange(uint32_t values, float plotWidth) {
    const int64_t range = 2 * int64_t(values) - WholeWidth(plotWidth);
    return range > 0 ? uint32_t(range) : 0;
}

float ScoreHistoryValueHeight(uint32_t value, float plotHeight) {
    const uint32_t shown = std::min(value, SCORE_HISTORY_VALUE_MAX);
    return (plotHeight - SCORE_HISTORY_LABEL_BAND) * float(shown) / float(SCORE_HISTORY_VALUE_MAX) +
           SCORE_HISTORY_LABEL_BAND;
}

uint32_t ScoreHistoryRibbonVertexCount(uint32_t values, uint32_t scroll, float plotWidth) {
    // Signed: after a reload, or on a shorter series, the scroll may lie past the series' end.
    const int64_t shown = int64_t(values) - int64_t(scroll / 2);
    if (shown <= 0)
        return 0;
    const int64_t fit = 3 * int64_t(WholeWidth(plotWidth)) - 2;
    const int64_t vertices = std::min({3 * shown - 2, fit, RIBBON_VERTEX_MAX});
    return vertices >= RIBBON_VERTEX_MIN ? uint32_t(vertices) : 0;
}

void ScoreHistoryBuildRibbon(const uint32_t* values, uint32_t count, uint32_t scroll, Vec2 plot,
                             TArray<Vec2>* vertices, TArray<uint16_t>* indices) {
    vertices->SetCount(0);
    indices->SetCount(0);
    const uint32_t vertexCount = ScoreHistoryRibbonVertexCount(count, scroll, plot.x);
    if (!vertexCount)
        return;
    const uint32_t shown = (vertexCount + 2) / 3;
    const uint32_t first = scroll / 2;
    auto point = [&](uint32_t j) {
        return Vec2{float(scroll) + float(j) * SCORE_HISTORY_VALUE_STEP,
                    ScoreHistoryValueHeight(values[first + j], plot.y)};
    };
    RibbonBuilder ribbon(vertices, indices);
    Vec2 prev = point(0);
    Vec2 at = point(1);
    Vec2 offBefore = LeftOffset(prev, at);
    ribbon.Start(Add(prev, offBefore), Sub(prev, offBefore));
    uint16_t upIn = 0;
    uint16_t lowIn = 0;
    for (uint32_t j = 1; j + 1 < shown; ++j) {
        const Vec2 next = point(j + 1);
        const Vec2 offAfter = LeftOffset(at, next);
        const Vec2 up = EdgeMeet(prev, at, next, offBefore, offAfter);
        const Vec2 low = EdgeMeet(prev, at, next, Vec2{-offBefore.x, -offBefore.y}, Vec2{-offAfter.x, -offAfter.y});
        const float bend = (next.y - at.y) - (at.y - prev.y);
        if (std::fabs(bend) < SCORE_HISTORY_VALUE_STEP) {
            // A plain join: both edges meet; the bevel closes on itself.
            ribbon.Arrive(up, low, &upIn, &lowIn);
            ribbon.Bevel(upIn, lowIn, up);
            ribbon.Leave(upIn, lowIn);
        } else if (bend > 0) {
            // Bending upwards: the upper edges meet inside, the lower ones are bevelled.
            ribbon.Arrive(up, Sub(at, offBefore), &upIn, &lowIn);
            ribbon.Leave(upIn, ribbon.Bevel(upIn, lowIn, Sub(at, offAfter)));
        } else {
            ribbon.Arrive(Add(at, offBefore), low, &upIn, &lowIn);
            ribbon.Leave(ribbon.Bevel(upIn, lowIn, Add(at, offAfter)), lowIn);
        }
        prev = at;
        at = next;
        offBefore = offAfter;
    }
    ribbon.Arrive(Add(at, offBefore), Sub(at, offBefore), &upIn, &lowIn);
}

uint32_t ScoreHistoryLabelSeconds(uint32_t x) {
    return uint32_t(uint64_t(x) * 30 / 32);
}

void ScoreHistoryFormatTime(uint32_t seconds, wchar_t* buf, size_t count) {
    const uint32_t minutes = seconds / SECONDS_PER_MINUTE % SECONDS_PER_MINUTE;
    if (seconds >= SECONDS_PER_HOUR)
        StrPrintf(buf, count, L"%u:%02u:%02u", seconds / SECONDS_PER_HOUR, minutes, seconds % SECONDS_PER_MINUTE);
    else
        StrPrintf(buf, count, L"%02u:%02u", minutes, seconds % SECONDS_PER_MINUTE);
}
