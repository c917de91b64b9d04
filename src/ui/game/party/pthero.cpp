// The hero entry of ptentries.h.
#include "base/rtl/assertion.h"
#include "client/char/cli/chcliapi.h"
#include "client/mission/missioncli.h"
#include "client/party/partycli.h"
#include "engine/controls/ctl.h"
#include "engine/controls/ctlbtn.h"
#include "engine/text/text.h"
#include "ui/game/gmagentcommander.h"
#include "ui/game/gmagentstatus.h"
#include "ui/game/gmherocommander.h"
#include "ui/game/party/ptentries.h"
#include "ui/game/party/ptentryint.h"
#include "ui/game/party/ptutil.h"

namespace {

const uint32_t CHILD_COMMANDER = 1;
const uint32_t COMMANDER_STYLE = 0x300;
const float MARGIN_WITHOUT_COMMANDER = 20;
const float GAP = 2;
const uint32_t TEXT_NUMBER = 4;
const uint32_t NO_SLOT = 0xFFFFFFFF;

// Shows a hero's status bar and, for the local player's own heroes, a commander button to its
// left. Code that touches the button either allows for its absence or runs only where it was
// created.
class PtHero : public CtlInstance {
public:
    void OnCreate(void* createParam) override;
    bool OnMessage(const FrameMsgHdr* hdr, void* data, void* result, uint32_t* answer) override;

private:
    uint32_t Commander() const { return FrameGetChild(m_frameId, CHILD_COMMANDER); }
    // Selection requests and incoming selection records are both matched on this key of owner and
    // agent, so the two uses must stay the same. OnCreate asserts that the pair can form a key.
    uint32_t Key() const { return PtMakeMemberKey(m_ownerId, m_heroAgentId); }
    void SetChecked(bool checked) const;
    void OnChildNotify(const FrameNotifyRecord& note) const;
    void Place(MathRect margins, Vec2* occupied) const;

