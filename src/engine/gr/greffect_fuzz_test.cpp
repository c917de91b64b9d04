// Mutated cloth, cloud, lightning and streak records from model files, handed to the creators and
// setters and then stepped and drawn as the model animation and the back end would.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/gr/grbuild.h"
#include "engine/gr/grcloth.h"
#include "engine/gr/grcloud.h"
#include "engine/gr/grcloud_test.h"
#include "engine/gr/grfvf.h"
#include "engine/gr/grlightning.h"
#include "engine/gr/grsolid.h"
#include "engine/gr/grstreak.h"
#include "engine/gr/grtransform.h"
#include "testkit/fuzz.h"

namespace {

// Turns byte strings into graphics effects and runs them through their whole life, to show that
// damaged model data is either refused or handled. Samples builds one starting record of each kind
// with Writer, and TestFuzz passes variants of them to the test's callback, which picks a runner
// by the first word. A runner reads its fields through Record, creates the effect, adds its parts,
// then steps it through FRAMES with a Draw after each step, and closes it. A record has no field
// names: order alone gives a value its meaning, so a change to a runner's reads needs the same
// change in its sample.
enum RecordKind : uint32_t { RECORD_CLOUD, RECORD_LIGHTNING, RECORD_STREAK, RECORD_CLOTH, RECORD_KINDS };

// Reads a record as a model file reader would: values run out as zeros, and a count never
// exceeds what the remaining bytes can hold.
class Record {
public:
    Record(const uint8_t* data, size_t bytes) : m_data(data), m_left(bytes) {}

