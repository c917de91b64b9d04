// Ground-cover population over a terrain of our own: the slots of a full pattern, repopulation
// giving the same props, discs of boundary chunks inside the zone against python3-shapely, the
// coarser levels' exclusion, the terrain's height, tile and slope tests, orientation, and
// collection reporting each chunk once.
#include "engine/map/zones/zonepop.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "engine/map/mapparams.h"
#include "engine/map/terrain/mapgrid.h"
#include "engine/map/terrain/terrainquery.h"
#include "engine/map/zones/zonenoise.h"
#include "engine/map/zones/zones.h"
#include "engine/model/mdlrecord.h"
#include "engine/model/mdltest_test.h"
#include "testkit/linux.h"

namespace {

const uint32_t ZONEPOP_MODEL_ID = 0x4431;
const float ZONEPOP_HALF = 6144.0f;  // the map spans 4 x 4 terrain chunks about the origin

struct ZonePopLayer {
    float spacing;
    float exclusion;
    float density;
    float scale;
    uint8_t pattern;
    uint32_t flags;
    uint32_t models = 1;
};

// One prop as a test compares it.
struct ZonePopSeen {
    Vec3 position;
    Vec3 forward;
    Vec3 up;
    uint32_t model;
    float scale;
    bool operator==(const ZonePopSeen& o) const {
        return std::memcmp(this, &o, sizeof(*this)) == 0;
    }
};

class ZonePopWorld : public MdlTestWorld {
protected:
    void SetUp() override {
        MdlTestWorld::SetUp();
        Put(ZONEPOP_MODEL_ID, 0, MdlTestWrite(R"({"skeleton": {"cylinders": [[0, 40, 120, 0], [1, 25, 120, 0]]}})"));
        m_name = IdName(ZONEPOP_MODEL_ID);
        MapParams params = {};
        params.rect = {-ZONEPOP_HALF, -ZONEPOP_HALF, ZONEPOP_HALF, ZONEPOP_HALF};
        m_zones = ZonesCreate(params, 0);
        m_terrain = TerrainNew(params.rect, 0);
        ZonesSetTerrain(m_zones, m_terrain);
    }
    void TearDown() override {
        ZonesDestroy(m_zones);
        TerrainDestroy(m_terrain);
        ModelShutdown();
        MdlRecordTestDestroyUnusedAll();
        MdlTestWorld::TearDown();
    }
    // Every vertex of the terrain at height z(x, y) of its world position.
    template <typename F>
    void Shape(F z) {
        for (uint32_t y = 0; y <= m_terrain->dims[1]; ++y) {
            for (uint32_t x = 0; x <= m_terrain->dims[0]; ++x) {
                float h = z(m_terrain->worldRect.x0 + 96.0f * float(x), m_terrain->worldRect.y1 - 96.0f * float(y));
                std::memcpy(MapGridElement(&m_terrain->mapMgr.heights, x, y), &h, 4);
            }
        }
        HeightGridComputeAllBounds(&m_terrain->mapMgr);
    }
    uint32_t AddDef(const std::vector<ZonePopLayer>& layers) {
        std::vector<uint32_t> fade, counts, flags;
        std::vector<float> spacing, exclusion, density, scale, probability;
        std::vector<uint8_t> pattern;
        std::vector<const wchar_t*> names;
        for (const ZonePopLayer& l : layers) {
            fade.push_back(0);
            spacing.push_back(l.spacing);
            exclusion.push_back(l.exclusion);
            density.push_back(l.density);
            scale.push_back(l.scale);
            pattern.push_back(l.pattern);
            counts.push_back(l.models);
            for (uint32_t k = 0; k < l.models; ++k) {
                probability.push_back(float(k + 1) / float(l.models));
                flags.push_back(l.flags);
                names.push_back(m_name.c_str());
            }
        }
        ZoneDefData data = {0,
                            nullptr,
                            uint32_t(layers.size()),
                            fade.data(),
                            spacing.data(),
                            exclusion.data(),
                            density.data(),
                            scale.data(),
                            pattern.data(),
                            counts.data(),
                            probability.data(),
                            flags.data(),
                            names.data()};
        return ZoneDefCreate(&m_zones->defs, data)->id;
    }
    IZones::Zone* AddZone(uint32_t defId, const std::vector<Vec2>& vertices, uint32_t seed = 7, float height = 0.0f) {
        IZones::Zone* zone = ZoneSetAddZone(&m_zones->set, &m_zones->defs, defId, uint32_t(vertices.size()),
                                            vertices.data(), seed, height, ZONE_COVERAGE_COMPUTE, {});
        ZoneSetInsertZone(&m_zones->set, zone);
        return zone;
    }
    // The props of the window of `level`, chunk by chunk.
    std::vector<ZonePopSeen> Seen(uint32_t level) {
        std::vector<ZonePopSeen> seen;
        const ZoneChunkRect& w = m_zones->map.levels[level].window;
        for (int32_t cy = w.y0; cy < w.y1; ++cy) {
            for (int32_t cx = w.x0; cx < w.x1; ++cx) {
                ZoneProp* first;
                uint32_t slots;
                uint32_t count = ZoneMapGetChunk(&m_zones->map, level, cx, cy, &first, &slots);
                for (uint32_t i = 0; i < count; ++i) {
                    const ZoneProp& p = first[i];
                    seen.push_back({p.position, p.forward, p.up, p.modelIndex, p.model ? ModelGetScale(p.model) : 0.0f});
                }
            }
        }
        return seen;
    }
    std::vector<ZonePlacement> Collect(uint32_t minLevel) {
        TArray<ZonePlacement> placements;
        ZonesGetPlacements(m_zones, minLevel, false, &placements);
        return std::vector<ZonePlacement>(placements.begin(), placements.end());
    }

