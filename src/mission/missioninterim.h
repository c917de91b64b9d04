// Operations of the mission client's teams and joins, called before they are built.
// Each is interim: it does the least the caller needs and logs its call at debug level.
#pragma once

#include <cstdint>

// The seven words of a team party's guild emblem.
struct MissionTeamEmblem {
    uint32_t words[7];
};

// Whether a team party has team id `team`. Interim: answers 0, there are no team parties.
uint32_t MissionCliValidateTeam(uint32_t team);
// The id of party `index` of `team`, 0 past the last. Interim: answers 0.
uint32_t MissionCliTeamGetPartyId(uint32_t team, uint32_t index);
// A team party's team colour (0 for a missing party) and guild emblem (null when none). Interim:
// 0 and null.
uint32_t MissionCliPartyGetTeamColor(uint32_t party);
const MissionTeamEmblem* MissionCliPartyGetEmblem(uint32_t party);

// The login server's join request: its cancel, sent once while a join is pending, and the four
// remembered travel values set back to none. Interim: logged; joins are not built.
void MissionCliSendJoinCancel();
void MissionCliResetTravelChoice();
