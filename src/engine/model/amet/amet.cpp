// Loading, checking and searching AMET effect files.
#include "engine/model/amet/amet.h"

#include <cstdlib>
#include <cstring>

#include "base/os/win32/ospath.h"
#include "base/rtl/assertion.h"
#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "base/rtl/path.h"
#include "base/rtl/str.h"
#include "engine/gr/grsolid.h"
#include "engine/model/mdlload.h"

namespace {

const uint32_t AMET_VERSION = 1;
const uint32_t AMET_OPEN_FLAGS = 9;
// Slots from -3 upward are accepted. The file stores them as u32, so 0xFFFFFFFD reads as -3 and
// passes, while 0xFFFFFFFC reads as -4 and is refused.
const int32_t AMET_LOWEST_TEX_ARRAY = -3;
const size_t ART_FOLDER_CHARS = 260;

ModelEffectTable s_archiveTable;
ModelEffectTable s_diskTable;

// The offset counts from the field's own address, so `field` must point into the file's buffer; a
// copy of the field in a local would resolve to an unrelated address. For example, keyValues sits
// at byte 20, and a rel of 56 there addresses byte 76, just past the header. Nothing is
// bounds-checked here, because AmetChecker has done that at load.
const uint8_t* Target(const void* field) {
    int32_t rel;
    std::memcpy(&rel, field, sizeof(rel));
    return static_cast<const uint8_t*>(field) + rel;
}

// Checks every offset, count and index of a file against its bytes before anything uses them.
class AmetChecker {
public:
    AmetChecker(const uint8_t* data, uint32_t bytes) : m_data(data), m_bytes(bytes) {}

