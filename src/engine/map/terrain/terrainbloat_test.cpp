// Stripped terrain data from the Python writer (tools/terrain/terrainstrip.py) bloated by the
// client: heights bit for bit, shadow images as the writer drew them, and refused variants.
#include "engine/map/terrain/terrain.h"
#include "engine/map/terrain/terraindata.h"

#include "engine/map/terrain/terrainmap.h"
#include "testkit/linux.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Checks the client's bloating against data from a separate Python writer, which also prints the
// heights and shadow images it started from. Write runs the script and splits its output into a
// Sample, Bloat feeds the stripped part through TerrainBloat, and Records cuts the result into
// tagged payloads to compare. The refusal tests take a good sample, spoil one byte, the map
// rectangle or the length, and expect false.
struct Sample {
    std::string strip;
    std::string heights;   // floats, chunk by chunk
    std::string images;    // unpacked shadow images, chunk by chunk
};

// The output is a 4-byte length, that many stripped bytes, the heights, then the images up to the
// end. A failed run is reported through EXPECT.
Sample Write(uint32_t seed, uint32_t cx, uint32_t cy, const std::string& options = std::string()) {
    const LinuxResult run = LinuxRun({"python3", "python3-numpy"},
                                     "python3 " + LinuxQuote(std::string(KV_SOURCE_ROOT) + "/tools/terrain/terrainstrip.py") +
                                         " " + std::to_string(seed) + " " + std::to_string(cx) + " " +
                                         std::to_string(cy) + " " + options);
    EXPECT_EQ(0, run.exitCode) << run.err;
    Sample sample;
    // Too short to hold the length; the empty sample returned then makes the caller's own checks
    // fail.
    if (run.out.size() < 4)
        return sample;
    uint32_t length;
    std::memcpy(&length, run.out.data(), 4);
    sample.strip = run.out.substr(4, length);
    // A chunk has 32 x 32 heights of 4 bytes, which is 4096 bytes.
    sample.heights = run.out.substr(4 + length, size_t(cx) * cy * 4096);
    sample.images = run.out.substr(4 + length + sample.heights.size());
    return sample;
}

// A chunk is 32 tiles of 96 units, or 3072. The corner lies away from zero, so a check on
// coordinates instead of extents would show.
MapRect RectFor(uint32_t cx, uint32_t cy) {
    return {1000.0f, -5000.0f, 1000.0f + 3072.0f * cx, -5000.0f + 3072.0f * cy};
}

bool Bloat(const MapRect& rect, const std::string& strip, TArray<uint8_t>* out) {
    MsProgress progress;
    MsProgressInit(&progress, nullptr, 0);
    return TerrainBloat(rect, uint32_t(strip.size()), reinterpret_cast<const uint8_t*>(strip.data()), &progress, out);
}

struct Record {
    uint32_t tag;
    std::string payload;
};

// The Bloated records after the header, in order.
std::vector<Record> Records(const TArray<uint8_t>& bytes) {
    std::vector<Record> records;
    // The two header words carry no tag or length.
    size_t at = 8;
    // A record starts with one tag byte and a 4-byte length, so fewer than 5 bytes cannot begin
    // another.
    while (at + 5 <= bytes.Count()) {
        uint32_t length;
        std::memcpy(&length, bytes.Ptr() + at + 1, 4);
        records.push_back({bytes[uint32_t(at)], std::string(reinterpret_cast<const char*>(bytes.Ptr()) + at + 5, length)});
        // The 26-byte parameters at 8 put the next record at 8 + 5 + 26 = 39.
        at += 5 + length;
    }
    return records;
}

// Copies the bytes because a payload offset need not be aligned for a float.
float FloatAt(const std::string& bytes, size_t offset) {
    float value;
    std::memcpy(&value, bytes.data() + offset, 4);
    return value;
}

}  // namespace

