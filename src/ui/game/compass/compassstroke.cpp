// The compass canvas's strokes of compasscanvasint.h and compasscanvas.h: kept, received, aged and
// drawn as ribbons along a Catmull-Rom spline through their points.
#include <algorithm>
#include <cmath>

#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "base/rtl/time.h"
#include "engine/frame/frame.h"
#include "ui/game/compass/compasscanvasint.h"

namespace {

const uint32_t STROKE_WHITE = 0xFFFFFFFF;
const uint32_t STROKE_SCRIPT_COLOR = 0xFFFFFF20;
const uint32_t STROKE_PING_RED = 0xFFFF0000;
// Points live this long; received ones come one per this many ms and fade in over as long.
const float STROKE_POINT_SECONDS = 5;
const uint32_t STROKE_REPLAY_MS = 25;
// World units per cell of a received drawing: cell (10, 20) stands for world point (960, 1920).
const float STROKE_CELL_UNITS = 96;
const float STROKE_RADIUS = 0.375f;
const float STROKE_HALF_WIDTH = 1.92f;
// The 0.25 step in RibbonBuild and the buffer sizes in CompassStrokeBuildRibbons count on three
// sub-samples between two knots; change them together.
const uint32_t STROKE_SUBSAMPLES = 3;
// The ribbon's vertices and indices: two vertices a knot and a sub-sample, six indices a joint.
const uint32_t RIBBON_MAX_VERTICES = 65536;

// Write cursors into the locked vertex and index buffers. One Ribbon serves all strokes of a build
// in turn, so the cursors and base carry on from stroke to stroke, while RibbonBuild resets the
// tangent.
struct Ribbon {
    CompassQuadVertex* vertex;
    CompassQuadVertex* vertexEnd;
    uint16_t* index;
    uint16_t* indexEnd;
    // Number of the first vertex of the last joined pair, which the next joint starts from.
    uint32_t base;
    Vec2 tangent;
};

Vec2 Sub(Vec2 a, Vec2 b) {
    return {a.x - b.x, a.y - b.y};
}

// The sub-samples of a ribbon stay on the disc's inner circle.
Vec2 ClampToDisc(const CompassCanvas* canvas, Vec2 p) {
    const float w = canvas->square.x2 - canvas->square.x1, h = canvas->square.y2 - canvas->square.y1;
    const Vec2 centre = {w / 2, h / 2};
    const float rho = STROKE_RADIUS * w;
    Vec2 d = Sub(p, centre);
    float length = std::sqrt(d.x * d.x + d.y * d.y);
    // A length of zero returns here too, so the division below has a positive length. In a square
    // 100 wide the radius is 37.5, and (95, 50) is pulled in to (87.5, 50).
    if (!(length > rho))
        return p;
    return {centre.x + d.x * rho / length, centre.y + d.y * rho / length};
}

// Keeps the ribbon from twisting: a tangent turns no more than a right angle from the last one.
Vec2 RibbonTangent(Ribbon* ribbon, Vec2 direction) {
    // A zero direction, as from repeated points, gives a zero tangent: the pair of vertices
    // collapses to one point, and the next tangent is taken without a flip. After (1, 0), a
    // direction of (-0.8, 0.6) has a negative dot product and becomes (0.8, -0.6).
    float squared = direction.x * direction.x + direction.y * direction.y;
    Vec2 t = squared > 0 ? Vec2{direction.x * MathRsqrtFast(squared), direction.y * MathRsqrtFast(squared)}
                         : Vec2{0, 0};
    if (t.x * ribbon->tangent.x + t.y * ribbon->tangent.y < 0)
        t = {-t.x, -t.y};
    ribbon->tangent = t;
    return t;
}

// Writes the two edge vertices at p, offset at right angles to the tangent. With join set it also
// links them to the pair before by two triangles, so the first pair of a ribbon must pass false.
void RibbonEmit(Ribbon* ribbon, Vec2 p, Vec2 tangent, uint32_t color, float v, bool join) {
    ASSERT_MSG(ribbon->vertex + 2 <= ribbon->vertexEnd, "vb < vbTerm");
    Vec2 h = {-tangent.y * STROKE_HALF_WIDTH, tangent.x * STROKE_HALF_WIDTH};
    *ribbon->vertex++ = {p.x - h.x, p.y - h.y, 0, color, 0, v};
    *ribbon->vertex++ = {p.x + h.x, p.y + h.y, 0, color, 0.5f, v};
    if (!join)
        return;
    ASSERT_MSG(ribbon->index + 6 <= ribbon->indexEnd, "ib < ibTerm");
    const uint32_t b = ribbon->base;
    for (uint32_t offset : {0u, 2u, 1u, 1u, 2u, 3u})
        *ribbon->index++ = uint16_t(b + offset);
    ribbon->base += 2;
}

// The ribbon through `count` compass points `points` with their intensities.
void RibbonBuild(const CompassCanvas* canvas, Ribbon* ribbon, const Vec2* points, const float* intensity,
                 uint32_t count, uint32_t color) {
    ASSERT_MSG(count >= 2, "knotCount >= 2");
    // A zero tangent lets the first knot take its own direction, whatever the previous stroke
    // ended with.
    ribbon->tangent = {0, 0};
    for (uint32_t i = 0; i < count; ++i) {
        Vec2 p1 = points[i];
        Vec2 p0 = i ? points[i - 1] : p1;
        Vec2 p2 = i + 1 < count ? points[i + 1] : p1;
        Vec2 p3 = i + 2 < count ? points[i + 2] : p2;
        // Catmull-Rom coefficients of the segment from p1 to p2, evaluated below as ((a t + b) t +
        // c) t + p1. Missing neighbours repeat the end point. For two knots at 0 and 4 on one
        // axis, a = -4, b = 6 and c = 2, which gives 0.8125 at t = 0.25 and 2 at t = 0.5.
        Vec2 a = {0.5f * (-p0.x + 3 * p1.x - 3 * p2.x + p3.x), 0.5f * (-p0.y + 3 * p1.y - 3 * p2.y + p3.y)};
        Vec2 b = {0.5f * (2 * p0.x - 5 * p1.x + 4 * p2.x - p3.x), 0.5f * (2 * p0.y - 5 * p1.y + 4 * p2.y - p3.y)};
        Vec2 c = {0.5f * (p2.x - p0.x), 0.5f * (p2.y - p0.y)};
        // Intensity replaces the alpha of the stroke's colour and must lie in 0 to 1, which
        // PointIntensity ensures; 0.5 gives 127. The sub-samples after a knot share its colour.
        uint32_t knotColor = (color & 0x00FFFFFF) | uint32_t(std::floor(intensity[i] * 255)) << 24;
        float v = i == 0 ? 0.0f : i + 1 == count ? 0.5f : 0.25f;
        RibbonEmit(ribbon, p1, RibbonTangent(ribbon, c), knotColor, v, i > 0);
        if (i + 1 == count)
            break;
        for (uint32_t k = 1; k <= STROKE_SUBSAMPLES; ++k) {
            float t = 0.25f * float(k);
            Vec2 p = {((a.x * t + b.x) * t + c.x) * t + p1.x, ((a.y * t + b.y) * t + c.y) * t + p1.y};
            Vec2 slope = {(3 * a.x * t + 2 * b.x) * t + c.x, (3 * a.y * t + 2 * b.y) * t + c.y};
            RibbonEmit(ribbon, ClampToDisc(canvas, p), RibbonTangent(ribbon, slope), knotColor, 0.25f, true);
        }
    }
    // The joins moved base up to the last pair; this steps past it so that the next stroke is not
    // linked to this one. Two knots make five pairs: four joins bring base to 8, and this to 10,
    // the next free vertex.
    ribbon->base += 2;
}

// A point's intensity: a received point fades in over the 25 ms before it is due, every point
// fades out over its life.
float PointIntensity(const CompassStroke& stroke, const CompassStrokePoint& point, uint32_t now) {
    // The signed difference stays right when the millisecond clock wraps: time 5 seen at
    // 0xFFFFFFFB is 10 ms ahead. That gives a received point 0.6; one 50 ms ahead gives -1, raised
    // to 0 below. A point of age 2.5 s that is already due gives 0.75.
    int32_t ahead = int32_t(point.time - now);
    float intensity = ahead > 0 && stroke.owner != COMPASS_OWNER_LOCAL
                          ? 1 - float(ahead) / float(STROKE_REPLAY_MS)
                          : 1 - (point.age / STROKE_POINT_SECONDS) * (point.age / STROKE_POINT_SECONDS);
    return std::max(intensity, 0.0f);
}

// Ages the stroke's points and drops those past their life; the oldest come first.
void StrokeAge(CompassStroke* stroke, float seconds) {
    uint32_t expired = 0;
    for (uint32_t i = 0; i < stroke->count; ++i) {
        stroke->points[i].age += seconds;
        // Counts only the unbroken run of expired points at the front, which is what the copy
        // below removes.
        if (stroke->points[i].age > STROKE_POINT_SECONDS && expired == i)
            expired += 1;
    }
    std::copy(stroke->points + expired, stroke->points + stroke->count, stroke->points);
    stroke->count -= expired;
}

}  // namespace

