/*
 * Builds the panel's buttons and sub-panels as the map allows, stacks them, and turns clicks into
 * party client requests. Child notifications, party client messages and the party window's own
 * messages all enter through OnMessage. They meet in m_state: starting a request or a mission
 * selection sets a bit, UpdateEnter keeps the enter button disabled while a bit is set, and a
 * later message clears it. A mission asked for while the battle list is closed waits in
 * m_pendingMission for the list's next state message. Measuring and layout share Place, so both
 * follow the same arrangement.
 */
#include "ui/game/party/ptformation.h"

#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "client/char/cli/chcliapi.h"
#include "client/char/cli/chcliui.h"
#include "client/mission/missioncli.h"
#include "client/party/partycli.h"
#include "client/party/partycliui.h"
#include "engine/const/constmission.h"
#include "engine/controls/ctl.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctldlgmsg.h"
#include "engine/frame/frtext.h"
#include "engine/text/text.h"
#include "ui/game/gmstartmenu.h"
#include "ui/game/party/ptbuttons.h"
#include "ui/game/party/ptutil.h"
#include "ui/uictlborder.h"
#include "ui/uictlbtn.h"
#include "ui/uictldivider.h"
#include "ui/uictldlg.h"
#include "ui/uictlskins.h"

namespace {

// Child codes name the target in Child() and the sender in a notification. They say nothing about
// position on screen, which comes from BUTTON_ORDER and Place.
const uint32_t CHILD_ENTER = 0;
const uint32_t CHILD_REMOVE = 1;
const uint32_t CHILD_LEAVE = 2;
const uint32_t CHILD_SEARCH = 4;
const uint32_t CHILD_DIVIDER = 6;
const uint32_t CHILD_MODE = 7;
const uint32_t CHILD_INVITE = 8;
const uint32_t CHILD_JOIN = 9;
const uint32_t CHILD_BOX_REFUSED = 10;
const uint32_t CHILD_BOX_CONFIRM = 11;

const uint32_t ENTER_STYLE = 0x20300;
const uint32_t PANEL_STYLE = 0x300;
const uint32_t DIVIDER_STYLE = 0x2300;
const uint32_t BOX_STYLE = 0x94000;
const uint32_t START_MENU_PARTY_SEARCH = 14;
const float BUTTON_MIN_WIDTH = 120;

// State bits: the mission selection is open; a request to the party client waits for its answer.
const uint32_t STATE_SELECTING = 0x1;
// Ended by a refusal, an answer, a membership lock message or the arrival of the mission list.
const uint32_t STATE_REQUESTING = 0x2;

// Map flags that steer the enter button. The short-party warning is skipped when
// MAP_FLAG_NO_FORMATION is set too.
const uint32_t MAP_FLAG_WARN_SHORT = 0x100;
const uint32_t MAP_FLAG_NO_FORMATION = 0x80000;
const uint32_t MAP_FLAG_MISSION_LIST = 0x100000;
const uint32_t MAP_FLAG_ALT_CAPTION = 0x40000;

const uint32_t TEXT_LOCKED = 24;
const uint32_t TEXT_BOX_YES = 25;
const uint32_t TEXT_BOX_NO = 26;
const uint32_t TEXT_CHOOSE_MISSION = 1214;
const uint32_t TEXT_CONFIRM_SHORT = 1223;
const uint32_t TEXT_ENTER_TYPE_9 = 36701;
const uint32_t TEXT_ENTER = 31437;
const uint32_t TEXT_ENTER_ALT = 31436;
const uint32_t TEXT_WAIT_15 = 61768;
const uint32_t TEXT_WAIT_4 = 61767;
// An answer of this kind still ends the wait for the party client but opens no box.
const uint32_t BATTLE_NOTICE_SILENT = 8;

const uint32_t UI_MSG_PARTY_ENTER_MISSION = 0x100001A2;
const uint32_t UI_MSG_PARTY_WAIT_STARTED = 0x100001A3;
// Subscribed only together with the creation of the enter button, so the handler of
// UI_MSG_PARTY_ENTER_MISSION can press that button without first checking that it exists.
const uint32_t ENTER_MESSAGES[] = {UI_MSG_PARTY_BATTLE_LIST_STATE, UI_MSG_PARTY_REFUSED,        UI_MSG_PARTY_MEMBERSHIP_LOCK,
                                   UI_MSG_PARTY_MISSION_LIST,      UI_MSG_PARTY_REQUEST_ANSWER, UI_MSG_PARTY_ENTER_MISSION};

// The buttons stacked upward above the join panel, bottom first.
const uint32_t BUTTON_ORDER[] = {CHILD_REMOVE, CHILD_LEAVE, CHILD_ENTER, CHILD_SEARCH};

class PtFormation : public CtlInstance {
public:
    void OnCreate(void*) override;
    bool OnMessage(const FrameMsgHdr* hdr, void* data, void* result, uint32_t* answer) override;

private:
    uint32_t Child(uint32_t code) const { return FrameGetChild(m_frameId, code); }
    // False for a child that was never created as well as for a hidden one, so Place needs no
    // separate check of which children this map has.
    bool Shown(uint32_t code) const { return Child(code) && FrameIsShown(Child(code)); }
    void SetShown(uint32_t code, bool shown);
    void UpdateEnter();
    uint32_t EnterCaption() const;
    void OnEnterClicked();
    void Enter(uint32_t flag);
    void ShowBox(uint32_t code, const wchar_t* codedText);
    void ManageModeSelector();
    void OnUiMessage(uint32_t msgId, const void* data);
    void OnChildNotify(const FrameNotifyRecord& note);
    void SelectMission(uint32_t mission) const;
    float Place(float width, float height, bool place) const;

