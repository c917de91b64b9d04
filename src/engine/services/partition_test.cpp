// The spatial partition: grid set-up, cell rectangles, queries and the tags of moving objects,
// checked against a plain model of which cells an object covers.
#include "engine/services/partition.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <map>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "testkit/death.h"

namespace {

struct Object {
    uint32_t id;
    PartitionRecord record;
};

// 3072 x 3072 world units from (0, 0): with 16-tile cells (1536 units) a 2 x 2 grid; with 2-tile
// cells (192 units) 16 x 16.
const PartitionRectF WORLD = {0.0f, 0.0f, 3072.0f, 3072.0f};

struct Fixture {
    CPartition partition;
    Fixture(uint32_t chunkTiles, const PartitionRectF& world = WORLD) {
        partition.m_recordOffset = uint32_t(offsetof(Object, record));
        partition.m_queryStamp = 0;
        PartitionCreate(&partition, world, chunkTiles);
    }
};

typedef std::set<std::pair<uint32_t, uint32_t>> CellSet;  // (column, row)

CellSet TagsOf(const PartitionRecord& record) {
    CellSet cells;
    for (IPartition::Tag* tag = record.tags.Head(); tag; tag = record.tags.Next(tag))
        cells.insert({tag->column, tag->row});
    return cells;
}

CellSet CellsOf(const PartitionRectU& r) {
    CellSet cells;
    for (uint32_t y = r.y0; y < r.y1; ++y)
        for (uint32_t x = r.x0; x < r.x1; ++x)
            cells.insert({x, y});
    return cells;
}

// The tags of every cell, as (cell index, object id) in list order.
std::vector<std::pair<uint32_t, uint32_t>> CellLists(const CPartition& partition) {
    std::vector<std::pair<uint32_t, uint32_t>> out;
    for (uint32_t i = 0; i < partition.m_cells.Count(); ++i) {
        const TList<IPartition::Tag>& tags = partition.m_cells[i].tags;
        for (IPartition::Tag* tag = tags.Head(); tag; tag = tags.Next(tag))
            out.push_back({i, static_cast<Object*>(tag->object)->id});
    }
    return out;
}

bool Same(const PartitionRectU& a, const PartitionRectU& b) {
    return a.x0 == b.x0 && a.y0 == b.y0 && a.x1 == b.x1 && a.y1 == b.y1;
}

}  // namespace

TEST(Partition, GridCoversTheWorldRowsFromTheTop) {
    Fixture f(16);
    EXPECT_EQ(2u, f.partition.m_dims[0]);
    EXPECT_EQ(2u, f.partition.m_dims[1]);
    EXPECT_TRUE(Same({0, 0, 2, 2}, f.partition.m_gridRect));
    const PartitionRectF& c = f.partition.m_cells[0].rect;
    EXPECT_EQ(0.0f, c.x0);
    EXPECT_EQ(1536.0f, c.x1);
    EXPECT_EQ(1536.0f, c.y0);
    EXPECT_EQ(3072.0f, c.y1);
    const PartitionRectF& d = f.partition.m_cells[3].rect;  // row 1, column 1
    EXPECT_EQ(1536.0f, d.x0);
    EXPECT_EQ(0.0f, d.y0);

    // Created again over another rectangle: the new size, every cell taking tags.
    PartitionCreate(&f.partition, {-192.0f, -192.0f, 384.0f, 192.0f}, 2);
    EXPECT_EQ(3u, f.partition.m_dims[0]);
    EXPECT_EQ(2u, f.partition.m_dims[1]);
    std::vector<Object> objects(6);
    for (uint32_t i = 0; i < 6; ++i) {
        objects[i].id = i;
        const PartitionRectF& cell = f.partition.m_cells[i].rect;
        PartitionInsertRect(&f.partition, &objects[i], {cell.x0 + 1, cell.y0 + 1, cell.x1 - 1, cell.y1 - 1});
    }
    auto lists = CellLists(f.partition);
    ASSERT_EQ(6u, lists.size());
    for (uint32_t i = 0; i < 6; ++i)
        EXPECT_EQ(std::make_pair(i, i), lists[i]);
    PartitionClear(&f.partition);
}

