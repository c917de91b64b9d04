// Implements avmusic.h.
#include "client/agentview/avmusic.h"

#include <cmath>

#include "base/rtl/array.h"
#include "client/agentview/avapi.h"
#include "client/agentview/avchardata.h"
#include "client/agentview/avcharview.h"
#include "client/agentview/avmanager.h"
#include "client/agentview/avmapinfo.h"
#include "client/mission/missioncli.h"
#include "engine/const/constmisc.h"
#include "sound/sound.h"

namespace {

// Seven categories of four events each: 7 * 4 = 28. As AvMusicEvent first makes room in a full
// category, it finds a free record.
const uint32_t MUSIC_EVENT_RECORDS = 28;
const uint32_t MUSIC_EVENTS_PER_CATEGORY = 4;
const float MUSIC_EVENT_SECONDS = 12.0f;
const float MUSIC_EVENT_RANGE = 1800.0f;
const float INTENSITY_PERIOD = 1.0f;
// Equal to BATTLE_CALM, so no battle can start after startup until AvMusicResetBattleTimer sets
// the timer back.
const float BATTLE_TIMER_START = 30.0f;
const float BATTLE_CALM = 30.0f;
const float BATTLE_QUIET = 5.0f;
const float INTENSITY_QUIET = 0.1f;
const float INTENSITY_BATTLE = 0.5f;
const float INTENSITY_HIGH = 1.5f;
const float INTENSITY_SETTLED = 0.2f;
const float THREAT_RANGE = 2400.0f;
const float THREAT_NEAR = 1200.0f;
const uint32_t ALLY_MASK = 0x1F981;
const uint32_t HOSTILE_MASK = 0x1F808;
const uint32_t VIEW_FLAG_MARKED = 0x800;
const uint32_t MARKED_THREAT = 4;
const uint32_t SCRIPT_CALLBACK = 0x4F262824;

// Music states of the sound system: calm, events wanted, battle, events wanted in battle.
const int32_t MUSIC_CALM = 0;
const int32_t MUSIC_EVENTS = 1;
const int32_t MUSIC_BATTLE = 2;
const int32_t MUSIC_EVENTS_B = 3;

struct MusicEventKey {
    uint32_t key;
    uint32_t category;
};
const MusicEventKey MUSIC_EVENT_KEYS[] = {
    {0x363540B9, 0}, {0x303BDCAA, 1}, {0x31939CBB, 2}, {0x43394F1D, 2},
    {0x36B83630, 3}, {0x31D95054, 4}, {0xBD7C136B, 5}, {0x9D210D0E, 6},
};

// `expiry` is measured on MusicState::eventTimer, which stands still while the music asks for no
// events.
struct MusicEvent {
    AgentId agent;
    uint32_t category;
    float expiry;
    bool used;
    uint32_t order;  // for the oldest first within a category
};

// counts[c] equals the number of used events of category c. AvMusicEvent and RemoveEvent change
// both together, and startup and shutdown clear both.
struct MusicState {
    float accumulated = 0;
    float intensity = 0;
    bool battle = false;
    bool markedHostile = false;
    float battleTimer = BATTLE_TIMER_START;
    float eventTimer = 0;
    uint32_t nextOrder = 0;
    MusicEvent events[MUSIC_EVENT_RECORDS] = {};
    uint32_t counts[AV_MUSIC_CATEGORIES] = {};
    TArray<AgentId> agents;
};

MusicState& Music() {
    static MusicState s_state;
    return s_state;
}

bool WantsEvents() {
    int32_t music = SndGetMusicParam();
    return music == MUSIC_EVENTS || music == MUSIC_EVENTS_B;
}

// Only for a used event: a second removal would take the unsigned count below zero and wrap it.
void RemoveEvent(MusicEvent* event) {
    event->used = false;
    --Music().counts[event->category];
}

// Null if the category has no event. AvMusicEvent asks only when the category is full, so it can
// pass the result straight to RemoveEvent.
MusicEvent* Oldest(uint32_t category) {
    MusicEvent* oldest = nullptr;
    for (MusicEvent& event : Music().events) {
        if (event.used && event.category == category && (!oldest || event.order < oldest->order))
            oldest = &event;
    }
    return oldest;
}

uint32_t LevelOf(AgentId agent) {
    uint8_t level = AvCharGetLevel(agent);
    return level == AV_CHAR_LEVEL_UNKNOWN ? 0 : level;
}

// Intensity is the summed level of the hostile characters near the camera over the summed level of
// the party. With no party member found, a level 20 foe within 1200 units gives 20 / 1 = 20; at
// 1500 units it gives 20 / 3 = 6 in whole numbers.
void MeasureIntensity() {
    MusicState& state = Music();
    uint32_t allies = 0;
    // ManagerEnumAgents appends, so the shared array is emptied before each of the two
    // enumerations.
    state.agents.SetCount(0);
    ManagerEnumAgents(ALLY_MASK, &state.agents);
    for (AgentId agent : state.agents) {
        CCharView* view = AvCharViewOf(agent);
        if (view && (view->m_viewFlags & CHAR_VIEW_PARTY_MEMBER))
            allies += LevelOf(agent);
    }
    // Keeps the division below from dividing by zero when no party member is found or no level is
    // known.
    if (allies <= 1)
        allies = 1;
    uint32_t threat = 0;
    state.markedHostile = false;
    state.agents.SetCount(0);
    ManagerEnumAgents(HOSTILE_MASK, &state.agents);
    for (AgentId agent : state.agents) {
        CCharView* view = AvCharViewOf(agent);
        ASSERT_MSG(view, "charAgent");
        float distance = AvGetCameraDistance(view->m_position);
        // Written as a negation so that a distance that is not a number is skipped too.
        if (!(distance < THREAT_RANGE))
            continue;
        uint32_t value = LevelOf(agent);
        if (view->m_viewFlags & VIEW_FLAG_MARKED) {
            value *= MARKED_THREAT;
            state.markedHostile = true;
        }
        // Done after the marked factor, since whole-number division drops the rest: a marked foe
        // of level 20 counts 80 / 3 = 26, not 6 * 4 = 24. Unmarked foes of level 1 or 2 count
        // nothing at this distance.
        if (distance > THREAT_NEAR)
            value /= 3;
        threat += value;
    }
    state.intensity = float(threat) / float(allies);
}

// Lets the sound script end a battle sooner than AvMusicUpdate would: an intensity of 0.2 is
// enough here, while the update waits for 0.1 or for the alert to end. The battle parameter
// follows at the next update.
void OnMusicScript(int32_t) {
    MusicState& state = Music();
    if (state.battle && SndGetMusicParam() == MUSIC_BATTLE && state.intensity <= INTENSITY_SETTLED) {
        state.battle = false;
        SndSetMusicParams(MUSIC_CALM, 0);
    }
}

}  // namespace

