// Implements the cube textures of grtexcube.h: the cube texture data, its creation from memory and
// from files, the background loading and the back end's face copies.
#include "engine/gr/grtexcube.h"

#include "base/rtl/assertion.h"
#include "base/rtl/file.h"
#include "base/rtl/hash.h"
#include "base/rtl/list.h"
#include "base/rtl/log.h"
#include "base/rtl/math.h"
#include "base/rtl/mem.h"
#include "base/rtl/prop.h"
#include "base/rtl/str.h"
#include "engine/gr/grimage.h"
#include "engine/gr/grperf.h"
#include "engine/gr/grtextureint.h"
#include "engine/gr/img/imgmip.h"

// The data flags rule of the 2-D textures serves: a cube without an image has the render targets' bit.
static_assert(GR_TEXTURE_CUBE_NO_IMAGE == DDI_TEXTURE_RENDER_TARGET, "one single-level bit");

namespace {

// Record and data object point at each other: the data owns its record and destroys it, while the
// record's pointer back holds no reference.
class CIGrTextureCubeData;

// A cube file being read, or read, for one data object.
struct CubeFileRecord {
    // The registry key: the name and the level choice (0 with a single level, else 1).
    struct Key {
        using Arg = const Key&;
        // In a registered record this is a StrDup copy that RecordDestroy frees; a key made for a
        // lookup borrows the caller's string.
        const wchar_t* name;
        uint32_t mipKey;
        static uint32_t Hash(const Key& key) { return StrHashI(key.name) ^ key.mipKey; }
        bool Equals(const Key& other) const { return mipKey == other.mipKey && !StrCmpI(name, other.name); }
    };
    Key key;  // first: the registry compares it here
    THashLink<CubeFileRecord> registryLink;
    // Linked while the file is still to be read; CubeFileLoad takes an unlinked record as
    // finished, whether it loaded or failed.
    TLink<CubeFileRecord> pendingLink;
    uint32_t lastTry = 0;
    CIGrTextureCubeData* data = nullptr;
    HFile file = nullptr;
};

THashTable<CubeFileRecord, CubeFileRecord::Key>& CubeRegistry() {
    static THashTable<CubeFileRecord, CubeFileRecord::Key> s_registry(int32_t(offsetof(CubeFileRecord, registryLink)));
    return s_registry;
}
TList<CubeFileRecord> s_cubePending{int32_t(offsetof(CubeFileRecord, pendingLink))};
uint32_t s_textureCubeCount;
uint32_t s_cubeFrame;

// Cube files read in the background per frame, and frames between two tries of one file.
const uint32_t CUBE_BYTES_PER_FRAME = 65536;
const uint32_t CUBE_RETRY_FRAMES = 10;

const uint32_t CUBE_PLACEHOLDER_SIDE = 4;

// The faces behind a cube texture. Until SetData or Fail installs something, it describes itself
// as a small DXT1 placeholder, and Changed then makes the devices ask again.
class CIGrTextureCubeData : public CIGrTextureData {
public:
    explicit CIGrTextureCubeData(uint32_t flags) {
        m_flags = IGrTextureDataFlags(flags);
        AssignId(DDI_TYPE_TEXTURE);
        ++s_textureCubeCount;
    }
    ~CIGrTextureCubeData() override;

    void AddOwner(CIGrTexture* texture, bool readOnly) override {
        // One texture object owns the data at a time; further opens of the same file share that
        // object through m_readOnlyTexture.
        ASSERT(!m_ownerCount);
        AddRef();
        ++m_ownerCount;
        if (readOnly) {
            ASSERT(!m_readOnlyTexture);
            m_readOnlyTexture = texture;
        }
    }
    void ReleaseOwner(CIGrTexture* texture) override {
        if (m_readOnlyTexture == texture)
            m_readOnlyTexture = nullptr;
        ASSERT(m_ownerCount);
        --m_ownerCount;
        // Last, since dropping the reference may destroy this object.
        Release();
    }
    // Nothing is freed: DdiTextureCubeBlt copies from the faces whenever a device builds its copy
    // again.
    void ReleaseBits() override {}
    CIGrTextureData* Duplicate(uint32_t) override {
        ASSERT_FAIL("0");
        return nullptr;
    }
    void Update() override {}
    void GetInfo(Coord2u* dims, uint32_t* levels, uint32_t* flags) override;
    uint32_t GetFlags() const override { return m_flags; }
    uint32_t GetFormat() const override {
        // While nothing is loaded this must be the format of the placeholder block that
        // DdiTextureCubeBlt serves.
        return m_bits || (m_flags & GR_TEXTURE_CUBE_NO_IMAGE) ? m_format : uint32_t(GR_FORMAT_DXT1);
    }
    uint32_t GetType() const override { return DDI_TEXTURE_CUBE; }
    bool IsReady() const override { return m_ready != 0; }
    bool Detach() override { return false; }

