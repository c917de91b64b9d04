// Tile textures: bloating a plain tile once, the low tile's pieces, the average colour, ImageMagick
// reading the low tile, the SolidWhite substitute for bad files, and a fuzz of the loader.
#include "engine/map/terrain/terraintiles.h"

#include "engine/gr/grimage.h"
#include "engine/map/terrain/terraintex.h"
#include "testkit/linux.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

namespace {

// A DXT3 block covers 4 x 4 texels in 16 bytes: bytes 0 to 7 hold 4-bit alphas, 8 to 11 two 5:6:5
// colours, 12 to 15 the 2-bit colour indices. The tests below address blocks by these offsets.
const uint32_t TILE_BLOCK = 16;

// Owns the source image until the end of the test, so that a test can still compare the loader's
// result with it after loading the file.
struct PlainTile {
    TArray<uint8_t> file;
    ImgLevels image = nullptr;
    ~PlainTile() { GrImageFree(image); }
};

// A 256 x 256 DXT3 texture of random blocks, saved as ATTX with `levels` levels.
void MakePlainTile(uint32_t seed, uint32_t levels, PlainTile* tile) {
    tile->image = GrImageAlloc(GR_FORMAT_DXT3, {256, 256}, 0, nullptr);
    std::mt19937 random(seed);
    for (uint32_t level = 0; level < 9; ++level) {
        // Levels 7 and 8 are 2 and 1 texels wide, which the division turns into 0 blocks; a level
        // still takes one whole block. Level 0 has 256 / 4 = 64 blocks a side.
        const uint32_t side = std::max(1u, (256u >> level) / 4);
        for (uint32_t i = 0; i < side * side * TILE_BLOCK; ++i)
            tile->image[level][i] = uint8_t(random());
    }
    // A failed ASSERT leaves only this helper, not the test that called it, and needs a function
    // returning void; hence the out parameter here and in BloatTile.
    ASSERT_TRUE(GrImageSave(&tile->file, L"attx", tile->image, nullptr, GR_FORMAT_DXT3, {256, 256}, levels));
}

// A bloated file and the position in it where the chunk container begins, as read from the
// trailer.
struct Bloated {
    TArray<uint8_t> bytes;
    uint32_t offset = 0;
};

void BloatTile(const PlainTile& plain, Bloated* out) {
    TerrainTexTile entry;
    ASSERT_TRUE(TerrainTexTileLoadBytes(&entry, plain.file.Count(), plain.file.Ptr(), &out->bytes));
    // The trailer's first word is the container's start. The container therefore runs from
    // `offset` up to the 12 trailer bytes, which is the span LowTileDds opens.
    std::memcpy(&out->offset, out->bytes.Ptr() + out->bytes.Count() - 12, 4);
    // The entry has no destructor, so whoever loads it frees both images by hand.
    GrImageFree(entry.lowImage);
    GrImageFree(entry.highImage);
}

std::string LowTileDds(const Bloated& b) {
    HRiff riff = RiffOpen(0, b.bytes.Count() - b.offset - 12, b.bytes.Ptr() + b.offset);
    EXPECT_NE(nullptr, riff);
    uint32_t size = 0;
    const void* dds = RiffChunkLock(riff, TERRAIN_TEX_CHUNK_LOW, &size);
    // The copy has to be made before the chunk is unlocked, since the pointer belongs to the lock.
    std::string out(static_cast<const char*>(dds), size);
    RiffChunkUnlock(riff, TERRAIN_TEX_CHUNK_LOW);
    HandleClose(riff);
    return out;
}

void FreeTile(TerrainTexTile* entry) {
    GrImageFree(entry->lowImage);
    GrImageFree(entry->highImage);
    entry->lowImage = entry->highImage = nullptr;
}

// A white block has full alpha (8 bytes 0xFF), first colour 0xFFFF (2 more), second colour 0 and
// all indices 0, so each texel picks the first colour. That gives 10 bytes of 0xFF and 6 of zero.
bool AllBlocksWhite(const ImgLevels image, uint32_t texels, uint32_t levels) {
    for (uint32_t level = 0; level < levels; ++level) {
        const uint32_t side = std::max(1u, (texels >> level) / 4);
        for (uint32_t b = 0; b < side * side; ++b) {
            const uint8_t* block = image[level] + b * TILE_BLOCK;
            for (uint32_t i = 0; i < 10; ++i)
                if (block[i] != 0xFF)
                    return false;
            for (uint32_t i = 10; i < 16; ++i)
                if (block[i] != 0)
                    return false;
        }
    }
    return true;
}

}  // namespace

