// A 128 x 128-tile terrain drawn by Wine's Direct3D 9 device over a magenta clear, seen from above
// so that the ground fills the view: with every capability the device path could be given, its
// chunks cover every pixel; the library materials' shaders light the ground with the light
// constants, at their own strength; the program kinds Direct3D 9 refuses fall back to passes and
// layers that draw; the reflection pass adds the cube texture times the shiny strength, plain and
// bumped.
#include "engine/gr/grdx9_test.h"
#include "engine/map/terrain/terrainlighting.h"
#include "engine/map/terrain/terrainmat.h"
#include "engine/map/terrain/terrainupdate.h"

#include "base/rtl/mem.h"
#include "engine/gr/grdevice.h"
#include "engine/gr/grsolid.h"
#include "engine/gr/grtexcube.h"
#include "engine/gr/grtransform.h"
#include "engine/gr/img/imgmem.h"
#include "engine/map/terrain/mapgrid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

const uint32_t RENDER_WIDTH = 96;
const uint32_t RENDER_HEIGHT = 64;
const uint32_t MAGENTA = 0xFFFF00FF;
const uint32_t RENDER_CHUNKS = 4;  // a side of 128 tiles

class TerrainRenderTest : public ::testing::Test {
protected:
    void SetUp() override {
        GrTransformPush(GR_TRANSFORM_PROJECTION);
        GrTransformPush(GR_TRANSFORM_VIEW);
        m_device = GrTestWindowedDevice(RENDER_WIDTH, RENDER_HEIGHT);
        ASSERT_NE(m_device, nullptr);
        // The chunk materials ask the default device; a device another test left open may be it.
        GrDeviceSetDefault(m_device);
        m_caps = GrDeviceGetMetric(m_device, GR_METRIC_CAPS);
    }
    void TearDown() override {
        if (m_terrain)
            TerrainDestroy(m_terrain);
        TerrainSetPref(TERRAIN_PREF_TEX_QUALITY, 2);
        if (m_device)
            HandleClose(m_device);
        GrTransformPop(GR_TRANSFORM_VIEW, 1);
        GrTransformPop(GR_TRANSFORM_PROJECTION, 1);
    }

    // Rolling ground, every chunk built and textured for a camera above its middle.
    void MakeTerrain(uint32_t quality) {
        TerrainSetDetail(1);
        TerrainSetLodScale(nullptr, 1.0f);
        TerrainSetPref(TERRAIN_PREF_TEX_QUALITY, quality);
        const float side = 3072.0f * RENDER_CHUNKS;
        m_terrain = TerrainNew({0, -side, side, 0}, 0);
        MapGrid* heights = &m_terrain->mapMgr.heights;
        for (uint32_t y = 0; y <= heights->dims[1]; ++y) {
            for (uint32_t x = 0; x <= heights->dims[0]; ++x) {
                const float h = -300.0f * std::sin(float(x) * 0.09f) * std::cos(float(y) * 0.07f);
                std::memcpy(MapGridElement(heights, x, y), &h, sizeof(h));
            }
        }
        HeightGridComputeAllBounds(&m_terrain->mapMgr);
        TerrainSetBudget(m_terrain, 2);
        for (int frame = 0; frame < 50; ++frame)
            TerrainUpdate(m_terrain, Eye(), Target(), true);
        EXPECT_EQ(0u, m_terrain->tasks.total);
    }
    static Vec3 Eye() { return {6144.0f, -6144.0f, -6000.0f}; }
    static Vec3 Target() { return {6144.0f, -6144.0f, 0}; }

    // The frame's pixels: the terrain's chunk models over a magenta clear.
    std::vector<uint32_t> Draw() {
        TArray<HGrModel> models;
        for (uint32_t i = 0; i < m_terrain->chunkStore.grid.Count(); ++i) {
            const TerrainChunk* chunk = m_terrain->chunkStore.grid[i];
            if (chunk && chunk->model)
                models.Add(chunk->model);
        }
        EXPECT_EQ(RENDER_CHUNKS * RENDER_CHUNKS, models.Count());
        return DrawModels(models);
    }
    std::vector<uint32_t> DrawModels(const TArray<HGrModel>& models) {
        const Vec3 up = {0, 1, 0};
        GrTransformIdentity(GR_TRANSFORM_PROJECTION);
        GrTransformPerspective(GR_TRANSFORM_PROJECTION, 1.0f, 40000.0f, float(RENDER_WIDTH) / float(RENDER_HEIGHT),
                               GR_PERSPECTIVE_VERTICAL);
        GrTransformIdentity(GR_TRANSFORM_VIEW);
        GrTransformLookAt(GR_TRANSFORM_VIEW, Eye(), Target(), up);
        GrModelsSetFrustum(models.Count(), models.Ptr());
        GrDeviceClear(m_device, GR_CLEAR_COLOR | GR_CLEAR_DEPTH, &MAGENTA);
        GrDeviceDraw(m_device, models.Count(), models.Ptr(), 0);
        std::vector<uint32_t> pixels(RENDER_WIDTH * RENDER_HEIGHT);
        const GrPoint2u dims = {RENDER_WIDTH, RENDER_HEIGHT};
        EXPECT_TRUE(GrDeviceReadBackBuffer(m_device, GR_FORMAT_ARGB8888, &dims, pixels.data()));
        GrDeviceEndFrame(m_device);
        return pixels;
    }

