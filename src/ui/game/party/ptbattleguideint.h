// What the battle guide and its entries share: which battles it lists and what it reads of their
// tournaments.
#pragma once

#include <cstdint>

#include "client/mission/missiontourn.h"
#include "client/party/partycli.h"

// Battle kinds the guide tells apart.
const uint32_t PT_BATTLE_KIND_NAMED = 3;     // entered under a name the leader types
const uint32_t PT_BATTLE_KIND_OPEN_TOURNAMENT = 6;
const uint32_t PT_BATTLE_KIND_TOURNAMENT = 7;  // entered after a confirmation
const uint32_t PT_BATTLE_KIND_LAST = 10;

// The outpost map types the guide serves.
const uint32_t PT_BATTLE_MAP_TYPE_A = 4;
const uint32_t PT_BATTLE_MAP_TYPE_B = 15;

// Whether the guide lists `battle` in the current map: kinds 8 and 9 never, kinds above 10 and
// kind 1 in map type 4 have nothing to show, and slot 0 is no battle one may enter.
bool IPtBattleIsListed(const PartyCliBattle& battle);
// The tournament of a battle, null when it has none or the mission client holds no record for it.
const MissionCliTournament* IPtBattleGetTournament(const PartyCliBattle& battle);
// What the guide reads of a tournament beyond its name: the ticket type of its entry fee and its
// two numbers.
uint32_t IPtTournamentGetTicketType(const MissionCliTournament& tournament);
uint32_t IPtTournamentGetFirstNumber(const MissionCliTournament& tournament);
uint32_t IPtTournamentGetSecondNumber(const MissionCliTournament& tournament);
