// The visibility levels' debug view of mapvis.h: the picture of the window's ground with its hidden
// blocks darkened on a screen quad, and the boxes of the blocks around the camera as lines.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "base/rtl/assertion.h"
#include "base/rtl/handle.h"
#include "base/rtl/mem.h"
#include "engine/gr/grdynamic.h"
#include "engine/gr/grfvf.h"
#include "engine/gr/grgeoset.h"
#include "engine/gr/grmaterial.h"
#include "engine/gr/grsolid.h"
#include "engine/gr/grtransform.h"
#include "engine/gr/img/imgfmt.h"
#include "engine/map/mapterrain.h"
#include "engine/map/terrain/mapgrid.h"
#include "engine/map/mapvisint.h"

namespace {

const uint32_t DEBUG_CX = MAP_VIS_DEBUG_SIDE;
const uint32_t DEBUG_CY = MAP_VIS_DEBUG_SIDE;
const uint16_t BACKGROUND = 0x5555;
const uint16_t UNDER_WATER = 0x3391;
const uint32_t SEEN = 0xFF00FF00;
const uint32_t HIDDEN = 0xFFFF0000;
const uint32_t CAMERA = 0xFF0000FF;
const int32_t DEBUG_LINE_REACH = 16;  // blocks boxed on each side of the camera's
const float LINE_BOUND = 90000.0f;
const uint32_t LINE_FVF = GR_FVF_POSITION | GR_FVF_DIFFUSE;
// Layer flags: the texture times the vertex colour; the second layer in a pass of its own, which
// the back end draws as wireframe.
const uint32_t LAYER_TIMES_DIFFUSE = 0x62;
const uint32_t OP_LOAD = 0;
const uint32_t DEBUG_OP_MODULATE = 13;
// The picture sits in the lower right corner of the screen, a quarter of its width and height.
const float QUAD_LEFT = 0.5f;
const float QUAD_TOP = -0.5f;

struct QuadVertex {
    float position[3];
    float uv[2];
};

// Made on the first debug update and kept until the map goes.
struct VisDebug {
    uint16_t image[DEBUG_CY * DEBUG_CX];
    uint16_t dimmed[65536];
    HGrModel quad = nullptr;
    HGrTexture white = nullptr;
    HGrDynaset lineSet = nullptr;
    HGrModel wire = nullptr;
    TArray<MapVisDebugVertex> lines;
};

VisDebug* s_debug;

uint16_t DimOf(uint16_t color) {
    const uint32_t r = color >> 11, g = (color >> 5) & 0x3F, b = color & 0x1F;
    return uint16_t(((g + 4 * r + 2 * b) >> 4) << 11 | ((r + g + b) >> 2) << 5 | ((g + 2 * r + 4 * b) >> 4));
}

VisDebug& Debug() {
    if (!s_debug) {
        s_debug = MemNewObject<VisDebug>(__FILE__, __LINE__);
        for (uint32_t i = 0; i < 65536; ++i)
            s_debug->dimmed[i] = DimOf(uint16_t(i));
    }
    return *s_debug;
}

// The ground of the window's tiles inside the map: the terrain's colour above the reflection
// height, the water's below.
void PaintGround(VisDebug& debug, const MapVisDebugSource& source) {
    std::fill(debug.image, debug.image + DEBUG_CX * DEBUG_CY, BACKGROUND);
    const int32_t x0 = source.intersection[0], y0 = source.intersection[1];
    const int32_t x1 = std::min(source.intersection[2], source.windowX0 + int32_t(2 * DEBUG_CX));
    const int32_t y1 = std::min(source.intersection[3], source.windowY0 + int32_t(2 * DEBUG_CY));
    if (x0 >= x1 || y0 >= y1)
        return;
    uint32_t colorCount = 0;
    const uint16_t* colors = MapGetTerrainColorTable(&colorCount);
    const TerrainVertexRect rect = {uint32_t(x0), uint32_t(y0), uint32_t(x1), uint32_t(y1)};
    MapGridIter heights, tiles;
    MapGetTerrainRect(&heights, rect);
    MapGetTileRect(&tiles, rect);
    for (int32_t y = y0; y < y1; ++y) {
        for (int32_t x = x0; x < x1; ++x) {
            float height;
            std::memcpy(&height, heights.cur, sizeof(height));
            const uint8_t tile = *tiles.cur;
            MapIterNext(&heights);
            MapIterNext(&tiles);
            const uint32_t xImage = uint32_t(x - source.windowX0) / 2;
            const uint32_t yImage = uint32_t(y - source.windowY0) / 2;
            ASSERT_MSG(xImage < DEBUG_CX, "xImage < DEBUG_CX");
            ASSERT_MSG(yImage < DEBUG_CY, "yImage < DEBUG_CY");
            // Tile ids come with the map file: one beyond the table shows as the background.
            const uint16_t ground = colors && tile < colorCount ? colors[tile] : BACKGROUND;
            debug.image[yImage * DEBUG_CX + xImage] = source.reflectZ > height ? ground : UNDER_WATER;
        }
    }
}

// Darkens the pixels of the blocks clear in `level` of the normal kind.
void DimClearBlocks(VisDebug& debug, uint32_t level) {
    const uint32_t levelMask = (1u << level) - 1;
    ASSERT_MSG(!(DEBUG_CY & levelMask), "!(DEBUG_CY & levelMask)");
    const uint32_t* words = MapGetVisLevel(MAP_VIS_NORMAL, level, nullptr);
    const uint32_t wordsPerRow = ((MAP_CX >> level) + 31) / 32;
    const uint32_t side = DEBUG_CX >> level;
    for (uint32_t by = 0; by < side; ++by) {
        for (uint32_t bx = 0; bx < side; ++bx) {
            if ((words[by * wordsPerRow + bx / 32] >> (bx % 32)) & 1)
                continue;
            for (uint32_t py = by << level; py < (by + 1) << level; ++py)
                for (uint32_t px = bx << level; px < (bx + 1) << level; ++px)
                    debug.image[py * DEBUG_CX + px] = debug.dimmed[debug.image[py * DEBUG_CX + px]];
        }
    }
}

void ShowPicture(VisDebug& debug) {
    uint8_t* level0 = reinterpret_cast<uint8_t*>(debug.image);
    HGrTexture texture = GrTextureCreate(&level0, GR_FORMAT_RGB565, {DEBUG_CX, DEBUG_CY}, 1, 0);
    const uint32_t op = OP_LOAD, flags = 0;
    HGrMaterial material = GrMaterialCreate(1, &texture, &op, &flags, nullptr, nullptr, GR_MATERIAL_DISABLE_CULLING,
                                            GR_SORT_DEFAULT);
    HandleClose(texture);
    if (debug.quad) {
        GrModelSetMaterial(debug.quad, 0, material);
        HandleClose(material);
        return;
    }
    const QuadVertex vertices[4] = {{{QUAD_LEFT, QUAD_TOP, 0}, {0, 0}},
                                    {{1, QUAD_TOP, 0}, {1, 0}},
                                    {{QUAD_LEFT, -1, 0}, {0, 1}},
                                    {{1, -1, 0}, {1, 1}}};
    const uint16_t indices[6] = {0, 1, 2, 2, 1, 3};
    HGrGeometry geoset = GrGeosetCreate(4, GR_FVF_POSITION | GR_FVF_TEXCOORDS(1), vertices, 6, indices, 0);
    debug.quad = GrModelCreate(1, &geoset, &material, nullptr, nullptr);
    ASSERT_MSG(debug.quad, "m_debugQuad");
    GrTransformIdentity(GR_TRANSFORM_WORLD);
    GrModelSetTransform(debug.quad, 0);
    HandleClose(geoset);
    HandleClose(material);
}

// The twelve edges of the box over (x0, y0) .. (x1, y1) between `top` and `bottom`.
void AddBox(VisDebug& debug, float x0, float y0, float x1, float y1, float top, float bottom, uint32_t color) {
    const float xs[2] = {x0, x1}, ys[2] = {y0, y1}, zs[2] = {top, bottom};
    auto corner = [&](uint32_t i) { return MapVisDebugVertex{{xs[i & 1], ys[(i >> 1) & 1], zs[i >> 2]}, color}; };
    // Corner i has x from bit 0, y from bit 1, z from bit 2: an edge joins corners one bit apart.
    for (uint32_t i = 0; i < 8; ++i) {
        for (uint32_t bit = 1; bit < 8; bit <<= 1) {
            if (i & bit)
                continue;
            const MapVisDebugVertex p = corner(i), q = corner(i | bit);
            debug.lines.Add(p);
            debug.lines.Add(q);
            debug.lines.Add(q);
        }
    }
}

void BuildLines(VisDebug& debug, const MapVisDebugSource& source) {
    debug.lines.SetCount(0);
    const int32_t bx = source.cameraBlock[0], by = source.cameraBlock[1];
    for (int32_t j = std::max(by - DEBUG_LINE_REACH, 0); j < std::min(by + DEBUG_LINE_REACH, int32_t(MAP_CY)); ++j) {
        for (int32_t i = std::max(bx - DEBUG_LINE_REACH, 0); i < std::min(bx + DEBUG_LINE_REACH, int32_t(MAP_CX));
             ++i) {
            const MapVisCell& cell = source.grid[size_t(j) * MAP_VIS_GRID_STRIDE + i];
            // Blocks off the map have no ground to box.
            if (!std::isfinite(cell.top) || cell.top == -FLT_MAX)
                continue;
            const bool seen = (source.rawNormal[size_t(j) * MAP_CX_DWORDS + i / 32] >> (i % 32)) & 1;
            const uint32_t color = i == bx && j == by ? CAMERA : seen ? SEEN : HIDDEN;
            const float x0 = source.originX + MAP_VIS_BLOCK_SIZE * float(i);
            const float y0 = source.originY - MAP_VIS_BLOCK_SIZE * float(j);
            AddBox(debug, x0, y0, x0 + MAP_VIS_BLOCK_SIZE, y0 - MAP_VIS_BLOCK_SIZE, cell.top, cell.bottom, color);
        }
    }
}

void ShowLines(VisDebug& debug) {
    if (!debug.wire) {
        debug.white = GrTextureCreateSolid(0xFFFFFFFF);
        const HGrTexture textures[2] = {debug.white, debug.white};
        const uint32_t ops[2] = {OP_LOAD, DEBUG_OP_MODULATE};
        const uint32_t flags[2] = {LAYER_TIMES_DIFFUSE, LAYER_TIMES_DIFFUSE | GR_TEXFLAG_NEW_PASS};
        HGrMaterial material = GrMaterialCreate(2, textures, ops, flags, nullptr, nullptr, GR_MATERIAL_DISABLE_CULLING,
                                                GR_SORT_DEFAULT);
        debug.lineSet = GrDynasetCreate(LINE_FVF, 0);
        HGrGeometry geometry = debug.lineSet;
        debug.wire = GrModelCreate(1, &geometry, &material, nullptr, nullptr);
        ASSERT_MSG(debug.wire, "m_debugLines");
        HandleClose(material);
        GrTransformIdentity(GR_TRANSFORM_WORLD);
        GrModelSetTransform(debug.wire, 0);
    }
    const uint32_t count = debug.lines.Count();
    void* vertices = GrDynasetLockVertices(debug.lineSet, count);
    if (count)
        std::memcpy(vertices, debug.lines.Ptr(), count * sizeof(MapVisDebugVertex));
    GrDynasetUnlockVertices(debug.lineSet, {-LINE_BOUND, -LINE_BOUND, -LINE_BOUND},
                            {LINE_BOUND, LINE_BOUND, LINE_BOUND});
}

}  // namespace

