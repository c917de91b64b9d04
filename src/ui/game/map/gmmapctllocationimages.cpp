// The location icons' image lists and what their image tokens resolve to
// (gmmapctllocationtagint.h): art images, the faction fill tinted in the holding side's colour,
// the controlling guild's emblem and the placeholder.
#include "base/rtl/assertion.h"
#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "engine/const/constcolor.h"
#include "engine/const/constitem.h"
#include "engine/const/constmisc.h"
#include "engine/frame/frimglist.h"
#include "engine/gr/grsolid.h"
#include "engine/gr/grtexture.h"
#include "ui/game/map/gmmapcontrol.h"
#include "ui/game/map/gmmapctllocationtagint.h"
#include "ui/game/map/gmmaphelpers.h"

namespace {

// Describes how an art sheet is cut up: art is the size of the sheet, image the size of one
// picture in it. In each row of IMAGE_LAYOUTS the pictures fill the sheet exactly, so a 128 by 128
// sheet of 32 by 32 pictures has images set to 4 * 4 = 16.
struct ImageLayout {
    Coord2u art;
    Coord2u image;
    uint32_t images;
    uint32_t margins[4];  // left, top, right, bottom
    uint32_t anchor[2];
};
// ImageListRow::layout picks an entry by position, 0 to 22. Add new layouts at the end, since one
// inserted earlier would shift the geometry of the rows that point past it.
const ImageLayout IMAGE_LAYOUTS[] = {
    {{256, 128}, {128, 128}, 2, {40, 27, 40, 27}, {64, 64}},  {{128, 64}, {64, 64}, 2, {8, 2, 8, 2}, {30, 40}},
    {{128, 128}, {32, 32}, 16, {2, 0, 2, 0}, {16, 2}},        {{64, 32}, {32, 32}, 2, {3, 2, 3, 2}, {15, 20}},
    {{256, 128}, {128, 128}, 2, {15, 23, 23, 15}, {64, 64}},  {{128, 64}, {64, 64}, 2, {10, 10, 10, 10}, {32, 32}},
    {{128, 64}, {64, 64}, 2, {16, 13, 16, 13}, {32, 32}},     {{256, 128}, {128, 128}, 2, {30, 30, 30, 30}, {64, 64}},
    {{256, 128}, {128, 128}, 2, {28, 22, 28, 22}, {64, 64}},  {{128, 64}, {64, 64}, 2, {7, 2, 7, 2}, {32, 32}},
    {{256, 128}, {128, 128}, 2, {21, 21, 21, 21}, {64, 64}},  {{256, 128}, {128, 128}, 2, {23, 16, 23, 16}, {64, 64}},
    {{256, 128}, {128, 128}, 2, {18, 18, 18, 18}, {64, 64}},  {{256, 128}, {128, 128}, 2, {17, 17, 17, 17}, {64, 64}},
    {{128, 64}, {64, 64}, 2, {8, 8, 8, 8}, {32, 32}},         {{256, 128}, {128, 128}, 2, {36, 36, 36, 36}, {64, 64}},
    {{256, 128}, {128, 128}, 2, {20, 20, 20, 20}, {64, 64}},  {{128, 64}, {64, 64}, 2, {0, 0, 0, 0}, {32, 32}},
    {{64, 32}, {32, 32}, 2, {0, 0, 0, 0}, {16, 16}},          {{128, 64}, {64, 64}, 2, {16, 9, 16, 9}, {32, 32}},
    {{128, 64}, {64, 64}, 2, {12, 12, 12, 12}, {32, 32}},     {{256, 128}, {128, 128}, 2, {18, 18, 18, 18}, {64, 64}},
    {{256, 128}, {256, 64}, 2, {0, 0, 0, 0}, {128, 56}},
};

// With single set, the art is one picture instead of a sheet; the layout then supplies only the
// image size, margins and anchor, and its art size and image count are ignored.
struct ImageListRow {
    uint32_t art;
    bool single;
    uint32_t format;
    uint32_t layout;
    uint32_t texOp;
};
// A row's position is the imageListIndex that tokens carry, so rows must not be reordered. A
// missing row would be zero-filled and still built, so change the table and LOCATION_IMAGE_LISTS
// together. The same art may stand in two rows to be shown at two sizes: 265594 is 128 by 128 in
// row 25 and 64 by 64 in row 27.
const ImageListRow IMAGE_LIST_ROWS[LOCATION_IMAGE_LISTS] = {
    {55410, false, 17, 1, 7},   {79517, false, 17, 2, 7},   {79518, false, 21, 2, 4},   {164508, false, 17, 4, 7},
    {164510, false, 19, 5, 7},  {164512, false, 17, 0, 7},  {337393, false, 17, 1, 7},  {175139, false, 17, 0, 7},
    {175141, true, 21, 0, 4},   {175143, true, 17, 0, 7},   {175145, true, 17, 0, 7},   {175147, false, 17, 1, 7},
    {175149, false, 17, 3, 7},  {175151, false, 17, 1, 7},  {175153, false, 19, 6, 7},  {175155, false, 19, 8, 7},
    {175157, false, 19, 7, 7},  {175159, true, 19, 7, 4},   {175161, true, 19, 7, 7},   {175163, true, 19, 7, 7},
    {175165, true, 19, 7, 7},   {175167, false, 19, 8, 7},  {175169, false, 19, 9, 7},  {175171, false, 19, 7, 7},
    {265592, true, 21, 12, 4},  {265594, true, 19, 13, 7},  {265596, false, 19, 13, 4}, {265594, true, 19, 14, 7},
    {265596, false, 19, 14, 4}, {229446, false, 19, 11, 7}, {229448, false, 19, 12, 7}, {229452, true, 19, 12, 7},
    {229454, true, 19, 12, 7},  {229456, true, 19, 12, 7},  {229458, false, 19, 12, 7}, {205483, false, 19, 15, 7},
    {205485, false, 19, 16, 7}, {275558, false, 19, 10, 7}, {229462, false, 19, 11, 7}, {229464, false, 19, 12, 7},
    {229468, true, 19, 12, 7},  {229470, true, 19, 12, 7},  {229472, true, 19, 12, 7},  {205487, false, 19, 15, 7},
    {205489, false, 19, 16, 7}, {329775, false, 0, 17, 7},  {329775, false, 0, 18, 7},  {329777, false, 0, 19, 7},
    {329776, false, 0, 20, 7},  {284001, false, 19, 22, 7}, {284003, false, 19, 21, 7}, {284005, true, 21, 21, 4},
    {284007, true, 19, 21, 7},  {284009, true, 19, 21, 7},  {284011, true, 19, 21, 7},  {284013, false, 19, 21, 7},
    {329779, false, 0, 19, 7},  {329778, false, 0, 20, 7},
};
const uint32_t IMAGE_LIST_LAYER_FLAGS = 18;

// GmMapLocationImageListsCreate fills this with a braced list in member order, so moving a member
// means changing that list too.
struct LocationImageList {
    uint32_t anchor[2];
    uint32_t imageCount;
    Coord2u image;
    HFrameImageList list;
    uint32_t margins[4];
};
LocationImageList s_locationImageLists[LOCATION_IMAGE_LISTS];
// Entries below this count are built. Zero means that the lists are not there, which
// ImageListProps and the assertion in GmMapLocationImageListsCreate rely on.
uint32_t s_locationImageListCount = 0;

// Row of IMAGE_LIST_ROWS that holds the fill: layout 6, two pictures of 64 by 64 with their anchor
// at 32, 32.
const uint32_t FACTION_FILL_IMAGES = 14;
const uint32_t FILL_TEX_OP = 7;
const uint32_t FILL_LAYER_FLAGS = 18;
const uint32_t EMBLEM_TEX_OP = 7;
const uint32_t EMBLEM_LAYER_FLAGS = 2066;
const uint32_t EMBLEM_TEXTURE_FLAGS = 80;
// Which of the emblem's words ConstGuildGetEmblem turns into the file id of the picture.
const uint32_t EMBLEM_WORD = 5;
const uint32_t EMBLEM_SIDE = 24;
const float EMBLEM_BRIGHTNESS[2] = {0.7f, 0.9f};
// The emblem is drawn upside up on the icon: its texture's v runs the other way.
const CtlImgPartTransform EMBLEM_FLIP = {0, {{0, -1, 0, 0}, {1, 0, 0, 0}, {0, 0, 1, 0}}};
const uint32_t MATERIAL_FLAGS = 992;
const uint32_t PLACEHOLDER_COLORS[2] = {0xFFB000B0, 0xFFFF00FF};
const uint32_t PLACEHOLDER_SIDE = 64;

// Copies only the geometry; material, texture scale and texture offset stay as the caller left
// them.
void TakeEntry(const LocationImageList& entry, GmMapLocationImage* image) {
    image->anchorX = entry.anchor[0];
    image->anchorY = entry.anchor[1];
    image->width = entry.image.x;
    image->height = entry.image.y;
    image->left = entry.margins[0];
    image->top = entry.margins[1];
    image->right = entry.margins[2];
    image->bottom = entry.margins[3];
}

// A null texture gives a null material. The texture handle stays with the caller, and both callers
// close it once the material is made.
HGrMaterial OneLayerMaterial(HGrTexture texture, uint32_t texOp, uint32_t layerFlags) {
    return texture ? GrMaterialCreate(1, &texture, &texOp, &layerFlags, nullptr, nullptr, MATERIAL_FLAGS, 0) : nullptr;
}

// Uses the fill list directly and ignores the token's imageListIndex, so the lists must have been
// created first.
void FactionFillProps(uint32_t mission, const GmMapImageToken& token, bool load, GmMapLocationImage* image) {
    ASSERT_MSG(token.imageTokenType == IMAGE_TOKEN_TYPE_CHAPTER2_FACTION_FILL_BACKGROUND,
               "imageToken.imageTokenType == IMAGE_TOKEN_TYPE_CHAPTER2_FACTION_FILL_BACKGROUND");
    const LocationImageList& entry = s_locationImageLists[FACTION_FILL_IMAGES];
    TakeEntry(entry, image);
    // The geometry is already set here, so a caller that only measures gets it without a texture
    // being made.
    if (!load)
        return;
    Vec2 texDims = {0, 0}, texPos = {0, 0};
    // The tint below changes the texture itself, so it is applied to a copy; the list's picture
    // serves maps of differently coloured factions.
    HGrTexture texture = FrameImageListCopyImage(entry.list, token.imageIndex, &texDims, &texPos);
    if (!texture)
        return;
    const ConstColorInfo* color = ConstColorGetInfo(GmMapFactionColor(GmMapGetMissionFaction(mission)));
    // Without a colour record for the faction the fill is still shown, in the colours of its art.
    if (color)
        GrTextureAdjustColor(texture, color->brightness, color->contrast, color->hue, color->saturation, color->value);
    image->material = OneLayerMaterial(texture, FILL_TEX_OP, FILL_LAYER_FLAGS);
    // Scale one and offset zero show the whole texture, so the dimensions and position returned
    // with the copy are not needed.
    image->texScale = {1, 1};
    image->texOffset = {0, 0};
    HandleClose(texture);
}

// The size is fixed and does not come from an image list: 24 by 24 with the anchor in the middle,
// at 12, 12. The margins are not written.
void EmblemProps(uint32_t mission, const GmMapImageToken& token, bool load, GmMapLocationImage* image) {
    ASSERT_MSG(token.imageTokenType == IMAGE_TOKEN_TYPE_CHAPTER2_FACTION_FILL_EMBLEM,
               "imageToken.imageTokenType == IMAGE_TOKEN_TYPE_CHAPTER2_FACTION_FILL_EMBLEM");
    image->anchorX = image->anchorY = EMBLEM_SIDE / 2;
    image->width = image->height = EMBLEM_SIDE;
    // Not loading and having no controlling guild both end here, with the size set and no material
    // made.
    const GuildCliTerritory* control = load ? GmMapGetControl(mission) : nullptr;
    if (!control)
        return;
    ASSERT_MSG(token.imageIndex < 2, "No valid case for switch variable 'imageToken.imageIndex'");
    wchar_t name[FILE_ID_NAME_CHARS];
    // The emblem index is the server's: the table answers its first emblem for one beyond it.
    FileMakeIdName(ConstGuildGetEmblem(control->emblem.words[EMBLEM_WORD]), name);
    HGrTexture texture = GrTextureCreateFromFile(name, EMBLEM_TEXTURE_FLAGS);
    if (!texture)
        return;
    // These three calls rework the texture in place, so they have to come before the material is
    // made from it.
    GrTextureRemoveLevel(texture, 0);
    GrTextureUnpack(texture, 1);
    // An index of 0 takes brightness 0.7 and any other 0.9, which keeps the lookup inside the two
    // entries.
    GrTextureAdjustColor(texture, EMBLEM_BRIGHTNESS[token.imageIndex ? 1 : 0], 1, 0, 0, 1);
    image->material = OneLayerMaterial(texture, EMBLEM_TEX_OP, EMBLEM_LAYER_FLAGS);
    // This appends to the image, so hand in a fresh image for each loading call or the transform
    // is there twice.
    image->extra.Add(EMBLEM_FLIP);
    image->texScale = {1, 1};
    image->texOffset = {0, 0};
    HandleClose(texture);
}

// Needs no image list and no art, only a solid colour, so it works even while the lists are not
// built.
void PlaceholderProps(const GmMapImageToken& token, bool load, GmMapLocationImage* image) {
    image->anchorX = image->anchorY = PLACEHOLDER_SIDE / 2;
    image->width = image->height = PLACEHOLDER_SIDE;
    if (!load)
        return;
    // Index 1, which the token has while the mouse is over the icon, takes the brighter colour;
    // any other index takes the darker one.
    image->material = GrMaterialCreateSolidDefault(PLACEHOLDER_COLORS[token.imageIndex == 1 ? 1 : 0]);
    image->texScale = {1, 1};
    image->texOffset = {0, 0};
}

void ImageListProps(const GmMapImageToken& token, bool load, GmMapLocationImage* image) {
    ASSERT_MSG(token.imageListIndex < LOCATION_IMAGE_LISTS, "imageToken.imageListIndex < LOCATION_IMAGE_LISTS");
    // Before creation and after release the count is 0, so each token leaves here with the image
    // untouched.
    if (token.imageListIndex >= s_locationImageListCount)
        return;
    const LocationImageList& entry = s_locationImageLists[token.imageListIndex];
    ASSERT_MSG(token.imageIndex < entry.imageCount, "imageToken.imageIndex < imageList.GetImageCount()");
    TakeEntry(entry, image);
    // A list made from a single picture has only index 0. An index past the end still gets the
    // geometry above but no material. The scale and offset come from the list because its picture
    // can be a part of a larger sheet.
    if (load && token.imageIndex < entry.imageCount)
        image->material = FrameImageListGetImage(entry.list, token.imageIndex, &image->texScale, &image->texOffset);
}

}  // namespace

