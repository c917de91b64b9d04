// The sheets and page hosts of bksheet.h.
#include "ui/game/book/bksheet.h"

#include <algorithm>

#include "base/rtl/math.h"
#include "engine/controls/ctl.h"
#include "engine/frame/frcontent.h"
#include "engine/frame/frinput.h"
#include "ui/game/book/bkart.h"
#include "ui/game/book/bkbookstate.h"
#include "ui/game/book/bkcontext.h"
#include "ui/game/book/bkint.h"
#include "ui/game/book/bkpage.h"

namespace {

// Every page is laid out at this full size, however narrow its host becomes. A folding sheet
// narrows the hosts alone, so a page is cut at the fold and never squeezed or wrapped anew.
const Vec2 HALF_SIZE = {256, 450};
const uint32_t PAGE_CHILD = 0;
// A half narrower than this is not worth drawing.
const float MIN_HALF_WIDTH = 8;
const float SHADOW_MAX_WIDTH = 128;
// The shadows fade within this of either edge, measured from this far beside the fold.
const float SHADOW_FADE = 64;
const float SHADOW_REACH = 20;
const int32_t SHADOW_DEPTH = 1;
// The contents list pages 1 to 9 on the left half, 10 to 18 on the right.
const uint32_t TOC_LEFT_FIRST = 1;
// Both contents ranges are half-open, so this one number ends the left half after page 9 and
// starts the right half at page 10.
const uint32_t TOC_SPLIT = 10;
const uint32_t TOC_RIGHT_END = 19;

// --- The page host ---

uint32_t HostCreate(uint32_t host, const BkPageHostCreate& create) {
    // Old and new page share one child code, so the old one has to go before the new one is
    // created.
    if (uint32_t old = FrameGetChild(host, PAGE_CHILD))
        FrameDestroy(old);
    const uint32_t page = FrameCreate(host, create.style, PAGE_CHILD, create.proc, create.param, nullptr);
    FrameSetRect(page, {0, 0}, HALF_SIZE);
    return page;
}

// --- The sheet ---

class Sheet : public CtlInstance {
public:
    void OnCreate(void*) override {
        FrameSetMouseFlags(m_frameId, 0, 0xFFFFFFFF);
        static const struct {
            uint32_t code;
            FrameProc proc;
        } SHADOWS[] = {{BK_SHEET_CHILD_SHADOW_BEFORE, BkArtShadowLeftProc},
                       {BK_SHEET_CHILD_SHADOW_AFTER, BkArtShadowRightProc}};
        // The shadows start hidden because a sheet has no fold until Layout gives it one. They
        // take no mouse input, which leaves the pages beneath them usable.
        for (const auto& each : SHADOWS) {
            const uint32_t shadow = FrameCreate(m_frameId, FRAME_STYLE_HIDDEN, each.code, each.proc, nullptr, nullptr);
            FrameSetDepth(shadow, SHADOW_DEPTH);
            FrameSetMouseFlags(shadow, 0, 0xFFFFFFFF);
        }
    }

    bool OnMessage(const FrameMsgHdr* hdr, void* data, void* result, uint32_t* answer) override {
        (void)result;
        switch (hdr->msgId) {
        case BK_SHEET_MSG_PLACE: Layout(*static_cast<const BkSheetPlace*>(data)); break;
        // A blank sheet's -1 travels as an unsigned word and is turned back to signed here, so
        // that SetPage can test for less than zero.
        case BK_SHEET_MSG_SET_PAGE: SetPage(int32_t(BkValueOf(data))); break;
        case FRAME_MSG_NOTIFY: OnNotify(*static_cast<const FrameNotifyRecord*>(data)); break;
        case FRAME_MSG_MEASURE: *static_cast<const FrameMsgMeasure*>(data)->result = {BK_BOOK_WIDTH, BK_BOOK_HEIGHT}; break;
        default: return false;
        }
        *answer = 0;
        return true;
    }

private:
    uint32_t Child(uint32_t code) const { return FrameGetChild(m_frameId, code); }