    // Works from the outside in: the header, then the arrays it names, then the records those
    // arrays address. Each step reads only bytes that an earlier step has proved to be inside the
    // file.
    bool Check() {
        const auto* h = reinterpret_cast<const AmetHeader*>(m_data);
        if (m_bytes < sizeof(AmetHeader))
            return false;
        m_idMode = h->flags & AMET_FLAG_ID_MODE;
        uint32_t n = h->effectCount, m = h->mtlCount;
        const uint32_t* keys = Array(&h->keyValues, n, 4);
        const uint32_t* layered = Array(&h->layeredEffects, n, 4);
        const uint32_t* mtlKeys = Array(&h->mtlKeys, m, 4);
        const uint32_t* mtlEffects = Array(&h->mtlEffects, n, 4);
        const uint32_t* textures = Array(&h->textures, h->texCount, 4);
        if (!keys || !layered || !mtlKeys || !mtlEffects || !textures || !Array(&h->colors, h->colorCount, 4))
            return false;
        // Set only once the top-level arrays have passed, since CheckLayered and CheckEntries use
        // its counts as limits for their indices.
        m_header = h;
        // In id mode the keys are plain numbers that are only compared. In name mode the lookup
        // follows them as rels, so each must reach a terminated string.
        for (uint32_t i = 0; i < m; ++i) {
            if (!m_idMode && !String(&mtlKeys[i]))
                return false;
        }
        for (uint32_t i = 0; i < h->texCount; ++i) {
            if (m_idMode ? !textures[i] || textures[i] > FILE_ID_NAME_LAST : !String(&textures[i]))
                return false;
        }
        for (uint32_t i = 0; i < n; ++i) {
            if (!CheckLayered(&layered[i]) || !CheckEntries(&mtlEffects[i], m))
                return false;
        }
        return true;
    }

private:
    // The array of `count` elements of `size` bytes that the rel at `field` addresses.
    const uint32_t* Array(const void* field, uint64_t count, uint32_t size) {
        // Positions are 64-bit and signed, so a negative rel may point back to earlier data, and
        // one reaching before the file gives a negative start that is refused below.
        int64_t at = static_cast<const uint8_t*>(field) - m_data;
        int32_t rel;
        std::memcpy(&rel, field, sizeof(rel));
        int64_t start = at + rel;
        // In a 100-byte file, an array starting at 76 may hold six u32 (76 + 24 = 100), but a
        // seventh is refused. The 64-bit count keeps the product from wrapping. An array of no
        // elements still needs an aligned start that is not past the end.
        if (start < 0 || start % 4 || uint64_t(start) + count * size > m_bytes)
            return nullptr;
        return reinterpret_cast<const uint32_t*>(m_data + start);
    }
    bool String(const void* field) {
        int64_t at = static_cast<const uint8_t*>(field) - m_data;
        int32_t rel;
        std::memcpy(&rel, field, sizeof(rel));
        int64_t start = at + rel;
        if (start < 0 || start % 2)
            return false;
        // The terminator must lie wholly inside the file, so later readers can run to it without
        // knowing the file's size. A start at or past the end never enters the loop and fails.
        for (uint64_t c = uint64_t(start); c + 2 <= m_bytes; c += 2) {
            if (!m_data[c] && !m_data[c + 1])
                return true;
        }
        return false;
    }
    bool CheckLayered(const uint32_t* rel) {
        const auto* e = reinterpret_cast<const AmetLayeredEffect*>(Array(rel, 1, sizeof(AmetLayeredEffect)));
        if (!e)
            return false;
        uint32_t k = e->layerCount;
        const uint32_t* type = Array(&e->texType, k, 4);
        const uint32_t* index = Array(&e->texIndex, k, 4);
        const uint32_t* slots = Array(&e->texArray, k, 4);
        if (!Array(&e->texOp, k, 4) || !type || !index || !Array(&e->texFlags, k, 4) || !slots)
            return false;
        for (uint32_t i = 0; i < k; ++i) {
            // The index is checked against the array its kind selects, because
            // ModelEffectFindLayers indexes the texture arrays without a test of its own. A layer
            // of kind AMET_TEX_NONE has no texture, so its index may be anything.
            bool known = (type[i] == AMET_TEX_COLOR && index[i] < m_header->colorCount) ||
                         (type[i] == AMET_TEX_TEXTURE && index[i] < m_header->texCount) || type[i] == AMET_TEX_NONE;
            if (!known || int32_t(slots[i]) < AMET_LOWEST_TEX_ARRAY)
                return false;
        }
        return true;
    }
    bool CheckEntries(const uint32_t* rel, uint32_t m) {
        const auto* entries = reinterpret_cast<const AmetMtlEffect*>(Array(rel, m, sizeof(AmetMtlEffect)));
        if (!entries)
            return false;
        for (uint32_t i = 0; i < m; ++i) {
            // This has to stay a reference: Array and String work out a field's position from its
            // address, which a copied entry would not have.
            const AmetMtlEffect& e = entries[i];
            // An id-mode entry without a replacement is refused where it is used.
            if (m_idMode ? e.replacement > FILE_ID_NAME_LAST : !String(&e.replacement))
                return false;
            const uint32_t* type = Array(&e.texType, e.texCount, 4);
            const uint32_t* index = Array(&e.texIndex, e.texCount, 4);
            if (!type || !index)
                return false;
            for (uint32_t t = 0; t < e.texCount; ++t) {
                if (type[t] != AMET_TEX_OWN && !(type[t] == AMET_TEX_TEXTURE && index[t] < m_header->texCount))
                    return false;
            }
            const uint32_t* names = Array(&e.nameIndex, e.constCount, 4);
            const uint32_t* kinds = Array(&e.constType, e.constCount, 4);
            const uint32_t* values = Array(&e.valueIndex, e.constCount, 4);
            if (!names || !kinds || !values)
                return false;
            for (uint32_t c = 0; c < e.constCount; ++c) {
                // Constants of other kinds are skipped, so their name and value indices remain
                // unchecked and must not be passed to ModelEffectConstName or
                // ModelEffectConstValue.
                if (kinds[c] != AMET_CONST_FIXED)
                    continue;
                // Index i needs an array of i + 1 elements. The sum is made in 64 bits so that
                // index 0xFFFFFFFF does not wrap to a count of 0 and pass. The array is proved
                // first, since the name's rel is read out of it.
                const uint32_t* name = Array(&m_header->constNames, uint64_t(names[c]) + 1, 4);
                if (!name || !String(&name[names[c]]) || !Array(&m_header->constValues, uint64_t(values[c]) + 1, 16))
                    return false;
            }
        }
        return true;
    }

