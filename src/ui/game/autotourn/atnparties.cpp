// The parties page of atnparties.h: the detail panel, a title line with the instance drop list and
// the view-mode menu, the party list, and the back and close buttons.
#include <algorithm>

#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "base/rtl/str.h"
#include "client/pref/pref.h"
#include "engine/controls/ctl.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctldroplist.h"
#include "engine/controls/ctltext.h"
#include "engine/frame/frtext.h"
#include "engine/frame/frtimer.h"
#include "engine/text/text.h"
#include "ui/game/autotourn/atnlist.h"
#include "ui/game/autotourn/atnparties.h"
#include "ui/game/autotourn/atnpartiesint.h"
#include "ui/uictlbtn.h"
#include "ui/uictldropmenu.h"
#include "ui/uictlskins.h"
#include "ui/uictltip.h"

namespace {

// Shows the parties of one instance of a tournament, under the tournament's detail and above the
// buttons. Choices in the instance list and the view-mode menu are not applied here but sent on as
// notifications; they take effect when ATN_PARTIES_MSG_SET_INSTANCE or
// ATN_PARTIES_MSG_SET_VIEW_MODE arrives. The tournament has to be set before the instance, because
// SetInstance hands both ids to the party list, and Refresh does nothing until both are set.
// ATN_PARTIES_MSG_TOURN_CHANGED brings the instance list up to date with the tournament's stage
// and instance count.
const uint32_t TITLE_STYLE = 0x80100;
const int32_t TITLE_TEXT_STYLE = 8;
const uint32_t INSTANCES_STYLE = 0x100;
const uint32_t VIEW_MODE_STYLE = 0x100;
const uint32_t BUTTON_STYLE = 0x20100;
const uint32_t DETAIL_STYLE = 0x100;
// Keeps buttons with short labels from becoming narrow; a wider label still widens its button.
const float BUTTON_MIN_WIDTH = 120;

const uint32_t TEXT_TITLE_WAITING = 59860;
const uint32_t TEXT_TITLE_REGISTRATION = 59858;
const uint32_t TEXT_TITLE_FORMAT = 73505;
const uint32_t TEXT_INSTANCE_REGISTRATION = 63454;
const uint32_t TEXT_INSTANCE = 63059;
const uint32_t TEXT_INSTANCE_REGISTERED = 63060;
const uint32_t TEXT_VIEW_MODE_PAIRS = 64052;
const uint32_t TEXT_VIEW_MODE_PLAIN = 64054;
const uint32_t PERIOD_BEFORE = 0;
const uint32_t PERIOD_OVER = 5;
// The tournament client keeps at most this many instances of a tournament; a larger count from
// the server would fill the drop list without end.
const uint32_t INSTANCE_LIMIT = 64;

// Serves both the menu entries and the tooltip of the menu's button, so the two name a mode alike.
// An unknown mode gives ATN_TEXT_NONE.
uint32_t ViewModeText(uint32_t mode) {
    switch (mode) {
    case ATN_VIEW_MODE_PAIRS:
        return TEXT_VIEW_MODE_PAIRS;
    case ATN_VIEW_MODE_PLAIN:
        return TEXT_VIEW_MODE_PLAIN;
    default:
        return ATN_TEXT_NONE;
    }
}

class AtnViewParties : public CtlInstance {
public:
    // The children get their places in Layout, which goes by their codes, so the order of creation
    // here does not matter to it.
    void OnCreate(void*) override {
        uint32_t title = FrameCreate(m_frameId, TITLE_STYLE, ATN_PARTIES_CHILD_TITLE, CtlTextProc, nullptr, nullptr);
        CtlTextSetTextStyle(title, TITLE_TEXT_STYLE);
        FrameCreate(m_frameId, INSTANCES_STYLE, ATN_PARTIES_CHILD_INSTANCES, UiCtlDropListProc, nullptr, nullptr);
        UiCtlDropMenuCreate menu = {AtnViewModeImageProc, nullptr};
        FrameCreate(m_frameId, VIEW_MODE_STYLE, ATN_PARTIES_CHILD_VIEW_MODE, UiCtlDropMenuProc, &menu, nullptr);
        FrameCreate(m_frameId, BUTTON_STYLE, ATN_PARTIES_CHILD_BACK, UiCtlBtnProc, nullptr, nullptr);
        FrameCreate(m_frameId, BUTTON_STYLE, ATN_PARTIES_CHILD_CLOSE, UiCtlBtnProc, nullptr, nullptr);
        FrameCreate(m_frameId, 0, ATN_PARTIES_CHILD_LIST, AtnPartyListProc, nullptr, nullptr);
        FrameCreate(m_frameId, DETAIL_STYLE, ATN_PARTIES_CHILD_DETAIL, AtnTournamentDetailProc, nullptr, nullptr);
    }

