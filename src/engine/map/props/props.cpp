// Implements props.h: the Props object, its queries and the changes map code makes.
#include "engine/map/props/propsint.h"

#include <cstddef>
#include <cstring>

#include "base/rtl/assertion.h"
#include "base/rtl/mem.h"
#include "engine/gr/grmodel.h"
#include "engine/map/mapparams.h"
#include "engine/services/postproc/postprocrender.h"

namespace {

// A multiplier of 1.5 gives 32256, while 2 gives 43008, which the constructor cuts to
// PROPS_RANGE_LIMIT.
const float PROPS_BASE_RANGE = 21504.0f;
const float PROPS_RANGE_LIMIT = 36864.0f;
const uint32_t PROPS_CELL_TILES = 16;
// A cell of 16 tiles is 8 visibility blocks of 2 tiles: level log2(16) - log2(2).
const uint32_t PROPS_VIS_LEVEL = 3;
const float MIN_CYLINDER_DISTANCE = 0.1f;

// Shared by all Props objects but read only in the constructor, so a change leaves existing
// objects at the range they were made with.
float s_rangeScale = 1.0f;

// The XOR ignores order: {1, 2, 3, 4, 5} and {5, 4, 3, 2, 1} hash alike. An equal hash is
// therefore only a hint, which SameColor has to confirm.
uint32_t ColorHash(const float values[5]) {
    uint32_t hash = 0;
    for (int i = 0; i < 5; ++i) {
        uint32_t bits;
        std::memcpy(&bits, &values[i], 4);
        hash ^= bits;
    }
    return hash;
}

bool SameColor(const float a[5], const float b[5]) {
    for (int i = 0; i < 5; ++i) {
        if (a[i] != b[i])
            return false;
    }
    return true;
}

}  // namespace

Props::Props()
    : idHash(int32_t(offsetof(PropIdNode, link))), modelDataHash(int32_t(offsetof(PropModelData, link))) {
    // Entry 0 is reserved so that colorIndex 0 can mean "no colour"; PropsSetColor searches from
    // entry 1.
    colors.SetCount(1);
    std::memset(&colors[0], 0, sizeof(PropColor));
    // Entry 0 is the empty handler that key 0 selects, so the keys to search start at entry 1.
    textureHandlers.Add({0, nullptr});
    float range = s_rangeScale * PROPS_BASE_RANGE;
    maxRange = range < PROPS_RANGE_LIMIT ? range : PROPS_RANGE_LIMIT;
    // Each prop embeds its partition record; the partition is told the record's byte offset within
    // the prop.
    partition.m_recordOffset = uint32_t(offsetof(IProps::Prop, record));
    partition.m_queryStamp = 0;
    visLevel = PROPS_VIS_LEVEL;
    renderTarget = PostProcGetRenderTarget(PROPS_RENDER_TARGET);
    MemPoolInit(&pool);
}

Props::~Props() {
    // The partition goes first, while the props whose embedded records it files still exist.
    PartitionClear(&partition);
    for (IProps::Prop* prop : propArray) {
        if (prop)
            PropDestroy(this, prop);
    }
    MemPoolFreeAll(&pool);
    while (PropModelData* data = modelDataHash.Head()) {
        // The entry leaves the table before it is freed: the next Head() call must not reach freed
        // memory, and the loop ends only when the table is empty.
        modelDataHash.Remove(data);
        // The name is an allocation of its own that belongs to the model data, so it is released
        // before the object holding the pointer.
        MemFree(const_cast<wchar_t*>(data->name.m_str));
        MemDeleteObject(data);
    }
    idHash.Destruct();
}

// The common entry of the functions that take a prop index. A valid index may still give null, so
// each caller either checks the result or asserts it.
IProps::Prop* PropsAt(const Props* props, uint32_t index) {
    ASSERT_MSG(props, "props");
    ASSERT_MSG(index < props->propArray.Count(), "index < props->propArray.Count()");
    return props->propArray[index];
}

Props* PropsCreate(const MapParams& params) {
    Props* props = MemNewObject<Props>(__FILE__, __LINE__);
    const MapRect& rect = params.rect;
    // Needs the record offset the constructor has set. A cell is 16 tiles wide: a map 24576 units
    // across gets 16 cells of 1536 units.
    PartitionCreate(&props->partition, {rect.x0, rect.y0, rect.x1, rect.y1}, PROPS_CELL_TILES);
    return props;
}

void PropsDestroy(Props* props) {
    ASSERT_MSG(props, "props");
    MemDeleteObject(props);
}

uint32_t PropsGetCount(const Props* props) {
    ASSERT_MSG(props, "props");
    // Counts the array's slots, null ones included, so this is the bound for prop indices and not
    // a number of live props.
    return props->propArray.Count();
}

int32_t PropsFindById(const Props* props, uint32_t id) {
    ASSERT_MSG(props, "props");
    const PropIdNode* node = props->idHash.Find(id);
    return node ? int32_t(node->propIndex) : -1;
}

