// The two halves of a book page of bkpage.h.
#include <algorithm>

#include "base/rtl/handle.h"
#include "client/mission/missioncli.h"
#include "engine/controls/ctl.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctlimg.h"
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
#include "ui/game/book/bkpage.h"
#include "ui/uictlbtn.h"
#include "ui/uictldivider.h"

namespace {

// Builds the two halves of a book page on top of the common paper procedure. Each half creates its
// children once; a set-page message then looks the page up, fills the children and shows or hides
// them. Both halves finish by sending themselves a paper flag, and the right half catches its own
// flag to switch between text and missing-page views. Button clicks are passed to the parent as
// notifications, so the halves change no book data themselves. Layout cuts strips off a shrinking
// area, which makes the order of the layout calls the order on the page.
const uint32_t BUTTON_STYLE = 0x20100;
const uint32_t LAYER_PAGE_CORNER = 1;

// The pages' fixed texts.
const uint32_t TEXT_COMMAND = 72192;
const uint32_t TEXT_MISSING = 72193;
const uint32_t TEXT_PUT_IN = 72195;


// Child codes are unique only within one half: code 0 is the take-out button on the left and the
// put-in button on the right.
bool IsClick(const FrameNotifyRecord& note, uint32_t code) {
    return note.childCode == code && note.notifyId == CTLBTN_NOTIFY_CLICK;
}

// A null text hides the frame and leaves its old text in place.
void SetTitle(uint32_t frameId, const wchar_t* coded) {
    FrameShow(frameId, coded != nullptr);
    if (coded)
        CtlTextSetCodedText(frameId, coded);
}

// --- The left half: the page's item ---

const uint32_t ITEM_TAKE_OUT = 0;
const uint32_t ITEM_COMMAND = 1;
const uint32_t ITEM_DIVIDER = 2;
const uint32_t ITEM_IMAGE = 3;
const uint32_t ITEM_NAME = 4;

class ItemSide : public CtlInstance {
public:
    void OnCreate(void*) override {
        FrameCreate(m_frameId, BUTTON_STYLE, ITEM_TAKE_OUT, UiCtlBtnProc, const_cast<wchar_t*>(TextEncode(BK_TEXT_TAKE_OUT)),
                    nullptr);
        FrameCreate(m_frameId, BUTTON_STYLE, ITEM_COMMAND, UiCtlBtnProc, const_cast<wchar_t*>(TextEncode(TEXT_COMMAND)),
                    nullptr);
        FrameCreate(m_frameId, BK_STYLE_RELAYOUT, ITEM_IMAGE, BkPageImageProc, nullptr, nullptr);
        FrameCreate(m_frameId, BK_STYLE_RELAYOUT, ITEM_NAME, BkTextTitleProc, nullptr, nullptr);
        FrameCreate(m_frameId, BK_DIVIDER_STYLE, ITEM_DIVIDER, UiCtlDividerProc, nullptr, nullptr);
        // This class has no case for the side message, so it is left to the paper procedure
        // underneath.
        BkSendValue(m_frameId, BK_PAPER_MSG_SET_SIDE, BK_PAPER_SIDE_LEFT);
    }

    bool OnMessage(const FrameMsgHdr* hdr, void* data, void* result, uint32_t* answer) override {
        (void)result;
        switch (hdr->msgId) {
        case BK_PAGE_MSG_SET_PAGE: Set(BkValueOf(data)); break;
        case FRAME_MSG_NOTIFY: {
            const auto& note = *static_cast<const FrameNotifyRecord*>(data);
            // Neither notification carries a page number, so the parent has to know which page is
            // open. The command number, 7, is also the contents pages' go-to number; the parent
            // must tell them apart by the sender.
            if (IsClick(note, ITEM_COMMAND))
                FrameNotify(m_frameId, BK_PAGE_NOTIFY_COMMAND, 0, nullptr);
            else if (IsClick(note, ITEM_TAKE_OUT))
                FrameNotify(m_frameId, BK_PAGE_NOTIFY_REMOVE, 0, nullptr);
            break;
        }
        case FRAME_MSG_DRAWN:
            if (BkDrawsLayer(data, LAYER_PAGE_CORNER))
                BkArtDrawPageCorner(m_frameId, BK_ART_CORNER_LEFT, BkDrawClient(data));
            return false;
        case FRAME_MSG_LAYOUT: Layout(*static_cast<const FrameMsgLayout*>(data)); break;
        default: return false;
        }
        *answer = 0;
        return true;
    }

private:
    uint32_t Child(uint32_t code) const { return FrameGetChild(m_frameId, code); }

