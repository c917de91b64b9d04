// Implements the debug materials of grdebug.h.
#include "engine/gr/grdebug.h"

#include "base/rtl/assertion.h"
#include "base/rtl/mem.h"
#include "engine/gr/grdeviceint.h"
#include "engine/gr/grmaterialint.h"
#include "engine/gr/grtextureint.h"
#include "engine/gr/img/imgdxt.h"

namespace {

// Material flags of a pair's two materials: the second differs by bit 0x80.
const uint32_t DEBUG_FLAGS_FIRST = 0x100;
const uint32_t DEBUG_FLAGS_SECOND = 0x180;
// Set on the second layer of the substitutes for modes 3 and 4.
const uint32_t DEBUG_LAYER_BIT22 = 1u << 22;
// Material flags that send a material to the third pair of the mode-5 set, and the shader word
// bit that sends it to the second.
const uint32_t DEBUG_SET_FLAGS_PAIR2 = 0xE0000;
const uint32_t DEBUG_SET_WORD_PAIR1 = 1u << 26;

// A 4 x 4 DXT1 texture of one solid colour, one reference for the caller.
CIGrTexture* SolidTexture(uint32_t rgb) {
    // One DXT1 block is 8 bytes and covers 4 x 4 texels, so these two words are the whole texture.
    uint32_t block[2];
    ImgDxtColorBlockSolid(block, 0xFF000000 | rgb, true);
    uint8_t* levels[2] = {reinterpret_cast<uint8_t*>(block), nullptr};
    return IGrTextureCreate(levels, GR_FORMAT_DXT1, Coord2u(4, 4), 1, 0);
}

// Parallel arrays, one slot per texture layer; just the first `count` slots are used.
struct DebugLayers {
    uint32_t count;
    uint32_t colors[2];
    uint32_t ops[2];
    uint32_t flags[2];
};

// Builds one substitute: makes the layer textures, creates a material over them and reads the four
// draw words back from that material. The entry keeps the material's reference, which ~CIGrDebug
// releases.
void MakeEntry(GrDebugEntry* entry, const DebugLayers& layers, uint32_t materialFlags) {
    CIGrTexture* textures[2] = {};
    for (uint32_t i = 0; i < layers.count; ++i) {
        // A layer of the colour of the one before uses the same texture again.
        if (i && layers.colors[i] == layers.colors[i - 1]) {
            // The extra reference lets the loop below release once per layer, shared texture or
            // not. In mode 3 both layers are 0x202020, so one texture is released twice.
            textures[i] = textures[i - 1];
            textures[i]->AddRef();
        } else {
            textures[i] = SolidTexture(layers.colors[i]);
        }
    }
    const int32_t texArray[2] = {0, 0}, texTransform[2] = {-1, -1};
    CIGrMaterial* material = IGrMaterialCreate(layers.count, textures, layers.ops, layers.flags, texArray, texTransform,
                                               materialFlags, 0);
    ASSERT(material);
    // The material holds the textures now.
    for (uint32_t i = 0; i < layers.count; ++i)
        textures[i]->Release();
    GrMaterialInfo info;
    IGrMaterialGetInfo(material, &info);
    *entry = {material, info.shaderId, info.shaderFlags, info.collageId, info.materialFlags};
}

class CGrDebugMaterialPair : public CIGrDebug {
public:
    void SelectMaterial(uint32_t* shaderId, uint32_t* shaderFlags, uint32_t* collageId,
                        uint32_t* materialFlags) const override {
        Take(m_entries[(*materialFlags & 0x80) ? 1 : 0], shaderId, shaderFlags, collageId, materialFlags);
    }
};

class CGrDebugMaterialSet : public CIGrDebug {
public:
    void SelectMaterial(uint32_t* shaderId, uint32_t* shaderFlags, uint32_t* collageId,
                        uint32_t* materialFlags) const override {
        // The material flags win over the shader word. With 1 << 17 and 0x80 in the material flags
        // the result is pair 2, second material, entry 5, even if bit 26 of the shader word is
        // set.
        uint32_t pair = (*materialFlags & DEBUG_SET_FLAGS_PAIR2) ? 2 : (*shaderFlags & DEBUG_SET_WORD_PAIR1) ? 1 : 0;
        Take(m_entries[2 * pair + ((*materialFlags & 0x80) ? 1 : 0)], shaderId, shaderFlags, collageId, materialFlags);
    }
};

// Serves modes 2 to 4, which differ in their layers and in whether clears are forced. The object
// is returned without a reference added here; IGrDebugCreate does that.
CIGrDebug* MakePair(const DebugLayers& layers, uint32_t forceClear) {
    CGrDebugMaterialPair* pair = MemNewObject<CGrDebugMaterialPair>(__FILE__, __LINE__);
    pair->m_forceClear = forceClear;
    MakeEntry(&pair->m_entries[0], layers, DEBUG_FLAGS_FIRST);
    MakeEntry(&pair->m_entries[1], layers, DEBUG_FLAGS_SECOND);
    pair->m_entryCount = 2;
    return pair;
}

CIGrDebug* MakeSet() {
    CGrDebugMaterialSet* set = MemNewObject<CGrDebugMaterialSet>(__FILE__, __LINE__);
    // Colours stand in the order SelectMaterial indexes them, two per pair. Within the second and
    // third pair they are equal, so those materials differ by their flags alone.
    const uint32_t colors[6] = {0xE0E0E0, 0x00A0FF, 0xFF0000, 0xFF0000, 0xE000E0, 0xE000E0};
    for (uint32_t i = 0; i < 6; ++i) {
        const DebugLayers layer = {1, {colors[i], 0}, {0, 0}, {34, 0}};
        MakeEntry(&set->m_entries[i], layer, (i & 1) ? DEBUG_FLAGS_SECOND : DEBUG_FLAGS_FIRST);
    }
    set->m_entryCount = 6;
    return set;
}

}  // namespace

