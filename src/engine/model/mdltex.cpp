// The model texture state, the loading of a geometry record's textures and the mip-view textures.
#include "engine/model/mdltex.h"

#include <cstring>

#include "base/os/win32/ospath.h"
#include "base/rtl/assertion.h"
#include "base/rtl/file.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "base/rtl/str.h"
#include "engine/gr/grimage.h"
#include "engine/gr/grsolid.h"
#include "engine/gr/grtexcube.h"
#include "engine/model/amet/amet.h"
#include "engine/model/mdlload.h"
#include "engine/model/mdlmtl.h"
#include "engine/model/mdlshader.h"

namespace {

// Indexed by MdlTexSolid, so the order must follow that enum. The top byte is alpha: 0xFF300000,
// the placeholder, is an opaque dark red, while 0x60FF0000 is red at alpha 0x60.
const uint32_t s_solidColors[MDL_TEX_SOLIDS] = {0x00000000u, 0xFF300000u, 0xFFFFFFFFu, 0x60FF0000u,
                                                0x6000FF00u, 0x600000FFu, 0xFFFF0000u, 0xFF00FF00u};

// The settings of a debug material's single layer, plus the flags for the material as a whole.
// MdlTexInit turns each row into a material.
struct DebugMaterial {
    MdlTexSolid texture;
    uint32_t op;
    uint32_t texFlags;
    uint32_t mtlFlags;
};
// Indexed by MdlTexMaterial, in that enum's order. The fifth row is MDL_MTL_ERROR, the one
// MdlTexErrorMaterial hands out.
const DebugMaterial s_debugMaterials[MDL_MTL_MATERIALS] = {
    {MDL_TEX_RED, 0, 0, 0x80},
    {MDL_TEX_GREEN, 0, 0, 0x80},
    {MDL_TEX_WHITE, 0, 0, 0x80},
    {MDL_TEX_WHITE, 0, 0x400000, 0x80},
    {MDL_TEX_WHITE, 0, 0x400062, 0x80},
    {MDL_TEX_TRANSLUCENT_RED, 7, 0, 0x80},
    {MDL_TEX_TRANSLUCENT_GREEN, 7, 0, 0x80},
    {MDL_TEX_TRANSLUCENT_BLUE, 7, 0, 0x80},
    {MDL_TEX_WHITE, 7, 0x1A, 0},
};

// Layer flags and texture flags of the texture loads.
const uint32_t LAYERED_FLAG_SINGLE_LEVEL = 0x8;
const uint32_t LOAD_SINGLE_LEVEL = 0x20;
const uint32_t LOAD_MODIFIABLE = 0x40;
const uint32_t LOAD_INSTANCE_80 = 0x80;
// Lies just above MDL_TEX_REF_PATH_MASK, so one reference holds both: 0x83 means path 3, loaded as
// a cube.
const uint32_t REF_CUBE = 0x80;
// Lies just above MDL_TEX_TYPE_MASK: type 0x22 is blit slot 2 with a default texture.
const uint32_t TYPE_HAS_DEFAULT = 0x20;

// Every level below the top gets one colour pair (RGB 565): red, green, then blue.
const uint16_t s_mipColors[3][2] = {{0xF800, 0xF000}, {0x07E0, 0x07D0}, {0x001F, 0x001E}};

// The glow program's named constants, in the order the program lists them.
const char* const s_glowConstants[] = {"grConstColor", "mdlGlowExtrude", "grCamera",     "mdlGlowAnim",
                                       "mdlGlowColor", "grZhot",         "grViewProjT0", "grViewProjT1",
                                       "grViewProjT2", "grViewProjT3",   "grOne",        "grHalf"};

bool s_texInitialized = false;
HGrTexture s_solids[MDL_TEX_SOLIDS];
HGrMaterial s_materials[MDL_MTL_MATERIALS];
HGrMaterialProgram s_glowProgram;

// One DXT1 block: both colours white, every index 2.
const uint8_t s_blankBlock[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xAA, 0xAA, 0xAA, 0xAA};
// Levels of 4 x 4, 2 x 2 and 1 x 1 each fill one DXT1 block, so all three share it. Equal colours
// select three-colour mode, where index 2 is their average, opaque white; index 3 would be
// transparent.
uint8_t* s_blankLevels[4] = {const_cast<uint8_t*>(s_blankBlock), const_cast<uint8_t*>(s_blankBlock),
                             const_cast<uint8_t*>(s_blankBlock), nullptr};

// Gives a handle of its own to each caller, so closing it leaves the state's stored handle alone.
// The state must exist.
HGrTexture NewWhite() {
    return HandleDuplicate(s_solids[MDL_TEX_WHITE]);
}

// The file name under which `modelFile` opens texture `name`, lower-cased for a path.
bool TextureName(const wchar_t* modelFile, const wchar_t* name, wchar_t* out) {
    if (!MdlResolveFileName(modelFile, name, out, MAX_PATH))
        return false;
    if (!ExtractArchiveFileId(out, nullptr))
        StrLower(out, StrLen(out));
    return true;
}

// Replaces only the two end colours of each block and leaves its indices, so the picture's pattern
// stays visible in the new colour. A DXT1 block is 8 bytes with the colours first; the others are
// 16 bytes with the colours at byte 8, after the alpha half.
void Recolor(uint8_t* level, uint32_t format, uint32_t blocks, const uint16_t pair[2]) {
    uint32_t blockBytes = format == GR_FORMAT_DXT1 ? 8 : 16;
    for (uint32_t b = 0; b < blocks; ++b) {
        uint8_t* block = level + size_t(b) * blockBytes;
        uint32_t word;
        if (format == GR_FORMAT_DXT1) {
            uint16_t first, second;
            std::memcpy(&first, block, 2);
            std::memcpy(&second, block + 2, 2);
            // A block in three-colour mode keeps its mode: its first colour stays the smaller.
            word = first > second ? uint32_t(pair[0]) | uint32_t(pair[1]) << 16
                                  : uint32_t(pair[1]) | uint32_t(pair[0]) << 16;
            std::memcpy(block, &word, 4);
        } else {
            // DXT3 and DXT5 colour halves have no three-colour mode, so the order never needs
            // swapping. For red the word is 0xF000F800, stored with 0xF800 first.
            word = uint32_t(pair[0]) | uint32_t(pair[1]) << 16;
            std::memcpy(block + 8, &word, 4);
        }
    }
}

// Loads a path at most once per record, since a filled entry is kept; one that came back null is
// tried again on the next call. The caller has checked `path` and allocated m_baseTextures.
void LoadBase(CMdlGeom* geom, uint32_t path, bool cube, uint32_t flags) {
    if (!geom->m_baseTextures[path])
        geom->m_baseTextures[path] = MdlTexLoad(geom->m_fileName, geom->m_baseTexs[path], cube, flags);
}

// One shader's texture: its base texture, or its blit slot's source texture.
void LoadShader(CMdlGeom* geom, uint32_t ref, uint32_t type, uint32_t singleLevel, bool flag80, HGrTexture* blitTexs,
                uint32_t state) {
    uint32_t path = ref & MDL_TEX_REF_PATH_MASK;
    bool cube = ref & REF_CUBE;
    // The path comes from the model's data; one beyond the record's list is skipped before it can
    // index m_baseTexs or m_baseTextures.
    if (path >= geom->m_baseTexCount)
        return;
    uint32_t slot = type & MDL_TEX_TYPE_MASK;
    // Slots 0 to 5 index the six blit entries. Type 0x26 masks to 6, so it is plain and goes into
    // the record's own textures.
    if (slot >= MDL_TEX_TYPE_FIRST_PLAIN) {
        LoadBase(geom, path, cube, singleLevel);
        return;
    }
    // An instance that already has a texture in this slot keeps it, and nothing is loaded for it.
    if (blitTexs[slot])
        return;
    // The state flag stops only the loading: a source texture that the record already holds is
    // still handed to the instance below.
    if (!geom->m_blitTexs[slot] && !(state & MDL_STATE_COMBINE_FLAG_10)) {
        uint32_t flags = singleLevel | (cube ? 0 : LOAD_MODIFIABLE) | (flag80 ? LOAD_INSTANCE_80 : 0);
        geom->m_blitTexs[slot] = MdlTexLoad(geom->m_fileName, geom->m_baseTexs[path], cube, flags);
        // The default texture is the path right after the source's: source 3 takes 4. The bound is
        // checked again because the source may be the last path.
        if ((type & TYPE_HAS_DEFAULT) && !geom->m_defaultBlitTexs[slot] && path + 1 < geom->m_baseTexCount)
            geom->m_defaultBlitTexs[slot] = MdlTexLoad(geom->m_fileName, geom->m_baseTexs[path + 1], cube, 0);
    }
    if (geom->m_blitTexs[slot])
        blitTexs[slot] = GrTextureDuplicate(geom->m_blitTexs[slot]);
}

}  // namespace

