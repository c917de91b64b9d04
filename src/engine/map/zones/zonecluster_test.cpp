// Cluster models of level 0: the table and atlas from model files of the test model writer (one
// that cannot be loaded drawn as a white quad), a block built into one model with a triangle per
// prop, clusters following the window, their distance fade and what gathering draws.
#include "engine/map/zones/zoneclusters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/gr/grgeoset.h"
#include "engine/gr/grmodelint.h"
#include "engine/gr/grtestddi_test.h"
#include "engine/map/mapparams.h"
#include "engine/map/mapvis.h"
#include "engine/map/terrain/terrain.h"
#include "engine/map/terrain/terrainchunk.h"
#include "engine/map/zones/zonepop.h"
#include "engine/map/zones/zones.h"
#include "engine/model/mdlrecord.h"
#include "engine/model/mdltest_test.h"

namespace {

const uint32_t CLUSTER_GRASS_ID = 0x4451;  // sways
const uint32_t CLUSTER_FERN_ID = 0x4452;
const uint32_t CLUSTER_MISSING_ID = 0x4453;
const float CLUSTER_HALF = 6144.0f;

// One triangle of a layered material drawn without culling: a model that passes as ground cover;
// class flag 0x1000 makes it sway.
std::string ClusterModelText(uint32_t classFlags, uint32_t texture) {
    return R"({"geometry": {"classFlags": )" + std::to_string(classFlags) +
           R"(, "layered": [{"render": 1, "layers": [{"flags": 32, "op": 4, "ref": 0}]}], "geosets": [{"material": 0,
           "uvs": [[[0, 0], [1, 0], [0, 1]]], "positions": [[0, 0, 0], [10, 0, 0], [0, 10, 0]], "indices": [0, 1, 2]}]},
           "textures": [{"id": )" +
           std::to_string(texture) + "}]}";
}

class ZoneClusterWorld : public MdlTestWorld {
protected:
    void SetUp() override {
        MdlTestWorld::SetUp();
        m_device = m_ddi.CreateDevice();
        Put(CLUSTER_GRASS_ID, 0, MdlTestWrite(ClusterModelText(4096, 0x4460)));
        Put(CLUSTER_FERN_ID, 0, MdlTestWrite(ClusterModelText(0, 0x4460)));
        for (uint32_t id : {CLUSTER_GRASS_ID, CLUSTER_FERN_ID, CLUSTER_MISSING_ID})
            m_names.push_back(IdName(id));
        MapParams params = {};
        params.rect = {-CLUSTER_HALF, -CLUSTER_HALF, CLUSTER_HALF, CLUSTER_HALF};
        m_zones = ZonesCreate(params, 0);
        m_terrain = TerrainNew(params.rect, 0);
        ZonesSetTerrain(m_zones, m_terrain);
        MapVisSetAllVisible();
    }
    void TearDown() override {
        ZonesDestroy(m_zones);
        TerrainDestroy(m_terrain);
        ModelShutdown();
        MdlRecordTestDestroyUnusedAll();
        HandleClose(m_device);
        MdlTestWorld::TearDown();
    }
    // The cluster model list in the order `list` (indexes of m_names) with size codes `codes`, and
    // a level-0 layer of a full pattern over the whole map placing model `placed`.
    void Define(const std::vector<uint32_t>& list, const std::vector<uint8_t>& codes, uint32_t placed,
                float density = 1.0f) {
        std::vector<const wchar_t*> names;
        for (uint32_t i : list)
            names.push_back(m_names[i].c_str());
        ZoneModelsSetList(&m_zones->models, uint32_t(names.size()), names.data(), codes.data());
        const uint32_t fade[] = {0};
        const float spacing[] = {5.0f}, exclusion[] = {0.0f}, dens[] = {density}, scale[] = {0.0f};
        const uint8_t pattern[] = {uint8_t(density < 1.0f ? 0 : 4)};
        const uint32_t counts[] = {3};
        const float probability[] = {placed == 0 ? 1.0f : 0.0f, placed <= 1 ? 1.0f : 0.0f, 1.0f};
        const uint32_t flags[] = {0, 0, 0};
        const wchar_t* models[] = {m_names[0].c_str(), m_names[1].c_str(), m_names[2].c_str()};
        ZoneDefData data = {0,     nullptr, 1,      fade,        spacing, exclusion, dens,
                            scale, pattern, counts, probability, flags,   models};
        uint32_t id = ZoneDefCreate(&m_zones->defs, data)->id;
        const Vec2 everywhere[] = {{-6000, -6000}, {-6000, 6000}, {6000, 6000}, {6000, -6000}};
        IZones::Zone* zone =
            ZoneSetAddZone(&m_zones->set, &m_zones->defs, id, 4, everywhere, 7, 0.0f, ZONE_COVERAGE_COMPUTE, {});
        ZoneSetInsertZone(&m_zones->set, zone);
    }
    // The number of props the block at (bx, by) holds.
    uint32_t BlockProps(int32_t bx, int32_t by) {
        uint32_t total = 0;
        for (int32_t cy = by; cy < by + 4; ++cy) {
            for (int32_t cx = bx; cx < bx + 4; ++cx) {
                ZoneProp* first;
                uint32_t slots;
                total += ZoneMapGetChunk(&m_zones->map, 0, cx, cy, &first, &slots);
            }
        }
        return total;
    }
    uint32_t IndexCount(HGrModel model) {
        auto* geoset = static_cast<CIGrGeoset*>(IGrModelGetPartGeometry(IGrModelGet(model), 0));
        return IGrGeosetGetIndexCount(geoset);
    }

