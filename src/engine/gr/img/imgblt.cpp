// Implements the blitter registry, the pass choice and the whole-level dispatcher of imgblt.h.
#include "engine/gr/img/imgblt.h"

#include <array>

#include "base/rtl/assertion.h"
#include "base/rtl/mem.h"
#include "engine/gr/img/imgbltint.h"
#include "engine/gr/img/imgpal.h"

namespace {

// Rows 0 to 7 round the product; rows 8 to 15 are their complements, so that a blend of two
// equal channels gives that channel back at every level.
constexpr std::array<std::array<uint32_t, 256>, 16> BuildBlendTable() {
    std::array<std::array<uint32_t, 256>, 16> table{};
    for (uint32_t alpha = 0; alpha < 8; ++alpha) {
        for (uint32_t value = 0; value < 256; ++value) {
            // Adding 8 before dividing by 15 rounds to nearest: value 255 at level 1 gives 263 /
            // 15 = 17, and level 14 receives the remaining 238.
            table[alpha][value] = (value * alpha + 8) / 15;
            table[15 - alpha][value] = value - table[alpha][value];
        }
    }
    return table;
}

constexpr std::array<std::array<uint32_t, 256>, 16> s_blend = BuildBlendTable();

// The unique key of a blitter: formats below 32 and flags below 8.
uint32_t BltKey(uint32_t destFormat, uint32_t sourceFormat, uint32_t bltFlags) {
    // Five bits each for the destination and the source, then the flags from bit 10: destination
    // 3, source 2 and flags 1 give 3 + 64 + 1024 = 1091.
    return destFormat | sourceFormat << 5 | bltFlags << 10;
}

// The registry is handed the node inside each blitter and a pointer to the blitter itself, so the
// lists must live as long as the registry does.
void AddList(const IImgBltList& list) {
    for (uint32_t i = 0; i < list.count; ++i) {
        CImgBlitter* b = &list.blitters[i];
        TImgRegistry<CImgBlitter>::Add(&b->node, BltKey(b->destFormat, b->sourceFormat, b->bltFlags), b);
    }
}

// The registry is filled on first use, from whichever thread gets there first; it is only read
// afterwards.
struct Registry {
    Registry() {
        ImgAlphaCheckTables();
        ImgPrecTableCheck();
        AddList(IImgBltListPixels());
        AddList(IImgBltListBlockDecode());
        AddList(IImgBltListBlockEncode());
    }
};

// The language constructs a function-local static exactly once, even when several threads arrive
// together; the others wait until the constructor has finished.
void RegistryEnsure() {
    static Registry s_registry;
}

}  // namespace

// A plain array cannot be initialised from a std::array, so these macros spell out its elements:
// four per ROW, then 16, 64 and the 256 of one level.
#define ROW(a, v) s_blend[a][v], s_blend[a][v + 1], s_blend[a][v + 2], s_blend[a][v + 3]
#define ROW16(a, v) ROW(a, v), ROW(a, v + 4), ROW(a, v + 8), ROW(a, v + 12)
#define ROW64(a, v) ROW16(a, v), ROW16(a, v + 16), ROW16(a, v + 32), ROW16(a, v + 48)
#define LEVEL(a) {ROW64(a, 0), ROW64(a, 64), ROW64(a, 128), ROW64(a, 192)}
// Constant data, so that blits running during static initialisation see it.
const uint32_t g_alphaBlendTable[16][256] = {LEVEL(0),  LEVEL(1),  LEVEL(2),  LEVEL(3), LEVEL(4),  LEVEL(5),
                                             LEVEL(6),  LEVEL(7),  LEVEL(8),  LEVEL(9), LEVEL(10), LEVEL(11),
                                             LEVEL(12), LEVEL(13), LEVEL(14), LEVEL(15)};
#undef LEVEL
#undef ROW64
#undef ROW16
#undef ROW

// Each entry repeats its nibble in both halves of the top byte, so level 8 becomes 0x88 and level
// 15 becomes the full 0xFF.
const uint32_t g_alphaExpandTable[16] = {
    0x00000000, 0x11000000, 0x22000000, 0x33000000, 0x44000000, 0x55000000, 0x66000000, 0x77000000,
    0x88000000, 0x99000000, 0xAA000000, 0xBB000000, 0xCC000000, 0xDD000000, 0xEE000000, 0xFF000000,
};