    std::wstring m_name;
    CZones* m_zones = nullptr;
    Terrain* m_terrain = nullptr;
};

const std::vector<Vec2> ZONEPOP_EVERYWHERE = {{-6000, -6000}, {-6000, 6000}, {6000, 6000}, {6000, -6000}};

}  // namespace

TEST(ZonePopNoise, LatticeBeginsWithTheMapsValuesAndInterpolatesBetweenThem) {
    const float known[] = {0.0607f, 0.5044f, 0.0287f, 0.6449f, 0.9366f, 0.6452f, 0.6232f, 0.2550f};
    for (int32_t x = 0; x < 8; ++x)
        EXPECT_EQ(known[x], ZoneNoiseLattice(x, 0));
    for (int32_t i = 0; i < 256; ++i) {
        float v = ZoneNoiseLattice(i % 16, i / 16);
        EXPECT_TRUE(v >= 0.0f && v < 1.0f) << i;
    }
    // Frequency 1 lands on the lattice, which repeats every 16 steps either way.
    EXPECT_EQ(known[3], ZoneNoise(3, 0, 1.0f));
    EXPECT_EQ(known[3], ZoneNoise(3 - 32, 16, 1.0f));
    // Half way between four lattice values is their mean.
    float mean = (ZoneNoiseLattice(1, 1) + ZoneNoiseLattice(2, 1) + ZoneNoiseLattice(1, 2) + ZoneNoiseLattice(2, 2)) / 4.0f;
    EXPECT_NEAR(mean, ZoneNoise(3, 3, 0.5f), 1e-6f);
    // A quarter of the way along x on row 0.
    EXPECT_NEAR(known[0] + 0.25f * (known[1] - known[0]), ZoneNoise(1, 0, 0.25f), 1e-6f);
}

