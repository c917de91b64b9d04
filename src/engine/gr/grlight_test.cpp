// Lights and light zones: slot assignment least recently used first, uploads only on a new slot,
// zone membership through the spatial partition, range tests and the default zone's rules.
#include "engine/gr/grlight.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/gr/grdeviceint.h"
#include "engine/gr/grperf.h"
#include "engine/gr/grtestddi_test.h"
#include "testkit/death.h"
#include "testkit/fuzz.h"

namespace {

const uint8_t WHITE[4] = {0xFF, 0xFF, 0xFF, 0xFF};

struct Upload {
    uint32_t slot;
    uint32_t type;
    float color[3];
    float position[3];
    float farDist;
};

// The DDI_CMD_SET_LIGHT records queued for the device since the last flush.
std::vector<Upload> Uploads(HGrDevice device) {
    std::vector<uint32_t> words = GrTestPeekQueue(device, 2);
    std::vector<Upload> out;
    for (size_t i = 0; i + 2 <= words.size() && words[i] >= 8;) {
        if (words[i + 1] == DDI_CMD_SET_LIGHT) {
            EXPECT_EQ(60u, words[i]);
            Upload u;
            u.slot = words[i + 2];
            u.type = words[i + 3];
            std::memcpy(u.color, &words[i + 4], 12);
            std::memcpy(u.position, &words[i + 10], 12);
            std::memcpy(&u.farDist, &words[i + 14], 4);
            out.push_back(u);
        }
        i += words[i] / 4;
    }
    return out;
}

std::vector<uint32_t> Slots(const std::vector<Upload>& uploads) {
    std::vector<uint32_t> slots;
    for (const Upload& u : uploads)
        slots.push_back(u.slot);
    return slots;
}

GrBound BoundAt(float x, float y, float z, float half) {
    GrBound b;
    b.m_center = {x, y, z};
    b.m_sphereRadius = half * 1.7320508f;
    b.m_boxExtent = {half, half, half};
    return b;
}

class GrLightTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_device = m_ddi.CreateDevice();
        m_deviceId = IGrDeviceGet(m_device)->GetId();
        GrLightReleaseSlots();
        Flush();
    }
    void TearDown() override {
        for (HGrLight light : m_lights)
            HandleClose(light);
        for (HGrLightZone zone : m_zones)
            HandleClose(zone);
        HandleClose(m_device);
    }
    // Empties the device's queues.
    void Flush() {
        IGrDeviceFlush(IGrDeviceGet(m_device));
        m_ddi.Take();
    }
    HGrLightZone Zone(uint32_t flags) {
        m_zones.push_back(GrLightZoneCreate(flags));
        return m_zones.back();
    }
    HGrLight Light(HGrLightZone zone, uint32_t type, const uint8_t* color = WHITE) {
        m_lights.push_back(zone ? GrLightCreateInZone(zone, type, color, 1.0f) : GrLightCreate(type, color, 1.0f));
        return m_lights.back();
    }
    bool Select(HGrLightZone zone, HGrLightZone second, uint32_t* slotMask, uint32_t* batchMask,
                const GrBound& bound = BoundAt(0, 0, 0, 1)) {
        return GrLightSelect(m_deviceId, IGrLightZoneGet(zone), IGrLightZoneGet(second), &bound, 1, slotMask,
                             batchMask);
    }

    CGrTestDdi m_ddi;
    HGrDevice m_device = nullptr;
    uint32_t m_deviceId = 0;
    std::vector<HGrLight> m_lights;
    std::vector<HGrLightZone> m_zones;
};

}  // namespace

