// The item image's shared art of gmctlitemimageint.h: seven one-layer materials from six sheets
// of the archive and ten quads in unit icon coordinates.
#include "ui/game/controls/gmctlitemimageint.h"

#include "base/rtl/assertion.h"
#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "client/composite/composite.h"
#include "client/item/itemcli.h"
#include "engine/const/constitem.h"
#include "engine/gr/grgeoset.h"
#include "engine/gr/grtexture.h"
#include "engine/gr/grtransform.h"
#include "ui/game/controls/gmctlitemimage.h"

namespace {

// Builds the item image's materials and quads once and hands out models that share them.
// IGmItemImageArtCreate fills two static arrays, IGmItemImageArtModel joins a quad and a material
// from them into a new model, and IGmItemImageArtSetCell then shifts that model's texture to
// another cell. Models and the placeholder can therefore only be asked for between the create and
// IGmItemImageArtRelease. IGmItemImageArtFile uses none of this state: it looks up which archive
// file an item's icon comes from.
const uint32_t ITEM_ART_TEX_OP = 7;
const uint32_t ITEM_ART_QUAD_FVF = 0x101;
const uint32_t ITEM_ART_MODEL_GROUP = 6;
// Two triangles that share the edge 1-2. They rely on ItemArtQuad's vertex order: lower left,
// lower right, upper left, upper right.
const uint16_t ITEM_ART_QUAD_INDICES[6] = {0, 2, 1, 1, 2, 3};
const uint32_t ITEM_ART_PLACEHOLDER_FILE = 197730;
const uint32_t ITEM_ART_ICON_LAYER_FLAGS = 410;
// The sheets' cells of the marks the images use whole.
const uint32_t ITEM_ART_MARK_A_CELL = 11;
// PvP item and unlock records: the word naming the icon's file.
const uint32_t ITEM_ART_PVP_FILE = 0;
// The file is word 0 in both kinds of record, but the flags are word 3 of a PvP item and word 2 of
// an unlock.
const uint32_t ITEM_ART_PVP_FLAGS = 3;
const uint32_t ITEM_ART_UNLOCK_FILE = 0;
const uint32_t ITEM_ART_UNLOCK_FLAGS = 2;

// An art sheet of cells; a sheet of one cell is used whole.
struct ItemArtSheet {
    float width, height;
    float cellWidth, cellHeight;
    bool inset;  // half a texel in from every side of the cell, so neighbours never bleed in
};
const ItemArtSheet ITEM_ART_FRAMES = {128, 128, 52, 64, true};
const ItemArtSheet ITEM_ART_KEYS = {128, 128, 24, 24, true};
const ItemArtSheet ITEM_ART_DIGITS = {128, 64, 20, 20, false};
const ItemArtSheet ITEM_ART_WHOLE = {1, 1, 1, 1, false};

// The shared materials: art file and layer flags.
struct ItemArtMaterial {
    uint32_t fileId;
    uint32_t layerFlags;
};
enum : uint32_t { ART_FRAME, ART_KEY, ART_PLACEHOLDER, ART_OVERLAY, ART_MARK_A, ART_MARK_B, ART_DIGIT, ART_MATERIALS };
// Indexed by the ART_ values, so the order must match the enum. Mark A and the digits use the same
// file with different layer flags, which is why they are two materials.
const ItemArtMaterial ITEM_ART_MATERIALS[ART_MATERIALS] = {
    {108152, 2458}, {143031, 2458}, {ITEM_ART_PLACEHOLDER_FILE, ITEM_ART_ICON_LAYER_FLAGS},
    {108154, 2458}, {107278, 410},  {337391, 410},
    {107278, 2458},
};

// Each model's quad, sheet, first cell and material (the icon's comes with the item).
struct ItemArtModel {
    float x0, y0, x1, y1;
    const ItemArtSheet* sheet;
    uint32_t cell;
    uint32_t material;
};
const ItemArtModel ITEM_ART_MODELS[ITEM_MODELS] = {
    {0, 0, 0.734375f, 1, &ITEM_ART_FRAMES, 0, ART_FRAME},
    {0.34375f, -0.03125f, 0.84375f, 0.46875f, &ITEM_ART_KEYS, 0, ART_KEY},
    {0, 0, 0.8125f, 1, nullptr, 0, ART_PLACEHOLDER},
    {0, 0, 0.734375f, 1, &ITEM_ART_FRAMES, 0, ART_OVERLAY},
    {0.4375f, 0.0625f, 0.75f, 0.375f, &ITEM_ART_DIGITS, ITEM_ART_MARK_A_CELL, ART_MARK_A},
    {0.3125f, 0, 0.8125f, 0.5f, &ITEM_ART_WHOLE, 0, ART_MARK_B},
    {0, 0.625f, 0.3125f, 0.9375f, &ITEM_ART_DIGITS, 0, ART_DIGIT},
    {0.1875f, 0.625f, 0.5f, 0.9375f, &ITEM_ART_DIGITS, 0, ART_DIGIT},
    {0.375f, 0.625f, 0.6875f, 0.9375f, &ITEM_ART_DIGITS, 0, ART_DIGIT},
    {0.5625f, 0.625f, 0.875f, 0.9375f, &ITEM_ART_DIGITS, 0, ART_DIGIT},
};

// The vertices are handed over as raw memory together with ITEM_ART_QUAD_FVF, so a change of
// layout needs a matching format.
struct ItemArtVertex {
    float x, y, z;
    float u, v;
};

// Each entry holds one reference from IGmItemImageArtCreate until IGmItemImageArtRelease closes it
// and sets it to null.
HGrMaterial s_itemArtMaterials[ART_MATERIALS];
HGrGeoset sm_iconGeosets[ITEM_MODELS];

// Rounds down, so a strip too narrow for a cell is ignored: the frame sheet has 128 / 52, that is
// 2 columns.
uint32_t ItemArtColumns(const ItemArtSheet& sheet) {
    return uint32_t(sheet.width / sheet.cellWidth);
}

// The texture position of cell `cell`'s lower-left corner.
Vec2 ItemArtCellStart(const ItemArtSheet& sheet, uint32_t cell) {
    // Cells count along the rows. Mark A's cell 11 on the six-column digit sheet is column 5, row
    // 1, so it starts at 100 / 128 = 0.78125 and 20 / 64 = 0.3125.
    uint32_t columns = ItemArtColumns(sheet);
    return Vec2{float(cell % columns) * sheet.cellWidth / sheet.width,
                float(cell / columns) * sheet.cellHeight / sheet.height};
}

HGrGeoset ItemArtQuad(const ItemArtModel& model) {
    // Used as they stand for the icon, which has no sheet. Its quad is also 0.8125 wide, so the
    // texture's right edge is cut off and the picture keeps its proportions.
    float u0 = 0, v0 = 0, u1 = 0.8125f, v1 = 1;
    if (model.sheet) {
        const ItemArtSheet& sheet = *model.sheet;
        Vec2 start = ItemArtCellStart(sheet, model.cell);
        float inset = sheet.inset ? 0.5f : 0;
        // Frame cell 0, for example, runs from 0.5 / 128 to 51.5 / 128 across and from 0.5 / 128
        // to 63.5 / 128 down.
        u0 = start.x + inset / sheet.width;
        v0 = start.y + inset / sheet.height;
        u1 = start.x + (sheet.cellWidth - inset) / sheet.width;
        v1 = start.y + (sheet.cellHeight - inset) / sheet.height;
    }
    // Texture rows run downward while the interface's y runs upward.
    const ItemArtVertex vertices[4] = {
        {model.x0, model.y0, 0, u0, v1},
        {model.x1, model.y0, 0, u1, v1},
        {model.x0, model.y1, 0, u0, v0},
        {model.x1, model.y1, 0, u1, v0},
    };
    return GrGeosetCreate(4, ITEM_ART_QUAD_FVF, vertices, 6, ITEM_ART_QUAD_INDICES, 0);
}

HGrMaterial ItemArtMaterialOf(HGrTexture texture, uint32_t layerFlags) {
    const uint32_t texOp = ITEM_ART_TEX_OP;
    const int32_t texTransform = 0;
    return GrMaterialCreate(1, &texture, &texOp, &layerFlags, nullptr, &texTransform, 0, 0);
}

}  // namespace