// The solids come first because the debug materials use them as layer textures. The flag is set
// last, since the getters assert on it.
void MdlTexInit() {
    ASSERT_MSG(!s_texInitialized, "!s_texInitialized");
    for (uint32_t i = 0; i < MDL_TEX_SOLIDS; ++i)
        s_solids[i] = GrTextureCreateSolid(s_solidColors[i]);
    for (uint32_t i = 0; i < MDL_MTL_MATERIALS; ++i) {
        const DebugMaterial& d = s_debugMaterials[i];
        MdlMtlLayers layer = {};
        layer.count = 1;
        layer.textures[0] = s_solids[d.texture];
        layer.texOp[0] = d.op;
        layer.texFlags[0] = d.texFlags;
        s_materials[i] = MdlMtlCreateLayers(layer, d.mtlFlags, 0);
    }
    s_glowProgram =
        GrMaterialProgramCreate(GR_MATERIAL_PROGRAM_PIXEL, MDL_GLOW_PROGRAM_DATA.bytes, MDL_GLOW_PROGRAM_DATA.data,
                                sizeof(s_glowConstants) / sizeof(s_glowConstants[0]), s_glowConstants);
    s_texInitialized = true;
}

bool MdlTexIsInitialized() {
    return s_texInitialized;
}

// Handles are nulled and the flag is cleared, so MdlTexInit can build the state again afterwards.
void MdlTexShutdown() {
    for (HGrTexture& texture : s_solids) {
        HandleCloseSafe(texture);
        texture = nullptr;
    }
    for (HGrMaterial& material : s_materials) {
        HandleCloseSafe(material);
        material = nullptr;
    }
    HandleCloseSafe(s_glowProgram);
    s_glowProgram = nullptr;
    s_texInitialized = false;
    // The idle tables point into the effect files: they go first.
    MdlMtlTableFlushIdle();
    ModelEffectTableReset(ModelEffectArchiveTable());
    ModelEffectTableReset(ModelEffectDiskTable());
}