void ImgAlphaCheckTables() {
    for (uint32_t alpha = 0; alpha < 8; ++alpha) {
        for (uint32_t value = 0; value < 256; ++value) {
            ASSERT(g_alphaBlendTable[alpha][value] == (value * alpha + 0x8) / 0xf);
            ASSERT(g_alphaBlendTable[0xf - alpha][value] == value - g_alphaBlendTable[alpha][value]);
        }
    }
    for (uint32_t alpha = 0; alpha < 16; ++alpha)
        ASSERT(g_alphaExpandTable[alpha] == 0x11000000 * alpha);
}

// Fills the registry if needed, then looks the key up. Callers may pass values out of range and
// get null.
const CImgBlitter* ImgBltFind(uint32_t destFormat, uint32_t sourceFormat, uint32_t bltFlags) {
    RegistryEnsure();
    // The range test has to precede BltKey, whose fields would otherwise overlap: destination 33
    // with source 0 has the same key as destination 1 with source 1.
    if (destFormat >= GR_FORMATS || sourceFormat >= GR_FORMATS || bltFlags > 7)
        return nullptr;
    return TImgRegistry<CImgBlitter>::Find(BltKey(destFormat, sourceFormat, bltFlags));
}

namespace {

// The blitter of a one-pass conversion, or null. A copy between two different palettes of P 8 goes
// through ARGB 8888 so that the colours are matched against the destination's palette.
const CImgBlitter* FindDirect(uint32_t destFormat, uint32_t sourceFormat, uint32_t bltFlags, bool palettesEqual) {
    // Only an unblended copy of a format onto itself with differing palettes is refused here; a
    // blending copy keeps its direct blitter, whatever the palettes.
    if (destFormat != sourceFormat || (bltFlags & GR_BLT_ALPHA_BLEND) || palettesEqual)
        return ImgBltFind(destFormat, sourceFormat, bltFlags);
    return nullptr;
}

}  // namespace

bool ImgBltCanConvert(uint32_t destFormat, uint32_t sourceFormat, uint32_t bltFlags, bool palettesEqual) {
    if (FindDirect(destFormat, sourceFormat, bltFlags, palettesEqual))
        return true;
    // Follows the same choice as ImgBltFindPasses and must change along with it, or a conversion
    // reported as possible could stop on an assertion there.
    return ImgBltFind(GR_FORMAT_ARGB8888, sourceFormat, 0) && ImgBltFind(destFormat, GR_FORMAT_ARGB8888, bltFlags);
}

void ImgBltFindPasses(uint32_t destFormat, uint32_t sourceFormat, uint32_t bltFlags, bool palettesEqual,
                      const CImgBlitter** passOne, const CImgBlitter** passTwo) {
    *passOne = FindDirect(destFormat, sourceFormat, bltFlags, palettesEqual);
    *passTwo = nullptr;
    // The first pass only widens the source into a scratch buffer, so it takes no flags; blending
    // and preserving concern the destination and belong to the second pass.
    if (!*passOne) {
        *passOne = ImgBltFind(GR_FORMAT_ARGB8888, sourceFormat, 0);
        *passTwo = ImgBltFind(destFormat, GR_FORMAT_ARGB8888, bltFlags);
        ASSERT(*passOne);
        ASSERT(*passTwo);
    }
}

// Drops the palette of a format that has none. ImgBlt relies on this: two unpaletted sides both
// become null and so compare as equal palettes.
const uint32_t* IImgBltPalette(uint32_t format, const uint32_t* palette, bool dest) {
    if (!(ImgFmtClassify(format) & IMG_FMT_PALETTED))
        return nullptr;
    ASSERT_MSG(palette, dest ? "destPalette" : "sourcePalette");
    return palette;
}

