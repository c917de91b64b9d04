// The mission's clock, status text and team announcements (missionstatus.h).
#include "client/mission/missionstatus.h"

#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "base/rtl/str.h"
#include "base/rtl/time.h"
#include "client/char/cli/chcliui.h"
#include "client/mission/missioncliint.h"
#include "client/mission/missioncliui.h"
#include "client/mission/missionscore.h"
#include "client/mission/missionstatusint.h"
#include "client/party/partycli.h"
#include "engine/const/constcolor.h"
#include "engine/const/constmission.h"
#include "engine/net/msg/msg.h"
#include "engine/text/text.h"

namespace {

// The client's own bit in MissionClock::flags, next to the server's bits 0 and 1. It decides how
// the clock's time is read, so the two must change together.
const uint32_t CLOCK_RUNNING = 0x4;
const uint32_t GREEN = 0xFF00FF00;
const uint32_t RED = 0xFFFF0000;
const uint32_t WHITE = 0xFFFFFFFF;
const TextId TEXT_NO_TEAM = 3;
const TextId TEXT_SECOND_LINE = 2652;
const TextId TEXT_KIND_14_SECOND = 2653;
// Map types without the second line of kinds 16 and 17.
const uint32_t NO_SECOND_LINE_TYPES[] = {0, 3, 16};

// The payload of UI_MSG_TEXT_LINE. It lives on PostLine's stack and its texts belong to others, so
// a receiver must not keep the pointer.
struct TextLine {
    const wchar_t* text;
    const wchar_t* second;
    uint32_t value;
    float minusOne;
    uint32_t colour;
};

// These records are laid over the received words, so the order and size of their fields are the
// message's layout and cannot be changed freely.
struct ClockRecord {
    uint32_t msgId;
    wchar_t caption[MISSION_CAPTION_CHARS];
    uint32_t flags, elapsed, limit;
};
struct CaptionRecord {
    uint32_t msgId;
    wchar_t caption[MISSION_CAPTION_CHARS];
    uint32_t flag;
};
// Shared by several messages. Only the team announcement reads the party; the others may be
// shorter and end after the value.
struct ValueRecord {
    uint32_t msgId, value, party;
};
struct TextRecord {
    uint32_t msgId;
    wchar_t text[MISSION_CAPTION_CHARS];
};

void PostLine(const wchar_t* text, const wchar_t* second, uint32_t colour) {
    TextLine line = {text, second, 0, -1.0f, colour};
    IMissionCliPost(UI_MSG_TEXT_LINE, &line);
}

void PostClockChanged(const MissionClock* clock) {
    // Bits 0 and 1 are passed on as separate 0 or 1 values, without the running bit: flags 5 give
    // 1 and 0, flags 6 give 0 and 1. The caption still belongs to the clock.
    MissionClockSet payload = {clock->flags & 1, clock->flags >> 1 & 1, clock->caption};
    IMissionCliPost(UI_MSG_MISSION_CLOCK_SET, &payload);
}

void PostClockRemoved() {
    static uint32_t s_none = 0;
    IMissionCliPost(UI_MSG_MISSION_CLOCK_CLEARED, &s_none);
}

void FreeClock(MissionStatus* status) {
    if (!status->clock)
        return;
    // The clock owns its caption, which has to go first while the pointer can still be read.
    MemFree(status->clock->caption);
    MemDeleteObject(status->clock);
    status->clock = nullptr;
}

// Takes the collected text, terminated, and empties the buffer for the next.
const wchar_t* FlushText(MissionStatus* status) {
    // Returns the collecting buffer itself, not a copy. The caller posts it first and then sets
    // the count to 0; in the other order, or without the reset, the text would be lost or run into
    // the next one.
    status->text.Add(0);
    return status->text.Ptr();
}

}  // namespace

MissionStatus* IMissionStatus() {
    MissionCliContext* context = IMissionCliGetContext();
    if (!context->status)
        context->status = MemNewObject<MissionStatus>(__FILE__, __LINE__);
    return context->status;
}