HGrTexture MdlTexGetSolid(MdlTexSolid which) {
    ASSERT(s_texInitialized);
    return s_solids[which];
}

HGrMaterial MdlTexGetMaterial(MdlTexMaterial which) {
    ASSERT(s_texInitialized);
    return s_materials[which];
}

HGrMaterialProgram MdlTexGetGlowProgram() {
    ASSERT(s_texInitialized);
    return s_glowProgram;
}

HGrMaterial MdlTexErrorMaterial() {
    return HandleDuplicate(MdlTexGetMaterial(MDL_MTL_ERROR));
}

HGrTexture MdlTexLoad(const wchar_t* modelFile, const wchar_t* name, bool cube, uint32_t flags) {
    wchar_t path[MAX_PATH];
    if (!TextureName(modelFile, name, path)) {
        LogMsgUnicode(2, L"Model: texture '%s' is not one the model may name", name);
        return nullptr;
    }
    return cube ? GrTextureCubeCreateFromFile(path, flags) : GrTextureCreateFromFile(path, flags);
}

// Walks the layered materials, then the binary ones. When several shaders name the same blit slot,
// the first one that fills it wins, because LoadShader passes over a filled slot.
void MdlTexLoadMissing(CMdlGeom* geom, bool flag80, HGrTexture* blitTexs, uint32_t state) {
    if (geom->m_baseTexCount && !geom->m_baseTextures) {
        // Zeroed, since a null entry is how LoadBase knows that a path is not loaded yet.
        geom->m_baseTextures =
            static_cast<HHandle*>(MemAlloc(sizeof(HHandle) * geom->m_baseTexCount, MEM_ZERO, __FILE__, __LINE__));
    }
    const MdlLayeredMtls& layered = geom->m_layeredMtls;
    uint32_t shader = 0;
    for (uint32_t m = 0; m < layered.mtlCount; ++m) {
        const MdlLayeredMtl& mtl = layered.mtls[m];
        uint32_t singleLevel = (mtl.flags & LAYERED_FLAG_SINGLE_LEVEL) ? LOAD_SINGLE_LEVEL : 0;
        // A material with MDL_MAX_MTL_SHADERS layers or more loads nothing, but its layers are
        // still counted below. The references of all materials lie in one flat array, so with
        // layer counts 2 and 3 the second material reads entries 2 to 4.
        for (uint32_t l = 0; l < mtl.layerCount && mtl.layerCount < MDL_MAX_MTL_SHADERS; ++l) {
            LoadShader(geom, layered.texRef[shader + l], layered.texType[shader + l], singleLevel, flag80, blitTexs,
                       state);
        }
        shader += mtl.layerCount;
    }
    const MdlBinaryMtls& binary = geom->m_binaryMtls;
    for (uint32_t t = 0; t < binary.texCount; ++t)
        LoadShader(geom, binary.texs[t].texRef, binary.texs[t].texType, 0, flag80, blitTexs, state);
}

