// Particle cloud geometry of grcloud.h: colour and size ramps, the flipbook, the depth sort and
// the vertices and indices each particle becomes.
#include <cmath>
#include <cstring>

#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "base/rtl/math.h"
#include "base/rtl/mem.h"
#include "base/rtl/radix.h"
#include "engine/gr/grcloudint.h"

namespace {

// Ramps bake at most this many samples, 60 per second of the longest life.
const uint32_t GR_CLOUD_RAMP_SAMPLES = 256;
const float GR_RAMP_SAMPLES_PER_SECOND = 60;

// Half the corner offsets of a flat quad turned by k x 22.5 degrees: 0.5 (cos, -sin).
const float GR_CLOUD_TURNS[16][2] = {
    {0.5f, 0},  {0.46194f, -0.191342f},  {0.353553f, -0.353553f},  {0.191342f, -0.46194f},
    {0, -0.5f}, {-0.191342f, -0.46194f}, {-0.353553f, -0.353553f}, {-0.46194f, -0.191342f},
    {-0.5f, 0}, {-0.46194f, 0.191342f},  {-0.353553f, 0.353553f},  {-0.191342f, 0.46194f},
    {0, 0.5f},  {0.191342f, 0.46194f},   {0.353554f, 0.353553f},   {0.46194f, 0.191342f},
};

// The pair of keys around `t` and the fraction between them.
void FindKeys(uint32_t keyCount, const float* keyTime, float t, uint32_t* previous, uint32_t* next, float* f) {
    // The negated test sends a NaN time to the first key, along with times at or before it.
    if (!(t > keyTime[0])) {
        *previous = *next = 0;
        *f = 0;
        return;
    }
    uint32_t k = 0;
    // A key at exactly `t` is passed, so of several keys at one time the last wins and a ramp can
    // jump: times 0, 1, 1, 2 with t = 1 give the pair 2 and 3.
    while (k + 1 < keyCount && !(keyTime[k + 1] > t))
        ++k;
    if (k + 1 >= keyCount) {
        *previous = *next = keyCount - 1;
        *f = 0;
        return;
    }
    *previous = k;
    *next = k + 1;
    float span = keyTime[k + 1] - keyTime[k];
    *f = span > 0 ? (t - keyTime[k]) / span : 0;
}

// Works byte by byte, so the channel order does not matter. Halfway from 0 to 255 is 127.5, which
// the cast cuts to 127.
uint32_t LerpColor(uint32_t a, uint32_t b, float f) {
    uint32_t result = 0;
    for (uint32_t shift = 0; shift < 32; shift += 8) {
        float channel = float((a >> shift) & 0xFF) * (1 - f) + float((b >> shift) & 0xFF) * f;
        result |= (uint32_t(channel) & 0xFF) << shift;
    }
    return result;
}

// Turns an age into the nearest sample of a baked table, which needs at least one entry because
// `count - 1` wraps at 0. The rate of 0 that goes with a constant ramp gives sample 0 for any age.
uint32_t RampIndex(float age, float samplesPerSecond, uint32_t count) {
    float sample = age * samplesPerSecond;
    if (!(sample > 0))
        return 0;
    // Compared as a float first, so that a huge or infinite sample is not converted. Rounding up
    // can still reach `count` (255.7 of 256 becomes 256), hence the second clamp.
    uint32_t index = sample < float(count) ? MathRoundToUnsigned(sample) : count;
    return index < count ? index : count - 1;
}

// The flipbook frame a particle of `age` shows.
uint32_t FlipbookFrame(const CloudFlipbook& book, float age) {
    // Adding a half before the floor rounds to the nearest frame, so at 10 frames per second the
    // first change comes at 0.05 seconds, not 0.1.
    double step = std::floor(double(book.framesPerSecond) * age + 0.5);
    if (!std::isfinite(step))
        return 0;
    // fmod keeps the sign of its first operand, so a negative rate can leave a negative remainder:
    // -1 of 8 frames becomes 7 below.
    double frame = std::fmod(step + book.startCell, double(book.frameCount));
    return frame >= 0 ? uint32_t(frame) : uint32_t(frame + book.frameCount) % book.frameCount;
}

}  // namespace

