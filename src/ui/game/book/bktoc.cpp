// The table of contents' halves and entries of bkpage.h.
#include <algorithm>

#include "engine/controls/ctl.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctlframelist.h"
#include "engine/controls/ctltext.h"
#include "engine/controls/ctltextbtn.h"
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
#include "ui/game/book/bkpage.h"
#include "ui/uictldivider.h"

namespace {

// --- The half ---

const uint32_t CHILD_DIVIDER = 0;
const uint32_t CHILD_ART = 1;
const uint32_t CHILD_ENTRIES = 2;
const uint32_t CHILD_TITLE = 3;
const uint32_t CHILD_NAME = 4;

const uint32_t TITLE_STYLE = 0x24000;
const uint32_t ART_STYLE = FRAME_STYLE_PARENT_RELAYOUT;
const uint32_t NAME_STYLE = FRAME_STYLE_PARENT_RELAYOUT;
// Set shows no title for a book whose title is this text id.
const uint32_t TEXT_NONE = 100298;
// The entries stop this far above the page's bottom, where the corner lies.
const float ENTRIES_BOTTOM = 32;

// A null text clears the frame, so that the name set before does not stay on show.
void SetCodedText(uint32_t frameId, const wchar_t* coded) {
    if (coded)
        CtlTextSetCodedText(frameId, coded);
    else
        CtlTextSetText(frameId, L"");
}

// One half of the contents. Set receives a half-open page range and fills the list with one entry
// per page; for an empty range it hides the list and shows the book's art and title in its place.
// Clicks in the entries come back through the list as notifications and go on to the parent.
// Messages that OnMessage refuses go to BkPaperProc, the base that draws the paper.
class TocPage : public CtlInstance {
public:
    void OnCreate(void*) override {
        FrameSetMouseFlags(m_frameId, 0, 0xFFFFFFFF);
        FrameCreate(m_frameId, TITLE_STYLE, CHILD_TITLE, BkTextTitleProc, nullptr, nullptr);
        FrameCreate(m_frameId, ART_STYLE, CHILD_ART, BkPageImageProc, nullptr, nullptr);
        FrameCreate(m_frameId, NAME_STYLE, CHILD_NAME, BkTextHeaderProc, nullptr, nullptr);
        FrameCreate(m_frameId, BK_DIVIDER_STYLE, CHILD_DIVIDER, UiCtlDividerProc, nullptr, nullptr);
        // The view creates the frame list itself from this description, as its page. The list is
        // therefore reached through CtlViewGetPageFrame and not as a child of this frame.
        CtlViewChild page = {0, CtlFrameListProc, nullptr};
        const uint32_t view = FrameCreate(m_frameId, BK_VIEW_STYLE, CHILD_ENTRIES, BkViewProc, &page, nullptr);
        FrameSetMouseFlags(view, 0, 0xFFFFFFFF);
        FrameSetMouseFlags(CtlViewGetPageFrame(view), 0, 0xFFFFFFFF);
    }

    bool OnMessage(const FrameMsgHdr* hdr, void* data, void* result, uint32_t* answer) override {
        (void)result;
        switch (hdr->msgId) {
        case BK_PAGE_MSG_SET_PAGE: Set(*static_cast<const BkTocRange*>(data)); break;
        case FRAME_MSG_NOTIFY:
            BkTocForwardEntryNote(m_frameId, CHILD_ENTRIES, *static_cast<const FrameNotifyRecord*>(data));
            break;
        case FRAME_MSG_DRAWN: {
            const auto& draw = *static_cast<const FrameMsgDraw*>(data);
            // Only the right half has the corner, and it is added only when the layer behind mask
            // 2 is drawn anew. Returning false leaves the message to the paper's own drawing as
            // well.
            if (m_side == BK_PAPER_SIDE_RIGHT && (draw.invalidLayers & 2))
                BkArtDrawPageCorner(m_frameId, BK_ART_CORNER_RIGHT, draw.client);
            return false;
        }
        case FRAME_MSG_LAYOUT: Layout(*static_cast<const FrameMsgLayout*>(data)); break;
        default: return false;
        }
        *answer = 0;
        return true;
    }

private:
    uint32_t Child(uint32_t code) const { return FrameGetChild(m_frameId, code); }

