// Icons of models and composite items (composite.h): a model file's UI texture, tinted through
// its mask by an item's colour.
#include "client/composite/composite.h"

#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "client/composite/cpsint.h"
#include "engine/const/constitem.h"
#include "engine/gr/grsolid.h"
#include "engine/gr/img/imgblt.h"
#include "engine/gr/img/imgfmt.h"
#include "engine/model/mdluitex.h"

namespace {

const uint32_t ICON_TEXTURE_FLAGS = 0x70;
// The mask is read only as the source of a copy.
const uint32_t ICON_MASK_FLAGS = GR_TEXTURE_BLIT_SOURCE;
const uint32_t ICON_SIDE = 64;
// Shown for a model without an icon of its own.
const uint32_t FALLBACK_ICON_FILE = 54560;
const uint32_t FALLBACK_MASK_FILE = 54561;
const uint32_t NO_GEOMETRY_COLOR = 0xFFFFFFFF;

HGrTexture IconFromFile(uint32_t fileId) {
    return GrTextureCreateFromFile(ICompositeFileName(fileId).text, ICON_TEXTURE_FLAGS);
}

// The icon painted with the tint where the mask's alpha lets it show, on a texture of its own.
HGrTexture Tint(HGrTexture icon, HGrTexture mask, const ConstColorInfo& shift) {
    HGrTexture tinted = GrTextureDuplicate(icon);
    GrTextureAdjustColor(tinted, shift.brightness, shift.contrast, shift.hue, shift.saturation, shift.value);
    GrTextureCopy(tinted, Coord2u(0, 0), mask, GR_BLT_PRESERVE_DEST_RGB);
    HGrTexture result = GrTextureCreateEmpty(GR_FORMAT_DXT3, Coord2u(ICON_SIDE, ICON_SIDE), 0, ICON_TEXTURE_FLAGS);
    GrTextureCopy(result, Coord2u(0, 0), icon, 0);
    GrTextureCopy(result, Coord2u(0, 0), tinted, GR_BLT_ALPHA_BLEND | GR_BLT_PRESERVE_DEST_ALPHA);
    HandleClose(tinted);
    return result;
}

}  // namespace

HGrTexture LoadUiTexture(uint32_t fileId, uint32_t itemFlags, uint32_t color, uint32_t material) {
    uint32_t modelFileId = (itemFlags & ITEM_FLAG_COMPOSITE) ? CompositeGetGeometry(fileId) : fileId;
    // Item data comes from the game server: an id that names no file has no geometry either.
    if (!ICompositeIsFileId(modelFileId)) {
        LogMsg(2, "LoadUiTexture(): Composite %u does not have geometry.", fileId);
        return GrTextureCreateSolid(NO_GEOMETRY_COLOR);
    }
    HGrTexture icon = nullptr;
    HGrTexture mask = nullptr;
    ModelUiTextureLoad(ICompositeFileName(modelFileId).text, &icon, ICON_TEXTURE_FLAGS, &mask, ICON_MASK_FLAGS);
    // The model file comes from outside: a mask without its icon is as good as no icon.
    if (!icon) {
        HandleCloseSafe(mask);
        icon = IconFromFile(FALLBACK_ICON_FILE);
        mask = IconFromFile(FALLBACK_MASK_FILE);
        LogMsg(2, "LoadUiTexture(): Model (fileId = 0x%x) missing ui texture.", modelFileId);
    }
    if (!mask)
        return icon;
    if (ConstItemColorIsIdentity(color, itemFlags)) {
        HandleClose(mask);
        return icon;
    }
    ConstColorInfo shift;
    ConstItemColorGetShift(color, itemFlags, material, &shift);
    HGrTexture tinted = Tint(icon, mask, shift);
    HandleClose(icon);
    HandleClose(mask);
    return tinted;
}

HGrTexture CompositeLoadUiTexture(uint32_t fileId) {
    ASSERT_MSG(fileId, "fileId");
    return LoadUiTexture(fileId, ITEM_FLAG_DYED, 0, 0);
}

HGrTexture CompositeLoadUiTextureFlags(uint32_t fileId, uint32_t itemFlags) {
    ASSERT_MSG(fileId || !(itemFlags & ITEM_FLAG_COMPOSITE), "fileId || !(itemFlags & ITEM_FLAG_COMPOSITE)");
    return LoadUiTexture(fileId, itemFlags | ITEM_FLAG_DYED, 0, 0);
}

HGrTexture CompositeLoadUiTextureColored(uint32_t fileId, uint32_t itemFlags, uint32_t color, uint32_t material) {
    ASSERT_MSG(fileId || !(itemFlags & ITEM_FLAG_COMPOSITE), "fileId || !(itemFlags & ITEM_FLAG_COMPOSITE)");
    return LoadUiTexture(fileId, itemFlags | ITEM_FLAG_DYED, color, material);
}

HGrTexture CompositeLoadItemUiTexture(uint32_t itemId) {
    ASSERT_MSG(itemId, "itemId");
    ItemCliData data;
    ICompositeGetItemData(itemId, &data);
    return LoadUiTexture(data.fileId, data.flags, data.color, data.material);
}
