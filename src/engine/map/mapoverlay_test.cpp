// Map overlays on the default map: shapes at creation, when the ground is copied again, what
// hidden and transparent overlays skip, layer validation, the clock, and the texture transforms
// that place, turn, spin, zoom and pulse each layer.
#include "engine/map/mapoverlayint.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/gr/grmodelint.h"
#include "engine/gr/grtestddi_test.h"
#include "engine/gr/grtransform.h"
#include "engine/map/map.h"
#include "engine/map/mapint.h"
#include "engine/map/mapupdate.h"
#include "testkit/death.h"

namespace {

class MapOverlayTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_device = m_ddi.CreateDevice();
        GrDeviceSetMode(m_device, GR_MODE_WINDOWED);
        MapCreate(L"(null)", nullptr, 0);
        m_map = MapGetCurrent();
        const MapRect& r = m_map->params.rect;
        m_centre = {0.5f * (r.x0 + r.x1), 0.5f * (r.y0 + r.y1)};
        m_textures[0] = GrTestSolidTexture(0xFF00FF00);
        m_textures[1] = GrTestSolidTexture(0x80FF0000);
        m_textures[2] = GrTestSolidTexture(0xFF0000FF);
        // The terrain copies its ground only within the live range around the camera.
        Vec3 dir;
        MapUpdate(0.016f, {m_centre.x, m_centre.y - 300, -800}, {m_centre.x, m_centre.y, 0}, {0, 0, -1}, &dir);
        GrTransformIdentity(GR_TRANSFORM_VIEW);
        Draw(0.0f);  // takes the camera's move
    }
    void TearDown() override {
        for (HGrTexture texture : m_textures)
            HandleClose(texture);
        MapDestroy();
        HandleClose(m_device);
    }
    static MapOverlay* Of(HMapOverlay handle) { return static_cast<MapOverlay*>(HandleGet(handle, MAP_OVERLAY_KEY)); }
    uint32_t Draw(float elapsed) {
        TArray<HGrModel> models;
        MapOverlaysUpdate(&m_map->overlays, m_map, elapsed, &models);
        return models.Count();
    }
    // Where layer `layer`'s texture transform takes the world point `p`.
    Vec2 Uv(HMapOverlay handle, uint32_t layer, const Vec2& p) {
        uint32_t count = 0;
        const GrMatrix* matrices = IGrModelGetTexTransforms0(IGrModelGet(Of(handle)->model), &count);
        EXPECT_LT(layer, count);
        GrVec3 uv = GrMatrixTransformPoint(matrices[layer], {p.x, p.y, -100.0f});
        return {uv.x, uv.y};
    }

    CGrTestDdi m_ddi;
    HGrDevice m_device = nullptr;
    Map* m_map = nullptr;
    Vec2 m_centre = {};
    HGrTexture m_textures[3] = {};
};

}  // namespace

TEST_F(MapOverlayTest, SquaresAndRectanglesTakeTheirShape) {
    const struct {
        bool square;
        float half;
        MapRect rect;
        MapRect shape;
        float radius;
        Vec2 texScale;
    } cases[] = {
        {true, 0.5f, {}, {-1, -1, 1, 1}, 1.0f, {0.5f, 0.5f}},
        {true, 40.0f, {}, {-40, -40, 40, 40}, 40.0f, {0.5f / 40, 0.5f / 40}},
        {false, 0, {0, 0, 0.3f, 5}, {-0.35f, 0, 0.65f, 5}, 0.5f * std::sqrt(26.0f), {1.0f, -0.2f}},
        {false, 0, {-30, -10, 30, 70}, {-30, -10, 30, 70}, 50.0f, {1.0f / 60, -1.0f / 80}},
    };
    for (const auto& c : cases) {
        HMapOverlay handle = c.square ? MapOverlayCreate(c.half, 1, m_textures, nullptr)
                                      : MapOverlayCreateRect(c.rect, 1, m_textures, nullptr);
        const MapOverlay* overlay = Of(handle);
        EXPECT_EQ(c.square, (overlay->flags & MAP_OVERLAY_SQUARE) != 0);
        EXPECT_FLOAT_EQ(c.shape.x0, overlay->rect.x0);
        EXPECT_FLOAT_EQ(c.shape.x1, overlay->rect.x1);
        EXPECT_FLOAT_EQ(c.shape.y0, overlay->rect.y0);
        EXPECT_FLOAT_EQ(c.shape.y1, overlay->rect.y1);
        EXPECT_FLOAT_EQ(c.radius, overlay->radius);
        EXPECT_FLOAT_EQ(c.texScale.x, overlay->texScale.x);
        EXPECT_FLOAT_EQ(c.texScale.y, overlay->texScale.y);
        EXPECT_EQ(0xFFFFFFFFu, overlay->color);
        EXPECT_EQ(0.5f, overlay->layers[0].params[MAP_OVERLAY_PULSE_DEPTH]);
        EXPECT_EQ(0.7853982f, overlay->layers[0].params[MAP_OVERLAY_SPIN_SPEED]);
        HandleClose(handle);
    }
    EXPECT_ASSERTION(MapOverlayCreateRect({5, 0, 5, 10}, 1, m_textures, nullptr), "!MathRectIsEmpty(rect)");
}