    bool OnMessage(const FrameMsgHdr* hdr, void* data, void*, uint32_t*) override {
        // Meaningful only for messages that carry a number in the pointer itself; notifications
        // and layouts point to a record instead.
        uint32_t value = uint32_t(uintptr_t(data));
        switch (hdr->msgId) {
        case FRAME_MSG_NOTIFY:
            OnNotify(*static_cast<const FrameNotifyRecord*>(data));
            return false;
        case ATN_PARTIES_MSG_SHOW_BACK:
            FrameShow(Child(ATN_PARTIES_CHILD_BACK), value != 0);
            return true;
        case ATN_PARTIES_MSG_REFRESH:
            Refresh();
            return true;
        case ATN_PARTIES_MSG_SET_INSTANCE:
            SetInstance(value);
            return true;
        case ATN_PARTIES_MSG_SET_VIEW_MODE:
            SetViewMode(value);
            return true;
        case ATN_PARTIES_MSG_TOURN_CHANGED:
            OnTournamentChanged();
            return true;
        case ATN_PARTIES_MSG_SET_TOURNAMENT:
            SetTournament(value);
            return true;
        case FRAME_MSG_LAYOUT:
            Layout(*static_cast<const FrameMsgLayout*>(data));
            return false;
        default:
            return false;
        }
    }

private:
    uint32_t Child(uint32_t code) const { return FrameGetChild(m_frameId, code); }
    void Send(uint32_t code, uint32_t msgId, uintptr_t value) const {
        FrameSendMessage(Child(code), msgId, reinterpret_cast<void*>(value), nullptr);
    }
    // The button's visibility is the only record of whether there is a way back;
    // ATN_PARTIES_MSG_SHOW_BACK sets it.
    bool BackShown() const { return FrameIsShown(Child(ATN_PARTIES_CHILD_BACK)); }

    void OnNotify(const FrameNotifyRecord& note) const {
        switch (note.childCode) {
        case ATN_PARTIES_CHILD_BACK:
            if (note.notifyId == CTLBTN_NOTIFY_CLICK)
                FrameNotify(m_frameId, ATN_PARTIES_NOTIFY_BACK, 0, nullptr);
            break;
        case ATN_PARTIES_CHILD_CLOSE:
            if (note.notifyId == CTLBTN_NOTIFY_CLICK)
                FrameNotify(m_frameId, ATN_PARTIES_NOTIFY_CLOSE, 0, nullptr);
            break;
        case ATN_PARTIES_CHILD_INSTANCES:
            // The drop list counts its entries from 0 and instances count from 1, so entry 0 is
            // reported as instance 1.
            if (note.notifyId == CTL_DROPLIST_NOTIFY_SELECTED)
                FrameNotify(m_frameId, ATN_PARTIES_NOTIFY_INSTANCE, note.value + 1, nullptr);
            break;
        case ATN_PARTIES_CHILD_VIEW_MODE:
            // The menu asks for its entries through this notification, so they are added here and
            // not in OnCreate.
            if (note.notifyId == UI_CTL_DROP_MENU_NOTIFY_FILL)
                FillViewModeMenu();
            else if (note.notifyId == UI_CTL_DROP_MENU_NOTIFY_CHOSEN)
                FrameNotify(m_frameId, ATN_PARTIES_NOTIFY_VIEW_MODE, note.value, nullptr);
            break;
        default:
            break;
        }
    }

