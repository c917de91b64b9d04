// Implements PropsImport of props.h: a Props object from the bloated payload of a map's Props chunk.
#include <cmath>
#include <cstring>

#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "base/rtl/str.h"
#include "engine/map/props/propsbloat.h"
#include "engine/map/props/propscursor.h"
#include "engine/map/props/propsint.h"
#include "engine/map/services/mspathpack.h"

namespace {

// The models refuse scales outside this range.
const float MAX_PROP_SCALE = 10000.0f;

// What the steps share: the object being filled, the name index for model and texture lookups, and
// whether the path arrays are stored or only skipped.
struct ImportState {
    Props* props;
    MsPathPack names;
    bool keepPathData;
};

// The header has no tag in front of it, so this step has to run before the ones that look for
// tags.
bool ImportHeader(ImportState*, PropsCursor* in) {
    uint32_t magic;
    uint8_t version;
    return in->Take(&magic, 4) && in->Take(&version, 1) && magic == PROPS_MAGIC &&
           (version == PROPS_VERSION || version == PROPS_VERSION_STRIPPED_NEWER);
}

bool Finite3(const uint8_t* at) {
    float v[3];
    std::memcpy(v, at, sizeof(v));
    return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]);
}

// The stored file is outside input: the models assert on the scale, and the partition and the
// fade work need finite positions and radii.
bool RecordPlausible(const uint8_t* record) {
    // The offsets follow the bloated record: position at 2, up at 14, forward at 26, scale at 38,
    // radius at 42. NaN fails every comparison here, and the scale has an upper bound, so only the
    // radius needs its own test for infinity.
    float scale, radius;
    std::memcpy(&scale, record + 38, 4);
    std::memcpy(&radius, record + 42, 4);
    return Finite3(record + 2) && Finite3(record + 14) && Finite3(record + 26) && scale > 0.0f &&
           scale < MAX_PROP_SCALE && radius >= 0.0f && std::isfinite(radius);
}

// A record is checked before PropCreate sees it. Props are added in file order, so a prop's place
// in propArray is the index that the id and texture pairs use.
bool ImportProps(ImportState* state, PropsCursor* in) {
    uint16_t count;
    if (!in->Tag(PROPS_TAG_PROPS) || !in->Take(&count, 2))
        return false;
    Props* props = state->props;
    props->propArray.SetAlloc(count, 0);
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* record;
        if (!in->Span(PROPS_BLOATED_RECORD_BYTES, &record))
            return false;
        uint16_t model;
        std::memcpy(&model, record, 2);
        const wchar_t* name = MsPathPackGetName(state->names, model);
        if (!name)
            return false;
        if (!RecordPlausible(record)) {
            LogMsg(2, "Props: prop %u has an invalid placement", i);
            return false;
        }
        props->propArray.Add(PropCreate(props, i, name, record));
        const uint8_t* footprint;
        // The footprint is not kept, but the cursor must step over it to reach the next record: 8
        // bytes a point, so a count of 2 skips 16.
        if (!in->Span(size_t(record[47]) * 8, &footprint))
            return false;
    }
    return true;
}

// A counted array of `elementBytes` records under `tag`, kept in `out` when path data is kept.
template <typename T>
bool ImportArray(ImportState* state, PropsCursor* in, uint32_t tag, TArray<T>* out) {
    uint32_t count;
    const uint8_t* elements;
    // Dividing the bytes left by the element size bounds the count before it is multiplied, which
    // a huge count could overflow where size_t has 32 bits.
    if (!in->Tag(tag) || !in->Take(&count, 4) || count > size_t(in->end - in->at) / sizeof(T) ||
        !in->Span(size_t(count) * sizeof(T), &elements))
        return false;
    // Without path data the elements have still been stepped over, so the next step finds its tag,
    // and `out` is left as it was.
    if (state->keepPathData) {
        out->SetCount(count);
        std::memcpy(out->Ptr(), elements, size_t(count) * sizeof(T));
    }
    return true;
}

bool ImportCollisionPoints(ImportState* state, PropsCursor* in) {
    return ImportArray(state, in, PROPS_TAG_COLLISION_POINTS, &state->props->collisionPoints);
}

bool ImportLayerProps(ImportState* state, PropsCursor* in) {
    return ImportArray(state, in, PROPS_TAG_LAYER_PROPS, &state->props->layerProps);
}

bool ImportPortalPoints(ImportState* state, PropsCursor* in) {
    return ImportArray(state, in, PROPS_TAG_PORTAL_POINTS, &state->props->portalPoints);
}