TEST(TerrainTiles, APlainTileIsBloatedOnceAndReadBackAfterwards) {
    PlainTile plain;
    // Only the top level is saved, so the loader has to make the other eight itself.
    MakePlainTile(1, 1, &plain);
    TerrainTexTile first;
    TArray<uint8_t> rewritten;
    ASSERT_TRUE(TerrainTexTileLoadBytes(&first, plain.file.Count(), plain.file.Ptr(), &rewritten));
    ASSERT_GT(rewritten.Count(), plain.file.Count());
    EXPECT_EQ(TerrainTexAverageColor(first.highImage), first.color);

    TerrainTexTile second;
    TArray<uint8_t> again;
    ASSERT_TRUE(TerrainTexTileLoadBytes(&second, rewritten.Count(), rewritten.Ptr(), &again));
    // An empty buffer tells that the loader found the container of the first run and had nothing
    // to derive again.
    EXPECT_EQ(0u, again.Count());
    EXPECT_EQ(first.color, second.color);
    // DXT3 takes one byte per texel, so 128 * 128 is the size of level 0: 32 x 32 blocks of 16
    // bytes.
    EXPECT_EQ(0, std::memcmp(first.lowImage[0], second.lowImage[0], 128 * 128));
    // The missing levels were generated once, into the file.
    EXPECT_EQ(0, std::memcmp(first.highImage[8], second.highImage[8], 16));
    EXPECT_EQ(0, std::memcmp(first.highImage[0], second.highImage[0], 256 * 256));
    FreeTile(&first);
    FreeTile(&second);
}

TEST(TerrainTiles, PiecesTwelveAndThreeAreTheTopLeftQuadrantPlainAndTurned) {
    PlainTile plain;
    // The comparison below reads level 2 of the random image itself, so the file has to carry that
    // level rather than have it generated from the top one.
    MakePlainTile(2, 0, &plain);
    TerrainTexTile entry;
    ASSERT_TRUE(TerrainTexTileLoadBytes(&entry, plain.file.Count(), plain.file.Ptr(), nullptr));
    const uint8_t* source = plain.image[2];   // 16 x 16 blocks
    const uint8_t* low = entry.lowImage[0];   // 16 pieces of 8 x 8 blocks
    for (uint32_t y = 0; y < 8; ++y) {
        for (uint32_t x = 0; x < 8; ++x) {
            // The source quadrant sits in a level 16 blocks wide, while a piece is stored on its
            // own with rows of 8 blocks. Piece p begins at block p * 64.
            const uint8_t* s = source + (y * 16 + x) * TILE_BLOCK;
            EXPECT_EQ(0, std::memcmp(s, low + (12 * 64 + y * 8 + x) * TILE_BLOCK, TILE_BLOCK)) << x << "," << y;
            // Turned: the block at the opposite place, its texels in reverse order.
            const uint8_t* t = low + (3 * 64 + (7 - y) * 8 + (7 - x)) * TILE_BLOCK;
            // Texel 5 turns into texel 10: its alpha moves from the high half of byte 2 to the low
            // half of byte 5, its index from bits 2 and 3 of byte 13 to bits 4 and 5 of byte 14.
            for (uint32_t texel = 0; texel < 16; ++texel) {
                const uint32_t back = 15 - texel;
                EXPECT_EQ((s[texel / 2] >> (4 * (texel % 2))) & 15, (t[back / 2] >> (4 * (back % 2))) & 15);
                EXPECT_EQ((s[12 + texel / 4] >> (2 * (texel % 4))) & 3, (t[12 + back / 4] >> (2 * (back % 4))) & 3);
            }
            // Turning a block moves only alphas and indices; the two colours they choose from stay
            // as they are.
            EXPECT_EQ(0, std::memcmp(s + 8, t + 8, 4));
        }
    }
    FreeTile(&entry);
}

