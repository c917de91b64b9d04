// The shore map: the window of built blocks that follows the camera, the blocks' models and
// waves, and which of them the visibility levels show.
#include <algorithm>
#include <cmath>

#include "base/rtl/assertion.h"
#include "base/rtl/handle.h"
#include "engine/gr/grdevice.h"
#include "engine/gr/grmaterial.h"
#include "engine/gr/grtransform.h"
#include "engine/map/mapvis.h"
#include "engine/map/shore/shoreint.h"

namespace {

// The window: 5 blocks before and 4 after the camera's block on each axis.
const int32_t SHORE_WINDOW_BEFORE = 5;
// The end is exclusive, so the window covers 10 blocks from b - 5 to b + 4, which fit the grid's
// 11 slots per side.
const int32_t SHORE_WINDOW_AFTER = 5;
// The visibility window starts this many chunks before the camera's chunk.
const int32_t SHORE_VIS_OFFSET = 12;
// The camera's chunk and 12 on either side. A column is a bit number in a 32-bit row, so the side
// has to stay within 32.
const int32_t SHORE_VIS_SIDE = 25;
const uint32_t SHORE_VIS_LEVEL = 4;
const uint32_t SHORE_MATERIAL_FLAGS = 64;
const uint32_t SHORE_SORT_ORDER = 6;
// Shifts the second layer along the shore, so that its foam does not repeat the first layer's
// pattern at the same place.
const float SHORE_LAYER_B_U = -0.65f;

// Also true for inverted rectangles, which Intersect returns for inputs that do not meet.
bool IsEmpty(const ShoreRect& r) {
    return r.x0 >= r.x1 || r.y0 >= r.y1;
}

bool SameRect(const ShoreRect& a, const ShoreRect& b) {
    return a.x0 == b.x0 && a.y0 == b.y0 && a.x1 == b.x1 && a.y1 == b.y1;
}

// Columns 0..5 and 15..25 give 15..5, so the result needs IsEmpty before its sides are used.
ShoreRect Intersect(const ShoreRect& a, const ShoreRect& b) {
    return {std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
}

// Rounds down, so a coordinate just below the origin is in block -1 and not in block 0.
int32_t BlockOf(float coordinate, float origin) {
    return MathFloorToInt((coordinate - origin) / SHORE_BLOCK_SIZE);
}

MapRect BlockWorldRect(const CShoreMap* map, int32_t bx, int32_t by) {
    float x0 = map->world.x0 + SHORE_BLOCK_SIZE * float(bx);
    float y0 = map->world.y0 + SHORE_BLOCK_SIZE * float(by);
    return {x0, y0, x0 + SHORE_BLOCK_SIZE, y0 + SHORE_BLOCK_SIZE};
}

// Leaves an empty slot that can be built again. The zero partCount keeps ShoreMapAnimate away from
// the cleared periods.
void ReleaseSlot(ShoreBlock* block) {
    for (HGrModel& model : block->model) {
        HandleCloseSafe(model);
        model = nullptr;
    }
    block->periods.clear();
    block->partCount = 0;
}

// The slots are found through the grid's current origin, so this has to run before ScrollGrid
// changes it.
void ReleaseBlocks(CShoreMap* map, const ShoreRect& r) {
    for (int32_t by = r.y0; by < r.y1; ++by) {
        for (int32_t bx = r.x0; bx < r.x1; ++bx)
            ReleaseSlot(ShoreMapSlot(map, bx, by));
    }
}

HGrMaterial CreatePreferredMaterial(HGrTexture texture, int32_t part) {
    const uint32_t bufferOp = 7;
    const uint32_t stageCount = 2;
    const uint32_t argMask[2] = {0xC03, 0x0C};
    const HGrTexture textures[2] = {texture, nullptr};
    const uint32_t colorOp[2] = {13, 13};
    const uint32_t alphaOp[2] = {13, 13};
    const uint32_t texFlags[2] = {0x2900, 0};
    const int32_t texArray[2] = {0, 0};
    // The part number selects the texture transform, the same number SetWave writes to, so each
    // line of a block slides with its own wave. The second stage has no texture and takes no
    // transform.
    const int32_t texTransform[2] = {part, -1};
    return GrMaterialCreateFromPasses(1, &bufferOp, &stageCount, 2, argMask, textures, colorOp, alphaOp, texFlags,
                                      texArray, texTransform, SHORE_MATERIAL_FLAGS, SHORE_SORT_ORDER);
}

HGrMaterial CreateFallbackMaterial(HGrTexture texture, int32_t part) {
    const uint32_t op = 7;
    const uint32_t flags = 0x2962;
    return GrMaterialCreate(1, &texture, &op, &flags, nullptr, &part, SHORE_MATERIAL_FLAGS, SHORE_SORT_ORDER);
}

// The preferred material while the device takes it (tried once per shore), else the fallback.
HGrMaterial CreatePartMaterial(CShoreMap* map, const CShoreChain* chain, int32_t part) {
    HGrTexture texture = GrTextureCreateFromFile(chain->texture.Ptr(), 0);
    HGrMaterial material = nullptr;
    // The flags start as VALIDATE. The first part built tries the preferred material and leaves
    // either PREFERRED or 0; with 0 later parts go straight to the fallback.
    if (map->materialFlags) {
        material = CreatePreferredMaterial(texture, part);
        if (map->materialFlags & SHORE_MATERIAL_VALIDATE) {
            map->materialFlags &= ~SHORE_MATERIAL_VALIDATE;
            if (GrDeviceValidateMaterial(nullptr, material)) {
                map->materialFlags |= SHORE_MATERIAL_PREFERRED;
            } else {
                // The rejected material is closed first, then null sends the code on to the
                // fallback.
                HandleClose(material);
                material = nullptr;
                map->materialFlags &= ~SHORE_MATERIAL_PREFERRED;
            }
        }
    }
    if (!material)
        material = CreateFallbackMaterial(texture, part);
    HandleClose(texture);
    return material;
}

void SetIdentity(HGrModel model) {
    GrTransformIdentity(GR_TRANSFORM_WORLD);
    GrModelSetTransform(model, 0);
}

// Expects map->chainList to hold the lines whose boxes meet this block. Part numbers, geosets,
// materials and periods all run in the same order, and a line without a segment starting here
// takes no number.
void BuildBlock(CShoreMap* map, ShoreBlock* block, const MapRect& rect) {
    ReleaseSlot(block);
    TArray<HGrGeometry> geosets;
    TArray<HGrMaterial> materials;
    for (CShoreChain* chain : map->chainList) {
        HGrGeoset geoset = ShoreBuildGeoset(rect, chain->points.Ptr(), chain->points.Count(), chain->height,
                                            chain->loop != 0, ShoreChainGetTextureSize(chain), chain->opacity);
        if (!geoset)
            continue;
        // Runs before the geoset is added, so the count is still this part's own index.
        materials.Add(CreatePartMaterial(map, chain, int32_t(geosets.Count())));
        geosets.Add(geoset);
        // A frequency of 0.25 gives a period of 4; 0 stands for a still wave and avoids the
        // division.
        block->periods.push_back(chain->frequency != 0 ? 1.0f / chain->frequency : 0.0f);
    }
    block->partCount = geosets.Count();
    // The models stay null, which the animation and the gathering both skip.
    if (!geosets.Count())
        return;
    block->model[0] = GrModelCreate(geosets.Count(), geosets.Ptr(), materials.Ptr(), nullptr, nullptr);
    block->model[1] = block->model[0] ? GrModelCreateFromModel(block->model[0]) : nullptr;
    for (uint32_t i = 0; i < geosets.Count(); ++i) {
        // Both models exist by now, so the handles opened for building them are closed.
        HandleClose(geosets[i]);
        HandleClose(materials[i]);
    }
    for (HGrModel model : block->model) {
        if (model)
            SetIdentity(model);
    }
}

// The grid's origin must already be that of the new window, because the slots are looked up
// through it.
void BuildBlocks(CShore* shore, const ShoreRect& r) {
    CShoreMap* map = &shore->map;
    for (int32_t by = r.y0; by < r.y1; ++by) {
        for (int32_t bx = r.x0; bx < r.x1; ++bx) {
            ShoreBlock* block = ShoreMapSlot(map, bx, by);
            MapRect rect = BlockWorldRect(map, bx, by);
            // The list is scratch space shared by all blocks and is refilled for each one.
            map->chainList.SetCount(0);
            for (CShoreChain* chain : shore->chains) {
                // The box is closed, the block half open: a line along an axis has a box of no
                // height and still meets the blocks it runs through.
                const float* b = chain->box;
                if (b[0] < rect.x1 && b[2] >= rect.x0 && b[1] < rect.y1 && b[3] >= rect.y0)
                    map->chainList.Add(chain);
            }
            BuildBlock(map, block, rect);
        }
    }
}

// Moves slot contents so that new slot (i, j) holds old slot (i + dx, j + dy), walking from the end
// that overwrites nothing unmoved; the released slots land where new blocks will be built.
void ScrollGrid(CShoreMap* map, int32_t dx, int32_t dy) {
    const int32_t side = int32_t(SHORE_GRID_SIDE);
    for (int32_t n = 0; n < side; ++n) {
        // With dy = 1 the rows go upward: row 0 takes row 1, then row 1 takes row 2. The opposite
        // direction would carry one row's contents along through the whole grid.
        int32_t j = dy >= 0 ? n : side - 1 - n;
        for (int32_t m = 0; m < side; ++m) {
            int32_t i = dx >= 0 ? m : side - 1 - m;
            int32_t si = i + dx, sj = j + dy;
            // No old slot maps here, so the slot keeps what the swaps left in it, which the caller
            // has released beforehand.
            if (si < 0 || si >= side || sj < 0 || sj >= side)
                continue;
            ShoreBlock& to = map->grid[i + side * j];
            ShoreBlock& from = map->grid[si + side * sj];
            // Swapping instead of copying leaves each model handle in one slot, so it is closed
            // once.
            std::swap(to.partCount, from.partCount);
            to.periods.swap(from.periods);
            std::swap(to.model[0], from.model[0]);
            std::swap(to.model[1], from.model[1]);
        }
    }
    // Moves with the contents, so a block is still found by its coordinates: block 6 is slot 1
    // with origin 5 and slot 0 with origin 6.
    map->origin[0] += dx;
    map->origin[1] += dy;
}

// The strip of `outer` left of or right of `inner`, whichever differs.
bool ColumnStrip(const ShoreRect& outer, const ShoreRect& inner, ShoreRect* strip) {
    // One side at most sticks out. Both windows are clipped to the same bounds and their two ends
    // move in the same direction.
    if (outer.x0 != inner.x0)
        *strip = {outer.x0, outer.y0, inner.x0, outer.y1};
    else if (outer.x1 != inner.x1)
        *strip = {inner.x1, outer.y0, outer.x1, outer.y1};
    else
        return false;
    return true;
}

// The strip of `outer` below or above `inner` within inner's columns.
bool RowStrip(const ShoreRect& outer, const ShoreRect& inner, ShoreRect* strip) {
    // ColumnStrip takes the full height, so keeping to inner's columns handles the corner blocks
    // once.
    if (outer.y0 != inner.y0)
        *strip = {inner.x0, outer.y0, inner.x1, inner.y0};
    else if (outer.y1 != inner.y1)
        *strip = {inner.x0, inner.y1, inner.x1, outer.y1};
    else
        return false;
    return true;
}

// Moves the window with as little rebuilding as possible. From block 29 to 21 on a map 30 wide it
// goes from columns 24..29 to 16..25: 26..29 are released, the grid scrolls by -8, and 16..23 are
// built while 24 and 25 keep their models.
void MoveWindow(CShore* shore, int32_t bx, int32_t by) {
    CShoreMap* map = &shore->map;
    ShoreRect n = Intersect({bx - SHORE_WINDOW_BEFORE, by - SHORE_WINDOW_BEFORE, bx + SHORE_WINDOW_AFTER,
                             by + SHORE_WINDOW_AFTER},
                            map->bounds);
    if (IsEmpty(n))
        n = {0, 0, 0, 0};
    const ShoreRect a = map->active;
    if (SameRect(n, a))
        return;
    ShoreRect i = Intersect(n, a);
    ShoreRect strip;
    if (!IsEmpty(i) && !IsEmpty(a)) {
        // Blocks that leave are released while the origin is still the old one.
        if (ColumnStrip(a, i, &strip))
            ReleaseBlocks(map, strip);
        if (RowStrip(a, i, &strip))
            ReleaseBlocks(map, strip);
        // From here on slots are looked up by the new window, as the builds below need.
        ScrollGrid(map, n.x0 - a.x0, n.y0 - a.y0);
        if (ColumnStrip(n, i, &strip))
            BuildBlocks(shore, strip);
        if (RowStrip(n, i, &strip))
            BuildBlocks(shore, strip);
    } else {
        if (!IsEmpty(a))
            ReleaseBlocks(map, a);
        for (ShoreBlock& block : map->grid)
            ReleaseSlot(&block);
        // Set before building, since ShoreMapSlot measures from it.
        map->origin[0] = n.x0;
        map->origin[1] = n.y0;
        if (!IsEmpty(n))
            BuildBlocks(shore, n);
    }
    map->active = n;
}

void SetWave(const CShoreMap* map, HGrModel model, float phase, float uOffset, uint32_t part) {
    if (!model)
        return;
    uint32_t alphaByte;
    float v;
    ShoreWave(phase, &alphaByte, &v);
    // The transform is started afresh, so the offset is the wave's absolute position and does not
    // add up over frames.
    GrTransformIdentity(GR_TRANSFORM_TEXTURE0);
    GrTransformTranslate(GR_TRANSFORM_TEXTURE0, {uOffset, v, 0});
    GrModelSetTexTransform0(model, part);
    // Packed as alpha, red, green, blue from the top byte down, while map->color stores blue
    // first.
    const uint32_t color =
        alphaByte << 24 | uint32_t(map->color[2]) << 16 | uint32_t(map->color[1]) << 8 | map->color[0];
    GrModelSetPartColor(model, part, &color);
}

// The subtraction is done in double, so a long running time does not cost the phase its precision
// before it is narrowed.
float Fraction(double value) {
    return float(value - std::floor(value));
}

}  // namespace

void ShoreWave(float phase, uint32_t* alphaByte, float* v) {
    const float pi = 3.14159265358979f;
    float alpha, s;
    if (phase < 0.5f) {
        float x = 2 * phase;
        // Three squarings raise x to the eighth power, so alpha stays near 0.5 for long and climbs
        // to 0.9 just before the middle. The second half starts from the same 0.9 and the same s =
        // 1, so the wave does not jump.
        x *= x;
        x *= x;
        x *= x;
        alpha = x * 0.4f + 0.5f;
        s = std::sin(phase * pi);
    } else {
        alpha = std::cos((phase - 0.5f) * pi) * 0.9f;
        s = std::cos((phase - 0.5f) * pi / 2);
    }
    *v = s * 1.0625f - 1;
    *alphaByte = uint32_t(std::clamp(std::floor(alpha * 255.0f), 0.0f, 255.0f));
}

ShoreBlock* ShoreMapSlot(CShoreMap* map, int32_t bx, int32_t by) {
    // A block left of the origin wraps to a huge unsigned number, so one comparison catches both
    // sides.
    uint32_t x = uint32_t(bx - map->origin[0]);
    uint32_t y = uint32_t(by - map->origin[1]);
    ASSERT_MSG(x < SHORE_GRID_SIDE, "offset.x < m_gridDims.x");
    ASSERT_MSG(y < SHORE_GRID_SIDE, "offset.y < m_gridDims.y");
    return &map->grid[x + SHORE_GRID_SIDE * y];
}

void ShoreMapInit(CShoreMap* map, const MapRect& world) {
    map->world = world;
    // Outside the map, so that the first update moves the window.
    map->camera = {2 * world.x0 - world.x1, 2 * world.y1 - world.y0, 0};
    map->active = {0, 0, 0, 0};
    // Rounded to the nearest whole block so that float error cannot lose one: 92160 / 3072 gives
    // 30.
    map->bounds = {0, 0, int32_t(std::lround((world.x1 - world.x0) / SHORE_BLOCK_SIZE)),
                   int32_t(std::lround((world.y1 - world.y0) / SHORE_BLOCK_SIZE))};
    // The model pointers have no initial value of their own, and ReleaseSlot reads them before a
    // block is first built.
    for (ShoreBlock& block : map->grid) {
        block.partCount = 0;
        block.model[0] = block.model[1] = nullptr;
    }
    map->origin[0] = map->origin[1] = 0;
    map->time = 0;
    map->lightDirection = {0, 0, 0};
    map->color[0] = map->color[1] = map->color[2] = 255;
    map->materialFlags = SHORE_MATERIAL_VALIDATE;
}

void ShoreMapDestroy(CShoreMap* map) {
    for (ShoreBlock& block : map->grid)
        ReleaseSlot(&block);
    map->visible.Clear();
    map->chainList.Clear();
}

void ShoreMapSetCamera(CShore* shore, const Vec3& position) {
    CShoreMap* map = &shore->map;
    // A camera on the far edge gives the block index just past the last one, for instance 30; its
    // window 25..35 is clipped to 25..30 and still shows the border.
    float x = std::clamp(position.x, map->world.x0, map->world.x1);
    float y = std::clamp(position.y, map->world.y0, map->world.y1);
    // Height is not compared: a purely vertical move changes nothing, and the stored z stays as it
    // was.
    if (x == map->camera.x && y == map->camera.y)
        return;
    // Has to be worked out before the stored camera is overwritten below.
    int32_t oldX = BlockOf(map->camera.x, map->world.x0), oldY = BlockOf(map->camera.y, map->world.y0);
    map->camera = {x, y, position.z};
    int32_t newX = BlockOf(x, map->world.x0), newY = BlockOf(y, map->world.y0);
    if (newX != oldX || newY != oldY)
        MoveWindow(shore, newX, newY);
}

// Visits every slot, also those outside the window, which hold no models and no parts.
void ShoreMapAnimate(CShoreMap* map, float elapsed, float waterLevel) {
    map->time += elapsed;
    for (ShoreBlock& block : map->grid) {
        GrTransformIdentity(GR_TRANSFORM_WORLD);
        // Water below zero lowers the shore with it, so -20 moves it down by 20; a level above
        // zero leaves it in place.
        GrTransformTranslate(GR_TRANSFORM_WORLD, {0, 0, waterLevel <= 0 ? waterLevel : 0});
        for (HGrModel model : block.model) {
            if (model)
                GrModelSetTransform(model, 0);
        }
        for (uint32_t part = 0; part < block.partCount; ++part) {
            double period = block.periods[part];
            // With period 2 and time 0.5 the layers are at phases 0.25 and 0.75. A still wave
            // holds both at 0.5, where the foam is highest and brightest.
            float phaseA = period == 0 ? 0.5f : Fraction(map->time / period);
            float phaseB = period == 0 ? 0.5f : Fraction((0.5 * period + map->time) / period);
            SetWave(map, block.model[0], phaseA, 0, part);
            SetWave(map, block.model[1], phaseB, SHORE_LAYER_B_U, part);
        }
    }
}

// Fills the list with the blocks' own handles without taking ownership, so they hold until the
// window moves or the shore is destroyed.
void ShoreMapGatherVisible(CShoreMap* map, int32_t cameraChunkX, int32_t cameraChunkY) {
    map->visible.SetCount(0);
    const ShoreRect& a = map->active;
    if (IsEmpty(a))
        return;
    const uint32_t* term = nullptr;
    const uint32_t* bits = MapGetVisLevel(MAP_VIS_NORMAL, SHORE_VIS_LEVEL, &term);
    // Block rows count upward, the window's rows downward from the map's top edge.
    for (int32_t by = a.y1 - 1; by >= a.y0; --by) {
        // On a map 10 blocks high, block row 5 is row 4 from the top; with the camera in chunk row
        // 4 it lands on 12, the middle of the window.
        int32_t row = (map->bounds.y1 - 1 - by) - cameraChunkY + SHORE_VIS_OFFSET;
        for (int32_t bx = a.x0; bx < a.x1; ++bx) {
            int32_t column = bx - cameraChunkX + SHORE_VIS_OFFSET;
            // A camera outside the map puts blocks outside the window: they are not seen.
            if (row < 0 || row >= SHORE_VIS_SIDE || column < 0 || column >= SHORE_VIS_SIDE)
                continue;
            ASSERT_MSG(bits + row < term, "m_ptr < m_map->m_grid.Term()");
            // One word per row, one bit per column.
            if (!(bits[row] >> column & 1))
                continue;
            const ShoreBlock* block = ShoreMapSlot(map, bx, by);
            for (HGrModel model : block->model) {
                if (model)
                    map->visible.Add(model);
            }
        }
    }
}