    void Set(const BkTocRange& range) {
        ASSERT_MSG(range.first <= range.end, "tocDef.pageRange.min <= tocDef.pageRange.max");
        const BkBookDef& book = BkContextGet()->bookDef;
        // An empty range, such as 6 to 6, is valid and means that this half has no pages to list.
        // Only a first page beyond the end trips the assertion.
        const bool empty = range.first >= range.end;
        m_side = range.side;
        // Sent to this same frame: OnMessage does not handle it, so it reaches the paper
        // procedure. The side is also kept in m_side for drawing the corner.
        BkSendValue(m_frameId, BK_PAPER_MSG_SET_SIDE, range.side);
        const bool showArt = empty && book.artFileId;
        FrameShow(Child(CHILD_ART), showArt);
        if (showArt) {
            BkPageImageSet art = {BK_PAGE_IMAGE_ARCHIVE, book.artFileId, BK_PAGE_IMAGE_LARGE, 0};
            FrameSendMessage(Child(CHILD_ART), BK_PAGE_IMAGE_MSG_SET, &art, nullptr);
        }
        const uint32_t view = Child(CHILD_ENTRIES);
        const uint32_t list = CtlViewGetPageFrame(view);
        // The list is rebuilt on each call. The page number serves as the item's code, so entries
        // left from the last range could clash with new ones; the same code later tells
        // BkTocForwardEntryNote which page was clicked.
        CtlFrameListClear(list);
        for (uint32_t page = range.first; page < range.end; ++page) {
            const uint32_t entry = CtlFrameListAddItem(list, 0, page, BkTocEntryProc, nullptr);
            BkSendValue(entry, BK_TOC_ENTRY_MSG_SET, page);
        }
        FrameShow(view, !empty);
        const bool showTitle = empty && book.titleText != TEXT_NONE;
        FrameShow(Child(CHILD_TITLE), showTitle);
        if (showTitle)
            CtlTextSetCodedText(Child(CHILD_TITLE), TextEncode(book.titleText));
        SetCodedText(Child(CHILD_NAME), BkUtilGetBookName());
        FrameInvalidateLayout(m_frameId);
    }

    // Works downwards, each step taking its strip off the top of the area, so the order of the
    // calls is the order on the page. The entries fill a copy of what remains, because the art and
    // title are laid in the same space and show only when the entries do not.
    void Layout(const FrameMsgLayout& layout) {
        const float gap = FrameGetFontHeight(m_frameId) / 2;
        BkArea area = BkLayoutArea(layout.clientWidth, layout.clientHeight);
        BkLayoutTop(Child(CHILD_NAME), &area, 0);
        BkLayoutTop(Child(CHILD_DIVIDER), &area, gap);
        BkArea entries = area;
        // y1 is the bottom edge here. An area from 20 to 300 gives entries from 52 to 300; one
        // from 20 to 40 is limited to 40, which leaves no height instead of a negative one.
        entries.y1 = std::min(entries.y1 + ENTRIES_BOTTOM, entries.y2);
        BkLayoutFill(Child(CHILD_ENTRIES), entries);
        BkLayoutTopCentred(Child(CHILD_ART), &area, gap, 0);
        BkLayoutTop(Child(CHILD_TITLE), &area, 0);
    }

    uint32_t m_side = BK_PAPER_SIDE_NONE;
};

// --- An entry ---

const uint32_t ENTRY_STATUS = 0;
const uint32_t ENTRY_TITLE = 1;
const uint32_t ENTRY_LEADER = 2;
const uint32_t ENTRY_NUMBER = 3;

const uint32_t ENTRY_TITLE_STYLE = 0x300;
const uint32_t ENTRY_LEADER_STYLE = 0x80000;
const uint32_t ENTRY_NUMBER_STYLE = 0x300;
const uint32_t ENTRY_STATUS_STYLE = 0x20300;
const uint32_t TITLE_COLOR = 0xFF054B50;
const uint32_t TITLE_HOVER_COLOR = 0xFF09828B;
const uint32_t TEXT_LEADER = 8;
const wchar_t LEADER_DOTS[] = L" . . . . . . . . . . . . . . . . . . . . . . . . . . . . . . . .";
// The status button may be pressed and hovered while its page can be put in.
const uint32_t STATUS_MOUSE_FLAGS = FRAME_MOUSE_LEFT | FRAME_MOUSE_HOVER;
const float STATUS_GAP = 2;
const float NUMBER_PAD = 4;
const MathRect ENTRY_MARGINS = {0, 4, 0, 4};

// One row of the contents: status button, title, dotted leader and page number. Set decides which
// parts show, and Layout and Measure then read that from the frames, so a change of visibility has
// to be followed by a new layout.
class TocEntry : public CtlInstance {
public:
    void OnCreate(void*) override {
        FrameSetMouseFlags(m_frameId, 0, 0xFFFFFFFF);
        const uint32_t title = FrameCreate(m_frameId, ENTRY_TITLE_STYLE, ENTRY_TITLE, CtlTextBtnProc, nullptr, nullptr);
        uint32_t color = TITLE_COLOR;
        FrameSendMessage(title, CTLTEXTBTN_MSG_SET_COLOR, &color, nullptr);
        color = TITLE_HOVER_COLOR;
        FrameSendMessage(title, CTLTEXTBTN_MSG_SET_HOVER_COLOR, &color, nullptr);
        const uint32_t leader = FrameCreate(m_frameId, ENTRY_LEADER_STYLE, ENTRY_LEADER, BkTextSmallProc, nullptr, nullptr);
        CtlTextSetCodedText(leader, TextEncodeArgs(TEXT_LEADER, TEXT_PARAM_STR1, LEADER_DOTS, TEXT_PARAM_END));
        FrameCreate(m_frameId, ENTRY_NUMBER_STYLE, ENTRY_NUMBER, BkTextSmallProc, nullptr, nullptr);
        FrameCreate(m_frameId, ENTRY_STATUS_STYLE, ENTRY_STATUS, BkStatusButtonProc, nullptr, nullptr);
    }

