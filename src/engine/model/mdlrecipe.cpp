// The recipes that turn a layered or binary material record into a graphics material, and the
// creators they try in turn.
#include <cstring>

#include "base/os/win32/ospath.h"
#include "base/rtl/file.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "base/rtl/path.h"
#include "base/rtl/str.h"
#include "engine/gr/grdevice.h"
#include "engine/gr/grstage.h"
#include "engine/model/mdlload.h"
#include "engine/model/mdlmtl.h"
#include "engine/model/mdlshader.h"
#include "engine/model/mdltex.h"

namespace {

// With this blend mode LayeredStandard looks for no effect, and MdlMtlSortOrder gives 15 whatever
// the first operation is.
const uint32_t SORT_SPECIAL = 11;
// The one sort value that makes a shader material opaque, as long as it is not asked for as
// translucent.
const uint32_t SORT_SHADER_ONLY = 2;
const uint32_t OP_OPAQUE = 0;
// As the first layer's operation it keeps LayeredStandard from looking for an effect; in a later
// shader pass it is replaced by 4.
const uint32_t OP_DECAL = 3;
const uint32_t OP_LIT = 14;
// Capability bits of the device: pixel shaders, and material programs beside them.
const uint32_t CAPS_PIXEL_SHADERS = 0x8000;
const uint32_t CAPS_PROGRAMS = 0x200;
// Both bits must be set for a layer to count as lit, so the tests compare with the whole mask
// instead of checking for nonzero.
const uint32_t TEXFLAG_LIT = 0x22;
// The lit bits plus one more. A later layer with all three gets no stage in the single-pass
// recipe.
const uint32_t TEXFLAG_LIT_SKIPPED = 0x200022;
// Drops bits 0, 1, 3 to 6 and 18 of the layer flags for a pass stage; bit 2 is among those that
// survive.
const uint32_t TEXFLAG_STAGE_MASK = ~0x4007Bu;
const uint32_t TEXFLAG_PASS = 0x80000;
const uint32_t MTLFLAG_EFFECT2 = 0x10;
const uint32_t MTLFLAG_MIP_VIEW = 0x10000;
const uint32_t MTLFLAG_FILE_MODE0 = 0x4000;
const uint32_t MTLFLAG_MODE_LIT = 0x2000;
const uint32_t MTLFLAG_PROGRAM = 0x1800000;
// Binary materials name at most 255 textures and UV animations; an effect entry may name more.
const uint32_t MAX_BINARY_TEXTURES = 256;

// Whether the graphics core takes these layer flags: an argument mask only with an operation
// argument, one colour and one alpha argument at most, no operation argument on a texture that
// supplies none or on a DXTL layer, and DXTL layers never beside a constant argument.
bool LayerFlagsDrawable(const MdlMtlLayers& layers, const uint32_t* flags) {
    bool anyDxtl = false, anyConstant = false;
    for (uint32_t l = 0; l < layers.count; ++l) {
        uint32_t f = flags[l];
        uint32_t opArg = f & GR_TEXFLAG_OP_ARG_MASK;
        uint32_t color = f & GR_TEXFLAG_ARG_COLOR_MASK, alpha = f & GR_TEXFLAG_ARG_ALPHA_MASK;
        // A mask ANDed with its own negation leaves its lowest set bit, so it equals itself only
        // with no bit or one bit set: 4 & -4 is 4, but 6 & -6 is 2 and is refused. The comparison
        // of the two negations refuses an operation without an argument and an argument without an
        // operation.
        if (((f & GR_TEXFLAG_TEXTURE_IDENTITY) && !opArg) || !opArg != !(color | alpha) ||
            color != (color & (0u - color)) || alpha != (alpha & (0u - alpha)) || ((f & GR_TEXFLAG_DXTL) && opArg))
            return false;
        anyDxtl = anyDxtl || (f & GR_TEXFLAG_DXTL);
        anyConstant = anyConstant || (f & GR_TEXFLAG_ARG_CONSTANT);
    }
    // DXTL and constant may sit on different layers, so this can be judged only after the whole
    // loop.
    return !(anyDxtl && anyConstant);
}

// The layers' textures, a layer without one reading the white texture.
void LayerTextures(const MdlMtlLayers& layers, HGrTexture* textures) {
    for (uint32_t l = 0; l < layers.count; ++l)
        textures[l] = layers.textures[l] ? layers.textures[l] : MdlTexGetSolid(MDL_TEX_WHITE);
}

// The colour operation for lit stages follows the global material mode: 14 when it is nonzero, 13
// when it is zero.
uint32_t LitColorOp() {
    return MdlGetMaterialMode() ? 14 : 13;
}

// The material when the device can draw it; a device that is not there draws nothing.
HGrMaterial Validated(HGrMaterial material) {
    // Takes over the handle: a material that fails is closed here, so callers need only test for
    // null. The device is checked first because validation runs against the default one.
    if (material && GrDeviceHasDefault() && GrDeviceValidateMaterial(nullptr, material))
        return material;
    HandleCloseSafe(material);
    return nullptr;
}

// Two layers through the glow program, when the device runs it.
HGrMaterial GlowProgramMaterial(const MdlMtlLayers& layers, uint32_t mtlFlags, uint32_t sort, bool opaque) {
    if (layers.count != 2)
        return nullptr;
    HGrTexture textures[2];
    LayerTextures(layers, textures);
    const HGrMaterialProgram program = MdlTexGetGlowProgram();
    const uint32_t textureCount = 2;
    // The same pair as in the pass recipes: 0 for opaque, 7 for blended.
    const uint32_t frameBlend = opaque ? 0 : 7;
    return Validated(GrMaterialCreateFromProgram(1, &program, nullptr, &textureCount, textures, layers.texFlags,
                                                 layers.texArray, layers.texTransform, &frameBlend,
                                                 mtlFlags | MTLFLAG_PROGRAM, sort));
}

// Two layers, or three whose third one is lit, through the built-in shader material of the
// material mode, when the device takes it. Flags that compiled material data cannot honour (the
// effect-2 recipe's) leave the layers to the passes.
HGrMaterial BuiltInShaderMaterial(const MdlMtlLayers& layers, uint32_t mtlFlags, bool opaque) {
    // Two layers have a variant for each mix of opaque and bright. Three layers have only the
    // bright one, which ignores `opaque`; in material mode 0 they return null and go to the
    // passes.
    bool bright = MdlGetMaterialMode() != 0;
    EMdlShaderMaterial which;
    if (layers.count == 2 && opaque)
        which = bright ? MDL_SHADER_TWO_LAYER_OPAQUE_BRIGHT : MDL_SHADER_TWO_LAYER_OPAQUE;
    else if (layers.count == 2)
        which = bright ? MDL_SHADER_TWO_LAYER_BRIGHT : MDL_SHADER_TWO_LAYER;
    else if (layers.count == 3 && layers.texOp[2] == OP_LIT && bright)
        which = MDL_SHADER_THREE_LAYER_BRIGHT;
    else
        return nullptr;
    if (mtlFlags & GR_MATERIAL_COMPILED_INVALID_FLAGS)
        return nullptr;
    HGrTexture textures[3];
    LayerTextures(layers, textures);
    const MdlShaderData& data = MDL_SHADER_MATERIAL_DATA[which];
    return Validated(GrMaterialCreateFromData(data.bytes, data.data, layers.count, textures, 0, nullptr, mtlFlags));
}

// Ids 1 and 2 ask for the shader recipes. Zero means none, and a larger id is logged and then
// treated as none, so the material is still built from its layers.
bool HasShader(const MdlLayeredMtl& mtl) {
    if (mtl.pixelShaderId > 2)
        LogMsg(2, "Model: layered material names pixel shader %u", mtl.pixelShaderId);
    return mtl.pixelShaderId == 1 || mtl.pixelShaderId == 2;
}

// The layer arrays run on through all materials of the geometry, and `first` is where this one
// begins: with first 7 and 3 layers, entries 7, 8 and 9 are copied to 0, 1 and 2. Blit slots are
// resolved to textures here, so the creators see plain handles.
void PickLayers(const MdlMtlBuild* build, const MdlLayeredMtl& mtl, uint32_t first, MdlMtlLayers* layers) {
    const MdlLayeredMtls& all = build->geom->m_layeredMtls;
    layers->count = mtl.layerCount;
    for (uint32_t l = 0; l < mtl.layerCount; ++l) {
        uint32_t s = first + l;
        layers->textures[l] = MdlTexPick(all.texRef[s], all.texType[s], build->geom, build->blitTexs);
        layers->texOp[l] = all.texOp[s];
        layers->texFlags[l] = all.texFlags[s];
        layers->texArray[l] = all.texArray[s];
        layers->texTransform[l] = int32_t(all.texAnim[s]);
    }
}

// Tries the shader when the material names one, then the plain layers, and ends with the error
// material, so the result does not depend on any single recipe fitting. A nonzero key must also
// find its effect, or the error material comes back at once.
HGrMaterial LayeredStandard(MdlMtlBuild* build, const MdlLayeredMtl& mtl, uint32_t first, uint32_t key) {
    MdlMtlLayers layers;
    PickLayers(build, mtl, first, &layers);
    const AmetLayeredEffect* effect = nullptr;
    if (key && mtl.blendMode != SORT_SPECIAL && layers.texOp[0] != OP_DECAL) {
        // The search gets the layers and the result flags by pointer, so it has to run before any
        // creator reads the layers.
        effect = ModelEffectFindLayers(build->effects, key, build->texAnimCount, &layers, &build->resultFlags);
        if (!effect) {
            LogMsgUnicode(1, L"no effect found for 0x%x", key);
            return MdlTexErrorMaterial();
        }
    }
    uint32_t flags = mtl.renderFlags | build->buildFlags;
    if (HasShader(mtl)) {
        if (HGrMaterial material = MdlMtlCreateShader(layers, flags, mtl.blendMode, effect, 0))
            return material;
    }
    if (HGrMaterial material = MdlMtlCreateLayers(layers, flags, mtl.blendMode))
        return material;
    return MdlTexErrorMaterial();
}

// Two layers that light the second texture through the first's alpha: one pass, textures reversed.
HGrMaterial TranslucentLitPair(const MdlMtlLayers& layers, uint32_t flags, uint32_t sort) {
    // Takes only this exact pair: operations 0 and 5 with a lit second layer. Anything else
    // returns null and leaves the caller to its next recipe.
    if (layers.count != 2 || layers.texOp[0] != 0 || layers.texOp[1] != 5 ||
        (layers.texFlags[1] & TEXFLAG_LIT) != TEXFLAG_LIT)
        return nullptr;
    const uint32_t bufferOp = 7, stages = 2;
    const uint32_t words[2] = {0xC03, 9};
    // Stage 0 takes layer 1 and stage 1 takes layer 0. The flags, slots and transforms below are
    // swapped the same way and must stay in step with the textures.
    const HGrTexture textures[2] = {layers.textures[1], layers.textures[0]};
    const uint32_t colorOps[2] = {LitColorOp(), 19};
    const uint32_t alphaOps[2] = {0, 0};
    const uint32_t texFlags[2] = {layers.texFlags[1] & ~0x7Bu, layers.texFlags[0] & ~0x7Bu};
    const int32_t slots[2] = {layers.texArray[1], layers.texArray[0]};
    const int32_t transforms[2] = {layers.texTransform[1], layers.texTransform[0]};
    return Validated(GrMaterialCreateFromPasses(1, &bufferOp, &stages, 2, words, textures, colorOps, alphaOps, texFlags,
                                                slots, transforms, flags, MdlMtlSortOrder(sort, 0)));
}

// Tries its recipes in a fixed order: shader, single pass, lit pair, operation 3. Each returns
// null for layers it does not fit, and the first material made wins. The shader is asked for with
// sort 15 and as translucent, whatever the blend mode of the material.
HGrMaterial LayeredTranslucent(MdlMtlBuild* build, const MdlLayeredMtl& mtl, uint32_t first) {
    MdlMtlLayers layers;
    PickLayers(build, mtl, first, &layers);
    uint32_t flags = mtl.renderFlags | build->buildFlags;
    HGrMaterial material = nullptr;
    if (HasShader(mtl))
        material = MdlMtlCreateShader(layers, flags, 15, nullptr, 1);
    if (!material)
        material = MdlMtlCreateSinglePass(layers, flags, mtl.blendMode);
    if (!material)
        material = TranslucentLitPair(layers, flags, mtl.blendMode);
    if (!material)
        material = MdlMtlCreateOp3(layers, flags, mtl.blendMode);
    // Key 0 keeps the last resort from looking for an effect under the translucent key.
    // LayeredStandard picks the layers afresh and ends with the error material at worst.
    return material ? material : LayeredStandard(build, mtl, first, 0);
}

// Draws the material with a transparent layer appended. The material's own render flags are left
// out: only the build flags and the effect-2 bit apply.
HGrMaterial LayeredEffect2(MdlMtlBuild* build, const MdlLayeredMtl& mtl, uint32_t first) {
    MdlMtlLayers layers;
    PickLayers(build, mtl, first, &layers);
    // The new layer takes the slot after the last one. MdlLayeredMtlMake admits only counts below
    // MDL_MAX_MTL_SHADERS, which leaves this slot free.
    uint32_t k = layers.count++;
    layers.textures[k] = MdlTexGetSolid(MDL_TEX_TRANSPARENT);
    layers.texOp[k] = 1;
    layers.texFlags[k] = 0;
    layers.texArray[k] = -1;
    layers.texTransform[k] = 0;
    uint32_t flags = build->buildFlags | MTLFLAG_EFFECT2;
    if (HasShader(mtl)) {
        if (HGrMaterial material = MdlMtlCreateShader(layers, flags, mtl.blendMode, nullptr, 0))
            return material;
    }
    HGrMaterial material;
    // A material whose first operation is opaque shrinks to one white layer that keeps the first
    // layer's flags, slot and transform. Otherwise all layers are used, the added one included.
    if (layers.texOp[0] == OP_OPAQUE) {
        MdlMtlLayers white = layers;
        white.count = 1;
        white.textures[0] = MdlTexGetSolid(MDL_TEX_WHITE);
        material = MdlMtlCreateLayers(white, flags, 0);
    } else {
        material = MdlMtlCreateLayers(layers, flags, 0);
    }
    return material ? material : MdlTexErrorMaterial();
}

// Keeps the operations and flags of the layers but shows the mip view of each texture. The build
// flags are not applied here.
HGrMaterial LayeredMipView(MdlMtlBuild* build, const MdlLayeredMtl& mtl, uint32_t first) {
    MdlMtlLayers layers;
    PickLayers(build, mtl, first, &layers);
    const MdlLayeredMtls& all = build->geom->m_layeredMtls;
    for (uint32_t l = 0; l < layers.count; ++l) {
        // Replaces the texture chosen by PickLayers, so a blit texture set on the instance does
        // not show in this view.
        layers.textures[l] = MdlTexGetMipView(build->geom, all.texRef[first + l] & MDL_TEX_REF_PATH_MASK);
        layers.texFlags[l] |= MTLFLAG_MIP_VIEW;
    }
    HGrMaterial material = MdlMtlCreateLayers(layers, mtl.renderFlags, mtl.blendMode);
    return material ? material : MdlTexErrorMaterial();
}

void LogNoEntry(bool idMode, uint32_t id, const wchar_t* key, uint32_t value) {
    if (idMode)
        LogMsg(1, "binary material 0x%x lacks effect entry for for 0x%x", id, value);
    else
        LogMsgUnicode(1, L"binary material '%s' lacks effect entry for 0x%x", key, value);
}

// The key of an AMAT file among a name-mode file's materials: its path below the art folder,
// lower-cased, without the leading ".\".
bool NameKey(const CMdlGeom* geom, const wchar_t* amat, const wchar_t* artFolder, wchar_t* key) {
    wchar_t full[MAX_PATH], relative[MAX_PATH];
    // The length test makes sure at least one character remains after the two of the leading ".\"
    // are skipped: ".\Foo\A.amat" becomes "foo\a.amat".
    if (!*artFolder || !MdlResolveFileName(geom->m_fileName, amat, full, MAX_PATH) ||
        !PathMakeRelative(relative, PATH_REL_DIR, artFolder, 0, full, MAX_PATH) || StrLen(relative) < 3)
        return false;
    StrLower(relative, StrLen(relative));
    StrCopy(key, relative + 2, MAX_PATH);
    return true;
}

// The binary effect lookup: the entry, replacement file and textures of a binary material under
// the build's effect key; null, logged, when it has none.
const AmetMtlEffect* FindMaterialEffect(const MdlMtlBuild* build, const MdlBinaryMtl& mtl, uint32_t firstTex,
                                        wchar_t* replacement, HGrTexture* textures) {
    const ModelEffectTable* table = build->effects;
    uint32_t u = build->key, index;
    if (!ModelEffectFindKey(table, u, &index)) {
        LogMsgUnicode(2, L"no effect found for 0x%x", u);
        return nullptr;
    }
    const CMdlGeom* geom = build->geom;
    const wchar_t* amat = geom->m_amatPaths[mtl.amatIndex];
    bool idMode = ModelEffectIsIdMode(table);
    uint32_t id = 0;
    wchar_t key[MAX_PATH] = {}, artFolder[MAX_PATH];
    ModelEffectGetArtFolder(artFolder, MAX_PATH);
    // The table is searched by archive id or by path key, never by both. In name mode the id stays
    // 0, and in id mode no key is made.
    if (idMode) {
        id = ExtractArchiveFileId(amat, nullptr);
    } else if (!NameKey(geom, amat, artFolder, key)) {
        wchar_t* display = FileMakeDisplayName(geom->m_fileName);
        LogMsgUnicode(1, L"unable to create effect key for model %s", display);
        MemFree(display);
        return nullptr;
    }
    const AmetMtlEffect* entry = ModelEffectFindEntry(table, index, id, key);
    const wchar_t* name = entry && !idMode ? ModelEffectEntryName(entry) : nullptr;
    // An entry must name a replacement file in the form its table uses: a nonzero id in id mode, a
    // name otherwise.
    if (!entry || (idMode ? !entry->replacement : !name)) {
        LogNoEntry(idMode, id, key, u);
        return nullptr;
    }
    // The caller's texture array holds MAX_BINARY_TEXTURES handles, so the count is checked before
    // the loop fills it.
    if (entry->texCount > MAX_BINARY_TEXTURES) {
        LogMsg(2, "Model: effect 0x%x gives a material %u textures", u, entry->texCount);
        return nullptr;
    }
    if (idMode)
        FileMakeIdName(entry->replacement, replacement);
    else
        PathAddFilename(replacement, artFolder, name, MAX_PATH);
    const uint32_t* types = AmetArray(&entry->texType);
    const uint32_t* indices = AmetArray(&entry->texIndex);
    const MdlBinaryMtls& binary = geom->m_binaryMtls;
    // The entry decides how many textures the replacement gets and where each comes from: the
    // effect table's own textures or those of the original material, in whatever order the entry
    // lists them.
    for (uint32_t t = 0; t < entry->texCount; ++t) {
        if (types[t] == AMET_TEX_TEXTURE) {
            textures[t] = table->textures[indices[t]];
            continue;
        }
        // The index is relative to the material's first texture. With firstTex 10 and 3 textures,
        // index 2 reads entry 12, while index 3 would already belong to the next material.
        if (indices[t] >= mtl.texCount) {
            LogMsg(2, "Model: effect 0x%x names texture %u of a material of %u", u, indices[t], mtl.texCount);
            return nullptr;
        }
        const MdlBinaryTex& own = binary.texs[firstTex + indices[t]];
        textures[t] = MdlTexPick(own.texRef, own.texType, geom, build->blitTexs);
    }
    return entry;
}

// Must pass before m_amatPaths is indexed; FindMaterialEffect does so without a test of its own.
bool AmatName(const CMdlGeom* geom, const MdlBinaryMtl& mtl) {
    if (mtl.amatIndex < geom->m_amatPathCount)
        return true;
    LogMsg(2, "Model: binary material names material file %u of %u", mtl.amatIndex, geom->m_amatPathCount);
    return false;
}

// Gathers the texture animation of each UV entry, counted from the material's first one, and
// returns how many were written.
uint32_t UvTransforms(const CMdlGeom* geom, const MdlBinaryMtl& mtl, uint32_t firstUv, uint32_t* transforms) {
    for (uint32_t i = 0; i < mtl.uvAnimCount; ++i)
        transforms[i] = geom->m_binaryMtls.uvAnims[firstUv + i].texAnim;
    return mtl.uvAnimCount;
}

}  // namespace

