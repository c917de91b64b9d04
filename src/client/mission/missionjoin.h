// The mission client's joins: the travel choice a sign-in forgets and whether a journey goes with
// the party.
#pragma once

// The four remembered travel values set back to none after a sign-in. Only logged: no journey
// remembers a choice of the player's yet, so there is nothing to forget.
void MissionCliResetTravelChoice();

// Whether the player travels with a party, so that a journey is asked for by the party: the
// player flag the server sets with bit 1 of its player flags message (bit 2 of the flags).
bool MissionCliIsPartyTravel();