TEST_F(ZonePopWorld, AFullPatternFillsEverySlotAtItsCornerPlusSpanAndSpacing) {
    AddZone(AddDef({{10.0f, 0.0f, 1.0f, 0.0f, 4, 0}}), ZONEPOP_EVERYWHERE);
    ZoneMapSetWindow(m_zones, 1, {3, -4, 4, -3});
    ZoneProp* first;
    uint32_t slots;
    ASSERT_EQ(5u, ZoneMapGetChunk(&m_zones->map, 1, 3, -4, &first, &slots));
    EXPECT_EQ(0x1Fu, slots);
    const float span = 0.4f * 192.0f - 2.0f * 10.0f;
    for (uint32_t i = 0; i < 5; ++i) {
        EXPECT_FLOAT_EQ(192.0f * 3 + 192.0f * ZONE_SLOTS[i].x + span + 10.0f, first[i].position.x) << i;
        EXPECT_FLOAT_EQ(-192.0f * 4 + 192.0f * ZONE_SLOTS[i].y + span + 10.0f, first[i].position.y) << i;
        // The empty terrain stands at -100; a level prop faces along the ground.
        EXPECT_FLOAT_EQ(-100.0f, first[i].position.z);
        EXPECT_EQ(0.0f, first[i].forward.z);
        EXPECT_NEAR(1.0f, std::hypot(first[i].forward.x, first[i].forward.y), 1e-6f);
        EXPECT_EQ(-1.0f, first[i].up.z);
        ASSERT_TRUE(first[i].model);
        EXPECT_EQ(1.0f, ModelGetScale(first[i].model));
        EXPECT_EQ(1, first[i].mipLevel);
    }
}

TEST_F(ZonePopWorld, AChunkPopulatedAgainGetsTheSameProps) {
    AddZone(AddDef({{30.0f, 0.0f, 0.8f, 0.4f, 0, 0, 3}, {12.0f, 0.0f, 0.9f, 0.3f, 0, ZONE_MODEL_ONLY_SHRINK, 2}}),
            {{-2000, -1500}, {300, 2100}, {1800, -1700}}, 201);
    Shape([](float x, float y) { return -200.0f - 0.05f * x + 0.03f * y; });
    const ZoneChunkRect windows[2] = {{-6, -5, 6, 6}, {-11, -10, 10, 11}};
    ZoneMapSetWindow(m_zones, 2, windows[0]);
    ZoneMapSetWindow(m_zones, 1, windows[1]);
    std::vector<ZonePopSeen> coarse = Seen(2), fine = Seen(1);
    ASSERT_GT(coarse.size(), 20u);
    ASSERT_GT(fine.size(), 50u);
    std::set<float> scales;
    for (const ZonePopSeen& s : fine) {
        scales.insert(s.scale);
        // This layer's variation only shrinks, in steps of 1/250.
        EXPECT_LE(s.scale, 1.0f);
        EXPECT_GE(s.scale, 0.7f - 1e-6f);
    }
    EXPECT_GT(scales.size(), 5u);
    ZoneMapReleaseWindow(&m_zones->map, 1);
    ZoneMapReleaseWindow(&m_zones->map, 2);
    ZoneMapSetWindow(m_zones, 2, windows[0]);
    ZoneMapSetWindow(m_zones, 1, windows[1]);
    EXPECT_TRUE(coarse == Seen(2));
    EXPECT_TRUE(fine == Seen(1));
}

namespace {

// For each line "x y x0 y0 x1 y1": whether the polygon of the first line contains the point, its
// distance to the polygon's boundary, and whether the box lies inside the polygon clear of its edges.
const char* ZONEPOP_SHAPELY = R"(
import sys
from shapely.geometry import Point, Polygon, box
lines = sys.stdin.read().split('\n')
poly = Polygon([tuple(map(float, p.split(','))) for p in lines[0].split(';')])
for line in lines[1:]:
    if line:
        x, y, x0, y0, x1, y1 = map(float, line.split())
        p = Point(x, y)
        print(int(poly.contains(p)), poly.exterior.distance(p), int(box(x0, y0, x1, y1).buffer(1).within(poly)))
)";

}  // namespace

