// Quads, art pieces, art borders and outlines of frmodel.h.
#include "engine/frame/frmodel.h"

#include <cmath>
#include <cstddef>

#include "base/rtl/assertion.h"
#include "base/rtl/hash.h"
#include "base/rtl/mem.h"
#include "base/rtl/str.h"
#include "engine/gr/grgeoset.h"
#include "engine/gr/grtransform.h"
#include "engine/gr/img/imgmem.h"

namespace {

// Position and one texture-coordinate set: five floats a vertex.
const uint32_t FRAME_VERTEX_FVF = 0x101;
const uint32_t FRAME_MODEL_TRANSFORM = 2;

const uint32_t FRAME_ART_TEXTURE_FLAGS = 48;
const uint32_t FRAME_ART_LAYER_FLAGS = 0x12;
const uint32_t FRAME_ART_LAYER_FLAGS_RAW = 0x100000;
const uint32_t FRAME_MATERIAL_FLAGS = 0x3E0;
// A texOp below this sorts at 0, this one and higher ones at 12.
const uint32_t FRAME_ART_SORT_TEXOP = 13;
const uint32_t FRAME_ART_SORT_HIGH = 12;

// One texture column stands for one bit of the dash pattern, so a side above 32 would shift a
// 32-bit value too far, which is undefined.
const uint32_t FRAME_OUTLINE_SIDE = 32;
const uint32_t FRAME_OUTLINE_TEXOP = 7;
const uint32_t FRAME_OUTLINE_LAYER_FLAGS = 0x400312;

// Handed to GrGeosetCreate as raw memory, so the fields must stay five packed floats in this order
// to match FRAME_VERTEX_FVF.
struct Vertex {
    float x;
    float y;
    float z;
    float u;
    float v;
};

// Built on first use. The table threads its records through the link inside each one, hence the
// member offset.
FrameArtCache& ArtTable() {
    static FrameArtCache s_table(int32_t(offsetof(FrameArtRecord, link)));
    return s_table;
}

// The texture stays the cache's: callers use it without closing it.
HGrTexture FindArt(const wchar_t* artFile) {
    HGrTexture texture = FrameArtCacheFind(&ArtTable(), artFile, FRAME_ART_TEXTURE_FLAGS);
    ASSERT_MSG(texture, "ptr->texture");
    return texture;
}

// Tags the model as the toolkit's and places it by an identity model transform.
HGrModel FinishModel(HGrModel model) {
    ASSERT(model);
    if (!model)
        return nullptr;
    GrModelSetUserData(model, FRAME_MODEL_TAG);
    GrModelSetGroup(model, FRAME_MODEL_GROUP);
    GrTransformIdentity(FRAME_MODEL_TRANSFORM);
    GrModelSetTransform(model, 0);
    return model;
}

// A model of the geometry with `material`; the geoset's handle goes once the model holds it.
HGrModel BuildModel(const Vertex* vertices, uint32_t vertexCount, const uint16_t* indices, uint32_t indexCount,
                    HGrMaterial material) {
    HGrGeoset geoset = GrGeosetCreate(vertexCount, FRAME_VERTEX_FVF, vertices, indexCount, indices, 0);
    HGrModel model = nullptr;
    // A null material makes no model, so a failure in FrameModelArtMaterial ends at the assertion
    // below; the geoset is closed on either path.
    if (geoset && material)
        model = GrModelCreate(1, &geoset, &material, nullptr, nullptr);
    HandleCloseSafe(geoset);
    ASSERT(model);
    return FinishModel(model);
}

// The edges of one axis of a nine-slice border and their texture coordinates. `upright` runs
// the coordinates the other way, for the vertical axis, where the texture's first row is on top.
void BorderAxis(float low, float high, float lowInset, float highInset, float artSize, bool upright, float pos[4],
                float tex[4]) {
    // Half a texel in texture coordinates, 1/128 for 64 texels. The outer edges are pulled in by
    // it so that filtering does not sample past the art.
    float half = 0.5f / artSize;
    // An axis may run backwards (high < low); the insets then change sign so that both still point
    // inwards.
    float innerLow = high < low ? low - lowInset : low + lowInset;
    float innerHigh = high < low ? high + highInset : high - highInset;
    float texLow;
    float texHigh;
    // The inner edges cross when the insets add up to more than the extent: 30 and 10 in 0 to 30
    // give 30 and 20. Insets that fit exactly do not count as crossed.
    bool crossed = high < low ? innerLow < innerHigh : innerLow > innerHigh;
    if (!crossed) {
        if (upright) {
            texLow = half + (1 - 2 * half) * (1 - highInset / artSize);
            texHigh = half + (1 - 2 * half) * lowInset / artSize;
        } else {
            // Texels 0 to artSize map onto half to 1 - half. An inset of 10 in 64 texels gives
            // 1/128 + (63/64) * 10/64, about 0.1616.
            texLow = half + (1 - 2 * half) * lowInset / artSize;
            texHigh = half + (1 - 2 * half) * (1 - highInset / artSize);
        }
    } else {
        float insets = lowInset + highInset;
        // For 0 to 30 with insets 30 and 10 the split is 30 / 40 * 30 = 22.5.
        float split = insets > 0 ? low + (lowInset / insets) * (high - low) : (low + high) / 2;
        // The middle strip gets no width, so the jump from texLow to texHigh is not seen.
        innerLow = innerHigh = split;
        if (upright) {
            texLow = 1 - std::fabs(high - split) / artSize;
            texHigh = std::fabs(split - low) / artSize;
        } else {
            // A squeezed strip is cut, not shrunk: it shows one texel a unit counted from its
            // outer edge, so 22.5 and 7.5 units of 64 texels give 22.5/64 and 1 - 7.5/64.
            texLow = std::fabs(split - low) / artSize;
            texHigh = 1 - std::fabs(high - split) / artSize;
        }
    }
    pos[0] = low;
    pos[1] = innerLow;
    pos[2] = innerHigh;
    pos[3] = high;
    tex[0] = upright ? 1 - half : half;
    tex[1] = texLow;
    tex[2] = texHigh;
    tex[3] = upright ? half : 1 - half;
}

}  // namespace

