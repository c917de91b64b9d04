// Implements zonedefs.h.
#include "engine/map/zones/zonedefs.h"

#include <cmath>
#include <cstddef>
#include <cstring>
#include <new>

#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "base/rtl/str.h"
#include "engine/model/model.h"

namespace {

// Keeps ground-cover definitions by id and by name, along with two tables of model data. The
// arrays of a definition must pass ZoneDefCheck before ZoneDefCreate packs them into one memory
// block and files it in defArray. Reference counts only mark a definition as in use; ZoneDefPurge
// is what frees the unused ones. A layer's level follows from its spacing, and its fade start from
// the reach of that level at the detail held in CZoneDefs. The model tables are separate: the
// cluster list is replaced as a whole, while the file information is a cache that lasts until
// CZoneModels is destroyed.
const float BASE_REACH[ZONE_LEVEL_COUNT] = {1920.0f, 4416.0f, 7296.0f, 12288.0f, 15360.0f};
const float FADE_MARGINS[] = {500.0f, 1000.0f, 2000.0f};
const float MAX_SCALE_VARIATION = 0.5f;
const uint32_t TEXTURE_SIZE_CODES = 17;
const float MIN_VIEW_DISTANCE = 3000.0f;
const float MAX_VIEW_DISTANCE = 16000.0f;
const float VIEW_DISTANCE_FACTOR = 5.2083335f / 0.767327f;

// The smallest level whose cells are ten times the spacing, else the coarsest.
uint32_t LayerLevel(float spacing) {
    for (uint32_t level = 0; level + 1 < ZONE_LEVEL_COUNT; ++level) {
        // The limits are 9.6, 19.2, 38.4 and 76.8: a spacing of 12 fails the first test, passes
        // the second and gives level 1, while a spacing of 100 passes none and falls through to
        // level 4.
        if (spacing < 0.1f * 96.0f * float(1u << level))
            return level;
    }
    return ZONE_LEVEL_COUNT - 1;
}

// The margin is taken off the reach, but fading never starts nearer than half of it: at level 0
// and detail 1, class 2 gives 1920 - 2000 = -80, so the result is 960. A class of 3 or more uses
// the middle margin.
float FadeStart(uint32_t level, uint32_t fadeClass, uint32_t detail) {
    float margin = fadeClass < 3 ? FADE_MARGINS[fadeClass] : FADE_MARGINS[1];
    float reach = ZoneLevelReach(level, detail);
    return std::fmax(reach - margin, reach / 2.0f);
}

uint32_t ModelTotal(const ZoneDefData& data) {
    uint32_t total = 0;
    for (uint32_t i = 0; i < data.layerCount; ++i)
        total += data.modelCount[i];
    return total;
}

// Hands out `count` items at the cursor and moves it on in steps of 8 bytes, so 3 floats take 16.
// Rounded must round the same way, or the block sized in ZoneDefCreate would not match what is
// carved from it.
template <typename T>
T* Carve(uint8_t** at, uint32_t count) {
    auto* out = reinterpret_cast<T*>(*at);
    *at += (size_t(count) * sizeof(T) + 7) & ~size_t(7);
    return out;
}

size_t Rounded(size_t bytes) {
    return (bytes + 7) & ~size_t(7);
}

}  // namespace

float ZoneLevelReach(uint32_t level, uint32_t detail) {
    // From detail 2 on, level 0 reaches twice as far as plain scaling gives: 2 * 2 * 1920 = 7680
    // instead of 3840.
    if (level == 0 && detail > 1)
        return 2.0f * float(detail) * BASE_REACH[0];
    return float(detail) * BASE_REACH[level];
}

CZoneDefs::CZoneDefs() : byName(int32_t(offsetof(ZoneDef, link))) {
    defArray.Add(nullptr);
    detail = 1;
}

CZoneDefs::~CZoneDefs() {
    // Frees what has no references; a definition still referenced here trips the assertion below,
    // so references must be released first.
    ZoneDefPurge(this);
    for (ZoneDef* def : defArray)
        ASSERT_MSG(!def, "!*ptr");
}

