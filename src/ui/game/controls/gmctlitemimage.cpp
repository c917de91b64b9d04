// The item image control of gmctlitemimage.h.
#include "ui/game/controls/gmctlitemimage.h"

#include <algorithm>

#include "base/rtl/assertion.h"
#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "base/rtl/mem.h"
#include "client/item/itemcli.h"
#include "client/pref/pref.h"
#include "engine/const/constitem.h"
#include "engine/frame/frcontent.h"
#include "engine/frame/frinput.h"
#include "engine/frame/frtimer.h"
#include "engine/gr/grtransform.h"
#include "ui/game/controls/gmctlitemimageint.h"
#include "ui/game/gmtipitem.h"
#include "ui/uiicon.h"

namespace {

// Draws an item's icon with its frame, overlay, marks, key label and count, and keeps its tooltip
// in step. Each frame owns one ItemImage, stored through the frame's parameter; messages change
// that state and invalidate the frame, and the next draw builds the models and adds them layer by
// layer. An item whose icon file is not there yet gets a wait child, whose arrival notice causes
// another draw. The art behind the models is shared by all images and lives from the first class
// init to the last class shutdown.
const uint32_t ITEM_IMAGE_DRAW_FLAG = 0x20;
// The icon is drawn somewhat larger than the control.
const float ITEM_IMAGE_SCALE = 10.0f / 9.0f;
// Out of 255, so a faded icon is about three quarters opaque.
const uint8_t ITEM_IMAGE_FADED_ALPHA = 192;
// The highest count four digits show.
const uint32_t ITEM_IMAGE_COUNT_SHOWN_MAX = 9999;

// Layers of the models.
const uint32_t ITEM_LAYER_FRAME = 1;
const uint32_t ITEM_LAYER_ICON = 2;
const uint32_t ITEM_LAYER_OVERLAY = 4;
const uint32_t ITEM_LAYER_MARKS = 5;
const uint32_t ITEM_LAYER_DIGITS = 6;

// The preference that colours an item's frame by its rarity, and the item flags that tell it.
const uint32_t ITEM_IMAGE_PREF_RARITY_FRAMES = 88;
// Index of the flags word within a PvP record's data.
const uint32_t ITEM_IMAGE_PVP_FLAGS = 3;

// Key labels: the sheet cell of the key codes that have one.
const uint32_t ITEM_KEY_DIGIT_0 = 48, ITEM_KEY_DIGIT_1 = 49, ITEM_KEY_DIGIT_9 = 57;
const uint32_t ITEM_KEY_F1 = 32, ITEM_KEY_F12 = 43;
const uint32_t ITEM_KEY_PAD_0 = 95, ITEM_KEY_PAD_1 = 96, ITEM_KEY_PAD_9 = 104;
const uint32_t ITEM_KEY_NO_CELL = 0xFFFFFFFF;

// The tooltip describes the item in full; it stands above and right of the image, or below and
// left with GM_ITEM_IMAGE_STYLE_TIP_BELOW (the name the style bit has kept).
const uint32_t ITEM_TIP_DISPLAY_FLAGS = 255;
const uint32_t ITEM_TIP_STYLE = 0x1000;

// Owns the material and every model handle; ItemImageReleaseModels closes them before the object
// is deleted. An itemId of 0 means an empty image, and a type of GM_CTL_ITEM_TYPES, one past the
// valid types, means none has been set.
struct ItemImage {
    uint32_t frameId = 0;
    uint32_t style = 0;
    uint32_t keyCode = 0;
    HGrMaterial material = nullptr;
    HGrModel models[ITEM_MODELS] = {};
    uint32_t itemId = 0;
    GmItemImageSize size = {1, 1};
    // Used only to look up the icon of a PvP item.
    uint32_t reference = 0;
    uint32_t stackCountOverride = GM_ITEM_IMAGE_NO_OVERRIDE;
    uint32_t type = GM_CTL_ITEM_TYPES;
};

// Counts class inits less shutdowns, so that the shared art is created once and released with the
// last user.
uint32_t s_itemImageClassUsers = 0;

bool ItemImageHasStyle(const ItemImage* image, uint32_t bits) {
    return (image->style & bits) != 0;
}

// Cells 0 to 8 hold the digits 1 to 9, cell 9 the digit 0 and cells 10 to 21 F1 to F12. Number pad
// keys share the digits' cells: pad 9, code 104, gives 104 - 96 = 8, the same as digit 9. F5, code
// 36, gives 10 + 36 - 32 = 14. The initial key code 0 falls in no range, so it shows no label.
uint32_t ItemImageKeyCell(uint32_t keyCode) {
    if (keyCode >= ITEM_KEY_DIGIT_1 && keyCode <= ITEM_KEY_DIGIT_9)
        return keyCode - ITEM_KEY_DIGIT_1;
    if (keyCode == ITEM_KEY_DIGIT_0 || keyCode == ITEM_KEY_PAD_0)
        return 9;
    if (keyCode >= ITEM_KEY_F1 && keyCode <= ITEM_KEY_F12)
        return 10 + keyCode - ITEM_KEY_F1;
    if (keyCode >= ITEM_KEY_PAD_1 && keyCode <= ITEM_KEY_PAD_9)
        return keyCode - ITEM_KEY_PAD_1;
    return ITEM_KEY_NO_CELL;
}

// The item's flags word the frame colour reads: the item's, or the PvP record's.
uint32_t ItemImageItemFlags(const ItemImage* image) {
    if (image->type == GM_CTL_ITEM_TYPE_ITEM && ItemCliValidate(image->itemId)) {
        ItemCliData data;
        ItemCliGetData(image->itemId, &data);
        return data.flags;
    }
    if (image->type == GM_CTL_ITEM_TYPE_PVP)
        return ConstItemPvpGetItem(image->itemId)->data[ITEM_IMAGE_PVP_FLAGS];
    return 0;
}

// White leaves the frame untinted. Only frame art 0 of a non-empty image takes a rarity colour,
// and only while the preference is on.
uint32_t ItemImageFrameColor(const ItemImage* image, uint32_t frameArt) {
    if (!image->itemId || frameArt != 0 || !PrefGetFlag(ITEM_IMAGE_PREF_RARITY_FRAMES))
        return 0xFFFFFFFF;
    uint32_t flags = ItemImageItemFlags(image);
    // The order of the tests decides when several flags are set: 0x10 wins over 0x400000, which
    // wins over 0x20000. The 0x10000000 bit matters only together with 0x10.
    if (flags & 0x10)
        return (flags & 0x10000000) ? 0xFFED1C24 : 0xFF00FF00;
    if (flags & 0x400000)
        return 0xFFAF78FF;
    if (flags & 0x20000)
        return 0xFFFFD232;
    return 0xFFFFFFFF;
}

// An override wins before anything else is looked at, even for an empty image or another type.
// Otherwise only a valid client item has a quantity, and the rest count as 0.
uint32_t ItemImageQuantity(const ItemImage* image) {
    if (image->stackCountOverride != GM_ITEM_IMAGE_NO_OVERRIDE)
        return image->stackCountOverride;
    if (!image->itemId || image->type != GM_CTL_ITEM_TYPE_ITEM || !ItemCliValidate(image->itemId))
        return 0;
    return ItemCliGetQuantity(image->itemId);
}

HGrTexture ItemImageIconTexture(const ItemImage* image) {
    switch (image->type) {
    case GM_CTL_ITEM_TYPE_ITEM:
        // The client may no longer know the id, so it is validated before the lookup; a null
        // texture leads to no icon.
        return ItemCliValidate(image->itemId) ? UiIconGetItem(image->itemId) : nullptr;
    case GM_CTL_ITEM_TYPE_PVP:
        return UiIconGetPvpItem(image->itemId, image->reference);
    default:
        return UiIconGetUnlock(image->itemId);
    }
}

// The caller owns the handle returned and closes it on the next rebuild. The placeholder style is
// tested first, so it replaces the item's own icon.
HGrMaterial ItemImageIconMaterial(const ItemImage* image) {
    if (ItemImageHasStyle(image, GM_ITEM_IMAGE_STYLE_PLACEHOLDER))
        return IGmItemImageArtPlaceholder();
    if (!image->itemId)
        return nullptr;
    HGrTexture texture = ItemImageIconTexture(image);
    if (!texture)
        return nullptr;
    HGrMaterial material = IGmItemImageArtIconMaterial(texture);
    // Closes this function's own texture handle once the material has been made from it.
    HandleClose(texture);
    return material;
}

void ItemImageReleaseModels(ItemImage* image) {
    for (HGrModel& model : image->models) {
        HandleCloseSafe(model);
        model = nullptr;
    }
    HandleCloseSafe(image->material);
    image->material = nullptr;
}

// The icon's model and material are rebuilt on every draw, since the item, its type or the style
// may have changed. The other models are made once and kept, and only their transform is renewed,
// so they follow a change of height.
void ItemImageMakeModels(ItemImage* image, float height) {
    HandleCloseSafe(image->models[ITEM_MODEL_ICON]);
    image->models[ITEM_MODEL_ICON] = nullptr;
    HandleCloseSafe(image->material);
    image->material = ItemImageIconMaterial(image);
    // A height of 90 gives a scale of 100.
    float scale = height * ITEM_IMAGE_SCALE;
    for (uint32_t model = 0; model < ITEM_MODELS; ++model) {
        if (model == ITEM_MODEL_ICON && !image->material)
            continue;
        if (!image->models[model])
            image->models[model] = IGmItemImageArtModel(model, model == ITEM_MODEL_ICON ? image->material : nullptr);
        // A model that could not be made stays null; the show functions skip it and the next draw
        // tries again.
        if (!image->models[model])
            continue;
        // The world transform is shared by all models, so it is reset on each pass before the
        // scale is applied.
        GrTransformIdentity(GR_TRANSFORM_WORLD);
        GrTransformScaleXyz(GR_TRANSFORM_WORLD, Vec3{scale, scale, 1});
        GrModelSetTransform(image->models[model], 0);
    }
}

void ItemImageShow(const ItemImage* image, uint32_t model, uint32_t layer) {
    if (image->models[model])
        FrameContentAddModels(image->frameId, 1, &image->models[model], layer, false);
}

// Selects the model's sheet cell before showing it; the null check must come first because the
// cell is set on the model.
void ItemImageShowCell(const ItemImage* image, uint32_t model, uint32_t cell, uint32_t layer) {
    if (!image->models[model])
        return;
    IGmItemImageArtSetCell(image->models[model], model, cell);
    ItemImageShow(image, model, layer);
}

void ItemImageDrawFrame(const ItemImage* image) {
    if (ItemImageHasStyle(image, GM_ITEM_IMAGE_STYLE_NO_FRAME))
        return;
    // The hidden look wins over FRAME_3 when both styles are set. Only the plain art 0 can be
    // tinted by ItemImageFrameColor.
    uint32_t art = ItemImageHasStyle(image, GM_ITEM_IMAGE_STYLE_HIDDEN)    ? 2
                   : ItemImageHasStyle(image, GM_ITEM_IMAGE_STYLE_FRAME_3) ? 3
                                                                           : 0;
    if (image->models[ITEM_MODEL_FRAME]) {
        // Set on every draw, white included, because the frame model is kept between draws and
        // would otherwise hold the previous item's colour.
        uint32_t color = ItemImageFrameColor(image, art);
        GrModelSetColor(image->models[ITEM_MODEL_FRAME], &color);
    }
    ItemImageShowCell(image, ITEM_MODEL_FRAME, art, ITEM_LAYER_FRAME);
}

void ItemImageDrawOverlay(const ItemImage* image) {
    // The first matching style wins: FRAME_3, then FADED, then OVERLAY_1. With none of them cell 0
    // is still drawn.
    uint32_t overlay = ItemImageHasStyle(image, GM_ITEM_IMAGE_STYLE_FRAME_3)     ? 3
                       : ItemImageHasStyle(image, GM_ITEM_IMAGE_STYLE_FADED)     ? 2
                       : ItemImageHasStyle(image, GM_ITEM_IMAGE_STYLE_OVERLAY_1) ? 1
                                                                                 : 0;
    ItemImageShowCell(image, ITEM_MODEL_OVERLAY, overlay, ITEM_LAYER_OVERLAY);
}

void ItemImageDrawIcon(const ItemImage* image) {
    if (!image->itemId)
        return;
    if (image->models[ITEM_MODEL_ICON]) {
        bool faded = ItemImageHasStyle(image, GM_ITEM_IMAGE_STYLE_FADED);
        // The full alpha is set explicitly too, so both looks leave the model in a known state.
        GrModelSetAlpha(image->models[ITEM_MODEL_ICON], faded ? ITEM_IMAGE_FADED_ALPHA : 255);
        ItemImageShow(image, ITEM_MODEL_ICON, ITEM_LAYER_ICON);
    }
    // At most one mark is drawn, B before A, and it does not depend on the icon having a model.
    if (ItemImageHasStyle(image, GM_ITEM_IMAGE_STYLE_MARK_B))
        ItemImageShow(image, ITEM_MODEL_MARK_B, ITEM_LAYER_MARKS);
    else if (ItemImageHasStyle(image, GM_ITEM_IMAGE_STYLE_MARK_A))
        ItemImageShow(image, ITEM_MODEL_MARK_A, ITEM_LAYER_MARKS);
}

void ItemImageDrawCount(const ItemImage* image) {
    if (!ItemImageHasStyle(image, GM_ITEM_IMAGE_STYLE_COUNT))
        return;
    // An image drawn with the count style must hold an item, unless the hidden look skips the
    // count.
    ASSERT_MSG(image->itemId, "m_itemId");
    // The server's stacks reach 65535; four digits show at most 9999.
    uint32_t count = std::min(ItemImageQuantity(image), ITEM_IMAGE_COUNT_SHOWN_MAX);
    uint32_t digits[ITEM_IMAGE_DIGITS];
    uint32_t used = 0;
    // Digits are stored from the highest place down and the tests look at the whole count, so
    // inner zeros are kept: 1005 gives 1, 0, 0, 5 and 25 gives 2, 5. A count of 0 or 1 stores no
    // digit and so shows no number.
    if (count >= 1000)
        digits[used++] = count / 1000;
    if (count >= 100)
        digits[used++] = count % 1000 / 100;
    if (count > 9)
        digits[used++] = count % 100 / 10;
    if (count > 1)
        digits[used++] = count % 10;
    for (uint32_t k = 0; k < used; ++k) {
        // Holds because of the cap above: an uncapped 12000 would give 12 as its first digit.
        ASSERT_MSG(digits[k] <= 9, "num <= 9");
        // Each place has its own model, so one number can show different cells at once. The first
        // model takes the leading digit, whatever the length of the number.
        ItemImageShowCell(image, ITEM_MODEL_DIGIT_FIRST + k, digits[k], ITEM_LAYER_DIGITS);
    }
}

// Called from each draw, so it must do nothing when a wait child exists, when the item has no icon
// file or when that file is already there.
void ItemImageStartWait(const ItemImage* image) {
    if (!image->itemId || FrameGetChild(image->frameId, GM_ITEM_IMAGE_CHILD_WAIT))
        return;
    uint32_t fileId = IGmItemImageArtFile(image->itemId, image->type);
    if (!fileId || FileExistsId(nullptr, fileId, 0))
        return;
    GmItemImageWaitCreate wait = {image->itemId, image->type, image->material};
    uint32_t child = FrameCreate(image->frameId, FRAME_STYLE_FILL_PARENT, GM_ITEM_IMAGE_CHILD_WAIT, GmItemImageWaitProc,
                                 &wait, nullptr);
    FrameSetDepth(child, 1);
    FrameSetMouseFlags(child, 0, ~0u);
}

void ItemImageDraw(ItemImage* image, const FrameMsgDraw& draw) {
    if (!(draw.invalidLayers & ITEM_IMAGE_DRAW_FLAG))
        return;
    // The models must be made first, because the draw steps below add only those that exist.
    ItemImageMakeModels(image, draw.windowHeight);
    ItemImageDrawFrame(image);
    ItemImageDrawOverlay(image);
    // The hidden look keeps the item (its tooltip, its icon ready to show again) but draws only the
    // frame: the item is away from its slot, at the pointer.
    bool hidden = ItemImageHasStyle(image, GM_ITEM_IMAGE_STYLE_HIDDEN);
    if (!hidden)
        ItemImageDrawIcon(image);
    uint32_t keyCell = ItemImageKeyCell(image->keyCode);
    if (keyCell != ITEM_KEY_NO_CELL)
        ItemImageShowCell(image, ITEM_MODEL_KEY, keyCell, ITEM_LAYER_MARKS);
    if (!hidden)
        ItemImageDrawCount(image);
    ItemImageStartWait(image);
}

void ItemImageSetTooltip(const ItemImage* image) {
    if (ItemImageHasStyle(image, GM_ITEM_IMAGE_STYLE_FADED | GM_ITEM_IMAGE_STYLE_NO_TIP))
        return;
    if (!image->itemId) {
        FrameClearTooltip(image->frameId);
        return;
    }
    // The item's tooltip would not know of an overridden count, so the quantity tooltip carries
    // it.
    if (image->type == GM_CTL_ITEM_TYPE_ITEM && image->stackCountOverride != GM_ITEM_IMAGE_NO_OVERRIDE) {
        const GmTipItemQuantityCreate tip = {image->itemId, image->stackCountOverride, ITEM_TIP_DISPLAY_FLAGS};
        FrameSetTooltip(image->frameId, ITEM_TIP_STYLE, GmTipItemQuantityProc, &tip, sizeof(tip));
    } else {
        // Indexed by item type, so the order must match the values of the type constants.
        const FrameProc procs[GM_CTL_ITEM_TYPES] = {GmTipItemProc, GmTipItemPvpProc, GmTipItemUnlockProc};
        ASSERT_MSG(image->type < GM_CTL_ITEM_TYPES, "m_type < GM_CTL_ITEM_TYPES");
        const GmTipItemCreate tip = {image->itemId, ITEM_TIP_DISPLAY_FLAGS};
        FrameSetTooltip(image->frameId, ITEM_TIP_STYLE, procs[image->type], &tip, sizeof(tip));
    }
    if (ItemImageHasStyle(image, GM_ITEM_IMAGE_STYLE_TIP_BELOW))
        FrameUpdateTooltip(image->frameId, FRAME_TIP_UPPER | FRAME_TIP_LEFT, FRAME_TIP_LOWER | FRAME_TIP_RIGHT,
                           Vec2{0, 0});
    else
        FrameUpdateTooltip(image->frameId, FRAME_TIP_UPPER | FRAME_TIP_RIGHT, FRAME_TIP_LOWER | FRAME_TIP_LEFT,
                           Vec2{0, 0});
}

void ItemImageSetItem(ItemImage* image, const GmItemImageItem& item) {
    // An empty item may carry any type; the type must be valid only when there is an id.
    ASSERT_MSG(!item.itemId || item.type < GM_CTL_ITEM_TYPES, "itemId && type < GM_CTL_ITEM_TYPES");
    image->reference = item.reference;
    image->itemId = item.itemId;
    image->type = item.type;
    // A PvP item without an icon file has nothing to show, nor has an index beyond the tables.
    if (image->itemId && image->type != GM_CTL_ITEM_TYPE_ITEM && !IGmItemImageArtFile(image->itemId, image->type))
        image->itemId = 0;
    FrameInvalidate(image->frameId);
    // The wait child belongs to the previous item. Removing it lets the next draw start one for
    // the new item if its file is needed.
    if (uint32_t wait = FrameGetChild(image->frameId, GM_ITEM_IMAGE_CHILD_WAIT))
        FrameDestroy(wait);
    ItemImageSetTooltip(image);
}

void ItemImageCreate(const FrameMsgHdr* hdr, const GmItemImageCreate* param) {
    ItemImage* image = MemNewObject<ItemImage>(__FILE__, __LINE__);
    image->frameId = hdr->frameId;
    *hdr->param = image;
    // Without a create parameter the image stays empty until a message sets its item.
    if (!param)
        return;
    // The style must be in place before the item is set, because the tooltip made there depends on
    // it.
    image->style = param->style;
    ItemImageSetItem(image, GmItemImageItem{param->reference, param->itemId, param->type});
}

void ItemImageDestroy(const FrameMsgHdr* hdr, ItemImage* image) {
    ItemImageReleaseModels(image);
    MemDeleteObject(image);
    *hdr->param = nullptr;
}

// Small values travel in the data pointer itself, which is never dereferenced for these messages.
uint32_t ItemImageValue(void* data) {
    return uint32_t(reinterpret_cast<uintptr_t>(data));
}

// Returns true when the message was the image's own; on false the caller passes it on to the
// default handling.
bool ItemImageOnMessage(ItemImage* image, uint32_t msgId, void* data, void* result) {
    switch (msgId) {
    case GM_ITEM_IMAGE_MSG_GET_ITEM:
        *static_cast<uint32_t*>(result) = image->itemId;
        return true;
    case GM_ITEM_IMAGE_MSG_GET_QUANTITY:
        *static_cast<uint32_t*>(result) = ItemImageQuantity(image);
        return true;
    case GM_ITEM_IMAGE_MSG_SET_COUNT:
        // GM_ITEM_IMAGE_NO_OVERRIDE brings back the item's own quantity.
        image->stackCountOverride = ItemImageValue(data);
        ASSERT_MSG(
            image->stackCountOverride <= ITEM_STACK_SIZE_MAX || image->stackCountOverride == GM_ITEM_IMAGE_NO_OVERRIDE,
            "m_stackCountOverride <= ITEM_STACK_SIZE_MAX || m_stackCountOverride == (unsigned)-1");
        FrameInvalidate(image->frameId);
        // The override decides both which tooltip is used and the count in it, so it is set again
        // here.
        ItemImageSetTooltip(image);
        return true;
    case GM_ITEM_IMAGE_MSG_SET_STYLE:
        // Replaces the whole style word, so the sender must include the bits it wants to keep.
        image->style = ItemImageValue(data);
        FrameInvalidate(image->frameId);
        return true;
    case GM_ITEM_IMAGE_MSG_SET_KEY:
        image->keyCode = ItemImageValue(data);
        FrameInvalidate(image->frameId);
        return true;
    case GM_ITEM_IMAGE_MSG_SET_ITEM:
        ASSERT_MSG(data, "data");
        ItemImageSetItem(image, *static_cast<const GmItemImageItem*>(data));
        return true;
    case GM_ITEM_IMAGE_MSG_SET_SIZE:
        ASSERT_MSG(data, "data");
        image->size = *static_cast<const GmItemImageSize*>(data);
        // The size only feeds the measure answer, so a new layout is requested instead of a
        // redraw.
        FrameUpdateLayout(image->frameId);
        return true;
    default:
        return false;
    }
}

}  // namespace

