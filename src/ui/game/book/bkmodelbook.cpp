// The model book, BkModelBookProc of bkint.h, and its page half of bkmodel.h: a 3D book beside a
// page that unfolds, taking page items dropped on it through the contents half's cipher panel.
#include <algorithm>

#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "client/item/itemcliui.h"
#include "engine/controls/ctl.h"
#include "engine/controls/ctl3dmodel.h"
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
#include "ui/game/book/bkmodel.h"
#include "ui/game/book/bkpage.h"
#include "ui/game/book/bksheet.h"
#include "ui/game/inventory/invslot.h"
#include "ui/uictlbtn.h"
#include "ui/uictldivider.h"

namespace {

// --- The page half ---

const uint32_t PAGE_BUTTON = 0;
const uint32_t PAGE_DIVIDER = 1;
const uint32_t PAGE_VIEW = 2;
const uint32_t PAGE_TITLE = 4;

// Keeps no state of its own: each page number it receives is looked up in the context, and a press
// of the button is just reported, since the model book knows which page is shown and what follows.
class ModelPage : public CtlInstance {
public:
    void OnCreate(void*) override {
        CtlViewChild body = {0, BkTextMlBodyProc, nullptr};
        // The text is not a direct child of the page: the view hosts the body frame, and Set
        // reaches it through CtlViewGetPageFrame.
        FrameCreate(m_frameId, BK_STYLE_RELAYOUT, PAGE_VIEW, BkViewProc, &body, nullptr);
        FrameCreate(m_frameId, BK_STYLE_RELAYOUT, PAGE_TITLE, BkTextTitleProc, nullptr, nullptr);
        FrameCreate(m_frameId, BK_DIVIDER_STYLE, PAGE_DIVIDER, UiCtlDividerProc, nullptr, nullptr);
        FrameCreate(m_frameId, 0, PAGE_BUTTON, UiCtlBtnProc, const_cast<wchar_t*>(TextEncode(BK_TEXT_TAKE_OUT)), nullptr);
        // Sent to this very frame. OnMessage does not handle it, which leaves it to BkPaperProc,
        // named beside ModelPage in BkModelPageProc.
        BkSendValue(m_frameId, BK_PAPER_MSG_SET_SIDE, BK_PAPER_SIDE_RIGHT);
    }

    bool OnMessage(const FrameMsgHdr* hdr, void* data, void* result, uint32_t* answer) override {
        (void)result;
        switch (hdr->msgId) {
        case BK_PAGE_MSG_SET_PAGE: Set(BkValueOf(data)); break;
        case BK_MODEL_PAGE_MSG_ENABLE: FrameEnable(Child(PAGE_BUTTON), BkValueOf(data) != 0); break;
        case FRAME_MSG_NOTIFY: {
            const auto& note = *static_cast<const FrameNotifyRecord*>(data);
            if (note.childCode == PAGE_BUTTON && note.notifyId == CTLBTN_NOTIFY_CLICK)
                FrameNotify(m_frameId, BK_MODEL_PAGE_NOTIFY_REMOVE, 0, nullptr);
            break;
        }
        case FRAME_MSG_LAYOUT: {
            const auto& layout = *static_cast<const FrameMsgLayout*>(data);
            BkArea area = BkLayoutArea(layout.clientWidth, layout.clientHeight);
            // The view must come last, because it takes what the title, the divider and the button
            // leave.
            BkLayoutTop(Child(PAGE_TITLE), &area, 0);
            BkLayoutTop(Child(PAGE_DIVIDER), &area, FrameGetFontHeight(m_frameId));
            BkLayoutBottomCentred(Child(PAGE_BUTTON), &area, 0, BK_BUTTON_MIN_WIDTH);
            BkLayoutFill(Child(PAGE_VIEW), area);
            break;
        }
        default: return false;
        }
        *answer = 0;
        return true;
    }

private:
    uint32_t Child(uint32_t code) const { return FrameGetChild(m_frameId, code); }

