// GmQuestLogProc of questlog.h: the window's children, what it shows when it opens, the abandon
// button and the character client's notices.
#include "ui/game/quest/questlog.h"

#include <algorithm>
#include <limits>

#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "base/rtl/str.h"
#include "client/char/cli/chcliapi.h"
#include "client/char/cli/chcliui.h"
#include "client/mission/missioncli.h"
#include "engine/controls/ctl.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctldlgmsg.h"
#include "engine/controls/ctltext.h"
#include "engine/controls/ctlview.h"
#include "engine/frame/frtimer.h"
#include "engine/text/text.h"
#include "ui/game/quest/questdetails.h"
#include "ui/game/quest/questgroup.h"
#include "ui/game/quest/questint.h"
#include "ui/uictlborder.h"
#include "ui/uictlbtn.h"
#include "ui/uictldlg.h"
#include "ui/uictlskins.h"
#include "ui/uictltip.h"

namespace questlog {

// Runs the quest log window: the list of quests above, the page of the chosen one below, and an
// abandon button with its confirmation. Creation fills the list from the character client, picks a
// first selection and then subscribes to the client's notices; after that, notices and the
// children's notifications drive it. The selection lives in the list and the shown quest in the
// details page, so the window asks them and keeps no copy. Changes of the shown quest go through
// Show, which also refreshes the button. Abandoning only sends a request; the entry leaves the
// list on the removal notice.
const uint32_t ABANDON_STYLE = UI_CTL_BTN_STYLE_ART | FRAME_STYLE_PARENT_RELAYOUT;
const uint32_t HEADING_STYLE = CTLTEXT_STYLE_ONE_LINE | CTLTEXT_STYLE_BOTTOM | FRAME_STYLE_PARENT_RELAYOUT;
const uint32_t HEADING_TEXT_STYLE = 8;
const uint32_t HEADING_COLOR = 0xFFFFEAB8;
// The dialog's buttons 5 and 2 become yes and no in AskToAbandon; OnNotify acts on button 5 alone.
const uint32_t CONFIRM_STYLE = DLG_MSG_STYLE_ICON_3 | DLG_MSG_STYLE_BTN_5 | DLG_MSG_STYLE_BTN_2;

const uint32_t TEXT_ABANDON = 1117;
const uint32_t TEXT_CONFIRM = 1118;
const uint32_t TEXT_NOT_IN_OUTPOST = 1119;
const uint32_t TEXT_LIST_HEADING = 1120;
const uint32_t TEXT_DETAILS_HEADING = 1128;
const uint32_t TEXT_CONFIRM_YES = 23;
const uint32_t TEXT_CONFIRM_NO = 24;
const uint32_t TEXT_CANNOT_ABANDON = 73947;

const float SIDE_INSET = 2;
const float HEADING_GAP = 4;
// The list's part of the height left under its heading; the details' heading, the button and the
// page share the rest.
const float LIST_SHARE = 0.4f;
const float DETAILS_GAP = 5;
const float ABANDON_MIN_WIDTH = 100;

const uint32_t NOTICES[] = {UI_MSG_CHALLENGE_UPDATED, UI_MSG_CHALLENGE_REMOVED, UI_MSG_CHALLENGE_CURRENT_SET,
                            UI_MSG_QUEST_ADDED};

// Looks at the first of the client's id texts only: one is enough for the mission to have an
// entry.
bool HasMissionEntry() {
    uint32_t index = 0;
    return CharCliIdTextEnum(&index) != CHAR_ID_TEXT_END;
}

Vec2 Measured(uint32_t frameId, float width) {
    Vec2 size = {0, 0};
    FrameMeasure(&size, frameId, Vec2{width, 0});
    return size;
}

class QuestLog : public CtlInstance {
public:
    void OnCreate(void*) override {
        // The children come first because Add sends to the list's page. Entries are added before
        // the selection is made, since the list asserts that a selected entry's group exists, and
        // the subscriptions come last, when the window is complete.
        CreateChildren();
        uint32_t index = 0;
        // `index` is the enumeration's cursor and must start at 0; a negative id ends the loop.
        for (int32_t id = CharCliChallengeEnum(&index); id >= 0; id = CharCliChallengeEnum(&index))
            Add({QUEST_TYPE_CHALLENGE, uint32_t(id)});
        const bool mission = HasMissionEntry();
        if (mission)
            Add(QUEST_TAG_MISSION);
        SelectAndShow(FirstSelection(mission), true);
        for (uint32_t notice : NOTICES)
            FrameSubscribe(m_frameId, notice);
    }

