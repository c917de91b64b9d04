// The texture module's internal layer: texture objects, the texture data behind them, the 2-D
// texture data with its file entry and change queue, and the hooks the devices, materials and
// texture sheets call.
#pragma once

#include <cstdint>

#include "base/rtl/list.h"
#include "engine/gr/grid.h"
#include "engine/gr/grtexture.h"

class CIGrTexture;
struct GrTexFile;
struct GrTexMod;

// What a texture shows until its file is read: one DXT1 block of equal end colours and every index
// 3, which is transparent.
const uint8_t GR_TEXTURE_PLACEHOLDER_BLOCK[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

// Texture data shared by texture objects; a graphics id of type 10.
class CIGrTextureData : public CIGrIdObject {
public:
    CIGrTextureData() = default;
    ~CIGrTextureData() override = default;

    // `texture` owns the data from now on (one reference); `readOnly` for the shared read-only object.
    virtual void AddOwner(CIGrTexture* texture, bool readOnly) = 0;
    virtual void ReleaseOwner(CIGrTexture* texture) = 0;
    // The back end holds its own copy now.
    virtual void ReleaseBits() = 0;
    // A private copy of the data with `flags`, one reference held for the caller.
    virtual CIGrTextureData* Duplicate(uint32_t flags) = 0;
    // Reads a file still open and applies every queued change.
    virtual void Update() = 0;
    virtual void GetInfo(Coord2u* dims, uint32_t* levels, uint32_t* flags) = 0;
    virtual uint32_t GetFlags() const = 0;
    virtual uint32_t GetFormat() const = 0;
    virtual uint32_t GetType() const = 0;
    // Loaded, with no change queued.
    virtual bool IsReady() const = 0;
    // Makes the data private to its only owner (cut from its file); false with more owners.
    virtual bool Detach() = 0;
};

typedef void (*GrTextureReleaseProc)(CIGrTexture* texture, void* argument);

// One owner's texture object; a handle holds one reference.
class CIGrTexture : public CHandleObject {
public:
    CIGrTexture() = default;
    ~CIGrTexture() override;

    CIGrTextureData* m_data = nullptr;
    GrTextureReleaseProc m_releaseProc = nullptr;
    void* m_releaseArgument = nullptr;
};

// The 2-D texture data.
class CIGrTexture2dData : public CIGrTextureData {
public:
    explicit CIGrTexture2dData(uint32_t flags);
    ~CIGrTexture2dData() override;

    void AddOwner(CIGrTexture* texture, bool readOnly) override;
    void ReleaseOwner(CIGrTexture* texture) override;
    void ReleaseBits() override;
    CIGrTextureData* Duplicate(uint32_t flags) override;
    void Update() override;
    void GetInfo(Coord2u* dims, uint32_t* levels, uint32_t* flags) override;
    uint32_t GetFlags() const override { return m_flags; }
    uint32_t GetFormat() const override { return m_format; }
    uint32_t GetType() const override { return DDI_TEXTURE_2D; }
    bool IsReady() const override { return m_ready && !m_modHead; }
    bool Detach() override;

    bool IsRenderTarget() const { return (m_flags & DDI_TEXTURE_RENDER_TARGET) != 0; }
    // Installs an image (see grtexture2d.cpp); answers whether a transfer of `bits` was refused.
    bool SetBits(ImgLevels bits, uint32_t format, const Coord2u& dims, uint32_t levelsGiven, uint32_t levelsWanted,
                 bool transfer);
    // Level `level` of the image, or no bits, format none and dims of the placeholder without one.
    void GetLevel(uint32_t level, uint8_t** bits, uint32_t* format, Coord2u* dims);
    // Reads the file again, at once when `blocking`.
    void Reload(bool blocking);
    // Every device drops its copy and reads the whole texture again when it next needs it.
    void MarkUploadPending();
    // A part of the image changed: the devices holding it replace that rectangle.
    void AddDirty(const ImgRect& rect);
    // The transparent placeholder of a failed load.
    void InstallPlaceholder();

    ImgLevels m_bits = nullptr;
    Coord2u m_dims;
    uint32_t m_format = GR_FORMATS;
    uint32_t m_levels = 0;
    ImgRect m_dirty = {};
    TLink<CIGrTexture2dData> m_dirtyLink;
    GrTexFile* m_file = nullptr;
    uint32_t m_flags = 0;
    uint32_t m_ownerCount = 0;
    CIGrTexture* m_readOnlyTexture = nullptr;
    uint32_t m_ready = 0;
    uint32_t m_uploadPending = 0;
    uint32_t m_hasContent = 1;
    GrTexMod* m_modHead = nullptr;
    GrTexMod* m_modTail = nullptr;
    TLink<CIGrTexture2dData> m_pendingModLink;
};

// The flags a texture data object keeps of its creator's: without the transfer flag, a single
// level for cursors and for 0x10000 (render targets; cube textures without an image), which the
// back end then never skips, and modifiable images kept as blit sources.
uint32_t IGrTextureDataFlags(uint32_t flags);

// --- Texture objects ---

// A texture object over `data` (which gains it as an owner), one reference held for the caller.
CIGrTexture* IGrTextureCreateObject(CIGrTextureData* data, bool readOnly);
// The texture object of a handle; null for a null handle.
CIGrTexture* IGrTextureGet(HGrTexture texture);
// A new handle to `texture`, which keeps its own references.
HGrTexture IGrTextureMakeHandle(CIGrTexture* texture);
uint32_t IGrTextureGetId(const CIGrTexture* texture);
// Brings pending file data and changes up to date.
void IGrTexturePrepare(CIGrTexture* texture);
uint32_t IGrTextureGetType(const CIGrTexture* texture);
bool IGrTextureIsReady(const CIGrTexture* texture);
// Makes the texture's data its own before a change: detached from its file, or cloned when
// shared; a clone advances the generation counter.
void IGrTextureMakeUnique(CIGrTexture* texture);
// Counts every change of a texture object's data; texture-id arrays refresh when it moves.
uint32_t IGrTextureGetCloneCount();
void IGrTextureSetReleaseCallback(CIGrTexture* texture, GrTextureReleaseProc proc, void* argument);
// The 2-D data of a texture object (a fatal assertion for another type).
CIGrTexture2dData* IGrTexture2dOf(const CIGrTexture* texture);

// --- The texture module's frame and flush hooks ---

// GrTextureCreate without a handle; the texture object with one reference for the caller.
CIGrTexture* IGrTextureCreate(ImgLevels bits, uint32_t format, const Coord2u& dims, uint32_t levels, uint32_t flags);
// Sends every dirty texture's rectangle to the devices that hold it (each device flush).
void IGrTextureFlushDirty();
// Sets the frame's change budget counter to 0 (each end of frame, before IGrTextureUpdateFrame).
void IGrTextureResetBudget();
// Reads texture files still loading within the frame's budget and works off queued changes.
void IGrTextureUpdateFrame();
// The number of live texture data objects.
uint32_t IGrTextureGetCount();

// --- Files (grtexfile.cpp) ---

// The data of file `filename` for the mip choice of `flags`, shared with earlier requests.
CIGrTexture2dData* IGrTexFileGetData(const wchar_t* filename, uint32_t flags, bool* isNew);
// Reads the data's file (at once with `blocking`); false when the file could not be opened.
bool IGrTexFileRead(CIGrTexture2dData* data, bool blocking);
// Puts the data's entry back on the pending list; reads it at once with `blocking`.
void IGrTexFileReload(CIGrTexture2dData* data, bool blocking);
// Cuts the data from its entry; later requests for the file get fresh data.
void IGrTexFileDetach(CIGrTexture2dData* data);
// Polls the pending files of this frame (see grtexfile.cpp).
void IGrTexFilePoll();

// --- Changes (grtexmod.cpp) ---

// Works off the data's queue; `force` ignores the budget and reads files at once.
void IGrTextureProcessMods(CIGrTexture2dData* data, bool force);
// The data becomes a copy of `source` (at once when it is ready with nothing queued, else queued).
void IGrTextureCopyWhole(CIGrTexture2dData* target, CIGrTexture2dData* source);
// Drops the records at the tail of the queue of data whose last owner left.
void IGrTextureDropOwnerless(CIGrTexture2dData* data);
// Drops every record still queued for the data (its destruction).
void IGrTextureDropAll(CIGrTexture2dData* data);
// Works off the queues of the textures with pending changes within the budget (end of frame).
void IGrTextureProcessPending();
// Whether the frame's budget is spent.
bool IGrTextureBudgetSpent();

// --- Callback slots 30 to 32 and 34 to 37 ---

void DdiTextureTransferDone(uint32_t id);
void DdiTextureBlt(uint32_t id, void* dest, uint32_t destFormat, uint32_t destPitch, uint32_t level);
void DdiTextureBltRect(uint32_t id, void* const* destLevels, uint32_t destFormat, const uint32_t destPos[2],
                       const uint32_t destDims[2], const uint32_t* destPitches, const uint32_t sourceRect[4],
                       uint32_t levels);
void DdiTextureGetDesc(uint32_t id, uint32_t dims[2], uint32_t* levels, uint32_t* flags);
// Format candidate `index`: the texture's own format first, then substitutes for its class.
uint32_t DdiTextureGetFormat(uint32_t id, uint32_t index, uint32_t* format, uint32_t* bitsPerPixel);
uint32_t DdiTextureGetType(uint32_t id);
uint32_t DdiTextureExists(uint32_t id);
