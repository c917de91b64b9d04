// Solid colours: the block chosen by the colour's alpha, the textures and materials made of it.
#include "engine/gr/grsolid.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "engine/gr/grtestddi_test.h"
#include "engine/gr/grtextureint.h"
#include "engine/gr/img/imgdxt.h"

TEST(GrSolid, TheAlphaChoosesTheBlock) {
    uint8_t block[16];
    EXPECT_EQ(uint32_t(GR_FORMAT_DXT1), GrSolidBlockEncode(0x00336699, block));
    // Equal end points of 0xFFFF put a DXT1 block in its three-colour mode, where index 3 in each
    // texel reads as transparent black, so eight 0xFF bytes make the block for alpha 0.
    EXPECT_EQ(std::string(8, '\xFF'), std::string(reinterpret_cast<char*>(block), 8));
    uint32_t pixels[16];
    ImgDxtDecodeBlock(pixels, block, DXT_ALPHA_1BIT, DXT_COLOR_PLAIN);
    EXPECT_EQ(0u, pixels[5] >> 24);

    EXPECT_EQ(uint32_t(GR_FORMAT_DXT1), GrSolidBlockEncode(0xFF336699, block));
    ImgDxtDecodeBlock(pixels, block, DXT_ALPHA_1BIT, DXT_COLOR_PLAIN);
    // The nearest colour a block of one end point pair can show.
    for (uint32_t i : {0u, 15u})
        for (uint32_t shift : {0u, 8u, 16u, 24u})
            EXPECT_LE(std::abs(int((pixels[i] >> shift) & 0xFF) - int((0xFF336699u >> shift) & 0xFF)), 2) << i;

    // Alpha 0x80 is neither 0 nor 255, so the single transparent state of DXT1 cannot show it and
    // the block takes all 16 bytes, with interpolated alpha.
    EXPECT_EQ(uint32_t(GR_FORMAT_DXT5), GrSolidBlockEncode(0x80336699, block));
    ImgDxtDecodeBlock(pixels, block, DXT_ALPHA_INTERP, DXT_COLOR_PLAIN);
    // End points are stored as 5:6:5 colour, so a decoded channel can miss the input by a small
    // step; each of the four channels may be off by 2.
    for (uint32_t shift : {0u, 8u, 16u, 24u})
        EXPECT_LE(std::abs(int((pixels[7] >> shift) & 0xFF) - int((0x80336699u >> shift) & 0xFF)), 2);
}

TEST(GrSolid, TexturesAndMaterialsOfOneBlock) {
    CGrTestDdi ddi;
    HGrDevice device = ddi.CreateDevice();
    // One colour for each way the alpha picks a format: 0, partly transparent and 255.
    const struct {
        uint32_t color;
        uint32_t format;
    } cases[] = {{0x00FFFFFF, GR_FORMAT_DXT1}, {0x80FF0000, GR_FORMAT_DXT5}, {0xFFFF0000, GR_FORMAT_DXT1}};
    for (const auto& c : cases) {
        HGrTexture texture = GrTextureCreateSolid(c.color);
        CIGrTexture2dData* data = IGrTexture2dOf(IGrTextureGet(texture));
        EXPECT_EQ(c.format, data->m_format);
        EXPECT_EQ(Coord2u(4, 4), data->m_dims);
        // The levels are 4 x 4, 2 x 2 and 1 x 1 texels, and each still takes one whole block.
        EXPECT_EQ(3u, data->m_levels);
        HandleClose(texture);

        HGrTextureCube cube = GrTextureCubeCreateSolid(c.color, 0);
        CIGrTextureData* cubeData = static_cast<CIGrTexture*>(HandleGet(cube, GR_TEXTURE_KEY))->m_data;
        EXPECT_EQ(c.format, cubeData->GetFormat());
        HandleClose(cube);

        HGrMaterial material = GrMaterialCreateSolidDefault(c.color);
        EXPECT_NE(nullptr, material);
        HandleClose(material);
    }
    HandleClose(device);
}
