// The 2-D texture data of grtextureint.h and the creation forms of grtexture.h: images, owners,
// the ways changes reach the devices, and the back end's callbacks that copy texture levels.
#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "base/rtl/math.h"
#include "base/rtl/mem.h"
#include "base/rtl/priqueue.h"
#include "base/rtl/prop.h"
#include "engine/gr/grperf.h"
#include "engine/gr/grtextureint.h"
#include "engine/gr/img/imgblt.h"
#include "engine/gr/img/imgmip.h"

namespace {

// Counts live CIGrTexture2dData objects, not handles or owners: the constructor raises it and the
// destructor lowers it.
uint32_t s_textureCount;
// Textures whose devices hold a copy that a part of the image has outdated.
TList<CIGrTexture2dData> s_dirtyList{PriqLinkOffset(&CIGrTexture2dData::m_dirtyLink)};

const uint32_t GR_PLACEHOLDER_SIDE = 4;

// The sides of a texture made from bits: powers of two of at least 4.
bool CheckDimsError(const Coord2u& dims) {
    // True means the dims are bad: 4 x 4 passes, 6 x 8 fails because 6 is no power of two. Zero is
    // caught by the first comparisons.
    return dims.x < 4 || dims.y < 4 || !MathIsPow2(dims.x) || !MathIsPow2(dims.y);
}

// Shared by the forms that make a texture from bits or an empty one. Render targets do not come
// through here, so their sides need not be powers of two.
void CheckCreation(uint32_t format, const Coord2u& dims) {
    ASSERT(format < GR_FORMATS);
    ASSERT(!(ImgFmtClassify(format) & IMG_FMT_PALETTED));
    ASSERT_MSG(!CheckDimsError(dims), "!CIGrTexture2dData::CheckDimsError(dims)");
    ASSERT(PropIsInteractive());
}

// Takes over the caller's reference. The handle is made first so that the texture is still held
// when that reference is released.
HGrTexture MakeHandle(CIGrTexture* texture) {
    HGrTexture handle = IGrTextureMakeHandle(texture);
    texture->Release();
    return handle;
}

// The data of a live texture id, or null when the id names none any more.
CIGrTexture2dData* Data2dById(uint32_t id, bool mayBeGone) {
    // With `mayBeGone` false the id must name a live texture, as it is looked up without asking.
    if (mayBeGone && !IGrIdExists(DDI_TYPE_TEXTURE, id))
        return nullptr;
    CIGrTextureData* data = static_cast<CIGrTextureData*>(IGrIdDeref(DDI_TYPE_TEXTURE, id));
    ASSERT_MSG(data->GetType() == DDI_TEXTURE_2D, "data.GetType() == DDI_TEXTURE_2D");
    return static_cast<CIGrTexture2dData*>(data);
}

}  // namespace

// Works out the flags a texture keeps. The order matters, as each step can set a bit the next one
// tests: a cursor (0x4) gains 0x20 and through it 0x10, giving 0x34. A modifiable texture (0x40)
// becomes 0x42. The transfer bit concerns the creating call alone and is dropped.
uint32_t IGrTextureDataFlags(uint32_t flags) {
    flags &= ~GR_TEXTURE_TRANSFER_OWNERSHIP;
    if (flags & (GR_TEXTURE_CURSOR | DDI_TEXTURE_RENDER_TARGET))
        flags |= GR_TEXTURE_SINGLE_LEVEL;
    if (flags & GR_TEXTURE_SINGLE_LEVEL)
        flags |= GR_TEXTURE_BACK_END_BIT4;
    if (flags & GR_TEXTURE_ENABLE_MODIFICATION)
        flags |= GR_TEXTURE_BLIT_SOURCE;
    return flags;
}

CIGrTexture2dData::CIGrTexture2dData(uint32_t flags) {
    m_flags = IGrTextureDataFlags(flags);
    AssignId(DDI_TYPE_TEXTURE);
    ++s_textureCount;
}

CIGrTexture2dData::~CIGrTexture2dData() {
    IGrTextureDropAll(this);
    MemFree(m_bits);
    IGrTexFileDetach(this);
    ASSERT(s_textureCount);
    --s_textureCount;
}

