// The compass's ground picture of compassmap.h.
#include "ui/game/compass/compassmap.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/rtl/assertion.h"
#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "client/mission/missioncli.h"
#include "engine/const/constmission.h"
#include "engine/gr/grbuild.h"
#include "engine/gr/grimage.h"
#include "engine/gr/grmaterial.h"
#include "engine/gr/grsolid.h"
#include "engine/gr/grtexture.h"
#include "engine/gr/grtransform.h"
#include "engine/map/map.h"
#include "engine/map/mapquery.h"
#include "ui/game/compass/compassgeom.h"

namespace {

const uint32_t MAP_BLOCK_TEXELS = 4;
const uint32_t MAP_BLOCK_BYTES = 8;
// The window moves in strips of this many texels.
const int32_t MAP_STRIP_TEXELS = 32;
const uint32_t MAP_CHUNK_TEXELS = 512;
const uint32_t MAP_CHUNK_CACHE = 4;
const uint32_t MAP_FALLBACK_ART = 9153;
const uint32_t MAP_DISC_SEGMENTS = 16;
const uint32_t MAP_DISC_MAPPING_CIRCLE = 0;
const uint32_t MAP_DISC_BLACK = 0xFF000000;
const uint32_t MAP_MODEL_GROUP = 6;
const uint32_t MAP_CONTENT_LAYER = 4;
const uint32_t MAP_TEXTURE_FLAGS = 16;
const uint32_t MAP_TEX_OP = 0;
const uint32_t MAP_LAYER_FLAGS = 3584;
const int32_t MAP_TEX_TRANSFORM = 0;
// Window edges beyond this many texels are no place on any map; such a centre keeps the picture.
const float MAP_TEXEL_LIMIT = 16777216.0f;

}  // namespace

// A DXT1 image of one level whose sides are multiples of a block.
struct CompassMapImage {
    ImgLevels bits = nullptr;
    Coord2u dims;
};

struct CompassMapChunk {
    int32_t x = -1;
    int32_t y = -1;
    CompassMapImage image;
    uint32_t stamp = 0;
};

// A rectangle of map texels: x0, y0 inclusive, x1, y1 exclusive.
struct CompassMapTexels {
    int32_t x0, y0, x1, y1;
};

struct CompassMap {
    // Allocated at the first update, which also reads the map.
    ImgLevels buffer = nullptr;
    CompassMapChunk cache[MAP_CHUNK_CACHE];
    CompassMapTexels mapTexels = {};
    MapRect mapRect = {};
    CompassMapTexels loaded = {};
    uint32_t counter = 0;
    uint32_t world = WORLDS;
    CompassMapImage fallback;
    HGrModel disc = nullptr;
    MathRect square = {};
};

