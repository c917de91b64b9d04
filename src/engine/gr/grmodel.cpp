// Models of grmodel.h: creation, copies and baked static models, parts and their geometry,
// materials, colours and parameters, transforms, frusta and light zones, and the internal reads.
#include <algorithm>
#include <cmath>

#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "base/rtl/prop.h"
#include "engine/gr/grfvf.h"
#include "engine/gr/grmodelint.h"
#include "engine/gr/grtransform.h"

namespace {

// Keeps models as counted objects behind handles: an array of parts that hold references to their
// geometry and material, a combiner built from those parts, and two sets of texture transforms.
// Public calls turn the handle into a pointer here, asserting that it resolves, then change a part
// or hand on to the combiner. A geometry change has to be followed by Rebuild, since the combiner
// is derived from the parts. Transform changes leave the combining for later: readers go through
// IGrModelCombine first.
CIGrModel* ModelOf(HGrModel model) {
    CIGrModel* ptr = IGrModelGet(model);
    ASSERT(ptr);
    return ptr;
}

// The cache lines of `bytes` bytes from `data`, asked for without waiting on them.
void PrefetchBytes(const void* data, size_t bytes) {
    const char* at = static_cast<const char*>(data);
    // One request per 64 bytes: 130 bytes give three, at offsets 0, 64 and 128. An empty block
    // gives none, so its pointer is not used.
    for (size_t offset = 0; offset < bytes; offset += 64)
        _mm_prefetch(at + offset, _MM_HINT_T0);
}

// Guards the calls that swap a held geometry, material, frustum or light zone. The setters for
// colour, visibility and transforms do not go through it.
void CheckNotQueued(const CIGrModel* model) {
    ASSERT_MSG(model->m_renderRefCount == 0, "m_renderRefCount == 0");
}

GrSubmodel& PartOf(CIGrModel* model, uint32_t part) {
    ASSERT_MSG(part < model->m_submodel.Count(), "index < m_submodel.Count()");
    return model->m_submodel[part];
}

// The geometry of a geometry handle: a geoset or dynamic geometry, or null.
CIGrIdObject* GeometryOf(HGrGeometry geometry) {
    return static_cast<CIGrIdObject*>(HandleGet(geometry, GR_GEOMETRY_KEY));
}

// A part holds either a dynamic geometry or a geoset, and -1 marks the id of the kind it lacks.
// The old references go before the new ones are taken, so the caller must see that `geometry`
// stays referenced throughout, above all when it is what the part already holds.
void SetGeometry(GrSubmodel* part, CIGrIdObject* geometry) {
    if (part->dynamic)
        part->dynamic->Release();
    if (part->geoset)
        part->geoset->Release();
    if (part->pickGeoset)
        part->pickGeoset->Release();
    part->dynamic = nullptr;
    part->geoset = part->pickGeoset = nullptr;
    part->dynasetId = part->geosetId = -1;
    if (geometry->GetType() == DDI_TYPE_GEOSET) {
        CIGrGeoset* geoset = static_cast<CIGrGeoset*>(geometry);
        // One reference for `geoset` and one for `pickGeoset`, because the two are released
        // separately.
        geoset->AddRef();
        geoset->AddRef();
        part->geoset = part->pickGeoset = geoset;
        part->geosetId = int32_t(geoset->GetId());
    } else {
        part->dynamic = static_cast<CIGrDynamic*>(geometry);
        part->dynamic->AddRef();
        part->dynasetId = int32_t(part->dynamic->GetId());
    }
}

void SetMaterial(GrSubmodel* part, CIGrMaterial* material) {
    // Taken before the old one is released, so that setting the material a part already holds
    // cannot drop its count to zero in between.
    material->AddRef();
    if (part->material)
        part->material->Release();
    part->material = material;
    // The part keeps copies of these values as they are now; SizeSets reads `shaderFlags` from the
    // part, not from the material.
    GrMaterialInfo info;
    IGrMaterialGetInfo(material, &info);
    part->shaderId = info.shaderId;
    part->shaderFlags = info.shaderFlags;
    part->materialId = info.collageId;
    part->materialFlags = info.materialFlags;
    part->sortOrder = int32_t(info.sortOrder);
}

// Grows a texture-transform set to `count` entries, new entries zero.
void GrowSet(TArray<GrMatrix>* set, uint32_t count) {
    uint32_t old = set->Count();
    // Sets never shrink, and entries already there keep their values: going from 2 to 5 clears
    // entries 2, 3 and 4 alone.
    if (count <= old)
        return;
    set->SetCount(count);
    set->ZeroRange(old, count - old);
}

// Sizes both texture-transform sets as the parts' materials ask.
void SizeSets(CIGrModel* model) {
    // The first set covers the largest range among the parts, the second the largest among parts
    // whose shader flag asks for it. With range 4 unflagged and range 2 flagged, the sets grow to
    // 4 and 2. SetMaterial must have run on the parts, as their material and shader flags are read
    // here.
    uint32_t first = 0;
    uint32_t second = 0;
    for (GrSubmodel& part : model->m_submodel) {
        uint32_t range = IGrMaterialGetTransformRange(part.material);
        first = range > first ? range : first;
        if (part.shaderFlags & GR_SHADER_FLAG_TEX_TRANSFORM1)
            second = range > second ? range : second;
    }
    GrowSet(&model->m_texTransforms0, first);
    GrowSet(&model->m_texTransforms1, second);
}

// Needed after a part's geometry changes. The save has to come before the build and the restore
// after it, on the same combiner; a newly created model has nothing to carry over and calls the
// build directly.
void Rebuild(CIGrModel* model) {
    IGrCombinerSave(&model->m_combiner);
    GrCombinerBuild(&model->m_combiner, model->m_submodel.Count(), model->m_submodel.Ptr());
    IGrCombinerRestore(&model->m_combiner);
    // Devices drop whatever they hold for the model's old parts.
    IGrIdRelease(DDI_TYPE_MODEL, model->GetId());
}

// Takes over the caller's reference and gives it up once the handle exists, so callers must not go
// on using `model` on the strength of it.
HGrModel MakeModelHandle(CIGrModel* model) {
    ASSERT(PropIsInteractive());
    HGrModel handle = HandleCreate(model, "HGrModel", GR_MODEL_KEY, nullptr, nullptr);
    model->Release();
    return handle;
}

// Stores the current transform of `slot` as it stands at the call. The set grows on demand: index
// 4 on a set of 2 makes it 5 long, with entries 2 and 3 zero until they are set. The limit keeps a
// wild index from growing it without bound.
void SetTexTransform(CIGrModel* model, TArray<GrMatrix>* set, uint32_t index, int32_t slot) {
    if (index >= GR_MODEL_MAX_TEX_TRANSFORMS) {
        LogMsgOnceA(2, __FILE__, __LINE__, "Texture transform %u of model 0x%x beyond %u", unsigned(index),
                    unsigned(model->m_userData), unsigned(GR_MODEL_MAX_TEX_TRANSFORMS));
        return;
    }
    GrowSet(set, index + 1);
    (*set)[index] = *GrTransformGetCurrent(slot);
}

// The world transforms are not grown as texture transforms are: their number comes from the
// combiner, and an index outside it is logged and dropped. The flags come separately because
// GrMatrixCols carries none.
void SetTransform(CIGrModel* model, uint32_t index, const GrMatrixCols& matrix, uint32_t flags) {
    // Bone indices come with model and animation files.
    if (index >= model->m_combiner.m_worldToCombined.Count()) {
        LogMsgOnceA(2, __FILE__, __LINE__, "Transform %u set on model 0x%x of %u transforms", unsigned(index),
                    unsigned(model->m_userData), unsigned(model->m_combiner.m_worldToCombined.Count()));
        return;
    }
    IGrCombinerSetTransform(&model->m_combiner, index, matrix, flags, model->m_userData);
}

// The new zone is referenced before the old is released, so passing the zone already held leaves
// its count as it was. Null just clears the holder.
void SetZone(CIGrLightZone** held, CIGrLightZone* zone) {
    if (zone)
        zone->AddRef();
    if (*held)
        (*held)->Release();
    *held = zone;
}

}  // namespace