// Returns a handle without duplicating it, so callers must not close it. Types below
// MDL_TEX_TYPE_FIRST_PLAIN name a blit slot, whose texture takes precedence; an empty slot falls
// back to the base texture and then to the placeholder.
HGrTexture MdlTexPick(uint32_t ref, uint32_t type, const CMdlGeom* geom, const HGrTexture* blitTexs) {
    uint32_t path = ref & MDL_TEX_REF_PATH_MASK;
    // Tested before the blit slot, so a reference out of range shows the placeholder even when the
    // slot has a texture.
    if (path >= geom->m_baseTexCount)
        return MdlTexGetSolid(MDL_TEX_PLACEHOLDER);
    uint32_t slot = type & MDL_TEX_TYPE_MASK;
    if (slot < MDL_TEX_TYPE_FIRST_PLAIN && blitTexs[slot])
        return blitTexs[slot];
    // A blit slot left without any texture shows the placeholder.
    HGrTexture base = geom->m_baseTextures ? geom->m_baseTextures[path] : nullptr;
    return base ? base : MdlTexGetSolid(MDL_TEX_PLACEHOLDER);
}

// Chooses the recipe by the build's key. `first` is the index of the material's first layer in the
// geometry's layer arrays. Failures give the error material.
HGrMaterial MdlLayeredMtlMake(MdlMtlBuild* build, uint32_t index, uint32_t first) {
    const MdlLayeredMtl& mtl = build->geom->m_layeredMtls.mtls[index];
    // The limit is exclusive because LayeredEffect2 appends a layer: a material that already had
    // the maximum would overrun the layer arrays.
    if (!mtl.layerCount || mtl.layerCount >= MDL_MAX_MTL_SHADERS) {
        LogMsg(2, "Model: layered material %u has %u layers", index, mtl.layerCount);
        return MdlTexErrorMaterial();
    }
    switch (build->key) {
    case MDL_MTL_KEY_MIP_VIEW:
        return LayeredMipView(build, mtl, first);
    case MDL_MTL_KEY_FLAT:
        // The flat material is shared, so the caller gets a duplicate it can close like a material
        // made for it.
        return HandleDuplicate(MdlTexGetMaterial(MDL_MTL_FLAT));
    case MDL_MTL_KEY_TRANSLUCENT:
        return LayeredTranslucent(build, mtl, first);
    case MDL_MTL_KEY_EFFECT2:
        return LayeredEffect2(build, mtl, first);
    default:
        // Any other key is an effect key, and 0 means no effect.
        return LayeredStandard(build, mtl, first, build->key);
    }
}

