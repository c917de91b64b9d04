// AtnTournamentDetailProc of atnlist.h: the name and start, description, period, type, extra number
// and entry fee of one tournament, stacked from the top.
#include "base/os/win32/ostime.h"
#include "base/rtl/log.h"
#include "base/rtl/time.h"
#include "engine/const/constmisc.h"
#include "engine/const/consttime.h"
#include "engine/controls/ctl.h"
#include "engine/controls/ctltext.h"
#include "engine/controls/ctltextmlctl.h"
#include "engine/frame/frtext.h"
#include "engine/text/text.h"
#include "ui/game/autotourn/atnlist.h"
#include "ui/game/autotourn/atnlisttourn.h"

namespace atnlistdetail {

// Shows one tournament as a column of text lines in two steps: ATN_DETAIL_MSG_SET_TOURNAMENT only
// stores the id, and a later ATN_DETAIL_MSG_REFRESH reads the record anew and fills the lines.
// Refresh gets the fields through AtnTournamentGet, has RulesText and PeriodText turn them into
// coded text, hides lines that have nothing to tell and asks for a new layout. Layout and
// measuring share Stack, so the height the panel answers agrees with the lines it places. The id
// is the only state of the class; the texts and their visibility live in the child frames.
const uint32_t LINE_STYLE = FRAME_STYLE_PARENT_RELAYOUT | FRAME_STYLE_PARENT_UPDATE;
const int32_t TITLE_TEXT_STYLE = 8;
const MathRect LINE_MARGINS = {0, 2, 0, 2};

// A tournament whose description has this id gets no description line, and so no gap below it
// either.
const uint32_t TEXT_NONE = 100298;
// Shown for a type or period that this window does not know.
const uint32_t TEXT_UNKNOWN = 3;
const uint32_t TEXT_EXTRA = 63452;
const uint32_t TEXT_FEE = 69946;
// Indexed by the tournament's type, so the type has to be checked against ATN_TOURN_TYPES first.
const uint32_t TEXT_TYPE[ATN_TOURN_TYPES] = {59856, 61748};
const uint32_t TEXT_PERIOD_LINE = 62465;
const uint32_t TEXT_PERIOD_UPCOMING = 59861;
const uint32_t TEXT_PERIOD_REGISTRATION = 59862;
const uint32_t TEXT_PERIOD_PLAYING = 73510;
const uint32_t TEXT_PERIOD_LAST = 73511;
const uint32_t TEXT_PERIOD_OVER = 59879;
const uint32_t TEXT_RULES_JOIN = 88057;
const uint32_t TEXT_RULES_TYPE_0[3] = {76871, 76873, 76875};
// Fills all five monthly places when the month is outside 1 to 12.
const uint32_t TEXT_RULES_NO_MONTH = 10666;

// The five texts of the monthly rules (type 1) by the month of the end.
const uint32_t RULES_BY_MONTH[12][5] = {
    {41160, 39732, 10696, 10690, 10666}, {39738, 22084, 22072, 22078, 10696}, {10660, 10666, 41564, 39732, 10690},
    {10702, 41564, 22078, 22084, 39738}, {39738, 22078, 22072, 10690, 10666}, {22066, 22084, 10690, 22078, 39732},
    {10660, 22078, 39732, 41564, 39738}, {10702, 10690, 22072, 10666, 41160}, {41564, 10696, 41160, 22066, 39732},
    {22072, 39732, 22084, 10702, 41564}, {41160, 22078, 10678, 22072, 22084}, {10660, 10696, 10690, 10666, 39732},
};

const uint32_t CLOCK_FLAGS = CONST_CLOCK_AM_PM;
const uint32_t DATE_FORM_LONG = 1;

// Tournament times are counted in seconds while the text functions take a file time, so both
// helpers convert first.
const wchar_t* ClockOf(uint32_t seconds) {
    return ConstTimeGetClockText(TimeSecondsToFileTime(seconds), CLOCK_FLAGS);
}

const wchar_t* DateOf(uint32_t seconds) {
    return ConstTimeGetDateText(TimeSecondsToFileTime(seconds), DATE_FORM_LONG);
}

// The text of the tournament's period; a period it does not know shows the unknown text.
const wchar_t* PeriodText(const AtnTournament& tourn) {
    switch (tourn.period) {
    case 0:
        return TextEncodeArgs(TEXT_PERIOD_UPCOMING, TEXT_PARAM_SEG1, ClockOf(tourn.startTime), TEXT_PARAM_SEG2,
                              DateOf(tourn.startTime), TEXT_PARAM_SEG3, ClockOf(tourn.endTime), TEXT_PARAM_END);
    // The deadline is the record's reference time plus its delay, not a value of its own like the
    // start.
    case ATN_PERIOD_REGISTRATION:
        return TextEncodeArgs(TEXT_PERIOD_REGISTRATION, TEXT_PARAM_SEG1, ClockOf(tourn.deadline), TEXT_PARAM_SEG2,
                              DateOf(tourn.deadline), TEXT_PARAM_END);
    // Periods 2 to 4 insert the coded format text as a segment; 4 differs only in the text around
    // it.
    case 2:
    case 3:
        return TextEncodeArgs(TEXT_PERIOD_PLAYING, TEXT_PARAM_SEG1, AtnTournamentGetFormatText(tourn), TEXT_PARAM_END);
    case 4:
        return TextEncodeArgs(TEXT_PERIOD_LAST, TEXT_PARAM_SEG1, AtnTournamentGetFormatText(tourn), TEXT_PARAM_END);
    case 5: return TextEncode(TEXT_PERIOD_OVER);
    default:
        LogMsg(2, "AtnTournamentDetail: tournament %u in period %u; shown as unknown", tourn.id, tourn.period);
        return TextEncode(TEXT_UNKNOWN);
    }
}

// The description with its three rule texts: fixed ones for type 0, the month's for type 1.
const wchar_t* RulesText(const AtnTournament& tourn) {
    // A type other than 0 and 1 keeps these, so the description still gets all three of its
    // segments.
    uint32_t rules[3] = {TEXT_UNKNOWN, TEXT_UNKNOWN, TEXT_UNKNOWN};
    const wchar_t* second = nullptr;
    if (tourn.type == 0) {
        for (uint32_t i = 0; i < 3; ++i)
            rules[i] = TEXT_RULES_TYPE_0[i];
    } else if (tourn.type == 1) {
        // The month is that of the end in local time, so a tournament ending near midnight at the
        // turn of a month can show different rules in different time zones.
        OsTimeDesc desc = {};
        OsTimeToLocalDesc(TimeSecondsToFileTime(tourn.endTime), &desc);
        uint32_t texts[5] = {TEXT_RULES_NO_MONTH, TEXT_RULES_NO_MONTH, TEXT_RULES_NO_MONTH, TEXT_RULES_NO_MONTH,
                             TEXT_RULES_NO_MONTH};
        // Months count from 1 and the table's rows from 0: month 3 reads row 2, which is 10660,
        // 10666, 41564, 39732, 10690. Any other value keeps the fallback instead of reading
        // outside the table.
        if (desc.month >= 1 && desc.month <= 12) {
            for (uint32_t i = 0; i < 5; ++i)
                texts[i] = RULES_BY_MONTH[desc.month - 1][i];
        }
        // The first and last texts stand alone and the middle three are joined into one. For month
        // 3, 10660 and 10690 become segments 1 and 3, while 88057 joins 10666, 41564 and 39732
        // into segment 2.
        rules[0] = texts[0];
        rules[2] = texts[4];
        second = TextEncodeArgs(TEXT_RULES_JOIN, TEXT_PARAM_SEG1, TextEncode(texts[1]), TEXT_PARAM_SEG2,
                                TextEncode(texts[2]), TEXT_PARAM_SEG3, TextEncode(texts[3]), TEXT_PARAM_END);
    }
    // `second` is set only for type 1. It is coded text already, so it must not pass through
    // TextEncode, which takes a text id.
    return TextEncodeArgs(tourn.description, TEXT_PARAM_SEG1, TextEncode(rules[0]), TEXT_PARAM_SEG2,
                          second ? second : TextEncode(rules[1]), TEXT_PARAM_SEG3, TextEncode(rules[2]),
                          TEXT_PARAM_END);
}

// The lines keep two units of room above and below.
uint32_t WithMargins(FrameProc base, const FrameMsgHdr* hdr, void* data, void* result) {
    // Answering the base query with `base` lets one body serve both text controls; apart from that
    // only the margins are answered here.
    switch (hdr->msgId) {
    case FRAME_MSG_BASE_QUERY: {
        auto& query = *static_cast<FrameBaseQuery*>(data);
        query.baseProc = base;
        query.baseParam = nullptr;
        return 0;
    }
    case FRAME_MSG_NC_MARGINS: *static_cast<MathRect*>(result) = LINE_MARGINS; return 0;
    default: return FrameDefProc(hdr, data, result);
    }
}

uint32_t AtnDetailTextProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return WithMargins(CtlTextProc, hdr, data, result);
}

