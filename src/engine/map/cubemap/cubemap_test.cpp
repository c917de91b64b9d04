// The cube maps: a cube DDS that nvassemble (NVIDIA texture tools) assembles from six ImageMagick
// faces, the nearest sample, the player's sample, refused payloads and mutated ones.
#include "engine/map/cubemap/cubemap.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/rtl/mem.h"
#include "engine/gr/grimage.h"
#include "engine/gr/grtestddi_test.h"
#include "testkit/fuzz.h"
#include "testkit/linux.h"
#include "testkit/logcapture.h"

namespace {

// The image bytes go into the payload unchanged, so a sample can carry a real DDS or plain
// garbage.
struct CubeTestSample {
    Vec3 position;
    uint32_t flags;
    std::string image;
};

// Appends the value's own bytes in the machine's byte order. The argument's type sets the width of
// the field, which is why callers cast to the exact integer type.
template <class T>
void CubePut(std::string* out, T value) {
    out->append(reinterpret_cast<const char*>(&value), sizeof(T));
}

// Builds 11 header bytes (signature, version, one byte, 16-bit count), then for each sample 20
// bytes of size, position and flags followed by its image, then the end byte 255. Another version
// or a false `end` spoils just that one point.
std::string CubePayload(const std::vector<CubeTestSample>& samples, uint32_t version = 2, bool end = true) {
    std::string out;
    CubePut(&out, uint32_t(0x45425543));
    CubePut(&out, version);
    CubePut(&out, uint8_t(0));
    CubePut(&out, uint16_t(samples.size()));
    for (const CubeTestSample& s : samples) {
        CubePut(&out, uint32_t(s.image.size()));
        CubePut(&out, s.position.x);
        CubePut(&out, s.position.y);
        CubePut(&out, s.position.z);
        CubePut(&out, s.flags);
        out += s.image;
    }
    if (end)
        CubePut(&out, uint8_t(255));
    return out;
}

// Face i is the colour (40 i, 100, 200).
std::string CubeFromNvassemble() {
    // The cube leaves through standard output, so nvassemble's own messages are discarded to keep
    // them out of the bytes. A failed run is recorded here, but the caller still gets whatever was
    // printed.
    LinuxResult r = LinuxRun({"imagemagick", "libnvtt-bin"},
                             "for i in 0 1 2 3 4 5; do convert -size 16x16 \"xc:rgb($((i*40)),100,200)\" f$i.png; done"
                             " && nvassemble -cube f0.png f1.png f2.png f3.png f4.png f5.png -o cube.dds >/dev/null"
                             " && cat cube.dds");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return r.out;
}

class CubeMapTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_device = m_ddi.CreateDevice();
        GrDeviceSetMode(m_device, GR_MODE_WINDOWED);
    }
    void TearDown() override {
        // The set goes while the device still exists; m_set may be null here.
        CubeMapDestroy(m_set);
        HandleClose(m_device);
    }
    void Import(const std::string& payload) {
        // Dropping the earlier set lets one test import several payloads in a row. A refused
        // payload leaves m_set null.
        CubeMapDestroy(m_set);
        m_set = CubeMapImport(uint32_t(payload.size()), payload.data());
    }

    CGrTestDdi m_ddi;
    HGrDevice m_device = nullptr;
    CubeMapSet* m_set = nullptr;
};

}  // namespace

TEST_F(CubeMapTest, AnNvassembleCubeImportsAndGarbageGetsTheWhiteCube) {
    std::string cube = CubeFromNvassemble();
    ASSERT_FALSE(cube.empty());
    // Our decoder reads nvassemble's faces as ImageMagick drew them.
    ImgLevels* faces = nullptr;
    uint32_t format, levels;
    Coord2u dims;
    ASSERT_EQ(GrImageLoadCube(uint32_t(cube.size()), cube.data(), &faces, &format, &dims, &levels), 1u);
    EXPECT_EQ(dims.x, 16u);
    ImgLevels converted[IMG_CUBE_FACES];
    for (uint32_t face = 0; face < IMG_CUBE_FACES; ++face) {
        converted[face] = GrImageAlloc(GR_FORMAT_ARGB8888, dims, 1, nullptr);
        GrImageBlt(converted[face], nullptr, GR_FORMAT_ARGB8888, faces[face], nullptr, format, dims, 1, 0);
        // Row 5, column 7 of a face 16 texels wide. Alpha is masked off below: face 3 must read
        // 0x7864C8, that is 120, 100, 200.
        uint32_t texel = reinterpret_cast<const uint32_t*>(converted[face][0])[5 * 16 + 7];
        EXPECT_EQ(texel & 0xFFFFFF, (face * 40) << 16 | 100 << 8 | 200u) << face;
        GrImageFree(converted[face]);
    }
    MemFree(faces);

    CTestLogCapture log;
    Import(CubePayload({{{0, 0, 0}, 1, cube}, {{100, 0, 0}, 0, "garbage bytes, not a DDS"}}));
    ASSERT_NE(m_set, nullptr);
    ASSERT_EQ(m_set->samples.Count(), 2u);
    EXPECT_EQ(log.Count(L"Failed to load cubeMap sample cube texture data."), 1u);
    // The undecodable sample still counts.
    EXPECT_EQ(CubeMapGetNearest(m_set, {90, 0, 0}), m_set->samples[1].texture);
    EXPECT_NE(m_set->samples[1].texture, nullptr);
    HGrTextureCube player = CubeMapGetById(m_set, CUBEMAP_ID_PLAYER);
    EXPECT_NE(player, nullptr);
    HandleClose(player);
    EXPECT_EQ(CubeMapGetById(m_set, 2), nullptr);
}

