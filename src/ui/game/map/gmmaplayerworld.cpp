// The map window's base layers of gmmapwindowint.h: the world map around the current map, with
// the current challenge's pointers, and the current map's own mission-map image.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "client/char/cli/chcliapi.h"
#include "client/char/cli/chcliui.h"
#include "client/guild/guildcliui.h"
#include "client/mission/missioncli.h"
#include "engine/const/constmission.h"
#include "engine/gr/grdevice.h"
#include "engine/gr/grimage.h"
#include "engine/gr/grmaterial.h"
#include "engine/gr/grtexture.h"
#include "engine/gr/grtransform.h"
#include "ui/game/map/gmmaptilegrid.h"
#include "ui/game/map/gmmapview.h"
#include "ui/game/map/gmmapwindowint.h"

namespace {

// Explored changes are shown again this far (5000 world units) around the followed point.
const float EXPLORED_REACH = 5000.0f / GM_MAP_WORLD_UNIT;

// Passes the viewport's state and the game's messages to a GmMapView, which does the drawing. The
// view lives inside the layer and is destroyed with it.
struct GmMapLayerWorld : GmMapLayer {
    explicit GmMapLayerWorld(GmMapViewport* viewport) : GmMapLayer(viewport) {}
    ~GmMapLayerWorld() override { GmMapViewDestroy(&view); }
    void Update(float dt) override;
    void UiMessage(uint32_t msgId, const void* data, uint32_t value) override;
    void Draw() override { GmMapViewDraw(&view); }
    void DrawOver() override { GmMapViewDrawPointer(&view); }
    void SetChallenge(uint32_t id, Vec2 location);

    GmMapView view;
};

// `location` is in world units and is converted to map units here. An infinite x is passed on
// unconverted, as the arithmetic would make no position of it.
void GmMapLayerWorld::SetChallenge(uint32_t id, Vec2 location) {
    if (!std::isinf(location.x))
        location = GmMapWorldToMap(viewport->area, location);
    GmMapViewSetPointers(&view, int32_t(id), Vec2{INFINITY, INFINITY}, location);
}

// The visible rectangle and the player's position are set first, so that the step at the end works
// with this frame's values.
void GmMapLayerWorld::Update(float dt) {
    const MathRect visible = GmMapViewportVisibleRect(viewport);
    GmMapViewSetStreamRect(&view, visible.x1, visible.y1, visible.x2, visible.y2);
    GmMapViewSetViewRect(&view, visible.x1, visible.y1, visible.x2, visible.y2);
    const Vec2 follow = GmMapGetFollowPoint(viewport);
    GmMapViewSetPlayerPos(&view, follow.x, follow.y);
    GmMapViewUpdate(&view, dt);
}

// Keeps the view in step with the game between Updates. Messages not listed are ignored.
void GmMapLayerWorld::UiMessage(uint32_t msgId, const void* data, uint32_t value) {
    switch (msgId) {
    case UI_MSG_MAP_EXPLORED_CHANGED: {
        // Only the square around the followed point is refreshed, not the whole world.
        const Vec2 f = GmMapGetFollowPoint(viewport);
        GmMapViewUpdateExplored(&view, f.x - EXPLORED_REACH, f.y - EXPLORED_REACH, f.x + EXPLORED_REACH,
                                f.y + EXPLORED_REACH);
        break;
    }
    case UI_MSG_GUILD_TERRITORIES_READY: GmMapViewRebuildFrontiers(&view); break;
    case UI_MSG_CHALLENGE_UPDATED:
    case UI_MSG_CHALLENGE_CURRENT_MOVED:
    case UI_MSG_CHALLENGE_CURRENT_SET:
    case UI_MSG_CHALLENGE_POSITION: {
        // A notice without data carries no challenge and is ignored.
        if (!data)
            break;
        const auto* notice = static_cast<const GmMapChallengeNotice*>(data);
        uint32_t current = 0;
        // With a current challenge only its own notices move the pointers; with none, whichever
        // challenge the notice names is shown.
        if (!CharCliChallengeGetCurrent(&current, nullptr, nullptr) || notice->id == current)
            SetChallenge(notice->id, Vec2{notice->x, notice->y});
        break;
    }
    case UI_MSG_CHALLENGE_REMOVED:
        // Removing some other challenge leaves the pointers alone.
        if (int32_t(value) == view.pointerIndex)
            GmMapViewClearPointers(&view);
        break;
    case UI_MSG_CHALLENGE_CLEARED: GmMapViewClearPointers(&view); break;
    default: break;
    }
}

// The mission-map image in tiles of 256 x 256 texels, one image pixel a map unit, its top left
// corner at map (0, 0); beyond the map's bounds a soft edge hides it.
struct GmMapLayerMissionImage : GmMapLayer {
    explicit GmMapLayerMissionImage(GmMapViewport* viewport) : GmMapLayer(viewport) {}
    ~GmMapLayerMissionImage() override {
        HandleCloseSafe(tileModel);
        HandleCloseSafe(fadeModel);
    }
    void Update(float dt) override;
    void Draw() override;

