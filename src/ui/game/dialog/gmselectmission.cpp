// The mission selection dialog of gmselectmission.h: the list, the buttons and the choice.
#include "ui/game/dialog/gmselectmission.h"

#include <algorithm>

#include "base/rtl/array.h"
#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "base/rtl/random.h"
#include "engine/const/constmission.h"
#include "engine/controls/ctl.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctlframelist.h"
#include "engine/controls/ctllayout.h"
#include "engine/controls/ctlview.h"
#include "engine/frame/frtext.h"
#include "engine/text/text.h"
#include "ui/game/dialog/gmdlglayout.h"
#include "ui/game/dialog/gmselectmissionint.h"
#include "ui/game/party/ptformation.h"
#include "ui/uictlborder.h"
#include "ui/uictlbtn.h"
#include "ui/uictlskins.h"

namespace gmselectmission {

// Runs a modal-style choice over a server's mission list. Creation builds two buttons, a scrolling
// list and a foe panel, then fills the list with the random entry and the missions that pass the
// filter. After that the children's notifications drive it: a selection is forwarded to the foe
// panel, and a click on the select button or a double click on an entry ends in one confirm step.
// That step reads the mission from the list and the option from the foe panel, notifies the parent
// and destroys the dialog. GmSelectMissionIsOffered has to accept the list beforehand, because
// creation asserts what it checks.
const int SELECT_MISSION_WARNING = 2;

const uint32_t BUTTON_STYLE = UI_CTL_BTN_STYLE_ART | FRAME_STYLE_PARENT_RELAYOUT;
const uint32_t LIST_VIEW_STYLE = CTL_VIEW_STYLE_SCROLL_ON_RIGHT;
// The random entry is added first and so starts selected; a selection never goes away.
const uint32_t LIST_STYLE = CTL_FRAMELIST_STYLE_KEEP_SELECTION | CTL_FRAMELIST_STYLE_SELECT_FIRST;

const uint32_t TEXT_SELECT = 31436;
const uint32_t TEXT_CANCEL = 24;

const float FOE_PANEL_HEIGHT = 160;
const uint32_t MISSION_LIST_GROWTH = 64;

// Zero stands for the random entry, so no mission of the list may have it.
bool IsListable(uint32_t mission) {
    // The upper bound is the one the entry asserts on creation, so an id that passes here can
    // always become an entry: 0 and MISSIONS fail, 1 and MISSIONS - 1 pass.
    return mission != GM_SELECT_MISSION_RANDOM && mission < MISSIONS;
}

class SelectMission : public CtlInstance {
public:
    SelectMission() { m_missionList.SetChunk(MISSION_LIST_GROWTH); }

    void OnCreate(void* createParam) override {
        const PartyCliMissionList* list = static_cast<const PartyCliMissionList*>(createParam);
        ASSERT_MSG(list, "createParam");
        m_layout.SetFrame(m_frameId);
        CreateButton(GM_SELECT_MISSION_CHILD_SELECT, TEXT_SELECT);
        CreateButton(GM_SELECT_MISSION_CHILD_CANCEL, TEXT_CANCEL);
        // The frame list becomes the page inside the scrolling view. Entries belong to that page,
        // which is why List() goes through the view instead of returning the child itself.
        CtlViewChild page = {LIST_STYLE, CtlFrameListSelectProc, nullptr};
        const uint32_t view =
            FrameCreate(m_frameId, LIST_VIEW_STYLE, GM_SELECT_MISSION_CHILD_LIST, UiCtlViewProc, &page, nullptr);
        FramePushClass(view, UiCtlBorderProc, 0);
        // Before the entries: selecting the first one shows its name there.
        FrameCreate(m_frameId, 0, GM_SELECT_MISSION_CHILD_FOE, GmSelectFoeProc,
                    const_cast<TArray<PartyCliMissionTriple>*>(&list->triples), nullptr);
        // Goes past AddMission, which would reject 0. The random entry is therefore shown but
        // never stored in m_missionList, and a random draw cannot return it.
        AddEntry(GM_SELECT_MISSION_RANDOM);
        // For 12, MISSIONS, 0, 7, 12 the list ends up with the entries 0, 12, 7 and m_missionList
        // with 12, 7.
        for (uint32_t mission : list->missions)
            AddMission(mission);
        // ChosenMission divides by this count, so an empty list would fail there on a random
        // choice.
        ASSERT_MSG(m_missionList.Count(), "m_missionList.Count()");
    }

