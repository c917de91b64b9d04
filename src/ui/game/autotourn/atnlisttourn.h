// A tournament as the automated tournament window reads it, from the mission client's record of
// the server's values, and the texts that the list items and the detail panel share.
#pragma once

#include <cstdint>

#include "base/rtl/array.h"
#include "client/mission/missiontourn.h"

// The period in which parties register.
const uint32_t ATN_PERIOD_REGISTRATION = 1;
const uint32_t ATN_PERIODS = 6;
const uint32_t ATN_TOURN_TYPES = 2;

struct AtnTournament {
    uint32_t id;
    uint32_t type;         // 0 or 1 from a sound server
    uint32_t name;         // text id
    uint32_t description;  // text id; 100298 none
    uint32_t startTime;    // seconds since 2001-01-01
    uint32_t endTime;
    uint32_t deadline;     // shown during registration
    uint32_t formatKind;   // the format text's kind and its two numbers
    uint32_t progressTotal;
    uint32_t progressDone;
    uint32_t instanceCount;  // instances are numbered 1 to the count
    uint32_t typeNumbers[2];
    uint32_t extraNumber;
    uint32_t ticketCount;
    uint32_t ticketType;
    uint32_t period;  // 0 to 5 from a sound server; 1 registration
};

// Reads the mission client's record of tournament `id` into `*out`; false (and `*out` untouched)
// when the client holds none.
bool AtnTournamentGet(uint32_t id, AtnTournament* out);
// The fields of `record`.
AtnTournament AtnTournamentFromRecord(const MissionCliTournament& record);

// The instance in which the local player's party is registered for `tournId`, 0 when none.
uint32_t AtnTournamentGetRegisteredInstance(uint32_t tournId);

// The coded text of the tournament's format and progress.
const wchar_t* AtnTournamentGetFormatText(const AtnTournament& tourn);
// The tournament's name with the date of its start, into `*out`.
const wchar_t* AtnTournamentTitleText(const AtnTournament& tourn, TArray<wchar_t>* out);
