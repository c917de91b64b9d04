// The frontier set of gmmapfrontier.h: the held places, the sides' materials and their models.
#include "ui/game/map/gmmapfrontier.h"

#include "base/rtl/assertion.h"
#include "base/rtl/handle.h"
#include "base/rtl/random.h"
#include "engine/const/constmission.h"
#include "engine/gr/grdevice.h"
#include "engine/gr/grgeoset.h"
#include "engine/gr/grsolid.h"
#include "engine/gr/grtransform.h"
#include "ui/game/map/gmmapart.h"
#include "ui/game/map/gmmapfrontierint.h"
#include "ui/game/map/gmmaphelpers.h"

namespace {

const uint32_t FRONTIER_FACTIONS = 2;
// Indexed by faction, so the valid factions here are 0 and 1.
const uint32_t FRONTIER_ART[FRONTIER_FACTIONS] = {265588, 265590};
const float FRONTIER_CELL_SIZE = 25.0f;
const float FRONTIER_ALPHA_LOW = 0.17f;
const float FRONTIER_ALPHA_HIGH = 0.18f;
const float FRONTIER_SETTING_EPSILON = 0.01f;
const float FRONTIER_WIDTH_FACTOR = 0.5f;
// Position, colour and one texture-coordinate set.
const uint32_t FRONTIER_VERTEX_FORMAT = 0x109;
// A frontier without art shows in a colour of its own, half transparent.
const uint32_t FRONTIER_SOLID_ALPHA = 0x80000000;

// Strict on both sides: a difference of the full epsilon already counts as a change.
bool Near(float a, float b) {
    return a - b < FRONTIER_SETTING_EPSILON && b - a < FRONTIER_SETTING_EPSILON;
}

// The band texture faded by the vertex alpha, blended over the map; a device that cannot draw it
// gets the texture as one plain layer.
HGrMaterial FrontierMaterialCreate(uint32_t faction) {
    // The check comes before the faction is used as an index into the art table.
    if (faction >= FRONTIER_FACTIONS)
        ASSERT_FAIL("No valid case for switch variable");
    HGrTexture texture = GmMapArtTexture(FRONTIER_ART[faction], 0);
    const uint32_t bufferOp = 7, stages = 2;
    const uint32_t argMask[2] = {35, 8};
    const HGrTexture textures[2] = {texture, nullptr};
    const uint32_t colorOps[2] = {0, 16};
    const uint32_t alphaOps[2] = {13, 13};
    const uint32_t texFlags[2] = {256, 0};
    const int32_t texArray[2] = {0, -1};
    // One pass with two stages: the first samples the band texture, the second has no texture and
    // so carries null and -1.
    HGrMaterial material = GrMaterialCreateFromPasses(1, &bufferOp, &stages, 2, argMask, textures, colorOps, alphaOps,
                                                      texFlags, texArray, nullptr, 0x10003E0, 0);
    // Covers both a material that could not be made and one the device rejects. The rejected one
    // is closed before the plain material takes its place.
    if (!material || !GrDeviceValidateMaterial(nullptr, material)) {
        HandleCloseSafe(material);
        const uint32_t texOp = 7, layerFlags = 322;
        material = GrMaterialCreate(1, &texture, &texOp, &layerFlags, nullptr, nullptr, 992, 0);
    }
    HandleCloseSafe(texture);
    return material;
}

// Makes the new material before closing the old one, and puts it on an existing model directly, so
// no geometry is rebuilt. If none could be made, the field is left null and
// GmMapFrontierBuildModel fills in a solid colour.
void FrontierSetMaterial(GmMapFrontierField* field, uint32_t faction) {
    GmMapFrontier* frontier = GmMapFrontierGet(field, faction);
    HGrMaterial material = FrontierMaterialCreate(faction);
    HandleCloseSafe(frontier->material);
    frontier->material = material;
    frontier->widthFactor = FRONTIER_WIDTH_FACTOR;
    if (frontier->model && material)
        GrModelSetMaterialAll(frontier->model, material);
}

// Brings the field's points in line with the current holders, and serves both the first load and
// later resets. A place nobody holds is removed explicitly, because the field may still have its
// point from an earlier load.
void LoadPoints(GmMapFrontierSet* set) {
    // The worlds past the map lists hold no places.
    if (set->world >= CONST_MAP_WORLDS)
        return;
    uint32_t count = 0;
    const uint32_t* maps = ConstMissionGetWorldMissions(set->world, &count);
    for (uint32_t i = 0; i < count; ++i) {
        const ConstMissionClientData* record = ConstMissionGetClientData(maps[i]);
        // A zero in either coordinate counts as having no position on the map, and the place is
        // passed over.
        if (!record->x || !record->y)
            continue;
        const uint32_t faction = GmMapGetMissionFaction(maps[i]);
        if (faction == GM_MAP_FACTION_NONE)
            GmMapFrontierRemoveControlPoint(set->field, maps[i]);
        else
            GmMapFrontierSetControlPoint(set->field, maps[i], faction, float(record->x), float(record->y));
    }
}

// Returns null if the geoset cannot be made. The material stays the caller's; the local geoset
// handle is closed once the model exists.
HGrModel ModelCreate(const TArray<GmMapFrontierVertex>& vertices, const TArray<uint16_t>& indices,
                     HGrMaterial material) {
    HGrGeoset geoset =
        GrGeosetCreate(vertices.Count(), FRONTIER_VERTEX_FORMAT, vertices.Ptr(), indices.Count(), indices.Ptr(), 0);
    if (!geoset)
        return nullptr;
    HGrModel model = GrModelCreate(1, &geoset, &material, nullptr, nullptr);
    HandleClose(geoset);
    GrTransformIdentity(GR_TRANSFORM_WORLD);
    GrModelSetTransform(model, 0);
    return model;
}

}  // namespace