void IMissionCliStatusClear(MissionCliContext* context) {
    // FreeClock also nulls the clock's pointer, so nothing stale is left in the status when it is
    // deleted.
    if (context->status)
        FreeClock(context->status);
    MemDeleteObject(context->status);
    // With the pointer null, the next IMissionStatus makes a fresh status.
    context->status = nullptr;
}

// --- Clock ---

uint32_t MissionCliClockGet(uint32_t* ms) {
    const MissionClock* clock = IMissionStatus()->clock;
    if (!clock) {
        *ms = 0;
        return 0;
    }
    // A running clock stores its start, a stopped one its elapsed time. With a start of 41000, a
    // limit of 60000 and the time at 100000, 59000 have elapsed and 1000 are left. The unsigned
    // difference stays right when the millisecond counter wraps.
    uint32_t elapsed = clock->flags & CLOCK_RUNNING ? TimeGetMs() - clock->time : clock->time;
    *ms = !clock->limit ? elapsed : elapsed < clock->limit ? clock->limit - elapsed : 0;
    return 1;
}

int MissionCliOnClockStart(const void* record, void*) {
    const ClockRecord* msg = static_cast<const ClockRecord*>(record);
    MissionStatus* status = IMissionStatus();
    // A clock that is replaced is announced as removed first, so listeners see the removal before
    // the new clock is set.
    if (status->clock) {
        PostClockRemoved();
        FreeClock(status);
    }
    MissionClock* clock = status->clock = MemNewObject<MissionClock>(__FILE__, __LINE__);
    clock->limit = msg->limit;
    clock->flags = msg->flags | CLOCK_RUNNING;
    // The start is put back by what the server says has elapsed, so the clock joins in at the
    // right point.
    clock->time = TimeGetMs() - msg->elapsed;
    clock->caption = StrDup(msg->caption);
    PostClockChanged(clock);
    return 1;
}

int MissionCliOnClockStop(const void* record, void*) {
    if (MissionClock* clock = IMissionStatus()->clock) {
        // The flag and the time change together, as the time now means elapsed milliseconds.
        // Nothing is posted; the stop shows at the next MissionCliClockGet.
        clock->flags &= ~CLOCK_RUNNING;
        clock->time = static_cast<const ValueRecord*>(record)->value;
    }
    return 1;
}

int MissionCliOnClockAdjust(const void* record, void*) {
    MissionClock* clock = IMissionStatus()->clock;
    if (!clock)
        return 1;
    uint32_t value = static_cast<const ValueRecord*>(record)->value;
    if (!(clock->flags & CLOCK_RUNNING)) {
        // A stopped clock takes any other value, higher or lower, and an equal one causes no post.
        if (value == clock->time)
            return 1;
        clock->time = value;
    } else {
        // Turns the elapsed value into a start, to compare with the present one. If the clock
        // shows 2000, a value of 5000 gives an earlier start and is dropped, while 500 gives a
        // start 1500 later and is taken. Comparing the signed difference also holds across a wrap
        // of the counter.
        uint32_t start = TimeGetMs() - value;
        // Only a later start (less elapsed) moves the clock.
        if (int32_t(start - clock->time) <= 0)
            return 1;
        clock->time = start;
    }
    PostClockChanged(clock);
    return 1;
}

int MissionCliOnClockCaption(const void* record, void*) {
    const CaptionRecord* msg = static_cast<const CaptionRecord*>(record);
    MissionClock* clock = IMissionStatus()->clock;
    if (!clock)
        return MsgWarnIgnored(msg->msgId, "clock", 0);
    // Replaces bit 0 only. Bit 1 and the running bit must survive, or the clock's time would be
    // read wrongly.
    clock->flags = (clock->flags & ~1u) | (msg->flag ? 1 : 0);
    MemFree(clock->caption);
    clock->caption = StrDup(msg->caption);
    PostClockChanged(clock);
    return 1;
}