HGrTexture MdlTex(const wchar_t* modelFile, const wchar_t* name) {
    if (!*name)
        return NewWhite();
    wchar_t path[MAX_PATH];
    ImgLevels bits = nullptr;
    uint32_t format = 0, levels = 0;
    Coord2u dims = {};
    if (!TextureName(modelFile, name, path) || !GrImageLoadFile(path, &bits, nullptr, &format, &dims, &levels)) {
        wchar_t* display = FileMakeDisplayName(name);
        LogMsg(2, "MdlTex: can't load texture '%S'", display);
        MemFree(display);
        return NewWhite();
    }
    // x & (x - 1) is 0 for a power of two: 16 & 15 gives 0, 12 & 11 gives 8. It is also 0 for x =
    // 0, hence the separate zero tests.
    if ((dims.x & (dims.x - 1)) || (dims.y & (dims.y - 1)) || !dims.x || !dims.y) {
        wchar_t* display = FileMakeDisplayName(name);
        LogMsgUnicode(2, L"MdlTex: Invalid texture dimensions for '%s'", display);
        MemFree(display);
        GrImageFree(bits);
        return NewWhite();
    }
    // Block textures below one block a side are not drawn by mip colour either.
    if ((format != GR_FORMAT_DXT1 && format != GR_FORMAT_DXT3 && format != GR_FORMAT_DXT5) || dims.x < 4 ||
        dims.y < 4) {
        // Until GrTextureCreate takes the levels over, each way out after a successful load has to
        // free them here.
        GrImageFree(bits);
        return NewWhite();
    }
    levels = MdlTexRecolorLevels(bits, format, dims, levels);
    return GrTextureCreate(bits, format, dims, levels, GR_TEXTURE_TRANSFER_OWNERSHIP);
}

// For 16 x 8 the walk visits 8 x 4, 4 x 2 and 2 x 1 and stops at 1 x 0 with level 4, so a file
// with 5 levels gives 4 and one with 2 gives 2. The 8 x 4 level has 32 / 16 = 2 blocks. Level 1
// takes the first colour pair, level 2 the second, and level 3 and beyond the third.
uint32_t MdlTexRecolorLevels(ImgLevels bits, uint32_t format, const Coord2u& dims, uint32_t levels) {
    uint32_t level = 1;
    for (uint32_t w = dims.x / 2, h = dims.y / 2; w && h; w /= 2, h /= 2, ++level) {
        // Levels the file lacks are absent: the texture makes them.
        if (level < levels && bits[level])
            Recolor(bits[level], format, (w * h) / 16, s_mipColors[level < 3 ? level - 1 : 2]);
    }
    return level < levels ? level : levels;
}

// Both results are stored handles, the state's or the record's, not new references. The index test
// also ensures that the array is never allocated for a record without paths.
HGrTexture MdlTexGetMipView(CMdlGeom* geom, uint32_t index) {
    if (index >= geom->m_baseTexCount)
        return MdlTexGetSolid(MDL_TEX_PLACEHOLDER);
    if (!geom->m_mipTexs) {
        geom->m_mipTexs =
            static_cast<HHandle*>(MemAlloc(sizeof(HHandle) * geom->m_baseTexCount, MEM_ZERO, __FILE__, __LINE__));
        for (uint32_t i = 0; i < geom->m_baseTexCount; ++i)
            geom->m_mipTexs[i] = MdlTex(geom->m_fileName, geom->m_baseTexs[i]);
    }
    return geom->m_mipTexs[index];
}

HGrTexture MdlTexCreateBlank(uint32_t flags) {
    return GrTextureCreate(s_blankLevels, GR_FORMAT_DXT1, {4, 4}, 3, flags);
}
