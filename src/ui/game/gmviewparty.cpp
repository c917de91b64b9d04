// GmViewShowParty, GmViewToggleParty and the party windows' notifications of gmview.h and
// gmviewint.h: the main party window (child 89) and, for observers, the further windows (134) that
// each show one more party of the match.
#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "client/mission/missioncli.h"
#include "client/mission/missionscore.h"
#include "client/party/partycli.h"
#include "client/pref/pref.h"
#include "engine/frame/frform.h"
#include "ui/game/dialog/gmselectmission.h"
#include "ui/game/gmdialog.h"
#include "ui/game/gmmissionstatus.h"
#include "ui/game/gmviewint.h"
#include "ui/game/party/ptframe.h"
#include "ui/game/party/ptobserve.h"
#include "ui/game/party/ptredirect.h"
#include "ui/uictltip.h"
#include "ui/uierror.h"
#include "ui/uiforms.h"

namespace {

const uint32_t PARTY_WINDOW_STYLE = 0x20;
// The party's own hiding of its windows, bit 0 of the main window's hide mask: an observer's
// choice, or a party engaged in an outpost of a map that hides engaged parties.
const uint32_t SHOW_TYPE_PARTY_HIDDEN = 0;
const uint32_t MAP_FLAG_HIDES_ENGAGED_PARTY = 0x80000;
// Whether an observer wants the party windows shown.
const uint32_t PREF_FLAG_PARTY_WINDOWS_SHOWN = 36;
const int32_t REDIRECT_DEPTH = 2;

uint32_t MainPartyWindow(uint32_t view) {
    return FrameGetChild(view, GM_VIEW_CHILD_PARTY);
}

bool MayShowParty() {
    return MissionCliIsObserver() ? PartyCliIsObserverPartyShown() != 0 : PartyCliGetPlayerPartyId() != 0;
}

uint32_t CreateMainPartyWindow(uint32_t view) {
    const uint32_t window = FrameCreate(view, PARTY_WINDOW_STYLE, GM_VIEW_CHILD_PARTY, PtFrameProc, nullptr, L"Party");
    if (IGmViewGet()->hideMasks[GM_VIEW_CHILD_PARTY])
        FrameShow(window, false);
    if (GmDialogGetFrame(view, DLG_SELECT_MISSION))
        FrameSendMessage(window, PT_FRAME_MSG_SELECTION_OPEN, reinterpret_cast<void*>(uintptr_t(1)), nullptr);
    FrameLoadForm(view, UI_FORM_GM_VIEW_PARTY);
    GmDialogLoadPlacement(window, true, false, GM_PREF_PARTY_WINDOW);
    return window;
}

// Applies an observer's shown or hidden party windows to the main one and every further one.
void ShowObserverPartyWindows(uint32_t view, bool shown) {
    GmViewSetHidden(view, GM_VIEW_CHILD_PARTY, shown, SHOW_TYPE_PARTY_HIDDEN);
    for (uint32_t child = FrameGetRelative(view, FRAME_REL_FIRST_CHILD, 0); child;
         child = FrameGetRelative(view, FRAME_REL_NEXT_SIBLING, child)) {
        if (FrameGetChildCode(child) == CONTROL_PARTY_SPAWNED)
            FrameShow(child, IGmViewGet()->hideMasks[GM_VIEW_CHILD_PARTY] == 0);
    }
}

bool MainPartyWindowVisible(uint32_t view) {
    return MainPartyWindow(view) && IGmViewGet()->hideMasks[GM_VIEW_CHILD_PARTY] == 0;
}

// A further window for the party of `request`, placed over the new-window button it was asked
// from: centred on the button and standing on its lower edge.
void SpawnPartyWindow(uint32_t view, uint32_t asking, const PtObserveRequest* request) {
    if (!request) {
        LogMsg(2, "GmView: a party window asked for a further window without its request; ignored");
        return;
    }
    GmViewState* state = IGmViewGet();
    const uint32_t open = state->partyCopies + (MainPartyWindowVisible(view) ? 1 : 0);
    if (open >= MissionCliTeamGetPartyCount())
        return;
    const uint32_t copy = FrameCreate(view, PARTY_WINDOW_STYLE, CONTROL_PARTY_SPAWNED, PtFrameProc, nullptr, nullptr);
    ++state->partyCopies;
    Vec2 size;
    FrameGetRects(asking, nullptr, &size, nullptr, nullptr);
    const Vec2 defSize = FrameGetDefSize(asking);
    FrameSetDefSize(copy, uint32_t(defSize.x), uint32_t(defSize.y));
    Vec2 lowerLeft, upperRight;
    FrameConvertPoint(&lowerLeft, 0, Vec2{request->x0, request->y0}, view);
    FrameConvertPoint(&upperRight, 0, Vec2{request->x1, request->y1}, view);
    FrameSetRect(copy, Vec2{(lowerLeft.x + upperRight.x - size.x) / 2, lowerLeft.y}, size);
    FrameSendMessage(copy, PT_FRAME_MSG_SHOW_PARTY, const_cast<PtObserveRequest*>(request), nullptr);
}

// An observer closes a party window: a further one goes, the main one only hides.
void ClosePartyWindow(uint32_t view, const FrameNotifyRecord& notify) {
    GmViewState* state = IGmViewGet();
    if (notify.childCode == CONTROL_PARTY_SPAWNED) {
        FrameDestroy(notify.childId);
        --state->partyCopies;
    } else {
        GmViewSetHidden(view, GM_VIEW_CHILD_PARTY, false, SHOW_TYPE_PARTY_HIDDEN);
        if (notify.value2)
            *reinterpret_cast<uint32_t*>(notify.value2) = 1;
    }
    if (!state->partyCopies && !MainPartyWindowVisible(view))
        PrefSetFlag(PREF_FLAG_PARTY_WINDOWS_SHOWN, 0);
}

// The leader read the party's message while the battle list is open: the battle guide offers the
// battles again and the mission status panel shows the party waiting for its leader.
void PartyMessageClosed(uint32_t view) {
    if (!PartyCliIsBattleListOpen())
        return;
    if (PartyCliIsLeader())
        GmDialogShow(view, DLG_PARTY_BATTLE, true, nullptr);
    const uint32_t waiting = 1;
    if (const uint32_t status = FrameGetChild(view, GM_VIEW_CHILD_MISSION_STATUS))
        FrameSendMessage(status, MISSION_STATUS_MSG_LEADER_WAIT, const_cast<uint32_t*>(&waiting), nullptr);
}

}  // namespace

