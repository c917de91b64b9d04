// Cube textures: from memory, from cube-map files of the archive read in the background, the
// placeholder of unusable files and names, sharing per name, and the back end's face copies.
#include "engine/gr/grtexcube.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/rtl/file.h"
#include "base/rtl/mem.h"
#include "engine/gr/grtestddi_test.h"
#include "engine/gr/grtextureint.h"
#include "engine/gr/img/imgdxt.h"
#include "testkit/death.h"
#include "testkit/logcapture.h"

namespace {

// Builds DDS cube maps as byte strings, puts them in the archive under file ids and checks the
// cube textures made from them or from memory. CubeDds writes header and texels through Put32, low
// byte first, and gives each face one flat colour, so that mixed-up faces show in the pixels.
// Results are read back in two ways: Describe asks the data object for dims and levels, and Face
// fetches pixels through DdiTextureCubeBlt. The fixture opens a device before each of its tests
// and closes it afterwards, so a test closes its cube handles first.
void Put32(std::string* out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out->push_back(char(v >> (8 * i)));
}

// A DDS cube map of ARGB 8888 faces of `side` (one level), face f filled with colors[f].
std::string CubeDds(uint32_t side, const uint32_t colors[6]) {
    // The magic and the 31 header words take 128 bytes and the faces follow without gaps: a cube
    // of side 16 is 128 + 6 * 16 * 16 * 4 = 6272 bytes long.
    std::string out = "DDS ";
    const uint32_t header[31] = {124, 0x1 | 0x2 | 0x4 | 0x1000 | 0x8, side, side, side * 4, 0, 1, 0, 0, 0, 0, 0, 0,
                                 0, 0, 0, 0, 0, 32, 0x41, 0, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000, 0x1008,
                                 0x200 | 0xFC00, 0, 0, 0};
    for (uint32_t v : header)
        Put32(&out, v);
    for (uint32_t face = 0; face < 6; ++face)
        for (uint32_t i = 0; i < side * side; ++i)
            Put32(&out, colors[face]);
    return out;
}

std::wstring PutFile(uint32_t fileId, const std::string& bytes) { return GrTestPutArchiveFile(fileId, bytes); }

CIGrTextureData* CubeDataOf(HGrTextureCube cube) {
    // No reference is added here, so the pointer must not be used once the last handle of the cube
    // is closed.
    return static_cast<CIGrTexture*>(HandleGet(cube, GR_TEXTURE_KEY))->m_data;
}

void Describe(HGrTextureCube cube, Coord2u* dims, uint32_t* levels) {
    uint32_t flags;
    CubeDataOf(cube)->GetInfo(dims, levels, &flags);
}

// Face `face` of level `level` as ARGB 8888 through the back end's callback.
std::vector<uint32_t> Face(HGrTextureCube cube, uint32_t face, uint32_t level, uint32_t side) {
    // `side` is the side of that level, not of level 0: level 3 of an 8 x 8 cube needs 1. It sets
    // both the buffer size and the row pitch.
    std::vector<uint32_t> out(side * side);
    DdiTextureCubeBlt(CubeDataOf(cube)->GetId(), face, out.data(), GR_FORMAT_ARGB8888, side * 4, level);
    return out;
}

class GrTextureCube : public ::testing::Test {
protected:
    void SetUp() override { m_device = m_ddi.CreateDevice(); }
    void TearDown() override { HandleClose(m_device); }

    CGrTestDdi m_ddi;
    HGrDevice m_device = nullptr;
};

const uint32_t COLORS[6] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00, 0xFF00FFFF, 0xFFFF00FF};

}  // namespace

