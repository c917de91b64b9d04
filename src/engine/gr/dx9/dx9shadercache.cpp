// The shader cache of dx9vshader.h: precompiled shaders shared by content, and one Direct3D vertex
// shader per key, generated ones lowered until the device accepts them.
#include <algorithm>
#include <cstddef>
#include <cstring>

#include "base/rtl/assertion.h"
#include "base/rtl/hash.h"
#include "base/rtl/list.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "engine/gr/dx9/dx9vshader.h"

namespace {

// Header words of a precompiled shader blob; offsets are relative to their own word.
const size_t BLOB_HEADER_BYTES = 8;
const size_t BLOB_TOKEN_COUNT = 8;
const size_t BLOB_TOKENS = 12;
const size_t BLOB_CONST_COUNT = 16;
const size_t BLOB_REGISTERS = 20;
const size_t BLOB_NAMES = 24;
// The smallest blob ParseBlob accepts. Below this size the counts and offsets above could not be
// read.
const size_t BLOB_FIELDS_END = 28;
// The end token is matched as a whole word, the other two by their low 16 bits only, because a
// comment keeps its length in the high half.
const uint32_t DX_SHADER_END_TOKEN = 0x0000FFFF;
const uint32_t DX_SHADER_COMMENT_TOKEN = 0xFFFE;
const uint32_t DX_SHADER_PHASE_TOKEN = 0xFFFD;

// Tokens after the instruction token of each shader model 1 opcode (0 to 89); 0xFF: not an
// instruction of model 1.
const uint8_t SM1_PARAMS[90] = {
    0,    2,    3,    3,    4,    3,    2,    2,    3,    3,    3,    3,    3,    3,    2,    2,    2,    3,
    4,    2,    3,    3,    3,    3,    3,    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 2,    0xFF, 0xFF, 0xFF, 0xFF,
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 1,    1,    1,    2,    2,    2,    2,    2,
    2,    2,    2,    0xFF, 3,    2,    2,    2,    4,    5,    2,    2,    2,    2,    2,    1,    4,    3,
};

// A checked blob: every array and name lies within it.
struct BlobView {
    const uint32_t* tokens;
    uint32_t tokenCount;
    const uint32_t* registers;
    uint32_t constCount;
    const uint32_t* nameTable;

    // A name's offset counts from its own table entry, not from the start of the table: an entry
    // at byte 100 that holds -40 names the string at byte 60.
    const char* Name(uint32_t i) const {
        // Offsets may point back: ParseBlob checked them as signed.
        return reinterpret_cast<const char*>(nameTable + i) + int32_t(nameTable[i]);
    }
};

// Copies the bytes instead of dereferencing, so the address needs no alignment.
uint32_t ReadWord(const uint8_t* at) {
    uint32_t value;
    std::memcpy(&value, at, 4);
    return value;
}

// The start of the `count` words that the relative offset at `field` names, or -1 when they do not
// lie within `bytes`.
int64_t ArrayAt(const uint8_t* blob, size_t bytes, size_t field, uint64_t count) {
    // The offset is signed and counts from the field itself: 20 stored at byte 12 puts the array
    // at byte 32. The start must be a multiple of 4, and the end is computed in 64 bits so that a
    // huge count cannot wrap past the test.
    int64_t start = int64_t(field) + int32_t(ReadWord(blob + field));
    if (start < 0 || start % 4 || uint64_t(start) + 4 * count > bytes)
        return -1;
    return start;
}

// Checks the blob whole, as it comes from downloaded pass data, and describes it.
bool ParseBlob(const void* data, size_t bytes, BlobView* view) {
    const uint8_t* blob = static_cast<const uint8_t*>(data);
    if (!blob || bytes < BLOB_FIELDS_END)
        return false;
    // The second word counts the bytes after the 8-byte header, so 100 means a blob of 108 bytes.
    // The sum is 64-bit, so it cannot wrap.
    uint64_t total = BLOB_HEADER_BYTES + uint64_t(ReadWord(blob + 4));
    if (total < BLOB_FIELDS_END || total > bytes)
        return false;
    // From here on the limit is the blob's own length, not the caller's buffer.
    // Dx9ShaderCacheAddData copies just that much, so nothing accepted here may lie beyond it.
    bytes = size_t(total);
    view->tokenCount = ReadWord(blob + BLOB_TOKEN_COUNT);
    view->constCount = ReadWord(blob + BLOB_CONST_COUNT);
    int64_t tokens = ArrayAt(blob, bytes, BLOB_TOKENS, view->tokenCount);
    int64_t registers = ArrayAt(blob, bytes, BLOB_REGISTERS, view->constCount);
    int64_t names = ArrayAt(blob, bytes, BLOB_NAMES, view->constCount);
    // A blob without constants passes, though its offsets must still be in range. One without
    // tokens does not, as the version token is read next.
    if (!view->tokenCount || tokens < 0 || registers < 0 || names < 0)
        return false;
    view->tokens = reinterpret_cast<const uint32_t*>(blob + tokens);
    view->registers = reinterpret_cast<const uint32_t*>(blob + registers);
    view->nameTable = reinterpret_cast<const uint32_t*>(blob + names);
    // Direct3D reads tokens up to the end token: a stream without its version and end tokens would
    // be read past the blob.
    uint32_t version = view->tokens[0] >> 16;
    // The high half of the version token gives the kind: 0xFFFE is a vertex shader, 0xFFFF a pixel
    // shader.
    if ((version != 0xFFFE && version != 0xFFFF) || !Dx9ShaderTokensEnd(blob + tokens, view->tokenCount))
        return false;
    for (uint32_t i = 0; i < view->constCount; ++i) {
        // Each name must start inside the blob and have its terminator there too; ContentKey later
        // runs strlen and strcmp over it without a limit.
        int64_t name = names + 4 * int64_t(i) + int32_t(view->nameTable[i]);
        if (name < 0 || uint64_t(name) >= bytes || !std::memchr(blob + name, 0, size_t(bytes - uint64_t(name))))
            return false;
    }
    return true;
}

// Identifies a precompiled shader by its tokens, register words and names, not by where they lie.
// Two blobs that arrange the same content differently therefore share one record.
struct ContentKey {
    using Arg = const BlobView&;
    BlobView view;

