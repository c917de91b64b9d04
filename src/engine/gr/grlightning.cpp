// The lightning effects of grlightning.h: sources firing bolts at targets, their shapes and the
// strips they are drawn as.
#include "engine/gr/grlightning.h"

#include <cmath>
#include <limits>

#include "base/rtl/assertion.h"
#include "base/rtl/math.h"
#include "base/rtl/mem.h"
#include "base/rtl/prop.h"
#include "engine/gr/grcloudint.h"
#include "engine/gr/grlightningint.h"
#include "engine/gr/grwarn.h"

namespace {

// Simulates jagged bolts that jump from sources to targets and turns them into textured strips. An
// update ages the bolts, moves the jag buffers of dead ones to a pool, re-shapes the survivors
// when the flicker time runs out and then lets the enabled sources fire. Fill() later reads the
// same bolts, parameters and colours to write vertices and indices. Bolts hold the indices of
// their source and target, so replacing an endpoint can carry its live bolts along. Endpoints have
// to be added before an update can fire, and a fill's buffers must be sized from the current
// bolts.
const float GR_LIGHTNING_TWO_PI = 6.2831855f;
// Longest step an update takes.
const float GR_LIGHTNING_MAX_STEP = 1;
// Shortest period a source added takes, and the shortest a replaced one keeps (a period of 0
// would never let the firing loop end).
const float GR_LIGHTNING_MIN_PERIOD = 0.01f;
const float GR_LIGHTNING_MIN_SET_PERIOD = 0.001f;
// A bolt's colour ramp holds at most this many samples.
const uint32_t GR_LIGHTNING_RAMP_SAMPLES = 16;
// All bolts of an effect are drawn with 16-bit indices.
const uint32_t GR_LIGHTNING_MAX_VERTICES = 65536;

// One vertex for each tip and two for each interior point: 3 segments give 2 * 3 + 2 = 8. Fire()
// counts the index budget with this and Fill() writes this layout, so they must change together.
uint32_t VerticesPerBolt(const LightningParams& params) {
    return 2 * params.numSegments + 2;
}

// Endpoints come from model files: a shape out of range or a disordered spread is refused.
bool EndpointIsValid(const char* operation, uint32_t shape, const GrRange& spread) {
    // Checked before a shape is stored, because EndpointPoint() has no case for other values.
    if (shape >= GR_LIGHTNING_ENDS)
        return IGrWarn(operation, "endpoint shape out of range");
    return GrRangeCheck(spread, operation);
}

// Picks a random point about the endpoint according to its shape. Only the hemisphere uses
// `direction`, which Fire() points toward the other end of the bolt; the circle lies in the xy
// plane however the bolt runs.
GrVec3 EndpointPoint(const LightningEndpoint& ep, const GrVec3& direction) {
    switch (ep.shape) {
    case GR_LIGHTNING_END_CIRCLE: {
        float angle = float(GrRandomInt()) / 32767.0f * GR_LIGHTNING_TWO_PI;
        float r = GrRangeRandomValue(ep.spread);
        return GrVec3Add(ep.position, {r * std::cos(angle), r * std::sin(angle), 0});
    }
    case GR_LIGHTNING_END_HEMISPHERE:
        return GrVec3Add(ep.position, GrRangeRandomHemisphere(ep.spread, direction));
    case GR_LIGHTNING_END_SPHERE:
        return GrVec3Add(ep.position, GrRangeRandomVector(ep.spread));
    default:
        ASSERT_NO_SWITCH_CASE(ep.shape);
    }
}

// Maps a random integer linearly so that 0 gives -1 and 32767 gives 1.
float RandomSigned() {
    return float(GrRandomInt()) * (2.0f / 32767.0f) - 1;
}

// Midpoint displacement of the pairs from `first` to `last`.
void Subdivide(float* jag, uint32_t first, uint32_t last, const LightningParams& params) {
    // The pairs at `first` and `last` must be set already, since the middle is built from their
    // average. With 3 segments the pairs run 0 to 4: the first call sets 2, its halves set 1 and
    // 3, and spans of one pair end the recursion.
    uint32_t n = last - first;
    if (n < 2)
        return;
    uint32_t middle = first + n / 2;
    // The displacement shrinks with the span: with 3 segments the middle moves by up to 4/3 of the
    // jaggedness and the quarter points by up to 2/3, so large bends carry smaller ones.
    float s = float(n) / float(params.numSegments);
    float r1 = RandomSigned();
    float r2 = RandomSigned();
    jag[2 * middle] = (jag[2 * first] + jag[2 * last]) / 2 + r2 * s * params.jaggedness;
    jag[2 * middle + 1] = (jag[2 * first + 1] + jag[2 * last + 1]) / 2 + r1 * s * params.jaggedness;
    // Both halves read the middle pair, so it has to be written before they run.
    Subdivide(jag, first, middle, params);
    Subdivide(jag, middle, last, params);
}

// Gives a bolt a new random form, when it is fired and again at each flicker. It overwrites every
// pair, so a buffer taken from the pool needs no clearing.
void Shape(LightningBolt* bolt, const LightningParams& params) {
    const uint32_t last = params.numSegments + 1;
    // The end pairs are zero anchors for the subdivision; Fill() draws the tips from the bolt's
    // start and end and does not read these pairs.
    bolt->jag[0] = bolt->jag[1] = 0;
    bolt->jag[2 * last] = bolt->jag[2 * last + 1] = 0;
    Subdivide(bolt->jag, 0, last, params);
    bolt->phase = float(GrRandomInt()) / 32767.0f;
}

// Makes one bolt from the source to a random target that is in both sets. `targetSet` must hold no
// bit beyond the existing targets, which GrLightningUpdate() ensures by masking it.
void Fire(CIGrLightning* effect, uint32_t sourceIndex, uint32_t targetSet) {
    const LightningSource& source = effect->m_sources[sourceIndex];
    const uint32_t candidates = targetSet & source.targetSet;
    if (!candidates)
        return;
    // Counts the new bolt too: at 1000 segments a bolt takes 2002 vertices, so 32 bolts use 64064
    // and a 33rd would need 66066. The product is taken in 64 bits so that it cannot wrap.
    if ((effect->m_bolts.Count() + 1) * uint64_t(VerticesPerBolt(effect->m_params)) > GR_LIGHTNING_MAX_VERTICES)
        return;  // no room left under 16-bit indices: the bolt is not made
    // Clears the lowest set bit k times, then takes the lowest one left. For candidates 10110 in
    // binary and k = 2, this leaves 10000 and picks target 4. Since k is below the number of set
    // bits, a bit always remains.
    uint32_t remaining = candidates;
    for (uint32_t k = GrRandomInt() % MathBitCount(candidates); k; --k)
        remaining &= remaining - 1;
    const uint32_t targetIndex = MathLowBitPos(remaining);
    ASSERT_MSG((1u << targetIndex) & candidates, "(1 << index) & origBits");
    const LightningEndpoint& target = effect->m_targets[targetIndex];

    LightningBolt bolt = {};
    bolt.source = sourceIndex;
    bolt.target = targetIndex;
    // Runs from source to target; the target end gets it reversed, so each hemisphere is given the
    // direction of the opposite end.
    const GrVec3 d = GrVec3Sub(target.position, source.end.position);
    bolt.end = EndpointPoint(target, GrVec3Scale(d, -1));
    bolt.lifetime = GrRangeRandomValue(effect->m_params.lifetime);
    bolt.start = EndpointPoint(source.end, d);
    const uint32_t pairs = effect->m_params.numSegments + 2;
    // Buffers are interchangeable because all bolts of an effect share one numSegments. Each holds
    // two floats for every interior point and for both ends.
    if (effect->m_pool.Count())
        bolt.jag = effect->m_pool.Pop();
    else
        bolt.jag = static_cast<float*>(MemAlloc(size_t(pairs) * 2 * sizeof(float), 0, __FILE__, __LINE__));
    Shape(&bolt, effect->m_params);
    // From here the entry in m_bolts owns the buffer, until the bolt dies and hands it to m_pool.
    effect->m_bolts.Add(bolt);
}

// The set of the first `count` entries (all 32 when there are 32).
uint32_t MaskOf(uint32_t count) {
    // A shift by 32 would be undefined for a 32-bit value, hence the separate case.
    return count >= 32 ? 0xFFFFFFFFu : (1u << count) - 1;
}

}  // namespace