bool ZoneDefCheck(const CZoneDefs* defs, const ZoneDefData& data) {
    if (data.id > ZONE_DEF_MAX_ID || (data.id < defs->defArray.Count() && defs->defArray[data.id])) {
        LogMsg(2, "Zones: definition id %u is taken or out of range", data.id);
        return false;
    }
    // Where the layer's models begin in the flattened arrays: with model counts 3 and 2, the
    // second layer reads entries 3 and 4.
    uint32_t first = 0;
    for (uint32_t i = 0; i < data.layerCount; ++i) {
        bool finite = std::isfinite(data.spacing[i]) && std::isfinite(data.exclusion[i]) &&
                      std::isfinite(data.density[i]);
        if (!finite || !(data.scale[i] >= 0.0f && data.scale[i] <= MAX_SCALE_VARIATION) ||
            data.pattern[i] >= ZONE_PATTERNS || data.modelCount[i] > ZONE_LAYER_MAX_MODELS) {
            LogMsg(2, "Zones: definition %u has an invalid layer %u", data.id, i);
            return false;
        }
        for (uint32_t k = 0; k < data.modelCount[i]; ++k) {
            if (!std::isfinite(data.probability[first + k])) {
                LogMsg(2, "Zones: definition %u has an invalid layer %u", data.id, i);
                return false;
            }
        }
        first += data.modelCount[i];
    }
    return true;
}

ZoneDef* ZoneDefCreate(CZoneDefs* defs, const ZoneDefData& data) {
    uint32_t id = data.id;
    if (!id) {
        if (defs->freeIds.Count())
            id = defs->freeIds.Pop();
        else
            id = defs->defArray.Count();
    }
    // Ids may arrive with gaps; the entries skipped over stay null, which ZoneDefGet reports as no
    // definition.
    while (defs->defArray.Count() <= id)
        defs->defArray.Add(nullptr);
    ASSERT_MSG(!defs->defArray[id], "!m_defArray[id]");

    uint32_t models = ModelTotal(data);
    if (!models) {
        if (data.name)
            LogMsg(1, "Zones: Zone definition %S has zero models", data.name);
        else
            LogMsg(1, "Zones: Zone id #%d has zero models", int32_t(id));
    }
    size_t nameChars = data.name ? StrLen(data.name) + 1 : 0;
    size_t modelChars = 0;
    for (uint32_t k = 0; k < models; ++k)
        modelChars += StrLen(data.names[k]) + 1;
    // The terms must match the Carve calls below one for one: the layers, two float arrays, the
    // flags and two pointer arrays. The strings come last and need no rounding, as nothing follows
    // them.
    size_t bytes = Rounded(sizeof(ZoneDef)) + Rounded(data.layerCount * sizeof(ZoneLayer)) +
                   Rounded(models * sizeof(float)) * 2 + Rounded(models * sizeof(uint32_t)) +
                   Rounded(models * sizeof(void*)) * 2 + (nameChars + modelChars) * sizeof(wchar_t);
    auto* block = static_cast<uint8_t*>(MemAlloc(bytes, 0, __FILE__, __LINE__));
    auto* def = ::new (block) ZoneDef();
    uint8_t* at = block + Rounded(sizeof(ZoneDef));
    def->id = id;
    // Nothing holds the new definition yet, so a ZoneDefPurge before the first ZoneDefAddRef would
    // free it.
    def->refCount = 0;
    def->layerCount = data.layerCount;
    def->layers = Carve<ZoneLayer>(&at, data.layerCount);
    float* probability = Carve<float>(&at, models);
    float* fadeDistance = Carve<float>(&at, models);
    uint32_t* flags = Carve<uint32_t>(&at, models);
    auto** names = Carve<const wchar_t*>(&at, models);
    auto** info = Carve<ZoneModelInfo*>(&at, models);
    auto* chars = reinterpret_cast<wchar_t*>(at);
    def->name.m_str = nullptr;
    if (data.name) {
        std::memcpy(chars, data.name, nameChars * sizeof(wchar_t));
        def->name.m_str = chars;
        chars += nameChars;
    }
    for (uint32_t k = 0; k < models; ++k) {
        size_t length = StrLen(data.names[k]) + 1;
        std::memcpy(chars, data.names[k], length * sizeof(wchar_t));
        names[k] = chars;
        chars += length;
        probability[k] = data.probability[k];
        flags[k] = data.modelFlags[k];
        info[k] = nullptr;
        fadeDistance[k] = 0.0f;
    }
    uint32_t first = 0;
    for (uint32_t i = 0; i < data.layerCount; ++i) {
        ZoneLayer& layer = def->layers[i];
        layer.level = LayerLevel(data.spacing[i]);
        layer.fadeClass = data.fadeClass[i];
        layer.fadeStart = FadeStart(layer.level, layer.fadeClass, defs->detail);
        layer.spacing = data.spacing[i];
        layer.exclusion = data.exclusion[i];
        layer.density = data.density[i];
        layer.scale = data.scale[i];
        ASSERT_MSG(layer.scale >= 0 && layer.scale <= MAX_SCALE_VARIATION, "curr->scale >= 0 && curr->scale <= 0.5f");
        layer.pattern = data.pattern[i];
        layer.modelCount = data.modelCount[i];
        layer.probability = probability + first;
        layer.modelFlags = flags + first;
        layer.names = names + first;
        layer.info = info + first;
        layer.fadeDistance = fadeDistance + first;
        first += layer.modelCount;
    }
    defs->defArray[id] = def;
    if (def->name.m_str)
        defs->byName.Add(def, StrHashI(def->name.m_str));
    return def;
}

