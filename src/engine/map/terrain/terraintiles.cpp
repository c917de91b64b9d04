// Tile textures and the terrain texture file of terraintiles.h.
#include "engine/map/terrain/terraintiles.h"

#include "base/os/win32/ospath.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "engine/gr/grimage.h"

#include <cstring>
#include <cwctype>

namespace {

// Turns a plain 256 x 256 DXT3 texture into a bloated file and loads such files into tile entries.
// A bloated file holds the saved high image, then a container with the low tile and the average
// colour, then a trailer giving the container's offset. TerrainTexTileLoadBytes looks for the
// trailer first; without one it builds the bloated bytes and reads them back through the same
// loader. Whatever fails ends as a solid white entry, so an entry has both images after each load.
const uint32_t BLOCK_BYTES = 16;
// Three 32-bit words: container offset, zero, magic.
const uint32_t TRAILER_BYTES = 12;
const uint32_t SOURCE_LEVEL = 2;           // the 64 x 64 level the pieces come from
const uint32_t SOURCE_TEXELS = 64;
const uint32_t PIECE_TEXELS = 32;
const uint32_t PIECES = 16;
const uint32_t PIECE_COLUMNS = 4;
// Must be tested before decoding, since its bits would otherwise read as a turned quadrant in row
// 16383.
const uint32_t NO_SOURCE = 0xFFFFFFFF;
const uint32_t SOURCE_ROTATED = 0x8000;

// Per piece, the quadrant of the 64 x 64 level drawn first and one laid over it (bit 0 the
// quadrant's column, bits 1 to 14 its row, bit 15 turned by 180 degrees).
const uint32_t s_pieceTable[PIECES][2] = {
    {0x8000, 0x0000},    {0x8003, NO_SOURCE}, {0x0001, NO_SOURCE}, {0x8000, NO_SOURCE},
    {0x8001, NO_SOURCE}, {0x0002, NO_SOURCE}, {0x8001, 0x0001},    {0x0002, 0x0001},
    {0x0003, NO_SOURCE}, {0x8003, 0x0003},    {0x8002, NO_SOURCE}, {0x8000, 0x0003},
    {0x0000, NO_SOURCE}, {0x0000, 0x8003},    {0x0000, 0x0001},    {0x8002, 0x0002},
};

const uint8_t SOLID_WHITE_BLOCK[BLOCK_BYTES] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                                0xFF, 0xFF, 0,    0,    0,    0,    0,    0};

uint32_t Read32(const uint8_t* p) {
    // Copied bytewise because the trailer can start at any address, aligned or not.
    uint32_t v;
    std::memcpy(&v, p, sizeof(v));
    return v;
}

void Append32(TArray<uint8_t>* out, uint32_t v) {
    out->AddRange(reinterpret_cast<const uint8_t*>(&v), sizeof(v));
}

uint32_t LevelBlocks(uint32_t texels, uint32_t level) {
    // A level smaller than a block still occupies one: 256 texels give 64 x 64 blocks at level 0
    // and a single block at level 7.
    const uint32_t side = (texels >> level) < 4 ? 1 : (texels >> level) / 4;
    return side * side;
}

ImgLevels SolidImage(uint32_t texels, uint32_t levels) {
    ImgLevels image = GrImageAlloc(GR_FORMAT_DXT3, {texels, texels}, levels, nullptr);
    for (uint32_t level = 0; level < levels; ++level)
        for (uint32_t b = 0; b < LevelBlocks(texels, level); ++b)
            std::memcpy(image[level] + b * BLOCK_BYTES, SOLID_WHITE_BLOCK, BLOCK_BYTES);
    return image;
}

// A DXT3 block turned by 180 degrees: its texels in reverse order.
void RotateBlock(const uint8_t* in, uint8_t* out) {
    // Alpha takes four bits per texel, so reversing the texels means reversing the bytes and
    // swapping the halves of each.
    for (uint32_t i = 0; i < 8; ++i)
        out[i] = uint8_t((in[7 - i] >> 4) | (in[7 - i] << 4));
    // The two end point colours stay in place, so the indices keep their meaning.
    std::memcpy(out + 8, in + 8, 4);
    for (uint32_t i = 0; i < 4; ++i) {
        const uint8_t b = in[15 - i];
        // Reverses the four 2-bit indices of a row: 0xE4 (3, 2, 1, 0 from the top bits) becomes
        // 0x1B.
        out[12 + i] = uint8_t((b >> 6) | ((b >> 2) & 0x0C) | ((b << 2) & 0x30) | (b << 6));
    }
}

