// AtnTournamentListProc of atnlist.h: the list merged with the mission client's tournaments, so that
// the selection outlives a refresh, and the detail panel of the selected one.
#include <algorithm>

#include "base/rtl/array.h"
#include "base/rtl/log.h"
#include "engine/controls/ctl.h"
#include "engine/controls/ctlframelist.h"
#include "engine/controls/ctlview.h"
#include "engine/frame/frtext.h"
#include "ui/game/autotourn/atnlist.h"
#include "ui/game/autotourn/atnlisttourn.h"
#include "ui/uictlborder.h"
#include "ui/uictlskins.h"

namespace atnlist {

const uint32_t DETAIL_STYLE = FRAME_STYLE_PARENT_RELAYOUT | FRAME_STYLE_PARENT_UPDATE;
const uint32_t VIEW_STYLE = CTL_VIEW_STYLE_SCROLL_ON_RIGHT;
const uint32_t PAGE_STYLE = CTL_FRAMELIST_STYLE_KEEP_SELECTION | CTL_FRAMELIST_STYLE_SELECT_FIRST;

// Start time of an item's tournament; a tournament gone before its item sorts first.
uint32_t StartTimeOf(uint32_t tournId) {
    AtnTournament tourn;
    return AtnTournamentGet(tournId, &tourn) ? tourn.startTime : 0;
}

// The sort handler: earliest start first, equal starts by id.
uint32_t Compare(uint32_t frameA, uint32_t frameB) {
    const uint32_t idA = FrameGetChildCode(frameA), idB = FrameGetChildCode(frameB);
    const uint32_t startA = StartTimeOf(idA), startB = StartTimeOf(idB);
    return startA != startB ? startA > startB : idA > idB;
}

class TournamentList : public CtlInstance {
public:
    void OnCreate(void*) override {
        FrameCreate(m_frameId, DETAIL_STYLE, ATN_LIST_CHILD_DETAIL, AtnTournamentDetailProc, nullptr, nullptr);
        CtlViewChild page = {PAGE_STYLE, CtlFrameListSelectProc, nullptr};
        const uint32_t view = FrameCreate(m_frameId, VIEW_STYLE, ATN_LIST_CHILD_VIEW, UiCtlViewProc, &page, nullptr);
        FramePushClass(view, UiCtlBorderProc, UI_CTL_BORDER_LIST);
        CtlFrameListSetSortHandler(List(), Compare);
    }

    bool OnMessage(const FrameMsgHdr* hdr, void* data, void*, uint32_t*) override {
        switch (hdr->msgId) {
        case FRAME_MSG_NOTIFY: OnNotify(*static_cast<const FrameNotifyRecord*>(data)); return false;
        case FRAME_MSG_LAYOUT: Place(*static_cast<const FrameMsgLayout*>(data)); return false;
        case ATN_LIST_MSG_REFRESH: Refresh(); return true;
        case ATN_LIST_MSG_MARK_REGISTERED: MarkRegistered(); return true;
        default: return false;
        }
    }

private:
    uint32_t Child(uint32_t code) const { return FrameGetChild(m_frameId, code); }
    uint32_t List() const { return CtlViewGetPageFrame(Child(ATN_LIST_CHILD_VIEW)); }

    void OnNotify(const FrameNotifyRecord& note) {
        if (note.childCode != ATN_LIST_CHILD_VIEW)
            return;
        switch (note.notifyId) {
        case CTL_FRAMELIST_NOTIFY_ITEM:
            if (reinterpret_cast<const FrameNotifyRecord*>(note.value)->notifyId == ATN_ITEM_NOTIFY_DOUBLE_CLICK)
                FrameNotify(m_frameId, ATN_LIST_NOTIFY_ACTIVATED, 0, nullptr);
            return;
        case CTL_FRAMELIST_NOTIFY_DESELECTED:
            // The detail panel keeps what it showed.
            m_selected = 0;
            FrameNotify(m_frameId, ATN_LIST_NOTIFY_SELECTED, 0, nullptr);
            return;
        case CTL_FRAMELIST_NOTIFY_SELECTED: Select(uint32_t(note.value)); return;
        default: return;
        }
    }