// A jag buffer sits either with a live bolt or in the pool, not in both, so the two loops free
// each one once.
CIGrLightning::~CIGrLightning() {
    for (LightningBolt& bolt : m_bolts)
        MemFree(bolt.jag);
    for (float* jag : m_pool)
        MemFree(jag);
}

// Resolves the handle to the effect behind it. The downcast relies on the key and type passed to
// the lookup, and the assertion requires that it finds an object.
CIGrLightning* IGrLightningGet(HGrLightning lightning) {
    CIGrIdObject* ptr = IGrIdFromHandle(lightning, GR_GEOMETRY_KEY, DDI_TYPE_DYNAMIC);
    ASSERT(ptr);
    return static_cast<CIGrLightning*>(ptr);
}

HGrLightning GrLightningCreate(uint32_t group, const GrRange& lifetime, float flickerRate, uint32_t numSegments,
                               float scrollSpeed, float textureLength, float halfWidth, float jaggedness,
                               uint32_t flags) {
    ASSERT(PropIsInteractive());
    if (!GrRangeCheck(lifetime, "GrLightningCreate(): lifetime"))
        return nullptr;
    // At least one interior point, and one bolt's strip within 16-bit indices.
    if (numSegments < 1 || 2 * uint64_t(numSegments) + 2 > GR_LIGHTNING_MAX_VERTICES)
        return IGrWarn("GrLightningCreate", "numSegments out of range"), nullptr;
    const LightningParams params = {lifetime,    flags,         flickerRate, numSegments,
                                    scrollSpeed, textureLength, halfWidth,   jaggedness};
    CIGrLightning* effect = MemNewObject<CIGrLightning>(__FILE__, __LINE__, group, params);
    // Fill() clamps to the last colour and so needs at least one; white stands until a ramp is
    // set.
    effect->m_colors.Add(0xFFFFFFFF);
    // An infinite wait stays infinite however much time is subtracted, so a rate of 0 never
    // flickers.
    effect->m_flickerTime = flickerRate > 0 ? 1 / flickerRate : std::numeric_limits<float>::infinity();
    return HandleCreate(effect, "HGrLightning", GR_GEOMETRY_KEY, nullptr, nullptr);
}

