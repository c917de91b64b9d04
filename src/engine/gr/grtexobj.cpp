// Texture objects of grtextureint.h and the back end's texture callbacks that go through them.
#include "base/rtl/assertion.h"
#include "base/rtl/mem.h"
#include "base/rtl/prop.h"
#include "engine/gr/grtextureint.h"

namespace {

// Keeps a light texture object in front of shared texture data, so that several objects can draw
// from one data. Handles refer to the objects. Creating an object enters it as an owner of the
// data and destroying it withdraws it, after an optional release callback. IGrTextureMakeUnique
// ends the sharing for one object by giving it a clone, counted in s_cloneCount. The back end's
// callbacks bypass the objects: they pass an id, which leads straight to the data.
uint32_t s_cloneCount;

// The callbacks below use the result without a null test, so the id must belong to a live texture.
// DdiTextureExists asks about an id without coming through here.
CIGrTextureData* DataById(uint32_t id) {
    return static_cast<CIGrTextureData*>(IGrIdDeref(DDI_TYPE_TEXTURE, id));
}

// The formats offered to a back end that cannot take texture format `f`: `f` itself first, then
// substitutes for its class, in order. Answers their count.
uint32_t FormatCandidates(uint32_t f, uint32_t out[12]) {
    // The list grows to 10 entries at the most, within the 12 of `out`: `f`, AL88, one substitute
    // from the chain below and seven general formats. Each later test leaves out a format that is
    // already listed.
    uint32_t n = 0;
    uint32_t classes = ImgFmtClassify(f);
    out[n++] = f;
    if (classes & IMG_FMT_BUMP_DUDV)
        return n;
    if (classes & IMG_FMT_PACKED_LUMINANCE)
        out[n++] = GR_FORMAT_AL88;
    if (f == GR_FORMAT_RGB888)
        out[n++] = GR_FORMAT_ARGB8888;
    else if (f == GR_FORMAT_RGB555)
        out[n++] = GR_FORMAT_ARGB1555;
    else if (f == GR_FORMAT_DXTA)
        out[n++] = GR_FORMAT_DXT5;
    else if (f == GR_FORMAT_DXT1)
        out[n++] = GR_FORMAT_DXT3;
    bool alpha = (classes & IMG_FMT_ALPHA) != 0;
    if (!alpha && f != GR_FORMAT_RGB565)
        out[n++] = GR_FORMAT_RGB565;
    if (!alpha && f != GR_FORMAT_RGB555)
        out[n++] = GR_FORMAT_RGB555;
    // RGB555 has had ARGB1555 added above and ARGB1555 is the first entry itself, so both are left
    // out here.
    if (!(classes & IMG_FMT_ALPHA_FULL) && f != GR_FORMAT_RGB555 && f != GR_FORMAT_ARGB1555)
        out[n++] = GR_FORMAT_ARGB1555;
    if (f != GR_FORMAT_ARGB4444)
        out[n++] = GR_FORMAT_ARGB4444;
    if (!alpha) {
        // RGB888 already heads its own list and had ARGB8888 added second, so its list ends here,
        // without XRGB8888.
        if (f == GR_FORMAT_RGB888)
            return n;
        out[n++] = GR_FORMAT_RGB888;
        if (f != GR_FORMAT_XRGB8888)
            out[n++] = GR_FORMAT_XRGB8888;
    }
    if (f != GR_FORMAT_RGB888 && f != GR_FORMAT_ARGB8888)
        out[n++] = GR_FORMAT_ARGB8888;
    return n;
}

}  // namespace

CIGrTexture::~CIGrTexture() {
    // The callback runs while m_data is still set and owned, so it may still look at the texture's
    // data.
    if (m_releaseProc)
        m_releaseProc(this, m_releaseArgument);
    m_data->ReleaseOwner(this);
}

// The object comes back with one reference for the caller. Ownership of the data is separate: a
// caller holding its own reference to `data` still has to release it.
CIGrTexture* IGrTextureCreateObject(CIGrTextureData* data, bool readOnly) {
    ASSERT(data);
    CIGrTexture* texture = MemNewObject<CIGrTexture>(__FILE__, __LINE__);
    texture->AddRef();
    texture->m_data = data;
    data->AddOwner(texture, readOnly);
    return texture;
}

CIGrTexture* IGrTextureGet(HGrTexture texture) {
    return static_cast<CIGrTexture*>(HandleGet(texture, GR_TEXTURE_KEY));
}