HGrMaterial MdlBinaryMtlMake(MdlMtlBuild* build, uint32_t index, uint32_t firstTex, uint32_t firstUv,
                             const AmetMtlEffect** effect) {
    *effect = nullptr;
    const CMdlGeom* geom = build->geom;
    const MdlBinaryMtl& mtl = geom->m_binaryMtls.mtls[index];
    // Answered before the material file is looked at, so even a material with a bad file index can
    // be drawn flat.
    if (build->key == MDL_MTL_KEY_FLAT)
        return HandleDuplicate(MdlTexGetMaterial(MDL_MTL_FLAT));
    if (!AmatName(geom, mtl))
        return MdlTexErrorMaterial();
    uint32_t transforms[MAX_BINARY_TEXTURES];
    uint32_t transformCount = UvTransforms(geom, mtl, firstUv, transforms);
    HGrTexture textures[MAX_BINARY_TEXTURES];
    const wchar_t* amat = geom->m_amatPaths[mtl.amatIndex];
    HGrMaterial material;
    // The mip view leaves out the build flags, as it does for layered materials.
    if (build->key == MDL_MTL_KEY_MIP_VIEW) {
        for (uint32_t t = 0; t < mtl.texCount; ++t)
            textures[t] =
                MdlTexGetMipView(build->geom, geom->m_binaryMtls.texs[firstTex + t].texRef & MDL_TEX_REF_PATH_MASK);
        material = MdlMtlCreateFromFile(geom->m_fileName, amat, mtl.texCount, textures, transformCount, transforms,
                                        mtl.renderFlags);
    } else if (build->key) {
        // An effect swaps the material file and the textures, but the UV transforms and render
        // flags still come from the original material. `effect` keeps the entry found even if the
        // file then gives no material.
        wchar_t replacement[MAX_PATH];
        *effect = FindMaterialEffect(build, mtl, firstTex, replacement, textures);
        if (!*effect)
            return MdlTexErrorMaterial();
        wchar_t artFolder[MAX_PATH];
        ModelEffectGetArtFolder(artFolder, MAX_PATH);
        // An id-mode replacement is a complete name and needs no base path. In name mode it lies
        // below the art folder and is resolved against it. The texture count is the entry's, which
        // may differ from the material's.
        material = MdlMtlCreateFromFile(ModelEffectIsIdMode(build->effects) ? nullptr : artFolder, replacement,
                                        (*effect)->texCount, textures, transformCount, transforms,
                                        mtl.renderFlags | build->buildFlags);
    } else {
        for (uint32_t t = 0; t < mtl.texCount; ++t) {
            const MdlBinaryTex& own = geom->m_binaryMtls.texs[firstTex + t];
            textures[t] = MdlTexPick(own.texRef, own.texType, geom, build->blitTexs);
        }
        material = MdlMtlCreateFromFile(geom->m_fileName, amat, mtl.texCount, textures, transformCount, transforms,
                                        mtl.renderFlags | build->buildFlags);
    }
    return material ? material : MdlTexErrorMaterial();
}