TEST_F(GrLightTest, ColourBytesScaleByIntensity) {
    HGrLightZone zone = Zone(GR_LIGHT_ZONE_NO_DEFAULT);
    const uint8_t color[4] = {0x00, 0x80, 0xFF, 0x12};
    m_lights.push_back(GrLightCreateInZone(zone, GR_LIGHT_DIRECTIONAL, color, 2.0f));
    CIGrLight* light = GrLightTestGet(m_lights.back());
    EXPECT_EQ(0.0f, light->m_color[0]);
    EXPECT_NEAR(1.00392f, light->m_color[1], 1e-5f);
    EXPECT_EQ(2.0f, light->m_color[2]);
    // The upload carries them in the same order.
    uint32_t slotMask = 0;
    uint32_t batchMask = 0;
    ASSERT_TRUE(Select(zone, nullptr, &slotMask, &batchMask));
    std::vector<Upload> uploads = Uploads(m_device);
    ASSERT_EQ(1u, uploads.size());
    EXPECT_EQ(2.0f, uploads[0].color[2]);
    EXPECT_EQ(GR_LIGHT_DIRECTIONAL, uploads[0].type);
}

// 32 lights fill the slots; a light of another item finds none outside the batch; a new batch
// takes the least recently used slot and uploads it again; a changed light's slot is reused first.
TEST_F(GrLightTest, SlotsGoLeastRecentlyUsedFirst) {
    HGrLightZone many = Zone(GR_LIGHT_ZONE_NO_DEFAULT);
    for (int i = 0; i < 32; ++i)
        Light(many, GR_LIGHT_DIRECTIONAL);
    HGrLightZone one = Zone(GR_LIGHT_ZONE_NO_DEFAULT);
    HGrLight single = Light(one, GR_LIGHT_DIRECTIONAL);

    uint32_t slotMask = 0;
    uint32_t batchMask = 0;
    ASSERT_TRUE(Select(many, nullptr, &slotMask, &batchMask));
    EXPECT_EQ(0xFFFFFFFFu, slotMask);
    EXPECT_EQ(32u, Uploads(m_device).size());
    // Directional lights are linked at the head: the last made is visited first and took slot 0.
    EXPECT_EQ(0u, GrLightTestGet(m_lights[31])->m_slot);
    EXPECT_EQ(31u, GrLightTestGet(m_lights[0])->m_slot);
    Flush();

    // The same item again in the same batch: nothing is sent.
    uint32_t again = 0;
    ASSERT_TRUE(Select(many, nullptr, &again, &batchMask));
    EXPECT_EQ(0xFFFFFFFFu, again);
    EXPECT_TRUE(Uploads(m_device).empty());

    // Another item in the full batch fails; in a new batch it takes the least recently used slot.
    uint32_t singleMask = 0;
    EXPECT_FALSE(Select(one, nullptr, &singleMask, &batchMask));
    EXPECT_TRUE(Uploads(m_device).empty());
    uint32_t order[32];
    GrLightTestSlotOrder(order);
    uint32_t leastRecent = order[0];
    EXPECT_EQ(0u, leastRecent);  // slot 0 was touched first by the repeated selection
    uint32_t newBatch = 0;
    ASSERT_TRUE(Select(one, nullptr, &singleMask, &newBatch));
    EXPECT_EQ(1u << leastRecent, singleMask);
    EXPECT_EQ((std::vector<uint32_t>{leastRecent}), Slots(Uploads(m_device)));
    EXPECT_EQ(GrLightTestGet(single), GrLightTestSlotOwner(leastRecent));
    GrLightTestSlotOrder(order);
    EXPECT_EQ(leastRecent, order[31]);  // now the most recently used
    Flush();

    // A change frees the light's slot at the head of the order: the next light needing one takes it.
    HGrLight changed = m_lights[10];
    uint32_t freed = GrLightTestGet(changed)->m_slot;
    GrLightSetColor(changed, WHITE, 0.5f);
    EXPECT_EQ(nullptr, GrLightTestSlotOwner(freed));
    GrLightTestSlotOrder(order);
    EXPECT_EQ(freed, order[0]);
    HGrLightZone third = Zone(GR_LIGHT_ZONE_NO_DEFAULT);
    HGrLight newcomer = Light(third, GR_LIGHT_OMNI);
    uint32_t mask = 0;
    uint32_t batch = 0;
    ASSERT_TRUE(Select(third, nullptr, &mask, &batch));
    EXPECT_EQ(freed, GrLightTestGet(newcomer)->m_slot);
    EXPECT_EQ((std::vector<uint32_t>{freed}), Slots(Uploads(m_device)));
}

