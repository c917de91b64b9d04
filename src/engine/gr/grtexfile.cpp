// Texture files of grtextureint.h: one entry per name and mip choice, shared by the textures of
// that file, read without stalling the frame (polled each frame within a byte budget), and the
// transparent placeholder for files that cannot be used.
#include "base/rtl/assertion.h"
#include "base/rtl/file.h"
#include "base/rtl/hash.h"
#include "base/rtl/log.h"
#include "base/rtl/math.h"
#include "base/rtl/mem.h"
#include "base/rtl/prop.h"
#include "base/rtl/str.h"
#include "engine/gr/grimage.h"
#include "engine/gr/grtextureint.h"

struct GrTexFileKey {
    using Arg = const GrTexFileKey&;
    const wchar_t* name;
    uint32_t mips;

    static uint32_t Hash(const GrTexFileKey& key) { return StrHash(key.name) + key.mips; }
    bool Equals(const GrTexFileKey& key) const { return mips == key.mips && !StrCmpI(name, key.name); }
};

struct GrTexFile {
    GrTexFileKey key;  // the name is the entry's own copy
    uint32_t frame = 0;
    HFile file = nullptr;
    CIGrTexture2dData* data = nullptr;
    THashLink<GrTexFile> link;
    TLink<GrTexFile> pendingLink;
};

namespace {

// A pending file is looked at no more often than this many frames.
const uint32_t GR_TEXFILE_RETRY_FRAMES = 10;
// A frame reads no further file once this many bytes were read.
const uint32_t GR_TEXFILE_FRAME_BYTES = 65535;

THashTable<GrTexFile, GrTexFileKey> s_texFiles{int32_t(offsetof(GrTexFile, link))};
TList<GrTexFile> s_texPending{int32_t(offsetof(GrTexFile, pendingLink))};
uint32_t s_texFrame;
uint32_t s_arrival = GR_TEXTURE_TEST_ARRIVAL_REAL;

void WarnFile(const wchar_t* format, const GrTexFile* entry) {
    wchar_t* display = FileMakeDisplayName(entry->key.name);
    LogMsgUnicode(2, format, display);
    MemFree(display);
}

void DestroyTexFile(GrTexFile* entry) {
    if (entry->file)
        HandleClose(entry->file);
    MemFree(const_cast<wchar_t*>(entry->key.name));
    MemDeleteObject(entry);
}

// Reads one entry's file; false when it could not be opened, the placeholder then standing in.
bool ReadTexFile(GrTexFile* entry, bool blocking, uint32_t* bytesRead) {
    if (!entry->pendingLink.IsLinked())
        return true;
    CIGrTexture2dData* data = entry->data;
    if (!entry->file) {
        entry->file = FileOpen(entry->key.name, FILE_OPEN_READ, nullptr);
        if (!entry->file) {
            // An archive file may yet arrive by download; it is tried again later.
            if (ExtractArchiveFileId(entry->key.name, nullptr))
                return true;
            s_texPending.Unlink(entry);
            WarnFile(L"Texture '%s' file not found", entry);
            data->InstallPlaceholder();
            return false;
        }
    }
    if (!blocking && s_arrival != GR_TEXTURE_TEST_ARRIVAL_ALWAYS &&
        (s_arrival == GR_TEXTURE_TEST_ARRIVAL_NEVER || !FileIsReady(entry->file)))
        return true;
    uint32_t bytes = 0;
    const void* contents = FileLockData(entry->file, &bytes);
    if (bytesRead)
        *bytesRead += bytes;
    ImgLevels bits = nullptr;
    uint32_t format;
    Coord2u dims;
    uint32_t levels;
    uint32_t result = GrImageLoad(bytes, contents, &bits, nullptr, &format, &dims, &levels);
    ASSERT(result == (bits != nullptr));
    FileUnlockData(entry->file, contents);
    HandleClose(entry->file);
    entry->file = nullptr;
    s_texPending.Unlink(entry);
    const wchar_t* problem = nullptr;
    if (!result)
        problem = L"Texture '%s' format unrecognized";
    else if (dims.x <= 3 || dims.y <= 3)
        problem = L"Texture '%s' dimensions too small";
    else if (!MathIsPow2(dims.x) || !MathIsPow2(dims.y))
        problem = L"Texture '%s' dimensions not a power of two";
    if (problem) {
        WarnFile(problem, entry);
        MemFree(bits);
        data->InstallPlaceholder();
        return true;
    }
    bool transferRejected = data->SetBits(bits, format, dims, levels, levels, true);
    ASSERT(!transferRejected);
    return true;
}

}  // namespace