    bool OnMessage(const FrameMsgHdr* hdr, void* data, void* result, uint32_t*) override {
        // The removal notice carries the challenge id by value in the `result` argument, while the
        // updated and current-set notices point to it through `data`.
        const uint32_t value = uint32_t(reinterpret_cast<uintptr_t>(result));
        switch (hdr->msgId) {
        case UI_MSG_CHALLENGE_UPDATED: OnUpdated(Notice(data)); return false;
        case UI_MSG_CHALLENGE_REMOVED: OnRemoved(value); return false;
        case UI_MSG_CHALLENGE_CURRENT_SET: SelectAndShow({QUEST_TYPE_CHALLENGE, Notice(data)}, true); return false;
        case UI_MSG_QUEST_ADDED: OnObjectiveAdded(); return false;
        case FRAME_MSG_NOTIFY: OnNotify(*static_cast<const FrameNotifyRecord*>(data)); return false;
        case FRAME_MSG_LAYOUT: Place(*static_cast<const FrameMsgLayout*>(data)); return false;
        default: return false;
        }
    }

private:
    uint32_t Child(uint32_t code) const { return FrameGetChild(m_frameId, code); }
    // The list is the page of a view, so messages meant for it go to that page and not to the view
    // child.
    uint32_t List() const { return CtlViewGetPageFrame(Child(QUEST_LOG_CHILD_LIST)); }

    // A notice without data counts as challenge id 0.
    static uint32_t Notice(const void* data) { return data ? *static_cast<const uint32_t*>(data) : 0; }

    void CreateChildren() {
        const uint32_t abandon = FrameCreate(m_frameId, ABANDON_STYLE, QUEST_LOG_CHILD_ABANDON, UiCtlBtnProc,
                                             const_cast<wchar_t*>(TextEncode(TEXT_ABANDON)), nullptr);
        FrameSetClassFlags(abandon, UiCtlBtnProc, UI_CTL_BTN_COMPACT, 0);
        // The list's view gets its page at creation; the details' view further down starts without
        // one, and Show creates it on demand.
        CtlViewChild list = {0, QuestListProc, nullptr};
        const uint32_t view = FrameCreate(m_frameId, 0, QUEST_LOG_CHILD_LIST, UiCtlViewProc, &list, nullptr);
        FramePushClass(view, UiCtlBorderProc, UI_CTL_BORDER_LIST);
        CreateHeading(QUEST_LOG_CHILD_LIST_HEADING, TEXT_LIST_HEADING);
        CreateHeading(QUEST_LOG_CHILD_DETAILS_HEADING, TEXT_DETAILS_HEADING);
        FrameCreate(m_frameId, 0, QUEST_LOG_CHILD_DETAILS, UiCtlViewProc, nullptr, nullptr);
    }

    void CreateHeading(uint32_t code, uint32_t text) {
        const uint32_t heading = FrameCreate(m_frameId, HEADING_STYLE, code, CtlTextProc,
                                             const_cast<wchar_t*>(TextEncode(text)), nullptr);
        CtlTextSetTextStyle(heading, HEADING_TEXT_STYLE);
        CtlTextSetColor(heading, HEADING_COLOR);
    }

    void Add(const QuestTag& tag) const {
        FrameSendMessage(List(), QUEST_LIST_MSG_ADD, const_cast<QuestTag*>(&tag), nullptr);
    }

    QuestTag Selected() const {
        QuestTag tag = QUEST_TAG_NONE;
        FrameSendMessage(List(), QUEST_LIST_MSG_GET_SELECTED, &tag, nullptr);
        return tag;
    }

