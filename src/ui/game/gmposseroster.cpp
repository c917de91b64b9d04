// The hero roster of gmposseroster.h.
#include "ui/game/gmposseroster.h"

#include <algorithm>

#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "client/char/cli/chcliapi.h"
#include "client/mission/missioncli.h"
#include "client/party/partycli.h"
#include "client/party/partycliui.h"
#include "engine/controls/ctl.h"
#include "engine/frame/frinput.h"
#include "ui/game/gmagentdoll.h"
#include "ui/game/gmdoll.h"
#include "ui/game/gmint.h"

namespace {

// The party messages name the own party as index 0.
const uint32_t OWN_PARTY = 0;

const uint32_t ROSTER_DOLL_STYLE = 0x7300;
const uint32_t PLACEHOLDER_STYLE = 0x3300;
// Colours are ARGB with alpha in the top byte: 0xFFF0D050 is opaque, with red F0, green D0 and
// blue 50.
const uint32_t COLOR_NORMAL = 0xFF100060;
const uint32_t COLOR_PLACEHOLDER = 0xFF000000;
const uint32_t COLOR_SELECTED = 0xFFF0D050;

const float DOLL_SIZE_MAX = 45.0f;
const float ROSTER_DOLL_HEIGHT_SHARE = 1.5f;

// A hero gone from a party, as the party client posts it.
struct HeroRemoved {
    // The message data is read directly as this record, so the order and size of the fields have
    // to match what is posted.
    uint32_t party;
    uint32_t agent;
    uint32_t owner;
};

// Shared by every roster: the selection, and how many rosters there are.
AgentId s_selected;
// The first roster sets the shared selection and the last one to go clears it, so a later first
// roster starts afresh.
uint32_t s_rosters;

// The party client names agents as the server sent them: one no doll can stand for is left out.
bool DollAgentFits(AgentId agent) {
    // The id is added to 0x1000000 to form the child code. Agent 0 means nobody, and the largest
    // id accepted is 0xFFFFFE.
    if (agent && agent < POSSE_ROSTER_CHILD_DOLL - 1)
        return true;
    LogMsg(2, "GmPosseRoster: agent id %u has no doll", agent);
    return false;
}

void SetBackground(uint32_t doll, uint32_t argb) {
    DollBackgroundColor color = DollBackgroundFromArgb(argb, 1);
    FrameSendMessage(doll, AGENT_DOLL_MSG_SET_BACKGROUND, &color, nullptr);
}

void Mark(uint32_t doll, bool selected) {
    SetBackground(doll, selected ? COLOR_SELECTED : COLOR_NORMAL);
    uint32_t flag = selected;
    FrameSendMessage(doll, AGENT_DOLL_MSG_HIGHLIGHT_ALT, &flag, nullptr);
}

// Serves dolls and placeholders alike; the agent is set afterwards by AddDoll, and a placeholder
// gets none.
uint32_t CreateDoll(uint32_t roster, uint32_t style, uint32_t code) {
    const uint32_t doll = FrameCreate(roster, style, code, GmAgentDollProc, nullptr, nullptr);
    DollInteraction interaction = AGENT_DOLL_PANEL_INTERACTION;
    FrameSendMessage(doll, AGENT_DOLL_MSG_SET_INTERACTION, &interaction, nullptr);
    DollView view = AGENT_DOLL_PANEL_VIEW;
    FrameSendMessage(doll, AGENT_DOLL_MSG_SET_VIEW, &view, nullptr);
    return doll;
}

// The owner is compared as a player id, not as the agent of the player's character.
bool IsOwnHero(const PartyCliHero& hero) {
    return hero.owner == MissionCliGetPlayerId();
}

// One roster on screen. m_selected is what this roster marks, s_selected what all rosters share;
// after creation, changes go through Select, which brings the two together. Children with codes
// from 0x1000000 are dolls and those below are placeholders, and the sibling order is the order of
// the row.
class GmPosseRoster : public CtlInstance {
public:
    ~GmPosseRoster() override {
        ASSERT_MSG(s_rosters, "sm_instanceCount");
        if (--s_rosters == 0)
            s_selected = 0;
    }

    void OnCreate(void*) override {
        // Before the server names the controlled character the roster selects nobody.
        if (!s_rosters++)
            s_selected = CharCliAgentGetControlled();
        // Taken over before Build, so that the right doll is marked as it is made and no change of
        // selection is announced when that agent has a doll.
        m_selected = s_selected;
        Build();
        for (uint32_t msgId :
             {UI_MSG_PARTY_OWN_CHANGED, UI_MSG_PARTY_HERO_ADDED, UI_MSG_PARTY_HERO_REMOVED, UI_MSG_ROSTER_SELECTION_CHANGED})
            FrameSubscribe(m_frameId, msgId);
    }