CompassStroke* CompassStrokeFind(CompassCanvas* canvas, uint32_t owner, uint32_t id) {
    for (CompassStroke& stroke : canvas->strokes) {
        // A freed stroke keeps its old owner and id, so used has to be checked as well.
        if (stroke.used && stroke.owner == owner && stroke.id == id)
            return &stroke;
    }
    return nullptr;
}

// Takes the first free slot and does not look for a stroke with the same owner and id; callers
// search with CompassStrokeFind first. Returns null when every slot is taken.
CompassStroke* CompassStrokeAdd(CompassCanvas* canvas, uint32_t owner, uint32_t id, uint32_t color) {
    for (CompassStroke& stroke : canvas->strokes) {
        if (stroke.used)
            continue;
        stroke.used = true;
        stroke.owner = owner;
        stroke.id = id;
        stroke.color = color;
        stroke.count = 0;
        return &stroke;
    }
    LogMsg(2, "Compass: no room for a stroke of %u, id %u; ignored", owner, id);
    return nullptr;
}

// Frees the slot and hands a local stroke's id back to the free list. Call it once per stroke in
// use, as a second call could put the same id on the list twice.
void CompassStrokeFree(CompassCanvas* canvas, CompassStroke* stroke) {
    stroke->used = false;
    if (stroke->owner == COMPASS_OWNER_LOCAL && stroke->id < COMPASS_LOCAL_IDS &&
        canvas->freeIdCount < COMPASS_LOCAL_IDS)
        canvas->freeIds[canvas->freeIdCount++] = stroke->id;
}