int32_t GrLightningAddSource(HGrLightning lightning, uint32_t shape, float period, const GrRange& spread,
                             const GrVec3& position, uint32_t targetSet) {
    CIGrLightning* effect = IGrLightningGet(lightning);
    if (!EndpointIsValid("GrLightningAddSource", shape, spread))
        return -1;
    LightningSource source = {{position, shape, spread}, 0, 0, targetSet};
    // Written so that a NaN period also fails the comparison and becomes the minimum.
    source.period = period >= GR_LIGHTNING_MIN_PERIOD ? period : GR_LIGHTNING_MIN_PERIOD;
    // A random start within the period keeps sources with equal periods from firing in step.
    source.time = float(GrRandomInt()) / 32767.0f * source.period;
    return int32_t(effect->m_sources.Add(source));
}

int32_t GrLightningAddTarget(HGrLightning lightning, uint32_t shape, const GrRange& spread, const GrVec3& position) {
    CIGrLightning* effect = IGrLightningGet(lightning);
    // The index returned is also the target's bit in the 32-bit sets, so there is no place for a
    // 33rd.
    if (effect->m_targets.Count() >= GR_LIGHTNING_MAX_TARGETS)
        return IGrWarn("GrLightningAddTarget", "m_targets.Count() < 32 fails"), -1;
    if (!EndpointIsValid("GrLightningAddTarget", shape, spread))
        return -1;
    return int32_t(effect->m_targets.Add({position, shape, spread}));
}