    const uint8_t* m_data;
    uint32_t m_bytes;
    const AmetHeader* m_header = nullptr;
    bool m_idMode = false;
};

// The stored layer operations and flags become the graphics core's, in place, once per load.
void ConvertEffectLayers(AmetHeader* h) {
    // Writes over the table's own copy of the file, which is why the casts drop const.
    // ModelEffectFindLayers then hands the values out unchanged, so this must run before the first
    // lookup.
    const uint32_t* layered = AmetArray(&h->layeredEffects);
    for (uint32_t i = 0; i < h->effectCount; ++i) {
        auto* e = reinterpret_cast<AmetLayeredEffect*>(const_cast<uint8_t*>(Target(&layered[i])));
        auto* ops = const_cast<uint32_t*>(AmetArray(&e->texOp));
        auto* flags = const_cast<uint32_t*>(AmetArray(&e->texFlags));
        for (uint32_t l = 0; l < e->layerCount; ++l) {
            ops[l] = MdlConvertTexOp(ops[l]);
            flags[l] = MdlConvertLayerFlags(flags[l]);
        }
    }
}

// Fills arrays parallel to the file's texture and colour lists, so an index checked against
// texCount or colorCount also fits here. The table's effectData must be set first.
void LoadTextures(ModelEffectTable* table, const wchar_t* artFolder) {
    const AmetHeader* h = table->effectData;
    bool idMode = h->flags & AMET_FLAG_ID_MODE;
    const uint32_t* refs = AmetArray(&h->textures);
    if (h->texCount) {
        // Zeroed so that a slot skipped below stays null. With a count of 0 the array itself stays
        // null, which CloseAll accepts.
        table->textures = static_cast<HGrTexture*>(MemAlloc(sizeof(HGrTexture) * h->texCount, MEM_ZERO, __FILE__, __LINE__));
    }
    for (uint32_t i = 0; i < h->texCount; ++i) {
        wchar_t name[MAX_PATH];
        if (idMode) {
            FileMakeIdName(refs[i], name);
        } else {
            // The folder is empty when ModelEffectGetArtFolder failed; a relative name cannot be
            // resolved then, and its slot stays null.
            if (!*artFolder)
                continue;
            PathAddFilename(name, artFolder, reinterpret_cast<const wchar_t*>(Target(&refs[i])), MAX_PATH);
        }
        table->textures[i] = GrTextureCreateFromFile(name, 0);
    }
    const uint32_t* colors = AmetArray(&h->colors);
    if (h->colorCount) {
        table->colorTextures =
            static_cast<HGrTexture*>(MemAlloc(sizeof(HGrTexture) * h->colorCount, MEM_ZERO, __FILE__, __LINE__));
    }
    for (uint32_t i = 0; i < h->colorCount; ++i)
        table->colorTextures[i] = GrTextureCreateSolid(colors[i]);
}

void CloseAll(HGrTexture* textures, uint32_t count) {
    if (!textures)
        return;
    for (uint32_t i = 0; i < count; ++i)
        HandleCloseSafe(textures[i]);
    MemFree(textures);
}

// The art folder of the content tools' installation, which a player's machine need not have.
const char ART_FOLDER_DEFAULT[] = "C:\\art\\";

}  // namespace

const uint32_t* AmetArray(const void* field) {
    return reinterpret_cast<const uint32_t*>(Target(field));
}

ModelEffectTable* ModelEffectArchiveTable() {
    return &s_archiveTable;
}

ModelEffectTable* ModelEffectDiskTable() {
    return &s_diskTable;
}

bool ModelEffectGetArtFolder(wchar_t* folder, size_t chars) {
    *folder = 0;
    const char* root = std::getenv("ArtRoot");
    if (!root || !*root)
        root = ART_FOLDER_DEFAULT;
    size_t length = std::strlen(root);
    // The 2 leaves room for an added separator and the terminator, so with 260 characters the
    // longest root is 258.
    if (length + 2 > chars || length + 2 > ART_FOLDER_CHARS)
        return false;
    // Each byte becomes one wide character with no code page conversion. The uint8_t cast stops
    // sign extension: byte 0xE9 becomes 0x00E9, not 0xFFE9.
    for (size_t i = 0; i < length; ++i)
        folder[i] = wchar_t(uint8_t(root[i]));
    // The length is at least 1 here, because an empty root was replaced by the default.
    if (folder[length - 1] != L'\\' && folder[length - 1] != L'/')
        folder[length++] = L'\\';
    folder[length] = 0;
    return true;
}

