// Implements the life of one prop of propsint.h: made from its bloated record, given its model the
// first time it is seen, coloured, handed to texture handlers and shown in the debug views.
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

#include "base/rtl/assertion.h"
#include "base/rtl/mem.h"
#include "base/rtl/str.h"
#include "engine/map/mapquery.h"
#include "engine/map/props/propsint.h"
#include "engine/services/postproc/postprocrender.h"

namespace {

// Where a bloated record keeps its fields.
const uint32_t RECORD_POSITION = 2;
// Position, up and forward follow one another as three floats each: 2, 14 and 26, then the scale
// at 38.
const uint32_t RECORD_UP = 14;
const uint32_t RECORD_FORWARD = 26;
const uint32_t RECORD_SCALE = 38;
const uint32_t RECORD_RADIUS = 42;
const uint32_t RECORD_FLAGS = 46;

// The last resort of PropPlace, for a prop whose record and model data both give radius 0.
const float DEFAULT_PLACE_RADIUS = 200.0f;
const float INITIAL_FADE_DELAY = 1.5f;
const uint32_t MODEL_OPTION_FLAG = 0x40;
const uint32_t MODEL_GEOMETRY_NO_FADE = 0x40;
const uint32_t PROP_RENDER_GROUP = 3;
const uint32_t DRAW_MODE_PARTS = 2;

// The slot whose texture colours and handlers work on: 2, else 1; false when neither has one.
bool ColorTexture(const IProps::Prop* prop, uint32_t* slot, HGrTexture* texture) {
    // On success the caller owns the texture handle and must close it.
    ModelGetTexture(prop->model, 2, texture, nullptr);
    *slot = 2;
    if (!*texture) {
        ModelGetTexture(prop->model, 1, texture, nullptr);
        *slot = 1;
    }
    return *texture != nullptr;
}

// Index 0 means no handler, which callers rule out first. The callback's last argument is 1 for
// the texture of slot 2 and 0 for that of slot 1.
void RunTextureHandler(const Props* props, const IProps::Prop* prop, uint32_t slot, HGrTexture texture) {
    ASSERT_MSG(prop->textureHandlerIndex < props->textureHandlers.Count(), "index < m_count");
    const PropTextureHandler& handler = props->textureHandlers[prop->textureHandlerIndex];
    handler.callback(texture, handler.key, slot == 2 ? 1 : 0);
}

// The caller checks that colorIndex is not 0, the value for no colour.
void AdjustColor(const Props* props, const IProps::Prop* prop, HGrTexture texture) {
    ASSERT_MSG(prop->colorIndex < props->colors.Count(), "index < m_count");
    const float* v = props->colors[prop->colorIndex].values;
    GrTextureAdjustColor(texture, v[0], v[1], v[2], v[3], v[4]);
}

// Modes 0 to 2 depend on the prop's flags: in mode 2 either flag alone is enough to give 0. Modes
// 3 and 4 ignore the flags, and other modes, 5 among them, give 0.
uint32_t EffectModel(uint32_t flags, uint32_t mode) {
    switch (mode) {
        case 0:
            return flags & PROP_FLAG_NO_COLLISION ? 0 : 2;
        case 1:
            return flags & PROP_FLAG_NO_SIGHT ? 0 : 1;
        case 2:
            return flags & (PROP_FLAG_NO_COLLISION | PROP_FLAG_NO_SIGHT) ? 0 : 3;
        case 3:
            return 9;
        case 4:
            return 10;
        default:
            return 0;
    }
}

// Mode 5 works through the draw mode instead. Leaving it is not handled here: PropApplyVisMode
// sets the draw mode back first.
void ApplyMode(HModel model, uint32_t flags, uint32_t mode) {
    if (mode == 5)
        ModelSetDrawMode(model, DRAW_MODE_PARTS);
    ModelSetEffectModel(model, EffectModel(flags, mode));
}

// The caller must have set position and scale already, since the radius and the partition entry
// are worked out from them.
void PropPlace(Props* props, const wchar_t* modelName, float radius, uint32_t flags, IProps::Prop* prop) {
    prop->modelData = PropModelDataGet(props, modelName);
    prop->opacity = 1.0f;
    prop->fadeDelay = INITIAL_FADE_DELAY;
    prop->colorIndex = 0;
    prop->textureHandlerIndex = 0;
    prop->model = nullptr;
    prop->animTick = 0;
    prop->visGeneration = 0;
    prop->grIndex = 0;
    prop->grCount = 0;
    prop->animKey = 0;
    prop->animFlags = 0;
    prop->idNode = nullptr;
    prop->flags = flags;
    // The record's radius comes first, then the model's measured one times the scale. The latter
    // is still 0 until a prop of this model has been given its model, which leaves the default.
    if (radius == 0.0f)
        radius = prop->modelData->radius * prop->scale;
    if (radius == 0.0f)
        radius = DEFAULT_PLACE_RADIUS;
    if (flags & PROP_FLAG_ALWAYS_VISIBLE)
        props->alwaysVisible.Add(prop);
    else
        PartitionInsertCircle(&props->partition, prop, prop->position.x, prop->position.y, radius);
}

}  // namespace

