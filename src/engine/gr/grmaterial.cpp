// Materials and collages of grmaterialint.h and the material creators of grmaterial.h built in
// code (layers, passes, programs): interning, sort orders, readiness, and what models, devices and
// the back end read of a material.
#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "base/rtl/math.h"
#include "base/rtl/mem.h"
#include "base/rtl/prop.h"
#include "engine/gr/grmaterialint.h"

namespace {

// Turns textures, operations and flags into shared material objects. Each creator gathers texture
// pointers, interns them as a collage, gets a shader for the operations and ends in
// IGrMaterialIntern, which returns a live equal material or makes one; the public creators then
// exchange the object for a handle. References travel along that path: the collage and shader
// given to IGrMaterialIntern belong to it from then on. Compiled materials are entered unresolved,
// so the validity, info and range queries call IGrMaterialResolve when needed. Collages cache
// their texture ids and renew them when the texture clone count changes.
CGrInternTable& Collages() {
    static CGrInternTable s_collages;
    return s_collages;
}

// Materials built in code and compiled materials intern apart.
CGrInternTable& Materials(bool compiled) {
    static CGrInternTable s_materials;
    static CGrInternTable s_compiledMaterials;
    return compiled ? s_compiledMaterials : s_materials;
}

// Lookup key for CollageEquals. It only borrows the texture pointers, so it must not outlive the
// array it points into.
struct CollageWanted {
    uint32_t count;
    CIGrTexture* const* textures;
};

// Textures are compared by pointer and in order, so {A, B} and {B, A} are different collages.
bool CollageEquals(const void* object, const void* wanted) {
    const CIGrCollage* collage = static_cast<const CIGrCollage*>(object);
    const CollageWanted* w = static_cast<const CollageWanted*>(wanted);
    if (collage->m_textures.Count() != w->count)
        return false;
    for (uint32_t i = 0; i < w->count; ++i) {
        if (collage->m_textures[i] != w->textures[i])
            return false;
    }
    return true;
}

struct MaterialWanted {
    const CIGrCollage* collage;
    const CIGrShader* shader;
    uint32_t flags;
    uint32_t sortOrder;
};

bool MaterialEquals(const void* object, const void* wanted) {
    const CIGrMaterial* material = static_cast<const CIGrMaterial*>(object);
    const MaterialWanted* w = static_cast<const MaterialWanted*>(wanted);
    // IGrMaterialIntern puts 0 into the wanted record of a compiled material. Comparing the object
    // as 0 too keeps it findable whatever sort order it holds by then.
    uint32_t sortOrder = material->m_compiled ? 0 : material->m_sortOrder;
    return material->m_collage == w->collage && material->m_shader == w->shader && material->m_flags == w->flags &&
           sortOrder == w->sortOrder;
}

// Keeps the low 32 bits of the address. Two objects may share them on a 64-bit build; that only
// makes hashes collide, since MaterialEquals compares whole pointers.
uint32_t AddressBits(const void* address) {
    return uint32_t(reinterpret_cast<uintptr_t>(address));
}

// The sort order of a material built in code (0 lets the material choose), with a warning for one
// its shader cannot take.
uint32_t ChooseSortOrder(uint32_t sortOrder, uint32_t flags, const CIGrShader* shader) {
    bool translucent = (shader->m_flags & GR_SHADER_TRANSLUCENT) != 0;
    if (sortOrder == GR_SORT_DEFAULT) {
        // The flag bits are tried in this order and before translucency: bits 20 and 22 together
        // give 12, and a translucent shader with bit 22 alone gives 14, not 11.
        if (flags & (1u << 20))
            return 12;
        if (flags & (1u << 21))
            return 13;
        if (flags & (1u << 22))
            return 14;
        return translucent ? 11 : 2;
    }
    // For a translucent shader only 1 to 3 are replaced: 2 becomes 11 with a warning, while 7 is
    // kept.
    if (translucent) {
        if (sortOrder >= 1 && sortOrder <= 3) {
            LogMsgUnicode(2, L"Sort order %u not valid for translucent material", unsigned(sortOrder));
            return 11;
        }
        return sortOrder;
    }
    // An opaque shader takes 1 to 3 and 12 to 14; any other order, such as 5, becomes 2 with a
    // warning.
    bool opaqueOrder = (sortOrder >= 1 && sortOrder <= 3) || (sortOrder >= 12 && sortOrder <= 14);
    if (!opaqueOrder) {
        LogMsgUnicode(2, L"Sort order %u not valid for opaque material", unsigned(sortOrder));
        return 2;
    }
    return sortOrder;
}

HGrMaterial MakeMaterialHandle(CIGrMaterial* material) {
    ASSERT(PropIsInteractive());
    HGrMaterial handle = HandleCreate(material, "HGrMaterial", GR_MATERIAL_KEY, nullptr, nullptr);
    // The creator's reference is given up only after the handle is made. Releasing first could
    // destroy a material that has no other user.
    material->Release();
    return handle;
}

// A material built in code of `shader` and `collage`, both taken over.
CIGrMaterial* Finish(CIGrCollage* collage, CIGrShader* shader, uint32_t flags, uint32_t sortOrder) {
    ASSERT(sortOrder < GR_SORTS);
    // These three bits are cleared unless the shader mixes blends. As this happens before
    // interning, materials that differ only in them become one object.
    if (!(shader->m_flags & GR_SHADER_MIXED_BLEND))
        flags &= ~((1u << 17) | (1u << 18) | (1u << 19));
    return IGrMaterialIntern(collage, shader, flags, ChooseSortOrder(sortOrder, flags, shader), false);
}

CIGrTexture* TextureOrNull(HGrTexture texture) {
    return texture ? IGrTextureGet(texture) : nullptr;
}

}  // namespace

