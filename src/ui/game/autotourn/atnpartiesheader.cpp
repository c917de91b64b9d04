// The column header of the party list (atnpartiesint.h): position, name (worded by the
// tournament's type), score, record and status, each with its tooltip, over a divider.
#include "base/rtl/str.h"
#include "engine/controls/ctl.h"
#include "engine/controls/ctltext.h"
#include "engine/frame/frinput.h"
#include "engine/frame/frtext.h"
#include "engine/frame/frtimer.h"
#include "engine/text/text.h"
#include "ui/game/autotourn/atnpartiesint.h"
#include "ui/uictldivider.h"
#include "ui/uictltip.h"

namespace {

// Creates a text frame for each caption and a divider, then places the captions with the column
// layout that the rows use too. The captions come from one table; afterwards only the name
// changes, when a type message rewrites its text and tooltip through the same helper that set them
// at creation.
const int32_t HEADER_TEXT_STYLE = 3;
const uint32_t CHILD_DIVIDER = 0;
const uint32_t CHILD_POSITION = 1;
const uint32_t CHILD_NAME = 2;
const uint32_t CHILD_SCORE = 3;
const uint32_t CHILD_RECORD = 4;
const uint32_t CHILD_STATUS = 5;
const uint32_t TYPE_TEAMS = 1;
// Filled by position in the field order of AtnPartyColumns, which differs from the order of the
// child codes above.
const AtnPartyColumns HEADER_COLUMNS = {CHILD_NAME, CHILD_POSITION, CHILD_RECORD, CHILD_SCORE, CHILD_STATUS};

const float INSET = 4;
const float EXTRA_HEIGHT = 6;

const uint32_t TIP_STYLE = 4096;
const uint32_t TIP_ANCHOR = 10;
const uint32_t TIP_ALIGN = 3;

struct Caption {
    uint32_t code;
    uint32_t style;
    uint32_t text;
    uint32_t tip;
};
// The name's caption and tooltip follow the type (message 70).
const Caption CAPTIONS[] = {
    {CHILD_POSITION, 0x84000, 59851, 61752}, {CHILD_NAME, 0x82000, 59850, 61750},
    {CHILD_SCORE, 0x84000, 59853, 61751},    {CHILD_RECORD, 0x84000, 59852, 61753},
    {CHILD_STATUS, 0x84000, 61754, 61755},
};
const uint32_t TEXT_NAME_TEAMS = 59849;
const uint32_t TIP_NAME_TEAMS = 61749;

// Serves new captions as well as renaming, so text and tooltip change together. The tooltip's data
// size is in bytes and includes the terminator: five characters count as six.
void SetCaption(uint32_t caption, uint32_t text, uint32_t tip) {
    CtlTextSetCodedText(caption, TextEncode(text));
    FrameSetMouseFlags(caption, FRAME_MOUSE_HOVER, 0);
    const wchar_t* tipText = TextEncode(tip);
    FrameSetTooltip(caption, TIP_STYLE, UiTipProc, tipText, uint32_t((StrLen(tipText) + 1) * sizeof(wchar_t)));
    FrameUpdateTooltip(caption, TIP_ANCHOR, TIP_ALIGN, Vec2{0, 0});
}

class AtnPartyListHeader : public CtlInstance {
public:
    void OnCreate(void*) override {
        // Set on the header frame itself, whose font height the measure answer below is built on.
        FrameSetTextStyle(m_frameId, HEADER_TEXT_STYLE);
        for (const Caption& caption : CAPTIONS)
            SetCaption(FrameCreate(m_frameId, caption.style, caption.code, CtlTextProc, nullptr, nullptr), caption.text,
                       caption.tip);
        FrameCreate(m_frameId, 0, CHILD_DIVIDER, UiCtlDividerProc, nullptr, nullptr);
    }

    bool OnMessage(const FrameMsgHdr* hdr, void* data, void*, uint32_t* answer) override {
        switch (hdr->msgId) {
        case ATN_PARTY_HEADER_MSG_SET_TYPE: {
            bool teams = uint32_t(uintptr_t(data)) == TYPE_TEAMS;
            // Index 1 is the name's entry in CAPTIONS, so reordering that table means changing
            // this index. Any type other than teams goes back to the table's wording.
            SetCaption(Child(CHILD_NAME), teams ? TEXT_NAME_TEAMS : CAPTIONS[1].text,
                       teams ? TIP_NAME_TEAMS : CAPTIONS[1].tip);
            return true;
        }
        case FRAME_MSG_LAYOUT:
            Layout(*static_cast<const FrameMsgLayout*>(data));
            return false;
        // The height follows the font: a font height of 14 gives 20.
        case FRAME_MSG_MEASURE: {
            const FrameMsgMeasure& measure = *static_cast<const FrameMsgMeasure*>(data);
            *measure.result = Vec2{measure.availWidth, FrameGetFontHeight(m_frameId) + EXTRA_HEIGHT};
            *answer = 0;
            return true;
        }
        default:
            return false;
        }
    }

private:
    uint32_t Child(uint32_t code) const { return FrameGetChild(m_frameId, code); }

    // The divider is placed before the inset, so it runs the full width while the captions keep 4
    // clear at both sides.
    void Layout(const FrameMsgLayout& layout) const {
        MathRect rest = {0, 0, layout.clientWidth, layout.clientHeight};
        FrameMarginsPlace(Child(CHILD_DIVIDER), FRAME_PLACE_BOTTOM | FRAME_PLACE_FILL_WIDTH, &rest, nullptr);
        FrameMarginsAdjust(INSET, FRAME_EDGE_LEFT | FRAME_EDGE_RIGHT, &rest);
        AtnPartyColumnsPlace(m_frameId, HEADER_COLUMNS, FRAME_PLACE_TOP, &rest);
    }
};

}  // namespace

uint32_t AtnPartyListHeaderProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return CtlInstanceProc<AtnPartyListHeader>(hdr, data, result);
}