void ModelEffectTableReset(ModelEffectTable* table) {
    // The counts live in the header, which lies in the buffer, so the textures must be closed
    // before the buffer is emptied.
    if (table->effectData) {
        CloseAll(table->textures, table->effectData->texCount);
        CloseAll(table->colorTextures, table->effectData->colorCount);
    }
    table->textures = table->colorTextures = nullptr;
    table->effectData = nullptr;
    table->buffer.SetCount(0);
}

// The bytes are appended to the buffer, so a table that was not reset would keep its old contents
// in front. A file that does not open leaves the buffer empty and fails the same test as a bad
// one.
bool ModelEffectsInitialize(ModelEffectTable* table, const wchar_t* fileName) {
    ASSERT_MSG(fileName, "filename");
    HFile file = FileOpen(fileName, AMET_OPEN_FLAGS, nullptr);
    if (file) {
        uint32_t bytes = 0;
        const void* data = FileLockData(file, &bytes);
        if (data)
            table->buffer.AddRange(static_cast<const uint8_t*>(data), bytes);
        FileUnlockData(file, data);
        HandleClose(file);
    }
    const uint8_t* data = table->buffer.Ptr();
    uint32_t bytes = table->buffer.Count();
    const auto* h = reinterpret_cast<const AmetHeader*>(data);
    // The order matters: more than 12 bytes makes the signature, version and sizeCheck readable,
    // and only Check proves the full 76-byte header. A 20-byte file can pass the first tests and
    // is refused there.
    bool good = bytes > 12 && !std::memcmp(data, "AMET", 4) && h->version == AMET_VERSION && h->sizeCheck < bytes &&
                AmetChecker(data, bytes).Check();
    if (!good) {
        wchar_t* display = FileMakeDisplayName(fileName);
        LogMsg(2, "ModelEffectsInitialize() failed on file '%S'", display);
        MemFree(display);
        table->effectData = nullptr;
        table->buffer.SetCount(0);
        return false;
    }
    // This points into the buffer, so the buffer must not be changed while the table is in use.
    table->effectData = h;
    ConvertEffectLayers(reinterpret_cast<AmetHeader*>(table->buffer.Ptr()));
    wchar_t artFolder[ART_FOLDER_CHARS];
    // A failure is not fatal: the folder is then empty and LoadTextures skips named textures,
    // while id-mode files never need it.
    ModelEffectGetArtFolder(artFolder, ART_FOLDER_CHARS);
    LoadTextures(table, artFolder);
    return true;
}

void ModelEffectsLoad(uint32_t fileId, const wchar_t* path) {
    // Both tables are emptied even if only one is loaded again, so a call with 0 and null unloads
    // everything.
    ModelEffectTableReset(&s_archiveTable);
    ModelEffectTableReset(&s_diskTable);
    if (fileId) {
        wchar_t name[FILE_ID_NAME_CHARS];
        FileMakeIdName(fileId, name);
        ModelEffectsInitialize(&s_archiveTable, name);
    }
    if (path)
        ModelEffectsInitialize(&s_diskTable, path);
}

bool ModelEffectFindKey(const ModelEffectTable* table, uint32_t value, uint32_t* index) {
    ASSERT_MSG(table, "effectTable");
    const AmetHeader* h = table->effectData;
    if (!h)
        return false;
    const uint32_t* keys = AmetArray(&h->keyValues);
    uint32_t low = 0, high = h->effectCount;
    // Finds the first key not below `value`. With keys 3, 7, 9 and value 8, low moves to 2, where
    // 9 differs from 8, so the value is absent.
    while (low < high) {
        uint32_t middle = low + (high - low) / 2;
        if (keys[middle] < value)
            low = middle + 1;
        else
            high = middle;
    }
    // low equals effectCount when every key is smaller or there are none, so it is tested before
    // the key is read. `*index` is left alone on failure.
    if (low >= h->effectCount || keys[low] != value)
        return false;
    *index = low;
    return true;
}

const AmetLayeredEffect* ModelEffectLayered(const ModelEffectTable* table, uint32_t index) {
    const uint32_t* layered = AmetArray(&table->effectData->layeredEffects);
    return reinterpret_cast<const AmetLayeredEffect*>(Target(&layered[index]));
}

