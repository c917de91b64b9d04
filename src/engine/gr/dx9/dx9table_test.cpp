// The back end's fixed tables: the compatibility rules and the vertex-format mapping.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/gr/dx9/dx9int.h"
#include "testkit/death.h"

namespace {

// Each part gets 16 bits with the first on top, so packed versions compare in order as plain
// integers: 6.14.10.5673 becomes 0x0006000E000A1629. A part above 65535 would spill into its
// neighbour.
constexpr uint64_t Version(uint64_t a, uint64_t b, uint64_t c, uint64_t d) {
    return a << 48 | b << 32 | c << 16 | d;
}

// These words hold the major version in the low byte and the minor in the high byte: Windows 98 is
// 4.10, hence 0x0A04.
const uint32_t WIN95 = 0x0004;
const uint32_t WIN98 = 0x0A04;
const uint32_t WINXP = 0x0105;
const uint32_t VISTA = 0x0006;
const uint32_t WIN10 = 0x000A;

struct CompatCase {
    const char* what;
    DxCompatKey key;
    uint32_t flags;
    uint32_t cardA;
    uint32_t cardB;
    const wchar_t* vendor;
};

// Some rows differ in one key field to isolate a rule. The unlisted vendor has 0x10800 more on
// Windows 98 than on Windows 10, and driver 5664 has 0x208 more than driver 5673 on the same card.
const CompatCase COMPAT_CASES[] = {
    {"nvidia on vista", {0x10DE, 0x0641, Version(6, 14, 10, 9999), VISTA}, 0x1002001, 2, 2, L"nvidia"},
    {"unlisted vendor on 98", {0x1234, 0x0001, Version(1, 0, 0, 0), WIN98}, 0x10801, 2, 2, L""},
    {"unlisted vendor on 10", {0x1234, 0x0001, Version(1, 0, 0, 0), WIN10}, 0x1, 2, 2, L""},
    {"driver at a rule's limit", {0x10DE, 0x0300, Version(6, 14, 10, 5673), WINXP}, 0x1400001, 1, 1, L"nvidia"},
    {"driver at a rule's lowest", {0x10DE, 0x0300, Version(6, 14, 10, 5664), WINXP}, 0x1400209, 1, 1, L"nvidia"},
    {"old nvidia driver", {0x10DE, 0x0110, Version(5, 13, 1, 1240), WINXP}, 0x1A04101, 0, 0, L"nvidia"},
    {"ati on 95", {0x1002, 0x4E44, Version(4, 14, 1, 600), WIN95}, 0x10801, 1, 1, L"ati"},
    {"ati first range wins", {0x1002, 0x4337, Version(6, 14, 10, 6100), WINXP}, 0x400041, 2, 2, L"ati"},
    {"ati second range", {0x1002, 0x4C59, Version(6, 14, 10, 6100), WINXP}, 0x400001, 2, 2, L"ati"},
    {"intel software vertex shaders", {0x8086, 0x2582, Version(6, 14, 10, 4000), WINXP}, 0x140000C1, 1, 1, L"intel"},
    {"intel 16 MB", {0x8086, 0x7800, Version(6, 14, 10, 4000), WINXP}, 0x8000081, 0, 0, L"intel"},
    {"empty last range", {0x1023, 0x9850, Version(6, 0, 0, 0), WINXP}, 0x1, 2, 2, L""},
    {"card values of class 45", {0x10DE, 0x0175, Version(7, 0, 0, 0), WINXP}, 0x1000001, 0, 1, L"nvidia"},
};

}  // namespace

TEST(Dx9Compat, RulesGiveFlagsCardValuesAndVendorNames) {
    for (const CompatCase& c : COMPAT_CASES) {
        SCOPED_TRACE(c.what);
        DxCompatResult result;
        DxCompatLookup(c.key, &result);
        EXPECT_EQ(c.flags, result.compatFlags);
        EXPECT_EQ(c.cardA, result.cardValueA);
        EXPECT_EQ(c.cardB, result.cardValueB);
        EXPECT_STREQ(c.vendor, result.vendorName);
    }
}

// Texture coordinate sets start at bit 0x100 and the highest one set decides the count, so 0x400
// gives three sets and 0x8000 eight. In the first row 0x10 is the normal and 0x200 two coordinate
// sets.
TEST(Dx9Fvf, CoreFormatsMapToDirect3DWords) {
    struct {
        uint32_t gr;
        uint32_t dx;
    } const CASES[] = {
        {GR_FVF_POSITION | GR_FVF_GROUP | GR_FVF_NORMAL | 0x100 | 0x200, 0x8006 | 0x10 | 0x200},
        {GR_FVF_POSITION, D3DFVF_XYZ},
        {GR_FVF_POSITION | GR_FVF_DIFFUSE | 0x100, D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1},
        {GR_FVF_POSITION | GR_FVF_NORMAL | GR_FVF_TANGENT | GR_FVF_BITANGENT | 0x8000,
         D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TANGENT | D3DFVF_BITANGENT | D3DFVF_TEX8},
        {GR_FVF_POSITION | GR_FVF_TANGENT_FRAME | 0x400, D3DFVF_XYZ | D3DFVF_TANGENT_FRAME | D3DFVF_TEX3},
        // Sets below the highest count even when their bits are clear.
        {GR_FVF_POSITION | 0x800, D3DFVF_XYZ | D3DFVF_TEX4},
    };
    for (const auto& c : CASES)
        EXPECT_EQ(c.dx, Dx9FvfFromGr(c.gr)) << std::hex << c.gr;
}

TEST(Dx9FvfDeathTest, UnknownBitsAndMixedTangentsAssert) {
    // Bit 0x80 has no counterpart in the mapping, so it must stop the conversion instead of being
    // dropped.
    EXPECT_ASSERTION(Dx9FvfFromGr(GR_FVF_POSITION | 0x80), "currFlag");
    // A tangent frame excludes the separate normal, tangent and bitangent.
    EXPECT_ASSERTION(Dx9FvfFromGr(GR_FVF_POSITION | GR_FVF_TANGENT_FRAME | GR_FVF_NORMAL),
                     "!(grfvf & (GR_FVF_NORMAL | GR_FVF_TANGENT | GR_FVF_BITANGENT))");
}

TEST(Dx9Gamma, RampFollowsThePowerLaw) {
    D3DGAMMARAMP ramp;
    // Gamma is 16.16 fixed point. Zero gives the same straight ramp as 1.0, where i * 257 spreads
    // 8 bits over 16: 255 * 257 = 65535.
    for (uint32_t gamma : {0u, 0x10000u}) {
        DxBuildGammaRamp(gamma, &ramp);
        for (uint32_t i = 0; i < 256; ++i)
            ASSERT_EQ(i * 257, ramp.red[i]) << i;
    }
    DxBuildGammaRamp(0x20000, &ramp);
    EXPECT_EQ(0, ramp.green[0]);
    EXPECT_EQ(65535, ramp.blue[255]);
    // At gamma 2.0 the exponent is 1/2, so entry 64 is about 32832; the tolerance of one allows
    // for rounding either way.
    EXPECT_NEAR(std::sqrt(64 / 255.0) * 65535, ramp.red[64], 1.0);
}