    static uint32_t Hash(const BlobView& key) {
        uint32_t hash = HASH_SEED;
        auto bytes = [&hash](const void* data, size_t count) {
            for (size_t i = 0; i < count; ++i)
                hash = HashStep(hash, static_cast<const uint8_t*>(data)[i]);
        };
        bytes(key.tokens, 4 * size_t(key.tokenCount));
        bytes(key.registers, 4 * size_t(key.constCount));
        // Each name is hashed with its terminator, so that the names "ab", "c" and "a", "bc" do
        // not feed the same bytes.
        for (uint32_t i = 0; i < key.constCount; ++i)
            bytes(key.Name(i), std::strlen(key.Name(i)) + 1);
        return hash;
    }
    bool Equals(const BlobView& key) const {
        // The counts are compared first: only when they agree do the lengths taken from `key` hold
        // for both sides.
        if (view.tokenCount != key.tokenCount || view.constCount != key.constCount ||
            std::memcmp(view.tokens, key.tokens, 4 * size_t(key.tokenCount)) ||
            std::memcmp(view.registers, key.registers, 4 * size_t(key.constCount)))
            return false;
        for (uint32_t i = 0; i < key.constCount; ++i) {
            if (std::strcmp(view.Name(i), key.Name(i)))
                return false;
        }
        return true;
    }
};

struct EntryKey {
    using Arg = const DxShaderKey&;
    DxShaderKey key;

    static uint32_t Hash(const DxShaderKey& key) {
        // The XOR ignores the order of the generator words, so reordered words share a hash value;
        // Equals tells them apart.
        uint32_t hash = key.precompiledId ^ key.fvf ^ key.lighting;
        for (uint32_t i = 0; i < key.texGenCount; ++i)
            hash ^= key.texGen[i];
        return hash;
    }
    bool Equals(const DxShaderKey& other) const {
        if (key.lighting != other.lighting || key.fvf != other.fvf || key.precompiledId != other.precompiledId ||
            key.texGenCount != other.texGenCount)
            return false;
        // Only the words in use count. What lies in `texGen` beyond the count does not affect the
        // match.
        return !std::memcmp(key.texGen, other.texGen, 4 * size_t(key.texGenCount));
    }
};

}  // namespace