// `nextOrder` runs on from the last map; only the order between events matters, not the values.
void AvMusicStartup() {
    MusicState& state = Music();
    state.accumulated = 0;
    state.intensity = 0;
    state.battle = false;
    state.markedHostile = false;
    state.battleTimer = BATTLE_TIMER_START;
    state.eventTimer = 0;
    for (MusicEvent& event : state.events)
        event.used = false;
    for (uint32_t& count : state.counts)
        count = 0;
    SndRegisterScriptFunc(OnMusicScript, SCRIPT_CALLBACK, 0);
}

void AvMusicShutdown() {
    MusicState& state = Music();
    SndUnregisterScriptFunc(SCRIPT_CALLBACK);
    state.agents.Clear();
    for (MusicEvent& event : state.events)
        event.used = false;
    for (uint32_t& count : state.counts)
        count = 0;
}

// Works in a fixed order: intensity, then the battle flag that depends on it, then the music state
// that follows the flag, and last the events, which depend on the state just set.
void AvMusicUpdate(float elapsed) {
    MusicState& state = Music();
    state.accumulated += elapsed;
    if (AvMapGetKind() == MISSION_MAP_OUTPOST) {
        // Zero is below INTENSITY_BATTLE, so no battle starts in an outpost.
        state.intensity = 0;
    } else if (state.accumulated >= INTENSITY_PERIOD) {
        // Set to zero, not lowered by one period: a long frame causes one measurement, not
        // several.
        state.accumulated = 0;
        MeasureIntensity();
    }
    state.battleTimer += elapsed;
    bool alert = ManagerAlertIsActive();
    if (state.battle) {
        // Starting takes an alert, a recent reset of the timer and an intensity of 0.5; ending
        // takes 30 seconds without alert at the end, or an intensity of 0.1 or less after 5
        // seconds. In between the flag keeps its value. A battle 10.1 seconds old whose alert ends
        // goes on, and stops once the timer passes 30.
        if ((!alert && state.battleTimer >= BATTLE_CALM) ||
            (state.intensity <= INTENSITY_QUIET && state.battleTimer >= BATTLE_QUIET))
            state.battle = false;
    } else if (alert && state.battleTimer < BATTLE_CALM && state.intensity >= INTENSITY_BATTLE) {
        state.battle = true;
    }
    int32_t music = SndGetMusicParam();
    // Only calm and battle are switched into each other. While the music is in one of the event
    // states it is left alone, though the flag still changes.
    if (state.battle && music == MUSIC_CALM) {
        SndSetParam(AV_MUSIC_PARAM_HOSTILE_MARKED, 0);
        SndSetParam(AV_MUSIC_PARAM_HIGH_INTENSITY, 0);
        SndSetMusicParams(MUSIC_BATTLE, 0);
    } else if (!state.battle && music == MUSIC_BATTLE) {
        // The outcome of the battle, as last measured, is set before the music goes calm; the
        // start of the next battle sets both back to 0.
        SndSetParam(AV_MUSIC_PARAM_HOSTILE_MARKED, state.markedHostile);
        SndSetParam(AV_MUSIC_PARAM_HIGH_INTENSITY, state.intensity >= INTENSITY_HIGH);
        SndSetMusicParams(MUSIC_CALM, 0);
    }
    SndSetParam(AV_MUSIC_PARAM_BATTLE, state.battle);
    if (WantsEvents()) {
        // An event added at 0 expires at 12: it is still counted at 11.9 and gone at 12.1.
        state.eventTimer += elapsed;
        for (MusicEvent& event : state.events) {
            if (event.used && event.expiry <= state.eventTimer)
                RemoveEvent(&event);
        }
        return;
    }
    // A single event of category 2 or higher clears the records of all categories, 0 and 1
    // included, so one pass is enough. If only categories 0 and 1 have events, they stay and do
    // not age until the music asks again.
    for (uint32_t category = 2; category < AV_MUSIC_CATEGORIES; ++category) {
        if (!state.counts[category])
            continue;
        for (MusicEvent& event : state.events) {
            if (event.used)
                RemoveEvent(&event);
        }
        break;
    }
}

