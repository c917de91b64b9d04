// Morale and the observer's ranking (chcliapi.h): each agent's morale as the server reports it,
// and every five seconds the teams ranked by how many of their characters are near what the
// observer follows; with the receive entries of messages 155, 171 and 172 (chcliint.h).
#include <algorithm>

#include "base/rtl/log.h"
#include "client/agentview/avapi.h"
#include "client/char/cli/chcliint.h"
#include "client/char/cli/chcliui.h"
#include "engine/frame/frame.h"
#include "engine/net/msg/msg.h"

namespace {

// Set while `due` holds a pending ranking time. OnTimer clears it before ranking, and a ranking
// that finds a focus sets it again.
const uint32_t OBSERVER_ARMED = 0x1;
const uint32_t OBSERVER_PERIOD_MS = 5000;
// Weights of a character by its distance from the focus (squared units).
const float NEAR_SQUARED = 1250.0f * 1250.0f;
// Both limits are squares, so Weight compares squared distances and needs no square root.
const float MIDDLE_SQUARED = 2000.0f * 2000.0f;
// One focus character counts as much as 100 near ones, so its team normally leads.
const float WEIGHT_FOCUS = 100.0f;
const float WEIGHT_NEAR = 1.0f;
const float WEIGHT_MIDDLE = 0.5f;
const float WEIGHT_FAR = 0.25f;
// Monster characters that count for their team: class flags 0x10, 0x20 and minions.
const uint32_t RANKED_MONSTER_FLAGS = CHAR_FLAG_MONSTER_A | CHAR_FLAG_MONSTER_B | CHAR_FLAG_MINION;

CharCliObserver& Observer() {
    return ICharCliGetContext()->observer;
}

// The position the observer follows; false when it follows nothing there is.
bool Focus(const CharCliObserver& observer, Vec2* focus) {
    // An agent that no longer validates falls through to the marker. CharCliObserveAgent zeroes
    // the marker, so losing the followed agent leaves no focus and the ranking stops.
    if (observer.followedAgent && AgentValidate(observer.followedAgent)) {
        AgentGetPosition(focus, observer.followedAgent);
        return true;
    }
    CharCliMarkerData marker = {};
    if (!observer.followedMarker || !CharCliMarkerGetData(observer.followedMarker, &marker))
        return false;
    *focus = {marker.x, marker.y};
    return true;
}

// Rebuilds the ranking with one zero-weight entry for each team that has a player with a valid
// agent. A team of monsters alone gets no entry, so its characters are passed over later.
void CollectTeams(CharCliContext* context) {
    TArray<CharCliRank>& ranking = context->observer.ranking;
    ranking.SetCount(0);
    const auto& players = context->playerTable;
    for (const CharCliPlayer* player = players.Head(); player; player = players.Next(player)) {
        if (!player->agent || !AgentValidate(player->agent))
            continue;
        uint32_t token = AgentGetTeamToken(player->agent);
        uint32_t index = 0;
        // On a miss `index` is the place to insert, which keeps the array sorted by token. Further
        // players of the same team find the entry and add nothing.
        if (!ArraySortedFind(ranking, token, &index))
            ICharCliArrayInsert(ranking, index, CharCliRank{token, 0.0f});
    }
}

// The focus test comes first, so a selected target weighs 100 however far away it is. Otherwise
// distance decides: 1400 units gives 1,960,000, above 1,562,500 but below 4,000,000, so 0.5.
float Weight(const CharCliObserver& observer, AgentId agent, const Vec2& focus) {
    if (agent == observer.followedAgent || agent == AvSelectGetTarget())
        return WEIGHT_FOCUS;
    Vec2 position;
    AgentGetPosition(&position, agent);
    float dx = position.x - focus.x;
    float dy = position.y - focus.y;
    float d2 = dx * dx + dy * dy;
    return d2 <= NEAR_SQUARED ? WEIGHT_NEAR : d2 <= MIDDLE_SQUARED ? WEIGHT_MIDDLE : WEIGHT_FAR;
}

}  // namespace

// --- Morale ---

void CharCliMoraleSet(uint32_t agent, uint32_t value) {
    TArray<ArraySortedEntry>& morale = ICharCliGetContext()->moraleTable;
    uint32_t index = 0;
    ArraySortedEntry* entry = ArraySortedFind(morale, agent, &index);
    if (!entry)
        entry = ICharCliArrayInsert(morale, index, ArraySortedEntry{agent, 0});
    entry->value = value;
    // Posted for every report, even when the value is the one already stored.
    uint32_t message[2] = {agent, value};
    FrameBroadcast(UI_MSG_CHAR_MORALE_CHANGED, message, 0);
}

// An agent without a report reads as 0, the same as one reported with 0.
uint32_t CharCliAgentGetMorale(uint32_t agent) {
    uint32_t index = 0;
    const ArraySortedEntry* entry = ArraySortedFind(ICharCliGetContext()->moraleTable, agent, &index);
    return entry ? entry->value : 0;
}

// --- The observer ---