// One vertex shader for one key. `shader` may stay null: the entry then records that the device
// refused it.
struct DxShaderCacheEntry {
    EntryKey m_key;
    THashLink<DxShaderCacheEntry> m_link;
    TLink<DxShaderCacheEntry> m_dataLink;  // in its precompiled record's entry list
    DxShaderBindings bindings{64};
    IDirect3DVertexShader9* shader = nullptr;
};

// The records hold growable arrays and so are not standard layout; without virtual bases their
// links still lie at fixed offsets.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
const int32_t ENTRY_LINK = int32_t(offsetof(DxShaderCacheEntry, m_link));
const int32_t ENTRY_DATA_LINK = int32_t(offsetof(DxShaderCacheEntry, m_dataLink));
#pragma GCC diagnostic pop

// One distinct precompiled blob, shared by everyone who added the same content. It owns the copy
// its key points into; a vertex record also lists the cache entries made from it, which must go
// before it does.
struct DxShaderData {
    ContentKey m_key;  // over the record's own copy
    THashLink<DxShaderData> m_link;
    volatile LONG refCount = 0;
    void* copy = nullptr;
    uint32_t id = 0;
    bool isPixelShader = false;
    // Pixel records.
    DxShaderBindings bindings{64};
    bool bindingsBuilt = false;
    IDirect3DPixelShader9* pixelShader = nullptr;
    // Vertex records.
    TList<DxShaderCacheEntry> entries{ENTRY_DATA_LINK};
};

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
const int32_t DATA_LINK = int32_t(offsetof(DxShaderData, m_link));
#pragma GCC diagnostic pop

// An id is an index into `m_shaderData`, and ids of released records wait in `freeIds` for reuse.
// `tokens` is scratch space that each generated shader overwrites.
struct DxShaderCache {
    TArray<uint32_t> tokens{64};
    IDirect3DDevice9* device = nullptr;
    THashTable<DxShaderCacheEntry, EntryKey> entryTable{ENTRY_LINK};
    TArray<DxShaderData*> m_shaderData{64};
    TArray<uint32_t> freeIds{64};
    THashTable<DxShaderData, ContentKey> pixelData{DATA_LINK};
    THashTable<DxShaderData, ContentKey> vertexData{DATA_LINK};
};

