// The zone map: window sizes by detail, the ring that keeps chunks through camera walks and jumps,
// the visibility lists read from the map's visibility levels, and gathering with its animation
// stamps, distance fade and obstruction fade over models of the test model writer.
#include "engine/map/zones/zones.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "engine/map/mapparams.h"
#include "engine/map/mapvis.h"
#include "engine/model/mdlinst.h"
#include "engine/model/mdltest_test.h"
#include "testkit/death.h"

namespace {

const uint32_t ZONEMAP_MODEL_ID = 0x4411;

// A triangle about the origin in the ground plane, large enough to meet a view ray near it.
const char* ZONEMAP_MODEL = R"({
 "geometry": {"classFlags": 4096,
   "layered": [{"render": 2, "blend": 0, "shader": 1, "layers": [{"flags": 1, "ref": 0}]}],
   "geosets": [{"material": 0, "positions": [[-100, -100, 0], [100, -100, 0], [0, 100, 0]], "indices": [0, 1, 2, 0, 2, 1]}]},
 "textures": ["t.tex"],
 "skeleton": {"sequences": [{"key": 5, "start": 0, "end": 100000}]}})";

const float ZONEMAP_HALF = 12288.0f;  // the map spans 8 x 8 terrain chunks about the origin

int32_t FloorDiv(float v, float edge) {
    return int32_t(std::floor(v / edge));
}

bool Inside(const ZoneChunkRect& r, int32_t x, int32_t y) {
    return x >= r.x0 && x < r.x1 && y >= r.y0 && y < r.y1;
}

// What the test population saw: each chunk it was asked for, and whether it was collecting.
struct ZoneMapVisit {
    uint32_t level;
    int32_t cx;
    int32_t cy;
    bool collecting;
};
std::vector<ZoneMapVisit> s_zoneMapVisits;

float ZoneMapMarker(uint32_t level, int32_t cx, int32_t cy) {
    return float(level * 1000003 + uint32_t(cx + 500) * 1009 + uint32_t(cy + 500));
}

// Places one prop per chunk, marked by the chunk, and reports it when collecting.
void ZoneMapTestPopulate(CZones* zones, uint32_t level, int32_t cx, int32_t cy) {
    s_zoneMapVisits.push_back({level, cx, cy, zones->set.collect != nullptr});
    ZoneProp prop = {};
    prop.mipLevel = uint8_t(level);
    prop.position = {0.0f, 0.0f, ZoneMapMarker(level, cx, cy)};
    const bool used[ZONE_SLOTS_PER_CHUNK] = {false, true, false, false, false};
    ZoneMapStoreChunk(&zones->map, level, cx, cy, 1, used, &prop);
    if (zones->set.collect)
        zones->set.collect->Add({L"m", prop.position, {1, 0, 0}, {0, 0, -1}, 1.0f, 1.0f});
}