    // Made by the first Update that finds the view outside `cachedRect`, and adjusted in place
    // from then on.
    HGrModel fadeModel = nullptr;
    // The visible rectangle the edge mask was last built for. It starts empty, so the first real
    // view builds the mask.
    GrRect cachedRect = {};
    // Null when the map has no usable image; Draw then shows nothing at all.
    HGrModel tileModel = nullptr;
};

const uint32_t TILE_TEXELS = 256;
const uint32_t TILE_BLOCKS = TILE_TEXELS / 4;
// DXT1 stores 4 x 4 texels in 8 bytes, so a tile is 64 x 64 blocks and a row of blocks 512 bytes.
const uint32_t DXT1_BLOCK_BYTES = 8;
const uint32_t TILE_TEXTURE_FLAGS = 32;
const uint32_t TILE_TEX_OP = 7;
const uint32_t TILE_LAYER_FLAGS = 410;
// A mission map wider or taller than this many tiles is no mission map.
const uint32_t TILES_MAX = 64;
const float EDGE_BAND = 32;

// The tile at (`tx`, `ty`) of a DXT1 picture of `blocksX` x `blocksY` blocks: the blocks that fall
// into it, zeros (transparent black) past the picture's edges.
HGrMaterial TileMaterialCreate(const uint8_t* source, uint32_t blocksX, uint32_t blocksY, uint32_t tx, uint32_t ty) {
    const Coord2u dims = {TILE_TEXELS, TILE_TEXELS};
    ImgLevels tile = GrImageAlloc(GR_FORMAT_DXT1, dims, 1, nullptr);
    const uint32_t rowBytes = TILE_BLOCKS * DXT1_BLOCK_BYTES;
    // A tile on the right or bottom edge is only partly overwritten below; without this the rest
    // would hold whatever the allocation contained.
    std::memset(tile[0], 0, size_t(rowBytes) * TILE_BLOCKS);
    const uint32_t x0 = tx * TILE_BLOCKS, y0 = ty * TILE_BLOCKS;
    // The tile must begin inside the picture, or the unsigned difference would wrap. A picture 150
    // blocks wide has its third tile start at block 128, leaving 22 columns to copy.
    const uint32_t columns = std::min(TILE_BLOCKS, blocksX - x0);
    for (uint32_t row = 0; row < TILE_BLOCKS && y0 + row < blocksY; ++row) {
        // Source rows are `blocksX` blocks long and tile rows 64, so each row is copied on its
        // own.
        const uint8_t* from = source + (size_t(y0 + row) * blocksX + x0) * DXT1_BLOCK_BYTES;
        std::memcpy(tile[0] + size_t(row) * rowBytes, from, size_t(columns) * DXT1_BLOCK_BYTES);
    }
    HGrTexture texture = GrTextureCreate(tile, GR_FORMAT_DXT1, dims, 1, TILE_TEXTURE_FLAGS);
    GrImageFree(tile);
    // Null on failure, which the caller looks for before it builds the model.
    HGrMaterial material =
        texture ? GrMaterialCreate(1, &texture, &TILE_TEX_OP, &TILE_LAYER_FLAGS, nullptr, nullptr, 0, 0) : nullptr;
    HandleCloseSafe(texture);
    return material;
}

// The tile model of the mission-map image of archive file `fileId`; null for an image that does
// not load, is not DXT1 or is no whole blocks.
HGrModel MissionImageModelCreate(uint32_t fileId) {
    if (!fileId || fileId > FILE_ID_NAME_LAST)
        return nullptr;
    wchar_t name[FILE_ID_NAME_CHARS];
    FileMakeIdName(fileId, name);
    ImgLevels bits = nullptr;
    uint32_t format = 0, levels = 0;
    Coord2u dims = {};
    if (!GrImageLoadFile(name, &bits, nullptr, &format, &dims, &levels))
        return nullptr;
    // Rounded up, so a partly filled tile counts: 600 texels give 855 / 256 = 3 tiles. A size of
    // zero gives no tiles and is turned down below.
    const uint32_t cols = (dims.x + TILE_TEXELS - 1) / TILE_TEXELS, rows = (dims.y + TILE_TEXELS - 1) / TILE_TEXELS;
    if (format != GR_FORMAT_DXT1 || !dims.x || !dims.y || dims.x % 4 || dims.y % 4 || cols > TILES_MAX ||
        rows > TILES_MAX) {
        LogMsg(2, "GmMapWindow: mission map %u (%u x %u texels, format %u) is no DXT1 map; not shown", fileId, dims.x,
               dims.y, format);
        GrImageFree(bits);
        return nullptr;
    }
    TArray<HGrMaterial> materials;
    for (uint32_t ty = 0; ty < rows; ++ty) {
        for (uint32_t tx = 0; tx < cols; ++tx)
            materials.Add(TileMaterialCreate(bits[0], dims.x / 4, dims.y / 4, tx, ty));
    }
    // Every tile holds its own copy of its blocks by now.
    GrImageFree(bits);
    HGrModel model = nullptr;
    // A single failed tile gives up the whole image, as the grid needs a material for each place.
    // The materials that were made are still closed below.
    if (std::find(materials.begin(), materials.end(), nullptr) == materials.end()) {
        // Covers whole tiles, not just the picture: 600 texels wide makes a rectangle of 768, the
        // rest being the zero blocks.
        const GrRect rect = {0, -float(rows * TILE_TEXELS), float(cols * TILE_TEXELS), 0};
        model = GmMapTileGridModelCreate(rect, cols, rows, TILE_TEXELS, TILE_TEXELS, false, materials.Ptr());
    }
    for (HGrMaterial material : materials)
        HandleCloseSafe(material);
    if (model) {
        // Push and pop leave the caller's world transform as it was.
        GrTransformPush(GR_TRANSFORM_WORLD);
        GrTransformIdentity(GR_TRANSFORM_WORLD);
        GrModelSetTransform(model, 0);
        GrTransformPop(GR_TRANSFORM_WORLD, 1);
    }
    return model;
}

// Touches the edge mask only when the view reaches outside the rectangle it was last built for.
// Standing still or zooming in keeps it; panning or zooming out rebuilds it.
void GmMapLayerMissionImage::Update(float) {
    const float zoom = viewport->Zoom();
    const float w = viewport->width / zoom, h = viewport->height / zoom;
    const Vec2 c = GmMapViewportCentre(viewport);
    // Negating y swaps the edges: a centre at y 10 with height 20 spans -20 to 0.
    const GrRect visible = {c.x - w / 2, -c.y - h / 2, c.x + w / 2, h / 2 - c.y};
    if (visible.x0 >= cachedRect.x0 && visible.y0 >= cachedRect.y0 && visible.x1 <= cachedRect.x1 &&
        visible.y1 <= cachedRect.y1)
        return;
    cachedRect = visible;
    const GmMapArea& b = viewport->bounds;
    // For the same reason the map's y1 becomes the lower edge and y0 the upper one.
    const GmMapModelRect bounds = {float(b.x0), -float(b.y1), float(b.x1), -float(b.y0)};
    const GmMapModelRect extent = {visible.x0, visible.y0, visible.x1, visible.y1};
    if (fadeModel)
        GmMapEdgeMaskUpdate(fadeModel, bounds, extent, 0, EDGE_BAND);
    else
        fadeModel = GmMapEdgeMaskCreate(bounds, extent, 0, EDGE_BAND);
}

// The tiles are submitted before the mask, which has to cover their edges.
void GmMapLayerMissionImage::Draw() {
    if (!tileModel)
        return;
    GmMapViewportSetRenderTransforms(viewport);
    for (HGrModel model : {tileModel, fadeModel}) {
        if (!model)
            continue;
        GrModelsSetFrustum(1, &model);
        GrDeviceDraw(nullptr, 1, &model, 0);
    }
}

}  // namespace