// For the lines that SetLine fills with CtlTextMlSetCodedText; the title is filled with
// CtlTextSetCodedText and so has the plain text control as its base.
uint32_t AtnDetailTextMlProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return WithMargins(CtlTextMlProc, hdr, data, result);
}

class TournamentDetail : public CtlInstance {
public:
    // The order of creation does not decide the order on screen, since Stack has its own list of
    // codes. A new line has to be added in both places.
    void OnCreate(void*) override {
        const uint32_t title =
            FrameCreate(m_frameId, LINE_STYLE, ATN_DETAIL_CHILD_TITLE, AtnDetailTextProc, nullptr, nullptr);
        FrameSetTextStyle(title, TITLE_TEXT_STYLE);
        for (uint32_t code : {ATN_DETAIL_CHILD_DESCRIPTION, ATN_DETAIL_CHILD_PERIOD, ATN_DETAIL_CHILD_TYPE,
                              ATN_DETAIL_CHILD_EXTRA, ATN_DETAIL_CHILD_FEE})
            FrameCreate(m_frameId, LINE_STYLE, code, AtnDetailTextMlProc, nullptr, nullptr);
    }

    bool OnMessage(const FrameMsgHdr* hdr, void* data, void*, uint32_t* answer) override {
        switch (hdr->msgId) {
        case ATN_DETAIL_MSG_REFRESH: Refresh(); return true;
        // The id is the pointer's own value, not something it points to. The lines keep their old
        // texts until the next refresh.
        case ATN_DETAIL_MSG_SET_TOURNAMENT: m_tournId = uint32_t(reinterpret_cast<uintptr_t>(data)); return true;
        case FRAME_MSG_LAYOUT: {
            const FrameMsgLayout& layout = *static_cast<const FrameMsgLayout*>(data);
            Stack(layout.clientWidth, layout.clientHeight, true);
            return false;
        }
        case FRAME_MSG_MEASURE: {
            // Takes the whole width offered. The height passed is 0 because Stack reads it only
            // when it places lines.
            const FrameMsgMeasure& measure = *static_cast<const FrameMsgMeasure*>(data);
            *measure.result = Vec2{measure.availWidth, Stack(measure.availWidth, 0, false)};
            *answer = 0;
            return true;
        }
        default: return false;
        }
    }

private:
    uint32_t Child(uint32_t code) const { return FrameGetChild(m_frameId, code); }

