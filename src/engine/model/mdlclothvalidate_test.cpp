// Cloth validation: locked vertices used, every edge reached from a locked vertex.
#include "engine/model/mdlclothvalidate.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testkit/logcapture.h"

namespace {

// Feeds small index lists and one long strip to MdlClothValidate and checks the verdict together
// with the log. A null message means the log must stay empty, so the failures found before the
// edge walk are expected to be silent. The first lockCount vertices are the locked ones: 4 locks
// in the two-triangle mesh reach vertex 3, which holds the second triangle.
TEST(MdlClothValidate, MeshesHangFromTheirLocks) {
    const struct {
        const char* name;
        uint32_t vertexCount;
        std::vector<uint16_t> indices;
        uint32_t lockCount;
        bool valid;
        const wchar_t* message;
    } cases[] = {
        {"strip from its lock", 5, {0, 1, 2, 2, 1, 3, 2, 3, 4}, 1, true, nullptr},
        {"triangle cut off", 6, {0, 1, 2, 3, 4, 5}, 2, false, L"Cloth edge (3, 4) is not connected to a locked vertex."},
        {"each piece locked", 6, {0, 1, 2, 3, 4, 5}, 4, true, nullptr},
        {"locked vertex unused", 6, {1, 2, 3, 3, 2, 4}, 2, false, nullptr},
        {"no locks", 3, {0, 1, 2}, 0, false, nullptr},
        {"no triangles", 3, {}, 1, false, nullptr},
        {"index past the vertices", 3, {0, 1, 3}, 1, false, nullptr},
    };
    for (const auto& c : cases) {
        CTestLogCapture log;
        EXPECT_EQ(c.valid, MdlClothValidate(c.vertexCount, uint32_t(c.indices.size()), c.indices.data(), c.lockCount))
            << c.name;
        if (c.message)
            EXPECT_EQ(1u, log.Count(c.message)) << c.name;
        else
            EXPECT_TRUE(log.Lines().empty()) << c.name;
    }
}

TEST(MdlClothValidate, LongChainsNeedNoDeepStack) {
    // 60 000 vertices in one strip: a recursive walk would go 60 000 calls deep.
    std::vector<uint16_t> indices;
    // v + 2 is computed as int and cannot wrap. The last v is 59997, which gives 59998 triangles,
    // each sharing an edge with the next.
    for (uint16_t v = 0; v + 2 < 60000; ++v)
        indices.insert(indices.end(), {v, uint16_t(v + 1), uint16_t(v + 2)});
    EXPECT_TRUE(MdlClothValidate(60000, uint32_t(indices.size()), indices.data(), 1));
}

}  // namespace
