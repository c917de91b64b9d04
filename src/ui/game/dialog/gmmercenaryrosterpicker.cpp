// The mercenary roster's slot picker of gmmercenaryroster.h: a scrolling strip of slot dolls, each
// dressed as the mercenary its slot holds.
#include "base/rtl/assertion.h"
#include "engine/controls/ctl.h"
#include "engine/controls/ctlframelist.h"
#include "engine/controls/ctlview.h"
#include "engine/frame/frform.h"
#include "ui/game/dialog/gmdlglayout.h"
#include "ui/game/dialog/gmmercenaryroster.h"
#include "ui/game/dialog/gmmercenaryrosterint.h"
#include "ui/game/gmdoll.h"
#include "ui/uictlskins.h"
#include "ui/uiforms.h"

namespace gmmercenaryrosterpicker {

const uint32_t PICKER_CHILD_ICONS = 0;
const uint32_t ICONS_STYLE = CTL_VIEW_STYLE_PAGE_BOTTOM | CTL_VIEW_STYLE_SCROLL_ON_BOTTOM;
const uint32_t SLOT_STYLE = DOLL_STYLE_BACKGROUND | FRAME_STYLE_UNIT_COORDS;
const DollView SLOT_VIEW = {0, 1};
// Room around each slot doll for the selected one's grown border.
const float SLOT_GAP = 8;

// The offered size is zero; the slot dolls answer with their fixed side whatever is offered.
Vec2 Measured(uint32_t frameId) {
    Vec2 size = {0, 0};
    FrameMeasure(&size, frameId, Vec2{0, 0});
    return size;
}

// The slot dolls stand side by side in slot order.
void LayOutSlots(const TArray<uint32_t>& items, const FrameMsgLayout&) {
    // Half a gap stands before the first doll, so dolls 84 wide start at 4, 96, 188 and so on.
    float x = SLOT_GAP / 2;
    for (uint32_t index = 0; index < items.Count(); ++index) {
        const Vec2 size = Measured(items[index]);
        FrameSetRect(items[index], Vec2{x, SLOT_GAP / 2}, size);
        x += size.x + SLOT_GAP;
    }
}

// Has to agree with LayOutSlots: each doll counts its width and a full gap, half of it on either
// side. Eight dolls 84 wide give 736 by 92, and the last ends at 732. An empty list measures 0 by
// 0.
void MeasureSlots(const TArray<uint32_t>& items, FrameMsgMeasure* measure) {
    Vec2 total = {0, 0};
    for (uint32_t index = 0; index < items.Count(); ++index) {
        const Vec2 size = Measured(items[index]);
        total.x += size.x + SLOT_GAP;
        total.y = size.y + SLOT_GAP > total.y ? size.y + SLOT_GAP : total.y;
    }
    *measure->result = total;
}

// The parent drives the picker by messages: the count builds the dolls, a refresh dresses them and
// a selection marks one. A count message only builds, so a refresh and a selection have to follow
// it. A click is passed up as a notification and does not change the selection here; the parent
// answers it with the select message.
class Picker : public CtlInstance {
public:
    void OnCreate(void*) override {
        CtlViewChild page = {0, CtlFrameListProc, nullptr};
        FrameCreate(m_frameId, ICONS_STYLE, PICKER_CHILD_ICONS, UiCtlViewProc, &page, L"Icons");
        // The handlers belong to the page inside the view, so the view must have been created
        // first.
        CtlFrameListSetLayoutHandler(Page(), LayOutSlots);
        CtlFrameListSetMeasureHandler(Page(), MeasureSlots);
        FrameLoadForm(m_frameId, UI_FORM_GM_VIEW_STYLIST_OPTIONS);
    }

    bool OnMessage(const FrameMsgHdr* hdr, void* data, void*, uint32_t* answer) override {
        switch (hdr->msgId) {
        case GM_MERC_PICKER_MSG_SELECT:
            Select(*static_cast<const uint32_t*>(data));
            *answer = 0;
            return true;
        case GM_MERC_PICKER_MSG_SET_COUNT:
            Rebuild(*static_cast<const uint32_t*>(data));
            *answer = 0;
            return true;
        case GM_MERC_PICKER_MSG_REFRESH:
            Refresh();
            *answer = 0;
            return true;
        case FRAME_MSG_NOTIFY:
            OnNotify(*static_cast<const FrameNotifyRecord*>(data));
            return false;
        case FRAME_MSG_TIMER: {
            float value = 0;
            if (m_ramp.OnTimer(m_frameId, *static_cast<const FrameMsgTimer*>(data), &value))
                Animate(value);
            return false;
        }
        default:
            return GmDlgFillAnswer(m_frameId, PICKER_CHILD_ICONS, hdr, data, answer);
        }
    }

private:
    uint32_t Page() const { return CtlViewGetPageFrame(FrameGetChild(m_frameId, PICKER_CHILD_ICONS)); }
    // Rebuild adds each doll with its slot number as the item's code, which is why the slot finds
    // it again.
    uint32_t SlotDoll(uint32_t slot) const { return CtlFrameListGetItemFrameId(Page(), slot); }