HModel PropsGetModel(const Props* props, uint32_t index) {
    const IProps::Prop* prop = PropsAt(props, index);
    return prop && prop->model ? HandleDuplicate(prop->model) : nullptr;
}

const wchar_t* PropsGetModelName(const Props* props, uint32_t index) {
    const IProps::Prop* prop = PropsAt(props, index);
    // The string belongs to the model data: callers must not free it or keep it longer than the
    // Props object.
    return prop && prop->model ? prop->modelData->name.m_str : nullptr;
}

bool PropsQueryAltitude(const Props* props, uint32_t index, uint32_t propLayer, const Vec3& point, float value,
                        float* altitude) {
    ASSERT_MSG(altitude, "altitude");
    const IProps::Prop* prop = PropsAt(props, index);
    *altitude = 0.0f;
    if (!prop || !prop->model)
        return false;
    const float at[3] = {point.x, point.y, point.z};
    // The model counts its layers from 1, so propLayer 0 asks for layer 1.
    return ModelQueryHeight(prop->model, at, propLayer + 1, value, altitude);
}

bool PropsIntersectLine(const Props* props, const Vec3& start, const Vec3& direction, float* distance,
                        uint32_t* propIndex, uint32_t* propLayer) {
    ASSERT_MSG(props, "props");
    ASSERT_MSG(propIndex, "propIndex");
    ASSERT_MSG(propLayer, "propLayer");
    *propIndex = 0;
    *propLayer = 0;
    bool hit = false;
    const float a[3] = {start.x, start.y, start.z};
    const float d[3] = {direction.x, direction.y, direction.z};
    // Walks the list for direct view as the last PropsUpdateView left it. A prop seen only in
    // reflections is not in it and cannot be hit.
    for (const IProps::Prop* prop : props->visibleProps0) {
        if (!prop->model)
            continue;
        uint32_t layer = 0;
        // Every call gets the same `distance`, which a hit shrinks, so the last success is the
        // nearest. From 1000, a hit at 400 rules out a later prop at 700, but one at 250 still
        // replaces it.
        if (ModelQueryLine(prop->model, a, d, 0.0f, distance, &layer)) {
            hit = true;
            *propIndex = prop->index;
            *propLayer = layer;
        }
    }
    return hit;
}

// Needs no loaded model, only the bounds in the shared model data. The segment is first cut by the
// circle in x and y, then the heights where it enters and leaves are compared with the cylinder's
// ends.
bool PropsTestCylinder(const Props* props, uint32_t index, const Vec3& start, const Vec3& direction, float distance) {
    const IProps::Prop* prop = PropsAt(props, index);
    ASSERT_MSG(prop, "prop");
    if (distance < MIN_CYLINDER_DISTANCE)
        return false;
    const PropModelData& data = *prop->modelData;
    MathCircle circle = {prop->position.x, prop->position.y, prop->scale * data.radius};
    Vec2 p = {start.x, start.y};
    // Scaled to the whole segment, so t0 and t1 are fractions of it and the heights below must
    // multiply by `distance` too.
    Vec2 d = {direction.x * distance, direction.y * distance};
    float t0, t1;
    if (!MathIntersectSegmentCircle2(circle, p, d, &t0, &t1))
        return false;
    // Height grows towards negative z, hence the subtraction: at z 0 and scale 1, a top of 100
    // lies at z -100.
    float zA = prop->position.z - prop->scale * data.top;
    float zB = prop->position.z - prop->scale * data.bottom;
    float z0 = start.z + t0 * direction.z * distance;
    float z1 = start.z + t1 * direction.z * distance;
    // Only a segment above the top at both points misses. One that enters above and leaves below
    // the top passes through the cylinder.
    if (z0 <= zA && z1 <= zA)
        return false;
    return !(z0 >= zB && z1 >= zB);
}

bool PropsPickModels(const Props* props, uint32_t index, const Vec3& start, const Vec3& direction, float* distance) {
    const IProps::Prop* prop = PropsAt(props, index);
    // grIndex and grCount describe a slice of grModels that holds for one generation only; with an
    // older stamp the slice may now cover other props' models.
    if (!prop || !prop->model || !prop->grCount || prop->visGeneration != props->generation)
        return false;
    ASSERT_MSG(prop->grIndex + prop->grCount <= props->grModels.Count(),
               "prop->grIndex + prop->grCount <= props->grModels.Count()");
    bool hit = false;
    // The |= calls GrModelPick for every model even after a hit. Stopping at the first would leave
    // `distance` at that hit instead of the nearest.
    for (uint32_t i = 0; i < prop->grCount; ++i)
        hit |= GrModelPick(props->grModels[prop->grIndex + i], start, direction, 0.0f, distance, 0);
    return hit;
}