    bool OnMessage(const FrameMsgHdr* hdr, void* data, void* result, uint32_t* answer) override {
        switch (hdr->msgId) {
        case BK_TOC_ENTRY_MSG_SET: Set(BkValueOf(data)); break;
        case FRAME_MSG_NOTIFY: {
            const auto& note = *static_cast<const FrameNotifyRecord*>(data);
            // The status button asks for the page to be put in, the title for the book to open
            // there. The page goes along as the value, though BkTocForwardEntryNote identifies it
            // by the entry's child code.
            if (note.childCode == ENTRY_STATUS && note.notifyId == CTLBTN_NOTIFY_CLICK)
                FrameNotify(m_frameId, BK_PAGE_NOTIFY_INSERT, m_page, nullptr);
            else if (note.childCode == ENTRY_TITLE && note.notifyId == CTLTEXTBTN_NOTIFY_CLICK)
                FrameNotify(m_frameId, BK_PAGE_NOTIFY_GO_TO, m_page, nullptr);
            break;
        }
        case FRAME_MSG_NC_MARGINS: *static_cast<MathRect*>(result) = ENTRY_MARGINS; break;
        case FRAME_MSG_LAYOUT: Layout(*static_cast<const FrameMsgLayout*>(data)); break;
        case FRAME_MSG_MEASURE: Measure(*static_cast<const FrameMsgMeasure*>(data)); break;
        default: return false;
        }
        *answer = 0;
        return true;
    }

private:
    uint32_t Child(uint32_t code) const { return FrameGetChild(m_frameId, code); }

    // Chooses the status button's look from three cases: the page is already in the book, it is
    // missing but there is an item to put in, or it is missing without one. Only the second case
    // leaves the button enabled.
    void Set(uint32_t page) {
        m_page = page;
        BkPageInfo info;
        BkUtilGetPageInfo(page, &info);
        const bool modelBook = BkContextGet()->bookDef.bookType == BK_BOOK_TYPE_MODEL;
        const uint32_t status = Child(ENTRY_STATUS);
        uint32_t kind = BK_STATUS_KIND_UNAVAILABLE;
        uint32_t state = BK_STATUS_STATE_FOLLOW;
        bool enabled = false;
        if (info.present) {
            kind = BK_STATUS_KIND_PRESENT;
            state = BK_STATUS_STATE_FIXED;
        } else if (info.pageItem) {
            kind = modelBook ? BK_STATUS_KIND_MISSING_MODEL : BK_STATUS_KIND_MISSING;
            enabled = true;
        }
        BkSendValue(status, BK_STATUS_MSG_SET_KIND, kind);
        BkSendValue(status, BK_STATUS_MSG_SET_STATE, state);
        FrameEnable(status, enabled);
        // The mouse flags follow the enabled state, so a button that can do nothing is neither
        // pressed nor hovered.
        if (enabled)
            FrameSetMouseFlags(status, STATUS_MOUSE_FLAGS, 0);
        else
            FrameSetMouseFlags(status, 0, 0xFFFFFFFF);
        FrameShow(Child(ENTRY_NUMBER), !modelBook);
        FrameShow(Child(ENTRY_LEADER), !modelBook);
        if (!modelBook)
            CtlTextSetCodedText(Child(ENTRY_NUMBER), TextEncodeArgs(BK_TEXT_NUMBER, TEXT_PARAM_NUM1, page, TEXT_PARAM_END));
        const wchar_t* title = BkUtilGetPageTitle(info);
        const uint32_t titleButton = Child(ENTRY_TITLE);
        FrameShow(titleButton, title != nullptr);
        // The message takes the address of the text pointer, not the pointer itself.
        if (title)
            FrameSendMessage(titleButton, CTLTEXTBTN_MSG_SET_CODED_TEXT, &title, nullptr);
        FrameInvalidateLayout(m_frameId);
    }