// Builds one list per row, in row order. Calls must alternate with GmMapLocationImageListsRelease,
// as a second one in a row would write past the end of the array.
void GmMapLocationImageListsCreate() {
    ASSERT_MSG(!s_locationImageListCount, "!sm_locationImageLists.Count()");
    for (const ImageListRow& row : IMAGE_LIST_ROWS) {
        const ImageLayout& layout = IMAGE_LAYOUTS[row.layout];
        wchar_t art[FILE_ID_NAME_CHARS];
        FileMakeIdName(row.art, art);
        // Row 1 uses layout 2 as a sheet: 128 by 128 art with 16 pictures of 32 by 32. Row 8 is
        // single with layout 0, so its art counts as 128 by 128 instead of 256 by 128 and holds
        // one picture.
        const Coord2u artDims = row.single ? layout.image : layout.art;
        const uint32_t count = row.single ? 1 : layout.images;
        // The entry is counted before its list is made, so a list that fails to load does not
        // shift the index of the rows after it.
        LocationImageList& entry = s_locationImageLists[s_locationImageListCount++];
        entry = {{layout.anchor[0], layout.anchor[1]},
                 count,
                 layout.image,
                 FrameImageListCreate(row.format, row.texOp, IMAGE_LIST_LAYER_FLAGS, layout.image, artDims, art, count),
                 {layout.margins[0], layout.margins[1], layout.margins[2], layout.margins[3]}};
        ASSERT_MSG(entry.list, "m_imageList");
    }
    ASSERT_MSG(s_locationImageListCount == LOCATION_IMAGE_LISTS, "LOCATION_IMAGE_LISTS == sm_locationImageLists.Count()");
}