// With a base path the name must resolve against it, or the result is null; without one the name
// is taken as it stands.
HGrMaterial MdlMtlCreateFromFile(const wchar_t* basePath, const wchar_t* name, uint32_t texCount,
                                 const HGrTexture* textures, uint32_t transformCount, const uint32_t* transforms,
                                 uint32_t flags) {
    wchar_t path[MAX_PATH];
    if (basePath && !MdlResolveFileName(basePath, name, path, MAX_PATH)) {
        LogMsgUnicode(2, L"Model: material file '%s' is not one the model may name", name);
        return nullptr;
    }
    if (!basePath)
        StrCopy(path, name, MAX_PATH);
    // Plain paths are lower-cased so that spellings differing only in case become one; names that
    // carry an archive id are left alone.
    if (!ExtractArchiveFileId(path, nullptr))
        StrLower(path, StrLen(path));
    if (!MdlGetMaterialMode())
        flags |= MTLFLAG_FILE_MODE0;
    return GrMaterialCreateFromFile(path, texCount, textures, transformCount, transforms, flags);
}

// Blended materials sort at 15, the others at 11. Operations 1, 2, 7 and 8 count as blended: first
// operation 7 gives 15, and 0 gives 11 unless the sort is SORT_SPECIAL.
uint32_t MdlMtlSortOrder(uint32_t sort, uint32_t firstOp) {
    bool blended = firstOp == 1 || firstOp == 2 || firstOp == 7 || firstOp == 8;
    return sort == SORT_SPECIAL || blended ? 15 : 11;
}