CIGrTexture2dData* IGrTexFileGetData(const wchar_t* filename, uint32_t flags, bool* isNew) {
    GrTexFileKey key = {filename, (flags & GR_TEXTURE_SINGLE_LEVEL) ? 0u : 1u};
    GrTexFile* entry = s_texFiles.Find(key);
    *isNew = !entry;
    if (entry) {
        CIGrTexture2dData* data = entry->data;
        // A copy kept only on the device is read again when a user needs the image itself.
        if ((data->m_flags & DDI_TEXTURE_TRANSFER_DEVICE) &&
            (flags & (GR_TEXTURE_BLIT_SOURCE | GR_TEXTURE_ENABLE_MODIFICATION))) {
            if (!data->m_bits)
                IGrTexFileReload(data, false);
            data->m_flags &= ~DDI_TEXTURE_TRANSFER_DEVICE;
        }
        data->m_flags |= flags;
        data->AddRef();
        return data;
    }
    CIGrTexture2dData* data = MemNewObject<CIGrTexture2dData>(__FILE__, __LINE__, flags);
    data->AddRef();
    entry = MemNewObject<GrTexFile>(__FILE__, __LINE__);
    entry->key = {StrDup(filename), key.mips};
    entry->frame = s_texFrame;
    entry->data = data;
    s_texFiles.Add(entry, GrTexFileKey::Hash(entry->key));
    s_texPending.Link(entry);
    if (ReadTexFile(entry, false, nullptr)) {
        ASSERT(!data->m_file);
        data->m_file = entry;
    } else {
        s_texFiles.Remove(entry);
        DestroyTexFile(entry);
    }
    return data;
}

HGrTexture GrTextureCreateFromFile(const wchar_t* filename, uint32_t flags) {
    ASSERT(filename);
    ASSERT(!(flags & GR_TEXTURE_TRANSFER_OWNERSHIP));
    ASSERT(PropIsInteractive());
    bool isNew;
    CIGrTexture2dData* data = IGrTexFileGetData(filename, flags, &isNew);
    CIGrTexture* texture;
    if (flags & GR_TEXTURE_ENABLE_MODIFICATION) {
        texture = IGrTextureCreateObject(data, false);
    } else if (data->m_readOnlyTexture) {
        texture = data->m_readOnlyTexture;
        texture->AddRef();
    } else {
        texture = IGrTextureCreateObject(data, true);
    }
    data->Release();
    HGrTexture handle = IGrTextureMakeHandle(texture);
    texture->Release();
    return handle;
}

bool IGrTexFileRead(CIGrTexture2dData* data, bool blocking) {
    return !data->m_file || ReadTexFile(data->m_file, blocking, nullptr);
}

void IGrTexFileReload(CIGrTexture2dData* data, bool blocking) {
    GrTexFile* entry = data->m_file;
    data->m_ready = 0;
    MemFree(data->m_bits);
    data->m_bits = nullptr;
    if (!entry->pendingLink.IsLinked())
        s_texPending.Link(entry);
    // A user that needs the image now reads it now.
    if (blocking)
        ReadTexFile(entry, true, nullptr);
}

void IGrTexFileDetach(CIGrTexture2dData* data) {
    GrTexFile* entry = data->m_file;
    if (!entry)
        return;
    s_texFiles.Remove(entry);
    // A file still loading keeps loading for this data alone; an idle entry has no more use.
    if (entry->pendingLink.IsLinked() && data->RefCount())
        return;
    data->m_file = nullptr;
    DestroyTexFile(entry);
}

void IGrTexFilePoll() {
    ++s_texFrame;
    uint32_t bytes = 0;
    while (GrTexFile* entry = s_texPending.Head()) {
        if (s_texFrame - entry->frame < GR_TEXFILE_RETRY_FRAMES)
            break;
        entry->frame = s_texFrame;
        s_texPending.Link(entry);
        ReadTexFile(entry, false, &bytes);
        if (bytes > GR_TEXFILE_FRAME_BYTES)
            break;
    }
}

void GrTextureTestSetFileArrival(uint32_t mode) {
    s_arrival = mode;
}