    // The contents page and numbers past the book are ignored, and the page shown before stays.
    void Set(uint32_t page) {
        if (page == PAGE_INDEX_TOC || page >= BkContextGet()->bookDef.pageCount)
            return;
        BkPageInfo info;
        BkUtilGetPageInfo(page, &info);
        const uint32_t view = Child(PAGE_VIEW);
        // A page without a body or a title hides that frame instead of clearing it, so the layout
        // gives its room to the others.
        FrameShow(view, info.body != nullptr);
        if (info.body)
            FrameSendMessage(CtlViewGetPageFrame(view), CTLTEXTML_MSG_SET_CODED_TEXT, const_cast<wchar_t*>(info.body),
                             nullptr);
        const wchar_t* title = BkUtilGetPageTitle(info);
        FrameShow(Child(PAGE_TITLE), title != nullptr);
        if (title)
            CtlTextSetCodedText(Child(PAGE_TITLE), title);
        // Showing or hiding the title moves everything below it.
        FrameInvalidateLayout(m_frameId);
    }
};

// --- The model book ---

const uint32_t MODEL_CLOSE = 0;
const uint32_t MODEL_3D = 1;
const uint32_t MODEL_CONTENTS = 2;
const uint32_t MODEL_PAGE = 3;
const uint32_t MODEL_COVER = 4;

const Vec2 BOOK_SIZE = {512, 490};
const uint32_t MODEL_STYLE = 320;
const int32_t MODEL_DEPTH = 3;
const int32_t COVER_DEPTH = 1;
const int32_t CLOSE_DEPTH = 2;
const uint32_t MODEL_FILE = 329762;
const uint32_t FOLD_SEQUENCE = 810560450;
const uint32_t FOLD_SEQUENCE_FLAGS = 4;
const GrVec3 MODEL_EYE = {0, 39.5f, 0};
const Ctl3dModelLight MODEL_LIGHT = {0xFFFFFFFF, 0.1f, {1, -1, -1}, 0xFFFFFFFF, 0.75f};
const Vec2 COVER_SIZE = {128, 450};
const float FADE_SECONDS = 0.5f;
const float SMOOTH_TIME = 1.0f;
// The page counts as folded below this unfold value.
const float FOLDED = 0.1f;
// The unfold value at which the halves have reached full width and the cover begins to widen.
const float COVER_OPENS = 0.75f;
const float EDGE = 20;
const float CLOSE_INSET = 139;
const float CLOSE_Y = 400;
const int32_t NO_ITEM = -1;

// The contents half lists the model book's pages from the first.
const BkTocRange CONTENTS_RANGE = {1, 9, 1};

// The highest page in the mask, 0 for an empty mask.
uint32_t LastPresentPage(uint32_t mask) {
    // Bit n stands for page n + 1, so 0x5 holds pages 1 and 3 and gives 3.
    uint32_t page = 0;
    for (uint32_t bit = 0; bit < 32; ++bit) {
        if (mask & (1u << bit))
            page = bit + 1;
    }
    return page;
}

// Shows the contents half while the mask is empty and the page half otherwise, and hides each
// change behind a fold. Putting a page in or taking it out calls Fold, sends the request up and
// sets m_shownPage to the expected outcome. Step then closes the book, waits folded until the mask
// has caught up, swaps the halves and unfolds. Dropped items stay local: m_dropped just marks what
// the cipher panel shows until the player puts the page in.
class ModelBook : public CtlInstance {
public:
    void OnCreate(void*) override {
        // Must precede the fetching of the cover material below.
        BkArtLoad(BK_BOOK_TYPE_MODEL);
        const uint32_t model = FrameCreate(m_frameId, MODEL_STYLE, MODEL_3D, Ctl3dModelProc, nullptr, nullptr);
        FrameSetDepth(model, MODEL_DEPTH);
        GrVec3 eye = MODEL_EYE;
        FrameSendMessage(model, CTL3DMODEL_MSG_SET_EYE, &eye, nullptr);
        Ctl3dModelLight light = MODEL_LIGHT;
        FrameSendMessage(model, CTL3DMODEL_MSG_SET_LIGHT, &light, nullptr);
        wchar_t name[FILE_ID_NAME_CHARS];
        FileMakeIdName(MODEL_FILE, name);
        Ctl3dModelFile file = {name};
        FrameSendMessage(model, CTL3DMODEL_MSG_SET_MODEL, &file, nullptr);
        const uint32_t cover = FrameCreate(m_frameId, 0, MODEL_COVER, CtlImgProc, nullptr, nullptr);
        FrameSetDepth(cover, COVER_DEPTH);
        if (HGrMaterial material = BkArtGetMaterial(BK_ART_MODEL_COVER)) {
            const Vec2 dims = BkArtGetDims(BK_ART_MODEL_COVER);
            // The scale is the part of the texture that the cover uses: on a texture 256 wide, 128
            // / 256 = 0.5.
            CtlImgSetImage(cover, material, COVER_SIZE, {COVER_SIZE.x / dims.x, COVER_SIZE.y / dims.y}, {0, 0});
            // The handle fetched above belongs to this method, so it is closed once the image is
            // set.
            HandleClose(material);
        }
        const uint32_t close = FrameCreate(m_frameId, BK_BUTTON_STYLE_CLOSE, MODEL_CLOSE, BkButtonProc, nullptr, nullptr);
        FrameSetDepth(close, CLOSE_DEPTH);
        // Both halves are created hidden; ShowHalves reveals one of them when the book opens.
        CreateHost(MODEL_CONTENTS, BkCipherTocPageProc);
        CreateHost(MODEL_PAGE, BkModelPageProc);
        FrameSubscribe(m_frameId, FRAME_MSG_TIME);
        FrameSubscribe(m_frameId, UI_MSG_ITEM_SLOT_REMOVED);
        FrameSetMouseFlags(m_frameId, FRAME_MOUSE_DROP, 0);
        FrameFadeOpacity(m_frameId, 0, 1, FADE_SECONDS, FRAME_FADE_FROM_SOURCE);
    }

