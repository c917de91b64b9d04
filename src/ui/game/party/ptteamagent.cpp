// The team agent entry of ptentries.h.
#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "client/char/cli/chcliapi.h"
#include "client/party/partycli.h"
#include "engine/controls/ctl.h"
#include "engine/controls/ctlbtn.h"
#include "engine/text/text.h"
#include "ui/game/gmagentcommander.h"
#include "ui/game/gmpetcommander.h"
#include "ui/game/party/ptentries.h"
#include "ui/game/party/ptentryint.h"
#include "ui/game/party/ptutil.h"

namespace {

const uint32_t CHILD_COMMANDER = 1;
const uint32_t COMMANDER_STYLE = 0x300;
const uint32_t TEXT_NUMBER = 4;

// The agent's character data changed {agent}.
const uint32_t UI_MSG_AGENT_CHANGED = 0x10000049;

// The pet's 1-based place among the pets, 0 when the pet table does not hold it.
uint32_t PetPosition(uint32_t agent) {
    // The loop has no step of its own: CharCliPetEnum moves index on, and position counts the
    // records it returned. The third record returned therefore answers 3, whatever value index has
    // by then.
    CharCliPetData pet = {};
    uint32_t position = 0;
    for (uint32_t index = 0; CharCliPetEnum(&index, &pet);) {
        ++position;
        if (pet.agent == agent)
            return position;
    }
    // Positions start at 1, so 0 is free to mean that the agent was not found. Update tests for it
    // before it computes a number.
    return 0;
}

// An entry made of a status bar and a numbered commander button, which is shown only while the
// agent is a pet. The button's check mark mirrors whether that pet's commander is open. Clicks go
// out as broadcasts, and the mark is also set from the opened and closed messages that come back.
class PtTeamAgent : public CtlInstance {
public:
    void OnCreate(void* createParam) override {
        const auto* msg = static_cast<const PartyCliUiEntry*>(createParam);
        ASSERT_MSG(msg, "msg.createParam");
        const auto* agent = static_cast<const uint32_t*>(msg->entry);
        ASSERT_MSG(agent, "uiMsg.teamAgent");
        m_agentId = *agent;
        IPtEntryCreateStatus(m_frameId, m_agentId, 0);
        // The button has to exist before Update runs, because Update finds it again by its child
        // code instead of a stored frame id.
        FrameCreate(m_frameId, COMMANDER_STYLE, CHILD_COMMANDER, PtAgentCommanderBtnProc, nullptr, nullptr);
        FrameSubscribe(m_frameId, UI_MSG_AGENT_CHANGED);
        // The first fill passes false, so the parent hears PT_TEAM_AGENT_NOTIFY_CHANGED only for
        // later changes of the agent's data.
        Update(false);
    }

    bool OnMessage(const FrameMsgHdr* hdr, void* data, void* result, uint32_t* answer) override;

private:
    uint32_t Commander() const { return FrameGetChild(m_frameId, CHILD_COMMANDER); }
    void Update(bool notify);
    void Place(MathRect margins, Vec2* occupied) const;

