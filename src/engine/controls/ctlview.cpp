// The scrolling view of ctlview.h.
#include "engine/controls/ctlview.h"

#include <cmath>

#include "base/rtl/assertion.h"
#include "engine/controls/ctl.h"
#include "engine/controls/ctlscroll.h"
#include "engine/frame/frinput.h"

namespace {

// Shows one page frame through a clip frame and scrolls it with bars that the layout makes and
// destroys as needed. ViewLayout measures the page, settles the bars and sets their ranges; the
// bars hold the scroll positions, and MovePage turns these into an offset of the clip's children.
// Wheel input and bar notifications act on a bar first, and the page follows. Control
// notifications from the page pass through the clip and the view to the view's owner. Control
// messages the view does not know go the other way, to the page.
const int32_t DEFAULT_STEP = 32;
const uint32_t CHILD_STYLE = FRAME_STYLE_PARENT_RELAYOUT | FRAME_STYLE_PARENT_UPDATE;
const uint32_t HORZ_BAR_STYLE = CTLSCROLL_STYLE_HORIZONTAL | FRAME_STYLE_PARENT_RELAYOUT;
const uint32_t VERT_BAR_STYLE = FRAME_STYLE_PARENT_RELAYOUT;
const uint32_t VERT_STYLES = CTL_VIEW_STYLE_SCROLL_ON_LEFT | CTL_VIEW_STYLE_SCROLL_ON_RIGHT;
const uint32_t HORZ_STYLES = CTL_VIEW_STYLE_SCROLL_ON_BOTTOM | CTL_VIEW_STYLE_SCROLL_ON_TOP;
// A page must pass the view by more than this before it scrolls.
const float VIEW_FIT_SLACK = 0.1f;
// The bars keep this much from the page.
const float BAR_GAP = 4;
const uint32_t PLACE_HEADER = FRAME_PLACE_TOP | FRAME_PLACE_FILL_WIDTH | FRAME_PLACE_TAKE_HEIGHT;

// The scroll position is not kept here but in the bars, so a bar that is destroyed takes its
// position with it and the page returns to offset 0 on that axis.
struct ViewState {
    int32_t step = DEFAULT_STEP;
    uint32_t frameId = 0;
    uint32_t showBars = 1;
};

uint32_t Clip(const ViewState* s) {
    return FrameGetChild(s->frameId, CTL_VIEW_CHILD_CLIP);
}

uint32_t Page(const ViewState* s) {
    uint32_t clip = Clip(s);
    return clip ? FrameGetChild(clip, 0) : 0;
}

uint32_t Bar(const ViewState* s, uint32_t code) {
    return FrameGetChild(s->frameId, code);
}

// Four zeros stand for an axis without a bar.
CtlViewScrollData ScrollData(uint32_t bar) {
    if (!bar)
        return {0, 0, 0, 0};
    CtlScrollRange range = CtlScrollGetRange(bar);
    return {int32_t(CtlScrollGetPageSize(bar)), range.min, range.max, CtlScrollGetPosition(bar)};
}

// Positions count from the left and the top, while y grows upward: the page goes left by the
// horizontal position and up by the vertical one. A page of 300 in a view of 100 lies at y -200 to
// 100; at position 50 the offset of +50 puts it at -150 to 150.
void MovePage(const ViewState* s) {
    uint32_t horz = Bar(s, CTL_VIEW_CHILD_HORZ_SCROLL);
    uint32_t vert = Bar(s, CTL_VIEW_CHILD_VERT_SCROLL);
    Vec2 offset = {horz ? -float(CtlScrollGetPosition(horz)) : 0, vert ? float(CtlScrollGetPosition(vert)) : 0};
    FrameSetChildOffset(Clip(s), offset);
}

void CreateChild(uint32_t parentId, uint32_t code, const CtlViewChild& child) {
    FrameCreate(parentId, child.style | CHILD_STYLE, code, child.proc, child.param, nullptr);
}

void CreatePage(ViewState* s, const CtlViewChild& page) {
    FrameDestroyChildren(Clip(s));
    CreateChild(Clip(s), 0, page);
}

// An axis that can scroll is passed as 0 instead of the free length, so that the page is not
// measured against the view there.
Vec2 MeasurePage(uint32_t page, uint32_t style, Vec2 free) {
    Vec2 size = {0, 0};
    FrameMeasure(&size, page, Vec2{(style & HORZ_STYLES) ? 0 : free.x, (style & VERT_STYLES) ? 0 : free.y});
    return size;
}

// Makes, places or drops one bar; answers whether it is there.
bool LayoutBar(ViewState* s, uint32_t code, bool wanted, FrameProc skin, uint32_t placeFlags, uint32_t edge,
               MathRect* free) {
    uint32_t bar = Bar(s, code);
    if (!wanted) {
        if (bar)
            FrameDestroy(bar);
        return false;
    }
    if (!bar) {
        uint32_t style = code == CTL_VIEW_CHILD_HORZ_SCROLL ? HORZ_BAR_STYLE : VERT_BAR_STYLE;
        bar = FrameCreate(s->frameId, style, code, CtlScrollProc, nullptr, nullptr);
        if (skin)
            FramePushClass(bar, skin, 0);
    }
    // Hidden bars still exist and are placed, so positions can still be set by message while they
    // are out of sight.
    FrameShow(bar, s->showBars != 0);
    FrameMarginsPlace(bar, placeFlags, free, nullptr);
    FrameMarginsAdjust(BAR_GAP, edge, free);
    return true;
}

// Order matters: the header takes its height first, the page is measured in what is left, then the
// vertical and the horizontal bar each cut the free rectangle down, and the clip gets the rest.
// The page is placed after that because its position depends on the final free size. Without a
// page nothing is laid out, the header included.
void ViewLayout(ViewState* s, uint32_t style, float width, float height) {
    uint32_t page = Page(s);
    if (!page)
        return;
    Vec2 before = {0, 0};
    FrameGetRects(page, nullptr, &before, nullptr, nullptr);
    MathRect free = {0, 0, width, height};
    uint32_t header = FrameGetChild(s->frameId, CTL_VIEW_CHILD_HEADER);
    bool headerShown = header && FrameIsShown(header);
    // y2 is the top edge; it is kept from before the header is placed, for the header's second
    // placement below.
    float headerTop = free.y2;
    if (headerShown)
        FrameMarginsPlace(header, PLACE_HEADER, &free, nullptr);
    Vec2 measuredFree = {free.x2 - free.x1, free.y2 - free.y1};
    Vec2 size = MeasurePage(page, style, measuredFree);
    FrameProc skin = nullptr;
    // Asked through a message, so the class can be supplied from outside; when nothing answers,
    // skin stays null and LayoutBar pushes no class.
    FrameSendMessage(s->frameId, CTL_VIEW_MSG_GET_SCROLL_CLASS, nullptr, &skin);
    bool always = (style & CTL_VIEW_STYLE_SCROLL_ALWAYS) != 0;
    bool left = (style & CTL_VIEW_STYLE_SCROLL_ON_LEFT) != 0;
    // Compared with the room before any bar was placed. A page of 100.05 in a view of 100 is
    // within the slack and gets no bar; one of 100.2 gets it.
    bool vertical = (style & VERT_STYLES) && (always || size.y > measuredFree.y + VIEW_FIT_SLACK);
    bool hasVert =
        LayoutBar(s, CTL_VIEW_CHILD_VERT_SCROLL, vertical, skin,
                  FRAME_PLACE_FILL_HEIGHT | FRAME_PLACE_TAKE_WIDTH | (left ? FRAME_PLACE_LEFT : FRAME_PLACE_RIGHT),
                  left ? FRAME_EDGE_LEFT : FRAME_EDGE_RIGHT, &free);
    bool bottom = (style & CTL_VIEW_STYLE_SCROLL_ON_BOTTOM) != 0;
    // Uses the same measurement as the vertical test, so the width taken by a vertical bar does
    // not by itself bring a horizontal one.
    bool horizontal = (style & HORZ_STYLES) && (always || size.x > measuredFree.x + VIEW_FIT_SLACK);
    bool hasHorz =
        LayoutBar(s, CTL_VIEW_CHILD_HORZ_SCROLL, horizontal, skin,
                  FRAME_PLACE_FILL_WIDTH | FRAME_PLACE_TAKE_HEIGHT | (bottom ? FRAME_PLACE_BOTTOM : FRAME_PLACE_TOP),
                  bottom ? FRAME_EDGE_BOTTOM : FRAME_EDGE_TOP, &free);
    // The header spans the width the bars leave, at the top of the view.
    if (headerShown) {
        MathRect row = {free.x1, free.y2, free.x2, headerTop};
        FrameMarginsPlace(header, FRAME_PLACE_TOP | FRAME_PLACE_FILL_WIDTH, &row, nullptr);
    }
    Vec2 freeSize = {free.x2 - free.x1, free.y2 - free.y1};
    // When the bars took room the page is measured again, since a smaller width can, for instance,
    // make wrapped text taller. The bars stay as decided from the first measurement.
    if (freeSize.x != measuredFree.x || freeSize.y != measuredFree.y)
        size = MeasurePage(page, style, freeSize);
    if (hasVert) {
        uint32_t bar = Bar(s, CTL_VIEW_CHILD_VERT_SCROLL);
        CtlScrollSetPageSize(bar, uint32_t(std::lround(freeSize.y)));
        // Rounded up, so that the range covers the last partial unit: a page of 250.2 gives 0 to
        // 251.
        CtlScrollSetRange(bar, CtlScrollRange{0, int32_t(std::ceil(size.y))});
    }
    if (hasHorz) {
        uint32_t bar = Bar(s, CTL_VIEW_CHILD_HORZ_SCROLL);
        CtlScrollSetPageSize(bar, uint32_t(std::lround(freeSize.x)));
        CtlScrollSetRange(bar, CtlScrollRange{0, int32_t(std::ceil(size.x))});
    }
    FrameMarginsPlace(Clip(s), FRAME_PLACE_FILL_WIDTH | FRAME_PLACE_FILL_HEIGHT, &free, nullptr);
    // A page narrower than the view can be pushed to the right: a width of 150 in 200 gives x 50.
    float x = (style & CTL_VIEW_STYLE_PAGE_RIGHT) && size.x < freeSize.x ? freeSize.x - size.x : 0;
    // By default the page's top meets the view's top: a height of 60 in 100 gives y 40, a height
    // of 300 gives -200. The bottom style puts only a shorter page at 0; a taller one still starts
    // from its top.
    float y = (style & CTL_VIEW_STYLE_PAGE_BOTTOM) && size.y < freeSize.y ? 0 : freeSize.y - size.y;
    FrameSetRect(page, Vec2{x, y}, size);
    MovePage(s);
    bool shown = (hasVert || hasHorz) && s->showBars;
    FrameSetMouseFlags(s->frameId, shown ? FRAME_MOUSE_WHEEL : 0, shown ? 0 : FRAME_MOUSE_WHEEL);
    if (size.x == before.x && size.y == before.y)
        return;
    // The record lives on the stack and its address is the notification's value, so a receiver
    // must copy what it wants to keep.
    CtlViewPageInfo info = {size.x, size.y, ScrollData(Bar(s, CTL_VIEW_CHILD_HORZ_SCROLL)),
                            ScrollData(Bar(s, CTL_VIEW_CHILD_VERT_SCROLL))};
    FrameNotify(s->frameId, CTL_VIEW_NOTIFY_PAGE_SIZE, uintptr_t(&info), nullptr);
}

// The wheel drives the vertical bar, and the horizontal one only when there is no vertical. The
// button field carries the direction: a value of 0 or less scrolls forward by the step, a positive
// one back.
void ViewOnWheel(const ViewState* s, const FrameMsgMouse& mouse) {
    uint32_t bar = Bar(s, CTL_VIEW_CHILD_VERT_SCROLL);
    if (!bar)
        bar = Bar(s, CTL_VIEW_CHILD_HORZ_SCROLL);
    if (bar)
        CtlScrollAnimate(bar, int32_t(mouse.button) < 1 ? s->step : -s->step);
}

// Answers true for the notifications the view ends itself.
bool ViewOnNotify(const ViewState* s, const FrameNotifyRecord& record) {
    if (record.notifyId < FRAME_NOTIFY_EX)
        return false;
    if (record.childCode == CTL_VIEW_CHILD_CLIP) {
        FrameNotify(s->frameId, record.notifyId, record.value, reinterpret_cast<void*>(record.value2));
        return true;
    }
    if (record.childCode != CTL_VIEW_CHILD_HORZ_SCROLL && record.childCode != CTL_VIEW_CHILD_VERT_SCROLL)
        return false;
    uint32_t bar = record.childId;
    int32_t page = int32_t(CtlScrollGetPageSize(bar));
    switch (record.notifyId) {
    case CTLSCROLL_NOTIFY_STEP_FORWARD:
        CtlScrollAnimate(bar, s->step);
        return true;
    case CTLSCROLL_NOTIFY_STEP_BACK:
        CtlScrollAnimate(bar, -s->step);
        return true;
    case CTLSCROLL_NOTIFY_PAGE_FORWARD:
        // Paging keeps one step of the old content visible: a page size of 200 with the step of 32
        // moves by 168.
        CtlScrollAnimate(bar, page - s->step);
        return true;
    case CTLSCROLL_NOTIFY_PAGE_BACK:
        CtlScrollAnimate(bar, s->step - page);
        return true;
    case CTLSCROLL_NOTIFY_POSITION:
        CtlScrollSetPosition(bar, int32_t(record.value));
        MovePage(s);
        return true;
    default:
        return false;
    }
}

void SetPosition(const ViewState* s, uint32_t code, int32_t position) {
    uint32_t bar = Bar(s, code);
    // Ignored while the bar does not exist, so a position sent before the layout has made the bar
    // is lost.
    if (!bar || CtlScrollGetPosition(bar) == position)
        return;
    CtlScrollSetPosition(bar, position);
    MovePage(s);
}

// Asks each existing bar to bring the rectangle into view. The edges are rounded outward so that
// no fraction is cut off. The page is not moved here; that follows when a bar sends
// CTLSCROLL_NOTIFY_POSITION.
void ShowRect(const ViewState* s, const MathRect& rect) {
    ASSERT_MSG(MathRectIsValid(rect), "MathRectIsValid(data)");
    if (uint32_t horz = Bar(s, CTL_VIEW_CHILD_HORZ_SCROLL))
        CtlScrollShowRange(horz, CtlScrollRange{int32_t(std::floor(rect.x1)), int32_t(std::ceil(rect.x2))});
    if (uint32_t vert = Bar(s, CTL_VIEW_CHILD_VERT_SCROLL)) {
        int32_t max = CtlScrollGetRange(vert).max;
        // Turns the upward y into a distance from the page's top: with a maximum of 300, a
        // rectangle from y 100 to 150 becomes the range 150 to 200.
        CtlScrollShowRange(vert, CtlScrollRange{max - int32_t(std::ceil(rect.y2)), max - int32_t(std::floor(rect.y1))});
    }
}

void ViewRelayout(const ViewState* s) {
    FrameInvalidateLayout(s->frameId);
}

// The view's own messages, or any other control message for the page.
uint32_t ViewOnControlMessage(ViewState* s, const FrameMsgHdr* hdr, void* data, void* result) {
    switch (hdr->msgId) {
    case CTL_VIEW_MSG_SHOW_HEADER: {
        uint32_t header = FrameGetChild(s->frameId, CTL_VIEW_CHILD_HEADER);
        ASSERT_MSG(header, "headerId");
        if (header)
            FrameShow(header, data != nullptr);
        ViewRelayout(s);
        return 1;
    }
    case CTL_VIEW_MSG_SET_SCROLL_POS:
        SetPosition(s, CTL_VIEW_CHILD_VERT_SCROLL, int32_t(intptr_t(data)));
        return 1;
    case CTL_VIEW_MSG_SET_HORZ_SCROLL_POS:
        SetPosition(s, CTL_VIEW_CHILD_HORZ_SCROLL, int32_t(intptr_t(data)));
        return 1;
    case CTL_VIEW_MSG_CREATE_PAGE:
        CreatePage(s, *static_cast<const CtlViewChild*>(data));
        return 1;
    case CTL_VIEW_MSG_CREATE_HEADER:
        if (uint32_t old = FrameGetChild(s->frameId, CTL_VIEW_CHILD_HEADER))
            FrameDestroy(old);
        CreateChild(s->frameId, CTL_VIEW_CHILD_HEADER, *static_cast<const CtlViewChild*>(data));
        return 1;
    case CTL_VIEW_MSG_SET_STEP:
        s->step = int32_t(intptr_t(data));
        return 1;
    case CTL_VIEW_MSG_SHOW_RECT:
        ShowRect(s, *static_cast<const MathRect*>(data));
        return 1;
    case CTL_VIEW_MSG_SHOW_SCROLL_BARS:
        s->showBars = data != nullptr;
        ViewRelayout(s);
        return 1;
    case CTL_VIEW_MSG_GET_VERT_SCROLL_DATA:
    case CTL_VIEW_MSG_GET_HORZ_SCROLL_DATA: {
        ASSERT_MSG(result, "scrollData");
        uint32_t code =
            hdr->msgId == CTL_VIEW_MSG_GET_VERT_SCROLL_DATA ? CTL_VIEW_CHILD_VERT_SCROLL : CTL_VIEW_CHILD_HORZ_SCROLL;
        if (result)
            *static_cast<CtlViewScrollData*>(result) = ScrollData(Bar(s, code));
        return 1;
    }
    case CTL_VIEW_MSG_GET_PAGE_FRAME:
        ASSERT_MSG(result, "pageId");
        if (result)
            *static_cast<uint32_t*>(result) = Page(s);
        return 1;
    case CTL_VIEW_MSG_GET_HEADER_FRAME:
        ASSERT_MSG(result, "headerId");
        if (result)
            *static_cast<uint32_t*>(result) = FrameGetChild(s->frameId, CTL_VIEW_CHILD_HEADER);
        return 1;
    case CTL_VIEW_MSG_GET_SCROLL_CLASS:
        // Has its own case so that ViewLayout's question is not passed on to the page. The view
        // names no class itself.
        return FrameDefProc(hdr, data, result);
    default: {
        uint32_t answer = 0;
        // The page gets the message first and its answer is returned; FrameDefProc also sees the
        // message, but its return value is dropped. Without a page the answer is 0.
        if (uint32_t page = Page(s))
            answer = FrameSendMessage(page, hdr->msgId, data, result);
        FrameDefProc(hdr, data, result);
        return answer;
    }
    }
}

void ViewCreate(const FrameMsgHdr* hdr, const CtlViewChild* page) {
    ViewState* s = CtlInstanceCreate<ViewState>(hdr);
    s->frameId = hdr->frameId;
    uint32_t style = hdr->style;
    ASSERT_MSG(!((style & CTL_VIEW_STYLE_SCROLL_ON_LEFT) && (style & CTL_VIEW_STYLE_SCROLL_ON_RIGHT)),
               "!(FrameTestStyles(m_frame, CTL_VIEW_STYLE_SCROLL_ON_LEFT) && FrameTestStyles(m_frame, "
               "CTL_VIEW_STYLE_SCROLL_ON_RIGHT))");
    ASSERT_MSG(!((style & CTL_VIEW_STYLE_SCROLL_ON_BOTTOM) && (style & CTL_VIEW_STYLE_SCROLL_ON_TOP)),
               "!(FrameTestStyles(m_frame, CTL_VIEW_STYLE_SCROLL_ON_BOTTOM) && FrameTestStyles(m_frame, "
               "CTL_VIEW_STYLE_SCROLL_ON_TOP))");
    // The clip must exist before CreatePage, which makes the page its child; the frame id stored
    // above is needed for that lookup too.
    uint32_t clip = FrameCreate(hdr->frameId, CHILD_STYLE, CTL_VIEW_CHILD_CLIP, CtlViewClipProc, nullptr, nullptr);
    FrameSetMouseFlags(clip, 0, ~0u);
    FrameSetChildOffset(clip, Vec2{0, 0});
    if (page)
        CreatePage(s, *page);
}

}  // namespace

