// The model clock, slot advance, blends and loop seams, key search, the quaternion arithmetic
// against GLM, placement rows and detail levels.
#include "engine/model/mdlanim.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "engine/gr/grtransform.h"
#include "engine/model/mdlinst_test.h"
#include "engine/model/mdlseq.h"
#include "testkit/linux.h"
#include "testkit/logcapture.h"

namespace {

// Checks model time, slot playback, key interpolation, the bone pass, placement, detail levels and
// the view stack against worked values. Seq builds a bare sequence for the tables and for the
// fixture, whose Make turns a list of them into a live instance that the tests then alter
// directly. The bone tests write key blocks by hand, run IMdlAnimBones and read each part's matrix
// back through the world transform, so that transform has to be reset before every pass. Expected
// values come from plain double arithmetic, from the engine's own helpers or from GLM run as a
// separate program. Clock, forced detail and view stack are shared by all tests, which is why some
// of them put a value back.
MdlSequence Seq(uint32_t key, uint32_t start, uint32_t end, uint32_t loopOffset = 0) {
    MdlSequence seq = {};
    seq.key = key;
    seq.start = start;
    seq.end = end;
    seq.loopOffset = loopOffset;
    return seq;
}

// One second is 100000 units, so 0.000009 s is 0.9 of a unit and is cut to 0 rather than rounded
// up, while 0.5 s gives 50000.
TEST(MdlAnim, TickAddsTruncatedUnits) {
    MdlAnimTestSetClock(0);
    ModelTick(0.000009f);
    EXPECT_EQ(0, MdlClock());
    ModelTick(0.5f);
    EXPECT_EQ(50000, MdlClock());
    // The clock starts 15 units below the largest int32_t, so the 100 units of the next tick carry
    // it into the negative range.
    MdlAnimTestSetClock(0x7FFFFFF0);
    ModelTick(0.001f);  // the clock wraps by 32-bit overflow
    EXPECT_EQ(int32_t(0x7FFFFFF0u + 100u), MdlClock());
    // The clock is shared by the whole process, so later tests get it back at 0.
    MdlAnimTestSetClock(0);
}

// Sound ranges count from the start of the sequence and spawn ranges lie on the time line, so the
// two differ just where the start is not 0. For the sequence from 1000 to 3000, 2500 + 1000 = 3500
// wraps to 1500: the sound ranges are 1500 to 2000 and 0 to 500, the spawn ranges 2500 to 3000 and
// 1000 to 1500.
TEST(MdlAnim, SlotAdvanceLoopsHoldsAndFiresTheRangesPassed) {
    struct Case {
        const char* what;
        MdlSequence seq;
        uint32_t flags;
        int32_t from, delta;
        bool moved;
        int32_t time;
        std::vector<int32_t> sound;  // pairs of the fired sound ranges
        std::vector<int32_t> spawn;
    } cases[] = {
        {"inside", Seq(1, 0, 100000), 0, 1000, 500, true, 1500, {1000, 1500}, {1000, 1500}},
        {"loop offset",
         Seq(1, 0, 100000, 50000),
         0,
         90000,
         30000,
         true,
         70000,
         {90000, 100000, 50000, 70000},
         {90000, 100000, 50000, 70000}},
        {"loop offset, wrapping",
         Seq(1, 0, 100000, 30000),
         0,
         90000,
         30000,
         true,
         50000,
         {90000, 100000, 30000, 50000},
         {90000, 100000, 30000, 50000}},
        {"landing on the end", Seq(1, 0, 100000), 0, 90000, 10000, true, 100000, {90000, 100000}, {90000, 100000}},
        {"on from the end",
         Seq(1, 0, 100000),
         0,
         100000,
         10000,
         true,
         10000,
         {100000, 100000, 0, 10000},
         {100000, 100000, 0, 10000}},
        {"sequence not at 0",
         Seq(1, 1000, 3000),
         0,
         2500,
         1000,
         true,
         1500,
         {1500, 2000, 0, 500},
         {2500, 3000, 1000, 1500}},
        {"loop offset of the whole span",
         Seq(1, 0, 100000, 100000),
         0,
         90000,
         30000,
         true,
         20000,
         {90000, 100000, 0, 20000},
         {90000, 100000, 0, 20000}},
        {"loop offset beyond the end",
         Seq(1, 0, 100000, 150000),
         0,
         90000,
         30000,
         true,
         20000,
         {90000, 100000, 0, 20000},
         {90000, 100000, 0, 20000}},
        {"once, past the end",
         Seq(1, 0, 100000),
         MDL_SEQ_ONCE,
         90000,
         30000,
         true,
         100000,
         {90000, 100000},
         {90000, 100000}},
        {"once, held at the end", Seq(1, 0, 100000), MDL_SEQ_ONCE, 100000, 30000, false, 100000, {}, {}},
        {"held", Seq(1, 0, 100000), MDL_SEQ_HELD, 500, 30000, true, 500, {}, {}},
        {"held, no span", Seq(1, 5, 5), MDL_SEQ_HELD, 5, 30000, false, 5, {}, {}},
        {"no span", Seq(1, 5, 5), 0, 5, 30000, false, 30005, {}, {}},
    };
    for (const Case& c : cases) {
        ModelPlaySlot slot = {c.flags, c.from, &c.seq};
        MdlFiredRanges fired = {};
        EXPECT_EQ(c.moved, IMdlAnimSlotAdvance(&slot, c.delta, &fired)) << c.what;
        // The time is checked for slots that report no movement too: the row without a span ends
        // at 30005, because the new time is written before the empty span is noticed.
        EXPECT_EQ(c.time, slot.time) << c.what;
        // Fatal on a mismatch, since the loop below indexes the expected vectors by the fired
        // count.
        ASSERT_EQ(c.sound.size() / 2, fired.count) << c.what;
        for (uint32_t r = 0; r < fired.count; ++r) {
            EXPECT_EQ(c.sound[2 * r], fired.sound[r][0]) << c.what << " sound range " << r;
            EXPECT_EQ(c.sound[2 * r + 1], fired.sound[r][1]) << c.what << " sound range " << r;
            EXPECT_EQ(c.spawn[2 * r], fired.spawn[r][0]) << c.what << " spawn range " << r;
            EXPECT_EQ(c.spawn[2 * r + 1], fired.spawn[r][1]) << c.what << " spawn range " << r;
        }
    }
}

// Holds one model at a time. A test that wants another has to close the first and clear m_model
// before it calls Make again, or the old handle is lost.
class MdlAnimInstance : public ::testing::Test {
protected:
    void Make(const std::vector<MdlSequence>& seqs) {
        m_model = MdlTestInstance(MdlTestSkel(seqs), &m_instance, MDL_STATE_BUILT);
    }
    // Runs before the fixture's members are destroyed, so the model is closed while the key blocks
    // its skeleton points into still exist.
    void TearDown() override {
        if (m_model)
            HandleClose(m_model);
    }
    // Key blocks of hand-made skeletons: the records point into them and never free them.
    std::vector<std::vector<uint8_t>> m_blocks;
    HModel m_model = nullptr;
    // Filled by Make together with m_model; only the handle is closed, so the instance is not
    // freed on its own.
    CMdlInstance* m_instance = nullptr;
};

// A step of 0 units leaves the primary where the row puts it, so the weight belongs to exactly
// that time. At 5000 it is 0.5 - 5000/20000 = 0.25, with the end of the sequence as the secondary
// pose; at 95000 it is the same with the start. A sequence of 20000 units is still too short, as
// the two seam zones would fill it.
TEST_F(MdlAnimInstance, LoopSeamMixesTheOtherEndNearTheSeam) {
    struct Case {
        const char* what;
        MdlSequence seq;
        uint32_t flags;
        int32_t time;  // after the step of 0 units
        float weight;
        int32_t secondaryTime;
    } cases[] = {
        {"at the start", Seq(1, 0, 100000), 0, 0, 0.5f, 100000},
        {"5000 after the start", Seq(1, 0, 100000), 0, 5000, 0.25f, 100000},
        {"5000 before the end", Seq(1, 0, 100000), 0, 95000, 0.25f, 0},
        {"far from the seam", Seq(1, 0, 100000), 0, 50000, 0.0f, -1},
        {"exactly 20000 long", Seq(1, 0, 20000), 0, 0, 0.0f, -1},
        {"with a loop offset", Seq(1, 0, 100000, 10), 0, 0, 0.0f, -1},
        {"no crossfade", Seq(1, 0, 100000), MDL_SEQ_NO_CROSSFADE, 0, 0.0f, -1},
        {"once", Seq(1, 0, 100000), MDL_SEQ_ONCE, 0, 0.0f, -1},
    };
    for (const Case& c : cases) {
        Make({c.seq});
        m_instance->m_primary = {c.flags, c.time, &m_instance->m_skel->m_seqs[0]};
        // A time of -1 marks the secondary as untouched: the rows without a seam expect to find it
        // again, which shows that a weight of 0 also leaves the slot alone.
        m_instance->m_secondary = {0, -1, nullptr};
        EXPECT_FLOAT_EQ(c.weight, IMdlAnimPlayStep(m_instance, 0)) << c.what;
        EXPECT_EQ(c.secondaryTime, m_instance->m_secondary.time) << c.what;
        // Each row has its own model. The handle is cleared after closing so that TearDown does
        // not close it a second time.
        HandleClose(m_model);
        m_model = nullptr;
    }
}

TEST_F(MdlAnimInstance, CrossfadeFadesTheOldPoseOutOverItsDuration) {
    Make({Seq(1, 0, 100000), Seq(2, 0, 100000)});
    m_instance->m_primary = {MDL_SEQ_NO_CROSSFADE, 50000, &m_instance->m_skel->m_seqs[0]};
    // Starting the second sequence moves the one that was playing into the secondary slot, at the
    // time it had reached, and sets up the crossfade.
    MdlSeqStartRecord(m_instance, &m_instance->m_skel->m_seqs[1], 0);
    EXPECT_EQ(&m_instance->m_skel->m_seqs[0], m_instance->m_secondary.seq);
    EXPECT_EQ(MDL_CROSSFADE_TIME, m_instance->m_blendDuration);
    EXPECT_FLOAT_EQ(0.75f, IMdlAnimPlayStep(m_instance, 5000));  // ramp out over 0.2 s
    EXPECT_EQ(55000, m_instance->m_secondary.time);
    // The elapsed time is now 5000 + 10000 = 15000 of 20000 units, so the old pose weighs 1 -
    // 15000/20000 = 0.25.
    EXPECT_FLOAT_EQ(0.25f, IMdlAnimPlayStep(m_instance, 10000));
    // At 20000 the elapsed time is no longer below the duration, and that step clears both blend
    // fields.
    IMdlAnimPlayStep(m_instance, 5000);  // the crossfade ends at its duration
    EXPECT_EQ(0, m_instance->m_blendDuration);
    EXPECT_EQ(0, m_instance->m_blendElapsed);
}

TEST_F(MdlAnimInstance, FinishedDeformersLeaveTheirSlots) {
    Make({Seq(1, 0, 100000), Seq(2, 0, 1000)});
    // Both deformers play the sequence of 1000 units, one once and one looping, so a step of 2000
    // passes the end of each.
    m_instance->m_deformers.Add({{MDL_SEQ_ONCE, 0, &m_instance->m_skel->m_seqs[1]}, 0, 1.0f});
    m_instance->m_deformers.Add({{0, 0, &m_instance->m_skel->m_seqs[1]}, 1, 1.0f});
    IMdlAnimPlayStep(m_instance, 2000);  // the play-once slot reaches its end and still moved
    ASSERT_EQ(2u, m_instance->m_deformers.Count());
    // The play-once slot starts this step at its end and reports no movement, which removes it.
    // The looping one wraps again and stays.
    IMdlAnimPlayStep(m_instance, 2000);
    ASSERT_EQ(1u, m_instance->m_deformers.Count());
    // The survivor has moved down from index 1 to 0, and its bone number shows that the right
    // entry was deleted.
    EXPECT_EQ(1u, m_instance->m_deformers[0].bone);
}

// The bone pass against its arithmetic done plainly in double precision: each bone's part
// transform is its parent's times the rotation and position interpolated from its keys, moved back
// by its rest position. Seeded keys of uneven spacing and a nesting that returns to the root.
TEST_F(MdlAnimInstance, BonePassComposesInterpolatedKeysDownTheNesting) {
    const uint32_t BONES = 6, KEYS = 3;
    // The gaps are 7000 and 23000 units, so a fraction taken over the wrong pair of keys gives a
    // visibly different pose.
    const int32_t times[KEYS] = {0, 7000, 30000};
    std::mt19937 random(5);
    std::uniform_real_distribution<float> value(-1, 1);
    // The test's own copy of what goes into the key blocks, from which the expected matrices are
    // computed without the engine's code.
    struct Bone {
        float rest[3];
        float pos[KEYS][3];
        float rot[KEYS][4];
        uint32_t parent;  // BONES for the root
    };
    std::vector<Bone> bones(BONES);
    m_blocks.resize(BONES);
    Make({Seq(1, 0, 30000)});
    CMdlSkel* skel = m_instance->m_skel;
    skel->m_geoAnims = static_cast<MdlGeoAnim*>(MemAlloc(sizeof(MdlGeoAnim) * BONES, MEM_ZERO, __FILE__, __LINE__));
    skel->m_geoAnimCount = BONES;
    for (uint32_t b = 0; b < BONES; ++b) {
        Bone& bone = bones[b];
        for (float& c : bone.rest)
            c = value(random);
        for (uint32_t k = 0; k < KEYS; ++k) {
            for (float& c : bone.pos[k])
                c = value(random);
            // The squared length is summed in double and divided out, because the matrix formula
            // used for the expected values holds for unit quaternions.
            double n = 0;
            for (float& c : bone.rot[k]) {
                c = value(random);
                n += double(c) * c;
            }
            for (float& c : bone.rot[k])
                c = float(c / std::sqrt(n));
        }
        // Bones 0 to 2 nest, 3 returns to the root (three levels left), 4 and 5 nest under it.
        uint32_t leave = b == 3 ? 3 : 0;
        // The parents come out as root, 0, 1, root, 3, 4 for bones 0 to 5. A parent has a lower
        // number than its child, so its expected matrix is ready when the child needs it.
        bone.parent = b == 0 || b == 3 ? BONES : b - 1;
        std::vector<uint8_t>& block = m_blocks[b];
        // A block starts with three 16-bit counts, here 3 position keys, 3 rotation keys and none
        // of the third kind. For each track the times come first and the values after them.
        const uint16_t counts[3] = {KEYS, KEYS, 0};
        // A position key takes 4 + 12 bytes and a rotation key 4 + 16, so the block is 6 + 48 + 60
        // = 114 bytes. Position times start at 6, positions at 18, rotation times at 54 and
        // rotations at 66.
        block.resize(6 + KEYS * 16 + KEYS * 20);
        std::memcpy(block.data(), counts, 6);
        std::memcpy(block.data() + 6, times, sizeof(times));
        std::memcpy(block.data() + 6 + 4 * KEYS, bone.pos, sizeof(bone.pos));
        std::memcpy(block.data() + 6 + 16 * KEYS, times, sizeof(times));
        std::memcpy(block.data() + 6 + 20 * KEYS, bone.rot, sizeof(bone.rot));
        skel->m_geoAnims[b] = {{bone.rest[0], bone.rest[1], bone.rest[2]}, leave, block.data()};
    }
    m_instance->m_grModel = MdlTestBoneModel(BONES);
    // These times cover each key exactly, the inside of both key pairs and the last unit before
    // the end.
    for (int32_t t : {0, 3500, 7000, 12345, 29999, 30000}) {
        m_instance->m_primary.time = t;
        // Reading the parts back leaves the last one in the world transform, and the bone pass
        // builds on that transform, so each time starts again from the identity.
        GrTransformIdentity(GR_TRANSFORM_WORLD);
        IMdlAnimBones(m_instance, 0.0f);
        // At 7000 the second pair is used with fraction 0, and at 30000 the same pair with
        // fraction 1. At 12345 the fraction is 5345/23000, about 0.232.
        uint32_t k = t >= times[1] ? 1 : 0;
        double f = double(t - times[k]) / double(times[k + 1] - times[k]);
        std::vector<std::array<std::array<double, 4>, 3>> world(BONES);
        for (uint32_t b = 0; b < BONES; ++b) {
            const Bone& bone = bones[b];
            double q[4], n = 0, dot = 0;
            // A quaternion and its negative are the same rotation. When the dot product is
            // negative the second key is negated, so that the blend takes the shorter arc.
            for (uint32_t c = 0; c < 4; ++c)
                dot += double(bone.rot[k][c]) * bone.rot[k + 1][c];
            for (uint32_t c = 0; c < 4; ++c) {
                q[c] = (1 - f) * bone.rot[k][c] + f * (dot < 0 ? -1 : 1) * bone.rot[k + 1][c];
                n += q[c] * q[c];
            }
            for (double& c : q)
                c /= std::sqrt(n);
            double x = q[0], y = q[1], z = q[2], w = q[3];
            // The rows here are the columns of the usual quaternion matrix, which is why row 0,
            // column 1 holds xy + zw and not xy - zw.
            double local[3][4] = {{1 - 2 * (y * y + z * z), 2 * (x * y + z * w), 2 * (x * z - y * w), 0},
                                  {2 * (x * y - z * w), 1 - 2 * (x * x + z * z), 2 * (y * z + x * w), 0},
                                  {2 * (x * z + y * w), 2 * (y * z - x * w), 1 - 2 * (x * x + y * y), 0}};
            for (uint32_t r = 0; r < 3; ++r) {
                // Together with the loop below the offset is rest + position - R * rest. The bone
                // thus turns about its rest position: that point itself lands on rest + position,
                // whatever the rotation.
                local[r][3] = bone.rest[r] + bone.pos[k][r] + f * (bone.pos[k + 1][r] - bone.pos[k][r]);
                // Moved back by the rest position: the offset takes the rotated -rest.
                for (uint32_t c = 0; c < 3; ++c)
                    local[r][3] -= local[r][c] * bone.rest[c];
            }
            for (uint32_t r = 0; r < 3; ++r) {
                for (uint32_t c = 0; c < 4; ++c) {
                    // The world transform was the identity, so a bone at the root keeps its local
                    // matrix.
                    if (bone.parent == BONES) {
                        world[b][r][c] = local[r][c];
                        continue;
                    }
                    const auto& p = world[bone.parent];
                    // The parent's transform before its own move back by its rest position.
                    double sum = c == 3 ? p[r][3] : 0;
                    // The product of two 3x4 matrices with an implied last row of 0, 0, 0, 1; the
                    // offset column therefore also takes the parent's own offset.
                    for (uint32_t j = 0; j < 3; ++j)
                        sum += p[r][j] * local[j][c];
                    world[b][r][c] = sum;
                }
            }
            GrModelLoadTransform(m_instance->m_grModel, b);
            const GrMatrix& stored = *GrTransformGetCurrent(GR_TRANSFORM_WORLD);
            for (uint32_t r = 0; r < 3; ++r) {
                for (uint32_t c = 0; c < 4; ++c)
                    EXPECT_NEAR(world[b][r][c], stored.m[r][c], 1e-4) << "t " << t << " bone " << b << " " << r << c;
            }
        }
    }
}

// A bone of one track takes the rotation its keys interpolate to as it is: the rows of its part
// transform are those of the interpolated quaternion, bit for bit, for keys near and far from
// unit length.
TEST_F(MdlAnimInstance, BonePassTakesTheInterpolatedRotationAsItIs) {
    const int32_t times[2] = {0, 10000};
    std::mt19937 random(8);
    std::uniform_real_distribution<float> value(-1, 1);
    Make({Seq(1, 0, 10000)});
    CMdlSkel* skel = m_instance->m_skel;
    skel->m_geoAnims = static_cast<MdlGeoAnim*>(MemAlloc(sizeof(MdlGeoAnim), MEM_ZERO, __FILE__, __LINE__));
    skel->m_geoAnimCount = 1;
    m_instance->m_grModel = MdlTestBoneModel(1);
    m_blocks.resize(1);
    std::vector<uint8_t>& block = m_blocks[0];
    // With no position keys and a rest position of 0 there is nothing to move, so the part's
    // matrix holds the rotation alone.
    const uint16_t counts[3] = {0, 2, 0};
    block.resize(6 + 2 * 20);
    std::memcpy(block.data(), counts, 6);
    std::memcpy(block.data() + 6, times, sizeof(times));
    skel->m_geoAnims[0] = {{0, 0, 0}, 0, block.data()};
    for (int i = 0; i < 40; ++i) {
        // The keys are deliberately left without normalising, so their lengths differ from 1 and
        // any extra normalising in the bone pass would change the rows.
        float keys[2][4];
        for (float& c : keys[0])
            c = value(random);
        for (float& c : keys[1])
            c = value(random);
        // Just the key values are overwritten. The block keeps its size, so the pointer in the
        // bone's record stays valid through all rounds.
        std::memcpy(block.data() + 6 + sizeof(times), keys, sizeof(keys));
        // The times run from 0 to 9750 in steps of 250, so the fraction goes from 0 to 0.975
        // between the two keys.
        m_instance->m_primary.time = int32_t(i * 250);
        GrTransformIdentity(GR_TRANSFORM_WORLD);
        IMdlAnimBones(m_instance, 0.0f);
        uint32_t index = 0;
        float fraction = 0;
        // The expected rows come from the same key search, blend and conversion functions that the
        // engine offers, which is what makes exact equality a fair demand.
        IMdlAnimKeyFind(times, 2, m_instance->m_primary.time, &index, &fraction);
        float q[4];
        IMdlAnimQuatBlend(keys[0], keys[1], fraction, q);
        const float p[3] = {0, 0, 0};
        GrAxis rows[3];
        IMdlAnimQuatToAxes(q, p, rows);
        GrModelLoadTransform(m_instance->m_grModel, 0);
        const GrMatrix& stored = *GrTransformGetCurrent(GR_TRANSFORM_WORLD);
        for (uint32_t r = 0; r < 3; ++r) {
            EXPECT_EQ(rows[r].x, stored.m[r][0]) << "case " << i << " row " << r;
            EXPECT_EQ(rows[r].y, stored.m[r][1]) << "case " << i << " row " << r;
            EXPECT_EQ(rows[r].z, stored.m[r][2]) << "case " << i << " row " << r;
        }
    }
}

// A viewed model (bones shown) takes each bone's matrix as the instance's own model does, bit for
// bit; a view model of another kind keeps the transforms it had.
TEST_F(MdlAnimInstance, BonePassStoresIntoTheBoneViewOnlyWhenBonesAreViewed) {
    const uint32_t BONES = 5, KEYS = 2;
    const int32_t times[KEYS] = {0, 10000};
    std::mt19937 random(11);
    std::uniform_real_distribution<float> value(-1, 1);
    Make({Seq(1, 0, 10000)});
    CMdlSkel* skel = m_instance->m_skel;
    skel->m_geoAnims = static_cast<MdlGeoAnim*>(MemAlloc(sizeof(MdlGeoAnim) * BONES, MEM_ZERO, __FILE__, __LINE__));
    skel->m_geoAnimCount = BONES;
    m_blocks.resize(BONES);
    for (uint32_t b = 0; b < BONES; ++b) {
        std::vector<uint8_t>& block = m_blocks[b];
        const uint16_t counts[3] = {KEYS, KEYS, 0};
        // The first 6 floats are the positions of two keys and the other 8 their rotations. The
        // rotations need no unit length here, because the matrices of two models are compared with
        // each other and not with computed ones.
        float keys[KEYS * 3 + KEYS * 4];
        for (float& c : keys)
            c = value(random);
        // The block is 6 + 16 + 56 = 78 bytes: counts, position times at 6, positions at 14,
        // rotation times at 38 and rotations at 46.
        block.resize(6 + 2 * sizeof(times) + sizeof(keys));
        std::memcpy(block.data(), counts, 6);
        std::memcpy(block.data() + 6, times, sizeof(times));
        std::memcpy(block.data() + 6 + sizeof(times), keys, 12 * KEYS);
        std::memcpy(block.data() + 6 + sizeof(times) + 12 * KEYS, times, sizeof(times));
        std::memcpy(block.data() + 6 + 2 * sizeof(times) + 12 * KEYS, keys + 3 * KEYS, 16 * KEYS);
        // Bone 3 goes back to the root, so the view holds matrices of two chains.
        skel->m_geoAnims[b] = {{value(random), value(random), value(random)}, b == 3 ? 3u : 0u, block.data()};
    }
    m_instance->m_grModel = MdlTestBoneModel(BONES);
    m_instance->m_grEffectModel = MdlTestBoneModel(BONES);
    // Returns a copy, since the next load overwrites the current world transform and the matrices
    // of two models have to exist side by side.
    auto stored = [](HGrModel model, uint32_t part) {
        GrModelLoadTransform(model, part);
        return *GrTransformGetCurrent(GR_TRANSFORM_WORLD);
    };
    // Taken before the first bone pass, as the reference for a view model that must not be written
    // to.
    std::vector<GrMatrix> untouched;
    for (uint32_t b = 0; b < BONES; ++b)
        untouched.push_back(stored(m_instance->m_grEffectModel, b));
    // The pass without the view has to come first: the viewed pass overwrites the effect model's
    // parts, and they would no longer match the untouched ones.
    for (bool viewed : {false, true}) {
        m_instance->m_state = viewed ? m_instance->m_state | MDL_STATE_VIEW_BONES
                                     : m_instance->m_state & ~MDL_STATE_VIEW_BONES;
        m_instance->m_primary.time = 3333;
        // Needed in each round, because the reads above and in the last round left a part's matrix
        // in the world transform.
        GrTransformIdentity(GR_TRANSFORM_WORLD);
        IMdlAnimBones(m_instance, 0.0f);
        for (uint32_t b = 0; b < BONES; ++b) {
            const GrMatrix own = stored(m_instance->m_grModel, b);
            const GrMatrix view = stored(m_instance->m_grEffectModel, b);
            const GrMatrix& expected = viewed ? own : untouched[b];
            // Comparing bytes is stricter than comparing floats, as it also tells 0 from -0.
            EXPECT_EQ(0, std::memcmp(expected.m, view.m, sizeof(view.m))) << "viewed " << viewed << " bone " << b;
            EXPECT_EQ(expected.flags, view.flags) << "viewed " << viewed << " bone " << b;
        }
    }
}

// The index names the first key of a pair and the fraction the way to the second: 300 between 200
// and 400 gives pair 1 and 0.5. On or after the last key the pair stays the last one with fraction
// 1, while the single key index moves on to that key. Of two keys at 200, the time 200 takes the
// later and 199 still belongs to the pair before them.
TEST(MdlAnim, KeySearchClampsAndTakesTheLaterOfEqualTimes) {
    struct Case {
        const char* what;
        std::vector<int32_t> times;
        int32_t t;
        uint32_t index;
        float fraction;
        uint32_t keyIndex;
    } cases[] = {
        {"before the first", {100, 200, 400}, 50, 0, 0.0f, 0},
        {"on the first", {100, 200, 400}, 100, 0, 0.0f, 0},
        {"between", {100, 200, 400}, 300, 1, 0.5f, 1},
        {"on a middle key", {100, 200, 400}, 200, 1, 0.0f, 1},
        {"on the last", {100, 200, 400}, 400, 1, 1.0f, 2},
        {"after the last", {100, 200, 400}, 900, 1, 1.0f, 2},
        {"one key", {100}, 900, 0, 0.0f, 0},
        {"one key, before it", {100}, 0, 0, 0.0f, 0},
        {"equal times", {100, 200, 200, 300}, 200, 2, 0.0f, 2},
        {"just before equal times", {100, 200, 200, 300}, 199, 0, 0.99f, 0},
    };
    for (const Case& c : cases) {
        // No row expects 99 or -1, so an output that was not written shows up as a failure.
        uint32_t index = 99;
        float fraction = -1.0f;
        IMdlAnimKeyFind(c.times.data(), uint32_t(c.times.size()), c.t, &index, &fraction);
        EXPECT_EQ(c.index, index) << c.what;
        EXPECT_NEAR(c.fraction, fraction, 1e-6f) << c.what;
        EXPECT_EQ(c.keyIndex, IMdlAnimKeyIndex(c.times.data(), uint32_t(c.times.size()), c.t)) << c.what;
    }
    // Times falling in a bad file still give a key pair inside the track and a fraction in [0, 1].
    const int32_t falling[5] = {100, 300, 200, 150, 400};
    for (int32_t t = 0; t < 500; t += 25) {
        uint32_t index = 99;
        float fraction = -1.0f;
        IMdlAnimKeyFind(falling, 5, t, &index, &fraction);
        // Five keys make four pairs, so 3 is the highest first key that still has one after it;
        // the single key index may reach 4.
        EXPECT_LE(index, 3u) << t;
        EXPECT_TRUE(fraction >= 0.0f && fraction <= 1.0f) << t;
        EXPECT_LE(IMdlAnimKeyIndex(falling, 5, t), 4u) << t;
    }
}

TEST(MdlAnim, QuaternionBlendAndAxesEqualGlms) {
    // GLM's normalised lerp (mix of the shorter arc, then normalize) and mat3_cast, whose columns
    // are our rows.
    const char* program = R"(
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <cstdio>
int main() {
    float a[4], b[4], x;
    while (std::scanf("%f %f %f %f %f %f %f %f %f", a, a + 1, a + 2, a + 3, b, b + 1, b + 2, b + 3, &x) == 9) {
        glm::quat qa(a[3], a[0], a[1], a[2]), qb(b[3], b[0], b[1], b[2]);
        if (glm::dot(qa, qb) < 0)
            qb = -qb;
        glm::quat r = glm::normalize(qa * (1 - x) + qb * x);
        glm::mat3 m = glm::mat3_cast(r);
        std::printf("%.9g %.9g %.9g %.9g", r.x, r.y, r.z, r.w);
        for (int row = 0; row < 3; ++row)
            for (int c = 0; c < 3; ++c)
                std::printf(" %.9g", m[row][c]);
        std::printf("\n");
    }
}
)";
    std::mt19937 random(40);
    std::normal_distribution<float> normal(0.0f, 1.0f);
    std::uniform_real_distribution<float> share(0.0f, 1.0f);
    std::ostringstream input;
    // Nine significant digits bring a float back unchanged from text, so GLM works on exactly the
    // same input.
    input.precision(9);
    std::vector<std::vector<float>> ours;
    for (int i = 0; i < 300; ++i) {
        // Normally distributed components, divided by their length, spread the rotations evenly
        // over all directions.
        float a[4], b[4];
        float la = 0, lb = 0;
        for (int c = 0; c < 4; ++c) {
            a[c] = normal(random);
            b[c] = normal(random);
            la += a[c] * a[c];
            lb += b[c] * b[c];
        }
        for (int c = 0; c < 4; ++c) {
            a[c] /= std::sqrt(la);
            b[c] /= std::sqrt(lb);
        }
        // Case 1 blends a rotation with its negative, where a blend without the sign change could
        // pass through zero length. Case 2 has a share of 1.
        if (i < 3)  // the same rotation, and its opposite sign, and a blend at an end
            for (int c = 0; c < 4; ++c)
                b[c] = i == 1 ? -a[c] : a[c];
        float x = i == 2 ? 1.0f : share(random);
        for (float v : a)
            input << v << ' ';
        for (float v : b)
            input << v << ' ';
        input << x << '\n';
        float q[4];
        IMdlAnimQuatBlend(a, b, x, q);
        const float p[3] = {0, 0, 0};
        GrAxis rows[3];
        IMdlAnimQuatToAxes(q, p, rows);
        // The 13 values stand in the order the GLM program prints them: x, y, z, w, then the three
        // rows.
        ours.push_back({q[0], q[1], q[2], q[3], rows[0].x, rows[0].y, rows[0].z, rows[1].x, rows[1].y, rows[1].z,
                        rows[2].x, rows[2].y, rows[2].z});
    }
    // The quoted EOF keeps the shell from expanding anything in the source, and the && runs the
    // program only after it has compiled.
    LinuxResult result = LinuxRun({"g++", "libglm-dev"},
                                  "cat > q.cpp <<'EOF'\n" + std::string(program) + "EOF\ng++ -O1 q.cpp -o q && ./q",
                                  input.str(), 120000);
    ASSERT_EQ(0, result.exitCode) << result.err;
    std::istringstream lines(result.out);
    for (size_t i = 0; i < ours.size(); ++i) {
        for (size_t c = 0; c < ours[i].size(); ++c) {
            float glm;
            // Fatal when the output ends early, since the later values could then not be matched
            // to their cases.
            ASSERT_TRUE(lines >> glm) << i;
            EXPECT_NEAR(glm, ours[i][c], 1e-4f) << "case " << i << " value " << c;
        }
    }
}