// Parts copy this id into `modelId`, and devices are told to drop the model's data by it, so it
// has to exist before any part is filled.
CIGrModel::CIGrModel() {
    AssignId(DDI_TYPE_MODEL);
}

// A model must be out of the render queue and uncached by the time its last reference goes; both
// are logged with the user data before the assertion.
CIGrModel::~CIGrModel() {
    if (m_renderRefCount) {
        LogMsg(2, "Model 0x%x closed while queued for render.\n", unsigned(m_userData));
        ASSERT_FAIL("Model closed while in render queue");
    }
    if (m_cachedCount) {
        LogMsg(2, "Model 0x%x closed while cached.\n", unsigned(m_userData));
        ASSERT_FAIL("Model closed while cached");
    }
    // Counts down with the test before the decrement, so an unsigned index ends cleanly and zero
    // parts are skipped. The pointers are tested because a part holds one kind of geometry, not
    // both.
    for (uint32_t i = m_submodel.Count(); i-- > 0;) {
        GrSubmodel& part = m_submodel[i];
        if (part.material)
            part.material->Release();
        if (part.dynamic)
            part.dynamic->Release();
        if (part.geoset)
            part.geoset->Release();
        if (part.pickGeoset)
            part.pickGeoset->Release();
    }
    if (m_frustum)
        IGrFrustumRelease(m_frustum);
    SetZone(&m_lightZone, nullptr);
    SetZone(&m_ownLightZone, nullptr);
}

