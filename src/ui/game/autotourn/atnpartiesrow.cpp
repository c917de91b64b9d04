// A party's row (atnpartiesint.h): name, position, record, score and status, and the band and
// marker that tie the two rows of an opponent pair together.
#include <cwchar>

#include "base/rtl/file.h"
#include "base/rtl/str.h"
#include "engine/controls/ctl.h"
#include "engine/controls/ctltext.h"
#include "engine/frame/frcontent.h"
#include "engine/frame/frinput.h"
#include "engine/text/text.h"
#include "ui/game/autotourn/atnparties.h"
#include "ui/game/autotourn/atnpartiesint.h"

namespace {

const uint32_t NAME_STYLE = 0xA0000;
const uint32_t COLUMN_STYLE = 0xA4000;
const float ROW_HEIGHT = 32;
// Used twice: Layout insets the columns by it, and Draw pulls the band's left and right ends in by
// the same amount, so a change here moves both.
const float ROW_INSET = 4;
// A pair's upper row draws for both: its band and marker reach down over the lower row.
const float PAIR_MARGIN = 4;
const float PAIR_LEFT_MARGIN = 11;

const uint32_t TEXT_NAME = 8;
const uint32_t TEXT_NAME_WITH_TAG = 2654;
const uint32_t TEXT_RANKED = 61757;
const uint32_t TEXT_PLAYING = 64873;
const uint32_t TEXT_NUMBER = 4;
const uint32_t TEXT_NO_POSITION = 63455;
const uint32_t TEXT_RECORD = 59857;
const uint32_t TEXT_SCORE = 59855;

const uint32_t COLOR_TEXT = 0xFFF0F0F0;
const uint32_t COLOR_PLAYED = 0xFFA0A0A0;
const uint32_t COLOR_BAND_STRONG = 0x40FFFFFF;
const uint32_t COLOR_BAND_WEAK = 0x20FFFFFF;
const uint32_t LAYER_BAND = 0;
const uint32_t LAYER_MARKER = 2;
const uint32_t MARKER_ART = 294240;
// Serves both as the width drawn on screen and in the last Vec2 that picks the part of the art, so
// changing it alters both together.
const float MARKER_WIDTH = 48;
const float MARKER_ART_LEFT = 16;
const float MARKER_ART_HEIGHT = 64;
const float MARKER_TOP_INSET = 3;
const uint32_t MARKER_TEX_OP = 7;
const uint32_t MARKER_LAYER_FLAGS = 18;

// Status codes 1 to 13 (11 has no text).
const uint32_t STATUS_TEXTS[] = {ATN_TEXT_NONE, 61760, 61761, 61762, 61763,         63121, 63126,
                                 61764,         61765, 63123, 63122, ATN_TEXT_NONE, 63125, 63247};

// Room for a counter of ten digits written with "%03u".
const uint32_t COUNTER_CHARS = 11;

// The columns without the name. They are hidden together during registration, while the name stays
// visible, so the name must not join this list.
const uint32_t COLUMNS[] = {ATN_PARTY_ROW_CHILD_POSITION, ATN_PARTY_ROW_CHILD_RECORD, ATN_PARTY_ROW_CHILD_SCORE,
                            ATN_PARTY_ROW_CHILD_STATUS};

const AtnPartyColumns ROW_COLUMNS = {ATN_PARTY_ROW_CHILD_NAME, ATN_PARTY_ROW_CHILD_POSITION, ATN_PARTY_ROW_CHILD_RECORD,
                                     ATN_PARTY_ROW_CHILD_SCORE, ATN_PARTY_ROW_CHILD_STATUS};

// The status indexes the table directly. Code 1 gives 61760 and code 13 gives 63247; 0, 11 and
// anything from 14 up give ATN_TEXT_NONE, so an unexpected code leaves the column without a status
// text instead of reading past the table.
uint32_t StatusText(uint32_t status) {
    return status < sizeof(STATUS_TEXTS) / sizeof(STATUS_TEXTS[0]) ? STATUS_TEXTS[status] : ATN_TEXT_NONE;
}

bool IsUpperPairRow(uint32_t state) {
    return state == ATN_ROW_PAIR_STRONG_UPPER || state == ATN_ROW_PAIR_WEAK_UPPER;
}

// ATN_PARTY_ROW_MSG_SET fills the child texts at once and keeps nothing but the row state. The
// margin and draw messages that come later read that state, so the two rows of a pair must be
// given matching upper and lower states for the band and marker to line up.
class AtnPartyRow : public CtlInstance {
public:
    void OnCreate(void*) override {
        FrameCreate(m_frameId, NAME_STYLE, ATN_PARTY_ROW_CHILD_NAME, CtlTextProc, nullptr, nullptr);
        for (uint32_t code : COLUMNS)
            FrameCreate(m_frameId, COLUMN_STYLE, code, CtlTextProc, nullptr, nullptr);
        FrameSetMouseFlags(m_frameId, 0, ~0u);
    }

