// The page control of ctlpage.h. A page has child code c (c >= 0 as int32_t), its button ~c.
#include "engine/controls/ctlpage.h"

#include <cfloat>
#include <cmath>

#include "base/rtl/array.h"
#include "base/rtl/assertion.h"
#include "engine/controls/ctl.h"
#include "engine/controls/ctlbtn.h"
#include "engine/frame/frcontent.h"

namespace {

const uint32_t PAGE_STYLE = FRAME_STYLE_PARENT_UPDATE;
const uint32_t PAGE_BUTTON_STYLE = CTLBTN_STYLE_ACT_ON_PRESS | FRAME_STYLE_PARENT_RELAYOUT;
// Styles that tie the control's size to the current page; a change of page then needs its layout
// at once, see PageRelayout.
const uint32_t LAYOUT_STYLES = CTL_PAGE_STYLE_PAGE_HEIGHT | CTL_PAGE_STYLE_PAGE_WIDTH;
// Handed out by the control's own case for CTL_PAGE_MSG_GET_ART. Its null procs make SetLookClass
// add no class.
const CtlPageArt DEFAULT_ART = {nullptr, nullptr, 0, 1.0f, 0, 20.0f, 0};

// One per control frame, made on FRAME_MSG_CREATE and freed on FRAME_MSG_DESTROY. `current` is the
// shown page's code, or -1 before the first page; signed because page codes are not negative.
struct PageState {
    uint32_t frameId = 0;
    int32_t current = -1;
};

// The sign bit tells the two kinds of children apart: page 0 has button 0xFFFFFFFF, page 3 has
// 0xFFFFFFFC. Applying ~ again leads back to the page, so no table of pairs is needed.
bool IsBtnCode(uint32_t code) {
    return int32_t(code) < 0;
}

// The buttons in child order.
void Buttons(uint32_t frameId, TArray<uint32_t>* buttons) {
    for (uint32_t child = FrameGetRelative(frameId, FRAME_REL_FIRST_CHILD, 0); child;
         child = FrameGetRelative(frameId, FRAME_REL_NEXT_SIBLING, child))
        if (IsBtnCode(FrameGetChildCode(child)))
            buttons->Add(child);
}

// The other half of the children, also in child order; hidden pages are included.
void Pages(uint32_t frameId, TArray<uint32_t>* pages) {
    for (uint32_t child = FrameGetRelative(frameId, FRAME_REL_FIRST_CHILD, 0); child;
         child = FrameGetRelative(frameId, FRAME_REL_NEXT_SIBLING, child))
        if (!IsBtnCode(FrameGetChildCode(child)))
            pages->Add(child);
}

// Hidden buttons count as well, so hiding the lone button does not change the answer. A control
// without buttons also counts as single when it has the style.
bool IsSingle(uint32_t frameId, uint32_t style) {
    if (!(style & CTL_PAGE_STYLE_SINGLE))
        return false;
    TArray<uint32_t> buttons;
    Buttons(frameId, &buttons);
    return buttons.Count() <= 1;
}

// The look is asked for by message, so a handler that answers ahead of the control's own case can
// supply another one. Starting from the default keeps the result defined if nobody writes it. The
// `single` flag travels in the data pointer itself.
CtlPageArt Art(uint32_t frameId, bool single) {
    CtlPageArt art = DEFAULT_ART;
    FrameSendMessage(frameId, CTL_PAGE_MSG_GET_ART, reinterpret_cast<void*>(uintptr_t(single)), &art);
    return art;
}

// Pushes the look's class, or puts it into the class pushed before; the index lives in the user word.
void SetLookClass(uint32_t frameId, FrameProc proc) {
    // A user word of 0 means that no look class has been pushed on this frame yet.
    uint32_t index = uint32_t(FrameGetUserData(frameId));
    if (index) {
        // Replacing the class in its place keeps repeated look changes from stacking up classes. A
        // null proc leaves the earlier class in force.
        if (proc)
            FrameSetClass(frameId, index, proc, 0);
        return;
    }
    if (proc)
        FrameSetUserData(frameId, FramePushClass(frameId, proc, 0));
}

// Without a page-size style the layout stays queued; with one it is carried out before this
// returns.
void PageRelayout(uint32_t frameId, uint32_t style) {
    FrameInvalidate(frameId);
    FrameInvalidateLayout(frameId);
    if (style & LAYOUT_STYLES)
        FrameUpdateLayout(frameId);
}

// Switches pages: the old page and button are put back first, then the new ones are brought up. A
// missing page or button is skipped, yet the code still becomes the current one.
void ShowPage(PageState* s, uint32_t style, uint32_t code, bool notify) {
    ASSERT_MSG(!IsBtnCode(code), "!IsBtnCode(code)");
    // Asking for the current page does nothing, so a second click on its button sends no
    // notification.
    if (IsBtnCode(code) || int32_t(code) == s->current)
        return;
    if (s->current >= 0) {
        if (uint32_t old = FrameGetChild(s->frameId, uint32_t(s->current)))
            FrameShow(old, false);
        // The old button goes back to depth -1, the value AddPage gives new buttons, while the
        // current one has 1.
        if (uint32_t button = FrameGetChild(s->frameId, ~uint32_t(s->current))) {
            CtlBtnSetChecked(button, false);
            FrameSetDepth(button, -1);
        }
    }
    uint32_t page = FrameGetChild(s->frameId, code);
    if (page)
        FrameShow(page, true);
    if (uint32_t button = FrameGetChild(s->frameId, ~code)) {
        CtlBtnSetChecked(button, true);
        FrameSetDepth(button, 1);
    }
    PageRelayout(s->frameId, style);
    s->current = int32_t(code);
    // Done after `current` is set, so code that runs during the activation and asks for the
    // current page gets the new one.
    if (page)
        FrameActivate(page);
    // Comes last, when the switch is complete. Clicks ask for it; CtlPageShowPage and AddPage do
    // not.
    if (notify)
        FrameNotify(s->frameId, CTL_PAGE_NOTIFY_CHANGED, code, nullptr);
}

// Creates a page and its button under complementary codes and returns the page's frame, or 0 for a
// code in the button range.
uint32_t AddPage(PageState* s, uint32_t style, const CtlPageAdd& add) {
    ASSERT_MSG(!IsBtnCode(add.code), "!IsBtnCode(item.code)");
    if (IsBtnCode(add.code))
        return 0;
    uint32_t page = FrameCreate(s->frameId, add.style | PAGE_STYLE, add.code, add.proc, add.param, nullptr);
    // Pages start hidden; ShowPage reveals the one that becomes current.
    FrameShow(page, false);
    uint32_t button =
        FrameCreate(s->frameId, PAGE_BUTTON_STYLE, ~add.code, CtlBtnProc, const_cast<wchar_t*>(add.caption), nullptr);
    FrameSetDepth(button, -1);
    // Must follow the button's creation, since the new button counts: with CTL_PAGE_STYLE_SINGLE
    // the first page gives true and the second false.
    bool single = IsSingle(s->frameId, style);
    CtlPageArt art = Art(s->frameId, single);
    SetLookClass(button, art.buttonProc);
    SetLookClass(page, art.pageProc);
    // The first page becomes current without a notification. If it stands alone in a single-style
    // control, its button has nothing to choose between and is hidden.
    if (s->current < 0) {
        ShowPage(s, style, add.code, false);
        if (single)
            FrameShow(button, false);
    } else if (style & CTL_PAGE_STYLE_SINGLE) {
        // The control may just have stopped being single, and the look can depend on that. The
        // older pages and buttons therefore take the classes of the new look, and the first
        // button, hidden until now, is shown.
        TArray<uint32_t> pages;
        Pages(s->frameId, &pages);
        TArray<uint32_t> buttons;
        Buttons(s->frameId, &buttons);
        for (uint32_t other : pages)
            if (other != page)
                SetLookClass(other, art.pageProc);
        for (uint32_t other : buttons) {
            if (other != button)
                SetLookClass(other, art.buttonProc);
            FrameShow(other, true);
        }
    }
    FrameInvalidate(s->frameId);
    FrameInvalidateLayout(s->frameId);
    return page;
}

// The widest a button may be so that the row fits, FLT_MAX when all fit as they are.
float WidthCap(const TArray<Vec2>& sizes, float available, float gap) {
    // Used as a divisor below, so there must be at least one size; the caller checks this.
    float n = float(sizes.Count());
    float cap = FLT_MAX;
    // Lowers the cap from one button width to the next narrower until the row fits or an equal
    // share can be given. Widths 100, 50 and 30 with no gap and 120 available: the share is 40,
    // the cap goes to 100, then to 50, where the sum is still 130. The widest button below that is
    // 30, under the share, so the cap is 40 and the buttons get 40, 40 and 30.
    for (;;) {
        float sum = n * gap;
        for (const Vec2& size : sizes)
            sum += MathMinF(size.x, cap);
        if (sum <= available)
            return cap;
        // Every button's share of the row once the gaps are taken off.
        float share = (available - n * gap) / n;
        float below = 0;
        for (const Vec2& size : sizes)
            if (size.x < cap)
                below = MathMaxF(below, size.x);
        // The buttons still below the cap are narrower than the share and keep their width, so the
        // capped ones can take the full share.
        if (below < share)
            return share;
        cap = below;
    }
}

// Places the buttons in rows from the top edge down and gives the pages the height below them. The
// origin is the lower left corner, so a further row means a smaller y. A single control has no
// button row, and its pages fill the whole height.
void PageLayout(const PageState* s, uint32_t style, float width, float height) {
    bool single = IsSingle(s->frameId, style);
    CtlPageArt art = Art(s->frameId, single);
    TArray<uint32_t> pages;
    Pages(s->frameId, &pages);
    float pagesHeight = height;
    if (!single) {
        TArray<uint32_t> buttons;
        Buttons(s->frameId, &buttons);
        TArray<uint32_t> shown;
        TArray<Vec2> sizes;
        for (uint32_t button : buttons) {
            // Hidden buttons take no room and must not influence the cap.
            if (!FrameIsShown(button))
                continue;
            Vec2 size = {0, 0};
            FrameMeasure(&size, button, Vec2{0, 0});
            shown.Add(button);
            sizes.Add(size);
        }
        bool wrap = (style & CTL_PAGE_STYLE_WRAP) != 0;
        float cap = FLT_MAX;
        // Wrapping and squeezing exclude each other: a wrapping control keeps the measured widths
        // and starts new rows instead.
        if (!wrap && sizes.Count())
            cap = WidthCap(sizes, MathMaxF(0, width - art.xStart), art.gap);
        float x = art.xStart;
        float y = height - art.rowHeight;
        for (uint32_t i = 0; i < shown.Count(); ++i) {
            // The minimum is applied after the cap and wins over it, so a very narrow control can
            // have a row wider than itself.
            float w = MathMaxF(MathMinF(sizes[i].x, cap), art.minButtonWidth);
            // The first button of a row stays there however wide it is, otherwise it would be
            // pushed down to an equally narrow row. With width 100, no start offset or gap and
            // three buttons of 40, the third would reach 120 and opens a second row.
            if (wrap && x > art.xStart && x + w + art.gap > width) {
                x = art.xStart;
                y -= art.rowHeight;
            }
            FrameSetRect(shown[i], Vec2{x, y}, Vec2{w, art.rowHeight});
            x += w + art.gap;
        }
        // Here y is the lower edge of the last row. Height 300 and two rows of 20 leave 260 for
        // the pages, less the overlap.
        pagesHeight = MathMaxF(0, y - art.overlap);
    }
    // Hidden pages get the same rectangle, so they already have their size when they are shown.
    for (uint32_t page : pages) {
        FrameSetRect(page, Vec2{0, 0}, Vec2{width, pagesHeight});
        if (style & CTL_PAGE_STYLE_WRAP)
            FrameUpdateLayout(page);
    }
}

// The width of the shown buttons side by side, as the layout places them before any cap or wrap.
float RowWidth(uint32_t frameId, const CtlPageArt& art) {
    TArray<uint32_t> buttons;
    Buttons(frameId, &buttons);
    float width = art.xStart;
    for (uint32_t button : buttons) {
        if (!FrameIsShown(button))
            continue;
        Vec2 size = {0, 0};
        FrameMeasure(&size, button, Vec2{0, 0});
        // The gap after the last button counts too, because the wrap test in PageLayout includes
        // it; without it a row given exactly this width would wrap.
        width += MathMaxF(size.x, art.minButtonWidth) + art.gap;
    }
    return width;
}

// Measures the pages against the available size, then adds the room for the button rows. The
// number of wrapped rows is taken from where the buttons lie now, so it reflects the last layout.
void PageMeasure(const PageState* s, uint32_t style, FrameMsgMeasure* measure) {
    TArray<uint32_t> pages;
    Pages(s->frameId, &pages);
    Vec2 total = {0, 0};
    for (uint32_t page : pages) {
        Vec2 size = {0, 0};
        FrameMeasure(&size, page, Vec2{measure->availWidth, measure->availHeight});
        total = {MathMaxF(total.x, size.x), MathMaxF(total.y, size.y)};
        if (int32_t(FrameGetChildCode(page)) == s->current) {
            if (style & CTL_PAGE_STYLE_PAGE_HEIGHT)
                total.y = size.y;
            if (style & CTL_PAGE_STYLE_PAGE_WIDTH)
                total.x = size.x;
        }
    }
    bool single = IsSingle(s->frameId, style);
    CtlPageArt art = Art(s->frameId, single);
    if (style & CTL_PAGE_STYLE_WRAP) {
        TArray<uint32_t> buttons;
        Buttons(s->frameId, &buttons);
        float low = FLT_MAX;
        float high = -FLT_MAX;
        float tallest = 0;
        for (uint32_t button : buttons) {
            if (!FrameIsShown(button))
                continue;
            Vec2 position = {0, 0};
            Vec2 size = {0, 0};
            FrameGetRects(button, &position, &size, nullptr, nullptr);
            low = MathMinF(low, position.y);
            high = MathMaxF(high, position.y);
            tallest = MathMaxF(tallest, size.y);
        }
        // Counts the rows beyond the first: y from 240 to 280 with buttons 20 high gives 2. The
        // test keeps out the case of no shown button, where `low` and `high` still hold their
        // start values and the height would be a divisor of 0.
        if (tallest > 0)
            total.y += std::floor((high - low) / tallest) * art.rowHeight;
    }
    // Measured as wide as its pages only, a control would wrap or squeeze a row its parent had
    // room for.
    if (!single) {
        // The first button row is added here, on top of the wrapped ones above.
        total.x = MathMaxF(total.x, RowWidth(s->frameId, art));
        total.y += art.rowHeight;
    }
    *measure->result = total;
}

// Asserts that the sender passed somewhere to write the answer. A null pointer is handed through,
// so the callers test it before writing.
template <typename T>
T* Required(void* result, const char* name) {
    ASSERT_MSG(result, name);
    return static_cast<T*>(result);
}

// Answers true for the messages the control ends itself.
bool PageOnControlMessage(PageState* s, const FrameMsgHdr* hdr, void* data, void* result) {
    // Most of these messages carry a page or button code in the data pointer itself.
    // CTL_PAGE_MSG_ADD_PAGE passes a real pointer there and does not use this value.
    uint32_t code = uint32_t(uintptr_t(data));
    switch (hdr->msgId) {
    case CTL_PAGE_MSG_ADD_PAGE: {
        uint32_t page = AddPage(s, hdr->style, *static_cast<const CtlPageAdd*>(data));
        if (result)
            *static_cast<uint32_t*>(result) = page;
        return false;
    }
    case CTL_PAGE_MSG_DISABLE_PAGE:
    case CTL_PAGE_MSG_ENABLE_PAGE:
        // Enabling concerns the button; the page frame keeps its own state, and a disabled page
        // can still be shown by message.
        if (uint32_t button = FrameGetChild(s->frameId, ~code))
            FrameEnable(button, hdr->msgId == CTL_PAGE_MSG_ENABLE_PAGE);
        return false;
    case CTL_PAGE_MSG_GET_CURRENT:
        if (auto* out = Required<int32_t>(result, "code"))
            *out = s->current;
        return false;
    case CTL_PAGE_MSG_GET_PAGE_FRAME:
        ASSERT_MSG(!IsBtnCode(code), "!IsBtnCode(pageCode)");
        if (auto* out = Required<uint32_t>(result, "itemFrame"))
            *out = FrameGetChild(s->frameId, code);
        return false;
    case CTL_PAGE_MSG_GET_PAGE_CODE:
        ASSERT_MSG(IsBtnCode(code), "IsBtnCode(btnCode)");
        if (auto* out = Required<uint32_t>(result, "pageCode"))
            *out = ~code;
        return false;
    case CTL_PAGE_MSG_IS_PAGE_ENABLED: {
        uint32_t button = FrameGetChild(s->frameId, ~code);
        ASSERT_MSG(button, "btnFrame");
        if (auto* out = Required<uint32_t>(result, "isEnabled"))
            *out = button && FrameIsEnabled(button);
        return false;
    }
    case CTL_PAGE_MSG_SHOW_PAGE:
        ShowPage(s, hdr->style, code, false);
        return false;
    // Returning true makes CtlPageProc answer 1 without going on to FrameDefProc, so the default
    // look is the final answer.
    case CTL_PAGE_MSG_GET_ART:
        if (result)
            *static_cast<CtlPageArt*>(result) = DEFAULT_ART;
        return true;
    default:
        return false;
    }
}

void PageOnNotify(PageState* s, uint32_t style, const FrameNotifyRecord& record) {
    // Notifications below FRAME_NOTIFY_EX are not the children's own and are not passed up from
    // here.
    if (record.notifyId < FRAME_NOTIFY_EX)
        return;
    if (!IsBtnCode(record.childCode)) {
        // What a page reports is wrapped with its code and sent on to the parent as one
        // notification id. The record lies on the stack, so the receiver must copy what it wants
        // to keep.
        CtlPageNotify notify = {record.childCode, record.notifyId, record.value};
        FrameNotify(s->frameId, CTL_PAGE_NOTIFY_PAGE, uintptr_t(&notify), nullptr);
        return;
    }
    // The complement of the button's code is the page to show; this is the path that tells the
    // parent of the change.
    if (record.notifyId == CTLBTN_NOTIFY_CLICK)
        ShowPage(s, style, ~record.childCode, true);
}

}  // namespace

