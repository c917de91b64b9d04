// The interim textures, materials, geosets, models and fonts of grtexture.h, grmaterial.h,
// grgeoset.h, grmodel.h and grfont.h, and the recorded draws of grdevice.h: objects that keep what
// they were made of, for the interface's tests, until the graphics core's own work replaces them.
#include <cstring>

#include "base/rtl/array.h"
#include "base/rtl/assertion.h"
#include "base/rtl/mem.h"
#include "base/rtl/str.h"
#include "engine/gr/grdevice.h"
#include "engine/gr/grfont.h"

namespace {

// The built-in font's glyph cell.
const Coord2u GR_DEFAULT_FONT_DIMS = {18, 21};
// Characters from this code on are measured as wide as they are high, those below it as half that.
const uint32_t GR_WIDE_CHAR_FIRST = 0x1100;

// Textures and models draw from this one sequence, so an id is not shared between a texture and a
// model either.
uint32_t s_nextId = 1;
// The load and creation counts only grow and GrTestDrawClear leaves them alone, so a test compares
// them before and after. The model count differs: it falls again as models are destroyed.
uint32_t s_textureFileLoads;
uint32_t s_fontCreations;
uint32_t s_modelCount;

// Copies exactly `count` characters and adds the terminator, so `text` needs none of its own but
// must hold that many. A count of 0 still allocates an empty string. The owner frees the result
// with MemFree.
wchar_t* CopyText(const wchar_t* text, size_t count) {
    wchar_t* copy = static_cast<wchar_t*>(MemAlloc((count + 1) * sizeof(wchar_t), 0, __FILE__, __LINE__));
    std::memcpy(copy, text, count * sizeof(wchar_t));
    copy[count] = 0;
    return copy;
}

class CTexture : public CHandleObject {
public:
    // The file name is the texture's own copy, made in NewTexture. The info that GrTestTexture
    // answers holds the same pointer, so it must not be used after the texture is gone.
    ~CTexture() override { MemFree(info.fileName ? const_cast<wchar_t*>(info.fileName) : nullptr); }
    GrTestTextureInfo info = {};
};

class CMaterial : public CHandleObject {
public:
    // Closes the duplicates that GrMaterialCreate made, one per layer; the caller's own texture
    // handles are not touched.
    ~CMaterial() override {
        for (uint32_t layer = 0; layer < info.layerCount; ++layer)
            HandleCloseSafe(info.texture[layer]);
    }
    GrTestMaterialInfo info = {};
};

class CGeoset : public CHandleObject {
public:
    TArray<float> vertices;
    TArray<uint16_t> indices;
    uint32_t vertexCount = 0;
    uint32_t fvf = 0;
};

// A model is either built from geometry and a material or from text. A text model leaves both
// handles null, which the destructor passes through HandleCloseSafe.
class CModel : public CHandleObject {
public:
    CModel() { ++s_modelCount; }
    ~CModel() override {
        --s_modelCount;
        HandleCloseSafe(info.geometry);
        HandleCloseSafe(info.material);
        MemFree(const_cast<wchar_t*>(info.text));
    }
    GrTestModelInfo info = {};
};

// A plain record without a destructor, so copies made by the array do not free the name. The font
// that holds the range frees it once.
struct FontRange {
    uint32_t firstChar;
    uint32_t termChar;
    wchar_t* fileName;
};

class CFont : public CHandleObject {
public:
    ~CFont() override {
        for (FontRange& range : ranges)
            MemFree(range.fileName);
    }
    Coord2u dims = {0, 0};
    bool isDefault = false;
    TArray<FontRange> ranges;
};

struct DrawCall {
    uint32_t kind;
    // An index instead of a pointer, because the list of ids may move as later draws add to it.
    uint32_t first;  // in s_drawModels
    uint32_t count;
    GrViewport viewport;
};

// The list is built on first use, so a draw does not depend on the order in which the program's
// static objects are constructed.
TArray<DrawCall>& DrawCalls() {
    static TArray<DrawCall> s_calls;
    return s_calls;
}

TArray<uint32_t>& DrawModels() {
    static TArray<uint32_t> s_models;
    return s_models;
}

// The cast is right only when `key` is the one that objects of type T were registered under, so
// the two must always be passed as a matching pair.
template <class T>
T* Get(HHandle handle, uint32_t key) {
    T* object = static_cast<T*>(HandleGet(handle, key));
    ASSERT(object);
    return object;
}

HGrTexture NewTexture(uint32_t format, const Coord2u& dims, uint32_t flags, const wchar_t* fileName) {
    CTexture* texture = MemNewObject<CTexture>(__FILE__, __LINE__);
    texture->info.format = format;
    texture->info.dims = dims;
    texture->info.flags = flags;
    texture->info.fileName = CopyText(fileName, StrLen(fileName));
    texture->info.id = s_nextId++;
    return HandleCreate(texture, "HGrTexture", GR_TEXTURE_KEY, nullptr, nullptr);
}

// Takes over a model its caller has partly filled and gives it the common defaults: opaque,
// visible, a fresh id. Text must be set before the call; a model without any gets an allocated
// empty string, so readers of the info need no null check.
HGrModel NewModel(CModel* model) {
    model->info.alpha = 255;
    model->info.visible = 1;
    model->info.id = s_nextId++;
    if (!model->info.text)
        model->info.text = CopyText(L"", 0);
    return HandleCreate(model, "HGrModel", GR_MODEL_KEY, nullptr, nullptr);
}

// The font itself plays no part. At height 20 a Latin letter is 10 wide and a character from
// 0x1100 on is 20; bold adds 1 to either.
float CharWidth(const CFont*, wchar_t c, float height, uint32_t flags) {
    float width = c < GR_WIDE_CHAR_FIRST ? height / 2 : height;
    return (flags & GR_FONT_BOLD) ? width + 1 : width;
}

// A negative count means the whole string up to its terminator. Any other count is taken as given,
// without a look at the text's length.
uint32_t TextCount(const wchar_t* text, int32_t count) {
    return count < 0 ? uint32_t(StrLen(text)) : uint32_t(count);
}

}  // namespace