TEST_F(ZonePopWorld, PropsOfBoundaryChunksKeepTheirDiscInsideTheZone) {
    // Zones run clockwise: their inside is on the right of every edge.
    // A concave zone whose left edge runs through chunks left of the origin, beside coverage cells
    // wholly inside it; a full pattern tries every slot.
    const std::vector<Vec2> zone = {{-60, 900}, {500, 800}, {400, 100}, {1000, 300}, {900, -900}, {-60, -700}};
    struct Case {
        float spacing;
        uint32_t level;
    } cases[] = {{5.0f, 0}, {12.0f, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        ZonesDestroy(m_zones);
        MapParams params = {};
        params.rect = {-ZONEPOP_HALF, -ZONEPOP_HALF, ZONEPOP_HALF, ZONEPOP_HALF};
        m_zones = ZonesCreate(params, 0);
        ZonesSetTerrain(m_zones, m_terrain);
        AddZone(AddDef({{c.spacing, 0.0f, 1.0f, 0.0f, 4, 0}}), zone);
        std::vector<ZonePlacement> placed = Collect(c.level);
        // Every slot point of every chunk the zone's bounds touch, as a full pattern places them.
        const float edge = 96.0f * float(1 << c.level), span = 0.4f * edge - 2.0f * c.spacing;
        // Each with the coverage cell of its chunk: the chunk itself at level 1, the cell of two by
        // two chunks that holds it at level 0.
        struct Slot {
            Vec2 at;
            Vec2 cell;
        };
        std::vector<Slot> slots;
        for (int32_t cy = int32_t(std::floor(-900 / edge)); float(cy) * edge < 900; ++cy) {
            for (int32_t cx = int32_t(std::floor(-60 / edge)); float(cx) * edge < 1000; ++cx) {
                const Vec2 cell = {192.0f * std::floor(float(cx) * edge / 192.0f), 192.0f * std::floor(float(cy) * edge / 192.0f)};
                for (const Vec2& s : ZONE_SLOTS)
                    slots.push_back({{edge * float(cx) + edge * s.x + span + c.spacing, edge * float(cy) + edge * s.y + span + c.spacing}, cell});
            }
        }
        std::ostringstream input;
        input.precision(9);
        for (size_t i = 0; i < zone.size(); ++i)
            input << (i ? ";" : "") << zone[i].x << "," << zone[i].y;
        input << "\n";
        for (const Slot& s : slots)
            input << s.at.x << " " << s.at.y << " " << s.cell.x << " " << s.cell.y << " " << s.cell.x + 192 << " " << s.cell.y + 192 << "\n";
        LinuxResult result =
            LinuxRun({"python3", "python3-shapely"}, "/usr/bin/python3 -c " + LinuxQuote(ZONEPOP_SHAPELY), input.str());
        ASSERT_EQ(0, result.exitCode) << result.err;
        std::istringstream lines(result.out);
        std::set<std::pair<float, float>> at;
        for (const ZonePlacement& p : placed)
            at.insert({p.position.x, p.position.y});
        ASSERT_EQ(placed.size(), at.size());
        uint32_t clear = 0, clearPlaced = 0, covered = 0;
        for (const Slot& s : slots) {
            int inside, cellInside;
            double distance;
            ASSERT_TRUE(lines >> inside >> distance >> cellInside);
            const bool isPlaced = at.count({s.at.x, s.at.y}) != 0;
            // A chunk whose coverage lies wholly inside takes every slot without the polygon test,
            // even where a slot's offset carries it past the chunk's square and out of the zone.
            if (isPlaced && !cellInside) {
                EXPECT_TRUE(inside && distance >= c.spacing - 1e-3) << s.at.x << " " << s.at.y << " " << distance;
            }
            if (cellInside) {
                ++covered;
                EXPECT_TRUE(isPlaced) << s.at.x << " " << s.at.y;
            }
            if (inside && distance > c.spacing + 1e-3) {
                ++clear;
                clearPlaced += isPlaced;
            }
        }
        EXPECT_GT(covered, 100u);
        // The clearance test is cautious where an edge's line runs on through the zone.
        EXPECT_GE(clearPlaced, clear / 3);
    }
}

TEST_F(ZonePopWorld, ChunkCoverageFollowsTheCoverageCells) {
    IZones::Zone* zone = AddZone(AddDef({{30.0f, 0.0f, 1.0f, 0.0f, 4, 0}}), {{-500, -500}, {-500, 1000}, {1000, 1000}, {1000, -500}});
    const struct {
        uint32_t level;
        int32_t cx, cy;
        uint8_t code;
    } cases[] = {
        {0, 1, 1, ZONE_CELL_INSIDE},     {0, -1, -1, ZONE_CELL_INSIDE}, {0, -5, 0, ZONE_CELL_BOUNDARY},
        {0, -6, 0, ZONE_CELL_BOUNDARY},  {0, -7, 0, ZONE_CELL_OUTSIDE}, {0, 20, 0, ZONE_CELL_OUTSIDE},
        {1, 0, 0, ZONE_CELL_INSIDE},     {1, -3, 0, ZONE_CELL_BOUNDARY}, {2, 0, 0, ZONE_CELL_INSIDE},
        {2, -2, 0, ZONE_CELL_BOUNDARY},  {3, 0, 0, ZONE_CELL_INSIDE},   {3, 1, 0, ZONE_CELL_BOUNDARY},
        {4, 5, 5, ZONE_CELL_OUTSIDE},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.code, ZoneChunkCoverage(&m_zones->set, zone, c.level, c.cx, c.cy))
            << c.level << " " << c.cx << " " << c.cy;
    }
}