// Returns null when the map belongs to no known world, so the caller must be ready to go without
// this layer. Otherwise the view is initialised first and then given its rectangles and options.
GmMapLayer* GmMapLayerWorldCreate(GmMapViewport* viewport) {
    if (viewport->worldId >= WORLDS) {
        LogMsg(2, "GmMapWindow: the current map lies on no world (%u); no world map", viewport->worldId);
        return nullptr;
    }
    auto* layer = MemNewObject<GmMapLayerWorld>(__FILE__, __LINE__, viewport);
    GmMapView* view = &layer->view;
    GmMapViewInit(view, viewport->worldId, 0);
    const GmMapArea& a = viewport->area;
    GmMapViewSetMapRect(view, a.x0, a.y0, a.x1, a.y1);
    const GmMapArea& b = viewport->bounds;
    GmMapViewSetBounds(view, float(b.x0), float(b.y0), float(b.x1), float(b.y1));
    const uint32_t mapId = MissionCliGetMapId();
    // The map id is checked against the table's size before the lookup; an id beyond it counts as
    // having no flags.
    const uint32_t flags = mapId < MISSIONS ? ConstMissionGetClientData(mapId)->flags : 0;
    GmMapViewEnableTrail(view, GmMapUsesTrail(MissionCliGetMap(), flags));
    GmMapViewSetDetailAmount(view, 1.0f);
    GmMapViewSetTransparency(view, 1.0f);
    uint32_t current = 0;
    CharCliMsgPoint location = {};
    // Messages report later changes only, so a challenge that is already current is fetched here.
    if (CharCliChallengeGetCurrent(&current, &location, nullptr))
        layer->SetChallenge(current, Vec2{location.x, location.y});
    return layer;
}

// Always returns a layer; an image that cannot be shown just leaves it without a tile model.
GmMapLayer* GmMapLayerMissionImageCreate(GmMapViewport* viewport) {
    auto* layer = MemNewObject<GmMapLayerMissionImage>(__FILE__, __LINE__, viewport);
    const uint32_t mapId = MissionCliGetMapId();
    if (mapId < MISSIONS)
        layer->tileModel = MissionImageModelCreate(ConstMissionGetClientData(mapId)->compassFile);
    // Builds the edge mask at once, so that a Draw before the first regular Update already has it.
    layer->Update(0);
    return layer;
}