    bool OnMessage(const FrameMsgHdr* hdr, void* data, void*, uint32_t* answer) override {
        if (hdr->msgId == FRAME_MSG_NOTIFY)
            return OnNotify(*static_cast<const FrameNotifyRecord*>(data));
        return GmDlgLayoutAnswer(m_layout, hdr, data, answer, [this] { BuildLayout(); });
    }

private:
    uint32_t Child(uint32_t code) const { return FrameGetChild(m_frameId, code); }
    uint32_t List() const { return CtlViewGetPageFrame(Child(GM_SELECT_MISSION_CHILD_LIST)); }

    void CreateButton(uint32_t code, uint32_t caption) {
        const uint32_t button = FrameCreate(m_frameId, BUTTON_STYLE, code, UiCtlBtnProc,
                                            const_cast<wchar_t*>(TextEncode(caption)), nullptr);
        FrameSetClassFlags(button, UiCtlBtnProc, UI_CTL_BTN_MIN_100, 0);
    }

    // The mission id is both the item's code, which selections report back, and its create
    // parameter. The pointer leads to this call's own argument, so the entry must read it while it
    // is being created.
    void AddEntry(uint32_t mission) { CtlFrameListAddItem(List(), 0, mission, GmSelectMissionEntryProc, &mission); }

    // The list comes from the server: what the dialog cannot offer is logged and left out.
    void AddMission(uint32_t mission) {
        // Has to come before the duplicate check: a 0 from the server would otherwise find the
        // random entry and be logged as a repeat.
        if (!IsListable(mission)) {
            LogMsg(SELECT_MISSION_WARNING, "GmSelectMission: mission %u is not a map; left out", mission);
            return;
        }
        // The list itself serves as the record of what was added. Without this check 12, 7, 12
        // would give two items one code and make a random draw favour 12 two to one.
        if (CtlFrameListGetItemFrameId(List(), mission)) {
            LogMsg(SELECT_MISSION_WARNING, "GmSelectMission: mission %u is listed twice; offered once", mission);
            return;
        }
        m_missionList.Add(mission);
        AddEntry(mission);
    }

    bool OnNotify(const FrameNotifyRecord& note) {
        switch (note.childCode) {
        case GM_SELECT_MISSION_CHILD_LIST:
            OnListNotify(note);
            return false;
        case GM_SELECT_MISSION_CHILD_SELECT:
            if (note.notifyId == CTLBTN_NOTIFY_CLICK)
                Confirm();
            return false;
        case GM_SELECT_MISSION_CHILD_CANCEL:
            // Closes without notifying GM_SELECT_MISSION_NOTIFY_CHOSEN, so the parent gets no
            // choice.
            if (note.notifyId == CTLBTN_NOTIFY_CLICK)
                FrameDestroy(m_frameId);
            return false;
        default:
            return false;
        }
    }

    void OnListNotify(const FrameNotifyRecord& note) {
        if (note.notifyId == CTL_FRAMELIST_NOTIFY_SELECTED) {
            // The value is the selected item's code, hence a mission id or 0 for random, and
            // travels by value in the pointer argument. This also runs during OnCreate, when the
            // first entry gets selected.
            FrameSendMessage(Child(GM_SELECT_MISSION_CHILD_FOE), GM_SELECT_FOE_MSG_SHOW_MISSION,
                             reinterpret_cast<void*>(note.value), nullptr);
            return;
        }
        if (note.notifyId != CTL_FRAMELIST_NOTIFY_ITEM)
            return;
        // An entry's own notification arrives wrapped: the outer record is the list's, and its
        // value points at the record the entry sent.
        const FrameNotifyRecord& item = *reinterpret_cast<const FrameNotifyRecord*>(note.value);
        // Presses the button instead of calling Confirm, so a double click and a button click take
        // the same path. The dialog may be gone when this returns.
        if (item.notifyId == GM_SELECT_MISSION_ENTRY_NOTIFY_CONFIRM)
            FrameSendMessage(Child(GM_SELECT_MISSION_CHILD_SELECT), CTLBTN_MSG_PRESS, nullptr, nullptr);
    }