bool CompassStrokeAppend(CompassStroke* stroke, uint32_t time, Vec2 world) {
    if (stroke->count >= COMPASS_STROKE_POINTS)
        return false;
    stroke->points[stroke->count++] = {time, 0, world};
    return true;
}

// Works in two passes, because the buffers are locked at their exact size: the first ages the
// strokes and projects their points, the second writes the ribbons. Every call ages the strokes by
// canvas->seconds, even when there is no dynaset to draw into.
void CompassStrokeBuildRibbons(CompassCanvas* canvas) {
    const uint32_t now = TimeGetMs();
    Vec2* projected = canvas->ribbonPoints;
    float* intensity = canvas->ribbonIntensity;
    uint32_t starts[COMPASS_STROKES + 1] = {};
    const CompassStroke* drawn[COMPASS_STROKES];
    uint32_t points = 0, lists = 0;
    for (CompassStroke& stroke : canvas->strokes) {
        if (!stroke.used)
            continue;
        StrokeAge(&stroke, canvas->seconds);
        if (!stroke.count) {
            CompassStrokeFree(canvas, &stroke);
            continue;
        }
        // A single point makes no ribbon, but the stroke stays, as more points may be appended to
        // it.
        if (stroke.count < 2)
            continue;
        for (uint32_t i = 0; i < stroke.count; ++i) {
            projected[points] = CompassCanvasProject(canvas, stroke.points[i].world, STROKE_RADIUS);
            intensity[points++] = PointIntensity(stroke, stroke.points[i], now);
        }
        drawn[lists++] = &stroke;
        starts[lists] = points;
    }
    // A stroke of n points has n knots and 3(n - 1) sub-samples, so 4n - 3 pairs of vertices.
    // Strokes of 2 and 3 points give 2 * (4 * 5 - 3 * 2) = 28.
    canvas->ribbonVertices = 2 * (4 * points - 3 * lists);
    if (!canvas->strokeSet)
        return;
    ASSERT(canvas->ribbonVertices <= RIBBON_MAX_VERTICES);
    auto* vertices =
        static_cast<CompassQuadVertex*>(GrDynasetLockVertices(canvas->strokeSet, canvas->ribbonVertices));
    // Each span between knots has four joints of six indices; strokes of 2 and 3 points have 3
    // spans and 72 indices.
    uint16_t* indices = GrDynasetLockIndices(canvas->strokeSet, (points - lists) * 24);
    Ribbon ribbon = {vertices, vertices + canvas->ribbonVertices, indices, indices + (points - lists) * 24, 0, {0, 0}};
    for (uint32_t list = 0; list < lists; ++list) {
        RibbonBuild(canvas, &ribbon, projected + starts[list], intensity + starts[list],
                    starts[list + 1] - starts[list], drawn[list]->color);
    }
    const GrVec3 high = points ? GrVec3{256, 256, 256} : GrVec3{0, 0, 0};
    GrDynasetUnlockVertices(canvas->strokeSet, GrVec3{0, 0, 0}, high);
    GrDynasetUnlockIndices(canvas->strokeSet);
}