// --- Textures ---

HGrTexture GrTextureCreate(ImgLevels, uint32_t format, const Coord2u& dims, uint32_t, uint32_t flags) {
    // Only format, size and flags are kept; the pixel levels are dropped, so a test cannot read
    // the image back.
    return NewTexture(format, dims, flags, L"");
}

HGrTexture GrTextureCreateEmpty(uint32_t format, const Coord2u& dims, uint32_t, uint32_t flags) {
    return NewTexture(format, dims, flags, L"");
}

HGrTexture GrTextureCreateFromFile(const wchar_t* filename, uint32_t flags) {
    ASSERT(filename);
    // The file is not opened: the texture records the name with a size of 0 by 0. Each call counts
    // as a load, also for a name asked for before.
    ++s_textureFileLoads;
    return NewTexture(GR_FORMAT_ARGB8888, Coord2u{0, 0}, flags, filename ? filename : L"");
}

HGrTexture GrTextureCreateSolidEx(const uint32_t* color, uint32_t flags) {
    ASSERT(color);
    HGrTexture texture = NewTexture(GR_FORMAT_ARGB8888, Coord2u{4, 4}, flags, L"");
    // The colour is read through the pointer now and stored after creation, since NewTexture has
    // no parameter for it.
    Get<CTexture>(texture, GR_TEXTURE_KEY)->info.solidColor = *color;
    return texture;
}

void GrTextureBlt(HGrTexture dest, const Coord2u&, HGrTexture source, const ImgRect&, uint32_t, uint32_t bltFlags) {
    // The result is not needed; the lookup makes a bad source handle assert. No pixels move: the
    // destination only counts the call, with blits and copies apart but the last flags shared by
    // both.
    Get<CTexture>(source, GR_TEXTURE_KEY);
    CTexture* texture = Get<CTexture>(dest, GR_TEXTURE_KEY);
    ++texture->info.blts;
    texture->info.lastBltFlags = bltFlags;
}

void GrTextureCopy(HGrTexture dest, const Coord2u&, HGrTexture source, uint32_t bltFlags) {
    Get<CTexture>(source, GR_TEXTURE_KEY);
    CTexture* texture = Get<CTexture>(dest, GR_TEXTURE_KEY);
    ++texture->info.copies;
    texture->info.lastBltFlags = bltFlags;
}