// ModelOf asserts on a null result, while GrModelPrefetchTransforms just returns.
CIGrModel* IGrModelGet(HGrModel model) {
    return static_cast<CIGrModel*>(IGrIdFromHandle(model, GR_MODEL_KEY, DDI_TYPE_MODEL));
}

// Returns the model with one reference that belongs to the caller, usually passed on to
// MakeModelHandle. The parts take their own references, so the caller keeps those it came with.
// Without `visible` the parts are shown, and without `colors` they are opaque white.
CIGrModel* IGrModelCreate(uint32_t count, CIGrIdObject* const* geometry, CIGrMaterial* const* material,
                          const uint32_t* visible, const uint32_t* colors) {
    CIGrModel* model = MemNewObject<CIGrModel>(__FILE__, __LINE__);
    model->AddRef();
    model->m_submodel.SetCount(count);
    for (uint32_t i = 0; i < count; ++i) {
        GrSubmodel& part = model->m_submodel[i];
        part.modelId = model->GetId();
        part.partIndex = i;
        SetGeometry(&part, geometry[i]);
        SetMaterial(&part, material[i]);
        part.visible = visible ? visible[i] : 1;
        part.color = colors ? colors[i] : 0xFFFFFFFF;
    }
    // Both steps read the finished parts, so they follow the loop: the sets need the materials and
    // the combiner needs the part records.
    SizeSets(model);
    GrCombinerBuild(&model->m_combiner, count, model->m_submodel.Ptr());
    return model;
}

HGrModel GrModelCreate(uint32_t count, const HGrGeometry* geometry, const HGrMaterial* material,
                       const uint32_t* visible, const uint32_t* colors) {
    ASSERT(geometry);
    ASSERT(material);
    TArray<CIGrIdObject*> geometries;
    TArray<CIGrMaterial*> materials;
    // A model without parts is refused the same way as a handle that does not resolve.
    bool result = count != 0;
    for (uint32_t i = 0; i < count && result; ++i) {
        CIGrIdObject* geometryPtr = GeometryOf(geometry[i]);
        CIGrMaterial* materialPtr = IGrMaterialGet(material[i]);
        // The handles are all resolved before a model is made, so a bad one leaves nothing to
        // undo. A null may reach the arrays, but the loop then ends and they go unused.
        result = geometryPtr && materialPtr;
        geometries.Add(geometryPtr);
        materials.Add(materialPtr);
    }
    if (!result) {
        ASSERT(result);
        return nullptr;
    }
    return MakeModelHandle(IGrModelCreate(count, geometries.Ptr(), materials.Ptr(), visible, colors));
}

