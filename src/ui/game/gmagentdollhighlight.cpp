// The highlight overlay of gmagentdoll.h: up to two art borders just outside the doll.
#include "base/rtl/file.h"
#include "engine/frame/frcontent.h"
#include "engine/frame/frinput.h"
#include "engine/frame/frmodel.h"
#include "ui/game/gmagentdoll.h"
#include "ui/game/gmpanelrecord.h"

namespace {

const uint32_t HIGHLIGHT_FLAG_FIRST = 0x1;
const uint32_t HIGHLIGHT_FLAG_SECOND = 0x2;
// Bits of the draw message's invalidLayers, not of the record's flags. Each is 1 shifted by the
// layer of its art below: layer 0 gives 0x1, layer 5 gives 0x20. Change a layer and its bit
// together, or the border is tested against the wrong layer.
const uint32_t HIGHLIGHT_DRAW_FIRST = 0x1;
const uint32_t HIGHLIGHT_DRAW_SECOND = 0x20;
const float HIGHLIGHT_GROWTH = 4;

// A border's art file and the grid it is cut by.
struct HighlightArt {
    uint32_t fileId;
    uint32_t texOp;
    uint32_t layerFlags;
    uint32_t layer;
};
const HighlightArt HIGHLIGHT_ART_FIRST = {0x0103F08A, 7, 26, 0};
const HighlightArt HIGHLIGHT_ART_SECOND = {0x01041247, 14, 26, 5};
const FrameArtDims HIGHLIGHT_ART_DIMS = {32, 32};

struct HighlightRecord {
    uint32_t frameId;
    uint32_t flags;
};

// Sets or clears one flag and leaves the other. A redraw is asked for only when the word really
// changed, so repeating the same state costs nothing.
void HighlightSet(HighlightRecord* highlight, uint32_t flag, bool on) {
    const uint32_t before = highlight->flags;
    highlight->flags = on ? (before | flag) : (before & ~flag);
    if (highlight->flags != before)
        FrameInvalidate(highlight->frameId);
}

void HighlightDrawArt(uint32_t frameId, const MathRect& rect, const HighlightArt& art) {
    wchar_t name[FILE_ID_NAME_CHARS];
    FileMakeIdName(art.fileId, name);
    FrameContentAddArtBorder(frameId, rect, name, HIGHLIGHT_ART_DIMS, art.texOp, art.layerFlags, art.layer, nullptr);
}

void HighlightDraw(const HighlightRecord* highlight, const FrameMsgDraw& draw) {
    // The rectangle grows on all four sides, so it reaches outside the client area: a client of
    // 0,0 to 64,64 gives -4,-4 to 68,68.
    const MathRect rect = {draw.client.x1 - HIGHLIGHT_GROWTH, draw.client.y1 - HIGHLIGHT_GROWTH,
                           draw.client.x2 + HIGHLIGHT_GROWTH, draw.client.y2 + HIGHLIGHT_GROWTH};
    // A border is added only when its layer is being redrawn and its flag is set; the two borders
    // are independent and may show together.
    if ((draw.invalidLayers & HIGHLIGHT_DRAW_FIRST) && (highlight->flags & HIGHLIGHT_FLAG_FIRST))
        HighlightDrawArt(highlight->frameId, rect, HIGHLIGHT_ART_FIRST);
    if ((draw.invalidLayers & HIGHLIGHT_DRAW_SECOND) && (highlight->flags & HIGHLIGHT_FLAG_SECOND))
        HighlightDrawArt(highlight->frameId, rect, HIGHLIGHT_ART_SECOND);
}

}  // namespace

uint32_t GmAgentDollHighlightProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId == FRAME_MSG_CREATE) {
        GmPanelRecordCreate<HighlightRecord>(hdr);
        FrameSetMouseFlags(hdr->frameId, 0, ~0u);
        return FrameDefProc(hdr, data, result);
    }
    auto* highlight = GmPanelRecordGet<HighlightRecord>(hdr);
    // Without a record there is no state to work on, so the message gets only the default
    // handling.
    if (!highlight)
        return FrameDefProc(hdr, data, result);
    switch (hdr->msgId) {
    case FRAME_MSG_DESTROY:
        // The record must not be used after this; the default handling below needs only the
        // header.
        GmPanelRecordDestroy<HighlightRecord>(hdr);
        break;
    case AGENT_DOLL_HIGHLIGHT_MSG_FIRST:
    case AGENT_DOLL_HIGHLIGHT_MSG_SECOND:
        // Null data counts as off, just as a zero word does.
        HighlightSet(highlight,
                     hdr->msgId == AGENT_DOLL_HIGHLIGHT_MSG_FIRST ? HIGHLIGHT_FLAG_FIRST : HIGHLIGHT_FLAG_SECOND,
                     data && *static_cast<const uint32_t*>(data));
        return 0;
    case FRAME_MSG_DRAWN:
        HighlightDraw(highlight, *static_cast<const FrameMsgDraw*>(data));
        break;
    default:
        break;
    }
    return FrameDefProc(hdr, data, result);
}
