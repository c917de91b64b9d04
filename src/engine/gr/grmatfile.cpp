// Material files and compiled materials of grmaterial.h: "AMAT" material data read from files
// shared per name (polled once a frame, never stalling the frame) or embedded in other files,
// the compiled shaders over it, and resolving a compiled material against the textures its user
// gave. Material data arrives by download: every size and offset in it is checked before use, and
// a bad file leaves its materials invalid with a log line.
#include "base/rtl/assertion.h"
#include "base/rtl/file.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "base/rtl/prop.h"
#include "base/rtl/str.h"
#include "engine/gr/grmaterialint.h"

namespace {

// Each tag is four letters in file order read as one little-endian word, so the first letter is
// the lowest byte: 'A' is 0x41, and "AMAT" loads as 0x54414D41.
const uint32_t AMAT_SIGNATURE = 0x54414D41;  // "AMAT"
const uint32_t AMAT_VERSION = 4;
// The signature is at offset 0 and the version at offset 4; the chunks start right after them.
const uint32_t AMAT_HEADER_BYTES = 8;
const uint32_t AMAT_DATA_CHUNK_MATERIAL = 0x544D5247;  // "GRMT"
const uint32_t AMAT_DATA_CHUNK_LAYERS = 0x4E535247;    // "GRSN"
// Eight single bytes followed by four 32-bit texture masks: 8 + 16 = 24. IGrMaterialResolve reads
// nothing beyond them.
const uint32_t GRMT_BYTES = 24;
// The layer count and five array offsets, 4 bytes each: 4 + 20 = 24.
const uint32_t GRSN_BYTES = 24;
const uint32_t GR_MATERIAL_MAX_RANGE = 8;
// More layers than this no material has; a file claiming more is broken.
const uint32_t GR_MATERIAL_MAX_LAYERS = 256;

// Copies the bytes instead of casting the pointer, because nothing in the data guarantees that a
// word is aligned.
uint32_t Load32(const uint8_t* p) {
    uint32_t value;
    MemCopy(&value, p, sizeof(value));
    return value;
}

}  // namespace

// Hashing and equality work on the characters, not the pointer, so a lookup with the caller's
// string finds the entry that holds its own copy.
struct GrMatFileKey {
    using Arg = const wchar_t*;
    const wchar_t* name;

    static uint32_t Hash(const wchar_t* key) { return StrHash(key); }
    bool Equals(const wchar_t* key) const { return !StrCmp(name, key); }
};

// One named file, from the first request for it until its source dies. The entry is found through
// s_files, and it is also linked in s_pending while its data has still to be read.
struct GrMatFile {
    GrMatFileKey key;  // the entry's own copy of the name
    HFile file = nullptr;
    // Not counted. The source owns the entry through m_file, so a counted reference back would
    // form a cycle that keeps both alive.
    CIGrMaterialSource* source = nullptr;
    THashLink<GrMatFile> link;
    TLink<GrMatFile> pendingLink;
};

// Material data shared by the compiled shaders over it, each holding one reference. It is found
// again by file name through s_files, or by its contents through EmbeddedSources.
class CIGrMaterialSource : public CHandleObject {
public:
    ~CIGrMaterialSource() override;

