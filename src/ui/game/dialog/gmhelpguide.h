// The help guide: a window of links to reference pages about what the player meets (their
// challenges, the guilds of their alliance, the maps and skills seen lately, their own professions
// and skills, a few general pages) and a search box that opens a web search. Its memory of the
// recent maps and skills lives with the game context, which creates, resets and destroys it; the
// in-game view adds each map entered, the damage, effect and skill monitors the skills they show.
// Game thread only.
#pragma once

#include <cstdint>

#include "base/rtl/list.h"
#include "engine/frame/frame.h"

// Published without payload when the recent maps, respectively skills, changed.
const uint32_t UI_MSG_HELP_GUIDE_MAPS_CHANGED = 0x10000194;
const uint32_t UI_MSG_HELP_GUIDE_SKILLS_CHANGED = 0x10000195;

// How many recent maps and skills are remembered.
const uint32_t HELP_GUIDE_RECENT_MAPS = 5;
const uint32_t HELP_GUIDE_RECENT_SKILLS = 18;

struct HelpGuideMission {
    uint32_t missionId;   // below MISSIONS
    uint32_t missionMap;  // MISSION_MAP_OUTPOST or MISSION_MAP_GAME
    TLink<HelpGuideMission> link;
};

struct HelpGuideSkill {
    uint32_t skillId;  // below CONST_SKILLS
    TLink<HelpGuideSkill> link;
};

// --- Memory of the recent maps and skills ---

// Makes the empty memory; a second one is fatal.
void HelpGuideContextCreate();
// Frees both lists and the memory.
void HelpGuideContextDestroy();
// Forgets every map and skill.
void HelpGuideContextReset();

// Makes the map the most recent one and answers its entry; the least recent goes when a sixth
// arrives. Only a change is published. A mission id from MISSIONS or a map kind other than the two
// (both from the server) is logged and answered null.
const HelpGuideMission* HelpGuideAddMission(uint32_t missionId, uint32_t missionMap);
// The same for a skill, 18 of them; a skill id from CONST_SKILLS is logged and answered null.
const HelpGuideSkill* HelpGuideAddSkill(uint32_t skillId);

// The entry after `entry`, most recent first; null starts at the most recent, null at the end.
const HelpGuideMission* HelpGuideMissionNext(const HelpGuideMission* entry);
const HelpGuideSkill* HelpGuideSkillNext(const HelpGuideSkill* entry);

// --- The window ---

// Children by code.
const uint32_t GM_HELP_GUIDE_CHILD_SEARCH = 0;
const uint32_t GM_HELP_GUIDE_CHILD_EDIT = 1;
const uint32_t GM_HELP_GUIDE_CHILD_DIVIDER = 2;
const uint32_t GM_HELP_GUIDE_CHILD_VIEW = 3;  // its page is the guide page

// Children of the guide page by code: the list of the general group without header and the list
// of the player's groups with headers, each under its heading.
const uint32_t GM_HELP_GUIDE_PAGE_CHILD_GENERAL = 0;
const uint32_t GM_HELP_GUIDE_PAGE_CHILD_GROUPS = 1;
const uint32_t GM_HELP_GUIDE_PAGE_CHILD_GENERAL_HEADING = 2;
const uint32_t GM_HELP_GUIDE_PAGE_CHILD_GROUPS_HEADING = 3;

// The groups by type; each list item has its type as create parameter.
enum HelpEntryGroupType : uint32_t {
    HELP_ENTRY_GROUP_CHALLENGES,
    HELP_ENTRY_GROUP_ALLIANCE,
    HELP_ENTRY_GROUP_MAPS,
    HELP_ENTRY_GROUP_SKILLS,
    HELP_ENTRY_GROUP_CHARACTER,
    HELP_ENTRY_GROUP_GENERAL,
    HELP_ENTRY_GROUP_TYPES
};

// The floating dialog's class.
uint32_t GmHelpGuideProc(const FrameMsgHdr* hdr, void* data, void* result);