TEST_F(GrTextureCube, FromMemoryWithItsChainCompleted) {
    ImgLevels* faces = ImgAllocCube(GR_FORMAT_ARGB8888, Coord2u(8, 8), 1);
    for (uint32_t f = 0; f < 6; ++f)
        for (uint32_t i = 0; i < 64; ++i)
            reinterpret_cast<uint32_t*>(faces[f][0])[i] = COLORS[f];
    // Compared as a difference, so objects that were alive before this test do not matter.
    uint32_t count = GrTextureCubeTestCount();
    HGrTextureCube cube = GrTextureCubeCreate(faces, GR_FORMAT_ARGB8888, Coord2u(8, 8), 1, 0);
    // Without GR_TEXTURE_TRANSFER_OWNERSHIP the cube has copied the block, so it is freed here and
    // the checks below must still find the pixels.
    MemFree(faces);
    EXPECT_EQ(count + 1, GrTextureCubeTestCount());
    EXPECT_EQ(DDI_TEXTURE_CUBE, IGrTextureGetType(static_cast<CIGrTexture*>(HandleGet(cube, GR_TEXTURE_KEY))));
    Coord2u dims;
    uint32_t levels;
    Describe(cube, &dims, &levels);
    EXPECT_EQ(Coord2u(8, 8), dims);
    // One level was given; 8, 4, 2 and 1 texels a side make four.
    EXPECT_EQ(4u, levels);
    for (uint32_t f = 0; f < 6; ++f) {
        EXPECT_EQ(std::vector<uint32_t>(64, COLORS[f]), Face(cube, f, 0, 8)) << f;
        // Level 3 is a single generated texel. Averaging a flat face keeps its colour, so the
        // comparison can be exact.
        EXPECT_EQ(std::vector<uint32_t>(1, COLORS[f]), Face(cube, f, 3, 1)) << f;
    }
    // A face copied into another format goes through the blitters.
    uint16_t packed[64];
    // Eight texels of two bytes make the pitch of 16. Face 1 is pure green, which fills the six
    // middle bits, 0x07E0; the last texel shows that the final row was written too.
    DdiTextureCubeBlt(CubeDataOf(cube)->GetId(), 1, packed, GR_FORMAT_RGB565, 16, 0);
    EXPECT_EQ(0x07E0, packed[63]);
    HandleClose(cube);
    EXPECT_EQ(count, GrTextureCubeTestCount());
}

TEST_F(GrTextureCube, ArchiveFilesLoadInTheBackgroundAndAreShared) {
    std::wstring name = PutFile(0x1C0BE01, CubeDds(16, COLORS));
    HGrTextureCube a = GrTextureCubeCreateFromFile(name.c_str(), 0);
    HGrTextureCube b = GrTextureCubeCreateFromFile(name.c_str(), 0);
    HGrTextureCube single = GrTextureCubeCreateFromFile(name.c_str(), GR_TEXTURE_SINGLE_LEVEL);
    // One name and one level choice give the same texture object, while the single-level choice
    // must have data of its own.
    EXPECT_EQ(HandleGet(a, GR_TEXTURE_KEY), HandleGet(b, GR_TEXTURE_KEY));
    EXPECT_NE(CubeDataOf(a), CubeDataOf(single));
    // Read within ten frames, or at once when the back end asks for the description.
    for (uint32_t frame = 0; frame < 12 && !CubeDataOf(a)->IsReady(); ++frame)
        GrTextureCubeEndFrame();
    Coord2u dims;
    uint32_t levels;
    Describe(a, &dims, &levels);
    EXPECT_TRUE(CubeDataOf(a)->IsReady());
    EXPECT_EQ(Coord2u(16, 16), dims);
    // The file holds one level; 16, 8, 4, 2 and 1 make the five expected here.
    EXPECT_EQ(5u, levels);
    Describe(single, &dims, &levels);
    EXPECT_EQ(1u, levels);
    for (uint32_t f = 0; f < 6; ++f)
        EXPECT_EQ(std::vector<uint32_t>(256, COLORS[f]), Face(a, f, 0, 16)) << f;
    for (HGrTextureCube cube : {a, b, single})
        HandleClose(cube);
}

