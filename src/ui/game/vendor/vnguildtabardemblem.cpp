// The emblem picker of the guild tabard page (vnguildtabard.h): every emblem a guild may choose,
// in two rows of a scrolling list, the chosen one framed.
#include <algorithm>

#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "base/rtl/random.h"
#include "engine/const/constmisc.h"
#include "engine/controls/ctlframelist.h"
#include "engine/controls/ctlview.h"
#include "engine/frame/frform.h"
#include "engine/frame/frtimer.h"
#include "ui/game/vendor/vnguildtabard.h"
#include "ui/game/vendor/vnguildtabardpicker.h"
#include "ui/game/vendor/vnint.h"
#include "ui/uictlskins.h"
#include "ui/uiforms.h"

namespace vnguildtabardemblem {

// Lists every valid emblem inside a scrolling view and keeps the chosen number in m_selected. Item
// codes equal emblem numbers, so m_selected addresses a list item directly. Presses, Read,
// Randomize and creation with a record all go through Select, which moves the mark from the old
// item to the new one. Scrolling is a separate step because it needs a list that has been laid
// out; after creation a timer tries every 0.1 seconds until the list has a width.
const uint32_t VIEW_STYLE = 0xA000, SCROLL_TIMER = 0;
const float SCROLL_WAIT_SECONDS = 0.1f, ITEM_SIDE = 64;

// The top row holds the first half, rounded down; the second row the rest.
uint32_t TopRowCount(uint32_t items) {
    return items / 2;
}

void MeasureList(const TArray<uint32_t>& items, FrameMsgMeasure* measure) {
    // For 7 emblems the rows hold 3 and 4, so the list is 4 * 64 = 256 wide and 128 high. An empty
    // list measures 0 by 0.
    const uint32_t count = items.Count(), top = TopRowCount(count);
    *measure->result = Vec2{float(std::max(top, count - top)) * ITEM_SIDE, count ? 2 * ITEM_SIDE : 0};
}

void LayoutList(const TArray<uint32_t>& items, const FrameMsgLayout& layout) {
    const uint32_t count = items.Count(), top = TopRowCount(count);
    for (uint32_t i = 0; i < count; ++i) {
        // Both rows count their columns from 0: of 7 items, item 5 lands in the second row at
        // column 5 - 3 = 2, x = 128.
        const bool upper = i < top;
        const float column = float(upper ? i : i - top);
        // Heights count upwards from the bottom edge: in a client area 128 high the top row sits
        // at 64 and the second at 0.
        const float y = layout.clientHeight - (upper ? 1 : 2) * ITEM_SIDE;
        FrameSetRect(items[i], Vec2{column * ITEM_SIDE, y}, Vec2{ITEM_SIDE, ITEM_SIDE});
    }
}

class EmblemPicker : public UiCtlBase {
public:
    void OnCreate(void* data) override {
        const auto* tabard = *static_cast<const GuildCliEmblem* const*>(data);
        const uint32_t frame = ThisFrame();
        CtlViewChild page = {0, CtlFrameListProc, nullptr};
        FrameCreate(frame, VIEW_STYLE, VN_GUILD_TABARD_EMBLEM_CHILD_VIEW, UiCtlViewProc, &page, L"Emblems");
        // The list is the view's page frame, so it can be fetched only once the view has been
        // created.
        const uint32_t list = List();
        CtlFrameListSetMeasureHandler(list, MeasureList);
        CtlFrameListSetLayoutHandler(list, LayoutList);
        // The item gets the address of the loop counter and copies the number in its OnCreate, so
        // it keeps no pointer to it.
        for (uint32_t emblem = 0; emblem < ConstGuildGetValidEmblemCount(); ++emblem)
            CtlFrameListAddItem(list, 0, emblem, VnGuildTabardEmblemItemProc, &emblem);
        FrameLoadForm(frame, UI_FORM_VN_GUILD_TABARD_EMBLEM);
        if (tabard)
            Select(tabard->words[VN_GUILD_TABARD_EMBLEM]);
        FrameSetTimer(frame, SCROLL_TIMER, SCROLL_WAIT_SECONDS);
    }

