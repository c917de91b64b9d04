// The note, BkNoteProc of bkint.h: one sheet of text with a close button.
#include "base/rtl/handle.h"
#include "engine/controls/ctl.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctltextmlctl.h"
#include "engine/controls/ctlview.h"
#include "engine/frame/frcontent.h"
#include "ui/game/book/bkart.h"
#include "ui/game/book/bkbutton.h"
#include "ui/game/book/bkcontext.h"
#include "ui/game/book/bkint.h"
#include "ui/game/book/bkpage.h"

namespace {

// Shows a single page of the open book as a fixed-size sheet. The outer frame creates the sheet
// and the close button; on open or refresh it sends the sheet the page number to show. The sheet
// looks that page up through the book context, passes its coded text to the text frame inside a
// view, and hides the view when there is no text. The sheet also paints its own paper, using the
// art the outer frame loads on creation. A click on the button is only reported to the parent,
// which decides what closing means.
const uint32_t NOTE_CLOSE = 0;
const uint32_t NOTE_SHEET = 1;
const Vec2 NOTE_SIZE = {400, 500};
const Vec2 NOTE_CLOSE_POSITION = {391, 450};
// Checked against the page count before use, so a book must have at least two pages for its note
// text to appear.
const uint32_t NOTE_PAGE = 1;

const uint32_t NOTE_VIEW = 0;
const uint32_t NOTE_LAYER = 0;
// The body sits inside the sheet's drawn border.
const float MARGIN_VERTICAL = 80;
const float MARGIN_SIDE = 30;

class NotePage : public CtlInstance {
public:
    void OnCreate(void*) override {
        CtlViewChild body = {0, BkTextMlBodyProc, nullptr};
        FrameCreate(m_frameId, 0, NOTE_VIEW, BkViewProc, &body, nullptr);
    }

    bool OnMessage(const FrameMsgHdr* hdr, void* data, void* result, uint32_t* answer) override {
        (void)result;
        switch (hdr->msgId) {
        case BK_PAGE_MSG_SET_PAGE: Set(BkValueOf(data)); break;
        case FRAME_MSG_DRAWN: {
            const auto& draw = *static_cast<const FrameMsgDraw*>(data);
            if (draw.invalidLayers & (1u << NOTE_LAYER))
                DrawPaper(draw.client);
            // Returning false leaves the draw message marked as not handled, although the paper
            // has been added.
            return false;
        }
        case FRAME_MSG_LAYOUT: {
            const auto& layout = *static_cast<const FrameMsgLayout*>(data);
            // The margins come off both sides: a client of 400 by 500 gives a view of 400 - 60 =
            // 340 by 500 - 160 = 340.
            FrameSetRect(FrameGetChild(m_frameId, NOTE_VIEW), {MARGIN_SIDE, MARGIN_VERTICAL},
                         {layout.clientWidth - 2 * MARGIN_SIDE, layout.clientHeight - 2 * MARGIN_VERTICAL});
            break;
        }
        default: return false;
        }
        *answer = 0;
        return true;
    }

private:
    // The info starts empty, so a page beyond the count leaves the body null and takes the same
    // path as a page without text.
    void Set(uint32_t page) {
        const uint32_t view = FrameGetChild(m_frameId, NOTE_VIEW);
        BkPageInfo info = {};
        if (page < BkContextGet()->bookDef.pageCount)
            BkUtilGetPageInfo(page, &info);
        // With a null body the previous text stays in the view, merely hidden.
        FrameShow(view, info.body != nullptr);
        if (info.body)
            FrameSendMessage(CtlViewGetPageFrame(view), CTLTEXTML_MSG_SET_CODED_TEXT, const_cast<wchar_t*>(info.body),
                             nullptr);
    }

    // Texture coordinates are fractions of the whole texture, so the sheet's size is divided by
    // the texture's. A texture 512 wide would give 400 / 512 = 0.78125. Without a material nothing
    // is drawn.
    void DrawPaper(const MathRect& client) const {
        HGrMaterial material = BkArtGetMaterial(BK_ART_NOTE);
        if (!material)
            return;
        const Vec2 dims = BkArtGetDims(BK_ART_NOTE);
        FrameContentAddQuad(
            {m_frameId, client, material, {0, 0}, {NOTE_SIZE.x / dims.x, NOTE_SIZE.y / dims.y}, NOTE_LAYER, nullptr});
        HandleClose(material);
    }
};

uint32_t BkNotePageProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return CtlInstanceProc<NotePage>(hdr, data, result);
}

class Note : public CtlInstance {
public:
    void OnCreate(void*) override {
        // Comes before the children are created, and so before the sheet's first draw asks for the
        // note's material.
        BkArtLoad(BK_BOOK_TYPE_NOTE);
        FrameCreate(m_frameId, FRAME_STYLE_FILL_PARENT, NOTE_SHEET, BkNotePageProc, nullptr, nullptr);
        const uint32_t close = FrameCreate(m_frameId, BK_BUTTON_STYLE_CLOSE, NOTE_CLOSE, BkButtonProc, nullptr, nullptr);
        FrameSetDepth(close, 0);
        FrameSetPosition(close, NOTE_CLOSE_POSITION);
    }

    bool OnMessage(const FrameMsgHdr* hdr, void* data, void* result, uint32_t* answer) override {
        (void)result;
        switch (hdr->msgId) {
        case BK_MSG_OPEN:
        // A refresh repeats the open step, so the sheet reads the page's text afresh.
        case BK_MSG_REFRESH: BkSendValue(FrameGetChild(m_frameId, NOTE_SHEET), BK_PAGE_MSG_SET_PAGE, NOTE_PAGE); break;
        case FRAME_MSG_NOTIFY: {
            const auto& note = *static_cast<const FrameNotifyRecord*>(data);
            if (note.childCode == NOTE_CLOSE && note.notifyId == CTLBTN_NOTIFY_CLICK)
                FrameNotify(m_frameId, BK_NOTIFY_CLOSE, 0, nullptr);
            break;
        }
        // The size ignores the room offered, and DrawPaper cuts its piece of the texture to the
        // same constant; change both together.
        case FRAME_MSG_MEASURE: *static_cast<const FrameMsgMeasure*>(data)->result = NOTE_SIZE; break;
        default: return false;
        }
        *answer = 0;
        return true;
    }
};

}  // namespace

uint32_t BkNoteProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return CtlInstanceProc<Note>(hdr, data, result);
}