void ZoneDefAddRef(CZoneDefs*, ZoneDef* def) {
    ++def->refCount;
}

// Reaching zero frees nothing; the definition can still be found by id until the next
// ZoneDefPurge, and may be referenced again before that.
void ZoneDefRelease(CZoneDefs*, ZoneDef* def) {
    ASSERT_MSG(def->refCount, "def->refCount");
    --def->refCount;
}

void ZoneDefPurge(CZoneDefs* defs) {
    ASSERT_MSG(defs->defArray.Count(), "m_defArray.Count()");
    for (uint32_t id = 1; id < defs->defArray.Count(); ++id) {
        ZoneDef* def = defs->defArray[id];
        if (!def || def->refCount)
            continue;
        // Placement new built the record, so its destructor is called by hand. Freeing the one
        // block then also releases the layers, arrays and strings, so pointers into them end here.
        def->~ZoneDef();
        MemFree(def);
        defs->defArray[id] = nullptr;
        defs->freeIds.Add(id);
    }
}

ZoneDef* ZoneDefGet(const CZoneDefs* defs, uint32_t id) {
    return id < defs->defArray.Count() ? defs->defArray[id] : nullptr;
}

CZoneModels::CZoneModels()
    : list(int32_t(offsetof(ZoneModelEntry, link))), info(int32_t(offsetof(ZoneModelInfo, link))) {}

namespace {

template <typename T, typename K>
void FreeNamed(THashTable<T, K>* table) {
    while (T* entry = table->Head()) {
        table->Remove(entry);
        MemFree(const_cast<wchar_t*>(entry->name.m_str));
        MemDeleteObject(entry);
    }
}

void EmptyList(CZoneModels* models) {
    FreeNamed(&models->list);
    models->count = 0;
}

}  // namespace

CZoneModels::~CZoneModels() {
    FreeNamed(&list);
    FreeNamed(&info);
}

// Sizes grow one side at a time, width first: code 0 is 8 x 8, code 1 is 16 x 8, code 2 is 16 x 16
// and code 15 is 2048 x 1024.
void ZoneTextureSize(uint32_t code, uint32_t* width, uint32_t* height) {
    ASSERT(code < TEXTURE_SIZE_CODES);
    if (code == TEXTURE_SIZE_CODES - 1) {
        *width = *height = 2048;
        return;
    }
    *width = 8u << ((code + 1) / 2);
    *height = 8u << (code / 2);
}

