// A downloaded map's Zones chunk: bloated by the map's conversion, loaded with the map and handed
// the map's terrain.
#include <gtest/gtest.h>

#include <string>

#include "engine/map/mapfile.h"
#include "engine/map/mapint.h"
#include "engine/map/maptest_test.h"
#include "engine/map/zones/zones.h"
#include "testkit/logcapture.h"

namespace {

// Runs a stripped client map through the conversion to its bloated form and returns the bytes. A
// failed conversion gives an empty string, which both tests rely on to tell the outcomes apart.
std::string ZonesMapTestConvert(const std::string& file) {
    MsProgress progress;
    MsProgressInit(&progress, nullptr, 0);
    TArray<uint8_t> out;
    if (!MapDataConvert(L"z", uint32_t(file.size()), file.data(), MAP_TYPE_CLIENT, MAP_STAGE_BLOAT, &progress, &out,
                        nullptr, 0))
        return std::string();
    // The length is passed explicitly because the map is binary and may hold zero bytes.
    return std::string(reinterpret_cast<const char*>(out.Ptr()), out.Count());
}

}  // namespace

TEST(MapZones, ADownloadedZonesChunkBloatsAndLoads) {
    const std::string bloated = ZonesMapTestConvert(
        TestClientMap({{TestDataId(MAP_CHUNK_ZONES, MAP_STAGE_STRIP), TestZonesStripped()}}, MAP_STAGE_STRIP));
    // Stops here on a failed conversion, so the load below never gets an empty buffer.
    ASSERT_FALSE(bloated.empty());
    MsProgress progress;
    MsProgressInit(&progress, nullptr, 0);
    Map* map = MapDataLoad(MAP_TYPE_CLIENT, L"z", uint32_t(bloated.size()), bloated.data(), &progress);
    ASSERT_NE(map, nullptr);
    ASSERT_TRUE(map->zones);
    ASSERT_EQ(1u, map->zones->set.zones.Count());
    const IZones::Zone* zone = map->zones->set.zones[0];
    EXPECT_EQ(3u, zone->seed);
    EXPECT_EQ(0.0f, zone->height);
    EXPECT_TRUE(ZoneBspPointInside(&map->zones->set.bsp, zone->bspRoot, {-500, 0}));
    // Compares pointers: the zone set must refer to the very terrain object the map holds, not to
    // an equal one.
    EXPECT_EQ(map->terrain, map->zones->set.terrain);
    MapDataDestroy(map);
}

TEST(MapZones, AMalformedZonesChunkFailsTheConversion) {
    std::string stripped = TestZonesStripped();
    // Changes one byte just after the first four of the chunk's data, leaving its length as it
    // was, so the rejection comes from the content.
    stripped[4] = 9;
    // The capture has to exist before the conversion runs, as the message is logged during it.
    CTestLogCapture log;
    EXPECT_EQ(
        ZonesMapTestConvert(TestClientMap({{TestDataId(MAP_CHUNK_ZONES, MAP_STAGE_STRIP), stripped}}, MAP_STAGE_STRIP)),
        std::string());
    EXPECT_TRUE(log.Has(L"Map 'z' corrupt chunk 'Zones Stripped Data'"));
}