    void DestroyChild(uint32_t code) {
        if (uint32_t child = Child(code))
            FrameDestroy(child);
    }

    // A host that exists is returned as it is and `content` is then ignored. That works because
    // each child code is paired with one procedure throughout; a code that had to change its
    // content would need its host destroyed first.
    uint32_t EnsureHost(uint32_t code, FrameProc content) {
        if (uint32_t host = Child(code))
            return host;
        const uint32_t host = FrameCreate(m_frameId, 0, code, BkPageHostProc, nullptr, nullptr);
        BkPageHostCreate create = {0, content, nullptr};
        FrameSendMessage(host, BK_PAGE_HOST_MSG_CREATE, &create, nullptr);
        return host;
    }

    // A sheet holds page halves or contents halves, not both: each branch destroys the other pair
    // before making its own. Layout depends on this, since it looks for page halves first and
    // would place a leftover pair instead of the contents. Code 5, for example, removes the
    // contents halves, then finds or makes the item side on the left and the text side on the
    // right and sends 5 to both.
    void SetPage(int32_t code) {
        if (code < 0) {
            for (uint32_t child : {BK_SHEET_CHILD_PAGE_LEFT, BK_SHEET_CHILD_PAGE_RIGHT, BK_SHEET_CHILD_TOC_LEFT,
                                   BK_SHEET_CHILD_TOC_RIGHT})
                DestroyChild(child);
            return;
        }
        if (code == int32_t(PAGE_INDEX_TOC)) {
            DestroyChild(BK_SHEET_CHILD_PAGE_LEFT);
            DestroyChild(BK_SHEET_CHILD_PAGE_RIGHT);
            SetToc();
            return;
        }
        DestroyChild(BK_SHEET_CHILD_TOC_LEFT);
        DestroyChild(BK_SHEET_CHILD_TOC_RIGHT);
        const uint32_t left = EnsureHost(BK_SHEET_CHILD_PAGE_LEFT, BkPageItemSideProc);
        const uint32_t right = EnsureHost(BK_SHEET_CHILD_PAGE_RIGHT, BkPageTextSideProc);
        FrameInvalidateLayout(m_frameId);
        BkSendValue(left, BK_PAGE_MSG_SET_PAGE, uint32_t(code));
        BkSendValue(right, BK_PAGE_MSG_SET_PAGE, uint32_t(code));
    }

    // Clamping to the page count keeps each range valid for short books. With a count of 12 the
    // halves get 1 to 10 and 10 to 12, ends excluded; with a count of 6 they get 1 to 6 and 6 to
    // 6, and the empty right range makes that half show the book's art and title instead of
    // entries.
    void SetToc() {
        const uint32_t n = BkContextGet()->bookDef.pageCount;
        BkTocRange left = {std::min(TOC_LEFT_FIRST, n), std::min(TOC_SPLIT, n), BK_PAPER_SIDE_LEFT};
        BkTocRange right = {std::min(TOC_SPLIT, n), std::min(TOC_RIGHT_END, n), BK_PAPER_SIDE_RIGHT};
        FrameSendMessage(EnsureHost(BK_SHEET_CHILD_TOC_LEFT, BkTocPageProc), BK_PAGE_MSG_SET_PAGE, &left, nullptr);
        FrameSendMessage(EnsureHost(BK_SHEET_CHILD_TOC_RIGHT, BkTocPageProc), BK_PAGE_MSG_SET_PAGE, &right, nullptr);
    }