    // The selected emblem is scrolled into view once the list has its place.
    void OnTimer(void*) override {
        Vec2 size = {};
        FrameGetRects(List(), nullptr, &size, nullptr, nullptr);
        // No width yet means the list has not been laid out, so the timer is armed again and the
        // scroll waits for the next round.
        if (size.x <= 0) {
            FrameSetTimer(ThisFrame(), SCROLL_TIMER, SCROLL_WAIT_SECONDS);
            return;
        }
        ScrollToSelected();
    }

    void OnChildNotify(void* data) override {
        const auto& note = *static_cast<const FrameNotifyRecord*>(data);
        if (note.childCode != VN_GUILD_TABARD_EMBLEM_CHILD_VIEW || note.notifyId != CTL_FRAMELIST_NOTIFY_ITEM)
            return;
        // The list wraps the item's own notification: the value is the address of an inner record
        // whose childCode is the emblem number.
        const auto& item = *reinterpret_cast<const FrameNotifyRecord*>(note.value);
        if (item.notifyId != VN_GUILD_TABARD_EMBLEM_ITEM_NOTIFY_PRESSED)
            return;
        ASSERT_MSG(item.childCode < ConstGuildGetValidEmblemCount(), "index < ConstGuildGetValidEmblemCount()");
        Select(item.childCode);
        // Raised after Select, so a listener that asks for the record at once gets the new emblem.
        FrameNotify(ThisFrame(), VN_GUILD_TABARD_PICKER_NOTIFY_CHANGED, 0, nullptr);
    }

    // Another emblem than the one shown, when there is another.
    void Randomize() {
        const uint32_t count = ConstGuildGetValidEmblemCount();
        if (count < 2)
            return;
        // If 10 emblems exist and 9 is shown, a draw of 9 moves on to (9 + 1) % 10 = 0. The emblem
        // after the shown one is therefore twice as likely as the others.
        uint32_t emblem = RandomGet() % count;
        if (emblem == m_selected)
            emblem = (emblem + 1) % count;
        Select(emblem);
        ScrollToSelected();
    }

    void Write(GuildCliEmblem* tabard) const {
        ASSERT_MSG(tabard, "tabard");
        tabard->words[VN_GUILD_TABARD_EMBLEM] = m_selected;
    }

    void Read(const GuildCliEmblem& tabard) {
        Select(tabard.words[VN_GUILD_TABARD_EMBLEM]);
        ScrollToSelected();
    }

private:
    uint32_t List() const {
        return CtlViewGetPageFrame(FrameGetChild(ThisFrame(), VN_GUILD_TABARD_EMBLEM_CHILD_VIEW));
    }

    void Select(uint32_t emblem) {
        // A number out of range, such as one from a record, is logged and the previous choice
        // stays.
        if (emblem >= ConstGuildGetValidEmblemCount()) {
            LogMsg(VN_LOG_WARNING, "VnGuildTabardEmblem: emblem %u is no emblem to choose", emblem);
            return;
        }
        // The old item is unmarked before the new one is marked. When both are the same item, the
        // reverse order would leave it unmarked.
        if (uint32_t old = CtlFrameListGetItemFrameId(List(), m_selected))
            FrameSendMessage(old, VN_GUILD_TABARD_EMBLEM_ITEM_MSG_SELECT, nullptr, nullptr);
        m_selected = emblem;
        FrameSendMessage(CtlFrameListGetItemFrameId(List(), emblem), VN_GUILD_TABARD_EMBLEM_ITEM_MSG_SELECT,
                         reinterpret_cast<void*>(uintptr_t(1)), nullptr);
    }

    void ScrollToSelected() {
        // An empty list has no item whose rectangle could be asked for.
        if (!CtlFrameListGetItemFrameId(List(), m_selected))
            return;
        const MathRect rect = CtlFrameListGetItemRect(List(), m_selected);
        // The item's left edge becomes the scroll position, so the two emblems of a column scroll
        // to the same place.
        CtlViewSetHorzScrollPos(FrameGetChild(ThisFrame(), VN_GUILD_TABARD_EMBLEM_CHILD_VIEW), int32_t(rect.x1));
    }

    uint32_t m_selected = 0;
};

}  // namespace vnguildtabardemblem

uint32_t VnGuildTabardEmblemProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return VnGuildTabardPickerProc<vnguildtabardemblem::EmblemPicker>(hdr, data, result);
}