int MissionCliOnClockRemove(const void*, void*) {
    MissionStatus* status = IMissionStatus();
    // A removal without a clock is accepted silently and posts nothing, so a repeated one does no
    // harm.
    if (!status->clock)
        return 1;
    FreeClock(status);
    PostClockRemoved();
    return 1;
}

// --- Status text ---

int MissionCliOnTextAppend(const void* record, void*) {
    const wchar_t* text = static_cast<const TextRecord*>(record)->text;
    // The length leaves out the terminator, so the pieces join up: "ab" and "cd" become "abcd".
    IMissionStatus()->text.AddRange(text, uint32_t(StrLen(text)));
    return 1;
}

int MissionCliOnTextFlushColored(const void* record, void*) {
    MissionStatus* status = IMissionStatus();
    PostLine(FlushText(status), nullptr, static_cast<const ValueRecord*>(record)->value ? GREEN : RED);
    status->text.SetCount(0);
    return 1;
}

int MissionCliOnTextFlush(const void*, void*) {
    MissionStatus* status = IMissionStatus();
    IMissionCliPost(UI_MSG_MISSION_TEXT_FLUSH, const_cast<wchar_t*>(FlushText(status)));
    status->text.SetCount(0);
    return 1;
}

int MissionCliOnStatusNumber(const void* record, void*) {
    // Kept until a later announcement of kind 16 or 17 puts it into its second line.
    IMissionStatus()->statusNumber = static_cast<const ValueRecord*>(record)->value;
    return 1;
}

// --- Team announcements ---

namespace {

// The team of team party `party`; false when the map has no such party.
bool TeamOf(uint32_t party, uint32_t* team) {
    TArray<uint32_t> teams;
    MissionCliTeamGetAll(&teams);
    for (uint32_t each : teams) {
        // A party id of 0 ends the team's list, so asking for party 0 finds nothing. The result is
        // written only on a match.
        for (uint32_t i = 0; uint32_t id = MissionCliTeamGetPartyId(each, i); ++i) {
            if (id == party) {
                *team = each;
                return true;
            }
        }
    }
    return false;
}

bool HasSecondLine() {
    // The map's id indexes a constant table here, so the caller must have checked it against
    // MISSIONS.
    uint32_t type = ConstMissionGetClientData(IMissionCliGetContext()->mapId)->kind;
    for (uint32_t none : NO_SECOND_LINE_TYPES) {
        if (type == none)
            return false;
    }
    return true;
}

// An empty Line has id 0, which the announcement takes as nothing to show.
struct Line {
    TextId id;
    bool named;  // the team's name goes in as a nested parameter
    uint32_t colour;
    TextId second;
};

// The line of `kind` for the own team or another, while observing or not; id 0 for none.
Line LineOf(uint32_t kind, bool own, bool observing, uint32_t colour) {
    bool playing = !observing;
    // The three texts of the kinds that name the own team, another, or the observed team.
    auto choose = [&](TextId ownText, TextId otherText, TextId observedText) {
        // A player's texts speak of the own or the other team and carry no name; the observer's
        // text needs the team's name.
        return playing ? Line{own ? ownText : otherText, false, colour, 0} : Line{observedText, true, colour, 0};
    };
    // The colours of kinds 11 and 12 replace the general one. The own team is tested first, so it
    // gives red even while observing.
    uint32_t contest = own ? RED : observing ? WHITE : GREEN;
    switch (kind) {
    case 0:
        return own && playing ? Line{2628, false, RED, 0} : Line{};
    case 1:
        return own && playing ? Line{2629, false, RED, 0} : Line{};
    case 2:
        return choose(2630, 2631, 2632);
    case 3:
        return choose(37712, 54519, 54520);
    case 4:
        // Here the own team is decided without looking at observing, unlike the kinds that use
        // choose.
        return own ? Line{2636, false, colour, 0} : Line{2638, true, colour, 0};
    case 5:
        return choose(2633, 2634, 2635);
    case 6:
        // While playing, this kind shows for the own team only, and an observer gets the line with
        // the team's name.
        return playing ? (own ? Line{2639, false, RED, 0} : Line{}) : Line{2640, true, colour, 0};
    case 7:
        return {2641, false, WHITE, 0};
    case 8:
        return {2642, false, WHITE, 0};
    case 9:
        return choose(2643, 2644, 2645);
    case 10:
        return {28139, false, colour, 0};
    case 11: {
        Line line = choose(54746, 54745, 54747);
        // The texts are chosen like those of the other kinds, then the colour is overwritten.
        line.colour = contest;
        return line;
    }
    case 12:
        return {58608, false, contest, 0};
    case 14:
        return {2646, false, WHITE, TEXT_KIND_14_SECOND};
    case 15:
        return {2647, false, WHITE, 0};
    case 16:
        return playing ? (own ? Line{2648, false, colour, 0} : Line{}) : Line{2649, true, colour, 0};
    case 17:
        return playing ? (own ? Line{2650, false, colour, 0} : Line{}) : Line{2651, true, colour, 0};
    default:
        return {};
    }
}

}  // namespace

