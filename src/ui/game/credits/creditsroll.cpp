// The credits panel of creditsroll.h.
#include "ui/game/credits/creditsroll.h"

#include "base/rtl/time.h"
#include "engine/const/constmisc.h"
#include "engine/const/constmission.h"
#include "engine/controls/ctl.h"
#include "engine/controls/ctldroplist.h"
#include "engine/controls/ctlframelist.h"
#include "engine/controls/ctlview.h"
#include "engine/frame/frinput.h"
#include "engine/text/text.h"
#include "ui/game/credits/creditscategory.h"
#include "ui/uictlskins.h"

namespace {

const uint32_t VIEW_STYLE = 0x20000;
const uint32_t CHAPTERS_STYLE = FRAME_STYLE_PARENT_RELAYOUT;
const uint32_t ROLL_LIST_STYLE = FRAME_STYLE_PARENT_RELAYOUT;
const uint32_t FIRST_CHAPTER = 1;
const uint32_t LAST_CHAPTER = 5;
const uint32_t PLACE_TOP = FRAME_PLACE_TOP | FRAME_PLACE_FILL_WIDTH | FRAME_PLACE_TAKE_HEIGHT;
const uint32_t PLACE_FILL = FRAME_PLACE_FILL_WIDTH | FRAME_PLACE_FILL_HEIGHT;

// The panel in both of its forms. The style bit given at creation decides the form and is asked
// for again at each use. In the roll form Layout works out how far the list has to travel, and
// each time message moves it on through Roll.
class CreditsRoll : public CtlInstance {
public:
    void OnCreate(void*) override {
        if (Rolls())
            CreateRoll();
        else
            CreateBrowse();
    }

    bool OnMessage(const FrameMsgHdr* hdr, void* data, void*, uint32_t* answer) override {
        switch (hdr->msgId) {
        case CREDITS_ROLL_MSG_SHOW_CHAPTER:
            ShowChapter(uint32_t(reinterpret_cast<uintptr_t>(data)));
            *answer = 0;
            return true;
        case FRAME_MSG_NOTIFY: OnChange(*static_cast<const FrameNotifyRecord*>(data)); break;
        case FRAME_MSG_LAYOUT: Layout(*static_cast<const FrameMsgLayout*>(data)); break;
        case FRAME_MSG_TIME:
            // A panel that went takes no further part in the message.
            *answer = 0;
            return Roll();
        default: break;
        }
        return false;
    }

private:
    bool Rolls() const { return FrameTestStyles(m_frameId, CREDITS_ROLL_STYLE_ROLL) != 0; }
    uint32_t Child(uint32_t code) const { return FrameGetChild(m_frameId, code); }
    // In the browse form child 0 is the view, and the list is the page inside it. Going through
    // this method lets ShowChapter fill either form in the same way.
    uint32_t List() const { return Rolls() ? Child(CREDITS_ROLL_LIST) : CtlViewGetPageFrame(Child(CREDITS_ROLL_LIST)); }

    void CreateBrowse() {
        uint32_t view = FrameCreate(m_frameId, VIEW_STYLE, CREDITS_ROLL_LIST, UiCtlViewProc, nullptr, nullptr);
        CtlViewCreatePage(view, {0, CtlFrameListProc, nullptr});
        uint32_t chapters = FrameCreate(m_frameId, CHAPTERS_STYLE, CREDITS_ROLL_CHAPTERS, UiCtlDropListProc, nullptr,
                                        nullptr);
        // Items are added in chapter order, so a chapter's index is its number less FIRST_CHAPTER,
        // which ShowChapter relies on: chapter 3 is index 2. The chapter is also stored as the
        // item's value, for OnChange to read back.
        for (uint32_t chapter = FIRST_CHAPTER; chapter <= LAST_CHAPTER; ++chapter)
            CtlDropListAddItem(chapters, TextEncode(ConstChapterGetName(chapter)), chapter);
    }

    void CreateRoll() {
        uint32_t list = FrameCreate(m_frameId, ROLL_LIST_STYLE, CREDITS_ROLL_LIST, CtlFrameListProc, nullptr, nullptr);
        FrameSetMouseFlags(list, 0, 0xFFFFFFFF);
        FrameSetMouseFlags(m_frameId, 0, 0xFFFFFFFF);
        // The clock is read before the first time message can come; from 0, the first step would
        // be as long as the whole clock reading.
        m_lastMs = TimeGetMs();
        FrameSubscribe(m_frameId, FRAME_MSG_TIME);
    }

