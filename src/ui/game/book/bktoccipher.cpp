// The model book's contents half and cipher panel of bkmodel.h.
#include <algorithm>

#include "base/rtl/handle.h"
#include "client/item/itemcli.h"
#include "engine/controls/ctl.h"
#include "engine/controls/ctlframelist.h"
#include "engine/controls/ctltext.h"
#include "engine/controls/ctltextmlctl.h"
#include "engine/controls/ctlview.h"
#include "engine/frame/frcontent.h"
#include "engine/frame/frinput.h"
#include "engine/frame/frtext.h"
#include "engine/text/text.h"
#include "ui/game/book/bkart.h"
#include "ui/game/book/bkbutton.h"
#include "ui/game/book/bkcontext.h"
#include "ui/game/book/bkint.h"
#include "ui/game/book/bklayout.h"
#include "ui/game/book/bkmodel.h"
#include "ui/game/book/bkpage.h"
#include "ui/game/inventory/invslot.h"
#include "ui/uictldivider.h"

namespace {

// --- The cipher panel ---

const uint32_t CIPHER_IMAGE = 0;
const Vec2 CIPHER_SIZE = {64, 64};
const Vec2 CIPHER_IMAGE_SIZE = {52, 64};
// This message and the two notifications pass only between the panel and CipherTocPage, which
// turns the notifications into the BK_CIPHER ones for its own parent.
const uint32_t CIPHER_SET = 70;
const uint32_t CIPHER_NOTIFY_TAKEN = 6;
const uint32_t CIPHER_NOTIFY_QUERY = 7;
const float DRAG_DISTANCE = 3;
const float DIMMED_OPACITY = 0.5f;
const uint32_t LAYER_BACKGROUND = 0;

// Asks the parent which item has been dropped in. The answer is written through the pointer during
// the call, so -1 remains when nobody answers. A positive answer is an item id, and callers treat
// 0 and -1 alike except CipherTocPage::Set, which lists every page for 0 and none for -1.
int32_t AskDropped(uint32_t frameId, uint32_t query) {
    int32_t dropped = -1;
    FrameNotify(frameId, query, 0, &dropped);
    return dropped;
}

// Shows one page's image and lets the dropped item be dragged out again. A left press arms the
// drag, a move far enough starts it, and the drag's end reports whether the item was taken. The
// panel does not keep the item's id: it asks the parent each time it needs it.
class Cipher : public CtlInstance {
public:
    void OnCreate(void*) override {
        const uint32_t image = FrameCreate(m_frameId, 0, CIPHER_IMAGE, BkPageImageProc, nullptr, nullptr);
        // The image lies over the panel and must not take the mouse, since the press and the drag
        // belong to the panel.
        FrameSetMouseFlags(image, 0, 0xFFFFFFFF);
    }

