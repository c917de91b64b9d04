// The marker icons of gmmapicon.h.
#include "ui/game/map/gmmapicon.h"

#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "engine/const/constcolor.h"

// The id is checked first because the name buffer is sized for ids up to FILE_ID_NAME_LAST.
HGrTexture GmMapIconLoad(uint32_t fileId) {
    if (!fileId || fileId > FILE_ID_NAME_LAST)
        return nullptr;
    wchar_t name[FILE_ID_NAME_CHARS];
    FileMakeIdName(fileId, name);
    return GrTextureCreateFromFile(name, GM_MAP_ICON_TEXTURE_FLAGS);
}

// The icon goes through a cell-sized copy, so recolouring leaves the caller's icon unchanged and
// the page receives just one cell.
void GmMapIconCopy(HGrTexture page, const Coord2u& cell, HGrTexture icon, uint32_t colorId) {
    HGrTexture copy = GrTextureCreateEmpty(GR_FORMAT_ARGB8888, Coord2u(GM_MAP_ICON_CELL, GM_MAP_ICON_CELL), 0,
                                           GM_MAP_ICON_TEXTURE_FLAGS);
    // When the copy cannot be created, the page's cell keeps its former content.
    if (!copy)
        return;
    GrTextureBlt(copy, Coord2u(0, 0), icon, ImgRect{0, 0, GM_MAP_ICON_CELL, GM_MAP_ICON_CELL}, 0, 0);
    if (colorId) {
        const ConstColorInfo* color = ConstColorGetInfo(colorId);
        GrTextureAdjustColor(copy, color->brightness, color->contrast, color->hue, color->saturation, color->value);
    }
    GrTextureCopy(page, cell, copy, 0);
    // The copy is owned here and is released once the page has its texels.
    HandleClose(copy);
}