    // The heading on this half is the book's name; the page's own title belongs to the right half.
    void Set(uint32_t page) {
        BkPageInfo info;
        BkUtilGetPageInfo(page, &info);
        const wchar_t* name = BkUtilGetBookName();
        SetTitle(Child(ITEM_NAME), name);
        const ConstItemBookPage* def = info.definition;
        // A picture needs a page that is in the book, a definition for it and a nonzero file id.
        const bool image = info.present && def && def->imageFileId;
        FrameShow(Child(ITEM_IMAGE), image);
        if (image) {
            // The two flags are independent: with both set the page shows an item icon at 64 by
            // 64, with neither an archive texture at 240 by 330. Dim stays 0 because this half
            // shows pictures of present pages only.
            BkPageImageSet set = {(def->flags & BK_PAGE_FLAG_ICON) ? BK_PAGE_IMAGE_ICON : BK_PAGE_IMAGE_ARCHIVE,
                                  def->imageFileId,
                                  (def->flags & BK_PAGE_FLAG_SMALL) ? BK_PAGE_IMAGE_SMALL : BK_PAGE_IMAGE_LARGE, 0};
            FrameSendMessage(Child(ITEM_IMAGE), BK_PAGE_IMAGE_MSG_SET, &set, nullptr);
        }
        // On this half the flag means no picture, so it is also 1 for a present page that has no
        // image file.
        BkSendValue(m_frameId, BK_PAPER_MSG_SET_FLAG, image ? 0 : 1);
        FrameShow(Child(ITEM_TAKE_OUT), info.present && def && (def->flags & BK_PAGE_FLAG_REMOVABLE));
        const uint32_t command = Child(ITEM_COMMAND);
        FrameShow(command, (BkContextGet()->bookDef.bookFlags & BK_BOOK_FLAG_COMMAND) != 0);
        // The book's flag decides whether the button is seen, the current map whether it can be
        // pressed: outside an outpost it is shown disabled.
        FrameEnable(command, MissionCliGetMap() == MISSION_MAP_OUTPOST);
        FrameInvalidateLayout(m_frameId);
    }

    // Each call takes its strip from the area passed by pointer. The command button goes first and
    // gets the bottom, the take-out button sits above it, and the picture is centred in what
    // remains.
    void Layout(const FrameMsgLayout& layout) {
        BkArea area = BkLayoutArea(layout.clientWidth, layout.clientHeight);
        BkLayoutTop(Child(ITEM_NAME), &area, 0);
        BkLayoutTop(Child(ITEM_DIVIDER), &area, 0);
        BkLayoutBottomCentred(Child(ITEM_COMMAND), &area, 0, BK_BUTTON_MIN_WIDTH);
        BkLayoutBottomCentred(Child(ITEM_TAKE_OUT), &area, 0, BK_BUTTON_MIN_WIDTH);
        const uint32_t image = Child(ITEM_IMAGE);
        if (FrameIsShown(image)) {
            Vec2 size = BkLayoutMeasure(image, area.x2 - area.x1);
            // With the area running from 20 to 280 and a picture 240 wide, the left edge is (20 +
            // 280 - 240) / 2 = 30.
            FrameSetRect(image, {(area.x1 + area.x2 - size.x) / 2, (area.y1 + area.y2 - size.y) / 2}, size);
        }
    }
};

// --- The right half: the page's text ---

const uint32_t TEXT_PUT_IN_BUTTON = 0;
const uint32_t TEXT_DIVIDER = 1;
const uint32_t TEXT_PICTURE = 2;
const uint32_t TEXT_BODY = 3;
const uint32_t TEXT_PUT_IN_TEXT = 4;
const uint32_t TEXT_TITLE = 5;
const uint32_t TEXT_MISSING_TEXT = 6;
const uint32_t TEXT_NUMBER_CHILD = 7;

const Vec2 PICTURE_SIZE = {101, 103};
const float NUMBER_ROOM = 32;
const float MISSING_TOP = 100;
const float MISSING_GAP = 20;
const float PUT_IN_GAP = 10;

class TextSide : public CtlInstance {
public:
    // The missing-page picture and the two fixed texts are set once here; later calls only show or
    // hide them. The body, title and number are filled for each page.
    void OnCreate(void*) override {
        CtlViewChild body = {0, BkTextMlBodyProc, nullptr};
        const uint32_t view = FrameCreate(m_frameId, BK_VIEW_STYLE, TEXT_BODY, BkViewProc, &body, nullptr);
        FrameSetMouseFlags(view, 0, 0xFFFFFFFF);
        FrameCreate(m_frameId, BK_STYLE_RELAYOUT, TEXT_TITLE, BkTextTitleProc, nullptr, nullptr);
        FrameCreate(m_frameId, BK_DIVIDER_STYLE, TEXT_DIVIDER, UiCtlDividerProc, nullptr, nullptr);
        const uint32_t picture = FrameCreate(m_frameId, BK_STYLE_RELAYOUT, TEXT_PICTURE, CtlImgProc, nullptr, nullptr);
        // Without the art the picture child still exists but has no image, so the later show and
        // layout calls work unchanged.
        if (HGrMaterial material = BkArtGetMaterial(BK_ART_MISSING_PAGE)) {
            const Vec2 dims = BkArtGetDims(BK_ART_MISSING_PAGE);
            CtlImgSetImage(picture, material, PICTURE_SIZE, {PICTURE_SIZE.x / dims.x, PICTURE_SIZE.y / dims.y}, {0, 0});
            HandleClose(material);
        }
        const uint32_t missing = FrameCreate(m_frameId, BK_STYLE_RELAYOUT, TEXT_MISSING_TEXT, BkTextTitleProc, nullptr, nullptr);
        CtlTextSetCodedText(missing, TextEncode(TEXT_MISSING));
        const uint32_t putIn =
            FrameCreate(m_frameId, BK_STYLE_RELAYOUT, TEXT_PUT_IN_BUTTON, BkStatusButtonProc, nullptr, nullptr);
        BkSendValue(putIn, BK_STATUS_MSG_SET_KIND, BK_STATUS_KIND_MISSING);
        const uint32_t putInText = FrameCreate(m_frameId, BK_STYLE_RELAYOUT, TEXT_PUT_IN_TEXT, BkTextTitleProc, nullptr, nullptr);
        CtlTextSetCodedText(putInText, TextEncode(TEXT_PUT_IN));
        FrameCreate(m_frameId, BK_STYLE_RELAYOUT, TEXT_NUMBER_CHILD, BkTextHeaderProc, nullptr, nullptr);
        BkSendValue(m_frameId, BK_PAPER_MSG_SET_SIDE, BK_PAPER_SIDE_RIGHT);
    }