// --- Collages ---

CIGrCollage::CIGrCollage() {
    // The id is assigned under the same type that DdiCollageGetTextures uses to find the collage
    // again.
    AssignId(DDI_TYPE_TEXTURE_LIST);
}

CIGrCollage::~CIGrCollage() {
    // Gives back the references IGrCollageIntern took when it filled the list.
    for (CIGrTexture* texture : m_textures)
        texture->Release();
}

CIGrCollage* IGrCollageIntern(uint32_t count, CIGrTexture* const* textures) {
    TArray<CIGrTexture*> present;
    // Null textures are left out and the rest close up: {A, null, B} gives the same collage as {A,
    // B}. A caller whose stages may lack a texture has to keep its own stage-to-texture numbers,
    // as GrMaterialCreateFromPasses does.
    for (uint32_t i = 0; i < count; ++i) {
        if (textures[i])
            present.Add(textures[i]);
    }
    CollageWanted wanted = {present.Count(), present.Ptr()};
    // The hash covers the pointer values and not the pixels, which matches the comparison in
    // CollageEquals.
    uint32_t hash = GrHashBytes(HASH_SEED, present.Ptr(), present.Bytes());
    if (CIGrCollage* found = static_cast<CIGrCollage*>(Collages().Find({hash, CollageEquals, &wanted}))) {
        // The caller gets a reference of its own here just as it does for a new collage, so it
        // releases the result the same way in both cases.
        found->AddRef();
        return found;
    }
    CIGrCollage* collage = MemNewObject<CIGrCollage>(__FILE__, __LINE__);
    collage->AddRef();
    for (CIGrTexture* texture : present) {
        // The collage holds its own reference on each texture; the caller's are left untouched.
        texture->AddRef();
        collage->m_textures.Add(texture);
    }
    // The id array must have its full size before the refresh, which writes it by index.
    collage->m_ids.SetCount(present.Count());
    IGrCollageRefresh(collage);
    Collages().Add(&collage->m_intern, collage, hash);
    return collage;
}

// Brings the cached texture ids and the cube mask up to date. While the clone count equals the one
// stored at the last refresh, the cached values are kept and the textures are not asked again.
void IGrCollageRefresh(CIGrCollage* collage) {
    uint32_t generation = IGrTextureGetCloneCount();
    if (collage->m_generation == generation)
        return;
    collage->m_generation = generation;
    collage->m_cubeMask = 0;
    for (uint32_t i = 0; i < collage->m_textures.Count(); ++i) {
        collage->m_ids[i] = IGrTextureGetId(collage->m_textures[i]);
        // Bit i marks texture i as a cube texture. The index is masked to keep the shift below 32,
        // so texture 32 would share bit 0 with texture 0.
        if (IGrTextureGetType(collage->m_textures[i]) == DDI_TEXTURE_CUBE)
            collage->m_cubeMask |= 1u << (i & 31);
    }
}