// Files that cannot be used, and names that are not archive files, give the 4 x 4 placeholder of 3
// levels (1 level with a single level asked for) and a warning.
TEST_F(GrTextureCube, UnusableFilesAndNamesGetThePlaceholder) {
    // Opaque on purpose: the zero alpha checked below can then only come from the placeholder, not
    // from a file's texels.
    uint32_t colors[6];
    for (uint32_t& c : colors)
        c = 0xFF123456;
    // Side 2 fails the minimum of 4; side 12 passes it but is no power of two; the third file has
    // the magic without a full header; the last name is a plain path.
    const struct {
        uint32_t flags;
        std::wstring name;
        const wchar_t* message;
        uint32_t levels;
    } cases[] = {
        {0, PutFile(0x1C0BE02, CubeDds(2, colors)), L"dimensions too small", 3},
        {GR_TEXTURE_SINGLE_LEVEL, PutFile(0x1C0BE03, CubeDds(12, colors)), L"dimensions not a power of two", 1},
        {0, PutFile(0x1C0BE04, "DDS but nothing more"), L"format unrecognized", 3},
        {0, L"C:\\windows\\sky.dds", L"is not an archive file", 3},
    };
    for (const auto& c : cases) {
        // Capturing starts before the texture is made, so the warning is caught whether it comes
        // at creation or when Describe asks for the dims.
        CTestLogCapture log;
        HGrTextureCube cube = GrTextureCubeCreateFromFile(c.name.c_str(), c.flags);
        Coord2u dims;
        uint32_t levels;
        Describe(cube, &dims, &levels);
        EXPECT_EQ(Coord2u(4, 4), dims);
        EXPECT_EQ(c.levels, levels);
        bool logged = false;
        for (const std::wstring& line : log.Lines())
            logged |= line.find(c.message) != std::wstring::npos;
        EXPECT_TRUE(logged) << std::string(c.message, c.message + wcslen(c.message));
        std::vector<uint32_t> face = Face(cube, 2, 0, 4);
        EXPECT_EQ(0u, face[0] >> 24);
        HandleClose(cube);
    }
    // An archive file not there yet waits without a warning.
    wchar_t missing[FILE_ID_NAME_CHARS];
    FileMakeIdName(0x1C0BEFF, missing);
    CTestLogCapture log;
    HGrTextureCube waiting = GrTextureCubeCreateFromFile(missing, 0);
    EXPECT_FALSE(CubeDataOf(waiting)->IsReady());
    // With one look per ten frames, 25 frames are enough for repeated tries, none of which may
    // warn or make the texture ready.
    for (uint32_t frame = 0; frame < 25; ++frame)
        GrTextureCubeEndFrame();
    EXPECT_FALSE(CubeDataOf(waiting)->IsReady());
    EXPECT_TRUE(log.Lines().empty());
    HandleClose(waiting);
}

TEST_F(GrTextureCube, WithoutAnImageTheBackEndGetsTheBuiltInBlock) {
    ImgLevels* faces = ImgAllocCube(GR_FORMAT_ARGB8888, Coord2u(4, 4), 1);
    for (uint32_t f = 0; f < 6; ++f)
        std::memset(faces[f][0], 0x7F, 64);
    HGrTextureCube cube = GrTextureCubeCreate(faces, GR_FORMAT_ARGB8888, Coord2u(4, 4), 1, GR_TEXTURE_CUBE_NO_IMAGE);
    MemFree(faces);
    Coord2u dims;
    uint32_t levels;
    Describe(cube, &dims, &levels);
    EXPECT_EQ(Coord2u(4, 4), dims);
    // A 4 x 4 image would get three levels without the flag, so the single level shows that the
    // image's own chain is not what is described.
    EXPECT_EQ(1u, levels);
    // DXT1 packs 4 x 4 texels into 8 bytes, so the whole face is one block and one row of blocks
    // is 8 bytes.
    uint8_t block[8];
    DdiTextureCubeBlt(CubeDataOf(cube)->GetId(), 0, block, GR_FORMAT_DXT1, 8, 0);
    EXPECT_EQ(std::string(8, '\xFF'), std::string(reinterpret_cast<char*>(block), 8));
    HandleClose(cube);
}

TEST(GrTextureCubeDeathTest, ModifiableCubesAreFatal) {
    ImgLevels* faces = ImgAllocCube(GR_FORMAT_ARGB8888, Coord2u(4, 4), 1);
    EXPECT_ASSERTION(GrTextureCubeCreate(faces, GR_FORMAT_ARGB8888, Coord2u(4, 4), 1, GR_TEXTURE_ENABLE_MODIFICATION),
                     "!(flags & GR_TEXTURE_ENABLE_MODIFICATION)");
    // Ownership was not handed over in the failing call, so the block still belongs to the test.
    MemFree(faces);
}