    CGrTestDdi m_ddi;
    HGrDevice m_device = nullptr;
    std::vector<std::wstring> m_names;
    CZones* m_zones = nullptr;
    Terrain* m_terrain = nullptr;
};

}  // namespace

TEST_F(ZoneClusterWorld, TheTableTakesTheListsIdsAndTheAtlasPlaces) {
    // Listed as missing, grass, fern: ids 1, 2, 3. Grass and fern share their 16 x 16 texture; the
    // missing model gets a white one of 32 x 32. Packed: the 32 x 32 at (32, 0) and the shared
    // one at (0, 0) of a 64 x 32 atlas.
    Define({2, 0, 1}, {4, 2, 2}, 0);
    ZoneMapRefresh(m_zones);
    const CZoneMap& map = m_zones->map;
    ASSERT_EQ(4u, map.clusterModels.Count());
    EXPECT_FALSE(map.clusterModels[0].geoset);
    const struct {
        uint32_t id;
        float u[3];
        float v[3];
        uint32_t sways;
    } expected[] = {
        {1, {0.5f, 0, 0.5f}, {0, 1, 0}, 0},
        {2, {0.25f, 0, 0}, {0, 0.5f, 0}, 1},
        {3, {0.25f, 0, 0}, {0, 0.5f, 0}, 0},
    };
    for (const auto& e : expected) {
        const ZoneClusterModel& model = map.clusterModels[e.id];
        ASSERT_TRUE(model.geoset) << e.id;
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(e.u[k], model.uAxis[k]) << e.id;
            EXPECT_EQ(e.v[k], model.vAxis[k]) << e.id;
        }
        EXPECT_EQ(e.sways, model.flags & 1) << e.id;
    }
    // The white quad: four vertices, two triangles.
    auto* quad = IGrGeosetGet(map.clusterModels[1].geoset);
    EXPECT_EQ(4u, IGrGeosetGetVertexCount(quad));
    EXPECT_EQ(6u, IGrGeosetGetIndexCount(quad));
    ASSERT_TRUE(map.atlas);
}