class ZoneMapWorld : public MdlTestWorld {
protected:
    void SetUp() override {
        MdlTestWorld::SetUp();
        Put(ZONEMAP_MODEL_ID, 0, MdlTestWrite(ZONEMAP_MODEL));
        m_name = IdName(ZONEMAP_MODEL_ID);
        MapParams params = {};
        params.rect = {-ZONEMAP_HALF, -ZONEMAP_HALF, ZONEMAP_HALF, ZONEMAP_HALF};
        m_zones = ZonesCreate(params, 0);
        MapVisSetAllVisible();
        m_info.height = 120.0f;
        m_infoPtr = &m_info;
        m_layer = {};
        m_layer.level = 2;
        m_layer.fadeStart = 6000.0f;
        m_layer.spacing = 40.0f;
        m_layer.modelCount = 1;
        m_layer.info = &m_infoPtr;
    }
    void TearDown() override {
        ZoneMapTestSetPopulate(nullptr);
        s_zoneMapVisits.clear();
        ZonesDestroy(m_zones);
        ModelShutdown();
        MdlRecordTestDestroyUnusedAll();
        MdlTestWorld::TearDown();
    }
    ZoneProp Prop(uint32_t level, float x, float y, float marker = 0.0f, bool withModel = false) {
        ZoneProp prop = {};
        prop.mipLevel = uint8_t(level);
        prop.position = {x, y, marker};
        prop.forward = {1.0f, 0.0f, 0.0f};
        prop.up = {0.0f, 0.0f, -1.0f};
        prop.fadeTimer = 1.5f;
        prop.opacity = 1.0f;
        prop.layer = &m_layer;
        prop.stamp = 0xFFFFFFFF;
        if (withModel) {
            const float at[3] = {x, y, 0.0f};
            prop.model = ModelCreate(m_name.c_str(), at, MODEL_CREATE_MATERIALS_READY, nullptr);
            const float forward[3] = {1.0f, 0.0f, 0.0f};
            const float up[3] = {0.0f, 0.0f, -1.0f};
            ModelSetPosition(prop.model, at, forward, up);
        }
        return prop;
    }
    struct Spot {
        uint32_t level;
        int32_t cx;
        int32_t cy;
    };
    // Files one prop in the chunk of `level` under (x, y), which must be in the window.
    Spot Place(uint32_t level, float x, float y, bool withModel) {
        float edge = ZONE_CHUNK_EDGE * float(1 << level);
        Spot spot = {level, FloorDiv(x, edge), FloorDiv(y, edge)};
        ZoneProp prop = Prop(level, x, y, 0.0f, withModel);
        const bool used[ZONE_SLOTS_PER_CHUNK] = {true, false, false, false, false};
        ZoneMapStoreChunk(&m_zones->map, level, spot.cx, spot.cy, 1, used, &prop);
        return spot;
    }
    // The prop filed at `spot`; valid until the next prop is filed (the pools may move).
    ZoneProp* At(const Spot& spot) {
        ZoneProp* first;
        uint32_t slots;
        EXPECT_EQ(1u, ZoneMapGetChunk(&m_zones->map, spot.level, spot.cx, spot.cy, &first, &slots));
        return first;
    }

    CZones* m_zones = nullptr;
    std::wstring m_name;
    ZoneModelInfo m_info{};
    ZoneModelInfo* m_infoPtr;
    ZoneLayer m_layer;
};

TEST(ZoneMapSizes, HalfWindowsAndRadiiFollowTheDetail) {
    const struct {
        uint32_t detail;
        int32_t half[ZONE_LEVEL_COUNT];
    } cases[] = {{1, {24, 24, 20, 17, 11}}, {2, {84, 47, 39, 33, 21}}};
    for (const auto& c : cases)
        for (uint32_t level = 0; level < ZONE_LEVEL_COUNT; ++level)
            EXPECT_EQ(c.half[level], ZoneLevelHalfWindow(level, c.detail)) << c.detail << " " << level;
    const float radius[] = {2208.0f, 4416.0f, 7296.0f, 12288.0f, 15360.0f};
    for (uint32_t level = 0; level < ZONE_LEVEL_COUNT; ++level)
        EXPECT_EQ(radius[level], ZoneLevelVisibleRadius(level, 1));
}

