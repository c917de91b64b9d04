// Implements the palette services of imgpal.h.
#include "engine/gr/img/imgpal.h"

#include "base/rtl/assertion.h"
#include "base/rtl/mem.h"
#include "engine/gr/img/imgprec.h"

namespace {

const uint32_t GRID = 15;
const uint32_t CELLS = GRID * GRID * GRID;
// Room for the worst case: an opaque entry joins at most 2 cells on each axis, so 8 cells, and a
// cell left empty gets one fallback node. That makes 2048 + 3375 = 5423 nodes, so no node index
// can equal NO_NODE.
const uint32_t NODES = 8 * 256 + CELLS;
const uint32_t NO_NODE = 0xFFFF;
const uint32_t OPAQUE_ALPHA = 128;

// A link in one cell's list: a palette index and the index of the following node, NO_NODE at the
// end.
struct CellNode {
    uint16_t entry;
    uint16_t next;
};

// Picks the cell whose centre, 16 * cell + 16, is nearest to `v`: 100 gives (108 >> 4) - 1 = 5,
// centre 96. Values below 8 would give -1 and values from 248 up would give 15, so both ends are
// clamped.
uint32_t CellOf(uint32_t v) {
    int32_t cell = int32_t((v + 8) >> 4) - 1;
    return cell < 0 ? 0 : cell > int32_t(GRID - 1) ? GRID - 1 : uint32_t(cell);
}

uint32_t Channel(uint32_t color, uint32_t shift) { return (color >> shift) & 0xFF; }

}  // namespace

// Lists the opaque entries by grid cell, gives each empty cell a fallback, then searches for each
// colour only the list of its own cell instead of all 256 entries.
uint8_t* ImgPalBuildInverse(const uint32_t* palette) {
    uint8_t* inverse = static_cast<uint8_t*>(MemAlloc(IMG_PAL_INVERSE_BYTES, 0, __FILE__, __LINE__));
    CellNode* nodes = static_cast<CellNode*>(MemAlloc(sizeof(CellNode) * NODES, 0, __FILE__, __LINE__));
    uint16_t* heads = static_cast<uint16_t*>(MemAlloc(sizeof(uint16_t) * CELLS, 0, __FILE__, __LINE__));
    uint32_t* square = static_cast<uint32_t*>(MemAlloc(sizeof(uint32_t) * 256 * 256, 0, __FILE__, __LINE__));
    // The unsigned difference may wrap, but its square modulo 2^32 is still right: x = 0 and y =
    // 255 give 65025.
    for (uint32_t x = 0; x < 256; ++x)
        for (uint32_t y = 0; y < 256; ++y)
            square[x * 256 + y] = (x - y) * (x - y);
    for (uint32_t cell = 0; cell < CELLS; ++cell)
        heads[cell] = NO_NODE;

    // The entry used for transparent pixels: the lowest index of the smallest alpha.
    uint32_t transparent = 0;
    for (uint32_t i = 1; i < 256; ++i)
        if ((palette[i] >> 24) < (palette[transparent] >> 24))
            transparent = i;
    inverse[IMG_PAL_INVERSE_TRANSPARENT] = uint8_t(transparent);

    uint32_t used = 0;
    bool anyOpaque = false;
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t color = palette[i];
        if ((color >> 24) < OPAQUE_ALPHA)
            continue;
        anyOpaque = true;
        uint32_t lo[3], hi[3];
        for (uint32_t a = 0; a < 3; ++a) {
            uint32_t v = Channel(color, 16 - 8 * a);  // red, green, blue
            // The entry goes into the cells whose centres enclose it: 100 gives cells 5 and 6,
            // centres 96 and 112. At the ends one cell remains: 5 gives only cell 0, 250 only cell
            // 14.
            int32_t first = int32_t(v / 16) - 1;
            lo[a] = first < 0 ? 0 : uint32_t(first);
            hi[a] = v / 16 > GRID - 1 ? GRID - 1 : v / 16;
        }
        for (uint32_t r = lo[0]; r <= hi[0]; ++r) {
            for (uint32_t g = lo[1]; g <= hi[1]; ++g) {
                for (uint32_t b = lo[2]; b <= hi[2]; ++b) {
                    uint32_t cell = (r * GRID + g) * GRID + b;
                    nodes[used] = {uint16_t(i), heads[cell]};
                    heads[cell] = uint16_t(used++);
                }
            }
        }
    }
    // A palette without an opaque entry maps every colour to its transparent entry.
    if (!anyOpaque) {
        // Covers just the 65536 colours; the byte after them already names the transparent entry.
        MemSet(inverse, int(transparent), 65536);
    } else {
        // Cells that no entry reached take the opaque entry nearest to their centre, so no list
        // walked below is empty.
        for (uint32_t cell = CELLS; cell-- > 0;) {
            if (heads[cell] != NO_NODE)
                continue;
            uint32_t center[3] = {16 * (cell / (GRID * GRID)) + 16, 16 * ((cell / GRID) % GRID) + 16, 16 * (cell % GRID) + 16};
            uint32_t best = 0, bestDistance = 0xFFFFFFFF;
            for (uint32_t i = 0; i < 256; ++i) {
                if ((palette[i] >> 24) < OPAQUE_ALPHA)
                    continue;
                uint32_t d = square[center[0] * 256 + Channel(palette[i], 16)] +
                             square[center[1] * 256 + Channel(palette[i], 8)] +
                             square[center[2] * 256 + Channel(palette[i], 0)];
                // Indexes rise here, so on equal distances the higher one is kept.
                if (d <= bestDistance) {
                    bestDistance = d;
                    best = i;
                }
            }
            nodes[used] = {uint16_t(best), NO_NODE};
            heads[cell] = uint16_t(used++);
        }
        for (uint32_t v = 0; v < 65536; ++v) {
            uint32_t r = ImgPrec5To8(v >> 11), g = ImgPrec6To8((v >> 5) & 0x3F), b = ImgPrec5To8(v & 0x1F);
            uint32_t cell = (CellOf(r) * GRID + CellOf(g)) * GRID + CellOf(b);
            uint32_t best = 0, bestDistance = 0xFFFFFFFF;
            // Entries were pushed at the head in palette order, so on equal distances the entry
            // met later, the lower index, wins.
            for (uint32_t n = heads[cell]; n != NO_NODE; n = nodes[n].next) {
                uint32_t color = palette[nodes[n].entry];
                uint32_t d = square[r * 256 + Channel(color, 16)] + square[g * 256 + Channel(color, 8)] +
                             square[b * 256 + Channel(color, 0)];
                if (d <= bestDistance) {
                    bestDistance = d;
                    best = nodes[n].entry;
                }
            }
            inverse[v] = uint8_t(best);
        }
    }
    // Only the work tables are freed; the inverse table passes to the caller.
    MemFree(square);
    MemFree(heads);
    MemFree(nodes);
    return inverse;
}

void ImgPalFreeInverse(uint8_t* inverse) {
    ASSERT(inverse);
    MemFree(inverse);
}

int ImgPalHasAlpha(const uint32_t* palette) {
    for (uint32_t i = 0; i < 256; ++i)
        if ((palette[i] >> 24) != 255)
            return 1;
    return 0;
}