uint32_t IGrRampSampleCount(float lifetime, uint32_t maxSamples, float* samplesPerSecond) {
    double samples = std::floor(double(GR_RAMP_SAMPLES_PER_SECOND) * lifetime) + 1;
    if (!(samples >= 2)) {
        // No life to spread a ramp over: the first sample holds.
        *samplesPerSecond = 0;
        return 1;
    }
    // Compared as doubles, so that a very long life is capped before the conversion. The n samples
    // span n - 1 steps, with the first at birth and the last at `lifetime`: 2 seconds give 121
    // samples at 60 per second, 10 seconds capped at 256 give 25.5 per second.
    uint32_t n = samples < double(maxSamples) ? uint32_t(samples) : maxSamples;
    *samplesPerSecond = float(n - 1) / lifetime;
    return n;
}

void IGrRampBakeColors(uint32_t keyCount, const float* keyTime, const uint32_t* keyColor, uint32_t count,
                       float samplesPerSecond, TArray<uint32_t>* table) {
    table->SetCount(count);
    // A rate of 0 makes the step infinite, but IGrRampSampleCount pairs that rate with a count of
    // 1, so time 0 alone is sampled.
    float step = 1 / samplesPerSecond;
    float t = 0;
    for (uint32_t j = 0; j < count; ++j) {
        uint32_t previous, next;
        float f;
        FindKeys(keyCount, keyTime, t, &previous, &next, &f);
        (*table)[j] = LerpColor(keyColor[previous], keyColor[next], f);
        t += step;
    }
}

// Colours and scales share one index in Fill, hence one m_samplesPerSecond. The ramp is baked
// against m_lifetime.max as it stands at the call.
void GrCloudSetColorRamp(HGrCloud cloud, uint32_t rampKeyCount, const float* rampTime, const uint32_t* rampColor) {
    CIGrCloud* ptr = IGrCloudGet(cloud);
    ASSERT(rampKeyCount);
    ASSERT(rampTime);
    ASSERT(rampColor);
    // A lone colour stays a single entry unless a scale ramp exists; then it is baked to full
    // length, because a rate of 0 would freeze the scales at their first sample.
    if (rampKeyCount <= 1 && !ptr->m_scales.Count()) {
        ptr->m_colors.Set(rampColor, 1);
        ptr->m_samplesPerSecond = 0;
        return;
    }
    float lifetime = ptr->m_lifetime.max;
    uint32_t n = IGrRampSampleCount(lifetime, GR_CLOUD_RAMP_SAMPLES, &ptr->m_samplesPerSecond);
    IGrRampBakeColors(rampKeyCount, rampTime, rampColor, n, ptr->m_samplesPerSecond, &ptr->m_colors);
}

void GrCloudSetScaleRamp(HGrCloud cloud, uint32_t rampKeyCount, const float* rampTime, const float* rampScale) {
    CIGrCloud* ptr = IGrCloudGet(cloud);
    ASSERT(rampKeyCount);
    ASSERT(rampTime);
    ASSERT(rampScale);
    if (rampKeyCount <= 1) {
        ptr->m_scales.Clear();
        ptr->m_size = rampScale[0];
        return;
    }
    uint32_t n = IGrRampSampleCount(ptr->m_lifetime.max, GR_CLOUD_RAMP_SAMPLES, &ptr->m_samplesPerSecond);
    ptr->m_scales.SetCount(n);
    float step = 1 / ptr->m_samplesPerSecond;
    float t = 0;
    for (uint32_t j = 0; j < n; ++j) {
        uint32_t previous, next;
        float f;
        FindKeys(rampKeyCount, rampTime, t, &previous, &next, &f);
        ptr->m_scales[j] = rampScale[previous] * (1 - f) + rampScale[next] * f;
        t += step;
    }
    // A colour table of another length, such as a single colour, is refilled with its first entry
    // so that one index fits both tables. At least one colour must be present here.
    if (ptr->m_colors.Count() != n) {
        uint32_t first = ptr->m_colors[0];
        ptr->m_colors.SetCount(n);
        for (uint32_t& color : ptr->m_colors)
            color = first;
    }
    // Taken from the keys, because baked samples may fall on either side of a peak. While the
    // scale table exists, Fill sizes particles from it and not from m_size.
    float largest = rampScale[0];
    for (uint32_t k = 1; k < rampKeyCount; ++k)
        largest = MathMaxF(largest, rampScale[k]);
    ptr->m_size = largest;
}