TEST(TerrainBloat, HeightsAndShadowsRoundTripFromTheWriter) {
    const struct {
        uint32_t seed, cx, cy;
    } cases[] = {{1, 1, 1}, {2, 3, 2}, {3, 2, 3}};
    for (const auto& c : cases) {
        const Sample sample = Write(c.seed, c.cx, c.cy);
        TArray<uint8_t> out;
        ASSERT_TRUE(Bloat(RectFor(c.cx, c.cy), sample.strip, &out)) << c.seed;
        const std::vector<Record> records = Records(out);
        ASSERT_EQ(10u, records.size());
        // Tag 3 comes twice: first the variation grid, later the 17-byte shiny record. Tag 9, the
        // intensities, has no counterpart in the stripped data.
        const uint32_t tags[] = {0, 1, 2, 4, 5, 3, 9, 7, 3, 255};
        for (uint32_t i = 0; i < 10; ++i)
            EXPECT_EQ(tags[i], records[i].tag) << i;

        const std::string& params = records[0].payload;
        ASSERT_EQ(26u, params.size());
        uint32_t dims[2];
        std::memcpy(dims, params.data(), 8);
        EXPECT_EQ(32 * c.cx, dims[0]);
        EXPECT_EQ(32 * c.cy, dims[1]);
        // Skips 8 header bytes, the tag and five parameter bytes to reach the colour, which the
        // Bloated record holds at offset 16.
        EXPECT_EQ(0, std::memcmp(sample.strip.data() + 8 + 1 + 5, params.data() + 16, 2)) << "colour copied";

        EXPECT_EQ(sample.heights, records[1].payload) << "bit for bit";
        EXPECT_EQ(dims[0] * dims[1], records[2].payload.size());
        // Four tiles share a byte of the variation grid.
        EXPECT_EQ(dims[0] * dims[1] / 4, records[5].payload.size());
        EXPECT_EQ(dims[0] * dims[1], records[6].payload.size());
        EXPECT_EQ(17u, records[8].payload.size());

        TerrainShadowStore store;
        ShadowStoreInit(&store, dims);
        const uint8_t* cursor = reinterpret_cast<const uint8_t*>(records[7].payload.data());
        ASSERT_TRUE(ShadowStoreRead(&store, &cursor, cursor + records[7].payload.size()));
        std::vector<uint8_t> image(TERRAIN_SHADOW_IMAGE_BYTES);
        for (uint32_t i = 0; i < c.cx * c.cy; ++i) {
            // Images come row by row: in a map 3 chunks wide, i = 4 is chunk (1, 1).
            ASSERT_TRUE(ShadowStoreDecode(&store, i % c.cx, i / c.cx, image.data()));
            EXPECT_EQ(0, std::memcmp(sample.images.data() + size_t(i) * image.size(), image.data(), image.size())) << i;
        }
        ShadowStoreFree(&store);
    }
}

TEST(TerrainBloat, WritesWhatTheOptionalRecordsLeaveOut) {
    const Sample sample = Write(4, 1, 1, "--no-shiny --no-shadows");
    TArray<uint8_t> out;
    ASSERT_TRUE(Bloat(RectFor(1, 1), sample.strip, &out));
    const std::vector<Record> records = Records(out);
    // One fewer than the full ten: the missing shiny record is left out, while a shadow record is
    // written all the same.
    ASSERT_EQ(9u, records.size());
    EXPECT_EQ(7u, records[7].tag);
    EXPECT_EQ(255u, records[8].tag);
    // Without shadow data every chunk has the image of a chunk without shadow.
    TerrainShadowStore store;
    const uint32_t dims[2] = {32, 32};
    ShadowStoreInit(&store, dims);
    const uint8_t* cursor = reinterpret_cast<const uint8_t*>(records[7].payload.data());
    ASSERT_TRUE(ShadowStoreRead(&store, &cursor, cursor + records[7].payload.size()));
    // Filled with 0xFF so that the zeros expected below can come only from the decoder.
    std::vector<uint8_t> image(TERRAIN_SHADOW_IMAGE_BYTES, 0xFF);
    ASSERT_TRUE(ShadowStoreDecode(&store, 0, 0, image.data()));
    EXPECT_EQ(std::vector<uint8_t>(TERRAIN_SHADOW_IMAGE_BYTES, 0), image);
    ShadowStoreFree(&store);
}