TEST(Partition, CellRectangles) {
    Fixture f(2);  // 16 x 16 cells of 192
    struct Case {
        PartitionRectF world;
        PartitionRectU cells;
    } cases[] = {
        {{-500, -500, -1, -1}, {0, 0, 0, 0}},  // outside
        {{5000, 0, 6000, 100}, {0, 0, 0, 0}},
        {{-10, -10, 4000, 4000}, {0, 0, 16, 16}},  // the whole grid
        {{0, 0, 192, 192}, {0, 15, 1, 16}},  // ends on a border: not into the next cell
        {{192, 2880, 384, 3072}, {1, 0, 2, 1}},  // starts on a border: the cell beyond it
        {{100, 2900, 200, 3000}, {0, 0, 2, 1}},
        {{10, 10, 10, 20}, {0, 0, 0, 0}},  // no width
    };
    for (const Case& c : cases) {
        PartitionRectU got = PartitionGetCellRect(&f.partition, c.world);
        EXPECT_TRUE(Same(c.cells, got)) << c.world.x0 << "," << c.world.y0 << " -> " << got.x0 << "," << got.y0
                                        << "," << got.x1 << "," << got.y1;
    }
}

TEST(Partition, MovesKeepTheTagsOfKeptCells) {
    Fixture f(2);
    Object a{1, {}};
    const float side = 192.0f;
    // Rectangles in cell units (column x0, row y0 from the top, x1, y1), shrunk by a little.
    auto world = [&](float x0, float y0, float x1, float y1) {
        return PartitionRectF{x0 * side + 1, 3072.0f - y1 * side + 1, x1 * side - 1, 3072.0f - y0 * side - 1};
    };
    struct Step {
        PartitionRectF rect;
        PartitionRectU cells;
    } steps[] = {
        {world(4, 4, 8, 8), {4, 4, 8, 8}},
        {world(5, 5, 7, 7), {5, 5, 7, 7}},  // shrinks on both sides of both axes
        {world(3, 3, 9, 9), {3, 3, 9, 9}},  // grows on both sides
        {world(4, 5, 10, 11), {4, 5, 10, 11}},  // moves diagonally
        {world(12, 0, 14, 2), {12, 0, 14, 2}},  // jumps away
        {world(12, 0, 14, 2), {12, 0, 14, 2}},  // the same: nothing changes
        {world(0, 0, 16, 16), {0, 0, 16, 16}},  // grows over all
    };
    for (const Step& step : steps) {
        std::map<uint32_t, IPartition::Tag*> before;
        for (IPartition::Tag* tag = a.record.tags.Head(); tag; tag = a.record.tags.Next(tag))
            before[tag->row * 16u + tag->column] = tag;
        PartitionRectB old = a.record.rect;
        bool oldInside = old.x0 >= step.cells.x0 && old.y0 >= step.cells.y0 && old.x1 <= step.cells.x1 &&
                         old.y1 <= step.cells.y1;
        PartitionInsertRect(&f.partition, &a, step.rect);
        EXPECT_EQ(CellsOf(step.cells), TagsOf(a.record));
        EXPECT_EQ(step.cells.x0, a.record.rect.x0);
        EXPECT_EQ(step.cells.y1, a.record.rect.y1);
        // A cell kept by the move keeps its tag, unless the old cells lie wholly inside the new
        // rectangle, which is linked afresh.
        for (IPartition::Tag* tag = a.record.tags.Head(); tag; tag = a.record.tags.Next(tag)) {
            auto it = before.find(tag->row * 16u + tag->column);
            if (it != before.end() && !oldInside) {
                EXPECT_EQ(it->second, tag);
            }
        }
    }
    // Outside the grid: removed, the record reset.
    a.record.stamps[0] = 7;
    PartitionInsertRect(&f.partition, &a, {-900, -900, -800, -800});
    EXPECT_TRUE(a.record.tags.IsEmpty());
    EXPECT_EQ(0, a.record.rect.x1);
    EXPECT_EQ(-1, a.record.stamps[0]);
    EXPECT_TRUE(CellLists(f.partition).empty());
}