HGrMaterial MdlMtlCreateLayers(const MdlMtlLayers& layers, uint32_t mtlFlags, uint32_t sort) {
    if (!layers.count)
        return nullptr;
    uint32_t flags[MDL_MAX_MTL_SHADERS];
    // The flags are copied because the layers are const and the material mode may rewrite them.
    std::memcpy(flags, layers.texFlags, sizeof(flags));
    if (MdlGetMaterialMode()) {
        for (uint32_t l = 0; l < layers.count; ++l) {
            if ((flags[l] & TEXFLAG_LIT) != TEXFLAG_LIT)
                continue;
            // In a nonzero material mode a lit layer trades bit 1 for bit 2, so 0x22 becomes 0x24,
            // and the material as a whole is marked as well.
            flags[l] = (flags[l] & ~2u) | 4u;
            mtlFlags |= MTLFLAG_MODE_LIT;
        }
    }
    // Checks the rewritten flags, since those are what the graphics core receives.
    if (!LayerFlagsDrawable(layers, flags)) {
        LogMsg(2, "Model: a material's layer flags cannot be drawn");
        return nullptr;
    }
    HGrTexture textures[MDL_MAX_MTL_SHADERS];
    LayerTextures(layers, textures);
    return GrMaterialCreate(layers.count, textures, layers.texOp, flags, layers.texArray, layers.texTransform, mtlFlags,
                            sort);
}