void IImgBltRun(const CImgBlitter* passOne, const CImgBlitter* passTwo, uint8_t* buffer, uint8_t* dest,
                const uint32_t* destPalette, const uint8_t* destInverse, uint32_t destPitch, const uint8_t* source,
                const uint32_t* sourcePalette, uint32_t sourcePitch, const Coord2u& dims) {
    if (!passTwo) {
        passOne->Blt(dest, destPalette, destInverse, destPitch, source, sourcePalette, sourcePitch, dims);
        return;
    }
    // The buffer is tightly packed ARGB 8888, hence the pitch of four bytes a pixel and no palette
    // on its side of either pass.
    passOne->Blt(buffer, nullptr, nullptr, dims.x * 4, source, sourcePalette, sourcePitch, dims);
    passTwo->Blt(dest, destPalette, destInverse, destPitch, buffer, nullptr, dims.x * 4, dims);
}

void ImgCalcLevelPitches(uint32_t format, uint32_t width, uint32_t levels, uint32_t* pitches) {
    Coord2u block = ImgFmtGetBlockSize(format);
    uint32_t multiple = block.x;
    ASSERT(multiple);
    ASSERT(MathIsPow2(multiple));
    uint32_t bits = ImgFmtGetBitCount(format);
    for (uint32_t level = 0; level < levels; ++level) {
        // Rounds the width up to whole blocks with a mask, which is why the block width must be a
        // power of two. DXT1 at width 2 rounds to 4, and 4 x 4 x 4 bits / 8 gives 8 bytes for a
        // row of blocks.
        uint32_t rounded = (width + multiple - 1) & ~(multiple - 1);
        pitches[level] = rounded * block.y * bits / 8;
        width = width > 1 ? width / 2 : 1;
    }
}

// Settles palettes, pitches and passes once, then runs the same blitters over every level, halving
// the dims as it goes.
void ImgBlt(ImgLevels destBits, const uint32_t* destPalette, uint32_t destFormat, const uint32_t* destPitches,
            const ImgLevels sourceBits, const uint32_t* sourcePalette, uint32_t sourceFormat,
            const uint32_t* sourcePitches, const Coord2u& dims, uint32_t levels, uint32_t bltFlags,
            uint32_t* passes) {
    destPalette = IImgBltPalette(destFormat, destPalette, true);
    sourcePalette = IImgBltPalette(sourceFormat, sourcePalette, false);
    ASSERT(levels < MAX_LEVEL_COUNT);

    uint32_t destPitchTable[MAX_LEVEL_COUNT], sourcePitchTable[MAX_LEVEL_COUNT];
    if (!destPitches) {
        ImgCalcLevelPitches(destFormat, dims.x, levels, destPitchTable);
        destPitches = destPitchTable;
    }
    if (!sourcePitches) {
        ImgCalcLevelPitches(sourceFormat, dims.x, levels, sourcePitchTable);
        sourcePitches = sourcePitchTable;
    }

    const CImgBlitter *passOne, *passTwo;
    // Palettes are compared by address, so two separate tables with identical colours still take
    // the two-pass route.
    ImgBltFindPasses(destFormat, sourceFormat, bltFlags, destPalette == sourcePalette, &passOne, &passTwo);
    uint8_t* buffer = nullptr;
    // Sized for level 0, the largest, so one buffer serves every level. The cast comes first so
    // that the product is formed in size_t.
    size_t bufferBytes = size_t(dims.x) * dims.y * 4;
    if (passTwo && bufferBytes)
        buffer = static_cast<uint8_t*>(MemAlloc(bufferBytes, 0, __FILE__, __LINE__));
    // The inverse table depends on the destination palette alone, so it is built once for all
    // levels and freed after the last.
    uint8_t* inverse = destPalette ? ImgPalBuildInverse(destPalette) : nullptr;

    Coord2u d = dims;
    for (uint32_t level = 0; level < levels; ++level) {
        ASSERT(destBits[level]);
        ASSERT(sourceBits[level]);
        IImgBltRun(passOne, passTwo, buffer, destBits[level], destPalette, inverse, destPitches[level],
                   sourceBits[level], sourcePalette, sourcePitches[level], d);
        // Each side halves rounding down and stops at 1, so 4 x 1 is followed by 2 x 1 and then 1
        // x 1.
        d.x = d.x > 1 ? d.x / 2 : 1;
        d.y = d.y > 1 ? d.y / 2 : 1;
    }

    if (inverse)
        ImgPalFreeInverse(inverse);
    MemFree(buffer);
    if (passes)
        *passes = passTwo ? 2 : 1;
}