TEST(Partition, QueriesAndCollectionStamps) {
    Fixture f(2);
    std::vector<Object> objects(3);
    for (uint32_t i = 0; i < 3; ++i)
        objects[i].id = i;
    PartitionInsertCircle(&f.partition, &objects[0], 100.0f, 2972.0f, 50.0f);  // cell (0, 0)
    PartitionInsertCircle(&f.partition, &objects[1], 384.0f, 2688.0f, 150.0f);  // 4 cells around (2, 2)
    PartitionInsertCircle(&f.partition, &objects[2], 3000.0f, 100.0f, 10.0f);  // cell (15, 15)

    PartitionQueryRect(&f.partition, {0, 0, 4, 4});
    EXPECT_EQ(5u, f.partition.m_results.Count());
    // Collect once per object with the stamp, as owners do.
    ++f.partition.m_queryStamp;
    std::vector<uint32_t> taken;
    for (PartitionCell* cell : f.partition.m_results) {
        for (IPartition::Tag* tag = cell->tags.Head(); tag; tag = cell->tags.Next(tag)) {
            Object* object = static_cast<Object*>(tag->object);
            if (object->record.stamps[0] != int32_t(f.partition.m_queryStamp)) {
                object->record.stamps[0] = int32_t(f.partition.m_queryStamp);
                taken.push_back(object->id);
            }
        }
    }
    EXPECT_EQ((std::vector<uint32_t>{0, 1}), taken);

    // Clamped to the grid; an empty or clamped-away rectangle empties the results.
    PartitionQueryRect(&f.partition, {10, 10, 400, 400});
    ASSERT_EQ(1u, f.partition.m_results.Count());
    EXPECT_EQ(&f.partition.m_cells[255], f.partition.m_results[0]);
    PartitionQueryRect(&f.partition, {20, 20, 30, 30});
    EXPECT_EQ(0u, f.partition.m_results.Count());
    PartitionQueryRect(&f.partition, {3, 3, 3, 9});
    EXPECT_EQ(0u, f.partition.m_results.Count());

    PartitionRemove(&f.partition, &objects[1]);
    EXPECT_EQ(-1, objects[1].record.stamps[0]);
    EXPECT_EQ(0, objects[1].record.rect.x1);
    PartitionClear(&f.partition);
    for (const Object& object : objects) {
        EXPECT_TRUE(object.record.tags.IsEmpty());
        EXPECT_EQ(-1, object.record.stamps[0]);
        EXPECT_EQ(0, object.record.rect.y1);
    }
    EXPECT_TRUE(CellLists(f.partition).empty());
}

// Random moves of many objects against the model: each object's tags are exactly the cells of
// its rectangle, and each cell lists exactly the objects covering it.
TEST(Partition, RandomMovesMatchTheModel) {
    Fixture f(4);  // 8 x 8 cells of 384
    std::mt19937 random(35);
    std::uniform_real_distribution<float> coord(-400.0f, 3500.0f);
    std::uniform_real_distribution<float> size(0.0f, 1200.0f);
    std::vector<Object> objects(40);
    std::vector<PartitionRectU> expected(objects.size(), PartitionRectU{0, 0, 0, 0});
    for (uint32_t i = 0; i < objects.size(); ++i)
        objects[i].id = i;
    for (int round = 0; round < 2000; ++round) {
        uint32_t i = random() % objects.size();
        if (random() % 10 == 0) {
            PartitionRemove(&f.partition, &objects[i]);
            expected[i] = {0, 0, 0, 0};
        } else {
            float x = coord(random);
            float y = coord(random);
            PartitionRectF r = {x, y, x + size(random), y + size(random)};
            PartitionInsertRect(&f.partition, &objects[i], r);
            expected[i] = PartitionGetCellRect(&f.partition, r);
        }
        ASSERT_EQ(CellsOf(expected[i]), TagsOf(objects[i].record)) << "round " << round;
    }
    std::set<std::pair<uint32_t, uint32_t>> inCells;
    for (auto [cell, id] : CellLists(f.partition))
        EXPECT_TRUE(inCells.insert({cell, id}).second);
    std::set<std::pair<uint32_t, uint32_t>> model;
    for (uint32_t i = 0; i < objects.size(); ++i)
        for (auto [x, y] : CellsOf(expected[i]))
            model.insert({y * 8 + x, i});
    EXPECT_EQ(model, inCells);
    PartitionClear(&f.partition);
}

TEST(Partition, VisibilityWindow) {
    const int32_t chunk[2] = {5, 3};
    struct Case {
        PartitionRectU cells;
        uint32_t level;
        PartitionRectU window;
    } cases[] = {
        // Level 3: two cells a chunk. Cell 10 is chunk 5, the window's chunk 12: 24 + (10 & 1).
        {{10, 6, 12, 9}, 3, {24, 24, 26, 27}},
        {{11, 7, 12, 8}, 3, {25, 25, 26, 26}},
        // Level 4: one cell a chunk.
        {{0, 0, 2, 2}, 4, {7, 9, 9, 11}},
        // Level 2: four cells a chunk.
        {{0, 0, 1, 1}, 2, {28, 36, 29, 37}},
    };
    for (const Case& c : cases) {
        PartitionRectU got = PartitionRectToVisWindow(c.cells, chunk, c.level);
        EXPECT_TRUE(Same(c.window, got)) << got.x0 << "," << got.y0 << "," << got.x1 << "," << got.y1;
    }
    // Cells before the window's start are raised to 0.
    const int32_t far[2] = {20, 13};
    EXPECT_TRUE(Same({0, 0, 1, 2}, PartitionRectToVisWindow({0, 1, 1, 3}, far, 4)));
}

