// The lighting entries: the shader constants of a frame's light, and the setters that requeue
// the live chunks' light and texture work.
#include "engine/map/terrain/terrainlighting.h"

#include "engine/gr/grdeviceint.h"
#include "engine/gr/grmatconst.h"
#include "engine/gr/grtestddi_test.h"
#include "engine/map/terrain/terrainupdate.h"

namespace {

// The tests call the lighting, shiny and colour setters and check what they leave behind: shader
// constants on a test device, counts of queued tasks, and the packed terrain colour. ConstantOf
// resolves a device from a null handle, so the tests that read constants create one through
// CGrTestDdi before calling a setter, and close it last. Constants are stored as four floats for
// each index. The queue test first drains all work, so that the counts it reads come from the
// setters alone.
float ConstantOf(const char* name, uint32_t channel) {
    const CIGrDevice* device = IGrDeviceResolve(nullptr);
    return device->m_constants[GrMaterialConstGet(name) * 4 + channel];
}

uint32_t QueuedOf(const Terrain* terrain, uint32_t type) {
    return terrain->tasks.queue[type].count;
}

}  // namespace

TEST(TerrainLighting, ConstantsAreTheAmbientAndTheLitColours) {
    CGrTestDdi ddi;
    HGrDevice device = ddi.CreateDevice();
    Terrain* terrain = TerrainNew({0, -3072.0f, 3072.0f, 0}, 0);
    // Ambient red 255 at 0.4; diffuse green 255 at 1.0 with the sun at z = 0.5.
    TerrainSetLighting(terrain, 0xFF00FF00, 1.0f, 0xFFFF0000, 0.4f, {0, 0, 0.5f});
    // The ambient red channel 255 counts as 1.0, so 1.0 * 0.4 gives 0.4, and its green is 0.
    EXPECT_FLOAT_EQ(0.4f, ConstantOf("lightAmbient", 0));
    EXPECT_FLOAT_EQ(0.0f, ConstantOf("lightAmbient", 1));
    EXPECT_FLOAT_EQ(1.0f, ConstantOf("lightAmbient", 3));
    // Red has no diffuse part and stays at 0.4; green is 1.0 * 1.0 * 0.5 from the diffuse light,
    // with no ambient part.
    EXPECT_FLOAT_EQ(0.4f, ConstantOf("lightDiffusePlusAmbient", 0));
    EXPECT_FLOAT_EQ(0.5f, ConstantOf("lightDiffusePlusAmbient", 1));
    TerrainSetLighting(terrain, 0xFFFFFFFF, 4.0f, 0xFFFFFFFF, 1.0f, {0, 0, 1});
    // White at 4.0 plus ambient 1.0 would sum to 5, so reading 1 shows that the sum is capped.
    EXPECT_FLOAT_EQ(1.0f, ConstantOf("lightDiffusePlusAmbient", 2));
    TerrainDestroy(terrain);
    HandleClose(device);
}

TEST(TerrainLighting, LightingSettersRequeueLightAndTextureWork) {
    // Two chunks of 3072 a side, so four chunks in all.
    Terrain* terrain = TerrainNew({0, -3072.0f * 2, 3072.0f * 2, 0}, 0);
    TerrainUpdate(terrain, {3072.0f, -3072.0f, -1000.0f}, {0, 0, 0}, false);
    // The guard ends the loop if a task never finishes; the assertion below then fails instead of
    // the test hanging.
    for (int guard = 0; terrain->tasks.total && guard < 10000; ++guard)
        TerrainRunTasks(&terrain->update, terrain, 5000);
    ASSERT_EQ(0u, terrain->tasks.total);
    TerrainTexSetAmbient(&terrain->textures, terrain, 0.3f);
    EXPECT_EQ(4u, QueuedOf(terrain, TASK_LIGHT));
    EXPECT_EQ(4u, QueuedOf(terrain, TASK_TEXTURE));
    // A second change queues light again but not texture work already queued.
    TerrainTexSetDiffuse(&terrain->textures, terrain, 0.6f);
    EXPECT_EQ(8u, QueuedOf(terrain, TASK_LIGHT));
    EXPECT_EQ(4u, QueuedOf(terrain, TASK_TEXTURE));
    for (int guard = 0; terrain->tasks.total && guard < 10000; ++guard)
        TerrainRunTasks(&terrain->update, terrain, 5000);
    // The same display mode neither flushes nor requeues.
    TerrainSetDisplayMode(terrain, TERRAIN_DISPLAY_NORMAL);
    EXPECT_EQ(0u, terrain->tasks.total);
    // Starting from 9 proves that the call itself writes the zero.
    uint32_t count = 9;
    TerrainGetColorTable(terrain, &count);
    EXPECT_EQ(0u, count);
    TerrainDestroy(terrain);
}