// Over a seeded walk of small steps, jumps and trips off the map, every chunk that stays in its
// level's window keeps its props, every chunk that enters one is empty, and the windows stay
// within the map and around the camera. Freed groups are reused, so the pools stay small.
TEST_F(ZoneMapWorld, TheRingKeepsChunksThroughAWalk) {
    typedef std::tuple<uint32_t, int32_t, int32_t> Key;
    std::map<Key, float> stored;
    std::mt19937 random(43);
    std::uniform_real_distribution<float> smallStep(-300.0f, 300.0f);
    std::uniform_real_distribution<float> anywhere(-1.3f * ZONEMAP_HALF, 1.3f * ZONEMAP_HALF);
    CZoneMap& map = m_zones->map;
    Vec3 camera = {0.0f, 0.0f, 0.0f};
    float marker = 1.0f;
    for (int step = 0; step < 300; ++step) {
        camera = step % 25 == 24 ? Vec3{anywhere(random), anywhere(random), 0.0f}
                                 : Vec3{camera.x + smallStep(random), camera.y + smallStep(random), 0.0f};
        ZonesUpdate(m_zones, camera, {camera.x, camera.y + 100.0f, 0.0f});
        for (uint32_t level = 0; level < ZONE_LEVEL_COUNT; ++level) {
            const ZoneLevel& zl = map.levels[level];
            const ZoneChunkRect& w = zl.window;
            ASSERT_TRUE(w.x0 >= zl.bounds.x0 && w.x1 <= zl.bounds.x1 && w.y0 >= zl.bounds.y0 && w.y1 <= zl.bounds.y1);
            ASSERT_LE(uint32_t(w.x1 - w.x0), zl.width);
            ASSERT_LE(uint32_t(w.y1 - w.y0), zl.height);
            float edge = ZONE_CHUNK_EDGE * float(1 << level);
            int32_t cx = FloorDiv(camera.x, edge), cy = FloorDiv(camera.y, edge);
            if (level > 0 && Inside(zl.bounds, cx, cy)) {
                EXPECT_TRUE(Inside(w, cx, cy)) << "level " << level << " step " << step;
            }
        }
        for (auto it = stored.begin(); it != stored.end();) {
            auto [level, cx, cy] = it->first;
            it = Inside(map.levels[level].window, cx, cy) ? std::next(it) : stored.erase(it);
        }
        for (uint32_t level = 0; level < ZONE_LEVEL_COUNT; ++level) {
            const ZoneChunkRect& w = map.levels[level].window;
            for (int32_t cy = w.y0; cy < w.y1; ++cy) {
                for (int32_t cx = w.x0; cx < w.x1; ++cx) {
                    ZoneProp* first;
                    uint32_t slots;
                    uint32_t count = ZoneMapGetChunk(&map, level, cx, cy, &first, &slots);
                    auto found = stored.find(Key(level, cx, cy));
                    if (found == stored.end()) {
                        ASSERT_EQ(0u, count) << level << " " << cx << " " << cy << " step " << step;
                        continue;
                    }
                    ASSERT_EQ(2u, count);
                    EXPECT_EQ(0x5u, slots);
                    EXPECT_EQ(found->second, first[0].position.z);
                    EXPECT_EQ(found->second, first[1].position.z);
                }
            }
            // New props in a few empty chunks of the window.
            if (w.x0 >= w.x1)
                continue;
            for (int i = 0; i < 6; ++i) {
                int32_t cx = w.x0 + int32_t(random() % uint32_t(w.x1 - w.x0));
                int32_t cy = w.y0 + int32_t(random() % uint32_t(w.y1 - w.y0));
                if (stored.count(Key(level, cx, cy)))
                    continue;
                const ZoneProp props[2] = {Prop(level, 0, 0, marker), Prop(level, 0, 0, marker)};
                const bool used[ZONE_SLOTS_PER_CHUNK] = {true, false, true, false, false};
                ZoneMapStoreChunk(&map, level, cx, cy, 2, used, props);
                stored[Key(level, cx, cy)] = marker;
                marker += 1.0f;
            }
        }
    }
    // Every group of pool 2 is either filed or on the free list.
    uint32_t live = uint32_t(stored.size());
    uint32_t freeGroups = 0;
    for (int32_t i = map.freeHeads[1]; i >= 0; i = map.pools[1][uint32_t(i)].nextFree)
        ++freeGroups;
    EXPECT_EQ(map.pools[1].Count() / 2, live + freeGroups);
}

// With a population that marks each chunk: a step populates exactly the chunks that enter each
// window, once each, and every chunk of every window holds its own props, after walking away and
// back as well.
TEST_F(ZoneMapWorld, AStepPopulatesOnlyTheEnteringChunks) {
    ZoneMapTestSetPopulate(ZoneMapTestPopulate);
    CZoneMap& map = m_zones->map;
    const float path[][2] = {{0, 0}, {96, 0}, {96, 96}, {500, -300}, {-2000, 100}, {-2096, 100}, {0, 0}, {11000, 11000}};
    for (const auto& at : path) {
        ZoneChunkRect before[ZONE_LEVEL_COUNT];
        for (uint32_t level = 0; level < ZONE_LEVEL_COUNT; ++level)
            before[level] = map.levels[level].window;
        s_zoneMapVisits.clear();
        ZonesUpdate(m_zones, {at[0], at[1], 0.0f}, {0.0f, 0.0f, 0.0f});
        size_t entering = 0;
        for (uint32_t level = 0; level < ZONE_LEVEL_COUNT; ++level) {
            const ZoneChunkRect& w = map.levels[level].window;
            for (int32_t cy = w.y0; cy < w.y1; ++cy) {
                for (int32_t cx = w.x0; cx < w.x1; ++cx) {
                    ZoneProp* first;
                    uint32_t slots;
                    ASSERT_EQ(1u, ZoneMapGetChunk(&map, level, cx, cy, &first, &slots));
                    EXPECT_EQ(0x2u, slots);
                    ASSERT_EQ(ZoneMapMarker(level, cx, cy), first->position.z) << level << " " << cx << " " << cy;
                    entering += Inside(before[level], cx, cy) ? 0 : 1;
                }
            }
        }
        EXPECT_EQ(entering, s_zoneMapVisits.size()) << at[0] << " " << at[1];
        for (const ZoneMapVisit& visit : s_zoneMapVisits)
            EXPECT_FALSE(Inside(before[visit.level], visit.cx, visit.cy));
    }
}

