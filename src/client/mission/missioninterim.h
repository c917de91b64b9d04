// Operations of the mission client that are called before they are built: its joins and a rule of
// the current map.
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

// 1 when the current map admits chat in any script, so that chat is not held to the territory's
// scripts. Interim: 0; the mission client keeps no such map rule yet, so the territory's hold.
uint32_t MissionCliChatUnrestricted();
