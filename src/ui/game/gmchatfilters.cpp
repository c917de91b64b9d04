// The chat window's filter bar (gmchatint.h): a check box per channel the player may hide from the
// log, each showing and setting that channel's filter preference.
#include <iterator>

#include "base/rtl/assertion.h"
#include "client/chat/chatcli.h"
#include "client/mission/missioncli.h"
#include "client/pref/pref.h"
#include "engine/controls/ctlbtn.h"
#include "engine/text/text.h"
#include "ui/game/gmchatint.h"
#include "ui/uictlbtn.h"

namespace {

struct FilterButton {
    uint32_t channel;
    TextId caption;
    TextId observerCaption;
};
// By button code, from left to right.
const FilterButton FILTER_BUTTONS[] = {
    {3, 718, 718}, {9, 717, 717}, {11, 720, 719}, {12, 721, 721}, {0, 27504, 27504}, {6, 716, 716},
};
const uint32_t FILTER_COUNT = uint32_t(std::size(FILTER_BUTTONS));

void FiltersCreate(uint32_t frameId) {
    bool observer = MissionCliIsObserver();
    for (uint32_t code = FILTER_COUNT; code-- > 0;) {
        const FilterButton& filter = FILTER_BUTTONS[code];
        const wchar_t* caption = TextEncode(observer ? filter.observerCaption : filter.caption);
        uint32_t button =
            FrameCreate(frameId, CTLBTN_STYLE_CHECKBOX, code, UiCtlBtnProc, const_cast<wchar_t*>(caption), nullptr);
        CtlBtnSetChecked(button, !ChatCliLogIsTypeHidden(filter.channel));
    }
}

// A box checked shows its channel, one unchecked hides it.
void FiltersOnNotify(const FrameNotifyRecord& record) {
    if (record.childCode >= FILTER_COUNT ||
        (record.notifyId != CTLBTN_NOTIFY_CHECKED && record.notifyId != CTLBTN_NOTIFY_UNCHECKED))
        return;
    uint32_t pref = ChatCliLogGetTypePref(FILTER_BUTTONS[record.childCode].channel);
    ASSERT_MSG(pref != PREF_FLAGS, "PREF_FLAGS != prefFilterFlag");
    if (pref != PREF_FLAGS)
        PrefSetFlag(pref, record.notifyId == CTLBTN_NOTIFY_UNCHECKED);
}

// Equal columns over the whole height, in code order.
void FiltersLayout(uint32_t frameId, const FrameMsgLayout& layout) {
    float width = layout.clientWidth / FILTER_COUNT;
    for (uint32_t code = 0; code < FILTER_COUNT; ++code) {
        if (uint32_t button = FrameGetChild(frameId, code))
            FrameSetRect(button, Vec2{code * width, 0}, Vec2{width, layout.clientHeight});
    }
}

}  // namespace

uint32_t GmChatFiltersProc(const FrameMsgHdr* hdr, void* data, void* result) {
    switch (hdr->msgId) {
    case FRAME_MSG_CREATE:
        FiltersCreate(hdr->frameId);
        break;
    case FRAME_MSG_NOTIFY:
        FiltersOnNotify(*static_cast<const FrameNotifyRecord*>(data));
        break;
    case FRAME_MSG_LAYOUT:
        FiltersLayout(hdr->frameId, *static_cast<const FrameMsgLayout*>(data));
        break;
    default:
        break;
    }
    return FrameDefProc(hdr, data, result);
}