TEST(TerrainLighting, ShinyParametersBecomeConstantsAndOnlyPermittedNamesOpen) {
    CGrTestDdi ddi;
    HGrDevice device = ddi.CreateDevice();
    TerrainTexContext textures;
    TerrainTexInit(&textures);
    TerrainTexSetShiny(&textures, L"C:\\shiny.dds", 0.5f, 4.0f, 2.0f, 100.0f);
    // The absolute path opens no texture, yet the constants below are still set from the same
    // call.
    EXPECT_EQ(nullptr, textures.shinyTexture);
    // 0.25 is 1 / 4.0, and the height of -0.005 further down is -0.5 / 100.
    EXPECT_FLOAT_EQ(0.25f, ConstantOf("trnShinyScale", 3));
    EXPECT_FLOAT_EQ(0.5f, ConstantOf("trnShinyStrength", 0));
    EXPECT_FLOAT_EQ(-0.005f, ConstantOf("trnShinyHeight", 0));
    EXPECT_FLOAT_EQ(2.0f, ConstantOf("trnNScale", 0));
    EXPECT_FLOAT_EQ(17.857141f, ConstantOf("trnShinyStep", 1));
    TerrainTexSetShiny(&textures, L"shiny.dds", 0.5f, 0.0f, 1.0f, 0.0f);
    EXPECT_NE(nullptr, textures.shinyTexture);
    // A scale or height of zero gives 0, not the infinity of a plain division.
    EXPECT_FLOAT_EQ(0.0f, ConstantOf("trnShinyScale", 0));
    EXPECT_FLOAT_EQ(0.0f, ConstantOf("trnShinyHeight", 0));
    TerrainTexFree(&textures);
    HandleClose(device);
}

TEST(TerrainLighting, TheTerrainColourIsDimmedToATintAndPackedInBothHalves) {
    Terrain* terrain = TerrainNew({0, -3072.0f * 2, 3072.0f * 2, 0}, 0);
    // Channels are rounded to 5 or 6 bits: 38 * 31 / 255 is 4.6 and becomes 5, where a shift by 3
    // would give 4; in green 38 * 63 / 255 is 9.4 and becomes 9.
    const struct {
        uint8_t bgr[3];
        uint32_t color;
    } cases[] = {
        {{0, 0, 255}, 5u << 11},                    // red 38 once dimmed
        {{255, 255, 255}, 5u << 11 | 9u << 5 | 5},  // each channel 38
        {{10, 30, 20}, 2u << 11 | 7u << 5 | 1},     // below the tint's brightness: kept
        {{0, 0, 0}, 0},
    };
    for (const auto& c : cases) {
        TerrainTexSetColor(&terrain->textures, terrain, c.bgr);
        EXPECT_EQ(c.color | c.color << 16, terrain->textures.color) << int(c.bgr[2]);
    }
    // A colour already in 565 form is only doubled into both halves, without dimming.
    TerrainTexSetColor565(&terrain->textures, terrain, 0x1234);
    EXPECT_EQ(0x12341234u, terrain->textures.color);
    TerrainDestroy(terrain);
}
