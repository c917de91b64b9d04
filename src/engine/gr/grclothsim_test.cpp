// Cloth simulation: the fixed step's clock, teleports, colliders, levels of detail, double sides,
// the global switch and the data checks.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/gr/grbuild.h"
#include "engine/gr/grclothint.h"
#include "engine/gr/grcloud_test.h"
#include "engine/gr/grsolid.h"
#include "engine/gr/grtransform.h"

namespace {

// Drives cloth objects through the public calls and checks the outcome both in their internal
// particle sets and in the vertices they draw. The fixture owns a quad model whose transform 0
// places the cloth; a test builds a hanging strip, runs Update with chosen frame times and
// compares m_cps[0] or the output of Draw. Frame times are picked around the 1/30 s step, either
// to run a step or to withhold one. The fixture restores the global switch after each test.
const GrVec3 NO_ACCELERATION = {0, 0, 0};
const GrVec3 GRAVITY = {0, 0, -10};

class GrCloth : public GrEffectTest {
protected:
    void SetUp() override {
        GrEffectTest::SetUp();
        m_material = GrMaterialCreateSolidDefault(0xFFFFFFFF);
        HGrGeoset geoset = GrBuildQuadGeoset({0, 0, 1, 1}, 0, 1);
        HGrGeometry geometry = geoset;
        m_model = GrModelCreate(1, &geometry, &m_material, nullptr, nullptr);
        HandleClose(geoset);
        Place({0, 0, 0});
    }
    void TearDown() override {
        // The switch is global: left off, it would freeze the cloths of later tests too.
        GrClothEnable(true);
        HandleClose(m_model);
        HandleClose(m_material);
        GrEffectTest::TearDown();
    }
    // Starts from identity, so calls don't add up: after 41 along x, placing at 39 gives 39 and
    // not 80.
    void Place(const GrVec3& at) {
        GrTransformIdentity(GR_TRANSFORM_WORLD);
        GrTransformTranslate(GR_TRANSFORM_WORLD, at);
        GrModelSetTransform(m_model, 0);
    }
    // A strip hanging down from vertex 0 (locked): vertices k at z = -k, one texture set.
    HGrCloth Strip(uint32_t count, uint32_t flags = 0, uint32_t locked = 1) {
        std::vector<float> data;
        std::vector<uint16_t> indices;
        for (uint32_t k = 0; k < count; ++k) {
            // Five floats per vertex: position, then texture coordinates. Vertex 3 comes out as
            // (1, 0, -3) with (3, 0.5), so the first texture coordinate names the vertex when it
            // is read back.
            for (float f : {float(k % 2), 0.0f, -float(k), float(k), 0.5f})
                data.push_back(f);
            if (k >= 2) {
                for (uint32_t i : {k - 2, k - 1, k})
                    indices.push_back(uint16_t(i));
            }
        }
        HGrCloth cloth = GrClothCreate(1, count, data.data(), uint32_t(indices.size()), indices.data(), locked, nullptr,
                                       1, nullptr, 1, nullptr, flags);
        EXPECT_NE(nullptr, cloth);
        std::vector<uint16_t> pairs;
        std::vector<float> rests;
        // Neighbours lie one unit apart in x and one in z, which makes the rest length sqrt(2) and
        // leaves the new strip unstretched.
        for (uint32_t k = 1; k < count; ++k) {
            pairs.push_back(uint16_t(k - 1));
            pairs.push_back(uint16_t(k));
            rests.push_back(std::sqrt(2.0f));
        }
        EXPECT_TRUE(GrClothSetConstraints(cloth, 0, uint32_t(rests.size()), pairs.data(), rests.data()));
        return cloth;
    }
    void Update(HGrCloth cloth, float t, const GrVec3& acceleration = GRAVITY, float mass = 1) {
        GrClothUpdate(cloth, t, 4, m_model, 0, acceleration, mass);
    }
    static CIGrCloth* Of(HGrCloth cloth) { return IGrClothGet(cloth); }
    static std::vector<float> Draw(HGrCloth cloth, std::vector<uint16_t>* indices = nullptr) {
        CIGrDynamic* dynamic = Dynamic(cloth);
        // Eight floats per vertex: position at 0, normal at 3, texture coordinates at 6.
        std::vector<float> vertices(dynamic->GetVertexCount() * 8);
        std::vector<uint16_t> list(dynamic->GetIndexCount());
        GrMatrix identity;
        GrMatrixIdentity(&identity);
        uint32_t transformed = 0;
        dynamic->Fill(dynamic->GetVertexCount(), vertices.data(), dynamic->GetVertexFvf(), uint32_t(list.size()),
                      list.data(), &identity, &identity, &transformed, 0);
        EXPECT_EQ(1u, transformed);
        if (indices)
            *indices = list;
        return vertices;
    }