uint32_t CtlPageProc(const FrameMsgHdr* hdr, void* data, void* result) {
    switch (hdr->msgId) {
    case FRAME_MSG_BASE_QUERY:
        static_cast<FrameBaseQuery*>(data)->baseProc = CtlDefProc;
        return 0;
    case FRAME_MSG_CLASS_INIT:
    case FRAME_MSG_CLASS_SHUTDOWN:
        return 0;
    case FRAME_MSG_CREATE:
        // The parameter slot will hold the PageState, so it must still be empty.
        ASSERT_MSG(!*hdr->param, "!obj");
        CtlInstanceCreate<PageState>(hdr)->frameId = hdr->frameId;
        return 0;
    case FRAME_MSG_DESTROY:
        CtlInstanceDestroy<PageState>(hdr);
        return 0;
    default:
        break;
    }
    // Without a frame there is no PageState to fetch, so this must come before the instance is
    // read.
    if (!hdr->frameId)
        return FrameDefProc(hdr, data, result);
    PageState* s = CtlInstanceFromParam<PageState>(hdr);
    // The control's own messages start at FRAME_MSG_EX. Those it does not end itself continue to
    // FrameDefProc, as do the frame messages handled below.
    if (hdr->msgId >= FRAME_MSG_EX) {
        if (PageOnControlMessage(s, hdr, data, result))
            return 1;
        return FrameDefProc(hdr, data, result);
    }
    switch (hdr->msgId) {
    case FRAME_MSG_NOTIFY:
        PageOnNotify(s, hdr->style, *static_cast<const FrameNotifyRecord*>(data));
        break;
    case FRAME_MSG_LAYOUT: {
        const auto* layout = static_cast<const FrameMsgLayout*>(data);
        PageLayout(s, hdr->style, layout->clientWidth, layout->clientHeight);
        break;
    }
    case FRAME_MSG_MEASURE:
        PageMeasure(s, hdr->style, static_cast<FrameMsgMeasure*>(data));
        break;
    default:
        break;
    }
    return FrameDefProc(hdr, data, result);
}

