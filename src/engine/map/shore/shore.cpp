// Implements shore.h: the shore's life, its chunk and the per-frame calls.
#include "engine/map/shore/shore.h"

#include <cmath>
#include <cstring>
#include <cwchar>

#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "engine/map/services/mschunk.h"
#include "engine/map/shore/shoreint.h"

namespace {

const uint32_t SHORE_SIGNATURE = 0x53484F52;
const uint32_t SHORE_VERSION = 3;
const int32_t SHORE_TILES_PER_CHUNK = 32;

// A bounded cursor over the payload; `cursor` never passes `end`, which keeps the remaining size
// non-negative.
struct Reader {
    const uint8_t* cursor;
    const uint8_t* end;

    // Reads all of the value or nothing, leaving the cursor in place on failure. The copy allows
    // values at unaligned addresses.
    template <class T>
    bool Read(T* value) {
        if (size_t(end - cursor) < sizeof(T))
            return false;
        std::memcpy(value, cursor, sizeof(T));
        cursor += sizeof(T);
        return true;
    }
};

bool Finite(float value) {
    return std::isfinite(value);
}

void DestroyChain(CShoreChain* chain) {
    MemDeleteObject(chain);
}

// One chain record; false when it is cut short or holds what no shore line can be.
bool ImportChain(Reader* reader, const TArray<const wchar_t*>& names, CShore* shore) {
    uint32_t flags, count, textureIndex;
    float height, opacity, frequency;
    if (!reader->Read(&flags) || !reader->Read(&height) || !reader->Read(&opacity) || !reader->Read(&frequency) ||
        !reader->Read(&count))
        return false;
    // Phrased as a negated range test so that a value that is not a number, which fails every
    // comparison, is rejected too.
    if (!(opacity >= 0 && opacity <= 1)) {
        LogMsg(2, "Shore: opacity out of range");
        return false;
    }
    // A line of fewer than two points has no segment to draw.
    if (count < 2 || !Finite(height) || !Finite(frequency)) {
        LogMsg(2, "Shore: bad shore line (%u points)", count);
        return false;
    }
    // The product is taken in 64 bits: a count of 0x20000000 times 8 would wrap to 0 in 32 bits
    // and pass. The check also bounds the count by the payload before anything is allocated for
    // it.
    if (uint64_t(reader->end - reader->cursor) < 8 * uint64_t(count))
        return false;
    // The points are only remembered and stepped over here, so that the texture index stored after
    // them can be checked before a chain is allocated.
    const uint8_t* points = reader->cursor;
    reader->cursor += 8 * size_t(count);
    if (!reader->Read(&textureIndex))
        return false;
    if (textureIndex >= names.Count()) {
        LogMsg(2, "Shore: texture %u of %u", textureIndex, names.Count());
        return false;
    }
    CShoreChain* chain = MemNewObject<CShoreChain>(__FILE__, __LINE__);
    chain->frequency = frequency;
    chain->height = height;
    chain->loop = flags & 1;
    chain->opacity = opacity;
    chain->textureSize = {0, 0};
    // The box starts inside out, so the first point sets all four sides. Points (1, 5) and (3, 2)
    // give 1, 2, 3, 5: the minimum x and y, then the maximum.
    chain->box[0] = chain->box[1] = INFINITY;
    chain->box[2] = chain->box[3] = -INFINITY;
    chain->points.SetCount(count);
    std::memcpy(chain->points.Ptr(), points, 8 * size_t(count));
    bool finite = true;
    for (const Vec2& p : chain->points) {
        // Tracked separately because fmin and fmax skip a value that is not a number, so the box
        // would not show it.
        finite = finite && Finite(p.x) && Finite(p.y);
        chain->box[0] = std::fmin(chain->box[0], p.x);
        chain->box[1] = std::fmin(chain->box[1], p.y);
        chain->box[2] = std::fmax(chain->box[2], p.x);
        chain->box[3] = std::fmax(chain->box[3], p.y);
    }
    const wchar_t* name = names[textureIndex];
    chain->texture.Set(name, uint32_t(wcslen(name) + 1));
    // The chain is not in the shore's list yet, so ShoreDestroy would not reach it; it has to be
    // freed here.
    if (!finite) {
        LogMsg(2, "Shore: shore line with a point that is not a number");
        DestroyChain(chain);
        return false;
    }
    shore->chains.Add(chain);
    return true;
}

// Expects signature, version, chain count, the chains and an end record, in that order. Chains
// read before a failure stay in the shore, and the caller frees them with it.
bool ImportPayload(Reader* reader, const TArray<const wchar_t*>& names, CShore* shore) {
    uint32_t signature, version, count;
    if (!reader->Read(&signature) || !reader->Read(&version) || signature != SHORE_SIGNATURE ||
        version != SHORE_VERSION)
        return false;
    if (!reader->Read(&count))
        return false;
    for (uint32_t i = 0; i < count; ++i) {
        if (!ImportChain(reader, names, shore))
            return false;
    }
    uint32_t length;
    return MsChunkReadTag(MAP_STAGE_BLOAT, &reader->cursor, reader->end, MSCHUNK_TAG_END, &length);
}

// Turns a distance from the map's edge into whole tiles and then into chunks of 32: tile 70 is in
// chunk 2.
int32_t CameraChunk(float offset) {
    return MathFloorToInt(offset / SHORE_TILE) / SHORE_TILES_PER_CHUNK;
}

}  // namespace

