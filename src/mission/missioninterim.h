// Operations of the mission client's teams and joins, called before they are built.
// Each is interim: it does the least the caller needs and logs its call at debug level.
#pragma once

#include <cstdint>

// The id of party `index` of `team`, 0 past the last. Interim: answers 0.
uint32_t MissionCliTeamGetPartyId(uint32_t team, uint32_t index);

// The login server's join request: its cancel, sent once while a join is pending, and the four
// remembered travel values set back to none. Interim: logged; joins are not built.
void MissionCliSendJoinCancel();
void MissionCliResetTravelChoice();