// The copy shares geometry, materials, frustum and `m_lightZone` with the source by reference, and
// gets an id of its own. `m_userData`, `m_group` and the cache count are not carried over, so the
// caller sets what it needs.
HGrModel GrModelCreateFromModel(HGrModel source) {
    CIGrModel* from = ModelOf(source);
    CIGrModel* model = MemNewObject<CIGrModel>(__FILE__, __LINE__);
    model->AddRef();
    model->m_submodel.SetCount(from->m_submodel.Count());
    for (uint32_t i = 0; i < from->m_submodel.Count(); ++i) {
        const GrSubmodel& original = from->m_submodel[i];
        GrSubmodel& part = model->m_submodel[i];
        part.modelId = model->GetId();
        part.partIndex = original.partIndex;
        part.sortOrder = original.sortOrder;
        part.viewDistance = original.viewDistance;
        part.frustumId = original.frustumId;
        part.color = original.color;
        part.lightZone = original.lightZone;
        part.ownLightZone = original.ownLightZone;
        part.bound = original.bound;
        part.lightSelection = original.lightSelection;
        part.params = original.params;
        part.visible = original.visible;
        // SetGeometry takes the references and fills in the ids; `pickGeoset` becomes the same
        // geoset again.
        SetGeometry(&part, original.dynamic ? static_cast<CIGrIdObject*>(original.dynamic) : original.geoset);
        SetMaterial(&part, original.material);
    }
    // The combiner is taken over field by field instead of being built, so the transforms set so
    // far come along. `m_combinedDirty` has to go with the combined results, or the copy would
    // misjudge whether they are current.
    const GrCombiner& c = from->m_combiner;
    GrCombiner& d = model->m_combiner;
    d.m_dynasetToBound = c.m_dynasetToBound;
    d.m_combinedBound = c.m_combinedBound;
    d.m_combinedDirty = c.m_combinedDirty;
    d.m_ranges = c.m_ranges;
    d.m_matrices = c.m_matrices;
    d.m_combinedTransformedBound = c.m_combinedTransformedBound;
    d.m_instructions = c.m_instructions;
    d.m_worldToCombined = c.m_worldToCombined;
    model->m_texTransforms0 = from->m_texTransforms0;
    model->m_texTransforms1 = from->m_texTransforms1;
    if (from->m_frustum) {
        from->m_frustum->AddRef();
        model->m_frustum = from->m_frustum;
    }
    SetZone(&model->m_lightZone, from->m_lightZone);
    // The model's own zone is duplicated, not shared. There is no AddRef: the pointer from
    // GrLightZoneCopy is kept as the model's reference, which the destructor releases.
    if (from->m_ownLightZone)
        model->m_ownLightZone = GrLightZoneCopy(from->m_ownLightZone);
    return MakeModelHandle(model);
}