    // Installs the faces; answers whether a transfer of `bits` was refused (the block then copied
    // and freed).
    bool SetData(ImgLevels* bits, uint32_t format, const Coord2u& dims, uint32_t levelsGiven, uint32_t levelsWanted,
                 bool transfer);
    // Logs `message` for `name` and installs the placeholder.
    void Fail(const wchar_t* message, const wchar_t* name);

    // Owned; indexed by face, then by level. Null before loading ends and for cubes without an
    // image.
    ImgLevels* m_bits = nullptr;
    Coord2u m_dims;
    CubeFileRecord* m_file = nullptr;
    uint32_t m_flags = 0;
    uint32_t m_format = GR_FORMATS;
    uint32_t m_levels = 0;
    uint32_t m_ownerCount = 0;
    CIGrTexture* m_readOnlyTexture = nullptr;
    uint32_t m_ready = 0;
    uint32_t m_releasePending = 0;

private:
    // The data changed: every device drops its copy and builds it again from the new data.
    void Changed() {
        m_ready = 1;
        // No GetInfo has come since the last release, so there is no newer copy to drop.
        if (m_releasePending)
            return;
        m_releasePending = 1;
        IGrIdRelease(DDI_TYPE_TEXTURE, GetId());
    }
};

void RecordDestroy(CubeFileRecord* record) {
    // Taken out of the registry while the name is still alive, because the key points at it.
    CubeRegistry().Remove(record);
    record->pendingLink.Unlink();
    if (record->file)
        HandleClose(record->file);
    MemFree(const_cast<wchar_t*>(record->key.name));
    MemDeleteObject(record);
}

CIGrTextureCubeData::~CIGrTextureCubeData() {
    MemFree(m_bits);
    if (m_file)
        RecordDestroy(m_file);
    ASSERT(s_textureCubeCount);
    --s_textureCubeCount;
}

// Chooses the level count, takes over or copies the faces, generates missing levels and then tells
// the devices. It must not run again once faces are installed. With transfer set the caller no
// longer owns the block, whatever the result.
bool CIGrTextureCubeData::SetData(ImgLevels* bits, uint32_t format, const Coord2u& dims, uint32_t levelsGiven,
                                  uint32_t levelsWanted, bool transfer) {
    ASSERT(!m_bits);
    const uint32_t chain = ImgCalcLevelCount(dims);
    uint32_t levels = chain;
    // For 16 x 16 faces the chain is 5 levels (16, 8, 4, 2, 1). The force flag with a wanted count
    // of 3 gives 3, even beside the single-level flag; a wanted count of 0 leaves the choice to
    // the other flag.
    if (levelsWanted && (m_flags & GR_TEXTURE_FORCE_MIP_LEVELS))
        levels = levelsWanted;
    else if (m_flags & GR_TEXTURE_SINGLE_LEVEL)
        levels = 1;
    m_format = format;
    m_dims = dims;
    m_levels = levels;
    const bool keepImage = bits && !(m_flags & GR_TEXTURE_CUBE_NO_IMAGE);
    // A block is taken over only when it holds every level of the chain, since missing levels are
    // generated into it.
    bool rejected = transfer && bits && !(keepImage && levels <= chain && ImgValidateCube(bits, format, dims, chain));
    if (transfer && keepImage && !rejected) {
        m_bits = bits;
    } else if (keepImage) {
        m_bits = ImgAllocCube(format, dims, levels);
        uint32_t copied = levelsGiven < levels ? levelsGiven : levels;
        for (uint32_t face = 0; face < IMG_CUBE_FACES; ++face)
            ImgBlt(m_bits[face], nullptr, format, nullptr, bits[face], nullptr, format, nullptr, dims, copied, 0,
                   nullptr);
    }
    // The faces were copied, or no image is kept, so the transferred block is freed here.
    if (transfer && bits && m_bits != bits)
        MemFree(bits);
    // Serves both paths: with 2 levels given and 5 in use, the remaining 3 are generated for each
    // face.
    if (m_bits && levelsGiven && levelsGiven < levels)
        for (uint32_t face = 0; face < IMG_CUBE_FACES; ++face)
            ImgMipGenerate(m_bits[face], format, dims, nullptr, levelsGiven, levels);
    Changed();
    return rejected;
}

void CIGrTextureCubeData::Fail(const wchar_t* message, const wchar_t* name) {
    // Holds 0x, eight hex digits and the terminator. The printed width of 8 counts the 0x, so id
    // 0x1234 shows as 0x001234.
    wchar_t shown[11];
    uint32_t fileId = ExtractArchiveFileId(name, nullptr);
    if (fileId) {
        StrPrintf(shown, 11, L"%#08x", unsigned(fileId));
        name = shown;
    }
    LogMsgUnicode(2, message, name);
    ASSERT(!m_bits);
    m_format = GR_FORMAT_DXT1;
    m_dims = Coord2u(CUBE_PLACEHOLDER_SIDE, CUBE_PLACEHOLDER_SIDE);
    m_levels = (m_flags & GR_TEXTURE_SINGLE_LEVEL) ? 1 : ImgCalcLevelCount(m_dims);
    if (!(m_flags & GR_TEXTURE_CUBE_NO_IMAGE)) {
        m_bits = ImgAllocCube(GR_FORMAT_DXT1, m_dims, m_levels);
        for (uint32_t face = 0; face < IMG_CUBE_FACES; ++face) {
            MemCopy(m_bits[face][0], GR_TEXTURE_PLACEHOLDER_BLOCK, sizeof(GR_TEXTURE_PLACEHOLDER_BLOCK));
            if (m_levels > 1)
                ImgMipGenerate(m_bits[face], GR_FORMAT_DXT1, m_dims, nullptr, 1, m_levels);
        }
    }
    Changed();
}

// Reads the record's file a step further. False only when a disk file does not exist (the
// placeholder is then in place); an archive file not there yet stays pending.
bool CubeFileLoad(CubeFileRecord* record, bool forced, uint32_t* bytesRead) {
    if (!record->pendingLink.IsLinked())
        return true;
    CIGrTextureCubeData* data = record->data;
    if (!record->file) {
        uint32_t error = 0;
        record->file = FileOpen(record->key.name, FILE_OPEN_READ, &error);
        if (!record->file) {
            // The record stays linked, so GrTextureCubeEndFrame tries the file again later.
            if (ExtractArchiveFileId(record->key.name, nullptr))
                return true;
            data->Fail(L"Cube texture '%s' file not found", record->key.name);
            return false;
        }
        s_cubePending.Link(record);
    }
    // A forced call, made by GetInfo, skips this question and locks the data at once.
    if (!forced && !FileIsReady(record->file))
        return true;
    uint32_t bytes = 0;
    const void* contents = FileLockData(record->file, &bytes);
    if (bytesRead)
        *bytesRead += bytes;
    ImgLevels* bits = nullptr;
    uint32_t format, levels;
    Coord2u dims;
    uint32_t result = GrImageLoadCube(bytes, contents, &bits, &format, &dims, &levels);
    ASSERT(result == (bits != nullptr));
    FileUnlockData(record->file, contents);
    // Closed and unlinked before the result is installed: Changed releases the id, and a GetInfo
    // or load reached from there must find nothing left to read.
    HandleClose(record->file);
    record->file = nullptr;
    record->pendingLink.Unlink();
    const wchar_t* dimsError = result ? GrTextureCubeCheckDims(dims) : nullptr;
    if (result && !dimsError) {
        bool transferRejected = data->SetData(bits, format, dims, levels, levels, true);
        ASSERT(!transferRejected);
        return true;
    }
    // Not handed to SetData on this path, so a decoded block of bad size is freed here.
    MemFree(bits);
    data->Fail(dimsError ? dimsError : L"Cube texture '%s' format unrecognized", record->key.name);
    // True although the load failed: the record is unlinked and the placeholder is final, so no
    // further try follows.
    return true;
}

// Finishes loading a file that is already open; one that could not be opened yet is described as
// the 4 x 4 placeholder with one level, and Changed makes the device ask again when the real faces
// arrive.
void CIGrTextureCubeData::GetInfo(Coord2u* dims, uint32_t* levels, uint32_t* flags) {
    // The back end needs the data now.
    if (!m_ready && m_file && m_file->file)
        CubeFileLoad(m_file, true, nullptr);
    // The device is about to copy the current data, so the next change must release it again.
    m_releasePending = 0;
    *flags = m_flags;
    if (m_bits || (m_flags & GR_TEXTURE_CUBE_NO_IMAGE)) {
        *dims = m_dims;
        *levels = m_levels;
    } else {
        *dims = Coord2u(CUBE_PLACEHOLDER_SIDE, CUBE_PLACEHOLDER_SIDE);
        *levels = 1;
    }
}

HGrTextureCube MakeCubeHandle(CIGrTexture* texture) {
    ASSERT(PropIsInteractive());
    // The handle takes its own reference; both callers release theirs right after.
    return HandleCreate(texture, "HGrTextureCube", GR_TEXTURE_KEY, nullptr, nullptr);
}

}  // namespace