    uint32_t ChosenMission() const {
        const CtlFrameListSelection selection = CtlFrameListGetSelection(List());
        ASSERT_MSG(selection.hasSelection, "haveSelection");
        if (selection.code != GM_SELECT_MISSION_RANDOM)
            return selection.code;
        // With 12, 7 stored, a draw of 5 gives index 5 % 2 = 1 and so mission 7. OnCreate's
        // assertion keeps the divisor above zero.
        return m_missionList[RandomGet() % m_missionList.Count()];
    }

    void Confirm() {
        // The option is only a placeholder until the foe panel writes the chosen value through the
        // pointer in the next step. The struct lives on the stack, so the parent must copy it
        // during the notification.
        PtFormationMission choice = {ChosenMission(), 0};
        FrameSendMessage(Child(GM_SELECT_MISSION_CHILD_FOE), GM_SELECT_FOE_MSG_GET_OPTION, &choice.option, nullptr);
        // The parent may close the dialog on the notification, and this object with it.
        const uint32_t frameId = m_frameId;
        FrameNotify(frameId, GM_SELECT_MISSION_NOTIFY_CHOSEN, uintptr_t(&choice), nullptr);
        if (FrameIsValid(frameId))
            FrameDestroy(frameId);
    }

    // Rebuilt for each pass: the gaps follow the font. From the bottom up: the buttons at the
    // right, the foe panel, and the list in what is left.
    void BuildLayout() {
        const float half = FrameGetFontHeight(m_frameId) / 2;
        // Every call adds all groups and frames again, so without clearing they would pile up from
        // pass to pass.
        m_layout.Clear();
        m_layout.BeginColumn(3, 3, true);
        m_layout.BeginRow(2, 2, true);
        m_layout.AddFrame(GM_SELECT_MISSION_CHILD_SELECT, 0, 3, true);
        m_layout.AddMargin(half, 0, 0);
        m_layout.AddFrame(GM_SELECT_MISSION_CHILD_CANCEL, 0, 3, true);
        // Closes the button row. What follows goes into the column, above the row.
        m_layout.EndGroup();
        m_layout.AddMargin(half, 0, 2);
        m_layout.AddFrame(GM_SELECT_MISSION_CHILD_FOE, 3, 2, true)
            ->SetMaxDims({0, FOE_PANEL_HEIGHT}, Ui::CLayout::DIMS_FIXED);
        m_layout.AddMargin(half, 0, 2);
        m_layout.AddFrame(GM_SELECT_MISSION_CHILD_LIST, 3, 3, true);
        m_layout.EndGroup();
    }

    Ui::CLayout m_layout;
    // The accepted missions in the server's order, without 0 and without repeats; only random
    // draws read it.
    TArray<uint32_t> m_missionList;
};

}  // namespace gmselectmission

bool GmSelectMissionIsOffered(const PartyCliMissionList& list) {
    if (!list.triples.Count()) {
        LogMsg(gmselectmission::SELECT_MISSION_WARNING,
               "GmSelectMission: a mission list without foe options; nothing to choose");
        return false;
    }
    // An empty list also counts as having no match and is refused here. One valid id is enough: 0,
    // 12 passes. Its first occurrence cannot be a repeat, so OnCreate is sure to store at least
    // one mission.
    if (std::none_of(list.missions.begin(), list.missions.end(), gmselectmission::IsListable)) {
        LogMsg(gmselectmission::SELECT_MISSION_WARNING,
               "GmSelectMission: a mission list without a map; nothing to choose");
        return false;
    }
    return true;
}

uint32_t GmSelectMissionProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return CtlInstanceProc<gmselectmission::SelectMission, CtlDefDlgProc>(hdr, data, result);
}
