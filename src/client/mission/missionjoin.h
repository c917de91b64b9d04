// The mission client's joins: the login server's join request and whether a journey goes with the party.
#pragma once

// The login server's join request: its cancel, sent once while a join is pending, and the four
// remembered travel values set back to none. Interim: logged; joins are not built.
void MissionCliSendJoinCancel();
void MissionCliResetTravelChoice();

// Whether the player travels with a party, so that a journey is asked for by the party: the
// player flag the server sets with bit 1 of its player flags message (bit 2 of the flags).
bool MissionCliIsPartyTravel();