void ZoneModelsSetList(CZoneModels* models, uint32_t count, const wchar_t* const* names, const uint8_t* codes) {
    EmptyList(models);
    for (uint32_t i = 0; i < count; ++i) {
        // A repeated name keeps the size of its first appearance and uses up no id: A, B, A, C get
        // the ids 1, 2 and 3.
        if (models->list.Find(names[i]))
            continue;
        auto* entry = MemNewObject<ZoneModelEntry>(__FILE__, __LINE__);
        entry->name.m_str = StrDup(names[i]);
        entry->id = ++models->count;
        ZoneTextureSize(codes[i], &entry->width, &entry->height);
        models->list.Add(entry, StrHashI(names[i]));
    }
}

const ZoneModelEntry* ZoneModelsFind(const CZoneModels* models, const wchar_t* name) {
    return models->list.Find(name);
}

// On failure the pairs before the missing name have already been written.
bool ZoneModelsGetSizes(const CZoneModels* models, uint32_t count, const wchar_t* const* names, uint32_t (*sizes)[2]) {
    for (uint32_t i = 0; i < count; ++i) {
        const ZoneModelEntry* entry = models->list.Find(names[i]);
        // A definition's level-0 model missing from the chunk's cluster list.
        if (!entry) {
            LogMsg(2, "Zones: cluster model %S is not in the model list", names[i]);
            return false;
        }
        sizes[i][0] = entry->width;
        sizes[i][1] = entry->height;
    }
    return true;
}

const ZoneModelInfo* ZoneModelInfoGet(CZoneModels* models, const wchar_t* name) {
    if (const ZoneModelInfo* found = models->info.Find(name))
        return found;
    auto* info = MemNewObject<ZoneModelInfo>(__FILE__, __LINE__);
    info->name.m_str = StrDup(name);
    info->collisionRadius = 0.0f;
    info->height = 0.0f;
    info->viewDistance = MIN_VIEW_DISTANCE;
    info->seeThrough = 0;
    // Added before the file is opened, so a model whose collision data cannot be opened is cached
    // with the defaults above and is not tried again.
    models->info.Add(info, StrHashI(name));
    HFile file = ModelOpenCollisionData(name, nullptr);
    if (!file)
        return info;
    uint32_t geometryFlags = 0;
    TArray<ModelFileRecord> bounds;
    ModelFileReadInfo(file, nullptr, &geometryFlags, nullptr, &bounds);
    HandleClose(file);
    for (const ModelFileRecord& record : bounds) {
        float a, b;
        std::memcpy(&a, &record.words[1], 4);
        std::memcpy(&b, &record.words[2], 4);
        if (record.words[0] == 0) {
            // A record of kind 0 gives the height only while none is set, whereas kind 1
            // overwrites it, so a nonzero height from kind 1 wins in either order.
            if (info->height == 0.0f)
                info->height = b;
            // The factor is about 6.79: 250 and 300 give a size of 500 and a distance of about
            // 3394. Sizes below about 442 end at the lower limit, those above about 2357 at the
            // upper one.
            float distance = std::fmax(2.0f * a, b) * VIEW_DISTANCE_FACTOR;
            info->viewDistance = std::fmin(std::fmax(distance, MIN_VIEW_DISTANCE), MAX_VIEW_DISTANCE);
        } else if (record.words[0] == 1) {
            info->collisionRadius = a;
            info->height = b;
        }
    }
    info->seeThrough = (geometryFlags >> 6) & 1;
    return info;
}

void ZoneDefsCollectClusterModels(const CZoneDefs* defs, bool onlyReferenced, TArray<const wchar_t*>* names) {
    // Only names added by this call are compared; whatever the caller already had in the list is
    // neither checked nor changed.
    uint32_t first = names->Count();
    for (const ZoneDef* def : defs->defArray) {
        if (!def || (onlyReferenced && !def->refCount))
            continue;
        for (uint32_t i = 0; i < def->layerCount; ++i) {
            const ZoneLayer& layer = def->layers[i];
            if (layer.level)
                continue;
            for (uint32_t k = 0; k < layer.modelCount; ++k) {
                bool seen = false;
                for (uint32_t n = first; n < names->Count() && !seen; ++n)
                    seen = !StrCmpI((*names)[n], layer.names[k]);
                // Stores the definition's own pointer, not a copy of the text, so it must not be
                // used after that definition is purged.
                if (!seen)
                    names->Add(layer.names[k]);
            }
        }
    }
}
