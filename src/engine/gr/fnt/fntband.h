// The text rasteriser's layout: a text of W x H pixels is drawn in horizontal bands of at most 256
// pixels (each rendered as 8-bit coverage, then converted into a page image), pages 256 pixels
// high stack several bands, and every band becomes one textured quad. The graphics core's text
// model builder lays its text out through here.
#pragma once

#include <cstdint>

#include "engine/gr/img/imgmem.h"

// The height of a page of bands.
const uint32_t FONT_MAX_CY = 256;

// A rectangle of text pixels {left, top, right, bottom}; bands may start one column left of it.
struct FontRect {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
};

// A position in world units {x, y, z} and a clip rectangle {minX, minY, maxX, maxY}.
struct FontPoint3 {
    float x;
    float y;
    float z;
};
struct FontClipRect {
    float minX;
    float minY;
    float maxX;
    float maxY;
};

class CFontBand {
public:
    CFontBand() = default;
    ~CFontBand();
    CFontBand(const CFontBand&) = delete;
    CFontBand& operator=(const CFontBand&) = delete;

    // Lays out a text of `textDims` pixels drawn `height` world units high at `position`, cut by
    // `clip`: the visible part and the band size, with the band buffer allocated for it.
    void Init(float height, const FontPoint3& position, const FontClipRect& clip, const Coord2u& textDims);
    // Band `i`: its dims, the text pixels it covers and where the next band starts; 0 when there
    // is no band `i`. At least one output must be asked for.
    uint32_t GetBand(uint32_t i, Coord2u* bandDims, FontRect* bandClip, int32_t* nextClipLeft) const;
    // The page of band `i` and the band's position in it.
    uint32_t BandToPage(uint32_t i, Coord2u* position) const;
    // The pages: their count, the dims and level counts of a full and of the last page. Returns
    // the last page's level count.
    uint32_t LayoutPages(uint32_t* pageCount, Coord2u* fullDims, Coord2u* lastDims, uint32_t* fullLevels,
                         uint32_t* lastLevels) const;
    // Zeroes level 0 of the band buffer and returns it.
    uint8_t* Clear();
    ImgLevels Levels() const { return m_buffer; }
    uint32_t LevelCount() const { return m_levelCount; }
    const Coord2u& BandDims() const { return m_bandDims; }
    const FontRect& Clip() const { return m_clip; }

private:
    Coord2u m_bandDims = {4, 4};
    ImgLevels m_buffer = nullptr;
    uint32_t m_levelCount = 0;
    FontRect m_clip = {0, 0, 0, 0};
};

// The quads of `bandCount` bands: four vertices {x, y, z, u, v} and six indices per band, grouped
// by page, each page's vertices numbered from 0; `pageVertexStarts` gets page count + 1 entries.
// Texture coordinates are relative to each band's page image.
void FontBuildGeometry(float height, const FontPoint3& position, const FontClipRect& clip, const Coord2u& textDims,
                       const CFontBand& band, uint32_t bandCount, float* vertices, uint16_t* indices,
                       uint32_t* pageVertexStarts);