TEST_F(ZonePopWorld, CoarserPropsKeepFinerOnesAtTheirExclusionRadius) {
    const float spacing = 12.0f, exclusion = 60.0f;
    AddZone(AddDef({{30.0f, exclusion, 1.0f, 0.0f, 4, 0}}), ZONEPOP_EVERYWHERE, 3);
    AddZone(AddDef({{spacing, 0.0f, 1.0f, 0.0f, 4, 0}}), ZONEPOP_EVERYWHERE, 5);
    std::set<std::pair<float, float>> coarse, fine;
    for (const ZonePlacement& p : Collect(2))
        coarse.insert({p.position.x, p.position.y});
    for (const ZonePlacement& p : Collect(1)) {
        if (!coarse.count({p.position.x, p.position.y}))
            fine.insert({p.position.x, p.position.y});
    }
    ASSERT_GT(coarse.size(), 100u);
    ASSERT_GT(fine.size(), 100u);
    // Each fine prop keeps clear of the coarse props of its chunk's parent. A full pattern puts a
    // slot's prop at its corner plus span and spacing, which tells the chunk that placed it.
    auto chunkOf = [](float v, uint32_t level, float layerSpacing) {
        float edge = 96.0f * float(1 << level);
        return int32_t(std::floor((v - (0.4f * edge - layerSpacing)) / edge));
    };
    uint32_t checked = 0;
    for (const auto& f : fine) {
        int32_t fx = chunkOf(f.first, 1, spacing), fy = chunkOf(f.second, 1, spacing);
        if (fx < 0 || fy < 0)
            continue;
        for (const auto& c : coarse) {
            if (chunkOf(c.first, 2, 30.0f) == fx / 2 && chunkOf(c.second, 2, 30.0f) == fy / 2) {
                ++checked;
                EXPECT_GE(std::hypot(f.first - c.first, f.second - c.second), spacing + exclusion - 1e-2f)
                    << f.first << " " << f.second << " coarse " << c.first << " " << c.second;
            }
        }
    }
    EXPECT_GT(checked, 100u);
    // The zone spans 62 x 62 level-1 chunks of five slots; the coarse props close many of them.
    EXPECT_LT(fine.size(), size_t(62 * 62 * 5 * 3 / 4));
}

