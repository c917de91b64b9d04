// The interface picture of a model: chunk 4003 of a model file on disk decoded from an image
// ImageMagick wrote, its header rules, the containers that carry none, and an archive model's
// two streams, unpacked from the downloaded file when they are missing.
#include "engine/model/mdluitex.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>

#include "base/rtl/handle.h"
#include "base/rtl/math.h"
#include "base/rtl/riff.h"
#include "engine/gr/grtextureint.h"
#include "engine/model/mdldecomp.h"
#include "engine/model/mdltest_test.h"
#include "testkit/child.h"
#include "testkit/linux.h"

namespace {

const uint32_t UI_CHUNK = 4003;
const uint32_t UI_MASK_CHUNK = 4010;

// A picture of `size` as ImageMagick writes a BMP.
std::string UiPicture(const char* size = "16x8") {
    LinuxResult made = LinuxRun({"imagemagick"}, std::string("convert -size ") + size + " xc:red bmp:-");
    EXPECT_EQ(made.exitCode, 0) << made.err;
    return made.out;
}

// Puts into chunk `chunkId` of `riff` the header {first, 0, 1, header size} and then `picture`
// after a header of `headerBytes`.
void UiChunk(HRiff riff, uint32_t chunkId, uint32_t first, uint32_t headerBytes, const std::string& picture) {
    TArray<uint8_t>* chunk = RiffChunkWriteLock(riff, chunkId);
    const uint32_t header[4] = {first, 0, 1, headerBytes};
    chunk->Set(reinterpret_cast<const uint8_t*>(header), sizeof(header));
    for (uint32_t i = sizeof(header); i < headerBytes && i < 64; ++i)
        chunk->Add(0);
    for (char c : picture)
        chunk->Add(uint8_t(c));
    RiffChunkWriteUnlock(riff, chunkId);
}

// A container of `type` whose chunk 4003 holds `picture` after a header of `headerBytes`, and
// chunk 4010 `mask` when there is one.
std::string UiContainer(uint32_t type, uint32_t first, uint32_t headerBytes, const std::string& picture,
                        const std::string& mask = std::string()) {
    HRiff riff = RiffCreate(type);
    UiChunk(riff, UI_CHUNK, first, headerBytes, picture);
    if (!mask.empty())
        UiChunk(riff, UI_MASK_CHUNK, 1, 16, mask);
    TArray<uint8_t> saved;
    RiffSave(riff, &saved);
    HandleClose(riff);
    return std::string(reinterpret_cast<const char*>(saved.Ptr()), saved.Count());
}

Coord2u DimsOf(HGrTexture texture, uint32_t* flags) {
    Coord2u dims = {};
    uint32_t levels = 0;
    IGrTextureGet(texture)->m_data->GetInfo(&dims, &levels, flags);
    return dims;
}

class MdlUiTextureTest : public MdlTestWorld {};

}  // namespace

TEST_F(MdlUiTextureTest, AModelFilesChunkGivesItsPictureWhenItsHeaderPasses) {
    const std::string picture = UiPicture();
    struct {
        const char* what;
        uint32_t type;
        uint32_t first;
        uint32_t headerBytes;
        std::string picture;
        bool texture;
        bool placeholder;
    } const cases[] = {
        {"model container", 2, 1, 16, picture, true, false},
        {"other model container", 5, 1, 24, picture, true, false},
        {"first word 2", 2, 2, 16, picture, false, false},
        {"header of 15 bytes", 2, 1, 15, picture, false, false},
        {"header past the chunk", 2, 1, 4000, picture, false, false},
        {"map container", 1, 1, 16, picture, false, false},
        {"no picture", 2, 1, 16, "not an image", true, true},
        {"a picture no texture holds", 2, 1, 16, UiPicture("12x8"), true, true},
    };
    for (const auto& c : cases) {
        const std::wstring path = TestScratchFile(L"uitex.mdl");
        ASSERT_TRUE(TestWriteFile(path, UiContainer(c.type, c.first, c.headerBytes, c.picture)));
        HGrTexture texture = reinterpret_cast<HGrTexture>(1);
        HGrTexture mask = reinterpret_cast<HGrTexture>(1);
        ModelUiTextureLoad(path.c_str(), &texture, 0x40, &mask, 0);
        EXPECT_EQ(mask, nullptr) << c.what;  // a file on disk has no mask
        ASSERT_EQ(texture != nullptr, c.texture) << c.what;
        if (!texture)
            continue;
        uint32_t flags = 0;
        Coord2u dims = DimsOf(texture, &flags);
        EXPECT_EQ(dims.x, c.placeholder ? 4u : 16u) << c.what;
        EXPECT_EQ(dims.y, c.placeholder ? 4u : 8u) << c.what;
        EXPECT_EQ(flags & 0x40, 0x40u) << c.what;
        HandleClose(texture);
    }
    HGrTexture texture = nullptr;
    ModelUiTextureLoad(TestScratchFile(L"missing.mdl").c_str(), &texture, 0, nullptr, 0);
    EXPECT_EQ(texture, nullptr);
}