    void FillViewModeMenu() const {
        for (uint32_t mode : {ATN_VIEW_MODE_PLAIN, ATN_VIEW_MODE_PAIRS}) {
            uint32_t label = mode;
            UiCtlDropMenuAdd add = {mode, {nullptr, AtnViewModeImageProc, &label, TextEncode(ViewModeText(mode))}};
            FrameSendMessage(Child(ATN_PARTIES_CHILD_VIEW_MODE), UI_CTL_DROP_MENU_MSG_ADD, &add, nullptr);
        }
    }

    // The tournament is there; else the page asks to go back to the list, or to close when it has
    // no way back.
    const MissionCliTournament* CheckTourn() const {
        if (const MissionCliTournament* tourn = MissionCliTournGetEntry(m_tournId))
            return tourn;
        FrameNotify(m_frameId, BackShown() ? ATN_PARTIES_NOTIFY_BACK : ATN_PARTIES_NOTIFY_CLOSE, 0, nullptr);
        return nullptr;
    }

    void Refresh() const {
        // 0 stands for "not set" in both ids, as instances are numbered from 1.
        if (!m_tournId || !m_instanceId)
            return;
        // Checked before anything is sent on, so a tournament that is gone leaves the list and the
        // detail as they are while the page asks to be left.
        const MissionCliTournament* record = CheckTourn();
        if (!record)
            return;
        Send(ATN_PARTIES_CHILD_LIST, ATN_PARTY_LIST_MSG_REFRESH, 0);
        Send(ATN_PARTIES_CHILD_DETAIL, ATN_DETAIL_MSG_REFRESH, 0);
        const AtnTournament tourn = AtnTournamentFromRecord(*record);
        const uint32_t period = tourn.period;
        // Periods 0 and 5 share the waiting title and 1 has the registration title. Every other
        // period, even an unknown one, shows the format text with the progress.
        const wchar_t* title = period == PERIOD_BEFORE || period == PERIOD_OVER ? TextEncode(TEXT_TITLE_WAITING)
                               : period == ATN_PERIOD_REGISTRATION
                                   ? TextEncode(TEXT_TITLE_REGISTRATION)
                                   : TextEncodeArgs(TEXT_TITLE_FORMAT, TEXT_PARAM_SEG1,
                                                    AtnTournamentGetFormatText(tourn), TEXT_PARAM_END);
        CtlTextSetCodedText(Child(ATN_PARTIES_CHILD_TITLE), title);
    }

    void SetInstance(uint32_t instanceId) {
        // An instance of 0 would wrap around to the largest 32-bit number in the subtraction
        // below.
        ASSERT_MSG(instanceId, "instanceId");
        m_instanceId = instanceId;
        uint32_t instances = Child(ATN_PARTIES_CHILD_INSTANCES);
        // Instance 3 selects entry 2 if there are at least three entries. An instance beyond the
        // list is still stored, and FillInstances selects it once the list is long enough.
        if (instanceId - 1 < CtlDropListGetCount(instances))
            CtlDropListSetSelection(instances, instanceId - 1);
        // The pair is a local array, so the pointer sent is good only for the duration of this
        // call.
        const uint32_t ids[2] = {m_tournId, m_instanceId};
        FrameSendMessage(Child(ATN_PARTIES_CHILD_LIST), ATN_PARTY_LIST_MSG_SET_INSTANCE, const_cast<uint32_t*>(ids),
                         nullptr);
    }

    void SetViewMode(uint32_t mode) const {
        // Saved on every call, so a mode set from outside the page is remembered just like one
        // chosen in the menu.
        PrefSetValue(PREF_VALUE_AUTO_TOURN_PARTY_SORT, mode);
        uint32_t menu = Child(ATN_PARTIES_CHILD_VIEW_MODE);
        Send(ATN_PARTIES_CHILD_VIEW_MODE, UI_CTL_DROP_MENU_MSG_SET_LABEL, mode);
        uint32_t button = 0;
        FrameSendMessage(menu, UI_CTL_DROP_MENU_MSG_GET_BUTTON, &button, nullptr);
        // The button stays 0 if the menu fills none in, and then there is nothing to hang the
        // tooltip on.
        if (button) {
            const wchar_t* tip = TextEncode(ViewModeText(mode));
            // The size is in bytes and includes the terminating zero: with 2-byte characters, a
            // tip of 5 takes 12.
            FrameSetTooltip(button, 0, UiTipProc, tip, uint32_t((StrLen(tip) + 1) * sizeof(wchar_t)));
        }
        Send(ATN_PARTIES_CHILD_LIST, ATN_PARTY_LIST_MSG_SET_PLAIN, mode);
    }

