// Implements the band and page layout and the quads of fntband.h.
#include "engine/gr/fnt/fntband.h"

#include <cmath>

#include "base/rtl/assertion.h"
#include "base/rtl/math.h"
#include "base/rtl/mem.h"

namespace {

// `v` rounded up to a power of two, at least 4.
uint32_t Pow2AtLeast4(uint32_t v) {
    // Powers of two stay as they are: 4 gives 4, 5 gives 8, and 0 gives 4.
    uint32_t p = 4;
    while (p < v)
        p <<= 1;
    return p;
}

uint32_t Pow2(uint32_t v) {
    uint32_t p = 1;
    while (p < v)
        p <<= 1;
    return p;
}

uint32_t Log2(uint32_t v) { return MathHighBitPos(v); }

// A floor or ceiling of a caller's float, held inside 0..limit (clip rectangles may lie anywhere).
int32_t FloorWithin(float v, int32_t limit) {
    // Written as a negated test so that NaN ends up at 0 too.
    if (!(v > 0.0f))
        return 0;
    float f = std::floor(v);
    // Compared as floats before the conversion, because converting a float beyond the range of
    // int32_t is undefined.
    return f >= float(limit) ? limit : int32_t(f);
}
int32_t CeilWithin(float v, int32_t limit) {
    if (!(v > 0.0f))
        return 0;
    float c = std::ceil(v);
    return c >= float(limit) ? limit : int32_t(c);
}

}  // namespace

CFontBand::~CFontBand() { MemFree(m_buffer); }

void CFontBand::Init(float height, const FontPoint3& position, const FontClipRect& clip, const Coord2u& textDims) {
    m_bandDims = {4, 4};
    m_clip = {0, 0, 0, 0};
    const int32_t W = int32_t(textDims.x), H = int32_t(textDims.y);
    // The drawn width in world units, from the text's aspect ratio. It turns clip distances into
    // pixel columns below.
    const float w = height * float(textDims.x) / float(textDims.y ? textDims.y : 1);
    if (W && H && height > 0.0f && w > 0.0f) {
        m_clip = {0, 0, W, H};
        // Left and top round down and right rounds up, so a partly visible pixel is kept. For 100
        // columns drawn 100 units wide, a right edge at 50.5 gives column 51.
        if (position.x < clip.minX)
            m_clip.left = FloorWithin((clip.minX - position.x) * float(W) / w, W);
        if (w + position.x > clip.maxX) {
            float visible = clip.maxX - position.x;
            m_clip.right = CeilWithin(float(W) * (visible > 0.0f ? visible : 0.0f) / w, W);
        }
        // World y grows upward while rows count downward, so minY cuts the bottom. With 21 rows
        // drawn 21 units high, a minY of 5 above the text's base leaves bottom at 16.
        if (position.y < clip.minY)
            m_clip.bottom = H - FloorWithin((clip.minY - position.y) * float(H) / height, H);
        if (clip.maxY < height + position.y)
            m_clip.top = FloorWithin((height + position.y - clip.maxY) * float(H) / height, H);
        if (m_clip.left >= m_clip.right || m_clip.top >= m_clip.bottom)
            m_clip = {0, 0, 0, 0};
    }
    // Room for an extra column on each side and one extra row: 100 x 21 needs 102 x 22 and gets a
    // 128 x 32 band.
    uint32_t bandWidth = uint32_t(m_clip.right - m_clip.left + 2), bandHeight = uint32_t(m_clip.bottom - m_clip.top + 1);
    m_bandDims.x = Pow2AtLeast4(bandWidth < 256 ? bandWidth : 256);
    m_bandDims.y = Pow2AtLeast4(bandHeight < 256 ? bandHeight : 256);
    uint32_t logX = Log2(m_bandDims.x), logY = Log2(m_bandDims.y);
    // Enough levels to take the longer side down to one pixel: 256 x 32 gives 9.
    m_levelCount = (logX > logY ? logX : logY) + 1;
    MemFree(m_buffer);
    m_buffer = ImgAlloc(GR_FORMAT_L8, m_bandDims, m_levelCount, nullptr);
}

uint32_t CFontBand::GetBand(uint32_t i, Coord2u* bandDims, FontRect* bandClip, int32_t* nextClipLeft) const {
    ASSERT(bandDims || bandClip || nextClipLeft);
    // Bands advance by one column less than their width, so neighbours share a column. At 256
    // wide, band 1 of an unclipped text covers columns 254 up to 510.
    int32_t start = m_clip.left + int32_t(i) * int32_t(m_bandDims.x - 1);
    int32_t left = start - 1;
    int32_t end = left + int32_t(m_bandDims.x);
    // An empty clip still has a band 0, since its left of -1 lies before 0.
    if (left >= m_clip.right)
        return 0;
    Coord2u dims = m_bandDims;
    // The last band ends one column past the text and shrinks to fit: for 600 columns, 509 to 601
    // is 92 wide and becomes 128.
    if (end > m_clip.right + 1) {
        end = m_clip.right + 1;
        dims.x = Pow2AtLeast4(uint32_t(end - left));
    }
    if (bandDims)
        *bandDims = dims;
    if (bandClip)
        *bandClip = {left, m_clip.top, end, m_clip.bottom};
    if (nextClipLeft)
        *nextClipLeft = end - 1;
    return 1;
}