    uint32_t m_agentId = 0;
    // Stays 0 until Update has found the pet in the pet table, and is then the answer to number
    // queries.
    uint32_t m_number = 0;
};

void PtTeamAgent::Update(bool notify) {
    CharCliPetData pet = {};
    bool isPet = CharCliPetGetData(m_agentId, &pet) != 0;
    uint32_t commander = Commander();
    FrameShow(commander, isPet);
    if (!isPet)
        return;
    uint32_t position = PetPosition(m_agentId);
    if (!position) {
        // The button is already shown here, but its text, its check mark and m_number keep their
        // earlier values.
        LogMsg(2, "PtTeamAgent: pet %u is missing from the pet table", m_agentId);
        return;
    }
    // Pets are numbered after the active heroes: with 3 heroes active, the second pet gets 3 + 2 =
    // 5.
    m_number = CharCliHeroGetActiveCount() + position;
    FrameSendMessage(commander, CTLBTN_MSG_SET_CODED_TEXT,
                     const_cast<wchar_t*>(TextEncodeArgs(TEXT_NUMBER, TEXT_PARAM_NUM1, m_number, TEXT_PARAM_END)),
                     nullptr);
    // An open commander answers the broadcast by writing through the pointer in the query. Without
    // an answer checked stays 0 and the button is unchecked.
    uint32_t checked = 0;
    GmCommanderQuery query = {m_agentId, &checked};
    FrameBroadcast(UI_MSG_PET_COMMANDER_QUERY_OPEN, &query, 0);
    CtlBtnSetChecked(commander, checked != 0);
    // Reached only for a pet with a position, so an entry for another kind of agent does not
    // follow the commander messages.
    FrameSubscribe(m_frameId, UI_MSG_PET_COMMANDER_CLOSED);
    FrameSubscribe(m_frameId, UI_MSG_PET_COMMANDER_OPENED);
    FrameSubscribe(m_frameId, UI_MSG_PET_COMMANDER_QUERY_NUMBER);
    FrameInvalidateLayout(m_frameId);
    if (notify)
        FrameNotify(m_frameId, PT_TEAM_AGENT_NOTIFY_CHANGED, m_agentId, nullptr);
}

// Serves both layout (null occupied) and measure, so the two cannot drift apart. margins is a
// by-value copy that each placement narrows: the button must take its width at the left first, as
// the status bar then fills whatever remains. A hidden button is skipped, which leaves the bar the
// whole width.
void PtTeamAgent::Place(MathRect margins, Vec2* occupied) const {
    const uint32_t commanderPlace = FRAME_PLACE_TAKE_WIDTH | FRAME_PLACE_LEFT | FRAME_PLACE_TOP;
    const uint32_t statusPlace = FRAME_PLACE_FILL_WIDTH | FRAME_PLACE_FILL_HEIGHT;
    uint32_t commander = Commander();
    bool shown = FrameIsShown(commander);
    uint32_t status = FrameGetChild(m_frameId, PT_ENTRY_CHILD_STATUS);
    if (!occupied) {
        if (shown)
            FrameMarginsPlace(commander, commanderPlace, &margins, nullptr);
        FrameMarginsPlace(status, statusPlace, &margins, nullptr);
        return;
    }
    if (shown)
        FrameMarginsAdd(commander, commanderPlace, &margins, occupied, nullptr);
    FrameMarginsAdd(status, statusPlace, &margins, occupied, nullptr);
}

bool PtTeamAgent::OnMessage(const FrameMsgHdr* hdr, void* data, void*, uint32_t*) {
    if (PtLayoutAnswer(hdr->msgId, data, [this](MathRect rect, Vec2* occupied) { Place(rect, occupied); }))
        return true;
    switch (hdr->msgId) {
    case FRAME_MSG_ENABLE: IPtEntryEnable(m_frameId, data != nullptr); break;
    case FRAME_MSG_NOTIFY: {
        const auto& note = *static_cast<const FrameNotifyRecord*>(data);
        // Notifications from the status bar end here; only the button opens or closes a commander.
        if (note.childCode != CHILD_COMMANDER)
            break;
        uint32_t agent = m_agentId;
        if (note.notifyId == CTLBTN_NOTIFY_CHECKED)
            FrameBroadcast(UI_MSG_PET_COMMANDER_OPEN, &agent, 0);
        else if (note.notifyId == CTLBTN_NOTIFY_UNCHECKED)
            FrameBroadcast(UI_MSG_PET_COMMANDER_CLOSE, &agent, 0);
        break;
    }
    case UI_MSG_AGENT_CHANGED:
        // The message is sent for any agent, so each entry compares the id at the start of the
        // payload with its own.
        if (*static_cast<const uint32_t*>(data) == m_agentId)
            Update(true);
        break;
    case UI_MSG_PET_COMMANDER_QUERY_NUMBER: {
        const auto& query = *static_cast<const GmCommanderQuery*>(data);
        // Each subscribed entry sees the query, and only the one for the asked pet writes. A query
        // without an answer pointer is left alone.
        if (query.agent == m_agentId && query.answer)
            *query.answer = m_number;
        break;
    }
    case UI_MSG_PET_COMMANDER_CLOSED:
    case UI_MSG_PET_COMMANDER_OPENED:
        // Both messages carry the agent id first and share this branch; the message id itself
        // gives the new state, checked for opened and unchecked for closed.
        if (*static_cast<const uint32_t*>(data) == m_agentId)
            CtlBtnSetChecked(Commander(), hdr->msgId == UI_MSG_PET_COMMANDER_OPENED);
        break;
    default: break;
    }
    return false;
}

}  // namespace

uint32_t PtTeamAgentProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return CtlInstanceProc<PtTeamAgent>(hdr, data, result);
}
