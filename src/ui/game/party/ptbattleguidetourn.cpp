// The tournament fields of ptbattleguideint.h. The mission client keeps a tournament's numbers as
// the server's values 1 to 17; this file alone says which of them the guide reads.
#include "ui/game/party/ptbattleguideint.h"

namespace {

// The numbers the tournament reminder shows too, and the second of the two byte fields that
// follow the progress values: the ticket type of the entry fee.
const uint32_t VALUE_FIRST_NUMBER = 6;
const uint32_t VALUE_SECOND_NUMBER = 8;
const uint32_t VALUE_TICKET_TYPE = 15;

}  // namespace

const MissionCliTournament* IPtBattleGetTournament(const PartyCliBattle& battle) {
    return battle.tournament ? MissionCliTournGetEntry(battle.tournament) : nullptr;
}

uint32_t IPtTournamentGetTicketType(const MissionCliTournament& tournament) {
    return tournament.values[VALUE_TICKET_TYPE];
}

uint32_t IPtTournamentGetFirstNumber(const MissionCliTournament& tournament) {
    return tournament.values[VALUE_FIRST_NUMBER];
}

uint32_t IPtTournamentGetSecondNumber(const MissionCliTournament& tournament) {
    return tournament.values[VALUE_SECOND_NUMBER];
}