// Collecting placements visits every chunk of the levels asked for over the whole map while
// collecting, and leaves the windows and their props as they were.
TEST_F(ZoneMapWorld, CollectingPlacementsSweepsTheMapAndRestoresTheWindows) {
    ZoneMapTestSetPopulate(ZoneMapTestPopulate);
    CZoneMap& map = m_zones->map;
    ZonesUpdate(m_zones, {3000.0f, -5000.0f, 0.0f}, {0.0f, 0.0f, 0.0f});
    ZoneChunkRect shown[ZONE_LEVEL_COUNT];
    for (uint32_t level = 0; level < ZONE_LEVEL_COUNT; ++level)
        shown[level] = map.levels[level].window;
    s_zoneMapVisits.clear();
    TArray<ZonePlacement> placements;
    ZonesGetPlacements(m_zones, 2, true, &placements);
    EXPECT_EQ(nullptr, m_zones->set.collect);
    std::map<std::tuple<uint32_t, int32_t, int32_t>, int> collected;
    size_t restoring = 0, collecting = 0;
    for (const ZoneMapVisit& visit : s_zoneMapVisits) {
        EXPECT_GE(visit.level, 2u);
        if (visit.collecting) {
            ++collected[{visit.level, visit.cx, visit.cy}];
            ++collecting;
        }
        else
            ++restoring;
    }
    EXPECT_EQ(collecting, placements.Count());
    for (uint32_t level = 2; level < ZONE_LEVEL_COUNT; ++level) {
        const ZoneChunkRect& b = map.levels[level].bounds;
        for (int32_t cy = b.y0; cy < b.y1; ++cy) {
            for (int32_t cx = b.x0; cx < b.x1; ++cx)
                ASSERT_TRUE(collected.count({level, cx, cy})) << level << " " << cx << " " << cy;
        }
    }
    size_t shownChunks = 0;
    for (uint32_t level = 0; level < ZONE_LEVEL_COUNT; ++level) {
        const ZoneChunkRect& w = map.levels[level].window;
        EXPECT_TRUE(w.x0 == shown[level].x0 && w.y0 == shown[level].y0 && w.x1 == shown[level].x1 &&
                    w.y1 == shown[level].y1);
        for (int32_t cy = w.y0; cy < w.y1; ++cy) {
            for (int32_t cx = w.x0; cx < w.x1; ++cx) {
                ZoneProp* first;
                uint32_t slots;
                ASSERT_EQ(1u, ZoneMapGetChunk(&map, level, cx, cy, &first, &slots));
                EXPECT_EQ(ZoneMapMarker(level, cx, cy), first->position.z);
                shownChunks += level >= 2 ? 1 : 0;
            }
        }
    }
    EXPECT_EQ(shownChunks, restoring);
}

// A jump of more than 32 tiles centres every level's window on the camera's chunk of that level
// (level 0 on the block of 4 x 4 chunks), clamped to the map.
TEST_F(ZoneMapWorld, AJumpCentresEveryLevelOnTheCamera) {
    ZonesUpdate(m_zones, {-9000.0f, -9000.0f, 0.0f}, {0.0f, 0.0f, 0.0f});
    const Vec3 camera = {1000.0f, -250.0f, 0.0f};
    ZonesUpdate(m_zones, camera, {0.0f, 0.0f, 0.0f});
    for (uint32_t level = 0; level < ZONE_LEVEL_COUNT; ++level) {
        const ZoneLevel& zl = m_zones->map.levels[level];
        int32_t tileX = FloorDiv(camera.x, 96.0f), tileY = FloorDiv(camera.y, 96.0f);
        int32_t cx = level ? tileX >> level : tileX & ~3;
        int32_t cy = level ? tileY >> level : tileY & ~3;
        int32_t h = ZoneLevelHalfWindow(level, 1);
        int32_t limit = int32_t(ZONEMAP_HALF / (96.0f * float(1 << level)));
        EXPECT_EQ(std::max(cx - h, -limit), zl.window.x0) << level;
        EXPECT_EQ(std::min(cx + h, limit), zl.window.x1) << level;
        EXPECT_EQ(std::max(cy - h, -limit), zl.window.y0) << level;
        EXPECT_EQ(std::min(cy + h, limit), zl.window.y1) << level;
    }
}

