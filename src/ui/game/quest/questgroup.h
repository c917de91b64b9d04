// The quest log's groups: which group a quest or the mission entry belongs to, the order of the
// groups and of the entries inside one, the entries' item codes, and whether the player left a
// group expanded or collapsed, remembered by the group's heading while the game context lives.
#pragma once

#include <cstdint>

#include "ui/game/quest/questtag.h"

// Challenge flags that place a quest.
const uint32_t QUEST_FLAG_NAME_NESTED = 0x2;
const uint32_t QUEST_FLAG_GUIDE = 0x4;
const uint32_t QUEST_FLAG_NO_ABANDON = 0x8;
const uint32_t QUEST_FLAG_MISSION_GROUP = 0x10;
const uint32_t QUEST_FLAG_CLASS_ONE_GROUP = 0x20;
const uint32_t QUEST_FLAG_NAMED_GROUP = 0x40;

// Sort classes: the current mission's group, the class-one group, named groups of the two kinds.
const uint32_t QUEST_CLASS_MISSION = 0;
const uint32_t QUEST_CLASS_ONE = 1;
const uint32_t QUEST_CLASS_NAMED = 2;
const uint32_t QUEST_CLASS_OTHER = 3;

// Item codes of the entries inside a group: the mission entry, and a challenge by its id.
const uint32_t QUEST_ITEM_CODE_MISSION = 0;
const uint32_t QUEST_ITEM_CODE_CHALLENGE_FIRST = 0x80000000;

struct QuestGroup {
    uint32_t code;
    uint32_t sortClass;
    const wchar_t* heading;  // coded, in a temporary buffer
};

// The group of challenge `id` with `flags` and the coded group name `groupName` (may be empty).
QuestGroup QuestGroupOfChallenge(uint32_t id, uint32_t flags, const wchar_t* groupName);
// The group of the mission entry, headed by the current map's name.
QuestGroup QuestGroupOfMission();

// Whether a group, respectively an entry, belongs after the other: groups by sort class, then by
// decoded heading; entries guide quests first, then by decoded name.
bool QuestGroupAfter(uint32_t classA, const wchar_t* headingA, uint32_t classB, const wchar_t* headingB);
bool QuestEntryAfter(bool guideA, const wchar_t* nameA, bool guideB, const wchar_t* nameB);

// The entry's item code; false, logged, for a challenge id the codes cannot hold (from
// QUEST_ITEM_CODE_CHALLENGE_FIRST on), which the log leaves out.
bool QuestEntryCode(const QuestTag& tag, uint32_t* code);

// The remembered states live with the game context.
void QuestGroupsCreate();
void QuestGroupsDestroy();
// Whether the group of coded `heading` is expanded: true until the player collapses it.
bool QuestGroupIsExpanded(const wchar_t* heading);
void QuestGroupSetExpanded(const wchar_t* heading, bool expanded);