    // The current quest, unless it has no marker and the mission's objectives are there to show.
    static QuestTag FirstSelection(bool mission) {
        uint32_t id = 0;
        CharCliMsgPoint marker = {};
        const bool current = CharCliChallengeGetCurrent(&id, &marker, nullptr) != 0;
        // A marker counts as missing only when both coordinates are infinite. With a current quest
        // and a marker of (infinity, infinity), the mission entry is chosen if there is one, else
        // the quest after all.
        const bool marked = marker.x != std::numeric_limits<float>::infinity() ||
                            marker.y != std::numeric_limits<float>::infinity();
        if (current && (marked || !mission))
            return {QUEST_TYPE_CHALLENGE, id};
        return mission ? QUEST_TAG_MISSION : QUEST_TAG_NONE;
    }

    QuestTag ShownTag() const {
        // Without a page the answer stays QUEST_TAG_NONE, so showing nothing twice counts as no
        // change in Show.
        QuestTag tag = QUEST_TAG_NONE;
        if (const uint32_t page = CtlViewGetPageFrame(Child(QUEST_LOG_CHILD_DETAILS)))
            FrameSendMessage(page, QUEST_PAGE_MSG_GET_TAG, &tag, nullptr);
        return tag;
    }

    void Show(const QuestTag& tag) const {
        const uint32_t details = Child(QUEST_LOG_CHILD_DETAILS);
        // A page that already shows this tag is kept, not rebuilt. The button is refreshed either
        // way, since the quest's flags or the map may differ from last time.
        if (!QuestTagEqual(ShownTag(), tag)) {
            switch (tag.questType) {
            case QUEST_TYPE_CHALLENGE:
                CtlViewCreatePage(details, {0, QuestChallengePageProc, const_cast<QuestTag*>(&tag)});
                break;
            case QUEST_TYPE_MISSION: CtlViewCreatePage(details, {0, QuestMissionPageProc, nullptr}); break;
            case QUEST_TYPE_NONE:
                if (const uint32_t page = CtlViewGetPageFrame(details))
                    FrameDestroy(page);
                break;
            default: ASSERT_FAIL("No valid case for switch variable 'questTag.questType'"); break;
            }
        }
        RefreshAbandon();
    }

    void SelectAndShow(const QuestTag& tag, bool selectInList) const {
        // The list is told first: Show ends in RefreshAbandon, which reads the selection back from
        // the list and not from `tag`.
        if (selectInList)
            FrameSendMessage(List(), QUEST_LIST_MSG_SELECT, const_cast<QuestTag*>(&tag), nullptr);
        Show(tag);
    }

    // Shown for a quest that can leave the current mission's group; enabled in an outpost for a
    // quest that may be abandoned, else it says why not.
    void RefreshAbandon() const {
        const uint32_t abandon = Child(QUEST_LOG_CHILD_ABANDON);
        const QuestTag tag = Selected();
        // The flags stay 0 for the mission entry and for no selection; the button is hidden then
        // by the quest type alone.
        uint32_t flags = 0;
        if (tag.questType == QUEST_TYPE_CHALLENGE) {
            CharCliChallengeText text = {};
            CharCliChallengeGetText(tag.id, &text);
            flags = text.flags;
        }
        FrameShow(abandon, tag.questType == QUEST_TYPE_CHALLENGE && !(flags & QUEST_FLAG_MISSION_GROUP));
        uint32_t reason = 0;
        // The quest's own ban is tested before the map, so its reason is given inside and outside
        // an outpost alike.
        if (flags & QUEST_FLAG_NO_ABANDON)
            reason = TEXT_CANNOT_ABANDON;
        else if (MissionCliGetMap() != MISSION_MAP_OUTPOST)
            reason = TEXT_NOT_IN_OUTPOST;
        FrameEnable(abandon, reason == 0);
        if (!reason) {
            // Removes the reason left from a time when the button was disabled.
            FrameClearTooltip(abandon);
            return;
        }
        const wchar_t* tip = TextEncode(reason);
        // The size is in bytes and includes the terminator: a tip of 10 characters passes 11 *
        // sizeof(wchar_t).
        FrameSetTooltip(abandon, 0, UiTipProc, tip, uint32_t((StrLen(tip) + 1) * sizeof(wchar_t)));
        FrameUpdateTooltip(abandon, FRAME_TIP_RIGHT, FRAME_TIP_LEFT, Vec2{0, 0});
    }