    void Select(uint32_t tournId) {
        AtnTournament tourn;
        // The tournament may have gone between the press and now.
        if (tournId && !AtnTournamentGet(tournId, &tourn))
            tournId = 0;
        m_selected = tournId;
        if (tournId) {
            const uint32_t detail = Child(ATN_LIST_CHILD_DETAIL);
            FrameSendMessage(detail, ATN_DETAIL_MSG_SET_TOURNAMENT, reinterpret_cast<void*>(uintptr_t(tournId)), nullptr);
            FrameSendMessage(detail, ATN_DETAIL_MSG_REFRESH, nullptr, nullptr);
        }
        FrameNotify(m_frameId, ATN_LIST_NOTIFY_SELECTED, m_selected, nullptr);
    }

    // Merges the client's tournaments into the list: items of gone tournaments go, new ones come in
    // at their place by the sort handler, and every item shows its record anew.
    void Refresh() {
        const uint32_t list = List();
        TArray<const MissionCliTournament*> records;
        for (uint32_t cursor = 0; const MissionCliTournament* record = MissionCliTournNext(&cursor);) {
            // The client keeps a record of id 0, which is no tournament one could open.
            if (!record->id) {
                LogMsg(2, "AtnTournamentList: a tournament of id 0; not listed");
                continue;
            }
            records.Add(record);
        }
        if (!records.Count()) {
            CtlFrameListClear(list);
            return;
        }
        const bool wasEmpty = CtlFrameListIsEmpty(list);
        const auto byId = [](const MissionCliTournament* a, const MissionCliTournament* b) { return a->id < b->id; };
        std::sort(records.begin(), records.end(), byId);
        uint32_t item = 0, code = 0;
        CtlFrameListGetItemRelative(list, CTL_FRAMELIST_FIRST, 0, &item, &code);
        while (item) {
            const uint32_t current = code;
            CtlFrameListGetItemRelative(list, CTL_FRAMELIST_NEXT, current, &item, &code);
            const auto found = std::lower_bound(records.begin(), records.end(), current,
                                                [](const MissionCliTournament* r, uint32_t id) { return r->id < id; });
            if (found == records.end() || (*found)->id != current)
                CtlFrameListRemoveItem(list, current);
        }
        for (const MissionCliTournament* record : records) {
            uint32_t frame = CtlFrameListGetItemFrameId(list, record->id);
            if (!frame)
                frame = CtlFrameListAddItem(list, 0, record->id, AtnTournamentItemProc, nullptr);
            FrameSendMessage(frame, ATN_ITEM_MSG_SET_TOURN, const_cast<MissionCliTournament*>(record), nullptr);
        }
        if (wasEmpty) {
            CtlFrameListGetItemRelative(list, CTL_FRAMELIST_FIRST, 0, &item, &code);
            if (item)
                CtlFrameListSelect(list, code);
        }
        FrameSendMessage(Child(ATN_LIST_CHILD_DETAIL), ATN_DETAIL_MSG_REFRESH, nullptr, nullptr);
    }

    void MarkRegistered() const {
        const uint32_t list = List();
        uint32_t item = 0, code = 0;
        CtlFrameListGetItemRelative(list, CTL_FRAMELIST_FIRST, 0, &item, &code);
        for (; item; CtlFrameListGetItemRelative(list, CTL_FRAMELIST_NEXT, code, &item, &code)) {
            const uintptr_t registered = AtnTournamentGetRegisteredInstance(code) != 0;
            FrameSendMessage(item, ATN_ITEM_MSG_SET_REGISTERED, reinterpret_cast<void*>(registered), nullptr);
        }
    }

    // The detail panel at the bottom while it needs at most half of the height, a font height of
    // gap above it, and the list in the rest.
    void Place(const FrameMsgLayout& layout) const {
        const uint32_t detail = Child(ATN_LIST_CHILD_DETAIL);
        Vec2 size = {0, 0};
        FrameMeasure(&size, detail, Vec2{layout.clientWidth, 0});
        float bottom = 0;
        const bool fits = layout.clientHeight / 2 >= size.y;
        FrameShow(detail, fits);
        if (fits) {
            FrameSetRect(detail, Vec2{0, 0}, Vec2{layout.clientWidth, size.y});
            bottom = size.y + FrameGetFontHeight(m_frameId);
        }
        const float rest = layout.clientHeight > bottom ? layout.clientHeight - bottom : 0;
        FrameSetRect(Child(ATN_LIST_CHILD_VIEW), Vec2{0, bottom}, Vec2{layout.clientWidth, rest});
    }

    uint32_t m_selected = 0;
};

}  // namespace atnlist

uint32_t AtnTournamentListProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return CtlInstanceProc<atnlist::TournamentList>(hdr, data, result);
}