HGrMaterial FrameModelArtMaterial(const wchar_t* artFile, uint32_t texOp, uint32_t layerFlags) {
    ASSERT(artFile);
    HGrTexture texture = artFile ? FindArt(artFile) : nullptr;
    if (!texture)
        return nullptr;
    uint32_t flags = (layerFlags & FRAME_ART_LAYER_FLAGS_RAW) ? layerFlags : layerFlags | FRAME_ART_LAYER_FLAGS;
    uint32_t sortOrder = texOp < FRAME_ART_SORT_TEXOP ? 0 : FRAME_ART_SORT_HIGH;
    return GrMaterialCreate(1, &texture, &texOp, &flags, nullptr, nullptr, FRAME_MATERIAL_FLAGS, sortOrder);
}

HGrModel FrameModelQuad(const MathRect& rect, Vec2 tex1, Vec2 tex2, HGrMaterial material) {
    // Lower left, lower right, upper left, upper right. Since y grows upward and v downward, the
    // lower corners take tex2.y.
    const Vertex vertices[4] = {
        {rect.x1, rect.y1, 0, tex1.x, tex2.y},
        {rect.x2, rect.y1, 0, tex2.x, tex2.y},
        {rect.x1, rect.y2, 0, tex1.x, tex1.y},
        {rect.x2, rect.y2, 0, tex2.x, tex1.y},
    };
    // Both triangles run clockwise with y upward; FrameModelArtBorder winds its quads the same
    // way, so change them together.
    const uint16_t indices[6] = {0, 2, 1, 1, 2, 3};
    return BuildModel(vertices, 4, indices, 6, material);
}

HGrModel FrameModelArtPiece(const MathRect& rect, const wchar_t* artFile, FrameArtDims artDims, Vec2 texPos,
                            Vec2 texSize, uint32_t texOp, uint32_t layerFlags) {
    ASSERT(artDims.x && artDims.y);
    HGrMaterial material = FrameModelArtMaterial(artFile, texOp, layerFlags);
    float w = float(artDims.x);
    float h = float(artDims.y);
    // Sampling starts and ends at texel centres, which keeps neighbouring art out of a filtered
    // edge. A full width of 256 runs from 0.5/256 to 255.5/256; a piece one texel wide has the
    // same coordinate at both ends.
    Vec2 tex1 = {(texPos.x + 0.5f) / w, (texPos.y + 0.5f) / h};
    Vec2 tex2 = {(texPos.x + texSize.x - 0.5f) / w, (texPos.y + texSize.y - 0.5f) / h};
    HGrModel model = FrameModelQuad(rect, tex1, tex2, material);
    HandleCloseSafe(material);
    return model;
}

HGrModel FrameModelArtBorder(const MathRect& rect, const MathRect& insets, const wchar_t* artFile,
                             FrameArtDims artDims, uint32_t texOp, uint32_t layerFlags) {
    ASSERT(artDims.x && artDims.y);
    float xs[4];
    float us[4];
    float ys[4];
    float vs[4];
    BorderAxis(rect.x1, rect.x2, insets.x1, insets.x2, float(artDims.x), false, xs, us);
    BorderAxis(rect.y1, rect.y2, insets.y1, insets.y2, float(artDims.y), true, ys, vs);
    Vertex vertices[16];
    for (uint32_t row = 0; row < 4; ++row) {
        for (uint32_t col = 0; col < 4; ++col)
            vertices[row * 4 + col] = {xs[col], ys[row], 0, us[col], vs[row]};
    }
    // Nine quads of six indices. The count is fixed: a collapsed strip keeps its quads, with no
    // area.
    uint16_t indices[54];
    uint32_t count = 0;
    for (uint32_t row = 0; row < 3; ++row) {
        for (uint32_t col = 0; col < 3; ++col) {
            // The quad's lower left vertex; + 1 is its right neighbour and + 4 the one above. The
            // last corner, 10, reaches vertex 15.
            uint16_t corner = uint16_t(row * 4 + col);
            const uint16_t quad[6] = {corner, uint16_t(corner + 4), uint16_t(corner + 1), uint16_t(corner + 1),
                                      uint16_t(corner + 4), uint16_t(corner + 5)};
            for (uint16_t index : quad)
                indices[count++] = index;
        }
    }
    HGrMaterial material = FrameModelArtMaterial(artFile, texOp, layerFlags);
    HGrModel model = BuildModel(vertices, 16, indices, 54, material);
    HandleCloseSafe(material);
    return model;
}