    bool OnMessage(const FrameMsgHdr* hdr, void* data, void* result, uint32_t*) override {
        switch (hdr->msgId) {
        case POSSE_ROSTER_MSG_GET_SELECTED:
            ASSERT_MSG(result, "selectedAgentId");
            *static_cast<uint32_t*>(result) = m_selected;
            return true;
        case POSSE_ROSTER_MSG_SELECT: Select(*static_cast<const AgentId*>(data)); return true;
        case UI_MSG_PARTY_OWN_CHANGED: Build(); return false;
        case UI_MSG_PARTY_HERO_ADDED: HeroAdded(*static_cast<const PartyCliUiEntry*>(data)); return false;
        case UI_MSG_PARTY_HERO_REMOVED: HeroRemovedFromParty(*static_cast<const HeroRemoved*>(data)); return false;
        case UI_MSG_ROSTER_SELECTION_CHANGED: Select(s_selected); return false;
        case FRAME_MSG_NOTIFY: return OnNotify(*static_cast<const FrameNotifyRecord*>(data));
        case FRAME_MSG_MEASURE: {
            const auto& measure = *static_cast<const FrameMsgMeasure*>(data);
            // Eight entries offered 200 get 25 each and ask for 200 by 37.5; offered 800 they stop
            // at 45 and ask for 360 by 67.5.
            const float size = DollSize(measure.availWidth);
            *measure.result = {size * float(EntryCount()), size * ROSTER_DOLL_HEIGHT_SHARE};
            return true;
        }
        case FRAME_MSG_LAYOUT: Layout(static_cast<const FrameMsgLayout*>(data)->clientWidth); return true;
        default: return false;
        }
    }

private:
    uint32_t Doll(AgentId agent) const {
        // Keeps the same range as DollAgentFits but without logging, since asking for an agent
        // that has no doll is normal here.
        return agent && agent < POSSE_ROSTER_CHILD_DOLL - 1 ? FrameGetChild(m_frameId, POSSE_ROSTER_CHILD_DOLL + agent) : 0;
    }

    void ForEachEntry(void (*visit)(uint32_t child, void* user), void* user) const {
        for (uint32_t child = FrameGetRelative(m_frameId, FRAME_REL_FIRST_CHILD, 0); child;) {
            // The next sibling is fetched before the visit because the visitor may destroy the
            // child, as Build does.
            const uint32_t next = FrameGetRelative(m_frameId, FRAME_REL_NEXT_SIBLING, child);
            visit(child, user);
            child = next;
        }
    }

    // Dolls and placeholders alike.
    uint32_t EntryCount() const {
        uint32_t count = 0;
        ForEachEntry([](uint32_t, void* user) { ++*static_cast<uint32_t*>(user); }, &count);
        return count;
    }

    uint32_t DollCount() const {
        uint32_t count = 0;
        ForEachEntry(
            [](uint32_t child, void* user) {
                if (FrameGetChildCode(child) >= POSSE_ROSTER_CHILD_DOLL)
                    ++*static_cast<uint32_t*>(user);
            },
            &count);
        return count;
    }

    // Starts the dolls over: the controlled character first, then the player's own heroes in party
    // order. Placeholders survive and are put right at the end.
    void Build() {
        ForEachEntry(
            [](uint32_t child, void*) {
                if (FrameGetChildCode(child) >= POSSE_ROSTER_CHILD_DOLL)
                    FrameDestroy(child);
            },
            nullptr);
        if (const AgentId own = CharCliAgentGetControlled())
            AddDoll(own);
        const uint32_t party = PartyCliGetPlayerPartyId();
        // Party 0 means no party, so the loop is skipped and at most the controlled character has
        // a doll.
        for (uint32_t index = 0; party && index < PartyCliPartyGetHeroCount(party); ++index) {
            const PartyCliHero* hero = PartyCliPartyGetHero(party, index);
            ASSERT_MSG(hero, "partyHero");
            if (IsOwnHero(*hero))
                AddDoll(hero->agent);
        }
        // The selected agent may have lost its doll in the rebuild; the selection then falls back
        // to the controlled character, or to nobody while none is known.
        if (!m_selected || !Doll(m_selected))
            Select(CharCliAgentGetControlled());
        FillPlaceholders();
    }

    // A party that names an agent twice gets one doll for it.
    void AddDoll(AgentId agent) {
        if (!DollAgentFits(agent) || Doll(agent))
            return;
        // The child code carries the agent, which lets Doll find it directly and OnNotify work it
        // out again.
        const uint32_t doll = CreateDoll(m_frameId, ROSTER_DOLL_STYLE, POSSE_ROSTER_CHILD_DOLL + agent);
        FrameSendMessage(doll, AGENT_DOLL_MSG_SET_AGENT, &agent, nullptr);
        Mark(doll, agent == m_selected);
    }