    uint32_t HighDetailChunks() const {
        uint32_t n = 0;
        for (uint32_t i = 0; i < m_terrain->chunkStore.grid.Count(); ++i) {
            const TerrainChunk* chunk = m_terrain->chunkStore.grid[i];
            n += chunk && chunk->FlagTest(CHUNK_FLAG_HI_DETAIL);
        }
        return n;
    }

    static uint32_t Count(const std::vector<uint32_t>& pixels, uint32_t rgb) {
        uint32_t n = 0;
        for (uint32_t pixel : pixels)
            n += (pixel & 0xFFFFFF) == rgb;
        return n;
    }

    HGrDevice m_device = nullptr;
    uint32_t m_caps = 0;
    Terrain* m_terrain = nullptr;
};

}  // namespace

TEST_F(TerrainRenderTest, EveryForcedPathCoversTheView) {
    ASSERT_TRUE(m_caps & TERRAIN_CAPS_PIXEL_SHADERS) << std::hex << m_caps;
    const struct {
        const char* path;
        uint32_t caps;
        int32_t states[3];  // after the run
    } cases[] = {
        {"library", m_caps & ~TERRAIN_CAPS_PROGRAMS, {1, 1, 1}},
        {"programs refused", m_caps | TERRAIN_CAPS_PROGRAMS | TERRAIN_CAPS_VERTEX_CONSTANTS, {0, 2, 0}},
        {"passes and layers", TERRAIN_CAPS_PROGRAMS, {1, 2, 1}},
    };
    for (uint32_t quality : {1u, 3u}) {
        for (const auto& c : cases) {
            GrDeviceSetModeMetric(m_device, GR_MODE_WINDOWED, GR_METRIC_CAPS, c.caps);
            ASSERT_EQ(c.caps, GrDeviceGetMetric(m_device, GR_METRIC_CAPS));
            MakeTerrain(quality);
            const std::vector<uint32_t> pixels = Draw();
            EXPECT_EQ(0u, Count(pixels, MAGENTA & 0xFFFFFF)) << c.path << " at quality " << quality;
            const int32_t* states = m_terrain->textures.programOk;
            // From quality 2 on every chunk is near enough for high detail: atlas chunks only; below
            // it blended chunks only. Each kind asks its own program kinds.
            const bool atlas = quality >= 2;
            EXPECT_EQ(atlas ? RENDER_CHUNKS * RENDER_CHUNKS : 0u, HighDetailChunks()) << quality;
            const int32_t expected[3] = {atlas ? c.states[0] : 1, atlas ? c.states[1] : 1, atlas ? 1 : c.states[2]};
            for (uint32_t kind = 0; kind < 3; ++kind)
                EXPECT_EQ(expected[kind], states[kind]) << c.path << " at quality " << quality << ", kind " << kind;
            TerrainDestroy(m_terrain);
            m_terrain = nullptr;
        }
    }
}

TEST_F(TerrainRenderTest, TheLibraryShadersLightTheGroundWithTheLightConstants) {
    // Blended chunks, then atlas chunks. A red ambient light and no diffuse light: every pixel is
    // red, whatever the shadows; only the filtered tile colours dim it a little. Drawn unlit, the
    // white ground would show.
    for (uint32_t quality : {1u, 3u}) {
        MakeTerrain(quality);
        TerrainSetLighting(m_terrain, 0xFF000000, 0, 0xFFFF0000, 1.0f, {0, 0, 1});
        const std::vector<uint32_t> pixels = Draw();
        uint32_t red = 0;
        for (uint32_t pixel : pixels)
            red += (pixel & 0xFFFF) == 0 && (pixel >> 16 & 0xFF) >= 0xE0;
        EXPECT_EQ(RENDER_WIDTH * RENDER_HEIGHT, red) << quality;
        TerrainDestroy(m_terrain);
        m_terrain = nullptr;
    }
}