// Installs the image, or just its description when `bits` is null, as for empty textures and
// targets. Answers true only when a block offered for transfer was refused; an image texture then
// holds a copy and the block has been freed, so the caller must not touch it again either way.
bool CIGrTexture2dData::SetBits(ImgLevels bits, uint32_t format, const Coord2u& dims, uint32_t levelsGiven,
                                uint32_t levelsWanted, bool transfer) {
    ASSERT(!m_bits);
    // A refused cursor returns before format, dims and levels are set. It has no image, and
    // GetInfo describes it as the placeholder.
    if ((m_flags & GR_TEXTURE_CURSOR) && (dims.x != GR_CURSOR_SIDE || dims.y != GR_CURSOR_SIDE)) {
        LogMsgUnicode(2, L"Cursor dimensions must be %ux%u", unsigned(GR_CURSOR_SIDE), unsigned(GR_CURSOR_SIDE));
        if (transfer)
            MemFree(bits);
        return false;
    }
    uint32_t levels;
    // The creator's count stands only with the force flag. Otherwise a 16 x 16 texture made from
    // one level still gets its full chain of 5: 16, 8, 4, 2, 1.
    if (levelsWanted && (m_flags & GR_TEXTURE_FORCE_MIP_LEVELS))
        levels = levelsWanted;
    else if (m_flags & GR_TEXTURE_SINGLE_LEVEL)
        levels = 1;
    else
        levels = ImgCalcLevelCount(dims);
    m_format = format;
    m_dims = dims;
    m_levels = levels;
    // A block is taken over only when it has room for every level the texture keeps, since
    // missing levels are generated into it.
    bool rejected = false;
    if (bits && transfer) {
        // Counts the entries up to the table's null, but never beyond a full chain. A 16 x 16
        // block with one level has held = 1 and needed = 5, so it is refused and copied into a
        // larger one.
        uint32_t held = 0;
        while (held < ImgCalcLevelCount(dims) && bits[held])
            ++held;
        uint32_t needed = levels > levelsGiven ? levels : levelsGiven;
        rejected = held < needed || !ImgValidate(bits, format, dims, held, false);
        if (!rejected)
            m_bits = bits;
    }
    if (bits && !IsRenderTarget() && !m_bits) {
        m_bits = ImgAlloc(format, dims, levels, nullptr);
        // Surplus levels are left out: five given to a single-level texture copy one.
        uint32_t copied = levelsGiven < levels ? levelsGiven : levels;
        ImgBlt(m_bits, nullptr, format, nullptr, bits, nullptr, format, nullptr, dims, copied, 0, nullptr);
        if (transfer)
            MemFree(bits);
    }
    // Fills the levels from `levelsGiven` up to `levels`, whether the block was copied or taken
    // over.
    if (bits && levelsGiven < levels && m_bits)
        ImgMipGenerate(m_bits, format, dims, nullptr, levelsGiven, levels);
    // The order matters: the image is installed and a whole upload marked before waiting changes
    // run, so the rectangles they touch need no record of their own. The false lets changes that
    // cannot run yet stay queued.
    m_ready = 1;
    MarkUploadPending();
    IGrTextureProcessMods(this, false);
    return rejected;
}

// Asks for the whole texture to be uploaded again. This outdates any recorded rectangle, so the
// texture leaves the dirty list. The flag stays set until GetInfo clears it, and repeated calls
// before then do nothing.
void CIGrTexture2dData::MarkUploadPending() {
    if (m_uploadPending)
        return;
    m_uploadPending = 1;
    m_dirtyLink.Unlink();
    m_dirty = {};
    // Every device drops its copy; the id stays, and the back end asks for it again.
    IGrIdRelease(DDI_TYPE_TEXTURE, GetId());
}

// Keeps one bounding box per texture. {4, 8, 12, 16} and then {20, 2, 24, 6} give {4, 2, 24, 16},
// which also covers unchanged texels between them. The first rectangle is stored as it is, because
// joining it to the cleared box would stretch it to the origin.
void CIGrTexture2dData::AddDirty(const ImgRect& rect) {
    if (m_uploadPending)
        return;
    if (!m_dirtyLink.IsLinked()) {
        m_dirty = rect;
        s_dirtyList.Link(this);
        return;
    }
    m_dirty.x0 = m_dirty.x0 < rect.x0 ? m_dirty.x0 : rect.x0;
    m_dirty.y0 = m_dirty.y0 < rect.y0 ? m_dirty.y0 : rect.y0;
    m_dirty.x1 = m_dirty.x1 > rect.x1 ? m_dirty.x1 : rect.x1;
    m_dirty.y1 = m_dirty.y1 > rect.y1 ? m_dirty.y1 : rect.y1;
}

