// The map art of gmmapart.h.
#include "ui/game/map/gmmapart.h"

#include "base/rtl/file.h"

HGrTexture GmMapArtTexture(uint32_t fileId, uint32_t flags) {
    wchar_t name[FILE_ID_NAME_CHARS];
    FileMakeIdName(fileId, name);
    return GrTextureCreateFromFile(name, flags);
}