TEST_F(ZonePopWorld, TheTerrainTestReadsHeightsAndTilesUnderTheFootprint) {
    // The empty terrain stands at z = -100; tiles of one row carry flags 0x2 and 0x40.
    m_terrain->mapMgr.tileTypes.SetCount(3);
    m_terrain->mapMgr.tileFlags.SetCount(3);
    m_terrain->mapMgr.tileFlags[0] = 0;
    m_terrain->mapMgr.tileFlags[1] = 0x2;
    m_terrain->mapMgr.tileFlags[2] = 0x40;
    for (uint32_t x = 0; x <= m_terrain->dims[0]; ++x) {
        *MapGridElement(&m_terrain->mapMgr.tileIds, x, 64) = 1;  // y = 0
        *MapGridElement(&m_terrain->mapMgr.tileIds, x, 80) = 2;  // y = -1536 and -1632
        *MapGridElement(&m_terrain->mapMgr.tileIds, x, 81) = 2;
    }
    // An id without a tile type has no flags.
    *MapGridElement(&m_terrain->mapMgr.tileIds, 70, 20) = 9;
    const struct {
        Vec2 p;
        float height;
        uint32_t flags;
        uint32_t expected;
    } cases[] = {
        // Heights: below the reference by 16 unless asked otherwise.
        {{500, 500}, -50, 0, ZONE_TERRAIN_SMALL},
        {{500, 500}, -90, 0, ZONE_TERRAIN_REJECT},
        {{500, 500}, -90, ZONE_MODEL_NO_HEIGHT_TEST, ZONE_TERRAIN_SMALL},
        {{500, 500}, -100, ZONE_MODEL_ABOVE_REFERENCE, ZONE_TERRAIN_SMALL},
        {{500, 500}, -99, ZONE_MODEL_ABOVE_REFERENCE, ZONE_TERRAIN_REJECT},
        {{500, 500}, -99, ZONE_MODEL_AT_REFERENCE, ZONE_TERRAIN_REJECT},
        {{500, 500}, -220, ZONE_MODEL_WELL_ABOVE_REFERENCE, ZONE_TERRAIN_SMALL},
        {{500, 500}, -219, ZONE_MODEL_WELL_ABOVE_REFERENCE | ZONE_MODEL_ABOVE_REFERENCE, ZONE_TERRAIN_REJECT},
        // Tiles: flag 0x2 only for models that may stand there; models that need 0x40.
        // The footprint reaches a tile further right and down: rows 62 and 63 above, 64 below.
        {{500, 100}, 0, 0, ZONE_TERRAIN_REJECT},
        {{500, 100}, 0, ZONE_MODEL_ON_TILE_FLAG2, ZONE_TERRAIN_SMALL},
        {{500, 130}, 0, 0, ZONE_TERRAIN_SMALL},
        {{500, -1600}, 0, ZONE_MODEL_NEEDS_TILE_FLAG40, ZONE_TERRAIN_SMALL},
        {{500, -1500}, 0, ZONE_MODEL_NEEDS_TILE_FLAG40, ZONE_TERRAIN_REJECT},
        {{500, -1000}, 0, ZONE_MODEL_NEEDS_TILE_FLAG40, ZONE_TERRAIN_REJECT},
        {{600, 4200}, 0, 0, ZONE_TERRAIN_SMALL},
        {{600, 4200}, 0, ZONE_MODEL_NEEDS_TILE_FLAG40, ZONE_TERRAIN_REJECT},
        // Off the map; a large prop is not small.
        {{-6145, 0}, 0, 0, ZONE_TERRAIN_REJECT},
        {{0, 6144}, 0, 0, ZONE_TERRAIN_REJECT},
        {{500, 500}, -50, 0, 0},
    };
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i) {
        const auto& c = cases[i];
        Vec3 normal = {0, 0, 0};
        const float radius = i + 1 == sizeof(cases) / sizeof(cases[0]) ? 80.0f : 20.0f;
        EXPECT_EQ(c.expected, ZonePopTestTerrain(&m_zones->set, c.p, radius, c.height, c.flags, &normal)) << i;
    }
}