TEST(MdlAnim, PlacementRowsOfTheDefaultsAreTheIdentity) {
    const float p[3] = {1, 2, 3}, f[3] = {0, 1, 0}, u[3] = {0, 0, -1};
    float rows[3][4];
    ModelCalcAxes(p, f, u, 1.0f, rows);
    // The columns are side, forward, negated up and position. Forward along y and up along -z
    // therefore give the identity with the position in the last column.
    const float identity[3][4] = {{1, 0, 0, 1}, {0, 1, 0, 2}, {0, 0, 1, 3}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(identity[r][c], rows[r][c]) << r << ", " << c;
    // A turned placement: forward along x, up along -z; the rotation scales, the offset does not.
    const float f2[3] = {1, 0, 0};
    ModelCalcAxes(p, f2, u, 2.0f, rows);
    // Column 1 is the forward vector times 2 and column 2 the negated up vector times 2, while the
    // position 1, 2, 3 stays unscaled.
    const float turned[3][4] = {{0, 2, 0, 1}, {-2, 0, 0, 2}, {0, 0, 2, 3}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(turned[r][c], rows[r][c] + 0.0f) << r << ", " << c;
}

TEST_F(MdlAnimInstance, PlacementChecksTheLengthsOfItsVectors) {
    Make({Seq(1, 0, 100)});
    const float p[3] = {1, 2, 3}, up[3] = {0, 0, -1};
    struct Case {
        float forwardY;
        // The roots make the squared lengths 0.98 and 1.005: an error of 0.02 is refused and one
        // of 0.005 accepted.
        bool accepted;
    } cases[] = {{std::sqrt(0.98f), false}, {std::sqrt(1.005f), true}, {1.0f, true}};
    for (const Case& c : cases) {
        // A new capture for each row, so that the lines counted belong to that row's call alone.
        CTestLogCapture log;
        const float forward[3] = {0, c.forwardY, 0};
        ModelSetPosition(m_model, p, forward, up);
        // An accepted vector is stored as given and not normalised; after the refused one the
        // instance holds a forward y of 1.
        EXPECT_EQ(c.accepted ? c.forwardY : 1.0f, m_instance->m_forward[1]) << c.forwardY;
        EXPECT_EQ(c.accepted, log.Lines().empty()) << c.forwardY;
        EXPECT_TRUE(m_instance->m_state & MDL_STATE_ORIENTED);
    }
    // Setting the position alone drops the orientation flag that the calls above had set, and
    // marks the instance dirty.
    ModelSetPositionOnly(m_model, p);
    EXPECT_FALSE(m_instance->m_state & MDL_STATE_ORIENTED);
    EXPECT_TRUE(m_instance->m_state & MDL_STATE_DIRTY);
}

TEST_F(MdlAnimInstance, DetailLevelsFollowTheDistanceByTheCylindersSize) {
    Make({Seq(1, 0, 100)});
    const float cylinder[3] = {10, 5, 0};
    std::memcpy(m_instance->m_skel->m_cylinders[0], cylinder, sizeof(cylinder));
    // The camera sits at the origin, so an instance moved along x is exactly that far away.
    ModelViewSet(0, 0, 0, 0, 1, 0);
    struct Case {
        float distance;
        // The levels are bits, 1, 2 and 4 from near to far. The last row goes back to distance 0
        // to show that a coarse level does not stick.
        uint32_t level;
    } cases[] = {{263, 1}, {264, 2}, {658, 2}, {659, 4}, {0, 1}};
    for (const Case& c : cases) {
        m_instance->m_position[0] = c.distance;
        IMdlAnimDetail(m_instance, 0);
        EXPECT_EQ(c.level, m_instance->m_detail & MDL_DETAIL_LEVELS) << c.distance;
    }
    m_instance->m_position[0] = 659;
    // The switch takes no instance, so it acts on every model until it is set back to 0 below.
    ModelForceFullDetail(1);
    IMdlAnimDetail(m_instance, 0);
    EXPECT_EQ(1u, m_instance->m_detail & MDL_DETAIL_LEVELS);
    ModelForceFullDetail(0);
    // The distance of 659 asks for level 4, but with the keep flag the level 1 left by the forced
    // call stays. The next call, without the flag, chooses again.
    IMdlAnimDetail(m_instance, MODEL_ANIMATE_KEEP_DETAIL);
    EXPECT_EQ(1u, m_instance->m_detail & MDL_DETAIL_LEVELS);
    IMdlAnimDetail(m_instance, 0);
    EXPECT_EQ(4u, m_instance->m_detail & MDL_DETAIL_LEVELS);
}

TEST(MdlView, ViewStackKeepsTheCameraOfTheViewBelow) {
    ModelViewSet(1, 2, 3, 0, 1, 0);
    // Kept as a number rather than a pointer, because the billboard rows asked for later are those
    // of whichever view is then on top.
    const float facing00 = MdlViewBillboard(false)[0][0];
    ModelViewPush();
    ModelViewSet(9, 9, 9, 0, 0, 1);  // vertical: only the position changes
    // The pushed view starts with the rows of the view below, and a vertical direction leaves them
    // as they are.
    EXPECT_EQ(facing00, MdlViewBillboard(false)[0][0]);
    ModelViewSet(9, 9, 9, 1, 0, 0);
    EXPECT_NE(facing00, MdlViewBillboard(false)[0][0]);
    // The changes made after the push were confined to the upper view, so the first rows are back.
    ModelViewPop();
    EXPECT_EQ(facing00, MdlViewBillboard(false)[0][0]);
}

TEST(MdlViewDeathTest, PoppingTheLastViewOrPushingATenthFails) {
    // The death checks run in a child process, so the view stack of this process keeps its last
    // view for other tests.
    EXPECT_DEATH(ModelViewPop(), "s_modelView\\.Count\\(\\)");
    // One view is there from the beginning, so the ninth push asks for a tenth view and trips the
    // limit.
    EXPECT_DEATH(
        {
            for (int i = 0; i < 9; ++i)
                ModelViewPush();
        },
        "s_modelView.Count\\(\\)<MODEL_VIEW_ABUSE");
}

}  // namespace