TEST_F(TerrainRenderTest, AHalfLightShowsTheGroundAtHalfItsColour) {
    // White ground under a grey ambient light of half strength and no diffuse light: the library
    // materials show it mid-grey, neither darker nor doubled to white, with pixel shaders and on
    // the stages that stand in for them.
    const uint32_t grey = 0x80;
    const uint32_t library = m_caps & ~TERRAIN_CAPS_PROGRAMS;
    for (uint32_t caps : {library, library & ~TERRAIN_CAPS_PIXEL_SHADERS}) {
        GrDeviceSetModeMetric(m_device, GR_MODE_WINDOWED, GR_METRIC_CAPS, caps);
        for (uint32_t quality : {1u, 3u}) {
            MakeTerrain(quality);
            TerrainSetLighting(m_terrain, 0xFF000000, 0, 0xFF808080, 1.0f, {0, 0, 1});
            const std::vector<uint32_t> pixels = Draw();
            uint32_t half = 0;
            for (uint32_t pixel : pixels) {
                bool near = true;
                for (uint32_t shift : {0u, 8u, 16u})
                    near = near && std::abs(int((pixel >> shift) & 0xFF) - int(grey)) <= 0x10;
                half += near;
            }
            EXPECT_EQ(RENDER_WIDTH * RENDER_HEIGHT, half)
                << std::hex << "caps " << caps << ", quality " << quality << ", first pixel " << pixels[0];
            TerrainDestroy(m_terrain);
            m_terrain = nullptr;
        }
    }
}

TEST_F(TerrainRenderTest, TheReflectionAddsTheCubeTextureTimesTheStrength) {
    ImgLevels* faces = ImgAllocCube(GR_FORMAT_ARGB8888, Coord2u(8, 8), 1);
    for (uint32_t f = 0; f < 6; ++f) {
        for (uint32_t i = 0; i < 64; ++i)
            reinterpret_cast<uint32_t*>(faces[f][0])[i] = 0xFFFFFFFF;
    }
    HGrTextureCube cube = GrTextureCubeCreate(faces, GR_FORMAT_ARGB8888, Coord2u(8, 8), 1, 0);
    MemFree(faces);
    HGrTexture white = GrTextureCreateSolid(0xFFFFFFFF);
    // Plain reflections on blended chunks, bumped ones on atlas chunks; the ground lies far below
    // the height where the reflection fades, and no light reaches it: only the reflection shows.
    for (uint32_t quality : {1u, 3u}) {
        for (float strength : {1.0f, 0.5f}) {
            MakeTerrain(quality);
            TerrainTexContext* textures = &m_terrain->textures;
            TerrainSetLighting(m_terrain, 0xFF000000, 0, 0xFF000000, 0, {0, 0, 1});
            TerrainTexSetShiny(textures, nullptr, strength, 1000.0f, 1.0f, 10000.0f);
            for (uint32_t i = 0; i < m_terrain->chunkStore.grid.Count(); ++i) {
                TerrainChunk* chunk = m_terrain->chunkStore.grid[i];
                HGrMaterial material = chunk->FlagTest(CHUNK_FLAG_HI_DETAIL)
                                           ? TerrainMatAtlasShiny(textures, chunk->texture, cube)
                                           : TerrainMatBlendedShiny(textures, white, chunk->texture, cube);
                GrModelSetMaterial(chunk->model, 0, material);
                HandleClose(material);
            }
            EXPECT_EQ(quality >= 3, textures->shinyTexture != nullptr) << quality;
            const std::vector<uint32_t> pixels = Draw();
            const uint32_t expected = uint32_t(255 * strength);
            uint32_t reflected = 0;
            for (uint32_t pixel : pixels) {
                bool grey = true;
                for (uint32_t shift : {0u, 8u, 16u})
                    grey = grey && uint32_t(std::abs(int32_t(pixel >> shift & 0xFF) - int32_t(expected))) <= 8;
                reflected += grey;
            }
            EXPECT_EQ(RENDER_WIDTH * RENDER_HEIGHT, reflected) << quality << " " << strength;
            TerrainDestroy(m_terrain);
            m_terrain = nullptr;
        }
    }
    HandleClose(white);
    HandleClose(cube);
}