    bool OnMessage(const FrameMsgHdr* hdr, void* data, void* result, uint32_t* answer) override {
        (void)result;
        switch (hdr->msgId) {
        case BK_MSG_OPEN: Open(); break;
        case BK_MSG_REFRESH: Refresh(); break;
        case BK_MSG_CHANGED: ShowContents(); break;
        case UI_MSG_ITEM_SLOT_REMOVED:
            // The item waiting on the panel has left the bag, so it can no longer be put in and
            // must be forgotten.
            if (m_dropped != NO_ITEM && static_cast<const uint32_t*>(data)[1] == uint32_t(m_dropped)) {
                m_dropped = NO_ITEM;
                ShowContents();
            }
            return false;
        case FRAME_MSG_TIME: Step(static_cast<const FrameMsgTime*>(data)->smoothed); break;
        case FRAME_MSG_DROP: Drop(*static_cast<const FrameMsgDropTarget*>(data)); break;
        case FRAME_MSG_DROP_QUERY: DropQuery(*static_cast<const FrameMsgDropTarget*>(data)); break;
        case FRAME_MSG_NOTIFY: OnNotify(*static_cast<const FrameNotifyRecord*>(data)); break;
        case FRAME_MSG_LAYOUT: {
            const auto& layout = *static_cast<const FrameMsgLayout*>(data);
            // The model takes the left half and the cover starts at a quarter: at a width of 512,
            // 256 wide and from 128. The two page halves are absent here because PlaceHalves sets
            // them with every time message.
            FrameSetRect(Child(MODEL_3D), {0, 0}, {layout.clientWidth / 2, layout.clientHeight});
            FrameSetPosition(Child(MODEL_COVER), {layout.clientWidth / 4, EDGE});
            break;
        }
        case FRAME_MSG_MEASURE: *static_cast<const FrameMsgMeasure*>(data)->result = BOOK_SIZE; break;
        default: return false;
        }
        *answer = 0;
        return true;
    }

private:
    uint32_t Child(uint32_t code) const { return FrameGetChild(m_frameId, code); }
    static uint32_t Mask() { return BkContextGet()->bookDef.pageMask; }

    void CreateHost(uint32_t code, FrameProc content) {
        const uint32_t host = FrameCreate(m_frameId, FRAME_STYLE_HIDDEN, code, BkPageHostProc, nullptr, nullptr);
        FrameSetDepth(host, 0);
        BkPageHostCreate create = {0, content, nullptr};
        FrameSendMessage(host, BK_PAGE_HOST_MSG_CREATE, &create, nullptr);
    }

    // The mask decides, not m_shownPage, which runs ahead of it while a request is under way.
    void ShowHalves() {
        FrameShow(Child(MODEL_CONTENTS), Mask() == 0);
        FrameShow(Child(MODEL_PAGE), Mask() != 0);
    }

    void Open() {
        // Picks the highest page present, so a mask of 0x5 opens at page 3.
        if (Mask())
            m_shownPage = LastPresentPage(Mask());
        Refresh();
        ShowHalves();
    }

    // Fills a half but does not switch between them. A refresh may arrive in the middle of a fold,
    // when the mask changes, and the swap has to wait until Step finds the book folded.
    void Refresh() {
        if (Mask())
            ShowPage(m_shownPage);
        else
            ShowContents();
    }

