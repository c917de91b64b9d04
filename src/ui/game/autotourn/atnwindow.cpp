// AtnMainProc of atnwindow.h: the two pages, which of them is shown, the instance of the tournament
// on the parties page, and the periodic request for its parties.
#include "ui/game/autotourn/atnwindow.h"

#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "client/agent/agent.h"
#include "client/char/cli/chcliapi.h"
#include "client/mission/missioncliui.h"
#include "client/mission/missiontourn.h"
#include "client/party/partycliui.h"
#include "client/pref/pref.h"
#include "engine/controls/ctl.h"
#include "engine/frame/frnonclient.h"
#include "engine/frame/frtimer.h"
#include "ui/game/autotourn/atncontext.h"
#include "ui/game/autotourn/atnlist.h"
#include "ui/game/autotourn/atnlisttourn.h"
#include "ui/game/autotourn/atnparties.h"

namespace atnwindow {

// Told to every window while the dialog exists {1} and when it goes {0}; asked whether it exists
// (data: the answer, starting 0).
const uint32_t UI_MSG_AUTO_TOURN_QUERY_SHOWN = 0x10000186;
const uint32_t UI_MSG_AUTO_TOURN_SHOWN = 0x10000188;

const uint32_t TIMER_REFRESH = 0;

enum Mode : uint32_t { MODE_PARTIES, MODE_LIST, MODE_CREATING };

void* Value(uintptr_t value) {
    return reinterpret_cast<void*>(value);
}

void BroadcastShown(uint32_t shown) {
    FrameBroadcast(UI_MSG_AUTO_TOURN_SHOWN, &shown, 0);
}

class AutoTournWindow : public CtlInstance {
public:
    void OnCreate(void* createParam) override {
        FrameCreate(m_frameId, 0, ATN_MAIN_CHILD_TOURNAMENTS, AtnViewTournamentsProc, nullptr, nullptr);
        FrameCreate(m_frameId, 0, ATN_MAIN_CHILD_PARTIES, AtnViewPartiesProc, nullptr, nullptr);
        // Opened for an agent, the dialog takes the agent's name; otherwise it keeps its own title.
        const AgentId* agent = static_cast<const AgentId*>(createParam);
        if (agent && AgentValidate(*agent))
            FrameSetTitle(m_frameId, CharCliAgentGetName(*agent));
        for (uint32_t msgId : {UI_MSG_PARTY_BATTLES_CHANGED, UI_MSG_TOURNAMENT_TABLE_CHANGED,
                               UI_MSG_TOURNAMENT_MATCHES_CHANGED, UI_MSG_AUTO_TOURN_QUERY_SHOWN})
            FrameSubscribe(m_frameId, msgId);
        BroadcastShown(1);
        EnterListMode();
    }

    bool OnMessage(const FrameMsgHdr* hdr, void* data, void*, uint32_t*) override {
        switch (hdr->msgId) {
        case FRAME_MSG_NOTIFY: OnNotify(*static_cast<const FrameNotifyRecord*>(data)); return false;
        case FRAME_MSG_LAYOUT: {
            const FrameMsgLayout& layout = *static_cast<const FrameMsgLayout*>(data);
            for (uint32_t code : {ATN_MAIN_CHILD_PARTIES, ATN_MAIN_CHILD_TOURNAMENTS})
                FrameSetRect(Child(code), Vec2{0, 0}, Vec2{layout.clientWidth, layout.clientHeight});
            return false;
        }
        case FRAME_MSG_TIMER:
            if (static_cast<const FrameMsgTimer*>(data)->code == TIMER_REFRESH)
                RequestRefresh();
            return false;
        case ATN_MAIN_MSG_OPEN_TOURN:
            OpenFromOutside(data ? *static_cast<const uint32_t*>(data) : 0);
            return true;
        case UI_MSG_PARTY_BATTLES_CHANGED:
            if (m_mode == MODE_LIST)
                FrameSendMessage(Child(ATN_MAIN_CHILD_TOURNAMENTS), ATN_LIST_MSG_MARK_REGISTERED, nullptr, nullptr);
            return false;
        case UI_MSG_TOURNAMENT_TABLE_CHANGED:
            RefreshPage();
            RefreshParties();
            RestartTimer();
            return false;
        case UI_MSG_TOURNAMENT_MATCHES_CHANGED: {
            const uint32_t* ids = static_cast<const uint32_t*>(data);
            if (ids[0] == m_tournId && ids[1] == m_instanceId) {
                RefreshParties();
                RestartTimer();
            }
            return false;
        }
        case UI_MSG_AUTO_TOURN_QUERY_SHOWN: *static_cast<uint32_t*>(data) = 1; return false;
        default: return false;
        }
    }

private:
    uint32_t Child(uint32_t code) const { return FrameGetChild(m_frameId, code); }
    uint32_t Parties() const { return Child(ATN_MAIN_CHILD_PARTIES); }