// Replaces the source's settings but keeps source.time. If the new period is shorter than the time
// already counted, the next update fires several bolts to catch up.
void GrLightningSetSource(HGrLightning lightning, uint32_t index, uint32_t shape, float period, const GrRange& spread,
                          const GrVec3& position, uint32_t targetSet) {
    CIGrLightning* effect = IGrLightningGet(lightning);
    if (index >= effect->m_sources.Count())
        return (void)IGrWarn("GrLightningSetSource", "index < m_sources.Count() fails");
    if (!EndpointIsValid("GrLightningSetSource", shape, spread))
        return;
    LightningSource& source = effect->m_sources[index];
    // Taken before the old position is overwritten. Shifting live bolts by the difference
    // preserves the random offset each start got from its spread.
    const GrVec3 moved = GrVec3Sub(position, source.end.position);
    source.end = {position, shape, spread};
    source.period = period >= GR_LIGHTNING_MIN_SET_PERIOD ? period : GR_LIGHTNING_MIN_SET_PERIOD;
    source.targetSet = targetSet;
    for (LightningBolt& bolt : effect->m_bolts) {
        if (bolt.source == index)
            bolt.start = GrVec3Add(bolt.start, moved);
    }
}

void GrLightningSetTarget(HGrLightning lightning, uint32_t index, uint32_t shape, const GrRange& spread,
                          const GrVec3& position) {
    CIGrLightning* effect = IGrLightningGet(lightning);
    if (index >= effect->m_targets.Count())
        return (void)IGrWarn("GrLightningSetTarget", "index < m_targets.Count() fails");
    if (!EndpointIsValid("GrLightningSetTarget", shape, spread))
        return;
    LightningEndpoint& target = effect->m_targets[index];
    const GrVec3 moved = GrVec3Sub(position, target.position);
    target = {position, shape, spread};
    for (LightningBolt& bolt : effect->m_bolts) {
        if (bolt.target == index)
            bolt.end = GrVec3Add(bolt.end, moved);
    }
}

// Runs in a fixed order: age and remove, bound, flicker, fire. Bolts fired here thus keep age 0
// until the next update and are not shaped a second time by the flicker.
bool GrLightningUpdate(HGrLightning lightning, float elapsed, uint32_t sourceSet, uint32_t targetSet) {
    CIGrLightning* effect = IGrLightningGet(lightning);
    const float t = elapsed < GR_LIGHTNING_MAX_STEP ? elapsed : GR_LIGHTNING_MAX_STEP;
    sourceSet &= MaskOf(effect->m_sources.Count());
    // Drops bits of targets that do not exist, because Fire() indexes m_targets with whichever bit
    // it picks.
    targetSet &= MaskOf(effect->m_targets.Count());

    GrVec3 min = {}, max = {};
    // Walking down means every bolt above i has been aged already, so one moved into slot i by the
    // unordered delete is not missed.
    for (uint32_t i = effect->m_bolts.Count(); i-- > 0;) {
        LightningBolt& bolt = effect->m_bolts[i];
        bolt.age += t;
        if (bolt.age > bolt.lifetime) {
            // Save the buffer first: after the delete, the reference no longer stands for this
            // bolt.
            effect->m_pool.Add(bolt.jag);
            effect->m_bolts.DeleteUnordered(i);
        }
    }
    for (uint32_t i = 0; i < effect->m_bolts.Count(); ++i) {
        const LightningBolt& bolt = effect->m_bolts[i];
        // Seeding the box with a real point keeps the origin from stretching it.
        if (i == 0)
            min = max = bolt.start;
        for (const GrVec3& p : {bolt.start, bolt.end}) {
            min = {MathMinF(min.x, p.x), MathMinF(min.y, p.y), MathMinF(min.z, p.z)};
            max = {MathMaxF(max.x, p.x), MathMaxF(max.y, p.y), MathMaxF(max.z, p.z)};
        }
    }
    if (effect->m_bolts.Count())
        IGrDynSetBounds(effect, min, max);

    effect->m_flickerTime -= t;
    // The wait restarts in full instead of carrying the overshoot over, so an update flickers at
    // most once: at a rate of 10, a step of 0.25 re-shapes the bolts one time, not two.
    if (effect->m_flickerTime <= 0 && effect->m_params.flickerRate > 0) {
        effect->m_flickerOffset = RandomSigned();
        effect->m_flickerTime = 1 / effect->m_params.flickerRate;
        for (LightningBolt& bolt : effect->m_bolts)
            Shape(&bolt, effect->m_params);
    }

    for (uint32_t s = effect->m_sources.Count(); s-- > 0;) {
        // The set has 32 bits, so only sources 0 to 31 can fire. Masking s keeps the shift defined
        // for higher ones, which the second test skips.
        if (!(sourceSet & (1u << (s & 31))) || s >= 32)
            continue;
        LightningSource& source = effect->m_sources[s];
        source.time += t;
        // Fires once for each full period passed: with a period of 0.3 and a time of 1.1 it fires
        // three times and leaves about 0.2. Time is used up even when Fire() makes no bolt.
        while (source.period < source.time) {
            source.time -= source.period;
            Fire(effect, s, targetSet);
        }
    }
    return effect->m_bolts.Count() != 0;
}

