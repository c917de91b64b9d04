/*
 * Runs the whole collision pass on raw record bytes and model files placed in a test archive. The
 * helpers write the records, and the fixture lists two model names but stores a file for the first
 * alone, so index 0 can be read, index 1 is still missing and index 2 names nothing. The tests
 * then check the output arrays, the radii written back into the records, the progress reports and
 * the ways the pass fails.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <string>
#include <vector>

#include "engine/map/props/propcollision.h"
#include "engine/model/mdltest_test.h"
#include "testkit/logcapture.h"

namespace {

// The id after this one is listed as well but gets no file.
const uint32_t PROP_BUILD_MODEL_ID = 0x4401;

// One 48-byte bloated prop record facing +y, followed by its absolute footprint points.
void AppendPropRecord(std::vector<uint8_t>* out, uint16_t model, float x, float y, float scale, uint8_t flags,
                      const std::vector<std::pair<float, float>>& footprint) {
    std::vector<uint8_t> record(48, 0);
    // Eleven floats packed from offset 2: position, up, forward, scale and radius, ending just
    // before the flags at 46. The radius starts at -1, so a radius the pass did not fill in would
    // show.
    const float fields[] = {x, y, 0.0f, 0.0f, 0.0f, -1.0f, 0.0f, 1.0f, 0.0f, scale, -1.0f};
    std::memcpy(&record[0], &model, 2);
    std::memcpy(&record[2], fields, sizeof(fields));
    record[46] = flags;
    record[47] = uint8_t(footprint.size());
    for (auto [fx, fy] : footprint) {
        // Grows by one point of two floats, then fills it counting back from the new end.
        record.resize(record.size() + 8);
        std::memcpy(&record[record.size() - 8], &fx, 4);
        std::memcpy(&record[record.size() - 4], &fy, 4);
    }
    out->insert(out->end(), record.begin(), record.end());
}

// Writes the four words of one outline record. The first packs the layer into its low byte and the
// flags into the next, so layer 1 with flag 0x02 gives 513; the coordinates are given as the bit
// patterns of their floats.
std::string OutlineRecordJson(uint8_t layer, uint8_t flags, float x, float y) {
    uint32_t word = layer | uint32_t(flags) << 8;
    return "[" + std::to_string(word) + ", " + std::to_string(std::bit_cast<uint32_t>(x)) + ", " +
           std::to_string(std::bit_cast<uint32_t>(y)) + ", 0]";
}

class PropCollisionBuildWorld : public MdlTestWorld {
protected:
    // The file's index in this list is what a record stores as its model: 0 for the stored file, 1
    // for the missing one.
    std::wstring NameList() { return IdName(PROP_BUILD_MODEL_ID) + L'\0' + IdName(PROP_BUILD_MODEL_ID + 1) + L'\0'; }
    void PutModel() {
        // Two ground points and one ended point on layer 1. The pair with key 0 supplies the
        // radius 40; the later one with key 3 must be passed over.
        Put(PROP_BUILD_MODEL_ID, 0,
            MdlTestWrite("{\"records3002\": [" + OutlineRecordJson(0, 0, 0, 0) + ", " + OutlineRecordJson(0, 0, 10, 0) +
                         ", " + OutlineRecordJson(1, PROP_POINT_OPEN, 10, 10) +
                         "], \"skeleton\": {\"cylinders\": [[0, 40.0, 80.0, 0.0], [3, 10.0, 20.0, 0.0]]}}"));
    }
};

float PropRecordFloat(const std::vector<uint8_t>& bytes, size_t at) {
    float value;
    std::memcpy(&value, &bytes[at], 4);
    return value;
}

// The user value carries the address of the vector that gathers the fractions.
void CollectPropProgress(void*, uintptr_t user, float fraction) {
    reinterpret_cast<std::vector<float>*>(user)->push_back(fraction);
}

}  // namespace

TEST_F(PropCollisionBuildWorld, PropsTakeTheirFootprintsOutlinesAndRadiiFromTheirModelFiles) {
    PutModel();
    std::vector<uint8_t> records;
    AppendPropRecord(&records, 0, 100, 200, 2.0f, 0, {{95, 205}, {105, 205}});
    // Flag 0x01 keeps the second prop's outline out, yet its radius must still be filled in.
    AppendPropRecord(&records, 0, 500, 600, 0.5f, 0x01, {});
    std::vector<float> reported;
    MsProgress progress;
    MsProgressInit(&progress, CollectPropProgress, uintptr_t(&reported));
    TArray<PropCollisionPoint> points;
    TArray<uint16_t> layerProps;
    TArray<PropPortalPoint> portals;
    std::wstring names = NameList();
    ASSERT_TRUE(PropCollisionBuild(2, uint32_t(records.size()), records.data(), names.c_str(), &progress, &points,
                                   &layerProps, &portals));
    // Twice the model's 40; the next line expects half of it, from the record that starts at 48 +
    // 16 = 64, behind the first one's two footprint points.
    EXPECT_EQ(PropRecordFloat(records, 42), 80.0f);
    EXPECT_EQ(PropRecordFloat(records, 48 + 16 + 42), 20.0f);
    // The footprint, closed by an end, then the ground outline; the second prop takes no collision.
    const float xs[] = {95, 105, 100, 120, 120};
    // The outline (0, 0), (10, 0), (10, 10) at scale 2 about (100, 200) gives the last three
    // points; the one on layer 1 comes after the ground points.
    const float ys[] = {205, 205, 200, 200, 220};
    const uint32_t layers[] = {0, 0, 0, 0, 1};
    ASSERT_EQ(points.Count(), 5u);
    for (uint32_t i = 0; i < 5; ++i) {
        EXPECT_EQ(points[i].x, xs[i]) << i;
        EXPECT_EQ(points[i].y, ys[i]) << i;
        EXPECT_EQ(points[i].layer, layers[i]) << i;
    }
    EXPECT_EQ(points[1].flags, PROP_POINT_OPEN);
    // The two zeros differ in meaning: the first is the ground's entry, the second the index of
    // prop 0.
    EXPECT_EQ(std::vector<uint16_t>(layerProps.begin(), layerProps.end()), (std::vector<uint16_t>{0, 0}));
    // One report per record, each moving on by 1/2, the second prop included.
    EXPECT_EQ(reported, (std::vector<float>{0.5f, 1.0f}));
}

TEST_F(PropCollisionBuildWorld, AModelNotDownloadedYetFailsThePass) {
    std::vector<uint8_t> records;
    // Model index 1 is in the name list but has no file, so the lookup of the name succeeds and
    // the archive check fails.
    AppendPropRecord(&records, 1, 0, 0, 1.0f, 0, {});
    TArray<PropCollisionPoint> points;
    TArray<uint16_t> layerProps;
    TArray<PropPortalPoint> portals;
    std::wstring names = NameList();
    // Must exist before the pass runs, to catch the line it logs.
    CTestLogCapture log;
    EXPECT_FALSE(PropCollisionBuild(1, uint32_t(records.size()), records.data(), names.c_str(), nullptr, &points,
                                    &layerProps, &portals));
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_NE(log.Lines()[0].find(L"Prop FileExists: 00004402"), std::wstring::npos);
}

TEST_F(PropCollisionBuildWorld, RecordsCutShortOrNamingNoListedFileFailThePass) {
    PutModel();
    std::vector<uint8_t> whole, unlisted;
    AppendPropRecord(&whole, 0, 0, 0, 1.0f, 0, {{1, 1}});
    AppendPropRecord(&unlisted, 2, 0, 0, 1.0f, 0, {});
    std::wstring names = NameList();
    struct Case {
        const char* name;
        std::vector<uint8_t> records;
        uint32_t bytes;
        const wchar_t* names;
    };
    // A whole record with one footprint point is 56 bytes: 40 cuts into the fixed part, 50 leaves
    // 2 of the point's 8 bytes.
    const Case cases[] = {
        {"record cut short", whole, 40, names.c_str()},
        {"footprint cut short", whole, 50, names.c_str()},
        {"model index beyond the list", unlisted, 48, names.c_str()},
        {"no name list", whole, 56, nullptr},
    };
    for (const Case& c : cases) {
        // A copy, because the pass takes writable records and the cases are const.
        std::vector<uint8_t> records = c.records;
        TArray<PropCollisionPoint> points;
        TArray<uint16_t> layerProps;
        TArray<PropPortalPoint> portals;
        EXPECT_FALSE(PropCollisionBuild(1, c.bytes, records.data(), c.names, nullptr, &points, &layerProps, &portals))
            << c.name;
    }
}