// Each 32 x 32 quadrant of the 64 x 64 source turned by 180 degrees in place, with its smaller levels.
ImgLevels RotatedQuadrants(const ImgLevels source) {
    // Counted in blocks: 16 to a side, 8 to a quadrant.
    const uint32_t side = SOURCE_TEXELS / 4, quadrant = side / 2;
    ImgLevels rotated = GrImageAlloc(GR_FORMAT_DXT3, {SOURCE_TEXELS, SOURCE_TEXELS}, 0, nullptr);
    for (uint32_t by = 0; by < side; ++by) {
        for (uint32_t bx = 0; bx < side; ++bx) {
            const uint32_t qx = bx / quadrant, qy = by / quadrant;
            // Mirrors the block inside its own quadrant: column 0 goes to 7, column 9 to 14.
            // Together with RotateBlock this turns the whole quadrant without moving it.
            const uint32_t tx = quadrant * qx + quadrant - 1 - bx % quadrant;
            const uint32_t ty = quadrant * qy + quadrant - 1 - by % quadrant;
            RotateBlock(source[0] + (by * side + bx) * BLOCK_BYTES, rotated[0] + (ty * side + tx) * BLOCK_BYTES);
        }
    }
    // Only level 0 was turned by hand; the smaller levels are derived from it and so come out
    // turned as well.
    GrImageGenerateLevels(rotated, nullptr, GR_FORMAT_DXT3, {SOURCE_TEXELS, SOURCE_TEXELS}, 1, 0, 0.0f);
    return rotated;
}

void BlitSource(ImgLevels pieces, uint32_t piece, uint32_t source, const ImgLevels plain, const ImgLevels rotated,
                uint32_t flags) {
    // Source 0x8003 gives column 1 and row 1, the rectangle from (32, 32) to (64, 64), taken from
    // the turned image.
    const uint32_t qx = source & 1, qy = (source & 0x7FFE) >> 1;
    const ImgRect rect = {PIECE_TEXELS * qx, PIECE_TEXELS * qy, PIECE_TEXELS * qx + PIECE_TEXELS,
                          PIECE_TEXELS * qy + PIECE_TEXELS};
    // Pieces fill the low tile four to a row: piece 6 lands at (64, 32).
    const Coord2u at(PIECE_TEXELS * (piece % PIECE_COLUMNS), PIECE_TEXELS * (piece / PIECE_COLUMNS));
    GrImageBlt(pieces, nullptr, GR_FORMAT_DXT3, at, {LTILE_TEXEL_CX, LTILE_TEXEL_CY},
               (source & SOURCE_ROTATED) ? rotated : plain, nullptr, GR_FORMAT_DXT3, rect,
               {SOURCE_TEXELS, SOURCE_TEXELS}, LTILE_LEVELS, flags);
}

// The low tile with its blocks regrouped piece by piece, level by level.
ImgLevels PieceOrder(const ImgLevels pieces) {
    ImgLevels ordered = GrImageAlloc(GR_FORMAT_DXT3, {LTILE_TEXEL_CX, LTILE_TEXEL_CY}, LTILE_LEVELS, nullptr);
    for (uint32_t level = 0; level < LTILE_LEVELS; ++level) {
        // A piece is 8, 4, 2, then 1 block wide, so this layout works for at most four levels.
        const uint32_t pieceBlocks = (PIECE_TEXELS / 4) >> level, rowBlocks = PIECE_COLUMNS * pieceBlocks;
        uint8_t* out = ordered[level];
        for (uint32_t p = 0; p < PIECES; ++p) {
            const uint32_t x0 = pieceBlocks * (p % PIECE_COLUMNS), y0 = pieceBlocks * (p / PIECE_COLUMNS);
            for (uint32_t y = 0; y < pieceBlocks; ++y) {
                // Rows of one piece lie a full tile row apart in the source but adjacent in the
                // output. At level 0 piece 5 starts at source block 8 * 32 + 8 = 264 and at output
                // block 5 * 64 = 320.
                std::memcpy(out, pieces[level] + ((y0 + y) * rowBlocks + x0) * BLOCK_BYTES, pieceBlocks * BLOCK_BYTES);
                out += pieceBlocks * BLOCK_BYTES;
            }
        }
    }
    return ordered;
}