TEST_F(ZonePopWorld, SlopeFlagsKeepPropsOnTheirSlopesAndOrientThem) {
    // Level ground in the west, a 20-degree slope in the middle, a 70-degree one in the east.
    const float gentle = std::tan(20.0f * 3.14159265f / 180.0f), steep = std::tan(70.0f * 3.14159265f / 180.0f);
    Shape([&](float x, float) {
        if (x < -2000)
            return 0.0f;
        if (x < 2000)
            return -gentle * (x + 2000);
        return -gentle * 4000 - steep * (x - 2000);
    });
    AddZone(AddDef({{40.0f, 0.0f, 1.0f, 0.0f, 4, ZONE_MODEL_FLAT_ONLY | ZONE_MODEL_NO_HEIGHT_TEST | ZONE_MODEL_ALONG_NORMAL}}),
            ZONEPOP_EVERYWHERE);
    std::vector<ZonePlacement> flat = Collect(3);
    ZoneSetReleaseZones(&m_zones->set, &m_zones->defs);
    AddZone(AddDef({{40.0f, 0.0f, 1.0f, 0.0f, 4, ZONE_MODEL_STEEP_ONLY | ZONE_MODEL_NO_HEIGHT_TEST}}), ZONEPOP_EVERYWHERE);
    std::vector<ZonePlacement> steepProps = Collect(3);
    uint32_t regions[2][3] = {};
    auto region = [](float x) { return x < -2000 ? 0 : x < 2000 ? 1 : 2; };
    for (const ZonePlacement& p : flat) {
        ++regions[0][region(p.position.x)];
        Vec3 n;
        TerrainQueryNormal(m_terrain, {p.position.x, p.position.y}, &n);
        EXPECT_LE(std::atan2(std::hypot(n.x, n.y), -n.z), 30.0f * 3.14159265f / 180.0f) << p.position.x;
        // Along the normal: an orthonormal pair.
        const Vec3& f = p.forward;
        const Vec3& u = p.up;
        EXPECT_NEAR(1.0f, f.x * f.x + f.y * f.y + f.z * f.z, 1e-4f);
        EXPECT_NEAR(1.0f, u.x * u.x + u.y * u.y + u.z * u.z, 1e-4f);
        EXPECT_NEAR(0.0f, f.x * u.x + f.y * u.y + f.z * u.z, 1e-4f);
    }
    for (const ZonePlacement& p : steepProps) {
        ++regions[1][region(p.position.x)];
        Vec3 n;
        TerrainQueryNormal(m_terrain, {p.position.x, p.position.y}, &n);
        EXPECT_GE(std::atan2(std::hypot(n.x, n.y), -n.z), 60.0f * 3.14159265f / 180.0f) << p.position.x;
        // The ground rises to the east: facing west, down the slope, upright.
        EXPECT_NEAR(-1.0f, p.forward.x, 1e-4f);
        EXPECT_EQ(-1.0f, p.up.z);
    }
    EXPECT_GT(regions[0][0], 10u);
    EXPECT_GT(regions[0][1], 10u);
    EXPECT_EQ(0u, regions[0][2]);
    EXPECT_EQ(0u, regions[1][0]);
    EXPECT_EQ(0u, regions[1][1]);
    EXPECT_GT(regions[1][2], 10u);
}

TEST_F(ZonePopWorld, CollectionReportsEachChunkOnceAndLeavesTheShownPropsAlone) {
    AddZone(AddDef({{100.0f, 0.0f, 0.6f, 0.2f, 0, 0, 2}, {50.0f, 30.0f, 0.7f, 0.2f, 1, 0}, {20.0f, 0.0f, 0.8f, 0.0f, 2, 0}}),
            {{-5000, -4000}, {-3000, 5000}, {4500, 4000}, {5000, -5000}}, 33);
    AddZone(AddDef({{30.0f, 10.0f, 0.5f, 0.0f, 3, ZONE_MODEL_NOT_COLLECTED}}), ZONEPOP_EVERYWHERE, 9);
    ZonesUpdate(m_zones, {100, 100, 0}, {0, 0, 0});
    const std::vector<ZonePopSeen> shown[2] = {Seen(2), Seen(3)};
    std::vector<ZonePlacement> first = Collect(1);
    ASSERT_GT(first.size(), 300u);
    std::set<std::tuple<float, float, float>> at;
    for (const ZonePlacement& p : first) {
        EXPECT_TRUE(at.insert({p.position.x, p.position.y, p.position.z}).second) << p.position.x << " " << p.position.y;
        EXPECT_EQ(25.0f * p.scale, p.size);
    }
    std::vector<ZonePlacement> second = Collect(1);
    ASSERT_EQ(first.size(), second.size());
    EXPECT_EQ(0, std::memcmp(first.data(), second.data(), first.size() * sizeof(ZonePlacement)));
    EXPECT_TRUE(shown[0] == Seen(2));
    EXPECT_TRUE(shown[1] == Seen(3));
}