    bool OnMessage(const FrameMsgHdr* hdr, void* data, void* result, uint32_t* answer) override {
        switch (hdr->msgId) {
        case ATN_PARTY_ROW_MSG_SET:
            Set(*static_cast<const AtnPartyRowRecord*>(data));
            return true;
        case FRAME_MSG_NC_MARGINS:
            // Relies on the pair states being numbered below ATN_ROW_SINGLE. A new pair state
            // placed above it would get no margins.
            if (m_state >= ATN_ROW_SINGLE)
                return false;
            *static_cast<MathRect*>(result) = Margins();
            *answer = 0;
            return true;
        case FRAME_MSG_DRAWN:
            Draw(*static_cast<const FrameMsgDraw*>(data));
            return false;
        case FRAME_MSG_LAYOUT:
            Layout(*static_cast<const FrameMsgLayout*>(data));
            return false;
        case FRAME_MSG_MEASURE: {
            const FrameMsgMeasure& measure = *static_cast<const FrameMsgMeasure*>(data);
            *measure.result = Vec2{measure.availWidth, ROW_HEIGHT};
            *answer = 0;
            return true;
        }
        default:
            return false;
        }
    }

private:
    uint32_t Child(uint32_t code) const { return FrameGetChild(m_frameId, code); }

    // {left, bottom, right, top}: the upper row of a pair keeps room above, the lower below, and
    // both leave the marker its place at the left.
    MathRect Margins() const {
        MathRect margins = {PAIR_LEFT_MARGIN, 0, 0, 0};
        if (IsUpperPairRow(m_state))
            margins.y2 = PAIR_MARGIN;
        else
            margins.y1 = PAIR_MARGIN;
        return margins;
    }

    void Set(const AtnPartyRowRecord& record) {
        // Stored before the layout is invalidated below, because Margins and Draw take their case
        // from it.
        m_state = record.state;
        const MissionCliTournMatch& party = *record.party;
        CtlTextSetCodedText(Child(ATN_PARTY_ROW_CHILD_NAME), NameText(party, record.stage));
        bool columns = record.stage != ATN_STAGE_REGISTRATION;
        for (uint32_t code : COLUMNS)
            FrameShow(Child(code), columns);
        // While hidden, the columns keep their earlier texts. That does no harm, since a later
        // record that shows them also passes through here and fills them again.
        if (columns)
            SetColumns(party, record.category);
        bool played = record.category == ATN_CATEGORY_ALL && record.stage == ATN_STAGE_PLAYING;
        uint32_t color = played ? COLOR_PLAYED : COLOR_TEXT;
        CtlTextSetColor(Child(ATN_PARTY_ROW_CHILD_NAME), color);
        for (uint32_t code : COLUMNS)
            CtlTextSetColor(Child(code), color);
        // The new state can change the margins and the stage can show or hide columns, so the old
        // placement may no longer fit.
        FrameInvalidateLayout(m_frameId);
    }

    // Builds the text from the inside out: name, or name with tag, then at most one wrapper. A
    // nonzero rank wins over the playing text, and an unranked party in registration gets the bare
    // name. The inner text is already coded, so the wrappers take it as SEG1, while the raw name
    // and tag go in as STR1.
    static const wchar_t* NameText(const MissionCliTournMatch& party, uint32_t stage) {
        // Names and tags come from the server: they enter the text only as literals.
        const wchar_t* name = TextLiteralUnfit(party.name) ? L"" : party.name;
        const wchar_t* tag = TextLiteralUnfit(party.tag) ? L"" : party.tag;
        const wchar_t* text =
            *tag ? TextEncodeArgs(TEXT_NAME_WITH_TAG, TEXT_PARAM_STR1, name, TEXT_PARAM_STR2, tag, TEXT_PARAM_END)
                 : TextEncodeArgs(TEXT_NAME, TEXT_PARAM_STR1, name, TEXT_PARAM_END);
        if (uint32_t rank = AtnPartyGetRank(party))
            return TextEncodeArgs(TEXT_RANKED, TEXT_PARAM_SEG1, text, TEXT_PARAM_NUM1, rank, TEXT_PARAM_END);
        if (stage != ATN_STAGE_REGISTRATION)
            return TextEncodeArgs(TEXT_PLAYING, TEXT_PARAM_SEG1, text, TEXT_PARAM_END);
        return text;
    }