TEST_F(CubeMapTest, TheNearestSampleWinsAndTheEarlierOfEquals) {
    Import(CubePayload({{{0, 0, 0}, 0, "a"}, {{100, 0, 0}, 1, "b"}, {{-100, 0, 0}, 0, "c"}}));
    ASSERT_NE(m_set, nullptr);
    // (50, 0, 0) lies 50 from samples 0 and 1, and (-50, 0, 0) lies 50 from samples 0 and 2, so
    // both expect index 0. For (-90, 0, 500) the squared distances are 250100 to sample 2 and
    // 258100 to sample 0.
    const struct {
        Vec3 point;
        uint32_t sample;
    } cases[] = {{{10, 0, 0}, 0}, {{60, 0, 0}, 1}, {{-50, 0, 0}, 0}, {{50, 0, 0}, 0}, {{-90, 0, 500}, 2},
                 {{100, 0, 0}, 1}};
    for (const auto& c : cases)
        EXPECT_EQ(CubeMapGetNearest(m_set, c.point), m_set->samples[c.sample].texture) << c.point.x;
    // The player's flag only on the second sample: none for the player.
    EXPECT_EQ(CubeMapGetById(m_set, CUBEMAP_ID_PLAYER), nullptr);
}

TEST_F(CubeMapTest, AnEmptySetAnswersEveryPointWithOneGreyCube) {
    m_set = CubeMapCreate();
    HGrTextureCube grey = CubeMapGetNearest(m_set, {0, 0, 0});
    EXPECT_NE(grey, nullptr);
    // A far point must get the very same handle: the fallback is made once and kept.
    EXPECT_EQ(CubeMapGetNearest(m_set, {1e6f, -5, 3}), grey);
    EXPECT_EQ(CubeMapGetById(m_set, CUBEMAP_ID_PLAYER), nullptr);
}

TEST_F(CubeMapTest, BrokenPayloadsAreRefused) {
    std::string good = CubePayload({{{0, 0, 0}, 0, "abc"}});
    std::string pastEnd = good;
    // Of the 35 bytes 32 remain: the sample still announces 3 image bytes, but only 1 follows.
    pastEnd.erase(pastEnd.size() - 3);
    std::string hugeCount = CubePayload({});
    // Offsets 9 and 10 hold the 16-bit count, after 4 + 4 + 1 bytes. The payload now claims 65535
    // samples where only the end byte follows.
    hugeCount[9] = char(0xFF);
    hugeCount[10] = char(0xFF);
    // Acceptance concerns the structure only: "abc" is no DDS, yet the first payload is taken. The
    // seven-byte one ends inside the version word.
    const struct {
        std::string payload;
        bool accepted;
    } cases[] = {{good, true},
                 {CubePayload({}), true},
                 {CubePayload({}, 3), false},
                 {CubePayload({{{0, 0, 0}, 0, "abc"}}, 2, false), false},
                 {pastEnd, false},
                 {hugeCount, false},
                 {good.substr(0, 7), false},
                 {"EBUC\x02\x00\x00\x00\x01", false}};
    CTestLogCapture log;
    for (size_t i = 0; i < std::size(cases); ++i) {
        Import(cases[i].payload);
        EXPECT_EQ(m_set != nullptr, cases[i].accepted) << i;
    }
}

TEST_F(CubeMapTest, MutatedChunksAreRefusedOrAnswer) {
    std::string cube = CubeFromNvassemble();
    CTestLogCapture log;
    TestFuzz({CubePayload({{{0, 0, 0}, 1, cube}, {{5, 5, 5}, 0, cube}})}, 0xC0BE, 200,
             [this, &log](const uint8_t* data, size_t bytes) {
                 // The back end's recordings and the captured lines would grow with every case.
                 m_ddi.Take();
                 log.Clear();
                 CubeMapSet* set = CubeMapImport(uint32_t(bytes), data);
                 if (!set)
                     return;
                 // The answers are not compared; a case passes when the import, both queries and
                 // the destruction get through.
                 CubeMapGetNearest(set, {1, 2, 3});
                 // A mutation can clear the flag, so the player's handle may be null.
                 HandleCloseSafe(CubeMapGetById(set, CUBEMAP_ID_PLAYER));
                 CubeMapDestroy(set);
             });
}