CShore* ShoreCreate(const MapParams& params) {
    CShore* shore = MemNewObject<CShore>(__FILE__, __LINE__);
    ShoreMapInit(&shore->map, params.rect);
    return shore;
}

CShore* ShoreImport(const MapParams& params, uint32_t bytes, const void* payload, const wchar_t* names) {
    ASSERT_MSG(!bytes || payload, "!bloatDataLength || bloatData");
    CShore* shore = ShoreCreate(params);
    TArray<const wchar_t*> nameList;
    // A null list and an empty one both give no names, and any chain then fails its texture index
    // check.
    for (const wchar_t* name = names; name && *name; name += wcslen(name) + 1)
        nameList.Add(name);
    const uint8_t* data = static_cast<const uint8_t*>(payload);
    Reader reader = {data, data + bytes};
    // An empty payload ends here as well: the first read finds no bytes, and the import returns
    // null.
    if (!ImportPayload(&reader, nameList, shore)) {
        ShoreDestroy(shore);
        return nullptr;
    }
    return shore;
}

void ShoreDestroy(CShore* shore) {
    if (!shore)
        return;
    ShoreMapDestroy(&shore->map);
    for (CShoreChain* chain : shore->chains)
        DestroyChain(chain);
    MemDeleteObject(shore);
}

void ShoreUpdate(CShore* shore, float elapsed, float waterLevel, const Vec3& camera) {
    ASSERT_MSG(shore, "shore");
    ShoreMapSetCamera(shore, camera);
    ShoreMapAnimate(&shore->map, elapsed, waterLevel);
}

void ShoreSetLighting(CShore* shore, const Vec3& direction, uint32_t directional, float directionalIntensity,
                      uint32_t ambient, float ambientIntensity) {
    ASSERT_MSG(shore, "shore");
    CShoreMap* map = &shore->map;
    map->lightDirection = direction;
    // The light falls on the shore's upward normal (0, 0, -1) from the reversed light direction.
    const float e = direction.z;
    for (uint32_t channel = 0; channel < 3; ++channel) {
        // Channel 0 is the lowest byte of the packed colour. A negative `e` makes this term
        // negative, so it takes away from the ambient part.
        float d = float(directional >> (8 * channel) & 0xFF) / 255.0f * directionalIntensity;
        float a = float(ambient >> (8 * channel) & 0xFF) / 255.0f * ambientIntensity;
        float value = std::floor((e * d + a) * 255.0f);
        // Clamped before the conversion, since a float outside the byte's range has no defined
        // result; the negated test also turns a value that is not a number into 0. A lit sum of
        // 0.7 gives floor(178.5) = 178.
        map->color[channel] = uint8_t(!(value > 0) ? 0 : value > 255 ? 255 : value);
    }
}

void ShoreCollectModels(CShore* shore, TArray<HGrModel>* models) {
    ASSERT_MSG(shore, "shore");
    CShoreMap* map = &shore->map;
    // Columns are measured from the left edge `x0`, rows downwards from `y1`, so the two
    // differences have opposite signs.
    int32_t column = CameraChunk(map->camera.x - map->world.x0);
    int32_t row = CameraChunk(map->world.y1 - map->camera.y);
    ShoreMapGatherVisible(map, column, row);
    // Appended after whatever `models` already holds.
    models->AddRange(map->visible.Ptr(), map->visible.Count());
}