    // Shows the line too, because an earlier refresh may have hidden it.
    void SetLine(uint32_t code, const wchar_t* text) const {
        CtlTextMlSetCodedText(Child(code), text);
        FrameShow(Child(code), true);
    }

    void Refresh() const {
        if (!m_tournId)
            return;
        AtnTournament tourn;
        if (!AtnTournamentGet(m_tournId, &tourn)) {
            LogMsg(2, "AtnTournamentDetail: tournament %u is gone; its detail stays", m_tournId);
            return;
        }
        // An extra number of 0 hides the line, and the lines below it move up.
        if (tourn.extraNumber)
            SetLine(ATN_DETAIL_CHILD_EXTRA, TextEncodeArgs(TEXT_EXTRA, TEXT_PARAM_NUM1, tourn.extraNumber, TEXT_PARAM_END));
        else
            FrameShow(Child(ATN_DETAIL_CHILD_EXTRA), false);
        // Ticket types from the table's end on name no ticket.
        if (tourn.ticketType < CONST_TICKETS)
            SetLine(ATN_DETAIL_CHILD_FEE, TextEncodeArgs(TEXT_FEE, TEXT_PARAM_NUM1, tourn.ticketCount, TEXT_PARAM_SEG1,
                                                         TextEncode(ConstTournamentGetTicketName(tourn.ticketType)),
                                                         TEXT_PARAM_END));
        else
            SetLine(ATN_DETAIL_CHILD_FEE,
                    TextEncodeArgs(TEXT_FEE, TEXT_PARAM_NUM1, tourn.ticketCount, TEXT_PARAM_STR1, L"", TEXT_PARAM_END));
        if (tourn.description == TEXT_NONE)
            FrameShow(Child(ATN_DETAIL_CHILD_DESCRIPTION), false);
        else
            SetLine(ATN_DETAIL_CHILD_DESCRIPTION, RulesText(tourn));
        TArray<wchar_t> title;
        // The text is written into `title`, which therefore has to live through this call.
        CtlTextSetCodedText(Child(ATN_DETAIL_CHILD_TITLE), AtnTournamentTitleText(tourn, &title));
        if (tourn.type < ATN_TOURN_TYPES)
            SetLine(ATN_DETAIL_CHILD_TYPE, TextEncodeArgs(TEXT_TYPE[tourn.type], TEXT_PARAM_NUM1, tourn.typeNumbers[0],
                                                          TEXT_PARAM_NUM2, tourn.typeNumbers[1], TEXT_PARAM_END));
        else
            SetLine(ATN_DETAIL_CHILD_TYPE, TextEncode(TEXT_UNKNOWN));
        // The period text is coded already and goes in as a segment of the line's own text.
        SetLine(ATN_DETAIL_CHILD_PERIOD,
                TextEncodeArgs(TEXT_PERIOD_LINE, TEXT_PARAM_SEG1, PeriodText(tourn), TEXT_PARAM_END));
        // Lines may have appeared, vanished or changed height, so the old positions no longer
        // hold.
        FrameInvalidateLayout(m_frameId);
    }