    bool OnMessage(const FrameMsgHdr* hdr, void* data, void* result, uint32_t* answer) override {
        (void)result;
        switch (hdr->msgId) {
        case BK_PAGE_MSG_SET_PAGE: Set(BkValueOf(data)); break;
        // Set sends this flag to its own frame. Returning false after acting on it leaves the
        // message for the paper procedure as well.
        case BK_PAPER_MSG_SET_FLAG:
            ShowMissing(BkValueOf(data) != 0);
            return false;
        case FRAME_MSG_NOTIFY:
            // Unlike the left half's notifications, this one names the page, taken from the last
            // set-page message.
            if (IsClick(*static_cast<const FrameNotifyRecord*>(data), TEXT_PUT_IN_BUTTON))
                FrameNotify(m_frameId, BK_PAGE_NOTIFY_INSERT, m_page, nullptr);
            break;
        case FRAME_MSG_DRAWN:
            // The last page gets no corner: in a book of 10 pages, page 9 gives 9 + 1 = 10 and is
            // skipped.
            if (BkDrawsLayer(data, LAYER_PAGE_CORNER) && m_page + 1 != BkContextGet()->bookDef.pageCount)
                BkArtDrawPageCorner(m_frameId, BK_ART_CORNER_RIGHT, BkDrawClient(data));
            return false;
        case FRAME_MSG_LAYOUT: Layout(*static_cast<const FrameMsgLayout*>(data)); break;
        default: return false;
        }
        *answer = 0;
        return true;
    }

private:
    uint32_t Child(uint32_t code) const { return FrameGetChild(m_frameId, code); }

    // The page, body and title members must be stored before the flag is sent at the end, because
    // ShowMissing reads them to decide what is visible.
    void Set(uint32_t page) {
        const bool changed = page != m_page;
        m_page = page;
        BkPageInfo info;
        BkUtilGetPageInfo(page, &info);
        m_body = info.body != nullptr;
        const uint32_t view = Child(TEXT_BODY);
        if (info.body) {
            FrameSendMessage(CtlViewGetPageFrame(view), CTLTEXTML_MSG_SET_CODED_TEXT, const_cast<wchar_t*>(info.body),
                             nullptr);
            // Only a different page scrolls back to the top; setting the same page again keeps the
            // reader's place.
            if (changed)
                CtlViewSetScrollPos(view, 0);
        }
        // The page index is printed as it is, with nothing added.
        CtlTextSetCodedText(Child(TEXT_NUMBER_CHILD), TextEncodeArgs(BK_TEXT_NUMBER, TEXT_PARAM_NUM1, page, TEXT_PARAM_END));
        const wchar_t* title = BkUtilGetPageTitle(info);
        m_title = title != nullptr;
        if (title)
            CtlTextSetCodedText(Child(TEXT_TITLE), title);
        BkSendValue(m_frameId, BK_PAPER_MSG_SET_FLAG, info.present ? 0 : 1);
    }