// Opens the 30 seconds in which a battle may start, and during a battle puts off both ways of
// ending it in AvMusicUpdate.
void AvMusicResetBattleTimer() {
    Music().battleTimer = 0;
}

void AvMusicEvent(AgentId agent, const Vec3& position, uint32_t key) {
    if (!WantsEvents() || !(AvGetCameraDistance(position) <= MUSIC_EVENT_RANGE))
        return;
    const MusicEventKey* found = nullptr;
    for (const MusicEventKey& entry : MUSIC_EVENT_KEYS) {
        if (entry.key == key)
            found = &entry;
    }
    if (!found)
        return;
    MusicState& state = Music();
    // A fifth event pushes out the oldest of its category, so the count never passes four.
    if (state.counts[found->category] >= MUSIC_EVENTS_PER_CATEGORY)
        RemoveEvent(Oldest(found->category));
    // Each agent has one event at most, whatever the category: a new one replaces the old.
    AvMusicForgetAgent(agent);
    for (MusicEvent& event : state.events) {
        if (event.used)
            continue;
        event = {agent, found->category, state.eventTimer + MUSIC_EVENT_SECONDS, true, state.nextOrder++};
        ++state.counts[found->category];
        return;
    }
}

void AvMusicForgetAgent(AgentId agent) {
    for (MusicEvent& event : Music().events) {
        if (event.used && event.agent == agent)
            RemoveEvent(&event);
    }
}

void AvMusicSetPreset(uint32_t index) {
    if (index >= CONST_MUSIC_PRESETS)
        return;
    int32_t first = 0, second = 0;
    ConstMusicGetPreset(index, &first, &second);
    // The first value becomes the music state that WantsEvents and AvMusicUpdate read back, so a
    // preset can turn event counting on or off.
    SndSetMusicParams(first, second);
}

uint32_t AvMusicTestCount(uint32_t category) {
    return category < AV_MUSIC_CATEGORIES ? Music().counts[category] : 0;
}

float AvMusicTestIntensity() {
    return Music().intensity;
}