int MissionCliOnTeamAnnouncement(const void* record, void*) {
    const ValueRecord* msg = static_cast<const ValueRecord*>(record);
    uint32_t kind = msg->value;
    uint32_t party = msg->party;
    // The map and the team colour index constant tables: both are checked first.
    if (IMissionCliGetContext()->mapId >= MISSIONS)
        return MsgWarnIgnored(msg->msgId, "mission", IMissionCliGetContext()->mapId);
    uint32_t team = 0;
    // Party 0 stands for no team and goes on. A party that the map does not know is dropped
    // without a log line.
    if (party && !TeamOf(party, &team))
        return 1;
    uint32_t colourId = party ? MissionCliPartyGetTeamColor(party) : 0;
    // The count itself passes, since 0 is taken as no colour and the team colours start at 1.
    if (colourId > COLOR_COUNT_TEAM)
        return MsgWarnIgnored(msg->msgId, "team colour", colourId);
    uint32_t ownTeam = 0;
    // Both parties must be found before the teams are compared, otherwise two unset zeros would
    // count as the same team.
    bool own = party && TeamOf(PartyCliGetPlayerPartyId(), &ownTeam) && ownTeam == team;
    bool observing = MissionCliIsObserver();
    // A player sees green for the own team and red for the rest, including announcements without a
    // party. An observer sees the party's team colour, or green where there is no party or colour.
    uint32_t colour = !observing || !party ? (own || observing ? GREEN : RED)
                      : colourId           ? ConstColorGetArgbLight(colourId)
                                           : GREEN;
    Line line = LineOf(kind, own, observing, colour);
    if (!line.id)
        return 1;
    const wchar_t* text = TextEncode(line.id);
    // The name is an encoded text of its own, nested into the line as a segment; a party without a
    // colour gets the fixed text instead.
    if (line.named) {
        const wchar_t* name = TextEncode(colourId ? ConstColorGetName(colourId) : TEXT_NO_TEAM);
        text = TextEncodeArgs(line.id, TEXT_PARAM_SEG1, name, TEXT_PARAM_END);
    }
    const wchar_t* second = line.second ? TextEncode(line.second) : nullptr;
    // For kinds 16 and 17 the second line carries the last status number, and only a player of
    // that team gets it, on map types that have one.
    if ((kind == 16 || kind == 17) && own && !observing && HasSecondLine())
        second = TextEncodeArgs(TEXT_SECOND_LINE, TEXT_PARAM_NUM1, IMissionStatus()->statusNumber, TEXT_PARAM_END);
    PostLine(text, second, line.colour);
    return 1;
}