void CharCliObserver::OnTimer(uint32_t time) {
    // A due time the clock already passed (the server moved the clock on) counts as reached: left
    // armed, the timer would be set into the past again.
    if ((flags & OBSERVER_ARMED) && int32_t(time - due) >= 0) {
        // Cleared before the ranking, which sets the flag again with a new due time. If there is
        // no focus the flag stays clear and the five-second cycle ends.
        flags &= ~OBSERVER_ARMED;
        CharCliObserverRank();
    }
    AgentTimerSetEarliest(this, flags & OBSERVER_ARMED, 1, &due);
    // The signed difference holds when the 32-bit clock wraps: target 5 and time 0xFFFFFFFB give
    // 10, not a huge negative step.
    ASSERT_MSG(!IsLinked() || int32_t(GetTargetMs() - time) >= 0,
               "!IsLinked() || ((int)(GetTargetMs() - currTime) >= 0)");
}

// Weighs the teams, posts them heaviest first and schedules the next run. Without a focus it
// returns before posting and leaves the armed flag as it was, so a pending timer still fires once
// and then stops.
void CharCliObserverRank() {
    CharCliContext* context = ICharCliGetContext();
    CharCliObserver& observer = context->observer;
    CollectTeams(context);
    Vec2 focus;
    if (!Focus(observer, &focus))
        return;
    TArray<CharCliRank>& ranking = observer.ranking;
    for (CharCliChar* character : context->charList) {
        if (!character->IsPlayer() && !(character->m_flags & RANKED_MONSTER_FLAGS))
            continue;
        if (!AgentValidate(character->m_agent))
            continue;
        uint32_t index = 0;
        // The search needs the token order that CollectTeams built, so weights are added before
        // any sort by weight.
        if (CharCliRank* rank = ArraySortedFind(ranking, AgentGetTeamToken(character->m_agent), &index))
            rank->weight += Weight(observer, character->m_agent, focus);
    }
    // Stable, so teams of equal weight stay in token order and do not swap places between
    // rankings.
    std::stable_sort(ranking.begin(), ranking.end(),
                     [](const CharCliRank& a, const CharCliRank& b) { return a.weight > b.weight; });
    // The message points into this local array, so a listener that wants the tokens after the
    // broadcast must copy them.
    TArray<uint32_t> tokens;
    for (const CharCliRank& rank : ranking)
        tokens.Add(rank.token);
    struct {
        uint32_t count;
        const uint32_t* tokens;
    } message = {tokens.Count(), tokens.Ptr()};
    FrameBroadcast(UI_MSG_OBSERVER_RANKING, &message, 0);
    // Back to token order, which ArraySortedFind relies on.
    std::sort(ranking.begin(), ranking.end(), [](const CharCliRank& a, const CharCliRank& b) { return a.token < b.token; });
    observer.flags |= OBSERVER_ARMED;
    // Counted from the present clock and not from the old due time, so a late run does not cause
    // several quick ones.
    observer.due = AgentGetTime() + OBSERVER_PERIOD_MS;
    AgentTimerSetEarliest(&observer, 1, 1, &observer.due);
}

void CharCliObserverRefresh() {
    CharCliObserverRank();
}

void CharCliObserveAgent(uint32_t agent) {
    CharCliObserver& observer = Observer();
    observer.followedAgent = agent;
    observer.followedMarker = 0;
    AvSetControlledAgent(agent);
    CharCliObserverRank();
}

void CharCliObserveMarker(uint32_t marker) {
    CharCliObserver& observer = Observer();
    // Focus tries the agent first, so an agent left here would hide the marker.
    observer.followedAgent = 0;
    observer.followedMarker = marker;
    AvFocusMarker(marker);
    CharCliObserverRank();
}

void ICharCliObserverReset(CharCliObserver* observer) {
    observer->ranking.Clear();
    observer->flags = 0;
    observer->due = 0;
    observer->followedAgent = 0;
    observer->followedMarker = 0;
    // Comes after the flag and due time are cleared, and passes no armed bit.
    AgentTimerSetEarliest(observer, 0, 1, &observer->due);
}

// --- Receive entries ---

namespace {

// The words depend on the id: agent and morale for 155, agent and a select switch for 171, a
// marker in the first word for 172.
struct ObserverWordsRecord {
    uint32_t id;
    uint32_t word[2];
};

}  // namespace

// Messages 155, 171 and 172.
int ICharCliOnObserverWords(const void* record, void*) {
    const ObserverWordsRecord* msg = static_cast<const ObserverWordsRecord*>(record);
    const uint32_t* w = msg->word;
    switch (msg->id) {
    case 155:
        if (!ICharCliBadAgent(msg->id, w[0]))
            CharCliMoraleSet(w[0], w[1]);
        break;
    case 171:
        if (ICharCliBadAgent(msg->id, w[0]))
            return 1;
        CharCliObserveAgent(w[0]);
        if (w[1])
            AvSelectSetTarget(w[0]);
        break;
    case 172:
        CharCliObserveMarker(w[0]);
        AvSelectSetTarget(0);
        break;
    default: ASSERT_NO_SWITCH_CASE(msg->id);
    }
    return 1;
}