void CompassCanvasAddRemoteStroke(CompassCanvas* canvas, const CompassRemoteStroke& received) {
    if (!received.cells || received.count > CHAR_MAX_DRAW_MINIMAP_KNOT_COUNT) {
        LogMsg(2, "Compass: drawing of %u points, ignored", received.count);
        return;
    }
    CompassStroke* stroke = CompassStrokeFind(canvas, received.owner, received.id);
    // A lone cell that continues no known stroke is a ping. For a known stroke it falls through
    // and extends the line.
    if (!stroke && received.count == 1) {
        const CharCliKnot& cell = received.cells[0];
        CompassCanvasAddPing(canvas, Vec2{float(cell.x) * STROKE_CELL_UNITS, float(cell.y) * STROKE_CELL_UNITS},
                             STROKE_PING_RED);
        return;
    }
    // The polyline of message 73 and the local player's strokes are no other player's.
    if (received.owner == COMPASS_OWNER_SCRIPT || received.owner == COMPASS_OWNER_LOCAL) {
        LogMsg(2, "Compass: drawing of owner %u, ignored", received.owner);
        return;
    }
    if (!stroke)
        stroke = CompassStrokeAdd(canvas, received.owner, received.id, STROKE_WHITE);
    if (!stroke)
        return;
    uint32_t due = TimeGetMs();
    for (uint32_t i = 0; i < received.count; ++i) {
        // Spreads the points out in time: received at 1000 ms, they come due at 1025, 1050, 1075
        // and so on.
        due += STROKE_REPLAY_MS;
        const CharCliKnot& cell = received.cells[i];
        Vec2 world = {float(cell.x) * STROKE_CELL_UNITS, float(cell.y) * STROKE_CELL_UNITS};
        if (!CompassStrokeAppend(stroke, due, world)) {
            LogMsg(2, "Compass: drawing %u of %u is longer than a stroke holds; the rest ignored", received.id,
                   received.owner);
            return;
        }
    }
}

// Replaces the previous script polyline, freeing it first so that its slot can be used again. The
// points are world positions, not cells, and share one time, so they show at once and fade
// together. A count of zero just clears the line, as CompassStrokeBuildRibbons frees the empty
// stroke.
void CompassCanvasDraw(CompassCanvas* canvas, uint32_t count, const Vec2* points) {
    if (CompassStroke* old = CompassStrokeFind(canvas, COMPASS_OWNER_SCRIPT, COMPASS_OWNER_SCRIPT))
        CompassStrokeFree(canvas, old);
    CompassStroke* stroke = CompassStrokeAdd(canvas, COMPASS_OWNER_SCRIPT, COMPASS_OWNER_SCRIPT, STROKE_SCRIPT_COLOR);
    if (!stroke)
        return;
    uint32_t now = TimeGetMs();
    for (uint32_t i = 0; i < count; ++i) {
        if (!CompassStrokeAppend(stroke, now, points[i]))
            break;
    }
}
