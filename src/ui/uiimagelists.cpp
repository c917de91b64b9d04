// UiImageListsOpen and UiImageListsClose of uiimagelists.h.
#include "ui/uiimagelists.h"

#include "base/rtl/assertion.h"
#include "base/rtl/file.h"
#include "base/rtl/handle.h"

// Opens and closes tables of image lists through the handles their rows point to. A null handle
// means closed: opening requires it and closing restores it, so a table can be opened again.
void UiImageListsOpen(const UiImageListArt* arts, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        const UiImageListArt& art = arts[i];
        ASSERT_MSG(!*art.list, art.name);
        wchar_t file[FILE_ID_NAME_CHARS];
        FileMakeIdName(art.fileId, file);
        *art.list =
            FrameImageListCreate(art.format, art.texOp, art.layerFlags, art.imageSize, art.artSize, file, art.images);
        ASSERT_MSG(*art.list, art.name);
    }
}

void UiImageListsClose(const UiImageListArt* arts, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        const UiImageListArt& art = arts[i];
        // Also trips when two rows share a handle, as the first has nulled it.
        ASSERT_MSG(*art.list, art.name);
        HandleCloseSafe(*art.list);
        *art.list = nullptr;
    }
}