    TArray<uint8_t> m_data;
    // Says that reading is over, not that there is data: ReadNow sets it after a failed read too,
    // and the chunk search then finds nothing in the empty m_data.
    bool m_hasData = false;
    // Null for embedded data and for a file that could not be opened. When set, the destructor
    // removes and frees the entry.
    GrMatFile* m_file = nullptr;
    // All bits set until IGrMaterialResolve copies the masks from the material chunk.
    uint32_t m_textureMasks[4] = {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
    GrInternNode m_intern;
};

namespace {

THashTable<GrMatFile, GrMatFileKey> s_files{int32_t(offsetof(GrMatFile, link))};
// Being linked here is the mark of an unread file. ReadEntry unlinks an entry after its one read
// or its failed open, so neither is tried again for that entry.
TList<GrMatFile> s_pending{int32_t(offsetof(GrMatFile, pendingLink))};

// A function-local static is built at the first call, so the table does not depend on the order in
// which globals are initialized.
CGrInternTable& EmbeddedSources() {
    static CGrInternTable s_sources;
    return s_sources;
}

CGrInternTable& CompiledShaders() {
    static CGrInternTable s_shaders;
    return s_shaders;
}

// The name a message shows: the path, or the archive file id.
wchar_t* DisplayName(const CIGrMaterialSource* source) {
    // The caller frees the string with MemFree; a source without a file entry gives null, by which
    // LogNamed picks its format.
    return source->m_file ? FileMakeDisplayName(source->m_file->key.name) : nullptr;
}

// Callers take the entry out of s_files first, because this frees both the key's string and the
// entry. A file is still open here only when its data was never read.
void DestroyEntry(GrMatFile* entry) {
    if (entry->file)
        HandleClose(entry->file);
    MemFree(const_cast<wchar_t*>(entry->key.name));
    MemDeleteObject(entry);
}

// Reads one entry's file; false when a path could not be opened.
bool ReadEntry(GrMatFile* entry, bool blocking) {
    // An entry that was already read, or failed to open, has nothing left to do. This makes
    // repeated calls from ReadNow cheap.
    if (!entry->pendingLink.IsLinked())
        return true;
    if (!entry->file) {
        entry->file = FileOpen(entry->key.name, FILE_OPEN_READ, nullptr);
        if (!entry->file) {
            s_pending.Unlink(entry);
            // A missing archive file id is not logged and counts as handled: the entry stays in
            // s_files, and its materials turn out invalid when they are resolved. Only a missing
            // path returns false, which makes the creator drop the entry.
            if (ExtractArchiveFileId(entry->key.name, nullptr))
                return true;
            wchar_t* display = FileMakeDisplayName(entry->key.name);
            LogMsgUnicode(2, L"Material '%s' file not found", display);
            MemFree(display);
            return false;
        }
    }
    // A polling call leaves the entry linked with its file open and tries again later; a blocking
    // call goes straight on to lock the data.
    if (!blocking && !FileIsReady(entry->file))
        return true;
    uint32_t bytes = 0;
    const uint8_t* data = static_cast<const uint8_t*>(FileLockData(entry->file, &bytes));
    const char* problem = nullptr;
    // The length test comes first, so the two loads that follow stay within the 8 header bytes.
    if (bytes < AMAT_HEADER_BYTES)
        problem = "No or insufficient data";
    else if (Load32(data) != AMAT_SIGNATURE)
        problem = "Incorrect signature";
    else if (Load32(data + 4) != AMAT_VERSION)
        problem = "Incorrect version";
    // A rejected file leaves m_data empty but keeps its entry, so later requests for the name
    // share the same failed source for as long as it lives.
    if (problem) {
        wchar_t* display = FileMakeDisplayName(entry->key.name);
        LogMsg(2, "Failed to load material from '%S': %s", display, problem);
        MemFree(display);
    } else {
        entry->source->m_data.Set(data, bytes);
        entry->source->m_hasData = true;
    }
    FileUnlockData(entry->file, data);
    HandleClose(entry->file);
    entry->file = nullptr;
    // Unlinked after success and rejection alike, so a bad file is logged once and not read again
    // each frame.
    s_pending.Unlink(entry);
    return true;
}

// Reads a source's pending file at once; a source left without data gets empty data.
void ReadNow(CIGrMaterialSource* source) {
    if (source->m_file)
        ReadEntry(source->m_file, true);
    // Also set when the read failed, which stops GetParam from asking again.
    source->m_hasData = true;
}

// The chunk `tag` of `data` (`bytes` long), from offset 8: its tag address and the bytes of its
// contents that lie inside the data, or null.
const uint8_t* FindChunk(const uint8_t* data, uint32_t bytes, uint32_t tag, uint32_t* size) {
    // The smallest data with a chunk is the 8-byte header plus one 8-byte chunk header.
    if (bytes < 16)
        return nullptr;
    // The position has 64 bits so that adding a chunk size near 4 GB cannot wrap back to an
    // earlier place in the data.
    uint64_t at = AMAT_HEADER_BYTES;
    while (at + 8 <= bytes) {
        uint32_t chunkTag = Load32(data + at);
        uint64_t chunkSize = Load32(data + at + 4);
        if (chunkTag == tag) {
            // A chunk that claims more than is left is cut to what is there. With 50 bytes of
            // data, a chunk at 40 that claims 24 has contents from 48 on, so the size given is 2;
            // callers then compare it with the size they need.
            uint64_t inside = bytes - (at + 8);
            *size = uint32_t(chunkSize < inside ? chunkSize : inside);
            return data + at;
        }
        // Chunks follow each other without padding: one at 8 with 24 bytes of contents puts the
        // next at 40. An empty chunk still advances by 8, so the loop ends.
        uint64_t next = at + 8 + chunkSize;
        if (next >= bytes)
            break;
        at = next;
    }
    return nullptr;
}

// Code 4 gives order 7, for example. A code of 12 or more gives 2, the order CreateCompiled uses
// before the data is known.
uint32_t MapSortCode(uint32_t code) {
    const uint8_t orders[12] = {1, 2, 3, 4, 7, 5, 6, 10, 11, 15, 16, 9};
    return code < 12 ? orders[code] : 2;
}

// Bits of the material chunk as shader flags; bits from 9 up are ignored. 0x81 has bits 0 and 7
// and gives flags 14 and 26, 0x04004000. None of the flags made here lies in
// GR_SHADER_INTERN_MASK, so adding them to an interned shader does not change what CompiledEquals
// compares.
uint32_t MapMaterialBits(uint32_t bits) {
    uint32_t flags = 0;
    if (bits & IGrMaterialBit(0))
        flags |= IGrMaterialBit(14);
    if (bits & (IGrMaterialBit(1) | IGrMaterialBit(2)))
        flags |= IGrMaterialBit(19);
    if (bits & IGrMaterialBit(3))
        flags |= IGrMaterialBit(20) | IGrMaterialBit(21);
    if (bits & IGrMaterialBit(4))
        flags |= IGrMaterialBit(30);
    if (bits & IGrMaterialBit(5))
        flags |= IGrMaterialBit(17);
    if (bits & IGrMaterialBit(6))
        flags |= IGrMaterialBit(20);
    if (bits & IGrMaterialBit(7))
        flags |= GR_SHADER_TRANSLUCENT;
    if (bits & IGrMaterialBit(8))
        flags |= GR_SHADER_MIXED_BLEND;
    return flags;
}

// Each pair is a creation flag number and the shader flag number it becomes: creation flags 0x21
// (bits 0 and 5) give bits 1 and 7, 0x82. All five results lie in GR_SHADER_INTERN_MASK, so
// materials that differ in one of them get separate shaders.
uint32_t MapCompiledFlags(uint32_t creation) {
    const uint32_t map[][2] = {{0, 1}, {5, 7}, {6, 8}, {7, 4}, {14, 12}};
    uint32_t flags = 0;
    for (const auto& bit : map) {
        if (creation & IGrMaterialBit(bit[0]))
            flags |= IGrMaterialBit(bit[1]);
    }
    return flags;
}

// File codes 0 to 5 keep their value, 6 to 14 move up by one and 15 becomes 6; larger codes become
// 0.
uint32_t MapFileOp(uint32_t op) {
    const uint8_t ops[16] = {0, 1, 2, 3, 4, 5, 7, 8, 9, 10, 11, 12, 13, 14, 15, 6};
    return op < 16 ? ops[op] : 0;
}

// Bits 0 and 1 stay in place, bits 2 to 14 move up by one to make room for file bit 21 at bit 2,
// and bits 16, 17 and 20 also move up by one. File value 0x4 therefore arrives as 0x8. The checks
// that follow work on the moved bits.
uint32_t MapFileFlags(uint32_t file) {
    uint32_t flags = file & 0x3;
    if (file & IGrMaterialBit(21))
        flags |= IGrMaterialBit(2);
    flags |= (file & 0x7FFC) << 1;
    if (file & IGrMaterialBit(16))
        flags |= IGrMaterialBit(17);
    if (file & IGrMaterialBit(17))
        flags |= IGrMaterialBit(18);
    if (file & IGrMaterialBit(20))
        flags |= IGrMaterialBit(21);
    // Only one way of combining with the argument; one argument of each kind; an argument and a
    // way of combining, or neither.
    uint32_t opArgs = flags & GR_TEXFLAG_OP_ARG_MASK;
    // Clearing the lowest set bit leaves something only when two or more were set.
    if (opArgs & (opArgs - 1))
        flags &= ~GR_TEXFLAG_OP_ARG_MASK;
    if ((flags & GR_TEXFLAG_ARG_COLOR_MASK) == GR_TEXFLAG_ARG_COLOR_MASK)
        flags &= ~GR_TEXFLAG_ARG_COLOR_MASK;
    if ((flags & GR_TEXFLAG_ARG_ALPHA_MASK) == GR_TEXFLAG_ARG_ALPHA_MASK)
        flags &= ~GR_TEXFLAG_ARG_ALPHA_MASK;
    if (!(flags & 0x78))
        flags &= ~GR_TEXFLAG_OP_ARG_MASK;
    // This comes last because the checks above may have just cleared the way of combining. A layer
    // with two ways, for example, loses both there and then its low seven bits here.
    if (!(flags & GR_TEXFLAG_OP_ARG_MASK))
        flags &= ~0x7Fu;
    return flags;
}

// The layers of a "GRSN" chunk, each array checked to lie inside the chunk.
struct Layers {
    uint32_t count = 0;
    const uint8_t* arrays[5] = {};  // texOp, texArray, texTransform, layerFlags, texture
};

// Fills `layers` with pointers into the source's data, so they are usable only while that data
// stays in place. On false the contents may be half filled and must not be used.
bool ReadLayers(const uint8_t* chunk, uint32_t size, Layers* layers) {
    if (size < GRSN_BYTES)
        return false;
    const uint8_t* contents = chunk + 8;
    layers->count = Load32(contents);
    // A zero count is refused, and the upper limit bounds the work GetPass does for a file's
    // layers.
    if (!layers->count || layers->count > GR_MATERIAL_MAX_LAYERS)
        return false;
    for (uint32_t i = 0; i < 5; ++i) {
        uint64_t field = 4 + 4 * uint64_t(i);
        // An offset counts from its own field, not from the start of the contents. The field at 4
        // holding 20 puts its array at 24; with two layers it ends at 32, which must not exceed
        // `size`. The 64-bit sums keep a huge offset from wrapping past the check.
        uint64_t start = field + Load32(contents + field);
        if (start + 4 * uint64_t(layers->count) > size)
            return false;
        layers->arrays[i] = contents + start;
    }
    return true;
}

}  // namespace

// The compiled kind of shader: the material data of a source and the texture-transform indices
// its material's creator gave.
class CIGrShaderCompiled : public CIGrShader {
public:
    CIGrShaderCompiled() : CIGrShader(GR_SHADER_COMPILED) {}
    // May drop the last reference to the source, which then also takes its file entry out of
    // s_files.
    ~CIGrShaderCompiled() override { m_source->Release(); }