void CIGrTexture2dData::InstallPlaceholder() {
    const uint8_t* level = GR_TEXTURE_PLACEHOLDER_BLOCK;
    uint8_t* table[2] = {const_cast<uint8_t*>(level), nullptr};
    // Passed without transfer, so the texture gets its own copy and the shared constant block is
    // never freed with it.
    SetBits(table, GR_FORMAT_DXT1, Coord2u(GR_PLACEHOLDER_SIDE, GR_PLACEHOLDER_SIDE), 1, 1, false);
    m_hasContent = 0;
}

// Each owner holds one reference to the data. Data that cannot be modified accepts a single owner,
// and at most one owner may be the read-only one.
void CIGrTexture2dData::AddOwner(CIGrTexture* texture, bool readOnly) {
    if (!(m_flags & GR_TEXTURE_ENABLE_MODIFICATION))
        ASSERT(!m_ownerCount);
    AddRef();
    ++m_ownerCount;
    if (readOnly) {
        ASSERT(!m_readOnlyTexture);
        m_readOnlyTexture = texture;
    }
}

void CIGrTexture2dData::ReleaseOwner(CIGrTexture* texture) {
    if (m_readOnlyTexture == texture)
        m_readOnlyTexture = nullptr;
    ASSERT(m_ownerCount);
    // The last owner's clean-up runs before Release, which may delete this object and so has to
    // come last.
    if (!--m_ownerCount)
        IGrTextureDropOwnerless(this);
    Release();
}

// Frees the system copy of a texture whose image may live on the device alone. The assertions keep
// out those that still need it: ones with queued changes, sources of copies and modifiable ones.
// The file must be there, since GetLevel and DdiTextureBltRect read the image back from it.
void CIGrTexture2dData::ReleaseBits() {
    if (!(m_flags & DDI_TEXTURE_TRANSFER_DEVICE))
        return;
    ASSERT(!m_modHead);
    ASSERT(!(m_flags & (GR_TEXTURE_BLIT_SOURCE | GR_TEXTURE_ENABLE_MODIFICATION)));
    ASSERT(m_file);
    MemFree(m_bits);
    // The null is what tells GetLevel to reload, and it keeps the destructor from freeing the
    // block twice.
    m_bits = nullptr;
}

// The copy takes `flags` from the caller, not from this texture, and comes back with one reference
// that the caller must release.
CIGrTextureData* CIGrTexture2dData::Duplicate(uint32_t flags) {
    CIGrTexture2dData* copy = MemNewObject<CIGrTexture2dData>(__FILE__, __LINE__, flags);
    copy->AddRef();
    IGrTextureCopyWhole(copy, this);
    return copy;
}

// The file comes first, since queued changes need the image it brings. The true arguments force
// both steps to finish now rather than wait for a later frame.
void CIGrTexture2dData::Update() {
    if (m_file)
        IGrTexFileRead(this, true);
    IGrTextureProcessMods(this, true);
}

void CIGrTexture2dData::GetInfo(Coord2u* dims, uint32_t* levels, uint32_t* flags) {
    Update();
    // Cleared only after Update, which may itself mark an upload. From here on, changes are
    // recorded as rectangles again.
    m_uploadPending = 0;
    *flags = m_flags;
    // No image even now, as with a file still downloading or a refused cursor: the back end is
    // told of a 4 x 4 texture with one level.
    if (!m_bits && !IsRenderTarget()) {
        *dims = Coord2u(GR_PLACEHOLDER_SIDE, GR_PLACEHOLDER_SIDE);
        *levels = 1;
        return;
    }
    *dims = m_dims;
    *levels = m_levels;
}

// Cuts the data loose from its file when a single owner is left. With more owners it answers false
// and changes nothing.
bool CIGrTexture2dData::Detach() {
    if (m_ownerCount > 1)
        return false;
    IGrTexFileDetach(this);
    return true;
}

void CIGrTexture2dData::Reload(bool blocking) {
    ASSERT(m_file);
    IGrTexFileReload(this, blocking);
}

// Hands out a pointer into the texture's own image, valid only while that image stays. Without an
// image the answer is null bits and the format GR_FORMATS, which callers must check for.
void CIGrTexture2dData::GetLevel(uint32_t level, uint8_t** bits, uint32_t* format, Coord2u* dims) {
    ASSERT(!(m_flags & DDI_TEXTURE_RENDER_TARGET));
    if (!m_bits && m_file && (m_flags & DDI_TEXTURE_TRANSFER_DEVICE))
        Reload(true);
    if (!m_bits) {
        // A file still downloading has no levels yet: devices see the placeholder's one (GetInfo).
        ASSERT(level == 0 || level < m_levels);
        *bits = nullptr;
        *format = GR_FORMATS;
        // Halves per level but stops at 1: levels 0 to 3 give 4, 2, 1, 1.
        uint32_t side = GR_PLACEHOLDER_SIDE >> level;
        *dims = Coord2u(side ? side : 1, side ? side : 1);
        return;
    }
    ASSERT(level < m_levels);
    *bits = m_bits[level];
    *format = m_format;
    *dims = ImgCalcLevelDims(m_dims, level);
}