void GmViewShowParty(uint32_t view, bool show) {
    const uint32_t existing = MainPartyWindow(view);
    if (!show) {
        if (existing)
            FrameDestroy(existing);
        return;
    }
    if (!MayShowParty())
        return;
    if (existing)
        FrameActivate(existing);
    else
        CreateMainPartyWindow(view);
}

void GmViewToggleParty(uint32_t view) {
    const uint32_t existing = MainPartyWindow(view);
    if (!MissionCliIsObserver()) {
        if (MissionCliGetMap() != MISSION_MAP_OUTPOST)
            GmViewShowParty(view, !existing);
        else if (existing)
            FrameActivate(existing);
        return;
    }
    const bool shown = (IGmViewGet()->hideMasks[GM_VIEW_CHILD_PARTY] & (1u << SHOW_TYPE_PARTY_HIDDEN)) != 0;
    ShowObserverPartyWindows(view, shown);
    PrefSetFlag(PREF_FLAG_PARTY_WINDOWS_SHOWN, shown ? 1 : 0);
    if (shown && !existing)
        GmViewShowParty(view, true);
}

void IGmViewPartyEngaged(uint32_t view, bool engaged) {
    if (MissionCliGetMap() == MISSION_MAP_OUTPOST && MissionCliGetMapId() < MISSIONS &&
        (MissionCliGetMapFlags() & MAP_FLAG_HIDES_ENGAGED_PARTY))
        GmViewSetHidden(view, GM_VIEW_CHILD_PARTY, !engaged, SHOW_TYPE_PARTY_HIDDEN);
    // The start fell through while the leader still chooses a battle: the guide offers them again,
    // unless the party's message waits to be read.
    if (!engaged && PartyCliIsBattleListOpen() && PartyCliIsLeader() &&
        !FrameGetChild(view, GM_VIEW_CHILD_PARTY_MESSAGE))
        GmDialogShow(view, DLG_PARTY_BATTLE, true, nullptr);
}

void IGmViewRebuildObserverParty(uint32_t view) {
    GmViewShowParty(view, false);
    GmViewSetHidden(view, GM_VIEW_CHILD_PARTY, PrefGetFlag(PREF_FLAG_PARTY_WINDOWS_SHOWN) != 0, SHOW_TYPE_PARTY_HIDDEN);
    GmViewShowParty(view, true);
    GmDialogShow(view, DLG_MAP_WINDOW, true, nullptr);
}

void IGmViewOpenRedirect(uint32_t view) {
    if (uint32_t previous = FrameGetChild(view, GM_VIEW_CHILD_REDIRECT))
        FrameDestroy(previous);
    const uint32_t popup = FrameCreate(view, 0, GM_VIEW_CHILD_REDIRECT, PtRedirectProc, nullptr, L"DlgRedirect");
    FramePushClass(popup, UiCtlTipProc, 0);
    FrameSetDepth(popup, REDIRECT_DEPTH);
    FrameLoadForm(view, UI_FORM_GM_VIEW_POPUP);
}

bool IGmViewPartyNotify(uint32_t view, FrameNotifyRecord* notify) {
    if (notify->childCode == GM_VIEW_CHILD_PARTY_MESSAGE) {
        if (notify->notifyId == UI_MSG_DIALOG_NOTIFY_CLOSED)
            PartyMessageClosed(view);
        return true;
    }
    if (notify->childCode != GM_VIEW_CHILD_PARTY && notify->childCode != CONTROL_PARTY_SPAWNED)
        return false;
    switch (notify->notifyId) {
    case PT_FRAME_NOTIFY_CLOSE:
        if (!MissionCliIsObserver())
            return false;
        ClosePartyWindow(view, *notify);
        break;
    case PT_FRAME_NOTIFY_SPAWN:
        SpawnPartyWindow(view, notify->childId, reinterpret_cast<const PtObserveRequest*>(notify->value));
        break;
    case PT_FRAME_NOTIFY_SELECT_MISSION:
        ASSERT_MSG(notify->childCode != CONTROL_PARTY_SPAWNED, "param.controlId != CONTROL_PARTY_SPAWNED");
        // The list is the server's: one that offers nothing opens no dialog, and the party window
        // stops waiting for a choice.
        if (GmSelectMissionIsOffered(*reinterpret_cast<const PartyCliMissionList*>(notify->value)))
            GmDialogShow(view, DLG_SELECT_MISSION, true, reinterpret_cast<void*>(notify->value));
        else
            FrameSendMessage(notify->childId, PT_FRAME_MSG_SELECTION_OPEN, nullptr, nullptr);
        break;
    default:
        return false;
    }
    notify->handled = 1;
    return true;
}
