// Texture stage packing: the passes and stages layers fall into.
#include "engine/gr/grstage.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Stage {
    int32_t colorOp;
    int32_t alphaOp;
    int32_t layer;
};

// Packs pass `pass` with room for `room` stages; the stages written, empty when it failed.
std::vector<Stage> Pack(const std::vector<uint32_t>& ops, const std::vector<uint32_t>& flags, uint32_t pass,
                        std::vector<uint32_t>* counts, uint32_t room, uint32_t* isLast) {
    counts->resize(pass + 1);
    (*counts)[pass] = room;
    std::vector<DdiStageDef> stages(room);
    if (!IGrStagePack(uint32_t(ops.size()), ops.data(), flags.data(), pass, counts->data(), stages.data(), isLast))
        return {};
    std::vector<Stage> out;
    for (uint32_t i = 0; i < (*counts)[pass]; ++i) {
        out.push_back({stages[i].colorOp, stages[i].alphaOp, stages[i].texLayer});
        EXPECT_EQ(-1, stages[i].pixelProgram);
    }
    return out;
}

bool Same(const std::vector<Stage>& a, const std::vector<Stage>& b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i].colorOp != b[i].colorOp || a[i].alphaOp != b[i].alphaOp || a[i].layer != b[i].layer)
            return false;
    }
    return true;
}

}  // namespace

TEST(GrStage, LayersFallIntoPassesByTheBudget) {
    std::vector<uint32_t> counts;
    uint32_t last = 9;
    // One load layer with its colour argument: a load stage and the terminator.
    EXPECT_TRUE(Same({{13, 16, 0}, {0, 24, -1}}, Pack({0}, {0x2}, 0, &counts, 8, &last)));
    EXPECT_EQ(2u, counts[0]);
    EXPECT_EQ(1u, last);

    // Three blending layers: one pass with room for four stages...
    EXPECT_TRUE(Same({{0, 16, 0}, {13, 16, 1}, {13, 16, 2}, {13, 24, -1}}, Pack({13, 13, 13}, {0, 0, 0}, 0, &counts, 4, &last)));
    EXPECT_EQ(1u, last);
    // ...two with room for three.
    EXPECT_TRUE(Same({{0, 16, 0}, {13, 16, 1}, {13, 24, -1}}, Pack({13, 13, 13}, {0, 0, 0}, 0, &counts, 3, &last)));
    EXPECT_EQ(0u, last);
    EXPECT_TRUE(Same({{0, 16, 2}, {13, 24, -1}}, Pack({13, 13, 13}, {0, 0, 0}, 1, &counts, 3, &last)));
    EXPECT_EQ(1u, last);
    // Pass 1 replays pass 0, which must still have the count it had.
    counts[0] = 4;
    EXPECT_TRUE(Pack({13, 13, 13}, {0, 0, 0}, 1, &counts, 3, &last).empty());
}

TEST(GrStage, PassBreaksAndBrokenLayersAreFollowedOrRefused) {
    std::vector<uint32_t> counts;
    uint32_t last = 9;
    // A layer with bit 22 starts a pass of its own, whose terminator carries the bit.
    const std::vector<uint32_t> ops = {13, 13};
    const std::vector<uint32_t> flags = {0, GR_TEXFLAG_NEW_PASS};
    EXPECT_EQ(2u, Pack(ops, flags, 0, &counts, 8, &last).size());
    EXPECT_EQ(0u, last);
    counts.resize(2);
    counts[1] = 8;
    std::vector<DdiStageDef> stages(8);
    ASSERT_TRUE(IGrStagePack(2, ops.data(), flags.data(), 1, counts.data(), stages.data(), &last));
    EXPECT_EQ(1u, last);
    EXPECT_TRUE(stages[counts[1] - 1].texFlags & GR_TEXFLAG_NEW_PASS);
    EXPECT_EQ(24, stages[counts[1] - 1].alphaOp);

    // A layer drawn without its texture and with no argument cannot be drawn at all.
    EXPECT_TRUE(Pack({0}, {GR_TEXFLAG_TEXTURE_IDENTITY}, 0, &counts, 8, &last).empty());
    // Room for one stage holds no pass.
    EXPECT_TRUE(Pack({0}, {0x2}, 0, &counts, 1, &last).empty());
}