namespace {

// The entry leaves both the table and its record's list before it is deleted, so neither keeps a
// pointer to it.
void DestroyEntry(DxShaderCache* cache, DxShaderCacheEntry* entry) {
    cache->entryTable.Remove(entry);
    entry->m_dataLink.Unlink();
    if (entry->shader)
        entry->shader->Release();
    MemDeleteObject(entry);
}

// Does not touch the record's entries or its id slot; callers deal with those. The record is
// unlinked while its copy still exists, because its key points into that copy.
void DestroyData(DxShaderData* data) {
    data->m_link.Unlink();
    if (data->pixelShader)
        data->pixelShader->Release();
    MemFree(data->copy);
    MemDeleteObject(data);
}

// The bindings of a precompiled shader: generator constants by name, every other name a material
// constant of the core's, sorted by id.
void BuildBindings(const BlobView& view, DxShaderBindings* bindings) {
    for (uint32_t i = 0; i < view.constCount; ++i) {
        uint32_t id = Dx9ShaderConstIdByName(view.Name(i));
        // DX9_GEN_CONSTANTS is the answer for a name the generator does not know. Adding the
        // core's id to it gives the raised id that Dx9ShaderBindVertex lowers again: core id 5 is
        // stored as DX9_GEN_CONSTANTS + 5. The high half of the register word is the register
        // count.
        if (id == DX9_GEN_CONSTANTS)
            id += IDxCallbacks().materialConstGet(view.Name(i), view.registers[i] >> 16);
        bindings->Add({id, view.registers[i]});
    }
    std::stable_sort(bindings->begin(), bindings->end(),
                     [](const DxShaderBinding& a, const DxShaderBinding& b) { return a.id < b.id; });
}

// The record of precompiled shader `id`, or null, logged, when `id` names none of kind `pixel`.
DxShaderData* FindData(DxShaderCache* cache, uint32_t id, bool pixel) {
    DxShaderData* data = id < cache->m_shaderData.Count() ? cache->m_shaderData[id] : nullptr;
    if (!data || data->id != id || data->isPixelShader != pixel) {
        // Asked for at every draw of the pass: once is enough.
        LogMsgOnceA(2, __FILE__, __LINE__, "Shader id %u is not a %s shader.", unsigned(id),
                    pixel ? "pixel" : "vertex");
        return nullptr;
    }
    return data;
}

// Tries the full lighting word, then drops one point light at a time, then one directional light
// at a time, then haze, until the device accepts. With 2 point lights, 1 directional light and
// haze that is at most five tries. The entry keeps its original key, so later draws find the
// reduced shader directly.
void Generate(DxShaderCache* cache, DxShaderCacheEntry* entry, uint32_t boneCount) {
    const DxShaderKey& key = entry->m_key.key;
    uint32_t lighting = key.lighting;
    for (;;) {
        // Starts each try with an empty list, so bindings of a refused try do not mix with those
        // of the next.
        entry->bindings.SetCount(0);
        if (Dx9ShaderGenerate(&cache->tokens, &entry->bindings, lighting, key.fvf, key.texGenCount, key.texGen,
                              boneCount) &&
            SUCCEEDED(
                cache->device->CreateVertexShader(reinterpret_cast<const DWORD*>(cache->tokens.Ptr()), &entry->shader)))
            return;
        entry->shader = nullptr;
        LogMsg(2, "Failed to create vertex shader, reducing complexity.\n");
        uint32_t haze = (lighting & DX_LIGHTING_HAZE_MASK) >> DX_LIGHTING_HAZE_SHIFT;
        if (lighting & DX_LIGHTING_POINT_COUNT_MASK) {
            lighting -= 1u << DX_LIGHTING_POINT_COUNT_SHIFT;
        } else if (lighting & DX_LIGHTING_DIR_COUNT_MASK) {
            lighting -= 1;
        } else if (haze == DX_HAZE_NONE) {
            // Nothing is left to drop. The entry stays in the table with a null shader, and draws
            // that ask for it are skipped without another attempt.
            entry->bindings.SetCount(0);
            LogMsg(2, "No vertex shader for lighting 0x%x, format 0x%x: its draws are skipped.", unsigned(key.lighting),
                   unsigned(key.fvf));
            return;
        } else {
            // Reached only when both light counts are zero. It clears the low seven bits as well
            // and sets haze to none, so another refusal ends the loop.
            lighting = (lighting & ~0x7Fu & ~DX_LIGHTING_HAZE_MASK) | DX_HAZE_NONE << DX_LIGHTING_HAZE_SHIFT;
        }
    }
}

}  // namespace

DxShaderCache* Dx9ShaderCacheCreate(IDirect3DDevice9* device) {
    DxShaderCache* cache = MemNewObject<DxShaderCache>(__FILE__, __LINE__);
    // The device is kept without taking a reference, so it must outlive the cache.
    cache->device = device;
    return cache;
}

void Dx9ShaderCacheDestroy(DxShaderCache* cache) {
    if (!cache)
        return;
    // Entries go first, since those of precompiled shaders are linked into the records deleted
    // after them. Reference counts are not consulted: every id is void afterwards.
    while (DxShaderCacheEntry* entry = cache->entryTable.Head())
        DestroyEntry(cache, entry);
    while (DxShaderData* data = cache->pixelData.Head())
        DestroyData(data);
    while (DxShaderData* data = cache->vertexData.Head())
        DestroyData(data);
    MemDeleteObject(cache);
}

