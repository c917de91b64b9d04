// The tournament and party fields of atnpartiesint.h. The tournament client keeps a tournament's
// and a party's numbers as the server's values 1 to 17; this file alone says which of them the
// parties page reads.
#include "const/constmisc.h"
#include "ui/game/autotourn/atnparties.h"
#include "ui/game/autotourn/atnpartiesint.h"

namespace {

// Tournament values: the format (kind and its two numbers, the progress total and the progress
// done, as the reminder reads them), the type, the instance count and the period.
const uint32_t VALUE_FORMAT_KIND = 1;
const uint32_t VALUE_PROGRESS_TOTAL = 2;
const uint32_t VALUE_PROGRESS_DONE = 3;
const uint32_t VALUE_TYPE = 4;
const uint32_t VALUE_INSTANCE_COUNT = 5;
const uint32_t VALUE_PERIOD = 16;

// Party values: the opponent, counter sets A and B, the rank, the in-play flag and the status.
const uint32_t VALUE_OPPONENT = 1;
const uint32_t VALUE_COUNTERS_A = 2;
const uint32_t VALUE_COUNTERS_B = 8;
const uint32_t VALUE_RANK = 14;
const uint32_t VALUE_IN_PLAY = 15;
const uint32_t VALUE_STATUS = 16;

}  // namespace

uint32_t AtnTournamentGetType(const MissionCliTournament& tourn) {
    return tourn.values[VALUE_TYPE];
}

uint32_t AtnTournamentGetPeriod(const MissionCliTournament& tourn) {
    return tourn.values[VALUE_PERIOD];
}

uint32_t AtnTournamentGetInstanceCount(const MissionCliTournament& tourn) {
    return tourn.values[VALUE_INSTANCE_COUNT];
}

const wchar_t* AtnTournamentGetFormatText(const MissionCliTournament& tourn) {
    const ConstTournament format = {tourn.values[VALUE_FORMAT_KIND], tourn.values[VALUE_PROGRESS_TOTAL],
                                    tourn.values[VALUE_PROGRESS_DONE]};
    return ConstTournamentGetFormatText(&format);
}

uint32_t AtnTournamentGetStage(const MissionCliTournament& tourn) {
    uint32_t done = tourn.values[VALUE_PROGRESS_DONE];
    if (AtnTournamentGetPeriod(tourn) == ATN_PERIOD_REGISTRATION)
        return ATN_STAGE_REGISTRATION;
    if (!done)
        return ATN_STAGE_STARTING;
    return done < tourn.values[VALUE_PROGRESS_TOTAL] ? ATN_STAGE_PLAYING : ATN_STAGE_DONE;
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