    // Stacks the shown lines from the top at full width, a font height of gap under the
    // description; answers the height they take.
    float Stack(float width, float height, bool place) const {
        // Coordinates grow upward, so a line's lower edge is the height less what is taken and its
        // own size. In a height of 200 with a font height of 12, a title of 20 stands at 180, a
        // description of 40 at 140, and a next line of 16 at 200 - 72 - 16 = 112.
        float taken = 0;
        for (uint32_t code : {ATN_DETAIL_CHILD_TITLE, ATN_DETAIL_CHILD_DESCRIPTION, ATN_DETAIL_CHILD_PERIOD,
                              ATN_DETAIL_CHILD_TYPE, ATN_DETAIL_CHILD_EXTRA, ATN_DETAIL_CHILD_FEE}) {
            const uint32_t line = Child(code);
            // A hidden description skips its gap as well: the line of 16 would then stand at 164,
            // right under the title.
            if (!FrameIsShown(line))
                continue;
            Vec2 size = {0, 0};
            FrameMeasure(&size, line, Vec2{width, 0});
            if (place)
                FrameSetRect(line, Vec2{0, height - taken - size.y}, Vec2{width, size.y});
            taken += size.y;
            if (code == ATN_DETAIL_CHILD_DESCRIPTION)
                taken += FrameGetFontHeight(m_frameId);
        }
        return taken;
    }

    // 0 means that no tournament is set, and Refresh then leaves the lines as they are.
    uint32_t m_tournId = 0;
};

}  // namespace atnlistdetail

// The parties page passes this procedure to FrameCreate for its detail child.
uint32_t AtnTournamentDetailProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return CtlInstanceProc<atnlistdetail::TournamentDetail>(hdr, data, result);
}