    // Switches between two sets of children: picture and notice for a missing page; divider, body
    // and title for a present one. The page number belongs to both and is left alone. The state is
    // kept because Layout branches on it.
    void ShowMissing(bool missing) {
        m_missing = missing;
        FrameShow(Child(TEXT_PICTURE), missing);
        FrameShow(Child(TEXT_MISSING_TEXT), missing);
        // The put-in row appears only if an item for this page is found. The contents page is
        // ruled out first, so no item is looked up for it.
        const bool putIn = missing && m_page != PAGE_INDEX_TOC && BkUtilFindPageItem(m_page);
        FrameShow(Child(TEXT_PUT_IN_BUTTON), putIn);
        FrameShow(Child(TEXT_PUT_IN_TEXT), putIn);
        FrameShow(Child(TEXT_DIVIDER), !missing);
        // A present page may lack a text or a title, and then that child stays hidden.
        FrameShow(Child(TEXT_BODY), !missing && m_body);
        FrameShow(Child(TEXT_TITLE), !missing && m_title);
        FrameInvalidateLayout(m_frameId);
    }

    // The number is placed first, so it holds the bottom edge in both views and the rest shares
    // what is left above it.
    void Layout(const FrameMsgLayout& layout) {
        BkArea area = BkLayoutArea(layout.clientWidth, layout.clientHeight);
        BkLayoutBottomCentred(Child(TEXT_NUMBER_CHILD), &area, 0, 0);
        if (m_missing) {
            LayoutMissing(area);
            return;
        }
        const float gap = FrameGetFontHeight(m_frameId) / 2;
        BkLayoutTop(Child(TEXT_TITLE), &area, 0);
        BkLayoutTop(Child(TEXT_DIVIDER), &area, gap);
        // Leaves 32 units below the divider, but never moves the top past the bottom: with y1 at
        // 100 and y2 at 120 the top stops at 120 and the body gets no height.
        area.y1 = std::min(area.y1 + NUMBER_ROOM, area.y2);
        BkLayoutFill(Child(TEXT_BODY), area);
    }

    // Takes the area by value, so its cuts don't reach the caller.
    void LayoutMissing(BkArea area) {
        // Taken from the bottom edge, which lifts the put-in row 100 units above the page number's
        // strip.
        area.y2 -= MISSING_TOP;
        BkLayoutTopCentred(Child(TEXT_PICTURE), &area, MISSING_GAP, 0);
        BkLayoutTopCentred(Child(TEXT_MISSING_TEXT), &area, MISSING_GAP, 0);
        const uint32_t button = Child(TEXT_PUT_IN_BUTTON);
        const uint32_t text = Child(TEXT_PUT_IN_TEXT);
        // ShowMissing shows the button and its text together, so testing the button covers both.
        if (!FrameIsShown(button))
            return;
        const float room = area.x2 - area.x1;
        const Vec2 buttonSize = BkLayoutMeasure(button, room);
        // The text is measured at a width of at least 1, then limited to the room really left.
        // With room 200 and a button 32 wide, 200 - 32 - 10 = 158 remain; with room 40 the rest is
        // -2, so the text is measured at 1 and ends up 0 wide.
        Vec2 textSize = BkLayoutMeasure(text, std::max(room - buttonSize.x - PUT_IN_GAP, 1.0f));
        textSize.x = std::min(textSize.x, std::max(room - buttonSize.x - PUT_IN_GAP, 0.0f));
        // Centres button, gap and text as one group: room 300, button 32 and text 100 leave 158,
        // so the group starts 79 in.
        const float left = area.x1 + (room - buttonSize.x - PUT_IN_GAP - textSize.x) / 2;
        // Holds the area's lower edge; both rectangles are measured upwards from it.
        const float top = area.y2;
        FrameSetRect(button, {left, top - buttonSize.y}, buttonSize);
        // Centres the text on the button's height: for a button 32 tall and text 16 tall it starts
        // 24 above the edge, 8 below the button's top.
        FrameSetRect(text, {left + buttonSize.x + PUT_IN_GAP, top - (buttonSize.y + textSize.y) / 2}, textSize);
    }

    // Starts as the contents page, for which ShowMissing offers no put-in row.
    uint32_t m_page = PAGE_INDEX_TOC;
    bool m_missing = false;
    bool m_body = false;
    bool m_title = false;
};

}  // namespace

// The second template argument puts the paper procedure under the class; the right half does the
// same.
uint32_t BkPageItemSideProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return CtlInstanceProc<ItemSide, BkPaperProc>(hdr, data, result);
}

uint32_t BkPageTextSideProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return CtlInstanceProc<TextSide, BkPaperProc>(hdr, data, result);
}