GrTestTextureInfo GrTestTexture(HGrTexture texture) {
    return Get<CTexture>(texture, GR_TEXTURE_KEY)->info;
}

uint32_t GrTestTextureFileLoads() {
    return s_textureFileLoads;
}

// --- Materials ---

HGrMaterial GrMaterialCreate(uint32_t layerCount, const HGrTexture* texture, const uint32_t* texOp,
                             const uint32_t* texFlags, const int32_t*, const int32_t*, uint32_t flags,
                             uint32_t sortOrder) {
    // The layers are written by index into the info's arrays, so the count is checked before the
    // first write.
    ASSERT(layerCount && layerCount <= GR_TEST_MATERIAL_LAYERS);
    ASSERT(texture);
    ASSERT(texOp);
    ASSERT(sortOrder < GR_SORTS);
    CMaterial* material = MemNewObject<CMaterial>(__FILE__, __LINE__);
    material->info.layerCount = layerCount;
    for (uint32_t layer = 0; layer < layerCount; ++layer) {
        // Each entry is checked to be a texture before it is duplicated. The material then holds
        // handles of its own, and the caller may close the ones passed in.
        Get<CTexture>(texture[layer], GR_TEXTURE_KEY);
        material->info.texture[layer] = HandleDuplicate(texture[layer]);
        material->info.texOp[layer] = texOp[layer];
        // The texture flags may be left out altogether, and each layer then gets 0.
        material->info.texFlags[layer] = texFlags ? texFlags[layer] : 0;
    }
    material->info.flags = flags;
    material->info.sortOrder = sortOrder;
    return HandleCreate(material, "HGrMaterial", GR_MATERIAL_KEY, nullptr, nullptr);
}

GrTestMaterialInfo GrTestMaterial(HGrMaterial material) {
    return Get<CMaterial>(material, GR_MATERIAL_KEY)->info;
}

// --- Geosets ---

HGrGeoset GrGeosetCreate(uint32_t vertexCount, uint32_t vertexFvf, const void* vertices, uint32_t indexCount,
                         const uint16_t* indices, uint32_t) {
    ASSERT(vertices && indices);
    // Every index is checked before anything is allocated, so the null return has nothing to free.
    // With 4 vertices the indices 0 to 3 pass and a 4 refuses the whole geoset.
    for (uint32_t i = 0; i < indexCount; ++i) {
        if (indices[i] >= vertexCount)
            return nullptr;
    }
    // Position and one texture-coordinate set: five floats.
    const uint32_t stride = 5;
    CGeoset* geoset = MemNewObject<CGeoset>(__FILE__, __LINE__);
    geoset->vertexCount = vertexCount;
    geoset->fvf = vertexFvf;
    // The stride is fixed whatever `vertexFvf` says, so the caller must supply five floats per
    // vertex: 4 vertices are read as 20 floats.
    geoset->vertices.Set(static_cast<const float*>(vertices), vertexCount * stride);
    geoset->indices.Set(indices, indexCount);
    return HandleCreate(geoset, "HGrGeoset", GR_GEOMETRY_KEY, nullptr, nullptr);
}

GrTestGeosetInfo GrTestGeoset(HGrGeoset geoset) {
    CGeoset* object = Get<CGeoset>(geoset, GR_GEOMETRY_KEY);
    // The two pointers lead into the geoset's own arrays and hold only as long as the geoset
    // lives.
    return {object->vertexCount, object->fvf, object->vertices.Ptr(), object->indices.Count(),
            object->indices.Ptr()};
}

// --- Models ---

HGrModel GrModelCreate(uint32_t count, const HGrGeometry* geometry, const HGrMaterial* material, const uint32_t*,
                       const uint32_t*) {
    ASSERT(count && geometry && material);
    // Only the first geometry and the first material are checked and kept. A model of three parts
    // records a part count of 3 but nothing of parts 1 and 2.
    Get<CGeoset>(geometry[0], GR_GEOMETRY_KEY);
    Get<CMaterial>(material[0], GR_MATERIAL_KEY);
    CModel* model = MemNewObject<CModel>(__FILE__, __LINE__);
    model->info.partCount = count;
    model->info.geometry = HandleDuplicate(geometry[0]);
    model->info.material = HandleDuplicate(material[0]);
    return NewModel(model);
}