// Bakes `count` geosets, each under its own world and texture transform, into one new geoset and
// makes a model of a single part from it. `texCoordCodes` holds four bits per texture coordinate
// set, the lowest for set 0: 1 fills the set using the world translation, 2 zeroes it, and other
// values leave what the append wrote.
HGrModel GrModelCreateWithTransforms(uint32_t count, const HGrGeometry* geoset, HGrMaterial material,
                                     const float (*xWorldTransform)[4], const float (*yWorldTransform)[4],
                                     const float (*zWorldTransform)[4], const float (*xTextureTransform)[3],
                                     const float (*yTextureTransform)[3], uint32_t texCoordCodes) {
    ASSERT(geoset);
    ASSERT(xWorldTransform);
    ASSERT(yWorldTransform);
    ASSERT(zWorldTransform);
    ASSERT(xTextureTransform);
    ASSERT(yTextureTransform);
    CIGrMaterial* materialPtr = IGrMaterialGet(material);
    TArray<CIGrGeoset*> geosets;
    bool result = materialPtr != nullptr;
    // Summed in 64 bits so that large counts cannot wrap round below the limit tested later.
    uint64_t vertexCount = 0;
    uint32_t indexCount = 0;
    for (uint32_t i = 0; i < count && result; ++i) {
        CIGrGeoset* geosetPtr = IGrGeosetGet(geoset[i]);
        result = geosetPtr != nullptr;
        if (!result)
            break;
        ASSERT_MSG(IGrGeosetGetGroupCount(geosetPtr) <= 1, "IGrGeosetGetGroupCount(**geosetCurr) <= 1");
        geosets.Add(geosetPtr);
        vertexCount += geosetPtr->m_data->m_vertexCount;
        indexCount += geosetPtr->m_data->m_indexCount;
    }
    if (!result) {
        ASSERT(result);
        return nullptr;
    }
    // 16-bit indices reach no further.
    if (vertexCount > 0x10000) {
        LogMsg(2, "GrModelCreateWithTransforms(): %u vertices are more than 16-bit indices reach",
               unsigned(vertexCount));
        return nullptr;
    }
    // Zero is handled apart, having no high bit. Codes 0x210 have their highest bit at 9, and 9 /
    // 4 + 1 gives 3 sets. The material may ask for more, and the larger number wins.
    uint32_t named = texCoordCodes ? MathHighBitPos(texCoordCodes) / 4 + 1 : 0;
    uint32_t sets = std::max(named, IGrMaterialGetTexArrayRange(materialPtr));
    uint32_t stride = 0;
    uint32_t format = GrFvfMake(1, sets, 1, &stride);
    // The spare bytes keep both sizes above zero when there are no vertices or indices.
    uint8_t* vertices = static_cast<uint8_t*>(MemAlloc(size_t(vertexCount) * stride + 1, 0, __FILE__, __LINE__));
    uint16_t* indices = static_cast<uint16_t*>(MemAlloc(size_t(indexCount) * 2 + 2, 0, __FILE__, __LINE__));
    uint32_t vertexOffset = 0;
    uint32_t indexOffset = 0;
    for (uint32_t i = 0; i < count; ++i) {
        GrMatrix world;
        GrMatrix texture;
        const GrAxis rows[3] = {{xWorldTransform[i][0], xWorldTransform[i][1], xWorldTransform[i][2], xWorldTransform[i][3]},
                                {yWorldTransform[i][0], yWorldTransform[i][1], yWorldTransform[i][2], yWorldTransform[i][3]},
                                {zWorldTransform[i][0], zWorldTransform[i][1], zWorldTransform[i][2], zWorldTransform[i][3]}};
        GrMatrixFromRows(&world, rows);
        GrMatrixFromTexAxes(&texture, {xTextureTransform[i][0], xTextureTransform[i][1], xTextureTransform[i][2]},
                            {yTextureTransform[i][0], yTextureTransform[i][1], yTextureTransform[i][2]});
        // Must be read before the append, which moves `vertexOffset` past the new vertices. The
        // texture coordinate passes start again from this geoset's first vertex.
        uint32_t base = vertexOffset;
        IGrGeosetAppend(geosets[i], vertices, format, indices, &vertexOffset, &indexOffset, &world, &texture);
        uint8_t* appended = vertices + size_t(base) * stride;
        const GrVec3 translation = {world.m[0][3], world.m[1][3], world.m[2][3]};
        for (uint32_t t = 0; t < sets; ++t) {
            uint32_t code = (texCoordCodes >> (4 * t)) & 0xF;
            if (code == 1)
                IGrGeosetFillTexCoord(geosets[i], appended, format, stride, &translation, t);
            else if (code == 2)
                IGrGeosetZeroTexCoord(geosets[i], appended, format, stride, t);
        }
    }
    // The buffers were sized from the earlier sums, so the appends must have written exactly that
    // many.
    ASSERT(vertexOffset == vertexCount);
    ASSERT(indexOffset == indexCount);
    // The flags hand both buffers to the geoset, which is why they are not freed here.
    CIGrGeoset* baked = IGrGeosetCreate(vertexOffset, format, vertices, indexOffset, indices,
                                        GR_GEOSET_TAKE_INDICES | GR_GEOSET_TAKE_VERTICES);
    ASSERT(baked);
    CIGrIdObject* geometry = baked;
    CIGrModel* model = IGrModelCreate(1, &geometry, &materialPtr, nullptr, nullptr);
    // The part took its own references in SetGeometry, so the one from creation can go.
    baked->Release();
    return MakeModelHandle(model);
}