void DdiCollageGetTextures(uint32_t collageId, uint32_t* count, const uint32_t** ids) {
    CIGrCollage* collage = static_cast<CIGrCollage*>(IGrIdDeref(DDI_TYPE_TEXTURE_LIST, collageId));
    // Refreshed before the pointer is handed out. The caller receives the collage's own array and
    // not a copy, so the pointer depends on the collage staying alive.
    IGrCollageRefresh(collage);
    *count = collage->m_ids.Count();
    *ids = collage->m_ids.Ptr();
}

// --- Materials ---

CIGrMaterial::~CIGrMaterial() {
    // The material owns one reference on each part, handed to it in IGrMaterialIntern.
    m_collage->Release();
    m_shader->Release();
}

CIGrMaterial* IGrMaterialIntern(CIGrCollage* collage, CIGrShader* shader, uint32_t flags, uint32_t sortOrder,
                                bool compiled) {
    // For a compiled material the sort order is left out of the comparison, in step with
    // MaterialEquals.
    MaterialWanted wanted = {collage, shader, flags, compiled ? 0 : sortOrder};
    // Sort order is not part of the hash. Two materials that differ only in it share a hash value
    // and are told apart by MaterialEquals.
    uint32_t hash = AddressBits(collage) ^ flags ^ AddressBits(shader);
    CGrInternTable& table = Materials(compiled);
    if (CIGrMaterial* found = static_cast<CIGrMaterial*>(table.Find({hash, MaterialEquals, &wanted}))) {
        found->AddRef();
        // The found material already holds its own references to the same collage and shader, so
        // the two passed in are surplus. Keeping them would leave both parts alive after the last
        // material is gone.
        collage->Release();
        shader->Release();
        return found;
    }
    CIGrMaterial* material = MemNewObject<CIGrMaterial>(__FILE__, __LINE__);
    material->AddRef();
    // No AddRef here, because the caller's references are taken over.
    material->m_collage = collage;
    material->m_shader = shader;
    material->m_flags = flags;
    material->m_sortOrder = sortOrder;
    material->m_compiled = compiled;
    // A material built in code has its shader and sort order already. A compiled one starts at 0,
    // which makes the first query that needs them call IGrMaterialResolve.
    material->m_resolved = compiled ? 0 : 1;
    table.Add(&material->m_intern, material, hash);
    return material;
}

CIGrMaterial* IGrMaterialCreate(uint32_t layerCount, CIGrTexture* const* textures, const uint32_t* texOp,
                                const uint32_t* texFlags, const int32_t* texArray, const int32_t* texTransform,
                                uint32_t flags, uint32_t sortOrder) {
    ASSERT(layerCount);
    ASSERT(textures);
    ASSERT(texOp);
    ASSERT(sortOrder < GR_SORTS);
    // The check starts at layer 1, so the lowest layer alone may use an operation from
    // GR_TEXOP_FIRST_EFFECT upwards.
    for (uint32_t layer = 1; layer < layerCount; ++layer)
        ASSERT_MSG(texOp[layer] < GR_TEXOP_FIRST_EFFECT, "texOp[layer] < GR_TEXOP_FIRST_EFFECT");
    CIGrCollage* collage = IGrCollageIntern(layerCount, textures);
    CIGrShader* shader = IGrShaderCreateLayered(layerCount, texOp, texFlags, texArray, texTransform,
                                                IGrShaderMapFlags(flags, sortOrder));
    return Finish(collage, shader, flags, sortOrder);
}

HGrMaterial GrMaterialCreate(uint32_t layerCount, const HGrTexture* texture, const uint32_t* texOp,
                             const uint32_t* texFlags, const int32_t* texArray, const int32_t* texTransform,
                             uint32_t flags, uint32_t sortOrder) {
    ASSERT(layerCount);
    ASSERT(texture);
    ASSERT(texOp);
    // A layer of operation 0 overwrites whatever lies under it.
    uint32_t first = 0;
    // Scans from the top down and stops at the highest loading layer. With operations {5, 0, 7},
    // layer 2 does not load and layer 1 does, so first is 1 and two layers remain. Layer 0 needs
    // no test, as first is 0 already.
    for (uint32_t layer = layerCount; layer-- > 1;) {
        ASSERT_MSG(texOp[layer] < GR_TEXOP_FIRST_EFFECT, "texOp[layer] < GR_TEXOP_FIRST_EFFECT");
        if (texOp[layer] == GR_TEXOP_LOAD) {
            first = layer;
            break;
        }
    }
    TArray<CIGrTexture*> textures;
    for (uint32_t layer = first; layer < layerCount; ++layer) {
        CIGrTexture* texturePtr = IGrTextureGet(texture[layer]);
        ASSERT_MSG(texturePtr, "texturePtr[layer]");
        textures.Add(texturePtr);
    }
    // The optional arrays must stay null when absent; adding the offset to null would give a
    // pointer that no longer tests as missing.
    auto from = [first](const auto* array) { return array ? array + first : nullptr; };
    CIGrMaterial* material = IGrMaterialCreate(layerCount - first, textures.Ptr(), texOp + first, from(texFlags),
                                               from(texArray), from(texTransform), flags, sortOrder);
    return MakeMaterialHandle(material);
}