const uint16_t* PropsGetLayerProps(const Props* props, uint32_t* count) {
    ASSERT_MSG(props, "props");
    ASSERT_MSG(count, "count");
    *count = props->layerProps.Count();
    // Points into the props' own array, so the caller must not free it or use it after
    // PropsDestroy.
    return props->layerProps.Ptr();
}

void PropsGetPathPoints(const Props* props, TArray<PropCollisionPoint>* collisionPoints, TArray<float>* portalPoints) {
    ASSERT_MSG(props, "props");
    ASSERT_MSG(collisionPoints, "collisionPoints");
    ASSERT_MSG(portalPoints, "portalPoints");
    collisionPoints->AddRange(props->collisionPoints.Ptr(), props->collisionPoints.Count());
    for (const Vec2& point : props->portalPoints) {
        portalPoints->Add(point.x);
        portalPoints->Add(point.y);
    }
}

void PropsGetPlacements(const Props* props, TArray<PropPlacement>* placements) {
    ASSERT_MSG(props, "props");
    // Empty slots give no record, so a record's position in the output can differ from its prop
    // index; use the propIndex it carries.
    for (const IProps::Prop* prop : props->propArray) {
        if (!prop)
            continue;
        uint32_t id = prop->idNode ? prop->idNode->id.m_value : PROP_NO_ID;
        placements->Add({prop->modelData->name.m_str, prop->position, prop->forward, prop->up, prop->scale, id,
                         prop->flags, prop->index});
    }
}

void PropsBlitTexture(Props* props, uint32_t index, uint32_t slot) {
    const IProps::Prop* prop = PropsAt(props, index);
    if (prop && prop->model)
        ModelBlitTexture(prop->model, slot);
}

void PropsStartAnimation(Props* props, uint32_t index, uint32_t key, uint32_t flags) {
    IProps::Prop* prop = PropsAt(props, index);
    if (!prop)
        return;
    // Stored even when the prop has no model yet; only an existing model starts the sequence at
    // once.
    prop->animKey = key;
    prop->animFlags = flags;
    if (prop->model)
        ModelSeqStart(prop->model, key, flags);
}

// Equal colours share one entry and the prop keeps only its index. Nothing here removes an entry,
// so the array grows by one for each new colour. Without a model only the index is recorded.
void PropsSetColor(Props* props, uint32_t index, float brightness, float contrast, float hue, float saturation,
                   float value) {
    IProps::Prop* prop = PropsAt(props, index);
    ASSERT_MSG(prop, "prop");
    PropColor color = {0, {brightness, contrast, hue, saturation, value}};
    color.hash = ColorHash(color.values);
    uint32_t found = 0;
    // A `found` of 0 means "not yet", which works because the search skips entry 0. Five zeros
    // thus become an entry of their own instead of matching "no colour".
    for (uint32_t i = 1; i < props->colors.Count() && !found; ++i) {
        const PropColor& entry = props->colors[i];
        if (entry.hash == color.hash && SameColor(entry.values, color.values))
            found = i;
    }
    if (!found)
        found = props->colors.Add(color);
    // An unchanged colour needs no second pass over the model.
    if (found == prop->colorIndex)
        return;
    prop->colorIndex = uint16_t(found);
    if (prop->model)
        PropApplyColor(props, prop);
}

// Handlers are matched by key alone: a key already listed keeps the callback it was first added
// with.
void PropsSetTextureHandler(Props* props, uint32_t index, uint32_t key, PropTextureCallback callback) {
    IProps::Prop* prop = PropsAt(props, index);
    ASSERT_MSG(prop, "prop");
    uint32_t found = 0;
    // Key 0 skips the search and leaves `found` at the empty entry 0.
    if (key) {
        for (uint32_t i = 1; i < props->textureHandlers.Count() && !found; ++i) {
            if (props->textureHandlers[i].key == key)
                found = i;
        }
        if (!found)
            found = props->textureHandlers.Add({key, callback});
    }
    prop->textureHandlerIndex = uint16_t(found);
    if (prop->model)
        PropApplyTextureHandler(props, prop);
}

void PropsCycleVisMode(Props* props) {
    ASSERT_MSG(props, "props");
    ASSERT_MSG(props->visMode < PROPS_VIS_MODES, "No valid case for switch variable 'props->visMode'");
    uint32_t oldMode = props->visMode;
    // Wraps after the last mode: 6 is followed by 0.
    props->visMode = (oldMode + 1) % PROPS_VIS_MODES;
    for (const IProps::Prop* prop : props->propArray) {
        // The old mode is handed over as well, which is why it is saved before the change.
        if (prop && prop->model)
            PropApplyVisMode(prop, props->visMode, oldMode);
    }
}

void PropsEnableFading(Props* props, bool enable) {
    ASSERT_MSG(props, "props");
    props->fadingDisabled = !enable;
}

void PropsSetRangeScale(float scale) {
    // The value is stored uncapped; the limit is applied when a Props object is constructed.
    s_rangeScale = scale == 0.0f ? 1.0f : scale;
}
