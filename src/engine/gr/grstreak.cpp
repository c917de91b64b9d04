// The streaks of grstreak.h: emitters dropping cross-sections of a moving edge into rings of
// segments, and the fading ribbons drawn through them.
#include "engine/gr/grstreak.h"

#include <cmath>

#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "base/rtl/math.h"
#include "base/rtl/mem.h"
#include "base/rtl/prop.h"
#include "engine/gr/grcloudint.h"
#include "engine/gr/grstreakint.h"

namespace {

// Room a ring keeps beyond the segments its life time and drop period make: the fading end and
// the tip.
const uint32_t GR_STREAK_RING_SPARE = 3;

void Extend(StreakEmitter* emitter, const GrVec3& p) {
    // The first point sets both corners, so the old box or a zero corner does not stretch the new
    // one.
    if (emitter->boundsEmpty) {
        emitter->boundsMin = emitter->boundsMax = p;
        emitter->boundsEmpty = false;
        return;
    }
    GrVec3& lo = emitter->boundsMin;
    GrVec3& hi = emitter->boundsMax;
    lo = {MathMinF(lo.x, p.x), MathMinF(lo.y, p.y), MathMinF(lo.z, p.z)};
    hi = {MathMaxF(hi.x, p.x), MathMaxF(hi.y, p.y), MathMaxF(hi.z, p.z)};
}

// The curve through the last three edge samples: C(0) = p1, C(1) = p2.
GrVec3 Curve(float s, const GrVec3& p0, const GrVec3& p1, const GrVec3& p2) {
    // The three weights add up to 1 for any s. At s = 0, h is 0 and p1 has all the weight; at s =
    // 1, h is 0.5 and p2 has it. At s = 0.5 they are -0.09375, 0.6875 and 0.40625.
    float h = -0.25f * s * s * s + 0.75f * s * s;
    return GrVec3Add(GrVec3Add(GrVec3Scale(p0, h - 0.5f * s), GrVec3Scale(p1, 1 - 2 * h)),
                     GrVec3Scale(p2, h + 0.5f * s));
}

void Append(StreakEmitter* emitter, const StreakSegment& segment) {
    if (emitter->count == emitter->ring.Count()) {
        // Only rounding can fill the ring; the oldest segment makes room.
        emitter->head = (emitter->head + 1) % emitter->ring.Count();
        --emitter->count;
    }
    // The count grows first, so that index count - 1 names the new place behind the newest
    // segment.
    ++emitter->count;
    emitter->Segment(emitter->count - 1) = segment;
}

void Age(StreakEmitter* emitter, float t) {
    const float d = t / emitter->lifeTime;
    // The oldest segment goes only when the one after it is dead too, so one dead segment stays as
    // the fully faded end. With d = 0.25, lives 0.1, 0.2 and 0.5 become 0 and 0.25.
    while (emitter->count > 1 && emitter->Segment(1).life <= d) {
        emitter->head = (emitter->head + 1) % emitter->ring.Count();
        --emitter->count;
    }
    for (uint32_t i = 0; i < emitter->count; ++i) {
        StreakSegment& segment = emitter->Segment(i);
        segment.life = segment.life > d ? segment.life - d : 0;
        segment.a = GrVec3Add(segment.a, GrVec3Scale(segment.velocityA, t));
        segment.b = GrVec3Add(segment.b, GrVec3Scale(segment.velocityB, t));
        Extend(emitter, segment.a);
        Extend(emitter, segment.b);
    }
}

void Drop(StreakEmitter* emitter, float t, const GrVec3& a, const GrVec3& velocityA, const GrVec3& b,
          const GrVec3& velocityB) {
    // The time left from the last update is carried over, so the spacing of drops does not depend
    // on how long the updates are.
    emitter->time += t;
    if (emitter->time > emitter->lifeTime) {
        // Drops whose segments would already be dead are skipped; counted in double, as a long
        // pause over a short period overflows any float-to-integer rounding.
        double periods = std::floor((double(emitter->time) - emitter->lifeTime) / emitter->dropPeriod + 0.5);
        // With life time 1, period 0.25 and time 3, eight periods are taken off and time becomes
        // 1, which leaves four drops for the loop.
        emitter->time = float(double(emitter->time) - double(emitter->dropPeriod) * periods);
        emitter->time = MathMinF(emitter->time, emitter->lifeTime + emitter->dropPeriod);
    }
    // After the subtraction, time is the age of the segment being dropped. With t = 1, period 0.5
    // and 0.25 carried over, the drops have ages 0.75 and 0.25 and lie at s = 0.25 and 0.75. If t
    // is 0, the time carried over is still below the period and the division by t is not reached.
    while (emitter->time >= emitter->dropPeriod) {
        emitter->clock += emitter->dropPeriod;
        emitter->time -= emitter->dropPeriod;
        const float s = (t - emitter->time) / t;
        StreakSegment segment;
        segment.a = Curve(s, emitter->historyA[0], emitter->historyA[1], a);
        segment.b = Curve(s, emitter->historyB[0], emitter->historyB[1], b);
        segment.velocityA = velocityA;
        segment.velocityB = velocityB;
        segment.life = 1 - emitter->time / emitter->lifeTime;
        segment.stamp = emitter->clock;
        // The curve gives the place where the segment was dropped; its own velocity then moves it
        // on for the age it already has.
        segment.a = GrVec3Add(segment.a, GrVec3Scale(velocityA, emitter->time));
        segment.b = GrVec3Add(segment.b, GrVec3Scale(velocityB, emitter->time));
        Append(emitter, segment);
    }
}

StreakEmitter* EmitterOf(CIGrStreak* streak, uint32_t emitter) {
    if (emitter < streak->m_emitters.Count())
        return streak->m_emitters[emitter];
    ASSERT_FAIL("emitter < m_emitters.Count()");
}

}  // namespace

