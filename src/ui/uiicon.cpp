// Item and skill icons of uiicon.h: four caches of textures and the skill icons' composition.
#include "ui/uiicon.h"

#include "base/rtl/assertion.h"
#include "base/rtl/file.h"
#include "base/rtl/log.h"
#include "client/composite/composite.h"
#include "engine/const/constitem.h"
#include "engine/const/constskill.h"
#include "engine/frame/frame.h"
#include "engine/gr/img/imgfmt.h"
#include "ui/uiapi.h"
#include "ui/uiiconcache.h"

namespace {

// The item figure is given to three caches, one each for items, PvP items and unlocks.
const uint32_t UI_ICON_ITEMS = 54;
const uint32_t UI_ICON_SKILLS = 64;
const uint32_t UI_ICON_FILE_FLAGS = 0x50;

// How an image list's layer is stored and drawn (passed through to the graphics core).
struct ImageListLayer {
    uint32_t format;
    uint32_t texOp;
    uint32_t layerFlags;
};
// Icon lists: the picture and, over it, the frame and marks.
const ImageListLayer UI_ICON_PICTURE = {GR_FORMAT_DXTL, 0, 0x100000};
const ImageListLayer UI_ICON_OVERLAY = {GR_FORMAT_ARGB8888, 7, 0};
const ImageListLayer UI_ICON_SMALL_PICTURE = {GR_FORMAT_DXT1, 7, 0x12};
const ImageListLayer UI_ICON_SMALL_OVERLAY = {GR_FORMAT_ARGB8888, 7, 0x12};
const uint32_t UI_ICON_FRAME_MATERIAL_FLAGS = 2;

// The overlay art: five images on a 256 x 128 page.
const uint32_t UI_ICON_OVERLAY_ART = 104946;
const ImageListLayer UI_ICON_OVERLAY_ART_LAYER = {GR_FORMAT_ARGB8888, 7, 18};
const Coord2u UI_ICON_OVERLAY_ART_DIMS(256, 128);
const uint32_t UI_ICON_OVERLAYS = 5;
const uint32_t UI_ICON_OVERLAY_FRAME = 0;
const uint32_t UI_ICON_OVERLAY_EMPTY_FRAME = 1;
const uint32_t UI_ICON_OVERLAY_ELITE = 2;
const uint32_t UI_ICON_OVERLAY_MARK_A = 3;
const uint32_t UI_ICON_OVERLAY_MARK_B = 4;
const uint32_t UI_ICON_BLANK_ART = 122685;

// Image-list copy flags: the overlay layer, replacing what is there or blended over it.
const uint32_t UI_ICON_LAYER_OVERLAY = 2;
const uint32_t UI_ICON_LAYER_OVERLAY_BLEND = 3;

// Skill pictures are 64 x 64 with a margin the frame would hide anyway.
const Coord2u UI_ICON_SKILL_MARGIN(4, 4);
const float UI_ICON_GREY_SATURATION = 0.25f;

// PvP item records: the words the icon is made from.
const uint32_t PVP_ITEM_ICON_FILE = 0;
const uint32_t PVP_ITEM_SECOND = 1;
const uint32_t PVP_ITEM_ITEM_FLAGS = 3;
// PvP unlock records.
const uint32_t PVP_UNLOCK_ICON_FILE = 0;
const uint32_t PVP_UNLOCK_ITEM_FLAGS = 2;

// Holds the name made from a file id. As a temporary it lasts until the end of the full
// expression, long enough for the call it is passed to; its text must not be kept beyond that.
struct FileIdName {
    explicit FileIdName(uint32_t fileId) { FileMakeIdName(fileId, text); }
    wchar_t text[FILE_ID_NAME_CHARS];
};

HGrTexture TextureOfFile(uint32_t fileId) {
    return GrTextureCreateFromFile(FileIdName(fileId).text, UI_ICON_FILE_FLAGS);
}

HGrTexture CreateItemIcon(uint64_t itemId) {
    return CompositeLoadItemUiTexture(uint32_t(itemId));
}

// A PvP item's key holds its index and its variant apart, so that no variant reaches another
// item's icon.
uint64_t PvpItemKey(uint32_t pvpIndex, uint32_t variant) {
    // Index 3 with variant 2 gives 0x300000002. The index is widened before the shift, since
    // shifting a 32-bit value by 32 is undefined.
    return uint64_t(pvpIndex) << 32 | variant;
}

// Takes PvpItemKey apart again: the high half picks the record, the low half is the variant.
HGrTexture CreatePvpItemIcon(uint64_t key) {
    const ConstItemPvp* record = ConstItemPvpGetItem(uint32_t(key >> 32));
    return CompositeLoadUiTextureColored(record->data[PVP_ITEM_ICON_FILE], record->data[PVP_ITEM_ITEM_FLAGS],
                                         record->data[PVP_ITEM_SECOND], uint32_t(key));
}

HGrTexture CreateUnlockIcon(uint64_t unlockIndex) {
    const ConstItemPvpUnlock* record = ConstItemPvpGetUnlock(uint32_t(unlockIndex));
    return CompositeLoadUiTextureFlags(record->data[PVP_UNLOCK_ICON_FILE], record->data[PVP_UNLOCK_ITEM_FLAGS]);
}

HGrTexture CreateSkillIcon(uint64_t skillId) {
    return TextureOfFile(UiGetSkillIcon(uint32_t(skillId)));
}

// Separate caches, because the keys are plain numbers: item 7 and skill 7 would otherwise share an
// entry.
CUiIconCache s_items(UI_ICON_ITEMS, CreateItemIcon);
CUiIconCache s_pvpItems(UI_ICON_ITEMS, CreatePvpItemIcon);
CUiIconCache s_unlocks(UI_ICON_ITEMS, CreateUnlockIcon);
CUiIconCache s_skills(UI_ICON_SKILLS, CreateSkillIcon);

// Made by UiIconCreateOverlays and closed by UiIconFlush; Overlay copies from it, so it must exist
// before a slot is drawn.
HFrameImageList s_overlaysSkills;
HGrTexture s_blank;

// The cache keeps its own handle and the caller gets a duplicate to close, so dropping the entry
// does not take the caller's icon away. Null stays null.
HGrTexture Shared(HGrTexture texture) {
    return texture ? HandleDuplicate(texture) : nullptr;
}

// Loaded at first use and lent, not given: callers must not close it. After a failed load the next
// call tries again.
HGrTexture BlankIcon() {
    if (!s_blank)
        s_blank = TextureOfFile(UI_ICON_BLANK_ART);
    return s_blank;
}

void Overlay(HFrameImageList list, uint32_t index, uint32_t overlay, uint32_t layer) {
    FrameImageListCopy(list, index, s_overlaysSkills, overlay, layer);
}

// The picture, or the empty slot, in its frame.
void PutSkill(HFrameImageList list, uint32_t index, uint32_t skillId, uint32_t flags) {
    // Checked before the cache and the skill table are asked. The blank flag is set in this
    // function's own copy of the flags, so UiIconSetSkill still applies the marks and greying the
    // caller asked for.
    if (skillId >= CONST_SKILLS) {
        // Skill ids reach the interface from the game server.
        LogMsg(1, "UiIconSetSkill(): skill %u is beyond the skill table; shown blank", skillId);
        flags |= UI_ICON_SKILL_BLANK;
    }
    // Tested before the empty slot, so skill 0 with this flag shows the blank picture and the
    // normal frame.
    if (flags & UI_ICON_SKILL_BLANK) {
        FrameImageListSetImageEx(list, index, BlankIcon(), Coord2u(0, 0), 0, 0);
        Overlay(list, index, UI_ICON_OVERLAY_FRAME, UI_ICON_LAYER_OVERLAY);
        return;
    }
    // Skill 0 means an empty slot; it has no picture to load, and only the overlay is written.
    if (!skillId) {
        Overlay(list, index, UI_ICON_OVERLAY_EMPTY_FRAME, UI_ICON_LAYER_OVERLAY);
        return;
    }
    // The handle stays the cache's, so it is not closed here.
    FrameImageListSetImageEx(list, index, s_skills.Get(skillId), UI_ICON_SKILL_MARGIN, 0, 0);
    Overlay(list, index, UI_ICON_OVERLAY_FRAME, UI_ICON_LAYER_OVERLAY);
    // Blended after the frame, which replaces the overlay layer and would wipe the elite mark if
    // it came later.
    if (ConstSkillGet(skillId)->flags & SKILL_FLAG_ELITE)
        Overlay(list, index, UI_ICON_OVERLAY_ELITE, UI_ICON_LAYER_OVERLAY_BLEND);
}

// Works on a copy, because the skill's texture is shared through the cache and would turn grey in
// other slots too.
void Grey(HFrameImageList list, uint32_t index) {
    Vec2 texDims;
    Vec2 texPos;
    HGrTexture copy = FrameImageListCopyImage(list, index, &texDims, &texPos);
    if (!copy)
        return;
    GrTextureAdjustColor(copy, 0, 1, 0, UI_ICON_GREY_SATURATION, 1);
    FrameImageListSetImageEx(list, index, copy, Coord2u(0, 0), 0, 0);
    // The copy is this function's own, unlike a cached picture, so its handle is closed once the
    // list has been given the image.
    HandleClose(copy);
}

}  // namespace