    void SetColumns(const MissionCliTournMatch& party, uint32_t category) const {
        uint32_t position = AtnPartyGetPosition(party);
        // Position 0 means there is none and selects a text without a number.
        CtlTextSetCodedText(Child(ATN_PARTY_ROW_CHILD_POSITION),
                            position ? TextEncodeArgs(TEXT_NUMBER, TEXT_PARAM_NUM1, position, TEXT_PARAM_END)
                                     : TextEncode(TEXT_NO_POSITION));
        // With counters x = {2, 1, 0, 3, 7, 12} the record shows 3 + 2 = 5, 1 and 0, and the score
        // shows 12 with "007".
        const AtnPartyCounters c = AtnPartyGetCounters(party, category == ATN_CATEGORY_IN_PLAY);
        CtlTextSetCodedText(Child(ATN_PARTY_ROW_CHILD_RECORD),
                            TextEncodeArgs(TEXT_RECORD, TEXT_PARAM_NUM1, c.x[3] + c.x[0], TEXT_PARAM_NUM2, c.x[1],
                                           TEXT_PARAM_NUM3, c.x[2], TEXT_PARAM_END));
        wchar_t digits[COUNTER_CHARS];
        // Pads to at least three digits but never cuts: 7 becomes "007" and 1234 stays "1234". The
        // result is passed as a string, which keeps the leading zeros.
        StrPrintf(digits, COUNTER_CHARS, L"%03u", c.x[4]);
        CtlTextSetCodedText(Child(ATN_PARTY_ROW_CHILD_SCORE), TextEncodeArgs(TEXT_SCORE, TEXT_PARAM_NUM1, c.x[5],
                                                                             TEXT_PARAM_STR1, digits, TEXT_PARAM_END));
        CtlTextSetCodedText(Child(ATN_PARTY_ROW_CHILD_STATUS), TextEncode(StatusText(AtnPartyGetStatus(party))));
    }

    void Layout(const FrameMsgLayout& layout) const {
        MathRect rest = {0, 0, layout.clientWidth, layout.clientHeight};
        FrameMarginsAdjust(ROW_INSET, EDGE_FLAGS, &rest);
        AtnPartyColumnsPlace(m_frameId, ROW_COLUMNS, FRAME_PLACE_FILL_HEIGHT, &rest);
    }

    void Draw(const FrameMsgDraw& draw) const {
        // The lower row and single rows add nothing; whatever lies behind a lower row comes from
        // the row above it.
        if (!IsUpperPairRow(m_state))
            return;
        // The shift binds before the &, so this tests the band's own bit. Content is added just
        // for layers marked invalid.
        if (draw.invalidLayers & 1u << LAYER_BAND) {
            const MathRect& w = draw.window;
            // y grows upwards, so taking the row's height off y1 doubles the band downwards. A
            // window from y 32 to 64 gives a band from 0 to 64. This needs the lower row to be
            // directly beneath and equally high.
            const MathRect band = {w.x1 + ROW_INSET, w.y1 - (w.y2 - w.y1), w.x2 - ROW_INSET, w.y2};
            uint32_t color = m_state == ATN_ROW_PAIR_STRONG_UPPER ? COLOR_BAND_STRONG : COLOR_BAND_WEAK;
            CtlContentAddSolid(m_frameId, band, color, LAYER_BAND, nullptr);
        }
        if (draw.invalidLayers & 1u << LAYER_MARKER) {
            const MathRect& c = draw.client;
            float top = c.y2 - MARKER_TOP_INSET;
            // The bottom is the top mirrored about c.y1, the edge between the two rows, as the
            // upper row has no bottom margin. With c.y1 = 32 and c.y2 = 60, top is 57 and bottom 2
            // * 32 - 57 = 7, so the marker is centred on the pair.
            const MathRect marker = {c.x1, 2 * c.y1 - top, c.x1 + MARKER_WIDTH, top};
            wchar_t art[FILE_ID_NAME_CHARS];
            FileMakeIdName(MARKER_ART, art);
            FrameContentAddArt(m_frameId, marker, art, FrameArtDims{64, 64}, Vec2{MARKER_ART_LEFT, 0},
                               Vec2{MARKER_WIDTH, MARKER_ART_HEIGHT}, MARKER_TEX_OP, MARKER_LAYER_FLAGS, LAYER_MARKER,
                               nullptr);
        }
    }

    // Starts past ATN_ROW_SINGLE, so a row measured or drawn before its first record claims no
    // pair margins and draws no band or marker.
    uint32_t m_state = ATN_ROW_SINGLE + 1;
};

}  // namespace

uint32_t AtnPartyRowProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return CtlInstanceProc<AtnPartyRow>(hdr, data, result);
}