// Needs the props in place. The first pass refuses a pair naming a prop that does not exist, and
// only then does the second build nodes, so a refused list links none.
bool ImportIds(ImportState* state, PropsCursor* in) {
    uint16_t count;
    const uint8_t* pairs;
    if (!in->Tag(PROPS_TAG_IDS) || !in->Take(&count, 2) || !in->Span(size_t(count) * PROPS_ID_PAIR_BYTES, &pairs))
        return false;
    Props* props = state->props;
    for (uint32_t i = 0; i < count; ++i) {
        uint16_t pair[2];
        std::memcpy(pair, pairs + i * PROPS_ID_PAIR_BYTES, sizeof(pair));
        if (pair[1] >= props->propArray.Count()) {
            LogMsg(2, "Props: id %u names prop %u of %u", pair[0], pair[1], props->propArray.Count());
            return false;
        }
    }
    // Allocated once at its final size: the hash and the props keep pointers into this array, so
    // it must not move or go away while they are in use.
    props->idNodes = std::make_unique<PropIdNode[]>(count);
    for (uint32_t i = 0; i < count; ++i) {
        uint16_t pair[2];
        std::memcpy(pair, pairs + i * PROPS_ID_PAIR_BYTES, sizeof(pair));
        PropIdNode* node = &props->idNodes[i];
        node->id.m_value = pair[0];
        node->propIndex = pair[1];
        props->idHash.Add(node, HashDword(pair[0]));
        IProps::Prop* prop = props->propArray[pair[1]];
        // When two pairs name one prop, both ids are in the hash and the prop points at the later
        // node.
        prop->idNode = node;
        if (!(prop->flags & PROP_FLAG_HAS_ID))
            prop->flags |= PROP_FLAG_NO_IMPOSTOR;
    }
    return true;
}

bool ImportTextureNames(ImportState* state, PropsCursor* in) {
    // The record is optional. A copy of the cursor tries the tag, so when another tag follows,
    // `in` still stands before it for ImportEnd.
    PropsCursor peek = *in;
    if (!peek.Tag(PROPS_TAG_TEXTURE_NAMES))
        return true;
    *in = peek;
    uint8_t version;
    uint16_t count;
    const uint8_t* pairs;
    if (!in->Take(&version, 1) || version || !in->Take(&count, 2) ||
        !in->Span(size_t(count) * PROPS_TEXTURE_PAIR_BYTES, &pairs))
        return false;
    Props* props = state->props;
    for (uint32_t i = 0; i < count; ++i) {
        uint16_t pair[2];
        std::memcpy(pair, pairs + i * PROPS_TEXTURE_PAIR_BYTES, sizeof(pair));
        if (pair[0] >= props->propArray.Count()) {
            LogMsg(2, "Props: texture name %u names prop %u of %u", i, pair[0], props->propArray.Count());
            return false;
        }
        IProps::Prop* prop = props->propArray[pair[0]];
        // A prop index out of range refuses the chunk, but a name index out of range only leaves
        // the prop without a texture name.
        const wchar_t* name = MsPathPackGetName(state->names, pair[1]);
        // Frees the name from an earlier pair for the same prop, so the last pair wins without a
        // leak. The prop holds its own copy.
        MemFree(prop->textureName);
        prop->textureName = name ? StrDup(name) : nullptr;
    }
    return true;
}

// Requiring the end tag catches a payload cut off between two records, which the earlier steps
// would accept.
bool ImportEnd(ImportState*, PropsCursor* in) {
    return in->Tag(MSCHUNK_TAG_END);
}

typedef bool (*ImportStep)(ImportState* state, PropsCursor* in);

// The order is that of the records in the payload. Ids and texture names check against the prop
// count, so they must also come after ImportProps.
const ImportStep IMPORT_STEPS[] = {ImportHeader,    ImportProps, ImportCollisionPoints, ImportLayerProps,
                                   ImportPortalPoints, ImportIds, ImportTextureNames,    ImportEnd};

}  // namespace

// The steps fill a new Props through one shared cursor. The first step to fail ends the import,
// and the half-filled object is destroyed. On success the caller owns the result and releases it
// with PropsDestroy.
Props* PropsImport(const MapParams& params, uint32_t bytes, const void* data, const wchar_t* names,
                   bool keepPathData) {
    // A map file may carry the chunk's file list without its data.
    if (!bytes || !data) {
        LogMsg(2, "Props: no data to import");
        return nullptr;
    }
    ImportState state;
    state.props = PropsCreate(params);
    state.keepPathData = keepPathData;
    // Indexed once for every step that names files.
    if (names)
        MsPathPackInit(&state.names, names);
    PropsCursor in = {MAP_STAGE_BLOAT, static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + bytes};
    for (ImportStep step : IMPORT_STEPS) {
        if (!step(&state, &in)) {
            // Logged for every failing step, after any more exact line the step wrote itself.
            LogMsg(2, "Props: the chunk is corrupt");
            PropsDestroy(state.props);
            return nullptr;
        }
    }
    return state.props;
}