uint32_t CFontBand::BandToPage(uint32_t i, Coord2u* position) const {
    uint32_t bandsPerPage = FONT_MAX_CY / m_bandDims.y;
    *position = {0, (i % bandsPerPage) * m_bandDims.y};
    return i / bandsPerPage;
}

uint32_t CFontBand::LayoutPages(uint32_t* pageCount, Coord2u* fullDims, Coord2u* lastDims, uint32_t* fullLevels,
                                uint32_t* lastLevels) const {
    uint32_t bandsPerPage = FONT_MAX_CY / m_bandDims.y;
    ASSERT(bandsPerPage * m_bandDims.y == FONT_MAX_CY);
    uint32_t v = uint32_t(m_clip.right - m_clip.left);
    // Adding 255 and not 254 accounts for the extra leading column: 254 columns fit one band and
    // 255 need two, matching GetBand. An empty clip gives one.
    uint32_t bands = (v + 255) / 255;
    uint32_t pages = (bands + bandsPerPage - 1) / bandsPerPage;
    // Yields 1 up to bandsPerPage, so a full last page counts 8 bands and not 0.
    uint32_t lastBands = (bands - 1) % bandsPerPage + 1;
    Coord2u last;
    if (lastBands > 1) {
        last = {256, Pow2AtLeast4(lastBands * m_bandDims.y)};
    } else {
        // The width of a lone band on the last page. For 2040 columns, 2040 % 255 + 2 is 2, just
        // as GetBand ends band 8 at 2041 from 2039.
        uint32_t e = v + 2 > 256 ? v % 255 + 2 : v + 2;
        uint32_t wide = Pow2(e);
        wide = wide > m_bandDims.y ? wide : m_bandDims.y;
        last = {wide > 4 ? wide : 4, m_bandDims.y};
    }
    // Keeps the page no more than eight times as wide as high: 256 x 4 grows to 256 x 32.
    while (Log2(last.x) > Log2(last.y) + 3)
        last.y *= 2;
    uint32_t lastSide = Log2(last.x) > Log2(last.y) ? Log2(last.x) : Log2(last.y);
    // Capped by the band buffer's own level count.
    uint32_t levelsLast = lastSide + 1 < m_levelCount ? lastSide + 1 : m_levelCount;
    *pageCount = pages;
    *lastDims = last;
    *fullDims = pages >= 2 ? Coord2u(256, 256) : last;
    *lastLevels = levelsLast;
    *fullLevels = pages >= 2 ? m_levelCount : levelsLast;
    return levelsLast;
}

uint8_t* CFontBand::Clear() {
    // Needs a prior Init, which allocates the buffer.
    MemZero(m_buffer[0], size_t(m_bandDims.x) * m_bandDims.y);
    return m_buffer[0];
}

void FontBuildGeometry(float height, const FontPoint3& position, const FontClipRect& clip, const Coord2u& textDims,
                       const CFontBand& band, uint32_t bandCount, float* vertices, uint16_t* indices,
                       uint32_t* pageVertexStarts) {
    uint32_t pageCount, fullLevels, lastLevels;
    Coord2u fullDims, lastDims;
    band.LayoutPages(&pageCount, &fullDims, &lastDims, &fullLevels, &lastLevels);
    const float s = height / float(textDims.y ? textDims.y : 1);
    // Starts at the visible edge, because clipped columns and rows get no geometry.
    float x = position.x > clip.minX ? position.x : clip.minX;
    const float y = position.y > clip.minY ? position.y : clip.minY;
    const float z = position.z;
    pageVertexStarts[0] = 0;
    uint32_t lastPage = 0, base = 0;
    for (uint32_t i = 0; i < bandCount; ++i) {
        FontRect bandClip;
        band.GetBand(i, nullptr, &bandClip, nullptr);
        Coord2u at;
        uint32_t page = band.BandToPage(i, &at);
        ASSERT(page >= lastPage);
        // Indices count from 0 again on each page. Even with bands 4 pixels high a page holds 64
        // of them, or 256 vertices, so 16 bits suffice.
        if (page != lastPage) {
            lastPage = page;
            base = 0;
        }
        const Coord2u& dims = page + 1 == pageCount ? lastDims : fullDims;
        const float bw = float(bandClip.right - bandClip.left), bh = float(bandClip.bottom - bandClip.top);
        const float u0 = float(at.x) / float(dims.x), u1 = (float(at.x) + bw) / float(dims.x);
        const float v0 = float(at.y) / float(dims.y), v1 = (float(at.y) + bh) / float(dims.y);
        // One column less than the band covers, because the next band repeats the last one. At 2
        // units per pixel, 256 columns from x 100 end at 610, where the next quad starts.
        const float right = x + s * (bw - 1.0f), topY = y + s * bh;
        // Corners run top left, top right, bottom left, bottom right; the top takes v0 because
        // image rows count downward.
        const float quad[20] = {x, topY, z, u0, v0, right, topY, z, u1, v0, x, y, z, u0, v1, right, y, z, u1, v1};
        for (uint32_t k = 0; k < 20; ++k)
            vertices[20 * i + k] = quad[k];
        const uint16_t order[6] = {0, 1, 2, 2, 1, 3};
        for (uint32_t k = 0; k < 6; ++k)
            indices[6 * i + k] = uint16_t(base + order[k]);
        base += 4;
        x = right;
        // Rewritten for each band, so the last band of a page leaves the page's end, which is also
        // the next page's start.
        pageVertexStarts[page + 1] = 4 * (i + 1);
    }
}