TEST(TerrainBloat, RefusesBadParameters) {
    const Sample sample = Write(5, 2, 1);
    const MapRect rect = RectFor(2, 1);
    // The header takes bytes 0 to 7 and the tag byte 8, so params + n is the nth parameter byte
    // counted from 0.
    const size_t params = 9;  // the tag byte of the parameters
    struct Case {
        const char* name;
        size_t offset;
        uint8_t value;
        MapRect rect;
    } cases[] = {
        {"magic", 0, 0x35, rect},
        {"version", 4, 16, rect},
        {"params tag", 8, 1, rect},
        {"high bits of the view distance", params + 0, 0x40, rect},
        {"tile size", params + 1, 64, rect},
        {"height in chunks against the map", params + 2, 1, rect},
        {"width in chunks against the map", params + 3, 0, rect},
        {"map taller than the data", params + 2, 0, {rect.x0, rect.y0, rect.x1, rect.y1 + 96}},
    };
    for (const Case& c : cases) {
        std::string strip = sample.strip;
        strip[c.offset] = char(c.value);
        TArray<uint8_t> out;
        EXPECT_FALSE(Bloat(c.rect, strip, &out)) << c.name;
    }
}

TEST(TerrainBloat, RefusesDataForAnotherRectangle) {
    const std::string strip = Write(5, 1, 1).strip;
    // The last rectangle has the right width but is 3000 units high, where one chunk needs 3072.
    for (const MapRect& rect : {RectFor(2, 1), RectFor(1, 2), MapRect{0, 0, 3072, 3000}}) {
        TArray<uint8_t> out;
        EXPECT_FALSE(Bloat(rect, strip, &out)) << rect.x1 << " " << rect.y1;
    }
}

TEST(TerrainBloat, ElevationCode254IsARightAngle) {
    std::string strip = Write(8, 1, 1).strip;
    // Parameter byte 4 is the elevation code; the Bloated record holds the angle at offset 12.
    strip[8 + 1 + 4] = char(254);
    TArray<uint8_t> out;
    ASSERT_TRUE(Bloat(RectFor(1, 1), strip, &out));
    EXPECT_EQ(1.5707963705062866f, FloatAt(Records(out)[0].payload, 12));
}

TEST(TerrainBloat, RefusesAHugeMapWithinItsRectangle) {
    // 256 x 256 chunks is 2^26 tiles, over the limit however well the rectangle matches.
    const uint8_t strip[] = {0x34, 0x11, 0x82, 0x87, 17, 0, 0, 0, 0, 0x80, 96, 255, 255, 0, 0, 0, 0, 0};
    TArray<uint8_t> out;
    MsProgress progress;
    MsProgressInit(&progress, nullptr, 0);
    EXPECT_FALSE(TerrainBloat(RectFor(256, 256), sizeof(strip), strip, &progress, &out));
}

// An empty tile list is consumed and leaves no record, so the import of the result fails there;
// a list of values zero bits wide is refused.
TEST(TerrainBloat, AnEmptyTileListWritesNoRecordAndZeroWidthsAreRefused) {
    TArray<uint8_t> out;
    // Bloating itself succeeds; only the import further down fails.
    ASSERT_TRUE(Bloat(RectFor(1, 1), Write(6, 1, 1, "--empty-types").strip, &out));
    std::vector<uint32_t> tags;
    for (const Record& record : Records(out))
        tags.push_back(record.tag);
    EXPECT_EQ(0, std::count(tags.begin(), tags.end(), 4u));
    EXPECT_EQ(1, std::count(tags.begin(), tags.end(), 5u)) << "the tile flags follow";
    MsProgress progress;
    MsProgressInit(&progress, nullptr, 0);
    EXPECT_EQ(nullptr, TerrainImport(RectFor(1, 1), 0, out.Count(), out.Ptr(), L"\0", &progress));

    TArray<uint8_t> refused;
    EXPECT_FALSE(Bloat(RectFor(1, 1), Write(6, 1, 1, "--zero-width-flags").strip, &refused));
}

TEST(TerrainBloat, RefusesDataCutShort) {
    const Sample sample = Write(7, 2, 2);
    // The stride grows with the position: cuts fall at 0, 1, 2, 3, 5, 7, 10, 14, 19, close
    // together in the header and parameters and sparse in the long payloads. Each is shorter than
    // the whole, so at least the end record is incomplete.
    for (size_t cut = 0; cut < sample.strip.size(); cut += 1 + cut / 3) {
        TArray<uint8_t> out;
        EXPECT_FALSE(Bloat(RectFor(2, 2), sample.strip.substr(0, cut), &out)) << cut;
    }
}