CIGrDebug::~CIGrDebug() {
    // Relies on m_entryCount matching the filled entries: a count too low would leak materials,
    // one too high would hit the assertion.
    for (uint32_t i = 0; i < m_entryCount; ++i) {
        ASSERT(m_entries[i].m_material);
        m_entries[i].m_material->Release();
    }
}

// Overwrites all four words. The callers work out the entry from the incoming flags first, as
// these are gone afterwards.
void CIGrDebug::Take(const GrDebugEntry& entry, uint32_t* shaderId, uint32_t* shaderFlags, uint32_t* collageId,
                     uint32_t* materialFlags) const {
    ASSERT(entry.m_material);
    *shaderId = entry.shaderId;
    *shaderFlags = entry.shaderFlags;
    *collageId = entry.collageId;
    *materialFlags = entry.materialFlags;
}

CIGrDebug* IGrDebugCreate(uint32_t debugMode) {
    CIGrDebug* debug = nullptr;
    switch (debugMode) {
        case 2:
            debug = MakePair({1, {0x202020, 0}, {3, 0}, {0, 0}}, 1);
            break;
        case 3:
            debug = MakePair({2, {0x202020, 0x202020}, {3, 3}, {0, DEBUG_LAYER_BIT22}}, 1);
            break;
        case 4:
            debug = MakePair({2, {0xE0E0FF, 0x303040}, {0, 0}, {34, DEBUG_LAYER_BIT22}}, 0);
            break;
        case 5:
            debug = MakeSet();
            break;
        default:
            break;
    }
    if (debug)
        debug->AddRef();
    // Command layout: the header followed by one word. It is queued for every mode, so that
    // leaving mode 1 for another one turns the display off again.
    struct ShowPerfHud {
        DdiCmdHeader hdr;
        uint32_t show;
    };
    // Goes to the default device, whichever device the debug object is meant for.
    ShowPerfHud* cmd =
        static_cast<ShowPerfHud*>(IGrDeviceAllocCommandById(IGrDeviceGetDefaultId(), 1, sizeof(ShowPerfHud)));
    cmd->hdr.type = DDI_CMD_SHOW_PERF_HUD;
    cmd->show = debugMode == 1;
    return debug;
}

// A null `debug` means no debug object and changes nothing. Flags already set are kept: a clear
// with flags 2 goes out with 3 in modes 2 and 3.
void IGrDebugAdjustClear(CIGrDebug* debug, uint32_t* flags, uint32_t* color) {
    if (!debug || !debug->m_forceClear)
        return;
    *flags |= 1;
    *color = 0x80;
}
