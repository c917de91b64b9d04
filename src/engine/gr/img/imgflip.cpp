// Implements the flips of imgflip.h.
#include "engine/gr/img/imgflip.h"

#include "base/rtl/assertion.h"
#include "base/rtl/mem.h"
#include "engine/gr/img/imgblt.h"

namespace {

// Packs the directions above the key, so keys must stay below 256. Flipping 32-bit pixels both
// ways gives 32 | 256 | 512 = 800.
uint32_t FlipKey(uint32_t key, bool horizontal, bool vertical) { return key | horizontal << 8 | vertical << 9; }

void SwapBytes(uint8_t* a, uint8_t* b, uint32_t bytes) {
    for (uint32_t i = 0; i < bytes; ++i) {
        uint8_t t = a[i];
        a[i] = b[i];
        b[i] = t;
    }
}

// Moves units (pixels or blocks) of `unit` bytes: unit (x, y) trades places with its mirror, and
// `mirror` is applied to every unit once.
template <class Mirror>
void FlipUnits(uint8_t* bits, uint32_t w, uint32_t h, uint32_t pitch, uint32_t unit, bool horizontal, bool vertical,
               Mirror mirror) {
    auto at = [&](uint32_t x, uint32_t y) { return bits + size_t(y) * pitch + size_t(x) * unit; };
    for (uint32_t y = 0; y < h; ++y) {
        for (uint32_t x = 0; x < w; ++x) {
            uint32_t tx = horizontal ? w - 1 - x : x, ty = vertical ? h - 1 - y : y;
            uint64_t self = uint64_t(y) * w + x, other = uint64_t(ty) * w + tx;
            // A pair is handled once, from its earlier unit; handling it again from the later one
            // would swap it back. In a row of 5 flipped horizontally, x = 0 trades with 4, x = 2
            // is its own mirror, and x = 3 is skipped.
            if (other < self)
                continue;
            if (other != self)
                SwapBytes(at(x, y), at(tx, ty), unit);
            mirror(at(x, y));
            // A unit that is its own mirror must not be mirrored a second time, since that would
            // undo the first.
            if (other != self)
                mirror(at(tx, ty));
        }
    }
}

class PixelFlipOp : public ImgFlipOp {
public:
    PixelFlipOp(uint32_t bitCount, bool horizontal, bool vertical)
        : ImgFlipOp(bitCount, horizontal, vertical), m_bytes(bitCount / 8), m_horizontal(horizontal), m_vertical(vertical) {}
    void Flip(uint8_t* bits, const Coord2u& dims, uint32_t pitch) const override {
        FlipUnits(bits, dims.x, dims.y, pitch, m_bytes, m_horizontal, m_vertical, [](uint8_t*) {});
    }

private:
    uint32_t m_bytes;
    bool m_horizontal, m_vertical;
};

// Per-pixel fields of a block: {byte offset, bits a pixel, bytes of the field}.
struct BlockField {
    uint32_t offset, bits, bytes;
};

// Sizes follow from 16 pixels a block: 2 bits each make 4 bytes after the two 16-bit end points, 4
// bits make 8 bytes, and 3 bits make 6 bytes after two alpha end point bytes.
const BlockField COLOR_INDICES = {4, 2, 4};
const BlockField EXPLICIT_ALPHA = {0, 4, 8};
const BlockField INTERP_ALPHA = {2, 3, 6};

// The per-pixel fields of a block kind; the colour field's offset moves by 8 after an alpha part.
uint32_t KindFields(uint32_t kind, BlockField fields[2]) {
    switch (kind) {
        case 0: fields[0] = COLOR_INDICES; return 1;
        case 1: fields[0] = EXPLICIT_ALPHA; fields[1] = {8 + COLOR_INDICES.offset, 2, 4}; return 2;
        case 2: fields[0] = INTERP_ALPHA; fields[1] = {8 + COLOR_INDICES.offset, 2, 4}; return 2;
        default: fields[0] = INTERP_ALPHA; return 1;
    }
}

// Moves each pixel (x, y) of the w x h region of one block to its mirror; pixels outside the
// region and the end points stay.
void RearrangeBlock(uint8_t* block, uint32_t kind, uint32_t w, uint32_t h, bool horizontal, bool vertical) {
    BlockField fields[2];
    uint32_t count = KindFields(kind, fields);
    for (uint32_t f = 0; f < count; ++f) {
        const BlockField& field = fields[f];
        // v keeps the old field while out takes the moves, so no pixel is read after being
        // overwritten.
        uint64_t v = IImgLoadBytes(block + field.offset, field.bytes), out = v;
        uint64_t mask = (uint64_t(1) << field.bits) - 1;
        for (uint32_t y = 0; y < h; ++y) {
            for (uint32_t x = 0; x < w; ++x) {
                uint32_t tx = horizontal ? w - 1 - x : x, ty = vertical ? h - 1 - y : y;
                // The row stride is 4 even when w is smaller. With 2-bit indices, w = 2 and a
                // horizontal flip, pixel 0 moves from bit 0 to bit 2, pixel 1 to bit 0, and pixels
                // 2 and 3 stay.
                uint32_t from = field.bits * (y * 4 + x), to = field.bits * (ty * 4 + tx);
                out = (out & ~(mask << to)) | (((v >> from) & mask) << to);
            }
        }
        IImgStoreBytes(block + field.offset, field.bytes, out);
    }
}

class BlockFlipOp : public ImgFlipOp {
public:
    BlockFlipOp(uint32_t kind, bool horizontal, bool vertical)
        : ImgFlipOp(kind, horizontal, vertical), m_kind(kind), m_horizontal(horizontal), m_vertical(vertical) {}
    void Flip(uint8_t* bits, const Coord2u& dims, uint32_t pitch) const override {
        // Kinds 0 and 3 hold a colour part or an alpha part alone, 8 bytes; the others hold both.
        uint32_t unit = m_kind == 0 || m_kind == 3 ? 8 : 16;
        uint32_t kind = m_kind;
        bool h = m_horizontal, v = m_vertical;
        FlipUnits(bits, (dims.x + 3) / 4, (dims.y + 3) / 4, pitch, unit, h, v,
                  [=](uint8_t* block) { RearrangeBlock(block, kind, 4, 4, h, v); });
    }

private:
    uint32_t m_kind;
    bool m_horizontal, m_vertical;
};

#define FLIP_OPS(Class, key, name)                  \
    Class s_flip##name##H(key, true, false);        \
    Class s_flip##name##V(key, false, true);        \
    Class s_flip##name##HV(key, true, true);
// These objects register themselves during static initialisation, so ImgFlipFind cannot find them
// before then. The bit counts do not clash with block kinds 0 to 3, so both share one registry.
FLIP_OPS(PixelFlipOp, 8, 8)
FLIP_OPS(PixelFlipOp, 16, 16)
FLIP_OPS(PixelFlipOp, 24, 24)
FLIP_OPS(PixelFlipOp, 32, 32)
FLIP_OPS(BlockFlipOp, 0, Kind0)
FLIP_OPS(BlockFlipOp, 1, Kind1)
FLIP_OPS(BlockFlipOp, 2, Kind2)
FLIP_OPS(BlockFlipOp, 3, Kind3)
#undef FLIP_OPS

uint32_t BlockKind(uint32_t format) {
    switch (format) {
        case GR_FORMAT_DXT1: return 0;
        case GR_FORMAT_DXT2:
        case GR_FORMAT_DXT3: return 1;
        case GR_FORMAT_DXT4:
        case GR_FORMAT_DXT5:
        case GR_FORMAT_DXTL: return 2;
        case GR_FORMAT_DXTA: return 3;
        default: ASSERT_NO_SWITCH_CASE(format);
    }
}

}  // namespace