    // Renames a half's notification for the book and passes its value on. The same insert note
    // gets a different id depending on whether a page or the contents sent it, so the child code
    // has to be checked first. Notes that are in neither table end here.
    void OnNotify(const FrameNotifyRecord& note) {
        static const uint32_t PAGE_NOTES[][2] = {{BK_PAGE_NOTIFY_INSERT, BK_SHEET_NOTIFY_INSERT},
                                                 {BK_PAGE_NOTIFY_COMMAND, BK_SHEET_NOTIFY_COMMAND},
                                                 {BK_PAGE_NOTIFY_REMOVE, BK_SHEET_NOTIFY_REMOVE}};
        static const uint32_t TOC_NOTES[][2] = {{BK_PAGE_NOTIFY_INSERT, BK_SHEET_NOTIFY_TOC_INSERT},
                                                {BK_PAGE_NOTIFY_GO_TO, BK_SHEET_NOTIFY_GO_TO}};
        const bool page = note.childCode == BK_SHEET_CHILD_PAGE_LEFT || note.childCode == BK_SHEET_CHILD_PAGE_RIGHT;
        const bool toc = note.childCode == BK_SHEET_CHILD_TOC_LEFT || note.childCode == BK_SHEET_CHILD_TOC_RIGHT;
        if (page) {
            for (const auto& row : PAGE_NOTES) {
                if (row[0] == note.notifyId)
                    FrameNotify(m_frameId, row[1], note.value, nullptr);
            }
        } else if (toc) {
            for (const auto& row : TOC_NOTES) {
                if (row[0] == note.notifyId)
                    FrameNotify(m_frameId, row[1], note.value, nullptr);
            }
        }
    }

    void HideAll(uint32_t first, uint32_t second) {
        for (uint32_t child : {first, second, Child(BK_SHEET_CHILD_SHADOW_BEFORE), Child(BK_SHEET_CHILD_SHADOW_AFTER)})
            FrameShow(child, false);
    }

    // Places both halves for one moment of the turn. A forward turn keeps the sheet's right edge
    // on the book's right edge and moves its left edge to the position; a backward turn keeps the
    // left edge at 0 and moves the right one. The fold, x2, lies midway. In a book 512 wide,
    // forward at 200 gives halves 156 wide at 200 and 356; backward at 200 gives halves 100 wide
    // at 0 and 100.
    void Layout(const BkSheetPlace& place) {
        uint32_t first = Child(BK_SHEET_CHILD_PAGE_LEFT);
        uint32_t second = Child(BK_SHEET_CHILD_PAGE_RIGHT);
        if (!first)
            first = Child(BK_SHEET_CHILD_TOC_LEFT);
        if (!second)
            second = Child(BK_SHEET_CHILD_TOC_RIGHT);
        // A blank sheet has no halves to place.
        if (!first || !second)
            return;
        const float p = place.position;
        float width = HALF_SIZE.x;
        float x1 = 0;
        float x2 = HALF_SIZE.x;
        // The sheet lying open keeps the defaults set above: two full halves side by side, with no
        // fold.
        if (place.under) {
        } else if (place.direction == BK_TURN_FORWARD) {
            width = (BK_BOOK_WIDTH - p) / 2;
            x1 = p;
            x2 = p + width;
        } else if (place.direction == BK_TURN_BACKWARD) {
            width = p / 2;
            x2 = width;
        } else {
            // A sheet that is neither lying open nor turning is not seen at all.
            HideAll(first, second);
            return;
        }
        // The bound itself is hidden too: a half of exactly 8 does not show.
        const bool shown = width > MIN_HALF_WIDTH;
        const float rounded = MathRound(width);
        FrameShow(first, shown);
        FrameShow(second, shown);
        FrameSetRect(first, {MathRound(x1) + 0.5f, 0}, {rounded, HALF_SIZE.y});
        FrameSetChildOffset(first, {0, 0});
        FrameSetRect(second, {MathRound(x2), 0}, {rounded, HALF_SIZE.y});
        // The left half shows its page from the left edge, but the right half has to show the
        // outer part of its page. At a width of 156 the offset is -100, which brings columns 100
        // to 256 of the page into view. Using the rounded width here would shift the page against
        // the exact fold.
        FrameSetChildOffset(second, {place.under ? 0 : width - HALF_SIZE.x, 0});
        if (place.under) {
            FrameShow(Child(BK_SHEET_CHILD_SHADOW_BEFORE), false);
            FrameShow(Child(BK_SHEET_CHILD_SHADOW_AFTER), false);
            return;
        }
        LayoutShadows(place, x2, width, shown);
    }

