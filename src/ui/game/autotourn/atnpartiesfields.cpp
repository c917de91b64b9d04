// A tournament's stage and the party fields of atnpartiesint.h. The tournament client keeps a
// party's numbers as the server's values 1 to 17; this file alone says which of them the parties
// page reads (the tournament's own are read where the list reads them).
#include "ui/game/autotourn/atnparties.h"
#include "ui/game/autotourn/atnpartiesint.h"

namespace {


// Party values: the opponent, counter sets A and B, the rank, the in-play flag and the status.
const uint32_t VALUE_OPPONENT = 1;
const uint32_t VALUE_COUNTERS_A = 2;
const uint32_t VALUE_COUNTERS_B = 8;
const uint32_t VALUE_RANK = 14;
const uint32_t VALUE_IN_PLAY = 15;
const uint32_t VALUE_STATUS = 16;

}  // namespace

uint32_t AtnTournamentGetStage(const AtnTournament& tourn) {
    if (tourn.period == ATN_PERIOD_REGISTRATION)
        return ATN_STAGE_REGISTRATION;
    if (!tourn.progressDone)
        return ATN_STAGE_STARTING;
    return tourn.progressDone < tourn.progressTotal ? ATN_STAGE_PLAYING : ATN_STAGE_DONE;
}

int32_t AtnPartyGetOpponent(const MissionCliTournMatch& party) {
    return party.values[VALUE_OPPONENT];
}

AtnPartyCounters AtnPartyGetCounters(const MissionCliTournMatch& party, bool setB) {
    uint32_t first = setB ? VALUE_COUNTERS_B : VALUE_COUNTERS_A;
    AtnPartyCounters counters = {};
    for (uint32_t i = 0; i < ATN_COUNTERS; ++i)
        counters.x[i] = uint32_t(party.values[first + i]);
    return counters;
}

uint32_t AtnPartyGetRank(const MissionCliTournMatch& party) {
    return uint32_t(party.values[VALUE_RANK]);
}

uint32_t AtnPartyGetPosition(const MissionCliTournMatch& party) {
    return party.sequence;
}

uint32_t AtnPartyGetStatus(const MissionCliTournMatch& party) {
    return uint32_t(party.values[VALUE_STATUS]);
}

uint32_t AtnPartyIsOut(const MissionCliTournMatch& party) {
    return party.values[VALUE_IN_PLAY] ? ATN_PARTY_IN_PLAY : ATN_PARTY_OUT;
}