uint32_t Expand5(uint32_t v) {
    // Repeats the top bits at the bottom so the full range is reached: 31 becomes 255, 16 becomes
    // 132.
    return v << 3 | v >> 2;
}

uint32_t Expand6(uint32_t v) {
    return v << 2 | v >> 4;
}

// Reads a bloated file; false when its parts are not what a bloated tile texture holds.
bool LoadBloated(TerrainTexTile* entry, uint32_t bytes, const uint8_t* data, uint32_t offset) {
    // The container ends where the trailer starts. The subtraction cannot wrap because
    // TrailerOffset has already bounded the offset.
    HRiff riff = RiffOpen(RIFF_OPEN_IN_PLACE, bytes - offset - TRAILER_BYTES, data + offset);
    if (!riff)
        return false;
    bool ok = false;
    uint32_t size = 0, format = 0, levels = 0;
    Coord2u dims;
    const void* low = RiffChunkLock(riff, TERRAIN_TEX_CHUNK_LOW, &size);
    ImgLevels lowImage = nullptr;
    // Files come from outside: a low tile of another shape is refused, not trusted.
    if (low && GrImageLoad(size, low, &lowImage, nullptr, &format, &dims, &levels) && format == GR_FORMAT_DXT3 &&
        dims.x == LTILE_TEXEL_CX && dims.y == LTILE_TEXEL_CY && levels >= LTILE_LEVELS) {
        const void* color = RiffChunkLock(riff, TERRAIN_TEX_CHUNK_COLOR, &size);
        ImgLevels highImage = nullptr;
        // The high image is everything before the container, hence offset as its size.
        if (color && size == sizeof(uint16_t) &&
            GrImageLoad(offset, data, &highImage, nullptr, &format, &dims, &levels) && format == GR_FORMAT_DXT3 &&
            dims.x == HTILE_TEXEL_CX && dims.y == HTILE_TEXEL_CY) {
            std::memcpy(&entry->color, color, sizeof(entry->color));
            entry->lowImage = lowImage;
            entry->highImage = highImage;
            // Ownership passes to the entry only once both images and the colour have been
            // accepted. Clearing the locals keeps the frees below from touching them; on a refusal
            // those frees release what was loaded.
            lowImage = highImage = nullptr;
            ok = true;
        }
        GrImageFree(highImage);
        if (color)
            RiffChunkUnlock(riff, TERRAIN_TEX_CHUNK_COLOR);
    }
    GrImageFree(lowImage);
    if (low)
        RiffChunkUnlock(riff, TERRAIN_TEX_CHUNK_LOW);
    HandleClose(riff);
    return ok;
}

// The bloated form of a plain 256 x 256 DXT3 texture; false for anything else.
bool Bloat(uint32_t bytes, const void* data, TArray<uint8_t>* out) {
    ImgLevels image = nullptr;
    uint32_t format = 0, levels = 0;
    Coord2u dims;
    if (!GrImageLoad(bytes, data, &image, nullptr, &format, &dims, &levels))
        return false;
    bool ok = format == GR_FORMAT_DXT3 && dims.x == HTILE_TEXEL_CX && dims.y == HTILE_TEXEL_CY;
    if (ok) {
        // Fills in the levels the file lacks: TerrainTexPack reads level 2 and
        // TerrainTexAverageColor the last one.
        GrImageGenerateLevels(image, nullptr, format, dims, levels, 0, 0.0f);
        out->SetCount(0);
        ok = GrImageSave(out, L"attx", image, nullptr, format, dims, 0) != 0;
    }
    if (ok) {
        // The output was emptied before the image was saved, so its size now is where the
        // container will begin.
        const uint32_t offset = out->Count();
        HRiff riff = RiffCreate(TERRAIN_TEX_RIFF_TYPE);
        // Both calls write to the container: the first the low tile, the second the average
        // colour. LoadBloated refuses a container lacking either.
        TerrainTexPack(riff, image);
        TerrainTexUnpack(riff, image);
        RiffSave(riff, out);
        HandleClose(riff);
        Append32(out, offset);
        Append32(out, 0);
        Append32(out, TERRAIN_TEX_TRAILER_MAGIC);
    }
    GrImageFree(image);
    return ok;
}