HGrMaterial GrMaterialCreateFromPasses(uint32_t passCount, const uint32_t* bufferOp, const uint32_t* stageCount,
                                       uint32_t stageTotalCount, const uint32_t* argMask, const HGrTexture* texture,
                                       const uint32_t* texColorOp, const uint32_t* texAlphaOp, const uint32_t* texFlags,
                                       const int32_t* texArray, const int32_t* texTransform, uint32_t flags,
                                       uint32_t sortOrder) {
    ASSERT(passCount);
    ASSERT(bufferOp);
    ASSERT(stageCount);
    ASSERT(stageTotalCount);
    ASSERT(texture);
    ASSERT(texColorOp);
    ASSERT(texAlphaOp);
    // The per-stage arrays are read up to stageTotalCount, so the per-pass counts have to add up
    // to it: counts {2, 1} need a total of 3.
    uint32_t listed = 0;
    for (uint32_t pass = 0; pass < passCount; ++pass)
        listed += stageCount[pass];
    ASSERT(listed == stageTotalCount);
    // Stages without a texture read none; the collage holds the real textures in order.
    TArray<CIGrTexture*> textures;
    TArray<int32_t> texLayer;
    for (uint32_t stage = 0; stage < stageTotalCount; ++stage) {
        ASSERT_MSG(texColorOp[stage] < GR_TEXOPS, "texColorOp[stage] < GR_TEXOPS");
        ASSERT_MSG(texAlphaOp[stage] < GR_TEXOPS, "texAlphaOp[stage] < GR_TEXOPS");
        CIGrTexture* texturePtr = TextureOrNull(texture[stage]);
        // Add yields the new texture's index, which becomes the stage's layer. Textures {A, null,
        // B} give layers {0, -1, 1}. The collage built below sees the same list without nulls, so
        // its numbering agrees.
        texLayer.Add(texturePtr ? int32_t(textures.Add(texturePtr)) : -1);
    }
    CIGrCollage* collage = IGrCollageIntern(textures.Count(), textures.Ptr());
    CIGrShader* shader =
        IGrShaderCreatePasses(passCount, bufferOp, stageCount, argMask, texLayer.Ptr(), texColorOp, texAlphaOp,
                              texFlags, texArray, texTransform, IGrShaderMapFlags(flags, sortOrder));
    return MakeMaterialHandle(Finish(collage, shader, flags, sortOrder));
}

HGrMaterial GrMaterialCreateFromProgram(uint32_t passCount, const HGrMaterialProgram* pixelProgram,
                                        const HGrMaterialProgram* vertexProgram, const uint32_t* textureCount,
                                        const HGrTexture* texture, const uint32_t* texFlags, const int32_t* texArray,
                                        const int32_t* texTransform, const uint32_t* frameBlend, uint32_t flags,
                                        uint32_t sortOrder) {
    ASSERT(passCount);
    ASSERT(pixelProgram);
    ASSERT(textureCount);
    ASSERT(frameBlend);
    uint32_t total = 0;
    TArray<CIGrMaterialProgram*> pixels;
    TArray<CIGrMaterialProgram*> vertices;
    for (uint32_t pass = 0; pass < passCount; ++pass) {
        ASSERT_MSG(frameBlend[pass] < GR_TEXOPS, "stage->colorOp < GR_TEXOPS");
        // Textures of all passes lie one after another in a single array: counts {2, 1} read three
        // handles, the third belonging to pass 1.
        total += textureCount[pass];
        CIGrMaterialProgram* pixel = IGrMaterialProgramGet(pixelProgram[pass]);
        ASSERT(pixel);
        pixels.Add(pixel);
        // Each pass adds an entry, null where it has no vertex program, which keeps the list in
        // step with the pixel programs. The list is passed on only when the caller gave a vertex
        // array at all.
        vertices.Add(vertexProgram && vertexProgram[pass] ? IGrMaterialProgramGet(vertexProgram[pass]) : nullptr);
    }
    // A null texture array is accepted when no pass reads a texture.
    ASSERT(!total || texture);
    TArray<CIGrTexture*> textures;
    for (uint32_t i = 0; i < total; ++i) {
        CIGrTexture* texturePtr = IGrTextureGet(texture[i]);
        ASSERT_MSG(texturePtr, "texturePtr[layer]");
        textures.Add(texturePtr);
    }
    CIGrCollage* collage = IGrCollageIntern(textures.Count(), textures.Ptr());
    CIGrShader* shader = IGrShaderCreateProgram(passCount, pixels.Ptr(), vertexProgram ? vertices.Ptr() : nullptr,
                                                textureCount, texFlags, texArray, texTransform, frameBlend,
                                                IGrShaderMapFlags(flags, sortOrder));
    return MakeMaterialHandle(Finish(collage, shader, flags, sortOrder));
}