uint32_t GmItemImageProc(const FrameMsgHdr* hdr, void* data, void* result) {
    switch (hdr->msgId) {
    case FRAME_MSG_CLASS_INIT:
        if (s_itemImageClassUsers++ == 0)
            IGmItemImageArtCreate();
        return 0;
    case FRAME_MSG_CLASS_SHUTDOWN:
        if (--s_itemImageClassUsers == 0)
            IGmItemImageArtRelease();
        return 0;
    case FRAME_MSG_CREATE:
        // The create data points at the pointer to the create parameter, which may be null.
        if (hdr->frameId)
            ItemImageCreate(hdr, static_cast<const GmItemImageCreate*>(*static_cast<void**>(data)));
        return FrameDefProc(hdr, data, result);
    default:
        break;
    }
    // Until create has stored the image, and again after destroy has cleared it, messages go
    // straight to the default handling.
    auto* image = hdr->param ? static_cast<ItemImage*>(*hdr->param) : nullptr;
    if (!hdr->frameId || !image)
        return FrameDefProc(hdr, data, result);
    switch (hdr->msgId) {
    case FRAME_MSG_DESTROY:
        ItemImageDestroy(hdr, image);
        // Leaves the switch instead of returning, so the default handling sees the destroy as
        // well.
        break;
    case FRAME_MSG_DRAWN:
        ItemImageDraw(image, *static_cast<const FrameMsgDraw*>(data));
        return 0;
    case FRAME_MSG_MEASURE:
        *static_cast<FrameMsgMeasure*>(data)->result = Vec2{image->size.width, image->size.height};
        return 0;
    case FRAME_MSG_NOTIFY: {
        const auto& note = *static_cast<const FrameNotifyRecord*>(data);
        if (note.childCode == GM_ITEM_IMAGE_CHILD_WAIT && note.notifyId == GM_ITEM_IMAGE_WAIT_NOTIFY_ARRIVED) {
            // The redraw rebuilds the icon's material, now that its file has arrived.
            FrameInvalidate(image->frameId);
            return 0;
        }
        break;
    }
    default:
        if (ItemImageOnMessage(image, hdr->msgId, data, result))
            return 0;
        break;
    }
    return FrameDefProc(hdr, data, result);
}
