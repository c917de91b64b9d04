// The reducer's edge index against a std::map given the same insertions and removals: keys of a
// few vertices crowd the table into long runs that wrap around its end, and a table laid out for
// few edges grows several times on the way.
#include "engine/services/meshreduce/meshreduceedges.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "engine/services/meshreduce/meshreducedraw_test.h"

namespace {

TEST(MeshEdgeTable, FindsWhatIsFiledThroughGrowthAndRemovals) {
    const struct {
        const char* name;
        uint32_t expected;  // edges the table is laid out for
        uint32_t vertices;  // keys pair vertices below this
        uint32_t rounds;
    } cases[] = {
        {"crowded", 4, 12, 3000},
        {"spread", 16, 65535, 3000},
        {"grows from nothing", 0, 400, 3000},
    };
    CMeshTestDraw draw(0xED6E);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CMeshEdgeTable table;
        table.Reset(c.expected);
        std::map<uint32_t, uint32_t> model;
        std::vector<uint32_t> probes;
        for (uint32_t round = 0; round < c.rounds; ++round) {
            uint32_t a = draw(c.vertices), b = draw(c.vertices);
            if (a == b)
                continue;
            uint32_t key = CMeshEdgeTable::Key(a, b);
            ASSERT_EQ(key, CMeshEdgeTable::Key(b, a));
            probes.push_back(key);
            auto found = model.find(key);
            if (found == model.end()) {
                table.Insert(key, round);
                model[key] = round;
            } else if (draw(3) != 0) {
                table.Remove(key);
                model.erase(found);
            }
            if (round % 16 == 0) {
                for (uint32_t probe : probes) {
                    auto expected = model.find(probe);
                    ASSERT_EQ(expected == model.end() ? CMeshEdgeTable::NONE : expected->second, table.Find(probe))
                        << "round " << round << " key " << probe;
                }
            }
        }
        EXPECT_GT(model.size(), 4u);
    }
}

}  // namespace
