// Choosing the expander of downloaded data: the file types, which files wait for the client's
// thread, the stepwise texture expansion, and the data no client can use.
#include "client/download/dnbloat.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/rtl/mem.h"
#include "engine/gr/img/imgatex.h"
#include "engine/gr/img/imgfmt.h"
#include "engine/gr/img/imgmem.h"
#include "testkit/fuzz.h"
#include "testkit/logcapture.h"

namespace {

// The type byte follows the four signature characters at offset 4, and eight zero bytes fill the
// rest, so each container is 13 bytes long and holds no usable content.
std::string Container(uint8_t type) {
    return std::string("ffvt") + char(type) + std::string(8, '\0');
}

// A 16 x 16 DXT1 texture with only its top level, as the server sends it.
std::string TopLevelTexture() {
    Coord2u dims(16, 16);
    ImgLevels image = ImgAlloc(GR_FORMAT_DXT1, dims, 1, nullptr);
    for (uint32_t i = 0; i < 16; ++i) {
        // The low half of the first word is the block's first end colour and the high half its
        // second. The first reaches at most 15 * 0x0841 = 0x7BCF, so it never carries into the
        // high half and stays below 0xF81F, which puts all 16 blocks in DXT1's three-colour mode.
        uint32_t block[2] = {0xF81F0000u + i * 0x0841u, 0x1B1B6C6Cu ^ (i * 0x01010101u)};
        memcpy(image[0] + i * 8, block, 8);
    }
    TArray<uint8_t> out(256);
    EXPECT_TRUE(ImgAtexWrite(image, GR_FORMAT_DXT1, dims, 1, ATEX_FILE_ATEX, &out));
    MemFree(image);
    // The length is passed explicitly because the file holds zero bytes, at which a plain C string
    // would end.
    return std::string(reinterpret_cast<const char*>(out.Ptr()), out.Count());
}

struct FileTypeCase {
    std::string data;
    uint32_t type;
};

TEST(DownloadBloat, FileTypesFollowTheSignature) {
    // NONE stands for data without a known signature, which includes data too short to hold one.
    // INVALID stands for a good signature with a kind that is not downloaded, here 4, 6 and 7.
    const FileTypeCase cases[] = {
        {"ffv", DOWNLOAD_FILE_NONE},
        {"", DOWNLOAD_FILE_NONE},
        {"PK\3\4 some other file", DOWNLOAD_FILE_NONE},
        {Container(1), DOWNLOAD_FILE_SERVER_MAP},
        {Container(2), DOWNLOAD_FILE_MODEL},
        {Container(3), DOWNLOAD_FILE_MAP},
        {Container(4), DOWNLOAD_FILE_INVALID},
        {Container(5), DOWNLOAD_FILE_MODEL_UI},
        {Container(6), DOWNLOAD_FILE_INVALID},
        {Container(7), DOWNLOAD_FILE_INVALID},
        {Container(8), DOWNLOAD_FILE_SOUND_SCRIPT},
        {std::string("ATEX") + std::string(8, '\0'), DOWNLOAD_FILE_TEXTURE},
        {std::string("ATTX") + std::string(8, '\0'), DOWNLOAD_FILE_TERRAIN_TEXTURE},
    };
    for (const FileTypeCase& c : cases) {
        uint32_t bytes = uint32_t(c.data.size());
        EXPECT_EQ(c.type, DownloadGetFileType(bytes, c.data.data())) << c.data;
        // Of these cases only the map, container kind 3, has to wait for the client's thread.
        EXPECT_EQ(c.type == DOWNLOAD_FILE_MAP ? 3u : 0u, DownloadFileNeedsClientThread(bytes, c.data.data()))
            << c.data;
    }
}

TEST(DownloadBloat, ShortAndPlainFilesAreStoredAsTheyCame) {
    for (const std::string& data : {std::string("abc"), Container(8)}) {
        TArray<uint8_t> output;
        // Starting at 7 shows that the call itself writes the 0 expected below.
        uint32_t failed = 7;
        void* state = nullptr;
        DownloadBloatFile(0x2001, uint32_t(data.size()), data.data(), &failed, &output, &state);
        EXPECT_EQ(0u, failed);
        // No failure together with an empty output tells the caller to store the data as it came.
        EXPECT_EQ(0u, output.Count());
        EXPECT_EQ(nullptr, state);
    }
}

// A server map or a container kind that is never downloaded is refused and fetched again instead
// of stopping the program.
TEST(DownloadBloat, FilesNoClientExpandsAreFetchedAgain) {
    for (uint8_t type : {1, 4, 6, 7}) {
        // The capture is made anew for each type, so each refusal has to log something of its own.
        CTestLogCapture log;
        std::string data = Container(type);
        TArray<uint8_t> output;
        uint32_t failed = 0;
        DownloadBloatFile(0x2002, uint32_t(data.size()), data.data(), &failed, &output, nullptr);
        EXPECT_EQ(1u, failed) << int(type);
        EXPECT_FALSE(log.Lines().empty());
    }
}

TEST(DownloadBloat, TextureExpandsInStepsToItsWholeChain) {
    std::string data = TopLevelTexture();
    TArray<uint8_t> output;
    uint32_t failed = 0;
    void* state = nullptr;
    DownloadBloatFile(0x2003, uint32_t(data.size()), data.data(), &failed, &output, &state);
    // A state that is not null means the work is unfinished: the caller must call again with the
    // same data, output and state.
    ASSERT_NE(nullptr, state);
    EXPECT_EQ(0u, output.Count());
    // Counts the call above; the cap of 100 ends the test if the state never becomes null.
    uint32_t steps = 1;
    while (state && steps < 100) {
        DownloadBloatFile(0x2003, uint32_t(data.size()), data.data(), &failed, &output, &state);
        ++steps;
    }
    EXPECT_EQ(nullptr, state);
    EXPECT_GT(steps, 2u);
    EXPECT_EQ(0u, failed);
    uint32_t format = 0, levels = 0;
    Coord2u dims;
    ASSERT_TRUE(ImgAtexRead(output.Ptr(), output.Count(), &format, &dims, &levels));
    EXPECT_EQ(GR_FORMAT_DXT1, format);
    EXPECT_EQ(16u, dims.x);
    // One level went in, so the levels below it were made by the expansion.
    EXPECT_EQ(ImgCalcLevelCount(dims), levels);
}

TEST(DownloadBloat, UnreadableTextureFails) {
    // The signature is enough for the data to be typed as a texture, but only three bytes follow
    // it, too few to describe one.
    std::string data = std::string("ATEX") + std::string(3, '\xFF');
    // Without a state pointer the work is done in a single call; both ways must report the
    // failure, and the stepwise one must leave no state open.
    for (bool stepwise : {false, true}) {
        TArray<uint8_t> output;
        uint32_t failed = 0;
        void* state = nullptr;
        DownloadBloatFile(0x2004, uint32_t(data.size()), data.data(), &failed, &output, stepwise ? &state : nullptr);
        EXPECT_EQ(1u, failed);
        EXPECT_EQ(nullptr, state);
    }
}

// Mutated textures, sound scripts and refused containers go through the typing and the
// expansion the file client would run, step by step, and what was made is read back.
TEST(DownloadBloat, FuzzTypingAndTextureExpansion) {
    const std::vector<std::string> samples = {TopLevelTexture(), Container(8), Container(1), "abcd"};
    TestFuzz(samples, 0x5151, 300, [](const uint8_t* data, size_t bytes) {
        uint32_t size = uint32_t(bytes);
        uint32_t type = DownloadGetFileType(size, data);
        // The result is ignored: the call only has to cope with whatever bytes it is given.
        DownloadFileNeedsClientThread(size, data);
        if (type == DOWNLOAD_FILE_MAP || type == DOWNLOAD_FILE_MODEL || type == DOWNLOAD_FILE_MODEL_UI ||
            type == DOWNLOAD_FILE_TERRAIN_TEXTURE)
            return;
        TArray<uint8_t> output;
        uint32_t failed = 0;
        void* state = nullptr;
        uint32_t steps = 0;
        do
            DownloadBloatFile(0x2005, size, data, &failed, &output, &state);
        while (state && ++steps < 1000);
        // Fails if the expansion still wants more calls after the cap of 1000.
        EXPECT_EQ(nullptr, state);
        uint32_t format = 0, levels = 0;
        Coord2u dims;
        // Plain files leave the output empty, so only a texture is decoded, into an image sized by
        // the format, dimensions and levels its own header gives.
        if (!failed && output.Count() && ImgAtexRead(output.Ptr(), output.Count(), &format, &dims, &levels)) {
            ImgLevels image = ImgAlloc(format, dims, levels, nullptr);
            ImgAtexDecode(output.Ptr(), output.Count(), format, dims, levels, image, nullptr);
            MemFree(image);
        }
    });
}

}  // namespace