    // Status goes left, number right, title after the status, and the leader gets what is left.
    // For example, with a client width of 240, font 12, status 16 wide and number 10 wide, x
    // becomes 18 and right becomes 220. A title 100 wide then leaves 102, and the leader is 96
    // wide, starting at 124.
    void Layout(const FrameMsgLayout& layout) {
        const float font = FrameGetFontHeight(m_frameId);
        const float height = layout.clientHeight;
        float x = 0;
        float right = layout.clientWidth;
        const Vec2 status = BkLayoutMeasure(Child(ENTRY_STATUS), right);
        FrameSetRect(Child(ENTRY_STATUS), {x, (height - status.y) / 2}, status);
        x += status.x + STATUS_GAP;
        const bool number = FrameIsShown(Child(ENTRY_NUMBER));
        if (number) {
            const Vec2 size = BkLayoutMeasure(Child(ENTRY_NUMBER), right - x);
            const float width = size.x + NUMBER_PAD;
            FrameSetRect(Child(ENTRY_NUMBER), {right - width, (height - size.y) / 2}, {width, size.y});
            right -= width + font / 2;
        }
        Vec2 title = {0, 0};
        if (FrameIsShown(Child(ENTRY_TITLE))) {
            // The title is measured against a width of at least 1, then cut to the true room,
            // which can be 0 in a very narrow row. Its height stops at twice the font height.
            title = BkLayoutMeasure(Child(ENTRY_TITLE), std::max(right - x, 1.0f));
            title.x = std::min(title.x, std::max(right - x, 0.0f));
            title.y = std::min(title.y, 2 * font);
            FrameSetRect(Child(ENTRY_TITLE), {x, (height - title.y) / 2}, title);
        }
        const float left = right - (x + title.x);
        // Dots need a number to lead to and more than two font heights of free width. This
        // overrides what Set showed, and is decided again at each layout as the width changes.
        const bool leader = number && left > 2 * font;
        FrameShow(Child(ENTRY_LEADER), leader);
        if (leader) {
            const float width = left - font / 2;
            const float leaderHeight = BkLayoutMeasure(Child(ENTRY_LEADER), width).y;
            FrameSetRect(Child(ENTRY_LEADER), {x + title.x + font / 2, (height - leaderHeight) / 2},
                         {width, leaderHeight});
        }
    }

    // Reserves the same widths as Layout, so that the title wraps alike in both; change one and
    // the other must follow, or the row gets the wrong height. With the numbers of Layout's
    // example, 240 - 16 - 2 - (10 + 4 + 6) leaves 202 for the title. Without a width to go by, 256
    // is assumed.
    void Measure(const FrameMsgMeasure& measure) {
        const float font = FrameGetFontHeight(m_frameId);
        const float width = measure.availWidth > 0 ? measure.availWidth : 256;
        Vec2 status = BkLayoutMeasure(Child(ENTRY_STATUS), width);
        float rest = width - status.x - STATUS_GAP;
        if (FrameIsShown(Child(ENTRY_NUMBER)))
            rest -= BkLayoutMeasure(Child(ENTRY_NUMBER), rest).x + NUMBER_PAD + font / 2;
        float title = 0;
        if (FrameIsShown(Child(ENTRY_TITLE)))
            title = std::min(BkLayoutMeasure(Child(ENTRY_TITLE), std::max(rest, 1.0f)).y, 2 * font);
        *measure.result = {width, std::max(status.y, title)};
    }

    uint32_t m_page = 0;
};

}  // namespace

uint32_t BkTocPageProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return CtlInstanceProc<TocPage, BkPaperProc>(hdr, data, result);
}

// The list wraps an entry's notification in one of its own, whose value is the address of the
// entry's record. The entry's child code in that record is its page number, and it becomes the
// value sent on. True means that the note came from the list, even if nothing was sent on, so a
// caller can stop there.
bool BkTocForwardEntryNote(uint32_t frameId, uint32_t listCode, const FrameNotifyRecord& note) {
    if (note.childCode != listCode || note.notifyId != CTL_FRAMELIST_NOTIFY_ITEM || !note.value)
        return false;
    const auto& inner = *reinterpret_cast<const FrameNotifyRecord*>(note.value);
    if (inner.notifyId == BK_PAGE_NOTIFY_INSERT || inner.notifyId == BK_PAGE_NOTIFY_GO_TO)
        FrameNotify(frameId, inner.notifyId, inner.childCode, nullptr);
    return true;
}

uint32_t BkTocEntryProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return CtlInstanceProc<TocEntry>(hdr, data, result);
}
