// Particle clouds: births along the emitter's path, motion, obstacles, catch-up after a pause,
// ramps, the flipbook, the depth sort and what the back end is given.
#include "engine/gr/grcloud.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>

#include "engine/gr/grbuild.h"
#include "engine/gr/grcloud_test.h"
#include "engine/gr/grcloudint.h"
#include "engine/gr/grsolid.h"
#include "engine/gr/grtransform.h"
#include "testkit/death.h"
#include "testkit/linux.h"

namespace {

// Fixed inputs that keep the results predictable. A {0, 0} range has no extent, so nothing is
// drawn from it: as spread it puts births exactly on the emitter, as jitter it adds no velocity.
// ONE serves where the minimum must be above 0, such as mass and lifetime.
const GrVec3 ZERO = {0, 0, 0};
const GrRange NONE = {0, 0};
const GrRange ONE = {1, 1};

class GrCloud : public GrEffectTest {
protected:
    // Makes a cloud on transform 0 of size 1 with no force and no rebirth, so a test names only
    // what it varies. The caller owns the handle and closes it. The check is not fatal: a refused
    // cloud comes back as null.
    HGrCloud Cloud(GrRange lifetime, uint32_t flags = 0, float drag = 0, GrVec3 gravity = ZERO) {
        HGrCloud cloud = GrCloudCreate(0, 1, ZERO, gravity, drag, lifetime, 0, nullptr, flags);
        EXPECT_NE(nullptr, cloud);
        return cloud;
    }
    // Reaches the object behind the handle, so tests can read its arrays and plant particles or
    // path values directly.
    static CIGrCloud* Of(HGrCloud cloud) { return IGrCloudGet(cloud); }
    // Steps with four enabled flags, more than the single emitter a test adds. The same call
    // therefore also works after GrCloudStop has removed the emitters.
    static bool Step(HGrCloud cloud, float t) {
        const bool enabled[4] = {true, true, true, true};
        return GrCloudUpdate(cloud, t, ZERO, 4, enabled);
    }
};

// With a 0.25 s period and 0.5 s frames, the first update makes three births, because one falls at
// time 0, and later updates make two.
TEST_F(GrCloud, FirstUpdateEmitsAlongThePathThenTwoPerFrame) {
    HGrCloud cloud = Cloud(ONE);
    ASSERT_EQ(0, GrCloudAddEmitter(cloud, GR_CLOUD_EMIT_SPHERE, 0.25f, NONE, ZERO, NONE, NONE, NONE, ONE));
    // Before the first update every transform also moves the path's start.
    GrTransformIdentity(GR_TRANSFORM_WORLD);
    GrTransformTranslate(GR_TRANSFORM_WORLD, {4, 0, 0});
    GrCloudSetEmitterTransform(cloud, 0);
    // The transform set before the first update has put the path's start at x = 4 too. The lines
    // below move the start back to 0, so that there is a path to travel.
    EXPECT_EQ(4.0f, Of(cloud)->m_emitters[0]->pathPosition.x);
    // A path from x = 0 to 4 at a steady 8 units a second over the first frame.
    Of(cloud)->m_emitters[0]->pathPosition = {0, 0, 0};
    Of(cloud)->m_emitters[0]->pathVelocity = {8, 0, 0};
    EXPECT_TRUE(Step(cloud, 0.5f));
    const TArray<CloudParticle>& particles = Of(cloud)->m_particleArray;
    ASSERT_EQ(3u, particles.Count());
    // Born at u = 0, 0.5 and 1 of the path: 0.5, 0.25 and 0 s old.
    const float ages[3] = {0.5f, 0.25f, 0};
    const float xs[3] = {0, 2, 4};
    // Particles stand in birth order, oldest first. The one born at 0.25 s is 8 * 0.25 = 2 units
    // along the path and has aged 0.5 - 0.25 = 0.25 s.
    for (uint32_t i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(ages[i], particles[i].age);
        EXPECT_NEAR(xs[i], particles[i].position.x, 1e-5);
    }
    EXPECT_TRUE(Step(cloud, 0.5f));
    EXPECT_EQ(5u, particles.Count());  // two more; nobody is older than the 1 s life yet
    // The clock reaches 1.5 s. The particle born at 0.5 s is exactly 1 s old and still lives,
    // since only an age above the lifetime kills; hence the bound below includes 1.
    Step(cloud, 0.5f);
    EXPECT_EQ(5u, particles.Count());  // the first two die at 1.5 s and 1.25 s, two more are born
    for (const CloudParticle& p : particles)
        EXPECT_LE(p.age, 1.0f);
    HandleClose(cloud);
}

// Compares stepped motion with the closed form x = v t + g t² / 2, worked out in double precision
// by numpy. Uneven frames would show an error that depends on the step length.
TEST_F(GrCloud, ParticlesWithoutDragFollowTheirParabola) {
    const GrVec3 gravity = {0.5f, -1.25f, -9.8f};
    HGrCloud cloud = Cloud({100, 100}, 0, 0, gravity);
    const GrVec3 velocity = {3, 2, 7};
    // The period of 100 s is far longer than the 2.109 s the frames add up to, so the birth at
    // time 0 stays the only one and index 0 is the same particle in each frame.
    GrCloudAddEmitter(cloud, GR_CLOUD_EMIT_SPHERE, 100, NONE, velocity, NONE, NONE, NONE, ONE);
    GrTransformIdentity(GR_TRANSFORM_WORLD);
    GrCloudSetEmitterTransform(cloud, 0);
    // One birth at the first update, then uneven frames.
    const float frames[] = {0.01f, 0.1f, 0.033f, 0.25f, 0.5f, 0.016f, 1.0f, 0.2f};
    std::ostringstream times, positions;
    for (float t : frames) {
        Step(cloud, t);
        const CloudParticle& p = Of(cloud)->m_particleArray[0];
        char line[128];
        // Nine significant digits are enough to carry a float through text without loss. The
        // particle's own age is printed as the time, so the check does not depend on a separately
        // summed clock.
        std::snprintf(line, sizeof(line), "%.9g %.9g %.9g %.9g\n", double(p.age), double(p.position.x),
                      double(p.position.y), double(p.position.z));
        positions << line;
    }
    // Prints the largest error over all frames and axes, relative to the position but divided by
    // at least 1, so coordinates near zero do not inflate it.
    const std::string script =
        "import sys, numpy as np\n"
        "d = np.loadtxt(sys.stdin, ndmin=2)\n"
        "t = d[:, 0:1]\n"
        "x = np.array([0, 0, 0]) + np.array([3, 2, 7]) * t + np.array([0.5, -1.25, -9.8]) * t * t / 2\n"
        "print('%.6g' % np.max(np.abs(x - d[:, 1:4]) / np.maximum(1, np.abs(x))))\n";
    LinuxResult result = LinuxRun({"python3-numpy"}, "python3 -c " + LinuxQuote(script), positions.str());
    ASSERT_EQ(0, result.exitCode) << result.err;
    EXPECT_LT(std::stod(result.out), 1e-5) << positions.str();
    HandleClose(cloud);
}

TEST_F(GrCloud, ObstaclesStickKillAndBounce) {
    struct Case {
        uint32_t type;
        uint32_t survivors;
        float z;   // after the step
        float vz;  // velocity after the step
    } cases[] = {
        {GR_CLOUD_OBSTACLE_STICK, 1, 0, 0},
        {GR_CLOUD_OBSTACLE_KILL, 0, 0, 0},
        {GR_CLOUD_OBSTACLE_BOUNCE, 1, 0.5f, 1},
    };
    for (const Case& c : cases) {
        HGrCloud cloud = Cloud({10, 10});
        GrCloudAddEmitter(cloud, GR_CLOUD_EMIT_SPHERE, 5, NONE, {0, 0, -1}, NONE, NONE, NONE, ONE);
        GrTransformIdentity(GR_TRANSFORM_WORLD);
        GrTransformTranslate(GR_TRANSFORM_WORLD, {0, 0, 0.5f});
        GrCloudSetEmitterTransform(cloud, 0);
        // A tiny step makes the one birth before any obstacle exists. The fall during it, a
        // millionth of a unit, disappears in the 1e-5 tolerance, and the 5 s period allows no
        // second birth.
        Step(cloud, 1e-6f);
        ASSERT_EQ(1u, Of(cloud)->m_particleArray.Count());
        const GrPlane floor = {0, 0, 1, 0};
        // One plane needs one type and one damping, so the addresses of single values serve as
        // arrays; the damping is 0. A bounce then keeps its full speed: down 0.5 in half a second,
        // up 0.5 in the other half, ending at z 0.5 with velocity 1.
        GrCloudSetObstacles(cloud, 1, &floor, &c.type, &NONE.min);
        // From z 0.5 down at 1 unit a second: the floor is crossed half way through a 1 s step.
        Step(cloud, 1);
        ASSERT_EQ(c.survivors, Of(cloud)->m_particleArray.Count()) << c.type;
        if (c.survivors) {
            const CloudParticle& p = Of(cloud)->m_particleArray[0];
            EXPECT_NEAR(c.z, p.position.z, 1e-5) << c.type;
            EXPECT_NEAR(c.vz, p.velocity.z, 1e-5) << c.type;
        }
        HandleClose(cloud);
    }
}

TEST_F(GrCloud, LongPauseMakesOnlyBirthsThatCanStillLive) {
    HGrCloud cloud = Cloud({0.5f, 1});
    GrCloudAddEmitter(cloud, GR_CLOUD_EMIT_SPHERE, 0.001f, NONE, ZERO, NONE, NONE, NONE, ONE);
    GrTransformIdentity(GR_TRANSFORM_WORLD);
    GrCloudSetEmitterTransform(cloud, 0);
    // Seventy minutes at a 1 ms period: four million periods, far beyond the float rounding limit.
    Step(cloud, 70 * 60);
    const TArray<CloudParticle>& particles = Of(cloud)->m_particleArray;
    // Births from the last 0.5 s, about 500, outlive even the shortest lifetime, so 400 leaves
    // room for rounding. Only births from the last second can live at all: at 1 ms apart, with
    // both ends counted, 1001.
    EXPECT_GT(particles.Count(), 400u);
    EXPECT_LE(particles.Count(), 1001u);
    for (const CloudParticle& p : particles)
        EXPECT_LE(p.age, p.lifetime);
    HandleClose(cloud);
}

TEST_F(GrCloud, KeepsAtMostSixteenThousandParticles) {
    HGrCloud cloud = Cloud({100, 100}, GR_CLOUD_QUAD_GEOMETRY);
    GrCloudAddEmitter(cloud, GR_CLOUD_EMIT_SPHERE, 0.001f, NONE, ZERO, NONE, NONE, NONE, ONE);
    GrTransformIdentity(GR_TRANSFORM_WORLD);
    GrCloudSetEmitterTransform(cloud, 0);
    // Twenty seconds at 1000 births a second ask for about 20000 particles, and none dies within
    // its 100 s life, so only the limit can hold the count at 16384.
    for (uint32_t i = 0; i < 20; ++i)
        Step(cloud, 1);
    EXPECT_EQ(GR_CLOUD_MAX_PARTICLES, Of(cloud)->m_particleArray.Count());
    GrMatrix identity;
    GrMatrixIdentity(&identity);
    GrEffectFill fill = Fill(cloud, identity, 0);
    // 4 * 16384 = 65536 vertices, so the highest index is 65535, the last one 16 bits can hold.
    EXPECT_EQ(4 * GR_CLOUD_MAX_PARTICLES, fill.vertices.size());
    EXPECT_EQ(0xFFFF, *std::max_element(fill.indices.begin(), fill.indices.end()));
    HandleClose(cloud);
}

// The sample count follows the longest lifetime: 3 s * 60 + 1 = 181. For 10 s that would be 601,
// so the count stops at 256 and the rate drops to 255 / 10 = 25.5 a second.
TEST_F(GrCloud, RampsBakeSixtySamplesASecondUpTo256) {
    struct Case {
        GrRange lifetime;
        uint32_t samples;
        float perSecond;
    } cases[] = {{{1, 3}, 181, 60}, {{1, 10}, 256, 25.5f}};
    for (const Case& c : cases) {
        HGrCloud cloud = Cloud(c.lifetime);
        const float times[2] = {0, c.lifetime.max};
        const uint32_t colors[2] = {0xFF000000, 0x00FF81FF};
        GrCloudSetColorRamp(cloud, 2, times, colors);
        EXPECT_EQ(c.samples, Of(cloud)->m_colors.Count());
        EXPECT_FLOAT_EQ(c.perSecond, Of(cloud)->m_samplesPerSecond);
        EXPECT_EQ(0xFF000000u, Of(cloud)->m_colors[0]);
        // Half way every channel is half, truncated: alpha and red 127.5, green 64.5, blue 127.5.
        if (c.samples == 181) {
            EXPECT_EQ(0x7F7F407Fu, Of(cloud)->m_colors[90]);
        }
        // A scale ramp of the same length keeps the colours.
        const uint32_t last = Of(cloud)->m_colors[c.samples - 1];
        // The last sample may miss the final key by one step in a channel, since values are
        // truncated. It is therefore remembered as baked and compared with itself after the scale
        // ramp.
        EXPECT_GE(last, 0x00FE80FEu);
        const float scales[2] = {2, 6};
        GrCloudSetScaleRamp(cloud, 2, times, scales);
        EXPECT_EQ(c.samples, Of(cloud)->m_scales.Count());
        EXPECT_EQ(last, Of(cloud)->m_colors[c.samples - 1]);
        // The cloud was made with size 1 and now carries the ramp's largest scale, 6.
        EXPECT_EQ(6.0f, Of(cloud)->m_size);
        HandleClose(cloud);
    }
}

TEST_F(GrCloud, OneColourKeyHoldsForEveryAgeAndScaleRampsResetOtherColours) {
    HGrCloud cloud = Cloud({1, 3});
    const float time = 0.5f;
    const uint32_t color = 0x80402010;
    GrCloudSetColorRamp(cloud, 1, &time, &color);
    EXPECT_EQ(1u, Of(cloud)->m_colors.Count());
    // At a rate of 0 samples a second, age times rate is 0 for any age, which is the only index
    // there is.
    EXPECT_EQ(0.0f, Of(cloud)->m_samplesPerSecond);
    // A two-key scale ramp widens the single colour to its sample count.
    const float times[2] = {0, 3};
    const float scales[2] = {1, 1};
    GrCloudSetScaleRamp(cloud, 2, times, scales);
    ASSERT_EQ(181u, Of(cloud)->m_colors.Count());
    EXPECT_EQ(color, Of(cloud)->m_colors[180]);
    HandleClose(cloud);
}

// The start cell enters twice: the table of cells begins at it, and the frame picked from that
// table is offset by it again. At age 0 the frame is 2, which is cell 2 + 2 = 4.
TEST_F(GrCloud, FlipbookCellsCountTheStartTwice) {
    HGrCloud cloud = Cloud({10, 10});
    GrCloudSetFlipbook(cloud, 4, 4, 2, 8, 10);
    const CIGrCloud* ptr = Of(cloud);
    ASSERT_NE(nullptr, ptr->m_flipbook);
    // The cloud was created without flags; setting the flipbook turned quads on, which the four
    // vertices per particle below rely on.
    EXPECT_TRUE(ptr->m_flags & GR_CLOUD_QUAD_GEOMETRY);
    // Frame 0 is cell 2: column 2, row 0.
    const float frame0[8] = {0.5f, 0, 0.75f, 0, 0.75f, 0.25f, 0.5f, 0.25f};
    // Four corners as u, v pairs going round the cell. A cell of the 4 x 4 texture is 0.25 wide,
    // so column 2 starts at u = 2 / 4 = 0.5.
    for (uint32_t k = 0; k < 8; ++k)
        EXPECT_EQ(frame0[k], ptr->m_flipbook->uv[k]);
    GrCloudAddEmitter(cloud, GR_CLOUD_EMIT_SPHERE, 0.1f, NONE, ZERO, NONE, NONE, NONE, ONE);
    GrTransformIdentity(GR_TRANSFORM_WORLD);
    GrCloudSetEmitterTransform(cloud, 0);
    Step(cloud, 0.1f);
    // Ages 0.1 and 0: frames (1 + 2) mod 8 and 2, that is cells 5 and 4.
    ASSERT_EQ(2u, ptr->m_particleArray.Count());
    GrMatrix identity;
    GrMatrixIdentity(&identity);
    GrEffectFill fill = Fill(cloud, identity, 0);
    EXPECT_EQ(0.25f, fill.vertices[0].u);  // cell 5: column 1, row 1
    EXPECT_EQ(0.25f, fill.vertices[0].v);
    EXPECT_EQ(0.0f, fill.vertices[4].u);  // cell 4: column 0, row 1
    EXPECT_EQ(0.25f, fill.vertices[4].v);
    HandleClose(cloud);
}

TEST_F(GrCloud, RefusesValuesAFileCanBreak) {
    // Each call breaks one rule and keeps the others, so a refusal can have only one cause: a
    // reversed range, a minimum of 0, a NaN, and a rebirth probability without a companion cloud.
    EXPECT_EQ(nullptr, GrCloudCreate(0, 1, ZERO, ZERO, 0, {2, 1}, 0, nullptr, 0));
    EXPECT_EQ(nullptr, GrCloudCreate(0, 1, ZERO, ZERO, 0, {0, 1}, 0, nullptr, 0));
    EXPECT_EQ(nullptr, GrCloudCreate(0, 1, ZERO, ZERO, 0, {NAN, 1}, 0, nullptr, 0));
    EXPECT_EQ(nullptr, GrCloudCreate(0, 1, ZERO, ZERO, 0, ONE, 0.5f, nullptr, 0));
    HGrCloud cloud = Cloud(ONE);
    // In turn: a period of 0, a mass that may be 0, the first shape number past the last, and a
    // reversed spread.
    EXPECT_EQ(-1, GrCloudAddEmitter(cloud, GR_CLOUD_EMIT_SPHERE, 0, NONE, ZERO, NONE, NONE, NONE, ONE));
    EXPECT_EQ(-1, GrCloudAddEmitter(cloud, GR_CLOUD_EMIT_SPHERE, 1, NONE, ZERO, NONE, NONE, NONE, NONE));
    EXPECT_EQ(-1, GrCloudAddEmitter(cloud, GR_CLOUD_SHAPES, 1, NONE, ZERO, NONE, NONE, NONE, ONE));
    EXPECT_EQ(-1, GrCloudAddEmitter(cloud, GR_CLOUD_EMIT_LINE, 1, {1, 0}, ZERO, NONE, NONE, NONE, ONE));
    GrCloudSetFlipbook(cloud, 0, 4, 0, 4, 1);
    GrCloudSetFlipbook(cloud, 4, 4, 0, 0, 1);
    EXPECT_EQ(nullptr, Of(cloud)->m_flipbook);
    const GrPlane plane = {0, 0, 1, 0};
    const uint32_t badType = GR_CLOUD_OBSTACLES;
    GrCloudSetObstacles(cloud, 1, &plane, &badType, &NONE.min);
    // A refused call leaves the obstacle list as it was, here empty.
    EXPECT_EQ(0u, Of(cloud)->m_obstacles.Count());
    HandleClose(cloud);
}

TEST_F(GrCloud, SortedFillsPutTheFarthestFirstAndHalveColours) {
    HGrCloud cloud = Cloud({10, 10});
    CIGrCloud* ptr = Of(cloud);
    // Out of order, with a negative, a zero and a repeated depth. Under the identity matrix a
    // larger z is farther away.
    const float depths[] = {3, -1, 7, 0, 7, 2};
    for (float z : depths)
        ptr->m_particleArray.Add({{0, 0, z}, ZERO, ZERO, 1, 0, 10, 0});
    GrMatrix identity;
    GrMatrixIdentity(&identity);
    GrEffectFill fill = Fill(cloud, identity, 0x40000 | 0x2000);
    EXPECT_EQ(1u, fill.transformed);
    ASSERT_EQ(18u, fill.vertices.size());  // triangles: three vertices a particle, no indices
    EXPECT_TRUE(fill.indices.empty());
    const float sorted[] = {7, 7, 3, 2, 0, -1};
    for (uint32_t p = 0; p < 6; ++p) {
        // The fill reorders the cloud's own particle array, so the order is read back from there
        // and vertex 3 * p belongs to particle p.
        EXPECT_EQ(sorted[p], ptr->m_particleArray[p].position.z);
        EXPECT_EQ(0x7F7F7F7Fu, fill.vertices[3 * p].color);
    }
    // The triangle circumscribes the particle's square: apex 1.5 up, base corners 1 aside (the
    // scale is measured with the table-driven square root).
    EXPECT_NEAR(1.5f, fill.vertices[0].y, 0.01);
    EXPECT_NEAR(1.0f, fill.vertices[1].x, 0.01);
    EXPECT_NEAR(-0.5f, fill.vertices[1].y, 0.01);
    // The texture covers the inner square, whose top edge lies at y = 0.5 with v = 0. The apex is
    // one square height above it, so v is -1 there, and u stays in the middle.
    EXPECT_EQ(0.5f, fill.vertices[0].u);
    EXPECT_EQ(-1.0f, fill.vertices[0].v);
    HandleClose(cloud);
}

// NaN compares false with everything, so no order can be demanded while such keys are present. The
// first pass asks only that the sort ends and that each particle still travels with its key.
TEST_F(GrCloud, SortHandlesManyEqualAndNanKeys) {
    std::vector<CloudParticle> particles(5000);
    std::vector<float> keys(5000);
    for (uint32_t i = 0; i < 5000; ++i) {
        keys[i] = float(i % 7 == 0 ? NAN : float((i * 7919) % 13));
        particles[i].age = keys[i];
    }
    IGrCloudSortByDepth(particles.data(), keys.data(), 5000);
    // NaN never equals itself, so those pairs are matched by both being NaN.
    for (uint32_t i = 0; i < 5000; ++i)
        EXPECT_TRUE(std::isnan(keys[i]) ? std::isnan(particles[i].age) : particles[i].age == keys[i]);
    std::vector<float> numbers(5000);
    for (uint32_t i = 0; i < 5000; ++i)
        keys[i] = numbers[i] = float((i * 7919) % 1000);
    IGrCloudSortByDepth(particles.data(), keys.data(), 5000);
    // Each value from 0 to 999 occurs five times. With "greater" as the comparison, neighbours may
    // be equal but must never rise.
    EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end(), [](float a, float b) { return a > b; }));
}