    bool OnMessage(const FrameMsgHdr* hdr, void* data, void* result, uint32_t* answer) override {
        (void)result;
        switch (hdr->msgId) {
        case CIPHER_SET: Set(BkValueOf(data)); break;
        case FRAME_MSG_MOUSE_DOWN: {
            const auto& mouse = *static_cast<const FrameMsgMouse*>(data);
            // Only the left button arms a drag, and only while an item is there to be dragged.
            if (mouse.button == 0 && AskDropped(m_frameId, CIPHER_NOTIFY_QUERY) > 0) {
                m_pressed = true;
                m_press = {mouse.x, mouse.y};
            }
            return false;
        }
        case FRAME_MSG_MOUSE_MOVE: {
            const auto& mouse = *static_cast<const FrameMsgMouse*>(data);
            // Measured from the press, so that a slight shake during a click starts nothing: from
            // (10, 10) a move to (12, 12) is about 2.8 and too short, while one to (13, 10) is
            // exactly 3 and begins the drag.
            if (m_pressed && MathSqrt((mouse.x - m_press.x) * (mouse.x - m_press.x) + (mouse.y - m_press.y) * (mouse.y - m_press.y)) >= DRAG_DISTANCE)
                BeginDrag();
            return false;
        }
        case FRAME_MSG_MOUSE_UP: m_pressed = false; return false;
        case FRAME_MSG_DRAG_END:
            // The parent hears of it only if a target accepted the item. The drag and its cursor
            // are cleared up in either case.
            if (static_cast<const FrameMsgDragSource*>(data)->dropResult)
                FrameNotify(m_frameId, CIPHER_NOTIFY_TAKEN, 0, nullptr);
            FrameDragEnd();
            FrameClearCursor(m_frameId);
            break;
        case FRAME_MSG_DRAG_QUERY: {
            const auto& drag = *static_cast<const FrameMsgDragSource*>(data);
            if (drag.dataWord == INV_DRAG_ITEM)
                InvSetItemDragCursor(m_frameId, drag.dropResult != 0);
            break;
        }
        case FRAME_MSG_DRAWN: {
            const auto& draw = *static_cast<const FrameMsgDraw*>(data);
            if (draw.invalidLayers & (1u << LAYER_BACKGROUND))
                DrawBackground(draw.client);
            return false;
        }
        case FRAME_MSG_LAYOUT: {
            const auto& layout = *static_cast<const FrameMsgLayout*>(data);
            FrameSetRect(FrameGetChild(m_frameId, CIPHER_IMAGE),
                         {(layout.clientWidth - CIPHER_IMAGE_SIZE.x) / 2, (layout.clientHeight - CIPHER_IMAGE_SIZE.y) / 2},
                         CIPHER_IMAGE_SIZE);
            break;
        }
        case FRAME_MSG_MEASURE: *static_cast<const FrameMsgMeasure*>(data)->result = CIPHER_SIZE; break;
        default: return false;
        }
        *answer = 0;
        return true;
    }

private:
    // The page must have a definition, which is used without a null check; CipherTocPage::Set
    // sends only pages between 1 and the last one. The image is dimmed while the page is missing
    // from the book and no item is dropped.
    void Set(uint32_t page) {
        // A page without an image of its own shows none.
        const ConstItemBookPage* def = BkUtilGetPageDef(page);
        const bool dimmed = !BkUtilIsPagePresent(page) && AskDropped(m_frameId, CIPHER_NOTIFY_QUERY) <= 0;
        const uint32_t image = FrameGetChild(m_frameId, CIPHER_IMAGE);
        if (def->imageFileId) {
            BkPageImageSet set = {(def->flags & BK_PAGE_FLAG_ICON) ? BK_PAGE_IMAGE_ICON : BK_PAGE_IMAGE_ARCHIVE,
                                  def->imageFileId, BK_PAGE_IMAGE_SMALL, dimmed ? 1u : 0u};
            FrameSendMessage(image, BK_PAGE_IMAGE_MSG_SET, &set, nullptr);
        }
        FrameSetOpacity(image, dimmed ? DIMMED_OPACITY : 1);
    }

    void BeginDrag() {
        // Disarmed first, so that further moves of the same press do not begin a second drag. The
        // item is asked for again because the parent's answer may have changed since the press.
        m_pressed = false;
        const int32_t dropped = AskDropped(m_frameId, CIPHER_NOTIFY_QUERY);
        if (dropped <= 0)
            return;
        InvBeginItemDrag(m_frameId, uint32_t(dropped), 0);
    }

    void DrawBackground(const MathRect& client) const {
        HGrMaterial material = BkArtGetMaterial(BK_ART_CIPHER);
        if (!material)
            return;
        FrameContentAddQuad({m_frameId, client, material, {0, 0}, {1, 1}, LAYER_BACKGROUND, nullptr});
        // The material handle is this method's to release, once the quad has been added. Without a
        // material there is nothing to draw or to close.
        HandleClose(material);
    }

    bool m_pressed = false;
    Vec2 m_press = {0, 0};
};

uint32_t BkCipherProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return CtlInstanceProc<Cipher>(hdr, data, result);
}

// --- The contents half ---

const uint32_t CIPHER_TOC_TEXT = 0;
const uint32_t CIPHER_TOC_DIVIDER = 1;
const uint32_t CIPHER_TOC_CIPHER = 2;
const uint32_t CIPHER_TOC_ENTRIES = 3;
const uint32_t CIPHER_TOC_HEADER = 4;
const uint32_t CIPHER_TOC_DROPPED = 5;