CIGrTexture* IGrTextureCreate(ImgLevels bits, uint32_t format, const Coord2u& dims, uint32_t levels, uint32_t flags) {
    ASSERT(bits);
    CheckCreation(format, dims);
    ASSERT(levels);
    // The reference taken next keeps the data alive until the texture object owns it; the Release
    // at the end gives it back. The other creation forms follow the same pattern.
    CIGrTexture2dData* data = MemNewObject<CIGrTexture2dData>(__FILE__, __LINE__, flags);
    data->AddRef();
    // A refused transfer is copied; the debug trace that would note it writes nothing here.
    data->SetBits(bits, format, dims, levels, levels, (flags & GR_TEXTURE_TRANSFER_OWNERSHIP) != 0);
    // Textures that cannot be modified get the read-only object.
    CIGrTexture* texture = IGrTextureCreateObject(data, !(flags & GR_TEXTURE_ENABLE_MODIFICATION));
    data->Release();
    return texture;
}

HGrTexture GrTextureCreate(ImgLevels bits, uint32_t format, const Coord2u& dims, uint32_t levels, uint32_t flags) {
    return MakeHandle(IGrTextureCreate(bits, format, dims, levels, flags));
}

HGrTexture GrTextureCreateEmpty(uint32_t format, const Coord2u& dims, uint32_t levels, uint32_t flags) {
    CheckCreation(format, dims);
    // A level count without the force flag would be ignored by SetBits, so it is refused here.
    ASSERT(!levels || (flags & GR_TEXTURE_FORCE_MIP_LEVELS));
    CIGrTexture2dData* data =
        MemNewObject<CIGrTexture2dData>(__FILE__, __LINE__, flags | GR_TEXTURE_ENABLE_MODIFICATION);
    data->AddRef();
    data->SetBits(nullptr, format, dims, 0, levels, false);
    CIGrTexture* texture = IGrTextureCreateObject(data, false);
    data->Release();
    return MakeHandle(texture);
}

HGrTexture GrTextureCreateTargetEx(const Coord2u& dims, uint32_t format, bool extra) {
    ASSERT(PropIsInteractive());
    // The force flag makes the level count of 1 passed to SetBits stand.
    uint32_t flags = GR_TEXTURE_BACK_END_BIT4 | GR_TEXTURE_FORCE_MIP_LEVELS | DDI_TEXTURE_RENDER_TARGET;
    if (extra)
        flags |= GR_TEXTURE_BACK_END_BIT9;
    CIGrTexture2dData* data = MemNewObject<CIGrTexture2dData>(__FILE__, __LINE__, flags);
    data->AddRef();
    data->SetBits(nullptr, format, dims, 0, 1, false);
    CIGrTexture* texture = IGrTextureCreateObject(data, true);
    data->Release();
    return MakeHandle(texture);
}

HGrTexture GrTextureCreateTarget(const Coord2u& dims, bool alpha) {
    return GrTextureCreateTargetEx(dims, alpha ? GR_FORMAT_ARGB8888 : GR_FORMAT_XRGB8888, false);
}

void GrTextureResizeTarget(HGrTexture texture, const Coord2u& dims, uint32_t format) {
    CIGrTexture* texturePtr = IGrTextureGet(texture);
    ASSERT(texturePtr);
    CIGrTexture2dData* data = IGrTexture2dOf(texturePtr);
    ASSERT_MSG(data->GetFlags() & DDI_TEXTURE_RENDER_TARGET, "data->GetFlags() & DDI_TEXTURE_RENDER_TARGET");
    data->m_dims = dims;
    data->m_format = format;
    // Cleared first because MarkUploadPending returns early when an upload is already pending, and
    // the devices would then keep a copy with the old dims.
    data->m_uploadPending = 0;
    data->MarkUploadPending();
}