    void OnTournamentChanged() {
        const MissionCliTournament* tourn = MissionCliTournGetEntry(m_tournId);
        if (!tourn) {
            FrameNotify(m_frameId, BackShown() ? ATN_PARTIES_NOTIFY_BACK : ATN_PARTIES_NOTIFY_CLOSE, 0, nullptr);
            return;
        }
        Send(ATN_PARTIES_CHILD_DETAIL, ATN_DETAIL_MSG_REFRESH, 0);
        // This is the capped count, so a server count that moves from 70 to 80 compares as 64 with
        // 64 and does not refill the list.
        uint32_t count = InstanceCount(*tourn);
        uint32_t stage = AtnTournamentGetStage(AtnTournamentFromRecord(*tourn));
        bool countChanged = count != m_instanceCount;
        // Stored before the calls below, since FillInstances and ShowViewMode both read the
        // member.
        m_instanceCount = count;
        // The entries' texts depend on the stage, so a new stage refills the list even when the
        // count is the same.
        if (stage != m_stage) {
            m_stage = stage;
            ShowViewMode();
            FillInstances();
        } else if (countChanged) {
            FillInstances();
        }
    }

    void SetTournament(uint32_t tournId) {
        m_tournId = tournId;
        // The detail panel only stores the id here; its lines change with the next refresh.
        Send(ATN_PARTIES_CHILD_DETAIL, ATN_DETAIL_MSG_SET_TOURNAMENT, tournId);
        const MissionCliTournament* tourn = MissionCliTournGetEntry(tournId);
        // An unknown tournament counts as having no instances, which empties and hides the drop
        // list.
        m_instanceCount = tourn ? InstanceCount(*tourn) : 0;
        FillInstances();
        ShowViewMode();
    }

    static uint32_t InstanceCount(const MissionCliTournament& tourn) {
        // Counts up to 64 pass unchanged; 100 is logged and becomes 64.
        uint32_t count = AtnTournamentFromRecord(tourn).instanceCount;
        if (count > INSTANCE_LIMIT) {
            LogMsg(1, "AtnViewParties: tournament %u has %u instances, showing %u", tourn.id, count, INSTANCE_LIMIT);
            count = INSTANCE_LIMIT;
        }
        return count;
    }

    void FillInstances() const {
        uint32_t list = Child(ATN_PARTIES_CHILD_INSTANCES);
        // Clearing makes the refill independent of what was listed before; the selection is set
        // again at the end for that reason.
        CtlDropListClear(list);
        FrameShow(list, m_instanceCount != 0);
        // 0 when the party is not registered, which matches no entry because `i` starts at 1.
        uint32_t registered = MissionCliTournGetEntryValue(m_tournId);
        for (uint32_t i = 1; i <= m_instanceCount; ++i) {
            // Registration is tested first, so in that stage no entry is marked as the party's
            // own. Later, with three instances and the party in the second, the texts are 63059,
            // 63060, 63059.
            uint32_t text = m_stage == ATN_STAGE_REGISTRATION ? TEXT_INSTANCE_REGISTRATION
                            : i == registered                 ? TEXT_INSTANCE_REGISTERED
                                                              : TEXT_INSTANCE;
            CtlDropListAddItem(list, TextEncodeArgs(text, TEXT_PARAM_NUM1, i, TEXT_PARAM_END), i);
        }
        if (m_instanceId && m_instanceId - 1 < m_instanceCount)
            CtlDropListSetSelection(list, m_instanceId - 1);
    }