    void ShowContents() {
        BkTocRange range = CONTENTS_RANGE;
        FrameSendMessage(Child(MODEL_CONTENTS), BK_PAGE_MSG_SET_PAGE, &range, nullptr);
    }

    void ShowPage(uint32_t page) {
        // The page is 0 after a removal while the old mask still stands; a refresh at that moment
        // leaves the page half as it is.
        if (page != PAGE_INDEX_TOC && page < BkContextGet()->bookDef.pageCount)
            BkSendValue(Child(MODEL_PAGE), BK_PAGE_MSG_SET_PAGE, page);
    }

    // Starts the model's sequence and the folding of the halves together. Button and contents stay
    // disabled until Step unfolds again, so a second press cannot send another request meanwhile.
    void Fold() {
        Ctl3dModelSequence sequence = {FOLD_SEQUENCE_FLAGS, FOLD_SEQUENCE};
        FrameSendMessage(Child(MODEL_3D), CTL3DMODEL_MSG_START_SEQUENCE, &sequence, nullptr);
        m_target = 0;
        m_folded = false;
        BkSendValue(Child(MODEL_PAGE), BK_MODEL_PAGE_MSG_ENABLE, 0);
        FrameEnable(Child(MODEL_CONTENTS), false);
    }

    // The item dropped on the book that is one of its pages, -1 for none.
    static int32_t DroppedPage(const FrameMsgDropTarget& drop) {
        // The data is an item id just for this kind of drag, so the kind is checked before the
        // pointer is read.
        if (drop.dataWord != INV_DRAG_ITEM || !drop.data)
            return -1;
        return BkUtilPageOfItem(*static_cast<const uint32_t*>(drop.data));
    }

    void Drop(const FrameMsgDropTarget& drop) {
        // Covers both -1, no page of this book, and 0, the contents page, which is no item.
        if (DroppedPage(drop) <= 0)
            return;
        const int32_t item = int32_t(*static_cast<const uint32_t*>(drop.data));
        // Dropping the waiting item again changes nothing, so the contents need no rebuilding.
        if (item == m_dropped)
            return;
        m_dropped = item;
        ShowContents();
    }

    void DropQuery(const FrameMsgDropTarget& drop) {
        // With a page in the book the contents half and its panel are not shown, so there is no
        // place for a drop. The result is left untouched on refusal.
        if (Mask() != 0 || !drop.dropResult)
            return;
        const int32_t page = DroppedPage(drop);
        if (page > 0 && !BkUtilIsPagePresent(uint32_t(page)))
            *drop.dropResult = BK_DROP_ACCEPT;
    }

    void OnNotify(const FrameNotifyRecord& note) {
        if (note.childCode == MODEL_CLOSE) {
            if (note.notifyId == CTLBTN_NOTIFY_CLICK)
                FrameNotify(m_frameId, BK_NOTIFY_CLOSE, 0, nullptr);
            return;
        }
        if (note.childCode == MODEL_CONTENTS) {
            switch (note.notifyId) {
            case BK_PAGE_NOTIFY_INSERT:
            case BK_PAGE_NOTIFY_GO_TO:
                // Folding comes first, so the controls are already disabled when the request goes
                // out.
                Fold();
                FrameNotify(m_frameId, BK_NOTIFY_INSERT_PAGE, note.value, nullptr);
                // Set before the mask holds the page; this difference is what keeps the book
                // folded until the item is updated.
                m_shownPage = uint32_t(note.value);
                ShowPage(m_shownPage);
                break;
            case BK_CIPHER_NOTIFY_QUERY:
                // The second value is the address at which the contents half wants the answer, -1
                // when nothing waits.
                if (note.value2)
                    *reinterpret_cast<int32_t*>(note.value2) = m_dropped;
                break;
            case BK_CIPHER_NOTIFY_DRAGGED: m_dropped = NO_ITEM; break;
            default: break;
            }
            return;
        }
        if (note.childCode == MODEL_PAGE && note.notifyId == BK_MODEL_PAGE_NOTIFY_REMOVE) {
            Fold();
            // Must come before m_shownPage is cleared below, or the window would be asked to
            // remove page 0.
            FrameNotify(m_frameId, BK_NOTIFY_REMOVE_PAGE, m_shownPage, nullptr);
            m_dropped = NO_ITEM;
            m_shownPage = 0;
            ShowContents();
        }
    }