// The point query against a plain model: a cell of level L is bit (cell - 4 x (C - 12)) of the
// window around the point's chunk C (four 8-tile cells a chunk at level 2), within the margin.
TEST(Partition, PointQueryListsTheMarkedCellsWithinTheMargin) {
    const PartitionRectF world = {0.0f, 0.0f, 12288.0f * 2, 12288.0f * 2};  // 8 x 8 chunks, 32 x 32 cells
    const uint32_t wordsPerRow = 4;                                         // 100 bits of level 2
    Fixture f(8, world);
    f.partition.m_visLevel = 2;
    f.partition.m_visMargin = 7;
    std::vector<Object> objects(32 * 32);
    for (uint32_t i = 0; i < objects.size(); ++i) {
        objects[i].id = i;
        if (i % 3)  // leave some cells empty
            PartitionInsertCircle(&f.partition, &objects[i], 768.0f * (i % 32) + 384,
                                  world.y1 - 768.0f * (i / 32) - 384, 10.0f);
    }
    std::mt19937 random(58);
    std::vector<uint32_t> layers[2] = {std::vector<uint32_t>(100 * wordsPerRow),
                                       std::vector<uint32_t>(100 * wordsPerRow)};
    struct Point {
        float x, y;
    } const points[] = {{100, world.y1 - 100},  {12000, 12000},   {world.x1 - 1, 50},
                        {-500, world.y1 + 900}, {5000.5f, 20000}, {NAN, NAN}};
    for (const Point& point : points) {
        for (auto& layer : layers)
            for (uint32_t& word : layer)
                word = uint32_t(random()) & uint32_t(random());
        PartitionQueryPoint(&f.partition, point.x, point.y, layers[0].data(), layers[1].data());

        const float px = std::isnan(point.x) ? 0 : std::min(std::max(point.x, world.x0), world.x1 - 1);
        const float py = std::isnan(point.y) ? 0 : std::min(std::max(point.y, world.y0), world.y1 - 1);
        const int32_t cellX = int32_t(px / 768), cellY = int32_t((world.y1 - py) / 768);
        const int32_t chunkX = int32_t(px / 3072), chunkY = int32_t((world.y1 - py) / 3072);
        std::vector<std::pair<uint32_t, uint32_t>> expected;  // (cell index, flags)
        for (int32_t y = std::max(cellY - 7, 0); y < std::min(cellY + 7, 32); ++y) {
            for (int32_t x = std::max(cellX - 7, 0); x < std::min(cellX + 7, 32); ++x) {
                uint32_t wx = uint32_t(x - 4 * (chunkX - 12)), wy = uint32_t(y - 4 * (chunkY - 12));
                uint32_t flags = 0;
                for (uint32_t k = 0; k < 2; ++k)
                    flags |= ((layers[k][wy * wordsPerRow + wx / 32] >> (wx % 32)) & 1) << k;
                if (flags && (y * 32 + x) % 3)
                    expected.push_back({uint32_t(y * 32 + x), flags});
            }
        }
        std::vector<std::pair<uint32_t, uint32_t>> got;
        for (PartitionCell* cell : f.partition.m_results)
            got.push_back({uint32_t(cell - f.partition.m_cells.Ptr()), cell->visFlags});
        EXPECT_EQ(expected, got) << point.x << ", " << point.y;
        EXPECT_FALSE(expected.empty());
    }
    PartitionClear(&f.partition);
}

TEST(Partition, RefusesBadCellSizes) {
    CPartition partition;
    partition.m_recordOffset = 0;
    EXPECT_ASSERTION(PartitionQueryRect(&partition, {0, 0, 1, 1}), "m_created");
    EXPECT_ASSERTION(PartitionCreate(&partition, WORLD, 3), "MathIsPow2(chunkTilesXy)");
    EXPECT_ASSERTION(PartitionCreate(&partition, WORLD, 64),
                     "chunkTilesXy < (1 << (MAP_VIS_TILES_PER_BIT_XY_LOG2 + MAP_VIS_MIP_LEVELS))");
    EXPECT_ASSERTION(PartitionCreate(&partition, {0, 0, 256 * 192.0f, 192.0f}, 2), "m_dims.x < 256");
}