    uint32_t m_heroAgentId = 0;
    // The party takes only hero ids below CHAR_HEROES, so this start value names no hero until
    // OnCreate stores the real id.
    uint32_t m_heroId = CHAR_HEROES;
    uint32_t m_slot = NO_SLOT;
    uint32_t m_ownerId = 0;
};

void PtHero::OnCreate(void* createParam) {
    const auto* msg = static_cast<const PartyCliUiEntry*>(createParam);
    ASSERT_MSG(msg, "msg.createParam");
    const auto* hero = static_cast<const PartyCliHero*>(msg->entry);
    ASSERT_MSG(hero, "uiMsg.hero");
    ASSERT_MSG(PtCanMakeMemberKey(hero->owner, hero->agent), "PtCanMakeMemberKey(owner, heroAgentId)");
    m_heroAgentId = hero->agent;
    m_ownerId = hero->owner;
    m_heroId = hero->heroId;
    // In an outpost a hero stands beside its owner: its bar never shows it absent.
    IPtEntryCreateStatus(m_frameId, m_heroAgentId,
                         MissionCliGetMap() == MISSION_MAP_OUTPOST ? AGENT_STATUS_STYLE_TRACK_PRESENCE : 0);
    // Another player's hero gets neither the button nor the subscriptions. SetChecked asserts that
    // the button exists, so the opened and closed messages must not be subscribed to without it.
    if (m_ownerId != MissionCliGetPlayerId())
        return;
    FrameCreate(m_frameId, COMMANDER_STYLE, CHILD_COMMANDER, PtAgentCommanderBtnProc, nullptr, nullptr);
    uint32_t checked = 0;
    // The query carries the address of a local, so an answer has to be written before
    // FrameBroadcast returns. With no answer the 0 stays and the button starts unchecked.
    GmCommanderQuery query = {m_heroAgentId, &checked};
    FrameBroadcast(UI_MSG_AGENT_COMMANDER_QUERY_OPEN, &query, 0);
    SetChecked(checked != 0);
    FrameSubscribe(m_frameId, UI_MSG_AGENT_COMMANDER_CLOSED);
    FrameSubscribe(m_frameId, UI_MSG_AGENT_COMMANDER_OPENED);
}

void PtHero::SetChecked(bool checked) const {
    uint32_t commander = Commander();
    ASSERT_MSG(commander, "commanderBtnFrame");
    CtlBtnSetChecked(commander, checked);
}

void PtHero::OnChildNotify(const FrameNotifyRecord& note) const {
    if (note.childCode == PT_ENTRY_CHILD_STATUS && note.notifyId == PT_ENTRY_STATUS_NOTIFY_CLICK) {
        IPtEntryRequestSelection(m_frameId, MEMBER_TYPE_HERO, uint32_t(note.value), Key());
        return;
    }
    if (note.childCode != CHILD_COMMANDER)
        return;
    // These requests name the hero by hero id, while the opened and closed messages in OnMessage
    // name it by agent id; the two numbers are not interchangeable.
    uint32_t heroId = m_heroId;
    if (note.notifyId == CTLBTN_NOTIFY_CHECKED)
        FrameBroadcast(UI_MSG_HERO_COMMANDER_OPEN, &heroId, 0);
    else if (note.notifyId == CTLBTN_NOTIFY_UNCHECKED)
        FrameBroadcast(UI_MSG_HERO_COMMANDER_CLOSE, &heroId, 0);
}

// Without occupied it places the children, with it it adds up the space they need. Both branches
// must take the same steps in the same order, or the measured size will not fit the layout.
// margins is a copy that shrinks as space is taken.
void PtHero::Place(MathRect margins, Vec2* occupied) const {
    const uint32_t commanderPlace = FRAME_PLACE_TAKE_WIDTH | FRAME_PLACE_LEFT | FRAME_PLACE_CENTER;
    const uint32_t statusPlace = FRAME_PLACE_FILL_WIDTH | FRAME_PLACE_FILL_HEIGHT;
    uint32_t status = FrameGetChild(m_frameId, PT_ENTRY_CHILD_STATUS);
    if (!occupied) {
        if (uint32_t commander = Commander())
            FrameMarginsPlace(commander, commanderPlace, &margins, nullptr);
        else
            FrameMarginsAdjust(MARGIN_WITHOUT_COMMANDER, FRAME_EDGE_LEFT, &margins);
        // Without a button the bar starts 20 + 2 = 22 from the left margin; with one it starts 2
        // after the button.
        FrameMarginsAdjust(GAP, FRAME_EDGE_LEFT, &margins);
        FrameMarginsPlace(status, statusPlace, &margins, nullptr);
        return;
    }
    if (uint32_t commander = Commander())
        FrameMarginsAdd(commander, commanderPlace, &margins, occupied, nullptr);
    else
        FrameMarginsReserve(MARGIN_WITHOUT_COMMANDER, FRAME_EDGE_LEFT, &margins, occupied);
    FrameMarginsReserve(GAP, FRAME_EDGE_LEFT, &margins, occupied);
    FrameMarginsAdd(status, statusPlace, &margins, occupied, nullptr);
}

bool PtHero::OnMessage(const FrameMsgHdr* hdr, void* data, void*, uint32_t*) {
    // Layout and measure end up in Place; whatever PtLayoutAnswer does not take goes on to the
    // switch.
    if (PtLayoutAnswer(hdr->msgId, data, [this](MathRect rect, Vec2* occupied) { Place(rect, occupied); }))
        return true;
    switch (hdr->msgId) {
    case FRAME_MSG_ENABLE: IPtEntryEnable(m_frameId, data != nullptr); break;
    case FRAME_MSG_NOTIFY: OnChildNotify(*static_cast<const FrameNotifyRecord*>(data)); break;
    case PT_ITEM_MSG_SELECTION: {
        const auto& selection = *static_cast<const PtSelection*>(data);
        if (selection.memberType == MEMBER_TYPE_HERO && selection.id == Key())
            IPtEntryShowSelected(m_frameId, selection.selected);
        return true;
    }
    case PT_HERO_MSG_SET_SLOT:
        // The slot is the pointer value itself and counts from 0, while the label counts from 1:
        // slot 0 shows as 1, slot 6 as 7. It is stored even when there is no button to label.
        m_slot = uint32_t(uintptr_t(data));
        if (uint32_t commander = Commander())
            FrameSendMessage(commander, CTLBTN_MSG_SET_CODED_TEXT,
                             const_cast<wchar_t*>(TextEncodeArgs(TEXT_NUMBER, TEXT_PARAM_NUM1, m_slot + 1, TEXT_PARAM_END)),
                             nullptr);
        return true;
    case UI_MSG_AGENT_COMMANDER_CLOSED:
    case UI_MSG_AGENT_COMMANDER_OPENED:
        // The message may concern another agent's commander, so the id is compared before the
        // button is touched.
        if (*static_cast<const uint32_t*>(data) == m_heroAgentId)
            SetChecked(hdr->msgId == UI_MSG_AGENT_COMMANDER_OPENED);
        break;
    default: break;
    }
    return false;
}

}  // namespace

uint32_t PtHeroProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return CtlInstanceProc<PtHero>(hdr, data, result);
}