void IGmItemImageArtCreate() {
    for (uint32_t i = 0; i < ART_MATERIALS; ++i) {
        wchar_t name[FILE_ID_NAME_CHARS];
        FileMakeIdName(ITEM_ART_MATERIALS[i].fileId, name);
        HGrTexture texture = GrTextureCreateFromFile(name, 0);
        s_itemArtMaterials[i] = ItemArtMaterialOf(texture, ITEM_ART_MATERIALS[i].layerFlags);
        // From here on only the material is kept, so the local texture handle is given back on
        // each turn.
        HandleCloseSafe(texture);
    }
    for (uint32_t modelIndex = 0; modelIndex < ITEM_MODELS; ++modelIndex) {
        // A quad still present here means a second create without a release in between.
        ASSERT_MSG(!sm_iconGeosets[modelIndex], "!sm_iconGeosets[modelIndex]");
        sm_iconGeosets[modelIndex] = ItemArtQuad(ITEM_ART_MODELS[modelIndex]);
        ASSERT_MSG(sm_iconGeosets[modelIndex], "sm_iconGeosets[i]");
    }
}

void IGmItemImageArtRelease() {
    for (HGrMaterial& material : s_itemArtMaterials) {
        HandleCloseSafe(material);
        // Cleared so that a later IGmItemImageArtCreate starts from empty entries and passes its
        // assertion.
        material = nullptr;
    }
    for (HGrGeoset& geoset : sm_iconGeosets) {
        HandleCloseSafe(geoset);
        geoset = nullptr;
    }
}

