// The weapon slot's model of gmweaponbarint.h. Its parts share one quad of the slot's side: the
// background, its highlight (faded by the part's alpha), the items' icons, and the key's glyph on a
// smaller quad in the lower left corner.
#include "base/rtl/assertion.h"
#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "base/rtl/mem.h"
#include "engine/gr/ddi.h"
#include "engine/gr/grfvf.h"
#include "engine/gr/grgeoset.h"
#include "engine/gr/grmaterial.h"
#include "engine/gr/grtexture.h"
#include "engine/gr/grtransform.h"
#include "ui/game/gmweaponbar.h"
#include "ui/game/gmweaponbarint.h"
#include "ui/uiicon.h"

namespace {

// Turns a slot's state into changes on one graphics model. The two textures are shared by the
// whole file and must be loaded before a model can be made. After that the setters work on
// separate parts: items replace a material, a glyph moves a texture window, and brightness
// rewrites the world transform and the highlight's colour. The geometry has a fixed size, and the
// window's size enters only through that transform, so a new model needs a brightness before it
// fits its window.
const uint32_t BACKGROUND_FILE = 144758;
const uint32_t GLYPH_FILE = 143032;
const uint32_t TEXTURE_FLAGS = 16;
const uint32_t LAYER_OP = 7;
const uint32_t LAYER_FLAGS = 2432;
const uint32_t HIGHLIGHT_FLAGS = 2458;
const float GLYPH_SIDE = 24;
const uint32_t GLYPH_COLUMNS = 5;
const float GLYPH_CELL_SCALE = 0.1875f;
// Half a texel's worth into the cell, so that neighbours do not bleed in.
const float GLYPH_CELL_INSET = 0.0390625f;
const uint32_t MODEL_GROUP = 1u << 6;

// The order is that of the quads, materials and visibility arrays in IGmWeaponSlotModelCreate,
// which must change together with it.
enum Part : uint32_t { PART_BACKGROUND, PART_HIGHLIGHT, PART_ICONS, PART_GLYPH, PARTS };
// The model's texture-transform entries.
enum TexTransform : int32_t { TEX_LEFT_HALF, TEX_RIGHT_HALF, TEX_GLYPH_CELL, TEX_WHOLE };

struct QuadVertex {
    float x, y, z;
    float u, v;
};
// Two triangles with the same winding that share the edge between corners 1 and 2.
const uint16_t QUAD_INDICES[6] = {0, 2, 1, 1, 2, 3};
const uint32_t QUAD_FVF = GR_FVF_TEXCOORDS(1) | GR_FVF_POSITION;

HGrTexture s_bgTex;
HGrTexture s_glyphTex;

HGrTexture TextureFromFile(uint32_t fileId) {
    wchar_t name[FILE_ID_NAME_CHARS];
    FileMakeIdName(fileId, name);
    return GrTextureCreateFromFile(name, TEXTURE_FLAGS);
}

// The origin is the lower left corner, which is why the smaller glyph quad lands there without a
// transform of its own. V runs against y, from 1 at the bottom to 0 at the top.
HGrGeoset Quad(float side) {
    const QuadVertex vertices[4] = {
        {0, 0, 0, 0, 1}, {side, 0, 0, 1, 1}, {0, side, 0, 0, 0}, {side, side, 0, 1, 0},
    };
    return GrGeosetCreate(4, QUAD_FVF, vertices, 6, QUAD_INDICES, 0);
}

// Takes one or two textures, the size of the local arrays, and gives every layer the same flags
// and transform entry. The caller closes the returned handle.
HGrMaterial Layers(uint32_t count, const HGrTexture* textures, uint32_t flags, int32_t transform) {
    uint32_t ops[2] = {LAYER_OP, LAYER_OP};
    uint32_t texFlags[2] = {flags, flags};
    int32_t transforms[2] = {transform, transform};
    return GrMaterialCreate(count, textures, ops, texFlags, nullptr, transforms, 0, GR_SORT_DEFAULT);
}

// Texture coordinates become u x su + tu, v x sv + tv.
void SetTexTransform(HGrModel model, int32_t entry, Vec2 scale, Vec2 translate) {
    GrTransformIdentity(GR_TRANSFORM_TEXTURE0);
    GrTransformScaleTranslate(GR_TRANSFORM_TEXTURE0, Vec3{scale.x, scale.y, 1}, Vec3{translate.x, translate.y, 0});
    GrModelSetTexTransform0(model, uint32_t(entry));
}

}  // namespace

struct GmWeaponSlotModel {
    HGrModel model;
    Vec2 size;
};

void IGmWeaponBarTexturesCreate() {
    // A second load without a release between would overwrite the handles still held.
    ASSERT_MSG(!s_bgTex, "!s_bgTex");
    s_bgTex = TextureFromFile(BACKGROUND_FILE);
    s_glyphTex = TextureFromFile(GLYPH_FILE);
}

void IGmWeaponBarTexturesDestroy() {
    HandleCloseSafe(s_bgTex);
    HandleCloseSafe(s_glyphTex);
    // Nulled so that the assertion in the create function holds again and no model is made from
    // released textures.
    s_bgTex = nullptr;
    s_glyphTex = nullptr;
}