HGrTexture IGrTextureMakeHandle(CIGrTexture* texture) {
    ASSERT(PropIsInteractive());
    return HandleCreate(texture, "HGrTexture", GR_TEXTURE_KEY, nullptr, nullptr);
}

HGrTexture GrTextureDuplicate(HGrTexture texture) {
    CIGrTexture* texturePtr = IGrTextureGet(texture);
    ASSERT(texturePtr);
    // Data that cannot be modified can share one object between both handles. Modifiable data gets
    // a second object, so that IGrTextureMakeUnique can later part one handle from the other.
    if (!(texturePtr->m_data->GetFlags() & GR_TEXTURE_ENABLE_MODIFICATION))
        return IGrTextureMakeHandle(texturePtr);
    CIGrTexture* copy = IGrTextureCreateObject(texturePtr->m_data, false);
    HGrTexture handle = IGrTextureMakeHandle(copy);
    // The handle keeps the object from here on, so the creation reference is dropped.
    copy->Release();
    return handle;
}

uint32_t IGrTextureGetId(const CIGrTexture* texture) {
    return texture->m_data->GetId();
}

void IGrTexturePrepare(CIGrTexture* texture) {
    texture->m_data->Update();
}

uint32_t IGrTextureGetType(const CIGrTexture* texture) {
    return texture->m_data->GetType();
}

bool IGrTextureIsReady(const CIGrTexture* texture) {
    return texture->m_data->IsReady();
}

bool GrTextureIsReady(HGrTexture texture) {
    CIGrTexture* texturePtr = IGrTextureGet(texture);
    ASSERT(texturePtr);
    return IGrTextureIsReady(texturePtr);
}

void IGrTextureMakeUnique(CIGrTexture* texture) {
    CIGrTextureData* data = texture->m_data;
    // When Detach succeeds the texture keeps its present data and no clone is made or counted.
    if (data->Detach())
        return;
    CIGrTextureData* clone = data->Duplicate(data->GetFlags());
    texture->m_data = clone;
    data->ReleaseOwner(texture);
    clone->AddOwner(texture, false);
    // Duplicate's reference is dropped only after AddOwner, so the clone is held throughout the
    // exchange.
    clone->Release();
    ++s_cloneCount;
}

uint32_t IGrTextureGetCloneCount() {
    return s_cloneCount;
}

// There is one slot, so a second call replaces the first callback. Textures cut from a sheet use
// it to give their rectangle back; replacing it there would leave the rectangle allocated.
void IGrTextureSetReleaseCallback(CIGrTexture* texture, GrTextureReleaseProc proc, void* argument) {
    texture->m_releaseProc = proc;
    texture->m_releaseArgument = argument;
}

CIGrTexture2dData* IGrTexture2dOf(const CIGrTexture* texture) {
    ASSERT_MSG(IGrTextureGetType(texture) == DDI_TEXTURE_2D, "IGrTextureGetType(texturePtr) == DDI_TEXTURE_2D");
    return static_cast<CIGrTexture2dData*>(texture->m_data);
}

void DdiTextureTransferDone(uint32_t id) {
    DataById(id)->ReleaseBits();
}

void DdiTextureGetDesc(uint32_t id, uint32_t dims[2], uint32_t* levels, uint32_t* flags) {
    Coord2u size;
    DataById(id)->GetInfo(&size, levels, flags);
    dims[0] = size.x;
    dims[1] = size.y;
}

// Lets the caller walk the candidates by raising `index` from 0 until the answer is 0. The list is
// rebuilt on each call, so nothing is remembered between calls. Past the end the format is
// GR_FORMATS with 0 bits.
uint32_t DdiTextureGetFormat(uint32_t id, uint32_t index, uint32_t* format, uint32_t* bitsPerPixel) {
    uint32_t own = DataById(id)->GetFormat();
    uint32_t candidates[12];
    // A format outside the known range has no candidates, so even index 0 answers 0 and the unset
    // array is not read.
    uint32_t count = own < GR_FORMATS ? FormatCandidates(own, candidates) : 0;
    *format = index < count ? candidates[index] : GR_FORMATS;
    *bitsPerPixel = index < count ? ImgFmtGetBitCount(*format) : 0;
    return index < count;
}

uint32_t DdiTextureGetType(uint32_t id) {
    return DataById(id)->GetType();
}

uint32_t DdiTextureExists(uint32_t id) {
    return IGrIdExists(DDI_TYPE_TEXTURE, id);
}
