// The map's frame work on the default map: where the sound listener stands, the camera a snapshot
// leaves behind, the direction of a map never updated, the main view's clear colour and the
// occluders it hands the view.
#include "engine/map/mapupdate.h"

#include <cmath>

#include "engine/gr/grmodelint.h"
#include "engine/gr/grtestddi_test.h"
#include "engine/map/map.h"
#include "engine/map/mapint.h"
#include "engine/map/occluders.h"

namespace {

class MapUpdateTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_device = m_ddi.CreateDevice();
        GrDeviceSetMode(m_device, GR_MODE_WINDOWED);
        MapCreate(L"(null)", nullptr, 0);
    }
    void TearDown() override {
        MapDestroy();
        HandleClose(m_device);
    }

    static Vec3 MapUpdateTestCamera(uint32_t which) {
        const float* c = MapGetCurrent()->camera[which];
        return {c[0], c[1], c[2]};
    }

    CGrTestDdi m_ddi;
    HGrDevice m_device = nullptr;
};

void MapUpdateExpectSameVec(const Vec3& expected, const Vec3& actual) {
    EXPECT_EQ(expected.x, actual.x);
    EXPECT_EQ(expected.y, actual.y);
    EXPECT_EQ(expected.z, actual.z);
}

}  // namespace

TEST(MapListenerTest, StandsBeforeTheTargetOnlyWhenTheEyeIsFarther) {
    const Vec3 target = {100, 200, -50};
    const struct {
        float eyeDistance;
        bool cinematic;
        float fromTarget;  // along the eye's direction; -1 at the eye
    } cases[] = {{1000, false, 360}, {361, false, 360}, {360, false, -1}, {200, false, -1}, {1000, true, -1}};
    for (const auto& c : cases) {
        // 3-4-5 offsets: whole numbers, so that 360 units is exactly 360.
        Vec3 eye = {target.x - float(c.eyeDistance * 3 / 5), target.y, target.z - float(c.eyeDistance * 4 / 5)};
        Vec3 listener = MapListenerPosition(eye, target, {0.6f, 0, 0.8f}, c.cinematic);
        if (c.fromTarget < 0) {
            MapUpdateExpectSameVec(eye, listener);
            continue;
        }
        EXPECT_NEAR(listener.x, target.x - 0.6f * c.fromTarget, 1e-3f) << c.eyeDistance;
        EXPECT_NEAR(listener.z, target.z - 0.8f * c.fromTarget, 1e-3f) << c.eyeDistance;
    }
}

TEST_F(MapUpdateTest, ASnapshotLeavesTheCameraOfTheLastUpdate) {
    const Vec3 eye = {0, -1000, -500}, target = {0, 0, 0}, up = {0, 0, -1};
    Vec3 dir;
    MapUpdate(0.016f, eye, target, up, &dir);
    EXPECT_NEAR(dir.y * dir.y + dir.z * dir.z, 1.0f, 1e-6f);
    MapRenderSnapshot({500, 500, -3000}, {0, 0, 0}, up);
    MapUpdateExpectSameVec(eye, MapUpdateTestCamera(0));
    MapUpdateExpectSameVec(target, MapUpdateTestCamera(1));
    MapUpdateExpectSameVec(up, MapUpdateTestCamera(2));
    Vec3 lastEye, lastTarget;
    MapGetLastView(&lastEye, &lastTarget);
    MapUpdateExpectSameVec(eye, lastEye);
    MapUpdateExpectSameVec(target, lastTarget);
    EXPECT_TRUE(MapGetCurrent()->updateFlags & MAP_UPDATE_DONE);
    EXPECT_EQ(MapGetCurrent()->renderModels.Count(), 0u);
}

TEST_F(MapUpdateTest, ASnapshotOfAMapNeverUpdatedKeepsTheSnapshotsDirection) {
    const Vec3 eye = {0, -300, -400}, target = {0, 0, 0};
    MapRenderSnapshot(eye, target, {0, 0, -1});
    // The restoring update had eye = target = 0: it keeps the direction the snapshot looked in.
    Vec3 dir;
    MapUpdate(0.0f, {7, 7, 7}, {7, 7, 7}, {0, 0, -1}, &dir);
    EXPECT_NEAR(dir.x, 0.0f, 1e-6f);
    EXPECT_NEAR(dir.y, 0.6f, 1e-6f);
    EXPECT_NEAR(dir.z, 0.8f, 1e-6f);
    MapUpdateExpectSameVec({7, 7, 7}, MapUpdateTestCamera(0));
}

TEST_F(MapUpdateTest, WithoutWaterInViewTheMainViewAsksForNoClear) {
    Vec3 dir;
    MapUpdate(0.016f, {0, -1000, -500}, {0, 0, 0}, {0, 0, -1}, &dir);
    MapCollectRenderModels(0.016f, 0, nullptr);
    TArray<HGrModel> models;
    bool clear = true;
    uint32_t color = 0x12345678;
    MapRenderView(0.016f, &models, nullptr, &clear, &color);
    EXPECT_FALSE(clear);
    EXPECT_EQ(color, 0x12345678u);
}

TEST_F(MapUpdateTest, TheMainViewCullsWithFivePlanesForEachNearOccluder) {
    const Vec3 near[4] = {{-100, 0, 0}, {100, 0, 0}, {100, 0, -300}, {-100, 0, -300}};
    const Vec3 far[4] = {{-100, 30000, 0}, {100, 30000, 0}, {100, 30000, -300}, {-100, 30000, -300}};
    OccludersAdd(MapGetCurrent()->occluders, near, 4, 1);
    OccludersAdd(MapGetCurrent()->occluders, far, 4, 2);
    Vec3 dir;
    MapUpdate(0.016f, {0, -1000, -500}, {0, 0, 0}, {0, 0, -1}, &dir);
    MapCollectRenderModels(0.016f, 0, nullptr);
    TArray<HGrModel> models;
    MapRenderView(0.016f, &models, nullptr, nullptr, nullptr);
    // The ground comes first, culled with the camera's view; the environment after it with its own.
    ASSERT_GT(models.Count(), 0u);
    EXPECT_EQ(IGrModelGet(models[0])->m_frustum->m_occluders.Count(), GR_OCCLUDER_PLANES);
}