    bool GetPass(uint32_t pass, uint32_t* stageCounts, DdiStageDef* stages, uint32_t* isLast) override;
    uint32_t GetParam(uint32_t index) override {
        // The masks come with the file's data, which the first use reads.
        if (!m_source->m_hasData)
            ReadNow(m_source);
        ASSERT_MSG(m_source->m_hasData, "m_data");
        return index < 4 ? m_source->m_textureMasks[index] : 0xFFFFFFFF;
    }
    bool IsBinary() const override { return true; }

    CIGrMaterialSource* m_source = nullptr;
    // The creator's list, indexed by the transform numbers in the file. It is part of the shader's
    // identity and is filled only before the shader enters the table.
    TArray<uint32_t> m_texTransform;
};

CIGrMaterialSource::~CIGrMaterialSource() {
    if (m_file) {
        // Leaves the table before the entry is freed, so that a later request for the same name
        // cannot find a dead source.
        s_files.Remove(m_file);
        DestroyEntry(m_file);
    }
}

namespace {

struct CompiledWanted {
    const CIGrMaterialSource* source;
    uint32_t flags;
    uint32_t transformCount;
    const uint32_t* transforms;
};

bool CompiledEquals(const void* object, const void* wanted) {
    const CIGrShaderCompiled* shader = static_cast<const CIGrShaderCompiled*>(object);
    const CompiledWanted* w = static_cast<const CompiledWanted*>(wanted);
    // The masked flags leave out the bits IGrMaterialResolve adds, so a resolved shader still
    // matches a request made from creation flags alone.
    return shader->m_source == w->source && (shader->m_flags & GR_SHADER_INTERN_MASK) == w->flags &&
           shader->m_texTransform.Count() == w->transformCount &&
           !MemCmp(shader->m_texTransform.Ptr(), w->transforms, w->transformCount * sizeof(uint32_t));
}

// The compiled shader of a source, transform list and shader flags; one reference for the caller.
CIGrShader* InternCompiled(CIGrMaterialSource* source, uint32_t transformCount, const uint32_t* transforms,
                           uint32_t flags) {
    // The source's address can serve as identity because the shader holds a reference to the
    // source, so the address is not reused while the shader lives.
    uint32_t hash = uint32_t(reinterpret_cast<uintptr_t>(source)) ^ (flags & GR_SHADER_INTERN_MASK);
    hash = GrHashBytes(hash, transforms, transformCount * sizeof(uint32_t));
    CompiledWanted wanted = {source, flags & GR_SHADER_INTERN_MASK, transformCount, transforms};
    if (CIGrShader* found = static_cast<CIGrShader*>(CompiledShaders().Find({hash, CompiledEquals, &wanted}))) {
        found->AddRef();
        return found;
    }
    CIGrShaderCompiled* shader = MemNewObject<CIGrShaderCompiled>(__FILE__, __LINE__);
    shader->AddRef();
    source->AddRef();
    shader->m_source = source;
    shader->m_flags = flags;
    uint32_t range = 0;
    for (uint32_t i = 0; i < transformCount; ++i) {
        shader->m_texTransform.Add(transforms[i]);
        // One more than the highest index: transforms 0, 3 and 1 give a range of 4, and an empty
        // list gives 0.
        range = transforms[i] + 1 > range ? transforms[i] + 1 : range;
    }
    shader->m_transformRange = range;
    shader->AssignId(DDI_TYPE_MATERIAL);
    CompiledShaders().Add(&shader->m_intern, shader, hash);
    return shader;
}

// An unchecked cast, so the material must be a compiled one.
CIGrShaderCompiled* CompiledOf(CIGrMaterial* material) {
    return static_cast<CIGrShaderCompiled*>(material->m_shader);
}

// Resolves with a log line that names the file, or the embedded data.
void LogNamed(CIGrMaterialSource* source, const char* fileFormat, const char* embeddedFormat, uint32_t a,
              uint32_t b) {
    wchar_t* display = DisplayName(source);
    if (display)
        LogMsg(2, fileFormat, display, unsigned(a), unsigned(b));
    else
        LogMsg(2, embeddedFormat, unsigned(a), unsigned(b));
    MemFree(display);
}

// Does not compare the counts with the file, whose data may not have arrived yet;
// IGrMaterialResolve does that later. Both new references go to IGrMaterialIntern, and 2 is a
// provisional sort order that resolving replaces.
CIGrMaterial* CreateCompiled(CIGrMaterialSource* source, uint32_t textureCount, const HGrTexture* texture,
                             uint32_t texTransformCount, const uint32_t* texTransform, uint32_t flags) {
    TArray<CIGrTexture*> textures;
    for (uint32_t i = 0; i < textureCount; ++i) {
        CIGrTexture* texturePtr = IGrTextureGet(texture[i]);
        ASSERT_MSG(texturePtr, "texturePtr[index]");
        textures.Add(texturePtr);
    }
    CIGrCollage* collage = IGrCollageIntern(textures.Count(), textures.Ptr());
    CIGrShader* shader = InternCompiled(source, texTransformCount, texTransform, MapCompiledFlags(flags));
    return IGrMaterialIntern(collage, shader, flags, 2, true);
}

// Takes over the caller's reference and gives it up only after the handle exists, so the material
// is not released in between.
HGrMaterial MakeLoadedMaterialHandle(CIGrMaterial* material) {
    HGrMaterial handle = HandleCreate(material, "HGrMaterial", GR_MATERIAL_KEY, nullptr, nullptr);
    material->Release();
    return handle;
}

struct SourceWanted {
    uint32_t bytes;
    const void* data;
};

// The table is searched by hash, so the contents are compared in full; equal lengths are checked
// first to keep the comparison inside both blocks.
bool SourceEquals(const void* object, const void* wanted) {
    const CIGrMaterialSource* source = static_cast<const CIGrMaterialSource*>(object);
    const SourceWanted* w = static_cast<const SourceWanted*>(wanted);
    return source->m_data.Count() == w->bytes && !MemCmp(source->m_data.Ptr(), w->data, w->bytes);
}

}  // namespace

// Translates the file's layers to the engine's codes, lets IGrStagePack choose the records of the
// pass, and then replaces layer numbers by the file's texture indices and the creator's
// transforms. After a false return the records may be partly rewritten and must not be used.
bool CIGrShaderCompiled::GetPass(uint32_t pass, uint32_t* stageCounts, DdiStageDef* stages, uint32_t* isLast) {
    uint32_t size = 0;
    const uint8_t* chunk = IGrMaterialFindChunk(m_source, AMAT_DATA_CHUNK_LAYERS, &size);
    Layers layers;
    if (!chunk || !ReadLayers(chunk, size, &layers))
        return false;
    TArray<uint32_t> ops;
    TArray<uint32_t> flags;
    TArray<int32_t> sets;
    TArray<int32_t> transforms;
    for (uint32_t layer = 0; layer < layers.count; ++layer) {
        ops.Add(MapFileOp(Load32(layers.arrays[0] + 4 * layer)));
        flags.Add(MapFileFlags(Load32(layers.arrays[3] + 4 * layer)));
        sets.Add(int32_t(Load32(layers.arrays[1] + 4 * layer)));
        transforms.Add(int32_t(Load32(layers.arrays[2] + 4 * layer)));
    }
    if (!IGrStagePack(layers.count, ops.Ptr(), flags.Ptr(), pass, stageCounts, stages, isLast))
        return false;
    IGrShaderFixPackedRecords(stages, stageCounts[pass], sets.Ptr(), transforms.Ptr(), layers.count);
    for (uint32_t i = 0; i < stageCounts[pass]; ++i) {
        DdiStageDef& record = stages[i];
        if (record.texLayer < 0)
            continue;
        uint32_t layer = uint32_t(record.texLayer);
        // Negative coordinate sets other than -1 and -3 are all brought to the single value -2.
        if (record.texArray < 0 && record.texArray != -1 && record.texArray != -3)
            record.texArray = -2;
        // From here on the record names a texture of the collage and no longer a layer, which is
        // why the layer number was saved first.
        record.texLayer = int32_t(Load32(layers.arrays[4] + 4 * layer));
        if (record.texTransform != -1) {
            // A transform the material's creator gave no index for cannot be drawn.
            if (uint32_t(record.texTransform) >= m_texTransform.Count())
                return false;
            record.texTransform = int32_t(m_texTransform[uint32_t(record.texTransform)]);
        }
    }
    return true;
}

const uint8_t* IGrMaterialFindChunk(CIGrMaterialSource* source, uint32_t tag, uint32_t* bytes) {
    // May wait for a pending file, since the caller needs the answer now; a source that was
    // already read passes straight through.
    ReadNow(source);
    return FindChunk(source->m_data.Ptr(), source->m_data.Count(), tag, bytes);
}

HGrMaterial GrMaterialCreateFromFile(const wchar_t* filename, uint32_t textureCount, const HGrTexture* texture,
                                     uint32_t texTransformCount, const uint32_t* texTransform, uint32_t flags) {
    ASSERT(filename);
    ASSERT(!textureCount || texture);
    ASSERT(!texTransformCount || texTransform);
    ASSERT_MSG(!(flags & GR_MATERIAL_COMPILED_INVALID_FLAGS), "!(materialFlags & invalidFlags)");
    ASSERT(PropIsInteractive());
    GrMatFile* entry = s_files.Find(filename);
    CIGrMaterialSource* source;
    bool isNew = !entry;
    if (entry) {
        source = entry->source;
        source->AddRef();
    } else {
        source = MemNewObject<CIGrMaterialSource>(__FILE__, __LINE__);
        source->AddRef();
        entry = MemNewObject<GrMatFile>(__FILE__, __LINE__);
        entry->key.name = StrDup(filename);
        entry->source = source;
        s_files.Add(entry, GrMatFileKey::Hash(filename));
        // Linked before the first ReadEntry, which ignores entries that are not pending.
        s_pending.Link(entry);
    }
    CIGrMaterial* material = CreateCompiled(source, textureCount, texture, texTransformCount, texTransform, flags);
    if (isNew) {
        // The first attempt opens the file but does not wait for it. If the data is not ready, the
        // frame poll or the first use of the material finishes the read.
        if (ReadEntry(entry, false)) {
            ASSERT(!source->m_file);
            // Set only once the open has not failed: the source's destructor frees m_file, so an
            // entry destroyed in the other branch must never be stored here.
            source->m_file = entry;
        } else {
            // With the entry gone, the next request for this name tries the file afresh, while
            // this material keeps its source without data.
            s_files.Remove(entry);
            DestroyEntry(entry);
        }
    }
    // The shader made by CreateCompiled holds its own reference, so this gives up only the local
    // one.
    source->Release();
    return MakeLoadedMaterialHandle(material);
}

HGrMaterial GrMaterialCreateFromData(uint32_t bytes, const void* data, uint32_t textureCount, const HGrTexture* texture,
                                     uint32_t texTransformCount, const uint32_t* texTransform, uint32_t flags) {
    ASSERT(bytes && data);
    ASSERT(!textureCount || texture);
    ASSERT(!texTransformCount || texTransform);
    ASSERT_MSG(!(flags & GR_MATERIAL_COMPILED_INVALID_FLAGS), "!(materialFlags & invalidFlags)");
    ASSERT(PropIsInteractive());
    uint32_t hash = GrHashBytes(HASH_SEED, data, bytes);
    SourceWanted wanted = {bytes, data};
    CIGrMaterialSource* source =
        static_cast<CIGrMaterialSource*>(EmbeddedSources().Find({hash, SourceEquals, &wanted}));
    if (source) {
        source->AddRef();
    } else {
        source = MemNewObject<CIGrMaterialSource>(__FILE__, __LINE__);
        source->AddRef();
        source->m_data.Set(static_cast<const uint8_t*>(data), bytes);
        source->m_hasData = true;
        EmbeddedSources().Add(&source->m_intern, source, hash);
    }
    CIGrMaterial* material = CreateCompiled(source, textureCount, texture, texTransformCount, texTransform, flags);
    source->Release();
    // The data is already here, so mismatches are logged at creation and not at the first draw.
    IGrMaterialResolve(material);
    return MakeLoadedMaterialHandle(material);
}

// Checks the material chunk against what the creator gave and carries its values over to the
// material, shader and source. The last two are shared, but the same data writes the same values
// each time. Too few textures or transforms make the material invalid; too many are only logged.
void IGrMaterialResolve(CIGrMaterial* material) {
    if (material->m_resolved)
        return;
    // Set before the work, so a material that fails is not checked and logged again at each use.
    material->m_resolved = 1;
    CIGrShaderCompiled* shader = CompiledOf(material);
    CIGrMaterialSource* source = shader->m_source;
    uint32_t size = 0;
    const uint8_t* chunk = IGrMaterialFindChunk(source, AMAT_DATA_CHUNK_MATERIAL, &size);
    if (!chunk || size < GRMT_BYTES) {
        if (chunk)
            LogMsg(2, "Material header chunk of %u bytes is too short.", unsigned(size));
        material->m_valid = 0;
        return;
    }
    const uint8_t* header = chunk + 8;
    uint32_t texArrayRange = header[0];
    uint32_t textureCount = header[1];
    uint32_t texTransformRange = header[2];
    uint32_t sortCode = header[3];
    // The low byte comes first: bytes 0x81 and 0x01 give 0x181.
    uint32_t materialBits = header[4] | uint32_t(header[5]) << 8;
    uint32_t textureTypes = header[6] | uint32_t(header[7]) << 8;
    bool valid = true;
    // A range of exactly 8 is allowed. Both ranges are tested before leaving, so a file that
    // breaks both limits gets both messages.
    if (texArrayRange > GR_MATERIAL_MAX_RANGE) {
        LogMsgOnceA(2, __FILE__, __LINE__, "Material texArrayRange %u invalid.", unsigned(texArrayRange));
        valid = false;
    }
    if (texTransformRange > GR_MATERIAL_MAX_RANGE) {
        LogMsgOnceA(2, __FILE__, __LINE__, "Material texTransformRange %u invalid.", unsigned(texTransformRange));
        valid = false;
    }
    if (!valid) {
        material->m_valid = 0;
        return;
    }
    for (uint32_t i = 0; i < 4; ++i)
        source->m_textureMasks[i] = Load32(header + 8 + 4 * i);
    shader->m_flags |= MapMaterialBits(materialBits);
    shader->m_texArrayRange = texArrayRange;
    CIGrCollage* collage = material->m_collage;
    if (collage->m_textures.Count() != textureCount) {
        LogMsg(2, "Material expected %u textures but got %u.", unsigned(textureCount),
               unsigned(collage->m_textures.Count()));
        if (collage->m_textures.Count() < textureCount)
            material->m_valid = 0;
    }
    IGrCollageRefresh(collage);
    // A difference in texture types is only logged and does not make the material invalid.
    if (collage->m_cubeMask != textureTypes) {
        LogNamed(source, "Material '%S' texture types 0x%x don't match collage 0x%x!",
                 "Embedded material texture types 0x%x don't match collage 0x%x!", textureTypes, collage->m_cubeMask);
    }
    uint32_t transforms = shader->m_texTransform.Count();
    if (transforms != texTransformRange) {
        LogNamed(source, "Material %S expected %u texture transform indices but got %u.",
                 "Embedded material expected %u texture transform indices but got %u.", texTransformRange, transforms);
        if (transforms < texTransformRange)
            material->m_valid = 0;
    }
    material->m_sortOrder = MapSortCode(sortCode);
    uint32_t wanted = MapCompiledFlags(material->m_flags) | MapMaterialBits(materialBits);
    if (shader->m_flags != wanted) {
        CIGrShader* fresh =
            InternCompiled(source, transforms, shader->m_texTransform.Ptr(), MapCompiledFlags(material->m_flags));
        // The new shader is made before the old one is released, because the old one owns the
        // transform list passed in and may hold the last reference to the source.
        material->m_shader = fresh;
        shader->Release();
    }
}

void IGrMaterialPollFiles() {
    for (GrMatFile* entry = s_pending.Head(); entry;) {
        // Fetched before the read, which unlinks the entry when it finishes. The result can be
        // ignored: an entry still pending here had its file opened at creation, so the failed open
        // that returns false cannot occur.
        GrMatFile* next = s_pending.Next(entry);
        ReadEntry(entry, false);
        entry = next;
    }
}

const void* DdiShaderGetChunk(uint32_t shaderId, uint32_t tag, uint32_t* shaderFlags, uint32_t* transformCount,
                              const uint32_t** transformIndices) {
    CIGrShader* shader = static_cast<CIGrShader*>(IGrIdDeref(DDI_TYPE_MATERIAL, shaderId));
    // The id may belong to any kind of shader, and only the compiled kind is binary, so this must
    // hold before the cast.
    ASSERT(shader->IsBinary());
    CIGrShaderCompiled* compiled = static_cast<CIGrShaderCompiled*>(shader);
    *shaderFlags = compiled->m_flags;
    *transformCount = compiled->m_texTransform.Count();
    *transformIndices = compiled->m_texTransform.Ptr();
    uint32_t size;
    // The size is not passed on; the returned address points at the chunk's tag, with the size the
    // file claims in the next word. The transform list given out belongs to the shader and lasts
    // no longer than it does.
    return IGrMaterialFindChunk(compiled->m_source, tag, &size);
}
