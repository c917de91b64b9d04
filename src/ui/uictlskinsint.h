// What the skins of uictlskins.h share: art names and the ways they lay art and texts out.
#pragma once

#include <cstdint>

#include "base/rtl/file.h"
#include "engine/frame/frame.h"
#include "engine/frame/frcontent.h"

struct UiSkinArtName {
    wchar_t name[FILE_ID_NAME_CHARS];
    explicit UiSkinArtName(uint32_t fileId) { FileMakeIdName(fileId, name); }
};

// The whole art stretched, respectively cut 3 x 3, over the request's rectangle, on its layer and
// into its model slot.
void UiSkinAddWhole(uint32_t frameId, const FrameMsgDrawLayer& request, uint32_t art, FrameArtDims dims);
void UiSkinAddGrid(uint32_t frameId, const FrameMsgDrawLayer& request, uint32_t art, FrameArtDims dims);

// The text of an engine control's text request on the text layer in `color`, its alignment code
// raised by `alignmentAdd` and its text flags given `textFlags` too.
void UiSkinDrawText(uint32_t frameId, const FrameTextMessage& request, uint32_t alignmentAdd, uint32_t textFlags,
                    uint32_t color);