// Shader model 1 instructions have their lengths by opcode, later models in the token.
bool Dx9ShaderTokensEnd(const uint8_t* tokens, uint32_t count) {
    if (!count)
        return false;
    // The low half of the version token is major and minor: 0xFFFE0101 is a vertex shader of model
    // 1.1, and 0xFFFF0104 is pixel shader 1.4.
    uint32_t version = ReadWord(tokens);
    uint32_t major = (version >> 8) & 0xFF;
    bool pixel14 = (version & 0xFFFF) >= 0x0104 && (version >> 16) == 0xFFFF;
    uint64_t i = 1;
    // `i` may jump beyond `count` when an instruction claims more words than there are. The loop
    // then stops and the stream is refused for want of an end token.
    while (i < count) {
        uint32_t token = ReadWord(tokens + 4 * i);
        if (token == DX_SHADER_END_TOKEN)
            return true;
        uint32_t opcode = token & 0xFFFF;
        uint64_t length;
        if (opcode == DX_SHADER_COMMENT_TOKEN) {
            // A comment gives its length in words: 0x0003FFFE is skipped together with the three
            // words after it.
            length = (token >> 16) & 0x7FFF;
        } else if (token & 0x80000000) {
            // The top bit marks a parameter token. Meeting one where an instruction should start
            // means the lengths do not add up.
            return false;
        } else if (major >= 2) {
            // From model 2 on, bits 24 to 27 hold the length: 0x02000001 is followed by two
            // parameters, so the walk moves on by three words.
            length = (token >> 24) & 0xF;
        } else if (opcode == DX_SHADER_PHASE_TOKEN) {
            length = 0;
        } else if (opcode < sizeof(SM1_PARAMS) && SM1_PARAMS[opcode] != 0xFF) {
            length = SM1_PARAMS[opcode];
            // ps_1_4's texcrd and texld name their source.
            if (pixel14 && (opcode == 64 || opcode == 66))
                length = 2;
        } else {
            return false;
        }
        i += 1 + length;
    }
    return false;
}

// Returns an id that holds one reference for the caller, to be given back through
// Dx9ShaderCacheReleaseData. Adding the same content again returns the same id with one more
// reference; corrupt data returns DX_SHADER_INVALID_ID.
uint32_t Dx9ShaderCacheAddData(DxShaderCache* cache, const void* blob, size_t bytes) {
    BlobView view;
    if (!ParseBlob(blob, bytes, &view)) {
        LogMsg(2, "Precompiled shader data is corrupt.");
        return DX_SHADER_INVALID_ID;
    }
    bool pixel = (view.tokens[0] >> 16) == 0xFFFF;
    THashTable<DxShaderData, ContentKey>& table = pixel ? cache->pixelData : cache->vertexData;
    uint32_t hash = ContentKey::Hash(view);
    if (DxShaderData* found = table.Find(view)) {
        InterlockedIncrement(&found->refCount);
        return found->id;
    }
    DxShaderData* data = MemNewObject<DxShaderData>(__FILE__, __LINE__);
    data->isPixelShader = pixel;
    // Taken from the blob's header, not from `bytes`, as the caller's buffer may be longer than
    // the blob. ParseBlob has checked that this much is there.
    size_t total = BLOB_HEADER_BYTES + size_t(ReadWord(static_cast<const uint8_t*>(blob) + 4));
    data->copy = MemAllocCopy(blob, total, 0, __FILE__, __LINE__);
    // The view moves to the copy: the caller's pass data may go away.
    const uint8_t* from = static_cast<const uint8_t*>(blob);
    const uint8_t* to = static_cast<const uint8_t*>(data->copy);
    // Each pointer moves to the same byte distance in the copy: tokens at byte 32 of the blob are
    // at byte 32 of the copy. The name offsets need no change, being relative to their own
    // entries.
    data->m_key.view = view;
    data->m_key.view.tokens =
        reinterpret_cast<const uint32_t*>(to + (reinterpret_cast<const uint8_t*>(view.tokens) - from));
    data->m_key.view.registers =
        reinterpret_cast<const uint32_t*>(to + (reinterpret_cast<const uint8_t*>(view.registers) - from));
    data->m_key.view.nameTable =
        reinterpret_cast<const uint32_t*>(to + (reinterpret_cast<const uint8_t*>(view.nameTable) - from));
    if (cache->freeIds.Count()) {
        data->id = cache->freeIds.Pop();
    } else {
        // A new id is the old length of the array, and the slot added for it is filled just below.
        data->id = cache->m_shaderData.Count();
        cache->m_shaderData.Add(nullptr);
    }
    cache->m_shaderData[data->id] = data;
    // Filed only now that the key views the copy. The hash taken from the caller's blob still
    // holds, as the content is the same.
    table.Add(data, hash);
    InterlockedIncrement(&data->refCount);
    return data->id;
}

void Dx9ShaderCacheReleaseData(DxShaderCache* cache, uint32_t id) {
    ASSERT(id < cache->m_shaderData.Count());
    DxShaderData* data = cache->m_shaderData[id];
    ASSERT(data && data->id == id);
    ASSERT_MSG(data->refCount > 0, "prevCount");
    // Other holders remain, so the record and its shaders stay.
    if (InterlockedDecrement(&data->refCount))
        return;
    cache->m_shaderData[id] = nullptr;
    cache->freeIds.Add(id);
    // These entries have the id in their keys. If they stayed, a new blob that reuses the id would
    // be drawn with the old shader.
    while (DxShaderCacheEntry* entry = data->entries.Head())
        DestroyEntry(cache, entry);
    DestroyData(data);
}