    // The page unfolds after a fold once the book item's mask agrees with the page shown.
    void Step(float dt) {
        if (m_value != m_target) {
            // A critically damped spring, with k approximating exp(-x), so the motion hardly
            // depends on the frame rate. From value 1 at rest towards 0 with dt 0.1: x = 0.2, k =
            // 0.819, temp = 0.2, the velocity becomes -0.33 and the value 1.2 * 0.819 = 0.98.
            const float omega = 2 / SMOOTH_TIME;
            const float x = omega * dt;
            const float k = 1 / (1 + x + 0.5f * x * x + 0.16666667f * x * x * x);
            const float change = m_value - m_target;
            const float temp = (m_velocity + omega * change) * dt;
            m_velocity = (m_velocity - omega * temp) * k;
            m_value = m_target + (change + temp) * k;
        }
        // After putting in page 3 the mask is still 0 and the two disagree; after a removal the
        // page is 0 and the mask is not. Either way the book waits folded for the item's update.
        const bool agrees = (m_shownPage != 0) == (Mask() != 0);
        if (!m_folded && m_value < FOLDED && agrees) {
            m_target = 1;
            // The value may have sunk further during the wait; unfolding starts from the same
            // point each time.
            m_value = FOLDED;
            // Keeps this block from running again before the next Fold.
            m_folded = true;
            ShowHalves();
            BkSendValue(Child(MODEL_PAGE), BK_MODEL_PAGE_MSG_ENABLE, 1);
            FrameEnable(Child(MODEL_CONTENTS), true);
        }
        // Called even when nothing moves, so a new window size is picked up too.
        PlaceHalves();
    }

    void PlaceHalves() {
        Vec2 size = BOOK_SIZE;
        FrameGetRects(m_frameId, nullptr, &size, nullptr, nullptr);
        const float w = size.x;
        const float h = size.y;
        // The last quarter of the unfolding belongs to the cover: the value 0.75 gives 0, 0.875
        // gives 0.5 and 1 gives 1. At a width of 512 the cover is then 0, 64 and 128 wide.
        const float factor = std::max(0.0f, (m_value - COVER_OPENS) * 4);
        const float coverWidth = w / 4 * factor;
        const uint32_t cover = Child(MODEL_COVER);
        FrameShow(cover, factor >= 0.1f);
        // A cover narrower than a tenth of its full width is hidden and not resized.
        if (factor >= 0.1f) {
            FrameSetSize(cover, {coverWidth, h - 2 * EDGE});
            FrameSetChildOffset(cover, {-w / 4 * (1 - m_value), 0});
        }
        // The first three quarters belong to the halves: 1.3333334 is 1 / 0.75, so the value 0.375
        // gives 0.5, and full width is reached just as the cover starts.
        const float u = m_value > COVER_OPENS ? 1 : m_value * 1.3333334f;
        const float x = w / 4 + coverWidth - 0.5f;
        const float width = 0.75f * w * u;
        // Both halves are placed, the hidden one too, so that it already stands right when Step
        // swaps them.
        for (uint32_t code : {MODEL_CONTENTS, MODEL_PAGE}) {
            const uint32_t half = Child(code);
            FrameSetRect(half, {x, EDGE}, {width, h - 2 * EDGE});
            // Shifts the contents left by the part still folded away, so the half slides out
            // instead of being squeezed: at a width of 512 and u = 0.5 it is 192 wide and shifted
            // by 192.
            FrameSetChildOffset(half, {-(1 - u) * 0.75f * w, 0});
        }
        // Follows the right edge of the halves, so the button travels with the fold.
        FrameSetPosition(Child(MODEL_CLOSE), {x + width - CLOSE_INSET, CLOSE_Y});
    }

    // False from Fold until Step starts unfolding, true otherwise, even with the book fully open.
    bool m_folded = true;
    int32_t m_dropped = NO_ITEM;
    // The page shown or expected, 1-based; 0 when the contents are.
    uint32_t m_shownPage = 0;
    // How far the book is unfolded, 0 closed and 1 open. It starts equal to its target, so a new
    // book does not move.
    float m_value = 1;
    float m_target = 1;
    // Kept between steps, so a fold that begins during an unfolding turns round smoothly.
    float m_velocity = 0;
};

}  // namespace

uint32_t BkModelBookProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return CtlInstanceProc<ModelBook>(hdr, data, result);
}

uint32_t BkModelPageProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return CtlInstanceProc<ModelPage, BkPaperProc>(hdr, data, result);
}