void GrModelSetGeometry(HGrModel model, uint32_t part, HGrGeometry geometry) {
    CIGrModel* ptr = ModelOf(model);
    CheckNotQueued(ptr);
    CIGrIdObject* geometryPtr = GeometryOf(geometry);
    ASSERT(geometryPtr);
    SetGeometry(&PartOf(ptr, part), geometryPtr);
    Rebuild(ptr);
}

// Replaces the first `count` parts and leaves the rest as they are. The combiner is rebuilt once,
// after the last swap, rather than for each part.
void GrModelReplaceGeosets(HGrModel model, uint32_t count, const HGrGeometry* geoset) {
    CIGrModel* ptr = ModelOf(model);
    ASSERT(count);
    ASSERT(geoset);
    ASSERT_MSG(count <= ptr->m_submodel.Count(), "count <= m_submodel.Count()");
    CheckNotQueued(ptr);
    for (uint32_t i = 0; i < count; ++i) {
        CIGrIdObject* geometryPtr = GeometryOf(geoset[i]);
        ASSERT_MSG(geometryPtr, "geometryPtr");
        SetGeometry(&ptr->m_submodel[i], geometryPtr);
    }
    Rebuild(ptr);
}

// The combiner is left alone; the devices are told to drop what they hold for the model. Both
// texture-transform sets grow to the material's range, whatever its shader flags say, unlike in
// SizeSets.
void GrModelSetMaterial(HGrModel model, uint32_t part, HGrMaterial material) {
    CIGrModel* ptr = ModelOf(model);
    CIGrMaterial* materialPtr = IGrMaterialGet(material);
    ASSERT(materialPtr);
    CheckNotQueued(ptr);
    SetMaterial(&PartOf(ptr, part), materialPtr);
    uint32_t range = IGrMaterialGetTransformRange(materialPtr);
    GrowSet(&ptr->m_texTransforms0, range);
    GrowSet(&ptr->m_texTransforms1, range);
    IGrIdRelease(DDI_TYPE_MODEL, ptr->GetId());
}

void GrModelSetMaterialAll(HGrModel model, HGrMaterial material) {
    CIGrModel* ptr = ModelOf(model);
    for (uint32_t part = ptr->m_submodel.Count(); part-- > 0;)
        GrModelSetMaterial(model, part, material);
}

void GrModelSetColor(HGrModel model, const uint32_t* color) {
    for (GrSubmodel& part : ModelOf(model)->m_submodel)
        part.color = *color;
}

void GrModelSetPartColor(HGrModel model, uint32_t part, const uint32_t* color) {
    PartOf(ModelOf(model), part).color = *color;
}

// Alpha is the top byte: 0x80FF0000 with alpha 0x40 becomes 0x40FF0000.
void GrModelSetAlpha(HGrModel model, uint8_t alpha) {
    for (GrSubmodel& part : ModelOf(model)->m_submodel)
        part.color = (part.color & 0x00FFFFFF) | uint32_t(alpha) << 24;
}

void GrModelSetVisible(HGrModel model, uint32_t visible) {
    for (GrSubmodel& part : ModelOf(model)->m_submodel)
        part.visible = visible;
}

void GrModelSetPartVisible(HGrModel model, uint32_t part, uint32_t visible) {
    PartOf(ModelOf(model), part).visible = visible;
}

void GrModelSetTransform(HGrModel model, uint32_t index) {
    const GrMatrix& current = *GrTransformGetCurrent(GR_TRANSFORM_WORLD);
    SetTransform(ModelOf(model), index, GrMatrixColsFrom(current), current.flags);
}

// A hint ahead of transform writes, touching the two arrays that GrModelOpenTransforms hands out.
// A handle that does not resolve is passed over here rather than asserted on.
void GrModelPrefetchTransforms(HGrModel model) {
    const CIGrModel* ptr = IGrModelGet(model);
    if (!ptr)
        return;
    const GrCombiner& combiner = ptr->m_combiner;
    PrefetchBytes(combiner.m_worldToCombined.Ptr(), combiner.m_worldToCombined.Bytes());
    PrefetchBytes(combiner.m_matrices.Ptr(), combiner.m_matrices.Bytes());
}