TEST_F(GrLightTest, ReleasedSlotsUploadAgain) {
    HGrLightZone zone = Zone(GR_LIGHT_ZONE_NO_DEFAULT);
    HGrLight light = Light(zone, GR_LIGHT_OMNI);
    GrLightSetPosition(light, {1, 2, 3}, 0);
    uint32_t mask = 0;
    uint32_t batch = 0;
    ASSERT_TRUE(Select(zone, nullptr, &mask, &batch));
    ASSERT_TRUE(Select(zone, nullptr, &mask, &batch));
    std::vector<Upload> uploads = Uploads(m_device);
    ASSERT_EQ(1u, uploads.size());
    EXPECT_EQ(3.0f, uploads[0].position[2]);
    Flush();
    // The same position: nothing changes, the slot is kept.
    GrLightSetPosition(light, {1, 2, 3}, 0);
    ASSERT_TRUE(Select(zone, nullptr, &mask, &batch));
    EXPECT_TRUE(Uploads(m_device).empty());
    // The end of a frame releases every slot.
    GrLightReleaseSlots();
    batch = 0;
    ASSERT_TRUE(Select(zone, nullptr, &mask, &batch));
    EXPECT_EQ(1u, Uploads(m_device).size());
}

TEST_F(GrLightTest, OmniLightsMoveBetweenListAndPartition) {
    HGrLightZone zone = Zone(GR_LIGHT_ZONE_NO_DEFAULT);
    GrLightZoneSetPartition(zone, {0, 0, 6144, 6144}, 32);  // 2 x 2 cells of 3072
    CIGrLightZone* zonePtr = IGrLightZoneGet(zone);
    HGrLight near = Light(zone, GR_LIGHT_OMNI);
    HGrLight far = Light(zone, GR_LIGHT_OMNI);
    HGrLight sun = Light(zone, GR_LIGHT_DIRECTIONAL);
    GrLightSetPosition(near, {100, 100, 0}, 0);
    GrLightSetPosition(far, {6000, 6000, 0}, 0);
    EXPECT_TRUE(GrLightTestGet(near)->m_zoneLink.IsLinked());  // no range: in the list
    GrLightSetRange(near, 10, 200);
    GrLightSetRange(far, 10, 100);
    EXPECT_FALSE(GrLightTestGet(near)->m_zoneLink.IsLinked());
    EXPECT_FALSE(GrLightTestGet(near)->m_partitionRecord.tags.IsEmpty());
    EXPECT_EQ(GrLightTestGet(sun), zonePtr->m_lights.Head());

    // Only the lights whose box reaches the item count.
    uint32_t mask = 0;
    uint32_t batch = 0;
    ASSERT_TRUE(Select(zone, nullptr, &mask, &batch, BoundAt(150, 150, 0, 20)));
    EXPECT_EQ(2, __builtin_popcount(mask));  // the sun and the near light
    EXPECT_EQ(2u, Uploads(m_device).size());
    uint32_t mask2 = 0;
    ASSERT_TRUE(Select(zone, nullptr, &mask2, &batch, BoundAt(400, 400, 0, 20)));
    EXPECT_EQ(1, __builtin_popcount(mask2));  // same cell, out of the near light's box
    Flush();

    // Back to no range: out of the partition, at the list's tail.
    GrLightSetRange(near, UNATTENUATING_NEAR_DIST, UNATTENUATING_NEAR_DIST);
    EXPECT_TRUE(GrLightTestGet(near)->m_partitionRecord.tags.IsEmpty());
    EXPECT_EQ(GrLightTestGet(near), zonePtr->m_lights.Tail());
    // A disabled light is in neither.
    GrLightDisable(far);
    EXPECT_TRUE(GrLightTestGet(far)->m_partitionRecord.tags.IsEmpty());
    EXPECT_FALSE(GrLightTestGet(far)->m_zoneLink.IsLinked());
    GrLightEnable(far);
    EXPECT_FALSE(GrLightTestGet(far)->m_partitionRecord.tags.IsEmpty());

    // A copy of the zone holds copies of all its lights, those of the partition included.
    CIGrLightZone* copy = GrLightZoneCopy(zonePtr);
    ASSERT_NE(nullptr, copy->m_partition);
    EXPECT_EQ(3u, copy->m_ownedLights.Count());
    uint32_t listed = 0;
    for (CIGrLight* l = copy->m_lights.Head(); l; l = copy->m_lights.Next(l))
        ++listed;
    EXPECT_EQ(2u, listed);
    copy->Release();
}