// Passes the page's control notifications up as the clip's own, so ViewOnNotify recognizes them by
// the clip's child code. Returning 1 keeps them from the default procedure.
uint32_t CtlViewClipProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId == FRAME_MSG_NOTIFY && hdr->frameId) {
        const auto* record = static_cast<const FrameNotifyRecord*>(data);
        if (record->notifyId >= FRAME_NOTIFY_EX) {
            FrameNotify(hdr->frameId, record->notifyId, record->value, reinterpret_cast<void*>(record->value2));
            return 1;
        }
    }
    return FrameDefProc(hdr, data, result);
}

uint32_t CtlViewProc(const FrameMsgHdr* hdr, void* data, void* result) {
    switch (hdr->msgId) {
    case FRAME_MSG_BASE_QUERY:
        static_cast<FrameBaseQuery*>(data)->baseProc = CtlDefProc;
        return 0;
    case FRAME_MSG_CLASS_INIT:
    case FRAME_MSG_CLASS_SHUTDOWN:
        return 0;
    case FRAME_MSG_CREATE:
        ViewCreate(hdr, *static_cast<const CtlViewChild* const*>(data));
        return 0;
    case FRAME_MSG_DESTROY:
        CtlInstanceDestroy<ViewState>(hdr);
        return 0;
    default:
        break;
    }
    if (!hdr->frameId)
        return FrameDefProc(hdr, data, result);
    ASSERT_MSG(*hdr->param, "ptr");
    ViewState* s = CtlInstanceFromParam<ViewState>(hdr);
    // Control messages return the handler's answer directly, while the toolkit messages below go
    // on to FrameDefProc unless the view ended a notification.
    if (hdr->msgId >= FRAME_MSG_EX)
        return ViewOnControlMessage(s, hdr, data, result);
    switch (hdr->msgId) {
    case FRAME_MSG_WHEEL:
        ViewOnWheel(s, *static_cast<const FrameMsgMouse*>(data));
        break;
    case FRAME_MSG_NOTIFY:
        if (ViewOnNotify(s, *static_cast<const FrameNotifyRecord*>(data)))
            return 1;
        break;
    case FRAME_MSG_LAYOUT: {
        const auto* layout = static_cast<const FrameMsgLayout*>(data);
        ViewLayout(s, hdr->style, layout->clientWidth, layout->clientHeight);
        break;
    }
    case FRAME_MSG_MEASURE: {
        auto* measure = static_cast<FrameMsgMeasure*>(data);
        // The view asks for its page's size, cut to the room offered: a page 500 wide in 300 asks
        // for 300. Without a page the result is not written here.
        if (uint32_t page = Page(s)) {
            Vec2 size = {0, 0};
            FrameMeasure(&size, page, Vec2{measure->availWidth, measure->availHeight});
            *measure->result = {MathMinF(size.x, measure->availWidth), MathMinF(size.y, measure->availHeight)};
        }
        break;
    }
    default:
        break;
    }
    return FrameDefProc(hdr, data, result);
}

