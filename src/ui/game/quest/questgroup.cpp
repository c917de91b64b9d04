// The groups of questgroup.h.
#include "ui/game/quest/questgroup.h"

#include "base/rtl/array.h"
#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "base/rtl/str.h"
#include "client/mission/missioncli.h"
#include "engine/text/text.h"
#include "ui/game/quest/questint.h"

namespace {

// Sorts quests into groups by their flags, gives groups and entries their order and codes, and
// keeps a table of the groups the player expanded or collapsed. A group's code is fixed for the
// mission and class-one groups and a hash of the coded name for the rest. The table is keyed by
// coded heading and must exist, from QuestGroupsCreate to QuestGroupsDestroy, whenever a state is
// read or set.
const uint32_t TEXT_HEADING_MISSION = 1123;
const uint32_t TEXT_HEADING_CLASS_ONE = 1124;
const uint32_t TEXT_HEADING_NAMED = 71288;
const uint32_t TEXT_HEADING_OTHER = 1125;
const uint32_t GROUP_STATES_CHUNK = 16;

struct GroupState {
    uint32_t hash;
    wchar_t* heading;  // owned
    bool expanded;
};

TArray<GroupState>* s_states;

GroupState* FindState(const wchar_t* heading) {
    ASSERT_MSG(s_states, "staticData");
    const uint32_t hash = StrHash(heading);
    // The hash rules out differing headings cheaply; the full compare decides, so two headings
    // with equal hashes keep separate states.
    for (GroupState& state : *s_states)
        if (state.hash == hash && !StrCmp(state.heading, heading))
            return &state;
    return nullptr;
}

}  // namespace

QuestGroup QuestGroupOfChallenge(uint32_t id, uint32_t flags, const wchar_t* groupName) {
    // The tests run in order of precedence: flags 0x10 | 0x40 give the mission's group, 0x20 |
    // 0x40 the class-one group.
    if (flags & QUEST_FLAG_MISSION_GROUP)
        return QuestGroupOfMission();
    if (flags & QUEST_FLAG_CLASS_ONE_GROUP)
        return {QUEST_CLASS_ONE, QUEST_CLASS_ONE, TextEncode(TEXT_HEADING_CLASS_ONE)};
    const wchar_t* name = QuestCheckedText(groupName, "group", id);
    const bool named = (flags & QUEST_FLAG_NAMED_GROUP) != 0;
    const uint32_t heading = named ? TEXT_HEADING_NAMED : TEXT_HEADING_OTHER;
    // The code comes from the name alone, so groups of the two named kinds with the same name
    // share one code.
    return {StrHash(name ? name : L""), named ? QUEST_CLASS_NAMED : QUEST_CLASS_OTHER,
            TextEncodeArgs(heading, TEXT_PARAM_SEG1, name ? name : TextEncode(QUEST_TEXT_NONE), TEXT_PARAM_END)};
}

QuestGroup QuestGroupOfMission() {
    const wchar_t* map = QuestMapName(MissionCliGetMapId(), "mission", QUEST_TAG_MISSION.id);
    return {QUEST_CLASS_MISSION, QUEST_CLASS_MISSION,
            TextEncodeArgs(TEXT_HEADING_MISSION, TEXT_PARAM_SEG1, map ? map : TextEncode(QUEST_TEXT_NONE), TEXT_PARAM_END)};
}

bool QuestGroupAfter(uint32_t classA, const wchar_t* headingA, uint32_t classB, const wchar_t* headingB) {
    if (classA != classB)
        return classA > classB;
    return StrCmp(headingA, headingB) > 0;
}

bool QuestEntryAfter(bool guideA, const wchar_t* nameA, bool guideB, const wchar_t* nameB) {
    // Just one of the two is a guide quest here, so A belongs after B exactly when that one is B.
    if (guideA != guideB)
        return guideB;
    return StrCmp(nameA, nameB) > 0;
}

bool QuestEntryCode(const QuestTag& tag, uint32_t* code) {
    switch (tag.questType) {
    case QUEST_TYPE_MISSION: *code = QUEST_ITEM_CODE_MISSION; return true;
    case QUEST_TYPE_CHALLENGE:
        // Id 0x7FFFFFFF still gives 0xFFFFFFFF; 0x80000000 would wrap to 0, the mission entry's
        // code.
        if (tag.id >= QUEST_ITEM_CODE_CHALLENGE_FIRST) {
            LogMsg(QUEST_WARNING, "Quest %u: the id is past the quest log's codes; left out", tag.id);
            return false;
        }
        *code = QUEST_ITEM_CODE_CHALLENGE_FIRST + tag.id;
        return true;
    default: ASSERT_FAIL("No valid case for switch variable 'questTag.questType'"); return false;
    }
}

void QuestGroupsCreate() {
    ASSERT_MSG(!s_states, "!staticData");
    s_states = MemNewObject<TArray<GroupState>>(__FILE__, __LINE__);
    s_states->SetChunk(GROUP_STATES_CHUNK);
}

void QuestGroupsDestroy() {
    for (GroupState& state : *s_states)
        MemFree(state.heading);
    MemDeleteObject(s_states);
    s_states = nullptr;
}

bool QuestGroupIsExpanded(const wchar_t* heading) {
    const GroupState* state = FindState(heading);
    return !state || state->expanded;
}

void QuestGroupSetExpanded(const wchar_t* heading, bool expanded) {
    if (GroupState* state = FindState(heading)) {
        state->expanded = expanded;
        return;
    }
    // The table needs its own copy, since a caller's heading may sit in a temporary buffer;
    // QuestGroupsDestroy frees it.
    s_states->Add({StrHash(heading), StrDup(heading), expanded});
}