IDirect3DVertexShader9* Dx9ShaderCacheGetVertexShader(DxShaderCache* cache, const DxShaderBindings** bindings,
                                                      uint32_t precompiledId, uint32_t lighting, uint32_t fvf,
                                                      uint32_t texGenCount, const uint32_t* texGen,
                                                      uint32_t boneCount) {
    // For a precompiled shader the other fields stay zero, so draws with different lights or
    // vertex formats share its single entry.
    DxShaderKey key = {};
    key.precompiledId = precompiledId;
    if (precompiledId == DX_SHADER_GENERATED) {
        // Tested before the copy below, which would otherwise overrun the key's array. `*bindings`
        // is left alone here, so callers set it to null beforehand.
        if (texGenCount >= DX_TEXGEN_SLOTS) {
            LogMsgOnceA(2, __FILE__, __LINE__, "A pass with %u generator words has no vertex shader.",
                        unsigned(texGenCount));
            return nullptr;
        }
        key.lighting = lighting;
        key.fvf = fvf;
        key.texGenCount = texGenCount;
        std::memcpy(key.texGen, texGen, 4 * size_t(texGenCount));
    }
    // A remembered refusal is a hit too: null comes back without asking the device again.
    // `boneCount` is not part of the key, so an entry keeps the value of the request that created
    // it.
    if (DxShaderCacheEntry* entry = cache->entryTable.Find(key)) {
        *bindings = &entry->bindings;
        return entry->shader;
    }
    DxShaderData* data = nullptr;
    // The record is looked up before an entry is made, so an unknown id leaves nothing behind in
    // the table.
    if (precompiledId != DX_SHADER_GENERATED && !(data = FindData(cache, precompiledId, false)))
        return nullptr;
    DxShaderCacheEntry* entry = MemNewObject<DxShaderCacheEntry>(__FILE__, __LINE__);
    entry->m_key.key = key;
    // Filed before the shader is created, which is what makes a failure stick: later calls find
    // this entry with its null shader.
    cache->entryTable.Add(entry, EntryKey::Hash(key));
    if (data) {
        // The link lets Dx9ShaderCacheReleaseData find and destroy the entry when the record's
        // last reference goes.
        data->entries.Link(entry);
        BuildBindings(data->m_key.view, &entry->bindings);
        HRESULT result =
            cache->device->CreateVertexShader(reinterpret_cast<const DWORD*>(data->m_key.view.tokens), &entry->shader);
        if (FAILED(result)) {
            // Downloaded pass data: its draws are skipped rather than the program ended.
            LogMsg(2, "Precompiled vertex shader %u refused, result = 0x%x.", unsigned(precompiledId),
                   unsigned(result));
            entry->shader = nullptr;
        }
    } else {
        Generate(cache, entry, boneCount);
    }
    *bindings = &entry->bindings;
    return entry->shader;
}

IDirect3DPixelShader9* Dx9ShaderCacheGetPixelShader(DxShaderCache* cache, const DxShaderBindings** bindings,
                                                    uint32_t id) {
    DxShaderData* data = FindData(cache, id, true);
    if (!data)
        return nullptr;
    // A flag is needed because an empty list is a valid result for a shader without constants.
    // Building twice would add every binding again.
    if (!data->bindingsBuilt) {
        BuildBindings(data->m_key.view, &data->bindings);
        data->bindingsBuilt = true;
    }
    // The record itself holds the pixel shader, as nothing but the blob decides it. After a
    // refusal it stays null, so the next call asks the device again, and the bindings are handed
    // out either way.
    if (!data->pixelShader) {
        HRESULT result = cache->device->CreatePixelShader(reinterpret_cast<const DWORD*>(data->m_key.view.tokens),
                                                          &data->pixelShader);
        if (FAILED(result)) {
            LogMsg(2, "Precompiled pixel shader %u refused, result = 0x%x.", unsigned(id), unsigned(result));
            data->pixelShader = nullptr;
        }
    }
    *bindings = &data->bindings;
    return data->pixelShader;
}
