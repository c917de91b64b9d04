// Texture stage packing: the passes and stages layers fall into.
#include "engine/gr/grstage.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "testkit/fuzz.h"
#include "testkit/guard.h"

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

namespace {

// A layer list from fuzz bytes: each 5 bytes are one layer, an operation (below 16, as the
// material module makes them) and its layer flags.
void LayersFromBytes(const uint8_t* data, size_t bytes, std::vector<uint32_t>* ops, std::vector<uint32_t>* flags) {
    for (size_t i = 0; i + 5 <= bytes && ops->size() < 40; i += 5) {
        ops->push_back(data[i] & 15);
        flags->push_back(uint32_t(data[i + 1]) | uint32_t(data[i + 2]) << 8 | uint32_t(data[i + 3]) << 16 |
                         uint32_t(data[i + 4]) << 24);
    }
}

std::string LayerBytes(const std::vector<std::pair<uint8_t, uint32_t>>& layers) {
    std::string out;
    for (const auto& layer : layers) {
        out += char(layer.first);
        for (int b = 0; b < 4; ++b)
            out += char(layer.second >> (8 * b));
    }
    return out;
}

}  // namespace

// The back end's road through the packer: pass after pass until the last, each retried with a
// stage fewer while it cannot be made, down to two stages. Whatever the layers, nothing is
// written past the room given, every pass ends in its terminator and the walk ends.
TEST(GrStage, FuzzedLayersPackWithinTheirRoom) {
    const std::vector<std::string> samples = {
        LayerBytes({{0, 0x2}}),
        LayerBytes({{13, 0}, {13, 0}, {13, 0}}),
        LayerBytes({{0, 0x1}, {3, 0x100000}, {13, GR_TEXFLAG_NEW_PASS}, {6, 0x80000}}),
        LayerBytes({{1, 0x4}, {7, 0x2 | GR_TEXFLAG_TEXTURE_IDENTITY}, {4, 0x1}, {14, 0}, {0, 0}}),
    };
    TestFuzz(samples, 0x57A6E, 800, [](const uint8_t* data, size_t bytes) {
        std::vector<uint32_t> ops;
        std::vector<uint32_t> flags;
        LayersFromBytes(data, bytes, &ops, &flags);
        uint32_t budget = bytes ? 2 + data[0] % 6 : 7;
        std::vector<uint32_t> counts(8, 0);
        uint32_t isLast = 0;
        for (uint32_t pass = 0; pass < 8 && !isLast; ++pass) {
            bool made = false;
            for (uint32_t room = budget; room >= 2 && !made; --room) {
                counts[pass] = room;
                // The records end where an inaccessible page begins.
                DdiStageDef* stages = reinterpret_cast<DdiStageDef*>(TestGuardedAlloc(room * sizeof(DdiStageDef)));
                made = IGrStagePack(uint32_t(ops.size()), ops.data(), flags.data(), pass, counts.data(), stages,
                                    &isLast);
                if (made) {
                    ASSERT_GE(counts[pass], 1u);
                    ASSERT_LE(counts[pass], room);
                    const DdiStageDef& last = stages[counts[pass] - 1];
                    EXPECT_EQ(DDI_STAGE_TERMINATOR, last.alphaOp);
                    for (uint32_t s = 0; s < counts[pass]; ++s)
                        EXPECT_TRUE(stages[s].texLayer == -1 || uint32_t(stages[s].texLayer) < ops.size());
                }
                TestGuardedFree(reinterpret_cast<uint8_t*>(stages));
            }
            if (!made)
                break;
        }
    });
}