TEST_F(GrCloud, QuadFillsFaceTheViewAndIndexEachParticle) {
    HGrCloud cloud = Cloud({10, 10}, GR_CLOUD_QUAD_GEOMETRY);
    CIGrCloud* ptr = Of(cloud);
    ptr->m_particleArray.Add({{1, 2, 3}, ZERO, ZERO, 1, 0, 10, 0});
    ptr->m_particleArray.Add({{0, 0, 0}, ZERO, ZERO, 1, 0, 10, 0});
    GrMatrix group;
    GrMatrixIdentity(&group);
    // Scale 2 on the diagonal and a shift of 10 in the fourth column: x becomes 1 * 2 + 10 = 12.
    // The cells are written by hand, so the flag that marks a scaling matrix is set by hand as
    // well.
    group.m[0][0] = group.m[1][1] = group.m[2][2] = 2;
    group.m[0][3] = 10;
    group.flags = GR_MATRIX_SCALE;
    GrEffectFill fill = Fill(cloud, group, 0);
    ASSERT_EQ(8u, fill.vertices.size());
    // Centre (12, 4, 6), size 1 scaled by 2: corners one unit from it.
    EXPECT_NEAR(11, fill.vertices[0].x, 0.01);
    EXPECT_NEAR(5, fill.vertices[0].y, 0.01);
    EXPECT_NEAR(13, fill.vertices[2].x, 0.01);
    EXPECT_NEAR(3, fill.vertices[2].y, 0.01);
    EXPECT_FLOAT_EQ(6, fill.vertices[2].z);
    // Two triangles a quad, sharing the edge between corners 1 and 3. The second particle repeats
    // the pattern with 4 added.
    EXPECT_EQ((std::vector<uint16_t>{0, 1, 3, 3, 1, 2, 4, 5, 7, 7, 5, 6}), fill.indices);
    EXPECT_EQ(1.0f, fill.vertices[2].u);
    EXPECT_EQ(1.0f, fill.vertices[2].v);
    HandleClose(cloud);
}

