#include "ui/game/party/ptart.h"

#include "base/rtl/assertion.h"
#include "base/rtl/file.h"
#include "base/rtl/handle.h"

void PtArtCreate(HFrameImageList* list, const PtArtList& art, const char* existsName) {
    ASSERT_MSG(!*list, existsName);
    wchar_t name[FILE_ID_NAME_CHARS];
    FileMakeIdName(art.fileId, name);
    *list = FrameImageListCreate(art.format, art.texOp, art.layerFlags, art.image, art.art, name, art.images);
}

void PtArtRelease(HFrameImageList* list, const char* missingName) {
    ASSERT_MSG(*list, missingName);
    HandleClose(*list);
    *list = nullptr;
}