    HGrMaterial m_material = nullptr;
    HGrModel m_model = nullptr;
};

TEST_F(GrCloth, StepsAtThirtyHertzKeepingTheRemainder) {
    HGrCloth cloth = Strip(3);
    Update(cloth, 0.01f);  // the first step runs at once
    EXPECT_FALSE(Of(cloth)->m_firstStep);
    // Set by hand so that the figures below don't depend on what the first step left. The field
    // counts down to the next step: 0.03 - 0.02 leaves 0.01.
    Of(cloth)->m_timeLeft = 0.03f;
    const GrVec3 before = Of(cloth)->m_cps[0].positions[2];
    Update(cloth, 0.02f);
    EXPECT_NEAR(0.01f, Of(cloth)->m_timeLeft, 1e-6);
    EXPECT_EQ(before.z, Of(cloth)->m_cps[0].positions[2].z);  // no step
    Update(cloth, 0.02f);
    // 0.01 - 0.02 goes below zero, so a step runs and 1/30 is added: -0.01 + 0.0333333 =
    // 0.0233333.
    EXPECT_NEAR(0.0233333f, Of(cloth)->m_timeLeft, 1e-6);
    EXPECT_NE(before.z, Of(cloth)->m_cps[0].positions[2].z);
    // A long frame runs one step and drops the rest of the backlog.
    Update(cloth, 0.5f);
    // 0.0233333 - 0.5 + 0.0333333 is still about -0.443; the clock is set to 0 rather than left
    // owing more steps.
    EXPECT_EQ(0.0f, Of(cloth)->m_timeLeft);
    // Below 1e-8 s nothing happens.
    Of(cloth)->m_timeLeft = 1e-9f;
    // The frame is longer than the time left, so an ordinary countdown would step here; the
    // unchanged clock shows that the frame was ignored.
    Update(cloth, 5e-9f);
    EXPECT_EQ(1e-9f, Of(cloth)->m_timeLeft);
    HandleClose(cloth);
}

TEST_F(GrCloth, JumpsBeyondFortyUnitsTeleport) {
    struct Case {
        float jump;
        bool teleports;
    } cases[] = {{41, true}, {39, false}};
    for (const Case& c : cases) {
        HGrCloth cloth = Strip(3);
        // Each 0.1 s frame outlasts the step and so runs one. With no acceleration and the
        // constraints at rest length, the shift measured below comes from the jump alone.
        Update(cloth, 0.1f, NO_ACCELERATION);
        Update(cloth, 0.1f, NO_ACCELERATION);
        const std::vector<GrVec3> before(Of(cloth)->m_cps[0].positions.begin(), Of(cloth)->m_cps[0].positions.end());
        Place({c.jump, 0, 0});
        Update(cloth, 0.1f, NO_ACCELERATION);
        const ClothParticleSet& set = Of(cloth)->m_cps[0];
        EXPECT_NEAR(c.jump, set.positions[0].x - before[0].x, 1e-4);  // locked
        for (uint32_t i = 1; i < 3; ++i) {
            const float moved = set.positions[i].x - before[i].x;
            if (c.teleports) {
                EXPECT_NEAR(c.jump, moved, 1e-3) << i;
                // The previous position has moved along. Had it stayed behind, the two would
                // differ by 41 units, which could pass for speed in a later step.
                EXPECT_EQ(set.positions[i].x, set.previous[i].x);
            } else {
                EXPECT_LT(moved, c.jump - 1) << i;  // trails behind
            }
        }
        // Without this the second cloth would start at 41, and placing it at 39 would be a jump of
        // only 2 units.
        Place({0, 0, 0});
        HandleClose(cloth);
    }
}

TEST_F(GrCloth, PlaneColliderHoldsFreeVerticesOnItsSide) {
    // Vertices 2 and 3 start at z = -2 and -3, below the plane added next, so the collider has to
    // lift them as well as stop the fall.
    HGrCloth cloth = Strip(4);
    // The plane z = -1.5 facing up: the strip piles onto it; the locked vertex stays above anyway.
    ASSERT_TRUE(GrClothAddCollider(cloth, GR_CLOTH_COLLIDE_PLANE, 0, {0, 0, -1.5f}, {0, 0, 1}, 0));
    // 0.034 s is just over 1/30 s, so each of the 30 updates runs a step, about one second in all.
    for (uint32_t i = 0; i < 30; ++i)
        Update(cloth, 0.034f);
    const ClothParticleSet& set = Of(cloth)->m_cps[0];
    for (uint32_t i = 1; i < 4; ++i)
        EXPECT_GE(set.positions[i].z, -1.5f - 1e-4f) << i;
    EXPECT_FALSE(GrClothAddCollider(cloth, GR_CLOTH_COLLIDERS, 0, {0, 0, 0}, {0, 0, 1}, 1));
    // A collider placed by a transform the model lacks stops the steps.
    ASSERT_TRUE(GrClothAddCollider(cloth, GR_CLOTH_COLLIDE_SPHERE, 7, {0, 0, 0}, {0, 0, 1}, 1));
    // Adding the collider can't check index 7, since that call is given no model; the update is
    // where it is found lacking.
    const GrVec3 frozen = set.positions[3];
    Update(cloth, 0.034f);
    EXPECT_EQ(frozen.z, set.positions[3].z);
    HandleClose(cloth);
}

TEST_F(GrCloth, DoubleSidedDrawsAMirroredBackCopy) {
    HGrCloth cloth = Strip(3, GR_CLOTH_DOUBLE_SIDED);
    Update(cloth, 0.034f);
    std::vector<uint16_t> indices;
    std::vector<float> vertices = Draw(cloth, &indices);
    ASSERT_EQ(6u * 8, vertices.size());
    // The back triangle is the front one reversed and shifted by 3: 0, 1, 2 becomes 5, 4, 3, so it
    // faces the other way.
    EXPECT_EQ((std::vector<uint16_t>{0, 1, 2, 5, 4, 3}), indices);
    for (uint32_t v = 0; v < 3; ++v) {
        for (uint32_t k = 0; k < 3; ++k) {
            EXPECT_EQ(vertices[v * 8 + k], vertices[(v + 3) * 8 + k]);
            EXPECT_EQ(0 - vertices[v * 8 + 3 + k], vertices[(v + 3) * 8 + 3 + k]);
        }
        EXPECT_EQ(float(v), vertices[v * 8 + 6]);  // texture coordinates pass through
    }
    HandleClose(cloth);
}

TEST_F(GrCloth, DisabledClothIsFrozenAndEmpty) {
    HGrCloth cloth = Strip(3);
    Update(cloth, 0.034f);
    GrClothEnable(false);
    EXPECT_EQ(0u, Dynamic(cloth)->GetVertexCount());
    EXPECT_EQ(0u, Dynamic(cloth)->GetIndexCount());
    const GrVec3 frozen = Of(cloth)->m_cps[0].positions[2];
    Update(cloth, 0.5f);
    EXPECT_EQ(frozen.z, Of(cloth)->m_cps[0].positions[2].z);
    GrClothEnable(true);
    EXPECT_EQ(3u, Dynamic(cloth)->GetVertexCount());
    HandleClose(cloth);
}

TEST_F(GrCloth, SwitchingDownRebuildsTheMissingVertices) {
    HGrCloth cloth = Strip(4);
    const uint16_t indices[3] = {0, 1, 1};
    // Three weights and three sources for each vertex the coarse level lacks. Vertex 2 is 0.5 of
    // vertex 0 plus 0.5 of vertex 1; vertex 3 is vertex 1 alone.
    const float weights[6] = {0.5f, 0.5f, 0, 0, 0, 1};
    const uint16_t sources[6] = {0, 1, 1, 0, 0, 1};
    EXPECT_FALSE(GrClothAddLod(cloth, 5, 3, indices, weights, sources));  // more than the full level
    ASSERT_TRUE(GrClothAddLod(cloth, 2, 3, indices, weights, sources));
    // Only levels 0 and 1 exist, so 5 is cut to 1.
    GrClothSetLod(cloth, 5);
    EXPECT_EQ(1u, Of(cloth)->m_lodLevel);
    EXPECT_EQ(2u, Dynamic(cloth)->GetVertexCount());
    Update(cloth, 0.034f);
    GrClothSetLod(cloth, 0);
    const ClothParticleSet& set = Of(cloth)->m_cps[0];
    const GrVec3& p0 = set.positions[0];
    const GrVec3& p1 = set.positions[1];
    EXPECT_FLOAT_EQ((p0.z + p1.z) / 2, set.positions[2].z);
    EXPECT_FLOAT_EQ(p1.z, set.positions[3].z);
    EXPECT_EQ(set.positions[3].z, set.previous[3].z);
    HandleClose(cloth);
}

TEST_F(GrCloth, RefusesDataThatDoesNotFit) {
    const float data[4 * 5] = {};
    const uint16_t beyond[3] = {0, 1, 4};
    EXPECT_EQ(nullptr, GrClothCreate(1, 4, data, 3, beyond, 1, nullptr, 1, nullptr, 1, nullptr, 0));
    const uint16_t fine[3] = {0, 1, 3};
    EXPECT_EQ(nullptr, GrClothCreate(0, 4, data, 3, fine, 1, nullptr, 1, nullptr, 1, nullptr, 0));
    EXPECT_EQ(nullptr, GrClothCreate(5, 4, data, 3, fine, 1, nullptr, 1, nullptr, 1, nullptr, 0));
    EXPECT_EQ(nullptr, GrClothCreate(1, 4, data, 3, fine, 5, nullptr, 1, nullptr, 1, nullptr, 0));
    const uint32_t groups[1] = {2};
    EXPECT_EQ(nullptr, GrClothCreate(1, 4, data, 3, fine, 1, groups, 2, nullptr, 2, nullptr, 0));
    // Double sides draw each vertex twice. 32768 vertices make 65536, just what 16-bit indices 0
    // to 65535 reach; one more makes 65538.
    std::vector<float> big(32769 * 5);
    EXPECT_EQ(nullptr,
              GrClothCreate(1, 32769, big.data(), 3, fine, 1, nullptr, 1, nullptr, 1, nullptr, GR_CLOTH_DOUBLE_SIDED));
    HGrCloth cloth =
        GrClothCreate(1, 32768, big.data(), 3, fine, 1, nullptr, 1, nullptr, 1, nullptr, GR_CLOTH_DOUBLE_SIDED);
    EXPECT_NE(nullptr, cloth);
    HandleClose(cloth);

    cloth = Strip(3);
    const uint16_t pairs[4] = {0, 1, 1, 3};
    const float rests[2] = {1, 1};
    EXPECT_FALSE(GrClothSetConstraints(cloth, 0, 2, pairs, rests));
    EXPECT_FALSE(GrClothSetConstraints(cloth, 1, 1, pairs, rests));
    const float weights[1] = {0.5f};
    EXPECT_FALSE(GrClothSetSoftLock(cloth, 2, weights));
    EXPECT_FALSE(GrClothSetSoftLock(cloth, 1, weights));  // not made soft-locked
    HandleClose(cloth);
}

TEST_F(GrCloth, ZeroRestLengthsAreDroppedAndKeepPositionsFinite) {
    HGrCloth cloth = Strip(3);
    // The last pair ties vertex 1 to itself at length 0 and has to go. The other two are given out
    // of order, to show that the kept ones are sorted.
    const uint16_t pairs[6] = {1, 2, 0, 1, 1, 1};
    const float rests[3] = {1, 1, 0};
    ASSERT_TRUE(GrClothSetConstraints(cloth, 0, 3, pairs, rests));
    ASSERT_EQ(2u, Of(cloth)->m_cps[0].constraints.Count());
    EXPECT_EQ(0u, Of(cloth)->m_cps[0].constraints[0].index[0]);  // sorted
    for (uint32_t i = 0; i < 10; ++i)
        Update(cloth, 0.034f);
    for (const GrVec3& p : Of(cloth)->m_cps[0].positions)
        EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
    HandleClose(cloth);
}

TEST_F(GrCloth, SoftLockedVerticesFollowTheirWeightAndNormalsComeOutUnit) {
    HGrCloth cloth = Strip(4, GR_CLOTH_SOFT_LOCK | GR_CLOTH_NORMALIZE);
    // One weight per vertex after the locked one: vertices 1, 2 and 3.
    const float weights[3] = {1, 0, 0.5f};
    ASSERT_TRUE(GrClothSetSoftLock(cloth, 3, weights));
    for (uint32_t i = 0; i < 10; ++i)
        Update(cloth, 0.034f, {3, 0, -10});
    std::vector<float> vertices = Draw(cloth);
    ASSERT_EQ(4u * 8, vertices.size());
    // Weight 1: the skinned rest position (1, 0, -1); weight 0: the simulation, pushed along x.
    EXPECT_FLOAT_EQ(1, vertices[8]);
    EXPECT_FLOAT_EQ(-1, vertices[10]);
    const GrVec3& simulated = Of(cloth)->m_cps[0].positions[2];
    EXPECT_NEAR(simulated.x, vertices[16], 0.05);
    EXPECT_GT(vertices[16], 0.01f);
    // Half way between the two.
    const GrVec3& third = Of(cloth)->m_cps[0].positions[3];
    // Vertex 3 rests at x = 1, hence the mean of 1 and the simulated x.
    EXPECT_NEAR((third.x + 1) / 2, vertices[24], 0.05);
    for (uint32_t v = 0; v < 4; ++v) {
        const float* n = &vertices[v * 8 + 3];
        const float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        if (length > 0) {
            EXPECT_NEAR(1, length, 0.02) << v;
        }
    }
    HandleClose(cloth);
}

}  // namespace