    // The mission to join at the next battle list state message; 0 means none is waiting.
    uint32_t m_pendingMission = 0;
    uint32_t m_state = 0;
    // A member and not a local, because the notification to the party window carries its address.
    float m_joinHeight = 0;
    // Kept apart from the frame's own visibility because the join panel can report invitations
    // while OnCreate is still making it; OnCreate then applies the flag to the panel and the
    // divider.
    bool m_joinShown = false;
};

void PtFormation::OnCreate(void*) {
    bool formation = PtIsFormationMap();
    if (PtMapHasEnterButton()) {
        uint32_t enter = FrameCreate(m_frameId, ENTER_STYLE, CHILD_ENTER, UiCtlBtnProc, nullptr, nullptr);
        FrameSetClassFlags(enter, UiCtlBtnProc, UI_CTL_BTN_COMPACT | UI_CTL_BTN_MIN_100, 0);
        for (uint32_t msgId : ENTER_MESSAGES)
            FrameSubscribe(m_frameId, msgId);
    }
    if (GmStartMenuIsItemEnabled(START_MENU_PARTY_SEARCH)) {
        uint32_t search = FrameCreate(m_frameId, PANEL_STYLE, CHILD_SEARCH, PtPartyButtonProc,
                                      reinterpret_cast<void*>(uintptr_t(PARTY_BUTTON_BROADCAST_1A8)), nullptr);
        FrameShow(search, !PartyCliIsMembershipLocked());
    }
    if (formation) {
        // The invitation panel's roster reports the target among the members as selected while it
        // is made: the remove button it goes to is there first.
        FrameCreate(m_frameId, PANEL_STYLE, CHILD_REMOVE, PtPartyButtonProc,
                    reinterpret_cast<void*>(uintptr_t(PARTY_BUTTON_REMOVE)), nullptr);
        FrameCreate(m_frameId, PANEL_STYLE, CHILD_LEAVE, PtPartyButtonProc,
                    reinterpret_cast<void*>(uintptr_t(PARTY_BUTTON_LEAVE)), nullptr);
        uint32_t invite = FrameCreate(m_frameId, PANEL_STYLE, CHILD_INVITE, PtFormationInviteProc, nullptr, nullptr);
        FramePushClass(invite, UiCtlBorderProc, 0);
        // The join panel's roster may report invitations while it is made: it shows from then on.
        uint32_t join = FrameCreate(m_frameId, PANEL_STYLE, CHILD_JOIN, PtJoinProc, nullptr, nullptr);
        FramePushClass(join, UiCtlBorderProc, 0);
        FrameShow(join, m_joinShown);
        uint32_t divider = FrameCreate(m_frameId, DIVIDER_STYLE, CHILD_DIVIDER, UiCtlDividerProc, nullptr, nullptr);
        FrameShow(divider, m_joinShown);
        ManageModeSelector();
        for (uint32_t msgId : {UI_MSG_PARTY_FORMATION_VALUE, UI_MSG_PARTY_MODE_CHANGED, UI_MSG_PARTY_LEADER_CHANGED})
            FrameSubscribe(m_frameId, msgId);
        PtRegisterPartyMsgs(m_frameId);
    }
    // No message has arrived yet, so the button's first caption, visibility and enabled state have
    // to be set here.
    UpdateEnter();
}

// A child that is absent or already in the wanted state is left alone, so the layout is
// invalidated only by a real change.
void PtFormation::SetShown(uint32_t code, bool shown) {
    uint32_t child = Child(code);
    if (!child || FrameIsShown(child) == shown)
        return;
    FrameShow(child, shown);
    FrameInvalidateLayout(m_frameId);
}

// The first matching test wins. An unlocked party on a map with MAP_FLAG_MISSION_LIST is told to
// choose a mission whatever the map's type, and on type 9 without party use the type's own text
// wins over MAP_FLAG_ALT_CAPTION. In the last line TEXT_WAIT_4 serves each remaining type, not
// just one.
uint32_t PtFormation::EnterCaption() const {
    uint32_t flags = PtGetMapFlags();
    if (PartyCliIsMembershipLocked())
        return TEXT_LOCKED;
    if (flags & MAP_FLAG_MISSION_LIST)
        return TEXT_CHOOSE_MISSION;
    if (!PtCanUseParty()) {
        if (PtIsMapType(9))
            return TEXT_ENTER_TYPE_9;
        return flags & MAP_FLAG_ALT_CAPTION ? TEXT_ENTER_ALT : TEXT_ENTER;
    }
    return PtIsMapType(15) ? TEXT_WAIT_15 : TEXT_WAIT_4;
}

// Has to run after every change of m_state, leadership or the membership lock. Leadership and lock
// decide whether the button shows, m_state only whether it can be pressed, so a leader with a
// request under way sees it disabled. A hidden button gets no caption; it receives one here when
// it is shown again.
void PtFormation::UpdateEnter() {
    uint32_t enter = Child(CHILD_ENTER);
    if (!enter)
        return;
    bool shown = PartyCliIsLeader() && !PartyCliIsMembershipLocked();
    SetShown(CHILD_ENTER, shown);
    FrameEnable(enter, !(m_state & (STATE_SELECTING | STATE_REQUESTING)));
    if (shown)
        FrameSendMessage(enter, CTLBTN_MSG_SET_CODED_TEXT, const_cast<wchar_t*>(TextEncode(EnterCaption())), nullptr);
}

void PtFormation::OnEnterClicked() {
    uint32_t mapId = MissionCliGetMapId();
    // The id selects the map's client data below, so one outside the table ends the click here.
    if (mapId >= MISSIONS)
        return;
    const ConstMissionClientData* map = ConstMissionGetClientData(mapId);
    uint32_t count = PtGetPartyCountAll(0);
    // With a partyMax of 8 and a count of 5 the box opens and nothing is sent until its button 6
    // calls Enter(1). A count of 8 goes straight to that same call.
    if ((map->flags & MAP_FLAG_WARN_SHORT) && !(map->flags & MAP_FLAG_NO_FORMATION) && count < map->partyMax) {
        ShowBox(CHILD_BOX_CONFIRM, TextEncodeArgs(TEXT_CONFIRM_SHORT, TEXT_PARAM_SEG1, TextEncode(map->name),
                                                  TEXT_PARAM_NUM1, map->partyMax, TEXT_PARAM_NUM2, count, TEXT_PARAM_END));
        return;
    }
    Enter(1);
}

// One button both starts and withdraws: each branch asks the party client for its present state
// and sends the opposite request. The flag matters only to PartyCliEnterMission; it is 1 from the
// button and the confirmation box, and 0 from the box that reports a refusal.
void PtFormation::Enter(uint32_t flag) {
    // The party can be gone between the panel's last update and the press: a map change.
    if (!PartyCliGetPlayerPartyId())
        return;
    if (PtCanUseParty()) {
        // Set before the call, as in the other branches, so that an answer raised during the call
        // clears the bit and is not overwritten by it.
        m_state |= STATE_REQUESTING;
        PartyCliIsBattleListOpen() ? PartyCliBattleListClose() : PartyCliBattleListOpen();
    } else if (!(PtGetMapFlags() & MAP_FLAG_MISSION_LIST)) {
        m_state |= STATE_REQUESTING;
        PartyCliIsEngaged() ? PartyCliAbort() : PartyCliEnterMission(flag);
    } else if (PartyCliIsEngaged()) {
        m_state |= STATE_REQUESTING;
        PartyCliAbort();
    } else {
        // The player still has to choose, so this bit outlasts the arrival of the list and ends
        // when the party window reports a choice or a closed selection.
        m_state |= STATE_SELECTING;
        PartyCliRequestMissionList();
    }
    UpdateEnter();
}

// An open box with the same code is replaced, so there is at most one of each. The code also
// decides what agreeing does: OnChildNotify maps button 6 of CHILD_BOX_CONFIRM to Enter(1) and of
// CHILD_BOX_REFUSED to Enter(0), and starts nothing for button 4.
void PtFormation::ShowBox(uint32_t code, const wchar_t* codedText) {
    if (uint32_t old = Child(code))
        FrameDestroy(old);
    DlgMsgCreate create = {codedText};
    uint32_t box = FrameCreate(m_frameId, BOX_STYLE, code, UiCtlMsgBoxProc, &create, nullptr);
    FramePushClass(box, UiCtlDlgProc, 0);
    FrameSendMessage(box, DLGMSG_MSG_SET_BUTTON_6, const_cast<wchar_t*>(TextEncode(TEXT_BOX_YES)), nullptr);
    FrameSendMessage(box, DLGMSG_MSG_SET_BUTTON_4, const_cast<wchar_t*>(TextEncode(TEXT_BOX_NO)), nullptr);
}

// The selector exists only while the formation value is not 0, and may be created or destroyed by
// any call. For a member or a locked party it stays visible but disabled, and it is still
// refreshed so that it follows the current mode.
void PtFormation::ManageModeSelector() {
    uint32_t selector = Child(CHILD_MODE);
    if (!CharCliGetFormationValue()) {
        if (selector) {
            FrameDestroy(selector);
            FrameInvalidateLayout(m_frameId);
        }
        return;
    }
    if (!selector) {
        selector = FrameCreate(m_frameId, PANEL_STYLE, CHILD_MODE, PtModeSelectorProc, nullptr, nullptr);
        FrameInvalidateLayout(m_frameId);
    }
    FrameEnable(selector, PartyCliIsLeader() && !PartyCliIsMembershipLocked());
    FrameSendMessage(selector, PT_MODE_SELECTOR_MSG_REFRESH, nullptr, nullptr);
}

// A waiting mission may come due after the party is gone; nothing is joined then.
void PtFormation::SelectMission(uint32_t mission) const {
    if (PartyCliGetPlayerPartyId())
        PartyCliBattleJoin(mission, L"");
}

void PtFormation::OnUiMessage(uint32_t msgId, const void* data) {
    switch (msgId) {
    case UI_MSG_PARTY_BATTLE_LIST_STATE: {
        // Taken and cleared before the join, so a further state message raised by the join cannot
        // join the same mission again.
        uint32_t pending = m_pendingMission;
        m_pendingMission = 0;
        if (pending) {
            SelectMission(pending);
        } else if (*static_cast<const uint32_t*>(data)) {
            uint32_t value = 1;
            FrameBroadcast(UI_MSG_PARTY_WAIT_STARTED, &value, 0);
        }
        return;
    }
    case UI_MSG_PARTY_REFUSED:
        m_state &= ~STATE_REQUESTING;
        // Without this, a later battle list state message would join the mission that belonged to
        // the refused request.
        m_pendingMission = 0;
        UpdateEnter();
        return;
    case UI_MSG_PARTY_MODE_CHANGED:
    case UI_MSG_PARTY_FORMATION_VALUE: ManageModeSelector(); return;
    // Leadership decides both whether the enter button shows and whether the mode selector can be
    // used, so both are brought up to date.
    case UI_MSG_PARTY_LEADER_CHANGED:
        UpdateEnter();
        ManageModeSelector();
        return;
    case UI_MSG_PARTY_MEMBERSHIP_LOCK:
        m_state &= ~STATE_REQUESTING;
        UpdateEnter();
        SetShown(CHILD_SEARCH, !PartyCliIsMembershipLocked());
        return;
    case UI_MSG_PARTY_MISSION_LIST:
        // The selecting bit is set here too, so the enter button stays disabled when the request
        // bit goes and the party window opens the selection.
        m_state = (m_state | STATE_SELECTING) & ~STATE_REQUESTING;
        UpdateEnter();
        FrameNotify(m_frameId, PT_FORMATION_NOTIFY_SELECT_MISSION, uintptr_t(data), nullptr);
        return;
    case UI_MSG_PARTY_REQUEST_ANSWER: {
        // The wait ends before the tests below, so a member or a silent answer also gets the enter
        // button enabled again.
        m_state &= ~STATE_REQUESTING;
        UpdateEnter();
        const auto& notice = *static_cast<const PartyCliUiAnswer*>(data);
        if (!PartyCliIsLeader() || notice.kind == BATTLE_NOTICE_SILENT)
            return;
        // The text comes from the server: an empty one is logged, not shown.
        if (!notice.text || !notice.text[0]) {
            LogMsg(2, "PtFormation: a battle notice of kind %u without text; not shown", notice.kind);
            return;
        }
        ShowBox(CHILD_BOX_REFUSED, notice.text);
        return;
    }
    // With the battle list open the mission is joined at once. Otherwise it is stored first and
    // the enter button is pressed for the player: mission 30 waits in m_pendingMission while the
    // press takes the usual way through OnEnterClicked and Enter, and the list's state message
    // then passes 30 to SelectMission.
    case UI_MSG_PARTY_ENTER_MISSION: {
        uint32_t mission = *static_cast<const uint32_t*>(data);
        if (PartyCliIsBattleListOpen()) {
            SelectMission(mission);
            uint32_t value = 0;
            FrameBroadcast(UI_MSG_PARTY_WAIT_STARTED, &value, 0);
        } else {
            m_pendingMission = mission;
            FrameSendMessage(Child(CHILD_ENTER), CTLBTN_MSG_PRESS, nullptr, nullptr);
        }
        return;
    }
    default: return;
    }
}

// The child code must be tested before the notification id, since the ids overlap: 6 is a
// selection from the invitation panel but an emptiness report from the join panel.
void PtFormation::OnChildNotify(const FrameNotifyRecord& note) {
    switch (note.childCode) {
    case CHILD_ENTER:
        if (note.notifyId == CTLBTN_NOTIFY_CLICK)
            OnEnterClicked();
        break;
    case CHILD_REMOVE:
    case CHILD_LEAVE:
        // A button that appears or disappears changes the height Place needs, so the party window
        // is told.
        if (note.notifyId == PT_BUTTON_NOTIFY_VISIBILITY)
            FrameNotify(m_frameId, PT_FORMATION_NOTIFY_RESIZED, 0, nullptr);
        break;
    case CHILD_INVITE:
        if (note.notifyId == PT_INVITE_NOTIFY_SELECTION)
            FrameSendMessage(Child(CHILD_REMOVE), PT_PARTY_BUTTON_MSG_SET_SELECTION, reinterpret_cast<void*>(note.value),
                             nullptr);
        else if (note.notifyId == PT_INVITE_NOTIFY_RESIZED)
            FrameNotify(m_frameId, PT_FORMATION_NOTIFY_RESIZED, 0, nullptr);
        break;
    case CHILD_JOIN: {
        if (note.notifyId != PT_JOIN_NOTIFY_NOT_EMPTY)
            break;
        bool shown = note.value != 0;
        // A repeated report ends here, so the party window hears only of real changes.
        if (m_joinShown == shown)
            break;
        m_joinShown = shown;
        FrameShow(Child(CHILD_JOIN), shown);
        // The divider is made after the join panel, so a report during OnCreate stops here with
        // just the flag recorded and the party window not notified.
        if (!Child(CHILD_DIVIDER))
            break;
        FrameShow(Child(CHILD_DIVIDER), shown);
        // The layout is brought up to date before the two children are measured. A join panel of
        // 80 and a divider of 4 report 84, without the gaps Place adds; the height is sent on
        // hiding as well as on showing.
        FrameUpdateLayout(m_frameId);
        Vec2 join, divider;
        FrameMeasure(&join, Child(CHILD_JOIN), Vec2{0, 0});
        FrameMeasure(&divider, Child(CHILD_DIVIDER), Vec2{0, 0});
        m_joinHeight = join.y + divider.y;
        FrameNotify(m_frameId, PT_FORMATION_NOTIFY_JOIN_SHOWN, uintptr_t(&m_joinHeight), nullptr);
        break;
    }
    case CHILD_BOX_CONFIRM:
        if (note.notifyId == DLGMSG_NOTIFY_BUTTON_6)
            Enter(1);
        break;
    case CHILD_BOX_REFUSED:
        if (note.notifyId == DLGMSG_NOTIFY_BUTTON_6)
            Enter(0);
        break;
    default: break;
    }
}

// From the top the mode selector; from the bottom the join panel and the divider, then the
// buttons stacked upward and centred; the invitation panel fills what is left. Answers the
// height the children need.
float PtFormation::Place(float width, float height, bool place) const {
    float gap = FrameGetFontHeight(m_frameId) / 2;
    // Heights count upward from 0 at the lower edge. With a height of 400, a gap of 10 and a mode
    // selector of 30, top falls to 360; a join panel of 80 and a divider of 4 raise bottom to 104,
    // and two buttons of 24 to 152. The invitation panel gets the 208 between them. The needed
    // height is summed separately, so it does not depend on the height passed in.
    float top = height, bottom = 0, needed = 0;
    auto measure = [&](uint32_t code, float minWidth) {
        Vec2 size;
        FrameMeasure(&size, Child(code), Vec2{width, 0});
        if (size.x < minWidth)
            size.x = minWidth;
        return size;
    };
    if (Shown(CHILD_MODE)) {
        Vec2 size = measure(CHILD_MODE, 0);
        top -= gap + size.y;
        if (place)
            FrameSetRect(Child(CHILD_MODE), Vec2{0, top}, Vec2{width, size.y});
        needed += gap + size.y;
    }
    // The divider has no test of its own because it is shown and hidden together with the join
    // panel.
    if (Shown(CHILD_JOIN)) {
        Vec2 size = measure(CHILD_JOIN, 0);
        bottom += gap;
        if (place)
            FrameSetRect(Child(CHILD_JOIN), Vec2{0, bottom}, Vec2{width, size.y});
        bottom += size.y + gap;
        Vec2 divider = measure(CHILD_DIVIDER, 0);
        if (place)
            FrameSetRect(Child(CHILD_DIVIDER), Vec2{0, bottom}, Vec2{width, divider.y});
        bottom += divider.y;
    }
    for (uint32_t code : BUTTON_ORDER) {
        if (!Shown(code))
            continue;
        // A button that measures 90 is widened to 120 and, in a panel 300 wide, starts at 90.
        // Hidden buttons are passed over above and leave no hole in the stack.
        Vec2 size = measure(code, BUTTON_MIN_WIDTH);
        if (place)
            FrameSetRect(Child(code), Vec2{(width - size.x) / 2, bottom}, size);
        bottom += size.y;
    }
    needed += bottom;
    if (Shown(CHILD_INVITE)) {
        Vec2 size = measure(CHILD_INVITE, 0);
        // In a panel too low for everything the two stacks can cross; the height is then 0 and not
        // negative. The sum below still counts the measured height, so the answer asks for enough
        // room.
        if (place)
            FrameSetRect(Child(CHILD_INVITE), Vec2{0, bottom}, Vec2{width, top > bottom ? top - bottom : 0});
        needed += size.y;
    }
    return needed;
}

bool PtFormation::OnMessage(const FrameMsgHdr* hdr, void* data, void*, uint32_t*) {
    switch (hdr->msgId) {
    case FRAME_MSG_NOTIFY: OnChildNotify(*static_cast<const FrameNotifyRecord*>(data)); return false;
    case FRAME_MSG_LAYOUT:
    case FRAME_MSG_MEASURE:
        return PtStackAnswer(hdr->msgId, data,
                             [this](float width, float height, bool place) { return Place(width, height, place); });
    case PT_FORMATION_MSG_PLACEMENT:
        ASSERT_MSG(data, "placement");
        *static_cast<uint32_t*>(data) = !PtIsFormationMap() ? 3 : Shown(CHILD_JOIN) ? 4 : 2;
        return true;
    case PT_FORMATION_MSG_INVITE_HEIGHT: {
        Vec2 size = {0, 0};
        if (uint32_t invite = Child(CHILD_INVITE))
            FrameMeasure(&size, invite, Vec2{0, 0});
        *static_cast<float*>(data) = size.y;
        return true;
    }
    case PT_FORMATION_MSG_ENTER_MISSION: {
        const auto& msg = *static_cast<const PtFormationMission*>(data);
        // The party window must pass a mission below MISSIONS; the option goes on to the party
        // client unchecked.
        ASSERT_MSG(msg.mission < MISSIONS, "msg.mission < MISSIONS");
        // One bit replaces the other in a single step, so the enter button stays disabled from the
        // choice until the party client responds.
        m_state = (m_state & ~STATE_SELECTING) | STATE_REQUESTING;
        if (PartyCliGetPlayerPartyId())
            PartyCliEnterMissionAt(msg.mission, msg.option, 0);
        UpdateEnter();
        return true;
    }
    case PT_FORMATION_MSG_SELECTION_OPEN:
        // The pointer itself is the flag and is never read through. Closing the selection enables
        // the enter button again unless a request is still waiting for its answer.
        m_state = data ? m_state | STATE_SELECTING : m_state & ~STATE_SELECTING;
        UpdateEnter();
        return true;
    default: OnUiMessage(hdr->msgId, data); return false;
    }
}

}  // namespace

uint32_t PtFormationProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return CtlInstanceProc<PtFormation>(hdr, data, result);
}