namespace {

bool TexelsEmpty(const CompassMapTexels& r) {
    return r.x1 <= r.x0 || r.y1 <= r.y0;
}

CompassMapTexels TexelsIntersect(const CompassMapTexels& a, const CompassMapTexels& b) {
    return {std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
}

int32_t Wrap(int32_t value, uint32_t side) {
    int32_t rest = value % int32_t(side);
    return rest < 0 ? rest + int32_t(side) : rest;
}

uint8_t* ImageBlock(const CompassMapImage& image, uint32_t x, uint32_t y) {
    return image.bits[0] + (size_t(y / MAP_BLOCK_TEXELS) * (image.dims.x / MAP_BLOCK_TEXELS) + x / MAP_BLOCK_TEXELS) *
                               MAP_BLOCK_BYTES;
}

uint8_t* BufferBlock(const CompassMap* map, int32_t x, int32_t y) {
    const CompassMapImage buffer = {map->buffer, {COMPASS_MAP_TEXELS, COMPASS_MAP_TEXELS}};
    return ImageBlock(buffer, uint32_t(Wrap(x, COMPASS_MAP_TEXELS)), uint32_t(Wrap(y, COMPASS_MAP_TEXELS)));
}

// Every block of map texels `r` from `image`, tiled, with map texel (x, y) at image texel
// (x + offsetX, y + offsetY).
void CopyBlocks(CompassMap* map, const CompassMapImage& image, const CompassMapTexels& r, int32_t offsetX, int32_t offsetY) {
    ASSERT_MSG(!TexelsEmpty(r), "(int)rect.x1 - (int)rect.x0 > 0");
    ASSERT_MSG(((r.x0 | r.y0 | r.x1 | r.y1) & 3) == 0, "(rect.x0 & 3) == 0");
    for (int32_t y = r.y0; y < r.y1; y += MAP_BLOCK_TEXELS) {
        uint32_t sy = uint32_t(Wrap(y + offsetY, image.dims.y));
        for (int32_t x = r.x0; x < r.x1; x += MAP_BLOCK_TEXELS) {
            uint32_t sx = uint32_t(Wrap(x + offsetX, image.dims.x));
            std::memcpy(BufferBlock(map, x, y), ImageBlock(image, sx, sy), MAP_BLOCK_BYTES);
        }
    }
}

void FillFallback(CompassMap* map, const CompassMapTexels& r) {
    CopyBlocks(map, map->fallback, r, 0, 0);
}

void ImageFree(CompassMapImage* image) {
    GrImageFree(image->bits);
    *image = {};
}

// The image of archive file `name` as DXT1; `conversionNote` is logged when it had to be converted.
// False for a file that does not load or whose sides are no whole blocks.
bool ImageLoadDxt1(const wchar_t* name, const char* conversionNote, CompassMapImage* image) {
    ImgLevels bits = nullptr;
    uint32_t format = 0, levels = 0;
    Coord2u dims;
    if (!GrImageLoadFile(name, &bits, nullptr, &format, &dims, &levels))
        return false;
    if (!dims.x || !dims.y || dims.x % MAP_BLOCK_TEXELS || dims.y % MAP_BLOCK_TEXELS) {
        LogMsg(2, "Compass: minimap image of %u x %u texels is no whole DXT1 blocks, ignored", dims.x, dims.y);
        GrImageFree(bits);
        return false;
    }
    if (format != GR_FORMAT_DXT1) {
        if (conversionNote)
            LogMsg(1, conversionNote);
        ImgLevels converted = GrImageAlloc(GR_FORMAT_DXT1, dims, 1, nullptr);
        GrImageBlt(converted, nullptr, GR_FORMAT_DXT1, bits, nullptr, format, dims, 1, 0);
        GrImageFree(bits);
        bits = converted;
    }
    *image = {bits, dims};
    return true;
}

bool ImageLoadArchive(uint32_t fileId, const char* conversionNote, CompassMapImage* image) {
    wchar_t name[FILE_ID_NAME_CHARS];
    FileMakeIdName(fileId, name);
    return ImageLoadDxt1(name, conversionNote, image);
}

const char MAP_CONVERSION_NOTE[] = "Converting world minimap texture to DXT1.\n";

// The tiled pattern for texels without a picture: the fallback art when its sides are powers of
// two, else one fully transparent block.
CompassMapImage FallbackCreate() {
    CompassMapImage image;
    if (ImageLoadArchive(MAP_FALLBACK_ART, nullptr, &image) && MathIsPow2(image.dims.x) && MathIsPow2(image.dims.y))
        return image;
    ImageFree(&image);
    image.dims = {MAP_BLOCK_TEXELS, MAP_BLOCK_TEXELS};
    image.bits = GrImageAlloc(GR_FORMAT_DXT1, image.dims, 1, nullptr);
    // Equal colours and every index 3: transparent.
    std::memset(image.bits[0], 0xFF, MAP_BLOCK_BYTES);
    return image;
}

HGrModel DiscCreate() {
    HGrMaterial black = GrMaterialCreateSolidDefault(MAP_DISC_BLACK);
    HGrModel disc =
        GrBuildDiscModel(GrVec3{0, 0, 0}, COMPASS_DISC_RADIUS, MAP_DISC_SEGMENTS, MAP_DISC_MAPPING_CIRCLE, black);
    HandleCloseSafe(black);
    if (disc)
        GrModelSetGroup(disc, MAP_MODEL_GROUP);
    return disc;
}

// The current map's area on the world map, in world-map texels; empty without a map.
CompassMapTexels MapArea(const ConstMissionClientData* record) {
    if (!record)
        return {};
    const uint32_t* words = record->compass[MissionCliGetMap() == MISSION_MAP_OUTPOST ? 0 : 1];
    return {int32_t(words[0]), int32_t(words[1]), int32_t(words[2]), int32_t(words[3])};
}

const ConstMissionClientData* MapRecord() {
    uint32_t mapId = MissionCliGetMapId();
    return mapId < MISSIONS ? ConstMissionGetClientData(mapId) : nullptr;
}

// World-map chunk (`cx`, `cy`) of the map's world; false when the world has no such chunk or its
// image is not a whole chunk.
bool ChunkLoad(const CompassMap* map, int32_t cx, int32_t cy, CompassMapImage* image) {
    if (map->world >= WORLDS)
        return false;
    const ConstWorld* world = ConstWorldGet(map->world);
    if (cx < 0 || cy < 0 || uint32_t(cx) >= world->chunkCX || uint32_t(cy) >= world->chunkCY)
        return false;
    const wchar_t* name = ConstWorldMapGetChunkFile(map->world, ConstTile{uint32_t(cx), uint32_t(cy)});
    if (!name || !ImageLoadDxt1(name, MAP_CONVERSION_NOTE, image))
        return false;
    if (image->dims.x == MAP_CHUNK_TEXELS && image->dims.y == MAP_CHUNK_TEXELS)
        return true;
    LogMsg(2, "Compass: world map chunk %d, %d is %u x %u texels, not a chunk; ignored", cx, cy, image->dims.x,
           image->dims.y);
    ImageFree(image);
    return false;
}

// The cache entry of chunk (`cx`, `cy`), loaded into the entry used longest ago when it is not
// cached.
const CompassMapChunk& ChunkGet(CompassMap* map, int32_t cx, int32_t cy) {
    CompassMapChunk* oldest = &map->cache[0];
    for (CompassMapChunk& entry : map->cache) {
        if (entry.x == cx && entry.y == cy)
            return entry;
        if (entry.stamp < oldest->stamp)
            oldest = &entry;
    }
    ImageFree(&oldest->image);
    oldest->x = cx;
    oldest->y = cy;
    oldest->stamp = map->counter;
    ChunkLoad(map, cx, cy, &oldest->image);
    return *oldest;
}

// Map texels `inner` (inside the map) from the world map's chunks, the map lying at `area`.
void CopyFromChunks(CompassMap* map, const CompassMapTexels& inner, const CompassMapTexels& area) {
    const int32_t side = int32_t(MAP_CHUNK_TEXELS);
    const CompassMapTexels world = {area.x0 + inner.x0, area.y0 + inner.y0, area.x0 + inner.x1, area.y0 + inner.y1};
    for (int32_t cy = world.y0 / side; cy <= (world.y1 - 1) / side; ++cy) {
        for (int32_t cx = world.x0 / side; cx <= (world.x1 - 1) / side; ++cx) {
            CompassMapTexels part = TexelsIntersect(world, {cx * side, cy * side, cx * side + side, cy * side + side});
            const CompassMapTexels inMap = {part.x0 - area.x0, part.y0 - area.y0, part.x1 - area.x0, part.y1 - area.y0};
            const CompassMapChunk& chunk = ChunkGet(map, cx, cy);
            if (chunk.image.bits)
                CopyBlocks(map, chunk.image, inMap, area.x0, area.y0);
            else
                FillFallback(map, inMap);
        }
    }
}

// Writes texels `r` of the window: the map's picture inside the map, the fallback beyond it.
void FillRect(CompassMap* map, const CompassMapTexels& r) {
    const CompassMapTexels inner = TexelsIntersect(r, map->mapTexels);
    if (TexelsEmpty(inner)) {
        FillFallback(map, r);
        return;
    }
    const ConstMissionClientData* record = MapRecord();
    const CompassMapTexels area = MapArea(record);
    CompassMapImage& own = map->cache[0].image;
    if (record && record->compassFile) {
        if (!own.bits)
            ImageLoadArchive(record->compassFile, MAP_CONVERSION_NOTE, &own);
        if (own.bits)
            CopyBlocks(map, own, r, 0, 0);
        else
            FillFallback(map, r);
    } else if (TexelsEmpty(area) || area.x0 < 0 || area.y0 < 0) {
        FillFallback(map, inner);
    } else {
        CopyFromChunks(map, inner, area);
    }
    if (r.y0 < inner.y0)
        FillFallback(map, {r.x0, r.y0, r.x1, inner.y0});
    if (r.y1 > inner.y1)
        FillFallback(map, {r.x0, inner.y1, r.x1, r.y1});
    if (r.x0 < inner.x0)
        FillFallback(map, {r.x0, inner.y0, inner.x0, inner.y1});
    if (r.x1 > inner.x1)
        FillFallback(map, {inner.x1, inner.y0, r.x1, inner.y1});
}

// The map is read once, at the first update: the compass serves the map current then.
void BufferCreate(CompassMap* map) {
    const Coord2u dims = {COMPASS_MAP_TEXELS, COMPASS_MAP_TEXELS};
    map->buffer = GrImageAlloc(GR_FORMAT_DXT1, dims, 1, nullptr);
    std::memset(map->buffer[0], 0, COMPASS_MAP_TEXELS * COMPASS_MAP_TEXELS / 2);
    if (!MapIsCreated())
        return;
    MapGetRect(&map->mapRect);
    map->mapTexels = {0, 0, int32_t(std::lround((map->mapRect.x1 - map->mapRect.x0) / COMPASS_MAP_TEXEL_UNITS)),
                      int32_t(std::lround((map->mapRect.y1 - map->mapRect.y0) / COMPASS_MAP_TEXEL_UNITS))};
}

int32_t RoundDownToStrip(float texel) {
    return int32_t(std::floor(texel)) & ~(MAP_STRIP_TEXELS - 1);
}

int32_t RoundUpToStrip(float texel) {
    return (int32_t(std::ceil(texel)) + MAP_STRIP_TEXELS - 1) & ~(MAP_STRIP_TEXELS - 1);
}

// The texels the disc around `centre` needs; false for a centre that lies on no map.
bool WindowFor(const CompassMap* map, Vec2 centre, CompassMapTexels* window) {
    const float reach = COMPASS_RANGE;
    float left = (centre.x - map->mapRect.x0 - reach) / COMPASS_MAP_TEXEL_UNITS;
    float right = (centre.x - map->mapRect.x0 + reach) / COMPASS_MAP_TEXEL_UNITS;
    float top = (map->mapRect.y1 - centre.y - reach) / COMPASS_MAP_TEXEL_UNITS;
    float bottom = (map->mapRect.y1 - centre.y + reach) / COMPASS_MAP_TEXEL_UNITS;
    for (float edge : {left, right, top, bottom}) {
        if (!(std::fabs(edge) < MAP_TEXEL_LIMIT))
            return false;
    }
    *window = {RoundDownToStrip(left), RoundDownToStrip(top), RoundUpToStrip(right), RoundUpToStrip(bottom)};
    return true;
}

// Moves the cached window over `centre`, writing only the strips that came into view; a texture
// of the whole buffer when it moved, else null.
HGrTexture UpdateWindow(CompassMap* map, Vec2 centre) {
    if (!map->buffer)
        BufferCreate(map);
    CompassMapTexels w;
    if (!WindowFor(map, centre, &w))
        return nullptr;
    const CompassMapTexels& l = map->loaded;
    if (w.x0 >= l.x0 && w.y0 >= l.y0 && w.x1 <= l.x1 && w.y1 <= l.y1)
        return nullptr;
    map->counter += 1;
    int32_t ox0 = std::clamp(l.x0, w.x0, w.x1), ox1 = std::clamp(l.x1, w.x0, w.x1);
    int32_t oy0 = std::clamp(l.y0, w.y0, w.y1), oy1 = std::clamp(l.y1, w.y0, w.y1);
    if (w.y0 < oy0)
        FillRect(map, {w.x0, w.y0, w.x1, oy0});
    if (oy1 < w.y1)
        FillRect(map, {w.x0, oy1, w.x1, w.y1});
    if (w.x0 < ox0 && oy0 != oy1)
        FillRect(map, {w.x0, oy0, ox0, oy1});
    if (ox1 < w.x1 && oy0 != oy1)
        FillRect(map, {ox1, oy0, w.x1, oy1});
    map->loaded = w;
    return GrTextureCreate(map->buffer, GR_FORMAT_DXT1, Coord2u{COMPASS_MAP_TEXELS, COMPASS_MAP_TEXELS}, 1,
                           MAP_TEXTURE_FLAGS);
}

void DiscShowTexture(HGrModel disc, HGrTexture texture) {
    HGrMaterial material =
        GrMaterialCreate(1, &texture, &MAP_TEX_OP, &MAP_LAYER_FLAGS, nullptr, &MAP_TEX_TRANSFORM, 0, 0);
    if (material)
        GrModelSetMaterial(disc, 0, material);
    HandleCloseSafe(material);
    HandleClose(texture);
}

// Each disc point shows the texel of the world point the compass projection puts there; the
// texture repeats, as the buffer does.
void DiscPlaceTexture(const CompassMap* map, Vec2 centre, Vec2 direction) {
    const float bufferUnits = COMPASS_MAP_TEXEL_UNITS * COMPASS_MAP_TEXELS;
    float uShift = (centre.x - map->mapRect.x0) / bufferUnits;
    float vShift = (map->mapRect.y1 - centre.y) / bufferUnits;
    GrTransformIdentity(GR_TRANSFORM_TEXTURE0);
    GrTransformMultiplyAxes(GR_TRANSFORM_TEXTURE0, GrAxis{direction.y, direction.x, 0, uShift},
                            GrAxis{direction.x, -direction.y, 0, vShift}, GrAxis{0, 0, 1, 0});
    GrTransformScale(GR_TRANSFORM_TEXTURE0, COMPASS_RANGE / bufferUnits);
    GrModelSetTexTransform0(map->disc, 0);
}

}  // namespace

CompassMap* CompassMapCreate(const MathRect& square) {
    auto* map = MemNewObject<CompassMap>(__FILE__, __LINE__);
    // Before the first map there is no world and nothing to show.
    map->world = MapRecord() ? MissionCliGetWorldMap() : WORLDS;
    map->fallback = FallbackCreate();
    map->disc = DiscCreate();
    CompassMapSetRect(map, square);
    return map;
}

void CompassMapDestroy(CompassMap* map) {
    if (!map)
        return;
    for (CompassMapChunk& entry : map->cache)
        ImageFree(&entry.image);
    ImageFree(&map->fallback);
    GrImageFree(map->buffer);
    HandleCloseSafe(map->disc);
    MemDeleteObject(map);
}

void CompassMapSetRect(CompassMap* map, const MathRect& square) {
    map->square = square;
    // A frame not laid out yet has no size to scale the disc to.
    if (!map->disc || !(square.x2 > square.x1) || !(square.y2 > square.y1))
        return;
    GrTransformIdentity(GR_TRANSFORM_WORLD);
    GrTransformTranslate(GR_TRANSFORM_WORLD, GrVec3{(square.x1 + square.x2) / 2, (square.y1 + square.y2) / 2, 0});
    GrTransformScale(GR_TRANSFORM_WORLD, std::min(square.x2 - square.x1, square.y2 - square.y1));
    GrModelSetTransform(map->disc, 0);
}

void CompassMapAddContent(const CompassMap* map, const CompassContent& content) {
    if (map->disc)
        CompassContentAdd(content, 1, &map->disc, MAP_CONTENT_LAYER);
}

void CompassMapUpdate(CompassMap* map, Vec2 centre, Vec2 direction) {
    if (!std::isfinite(centre.x) || !std::isfinite(centre.y))
        return;
    HGrTexture texture = UpdateWindow(map, centre);
    if (!map->disc) {
        HandleCloseSafe(texture);
        return;
    }
    if (texture)
        DiscShowTexture(map->disc, texture);
    DiscPlaceTexture(map, centre, direction);
}

void CompassMapTestGetBlock(const CompassMap* map, int32_t x, int32_t y, uint8_t block[8]) {
    std::memcpy(block, BufferBlock(map, x, y), MAP_BLOCK_BYTES);
}

uint32_t CompassMapTestGetMoves(const CompassMap* map) {
    return map->counter;
}
