// The framed backgrounds of uictlborder.h.
#include "ui/uictlborder.h"

#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "engine/frame/frcontent.h"
#include "engine/frame/frmodel.h"
#include "engine/gr/grmodel.h"

namespace {

struct BorderKind {
    uint32_t classFlag;  // 0: the default
    uint32_t art;
    uint32_t texOp;
    uint32_t layer;
    MathRect margins;
};

// In order of precedence; the last is the default.
const BorderKind UI_CTL_BORDERS[] = {
    {UI_CTL_BORDER_OVERLAY, 144524, 7, 9, {0, 0, 0, 0}}, {UI_CTL_BORDER_QUOTE, 156340, 4, 0, {4, 9, 4, 10}},
    {UI_CTL_BORDER_PANEL, 134696, 7, 0, {6, 4, 6, 4}},   {UI_CTL_BORDER_LIST, 134697, 7, 0, {6, 4, 6, 4}},
    {UI_CTL_BORDER_ICON, 191395, 7, 0, {6, 4, 6, 4}},    {0, 134698, 7, 0, {6, 4, 6, 4}},
};
const uint32_t UI_CTL_BORDER_HALF_COLOR = 0x80FFFFFF;

// The first matching row in table order wins: for QUOTE | PANEL (0x8 | 0x2) the quote row is met
// before the panel row. The row with classFlag 0 matches whatever the flags are, so a row placed
// after it would have no effect.
const BorderKind& KindOf(uint32_t classFlags) {
    for (const BorderKind& kind : UI_CTL_BORDERS) {
        if (!kind.classFlag || (classFlags & kind.classFlag))
            return kind;
    }
    // Not reached while the table holds a row with classFlag 0; it names that same last row.
    return UI_CTL_BORDERS[sizeof(UI_CTL_BORDERS) / sizeof(UI_CTL_BORDERS[0]) - 1];
}

void Draw(const FrameMsgHdr* hdr, const FrameMsgDraw& draw) {
    const BorderKind& kind = KindOf(hdr->classFlags);
    // Layer 9 of the overlay is tested as bit 0x200, layer 0 of the other kinds as bit 0x1.
    // Without this check art would be added for a layer that was not asked for.
    if (!(draw.invalidLayers & (1u << kind.layer)))
        return;
    wchar_t art[FILE_ID_NAME_CHARS];
    FileMakeIdName(kind.art, art);
    HGrModel model = nullptr;
    FrameContentAddArtBorder(hdr->frameId, draw.window, art, FrameArtDims{32, 32}, kind.texOp, 0, kind.layer, &model);
    // With no model there is nothing to tint or release.
    if (!model)
        return;
    if (hdr->classFlags & UI_CTL_BORDER_HALF_TRANSPARENT)
        GrModelSetColor(model, &UI_CTL_BORDER_HALF_COLOR);
    // The handle was received only for the tint and is given up here, after its last use.
    HandleClose(model);
}

}  // namespace

uint32_t UiCtlBorderProc(const FrameMsgHdr* hdr, void* data, void* result) {
    switch (hdr->msgId) {
    case FRAME_MSG_DRAWN: Draw(hdr, *static_cast<const FrameMsgDraw*>(data)); break;
    case FRAME_MSG_NC_MARGINS:
        if (!(hdr->classFlags & UI_CTL_BORDER_OVERLAY))
            *static_cast<MathRect*>(result) = KindOf(hdr->classFlags).margins;
        break;
    default: break;
    }
    return FrameDefProc(hdr, data, result);
}