const uint32_t TEXT_DROPPED = 77603;
const uint32_t TEXT_DROP_HERE = 72194;
const MathRect MARGINS = {20, 32, 10, 0};

// The model book's contents half. Its parent knows which item is dropped in; Set asks for it and
// narrows the list to the pages that the item belongs to, then shows the last page listed in the
// cipher panel. The parent has to send the page range again after the item changes, since nothing
// else here refreshes the list.
class CipherTocPage : public CtlInstance {
public:
    void OnCreate(void*) override {
        FrameCreate(m_frameId, BK_STYLE_RELAYOUT, CIPHER_TOC_HEADER, BkTextHeaderProc, nullptr, nullptr);
        FrameCreate(m_frameId, BK_DIVIDER_STYLE, CIPHER_TOC_DIVIDER, UiCtlDividerProc, nullptr, nullptr);
        const uint32_t dropped = FrameCreate(m_frameId, BK_STYLE_RELAYOUT, CIPHER_TOC_DROPPED, BkTextMlBodyProc, nullptr, nullptr);
        // This message takes the text pointer itself as its data, unlike the text button's, which
        // takes the pointer's address. The cast is there because message data is not const.
        FrameSendMessage(dropped, CTLTEXTML_MSG_SET_CODED_TEXT, const_cast<wchar_t*>(TextEncode(TEXT_DROPPED)), nullptr);
        FrameCreate(m_frameId, 0, CIPHER_TOC_TEXT, BkTextMlBodyProc, nullptr, nullptr);
        FrameCreate(m_frameId, BK_STYLE_RELAYOUT, CIPHER_TOC_CIPHER, BkCipherProc, nullptr, nullptr);
        CtlViewChild page = {0, CtlFrameListProc, nullptr};
        const uint32_t view = FrameCreate(m_frameId, BK_VIEW_STYLE, CIPHER_TOC_ENTRIES, BkViewProc, &page, nullptr);
        FrameSetMouseFlags(view, 0, 0xFFFFFFFF);
    }

    bool OnMessage(const FrameMsgHdr* hdr, void* data, void* result, uint32_t* answer) override {
        (void)result;
        switch (hdr->msgId) {
        case BK_PAGE_MSG_SET_PAGE: Set(*static_cast<const BkTocRange*>(data)); break;
        case FRAME_MSG_NOTIFY: OnNotify(*static_cast<const FrameNotifyRecord*>(data)); break;
        case FRAME_MSG_LAYOUT: Layout(*static_cast<const FrameMsgLayout*>(data)); break;
        default: return false;
        }
        *answer = 0;
        return true;
    }

private:
    uint32_t Child(uint32_t code) const { return FrameGetChild(m_frameId, code); }

    void Set(const BkTocRange& range) {
        ASSERT_MSG(range.first < range.end, "tocDef.pageRange.min < tocDef.pageRange.max");
        const uint32_t count = BkContextGet()->bookDef.pageCount;
        const int32_t dropped = AskDropped(m_frameId, BK_CIPHER_NOTIFY_QUERY);
        const uint32_t list = CtlViewGetPageFrame(Child(CIPHER_TOC_ENTRIES));
        CtlFrameListClear(list);
        const uint32_t first = std::min(range.first, count);
        // Starting from the first page gives the panel a page to show even when the filter below
        // lets none through.
        uint32_t shown = first;
        for (uint32_t page = first; page < std::min(range.end + 1, count); ++page) {
            // With no item dropped (0) every page is listed. With an item only the pages of its
            // kind are, and an unanswered query (-1) matches no page, so the list stays empty.
            if (dropped != 0 && !IsItemOfPage(dropped, page))
                continue;
            const uint32_t entry = CtlFrameListAddItem(list, 0, page, BkTocEntryProc, nullptr);
            BkSendValue(entry, BK_TOC_ENTRY_MSG_SET, page);
            shown = page;
        }
        const uint32_t cipher = Child(CIPHER_TOC_CIPHER);
        // Page 0 is the contents and has no image to show, and `shown` equals the count when the
        // range starts beyond the last page. The panel is hidden in both cases and gets no page,
        // which its Set depends on.
        FrameShow(cipher, shown > 0 && shown < count);
        if (shown > 0 && shown < count)
            BkSendValue(cipher, CIPHER_SET, shown);
        const wchar_t* text = TextEncode(TEXT_DROP_HERE);
        // With an item dropped the text is the page's own fourth text, if it has one. Otherwise
        // the general text stays.
        if (dropped > 0 && shown > 0 && shown < count) {
            BkPageInfo info;
            BkUtilGetPageInfo(shown, &info);
            text = info.fourthText ? info.fourthText : text;
        }
        FrameSendMessage(Child(CIPHER_TOC_TEXT), CTLTEXTML_MSG_SET_CODED_TEXT, const_cast<wchar_t*>(text), nullptr);
        FrameShow(Child(CIPHER_TOC_DROPPED), dropped > 0);
        BkSendValue(m_frameId, BK_PAPER_MSG_SET_SIDE, range.side);
        if (const wchar_t* name = BkUtilGetBookName())
            CtlTextSetCodedText(Child(CIPHER_TOC_HEADER), name);
        FrameInvalidateLayout(m_frameId);
    }