HGrModel IGmItemImageArtModel(uint32_t model, HGrMaterial material) {
    ASSERT_MSG(model < ITEM_MODELS, "modelIndex < ITEM_MODELS");
    // Null selects the model's shared material. The quad and material handles are not closed here:
    // the shared ones stay with the arrays, and a material passed in stays with the caller.
    if (!material)
        material = s_itemArtMaterials[ITEM_ART_MODELS[model].material];
    HGrGeoset geoset = sm_iconGeosets[model];
    HGrModel created = GrModelCreate(1, &geoset, &material, nullptr, nullptr);
    if (created)
        GrModelSetGroup(created, ITEM_ART_MODEL_GROUP);
    return created;
}

HGrMaterial IGmItemImageArtPlaceholder() {
    // The caller gets a reference of its own, so closing it leaves the shared material in place
    // for other images.
    return HandleDuplicate(s_itemArtMaterials[ART_PLACEHOLDER]);
}

HGrMaterial IGmItemImageArtIconMaterial(HGrTexture texture) {
    // The same layer flags as the placeholder's entry, so an item's icon and the placeholder blend
    // alike.
    return ItemArtMaterialOf(texture, ITEM_ART_ICON_LAYER_FLAGS);
}

// Moves the texture and not the quad, because the quad is shared by every image. The model must
// have a sheet, which rules out ITEM_MODEL_ICON. Digit 7 is column 1, row 1, so its offset is 20 /
// 128 = 0.15625 and 20 / 64 = 0.3125.
void IGmItemImageArtSetCell(HGrModel modelHandle, uint32_t model, uint32_t cell) {
    const ItemArtSheet& sheet = *ITEM_ART_MODELS[model].sheet;
    // For the digit sheet this is 6 columns times 3 full rows, so cells 0 to 17 pass.
    uint32_t cells = ItemArtColumns(sheet) * uint32_t(sheet.height / sheet.cellHeight);
    ASSERT_MSG(cell < cells, "imageIndex < (imageCounts.x * imageCounts.y)");
    Vec2 start = ItemArtCellStart(sheet, cell);
    // Reset first, so the translation starts from zero and not from an offset left by an earlier
    // call. GrModelSetTexTransform0 is given no matrix, so the transform has to be ready before
    // it.
    GrTransformIdentity(GR_TRANSFORM_TEXTURE0);
    GrTransformTranslate(GR_TRANSFORM_TEXTURE0, Vec3{start.x, start.y, 0});
    GrModelSetTexTransform0(modelHandle, 0);
}

uint32_t IGmItemImageArtFile(uint32_t itemId, uint32_t type) {
    uint32_t fileId = 0, flags = 0;
    if (type == GM_CTL_ITEM_TYPE_ITEM) {
        // An item the client does not hold has no data to read, so it answers 0, as an item
        // without art does.
        if (!ItemCliValidate(itemId))
            return 0;
        ItemCliData data;
        ItemCliGetData(itemId, &data);
        fileId = data.fileId;
        flags = data.flags;
    } else if (type == GM_CTL_ITEM_TYPE_PVP) {
        // PvP items and unlocks are indexes the server names: one beyond the tables shows nothing.
        if (!itemId || itemId >= ITEM_PVP_ITEM_COUNT)
            return 0;
        const ConstItemPvp* record = ConstItemPvpGetItem(itemId);
        fileId = record->data[ITEM_ART_PVP_FILE];
        flags = record->data[ITEM_ART_PVP_FLAGS];
    } else {
        // Reached by any type other than item and PvP item. Index 0 stands for no unlock, as it
        // does for PvP items.
        if (!itemId || itemId >= ITEM_PVP_UNLOCK_COUNT)
            return 0;
        const ConstItemPvpUnlock* record = ConstItemPvpGetUnlock(itemId);
        fileId = record->data[ITEM_ART_UNLOCK_FILE];
        flags = record->data[ITEM_ART_UNLOCK_FLAGS];
    }
    // For composite items the file id is a key to the composite data, and the geometry file found
    // there is the one to wait for. A file id of 0 is returned as it is and never looked up.
    return fileId && (flags & ITEM_FLAG_COMPOSITE) ? CompositeGetGeometry(fileId) : fileId;
}