void GrModelSetAlpha(HGrModel model, uint8_t alpha) {
    Get<CModel>(model, GR_MODEL_KEY)->info.alpha = alpha;
}

void GrModelSetVisible(HGrModel model, uint32_t visible) {
    Get<CModel>(model, GR_MODEL_KEY)->info.visible = visible;
}

void GrModelSetTransform(HGrModel model, uint32_t) {
    // The transform's index is dropped and only the number of calls is kept, so a test can tell
    // that one was set but not which.
    ++Get<CModel>(model, GR_MODEL_KEY)->info.transformSet;
}

void GrModelSetGroup(HGrModel model, uint32_t group) {
    Get<CModel>(model, GR_MODEL_KEY)->info.group = group;
}

void GrModelSetUserData(HGrModel model, uint32_t userData) {
    Get<CModel>(model, GR_MODEL_KEY)->info.userData = userData;
}

// A model listed twice is counted twice, here as in GrModelsCache and GrModelsUncache.
void GrModelsSetFrustum(uint32_t count, const HGrModel* models) {
    for (uint32_t i = 0; i < count; ++i)
        ++Get<CModel>(models[i], GR_MODEL_KEY)->info.frustumSet;
}

void GrModelsCache(uint32_t count, const HGrModel* models) {
    for (uint32_t i = 0; i < count; ++i)
        ++Get<CModel>(models[i], GR_MODEL_KEY)->info.cachedCount;
}

void GrModelsUncache(uint32_t count, const HGrModel* models) {
    for (uint32_t i = 0; i < count; ++i) {
        CModel* model = Get<CModel>(models[i], GR_MODEL_KEY);
        // Every uncache must be matched by an earlier cache of the same model. The check comes
        // before the decrement, so the count does not pass below zero.
        ASSERT_MSG(model->info.cachedCount > 0, "m_cachedCount");
        --model->info.cachedCount;
    }
}

GrTestModelInfo GrTestModel(HGrModel model) {
    return Get<CModel>(model, GR_MODEL_KEY)->info;
}

uint32_t GrTestModelCount() {
    return s_modelCount;
}

// --- Fonts ---

HGrFont GrFontCreate(uint32_t, const Coord2u& glyphDims) {
    CFont* font = MemNewObject<CFont>(__FILE__, __LINE__);
    font->dims = glyphDims;
    ++s_fontCreations;
    return HandleCreate(font, "HGrFont", GR_FONT_KEY, nullptr, nullptr);
}

HGrFont GrFontCreateDefault() {
    // Goes through GrFontCreate, so the default font raises the creation count as well.
    HGrFont font = GrFontCreate(0, GR_DEFAULT_FONT_DIMS);
    Get<CFont>(font, GR_FONT_KEY)->isDefault = true;
    return font;
}

void GrFontAddRange(HGrFont font, uint32_t firstChar, uint32_t termChar, const wchar_t* fileName) {
    CFont* object = Get<CFont>(font, GR_FONT_KEY);
    ASSERT(fileName);
    // The range takes ownership of the copied name. Ranges stay in the order they were added, and
    // neither overlaps nor reversed bounds are looked for.
    object->ranges.Add(FontRange{firstChar, termChar, CopyText(fileName, StrLen(fileName))});
}

Coord2u GrFontGetDims(HGrFont font) {
    return Get<CFont>(font, GR_FONT_KEY)->dims;
}

void GrFontMeasure(HGrFont font, const wchar_t* text, int32_t count, float maxWidth, float height, uint32_t flags,
                   uint32_t* chars, float* width) {
    const CFont* object = Get<CFont>(font, GR_FONT_KEY);
    ASSERT(text);
    ASSERT(height > 0);
    ASSERT(chars || width);
    uint32_t total = TextCount(text, count);
    uint32_t fit = 0;
    float sum = 0;
    // Takes characters until the next one would pass `maxWidth`, the count is used up or the
    // terminator is met. At height 20 and a limit of 35 the text "AAAA" gives 3 characters and a
    // width of 30, as the fourth would reach 40. A sum equal to the limit still fits, and a first
    // character that is too wide gives 0 and 0.
    for (; fit < total && text[fit]; ++fit) {
        float next = sum + CharWidth(object, text[fit], height, flags);
        if (next > maxWidth)
            break;
        sum = next;
    }
    if (chars)
        *chars = fit;
    if (width)
        *width = sum;
}