void GrCloudSetFlipbook(HGrCloud cloud, uint32_t across, uint32_t down, uint32_t startCell, uint32_t frameCount,
                        float framesPerSecond) {
    CIGrCloud* ptr = IGrCloudGet(cloud);
    // A file may give any counts; zero cells or frames would divide by zero, and the table is
    // kept to one frame per cell of a 256 x 256 sheet.
    if (!across || !down || !frameCount || frameCount > 65536) {
        LogMsg(2, "GrCloudSetFlipbook(): %u x %u cells, %u frames refused", across, down, frameCount);
        return;
    }
    if (!ptr->m_flipbook)
        ptr->m_flipbook = MemNewObject<CloudFlipbook>(__FILE__, __LINE__);
    CloudFlipbook& book = *ptr->m_flipbook;
    book.across = across;
    book.down = down;
    book.startCell = startCell;
    book.frameCount = frameCount;
    book.framesPerSecond = framesPerSecond;
    book.uv.SetCount(frameCount * 8);
    for (uint32_t i = 0; i < frameCount; ++i) {
        uint64_t cell = uint64_t(startCell) + i;
        // Cells run along a row, then down: on a sheet 4 across and 2 down, cell 5 is column 1 of
        // row 1, with u from 0.25 to 0.5 and v from 0.5 to 1.
        float u0 = float(cell % across) / float(across);
        float v0 = float(cell / across) / float(down);
        float u1 = u0 + 1.0f / float(across);
        float v1 = v0 + 1.0f / float(down);
        // The same order round the square as the corners in Fill: upper left, upper right, lower
        // right, lower left.
        const float pairs[8] = {u0, v0, u1, v0, u1, v1, u0, v1};
        for (uint32_t k = 0; k < 8; ++k)
            book.uv[i * 8 + k] = pairs[k];
    }
    // Fill reads the flipbook on its quad path alone, so the cloud must draw quads. This changes
    // the counts that GetVertexCount and GetIndexCount report.
    ptr->m_flags |= GR_CLOUD_QUAD_GEOMETRY;
}

uint32_t CIGrCloud::GetIndexCount() const {
    return (m_flags & GR_CLOUD_QUAD_GEOMETRY) ? 6 * m_particleArray.Count() : 0;
}

uint32_t CIGrCloud::GetVertexCount() const {
    return ((m_flags & GR_CLOUD_QUAD_GEOMETRY) ? 4 : 3) * m_particleArray.Count();
}

namespace {

// The depth sort's scratch arrays, kept from fill to fill so that a sort allocates nothing once
// they have grown: the graphics code runs on one thread.
struct CloudSortScratch {
    // The keys that Fill hands to the sort. They are gathered into `keys` below, so the two arrays
    // must stay separate.
    TArray<float> depths;
    TArray<uint64_t> work;
    TArray<uint32_t> order;
    TArray<CloudParticle> particles;
    TArray<float> keys;
};
CloudSortScratch s_cloudSort;

// The order of keys that hold a NaN, which the radix order has no place for.
void CloudQuicksortByDepth(CloudParticle* particles, float* keys, uint32_t count) {
    // Quicksort on the middle element with an explicit stack: no recursion, no allocation. The
    // larger side waits on the stack while the smaller one is sorted, so 64 entries hold any count.
    struct Span {
        int32_t first, last;
    } stack[64];
    uint32_t depth = 0;
    stack[depth++] = {0, int32_t(count) - 1};
    while (depth) {
        Span span = stack[--depth];
        while (span.first < span.last) {
            float pivot = keys[span.first + (span.last - span.first) / 2];
            int32_t i = span.first;
            int32_t j = span.last;
            while (i <= j) {
                // Both scans stop at a key equal to the pivot and at a NaN, for which every
                // comparison is false. That keeps them inside the span, and the swap moves both
                // cursors on, so the loop ends even when the pivot is NaN.
                while (keys[i] > pivot)
                    ++i;
                while (pivot > keys[j])
                    --j;
                if (i <= j) {
                    float key = keys[i];
                    keys[i] = keys[j];
                    keys[j] = key;
                    CloudParticle particle = particles[i];
                    particles[i] = particles[j];
                    particles[j] = particle;
                    ++i;
                    --j;
                }
            }
            if (j - span.first < span.last - i) {
                stack[depth++] = {i, span.last};
                span.last = j;
            } else {
                stack[depth++] = {span.first, j};
                span.first = i;
            }
        }
    }
}

}  // namespace

