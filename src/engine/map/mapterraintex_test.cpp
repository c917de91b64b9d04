// Terrain texture files from downloaded images: the texture, the container and the trailer of a
// 256 x 256 DXT3 image, and the images refused.
#include "engine/map/mapterraintex.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "base/rtl/riff.h"
#include "engine/gr/grimage.h"

namespace {

// A DDS file of a `side` x `side` image of `format` (one level), its blocks numbered; each colour
// block in four-colour order (first end point above the second).
std::string TerrainTexTestDds(uint32_t format, uint32_t side) {
    const Coord2u dims(side, side);
    ImgLevels bits = GrImageAlloc(format, dims, 1, nullptr);
    const uint32_t blockBytes = format == GR_FORMAT_DXT1 ? 8 : 16;
    const uint32_t blocks = (side / 4) * (side / 4);
    for (uint32_t b = 0; b < blocks; ++b) {
        uint8_t* block = bits[0] + size_t(b) * blockBytes;
        for (uint32_t i = 0; i < blockBytes; ++i)
            block[i] = uint8_t(i * 7 + b);
        uint8_t* colour = block + blockBytes - 8;
        const uint16_t ends[2] = {uint16_t(0x8000 | (b * 37 & 0x7FFF)), uint16_t(b * 11 & 0x7FFF)};
        std::memcpy(colour, ends, 4);
    }
    TArray<uint8_t> file;
    EXPECT_TRUE(GrImageSave(&file, L"dds", bits, nullptr, format, dims, 1));
    GrImageFree(bits);
    return std::string(reinterpret_cast<const char*>(file.Ptr()), file.Count());
}

uint32_t TerrainTexTestLe32(const TArray<uint8_t>& data, uint32_t at) {
    uint32_t value;
    std::memcpy(&value, data.Ptr() + at, 4);
    return value;
}

}  // namespace

TEST(MapTerrainTexture, A256DXT3ImageBecomesTextureContainerAndTrailer) {
    const std::string dds = TerrainTexTestDds(GR_FORMAT_DXT3, 256);
    TArray<uint8_t> out;
    ASSERT_TRUE(MapMakeTerrainTexture(uint32_t(dds.size()), dds.data(), &out));
    ASSERT_GT(out.Count(), 12u);
    const uint32_t end = out.Count() - 12;
    const uint32_t textureBytes = TerrainTexTestLe32(out, end);
    EXPECT_EQ(TerrainTexTestLe32(out, end + 4), 0u);
    EXPECT_EQ(std::memcmp(out.Ptr() + end + 8, "XTTA", 4), 0);
    ASSERT_LT(textureBytes, end);

    ImgLevels bits = nullptr;
    uint32_t format = 0, levels = 0;
    Coord2u dims;
    ASSERT_TRUE(GrImageLoad(textureBytes, out.Ptr(), &bits, nullptr, &format, &dims, &levels));
    EXPECT_EQ(format, uint32_t(GR_FORMAT_DXT3));
    EXPECT_EQ(dims.x, 256u);
    EXPECT_EQ(dims.y, 256u);
    EXPECT_EQ(levels, 9u);  // the missing levels were generated
    ImgLevels source = nullptr;
    uint32_t sourceLevels = 0;
    ASSERT_TRUE(GrImageLoad(uint32_t(dds.size()), dds.data(), &source, nullptr, &format, &dims, &sourceLevels));
    // The texture part is the image's ATTX file with its levels filled.
    GrImageGenerateLevels(source, nullptr, GR_FORMAT_DXT3, dims, sourceLevels, 0, 0.0f);
    TArray<uint8_t> attx;
    ASSERT_TRUE(GrImageSave(&attx, L"attx", source, nullptr, GR_FORMAT_DXT3, dims, 0));
    ASSERT_EQ(attx.Count(), textureBytes);
    EXPECT_EQ(std::memcmp(attx.Ptr(), out.Ptr(), textureBytes), 0);
    GrImageFree(bits);
    GrImageFree(source);
    EXPECT_EQ(RiffGetType(end - textureBytes, out.Ptr() + textureBytes), 7u);
}

TEST(MapTerrainTexture, RefusesOtherSizesFormatsAndData) {
    const std::string refused[] = {TerrainTexTestDds(GR_FORMAT_DXT3, 128), TerrainTexTestDds(GR_FORMAT_DXT1, 256),
                                   TerrainTexTestDds(GR_FORMAT_DXT3, 512), std::string("not an image at all")};
    for (const std::string& data : refused) {
        TArray<uint8_t> out;
        out.Add(1);
        EXPECT_FALSE(MapMakeTerrainTexture(uint32_t(data.size()), data.data(), &out)) << data.size();
        EXPECT_EQ(out.Count(), 0u);
    }
}