const AmetLayeredEffect* ModelEffectFindLayers(const ModelEffectTable* table, uint32_t value,
                                               uint32_t texAnimCount, AmetLayers* layers, uint32_t* resultFlags) {
    uint32_t index;
    if (!ModelEffectFindKey(table, value, &index))
        return nullptr;
    const AmetLayeredEffect* e = ModelEffectLayered(table, index);
    const uint32_t* ops = AmetArray(&e->texOp);
    const uint32_t* types = AmetArray(&e->texType);
    const uint32_t* indices = AmetArray(&e->texIndex);
    const uint32_t* flags = AmetArray(&e->texFlags);
    const uint32_t* slots = AmetArray(&e->texArray);
    // The caller sets layers->count beforehand. With 14 layers present and three in the effect,
    // two are appended and the third is dropped.
    for (uint32_t l = 0; l < e->layerCount && layers->count < AMET_MAX_LAYERS; ++l) {
        uint32_t at = layers->count++;
        HGrTexture texture = nullptr;
        if (types[l] == AMET_TEX_COLOR)
            texture = table->colorTextures[indices[l]];
        else if (types[l] == AMET_TEX_TEXTURE)
            texture = table->textures[indices[l]];
        layers->textures[at] = texture;
        layers->texOp[at] = ops[l];
        layers->texFlags[at] = flags[l];
        layers->texArray[at] = int32_t(slots[l]);
        layers->texTransform[at] = (e->flags & AMET_LAYERED_PROJECTED) ? int32_t(texAnimCount) : 0;
    }
    // Flags are OR-ed in, so bits already set by the caller survive, and they are added even if no
    // layer fitted.
    if (e->flags & AMET_LAYERED_GLOW)
        *resultFlags |= 0x1000;
    if (e->flags & AMET_LAYERED_PROJECTED)
        *resultFlags |= 0x800;
    return e;
}

// An empty table also gives false, so this alone does not show that a name-mode file is loaded.
bool ModelEffectIsIdMode(const ModelEffectTable* table) {
    return table->effectData && (table->effectData->flags & AMET_FLAG_ID_MODE);
}

// The table must be loaded and `index` must come from ModelEffectFindKey on the same table, as
// neither is tested. Id mode ignores `name`, and name mode ignores `id`.
const AmetMtlEffect* ModelEffectFindEntry(const ModelEffectTable* table, uint32_t index, uint32_t id,
                                          const wchar_t* name) {
    const AmetHeader* h = table->effectData;
    const uint32_t* keys = AmetArray(&h->mtlKeys);
    bool idMode = h->flags & AMET_FLAG_ID_MODE;
    auto below = [&](uint32_t i) {
        if (idMode)
            return keys[i] < id;
        return StrCmpI(reinterpret_cast<const wchar_t*>(Target(&keys[i])), name) < 0;
    };
    uint32_t low = 0, high = h->mtlCount;
    while (low < high) {
        uint32_t middle = low + (high - low) / 2;
        if (below(middle))
            low = middle + 1;
        else
            high = middle;
    }
    if (low >= h->mtlCount)
        return nullptr;
    if (idMode ? keys[low] != id : StrCmp(reinterpret_cast<const wchar_t*>(Target(&keys[low])), name) != 0)
        return nullptr;
    const uint32_t* effects = AmetArray(&h->mtlEffects);
    // Entries stand in the order of the material keys, so the position found there selects the
    // entry: low = 2 is 64 bytes into the effect's block.
    return reinterpret_cast<const AmetMtlEffect*>(Target(&effects[index])) + low;
}

// For name mode only; in id mode the field holds a number, which would be followed as an offset.
const wchar_t* ModelEffectEntryName(const AmetMtlEffect* entry) {
    const auto* name = reinterpret_cast<const wchar_t*>(Target(&entry->replacement));
    return *name ? name : nullptr;
}

const wchar_t* ModelEffectConstName(const ModelEffectTable* table, uint32_t i) {
    const uint32_t* names = AmetArray(&table->effectData->constNames);
    return reinterpret_cast<const wchar_t*>(Target(&names[i]));
}

const float* ModelEffectConstValue(const ModelEffectTable* table, uint32_t i) {
    // Each value is four floats, so index 3 starts at float 12, byte 48. The size_t product keeps
    // a large index from wrapping in 32 bits.
    return reinterpret_cast<const float*>(Target(&table->effectData->constValues)) + 4 * size_t(i);
}