HGrTexture UiIconGetItem(uint32_t itemId) {
    ASSERT_MSG(itemId, "itemId");
    // Repeats the assertion's test, so id 0 gives null instead of a cache lookup if execution goes
    // on.
    return itemId ? Shared(s_items.Get(itemId)) : nullptr;
}

HGrTexture UiIconGetPvpItem(uint32_t pvpIndex, uint32_t variant) {
    ASSERT_MSG(pvpIndex, "pvpIndex");
    return pvpIndex ? Shared(s_pvpItems.Get(PvpItemKey(pvpIndex, variant))) : nullptr;
}

HGrTexture UiIconGetUnlock(uint32_t unlockIndex) {
    ASSERT_MSG(unlockIndex, "unlockIndex");
    return unlockIndex ? Shared(s_unlocks.Get(unlockIndex)) : nullptr;
}

void UiIconInvalidateItem(uint32_t itemId) {
    // Dropped before the broadcast, so a listener that asks for the icon at once does not get the
    // old one.
    s_items.Drop(itemId);
    FrameBroadcast(UI_MSG_ITEM_ICON_REFRESHED, &itemId, 0);
}

// Drops the entry as UiIconInvalidateItem does but tells nobody, so frames are not prompted to
// fetch the icon again.
void UiIconForgetItem(uint32_t itemId) {
    s_items.Drop(itemId);
}