void GrModelSetTransformCols(HGrModel model, uint32_t index, GrMatrixCols cols, uint32_t flags) {
    SetTransform(ModelOf(model), index, cols, flags);
}

// Gives raw pointers into the combiner's arrays, so writes go unnoticed by it; the dirty mark is
// therefore set here, up front. The pointers must not outlive a rebuild of the combiner, and
// indices must stay below the returned count, which nothing checks on the way.
GrModelTransforms GrModelOpenTransforms(HGrModel model) {
    GrCombiner& combiner = ModelOf(model)->m_combiner;
    combiner.m_combinedDirty = 1;
    return {model, combiner.m_matrices.Ptr(), combiner.m_worldToCombined.Ptr(), combiner.m_worldToCombined.Count()};
}

// The way back from GrModelSetTransform: makes the model's stored matrix the current world
// transform.
void GrModelLoadTransform(HGrModel model, uint32_t index) {
    GrTransformLoad(GR_TRANSFORM_WORLD, IGrModelGetWorldMatrix(ModelOf(model), index));
}

void GrModelSetTexTransform0(HGrModel model, uint32_t index) {
    CIGrModel* ptr = ModelOf(model);
    SetTexTransform(ptr, &ptr->m_texTransforms0, index, GR_TRANSFORM_TEXTURE0);
}

void GrModelSetTexTransform1(HGrModel model, uint32_t index) {
    CIGrModel* ptr = ModelOf(model);
    SetTexTransform(ptr, &ptr->m_texTransforms1, index, GR_TRANSFORM_TEXTURE1);
}

// A part's parameters are sorted by the address of their key, without duplicates. Keys are told
// apart by pointer, not by what they point at, so a caller must pass the same address to replace a
// value.
void GrModelSetPartParam(HGrModel model, uint32_t part, const void* key, const float value[4]) {
    TArray<GrPartParam>& params = PartOf(ModelOf(model), part).params;
    uintptr_t wanted = reinterpret_cast<uintptr_t>(key);
    uint32_t low = 0;
    uint32_t high = params.Count();
    // Ends with `low` at the first key not below the wanted one. With keys 10, 20, 40 and 30
    // wanted: the middle is 1, so `low` becomes 2; then the middle is 2, so `high` becomes 2, and
    // 30 belongs at index 2.
    while (low < high) {
        uint32_t middle = low + (high - low) / 2;
        if (reinterpret_cast<uintptr_t>(params[middle].key) < wanted)
            low = middle + 1;
        else
            high = middle;
    }
    if (low < params.Count() && params[low].key == key) {
        MemCopy(params[low].value, value, sizeof(params[low].value));
        return;
    }
    // The count grows first to make room for the shift. In that example it becomes 4, and 4 - 1 -
    // 2 = 1 entry moves from index 2 to 3. A key above all others moves none.
    params.SetCount(params.Count() + 1);
    params.Move(low + 1, low, params.Count() - 1 - low);
    params[low].key = key;
    MemCopy(params[low].value, value, sizeof(params[low].value));
}

void GrModelSetGroup(HGrModel model, uint32_t group) {
    IGrModelSetGroup(ModelOf(model), group);
}

void IGrModelSetGroup(CIGrModel* model, uint32_t group) {
    model->m_group = group;
}

void GrModelSetUserData(HGrModel model, uint32_t userData) {
    ModelOf(model)->m_userData = userData;
}

void GrModelsSetFrustum(uint32_t count, const HGrModel* models) {
    CGrFrustum* frustum = IGrFrustumGetCurrent();
    for (uint32_t i = 0; i < count; ++i) {
        CIGrModel* ptr = ModelOf(models[i]);
        CheckNotQueued(ptr);
        // Each model takes its own reference, before letting the old frustum go, since that may be
        // the same one.
        frustum->AddRef();
        if (ptr->m_frustum)
            IGrFrustumRelease(ptr->m_frustum);
        ptr->m_frustum = frustum;
    }
}

void GrModelSetFrustum(HGrModel model) {
    GrModelsSetFrustum(1, &model);
}

