// The tabard registry of uitabardregistry.h.
#include "ui/uitabardregistry.h"

#include <cstring>

#include "base/os/win32/ossys.h"
#include "base/rtl/array.h"
#include "base/rtl/assertion.h"
#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "base/rtl/hash.h"
#include "base/rtl/mem.h"
#include "client/composite/composite.h"
#include "engine/gr/grdevice.h"
#include "engine/gr/grmaterial.h"
#include "engine/gr/grtexture.h"

namespace {

const uint32_t RESOLUTION_HIGH = 0;
const uint32_t RESOLUTION_LOW = 1;
const uint32_t OVERLAY_ART = 107270;
const uint32_t OVERLAY_TEXTURE_FLAGS = 0x10;
const uint32_t UNPACK_LOWER_HALF = 1;
const uint32_t LAYER_OPERATIONS[2] = {7, 13};
const uint32_t TABARD_LAYER_FLAGS[2] = {0x800, 0x800};
const uint32_t TABARD_MATERIAL_FLAGS = 992;

struct TabardKey {
    using Arg = const UiTabardDesc*;
    UiTabardDesc m_desc;
    static uint32_t Hash(const UiTabardDesc* desc) {
        uint32_t hash = HASH_SEED;
        HashBytes(&hash, desc, sizeof(*desc));
        return hash;
    }
    bool Equals(const UiTabardDesc* desc) const { return !std::memcmp(&m_desc, desc, sizeof(m_desc)); }
};

// The key comes first: the table reads it at the start of the record.
struct Tabard {
    TabardKey key;
    THashLink<Tabard> hashLink;
    uint32_t refCount;
    HGrMaterial material;  // null when it could not be built
    uint32_t id;
};

struct Registry {
    THashTable<Tabard, TabardKey> table{int32_t(offsetof(Tabard, hashLink))};
    TArray<Tabard*> byId;  // index 0 is never handed out
    TArray<uint32_t> freeIds;
};

Registry& State() {
    static Registry s_registry;
    return s_registry;
}

Tabard* FindTabard(uint32_t id) {
    Registry& registry = State();
    ASSERT_MSG(id && id < registry.byId.Count(), "m_idMgr.Validate(tabardId)");
    if (!id || id >= registry.byId.Count())
        return nullptr;
    ASSERT_MSG(registry.byId[id], "m_refArray[index]");
    return registry.byId[id];
}

uint32_t NewId(Tabard* tabard) {
    Registry& registry = State();
    if (!registry.byId.Count())
        registry.byId.Add(nullptr);
    uint32_t id;
    if (registry.freeIds.Count()) {
        id = registry.freeIds.Pop();
        registry.byId[id] = tabard;
    } else {
        id = registry.byId.Count();
        registry.byId.Add(tabard);
    }
    return id;
}

// The emblem painted into a new texture; a plain tabard without a kind stays unpainted, since
// the painter needs an emblem or a colour.
HGrTexture EmblemTexture(const UiTabardDesc& desc) {
    uint32_t resolution = (desc.flags & UI_TABARD_FLAG_LOW_RES) ? RESOLUTION_LOW : RESOLUTION_HIGH;
    HGrTexture texture = CompositeCreateTabardTexture(resolution);
    if (!texture)
        return nullptr;
    if (!(desc.flags & UI_TABARD_FLAG_NO_EMBLEM))
        CompositeBuildTabardWords(texture, resolution, desc.emblem.words, desc.kind);
    else if (desc.kind)
        CompositeBuildTabard(texture, resolution, nullptr, desc.kind);
    GrTextureUnpack(texture, UNPACK_LOWER_HALF);
    return texture;
}

// Emblem and overlay in one pass of two stages, when the device can draw that. Without a device
// there is none to ask: the layered material draws on any.
HGrMaterial OnePassMaterial(const HGrTexture textures[2]) {
    if (!GrDeviceHasDefault())
        return nullptr;
    const uint32_t bufferOp = 7, stages = 2;
    const uint32_t argMask[2] = {3, 3};
    HGrMaterial material =
        GrMaterialCreateFromPasses(1, &bufferOp, &stages, stages, argMask, textures, LAYER_OPERATIONS, LAYER_OPERATIONS,
                                   TABARD_LAYER_FLAGS, nullptr, nullptr, TABARD_MATERIAL_FLAGS, 0);
    if (material && !GrDeviceValidateMaterial(nullptr, material)) {
        HandleClose(material);
        return nullptr;
    }
    return material;
}

HGrMaterial BuildMaterial(const UiTabardDesc& desc) {
    HGrTexture textures[2] = {EmblemTexture(desc), nullptr};
    uint32_t layers = 1;
    HGrMaterial material = nullptr;
    if (desc.flags & UI_TABARD_FLAG_OVERLAY) {
        wchar_t art[FILE_ID_NAME_CHARS];
        FileMakeIdName(OVERLAY_ART, art);
        textures[1] = GrTextureCreateFromFile(art, OVERLAY_TEXTURE_FLAGS);
        layers = 2;
        material = OnePassMaterial(textures);
    }
    if (!material)
        material = GrMaterialCreate(layers, textures, LAYER_OPERATIONS, TABARD_LAYER_FLAGS, nullptr, nullptr,
                                    TABARD_MATERIAL_FLAGS, 0);
    for (HGrTexture texture : textures)
        HandleCloseSafe(texture);
    return material;
}

}  // namespace

uint32_t UiTabardAcquire(const UiTabardDesc& desc) {
    Registry& registry = State();
    Tabard* tabard = registry.table.Find(&desc);
    if (!tabard) {
        tabard = MemNewObject<Tabard>(__FILE__, __LINE__);
        tabard->key.m_desc = desc;
        tabard->refCount = 0;
        // Built here rather than when first drawn: whether the device takes the one-pass material
        // can only be asked outside a frame's drawing.
        tabard->material = BuildMaterial(desc);
        tabard->id = NewId(tabard);
        registry.table.Add(tabard, TabardKey::Hash(&desc));
    }
    ++tabard->refCount;
    return tabard->id;
}

void UiTabardRelease(uint32_t id) {
    Tabard* tabard = FindTabard(id);
    if (!tabard)
        return;
    ASSERT_MSG(tabard->refCount, "m_refCount");
    if (--tabard->refCount)
        return;
    Registry& registry = State();
    registry.byId[id] = nullptr;
    registry.freeIds.Add(id);
    HandleCloseSafe(tabard->material);
    registry.table.Remove(tabard);
    MemDeleteObject(tabard);
}

HGrMaterial UiTabardGetMaterial(uint32_t id) {
    ASSERT_MSG(id, "m_tabardId");
    Tabard* tabard = FindTabard(id);
    if (!tabard || !tabard->material)
        return nullptr;
    return HandleDuplicate(tabard->material);
}
