// Implements the channel-width table of imgprec.h.
#include "engine/gr/img/imgprec.h"

#include <array>

#include "base/rtl/assertion.h"

namespace {

// Builds the channel-width table at compile time, then verifies it against a second description of
// its layout. PrecBuild fills twelve back-to-back sections, with one entry per source value,
// through PrecRule, and the ROW macros copy the result into the exported array. At start-up a
// static object runs ImgPrecTableCheck, which walks s_sections and recomputes every entry. The
// offsets stand both in PrecBuild and behind the header's constants, so a change to the layout
// must be made in both.
struct PrecSection {
    uint32_t first;
    uint32_t from;
    uint32_t to;
    const char* text;
};

const PrecSection s_sections[] = {
    {IMG_PREC_4TO5, 4, 5, "g_imgPrecTable[offset] == EQ_UP(5, 4, a)"},
    {IMG_PREC_4TO6, 4, 6, "g_imgPrecTable[offset] == EQ_UP(6, 4, a)"},
    {IMG_PREC_4TO8, 4, 8, "g_imgPrecTable[offset] == EQ_UP(8, 4, a)"},
    {IMG_PREC_5TO4, 5, 4, "g_imgPrecTable[offset] == EQ_DN(4, 5, a)"},
    {IMG_PREC_5TO6, 5, 6, "g_imgPrecTable[offset] == EQ_UP(6, 5, a)"},
    {IMG_PREC_5TO8, 5, 8, "g_imgPrecTable[offset] == EQ_UP(8, 5, a)"},
    {IMG_PREC_6TO4, 6, 4, "g_imgPrecTable[offset] == EQ_DN(4, 6, a)"},
    {IMG_PREC_6TO5, 6, 5, "g_imgPrecTable[offset] == EQ_DN(5, 6, a)"},
    {IMG_PREC_6TO8, 6, 8, "g_imgPrecTable[offset] == EQ_UP(8, 6, a)"},
    {IMG_PREC_8TO4, 8, 4, "g_imgPrecTable[offset] == EQ_DN(4, 8, a)"},
    {IMG_PREC_8TO5, 8, 5, "g_imgPrecTable[offset] == EQ_DN(5, 8, a)"},
    {IMG_PREC_8TO6, 8, 6, "g_imgPrecTable[offset] == EQ_DN(6, 8, a)"},
};

// Chooses replication or rounding by which width is larger; the widths must differ, as EQ_DN has
// no valid shift for equal ones. Narrowing 8-bit 255 to 4 bits gives (255 - 15 + 8) >> 4 = 15,
// where the subtraction keeps rounding from reaching 16.
constexpr uint32_t PrecRule(uint32_t from, uint32_t to, uint32_t a) {
    return to > from ? EQ_UP(to, from, a) : EQ_DN(to, from, a);
}

constexpr std::array<uint32_t, IMG_PREC_ENTRIES> PrecBuild() {
    std::array<uint32_t, IMG_PREC_ENTRIES> table{};
    const uint32_t sections[][3] = {{0, 4, 5},    {16, 4, 6},   {32, 4, 8},   {48, 5, 4},
                                    {80, 5, 6},   {112, 5, 8},  {144, 6, 4},  {208, 6, 5},
                                    {272, 6, 8},  {336, 8, 4},  {592, 8, 5},  {848, 8, 6}};
    // A section spans 1 << from entries, so 5 to 4 starts at 48, takes 32 and ends where 5 to 6
    // starts, at 80.
    for (const auto& s : sections)
        for (uint32_t a = 0; a < (1u << s[1]); ++a)
            table[s[0] + a] = PrecRule(s[1], s[2], a);
    return table;
}

constexpr std::array<uint32_t, IMG_PREC_ENTRIES> s_built = PrecBuild();


}  // namespace

// Filled at compile time so that converters running during static initialisation see it.
const uint32_t g_imgPrecTable[IMG_PREC_ENTRIES] = {
#define ROW(i) s_built[i], s_built[i + 1], s_built[i + 2], s_built[i + 3]
#define ROW16(i) ROW(i), ROW(i + 4), ROW(i + 8), ROW(i + 12)
#define ROW64(i) ROW16(i), ROW16(i + 16), ROW16(i + 32), ROW16(i + 48)
    ROW64(0),   ROW64(64),  ROW64(128), ROW64(192), ROW64(256),  ROW64(320),  ROW64(384),
    ROW64(448), ROW64(512), ROW64(576), ROW64(640), ROW64(704),  ROW64(768),  ROW64(832),
    ROW64(896), ROW64(960), ROW64(1024), ROW16(1088),
#undef ROW64
#undef ROW16
#undef ROW
};

void ImgPrecTableCheck() {
    for (const PrecSection& section : s_sections) {
        for (uint32_t a = 0; a < (1u << section.from); ++a) {
            uint32_t offset = section.first + a;
            ASSERT_MSG(g_imgPrecTable[offset] == PrecRule(section.from, section.to, a), section.text);
        }
    }
}

namespace {
struct PrecCheckAtStart {
    PrecCheckAtStart() { ImgPrecTableCheck(); }
} s_precCheckAtStart;
}  // namespace