void GmMapLocationImageListsRelease() {
    for (uint32_t i = 0; i < s_locationImageListCount; ++i)
        HandleCloseSafe(s_locationImageLists[i].list);
    // Resetting the count makes ImageListProps turn tokens away and lets the lists be created
    // again.
    s_locationImageListCount = 0;
}

uint32_t GmMapLocationImageListsCount() {
    return s_locationImageListCount;
}

// With load false only the geometry is filled in and no texture or material is made. A material
// that is made is handed out in image and not closed here. When nothing can be shown, the material
// stays as passed in, so the caller should clear it beforehand.
void GmMapLocationImageProps(uint32_t mission, const GmMapImageToken& token, bool load, GmMapLocationImage* image) {
    switch (token.imageTokenType) {
    case IMAGE_TOKEN_TYPE_CHAPTER2_FACTION_FILL_BACKGROUND: FactionFillProps(mission, token, load, image); break;
    case IMAGE_TOKEN_TYPE_CHAPTER2_FACTION_FILL_EMBLEM: EmblemProps(mission, token, load, image); break;
    case IMAGE_TOKEN_TYPE_PLACEHOLDER: PlaceholderProps(token, load, image); break;
    case IMAGE_TOKEN_TYPE_IMAGE_LIST: ImageListProps(token, load, image); break;
    default: ASSERT_FAIL("No valid case for switch variable 'imageToken.imageTokenType'"); break;
    }
}