void CtlViewCreatePage(uint32_t frameId, const CtlViewChild& page) {
    FrameSendMessage(frameId, CTL_VIEW_MSG_CREATE_PAGE, const_cast<CtlViewChild*>(&page), nullptr);
}

void CtlViewCreateHeader(uint32_t frameId, const CtlViewChild& header) {
    FrameSendMessage(frameId, CTL_VIEW_MSG_CREATE_HEADER, const_cast<CtlViewChild*>(&header), nullptr);
}

uint32_t CtlViewGetPageFrame(uint32_t frameId) {
    uint32_t page = 0;
    FrameSendMessage(frameId, CTL_VIEW_MSG_GET_PAGE_FRAME, nullptr, &page);
    return page;
}

uint32_t CtlViewGetHeaderFrame(uint32_t frameId) {
    uint32_t header = 0;
    FrameSendMessage(frameId, CTL_VIEW_MSG_GET_HEADER_FRAME, nullptr, &header);
    return header;
}

void CtlViewShowHeader(uint32_t frameId, bool show) {
    // The flag travels as the pointer itself: null hides the header, anything else shows it.
    FrameSendMessage(frameId, CTL_VIEW_MSG_SHOW_HEADER, reinterpret_cast<void*>(uintptr_t(show)), nullptr);
}