    void Rebuild(uint32_t count) {
        ASSERT_MSG(count <= GM_MERC_SLOTS, "count <= 8");
        // The old dolls go first, as the new ones use the same codes from 0 on.
        CtlFrameListClear(Page());
        m_count = count;
        for (uint32_t slot = 0; slot < count; ++slot) {
            // The slot number travels as the pointer value itself, and Slot::OnCreate casts it
            // back.
            const uint32_t doll = CtlFrameListAddItem(Page(), SLOT_STYLE, slot, GmMercRosterSlotProc,
                                                      reinterpret_cast<void*>(uintptr_t(slot)));
            FrameSendMessage(doll, DOLL_MSG_SET_VIEW, const_cast<DollView*>(&SLOT_VIEW), nullptr);
        }
    }

    // Every doll is told its state, so the earlier selection clears without being remembered. A
    // number not below the count leaves no doll selected.
    void Select(uint32_t selected) const {
        for (uint32_t slot = 0; slot < m_count; ++slot) {
            uint32_t flag = slot == selected ? 1 : 0;
            FrameSendMessage(SlotDoll(slot), GM_MERC_SLOT_MSG_SELECTED, &flag, nullptr);
        }
    }

    void Refresh() {
        for (uint32_t slot = 0; slot < m_count; ++slot) {
            const uint32_t doll = SlotDoll(slot);
            const CharCliHeroData* hero = GmMercRosterMercenary(slot);
            uint32_t appearance = hero ? hero->custom : 0;
            FrameSendMessage(doll, DOLL_MSG_SET_APPEARANCE, &appearance, nullptr);
            if (hero)
                GmMercRosterDress(doll, *hero, 0);
            // Hides the doll at once; otherwise the new look would show at the old opacity until
            // the first timer message reaches Animate.
            float hidden = 0;
            FrameSendMessage(doll, DOLL_MSG_SET_OPACITY, &hidden, nullptr);
            if (hero)
                FrameSendMessage(doll, DOLL_MSG_SET_VIEW, const_cast<DollView*>(&SLOT_VIEW), nullptr);
        }
        // One ramp on the picker's own frame serves all dolls, so they rise together.
        m_ramp.Restart(m_frameId);
    }

    // Empty slots stay unseen while the held ones fade in.
    void Animate(float value) const {
        for (uint32_t slot = 0; slot < m_count; ++slot) {
            // The slot is looked up on each step, so one that empties during the rise goes to 0
            // with the next step.
            float shown = GmMercRosterMercenary(slot) ? value : 0;
            FrameSendMessage(SlotDoll(slot), DOLL_MSG_SET_OPACITY, &shown, nullptr);
        }
    }

    void OnNotify(const FrameNotifyRecord& note) const {
        if (note.childCode != PICKER_CHILD_ICONS || note.notifyId != CTL_FRAMELIST_NOTIFY_ITEM)
            return;
        // The list wraps the doll's notification in its own: the outer value is a pointer to the
        // inner record, whose value is the slot number. The list's notification code must be
        // checked before this cast.
        const FrameNotifyRecord& inner = *reinterpret_cast<const FrameNotifyRecord*>(note.value);
        if (inner.notifyId == GM_MERC_SLOT_NOTIFY_CLICK && inner.value < m_count)
            FrameNotify(m_frameId, GM_MERC_PICKER_NOTIFY_SLOT, inner.value, nullptr);
    }

    // Stays 0 until the first count message, so selecting and refreshing before it touch no doll.
    uint32_t m_count = 0;
    GmMercRosterRamp m_ramp;
};

}  // namespace gmmercenaryrosterpicker

uint32_t GmMercRosterPickerProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return CtlInstanceProc<gmmercenaryrosterpicker::Picker>(hdr, data, result);
}