TEST(TerrainTiles, AverageColourOfTheLastLevel) {
    // Indices 2 and 3 mix the two colours 2:1 and 1:2. For red 31 and blue 31 that is 20.67 and
    // 10.33, rounded to 21 and 10.
    const struct {
        uint8_t index;
        uint16_t color;
    } cases[] = {{0, 0xF800}, {1, 0x001F}, {2, uint16_t(21 << 11 | 10)}, {3, uint16_t(10 << 11 | 21)}};
    ImgLevels image = GrImageAlloc(GR_FORMAT_DXT3, {256, 256}, 0, nullptr);
    for (const auto& c : cases) {
        uint8_t* block = image[8];
        // Only level 8 is filled, since the average is taken from it alone. Its colours are stored
        // low byte first: 0xF800 red, then 0x001F blue. The low two bits of byte 12 are the index
        // of the first texel.
        std::memset(block, 0, TILE_BLOCK);
        block[8] = 0x00;
        block[9] = 0xF8;
        block[10] = 0x1F;
        block[11] = 0x00;
        block[12] = c.index;
        EXPECT_EQ(c.color, TerrainTexAverageColor(image)) << int(c.index);
    }
    GrImageFree(image);
}

TEST(TerrainTiles, ImageMagickReadsTheLowTileAsA128SquareDxt3OfFourLevels) {
    PlainTile plain;
    MakePlainTile(3, 0, &plain);
    Bloated bloated;
    BloatTile(plain, &bloated);
    // The chunk holds a complete DDS file, header included, so a decoder that shares no code with
    // the engine can judge it.
    const std::string dds = LowTileDds(bloated);
    const LinuxResult run = LinuxRun({"imagemagick"}, "cat > low.dds && identify -format '%m %w %h %[compression] %B' low.dds",
                                     dds);
    ASSERT_EQ(0, run.exitCode) << run.err;
    // 128 header bytes, then 16384 + 4096 + 1024 + 256 bytes of blocks: four levels.
    EXPECT_EQ("DDS 128 128 DXT3 21888", run.out);
}

TEST(TerrainTiles, BadFilesDrawSolidWhite) {
    PlainTile plain;
    MakePlainTile(4, 0, &plain);
    Bloated bloated;
    BloatTile(plain, &bloated);

    PlainTile small;
    // A well-formed texture whose size alone makes it unusable as a tile; its texels do not
    // matter.
    small.image = GrImageAlloc(GR_FORMAT_DXT3, {64, 64}, 0, nullptr);
    TArray<uint8_t> smallFile;
    GrImageSave(&smallFile, L"attx", small.image, nullptr, GR_FORMAT_DXT3, {64, 64}, 0);

    // The bloated file with its colour chunk cut to one byte.
    std::string wrongColor(reinterpret_cast<const char*>(bloated.bytes.Ptr()), bloated.bytes.Count());
    const std::string tail = wrongColor.substr(wrongColor.size() - 12);
    // Takes off the 12 trailer bytes and the second byte of the colour; the next line takes its
    // first byte and the 8-byte chunk header. What is appended is a header with id 2 and size 1,
    // one data byte and the old trailer, still right because the container's start has not moved.
    wrongColor.erase(wrongColor.size() - 13);
    wrongColor.erase(wrongColor.size() - 1 - 8, 9);
    wrongColor += std::string("\x02\0\0\0\x01\0\0\0\x7F", 9) + tail;

    const std::string junk = "not a texture at all";
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"junk", junk},
        {"a 64 x 64 texture", std::string(reinterpret_cast<const char*>(smallFile.Ptr()), smallFile.Count())},
        {"a colour chunk of one byte", wrongColor},
        {"a trailer alone", std::string("\0\0\0\0\0\0\0\0XTTA", 12)},
    };
    // Even after a failure the entry has both images in full size, so a caller can draw it without
    // a special case and must free it like a loaded one.
    for (const auto& c : cases) {
        TerrainTexTile entry;
        EXPECT_FALSE(TerrainTexTileLoadBytes(&entry, uint32_t(c.bytes.size()), c.bytes.data(), nullptr)) << c.name;
        EXPECT_EQ(0xFFFF, entry.color) << c.name;
        EXPECT_TRUE(AllBlocksWhite(entry.lowImage, 128, 4)) << c.name;
        EXPECT_TRUE(AllBlocksWhite(entry.highImage, 256, 9)) << c.name;
        FreeTile(&entry);
    }
}