TEST_F(GrLightTest, DefaultZoneRules) {
    HGrLight everywhere = Light(nullptr, GR_LIGHT_DIRECTIONAL);
    CIGrLightZone* defaultZone = GrLightTestGet(everywhere)->m_zone;
    ASSERT_EQ(defaultZone, GrLightZoneGetDefault());
    HGrLightZone open = Zone(0);
    HGrLightZone closed = Zone(GR_LIGHT_ZONE_NO_DEFAULT);
    HGrLight inOpen = Light(open, GR_LIGHT_DIRECTIONAL);
    HGrLight inClosed = Light(closed, GR_LIGHT_DIRECTIONAL);

    uint32_t mask = 0;
    uint32_t batch = 0;
    ASSERT_TRUE(Select(open, nullptr, &mask, &batch));
    EXPECT_EQ(2, __builtin_popcount(mask));  // its own and the default zone's
    ASSERT_TRUE(Select(closed, nullptr, &mask, &batch));
    EXPECT_EQ(1u << GrLightTestGet(inClosed)->m_slot, mask);
    // A second zone adds its lights first.
    ASSERT_TRUE(Select(closed, open, &mask, &batch));
    EXPECT_EQ((1u << GrLightTestGet(inClosed)->m_slot) | (1u << GrLightTestGet(inOpen)->m_slot), mask);

    // Without a zone the current one stands in; destroying the current zone makes the default current.
    GrLightZoneSetCurrent(closed);
    GrBound bound = BoundAt(0, 0, 0, 1);
    ASSERT_TRUE(GrLightSelect(m_deviceId, nullptr, nullptr, &bound, 1, &mask, &batch));
    EXPECT_EQ(1u << GrLightTestGet(inClosed)->m_slot, mask);
    HGrLight keep = m_lights.back();
    m_lights.pop_back();
    HandleClose(keep);  // the zone's last light
    HandleClose(closed);
    m_zones.pop_back();
    EXPECT_EQ(defaultZone, GrLightZoneGetCurrent());

    // Destroying the default zone's last light destroys it; the next light makes a new one.
    for (size_t i = 0; i < m_lights.size(); ++i) {
        if (m_lights[i] == everywhere) {
            m_lights.erase(m_lights.begin() + i);
            break;
        }
    }
    HandleClose(everywhere);
    EXPECT_EQ(nullptr, GrLightZoneGetCurrent());
    HGrLight next = Light(nullptr, GR_LIGHT_OMNI);
    EXPECT_NE(nullptr, GrLightTestGet(next)->m_zone);
    EXPECT_EQ(GrLightTestGet(next)->m_zone, GrLightZoneGetCurrent());
}

TEST_F(GrLightTest, FrameStatisticAddsTheLargestZoneCount) {
    HGrLightZone zone = Zone(GR_LIGHT_ZONE_NO_DEFAULT);
    for (int i = 0; i < 3; ++i)
        Light(zone, GR_LIGHT_DIRECTIONAL);
    GrLightFrameStats();
    uint32_t mask = 0;
    uint32_t batch = 0;
    ASSERT_TRUE(Select(zone, nullptr, &mask, &batch));
    uint32_t before = GrPerfGetCounter(GR_COUNTER_LIGHTS, GR_PERIOD_CURRENT_FRAME);
    GrLightFrameStats();
    EXPECT_EQ(before + 3, GrPerfGetCounter(GR_COUNTER_LIGHTS, GR_PERIOD_CURRENT_FRAME));
}