// A null `zone` leaves the models with no zone, which differs from GrModelsResetLightZone, where
// they get the default one.
void GrModelsSetLightZone(uint32_t count, const HGrModel* models, HGrLightZone zone) {
    CIGrLightZone* zonePtr = nullptr;
    if (zone) {
        zonePtr = IGrLightZoneGet(zone);
        ASSERT(zonePtr);
    }
    for (uint32_t i = 0; i < count; ++i) {
        CIGrModel* ptr = ModelOf(models[i]);
        CheckNotQueued(ptr);
        SetZone(&ptr->m_lightZone, zonePtr);
    }
}

void GrModelsResetLightZone(uint32_t count, const HGrModel* models) {
    for (uint32_t i = 0; i < count; ++i) {
        CIGrModel* ptr = ModelOf(models[i]);
        CheckNotQueued(ptr);
        SetZone(&ptr->m_lightZone, GrLightZoneGetDefault());
    }
}

// Calls nest, and a model listed twice counts twice. The same number of GrModelsUncache calls has
// to follow before the model is destroyed.
void GrModelsCache(uint32_t count, const HGrModel* models) {
    for (uint32_t i = 0; i < count; ++i)
        ++ModelOf(models[i])->m_cachedCount;
}

void GrModelsUncache(uint32_t count, const HGrModel* models) {
    for (uint32_t i = 0; i < count; ++i) {
        CIGrModel* ptr = ModelOf(models[i]);
        ASSERT_MSG(ptr->m_cachedCount, "m_cachedCount");
        --ptr->m_cachedCount;
    }
}

void IGrModelSetTransformIdentity(CIGrModel* model, uint32_t index) {
    IGrCombinerSetTransformIdentity(&model->m_combiner, index);
}

// With `always` the refresh runs whatever the dirty mark says; otherwise a model whose transforms
// have not changed costs one test.
void IGrModelCombine(CIGrModel* model, bool always) {
    if (always)
        GrCombinerRefresh(&model->m_combiner, model->m_submodel.Count(), model->m_submodel.Ptr(), model->m_userData);
    else if (model->m_combiner.m_combinedDirty)
        GrCombinerCombine(&model->m_combiner, model->m_submodel.Count(), model->m_submodel.Ptr(), model->m_userData);
}

const GrMatrix* IGrModelGetPartTransforms(CIGrModel* model, uint32_t part, uint32_t* count) {
    ASSERT_MSG(part < model->m_submodel.Count(), "submodel < m_submodel.Count()");
    // Combining first brings the matrices up to date with transforms set since the last read.
    IGrModelCombine(model, false);
    return IGrCombinerGetPartTransforms(&model->m_combiner, part, count);
}

const GrMatrix* IGrModelGetWorldMatrix(CIGrModel* model, uint32_t index) {
    return IGrCombinerGetWorld(&model->m_combiner, index);
}

// Asks for the full refresh even when nothing is marked dirty. The result points into the model,
// so it should be read before the combiner runs again.
const GrSphere* IGrModelGetCombinedBounds(CIGrModel* model, uint32_t* count) {
    IGrModelCombine(model, true);
    *count = model->m_combiner.m_combinedTransformedBound.Count();
    return model->m_combiner.m_combinedTransformedBound.Ptr();
}

// SetGeometry fills `geoset` and `pickGeoset` together, so the last choice counts only for a part
// whose `geoset` alone is null. The returned pointer carries no reference of its own.
CIGrIdObject* IGrModelGetPartGeometry(CIGrModel* model, uint32_t part) {
    GrSubmodel& record = PartOf(model, part);
    if (record.dynamic)
        return record.dynamic;
    return record.geoset ? record.geoset : record.pickGeoset;
}

const GrMatrix* IGrModelGetTexTransforms0(CIGrModel* model, uint32_t* count) {
    *count = model->m_texTransforms0.Count();
    // Points into the set itself, so a later call that grows the set may leave the pointer stale.
    return model->m_texTransforms0.Ptr();
}

const GrMatrix* IGrModelGetTexTransforms1(CIGrModel* model, uint32_t* count) {
    *count = model->m_texTransforms1.Count();
    return model->m_texTransforms1.Ptr();
}

uint32_t IGrModelGetUserData(const CIGrModel* model) {
    return model->m_userData;
}