TEST_F(GrCloud, StopReportsTheLongestRemainingLife) {
    HGrCloud cloud = Cloud({1, 1});
    EXPECT_EQ(0.0f, GrCloudStop(cloud));
    GrCloudAddEmitter(cloud, GR_CLOUD_EMIT_SPHERE, 0.25f, NONE, ZERO, NONE, NONE, NONE, ONE);
    GrTransformIdentity(GR_TRANSFORM_WORLD);
    GrCloudSetEmitterTransform(cloud, 0);
    Step(cloud, 0.5f);
    // Births fell at 0, 0.25 and 0.5 s. The youngest has age 0 and so its whole second left, which
    // decides the result.
    EXPECT_FLOAT_EQ(1.0f, GrCloudStop(cloud));
    EXPECT_EQ(0u, Of(cloud)->m_emitters.Count());
    // Particles outlive their emitters. After this step the youngest is 0.5 s old; the next takes
    // it to 1.1 s, past its lifetime, and the update reports that none live.
    EXPECT_TRUE(Step(cloud, 0.5f));
    EXPECT_FALSE(Step(cloud, 0.6f));
    EXPECT_EQ(0.0f, GrCloudStop(cloud));
    HandleClose(cloud);
}

TEST_F(GrCloud, HugePositionsLeaveTheBoundsEmpty) {
    HGrCloud cloud = Cloud({10, 10});
    GrCloudAddEmitter(cloud, GR_CLOUD_EMIT_SPHERE, 1, NONE, ZERO, NONE, NONE, NONE, ONE);
    GrTransformIdentity(GR_TRANSFORM_WORLD);
    GrCloudSetEmitterTransform(cloud, 0);
    Step(cloud, 0.5f);
    EXPECT_EQ(1u, Of(cloud)->m_particleArray.Count());
    EXPECT_GT(Of(cloud)->m_bounds.m_sphereRadius, 1.0f);
    // Moving the emitter between updates stretches its path millions of units, and the second
    // birth happens on the way. The particle is still kept; only the bounds are given up, shown by
    // a radius of 0.
    GrTransformTranslate(GR_TRANSFORM_WORLD, {3e6f, 0, 0});
    GrCloudSetEmitterTransform(cloud, 0);
    Step(cloud, 1);
    EXPECT_EQ(2u, Of(cloud)->m_particleArray.Count());
    EXPECT_EQ(0.0f, Of(cloud)->m_bounds.m_sphereRadius);
    HandleClose(cloud);
}

