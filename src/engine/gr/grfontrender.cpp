// Implements the text rasteriser's band rendering and conversion of grfontint.h and the text model
// builder GrFontBuildModel of grfont.h.
#include "base/rtl/assertion.h"
#include "base/rtl/mem.h"
#include "base/rtl/prop.h"
#include "engine/gr/grfontint.h"
#include "engine/gr/grgeoset.h"
#include "engine/gr/grmaterialint.h"
#include "engine/gr/grmodelint.h"
#include "engine/gr/grtextureint.h"

namespace {

// The layer and material words of text pages: the material layer's blended texture operation and
// settings, passed through as the material module defines them.
const uint32_t FONT_TEXTURE_OP = 7;
const uint32_t FONT_LAYER_SETTING = 410;
const uint32_t FONT_MATERIAL_FLAGS = 0x3E0;
const uint32_t FONT_MODEL_GROUP = 6;
const uint32_t FONT_VERTEX_FORMAT = 0x101;  // a position and one texture-coordinate set
// Must agree with GR_FORMAT_ARGB4444, which has 16 bits a pixel: FontConvert uses it both to
// choose the converter and to turn pixel positions into byte offsets.
const uint32_t FONT_PAGE_PIXEL_BYTES = 2;

// Gives ImgFmtConvertPixel the one-argument form that FontRampSetPixelConverter takes;
// GrFontBuildModel installs it before it asks for the ramp.
uint32_t ToArgb4444(uint32_t argb) { return ImgFmtConvertPixel(GR_FORMAT_ARGB4444, GR_FORMAT_ARGB8888, argb); }

uint32_t Min(uint32_t a, uint32_t b) { return a < b ? a : b; }

}  // namespace

// Walks the text from *textPosition with the pen at *penStart, draws the glyphs that overlap the
// band's clip, and leaves in both the point where the next band resumes. Bands therefore have to
// be rendered in order from 0 with the same variables. *smallestTop and *largestBottom widen from
// call to call, so the caller sets them once, before the first band.
uint32_t CIGrFont::RenderBand(CFontBand* band, uint32_t i, Coord2u* bandDims, const wchar_t* textEnd,
                              const wchar_t** textPosition, uint32_t* penStart, uint32_t flags, uint32_t* smallestTop,
                              uint32_t* largestBottom) {
    const uint32_t letterGap = m_desc.spacing + ((flags & GR_FONT_BOLD) ? 1 : 0);
    FontRect clip;
    int32_t nextClipLeft;
    if (!band->GetBand(i, bandDims, &clip, &nextClipLeft))
        return 0;
    uint8_t* buffer = band->Clear();
    const uint32_t pitch = bandDims->x;
    FontPen pen;
    pen.Start(*penStart);
    const int32_t bottom = clip.bottom < int32_t(m_glyphDims.y) ? clip.bottom : int32_t(m_glyphDims.y);
    const int32_t top = clip.top;
    bool kernBefore = true, accelPending = false, underlined = false;
    uint32_t underlineColumn = 0, underlineWidth = 0;
    for (const wchar_t* p = *textPosition; p != textEnd && *p; ++p) {
        // The first underscore only marks the character after it; a second one directly behind it
        // falls through and is laid out as a character itself.
        if ((flags & GR_FONT_ACCELERATORS) && *p == L'_' && !accelPending) {
            accelPending = true;
            continue;
        }
        const uint8_t* rangeData = nullptr;
        const FontGlyph* glyph = FindGlyph(*p, &rangeData);
        UpdateMetricsIfDirty();
        uint32_t x;
        if (glyph) {
            // Behind an unmeasured glyph Advance gets at most the bold pixel, so a measured glyph
            // that follows it takes the letter gap in front instead.
            x = pen.Place(*glyph, glyph->measured && !kernBefore ? letterGap : 0, kernBefore);
            if (int64_t(x) + m_glyphDims.x > clip.left && int64_t(x) < clip.right) {
                // With clip.left 256, a glyph at x 250 loses its first 6 columns and starts at
                // buffer column 0; one at x 260 loses none and starts at column 4.
                int32_t skipped = clip.left > int32_t(x) ? clip.left - int32_t(x) : 0;
                uint32_t column = uint32_t(int32_t(x) + skipped - clip.left);
                glyph->Draw(buffer + column, rangeData, pitch, {skipped, top, clip.right - int32_t(x), bottom});
                if (accelPending && !underlined) {
                    uint32_t w, h;
                    glyph->GetDims(rangeData, &w, &h);
                    underlined = true;
                    underlineColumn = column;
                    underlineWidth = w;
                }
            }
            pen.Advance(*glyph, glyph->measured ? letterGap : ((flags & GR_FONT_BOLD) ? 1 : 0));
            kernBefore = glyph->measured != 0;
        } else {
            x = pen.Space(m_desc.spaceWidth);
            kernBefore = true;
        }
        accelPending = false;
        // The last character that starts at or before the next band's left edge is where that band
        // resumes. With nextClipLeft 250 and characters at 230, 245 and 260, it resumes at 245, so
        // a glyph that straddles the edge is drawn in both bands.
        if (int64_t(x) <= nextClipLeft) {
            *textPosition = p;
            *penStart = x;
        }
        if (int64_t(x) >= clip.right)
            break;
    }
    // Lines lie on the band's rows, whose first is the clip's top row; none goes past the buffer.
    const uint32_t rows = bottom > top ? uint32_t(bottom - top) : 0;
    // A full underline fills the same last row, so the accelerator's own line is left out then.
    // Without the test of rows, rows - 1 would wrap at zero.
    if (underlined && !(flags & GR_FONT_UNDERLINE) && rows) {
        uint32_t visible = clip.right > int32_t(underlineColumn) ? uint32_t(clip.right) - underlineColumn : 0;
        // The pitch term ends the line at the edge of its row; past the last row it would run out
        // of the band's cells.
        uint32_t count = Min(Min(underlineWidth, visible), pitch > underlineColumn ? pitch - underlineColumn : 0);
        MemSet(buffer + (rows - 1) * pitch + underlineColumn, 0xFF, count);
    }
    const uint32_t lineBytes = clip.right > 0 ? Min(pitch, uint32_t(clip.right)) : 0;
    if ((flags & GR_FONT_UNDERLINE) && rows)
        MemSet(buffer + (rows - 1) * pitch, 0xFF, lineBytes);
    if (flags & GR_FONT_STRIKEOUT)
        MemSet(buffer + (rows / 2) * pitch, 0xFF, lineBytes);
    *smallestTop = Min(*smallestTop, uint32_t(top));
    *largestBottom = bottom > int32_t(*largestBottom) ? uint32_t(bottom) : *largestBottom;
    return 1;
}