CIGrMaterial* IGrMaterialGet(HGrMaterial material) {
    return static_cast<CIGrMaterial*>(HandleGet(material, GR_MATERIAL_KEY));
}

bool IGrMaterialIsValid(CIGrMaterial* material) {
    if (!material->m_resolved)
        IGrMaterialResolve(material);
    return material->m_valid != 0;
}

bool IGrMaterialIsReady(CIGrMaterial* material) {
    // Validity is tested here and once more after resolving, since resolving may change it. A
    // material without the wait flag is answered before its textures are looked at.
    if (!material->m_valid)
        return false;
    if (!(material->m_flags & GR_MATERIAL_WAIT_TEXTURES))
        return true;
    if (!material->m_resolved)
        IGrMaterialResolve(material);
    if (!material->m_valid)
        return false;
    CIGrCollage* collage = material->m_collage;
    if (collage->m_allReady)
        return true;
    for (CIGrTexture* texture : collage->m_textures) {
        if (!IGrTextureIsReady(texture))
            return false;
    }
    // Kept on the collage, so other waiting materials with the same textures skip the loop. The
    // flag is set only after a full pass found each texture ready.
    collage->m_allReady = 1;
    return true;
}

bool GrMaterialIsReady(HGrMaterial material) {
    CIGrMaterial* ptr = IGrMaterialGet(material);
    ASSERT(ptr);
    return IGrMaterialIsReady(ptr);
}

void IGrMaterialGetInfo(CIGrMaterial* material, GrMaterialInfo* info) {
    if (!material->m_resolved)
        IGrMaterialResolve(material);
    // Resolving comes first because a compiled material may enter with sort order 0, which must be
    // replaced before its description is read.
    ASSERT(material->m_sortOrder != GR_SORT_DEFAULT);
    ASSERT(material->m_shader);
    info->shaderId = material->m_shader->GetId();
    info->shaderFlags = material->m_shader->m_flags;
    info->collageId = material->m_collage->GetId();
    info->materialFlags = material->m_flags;
    info->sortOrder = material->m_sortOrder;
}

uint32_t IGrMaterialGetTexArrayRange(CIGrMaterial* material) {
    if (!material->m_resolved)
        IGrMaterialResolve(material);
    return material->m_shader->m_texArrayRange;
}

uint32_t IGrMaterialGetTransformRange(CIGrMaterial* material) {
    if (!material->m_resolved)
        IGrMaterialResolve(material);
    return material->m_shader->m_transformRange;
}

// Marks the collage's textures as used on the device, with the shader's value for this quality as
// the mask. It reads the shader directly and does not resolve the material itself.
void IGrMaterialPreload(CIGrMaterial* material, uint32_t deviceId, uint32_t quality, float viewDistance) {
    CIGrCollage* collage = material->m_collage;
    IGrCollageRefresh(collage);
    uint32_t mask = material->m_shader->GetParam(quality);
    // Converting a float too large for int32_t is undefined, so distances from 2e9 up become the
    // largest int32_t. A NaN fails the comparison and ends there as well.
    int32_t depth = viewDistance < 2e9f ? int32_t(viewDistance) : 0x7FFFFFFF;
    IGrDeviceMarkIdsUsed(deviceId, collage->m_ids.Count(), collage->m_ids.Ptr(), mask, depth);
}