    void OnUpdated(uint32_t id) const {
        const QuestTag tag = {QUEST_TYPE_CHALLENGE, id};
        // Added before it is selected, as the quest may be new to the log and its group may not
        // exist yet; an entry already present is not added twice.
        Add(tag);
        SelectAndShow(tag, true);
    }

    void OnRemoved(uint32_t id) const {
        const QuestTag tag = {QUEST_TYPE_CHALLENGE, id};
        FrameSendMessage(List(), QUEST_LIST_MSG_REMOVE, const_cast<QuestTag*>(&tag), nullptr);
        // An open confirmation is closed only if it asks about the removed quest; one about
        // another quest stays.
        if (const uint32_t confirm = Child(QUEST_LOG_CHILD_CONFIRM)) {
            QuestTag asked = QUEST_TAG_NONE;
            FrameSendMessage(confirm, QUEST_CONFIRM_MSG_GET_TAG, &asked, nullptr);
            if (QuestTagEqual(asked, tag))
                FrameDestroy(confirm);
        }
    }

    void OnObjectiveAdded() const {
        Add(QUEST_TAG_MISSION);
        // A new objective takes the selection only when nothing is selected, so it does not pull
        // the player away from a quest being read.
        if (Selected().questType == QUEST_TYPE_NONE)
            SelectAndShow(QUEST_TAG_MISSION, true);
    }

    // The map may have changed since the button was last refreshed: leaving the outpost does not
    // reach the log.
    void AskToAbandon() {
        if (MissionCliGetMap() != MISSION_MAP_OUTPOST) {
            LogMsg(QUEST_WARNING, "Quest log: a quest is abandoned in an outpost only");
            // Brings the button in line with the map, so that it is disabled and its tooltip gives
            // the reason.
            RefreshAbandon();
            return;
        }
        const QuestTag tag = Selected();
        // The confirmation has a single child code, so an earlier one is destroyed before the next
        // is created.
        if (const uint32_t previous = Child(QUEST_LOG_CHILD_CONFIRM))
            FrameDestroy(previous);
        DlgMsgCreate create = {TextEncode(TEXT_CONFIRM)};
        const uint32_t confirm =
            FrameCreate(m_frameId, CONFIRM_STYLE, QUEST_LOG_CHILD_CONFIRM, QuestAbandonConfirmProc, &create, nullptr);
        FramePushClass(confirm, UiCtlDlgProc, 0);
        FrameSendMessage(confirm, DLGMSG_MSG_SET_BUTTON_5, const_cast<wchar_t*>(TextEncode(TEXT_CONFIRM_YES)), nullptr);
        FrameSendMessage(confirm, DLGMSG_MSG_SET_BUTTON_2, const_cast<wchar_t*>(TextEncode(TEXT_CONFIRM_NO)), nullptr);
        // The dialog keeps the tag it asks about. If the selection moves while it is open, yes
        // still applies to the quest that was selected when the question was put.
        FrameSendMessage(confirm, QUEST_CONFIRM_MSG_SET_TAG, const_cast<QuestTag*>(&tag), nullptr);
    }

    // The quest disappears when the server removes it.
    void Abandon(uint32_t confirm) const {
        QuestTag tag = QUEST_TAG_NONE;
        FrameSendMessage(confirm, QUEST_CONFIRM_MSG_GET_TAG, &tag, nullptr);
        ASSERT_MSG(tag.questType == QUEST_TYPE_CHALLENGE, "QUEST_TYPE_CHALLENGE == questTag.questType");
        // The quest may have gone while the dialog was open, so the request is sent only if the
        // client still holds it.
        if (tag.questType == QUEST_TYPE_CHALLENGE && QuestChallengeHeld(tag.id))
            CharCliChallengeRequestAction(tag.id);
    }