// The visibility lists: with everything visible every prop of levels 1..4 is in both lists;
// hiding the cell of one chunk in the normal kind drops its prop from the normal list only. The
// cell is found from world coordinates the way the visibility levels lay out their window.
TEST_F(ZoneMapWorld, TheListsFollowTheVisibilityBits) {
    const Vec3 camera = {100.0f, 100.0f, -300.0f};
    ZonesUpdate(m_zones, camera, {0.0f, 0.0f, 0.0f});
    std::vector<Spot> spots;
    const float places[][2] = {{500.0f, 300.0f}, {-2000.0f, 1500.0f}, {4000.0f, -4000.0f}, {-7000.0f, 9000.0f}};
    for (uint32_t level = 1; level < ZONE_LEVEL_COUNT; ++level) {
        for (const auto& place : places) {
            if (std::hypot(place[0] - camera.x, place[1] - camera.y) < ZoneLevelVisibleRadius(level, 1) - 800.0f)
                spots.push_back(Place(level, place[0], place[1], false));
        }
    }
    std::vector<ZoneProp*> placed;
    for (const Spot& spot : spots)
        placed.push_back(At(spot));
    ASSERT_GT(placed.size(), 8u);
    ZonesUpdate(m_zones, camera, {1.0f, 0.0f, 0.0f});  // the focus moved: the lists are rebuilt
    for (uint32_t view = 0; view < 2; ++view) {
        const TArray<ZoneProp*>& list = m_zones->map.visibleProps[view];
        EXPECT_EQ(placed.size(), list.Count());
        for (ZoneProp* prop : placed)
            EXPECT_NE(list.end(), std::find(list.begin(), list.end(), prop));
    }

    ZoneProp* hidden = placed[5];
    uint32_t visLevel = hidden->mipLevel - 1u;
    auto tile = [](float v, float origin) { return int32_t(std::floor((v - origin) / 96.0f)); };
    int32_t windowX0 = (tile(camera.x, -ZONEMAP_HALF) / 32 - 12) * 32;
    int32_t windowY0 = (tile(-camera.y, -ZONEMAP_HALF) / 32 - 12) * 32;
    int32_t column = ((tile(hidden->position.x, -ZONEMAP_HALF) - windowX0) / 2) >> visLevel;
    int32_t row = ((tile(-hidden->position.y, -ZONEMAP_HALF) - windowY0) / 2) >> visLevel;
    uint32_t wordsPerRow = ((400u >> visLevel) + 31) / 32;
    auto* normal = const_cast<uint32_t*>(MapGetVisLevel(MAP_VIS_NORMAL, visLevel, nullptr));
    uint32_t& word = normal[uint32_t(row) * wordsPerRow + uint32_t(column) / 32];
    word &= ~(1u << (column % 32));
    ZonesUpdate(m_zones, camera, {2.0f, 0.0f, 0.0f});
    MapVisSetAllVisible();
    const TArray<ZoneProp*>& normalList = m_zones->map.visibleProps[0];
    const TArray<ZoneProp*>& reflectList = m_zones->map.visibleProps[1];
    EXPECT_EQ(placed.size() - 1, normalList.Count());
    EXPECT_EQ(normalList.end(), std::find(normalList.begin(), normalList.end(), hidden));
    EXPECT_EQ(placed.size(), reflectList.Count());
}

// The distance fade: opaque within the fade start, linear to 0 at the level's visible radius.
TEST_F(ZoneMapWorld, TheDistanceFadeRunsFromTheFadeStartToTheRadius) {
    ZonesUpdate(m_zones, {0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f});
    const float reach = ZoneLevelVisibleRadius(2, 1);  // 7296
    const struct {
        float distance;
        float opacity;
    } cases[] = {{0.0f, 1.0f}, {6000.0f, 1.0f}, {6648.0f, 0.5f}, {reach - 1.0f, 1.0f / 1296.0f}, {reach, 0.0f},
                 {20000.0f, 0.0f}};
    for (const auto& c : cases) {
        ZoneProp prop = Prop(2, c.distance * 0.6f, -c.distance * 0.8f);
        EXPECT_NEAR(c.opacity, ZoneMapComputeOpacity(&m_zones->map, prop), 1e-4f) << c.distance;
    }
}