// The container's offset when the contents end with a trailer that points inside them.
bool TrailerOffset(uint32_t bytes, const uint8_t* data, uint32_t* offset) {
    if (bytes < TRAILER_BYTES)
        return false;
    const uint8_t* trailer = data + bytes - TRAILER_BYTES;
    // The middle word must be zero too; otherwise the contents are treated as a plain texture.
    if (Read32(trailer + 8) != TERRAIN_TEX_TRAILER_MAGIC || Read32(trailer + 4) != 0)
        return false;
    *offset = Read32(trailer);
    // An offset past the trailer would wrap the container's size: such a file is bloated afresh.
    return *offset <= bytes - TRAILER_BYTES;
}

void FreeImages(TerrainTexTile* entry) {
    GrImageFree(entry->lowImage);
    GrImageFree(entry->highImage);
    // Cleared so that an entry can be emptied repeatedly or filled again.
    entry->lowImage = entry->highImage = nullptr;
}

}  // namespace

void TerrainTileSetFree(TerrainTileSet* set) {
    // Images and entries are released through named alone; entries is merely cleared.
    for (uint32_t i = 0; i < set->named.Count(); ++i) {
        FreeImages(set->named[i]);
        MemDeleteObject(set->named[i]);
    }
    set->named.Clear();
    set->entries.Clear();
}

TerrainTexTile* TerrainTileSetFind(const TerrainTileSet* set, const wchar_t* name) {
    for (uint32_t i = 0; i < set->named.Count(); ++i) {
        const std::wstring& known = set->named[i]->name;
        const wchar_t* a = known.c_str();
        const wchar_t* b = name;
        // Ignores case. A shorter name stops the loop at its terminator, so neither string is read
        // past its end.
        while (*a && std::towlower(*a) == std::towlower(*b)) {
            ++a;
            ++b;
        }
        // Both must have ended, or a name would match a longer one that starts with it.
        if (!*a && !*b)
            return set->named[i];
    }
    return nullptr;
}

TerrainTexTile* TerrainTileSetSolidWhite(TerrainTileSet* set) {
    static const wchar_t NAME[] = L"SolidWhite";
    // One white entry is shared: later calls find it by name.
    if (TerrainTexTile* white = TerrainTileSetFind(set, NAME))
        return white;
    TerrainTexTile* white = MemNewObject<TerrainTexTile>(__FILE__, __LINE__);
    white->name = NAME;
    TerrainTexTileSolidWhite(white);
    // From here the set owns the entry, and TerrainTileSetFree deletes it.
    set->named.Add(white);
    return white;
}

void TerrainTexTileSolidWhite(TerrainTexTile* entry) {
    FreeImages(entry);
    entry->lowImage = SolidImage(LTILE_TEXEL_CX, LTILE_LEVELS);
    entry->highImage = SolidImage(HTILE_TEXEL_CX, HTILE_LEVELS);
    entry->color = 0xFFFF;
}

bool TerrainTexTileLoadBytes(TerrainTexTile* entry, uint32_t bytes, const void* data, TArray<uint8_t>* rewritten) {
    // Earlier images go first, so a failed load cannot leave the previous texture in place.
    FreeImages(entry);
    const uint8_t* contents = static_cast<const uint8_t*>(data);
    uint32_t offset = 0;
    if (TrailerOffset(bytes, contents, &offset)) {
        if (LoadBloated(entry, bytes, contents, offset))
            return true;
        // Contents with a valid trailer but refused parts turn white at once; they are not
        // converted again.
        TerrainTexTileSolidWhite(entry);
        return false;
    }
    TArray<uint8_t> bloated;
    bool ok = Bloat(bytes, data, &bloated) && TrailerOffset(bloated.Count(), bloated.Ptr(), &offset) &&
              LoadBloated(entry, bloated.Count(), bloated.Ptr(), offset);
    if (!ok) {
        TerrainTexTileSolidWhite(entry);
        return false;
    }
    // Filled only after a successful conversion. It stays untouched when the contents were already
    // bloated or were refused.
    if (rewritten)
        rewritten->Set(bloated.Ptr(), bloated.Count());
    return true;
}