TEST(TerrainTiles, ATrailerPointingPastItselfIsBloatedAfresh) {
    PlainTile plain;
    MakePlainTile(5, 0, &plain);
    TArray<uint8_t> file;
    file.Set(plain.file.Ptr(), plain.file.Count());
    // The magic is right but the start lies far behind the end of the file. So close to the top of
    // 32 bits, adding 16 wraps to 0, so a bounds check made with a sum could be fooled.
    const uint32_t trailer[3] = {0xFFFFFFF0u, 0, TERRAIN_TEX_TRAILER_MAGIC};
    file.AddRange(reinterpret_cast<const uint8_t*>(trailer), sizeof(trailer));
    TerrainTexTile entry;
    TArray<uint8_t> rewritten;
    EXPECT_TRUE(TerrainTexTileLoadBytes(&entry, file.Count(), file.Ptr(), &rewritten));
    // A filled buffer shows that the bad container was ignored and a new one derived from the
    // texture in front of it.
    EXPECT_GT(rewritten.Count(), 0u);
    FreeTile(&entry);
}

TEST(TerrainTiles, TileNamesOutsideTheArchiveAndBesideTheMapAreNotOpened) {
    TerrainTexContext textures;
    TerrainTexInit(&textures);
    // A drive path, a path leading upwards and a plain name with no file behind it. The repeated
    // name has to share one entry, so four ids make three entries.
    const wchar_t* names[] = {L"C:\\windows\\win.ini", L"..\\up.attx", L"missing.attx", L"missing.attx"};
    TerrainTexSetTiles(&textures, 4, names);
    ASSERT_EQ(4u, textures.tiles.entries.Count());
    EXPECT_EQ(3u, textures.tiles.named.Count());
    EXPECT_EQ(textures.tiles.entries[2], textures.tiles.entries[3]);
    for (uint32_t i = 0; i < 4; ++i)
        EXPECT_EQ(0xFFFF, textures.tileColors[i]);
    TerrainTexFree(&textures);

    TerrainTexContext empty;
    TerrainTexInit(&empty);
    // With no names there is still one entry to draw, but no tile colour, as colours are kept per
    // given name.
    TerrainTexSetTiles(&empty, 0, nullptr);
    ASSERT_EQ(1u, empty.tiles.entries.Count());
    EXPECT_EQ(L"SolidWhite", empty.tiles.entries[0]->name);
    EXPECT_EQ(0u, empty.tileColors.Count());
    TerrainTexFree(&empty);
}

// Mutated bloated files load or fall back to SolidWhite; what loads is read whole.
TEST(TerrainTiles, FuzzedFilesNeverCrashTheLoader) {
    PlainTile plain;
    MakePlainTile(6, 0, &plain);
    Bloated bloated;
    BloatTile(plain, &bloated);
    // A fixed seed makes a failing round repeat on the next run.
    std::mt19937 random(77);
    for (int round = 0; round < 200; ++round) {
        std::string bytes(reinterpret_cast<const char*>(bloated.bytes.Ptr()), bloated.bytes.Count());
        const int flips = 1 + int(random() % 8);
        for (int f = 0; f < flips; ++f) {
            // Aim at the container and the trailer as often as at the texture.
            const size_t span = random() % 2 ? bytes.size() : bytes.size() - bloated.offset;
            // Counts back from the end: with the short span the change lands in the container or
            // the trailer.
            bytes[bytes.size() - 1 - random() % span] = char(random());
        }
        // Every tenth round also cuts the file, to anything from nothing to one byte less than its
        // full length.
        if (round % 10 == 0)
            bytes.resize(random() % bytes.size());
        TerrainTexTile entry;
        // The result is ignored because both outcomes are allowed; either way the entry must hold
        // readable images.
        TerrainTexTileLoadBytes(&entry, uint32_t(bytes.size()), bytes.data(), nullptr);
        uint32_t sum = entry.color;
        for (uint32_t level = 0; level < 4; ++level)
            for (uint32_t i = 0; i < (32u >> level) * (32u >> level) * TILE_BLOCK; ++i)
                sum += entry.lowImage[level][i];
        sum += TerrainTexAverageColor(entry.highImage);
        // True for any unsigned sum; it only gives the reads above a use.
        EXPECT_GE(sum, 0u);
        FreeTile(&entry);
    }
}