    void OnNotify(const FrameNotifyRecord& note) {
        if (FrameIsDestroying(m_frameId))
            return;
        if (note.childCode == ATN_MAIN_CHILD_TOURNAMENTS) {
            if (note.notifyId == ATN_PAGE_NOTIFY_CLOSE)
                FrameClose(m_frameId);
            else if (note.notifyId == ATN_PAGE_NOTIFY_OPEN)
                Open(uint32_t(note.value), 0);
            return;
        }
        if (note.childCode != ATN_MAIN_CHILD_PARTIES)
            return;
        switch (note.notifyId) {
        case ATN_PARTIES_NOTIFY_BACK: EnterListMode(); return;
        case ATN_PARTIES_NOTIFY_CLOSE: FrameClose(m_frameId); return;
        case ATN_PARTIES_NOTIFY_INSTANCE: Open(m_tournId, uint32_t(note.value)); return;
        case ATN_PARTIES_NOTIFY_VIEW_MODE:
            FrameSendMessage(Parties(), ATN_PARTIES_MSG_SET_VIEW_MODE, Value(note.value), nullptr);
            RefreshParties();
            RestartTimer();
            return;
        default: return;
        }
    }

    void ShowPage(Mode mode) {
        m_mode = mode;
        FrameShow(Parties(), mode == MODE_PARTIES);
        FrameShow(Child(ATN_MAIN_CHILD_TOURNAMENTS), mode == MODE_LIST);
    }

    void EnterListMode() {
        ShowPage(MODE_LIST);
        RequestRefresh();
        RefreshPage();
        RestartTimer();
    }

    // A tournament named from outside the window: its parties without the way back, or the list
    // when the mission client does not know it.
    void OpenFromOutside(uint32_t tournId) {
        Open(tournId, 0);
        FrameSendMessage(Parties(), ATN_PARTIES_MSG_SHOW_BACK, Value(0), nullptr);
    }

    // The parties of instance `instanceId` (0: the one to remember) of `tournId`, or the list for
    // tournament 0 or one that is gone.
    void Open(uint32_t tournId, uint32_t instanceId) {
        AtnTournament tourn;
        if (tournId && !AtnTournamentGet(tournId, &tourn)) {
            LogMsg(2, "AtnMain: tournament %u is not known; the list is shown", tournId);
            tournId = 0;
        }
        if (tournId) {
            m_tournId = tournId;
            FrameSendMessage(Parties(), ATN_PARTIES_MSG_SET_TOURNAMENT, Value(tournId), nullptr);
            SelectInstance(tourn, instanceId);
            ShowPage(MODE_PARTIES);
        } else {
            ShowPage(MODE_LIST);
        }
        RequestRefresh();
        RefreshPage();
        RefreshParties();
        RestartTimer();
    }

    // An instance the player chose is taken as it is; otherwise the one remembered while the
    // tournament still has it, else the one the party is registered in, else the first.
    void SelectInstance(const AtnTournament& tourn, uint32_t instanceId) {
        if (!instanceId) {
            instanceId = AtnContextGetInstance(m_tournId);
            if (!instanceId || instanceId > tourn.instanceCount) {
                const uint32_t registered = AtnTournamentGetRegisteredInstance(m_tournId);
                instanceId = registered ? registered : 1;
            }
        }
        AtnContextSetInstance(m_tournId, instanceId);
        m_instanceId = instanceId;
        FrameSendMessage(Parties(), ATN_PARTIES_MSG_SET_INSTANCE, Value(instanceId), nullptr);
        FrameSendMessage(Parties(), ATN_PARTIES_MSG_SET_VIEW_MODE,
                         Value(PrefGetValue(PREF_VALUE_AUTO_TOURN_PARTY_SORT)), nullptr);
    }

    void RefreshPage() const {
        if (m_mode == MODE_PARTIES) {
            FrameSendMessage(Parties(), ATN_PARTIES_MSG_TOURN_CHANGED, nullptr, nullptr);
            return;
        }
        const uint32_t list = Child(ATN_MAIN_CHILD_TOURNAMENTS);
        FrameSendMessage(list, ATN_LIST_MSG_REFRESH, nullptr, nullptr);
        FrameSendMessage(list, ATN_LIST_MSG_MARK_REGISTERED, nullptr, nullptr);
    }

    void RefreshParties() const {
        if (m_mode == MODE_PARTIES)
            FrameSendMessage(Parties(), ATN_PARTIES_MSG_REFRESH, nullptr, nullptr);
    }

    // The mission client keeps the pace: it sends nothing within two seconds of the last request
    // or answer for the instance.
    void RequestRefresh() const {
        if (m_mode == MODE_PARTIES) {
            ASSERT_MSG(m_tournId, "m_tournId");
            ASSERT_MSG(m_instanceId, "m_instanceId");
            MissionCliTournRequestMatches(m_tournId, m_instanceId);
        }
        RestartTimer();
    }

    void RestartTimer() const {
        FrameKillTimer(m_frameId, TIMER_REFRESH);
        FrameSetTimer(m_frameId, TIMER_REFRESH, ATN_MAIN_REFRESH_SECONDS);
    }

    uint32_t m_instanceId = 0;
    uint32_t m_tournId = 0;
    Mode m_mode = MODE_CREATING;
};

}  // namespace atnwindow

uint32_t AtnMainProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId == FRAME_MSG_DESTROY)
        atnwindow::BroadcastShown(0);
    return CtlInstanceProc<atnwindow::AutoTournWindow>(hdr, data, result);
}