    // Lays one shadow on each side of the fold, no wider than the half it falls on: a half of 156
    // gets 128, a half of 40 gets 40. A backward turn swaps the two frames and mirrors their
    // drawing.
    void LayoutShadows(const BkSheetPlace& place, float fold, float width, bool shown) {
        const float shadow = std::min(width, SHADOW_MAX_WIDTH);
        const bool forward = place.direction == BK_TURN_FORWARD;
        const uint32_t before = Child(forward ? BK_SHEET_CHILD_SHADOW_BEFORE : BK_SHEET_CHILD_SHADOW_AFTER);
        const uint32_t after = Child(forward ? BK_SHEET_CHILD_SHADOW_AFTER : BK_SHEET_CHILD_SHADOW_BEFORE);
        FrameSetRect(before, {fold - shadow + 0.5f, 0}, {shadow, HALF_SIZE.y});
        FrameSetRect(after, {fold - 0.5f, 0}, {shadow, HALF_SIZE.y});
        // The shadows fade out as the turn nears either end. In a book 512 wide, position 52 gives
        // g = 32 and an opacity of 0.5, and position 450 gives h = 470 and 42 / 64, about 0.66.
        // Below 20 or above 492 the quotient is negative, so the clamp is needed.
        const float g = place.position - SHADOW_REACH;
        const float h = place.position + SHADOW_REACH;
        float opacity = 1;
        if (h > BK_BOOK_WIDTH - SHADOW_FADE)
            opacity = (BK_BOOK_WIDTH - h) / SHADOW_FADE;
        else if (g < SHADOW_FADE)
            opacity = g / SHADOW_FADE;
        opacity = std::min(std::max(opacity, 0.0f), 1.0f);
        for (uint32_t child : {before, after}) {
            FrameShow(child, shown);
            BkSendValue(child, BK_SHADOW_MSG_SET_MIRROR, place.direction);
            FrameInvalidate(child);
            FrameSetOpacity(child, opacity);
        }
    }
};

}  // namespace

uint32_t BkSheetProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return CtlInstanceProc<Sheet>(hdr, data, result);
}

uint32_t BkPageHostProc(const FrameMsgHdr* hdr, void* data, void* result) {
    switch (hdr->msgId) {
    case FRAME_MSG_BASE_QUERY: static_cast<FrameBaseQuery*>(data)->baseProc = CtlDefProc; return 0;
    case FRAME_MSG_CREATE: FrameSetMouseFlags(hdr->frameId, 0, 0xFFFFFFFF); return 0;
    case FRAME_MSG_MEASURE: *static_cast<const FrameMsgMeasure*>(data)->result = HALF_SIZE; return 0;
    case FRAME_MSG_NOTIFY: {
        const auto& note = *static_cast<const FrameNotifyRecord*>(data);
        // Passed on in the host's name, so the sheet sees the host's child code and can tell which
        // half spoke. The second value goes along as the result pointer, which lets a page's query
        // be answered through the host.
        if (note.notifyId >= FRAME_NOTIFY_EX)
            return FrameNotify(hdr->frameId, note.notifyId, note.value, reinterpret_cast<void*>(note.value2));
        break;
    }
    case BK_PAGE_HOST_MSG_CREATE: HostCreate(hdr->frameId, *static_cast<const BkPageHostCreate*>(data)); return 0;
    default:
        // Messages for the page can be sent to the host without knowing the page's frame. The
        // create message has a case of its own above, or it would be passed on here too; a host
        // that has no page yet answers 0.
        if (hdr->msgId >= FRAME_MSG_EX) {
            if (uint32_t page = FrameGetChild(hdr->frameId, PAGE_CHILD))
                return FrameSendMessage(page, hdr->msgId, data, result);
            return 0;
        }
        break;
    }
    return FrameDefProc(hdr, data, result);
}
