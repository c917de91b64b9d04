// What an instance changes of its materials: effects, blit textures, material parameters and part
// colours, draw modes, the table its parts draw with, readiness and the fixed effect constants.
#include <cstring>

#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "engine/gr/grmatconst.h"
#include "engine/gr/grtransform.h"
#include "engine/model/mdlattach.h"
#include "engine/model/mdldecompint.h"
#include "engine/model/mdlmtl.h"
#include "engine/model/mdlrecord.h"
#include "engine/model/mdltex.h"

namespace {

// Tracks what one instance changes about its materials and carries it to the render model. The
// instance holds two tables, an opaque one built from its effect key or draw mode and an
// alternative built with the translucent key. Setters change instance state first, rebuild the
// tables that depend on it, and then call MdlApplyMtlTable, which picks one table and hands its
// materials to the parts. Part numbers run meshes, clouds, cloths, then one part for lightning and
// streaks, and code that addresses a part relies on that order. m_state both steers the builds and
// receives their result bits.
const uint32_t MAX_EFFECT_ID = 255;
const uint32_t EFFECT_SLOTS = 4;
const uint32_t DRAW_MODE_MATERIALS = 0;
const uint32_t DRAW_MODE_MIP_VIEW = 1;
const uint32_t DRAW_MODE_FLAT = 2;
const uint32_t FLAT_MOST_PARTS = 15;
const uint32_t CONST_NAME_CHARS = 128;

// The material index is the low 16 bits of the first word of the mesh's header. It is not
// range-checked here, so callers compare it with mtlCount before indexing a table.
uint32_t MeshMaterial(const CMdlGeom* geom, uint32_t mesh) {
    uint32_t word;
    std::memcpy(&word, geom->m_geoHdrs[mesh], sizeof(word));
    return word & 0xFFFF;
}

// The material of a mesh in `table`, or null when the file gave it a material it lacks.
HGrMaterial MeshTableMaterial(const MdlMtlTable* table, const CMdlGeom* geom, uint32_t mesh) {
    uint32_t index = MeshMaterial(geom, mesh);
    return index < table->mtlCount ? table->mtls[index] : nullptr;
}

// The part of cloth `c`: the cloths follow the meshes and clouds.
uint32_t ClothPart(const CMdlInstance* instance, uint32_t c) {
    // With 3 meshes and 2 cloud parts, cloth 1 is part 6.
    return instance->m_geom->m_geoCount + instance->m_cloudParts + c;
}

// Only meshes and cloths are coloured; the cloud parts between them are stepped over by ClothPart,
// and lightning and streaks are not touched.
void SetMeshColors(CMdlInstance* instance, uint32_t color) {
    for (uint32_t g = 0; g < instance->m_geom->m_geoCount; ++g)
        GrModelSetPartColor(instance->m_grModel, g, &color);
    for (uint32_t c = 0; c < instance->m_clothParts; ++c)
        GrModelSetPartColor(instance->m_grModel, ClothPart(instance, c), &color);
}

// Truncates rather than rounds, and keeps only the low byte: 0.5 gives 127, while 1.5 gives 382,
// which wraps to 126.
uint32_t ColorByte(float value) {
    return uint32_t(uint8_t(int32_t(value * 255.0f)));
}

// The slot at which `id` belongs among the descending effect ids; EFFECT_SLOTS when none.
uint32_t EffectSlot(const CMdlInstance* instance, uint32_t id) {
    // Binary search for the first key that is not greater than id; empty slots hold 0 and so sort
    // last. With keys 9, 5, 0, 0 and id 7, the range shrinks from 0..4 to 0..2 to 0..1, then 9 > 7
    // moves low to 1. The caller must still compare the slot's key, since a result below 4 does
    // not mean the id is present.
    uint32_t low = 0, high = EFFECT_SLOTS;
    while (low < high) {
        uint32_t middle = (low + high) / 2;
        if (instance->m_effectKey[middle] > id)
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

// Only the opaque table depends on the effects; the translucent one is built without them. The
// build comes first because the constants are looked up through the new table's effect entries.
// Putting the materials on the parts is left to the caller.
void RebuildForEffects(CMdlInstance* instance) {
    MdlMtlTableBuild(instance->m_geom, MdlEffectKeyValue(instance), instance->m_blitTexs,
                     instance->m_skel->m_texAnimCount, &instance->m_opaqueMtls, &instance->m_state);
    ModelEffectApplyConstants(instance, instance->m_opaqueMtls);
}

// Sets the fixed constants of the effect entry that `table` records for material `index` on
// render-model part `part`; nothing when the material has no entry.
void ApplyFixedConstants(CMdlInstance* instance, const ModelEffectTable* effects, const MdlMtlTable* table,
                         uint32_t index, uint32_t part) {
    const AmetMtlEffect* entry = index < table->mtlCount ? table->effects[index] : nullptr;
    if (!entry)
        return;
    // Three parallel arrays of constCount elements: element c of each describes the same constant.
    const uint32_t* names = AmetArray(&entry->nameIndex);
    const uint32_t* kinds = AmetArray(&entry->constType);
    const uint32_t* values = AmetArray(&entry->valueIndex);
    for (uint32_t c = 0; c < entry->constCount; ++c) {
        if (kinds[c] != AMET_CONST_FIXED)
            continue;
        const wchar_t* wide = ModelEffectConstName(effects, names[c]);
        char name[CONST_NAME_CHARS];
        uint32_t n = 0;
        // Narrows the name to ASCII, with a question mark for anything from 0x80 up, and cuts it
        // at 127 characters so the terminator fits.
        for (; wide[n] && n + 1 < CONST_NAME_CHARS; ++n)
            name[n] = char(wide[n] < 0x80 ? wide[n] : '?');
        name[n] = 0;
        MdlSetPartConstant(instance->m_grModel, part, GrMaterialConstGet(name),
                           ModelEffectConstValue(effects, values[c]));
    }
}

// A flat colour that runs from white through green and yellow to red as the part count grows.
uint32_t PartCountColor(uint32_t n) {
    // The clamp keeps the last ramp from going below zero: at 16 the unsigned 255 - 306 would wrap
    // and spill into the other channels.
    if (n > FLAT_MOST_PARTS)
        n = FLAT_MOST_PARTS;
    // Three ramps of five steps, each step 51 because 5 * 51 = 255. Count 3 gives 0xFF66FF66, 5
    // pure green, 8 gives 0xFF99FF00, 10 yellow, 12 gives 0xFFFF9900 and 15 red.
    if (n <= 5) {
        uint32_t rb = 255 - 51 * n;
        return 0xFF00FF00u | rb << 16 | rb;
    }
    if (n <= 10)
        return 0xFF00FF00u | (51 * (n - 5)) << 16;
    return 0xFFFF0000u | (255 - 51 * (n - 10)) << 8;
}

}  // namespace

void MdlSetPartConstant(HGrModel model, uint32_t part, uint32_t constant, const float value[4]) {
    // The back end binds a part parameter whose key is a constant id to that shader constant.
    GrModelSetPartParam(model, part, reinterpret_cast<const void*>(uintptr_t(constant)), value);
}

// Slot 0 lands in the low byte, so keys 9, 5, 0, 0 become 0x00000509. No effects give 0, the key
// MdlMtlBuildTables uses for the opaque table.
uint32_t MdlEffectKeyValue(const CMdlInstance* instance) {
    const uint8_t* k = instance->m_effectKey;
    return uint32_t(k[0]) | uint32_t(k[1]) << 8 | uint32_t(k[2]) << 16 | uint32_t(k[3]) << 24;
}

void MdlMtlBuildTables(CMdlInstance* instance) {
    CMdlGeom* geom = instance->m_geom;
    uint32_t texAnims = instance->m_skel->m_texAnimCount;
    MdlTexLoadMissing(geom, instance->m_state & 0x80, instance->m_blitTexs, instance->m_state);
    MdlMtlTableBuild(geom, 0, instance->m_blitTexs, texAnims, &instance->m_opaqueMtls, &instance->m_state);
    // The translucent build gets a copy of the state, so the result bits kept in m_state are those
    // of the opaque build.
    uint32_t scratch = instance->m_state;
    MdlMtlTableBuild(geom, MDL_MTL_KEY_TRANSLUCENT, instance->m_blitTexs, texAnims, &instance->m_altMtls, &scratch);
}

void MdlApplyMtlTable(CMdlInstance* instance) {
    const MdlMtlTable* table = instance->m_opaqueMtls;
    // A faded instance draws with the translucent table, unless material colours are off or that
    // table does not exist. Flat mode sets the bit, so it keeps its opaque table even at alpha
    // 128. Effects are not visible while the translucent table is chosen.
    if (!(instance->m_state & MDL_STATE_NO_MATERIAL_COLOR) && instance->m_appliedAlpha < 255 && instance->m_altMtls)
        table = instance->m_altMtls;
    if (!table || !instance->m_grModel || !(instance->m_state & MDL_STATE_BUILT))
        return;
    for (uint32_t g = 0; g < instance->m_geom->m_geoCount; ++g) {
        // A part whose material is absent from the table keeps the material it already has.
        if (HGrMaterial material = MeshTableMaterial(table, instance->m_geom, g))
            GrModelSetMaterial(instance->m_grModel, g, material);
    }
    for (uint32_t c = 0; c < instance->m_clothParts; ++c) {
        uint32_t index = MdlClothMaterial(instance, c);
        if (index < table->mtlCount && table->mtls[index])
            GrModelSetMaterial(instance->m_grModel, ClothPart(instance, c), table->mtls[index]);
    }
}

void MdlEffectAdd(CMdlInstance* instance, uint32_t id) {
    ASSERT_MSG(id <= MAX_EFFECT_ID, "id<=255");
    if (!(instance->m_state & MDL_STATE_BUILT))
        return;
    uint32_t slot = EffectSlot(instance, id);
    // Nothing changes when four larger ids already fill the key or when the id is present. Id 0
    // also ends here, since it either matches the first empty slot or finds none.
    if (slot >= EFFECT_SLOTS || instance->m_effectKey[slot] == id)
        return;
    // Opens the slot by moving the smaller ids down one, and the fourth is lost if the key was
    // full. Adding 7 to 9, 5, 0, 0 moves two bytes and leaves 9, 7, 5, 0.
    std::memmove(&instance->m_effectKey[slot + 1], &instance->m_effectKey[slot], EFFECT_SLOTS - 1 - slot);
    instance->m_effectKey[slot] = uint8_t(id);
    RebuildForEffects(instance);
    if (instance->m_state & MDL_STATE_NO_MATERIAL_COLOR)
        MdlApplyMaterialColor(instance);
    const CMdlGeom* geom = instance->m_geom;
    // The projected bit is read after the rebuild, which receives m_state to update. Geometry that
    // reserved a projection transform needs no setup here.
    if ((instance->m_state & MDL_MTL_RESULT_PROJECTED) &&
        !(geom->m_geometryFlags & MODEL_GEOMETRY_FLAG_RESERVE_TEX_PROJECTION_TRANSFORM)) {
        // The transform number follows the texture animations and, if reserved, the identity
        // transform: 2 animations give 2 without the identity and 3 with it.
        uint32_t number = instance->m_skel->m_texAnimCount +
                          ((geom->m_geometryFlags & MODEL_GEOMETRY_FLAG_RESERVE_TEX_IDENTITY_TRANSFORM) ? 1 : 0);
        // The slot is reset first because the translation and scale build on what it holds.
        GrTransformIdentity(GR_TRANSFORM_TEXTURE0);
        GrTransformTranslate(GR_TRANSFORM_TEXTURE0, {0.5f, 0.5f, 0.0f});
        GrTransformScaleXyz(GR_TRANSFORM_TEXTURE0, {0.5f, -0.5f, 1.0f});
        GrModelSetTexTransform0(instance->m_grModel, number);
    }
    MdlApplyMtlTable(instance);
}

void MdlEffectRemove(CMdlInstance* instance, uint32_t id) {
    ASSERT_MSG(id <= MAX_EFFECT_ID, "id<=255");
    if (!(instance->m_state & MDL_STATE_BUILT))
        return;
    uint32_t slot = EffectSlot(instance, id);
    // Id 0 marks an empty slot, so the search can find it; without this test removing it would
    // trigger a pointless rebuild.
    if (slot >= EFFECT_SLOTS || instance->m_effectKey[slot] != id || !id)
        return;
    // Closes the gap and keeps the descending order: removing 7 from 9, 7, 5, 0 leaves 9, 5, 0, 0
    // once the last slot is cleared.
    std::memmove(&instance->m_effectKey[slot], &instance->m_effectKey[slot + 1], EFFECT_SLOTS - 1 - slot);
    instance->m_effectKey[EFFECT_SLOTS - 1] = 0;
    RebuildForEffects(instance);
    MdlApplyMtlTable(instance);
}

void MdlSetBlitTexture(CMdlInstance* instance, uint32_t slot, HGrTexture texture) {
    ASSERT_MSG(slot < MODEL_NUM_TEX_BLITIDS, "blitTexId<MODEL_NUM_TEX_BLITIDS");
    CMdlGeom* geom = instance->m_geom;
    // Both tables were built with the old blit textures, so both are released before the slot
    // changes, and the pointers are cleared so that the builds below start from none.
    for (MdlMtlTable** table : {&instance->m_opaqueMtls, &instance->m_altMtls}) {
        if (*table)
            MdlMtlTableRelease(geom, *table);
        *table = nullptr;
    }
    HandleCloseSafe(instance->m_blitTexs[slot]);
    // The instance holds its own duplicate, so the caller still owns and closes the handle it
    // passed. A null texture empties the slot.
    instance->m_blitTexs[slot] = texture ? HandleDuplicate(texture) : nullptr;
    MdlTexLoadMissing(geom, instance->m_state & 0x80, instance->m_blitTexs, instance->m_state);
    uint32_t texAnims = instance->m_skel->m_texAnimCount;
    MdlMtlTableBuild(geom, MdlEffectKeyValue(instance), instance->m_blitTexs, texAnims, &instance->m_opaqueMtls,
                     &instance->m_state);
    uint32_t scratch = instance->m_state;
    MdlMtlTableBuild(geom, MDL_MTL_KEY_TRANSLUCENT, instance->m_blitTexs, texAnims, &instance->m_altMtls, &scratch);
    MdlApplyMtlTable(instance);
}

void MdlSetMaterialParam(CMdlInstance* instance, uint32_t index, const float value[4]) {
    ASSERT_MSG(index < 4, "No valid case for switch variable 'param'");
    std::memcpy(instance->m_materialParams[index], value, sizeof(instance->m_materialParams[index]));
    // The value is stored even before the instance is built; only the immediate effects below wait
    // for that.
    if (!(instance->m_state & MDL_STATE_BUILT))
        return;
    // Parameter 0 is pushed to the parts at once only while the state bit asks for it, parameter 3
    // marks the colours dirty, and 1 and 2 are just stored.
    if (index == 0 && (instance->m_state & MDL_STATE_NO_MATERIAL_COLOR))
        MdlApplyMaterialColor(instance);
    else if (index == 3)
        instance->m_state |= MDL_STATE_COLORS_DIRTY;
}

// Alpha is fixed at 255 and the fourth component is ignored: 1, 0.5, 0 gives 0xFFFF7F00.
void MdlApplyMaterialColor(CMdlInstance* instance) {
    const float* v = instance->m_materialParams[0];
    SetMeshColors(instance, 0xFF000000u | ColorByte(v[0]) << 16 | ColorByte(v[1]) << 8 | ColorByte(v[2]));
}

bool MdlSetDrawMode(CMdlInstance* instance, uint32_t mode) {
    if (mode > DRAW_MODE_FLAT)
        return false;
    // The bit is cleared so that the flat build sees the state without it, and set again
    // afterwards.
    if (mode == DRAW_MODE_FLAT)
        instance->m_state &= ~MDL_STATE_NO_MATERIAL_COLOR;
    static const uint32_t keys[] = {0, MDL_MTL_KEY_MIP_VIEW, MDL_MTL_KEY_FLAT};
    // Mode 0 takes the effect key so that active effects return; the zero in keys only keeps the
    // array indexed by mode.
    uint32_t key = mode == DRAW_MODE_MATERIALS ? MdlEffectKeyValue(instance) : keys[mode];
    MdlMtlTableBuild(instance->m_geom, key, instance->m_blitTexs, instance->m_skel->m_texAnimCount,
                     &instance->m_opaqueMtls, &instance->m_state);
    if (mode == DRAW_MODE_FLAT && instance->m_grModel) {
        const CMdlGeom* geom = instance->m_geom;
        // Each lightning and streak system counts here, although they share one part. Four meshes,
        // two clouds and a cloth make 7, drawn as 0xFF66FF00.
        uint32_t parts = geom->m_geoCount + geom->m_cloudCount + geom->m_clothCount + geom->m_lightningSystemCount +
                         geom->m_streakSystemCount;
        if (instance->m_state & MDL_STATE_BUILT)
            SetMeshColors(instance, PartCountColor(parts));
        instance->m_state |= MDL_STATE_NO_MATERIAL_COLOR;
    }
    instance->m_drawMode = mode;
    // Covers an instance without a render model, which skipped the block above.
    if (instance->m_drawMode == DRAW_MODE_FLAT)
        instance->m_state |= MDL_STATE_NO_MATERIAL_COLOR;
    MdlApplyMtlTable(instance);
    return true;
}

// Plain materials or a missing table count as ready, as does a mesh without a material. Only
// meshes are checked, against the opaque table, so cloths and clouds do not delay the answer.
bool MdlMaterialsReady(const CMdlInstance* instance) {
    if (MdlGetPlainMaterials() > 0)
        return true;
    const MdlMtlTable* table = instance->m_opaqueMtls;
    if (!table)
        return true;
    for (uint32_t g = 0; g < instance->m_geom->m_geoCount; ++g) {
        HGrMaterial material = MeshTableMaterial(table, instance->m_geom, g);
        if (material && !GrMaterialIsReady(material))
            return false;
    }
    return true;
}

void ModelEffectApplyConstants(CMdlInstance* instance, const MdlMtlTable* table) {
    ASSERT_MSG(table && instance->m_opaqueMtls, "iMtls&&m_iOpaqueMtls");
    const ModelEffectTable* effects = (instance->m_geom->m_geometryFlags & MODEL_GEOMETRY_FLAG_BY_PATH)
                                          ? ModelEffectDiskTable()
                                          : ModelEffectArchiveTable();
    // The entries' name and value indices are only meaningful in the effect data the table was
    // built from, so a table from other data, or with none, is left alone.
    if (!table->effectData || table->effectData != effects->effectData || !instance->m_grModel)
        return;
    const CMdlGeom* geom = instance->m_geom;
    for (uint32_t g = 0; g < geom->m_geoCount; ++g)
        ApplyFixedConstants(instance, effects, table, MeshMaterial(geom, g), g);
    // A cloud's material index is word 2 of its record; lightning and streak records keep theirs
    // in word 1.
    for (uint32_t c = 0; c < instance->m_cloudParts; ++c)
        ApplyFixedConstants(instance, effects, table, MdlRecordWord(geom->m_sClouds + size_t(MDL_CLOUD_BYTES) * c, 2),
                            geom->m_geoCount + c);
    for (uint32_t c = 0; c < instance->m_clothParts; ++c)
        ApplyFixedConstants(instance, effects, table, MdlClothMaterial(instance, c), ClothPart(instance, c));
    // Lightning and streaks all address the one part that follows the cloths.
    const uint32_t after = ClothPart(instance, instance->m_clothParts);
    // Since these systems share one part, the records are applied in turn, with the streaks last.
    for (uint32_t i = 0; i < geom->m_lightningSystemCount; ++i)
        ApplyFixedConstants(instance, effects, table,
                            MdlRecordWord(geom->m_lightning + size_t(MDL_LIGHTNING_SYSTEM_BYTES) * i, 1), after);
    for (uint32_t i = 0; i < geom->m_streakSystemCount; ++i)
        ApplyFixedConstants(instance, effects, table,
                            MdlRecordWord(geom->m_streakSystems + size_t(MDL_STREAK_SYSTEM_BYTES) * i, 1), after);
}
