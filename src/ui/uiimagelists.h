// A class's image lists made from art files of the archive, opened together when the class's
// first frame is made and closed with its last.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/frame/frimglist.h"

struct UiImageListArt {
    HFrameImageList* list;  // where the open list is kept
    const char* name;       // the list's name in assertions
    uint32_t images;
    Coord2u imageSize;
    Coord2u artSize;
    uint32_t fileId;
    uint32_t format, texOp, layerFlags;
};

// Opens every list of the table, none of which may be open.
void UiImageListsOpen(const UiImageListArt* arts, size_t count);
// Closes every list of the table, each of which must be open.
void UiImageListsClose(const UiImageListArt* arts, size_t count);

template <size_t N>
void UiImageListsOpen(const UiImageListArt (&arts)[N]) {
    UiImageListsOpen(arts, N);
}
template <size_t N>
void UiImageListsClose(const UiImageListArt (&arts)[N]) {
    UiImageListsClose(arts, N);
}
