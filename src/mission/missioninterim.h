// Operations of the mission client's joins, called before they are built.
// Each is interim: it does the least the caller needs and logs its call at debug level.
#pragma once

#include <cstdint>

// The login server's join request: its cancel, sent once while a join is pending, and the four
// remembered travel values set back to none. Interim: logged; joins are not built.
void MissionCliSendJoinCancel();
void MissionCliResetTravelChoice();

// Whether the player travels with a party, so that a journey is asked for by the party. Interim:
// false; the mission client keeps no party-travel state yet, so every journey goes alone.
bool MissionCliIsPartyTravel();

// The value word of the current map that the character summary stores. Interim: 0; the mission
// client does not keep it yet.
uint32_t MissionCliGetMapValue();
