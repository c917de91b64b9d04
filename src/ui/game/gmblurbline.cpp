// GmBlurbLineProc of gmblurb.h: one line of the blurb card, a bullet before a plain line's text.
#include "base/rtl/assertion.h"
#include "client/char/cli/chcliblurb.h"
#include "engine/controls/ctltextmlctl.h"
#include "engine/frame/frinput.h"
#include "ui/game/gmblurb.h"
#include "ui/uictlgroupheader.h"

namespace {

// Turns one blurb line record into a text child frame and, for a line that is not highlighted, a
// bullet child, then sizes and places them as messages arrive. Creation decides which children
// exist; later messages find them again by child code, so no record is kept beside the frame.
// Layout and measure both go through ShownBullet, which keeps the size asked for in step with the
// placement.
const uint32_t LINE_TEXT_STYLE = 512;
const int32_t LINE_FONT = 7;
const int32_t LINE_FONT_HIGHLIGHT = 8;
const uint32_t LINE_COLOR_HIGHLIGHT = 0xFFFFEAB8;
const uint32_t LINE_BULLET_STYLE = 768;
const uint32_t LINE_BULLET_PLACE = 148;
const uint32_t LINE_TEXT_PLACE = FRAME_PLACE_FILL_WIDTH | FRAME_PLACE_FILL_HEIGHT;
const uint32_t LINE_TEXT_MEASURE = FRAME_PLACE_TOP | FRAME_PLACE_LEFT;
const MathRect LINE_MARGINS = {0, 2, 0, 2};

void BlurbLineOnCreate(uint32_t frame, const CharCliBlurbLine* line) {
    ASSERT_MSG(line, "msg.createParam");
    FrameSetMouseFlags(frame, 0, ~0u);
    const uint32_t text = FrameCreate(frame, LINE_TEXT_STYLE, GM_BLURB_LINE_CHILD_TEXT, CtlTextMlProc,
                                      const_cast<wchar_t*>(line->codedText), nullptr);
    FrameSetMouseFlags(text, 0, ~0u);
    // A highlighted line returns before the bullet is made, so the other handlers must accept a
    // missing bullet child.
    if (line->flags & CHAR_CLI_BLURB_HIGHLIGHT) {
        FrameSetTextStyle(text, LINE_FONT_HIGHLIGHT);
        CtlTextMlSetTextColor(text, LINE_COLOR_HIGHLIGHT);
        return;
    }
    FrameSetTextStyle(text, LINE_FONT);
    const uint32_t bullet =
        FrameCreate(frame, LINE_BULLET_STYLE, GM_BLURB_LINE_CHILD_BULLET, UiCtlBulletProc, nullptr, nullptr);
    FrameSendMessage(bullet, UI_CTL_BULLET_MSG_SET_STATE, reinterpret_cast<void*>(uintptr_t(1)), nullptr);
}

// Gives 0 both for a line made without a bullet and for a bullet that is hidden, so neither takes
// up room.
uint32_t ShownBullet(uint32_t frame) {
    const uint32_t bullet = FrameGetChild(frame, GM_BLURB_LINE_CHILD_BULLET);
    return bullet && FrameIsShown(bullet) ? bullet : 0;
}

void BlurbLineOnLayout(uint32_t frame, const FrameMsgLayout& layout) {
    // Both placements work on this one rectangle and the bullet goes first, so the text fills what
    // the bullet leaves.
    MathRect margins = {0, 0, layout.clientWidth, layout.clientHeight};
    if (uint32_t bullet = ShownBullet(frame))
        FrameMarginsPlace(bullet, LINE_BULLET_PLACE, &margins, nullptr);
    FrameMarginsPlace(FrameGetChild(frame, GM_BLURB_LINE_CHILD_TEXT), LINE_TEXT_PLACE, &margins, nullptr);
}

void BlurbLineOnMeasure(uint32_t frame, const FrameMsgMeasure& measure) {
    MathRect margins = {0, 0, measure.availWidth, measure.availHeight};
    Vec2 occupied = {0, 0};
    if (uint32_t bullet = ShownBullet(frame))
        FrameMarginsAdd(bullet, LINE_BULLET_PLACE, &margins, &occupied, nullptr);
    // Uses the top-left placement, not the fill one of layout, because the text's own size is
    // wanted here.
    FrameMarginsAdd(FrameGetChild(frame, GM_BLURB_LINE_CHILD_TEXT), LINE_TEXT_MEASURE, &margins, &occupied, nullptr);
    *measure.result = occupied;
}

void OnShowBullet(uint32_t frame, bool show) {
    if (uint32_t bullet = FrameGetChild(frame, GM_BLURB_LINE_CHILD_BULLET))
        FrameShow(bullet, show);
    // Showing or hiding the bullet changes the room left for the text, so the line must be laid
    // out again.
    FrameInvalidateLayout(frame);
}

}  // namespace

uint32_t GmBlurbLineProc(const FrameMsgHdr* hdr, void* data, void* result) {
    switch (hdr->msgId) {
    case FRAME_MSG_CREATE:
        // The data is the address of the create parameter, hence the second pointer level; the
        // break lets FrameDefProc see the creation too.
        BlurbLineOnCreate(hdr->frameId, *static_cast<const CharCliBlurbLine* const*>(data));
        break;
    case FRAME_MSG_NC_MARGINS: *static_cast<MathRect*>(result) = LINE_MARGINS; return 0;
    case FRAME_MSG_LAYOUT:
        BlurbLineOnLayout(hdr->frameId, *static_cast<const FrameMsgLayout*>(data));
        return 0;
    case FRAME_MSG_MEASURE:
        BlurbLineOnMeasure(hdr->frameId, *static_cast<const FrameMsgMeasure*>(data));
        return 0;
    case GM_BLURB_LINE_MSG_SHOW_BULLET: OnShowBullet(hdr->frameId, data != nullptr); return 0;
    default: break;
    }
    return FrameDefProc(hdr, data, result);
}