uint16_t IMapVisDebugDim(uint16_t color) {
    return DimOf(color);
}

void MapVisDebugUpdate() {
    VisDebug& debug = Debug();
    const MapVisDebugSource source = IMapVisGetDebugSource();
    PaintGround(debug, source);
    DimClearBlocks(debug, 0);
    DimClearBlocks(debug, MAP_VIS_MIP_LEVELS - 1);
    ShowPicture(debug);
    BuildLines(debug, source);
    ShowLines(debug);
}

void MapVisDebugAddQuad(TArray<HGrModel>* models) {
    if (!s_debug || !s_debug->quad)
        return;
    // Drawn straight onto the screen, in front of everything: an identity view and a projection
    // that keeps x, y and z as they are, flagged orthographic so that culling sees a box rather
    // than a pyramid.
    GrTransformPush(GR_TRANSFORM_VIEW);
    GrTransformPush(GR_TRANSFORM_PROJECTION);
    GrTransformIdentity(GR_TRANSFORM_VIEW);
    GrTransformIdentity(GR_TRANSFORM_PROJECTION);
    GrTransformOrtho(GR_TRANSFORM_PROJECTION, GrRect{-1, -1, 1, 1}, 1);
    GrModelSetFrustum(s_debug->quad);
    GrTransformPop(GR_TRANSFORM_PROJECTION, 1);
    GrTransformPop(GR_TRANSFORM_VIEW, 1);
    models->Add(s_debug->quad);
}

void MapVisDebugAddLines(TArray<HGrModel>* models) {
    if (s_debug && s_debug->wire)
        models->Add(s_debug->wire);
}

void MapVisDebugDestroy() {
    if (!s_debug)
        return;
    for (HHandle handle : {s_debug->quad, s_debug->wire, s_debug->lineSet, s_debug->white})
        HandleCloseSafe(handle);
    MemDeleteObject(s_debug);
    s_debug = nullptr;
}

const uint16_t* MapVisDebugTestImage() {
    return s_debug && s_debug->quad ? s_debug->image : nullptr;
}

const MapVisDebugVertex* MapVisDebugTestLines(uint32_t* count) {
    if (!s_debug || !s_debug->wire) {
        *count = 0;
        return nullptr;
    }
    *count = s_debug->lines.Count();
    return s_debug->lines.Ptr();
}
