// Dynasets: locking, bounds, group tables and what the back end reads through its callbacks.
#include "engine/gr/grdynamic.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/gr/grfrustum.h"
#include "engine/gr/grgeoset.h"
#include "engine/gr/grtestddi_test.h"
#include "testkit/death.h"

TEST(GrDynaset, LocksFillsAndAnswersTheBackEnd) {
    CGrTestDdi ddi;
    HGrDevice device = ddi.CreateDevice();
    HGrDynaset dynaset = GrDynasetCreate(0x109, 3);
    CIGrDynamic* dynamic = static_cast<CIGrDynamic*>(IGrIdFromHandle(dynaset, GR_GEOMETRY_KEY, DDI_TYPE_DYNAMIC));
    uint32_t id = dynamic->GetId();
    // Bone 3 alone: one group, one transform, bone range 4.
    const uint32_t* counts;
    const uint32_t* bones;
    IGrDynGetGroups(dynamic, &counts, &bones);
    EXPECT_EQ(1u, dynamic->m_groupCount);
    EXPECT_EQ(1u, counts[0]);
    EXPECT_EQ(3u, bones[0]);
    EXPECT_EQ(4u, dynamic->m_boneRange);

    // Position, diffuse and one set: 24 bytes a vertex; a smaller lock keeps the memory.
    uint8_t* vertices = static_cast<uint8_t*>(GrDynasetLockVertices(dynaset, 10));
    for (uint32_t i = 0; i < 240; ++i)
        vertices[i] = uint8_t(i);
    GrDynasetUnlockVertices(dynaset, {-1, -2, -3}, {1, 2, 3});
    EXPECT_EQ(vertices, GrDynasetLockVertices(dynaset, 5));
    GrDynasetUnlockVertices(dynaset, {-1, -2, -3}, {1, 2e6f, 3});
    EXPECT_EQ(0.0f, dynamic->m_bounds.m_sphereRadius);  // beyond a million: empty
    EXPECT_EQ(0x109u, DdiDynasetGetFormat(id));
    EXPECT_EQ(5u, DdiDynasetGetVertexCount(id));
    EXPECT_EQ(0u, DdiDynasetGetIndexCount(id));
    uint16_t* indices = GrDynasetLockIndices(dynaset, 3);
    indices[0] = 4;
    indices[1] = 2;
    indices[2] = 0;
    GrDynasetUnlockIndices(dynaset);

    std::vector<uint8_t> out(5 * 24);
    uint16_t outIndices[3] = {};
    uint32_t transformed = 9;
    CGrFrustum* frustum = GrFrustumGetCurrent();
    DdiDynasetFill(5, out.data(), 0x109, 3, outIndices, id, frustum->GetId(), nullptr, &transformed, 0);
    EXPECT_EQ(0, std::memcmp(vertices, out.data(), out.size()));
    EXPECT_EQ(2, outIndices[1]);
    EXPECT_EQ(0u, transformed);
    GrDynasetSetIndices(dynaset, 0, nullptr);
    EXPECT_EQ(0u, DdiDynasetGetIndexCount(id));
    EXPECT_ASSERTION(DdiDynasetFill(5, out.data(), 0x109, 3, outIndices, id, frustum->GetId(), nullptr, &transformed, 0),
                     "indexCount == m_index.Count()");
    EXPECT_ASSERTION(GrDynasetUnlockIndices(dynaset), "m_indicesLocked");
    HandleClose(dynaset);
    IGrFrustumCacheDestroy();
    HandleClose(device);
}

// Texture sets count up to the highest one present, as the back end's buffer strides do: a
// position with set 7 alone is 76 bytes a vertex, and a fill writes all of them.
TEST(GrDynaset, VertexSizeCountsSetsUpToTheHighest) {
    CGrTestDdi ddi;
    HGrDevice device = ddi.CreateDevice();
    struct Case {
        uint32_t fvf;
        uint32_t bytes;
    } cases[] = {{0x8001, 76}, {0x109, 24}, {0x0501, 36}, {0x47, 40}};
    for (const Case& c : cases) {
        HGrDynaset dynaset = GrDynasetCreate(c.fvf, 0);
        uint32_t id = static_cast<CIGrDynamic*>(IGrIdFromHandle(dynaset, GR_GEOMETRY_KEY, DDI_TYPE_DYNAMIC))->GetId();
        uint8_t* vertices = static_cast<uint8_t*>(GrDynasetLockVertices(dynaset, 2));
        for (uint32_t i = 0; i < 2 * c.bytes; ++i)
            vertices[i] = uint8_t(i + 1);
        GrDynasetUnlockVertices(dynaset, {0, 0, 0}, {1, 1, 1});
        std::vector<uint8_t> out(2 * c.bytes + 4, 0);
        uint32_t transformed = 0;
        DdiDynasetFill(2, out.data(), c.fvf, 0, nullptr, id, GrFrustumGetCurrent()->GetId(), nullptr, &transformed, 0);
        EXPECT_EQ(0, std::memcmp(vertices, out.data(), 2 * c.bytes)) << std::hex << c.fvf;
        EXPECT_EQ(0, out[2 * c.bytes]) << std::hex << c.fvf;  // nothing past the vertices
        HandleClose(dynaset);
    }
    IGrFrustumCacheDestroy();
    HandleClose(device);
}