    void OnChosen(const QuestTag& tag) const {
        // The list already has this selection, as the choice was made there, so only the page and
        // the button follow.
        Show(tag);
        if (tag.questType == QUEST_TYPE_MISSION) {
            // The mission entry is no challenge: choosing it leaves the client without a current
            // quest.
            CharCliChallengeClearCurrent();
            return;
        }
        uint32_t current = 0;
        // The client is asked to set the current quest only when that would change it; choosing
        // the current quest again sends nothing.
        if (!CharCliChallengeGetCurrent(&current, nullptr, nullptr) || current != tag.id)
            CharCliChallengeSetCurrent(tag.id);
    }

    void OnNotify(const FrameNotifyRecord& note) {
        switch (note.childCode) {
        case QUEST_LOG_CHILD_ABANDON:
            if (note.notifyId == CTLBTN_NOTIFY_CLICK)
                AskToAbandon();
            break;
        case QUEST_LOG_CHILD_CONFIRM:
            // Here childId is the dialog's frame, from which Abandon reads the tag.
            if (note.notifyId == DLGMSG_NOTIFY_BUTTON_5)
                Abandon(note.childId);
            break;
        case QUEST_LOG_CHILD_LIST:
            if (note.notifyId == QUEST_LIST_NOTIFY_DESELECTED)
                Show(QUEST_TAG_NONE);
            else if (note.notifyId == QUEST_LIST_NOTIFY_SELECTED)
                OnChosen(*reinterpret_cast<const QuestTag*>(note.value));
            break;
        default: break;
        }
    }

    // Frame coordinates grow upwards: the list's heading at the top, the list over part of what
    // is left, the details' heading beside the abandon button, the details below them.
    void Place(const FrameMsgLayout& layout) const {
        // The 0 floors here and below keep sizes from turning negative in a small window. Example:
        // a client area of 204 by 500 gives a width of 200, and a list heading 20 high sits at y
        // 480.
        const float width = std::max(layout.clientWidth - 2 * SIDE_INSET, 0.0f);
        float top = layout.clientHeight;
        const float listHeading = Measured(Child(QUEST_LOG_CHILD_LIST_HEADING), width).y;
        FrameSetRect(Child(QUEST_LOG_CHILD_LIST_HEADING), Vec2{SIDE_INSET, top - listHeading}, Vec2{width, listHeading});
        top = std::max(top - listHeading - HEADING_GAP, 0.0f);
        // In the example 476 is left after the gap, so the list is 190.4 high and starts at y
        // 285.6.
        const float list = top * LIST_SHARE;
        FrameSetRect(Child(QUEST_LOG_CHILD_LIST), Vec2{SIDE_INSET, top - list}, Vec2{width, list});
        top = std::max(top - list - HEADING_GAP, 0.0f);
        const uint32_t abandon = Child(QUEST_LOG_CHILD_ABANDON);
        const Vec2 button = Measured(abandon, 0);
        // The button takes its measured width but at least 100, and never more than the row:
        // measured 80 becomes 100, and in a row of 60 it gets 60 and the heading 0.
        const float buttonWidth = std::min(std::max(button.x, ABANDON_MIN_WIDTH), width);
        const float headingWidth = width - buttonWidth;
        const float detailsHeading = Measured(Child(QUEST_LOG_CHILD_DETAILS_HEADING), headingWidth).y;
        // Heading and button share the taller one's height, cut to what is left so that the row
        // does not reach below 0. With heights 16 and 24 the example's row is 24, from y 257.6 to
        // 281.6.
        const float row = std::min(std::max(detailsHeading, button.y), top);
        FrameSetRect(Child(QUEST_LOG_CHILD_DETAILS_HEADING), Vec2{SIDE_INSET, top - row}, Vec2{headingWidth, row});
        FrameSetRect(abandon, Vec2{SIDE_INSET + headingWidth, top - row}, Vec2{buttonWidth, row});
        top = std::max(top - row - DETAILS_GAP, 0.0f);
        // The page takes all that remains down to the bottom edge, 252.6 in the example.
        FrameSetRect(Child(QUEST_LOG_CHILD_DETAILS), Vec2{SIDE_INSET, 0}, Vec2{width, top});
    }
};

}  // namespace questlog

uint32_t GmQuestLogProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return CtlInstanceProc<questlog::QuestLog, CtlDefDlgProc>(hdr, data, result);
}