// Fits only when every layer has operation 3 and its three lowest flag bits are clear. Each layer
// then gets operation 4 and the bits 0x12, so flags of 0x20 become 0x32.
HGrMaterial MdlMtlCreateOp3(const MdlMtlLayers& layers, uint32_t mtlFlags, uint32_t sort) {
    uint32_t ops[MDL_MAX_MTL_SHADERS], flags[MDL_MAX_MTL_SHADERS];
    for (uint32_t l = 0; l < layers.count; ++l) {
        if (layers.texOp[l] != OP_DECAL || (layers.texFlags[l] & 0x7))
            return nullptr;
        ops[l] = 4;
        flags[l] = layers.texFlags[l] | 0x12;
    }
    // With no layers the loop above refuses nothing, so the empty case is caught here.
    if (!layers.count || !LayerFlagsDrawable(layers, flags))
        return nullptr;
    HGrTexture textures[MDL_MAX_MTL_SHADERS];
    LayerTextures(layers, textures);
    return GrMaterialCreate(layers.count, textures, ops, flags, layers.texArray, layers.texTransform, mtlFlags,
                            MdlMtlSortOrder(sort, OP_DECAL));
}

// Folds up to four layers into one pass. The first operation must be 0, 1, 2, 7 or 8 and the later
// ones 13 or 14; otherwise the result is null and the caller tries another recipe.
HGrMaterial MdlMtlCreateSinglePass(const MdlMtlLayers& layers, uint32_t mtlFlags, uint32_t sort) {
    uint32_t op0 = layers.texOp[0];
    bool firstFits = op0 == 0 || op0 == 1 || op0 == 2 || op0 == 7 || op0 == 8;
    if (!layers.count || layers.count > 4 || !firstFits)
        return nullptr;
    bool lit = false;
    for (uint32_t l = 0; l < layers.count; ++l) {
        if (l && layers.texOp[l] != 13 && layers.texOp[l] != 14)
            return nullptr;
        // One lit layer is enough to make the first stage lit, even a later layer that gets no
        // stage itself below.
        lit = lit || (layers.texFlags[l] & TEXFLAG_LIT) == TEXFLAG_LIT;
    }
    uint32_t words[4], colorOps[4], alphaOps[4], flags[4];
    HGrTexture textures[4];
    int32_t slots[4], transforms[4];
    uint32_t n = 0;
    // Appends a stage for layer `l`. `n` counts the stages, not the layers, so the arrays stay
    // dense when a layer is skipped.
    auto stage = [&](uint32_t l, uint32_t word, uint32_t colorOp, uint32_t alphaOp) {
        textures[n] = layers.textures[l];
        words[n] = word;
        colorOps[n] = colorOp;
        alphaOps[n] = alphaOp;
        flags[n] = layers.texFlags[l] & TEXFLAG_STAGE_MASK;
        slots[n] = layers.texArray[l];
        transforms[n] = layers.texTransform[l];
        ++n;
    };
    // The word depends on the lighting and the first operation: lit with operation 0 gives 0x621,
    // unlit with operation 7 gives 0x203.
    stage(0, (lit ? 0x601u : 0x201u) | (op0 == 0 ? 0x20u : 2u), lit ? LitColorOp() : 0, 13);
    for (uint32_t l = 1; l < layers.count; ++l) {
        // With three layers of which the second is skipped, layer 2 becomes stage 1 and `n` ends
        // at 2.
        if ((layers.texFlags[l] & TEXFLAG_LIT_SKIPPED) != TEXFLAG_LIT_SKIPPED)
            stage(l, 1, layers.texOp[l], 16);
    }
    const uint32_t bufferOp = 7;
    return Validated(GrMaterialCreateFromPasses(1, &bufferOp, &n, n, words, textures, colorOps, alphaOps, flags, slots,
                                                transforms, mtlFlags, MdlMtlSortOrder(sort, op0)));
}