TEST_F(ZoneClusterWorld, ATextureLargerThanItsClassesKeepsToItsSlot) {
    // Code 14 is 1024 x 1024, which packs as the smallest class: an 8 x 8 slot.
    Define({0, 1, 2}, {14, 14, 2}, 0);
    ZoneMapRefresh(m_zones);
    const ZoneClusterModel& grass = m_zones->map.clusterModels[1];
    // Slots of 8 x 8 and 16 x 16 in a 32 x 16 atlas.
    EXPECT_EQ(8.0f / 32.0f, grass.uAxis[0]);
    EXPECT_EQ(8.0f / 16.0f, grass.vAxis[1]);
}

TEST_F(ZoneClusterWorld, ABlockIsOneModelWithAPartPerProp) {
    Define({0, 1, 2}, {2, 2, 2}, 0);
    ZoneMapRefresh(m_zones);
    ZoneMapSetWindow(m_zones, 0, {-8, -8, 8, 8});
    const struct {
        int32_t bx, by;
        float lightX, lightY;
    } blocks[] = {{0, 0, 0, 0}, {4, 4, 0, 0}, {-4, -4, 3072, 3072}, {-8, 4, 3072, 0}};
    for (const auto& b : blocks) {
        ZoneCluster* cluster = ZoneClusterOf(&m_zones->map, b.bx, b.by);
        ASSERT_TRUE(cluster->model) << b.bx << " " << b.by;
        EXPECT_EQ(96.0f * float(b.bx) + 192.0f, cluster->centreX);
        EXPECT_EQ(96.0f * float(b.by) + 192.0f, cluster->centreY);
        EXPECT_EQ(-100.0f, cluster->meanZ);
        EXPECT_EQ(b.lightX, cluster->lightOriginX);
        EXPECT_EQ(b.lightY, cluster->lightOriginY);
        EXPECT_EQ(255, cluster->opacity);
        // A device without shaders: the atlas alone, which neither sways nor reads a light map.
        EXPECT_EQ(0, cluster->flags);
        // A full pattern fills 5 slots of each of the 16 chunks; a triangle a prop.
        EXPECT_EQ(80u, BlockProps(b.bx, b.by));
        EXPECT_EQ(3u * 80u, IndexCount(cluster->model));
    }
}

TEST_F(ZoneClusterWorld, ABlockReadsTheLightMapOfTheTerrainChunkItLiesIn) {
    // A device with shaders; only the top-left terrain chunk (x -6144..-3072, y 3072..6144) has
    // a light map.
    GrDeviceSetMode(m_device, GR_MODE_WINDOWED);
    GrDeviceSetModeMetric(m_device, GR_MODE_WINDOWED, GR_METRIC_CAPS, 0x808000);
    ChunkStoreGetOrCreate(&m_terrain->chunkStore, 0, 0, m_terrain->worldRect)->texture = GrTestSolidTexture(0x40FFFFFF);
    Define({0, 1, 2}, {2, 2, 2}, 0);
    ZoneMapRefresh(m_zones);
    const struct {
        ZoneChunkRect window;
        int32_t bx, by;
        uint8_t flags;
    } cases[] = {
        {{-64, 56, -56, 64}, -64, 60, CLUSTER_FLAG_MULTITEXTURED | ZONE_CLUSTER_WIND},  // the chunk's top-left block
        {{-36, 32, -28, 40}, -36, 32, CLUSTER_FLAG_MULTITEXTURED | ZONE_CLUSTER_WIND},  // its bottom-right block
        {{-32, 56, -24, 64}, -32, 60, 0},                                               // the next chunk to the right
        {{-64, 28, -56, 36}, -64, 28, 0},                                               // the next one down
    };
    for (const auto& c : cases) {
        ZoneMapReleaseWindow(&m_zones->map, 0);
        ZoneMapSetWindow(m_zones, 0, c.window);
        ZoneCluster* cluster = ZoneClusterOf(&m_zones->map, c.bx, c.by);
        ASSERT_TRUE(cluster->model) << c.bx << " " << c.by;
        EXPECT_EQ(c.flags, cluster->flags) << c.bx << " " << c.by;
    }
    ZoneMapReleaseWindow(&m_zones->map, 0);
}