    void ShowChapter(uint32_t chapter) {
        // Only the browse form has the drop-down. A chapter outside 1 to 5 leaves its selection
        // alone, but the list is still cleared and searched for that chapter.
        if (uint32_t chapters = Child(CREDITS_ROLL_CHAPTERS)) {
            if (chapter >= FIRST_CHAPTER && chapter <= LAST_CHAPTER)
                CtlDropListSetSelection(chapters, chapter - FIRST_CHAPTER);
        }
        uint32_t list = List();
        CtlFrameListClear(list);
        uint32_t cursor = 0;
        // Each find moves the cursor on, and its new value serves as the item's child code. The
        // record itself is the category's create parameter, so it is passed on by pointer.
        while (const ConstCredit* credit = ConstTextGroupFindNext(chapter, &cursor))
            CtlFrameListAddItem(list, 0, cursor, CreditsCategoryProc, const_cast<ConstCredit*>(credit));
    }

    void OnChange(const FrameNotifyRecord& note) {
        // The notification carries the index of the chosen item, not the chapter, so the chapter
        // is looked up as the item's value.
        if (note.childCode == CREDITS_ROLL_CHAPTERS && note.notifyId == CTL_DROPLIST_NOTIFY_SELECTED)
            ShowChapter(CtlDropListGetItemValue(Child(CREDITS_ROLL_CHAPTERS), uint32_t(note.value)));
    }

    void Layout(const FrameMsgLayout& layout) {
        if (!Rolls()) {
            // Both children are placed within the same margins, and the order counts: the
            // drop-down takes its height off the top, then the view fills what is left.
            MathRect margins = {0, 0, layout.clientWidth, layout.clientHeight};
            FrameMarginsPlace(Child(CREDITS_ROLL_CHAPTERS), PLACE_TOP, &margins, nullptr);
            FrameMarginsPlace(Child(CREDITS_ROLL_LIST), PLACE_FILL, &margins, nullptr);
            return;
        }
        // The list starts just below the panel and scrolls up through it until it has left.
        uint32_t list = Child(CREDITS_ROLL_LIST);
        Vec2 size = {0, 0};
        FrameMeasure(&size, list, {layout.clientWidth, 0});
        FrameSetRect(list, {0, -size.y}, {layout.clientWidth, size.y});
        // A panel 400 high with a list of 2000 ends at 2400, the point where the list's bottom
        // edge reaches the panel's top.
        m_endOffset = layout.clientHeight + size.y;
        m_laidOut = true;
    }

    // Answers whether the roll has passed and the panel went.
    bool Roll() {
        uint32_t now = TimeGetMs();
        // A step of 250 ms adds 250 * 16 / 1000 = 4 units. The unsigned difference stays right
        // when the millisecond counter wraps.
        m_scrollOffset += float(now - m_lastMs) * CREDITS_ROLL_SPEED / 1000;
        m_lastMs = now;
        if (!m_laidOut)
            return false;
        // An offset equal to the end still rolls; only going beyond it closes the panel. After
        // FrameDestroy the method returns at once and touches no member.
        if (m_endOffset < m_scrollOffset) {
            FrameDestroy(m_frameId);
            return true;
        }
        FrameSetChildOffset(m_frameId, {0, m_scrollOffset});
        return false;
    }

    uint32_t m_lastMs = 0;
    float m_scrollOffset = 0;
    float m_endOffset = 0;
    bool m_laidOut = false;  // until then the end is unknown, and the roll must not end
};

}  // namespace

uint32_t CreditsRollProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return CtlInstanceProc<CreditsRoll>(hdr, data, result);
}

void CreditsRollShowChapter(uint32_t frameId, uint32_t chapter) {
    // The chapter travels in the data pointer itself, so the receiver casts it back and does not
    // read through it.
    FrameSendMessage(frameId, CREDITS_ROLL_MSG_SHOW_CHAPTER, reinterpret_cast<void*>(uintptr_t(chapter)), nullptr);
}