// Gathering animates each prop once per stamp across both views, leaves props beyond the
// visible radius out of the normal view but not out of the reflection, and appends render models.
TEST_F(ZoneMapWorld, GatheringAnimatesOncePerStampAndCullsByRadius) {
    const Vec3 camera = {0.0f, 0.0f, -300.0f};
    ZonesUpdate(m_zones, camera, {1.0f, 0.0f, 0.0f});
    Spot nearSpot = Place(1, 300.0f, 200.0f, true);
    Spot farSpot = Place(1, 4500.0f, 300.0f, true);  // beyond 4416
    ZoneProp* near = At(nearSpot);
    ZoneProp* far = At(farSpot);
    ZonesUpdate(m_zones, camera, {2.0f, 0.0f, 0.0f});
    TArray<HGrModel> models;
    ZonesGatherModels(m_zones, 0, 0.0f, 0.0f, 7, &models);
    EXPECT_GT(models.Count(), 0u);
    EXPECT_EQ(7u, near->stamp);
    EXPECT_EQ(0xFFFFFFFFu, far->stamp);
    int32_t before = MdlInstanceGet(near->model)->m_primary.time;
    ZonesGatherModels(m_zones, 0, 0.25f, 0.0f, 8, &models);
    int32_t after = MdlInstanceGet(near->model)->m_primary.time;
    EXPECT_NE(before, after);
    TArray<HGrModel> reflected;
    ZonesGatherModels(m_zones, 1, 0.25f, 0.0f, 8, &reflected);
    EXPECT_EQ(after, MdlInstanceGet(near->model)->m_primary.time);
    EXPECT_EQ(8u, far->stamp);
    EXPECT_GT(reflected.Count(), 0u);
}

// The visibility lists hold places in the pools, which a population change may move: gathering
// before the update has rebuilt them is a fatal assertion.
TEST_F(ZoneMapWorld, GatheringAfterAChangeWithoutAnUpdateIsFatal) {
    ZonesUpdate(m_zones, {0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f});
    Place(2, 300.0f, 300.0f, false);
    TArray<HGrModel> models;
    EXPECT_ASSERTION(ZonesGatherModels(m_zones, 0, 0.1f, 0.0f, 1, &models), "!m_propsInvalid");
}

// A level-2 prop between the camera and its focus fades to 0.2 at 2 a second after its hold,
// then, once clear, waits 0.5 s and returns at 4 a second; with updates disabled it stays.
TEST_F(ZoneMapWorld, APropHidingTheFocusFadesAndReturns) {
    const Vec3 camera = {400.0f, 2.0f, -100.0f};
    const Vec3 focus = {600.0f, 2.0f, 100.0f};  // the view ray meets the ground at (500, 2)
    ZonesUpdate(m_zones, camera, focus);
    ZoneProp* prop = At(Place(2, 500.0f, 2.0f, true));
    ZonesUpdate(m_zones, camera, focus);
    TArray<HGrModel> models;
    uint32_t stamp = 1;
    auto frames = [&](int count, float elapsed) {
        for (int i = 0; i < count; ++i) {
            models.SetCount(0);
            ZonesGatherModels(m_zones, 0, elapsed, 0.0f, stamp++, &models);
        }
    };
    ZonesEnableUpdates(m_zones, false);
    frames(40, 0.125f);
    EXPECT_EQ(1.0f, prop->opacity);
    ZonesEnableUpdates(m_zones, true);
    frames(12, 0.125f);  // 1.5 s of hold
    EXPECT_EQ(1.0f, prop->opacity);
    frames(1, 0.125f);
    EXPECT_EQ(0.75f, prop->opacity);
    frames(10, 0.125f);
    EXPECT_EQ(0.2f, prop->opacity);
    // The focus moves aside: the horizontal line to it no longer meets the prop's circle.
    ZonesUpdate(m_zones, camera, {400.0f, 600.0f, 100.0f});
    frames(4, 0.125f);
    EXPECT_EQ(0.2f, prop->opacity);
    frames(1, 0.125f);
    EXPECT_NEAR(0.7f, prop->opacity, 1e-5f);
    frames(1, 0.125f);
    EXPECT_EQ(1.0f, prop->opacity);
    EXPECT_EQ(1.5f, prop->fadeTimer);
}

}  // namespace
