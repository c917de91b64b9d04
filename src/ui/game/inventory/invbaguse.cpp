// Using an item of a bag panel (invbagint.h): usable items go to the server, upgrades, dyes and
// tools start an apply mode on their slot.
#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "base/rtl/log.h"
#include "client/item/itemcli.h"
#include "engine/const/constitem.h"
#include "ui/game/inventory/invbag.h"
#include "ui/game/inventory/invbagint.h"
#include "ui/game/inventory/invslot.h"
#include "ui/uiapi.h"

namespace {

const uint32_t TEXTURE_FLAGS = 4;
const uint32_t DYE_TEXTURE_FLAGS = 68;
const uint32_t ART_UPGRADE = 111825;
const uint32_t ART_DYE = 9079;
const uint32_t ART_TOOL = 152353;
const uint32_t ART_OTHER_TOOL = 111825;
const uint32_t USE_SOUND_DYE = 91633;
const uint32_t USE_SOUND_TOOL = 91621;

const uint32_t TOOL_KIND_NONE = 10;

HGrTexture LoadArt(uint32_t fileId, uint32_t flags) {
    wchar_t name[FILE_ID_NAME_CHARS];
    FileMakeIdName(fileId, name);
    return GrTextureCreateFromFile(name, flags);
}

// The dye's texture in the dye's own colour.
HGrTexture DyeTexture(uint32_t dye) {
    HGrTexture texture = LoadArt(ART_DYE, DYE_TEXTURE_FLAGS);
    ItemCliData data = {};
    ItemCliGetData(dye, &data);
    if (texture && !ConstItemColorIsIdentity(data.color, data.flags)) {
        ConstColorInfo shift;
        ConstItemColorGetShift(data.color, data.flags, data.material, &shift);
        GrTextureAdjustColor(texture, shift.brightness, shift.contrast, shift.hue, shift.saturation, shift.value);
    }
    return texture;
}

// Starts apply mode `mode` on `slotFrame`; the slot keeps its own reference to the texture.
void StartApply(uint32_t slotFrame, uint32_t mode, HGrTexture texture) {
    InvSlotApply apply = {mode, texture};
    FrameSendMessage(slotFrame, INV_SLOT_MSG_APPLY, &apply, nullptr);
    HandleCloseSafe(texture);
}

void UseTool(uint32_t slotFrame, uint32_t item) {
    uint32_t kind = ItemCliGetToolType(item);
    switch (kind) {
    case 1: StartApply(slotFrame, INV_DRAG_APPLY_TOOL, LoadArt(ART_TOOL, TEXTURE_FLAGS)); break;
    case 2:
    case 3:
    case 6: StartApply(slotFrame, INV_DRAG_APPLY_SALVAGE, nullptr); break;
    case 7: ItemCliItemAction(item); return;
    case TOOL_KIND_NONE:
        // The server sent a tool without a kind: there is nothing it could be used for.
        LogMsg(2, "InvBagUseItem: tool %u has no tool kind", item);
        return;
    default: StartApply(slotFrame, INV_DRAG_APPLY_TOOL, LoadArt(ART_OTHER_TOOL, TEXTURE_FLAGS)); break;
    }
    UiPlaySound(USE_SOUND_TOOL, false);
}

}  // namespace

void IInvBagUseItem(const InvBag* bag, uint32_t item) {
    if (!item || !ItemCliHasDetails(item))
        return;
    uint32_t index = bag->slotItems.Count();
    while (index && bag->slotItems[index - 1] != item)
        --index;
    if (!index)
        return;
    uint32_t slotFrame = FrameGetChild(bag->frameId, INV_BAG_SLOT_CHILD_FIRST + index - 1);
    if (!slotFrame)
        return;
    ItemCliData data = {};
    ItemCliGetData(item, &data);
    switch (data.type) {
    case 8: StartApply(slotFrame, INV_DRAG_APPLY_UPGRADE, LoadArt(ART_UPGRADE, TEXTURE_FLAGS)); break;
    case 9:
    case 31:
    case 33:
    case 34:
    case 43: ItemCliItemAction(item); break;
    case 10:
        StartApply(slotFrame, INV_DRAG_APPLY_DYE, DyeTexture(item));
        UiPlaySound(USE_SOUND_DYE, false);
        break;
    case 21: StartApply(slotFrame, INV_DRAG_APPLY_OTHER, LoadArt(ART_DYE, TEXTURE_FLAGS)); break;
    case 29: UseTool(slotFrame, item); break;
    default: break;
    }
}