TEST_F(MdlUiTextureTest, AnArchiveModelGivesItsTwoStreamsUnpackingThemOnlyWhenMissing) {
    const uint32_t model = 0x20123;
    const std::string picture = UiPicture();
    Put(model, MDL_STREAM_DOWNLOADED, UiContainer(2, 1, 16, picture));
    EXPECT_EQ(Get(model, MDL_STREAM_UI_IMAGE), "");
    HGrTexture texture = nullptr;
    HGrTexture mask = nullptr;
    ModelUiTextureLoad(IdName(model).c_str(), &texture, 0, &mask, 0);
    EXPECT_NE(texture, nullptr);
    EXPECT_NE(Get(model, MDL_STREAM_UI_IMAGE), "");  // unpacked from the downloaded file
    if (texture)
        HandleClose(texture);
    if (mask)
        HandleClose(mask);

    // Streams already there are taken as they are: the downloaded file is not read again.
    const uint32_t unpacked = 0x20124;
    Put(unpacked, MDL_STREAM_UI_IMAGE, picture);
    Put(unpacked, MDL_STREAM_UI_IMAGE2, picture);
    ModelUiTextureLoad(IdName(unpacked).c_str(), &texture, 0, &mask, 0);
    EXPECT_NE(texture, nullptr);
    EXPECT_NE(mask, nullptr);
    HandleClose(texture);
    HandleClose(mask);

    // Neither the streams nor a downloaded file: nothing.
    ModelUiTextureLoad(IdName(0x20125).c_str(), &texture, 0, &mask, 0);
    EXPECT_EQ(texture, nullptr);
    EXPECT_EQ(mask, nullptr);
}

// A downloaded model's pictures, unpacked into their streams, show as drawn: the chunks' header
// stays behind, and a picture whose header fails is no picture.
TEST_F(MdlUiTextureTest, AnArchiveModelsUnpackedPicturesAreThePicturesDrawn) {
    GrTextureTestSetFileArrival(GR_TEXTURE_TEST_ARRIVAL_ALWAYS);
    const struct {
        const char* what;
        uint32_t model;
        uint32_t headerBytes;
        Coord2u texture;  // 0 x 0: none
        Coord2u mask;
    } cases[] = {
        {"header of 16 bytes", 0x20130, 16, {16, 8}, {32, 4}},
        {"header of 24 bytes", 0x20131, 24, {16, 8}, {32, 4}},
        {"header past the chunk", 0x20132, 4000, {0, 0}, {0, 0}},
    };
    for (const auto& c : cases) {
        Put(c.model, MDL_STREAM_DOWNLOADED, UiContainer(5, 1, c.headerBytes, UiPicture("16x8"), UiPicture("32x4")));
        HGrTexture texture = nullptr;
        HGrTexture mask = nullptr;
        ModelUiTextureLoad(IdName(c.model).c_str(), &texture, 0, &mask, 0);
        uint32_t flags = 0;
        const Coord2u none = {0, 0};
        const Coord2u textureDims = texture ? DimsOf(texture, &flags) : none;
        const Coord2u maskDims = mask ? DimsOf(mask, &flags) : none;
        EXPECT_EQ(textureDims.x, c.texture.x) << c.what;
        EXPECT_EQ(textureDims.y, c.texture.y) << c.what;
        EXPECT_EQ(maskDims.x, c.mask.x) << c.what;
        EXPECT_EQ(maskDims.y, c.mask.y) << c.what;
        HandleCloseSafe(texture);
        HandleCloseSafe(mask);
    }
    GrTextureTestSetFileArrival(GR_TEXTURE_TEST_ARRIVAL_REAL);
}

// Seeded damage to the chunk's header and picture: every answer is no texture or a texture whose
// sides a texture may have.
TEST_F(MdlUiTextureTest, DamagedChunksGiveNoTextureOrAWholeOne) {
    const std::string good = UiContainer(2, 1, 16, UiPicture());
    std::mt19937 random(4003);
    const std::wstring path = TestScratchFile(L"uitexfuzz.mdl");
    for (uint32_t round = 0; round < 300; ++round) {
        std::string damaged = good;
        uint32_t changes = 1 + random() % 4;
        for (uint32_t i = 0; i < changes; ++i) {
            // Mostly the chunk's header and the picture's, past the container's own.
            size_t at = RIFF_HEADER_BYTES + random() % std::min<size_t>(damaged.size() - RIFF_HEADER_BYTES, 80);
            damaged[at] = char(random());
        }
        if (random() % 4 == 0)
            damaged.resize(RIFF_HEADER_BYTES + random() % (damaged.size() - RIFF_HEADER_BYTES));
        ASSERT_TRUE(TestWriteFile(path, damaged));
        HGrTexture texture = nullptr;
        ModelUiTextureLoad(path.c_str(), &texture, 0, nullptr, 0);
        if (!texture)
            continue;
        uint32_t flags = 0;
        Coord2u dims = DimsOf(texture, &flags);
        EXPECT_TRUE(dims.x >= 4 && dims.y >= 4 && MathIsPow2(dims.x) && MathIsPow2(dims.y)) << round;
        HandleClose(texture);
    }
}
