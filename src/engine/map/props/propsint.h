// The records of the props module, shared by its files: one prop, the data of one model file, ids,
// colours, texture handlers and the Props object itself.
#pragma once

#include <cstdint>
#include <memory>

#include "base/rtl/array.h"
#include "base/rtl/hash.h"
#include "base/rtl/pool.h"
#include "engine/map/props/props.h"
#include "engine/services/partition.h"

struct PropModelData;
struct PropIdNode;

namespace IProps {

struct Prop {
    uint16_t colorIndex;  // into Props::colors, 0 none
    uint16_t textureHandlerIndex;  // into Props::textureHandlers, 0 none
    PartitionRecord record;
    uint32_t index;
    Vec3 position;
    Vec3 forward;
    Vec3 up;
    float scale;
    PropModelData* modelData;
    HModel model;  // made the first time the prop is animated
    uint32_t animTick;
    uint32_t visGeneration;
    uint32_t grIndex;  // its render models of the last first-list animation in Props::grModels
    uint32_t grCount;
    uint32_t animKey;
    uint32_t animFlags;
    uint32_t flags;
    float opacity;
    float fadeDelay;
    PropIdNode* idNode;
    wchar_t* textureName;  // owned; blit slot 3
};

}  // namespace IProps

// Model data flags.
const uint32_t PROP_MODEL_MEASURED = 0x1;
const uint32_t PROP_MODEL_GEOMETRY_40 = 0x2;  // the model's geometry flags have 0x40: it never fades

struct PropModelData {
    THashKeyStrI name;  // owned
    float radius;
    float top;
    float bottom;
    uint32_t flags;
    THashLink<PropModelData> link;
};

struct PropIdNode {
    THashKeyVal<uint32_t> id;
    uint32_t propIndex;
    THashLink<PropIdNode> link;
};

struct PropColor {
    uint32_t hash;
    float values[5];  // brightness, contrast, hue, saturation, value
};

struct PropTextureHandler {
    uint32_t key;
    PropTextureCallback callback;
};

struct Props {
    Props();
    ~Props();
    Props(const Props&) = delete;
    Props& operator=(const Props&) = delete;

    std::unique_ptr<PropIdNode[]> idNodes;  // sized once by the import; the hash links them
    THashTable<PropIdNode, THashKeyVal<uint32_t>> idHash;
    THashTable<PropModelData, THashKeyStrI> modelDataHash;
    TArray<PropColor> colors{10};
    TArray<PropTextureHandler> textureHandlers{32};
    float eyeDist = 0.0f;
    Vec3 eye = {0.0f, 0.0f, 0.0f};
    Vec3 eyeToTarget = {0.0f, 0.0f, 0.0f};
    Vec3 eyeDir = {0.0f, 0.0f, 0.0f};
    float maxRange;
    uint32_t fadingDisabled = 0;
    uint32_t visMode = 6;
    TArray<IProps::Prop*> alwaysVisible{64};
    CPartition partition;
    uint32_t visMargin = 0;  // the query's half-width in cells
    uint32_t visLevel;  // the visibility level of one cell
    TArray<IProps::Prop*> propArray{64};
    MemPool pool;
    TArray<HGrModel> grModels{64};
    TArray<IProps::Prop*> visibleProps1{64};
    uint32_t generation = 1;
    TArray<IProps::Prop*> visibleProps0{64};
    TArray<PropCollisionPoint> collisionPoints{10};
    TArray<uint16_t> layerProps{128};
    TArray<Vec2> portalPoints{32};
    HGrTexture renderTarget = nullptr;
};

const uint32_t PROPS_RENDER_TARGET = 3;  // the post-processing target props may show
const uint32_t PROP_SLOT_TEXTURE_NAME = 3;
const uint32_t PROP_SLOT_CUBE_MAP = 4;
const uint32_t PROP_SLOT_RENDER_TARGET = 5;

const uint32_t PROPS_VIS_MODES = 7;
const uint32_t PROPS_VIS_MODE_NORMAL = 6;

// The prop at `index`; beyond the props is fatal.
IProps::Prop* PropsAt(const Props* props, uint32_t index);

// Lists in the partition's results the non-empty cells within `margin` cells of `point` whose
// visibility bit (at level `level`, in the layer-0 or layer-1 words) is set, setting their
// visibility flags: bit 0 seen directly, bit 1 seen in reflections.
void PartitionQueryPoint(CPartition* partition, uint32_t margin, uint32_t level, const Vec3& point,
                         const uint32_t* bits0, const uint32_t* bits1);

// --- One prop (propinstance.cpp) ---

// The model data record of `name`, made when absent.
PropModelData* PropModelDataGet(Props* props, const wchar_t* name);
// A prop from a 48-byte bloated record, filed in the partition (or the always-visible list).
IProps::Prop* PropCreate(Props* props, uint32_t index, const wchar_t* modelName, const uint8_t* record);
void PropCreateModel(Props* props, IProps::Prop* prop);
void PropApplyColor(Props* props, IProps::Prop* prop);
void PropApplyTextureHandler(Props* props, IProps::Prop* prop);
void PropApplyVisMode(const IProps::Prop* prop, uint32_t newMode, uint32_t oldMode);
void PropDestroy(Props* props, IProps::Prop* prop);

// --- Animation (propanimate.cpp) ---

void PropsAnimateVisible(Props* props, float elapsed, uint32_t tick, TArray<HGrModel>* models,
                         TArray<HGrModel>* second);
void PropsAnimateSecond(Props* props, float elapsed, uint32_t tick, TArray<HGrModel>* models);
void PropsUpdateOpacity(Props* props, float elapsed, IProps::Prop* prop);