    // Whether `item` is one of the player's items of page `page`'s kind.
    static bool IsItemOfPage(int32_t item, uint32_t page) {
        // Compares by item id and not just by kind, so the item must still be in the backpack.
        // Each search continues after the last item found, and 0 ends the walk. Zero and negative
        // ids are turned away before the cast to unsigned could make -1 look like a large id.
        const uint32_t kind = BkUtilGetPageDef(page)->itemKind;
        if (item <= 0 || kind == ITEM_BOOK_PAGE_NO_ITEM)
            return false;
        for (uint32_t found = ItemCliFindInBackpack(kind, 0); found; found = ItemCliFindInBackpack(kind, found)) {
            if (found == uint32_t(item))
                return true;
        }
        return false;
    }

    void OnNotify(const FrameNotifyRecord& note) {
        // Notes from the list are dealt with first; the rest matter only if the cipher panel sent
        // them.
        if (BkTocForwardEntryNote(m_frameId, CIPHER_TOC_ENTRIES, note))
            return;
        if (note.childCode == CIPHER_TOC_CIPHER && note.notifyId == CIPHER_NOTIFY_TAKEN) {
            FrameNotify(m_frameId, BK_CIPHER_NOTIFY_DRAGGED, 0, nullptr);
        } else if (note.childCode == CIPHER_TOC_CIPHER && note.notifyId == CIPHER_NOTIFY_QUERY) {
            // The second value is the address of the result variable in AskDropped. Handing it on
            // unchanged lets this page's parent write its answer straight to the panel, and it is
            // valid only while that call runs.
            FrameNotify(m_frameId, BK_CIPHER_NOTIFY_QUERY, 0, reinterpret_cast<void*>(note.value2));
        }
    }

    void Layout(const FrameMsgLayout& layout) {
        const float gap = FrameGetFontHeight(m_frameId) / 2;
        BkArea area = BkLayoutArea(layout.clientWidth, layout.clientHeight);
        BkLayoutTop(Child(CIPHER_TOC_HEADER), &area, 0);
        BkLayoutTop(Child(CIPHER_TOC_DIVIDER), &area, gap);
        BkLayoutTopCentred(Child(CIPHER_TOC_CIPHER), &area, gap, 0);
        // The margins apply from here on, so the header, divider and cipher panel keep the full
        // width. An area from (0, 0) to (256, 300) becomes (20, 32) to (246, 300); the top stays,
        // as the strips above have already been taken from it. The list comes last because it
        // fills all that the texts leave.
        area = {area.x1 + MARGINS.x1, area.y1 + MARGINS.y1, area.x2 - MARGINS.x2, area.y2};
        BkLayoutTop(Child(CIPHER_TOC_TEXT), &area, gap);
        BkLayoutTop(Child(CIPHER_TOC_DROPPED), &area, gap);
        BkLayoutFill(Child(CIPHER_TOC_ENTRIES), area);
    }
};

}  // namespace

uint32_t BkCipherTocPageProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return CtlInstanceProc<CipherTocPage, BkPaperProc>(hdr, data, result);
}