// Rebuilds a dirty frontier by marching the field into chains and turning those into strips, then
// hands out a duplicate handle. The frontier keeps its own handle for later calls, and the caller
// closes the one it gets. The result is null when there is no line to draw.
HGrModel GmMapFrontierBuildModel(GmMapFrontierField* field, uint32_t faction) {
    GmMapFrontier* frontier = GmMapFrontierGet(field, faction);
    if (frontier->dirty) {
        // The old model goes first and the pointer is cleared, so a field without points, or a
        // march that yields no indices, leaves no outdated line behind.
        HandleCloseSafe(frontier->model);
        frontier->model = nullptr;
        if (!frontier->material)
            frontier->material = GrMaterialCreateSolidDefault(FRONTIER_SOLID_ALPHA | (RandomGet() & 0xFFFFFF));
        if (field->points.Head()) {
            GmMapFrontierChains chains;
            GmMapFrontierMarch(field, faction, GmMapFrontierCalcRaster(field), &chains);
            TArray<GmMapFrontierVertex> vertices;
            // Indices are 16 bits wide, so the strips of one frontier can address at most 65,536
            // vertices.
            TArray<uint16_t> indices;
            GmMapFrontierStrips(field, frontier->widthFactor, chains, &vertices, &indices);
            GmMapFrontierChainsFree(&chains);
            if (indices.Count())
                frontier->model = ModelCreate(vertices, indices, frontier->material);
        }
        // Cleared even when no model came out, so an empty frontier is not marched again on each
        // call.
        frontier->dirty = 0;
    }
    return frontier->model ? HandleDuplicate(frontier->model) : nullptr;
}

// Sets up the field before loading the points into it. The field pointer is overwritten, so a set
// that is already in use has to go through GmMapFrontierSetDestroy first.
void GmMapFrontierSetInit(GmMapFrontierSet* set, uint32_t world) {
    set->world = world;
    set->field = GmMapFrontierFieldCreate();
    GmMapFrontierField* field = set->field;
    if (world == GM_MAP_FRONTIER_WORLD) {
        for (uint32_t faction = 0; faction < FRONTIER_FACTIONS; ++faction)
            FrontierSetMaterial(field, faction);
    }
    GmMapFrontierSetFalloff(field, 20.0f, 500.0f, 1000.0f, 0.0f);
    // Settings are written, and the frontiers marked dirty, when they really differ, which spares
    // a rebuild for equal values. The two alphas are compared and written as a pair.
    if (!Near(field->cellSize, FRONTIER_CELL_SIZE)) {
        field->cellSize = FRONTIER_CELL_SIZE;
        GmMapFrontierMarkDirty(field);
    }
    if (!Near(field->alphaLow, FRONTIER_ALPHA_LOW) || !Near(field->alphaHigh, FRONTIER_ALPHA_HIGH)) {
        field->alphaLow = FRONTIER_ALPHA_LOW;
        field->alphaHigh = FRONTIER_ALPHA_HIGH;
        GmMapFrontierMarkDirty(field);
    }
    LoadPoints(set);
}

// Clearing the pointer makes a second call do nothing. The set needs GmMapFrontierSetInit before
// it can be used again.
void GmMapFrontierSetDestroy(GmMapFrontierSet* set) {
    if (set->field)
        GmMapFrontierFieldDestroy(set->field);
    set->field = nullptr;
}

// Keeps the field with its materials and settings and refreshes the points alone, so the set must
// already be initialised.
void GmMapFrontierSetReset(GmMapFrontierSet* set) {
    LoadPoints(set);
}

void GmMapFrontierSetBuildModels(GmMapFrontierSet* set, TArray<HGrModel>* models) {
    ASSERT_MSG(models, "frontierModels");
    ASSERT_MSG(!models->Count(), "!frontierModels->Count()");
    if (set->world != GM_MAP_FRONTIER_WORLD)
        return;
    // A side without a line adds nothing, so a position in `models` is not a faction number: if
    // side 1 alone has a line, its model is at index 0.
    for (uint32_t faction = 0; faction < FRONTIER_FACTIONS; ++faction) {
        if (HGrModel model = GmMapFrontierBuildModel(set->field, faction))
            models->Add(model);
    }
}