TEST_F(MapOverlayTest, TheGroundIsCopiedAgainOnlyWhenSomethingMoved) {
    HMapOverlay handle = MapOverlayCreate(60.0f, 1, m_textures, nullptr);
    MapOverlay* overlay = Of(handle);
    EXPECT_EQ(0u, Draw(0.1f));  // not placed yet
    MapOverlayUpdate(handle, {m_centre, 0, 7}, {0.0f, 1.0f});
    EXPECT_EQ(1u, Draw(0.1f));
    HGrModel model = overlay->model;
    ASSERT_TRUE(model);
    // Half a unit above the ground, which grows downward.
    EXPECT_EQ(-0.5f, IGrModelGetWorldMatrix(IGrModelGet(model), 0)->m[2][3]);
    // The same place (even with another word) marks nothing; a camera move copies the ground
    // again, and the same ground keeps its model.
    MapOverlayUpdate(handle, {m_centre, 0, 8}, {0.0f, 1.0f});
    EXPECT_FALSE(overlay->flags & MAP_OVERLAY_DIRTY);
    MapOverlaysInvalidate(&m_map->overlays);
    EXPECT_EQ(1u, Draw(0.1f));
    EXPECT_EQ(model, overlay->model);
    // Moved, it copies other ground.
    MapOverlayUpdate(handle, {{m_centre.x + 500, m_centre.y}, 0, 8}, {0.0f, 1.0f});
    EXPECT_TRUE(overlay->flags & MAP_OVERLAY_DIRTY);
    EXPECT_EQ(1u, Draw(0.1f));
    EXPECT_NE(model, overlay->model);
    HandleClose(handle);
}

TEST_F(MapOverlayTest, HiddenAndTransparentOverlaysAreNeitherCopiedNorDrawn) {
    HMapOverlay handle = MapOverlayCreate(30.0f, 1, m_textures, nullptr);
    MapOverlay* overlay = Of(handle);
    MapOverlaySetAlpha(handle, 0);
    MapOverlayUpdate(handle, {m_centre, 0, 0}, {0.0f, 1.0f});
    EXPECT_EQ(0u, Draw(0.1f));
    EXPECT_FALSE(overlay->model);
    EXPECT_TRUE(overlay->flags & MAP_OVERLAY_DIRTY);
    MapOverlaySetAlpha(handle, 200);
    MapOverlayHide(handle);
    EXPECT_EQ(0u, Draw(0.1f));
    MapOverlayShow(handle);
    EXPECT_EQ(1u, Draw(0.1f));
    EXPECT_EQ(0xC8FFFFFFu, IGrModelGet(overlay->model)->m_submodel[0].color);
    MapOverlaySetColor(handle, 0x40102030);
    EXPECT_EQ(0x40102030u, IGrModelGet(overlay->model)->m_submodel[0].color);
    HandleClose(handle);
}

TEST_F(MapOverlayTest, PulsingLayersMustPulseAlike) {
    const uint32_t flags[2] = {MAP_OVERLAY_LAYER_PULSE_ALPHA, MAP_OVERLAY_LAYER_PULSE_ALPHA | MAP_OVERLAY_LAYER_PULSE_ZOOM};
    HMapOverlay handle = MapOverlayCreate(30.0f, 2, m_textures, flags);
    const MapOverlayParam same[] = {{0, MAP_OVERLAY_PULSE_FREQUENCY, 1.5f}, {1, MAP_OVERLAY_PULSE_FREQUENCY, 1.5f},
                                    {1, MAP_OVERLAY_ZOOM_DEPTH, 1.0f}};
    MapOverlaySetParams(handle, 3, same);
    const MapOverlayParam differ[] = {{1, MAP_OVERLAY_PULSE_FREQUENCY, 2.0f}};
    EXPECT_ASSERTION(MapOverlaySetParams(handle, 1, differ), "validated");
    const MapOverlayParam deep[] = {{1, MAP_OVERLAY_ZOOM_DEPTH, 1.5f}};
    EXPECT_ASSERTION(MapOverlaySetParams(handle, 1, deep), "validated");
    HandleClose(handle);
}

