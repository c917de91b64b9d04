// Material constant animation: the value tracks the binary materials' shader constants name,
// evaluated every frame and set on the parts whose materials animate them.
#include <cstring>

#include "engine/model/mdlanim.h"
#include "engine/model/mdlattach.h"
#include "engine/model/mdldecompint.h"
#include "engine/model/mdlmtl.h"

namespace {

// Works out the current value of every shader constant record of a model and sets it on the render
// parts whose materials refer to it. IMdlAnimConstants picks the material table, has Evaluate turn
// each record into four floats, then walks the parts and hands each to SetPartConstants with its
// material index. The values run parallel to the constant records, so one index finds both a
// constant's id and its value. The running part number has to match the order of the parts in the
// render model.
const uint32_t CONST_SYNCED = 0x1;
const uint32_t CONST_SCALAR = 0x2;
const uint32_t CONST_COLOR = 0x4;

struct ConstValue {
    float v[4];
};

// The value of a track of `width` values a key (bytes when `bytes`) at `t`, interpolated.
void EvalTrack(const uint8_t* track, int32_t t, uint32_t width, bool bytes, float* out) {
    uint32_t count = MdlGet<uint32_t>(track + 4);
    // With no keys the output is left as it was. Evaluate passes in zeros, so such a constant is
    // zero.
    if (!count)
        return;
    uint32_t index = 0;
    float fraction = 0.0f;
    IMdlAnimKeyFind(track + 8, count, t, &index, &fraction);
    // Key times take 4 bytes each from offset 8, so with 3 keys the values begin at offset 20.
    const uint8_t* values = track + 8 + 4 * size_t(count);
    uint32_t next = count > 1 ? index + 1 : index;
    for (uint32_t c = 0; c < width; ++c) {
        if (bytes) {
            float a = values[index], b = values[next];
            // The byte path reads one value per key and drops the fraction: halfway between 10 and
            // 13 gives 11, then 11 / 255.
            out[c] = float(uint8_t(int32_t(a + fraction * (b - a)))) / 255.0f;
        } else {
            float a = MdlGet<float>(values + 4 * (size_t(width) * index + c));
            float b = MdlGet<float>(values + 4 * (size_t(width) * next + c));
            out[c] = a + fraction * (b - a);
        }
    }
}

ConstValue Evaluate(const CMdlInstance* instance, const MdlBinaryConst& record) {
    ConstValue value = {{0, 0, 0, 0}};
    const CMdlSkel* skel = instance->m_skel;
    const MdlTrackTable* table;
    // Both bits together choose a table of their own, the byte tracks, so they must be tested as a
    // pair and not one by one.
    switch (record.flags & (CONST_SCALAR | CONST_COLOR)) {
    case CONST_SCALAR | CONST_COLOR:
        table = &skel->m_byteTracks;
        break;
    case CONST_SCALAR:
        table = &skel->m_scalarTracks;
        break;
    case CONST_COLOR:
        table = &skel->m_colorTracks;
        break;
    default:
        table = &skel->m_vectorTracks;
        break;
    }
    // Track numbers count from 1. Zero means no track, and a number past the table is refused;
    // both leave the value at zero.
    if (!record.trackNumber || record.trackNumber > table->count)
        return value;
    const uint8_t* track = table->tracks[record.trackNumber - 1];
    int32_t t = IMdlAnimTrackTime(instance, track, (record.flags & CONST_SYNCED) != 0);
    switch (record.flags & (CONST_SCALAR | CONST_COLOR)) {
    case CONST_SCALAR | CONST_COLOR:
    case CONST_SCALAR:
        EvalTrack(track, t, 1, table == &skel->m_byteTracks, value.v);
        value.v[1] = value.v[2] = value.v[3] = value.v[0];
        break;
    case CONST_COLOR: {
        uint32_t color = IMdlAnimColorTrack(track, t, 1.0f);
        const uint32_t shifts[4] = {16, 8, 0, 24};  // red, green, blue, alpha
        // A colour of 0x80FF4000 gives about 1.0, 0.251, 0 and 0.502.
        for (int c = 0; c < 4; ++c)
            value.v[c] = float(color >> shifts[c] & 0xFF) / 255.0f;
        break;
    }
    default:
        EvalTrack(track, t, 4, false, value.v);
        break;
    }
    return value;
}

void SetPartConstants(CMdlInstance* instance, const MdlMtlTable* table, uint32_t part, uint32_t material,
                      const ConstValue* values) {
    if (material >= table->mtlCount)
        return;
    const MdlBinaryMtls& binary = instance->m_geom->m_binaryMtls;
    for (uint32_t c = table->firstConst[material]; c < table->endConst[material] && c < table->constantCount; ++c) {
        // The material's list holds indices into the constant records. One past the records is
        // skipped, as values has no entry for it.
        uint32_t k = table->constants[c];
        if (k < binary.constCount)
            MdlSetPartConstant(instance->m_grModel, part, binary.consts[k].constId, values[k].v);
    }
}

}  // namespace

void IMdlAnimConstants(CMdlInstance* instance) {
    const CMdlGeom* geom = instance->m_geom;
    const MdlBinaryMtls& binary = geom->m_binaryMtls;
    const MdlMtlTable* table = instance->m_opaqueMtls;
    if (!(instance->m_state & MDL_STATE_NO_MATERIAL_COLOR) && instance->m_appliedAlpha < 255 && instance->m_altMtls)
        table = instance->m_altMtls;
    if (!binary.constCount || !table || !table->constantCount || !instance->m_grModel)
        return;
    TArray<ConstValue> values;
    values.SetCount(binary.constCount);
    for (uint32_t k = 0; k < binary.constCount; ++k)
        values[k] = Evaluate(instance, binary.consts[k]);
    uint32_t part = 0;
    for (uint32_t g = 0; g < geom->m_geoCount; ++g)
        SetPartConstants(instance, table, part++, MdlGet<uint32_t>(geom->m_geoHdrs[g]) & 0xFFFF, values.Ptr());
    for (uint32_t c = 0; c < instance->m_cloudParts; ++c)
        SetPartConstants(instance, table, part++, MdlGet<uint32_t>(geom->m_sClouds + size_t(MDL_CLOUD_BYTES) * c + 8),
                         values.Ptr());
    for (uint32_t c = 0; c < instance->m_clothParts; ++c)
        SetPartConstants(instance, table, part++, MdlClothMaterial(instance, c), values.Ptr());
    // Streak systems are set on the parts they are, after the lightning systems.
    part = MdlFirstLightningPart(instance) + geom->m_lightningSystemCount;
    for (uint32_t s = 0; instance->m_streaks && s < geom->m_streakSystemCount; ++s)
        SetPartConstants(instance, table, part++,
                         MdlGet<uint32_t>(geom->m_streakSystems + size_t(MDL_STREAK_SYSTEM_BYTES) * s + 4), values.Ptr());
}