GmWeaponSlotModel* IGmWeaponSlotModelCreate(Vec2 size) {
    if (!s_bgTex || !s_glyphTex)
        return nullptr;
    HGrGeometry quads[PARTS] = {Quad(GM_WEAPON_SLOT_SIDE), nullptr, nullptr, Quad(GLYPH_SIDE)};
    // Three parts use the same quad handle, so it is closed once below, through PART_BACKGROUND.
    quads[PART_HIGHLIGHT] = quads[PART_ICONS] = quads[PART_BACKGROUND];
    HGrMaterial materials[PARTS] = {
        Layers(1, &s_bgTex, LAYER_FLAGS, TEX_LEFT_HALF),
        Layers(1, &s_bgTex, HIGHLIGHT_FLAGS, TEX_RIGHT_HALF),
        Layers(1, &s_bgTex, LAYER_FLAGS, TEX_WHOLE),
        Layers(1, &s_glyphTex, LAYER_FLAGS, TEX_GLYPH_CELL),
    };
    // The icons' material is a placeholder until IGmWeaponSlotModelSetItems replaces it, so that
    // part starts hidden. The glyph starts hidden too, as its texture transform is not set until a
    // cell is chosen.
    const uint32_t visible[PARTS] = {1, 1, 0, 0};
    HGrModel model = quads[PART_BACKGROUND] && quads[PART_GLYPH]
                         ? GrModelCreate(PARTS, quads, materials, visible, nullptr)
                         : nullptr;
    // The local handles are closed whether or not the model was made, so the failure return below
    // leaves none of them open.
    HandleCloseSafe(quads[PART_BACKGROUND]);
    HandleCloseSafe(quads[PART_GLYPH]);
    for (HGrMaterial material : materials)
        HandleCloseSafe(material);
    if (!model)
        return nullptr;
    GrModelSetGroup(model, MODEL_GROUP);
    // The background texture holds two pictures side by side: u from 0 to 0.5 is the background,
    // 0.5 to 1 the highlight.
    SetTexTransform(model, TEX_LEFT_HALF, {0.5f, 1}, {0, 0});
    SetTexTransform(model, TEX_RIGHT_HALF, {0.5f, 1}, {0.5f, 0});
    SetTexTransform(model, TEX_WHOLE, {1, 1}, {0, 0});
    GmWeaponSlotModel* slotModel = MemNewObject<GmWeaponSlotModel>(__FILE__, __LINE__);
    slotModel->model = model;
    slotModel->size = size;
    return slotModel;
}

void IGmWeaponSlotModelDestroy(GmWeaponSlotModel* model) {
    HandleCloseSafe(model->model);
    MemDeleteObject(model);
}

void IGmWeaponSlotModelSetItems(GmWeaponSlotModel* model, uint32_t main, uint32_t second) {
    HGrTexture icons[2] = {};
    // Counts the filled hands and packs their icons without gaps: main 0 with second 7 gives one
    // layer, both filled gives two with main last.
    uint32_t count = 0;
    // The main hand's icon lies over the second's.
    for (uint32_t item : {second, main}) {
        if (item)
            icons[count++] = UiIconGetItem(item);
    }
    // The count doubles as the visibility flag: 0 hides the part, and the old material can then
    // stay in place unseen.
    GrModelSetPartVisible(model->model, PART_ICONS, count);
    if (count) {
        HGrMaterial material = Layers(count, icons, LAYER_FLAGS, TEX_WHOLE);
        GrModelSetMaterial(model->model, PART_ICONS, material);
        HandleCloseSafe(material);
    }
    for (uint32_t i = 0; i < count; ++i)
        HandleCloseSafe(icons[i]);
}

void IGmWeaponSlotModelSetGlyph(GmWeaponSlotModel* model, uint32_t cell) {
    GrModelSetPartVisible(model->model, PART_GLYPH, cell != GM_WEAPON_BAR_NO_GLYPH);
    if (cell == GM_WEAPON_BAR_NO_GLYPH)
        return;
    // Cells run row by row, five to a row: cell 13 is column 3, row 2. With the inset that gives u
    // from 3.0390625 x 0.1875, about 0.57, and v from about 0.38.
    const float column = float(cell % GLYPH_COLUMNS) + GLYPH_CELL_INSET;
    const float row = float(cell / GLYPH_COLUMNS) + GLYPH_CELL_INSET;
    SetTexTransform(model->model, TEX_GLYPH_CELL, {GLYPH_CELL_SCALE, GLYPH_CELL_SCALE},
                    {column * GLYPH_CELL_SCALE, row * GLYPH_CELL_SCALE});
}

void IGmWeaponSlotModelSetBrightness(GmWeaponSlotModel* model, float brightness) {
    const Vec2 size = model->size;
    // Fits the fixed quad to the window's smaller side. For a window of 104 by 104 at brightness
    // 0.75 the scale is 78 / 52 = 1.5, and the offset of 13 on each axis centres the result, which
    // matches the square OnHitTest accepts.
    const float scale = (size.x < size.y ? size.x : size.y) * brightness / GM_WEAPON_SLOT_SIDE;
    GrTransformIdentity(GR_TRANSFORM_WORLD);
    GrTransformScaleTranslate(GR_TRANSFORM_WORLD, Vec3{scale, scale, 1},
                              Vec3{(1 - brightness) * size.x * 0.5f, (1 - brightness) * size.y * 0.5f, 0});
    GrModelSetTransform(model->model, 0);
    // Spreads 0.75..1 over alpha 0..255, rounded: 0.875 gives 127.5 + 0.5 = 128. The brightness
    // must not fall below that range, since a negative float has no defined conversion to
    // unsigned.
    const uint32_t alpha = uint32_t((brightness - 0.75f) * 4 * 255 + 0.5f);
    const uint32_t color = (alpha > 255 ? 255 : alpha) << 24 | 0xFFFFFF;
    GrModelSetPartColor(model->model, PART_HIGHLIGHT, &color);
}

// The handle still belongs to the slot model and ends with it.
HGrModel IGmWeaponSlotModelGet(const GmWeaponSlotModel* model) {
    return model->model;
}