void IGrCloudSortByDepth(CloudParticle* particles, float* keys, uint32_t count) {
    CloudSortScratch& scratch = s_cloudSort;
    scratch.work.SetCount(2 * count);
    scratch.order.SetCount(count);
    uint32_t* order = scratch.order.Ptr();
    // The radix pass yields an order of indices; when it declines, the quicksort moves keys and
    // particles together in place.
    if (!RadixOrderDescending(keys, count, order, scratch.work.Ptr())) {
        CloudQuicksortByDepth(particles, keys, count);
        return;
    }
    scratch.particles.SetCount(count);
    scratch.keys.SetCount(count);
    CloudParticle* movedParticles = scratch.particles.Ptr();
    float* movedKeys = scratch.keys.Ptr();
    for (uint32_t i = 0; i < count; ++i) {
        // order[i] is the old place of the i-th farthest: keys 1, 3, 2 give the order 1, 2, 0. A
        // second array is needed because writing in place would overwrite particles still to be
        // read.
        movedParticles[i] = particles[order[i]];
        movedKeys[i] = keys[order[i]];
    }
    std::memcpy(particles, movedParticles, count * sizeof(CloudParticle));
    std::memcpy(keys, movedKeys, count * sizeof(float));
}

// Sorts if asked, builds the corner offsets that particles share, then places corners around each
// transformed centre. The group transform is already in the vertices, which *transformed = 1
// reports. Sorting reorders m_particleArray itself, so a particle's index may change with a fill.
void CIGrCloud::Fill(uint32_t vertexCount, void* vertices, uint32_t vertexFvf, uint32_t indexCount, uint16_t* indices,
                     const GrMatrix* groupMatrices, const GrMatrix* view, uint32_t* transformed, uint32_t itemFlags) {
    const bool quads = (m_flags & GR_CLOUD_QUAD_GEOMETRY) != 0;
    const uint32_t count = m_particleArray.Count();
    ASSERT_MSG(vertexFvf == CloudVertex::Fvf, "vertexFvf == CloudVertex::Fvf");
    ASSERT_MSG(vertexCount == (quads ? 4 : 3) * count,
               "vertexCount == ((m_flags & GR_CLOUD_QUAD_GEOMETRY) ? 4 * m_particleArray.Count() : 3 * "
               "m_particleArray.Count())");
    ASSERT_MSG(indexCount == (quads ? 6 * count : 0),
               "indexCount == ((m_flags & GR_CLOUD_QUAD_GEOMETRY) ? 6 * m_particleArray.Count() : 0)");
    *transformed = 1;
    const GrMatrix& g = groupMatrices[0];
    if ((itemFlags & GR_ITEM_SORT_FLAGS) && count >= 2) {
        GrVec3 axis;
        // The third row of view times group, without translation: its dot product with a local
        // position is the view depth less a constant, which cannot change the order. One dot
        // product replaces two transforms per particle.
        axis.x = view->m[2][0] * g.m[0][0] + view->m[2][1] * g.m[1][0] + view->m[2][2] * g.m[2][0];
        axis.y = view->m[2][0] * g.m[0][1] + view->m[2][1] * g.m[1][1] + view->m[2][2] * g.m[2][1];
        axis.z = view->m[2][0] * g.m[0][2] + view->m[2][1] * g.m[1][2] + view->m[2][2] * g.m[2][2];
        TArray<float>& depths = s_cloudSort.depths;
        depths.SetCount(count);
        for (uint32_t i = 0; i < count; ++i)
            depths[i] = GrVec3Dot(axis, m_particleArray[i].position);
        IGrCloudSortByDepth(m_particleArray.Ptr(), depths.Ptr(), count);
    }
    // Corner offsets do not pass through the group matrix, so its scale is applied by hand. The
    // length of the first row stands for all axes, which assumes a uniform scale.
    const float s = MathSqrt(g.m[0][0] * g.m[0][0] + g.m[0][1] * g.m[0][1] + g.m[0][2] * g.m[0][2]);
    const bool scaled = m_scales.Count() != 0;
    const bool halve = (itemFlags & GR_ITEM_HALVE_COLORS) != 0;
    CloudVertex* out = static_cast<CloudVertex*>(vertices);
    GrVec3 corners[4];
    // The offsets are taken from view space to world space, so that the quads face the viewer, and
    // are built once for all particles. Flat quads turn per particle and get theirs in the loop.
    if (quads && !(m_flags & GR_CLOUD_FLAT_QUADS)) {
        const float h = s / 2;
        const GrVec3 square[4] = {{-h, h, 0}, {h, h, 0}, {h, -h, 0}, {-h, -h, 0}};
        for (uint32_t k = 0; k < 4; ++k)
            corners[k] = GrMatrixInvTransformVector(*view, square[k]);
    } else if (!quads) {
        // Without a scale ramp m_size goes in here and the loop's factor is 1; with one, each
        // particle's scale is applied there.
        const float big = scaled ? s : s * m_size;
        const GrVec3 triangle[3] = {{0, 1.5f * big, 0}, {big, -0.5f * big, 0}, {-big, -0.5f * big, 0}};
        for (uint32_t k = 0; k < 3; ++k)
            corners[k] = GrMatrixInvTransformVector(*view, triangle[k]);
    }
    static const float s_quadUv[8] = {0, 0, 1, 0, 1, 1, 0, 1};
    // In units of `big` these are u = 0.5 + x and v = 0.5 - y, so the texture's 0 to 1 square has
    // the edge `big`, and the triangle just encloses it: at y = 0.5 it reaches 0.5 to either side.
    static const float s_triangleUv[6] = {0.5f, -1, 1.5f, 1, -0.5f, 1};
    for (uint32_t p = 0; p < count; ++p) {
        const CloudParticle& particle = m_particleArray[p];
        const GrVec3 centre = GrMatrixTransformPoint(g, particle.position);
        const uint32_t index = RampIndex(particle.age, m_samplesPerSecond, m_colors.Count());
        uint32_t color = m_colors[index];
        color = halve ? IGrColorHalve(color) : color;
        // The index was bounded by the colour table, so it is clamped again for the scales.
        float size = scaled ? m_scales[index < m_scales.Count() ? index : m_scales.Count() - 1] : m_size;
        if (!quads) {
            const float factor = scaled ? size : 1;
            for (uint32_t k = 0; k < 3; ++k) {
                const GrVec3 at = GrVec3Add(centre, GrVec3Scale(corners[k], factor));
                *out++ = {at.x, at.y, at.z, color, s_triangleUv[2 * k], s_triangleUv[2 * k + 1]};
            }
            continue;
        }
        if (m_flags & GR_CLOUD_FLAT_QUADS) {
            for (uint32_t k = 0; k < 4; ++k) {
                // Four steps of 22.5 degrees make a quarter turn, and the mask wraps any turn into
                // the table: a turn of 2 uses rows 2, 6, 10 and 14. The corners lie half the size
                // from the centre, so here the size is the diagonal, not the edge.
                const float* turn = GR_CLOUD_TURNS[(particle.turn + 4 * k) & 15];
                corners[k] = {s * turn[0], s * turn[1], 0};
            }
        }
        const float* uv = s_quadUv;
        if (m_flipbook)
            uv = &m_flipbook->uv[FlipbookFrame(*m_flipbook, particle.age) * 8];
        for (uint32_t k = 0; k < 4; ++k) {
            const GrVec3 at = GrVec3Add(centre, GrVec3Scale(corners[k], size));
            *out++ = {at.x, at.y, at.z, color, uv[2 * k], uv[2 * k + 1]};
        }
        const uint16_t b = uint16_t(4 * p);
        // The two triangles share the edge between corners 1 and 3 and wind the same way; particle
        // 1 gets 4, 5, 7, 7, 5, 6.
        const uint16_t quad[6] = {
            b, uint16_t(b + 1), uint16_t(b + 3), uint16_t(b + 3), uint16_t(b + 1), uint16_t(b + 2)};
        for (uint16_t i : quad)
            *indices++ = i;
    }
}
