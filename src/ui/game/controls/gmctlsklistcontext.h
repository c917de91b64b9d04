// The skill lists' memory of open and closed groups: for the controlled character and for each
// hero, which groups of a skill list are open, so that every list showing that character's skills
// opens and closes its groups alike for as long as the game runs. It also opens the attribute
// groups of attributes in which the character has points and closes the others. One context for
// the whole program; the in-game context empties it between characters, the in-game view feeds it
// the attribute and party changes, and the skill list asks and toggles.
#pragma once

#include <cstdint>

// Preference types a list chooses its memory by; the last means none: every group is open.
const uint32_t GM_CTL_SKILL_LIST_PREF_TYPE_ATTRIBUTES = 1;
const uint32_t GM_CTL_SKILL_LIST_PREF_TYPE_NONE = 5;
const uint32_t GM_CTL_SKILL_LIST_PREF_TYPES = 5;
// Sort methods of the lists (the grouping by attribute first).
const uint32_t SKILL_LIST_SORT_ATTRIBUTE = 0;
const uint32_t SKILL_LIST_SORT_METHODS = 8;

// Users: the controlled character, then one per hero id (1 to CHAR_HEROES).
const uint32_t SKILL_LIST_USERS = 39;

// UI message broadcast when a group's open state changed; data: GmCtlSkListGroupOpen.
const uint32_t UI_MSG_SKILL_LIST_GROUP_OPEN = 0x100001B3;
struct GmCtlSkListGroupOpen {
    uint32_t agent;
    uint32_t prefType;
    uint32_t sortMethod;
    uint32_t groupValue;
    uint32_t open;
};

// Whether the group `groupValue` of `agent`'s lists of `prefType` sorted by `sortMethod` is open:
// 1 for no agent or preference type none; else the stored state or the default (attribute groups
// of the attribute memory closed, every other group open). An agent that is neither the
// controlled character nor a hero has the default.
uint32_t SkillListContextIsGroupOpen(uint32_t agent, uint32_t prefType, uint32_t sortMethod, uint32_t groupValue);

// Stores `open` for the group of user `user` (below SKILL_LIST_USERS), keeping no record of a
// default state; on a change broadcasts UI_MSG_SKILL_LIST_GROUP_OPEN naming `agent`.
void SkillListContextSetGroupOpen(uint32_t user, uint32_t prefType, uint32_t sortMethod, uint32_t groupValue,
                                  uint32_t open, uint32_t agent);

// Inverts the group's state and broadcasts the change. Without an agent or with preference type
// none nothing is remembered, so nothing changes; an agent that is neither the controlled character
// nor a hero is logged and ignored.
void SkillListContextToggleGroup(uint32_t agent, uint32_t prefType, uint32_t sortMethod, uint32_t groupValue);

// Opens the attribute group of `attribute` when `agent` gained its first point in it and closes it
// when the last went. Agents that are neither the controlled character nor a hero, and attributes
// beyond the table, are ignored.
void SkillListContextUpdateAttribute(uint32_t agent, uint32_t attribute);
// SkillListContextUpdateAttribute for every attribute of `agent`.
void SkillListContextUpdateAgent(uint32_t agent);
// Updates the controlled character, when there is one, and every activated hero.
void SkillListContextUpdateAgents();
// UI message 0x1000011C (a hero joined a party), data {party, pointer to {agent, player id}}:
// updates the hero's agent when the local player owns it.
void SkillListContextOnPartyChange(const void* data);

// Forgets every stored group state and attribute of every user.
void SkillListContextReset();