    // Placeholders fill the row after the dolls.
    void FillPlaceholders() {
        const uint32_t dolls = DollCount();
        // Four dolls leave placeholders 0 to 3 and remove 4 to 7. With more than eight dolls the
        // check keeps the unsigned difference from wrapping, and the row simply grows longer.
        const uint32_t wanted = dolls < POSSE_ROSTER_ENTRIES ? POSSE_ROSTER_ENTRIES - dolls : 0;
        for (uint32_t code = 0; code < POSSE_ROSTER_ENTRIES; ++code) {
            uint32_t placeholder = FrameGetChild(m_frameId, code);
            if (code >= wanted) {
                if (placeholder)
                    FrameDestroy(placeholder);
                continue;
            }
            if (!placeholder) {
                placeholder = CreateDoll(m_frameId, PLACEHOLDER_STYLE, code);
                SetBackground(placeholder, COLOR_PLACEHOLDER);
            }
            // Layout follows sibling order, so placeholders that were there before a new doll have
            // to move behind it.
            FrameMoveRelative(placeholder, 1, 0);
        }
    }

    // Brings this roster's marks, its parent and the other rosters to `agent`. Selecting the
    // current agent again does nothing, which also ends the round when the roster that broadcast
    // the change hears its own message.
    void Select(AgentId agent) {
        if (agent == m_selected)
            return;
        if (m_selected) {
            // The parent hears of this while m_selected is still the old agent, so it should read
            // the new one from the notification's value.
            FrameNotify(m_frameId, POSSE_ROSTER_NOTIFY_SELECTED, agent, nullptr);
            if (const uint32_t old = Doll(m_selected))
                Mark(old, false);
        }
        m_selected = agent;
        if (const uint32_t doll = agent ? Doll(agent) : 0)
            Mark(doll, true);
        if (agent != s_selected) {
            // Stored before the broadcast because the message carries no data and the receivers
            // read s_selected. They find it equal to their new agent and do not broadcast again.
            s_selected = agent;
            FrameBroadcast(UI_MSG_ROSTER_SELECTION_CHANGED, nullptr, 0);
        }
    }

    void HeroAdded(const PartyCliUiEntry& entry) {
        const auto* hero = static_cast<const PartyCliHero*>(entry.entry);
        // Heroes of other parties or other players are ignored, as is an entry without a hero.
        if (entry.party != OWN_PARTY || !hero || !IsOwnHero(*hero))
            return;
        AddDoll(hero->agent);
        FillPlaceholders();
    }

    void HeroRemovedFromParty(const HeroRemoved& removed) {
        if (removed.party != OWN_PARTY || removed.owner != MissionCliGetPlayerId())
            return;
        // The selection moves away while the hero's doll still exists. The other rosters follow
        // through the broadcast, so their own handling of the removal may find the selection
        // already changed.
        if (removed.agent == m_selected)
            Select(CharCliAgentGetControlled());
        // The server may name a hero this roster never showed.
        if (const uint32_t doll = Doll(removed.agent))
            FrameDestroy(doll);
        FillPlaceholders();
    }

    bool OnNotify(const FrameNotifyRecord& note) {
        // Placeholders have codes below the dolls' range and stand for no agent, so their
        // notifications are not handled here.
        if (note.childCode < POSSE_ROSTER_CHILD_DOLL)
            return false;
        // Child 0x1000005 is the doll of agent 5.
        const AgentId agent = note.childCode - POSSE_ROSTER_CHILD_DOLL;
        if (note.notifyId == AGENT_DOLL_NOTIFY_MOUSE_DOWN) {
            // For a mouse press the notification's value is the address of the mouse record.
            const auto* mouse = reinterpret_cast<const FrameMsgMouse*>(note.value);
            if (mouse && mouse->button == GM_MOUSE_BUTTON_LEFT)
                Select(agent);
            return true;
        }
        if (note.notifyId == AGENT_DOLL_NOTIFY_HOVER) {
            // The hover value goes back to the doll unchanged as the message's data, so the doll
            // that reported the hover is the one highlighted.
            FrameSendMessage(note.childId, AGENT_DOLL_MSG_HIGHLIGHT, reinterpret_cast<void*>(note.value), nullptr);
            return true;
        }
        return false;
    }

    float DollSize(float width) const {
        const uint32_t entries = EntryCount();
        // An empty row gives 0 instead of dividing by zero, and a negative width also counts as 0.
        return entries ? std::min(DOLL_SIZE_MAX, std::max(0.0f, width / float(entries))) : 0;
    }

    void Layout(float width) {
        const float size = DollSize(width);
        float x = 0;
        for (uint32_t child = FrameGetRelative(m_frameId, FRAME_REL_FIRST_CHILD, 0); child;
             child = FrameGetRelative(m_frameId, FRAME_REL_NEXT_SIBLING, child)) {
            // Entries are packed from the left without gaps: at a width of 800 the eighth one
            // starts at 315 and the rest of the width stays empty.
            FrameSetRect(child, Vec2{x, 0}, Vec2{size, size * ROSTER_DOLL_HEIGHT_SHARE});
            x += size;
        }
    }

    // The agent this roster marks and reports, or 0 for nobody.
    AgentId m_selected = 0;
};

}  // namespace

uint32_t GmPosseRosterProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return CtlInstanceProc<GmPosseRoster>(hdr, data, result);
}
