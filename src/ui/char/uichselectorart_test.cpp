#include "ui/char/uichselectorart.h"

#include <gtest/gtest.h>

#include "engine/const/constmission.h"

namespace {

// The first map of region `region`; MISSIONS when no map has it.
uint32_t SelectorMapInRegion(uint32_t region, bool atLeast) {
    for (uint32_t map = 0; map < MISSIONS; ++map) {
        uint32_t mapRegion = ConstMissionGetClientData(map)->region;
        if (atLeast ? mapRegion >= region : mapRegion == region)
            return map;
    }
    return MISSIONS;
}

const uint32_t SELECTOR_FALLBACK_PICTURE = 164404;

struct SelectorPictureCase {
    bool decoded;
    uint32_t map;
    uint32_t picture;
};

TEST(UiChSelectorArt, RegionPictures) {
    const uint32_t pastTable = SelectorMapInRegion(27, true);
    ASSERT_LT(pastTable, MISSIONS);
    const SelectorPictureCase cases[] = {
        {true, SelectorMapInRegion(0, false), 164400},
        {true, SelectorMapInRegion(5, false), 164402},
        {true, SelectorMapInRegion(21, false), 293931},
        {true, SelectorMapInRegion(26, false), 164400},
        // A summary that does not decode, a map without a record, a region past the table.
        {false, SelectorMapInRegion(5, false), SELECTOR_FALLBACK_PICTURE},
        {true, MISSIONS, SELECTOR_FALLBACK_PICTURE},
        {true, 0xFFFFFFFF, SELECTOR_FALLBACK_PICTURE},
        {true, pastTable, SELECTOR_FALLBACK_PICTURE},
    };
    for (const SelectorPictureCase& c : cases) {
        EXPECT_EQ(UiCharSelectorRegionPicture(c.decoded, c.map), c.picture) << c.decoded << " " << c.map;
    }
}

struct SelectorBandCase {
    float width;
    float leftEnd, rightStart, innerU;
};

// The band's columns on wide and narrow frames; v leaves out the art's outer rows.
TEST(UiChSelectorArt, BandAcrossTheSelector) {
    const SelectorBandCase cases[] = {
        {1280, 502, 778, 502.0f / 512},
        {1004, 502, 502, 502.0f / 512},
        // Too narrow for both sides: each takes half.
        {800, 400, 400, 400.0f / 502},
    };
    for (const SelectorBandCase& c : cases) {
        UiArtBandVertex v[UI_ART_BAND_VERTICES];
        UiArtBandVertices(Vec2{c.width, 600}, UI_CHAR_SELECTOR_BAND, v);
        const float xs[] = {0, c.leftEnd, c.rightStart, c.width};
        const float us[] = {1.0f / 1024, c.innerU, c.innerU, 0};
        for (uint32_t column = 0; column < 4; ++column) {
            for (uint32_t row = 0; row < 2; ++row) {
                const UiArtBandVertex& vertex = v[column * 2 + row];
                EXPECT_FLOAT_EQ(vertex.x, xs[column]) << c.width << " " << column;
                EXPECT_FLOAT_EQ(vertex.u, us[column]) << c.width << " " << column;
                EXPECT_FLOAT_EQ(vertex.y, row ? 600 - 256 : 600);
                EXPECT_FLOAT_EQ(vertex.v, row ? 511.0f / 512 : 1.0f / 512);
            }
        }
    }
}

}  // namespace