// Null means the size fits; otherwise the text is a format that Fail fills with the name. Both
// sides must be at least 4 and a power of two: 4 x 8 passes, 3 x 8 is too small, 6 x 8 is no power
// of two.
const wchar_t* GrTextureCubeCheckDims(const Coord2u& dims) {
    if (dims.x <= 3 || dims.y <= 3)
        return L"Cube texture '%s' dimensions too small";
    if (!MathIsPow2(dims.x) || !MathIsPow2(dims.y))
        return L"Cube texture '%s' dimensions not a power of two";
    return nullptr;
}

HGrTextureCube GrTextureCubeCreate(ImgLevels* bits, uint32_t format, const Coord2u& dims, uint32_t levels,
                                   uint32_t flags) {
    ASSERT(bits);
    ASSERT(format < GR_FORMATS);
    ASSERT(!(ImgFmtClassify(format) & IMG_FMT_PALETTED));
    ASSERT_MSG(!GrTextureCubeCheckDims(dims), "!CIGrTextureCubeData::CheckDimsError(dims)");
    ASSERT(levels);
    ASSERT(!(flags & GR_TEXTURE_ENABLE_MODIFICATION));
    ASSERT(PropIsInteractive());
    CIGrTextureCubeData* data = MemNewObject<CIGrTextureCubeData>(__FILE__, __LINE__, flags);
    data->AddRef();
    // A refused transfer is copied; the debug trace that would note it writes nothing here.
    data->SetData(bits, format, dims, levels, levels, (flags & GR_TEXTURE_TRANSFER_OWNERSHIP) != 0);
    CIGrTexture* texture = IGrTextureCreateObject(data, true);
    data->Release();
    HGrTextureCube handle = MakeCubeHandle(texture);
    texture->Release();
    return handle;
}