TEST_F(GrCloud, ModelEmittersBirthOnTheModelsVertices) {
    HGrMaterial material = GrMaterialCreateSolidDefault(0xFFFFFFFF);
    HGrGeoset geoset = GrBuildQuadGeoset({0, 0, 1, 2}, 0, 1);
    HGrGeometry geometry = geoset;
    HGrModel model = GrModelCreate(1, &geometry, &material, nullptr, nullptr);
    // The model keeps the geoset alive from here on; its vertices are still needed for the births
    // below.
    HandleClose(geoset);
    GrTransformIdentity(GR_TRANSFORM_WORLD);
    GrTransformTranslate(GR_TRANSFORM_WORLD, {10, 0, 0});
    GrModelSetTransform(model, 0);

    HGrCloud cloud = Cloud({10, 10});
    GrCloudAddEmitter(cloud, GR_CLOUD_EMIT_MODEL, 0.01f, NONE, ZERO, NONE, NONE, NONE, ONE);
    const uint32_t beyond = 1;
    GrCloudSetEmitterModel(cloud, 0, model, 1, &beyond);  // the model has one submodel
    // The list is checked against the model's submodel count, and a refused call leaves the
    // emitter without a model.
    EXPECT_EQ(nullptr, Of(cloud)->m_emitters[0]->model);
    // There is no emitter 3, so this call must do nothing.
    GrCloudSetEmitterModel(cloud, 3, model, 1, &beyond);
    const uint32_t submodel = 0;
    GrCloudSetEmitterModel(cloud, 0, model, 1, &submodel);
    EXPECT_NE(nullptr, Of(cloud)->m_emitters[0]->model);
    Step(cloud, 0.1f);
    // Periods of 0.01 s in 0.1 s give about 11 births; 9 leaves room for rounding.
    ASSERT_GE(Of(cloud)->m_particleArray.Count(), 9u);
    for (const CloudParticle& p : Of(cloud)->m_particleArray) {
        // The quad spans x 0 to 1 and y 0 to 2, and the model was placed at x = 10, so its corners
        // have x 10 or 11 and y 0 or 2. Exact comparison works because births sit on the vertices,
        // with no spread.
        EXPECT_TRUE(p.position.x == 10 || p.position.x == 11) << p.position.x;
        EXPECT_TRUE(p.position.y == 0 || p.position.y == 2) << p.position.y;
        EXPECT_EQ(0.0f, p.position.z);
    }
    // The cloud keeps the model referenced until it stops.
    HandleClose(model);
    // Emits again after the test has given up its own model handle, so the vertices are reached
    // through the cloud's reference alone.
    Step(cloud, 0.1f);
    GrCloudStop(cloud);
    HandleClose(cloud);
    HandleClose(material);
}

}  // namespace