void CtlViewShowScrollBars(uint32_t frameId, bool show) {
    FrameSendMessage(frameId, CTL_VIEW_MSG_SHOW_SCROLL_BARS, reinterpret_cast<void*>(uintptr_t(show)), nullptr);
}

void CtlViewSetStep(uint32_t frameId, int32_t step) {
    FrameSendMessage(frameId, CTL_VIEW_MSG_SET_STEP, reinterpret_cast<void*>(intptr_t(step)), nullptr);
}

void CtlViewSetScrollPos(uint32_t frameId, int32_t position) {
    FrameSendMessage(frameId, CTL_VIEW_MSG_SET_SCROLL_POS, reinterpret_cast<void*>(intptr_t(position)), nullptr);
}

void CtlViewSetHorzScrollPos(uint32_t frameId, int32_t position) {
    FrameSendMessage(frameId, CTL_VIEW_MSG_SET_HORZ_SCROLL_POS, reinterpret_cast<void*>(intptr_t(position)), nullptr);
}

void CtlViewShowRect(uint32_t frameId, const MathRect& rect) {
    FrameSendMessage(frameId, CTL_VIEW_MSG_SHOW_RECT, const_cast<MathRect*>(&rect), nullptr);
}

CtlViewScrollData CtlViewGetVertScrollData(uint32_t frameId) {
    // Zeroed first, so a view without that bar and a frame that does not answer read the same.
    CtlViewScrollData data = {0, 0, 0, 0};
    FrameSendMessage(frameId, CTL_VIEW_MSG_GET_VERT_SCROLL_DATA, nullptr, &data);
    return data;
}

CtlViewScrollData CtlViewGetHorzScrollData(uint32_t frameId) {
    CtlViewScrollData data = {0, 0, 0, 0};
    FrameSendMessage(frameId, CTL_VIEW_MSG_GET_HORZ_SCROLL_DATA, nullptr, &data);
    return data;
}