uint32_t CtlPageAddPage(uint32_t frameId, const CtlPageAdd& add) {
    // Stays 0 if the code is refused or nobody answers.
    uint32_t page = 0;
    FrameSendMessage(frameId, CTL_PAGE_MSG_ADD_PAGE, const_cast<CtlPageAdd*>(&add), &page);
    return page;
}

uint32_t CtlPageGetPageFrame(uint32_t frameId, uint32_t pageCode) {
    uint32_t page = 0;
    FrameSendMessage(frameId, CTL_PAGE_MSG_GET_PAGE_FRAME, reinterpret_cast<void*>(uintptr_t(pageCode)), &page);
    return page;
}

uint32_t CtlPageGetPageCode(uint32_t frameId, uint32_t buttonCode) {
    uint32_t code = 0;
    FrameSendMessage(frameId, CTL_PAGE_MSG_GET_PAGE_CODE, reinterpret_cast<void*>(uintptr_t(buttonCode)), &code);
    return code;
}

bool CtlPageIsPageEnabled(uint32_t frameId, uint32_t pageCode) {
    // A full 32-bit variable, because the handler writes a uint32_t through the pointer.
    uint32_t enabled = 0;
    FrameSendMessage(frameId, CTL_PAGE_MSG_IS_PAGE_ENABLED, reinterpret_cast<void*>(uintptr_t(pageCode)), &enabled);
    return enabled != 0;
}

int32_t CtlPageGetCurrent(uint32_t frameId) {
    // -1 is also what the control reports before its first page.
    int32_t current = -1;
    FrameSendMessage(frameId, CTL_PAGE_MSG_GET_CURRENT, nullptr, &current);
    return current;
}

// Switches without CTL_PAGE_NOTIFY_CHANGED, so a parent may call this from its own handler without
// being notified again.
void CtlPageShowPage(uint32_t frameId, uint32_t pageCode) {
    FrameSendMessage(frameId, CTL_PAGE_MSG_SHOW_PAGE, reinterpret_cast<void*>(uintptr_t(pageCode)), nullptr);
}

void CtlPageEnablePage(uint32_t frameId, uint32_t pageCode, bool enable) {
    uint32_t msgId = enable ? CTL_PAGE_MSG_ENABLE_PAGE : CTL_PAGE_MSG_DISABLE_PAGE;
    FrameSendMessage(frameId, msgId, reinterpret_cast<void*>(uintptr_t(pageCode)), nullptr);
}