// Props with the same model name share one entry. A new one starts with radius 0 and no flags, and
// PropCreateModel fills it in once a model exists.
PropModelData* PropModelDataGet(Props* props, const wchar_t* name) {
    if (PropModelData* data = props->modelDataHash.Find(name))
        return data;
    auto* data = MemNewObject<PropModelData>(__FILE__, __LINE__);
    data->name.m_str = StrDup(name);
    data->radius = data->top = data->bottom = 0.0f;
    data->flags = 0;
    props->modelDataHash.Add(data, StrHashI(name));
    return data;
}

IProps::Prop* PropCreate(Props* props, uint32_t index, const wchar_t* modelName, const uint8_t* record) {
    void* block = MemPoolAlloc(&props->pool, sizeof(IProps::Prop), __FILE__);
    // Built in place inside a pool block, so PropDestroy has to run the destructor itself and then
    // return the block to the pool.
    auto* prop = ::new (block) IProps::Prop();
    prop->textureName = nullptr;
    prop->index = index;
    // Copied bytewise because the record's fields are not aligned for floats.
    std::memcpy(&prop->position, record + RECORD_POSITION, sizeof(Vec3));
    std::memcpy(&prop->forward, record + RECORD_FORWARD, sizeof(Vec3));
    std::memcpy(&prop->up, record + RECORD_UP, sizeof(Vec3));
    std::memcpy(&prop->scale, record + RECORD_SCALE, sizeof(float));
    float radius;
    std::memcpy(&radius, record + RECORD_RADIUS, sizeof(float));
    PropPlace(props, modelName, radius, record[RECORD_FLAGS], prop);
    return prop;
}