void GrLightningSetColorRamp(HGrLightning lightning, uint32_t keyCount, const float* keyTime,
                             const uint32_t* keyColor) {
    CIGrLightning* effect = IGrLightningGet(lightning);
    ASSERT(keyCount && keyTime && keyColor);
    // A single key is a constant colour; a rate of 0 makes Fill() pick sample 0 at any age.
    if (keyCount <= 1) {
        effect->m_colors.Set(keyColor, 1);
        effect->m_samplesPerSecond = 0;
        return;
    }
    // Samples span the longest possible lifetime, so the rate depends on lifetime.max and not on
    // the last key's time.
    uint32_t n =
        IGrRampSampleCount(effect->m_params.lifetime.max, GR_LIGHTNING_RAMP_SAMPLES, &effect->m_samplesPerSecond);
    IGrRampBakeColors(keyCount, keyTime, keyColor, n, effect->m_samplesPerSecond, &effect->m_colors);
}

void CIGrLightning::Fill(uint32_t vertexCount, void* vertices, uint32_t vertexFvf, uint32_t indexCount,
                         uint16_t* indices, const GrMatrix* groupMatrices, const GrMatrix* view, uint32_t* transformed,
                         uint32_t itemFlags) {
    const uint32_t n = m_params.numSegments;
    ASSERT_MSG(vertexFvf == CloudVertex::Fvf, "vertexFvf == Vertex::Fvf");
    // The caller sizes both buffers from the live bolts, so the effect must not be updated between
    // that and this call.
    ASSERT_MSG(vertexCount == m_bolts.Count() * (n * 2 + 2),
               "vertexCount == m_bolts.Count() * (m_params.numSegments * 2 + 2)");
    ASSERT_MSG(indexCount == m_bolts.Count() * ((n - 1) * 6 + 6),
               "indexCount == m_bolts.Count() * ((m_params.numSegments - 1) * 6 + 6)");
    *transformed = 0;
    // Undoes the view and then the group transform, which brings the eye into the space where the
    // bolts are stored.
    const GrVec3 eye = GrMatrixInvTransformPoint(groupMatrices[0], GrMatrixInvTransformPoint(*view, {0, 0, 0}));
    CloudVertex* pv = static_cast<CloudVertex*>(vertices);
    uint16_t* pi = indices;
    for (const LightningBolt& bolt : m_bolts) {
        const GrVec3& p = bolt.start;
        const GrVec3 span = GrVec3Sub(bolt.end, p);
        const float length = std::sqrt(GrVec3Dot(span, span));
        const GrVec3 u = GrVec3Scale(span, 1 / length);
        // Perpendicular to both the bolt and the line to the eye, so widening along it turns the
        // strip's flat side to the viewer.
        GrVec3 w = GrVec3Cross(GrVec3Sub(eye, p), u);
        w = GrVec3Scale(w, MathRsqrtFast(GrVec3Dot(w, w)));
        // Both axes are at right angles to u and to each other, and both are as long as u's
        // horizontal part. A bolt along x gets unit axes, while one along z gets zero axes and
        // stays straight.
        const GrVec3 e1 = {u.y, -u.x, 0};
        const GrVec3 e2 = {u.x * u.z, u.y * u.z, -(u.x * u.x + u.y * u.y)};
        float u0 = 0;
        if (m_params.scrollSpeed != 0)
            u0 = m_params.scrollSpeed * std::fmod(-bolt.age, 1 / m_params.scrollSpeed);
        u0 += m_flickerOffset;
        if (m_params.flags & GR_LIGHTNING_PHASE)
            u0 += bolt.phase;
        const float du = length / (float(n + 1) * m_params.textureLength);
        float sample = bolt.age * m_samplesPerSecond;
        uint32_t index = sample > 0 && sample < float(m_colors.Count()) ? MathRoundToUnsigned(sample) : 0;
        // Rounding can reach the count itself, as 15.6 does with 16 samples, so the index is
        // clamped to the last one.
        uint32_t color = m_colors[index < m_colors.Count() ? index : m_colors.Count() - 1];
        color = (itemFlags & GR_ITEM_HALVE_COLORS) ? IGrColorHalve(color) : color;
        const GrVec3 side = GrVec3Scale(w, m_params.halfWidth);
        // First vertex of this bolt: the start is b, pair k is b + 2k - 1 and b + 2k, and the end
        // is b + 2n + 1. The limit in Fire() keeps these within 16 bits.
        const uint32_t b = uint32_t(pv - static_cast<CloudVertex*>(vertices));
        *pv++ = {p.x, p.y, p.z, color, u0, 0.5f};
        for (uint32_t k = 1; k <= n; ++k) {
            const float* pair = bolt.jag + 2 * k;
            GrVec3 c = GrVec3Add(p, GrVec3Scale(u, length * float(k) / float(n + 1)));
            // Scaling by the length makes jaggedness a fraction of the bolt, so long and short
            // bolts look equally bent.
            c = GrVec3Add(c, GrVec3Scale(GrVec3Add(GrVec3Scale(e2, pair[0]), GrVec3Scale(e1, pair[1])), length));
            const GrVec3 a = GrVec3Add(c, side);
            const GrVec3 z = GrVec3Sub(c, side);
            *pv++ = {a.x, a.y, a.z, color, u0 + float(k) * du, 0};
            *pv++ = {z.x, z.y, z.z, color, u0 + float(k) * du, 1};
        }
        *pv++ = {bolt.end.x, bolt.end.y, bolt.end.z, color, u0 + float(n + 1) * du, 0.5f};
        const uint32_t strip[3] = {b, b + 2, b + 1};
        for (uint32_t i : strip)
            *pi++ = uint16_t(i);
        // Joins neighbouring pairs, n - 1 quads in all. One segment has a single pair and gets
        // none, only the two end triangles.
        for (uint32_t j = 0; j + 2 <= n; ++j) {
            const uint32_t quad[6] = {b + 2 * j + 1, b + 2 * j + 2, b + 2 * j + 3,
                                      b + 2 * j + 2, b + 2 * j + 4, b + 2 * j + 3};
            for (uint32_t i : quad)
                *pi++ = uint16_t(i);
        }
        const uint32_t tip[3] = {b + 2 * n - 1, b + 2 * n, b + 2 * n + 1};
        for (uint32_t i : tip)
            *pi++ = uint16_t(i);
    }
    ASSERT_MSG(pv == static_cast<CloudVertex*>(vertices) + vertexCount, "pv == (Vertex *)vertices + vertexCount");
    ASSERT_MSG(pi == indices + indexCount, "pi == indices + indexCount");
}