CIGrStreak::~CIGrStreak() {
    // The streak owns its emitters, which GrStreakAddEmitter allocates one by one.
    for (StreakEmitter* emitter : m_emitters)
        MemDeleteObject(emitter);
}

uint32_t CIGrStreak::GetIndexCount() const {
    uint32_t count = 0;
    // Each pair of neighbouring segments makes one quad of six indices, so five segments need 24.
    // An empty emitter is tested apart because count - 1 would wrap around. Fill must write
    // exactly this many.
    for (const StreakEmitter* emitter : m_emitters)
        count += emitter->count ? 6 * (emitter->count - 1) : 0;
    return count;
}

CIGrStreak* IGrStreakGet(HGrStreak streak) {
    CIGrIdObject* ptr = IGrIdFromHandle(streak, GR_GEOMETRY_KEY, DDI_TYPE_DYNAMIC);
    ASSERT(ptr);
    return static_cast<CIGrStreak*>(ptr);
}

HGrStreak GrStreakCreate(uint32_t group) {
    ASSERT(PropIsInteractive());
    CIGrStreak* streak = MemNewObject<CIGrStreak>(__FILE__, __LINE__, group);
    return HandleCreate(streak, "HGrStreak", GR_GEOMETRY_KEY, nullptr, nullptr);
}

int32_t GrStreakAddEmitter(HGrStreak streak, float lifeTime, float period, float textureScale, uint32_t flags) {
    CIGrStreak* ptr = IGrStreakGet(streak);
    // Written as negated comparisons so that NaN is refused along with zero and negative values.
    if (!(period > 0) || !(lifeTime > 0)) {
        LogMsg(2, "GrStreakAddEmitter(): life time %g, drop period %g refused", double(lifeTime), double(period));
        return -1;
    }
    // Life time 1 and period 0.25 make a ring of 4 + 3 = 7 segments. The sum stays in double until
    // it has passed the limit, since a tiny period could give a number too large for uint32_t.
    const double capacity = std::ceil(double(lifeTime) / period) + GR_STREAK_RING_SPARE;
    if (capacity + ptr->m_totalCapacity > GR_STREAK_MAX_SEGMENTS) {
        LogMsg(2, "GrStreakAddEmitter(): a ring of %g segments exceeds the streak's room", capacity);
        return -1;
    }
    StreakEmitter* emitter = MemNewObject<StreakEmitter>(__FILE__, __LINE__);
    emitter->dropPeriod = period;
    emitter->lifeTime = lifeTime;
    emitter->textureScale = textureScale;
    emitter->flags = flags;
    emitter->ring.SetCount(uint32_t(capacity));
    ptr->m_totalCapacity += uint32_t(capacity);
    // The index returned is the emitter number that the update and colour calls take.
    return int32_t(ptr->m_emitters.Add(emitter));
}