HGrTextureCube GrTextureCubeCreateFromFile(const wchar_t* fileName, uint32_t flags) {
    ASSERT_MSG(fileName, "filename");
    ASSERT(!(flags & GR_TEXTURE_CURSOR));
    ASSERT(!(flags & GR_TEXTURE_TRANSFER_OWNERSHIP));
    ASSERT(!(flags & GR_TEXTURE_ENABLE_MODIFICATION));
    ASSERT(PropIsInteractive());
    // The single-level choice is part of the key, so one file opened both ways gives two data
    // objects.
    const CubeFileRecord::Key key = {fileName, (flags & GR_TEXTURE_SINGLE_LEVEL) ? 0u : 1u};
    CubeFileRecord* record = CubeRegistry().Find(key);
    CIGrTextureCubeData* data;
    bool isNew = !record;
    if (record) {
        data = record->data;
        // Flags add up over the opens of a file; the single-level bit already agrees, being part
        // of the key.
        data->m_flags |= flags;
        data->AddRef();
    } else {
        data = MemNewObject<CIGrTextureCubeData>(__FILE__, __LINE__, flags);
        data->AddRef();
        // Names come from the content: only files of the archive are read, never a path of the disk.
        if (!ExtractArchiveFileId(fileName, nullptr)) {
            data->Fail(L"Cube texture '%s' is not an archive file", fileName);
            isNew = false;
        } else {
            record = MemNewObject<CubeFileRecord>(__FILE__, __LINE__);
            record->key = {StrDup(fileName), key.mipKey};
            record->lastTry = s_cubeFrame;
            record->data = data;
            CubeRegistry().Add(record, CubeFileRecord::Key::Hash(record->key));
            s_cubePending.Link(record);
        }
    }
    // Set while a read-only texture of this data lives; sharing it keeps to the one-owner rule of
    // AddOwner.
    CIGrTexture* texture = data->m_readOnlyTexture;
    if (texture)
        texture->AddRef();
    else
        texture = IGrTextureCreateObject(data, true);
    if (isNew) {
        ASSERT(!data->m_file);
        data->m_file = record;
        CubeFileLoad(record, false, nullptr);
    }
    data->Release();
    HGrTextureCube handle = MakeCubeHandle(texture);
    texture->Release();
    return handle;
}