TEST_F(GrLightTest, DirectionsAreNormalisedAndEmptyOnesIgnored) {
    HGrLightZone zone = Zone(GR_LIGHT_ZONE_NO_DEFAULT);
    HGrLight sun = Light(zone, GR_LIGHT_DIRECTIONAL);
    GrLightSetDirection(sun, {0, 3, 4}, 0);
    const GrVec3& d = GrLightTestGet(sun)->m_position;
    EXPECT_NEAR(0.6f, d.y, 5e-3f);  // the fast normalisation is good to a few parts in a thousand
    EXPECT_NEAR(0.8f, d.z, 5e-3f);
    const GrVec3 empty[] = {{0, 0, 0}, {NAN, 1, 0}, {INFINITY, 0, 0}};
    for (const GrVec3& e : empty) {
        GrLightSetDirection(sun, e, 0);
        EXPECT_NEAR(0.8f, GrLightTestGet(sun)->m_position.z, 5e-3f);
    }
}

TEST_F(GrLightTest, RefusesMisuse) {
    HGrLightZone zone = Zone(0);
    HGrLight sun = Light(zone, GR_LIGHT_DIRECTIONAL);
    HGrLight lamp = Light(zone, GR_LIGHT_OMNI);
    EXPECT_ASSERTION(GrLightCreate(2, WHITE, 1.0f), "type < GR_LIGHTTYPES");
    EXPECT_ASSERTION(GrLightSetPosition(sun, {0, 0, 0}, 0), "m_type != GR_LIGHT_DIRECTIONAL");
    EXPECT_ASSERTION(GrLightSetDirection(lamp, {0, 0, 1}, 0), "m_type == GR_LIGHT_DIRECTIONAL");
}

// Lights placed from map data: positions, ranges and item bounds read from mutated records (NaN,
// infinities, values far off the map among them) go through the zone's partition and selections
// without an assertion, and a selection answers only slots that exist.
TEST_F(GrLightTest, FuzzedPlacementsAndSelections) {
    struct Record {
        float position[3];
        float nearDist;
        float farDist;
        float bound[4];  // centre and half size of an item
    };
    std::vector<Record> records = {
        {{100, 200, 0}, 10, 300, {120, 220, 0, 50}},
        {{6000, 10, 5}, 0, 50, {6000, 0, 0, 10}},
        {{3072, 3072, 0}, 1, 3072, {0, 0, 0, 1e5f}},
        {{-50, -50, 0}, UNATTENUATING_NEAR_DIST, UNATTENUATING_NEAR_DIST, {0, 0, 0, 1}},
    };
    std::string sample(reinterpret_cast<const char*>(records.data()), records.size() * sizeof(Record));
    HGrLightZone zone = Zone(GR_LIGHT_ZONE_NO_DEFAULT);
    GrLightZoneSetPartition(zone, {0, 0, 6144, 6144}, 32);
    std::vector<HGrLight> lamps;
    for (int i = 0; i < 8; ++i)
        lamps.push_back(Light(zone, GR_LIGHT_OMNI));
    uint32_t batch = 0;
    TestFuzz({sample}, 35, 300, [&](const uint8_t* data, size_t bytes) {
        size_t count = bytes / sizeof(Record);
        for (size_t i = 0; i < count; ++i) {
            Record r;
            std::memcpy(&r, data + i * sizeof(Record), sizeof(r));
            HGrLight lamp = lamps[i % lamps.size()];
            GrLightSetPosition(lamp, {r.position[0], r.position[1], r.position[2]}, 0);
            GrLightSetRange(lamp, r.nearDist, r.farDist);
            GrBound bound = BoundAt(r.bound[0], r.bound[1], r.bound[2], r.bound[3]);
            uint32_t mask = 0;
            if (GrLightSelect(m_deviceId, IGrLightZoneGet(zone), nullptr, &bound, 1, &mask, &batch))
                EXPECT_EQ(mask, mask & batch);  // the item's slots are the batch's
            else
                batch = 0;
        }
        Flush();
    });
}