void PropCreateModel(Props* props, IProps::Prop* prop) {
    ASSERT_MSG(prop->modelData, "prop->modelData");
    // Each handle put in here is owned by this function, whether created or duplicated, and is
    // closed below once ModelCreate has run.
    HGrTexture textures[MODEL_NUM_TEX_BLITIDS] = {};
    if (prop->textureName)
        textures[PROP_SLOT_TEXTURE_NAME] = GrTextureCreateFromFile(prop->textureName, 0);
    if (prop->flags & PROP_FLAG_CUBE_MAP) {
        // The map's handle is duplicated, so that the common close at the end gives up only this
        // function's own.
        if (HGrTexture cube = MapGetCubeMap(prop->position))
            textures[PROP_SLOT_CUBE_MAP] = HandleDuplicate(cube);
    }
    if (prop->flags & PROP_FLAG_RENDER_TARGET) {
        if (HGrTexture target = PostProcGetRenderTarget(PROPS_RENDER_TARGET))
            textures[PROP_SLOT_RENDER_TARGET] = HandleDuplicate(target);
    }
    const float position[3] = {prop->position.x, prop->position.y, prop->position.z};
    uint32_t option = prop->flags & PROP_FLAG_MODEL_OPTION ? MODEL_OPTION_FLAG : 0;
    prop->model = ModelCreate(prop->modelData->name.m_str, position, option, textures);
    if (prop->model) {
        ModelSeqStart(prop->model, prop->animKey, prop->animFlags);
        // A handler takes precedence: a prop with both a handler and a colour gets the handler
        // alone.
        if (prop->textureHandlerIndex)
            PropApplyTextureHandler(props, prop);
        else if (prop->colorIndex)
            PropApplyColor(props, prop);
        // At an infinite distance the impostor is never reached.
        if (prop->flags & (PROP_FLAG_ALWAYS_VISIBLE | PROP_FLAG_NO_IMPOSTOR))
            ModelSetImpostorDistance(prop->model, std::numeric_limits<float>::infinity());
        ApplyMode(prop->model, prop->flags, props->visMode);
    }
    // Runs before the check for failure, so the handles are released whether or not the model was
    // created.
    for (HGrTexture texture : textures)
        HandleCloseSafe(texture);
    // Without a model the shared data stays unmeasured, so the next prop that gets its model can
    // still measure it.
    if (!prop->model)
        return;

    PropModelData* data = prop->modelData;
    // Done once per model name and before this prop's scale is set. The shared size therefore
    // stays unscaled, and each prop multiplies in its own scale: radius 50 at scale 2 gives 100.
    if (!(data->flags & PROP_MODEL_MEASURED)) {
        data->flags |= PROP_MODEL_MEASURED;
        ModelGetBoundingCylinder(prop->model, 0, &data->radius, &data->top, &data->bottom);
        if (ModelGetGeometryFlags(prop->model) & MODEL_GEOMETRY_NO_FADE)
            data->flags |= PROP_MODEL_GEOMETRY_40;
    }
    const float forward[3] = {prop->forward.x, prop->forward.y, prop->forward.z};
    const float up[3] = {prop->up.x, prop->up.y, prop->up.z};
    ModelSetPosition(prop->model, position, forward, up);
    if (prop->scale != 1.0f)
        ModelSetScale(prop->model, prop->scale);
    // Now uses the measured radius, where PropPlace may have had only the default of 200.
    PartitionInsertCircle(&props->partition, prop, prop->position.x, prop->position.y, data->radius * prop->scale);
    ModelSetRenderGroup(prop->model, PROP_RENDER_GROUP);
}

// Needs the model to exist. A model with a texture in neither slot is left as it is; with
// colorIndex 0 the blit still runs but no colour is applied.
void PropApplyColor(Props* props, IProps::Prop* prop) {
    ASSERT_MSG(prop->model, "prop->model");
    uint32_t slot;
    HGrTexture texture;
    if (!ColorTexture(prop, &slot, &texture))
        return;
    // The blit comes before the adjustment, so the colour is applied after it and not before.
    ModelBlitTexture(prop->model, slot);
    if (prop->colorIndex)
        AdjustColor(props, prop, texture);
    HandleClose(texture);
}

// Follows the steps of PropApplyColor with the handler in place of the colour; the prop's colour
// is not applied here.
void PropApplyTextureHandler(Props* props, IProps::Prop* prop) {
    ASSERT_MSG(prop->model, "prop->model");
    uint32_t slot;
    HGrTexture texture;
    if (!ColorTexture(prop, &slot, &texture))
        return;
    ModelBlitTexture(prop->model, slot);
    if (prop->textureHandlerIndex)
        RunTextureHandler(props, prop, slot, texture);
    HandleClose(texture);
}

void PropApplyVisMode(const IProps::Prop* prop, uint32_t newMode, uint32_t oldMode) {
    ASSERT_MSG(prop, "prop");
    ASSERT_MSG(prop->model, "prop->model");
    // The draw mode is set back before the new mode is applied, so going from 5 to 5 still ends in
    // the parts mode.
    if (oldMode == 5)
        ModelSetDrawMode(prop->model, 0);
    ApplyMode(prop->model, prop->flags, newMode);
}

// The model handle and the texture name are released while the prop's fields still exist; the
// destructor and the return to the pool come after. The model may be null if the prop never got
// one.
void PropDestroy(Props* props, IProps::Prop* prop) {
    HandleCloseSafe(prop->model);
    MemFree(prop->textureName);
    prop->~Prop();
    MemPoolFree(&props->pool, prop);
}