HGrModel FrameModelOutline(const MathRect& rect, uint32_t color, uint32_t dashPattern) {
    const Coord2u dims(FRAME_OUTLINE_SIDE, FRAME_OUTLINE_SIDE);
    ImgLevels image = ImgAlloc(GR_FORMAT_ARGB8888, dims, 1, nullptr);
    uint32_t* pixels = reinterpret_cast<uint32_t*>(image[0]);
    // Bit x colours column x in every row, so bit 0 is the start of an edge. 0xFCFCFCFC gives 2
    // clear units, then 6 coloured ones, four times over.
    for (uint32_t y = 0; y < FRAME_OUTLINE_SIDE; ++y) {
        for (uint32_t x = 0; x < FRAME_OUTLINE_SIDE; ++x)
            pixels[y * FRAME_OUTLINE_SIDE + x] = (dashPattern >> x & 1) ? color : 0;
    }
    HGrTexture texture = GrTextureCreate(image, GR_FORMAT_ARGB8888, dims, 1, FRAME_ART_TEXTURE_FLAGS);
    MemFree(image);
    uint32_t texOp = FRAME_OUTLINE_TEXOP;
    uint32_t layerFlags = FRAME_OUTLINE_LAYER_FLAGS;
    HGrMaterial material =
        GrMaterialCreate(1, &texture, &texOp, &layerFlags, nullptr, nullptr, FRAME_MATERIAL_FLAGS, 0);
    // Unlike the art textures, this one is made anew for each outline and is in no cache, so its
    // handle is closed here.
    HandleCloseSafe(texture);

    float w = (rect.x2 - rect.x1) / float(FRAME_OUTLINE_SIDE);
    float h = (rect.y2 - rect.y1) / float(FRAME_OUTLINE_SIDE);
    // Corners are doubled because each edge starts its dashes at 0: (x2, y1) has w as the end of
    // the lower edge and 0 as the start of the right one. v can stay 0 as the rows are alike.
    const Vertex vertices[8] = {
        {rect.x1, rect.y1, 0, 0, 0}, {rect.x2, rect.y1, 0, w, 0},  // lower edge
        {rect.x1, rect.y2, 0, 0, 0}, {rect.x2, rect.y2, 0, w, 0},  // upper edge
        {rect.x1, rect.y1, 0, 0, 0}, {rect.x1, rect.y2, 0, h, 0},  // left edge
        {rect.x2, rect.y1, 0, 0, 0}, {rect.x2, rect.y2, 0, h, 0},  // right edge
    };
    // One triangle an edge whose last two corners coincide: the material's layer flags draw its
    // lines.
    const uint16_t indices[12] = {0, 1, 1, 2, 3, 3, 4, 5, 5, 6, 7, 7};
    HGrModel model = BuildModel(vertices, 8, indices, 12, material);
    HandleCloseSafe(material);
    return model;
}

HGrTexture FrameArtCacheFind(FrameArtCache* cache, const wchar_t* artFile, uint32_t textureFlags) {
    // A hit ignores textureFlags: the flags of the first load stay in force until the cache is
    // released.
    FrameArtRecord* record = cache->Find(artFile);
    if (record)
        return record->texture;
    HGrTexture texture = GrTextureCreateFromFile(artFile, textureFlags);
    // A failed load leaves no record, so the next call tries the file again.
    if (!texture)
        return nullptr;
    record = MemNewObject<FrameArtRecord>(__FILE__, __LINE__);
    record->key.m_str = StrDup(artFile);
    record->texture = texture;
    // The hash must come from the key type, which ignores case, or a name in other case would miss
    // its record.
    cache->Add(record, THashKeyStrI::Hash(artFile));
    return texture;
}

void FrameArtCacheRelease(FrameArtCache* cache) {
    // The head is read anew each round because the last record is gone. Each record leaves the
    // table before it is freed, as the table links through the record itself.
    while (FrameArtRecord* record = cache->Head()) {
        cache->Remove(record);
        HandleClose(record->texture);
        MemFree(const_cast<wchar_t*>(record->key.m_str));
        MemDeleteObject(record);
    }
}

void FrameModelReleaseAll() {
    FrameArtCacheRelease(&ArtTable());
}