HFrameImageList UiIconCreateFrame(uint32_t /*imageCount*/, bool smallIcons) {
    const ImageListLayer& picture = smallIcons ? UI_ICON_SMALL_PICTURE : UI_ICON_PICTURE;
    const ImageListLayer& overlay = smallIcons ? UI_ICON_SMALL_OVERLAY : UI_ICON_OVERLAY;
    HFrameImageList list = FrameImageListCreateBlank(picture.format, picture.texOp, picture.layerFlags,
                                                     Coord2u(UI_ICON_SIDE, UI_ICON_SIDE));
    // Added after the picture layer the list was created with, so that frames and marks lie over
    // the picture.
    FrameImageListAdd(list, overlay.format, overlay.texOp, overlay.layerFlags);
    FrameImageListSetUser(list, UI_ICON_FRAME_MATERIAL_FLAGS, 0);
    return list;
}

void UiIconCreateOverlays() {
    ASSERT_MSG(!s_overlaysSkills, "!s_overlaysSkills");
    // A second list would overwrite the handle of the first, which could then no longer be closed.
    // After UiIconFlush the handle is null and the overlays can be made anew.
    if (s_overlaysSkills)
        return;
    const ImageListLayer& art = UI_ICON_OVERLAY_ART_LAYER;
    s_overlaysSkills =
        FrameImageListCreate(art.format, art.texOp, art.layerFlags, Coord2u(UI_ICON_SIDE, UI_ICON_SIDE),
                             UI_ICON_OVERLAY_ART_DIMS, FileIdName(UI_ICON_OVERLAY_ART).text, UI_ICON_OVERLAYS);
}

void UiIconSetSkill(HFrameImageList list, uint32_t index, uint32_t skillId, uint32_t flags) {
    // Must come first, as its frame replaces the overlay layer and with it any marks from before.
    // An elite skill with both marks gets frame, elite mark, B, then A, so A lies on top where
    // they overlap. Greying needs the picture in place and comes last.
    PutSkill(list, index, skillId, flags);
    if (flags & UI_ICON_SKILL_MARK_B)
        Overlay(list, index, UI_ICON_OVERLAY_MARK_B, UI_ICON_LAYER_OVERLAY_BLEND);
    if (flags & UI_ICON_SKILL_MARK_A)
        Overlay(list, index, UI_ICON_OVERLAY_MARK_A, UI_ICON_LAYER_OVERLAY_BLEND);
    if (flags & UI_ICON_SKILL_GREYED)
        Grey(list, index);
}

// A null or empty name leaves the slot as it was. The texture is not cached: each call loads the
// file again and closes its own handle after handing the image to the list.
void UiIconSetFile(HFrameImageList list, uint32_t index, const wchar_t* fileName) {
    ASSERT_MSG(fileName && fileName[0], "filename && filename[0]");
    if (!fileName || !fileName[0])
        return;
    HGrTexture texture = GrTextureCreateFromFile(fileName, UI_ICON_FILE_FLAGS);
    FrameImageListSetImageEx(list, index, texture, Coord2u(0, 0), 0, 0);
    HandleClose(texture);
    Overlay(list, index, UI_ICON_OVERLAY_FRAME, UI_ICON_LAYER_OVERLAY);
}

// The handles are set to null so that later code sees them as gone: BlankIcon reloads by itself,
// but UiIconCreateOverlays must be called again before slots are drawn. Duplicates already given
// out remain their holders' to close.
void UiIconFlush() {
    HandleCloseSafe(s_overlaysSkills);
    s_overlaysSkills = nullptr;
    HandleCloseSafe(s_blank);
    s_blank = nullptr;
    s_items.Flush();
    s_pvpItems.Flush();
    s_unlocks.Flush();
    s_skills.Flush();
}