TEST_F(ZoneClusterWorld, ClustersFollowTheWindowAndAreDrawnByDistance) {
    Define({0, 1, 2}, {2, 2, 2}, 1, 0.3f);
    ZoneMapRefresh(m_zones);
    // Every block of the window that holds a prop has a model, and only those.
    auto check = [&](const char* where) {
        const ZoneChunkRect& w = m_zones->map.levels[0].window;
        uint32_t models = 0, built = 0;
        for (int32_t by = w.y0 & ~3; by < w.y1; by += 4) {
            for (int32_t bx = w.x0 & ~3; bx < w.x1; bx += 4) {
                ZoneCluster* cluster = ZoneClusterOf(&m_zones->map, bx, by);
                EXPECT_EQ(BlockProps(bx, by) != 0, cluster->model != nullptr) << where << " " << bx << " " << by;
                if (cluster->model) {
                    ++built;
                    EXPECT_EQ(3 * BlockProps(bx, by), IndexCount(cluster->model)) << where;
                }
            }
        }
        for (const ZoneCluster& cluster : m_zones->map.clusters)
            models += cluster.model != nullptr;
        EXPECT_EQ(built, models) << where;
        EXPECT_GT(built, 20u) << where;
    };
    const Vec3 walk[] = {{100, 100, 0}, {500, 130, 0}, {900, -800, 0}, {-5900, 5900, 0}, {-5500, 5300, 0}, {0, 0, 0}};
    for (const Vec3& camera : walk) {
        ZonesUpdate(m_zones, camera, {camera.x + 50, camera.y, 0});
        check("walk");
    }
    // Gathering: every listed cluster within reach draws; from far away none does.
    TArray<HGrModel> drawn;
    ZonesGatherModels(m_zones, 0, 0.1f, 0.0f, 1, &drawn);
    uint32_t shown = 0, faded = 0;
    for (ZoneCluster* cluster : m_zones->map.visibleClusters[0]) {
        float d = std::hypot(cluster->centreX, cluster->centreY);
        EXPECT_EQ(d <= 1440.0f  ? 255
                  : d > 2208.0f ? 0
                                : int(std::lround(255.0f * (1.0f - (d - 1440.0f) / 768.0f))),
                  int(cluster->opacity))
            << d;
        shown += cluster->opacity != 0;
        faded += cluster->opacity == 0;
    }
    EXPECT_EQ(shown, drawn.Count());
    EXPECT_GT(shown, 20u);
    EXPECT_GT(faded, 0u);
}

TEST_F(ZoneClusterWorld, OpacityFadesOverTheLastTilesOfTheReach) {
    Define({0, 1, 2}, {2, 2, 2}, 0);
    ZoneMapRefresh(m_zones);
    ZoneMapSetWindow(m_zones, 0, {0, 0, 4, 4});
    ZoneCluster* cluster = ZoneClusterOf(&m_zones->map, 0, 0);
    ASSERT_TRUE(cluster->model);
    const struct {
        uint32_t detail;
        float distance;
        int opacity;
    } cases[] = {{1, 0, 255},    {1, 1440, 255}, {1, 1824, 128}, {1, 2207, 0}, {1, 2209, 0},
                 {2, 7200, 255}, {2, 7584, 128}, {2, 7967, 0},   {2, 7969, 0}};
    for (const auto& c : cases) {
        m_zones->map.detail = c.detail;
        m_zones->map.camera = {cluster->centreX + c.distance, cluster->centreY, 0};
        ZoneClusterUpdateOpacity(&m_zones->map, cluster);
        EXPECT_NEAR(c.opacity, int(cluster->opacity), 1) << c.detail << " " << c.distance;
    }
    m_zones->map.detail = 1;
}