// Tries the one shader path the device's capabilities allow, then the passes. Without a device the
// capabilities read as 0, and the passes end in null as well, since Validated needs a device.
HGrMaterial MdlMtlCreateShader(const MdlMtlLayers& layers, uint32_t mtlFlags, uint32_t sort,
                               const AmetLayeredEffect* effect, uint32_t translucent) {
    uint32_t caps = GrDeviceHasDefault() ? GrDeviceGetMetric(nullptr, GR_METRIC_CAPS) : 0;
    // A shader material the device cannot draw would leave the model invisible: the passes then.
    bool opaque = sort == SORT_SHADER_ONLY && !translucent;
    HGrMaterial material = nullptr;
    // The two paths exclude each other: on a device with programs, a failed glow program leads
    // straight to the passes and not to the built-in shader.
    if ((caps & CAPS_PIXEL_SHADERS) && (caps & CAPS_PROGRAMS))
        material = GlowProgramMaterial(layers, mtlFlags, sort, opaque);
    else if (caps & CAPS_PIXEL_SHADERS)
        material = BuiltInShaderMaterial(layers, mtlFlags, opaque);
    return material ? material : MdlMtlCreateShaderPasses(layers, mtlFlags, sort, effect, translucent);
}

// Rebuilds the shader look in one to three passes. Layer 0 gets no stage at all, which is why
// fewer than two layers give null, and layers after the fourth are ignored.
HGrMaterial MdlMtlCreateShaderPasses(const MdlMtlLayers& layers, uint32_t mtlFlags, uint32_t sort,
                                     const AmetLayeredEffect* effect, uint32_t translucent) {
    uint32_t n = layers.count;
    if (n < 2)
        return nullptr;
    uint32_t lit = LitColorOp();
    // Glow changes only the stage of the last layer drawn, so it has no effect on a material of
    // two layers.
    bool glow = effect && (effect->flags & AMET_LAYERED_GLOW);
    auto laterOp = [&](uint32_t l) { return layers.texOp[l] == OP_DECAL ? 4u : layers.texOp[l]; };
    auto alphaOf = [&](uint32_t l) { return layers.texOp[l] == 7 ? 21u : 16u; };
    // The first pass writes opaquely or blends with 7; the entries for later passes are filled in
    // below from their layers' operations.
    uint32_t bufferOps[3] = {sort == SORT_SHADER_ONLY && !translucent ? 0u : 7u, 0, 0};
    // The stages below must be added to match these counts: one pass uses 1, two use 3 and three
    // use 5, which is also the size of the arrays.
    uint32_t stageCounts[3] = {1, 2, 2};
    uint32_t words[5], colorOps[5], alphaOps[5], flags[5];
    HGrTexture textures[5];
    int32_t slots[5], transforms[5];
    uint32_t s = 0;
    auto stage = [&](uint32_t l, uint32_t word, uint32_t colorOp, uint32_t alphaOp, uint32_t extraFlags) {
        textures[s] = layers.textures[l];
        words[s] = word;
        colorOps[s] = colorOp;
        alphaOps[s] = alphaOp;
        flags[s] = layers.texFlags[l] | extraFlags;
        slots[s] = layers.texArray[l];
        transforms[s] = layers.texTransform[l];
        ++s;
    };
    uint32_t passes;
    if (n == 2) {
        passes = 1;
        stage(1, 0x603, 14, 14, 0);
    } else if (n == 3) {
        passes = 2;
        bufferOps[1] = laterOp(2);
        stage(1, 0xC03, lit, 14, 0);
        stage(2, glow ? 0x303 : 3, glow ? 13 : 0, alphaOf(2), TEXFLAG_PASS);
        // Each pass after the first adds layer 1 again as its second stage, beside the layer that
        // the pass is for.
        stage(1, 2, 16, 14, TEXFLAG_PASS);
    } else {
        passes = 3;
        bufferOps[1] = laterOp(2);
        bufferOps[2] = laterOp(3);
        stage(1, 0xC03, lit, 14, 0);
        stage(2, 3, 0, alphaOf(2), TEXFLAG_PASS);
        stage(1, 2, 16, 14, TEXFLAG_PASS);
        stage(3, glow ? 0x303 : 3, glow ? 13 : 0, alphaOf(3), TEXFLAG_PASS);
        stage(1, 2, 16, 14, TEXFLAG_PASS);
    }
    // The sort is passed on as given, without MdlMtlSortOrder, so LayeredTranslucent's 15 arrives
    // unchanged.
    return Validated(GrMaterialCreateFromPasses(passes, bufferOps, stageCounts, s, words, textures, colorOps, alphaOps,
                                                flags, slots, transforms, mtlFlags, sort));
}