ImgFlipOp::ImgFlipOp(uint32_t key, bool horizontal, bool vertical) {
    TImgRegistry<ImgFlipOp>::Add(&m_node, FlipKey(key, horizontal, vertical), this);
}

ImgFlipOp::~ImgFlipOp() { TImgRegistry<ImgFlipOp>::Remove(&m_node); }

const ImgFlipOp* ImgFlipFind(uint32_t key, bool horizontal, bool vertical) {
    return TImgRegistry<ImgFlipOp>::Find(FlipKey(key, horizontal, vertical));
}

void ImgFlip(ImgLevels levels, uint32_t format, const Coord2u& dims, uint32_t levelCount, bool horizontal,
             bool vertical) {
    if (!horizontal && !vertical)
        return;
    Coord2u block = ImgFmtGetBlockSize(format);
    uint32_t bitCount = ImgFmtGetBitCount(format);
    bool blocks = ImgFmtClassify(format) & IMG_FMT_COMPRESSED;
    uint32_t kind = blocks ? BlockKind(format) : bitCount;
    const ImgFlipOp* fullFlip = ImgFlipFind(kind, horizontal, vertical);
    ASSERT(fullFlip);

    uint32_t level = 0;
    Coord2u d = dims;
    // The three loops below share level and d and never go back. A 16 x 16 DXT1 image flipped both
    // ways uses the first loop for sides 16, 8 and 4, and the second for 2 and 1. A 12 x 12 one
    // sends 6 x 6 to the last loop, and 3 x 3 follows it there.
    auto next = [&]() {
        ++level;
        d = ImgCalcLevelDims(dims, level);
    };
    // Whole levels: every side that moves is whole blocks (always so for plain formats).
    for (; level < levelCount && (!horizontal || !(d.x % block.x)) && (!vertical || !(d.y % block.y)); next()) {
        // The width is rounded up to whole blocks by masking, which needs block sides that are
        // powers of two. A DXT1 level 10 pixels wide, flipped only vertically, gives 12 * 4 * 4 /
        // 8 = 24 bytes, three blocks of 8.
        uint32_t pitch = ((d.x + block.x - 1) & ~(block.x - 1)) * bitCount * block.y / 8;
        fullFlip->Flip(levels[level], d, pitch);
    }
    // Levels inside one block: their texels' fields are rearranged in place.
    for (; blocks && level < levelCount && d.x <= block.x && d.y <= block.y; next())
        RearrangeBlock(levels[level], kind, d.x, d.y, horizontal, vertical);
    if (level >= levelCount)
        return;
    // The rest go through ARGB 8888 and back.
    const ImgFlipOp* bufferedFlip = ImgFlipFind(32, horizontal, vertical);
    ASSERT(bufferedFlip);
    // Sized for the first level left; later levels are no larger, so one buffer serves them all.
    uint8_t* buffer = static_cast<uint8_t*>(MemAlloc(size_t(d.x) * d.y * 4, 0, __FILE__, __LINE__));
    for (; level < levelCount; next()) {
        uint8_t* one[1] = {buffer};
        ImgBlt(one, nullptr, GR_FORMAT_ARGB8888, nullptr, levels + level, nullptr, format, nullptr, d, 1, 0, nullptr);
        bufferedFlip->Flip(buffer, d, d.x * 4);
        // Encoding the block format again can change colours slightly, unlike the first two loops,
        // which only move stored bits.
        ImgBlt(levels + level, nullptr, format, nullptr, one, nullptr, GR_FORMAT_ARGB8888, nullptr, d, 1, 0, nullptr);
    }
    MemFree(buffer);
}