    void ShowViewMode() const {
        FrameShow(Child(ATN_PARTIES_CHILD_VIEW_MODE), m_stage != ATN_STAGE_REGISTRATION && m_instanceCount);
        // Showing or hiding the menu changes the room it takes at the right of the title row,
        // which moves the instance list.
        FrameInvalidateLayout(m_frameId);
    }

    // Frame coordinates grow upward: the detail panel and the title row stand at the top, the
    // buttons at the bottom and the party list between them.
    void Layout(const FrameMsgLayout& layout) const {
        float width = layout.clientWidth;
        float font = FrameGetFontHeight(m_frameId);
        const Vec2 whole = {width, layout.clientHeight};
        // `top` is the upper edge of the space still free and moves down as parts are placed. With
        // a height of 500, a font height of 12 and a detail panel of 100, the panel stands at 400
        // and `top` becomes 388.
        float top = layout.clientHeight;
        uint32_t detail = Child(ATN_PARTIES_CHILD_DETAIL);
        Vec2 size = Measured(detail, whole);
        FrameSetRect(detail, Vec2{0, top - size.y}, Vec2{width, size.y});
        top -= size.y + font;

        const uint32_t row[] = {ATN_PARTIES_CHILD_VIEW_MODE, ATN_PARTIES_CHILD_INSTANCES, ATN_PARTIES_CHILD_TITLE};
        Vec2 sizes[3] = {};
        float rowHeight = 0;
        for (uint32_t i = 0; i < 3; ++i) {
            // A hidden child keeps a size of 0, so it takes no width and does not raise the row.
            if (FrameIsShown(Child(row[i])))
                sizes[i] = Measured(Child(row[i]), whole);
            rowHeight = std::max(rowHeight, sizes[i].y);
        }
        float right = width;
        for (uint32_t i = 0; i < 2; ++i) {
            right -= sizes[i].x;
            // Centres each child in the row. With `top` at 388 and a row height of 24, a child 16
            // high stands at 388 - 20 = 368, leaving 4 above and below.
            FrameSetRect(Child(row[i]), Vec2{right, top - (rowHeight + sizes[i].y) / 2}, sizes[i]);
        }
        FrameSetRect(Child(ATN_PARTIES_CHILD_TITLE), Vec2{0, top - (rowHeight + sizes[2].y) / 2}, sizes[2]);
        top -= rowHeight + font / 2;

        right = width;
        float buttonHeight = 0;
        // Placed from the right edge inward, so close stands outermost. When back is hidden, close
        // keeps its place.
        for (uint32_t code : {ATN_PARTIES_CHILD_CLOSE, ATN_PARTIES_CHILD_BACK}) {
            uint32_t button = Child(code);
            if (!FrameIsShown(button))
                continue;
            Vec2 buttonSize = Measured(button, whole);
            buttonSize.x = std::max(buttonSize.x, BUTTON_MIN_WIDTH);
            right -= buttonSize.x;
            FrameSetRect(button, Vec2{right, 0}, buttonSize);
            buttonHeight = std::max(buttonHeight, buttonSize.y);
        }
        // The list starts a font height above the tallest button; with no button shown, only that
        // gap remains.
        float bottom = font + buttonHeight;
        // In a low window the rows above and below can meet, and the clamp keeps the height from
        // going negative.
        FrameSetRect(Child(ATN_PARTIES_CHILD_LIST), Vec2{0, bottom}, Vec2{width, std::max(top - bottom, 0.0f)});
    }

    static Vec2 Measured(uint32_t frame, Vec2 maximum) {
        Vec2 size = {};
        FrameMeasure(&size, frame, maximum);
        return size;
    }

    // Already capped by InstanceCount, and so the number of entries FillInstances adds.
    uint32_t m_instanceCount = 0;
    // Counts from 1, 0 until one is set. SetTournament leaves it alone, so a new tournament's list
    // selects the same instance number if it has one.
    uint32_t m_instanceId = 0;
    uint32_t m_stage = ATN_STAGES;
    uint32_t m_tournId = 0;
};

}  // namespace

// AtnViewParties is local to this file, so its frames are created with this procedure.
uint32_t AtnViewPartiesProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return CtlInstanceProc<AtnViewParties>(hdr, data, result);
}