// Looks the converter up once and runs it on each level, halving position, pitch and size with a
// floor of 1 for the pitch and size.
void FontConvert(ImgLevels dest, const Coord2u& destPosition, uint32_t destWidth, ImgLevels source,
                 const Coord2u& bandDims, uint32_t levelCount, uint32_t effects, const uint32_t* ramp,
                 uint32_t pixelSize) {
    ASSERT(destWidth >= bandDims.x);
    const GrFontConverter* conv = FontConverterFind(pixelSize, effects);
    for (uint32_t level = 0; level < levelCount; ++level) {
        uint32_t p = destWidth >> level ? destWidth >> level : 1;
        // With destWidth 256, position (8, 16) and 2-byte pixels, level 2 has a pitch of 64 and
        // starts at byte 2 * (4 * 64 + 2) = 516.
        uint8_t* at = dest[level] + pixelSize * (size_t(destPosition.y >> level) * p + (destPosition.x >> level));
        uint32_t w = bandDims.x >> level ? bandDims.x >> level : 1, h = bandDims.y >> level ? bandDims.y >> level : 1;
        conv->convert(at, p, source[level], w, h, ramp);
    }
}

// Renders the text into temporary page images, copies these into the shared sheets, and builds one
// geoset and one material per page. The bands are drawn before the geometry is built, because
// FontBuildGeometry and the arrays need the number of bands.
HGrModel GrFontBuildModel(HGrFont font, const wchar_t* text, int32_t count, float height, const float position[3],
                          const float clip[4], const uint32_t* color, uint32_t flags) {
    CIGrFont* fontPtr = IGrFontGet(font);
    ASSERT(fontPtr);
    ASSERT(text);
    ASSERT(height > 0);
    ASSERT(PropIsInteractive());
    // A null end never equals the text pointer, so a negative count makes RenderBand run to the
    // terminator.
    const wchar_t* end = count < 0 ? nullptr : text + count;

    Coord2u textDims = fontPtr->Measure(text, end, 0xFFFFFFFF, flags, nullptr);
    const FontPoint3 at = {position[0], position[1], position[2]};
    const FontClipRect clipRect = {clip[0], clip[1], clip[2], clip[3]};
    CFontBand band;
    band.Init(height, at, clipRect, textDims);
    uint32_t pageCount, fullLevels, lastLevels;
    Coord2u fullDims, lastDims;
    band.LayoutPages(&pageCount, &fullDims, &lastDims, &fullLevels, &lastLevels);

    TArray<ImgLevels> pages;
    for (uint32_t p = 0; p < pageCount; ++p) {
        const Coord2u& dims = p + 1 == pageCount ? lastDims : fullDims;
        pages.Add(ImgAlloc(GR_FORMAT_ARGB4444, dims, 1, nullptr));
        // Parts of a page that no band covers have to be zero, which is fully transparent in ARGB
        // 4444.
        MemZero(pages[p][0], ImgFmtCalcLevelSize(GR_FORMAT_ARGB4444, dims, 0));
    }

    FontRampSetPixelConverter(ToArgb4444);
    const GrFontDesc& d = fontPtr->m_desc;
    const uint32_t* ramp =
        FontRampGet(GR_FORMAT_ARGB4444, *color, {d.alphaLow, d.alphaHigh, d.colorLevel, d.brightLevel});

    const wchar_t* textPosition = text;
    // The extremes start crossed: if no band is rendered, largestBottom stays below smallestTop
    // and the row count further down comes out as 0.
    uint32_t penStart = 0, smallestTop = 256, largestBottom = 0, bands = 0;
    Coord2u bandDims;
    while (fontPtr->RenderBand(&band, bands, &bandDims, end, &textPosition, &penStart, flags, &smallestTop,
                               &largestBottom)) {
        Coord2u inPage;
        uint32_t page = band.BandToPage(bands, &inPage);
        const Coord2u& pageDims = page + 1 == pageCount ? lastDims : fullDims;
        FontConvert(pages[page], inPage, pageDims.x, band.Levels(), bandDims, 1, flags, ramp, FONT_PAGE_PIXEL_BYTES);
        ++bands;
    }

    // Each page goes into a sheet; a single band only needs its inked rows.
    TArray<CIGrTexture*> textures;
    TArray<ImgRect> rects;
    for (uint32_t p = 0; p < pageCount; ++p) {
        const Coord2u& pageDims = p + 1 == pageCount ? lastDims : fullDims;
        Coord2u region = pageDims;
        if (bands < 2) {
            // Rounds up to a multiple of 4 with at least one row to spare, within the page's
            // height: 3 rows give 4, 20 give 24 and 21 give 24.
            uint32_t rows = largestBottom > smallestTop ? largestBottom - smallestTop : 0;
            region.y = Min(pageDims.y, rows >= 4 ? (rows + 4) & ~3u : 4);
        }
        ImgRect rect = {};
        textures.Add(IGrFontPagePlace(region, pages[p], pageDims, &rect));
        rects.Add(rect);
        MemFree(pages[p]);
    }

    TArray<float> vertices;
    TArray<uint16_t> indices;
    TArray<uint32_t> pageStarts;
    // Each band is one quad: four vertices of five floats (position, then u and v) and six
    // indices. The extra entry of pageStarts closes the last page.
    vertices.SetCount(20 * bands);
    indices.SetCount(6 * bands);
    pageStarts.SetCount(pageCount + 1);
    FontBuildGeometry(height, at, clipRect, textDims, band, bands, vertices.Ptr(), indices.Ptr(), pageStarts.Ptr());

    // Texture coordinates from the page into its sheet, half a texel inside the band's edges.
    const float sheet = 256.0f, half = 1.0f / 512.0f;
    for (uint32_t i = 0; i < bands; ++i) {
        Coord2u inPage;
        uint32_t page = band.BandToPage(i, &inPage);
        const Coord2u& pageDims = page + 1 == pageCount ? lastDims : fullDims;
        for (uint32_t k = 0; k < 4; ++k) {
            float* v = &vertices[20 * i + 5 * k];
            // Scaled by the full page size even when the region was cut, since the incoming
            // coordinates are fractions of the page. For a page 128 wide at x0 64, u 0 becomes
            // 0.25 + 1/512 and u 1 becomes 0.75 - 1/512.
            v[3] = (v[3] * float(pageDims.x) + float(rects[page].x0)) / sheet + ((k & 1) ? -half : half);
            v[4] = (v[4] * float(pageDims.y) + float(rects[page].y0)) / sheet + half;
        }
    }

    TArray<CIGrIdObject*> geosets;
    TArray<CIGrMaterial*> materials;
    for (uint32_t p = 0; p < pageCount; ++p) {
        CIGrTexture* texture = textures[p];
        CIGrMaterial* material = IGrMaterialCreate(1, &texture, &FONT_TEXTURE_OP, &FONT_LAYER_SETTING, nullptr, nullptr,
                                                   FONT_MATERIAL_FLAGS, 0);
        // pageStarts counts vertices. A page with first 12 and 8 vertices takes its floats from 60
        // and 12 indices from index 18.
        uint32_t first = pageStarts[p], vertexCount = pageStarts[p + 1] - first;
        CIGrGeoset* geoset = IGrGeosetCreate(vertexCount, FONT_VERTEX_FORMAT, &vertices[5 * first], vertexCount * 3 / 2,
                                             &indices[first / 4 * 6], 0);
        ASSERT(material);
        ASSERT(geoset);
        materials.Add(material);
        geosets.Add(geoset);
        // The reference that came from IGrFontPagePlace is held until the material has been
        // created with the texture.
        texture->Release();
    }
    CIGrModel* model = IGrModelCreate(pageCount, geosets.Ptr(), materials.Ptr(), nullptr, nullptr);
    IGrModelSetGroup(model, FONT_MODEL_GROUP);
    if (pageCount)
        IGrModelSetTransformIdentity(model, 0);
    for (uint32_t p = 0; p < pageCount; ++p) {
        geosets[p]->Release();
        materials[p]->Release();
    }
    HGrModel handle = HandleCreate(model, "HGrModel", GR_MODEL_KEY, nullptr, nullptr);
    model->Release();
    return handle;
}