void TerrainTexPack(HRiff riff, const ImgLevels image) {
    // Skipping two levels makes index 0 of source the 64 x 64 image (256 >> 2), with the smaller
    // ones after it.
    const ImgLevels source = image + SOURCE_LEVEL;
    ImgLevels rotated = RotatedQuadrants(source);
    ImgLevels pieces = GrImageAlloc(GR_FORMAT_DXT3, {LTILE_TEXEL_CX, LTILE_TEXEL_CY}, LTILE_LEVELS, nullptr);
    for (uint32_t p = 0; p < PIECES; ++p) {
        // The opaque quadrant has to come first, because the second is blended over what is
        // already there.
        BlitSource(pieces, p, s_pieceTable[p][0], source, rotated, 0);
        if (s_pieceTable[p][1] != NO_SOURCE)
            BlitSource(pieces, p, s_pieceTable[p][1], source, rotated, GR_BLT_ALPHA_BLEND);
    }
    ImgLevels ordered = PieceOrder(pieces);
    TArray<uint8_t>* chunk = RiffChunkWriteLock(riff, TERRAIN_TEX_CHUNK_LOW);
    GrImageSave(chunk, L"dds", ordered, nullptr, GR_FORMAT_DXT3, {LTILE_TEXEL_CX, LTILE_TEXEL_CY}, LTILE_LEVELS);
    RiffChunkWriteUnlock(riff, TERRAIN_TEX_CHUNK_LOW);
    GrImageFree(ordered);
    GrImageFree(pieces);
    GrImageFree(rotated);
}

void TerrainTexPieceSources(uint32_t piece, uint32_t sources[2]) {
    // The piece must be below 16; nothing here checks it.
    sources[0] = s_pieceTable[piece][0];
    sources[1] = s_pieceTable[piece][1];
}

uint16_t TerrainTexAverageColor(const ImgLevels image) {
    // The smallest level stands in for the average of the whole image; only its first texel is
    // decoded.
    const uint8_t* block = image[HTILE_LEVELS - 1];
    const uint32_t c0 = block[8] | block[9] << 8, c1 = block[10] | block[11] << 8;
    const uint32_t e0[3] = {Expand5(c0 >> 11), Expand6((c0 >> 5) & 0x3F), Expand5(c0 & 0x1F)};
    const uint32_t e1[3] = {Expand5(c1 >> 11), Expand6((c1 >> 5) & 0x3F), Expand5(c1 & 0x1F)};
    const uint32_t index = block[12] & 3;
    uint32_t rgb[3];
    for (uint32_t k = 0; k < 3; ++k) {
        // Adding 1 before dividing rounds the thirds to nearest: end points 255 and 0 give (510 +
        // 1) / 3 = 170.
        const uint32_t palette[4] = {e0[k], e1[k], (2 * e0[k] + e1[k] + 1) / 3, (e0[k] + 2 * e1[k] + 1) / 3};
        rgb[k] = palette[index];
    }
    // Undoes the expansion with rounding: 132 gives 16 again. Subtracting first keeps 255 at (255
    // - 7 + 4) / 8 = 31; without it the result would be 32 and spill into the neighbouring field.
    const uint32_t r5 = (rgb[0] - rgb[0] / 32 + 4) / 8, g6 = (rgb[1] - rgb[1] / 64 + 2) / 4;
    const uint32_t b5 = (rgb[2] - rgb[2] / 32 + 4) / 8;
    return uint16_t(r5 << 11 | g6 << 5 | b5);
}

void TerrainTexUnpack(HRiff riff, const ImgLevels image) {
    const uint16_t color = TerrainTexAverageColor(image);
    TArray<uint8_t>* chunk = RiffChunkWriteLock(riff, TERRAIN_TEX_CHUNK_COLOR);
    // Exactly two bytes, the size LoadBloated insists on.
    chunk->AddRange(reinterpret_cast<const uint8_t*>(&color), sizeof(color));
    RiffChunkWriteUnlock(riff, TERRAIN_TEX_CHUNK_COLOR);
}