    // With 2 bytes left, those two fill the start of `value` and the rest stays zero. From then on
    // n is 0, the pointer stands still and each read gives 0, so a runner can go on past the end
    // of a short record.
    uint32_t U32() {
        uint32_t value = 0;
        const size_t n = std::min<size_t>(4, m_left);
        std::memcpy(&value, m_data, n);
        m_data += n;
        m_left -= n;
        return value;
    }
    // Copies the bits unchanged, so NaN, infinities and huge values reach the creators and
    // setters.
    float F32() {
        uint32_t bits = U32();
        float value;
        std::memcpy(&value, &bits, 4);
        return value;
    }
    // A braced list is evaluated from left to right, so the values come out in record order. The
    // arguments of an ordinary function call have no such guarantee.
    GrRange Range() { return {F32(), F32()}; }
    GrVec3 Vec() { return {F32(), F32(), F32()}; }
    // Takes the least of the stated count, the whole entries of `stride` bytes that still fit, and
    // `cap`. The braces make U32 run first, so m_left no longer includes the count itself. A count
    // of 1000 with 100 bytes after it, a stride of 24 and a cap of 8 gives 4.
    uint32_t Count(size_t stride, uint32_t cap) {
        const size_t count = std::min<size_t>({U32(), m_left / stride, cap});
        return uint32_t(count);
    }
    std::vector<uint32_t> U32s(uint32_t n) {
        std::vector<uint32_t> values(n);
        for (uint32_t& v : values)
            v = U32();
        return values;
    }
    std::vector<float> F32s(uint32_t n) {
        std::vector<float> values(n);
        for (float& v : values)
            v = F32();
        return values;
    }
    // Each value takes four bytes of the record and keeps its low 16 bits, so 0x00010002 reads as
    // 2. Strides passed to Count must therefore allow 4 bytes per index, not 2.
    std::vector<uint16_t> U16s(uint32_t n) {
        std::vector<uint16_t> values(n);
        for (uint16_t& v : values)
            v = uint16_t(U32());
        return values;
    }

private:
    const uint8_t* m_data;
    // Bytes not yet read. It must shrink together with each advance of m_data, since it is the one
    // guard against reading past the record.
    size_t m_left;
};

// The counterpart of Record: every field is four bytes in the machine's own byte order, and the
// calls chain so that a sample reads as one list of fields.
class Writer {
public:
    Writer& U(uint32_t v) {
        m_bytes.append(reinterpret_cast<const char*>(&v), 4);
        return *this;
    }
    Writer& F(float v) {
        m_bytes.append(reinterpret_cast<const char*>(&v), 4);
        return *this;
    }
    std::string Bytes() const { return m_bytes; }

private:
    std::string m_bytes;
};

// Time steps, one per pass of a runner's loop. They mix short and long steps and end with a step
// of zero. The samples carry data for six steps, so a longer list would read zeros for the rest.
const float FRAMES[] = {0.016f, 0.1f, 0.5f, 3, 0.034f, 0};

// Draws the effect as the back end would: its counts, then a fill into buffers of that size.
void Draw(HHandle effect, uint32_t itemFlags) {
    CIGrDynamic* dynamic = static_cast<CIGrDynamic*>(IGrIdFromHandle(effect, GR_GEOMETRY_KEY, DDI_TYPE_DYNAMIC));
    const uint32_t vertexCount = dynamic->GetVertexCount();
    const uint32_t indexCount = dynamic->GetIndexCount();
    const uint32_t fvf = dynamic->GetVertexFvf();
    // The extra byte here and the extra index below keep the vectors from being empty, so that
    // Fill gets real pointers even when the effect has nothing to draw.
    std::vector<uint8_t> vertices(size_t(vertexCount) * GrFvfGetVertexSize(fvf) + 1);
    std::vector<uint16_t> indices(indexCount + 1);
    std::vector<GrMatrix> groups(256);
    for (GrMatrix& m : groups)
        GrMatrixIdentity(&m);
    GrMatrix view;
    GrMatrixIdentity(&view);
    view.m[2][3] = 10;
    uint32_t transformed = 0;
    dynamic->Fill(vertexCount, vertices.data(), fvf, indexCount, indices.data(), groups.data(), &view, &transformed,
                  itemFlags);
    // Every index must name a vertex that was filled. With no vertices the limit is 1, so index 0
    // still passes. A failure returns from Draw alone, and the runner goes on to close its effect.
    for (uint32_t i = 0; i < indexCount; ++i)
        ASSERT_LT(indices[i], std::max<uint32_t>(vertexCount, 1u));
}

void RunCloud(Record& r) {
    // The mask keeps the group within 0 to 3.
    const uint32_t group = r.U32() & 3;
    const float size = r.F32();
    const GrVec3 force = r.Vec(), gravity = r.Vec();
    const float drag = r.F32();
    const GrRange lifetime = r.Range();
    HGrCloud cloud = GrCloudCreate(group, size, force, gravity, drag, lifetime, 0, nullptr, r.U32());
    // A refused record is a good outcome: there is nothing to step or close.
    if (!cloud)
        return;
    const uint32_t emitters = r.Count(72, 6);
    for (uint32_t e = 0; e < emitters; ++e) {
        const uint32_t shape = r.U32();
        const float period = r.F32();
        const GrRange spread = r.Range();
        const GrVec3 velocity = r.Vec();
        const GrRange inherit = r.Range(), push = r.Range(), jitter = r.Range(), mass = r.Range();
        GrCloudAddEmitter(cloud, shape, period, spread, velocity, inherit, push, jitter, mass);
    }
    // 24 bytes are four plane values, a type and a damping.
    const uint32_t obstacles = r.Count(24, 8);
    std::vector<GrPlane> planes(obstacles);
    std::vector<uint32_t> types(obstacles);
    std::vector<float> dampings(obstacles);
    for (uint32_t o = 0; o < obstacles; ++o) {
        planes[o] = {r.F32(), r.F32(), r.F32(), r.F32()};
        types[o] = r.U32();
        dampings[o] = r.F32();
    }
    GrCloudSetObstacles(cloud, obstacles, planes.data(), types.data(), dampings.data());
    const uint32_t colorKeys = r.Count(8, 64);
    // All the times come first and then all the colors, not pairs. The stride of 8 covers one of
    // each.
    const std::vector<float> colorTimes = r.F32s(colorKeys);
    const std::vector<uint32_t> colors = r.U32s(colorKeys);
    if (colorKeys)
        GrCloudSetColorRamp(cloud, colorKeys, colorTimes.data(), colors.data());
    const uint32_t scaleKeys = r.Count(8, 64);
    const std::vector<float> scaleTimes = r.F32s(scaleKeys);
    const std::vector<float> scales = r.F32s(scaleKeys);
    if (scaleKeys)
        GrCloudSetScaleRamp(cloud, scaleKeys, scaleTimes.data(), scales.data());
    // These go in unchecked, zeros and huge values included, so the setter itself has to cope with
    // them.
    const uint32_t across = r.U32(), down = r.U32(), start = r.U32(), frames = r.U32();
    GrCloudSetFlipbook(cloud, across, down, start, frames, r.F32());
    // Eight flags cover the six emitters that the cap above allows. The third is off, so both
    // states are passed.
    const bool enabled[8] = {true, true, false, true, true, true, true, true};
    for (float t : FRAMES) {
        // GrCloudSetEmitterTransform is given no matrix, so the world transform is set first, to a
        // new place from the record at each step.
        GrTransformIdentity(GR_TRANSFORM_WORLD);
        GrTransformTranslate(GR_TRANSFORM_WORLD, r.Vec());
        for (uint32_t e = 0; e < emitters; ++e)
            GrCloudSetEmitterTransform(cloud, e);
        GrCloudUpdate(cloud, t, {0, 0, 0}, 8, enabled);
        // The steps of 0.5 and 3 draw with item flags and the others without, so one record goes
        // through both.
        Draw(cloud, t > 0.2f ? 0x40000 | 0x2000 : 0);
    }
    GrCloudStop(cloud);
    // A cloud must still draw after it has been stopped.
    Draw(cloud, 0x20000);
    HandleClose(cloud);
}

void RunLightning(Record& r) {
    const uint32_t group = r.U32() & 3;
    const GrRange lifetime = r.Range();
    const float flicker = r.F32();
    // Passed on without a limit, so an absurd segment count is for GrLightningCreate to handle.
    const uint32_t segments = r.U32();
    const float scroll = r.F32(), length = r.F32(), width = r.F32(), jag = r.F32();
    HGrLightning effect = GrLightningCreate(group, lifetime, flicker, segments, scroll, length, width, jag, r.U32());
    if (!effect)
        return;
    const uint32_t targets = r.Count(24, 40);
    for (uint32_t i = 0; i < targets; ++i) {
        const uint32_t shape = r.U32();
        const GrRange spread = r.Range();
        GrLightningAddTarget(effect, shape, spread, r.Vec());
    }
    // 32 bytes are the shape, period, spread, position and a last word.
    const uint32_t sources = r.Count(32, 40);
    for (uint32_t i = 0; i < sources; ++i) {
        const uint32_t shape = r.U32();
        const float period = r.F32();
        const GrRange spread = r.Range();
        const GrVec3 at = r.Vec();
        GrLightningAddSource(effect, shape, period, spread, at, r.U32());
    }
    const uint32_t keys = r.Count(8, 64);
    const std::vector<float> times = r.F32s(keys);
    const std::vector<uint32_t> colors = r.U32s(keys);
    if (keys)
        GrLightningSetColorRamp(effect, keys, times.data(), colors.data());
    for (float t : FRAMES) {
        // Not limited to the sources added above, nor is the target index below, so the setters
        // also meet indices that name nothing.
        const uint32_t index = r.U32();
        const uint32_t shape = r.U32();
        const float period = r.F32();
        const GrRange spread = r.Range();
        const GrVec3 at = r.Vec();
        GrLightningSetSource(effect, index, shape, period, spread, at, r.U32());
        GrLightningSetTarget(effect, r.U32(), shape, spread, r.Vec());
        // The `| 1` keeps this argument from being zero: 6 becomes 7.
        GrLightningUpdate(effect, t, r.U32() | 1, ~0u);
        Draw(effect, 0x2000);
    }
    HandleClose(effect);
}

void RunStreak(Record& r) {
    HGrStreak streak = GrStreakCreate(r.U32() & 3);
    const uint32_t emitters = r.Count(16, 8);
    uint32_t accepted = 0;
    for (uint32_t e = 0; e < emitters; ++e) {
        const float life = r.F32(), period = r.F32(), scale = r.F32();
        // A refused emitter returns a negative number and is not counted. If one of three is
        // refused, `accepted` is 2 and the loop below updates emitters 0 and 1.
        accepted += GrStreakAddEmitter(streak, life, period, scale, r.U32()) >= 0 ? 1 : 0;
    }
    for (float t : FRAMES) {
        for (uint32_t e = 0; e < accepted; ++e) {
            const GrVec3 a = r.Vec(), va = r.Vec(), b = r.Vec(), vb = r.Vec();
            GrStreakUpdateEmitter(streak, e, t, a, va, b, vb);
            GrStreakSetColor(streak, e, r.U32());
        }
        // Comes after the loop over the emitters, so that the bounds take in all the changes of
        // this step before the draw.
        GrStreakUpdateBounds(streak);
        Draw(streak, t > 0.2f ? 0x2000 : 0);
    }
    HandleClose(streak);
}

void RunCloth(Record& r, HGrModel model) {
    const uint32_t texSets = r.U32();
    // Floats per vertex: a position and two for each texture set, so 2 sets give 7. A set count
    // outside 1 to 4 is read as one set, which keeps the array small, while GrClothCreate still
    // gets the raw number.
    const uint32_t stride = 3 + 2 * (texSets >= 1 && texSets <= 4 ? texSets : 1);
    // The cap lies above 65536, the most vertices that 16-bit indices can tell apart, so cloths
    // beyond that size are tried too.
    const uint32_t vertexCount = r.Count(4 * stride, 70000);
    const std::vector<float> vertices = r.F32s(vertexCount * stride);
    const uint32_t indexCount = r.Count(4, 70000);
    const std::vector<uint16_t> indices = r.U16s(indexCount);
    const uint32_t locked = r.U32();
    const uint32_t groupEntries = r.Count(4, 70000);
    const std::vector<uint32_t> groups = r.U32s(groupEntries);
    const uint32_t groupCount = r.U32();
    const uint32_t countEntries = r.Count(4, 300);
    const std::vector<uint32_t> transformCounts = r.U32s(countEntries);
    const uint32_t mapCount = r.Count(4, 5000);
    const std::vector<uint32_t> groupMap = r.U32s(mapCount);
    const uint32_t flags = r.U32();
    // Arrays the builder passes hold what the record says they hold.
    const bool groupsHold = groupEntries >= ((flags & GR_CLOTH_SOFT_LOCK) ? vertexCount : locked);
    // `groupCount` is a raw word, but at most 300 entries are read, so a larger group count ends
    // at the check below.
    const bool countsHold = countEntries >= groupCount;
    // GrClothCreate gets these two arrays without their lengths, so it would read past the end of
    // a short one. A soft lock needs a group for each vertex, otherwise one for each locked
    // vertex.
    if (!groupsHold || !countsHold)
        return;
    // Empty group, count and map arrays go in as null, so the defaults for absent arrays are tried
    // as well.
    HGrCloth cloth = GrClothCreate(texSets, vertexCount, vertices.data(), indexCount, indices.data(), locked,
                                   groupEntries ? groups.data() : nullptr, groupCount,
                                   countEntries ? transformCounts.data() : nullptr, mapCount,
                                   mapCount ? groupMap.data() : nullptr, flags);
    if (!cloth)
        return;
    // Level 0 is the cloth as created, level 1 the coarser one added here. The constraints of
    // level 1 are set even when no such level was added.
    for (uint32_t level = 0; level < 2; ++level) {
        if (level == 1) {
            const uint32_t n = r.U32();
            const uint32_t lodIndexCount = r.Count(4, 70000);
            const std::vector<uint16_t> lodIndices = r.U16s(lodIndexCount);
            // 24 bytes are three weights and three source indices, each stored in four bytes.
            const uint32_t rebuilt = r.Count(24, 70000);
            const std::vector<float> weights = r.F32s(3 * rebuilt);
            const std::vector<uint16_t> sources = r.U16s(3 * rebuilt);
            // GrClothAddLod is not told how many vertices are rebuilt, so the arrays must cover
            // just those past the first n: of 6 vertices, n = 4 leaves 2. The min also stops a
            // wrapped sum from passing: 7 plus 0xFFFFFFFF would come to 6.
            if (rebuilt + std::min(n, vertexCount) == vertexCount)
                GrClothAddLod(cloth, n, lodIndexCount, lodIndices.data(), weights.data(), sources.data());
        }
        const uint32_t constraints = r.Count(12, 70000);
        const std::vector<uint16_t> pairs = r.U16s(2 * constraints);
        const std::vector<float> rests = r.F32s(constraints);
        GrClothSetConstraints(cloth, level, constraints, pairs.data(), rests.data());
    }
    const uint32_t colliders = r.Count(32, 8);
    for (uint32_t c = 0; c < colliders; ++c) {
        const uint32_t type = r.U32(), part = r.U32();
        const GrVec3 point = r.Vec(), vector = r.Vec();
        GrClothAddCollider(cloth, type, part, point, vector, r.F32());
    }
    // The number of weights need not match the vertex count. It is passed along, so the setter can
    // tell.
    const uint32_t soft = r.Count(4, 70000);
    const std::vector<float> weights = r.F32s(soft);
    GrClothSetSoftLock(cloth, soft, weights.data());
    for (float t : FRAMES) {
        // Any word may come here, including levels the cloth does not have.
        GrClothSetLod(cloth, r.U32());
        GrTransformIdentity(GR_TRANSFORM_WORLD);
        GrTransformTranslate(GR_TRANSFORM_WORLD, r.Vec());
        // Takes no matrix, so it has to follow the world transform and come before GrClothUpdate,
        // which is handed the model.
        GrModelSetTransform(model, 0);
        // The mask and the + 1 keep this argument within 1 to 32, so it is never zero and a single
        // step stays bounded.
        GrClothUpdate(cloth, t, (r.U32() & 31) + 1, model, 0, r.Vec(), r.F32());
        Draw(cloth, 0);
    }
    HandleClose(cloth);
}

std::vector<std::string> Samples() {
    std::vector<std::string> samples;
    Writer cloud;
    // The kind, then the group, size, force, gravity, drag, lifetime and last word, as RunCloud
    // reads them.
    cloud.U(RECORD_CLOUD).U(0).F(0.5f).F(0).F(0).F(1).F(0).F(0).F(-9.8f).F(0.1f).F(0.5f).F(2).U(1);
    cloud.U(2);
    for (uint32_t shape : {GR_CLOUD_EMIT_CIRCLE, GR_CLOUD_EMIT_RECT})
        cloud.U(shape).F(0.05f).F(0.5f).F(1).F(0).F(0).F(2).F(0).F(1).F(0.1f).F(0.2f).F(0).F(0.5f).F(1).F(2);
    cloud.U(1).F(0).F(0).F(1).F(0.5f).U(GR_CLOUD_OBSTACLE_BOUNCE).F(0.2f);
    cloud.U(2).F(0).F(2).U(0xFFFFFFFF).U(0x00FF0000);
    cloud.U(2).F(0).F(2).F(1).F(3);
    cloud.U(4).U(4).U(2).U(8).F(10);
    // One translation of three floats for each of the six time steps.
    for (uint32_t i = 0; i < 18; ++i)
        cloud.F(float(i) * 0.3f);
    samples.push_back(cloud.Bytes());

    Writer bolt;
    bolt.U(RECORD_LIGHTNING).U(0).F(0.1f).F(0.3f).F(10).U(6).F(2).F(1).F(0.2f).F(0.3f).U(GR_LIGHTNING_PHASE);
    // Three targets, then two sources. Their counts bound the indices used in the steps below, i %
    // 3 and i & 1, so the unchanged record changes parts that exist.
    bolt.U(3);
    for (uint32_t t = 0; t < 3; ++t)
        bolt.U(t).F(0).F(1).F(float(t) * 3).F(5).F(0);
    bolt.U(2);
    for (uint32_t s = 0; s < 2; ++s)
        bolt.U(s).F(0.05f).F(0.5f).F(1).F(0).F(0).F(float(s)).U(7);
    bolt.U(2).F(0).F(0.3f).U(0xFFFFFFFF).U(0);
    // Fourteen fields for each of the six steps: nine for the source, four for the target and one
    // for the update.
    for (uint32_t i = 0; i < 6; ++i)
        bolt.U(i & 1).U(1).F(0.02f).F(0).F(1).F(0).F(float(i)).F(0).U(3).U(i % 3).F(1).F(2).F(3).U(3);
    samples.push_back(bolt.Bytes());

    Writer streak;
    streak.U(RECORD_STREAK).U(0).U(2);
    // Two emitters with different flags, so that both ways of working have a starting point.
    streak.F(1).F(0.25f).F(2).U(0).F(0.5f).F(0.05f).F(1).U(GR_STREAK_BY_DISTANCE | GR_STREAK_NO_FADE);
    // Two emitters in each of six steps make 12 blocks, each of four vectors and a color.
    for (uint32_t i = 0; i < 12; ++i) {
        for (uint32_t k = 0; k < 12; ++k)
            streak.F(float(i) * 0.5f + float(k));
        streak.U(0x80FF8040);
    }
    samples.push_back(streak.Bytes());

    Writer cloth;
    cloth.U(RECORD_CLOTH).U(1).U(6);
    // A grid of two columns and three rows with one texture set: vertex 5 lies at (1, 0, -2) with
    // texture coordinates (1, 2).
    for (uint32_t v = 0; v < 6; ++v)
        cloth.F(float(v % 2)).F(0).F(-float(v / 2)).F(float(v % 2)).F(float(v / 2));
    cloth.U(12);
    for (uint32_t i : {0, 1, 2, 2, 1, 3, 2, 3, 4, 4, 3, 5})
        cloth.U(i);
    // Two locked vertices in group 0, then one group of one transform, a map of one entry and the
    // flags.
    cloth.U(2).U(2).U(0).U(0).U(1).U(1).U(1).U(1).U(0).U(GR_CLOTH_DOUBLE_SIDED | GR_CLOTH_NORMALIZE);
    cloth.U(5);
    // Five pairs of neighbors in the grid, each one unit apart, which is the rest length written
    // below.
    for (uint32_t i : {0, 2, 1, 3, 2, 4, 3, 5, 2, 3})
        cloth.U(i);
    for (uint32_t i = 0; i < 5; ++i)
        cloth.F(1);
    // The coarser level keeps 4 vertices, draws two triangles and rebuilds the other 2, so 4 + 2
    // matches the 6 of the cloth.
    cloth.U(4).U(6).U(0).U(1).U(2).U(2).U(1).U(3).U(2);
    for (uint32_t i = 0; i < 6; ++i)
        cloth.F(0.5f);
    for (uint32_t i = 0; i < 6; ++i)
        cloth.U(i % 4);
    cloth.U(2).U(0).U(1).U(2).U(3).F(1);
    cloth.U(2).U(GR_CLOTH_COLLIDE_SPHERE).U(0).F(0).F(0).F(-1).F(0).F(0).F(1).F(0.5f);
    cloth.U(GR_CLOTH_COLLIDE_PLANE).U(0).F(0).F(0).F(-2).F(0).F(0).F(1).F(0);
    cloth.U(0);
    for (uint32_t i = 0; i < 6; ++i)
        cloth.U(i % 2).F(0).F(float(i)).F(0).U(4).F(0).F(0).F(-10).F(1);
    samples.push_back(cloth.Bytes());
    return samples;
}

class GrEffectFuzz : public GrEffectTest {};

TEST_F(GrEffectFuzz, MutatedRecordsNeverCrashHangOrAssert) {
    HGrMaterial material = GrMaterialCreateSolidDefault(0xFFFFFFFF);
    HGrGeoset geoset = GrBuildQuadGeoset({0, 0, 1, 1}, 0, 1);
    HGrGeometry geometry = geoset;
    HGrModel model = GrModelCreate(1, &geometry, &material, nullptr, nullptr);
    // The test needs the quad only to build the model, which it goes on using after this close.
    // One model then serves all cloth records.
    HandleClose(geoset);
    TestFuzz(Samples(), 0xEFF3C7, 400, [&](const uint8_t* data, size_t bytes) {
        Record record(data, bytes);
        // Seeding for each record makes a run depend on that record alone, not on those before it,
        // so a failure can be repeated from its bytes.
        GrRandomSeed(uint32_t(bytes));
        // The remainder lets every first word choose a runner: 7 % 4 is 3, a cloth, which the
        // default case takes.
        switch (record.U32() % RECORD_KINDS) {
        case RECORD_CLOUD:
            RunCloud(record);
            break;
        case RECORD_LIGHTNING:
            RunLightning(record);
            break;
        case RECORD_STREAK:
            RunStreak(record);
            break;
        default:
            RunCloth(record, model);
            break;
        }
    });
    HandleClose(model);
    HandleClose(material);
}

}  // namespace
