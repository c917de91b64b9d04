// The Sight chunk of a downloaded map is built from the map's props: without a Props chunk the
// conversion refuses it.
#include <gtest/gtest.h>

#include <string>

#include "engine/map/mapfile.h"
#include "engine/map/maptest_test.h"
#include "testkit/logcapture.h"

namespace {

// Nine bytes if the fields are packed: the four-character tag, a 32-bit 2 and one closing byte of
// 255. Both conversions in the test use this same payload.
std::string SightBloatTestStripped() {
    std::string out = "THGS";
    TestAppend(&out, uint32_t(2));
    TestAppend(&out, uint8_t(255));
    return out;
}

std::string SightBloatTestNoProps() {
    std::string out;
    TestAppend(&out, uint32_t(0x39583392));
    TestAppend(&out, uint8_t(18));
    TestAppend(&out, uint8_t(0));
    TestAppend(&out, uint16_t(0));
    TestAppend(&out, uint8_t(4));
    TestAppend(&out, uint16_t(0));
    TestAppend(&out, uint8_t(255));
    return out;
}

// Wraps the chunks in a client map at the strip stage and converts it to the bloat stage. Just the
// success is reported; the converted bytes are dropped.
bool SightBloatTestConvert(const std::vector<TestMapChunk>& chunks) {
    const std::string file = TestClientMap(chunks, MAP_STAGE_STRIP);
    MsProgress progress;
    MsProgressInit(&progress, nullptr, 0);
    TArray<uint8_t> out;
    return MapDataConvert(L"s", uint32_t(file.size()), file.data(), MAP_TYPE_CLIENT, MAP_STAGE_BLOAT, &progress, &out,
                          nullptr, 0);
}

}  // namespace

// The two conversions differ only in the Props chunk, so the refusal cannot come from the Sight
// bytes. The quoted 's' in the log is the name passed to the conversion.
TEST(MapSightBloat, TheSightChunkNeedsTheProps) {
    const TestMapChunk sight = {TestDataId(MAP_CHUNK_SIGHT, MAP_STAGE_STRIP), SightBloatTestStripped()};
    EXPECT_TRUE(SightBloatTestConvert({{TestDataId(MAP_CHUNK_PROPS, MAP_STAGE_STRIP), SightBloatTestNoProps()}, sight}));
    CTestLogCapture log;
    EXPECT_FALSE(SightBloatTestConvert({sight}));
    EXPECT_TRUE(log.Has(L"Map 's' corrupt chunk 'Sight Stripped Data'"));
}
