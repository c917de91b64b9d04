// The tournament fields of atnlisttourn.h. The mission client keeps a tournament's numbers as the
// server's values 1 to 17; this file alone says which of them the window reads. Values 1 to 3 are
// the format as the tournament reminder reads them, and the two numbers and the entry fee are
// those the battle guide reads; the parties page reads the format, type, instance count and period
// alike.
#include "ui/game/autotourn/atnlisttourn.h"

#include "base/rtl/time.h"
#include "engine/const/constmisc.h"
#include "engine/const/consttime.h"
#include "engine/text/text.h"

namespace {

const uint32_t VALUE_FORMAT_KIND = 1;
const uint32_t VALUE_PROGRESS_TOTAL = 2;
const uint32_t VALUE_PROGRESS_DONE = 3;
const uint32_t VALUE_TYPE = 4;
const uint32_t VALUE_INSTANCE_COUNT = 5;
const uint32_t VALUE_FIRST_NUMBER = 6;
const uint32_t VALUE_EXTRA_NUMBER = 7;
const uint32_t VALUE_SECOND_NUMBER = 8;
const uint32_t VALUE_TICKET_COUNT = 9;
const uint32_t VALUE_HOURS = 10;  // from the start to the end
const uint32_t VALUE_DESCRIPTION = 14;
const uint32_t VALUE_TICKET_TYPE = 15;
const uint32_t VALUE_PERIOD = 16;
const uint32_t VALUE_START_TIME = 17;

const uint32_t SECONDS_PER_HOUR = 3600;

const uint32_t TEXT_TITLE = 61756;
const uint32_t DATE_FORM_SHORT = 0;

// A time past the last second that 32 bits count stays at that second.
uint32_t TimeCapped(uint64_t seconds) {
    return seconds > UINT32_MAX ? UINT32_MAX : uint32_t(seconds);
}

}  // namespace

AtnTournament AtnTournamentFromRecord(const MissionCliTournament& record) {
    const uint32_t* v = record.values;
    AtnTournament tourn = {};
    tourn.id = record.id;
    tourn.type = v[VALUE_TYPE];
    tourn.name = record.name;
    tourn.description = v[VALUE_DESCRIPTION];
    tourn.startTime = v[VALUE_START_TIME];
    tourn.endTime = TimeCapped(uint64_t(tourn.startTime) + uint64_t(v[VALUE_HOURS]) * SECONDS_PER_HOUR);
    // The next event of a tournament in registration is the end of registration.
    tourn.deadline = TimeCapped(uint64_t(record.referenceTime) + record.delay);
    tourn.formatKind = v[VALUE_FORMAT_KIND];
    tourn.progressDone = v[VALUE_PROGRESS_DONE];
    tourn.progressTotal = v[VALUE_PROGRESS_TOTAL];
    tourn.instanceCount = v[VALUE_INSTANCE_COUNT];
    tourn.typeNumbers[0] = v[VALUE_FIRST_NUMBER];
    tourn.typeNumbers[1] = v[VALUE_SECOND_NUMBER];
    tourn.extraNumber = v[VALUE_EXTRA_NUMBER];
    tourn.ticketCount = v[VALUE_TICKET_COUNT];
    tourn.ticketType = v[VALUE_TICKET_TYPE];
    tourn.period = v[VALUE_PERIOD];
    return tourn;
}

bool AtnTournamentGet(uint32_t id, AtnTournament* out) {
    const MissionCliTournament* record = MissionCliTournGetEntry(id);
    if (!record)
        return false;
    *out = AtnTournamentFromRecord(*record);
    return true;
}

uint32_t AtnTournamentGetRegisteredInstance(uint32_t tournId) {
    return MissionCliTournGetEntryValue(tournId);
}

const wchar_t* AtnTournamentGetFormatText(const AtnTournament& tourn) {
    const ConstTournament format = {tourn.formatKind, tourn.progressTotal, tourn.progressDone};
    return ConstTournamentGetFormatText(&format);
}

const wchar_t* AtnTournamentTitleText(const AtnTournament& tourn, TArray<wchar_t>* out) {
    return TextEncodeArgsTo(out, TEXT_TITLE, TEXT_PARAM_SEG1, TextEncode(tourn.name), TEXT_PARAM_SEG2,
                            ConstTimeGetDateText(TimeSecondsToFileTime(tourn.startTime), DATE_FORM_SHORT),
                            TEXT_PARAM_END);
}