void GrStreakUpdateEmitter(HGrStreak streak, uint32_t emitter, float elapsed, const GrVec3& a, const GrVec3& velocityA,
                           const GrVec3& b, const GrVec3& velocityB) {
    CIGrStreak* ptr = IGrStreakGet(streak);
    StreakEmitter* e = EmitterOf(ptr, emitter);
    const uint32_t before = e->count;
    e->boundsEmpty = true;
    // With no earlier samples, the history is filled with the present edge, so the first curve
    // stays at that point.
    if (e->first) {
        e->first = false;
        e->historyA[0] = e->historyA[1] = a;
        e->historyB[0] = e->historyB[1] = b;
    }
    // Each update ends by appending the present edge as a tip, which is taken off here before real
    // drops are added. A single segment is kept as the start of the ribbon.
    if (e->count > 1)
        --e->count;  // the tip of the last update
    float t = elapsed;
    // In this mode t is the distance end a has moved, so life time and period are lengths, and an
    // edge whose end a stands still does not age.
    if (e->flags & GR_STREAK_BY_DISTANCE) {
        const GrVec3 moved = GrVec3Sub(a, e->historyA[1]);
        t = std::sqrt(GrVec3Dot(moved, moved));
    }
    // Age runs before Drop because new segments already come with their age worked in. The history
    // moves on only after Drop, whose curves need the two earlier samples.
    Age(e, t);
    Drop(e, t, a, velocityA, b, velocityB);
    e->historyA[0] = e->historyA[1];
    e->historyB[0] = e->historyB[1];
    e->historyA[1] = a;
    e->historyB[1] = b;
    Append(e, {a, b, velocityA, velocityB, 1, e->clock + e->time});
    Extend(e, a);
    Extend(e, b);
    // The total is kept in step with the emitter's count because Fill expects two vertices for
    // each segment counted in it.
    ptr->m_totalSegments = ptr->m_totalSegments - before + e->count;
}

void GrStreakUpdateBounds(HGrStreak streak) {
    CIGrStreak* ptr = IGrStreakGet(streak);
    bool empty = true;
    GrVec3 lo = {}, hi = {};
    for (const StreakEmitter* e : ptr->m_emitters) {
        // An emitter without a box is left out. If none has one, both corners stay at zero.
        if (e->boundsEmpty)
            continue;
        if (empty) {
            lo = e->boundsMin;
            hi = e->boundsMax;
            empty = false;
            continue;
        }
        lo = {MathMinF(lo.x, e->boundsMin.x), MathMinF(lo.y, e->boundsMin.y), MathMinF(lo.z, e->boundsMin.z)};
        hi = {MathMaxF(hi.x, e->boundsMax.x), MathMaxF(hi.y, e->boundsMax.y), MathMaxF(hi.z, e->boundsMax.z)};
    }
    IGrDynSetBounds(ptr, lo, hi);
}

void GrStreakSetColor(HGrStreak streak, uint32_t emitter, uint32_t color) {
    EmitterOf(IGrStreakGet(streak), emitter)->color = color;
}

void CIGrStreak::Fill(uint32_t vertexCount, void* vertices, uint32_t vertexFvf, uint32_t indexCount, uint16_t* indices,
                      const GrMatrix*, const GrMatrix*, uint32_t* transformed, uint32_t itemFlags) {
    ASSERT_MSG(vertexCount == m_totalSegments * 2, "vertexCount == m_totalSegments * 2");
    ASSERT_MSG(vertexFvf == CloudVertex::Fvf, "vertexFvf == Vertex::Fvf");
    *transformed = 0;
    CloudVertex* pv = static_cast<CloudVertex*>(vertices);
    uint16_t* pi = indices;
    uint32_t c = 0;
    for (const StreakEmitter* e : m_emitters) {
        const uint32_t alpha = e->color >> 24;
        const float now = e->clock + e->time;
        for (uint32_t i = 0; i < e->count; ++i) {
            const StreakSegment& segment = e->Segment(i);
            uint32_t color = e->color | 0xFF000000;
            // When fading, the colour's alpha is scaled by the remaining life: alpha 128 at life
            // 0.5 gives 64. Without fading the alpha is set to 255, whatever the colour holds.
            if (!(e->flags & GR_STREAK_NO_FADE))
                color = (e->color & 0xFFFFFF) | uint32_t(segment.life * float(alpha)) << 24;
            color = (itemFlags & GR_ITEM_HALVE_COLORS) ? IGrColorHalve(color) : color;
            // A fixed texture depends on the stamp alone and so stays with its segment. Otherwise
            // u is measured from the tip, where it is 1: with scale 2, a segment half a life time
            // old gets 0.
            float u = (e->flags & GR_STREAK_TEXTURE_FIXED) ? e->textureScale * segment.stamp / e->lifeTime
                                                           : e->textureScale * (segment.stamp - now) / e->lifeTime + 1;
            *pv++ = {segment.a.x, segment.a.y, segment.a.z, color, u, 0};
            *pv++ = {segment.b.x, segment.b.y, segment.b.z, color, u, 1};
            if (i + 1 < e->count) {
                // Even vertices are on edge a and odd ones on edge b, so the first quad is 0, 2, 3
                // and 0, 3, 1. An emitter's last segment starts no quad, which keeps the ribbons
                // of different emitters apart.
                const uint32_t quad[6] = {c, c + 2, c + 3, c, c + 3, c + 1};
                for (uint32_t index : quad)
                    *pi++ = uint16_t(index);
            }
            c += 2;
        }
    }
    ASSERT_MSG(pv == static_cast<CloudVertex*>(vertices) + vertexCount, "pv == pvTerm");
    ASSERT_MSG(pi == indices + indexCount, "pi == piTerm");
}