// Reads pending files within a byte budget. The budget is checked before a file, not within it:
// with 60000 bytes read, a file of 20000 is still taken, and the loop ends at 80000.
void GrTextureCubeEndFrame() {
    ++s_cubeFrame;
    uint32_t total = 0;
    while (total < CUBE_BYTES_PER_FRAME) {
        CubeFileRecord* record = s_cubePending.Head();
        // A record tried at frame 100 comes up again at 110. The unsigned difference stays right
        // when the frame counter wraps.
        if (!record || s_cubeFrame - record->lastTry < CUBE_RETRY_FRAMES)
            break;
        // Marked and queued again before the try, so a file that is not ready gives way to the
        // others and waits out the retry interval.
        record->lastTry = s_cubeFrame;
        s_cubePending.Link(record);
        bool result = CubeFileLoad(record, false, &total);
        // False would need a name outside the archive, and such names never get a record.
        ASSERT(result);
    }
}

uint32_t GrTextureCubeTestCount() { return s_textureCubeCount; }

void DdiTextureCubeBlt(uint32_t id, uint32_t face, void* dest, uint32_t destFormat, uint32_t destPitch,
                       uint32_t level) {
    CIGrTextureData* base = static_cast<CIGrTextureData*>(IGrIdDeref(DDI_TYPE_TEXTURE, id));
    ASSERT_MSG(base->GetType() == DDI_TEXTURE_CUBE, "data.GetType() == DDI_TEXTURE_CUBE");
    CIGrTextureCubeData* data = static_cast<CIGrTextureCubeData*>(base);
    ASSERT(face < IMG_CUBE_FACES);
    const uint8_t* bits = nullptr;
    uint32_t format = GR_FORMAT_DXT1;
    Coord2u dims;
    if (data->m_bits) {
        ASSERT(level < data->m_levels);
        bits = data->m_bits[face][level];
        format = data->m_format;
        dims = ImgCalcLevelDims(data->m_dims, level);
    } else {
        // Levels 0 to 2 give 4, 2 and 1; further ones stay at 1.
        uint32_t side = CUBE_PLACEHOLDER_SIDE >> level;
        dims = Coord2u(side ? side : 1, side ? side : 1);
    }
    if (!bits) {
        bits = GR_TEXTURE_PLACEHOLDER_BLOCK;
        format = GR_FORMAT_DXT1;
        // One DXT1 block covers 4 x 4 texels, so the copied area is cut to that.
        dims = Coord2u(dims.x < CUBE_PLACEHOLDER_SIDE ? dims.x : CUBE_PLACEHOLDER_SIDE,
                       dims.y < CUBE_PLACEHOLDER_SIDE ? dims.y : CUBE_PLACEHOLDER_SIDE);
    }
    uint8_t* destTable[2] = {static_cast<uint8_t*>(dest), nullptr};
    uint8_t* sourceTable[2] = {const_cast<uint8_t*>(bits), nullptr};
    ImgBlt(destTable, nullptr, destFormat, &destPitch, sourceTable, nullptr, format, nullptr, dims, 1, 0, nullptr);
    if (format != destFormat)
        GrPerfReportSlowBlit(__FILE__, __LINE__, "DdiTextureCubeBlt()", format, destFormat, 0);
}