uint32_t GrTextureSampleAlpha(HGrTexture texture, const ImgUv& uv, uint32_t level) {
    CIGrTexture* texturePtr = IGrTextureGet(texture);
    ASSERT(texturePtr);
    CIGrTexture2dData* data = IGrTexture2dOf(texturePtr);
    // The answer is wanted now: finish loading and queued changes first.
    if (!data->IsReady())
        data->Update();
    uint8_t* bits;
    uint32_t format;
    Coord2u dims;
    // The level count is read after Update because it comes with the file. Level 7 of a
    // single-level texture becomes level 0.
    data->GetLevel(level < data->m_levels ? level : data->m_levels - 1, &bits, &format, &dims);
    // The format comes with the file; a texture that is not DXT5 (the placeholder among them)
    // counts as opaque everywhere.
    if (format != GR_FORMAT_DXT5 || !bits) {
        LogMsgOnceA(2, __FILE__, __LINE__, "GrTextureSampleAlpha(): texture of format %u is not DXT5",
                    unsigned(format));
        return 0xFF;
    }
    return ImgSampleDxt5(bits, format, dims, uv);
}

uint32_t IGrTextureGetCount() {
    return s_textureCount;
}

// Tells the devices of each changed box as x0, y0, x1, y1. Each pass unlinks the head, which ends
// the loop, and clears its box so that the next change starts a new one.
void IGrTextureFlushDirty() {
    while (CIGrTexture2dData* data = s_dirtyList.Head()) {
        const uint32_t change[4] = {data->m_dirty.x0, data->m_dirty.y0, data->m_dirty.x1, data->m_dirty.y1};
        IGrTextureNotifyDevices(data->GetId(), change);
        s_dirtyList.Unlink(data);
        data->m_dirty = {};
    }
}

// Copies one whole level into the back end's memory, converting the format if needed. The id must
// be live, and GetLevel asserts on render targets.
void DdiTextureBlt(uint32_t id, void* dest, uint32_t destFormat, uint32_t destPitch, uint32_t level) {
    CIGrTexture2dData* data = Data2dById(id, false);
    uint8_t* bits;
    uint32_t format;
    Coord2u dims;
    data->GetLevel(level, &bits, &format, &dims);
    if (!bits) {
        bits = const_cast<uint8_t*>(GR_TEXTURE_PLACEHOLDER_BLOCK);
        format = GR_FORMAT_DXT1;
        // GetLevel has already shrunk the dims for the level, so they are only capped at the
        // block's side.
        dims = Coord2u(dims.x < GR_PLACEHOLDER_SIDE ? dims.x : GR_PLACEHOLDER_SIDE,
                       dims.y < GR_PLACEHOLDER_SIDE ? dims.y : GR_PLACEHOLDER_SIDE);
    }
    // ImgBlt takes tables of levels, so the single level is wrapped in a table ended by null, and
    // the address of the one pitch serves as the pitch table.
    uint8_t* destTable[2] = {static_cast<uint8_t*>(dest), nullptr};
    uint8_t* sourceTable[2] = {bits, nullptr};
    ImgBlt(destTable, nullptr, destFormat, &destPitch, sourceTable, nullptr, format, nullptr, dims, 1, 0, nullptr);
    if (format != destFormat)
        GrPerfReportSlowBlit(__FILE__, __LINE__, "DdiTextureBlt()", format, destFormat, 0);
}

// Copies a changed rectangle into a device's existing copy, over several levels. If the id is gone
// or there is no image, it returns without writing to the destination.
void DdiTextureBltRect(uint32_t id, void* const* destLevels, uint32_t destFormat, const uint32_t destPos[2],
                       const uint32_t destDims[2], const uint32_t* destPitches, const uint32_t sourceRect[4],
                       uint32_t levels) {
    CIGrTexture2dData* data = Data2dById(id, true);
    if (!data)
        return;
    ASSERT(!(data->m_flags & DDI_TEXTURE_RENDER_TARGET));
    if (!data->m_bits && data->m_file && (data->m_flags & DDI_TEXTURE_TRANSFER_DEVICE))
        data->Reload(true);
    if (!data->m_bits)
        return;
    ImgRect rect = {sourceRect[0], sourceRect[1], sourceRect[2], sourceRect[3]};
    // ImgBltRect reports through this how many passes the copy took; more than one is logged as a
    // slow blit.
    uint32_t passes = 1;
    ImgBltRect(reinterpret_cast<ImgLevels>(const_cast<void**>(destLevels)), nullptr, destFormat,
               Coord2u(destPos[0], destPos[1]), Coord2u(destDims[0], destDims[1]), destPitches, data->m_bits, nullptr,
               data->m_format, rect, data->m_dims, nullptr, levels, 0, &passes);
    if (passes > 1)
        GrPerfReportSlowBlit(__FILE__, __LINE__, "DdiTextureBlt()", data->m_format, destFormat, 0);
}