TEST_F(MapOverlayTest, TheClockRestartsWhenTheLastOverlayGoes) {
    HMapOverlay handle = MapOverlayCreate(30.0f, 1, m_textures, nullptr);
    Draw(1.5f);
    Draw(0.25f);
    EXPECT_DOUBLE_EQ(1.75, m_map->overlays.clock);
    HandleClose(handle);
    Draw(0.5f);
    EXPECT_EQ(0.0, m_map->overlays.clock);
    handle = MapOverlayCreate(30.0f, 1, m_textures, nullptr);
    Draw(0.5f);
    EXPECT_DOUBLE_EQ(0.5, m_map->overlays.clock);
    HandleClose(handle);
}

TEST_F(MapOverlayTest, LayersArePlacedTurnedSpunZoomedAndPulsed) {
    // Layer 0 turns with the overlay, layer 1 spins at a quarter turn a second, layer 2 pulses
    // its zoom and the alpha.
    const uint32_t flags[3] = {0, MAP_OVERLAY_LAYER_SPIN | MAP_OVERLAY_LAYER_STAGE_OP,
                               MAP_OVERLAY_LAYER_PULSE_ZOOM | MAP_OVERLAY_LAYER_PULSE_ALPHA};
    HMapOverlay handle = MapOverlayCreate(50.0f, 3, m_textures, flags);
    const MapOverlayParam zoom[] = {{2, MAP_OVERLAY_ZOOM_FREQUENCY, 0.125f}, {2, MAP_OVERLAY_PULSE_FREQUENCY, 0.125f}};
    MapOverlaySetParams(handle, 2, zoom);
    MapOverlaySetColor(handle, 0xC8FFFFFF);
    // Turned a quarter: the overlay's x axis runs along the world's y.
    MapOverlayUpdate(handle, {m_centre, 0, 0}, {1.0f, 0.0f});
    ASSERT_EQ(1u, Draw(1.0f));
    Draw(1.0f);  // the clock stands at 2 s: spun a half turn... of pi / 4 a second: pi / 2
    const Vec2 east = {m_centre.x + 50, m_centre.y}, north = {m_centre.x, m_centre.y + 50};
    const struct {
        uint32_t layer;
        Vec2 point;
        Vec2 uv;
    } cases[] = {
        {0, m_centre, {0.5f, 0.5f}}, {0, east, {0.5f, 1.0f}}, {0, north, {0.0f, 0.5f}},
        {1, m_centre, {0.5f, 0.5f}}, {1, east, {0.5f, 1.0f}}, {1, north, {0.0f, 0.5f}},
        // At 2 s sin(2 pi 0.125 2) = 1: zoomed by 2 / (2 - 2 x 0.1).
        {2, east, {0.5f, 0.5f + 0.5f / 0.9f}},
    };
    for (const auto& c : cases) {
        Vec2 uv = Uv(handle, c.layer, c.point);
        EXPECT_NEAR(c.uv.x, uv.x, 1e-4f) << c.layer << " " << c.point.x - m_centre.x << " " << c.point.y - m_centre.y;
        EXPECT_NEAR(c.uv.y, uv.y, 1e-4f) << c.layer << " " << c.point.x - m_centre.x << " " << c.point.y - m_centre.y;
    }
    // The pulse takes (sin + 1) x depth / 2 of the alpha away: half of 200.
    EXPECT_EQ(0x64FFFFFFu, IGrModelGet(Of(handle)->model)->m_submodel[0].color);
    HandleClose(handle);
}

TEST_F(MapOverlayTest, APathMapOfNoPropCopiesNothing) {
    // An agent's path map comes from the server: one this map lacks leaves the overlay bare.
    ASSERT_TRUE(m_map->path);
    HMapOverlay handle = MapOverlayCreate(30.0f, 1, m_textures, nullptr);
    MapOverlayUpdate(handle, {m_centre, 0x7FFFFFFF, 0}, {0.0f, 1.0f});
    EXPECT_EQ(0u, Draw(0.1f));
    EXPECT_FALSE(Of(handle)->model);
    HandleClose(handle);
}