HGrModel GrFontBuildModel(HGrFont font, const wchar_t* text, int32_t count, float height, const float* position,
                          const float*, const uint32_t* color, uint32_t flags) {
    // The font is checked but not kept, so the model does not show which font it was built with.
    Get<CFont>(font, GR_FONT_KEY);
    ASSERT(text && position && color);
    ASSERT(height > 0);
    CModel* model = MemNewObject<CModel>(__FILE__, __LINE__);
    model->info.partCount = 1;
    // With a count of 0 or more exactly that many characters are copied, so the text must be that
    // long; unlike in GrFontMeasure, a terminator does not end it early.
    model->info.text = CopyText(text, TextCount(text, count));
    std::memcpy(model->info.textPos, position, sizeof(model->info.textPos));
    model->info.textColor = *color;
    model->info.textFlags = flags;
    model->info.textHeight = height;
    return NewModel(model);
}

uint32_t GrTestFontRangeCount(HGrFont font) {
    return Get<CFont>(font, GR_FONT_KEY)->ranges.Count();
}

GrTestFontRange GrTestFontRangeAt(HGrFont font, uint32_t index) {
    const FontRange& range = Get<CFont>(font, GR_FONT_KEY)->ranges[index];
    return {range.firstChar, range.termChar, range.fileName};
}

bool GrTestFontIsDefault(HGrFont font) {
    return Get<CFont>(font, GR_FONT_KEY)->isDefault;
}

uint32_t GrTestFontCreations() {
    return s_fontCreations;
}

// --- Recorded draws ---

void GrDeviceDraw(HGrDevice, uint32_t count, const HGrModel* models, uint32_t) {
    ASSERT(models || !count);
    TArray<uint32_t>& ids = DrawModels();
    // The start is noted before the ids are added: a draw of 2 models followed by one of 3 gives
    // starts 0 and 2.
    DrawCall call = {GR_TEST_CALL_DRAW, ids.Count(), count, {0, 0, 0, 0}};
    // Ids are stored in place of handles, so a recorded draw stays readable after its models are
    // closed.
    for (uint32_t i = 0; i < count; ++i)
        ids.Add(Get<CModel>(models[i], GR_MODEL_KEY)->info.id);
    DrawCalls().Add(call);
}

void GrDeviceSetViewport(HGrDevice, const GrViewport* viewport) {
    ASSERT(viewport);
    // The corners are fractions of the target between 0 and 1. An empty rectangle, with equal
    // corners, is allowed.
    ASSERT(viewport->x0 >= 0 && viewport->y0 >= 0 && viewport->x1 >= viewport->x0 && viewport->y1 >= viewport->y0 &&
           viewport->x1 <= 1 && viewport->y1 <= 1);
    // Viewports go into the same list as draws, so a test sees which viewport was set before which
    // draw.
    DrawCalls().Add(DrawCall{GR_TEST_CALL_VIEWPORT, 0, 0, *viewport});
}

uint32_t GrTestDrawCallCount() {
    return DrawCalls().Count();
}

GrTestDrawCall GrTestDrawCallAt(uint32_t index) {
    const DrawCall& call = DrawCalls()[index];
    // A viewport or an empty draw has no ids, and its start may lie at the end of the list, so it
    // gets null instead of an element's address. The pointer holds until the next draw or clear.
    const uint32_t* ids = call.count ? &DrawModels()[call.first] : nullptr;
    return {call.kind, call.count, ids, call.viewport};
}

void GrTestDrawClear() {
    // Both lists are emptied together, since the starts kept in the calls mean nothing without the
    // ids they point to.
    DrawCalls().SetCount(0);
    DrawModels().SetCount(0);
}
