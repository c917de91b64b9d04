// The credits category of creditscategory.h.
#include "ui/game/credits/creditscategory.h"

#include <algorithm>
#include <cwchar>

#include "base/rtl/array.h"
#include "base/rtl/log.h"
#include "base/rtl/str.h"
#include "engine/const/constmisc.h"
#include "engine/controls/ctl.h"
#include "engine/controls/ctltext.h"
#include "engine/frame/frinput.h"
#include "engine/frame/frtext.h"
#include "engine/text/text.h"

namespace {

// Title and subtitle tell the list that their size changed once their text has arrived.
const uint32_t HEADING_STYLE = FRAME_STYLE_PARENT_RELAYOUT | FRAME_STYLE_PARENT_UPDATE;
const uint32_t NAME_STYLE = 0;
const uint32_t TEXT_DRAW_FLAGS = 64;
const wchar_t NAME_SEPARATORS[] = L";";

// The looks of the three kinds of text line: text style and margins (left, lower, right, upper).
struct CreditsLine {
    int32_t textStyle;
    MathRect margins;
};
const CreditsLine TITLE_LINE = {9, {0, 16, 0, 64}};
const CreditsLine SUBTITLE_LINE = {8, {0, 8, 0, 32}};
const CreditsLine NAME_LINE = {0, {4, 4, 4, 4}};

// A line of the single column is centred; the left column leans on the middle from the left, the
// right column from the right.
const uint32_t LINE_PLACE = FRAME_PLACE_TAKE_HEIGHT | FRAME_PLACE_TOP | FRAME_PLACE_CENTER;
const uint32_t LEFT_COLUMN_PLACE = FRAME_PLACE_TAKE_HEIGHT | FRAME_PLACE_TOP | FRAME_PLACE_RIGHT;
const uint32_t RIGHT_COLUMN_PLACE = FRAME_PLACE_TAKE_HEIGHT | FRAME_PLACE_TOP | FRAME_PLACE_LEFT;

uint32_t CreditsLineProc(const CreditsLine& line, const FrameMsgHdr* hdr, void* data, void* result) {
    switch (hdr->msgId) {
    case FRAME_MSG_BASE_QUERY: {
        auto* query = static_cast<FrameBaseQuery*>(data);
        query->baseProc = CtlTextProc;
        *query->style |= CTLTEXT_STYLE_ONE_LINE;
        return 0;
    }
    case FRAME_MSG_CREATE:
        FrameSetTextStyle(hdr->frameId, line.textStyle);
        CtlTextSetTextStyle(hdr->frameId, TEXT_DRAW_FLAGS);
        return 0;
    case FRAME_MSG_NC_MARGINS:
        *static_cast<MathRect*>(result) = line.margins;
        return 0;
    default:
        return FrameDefProc(hdr, data, result);
    }
}

uint32_t CreditsTitleProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return CreditsLineProc(TITLE_LINE, hdr, data, result);
}

uint32_t CreditsSubtitleProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return CreditsLineProc(SUBTITLE_LINE, hdr, data, result);
}

uint32_t CreditsNameProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return CreditsLineProc(NAME_LINE, hdr, data, result);
}

// Whether `text` holds exactly one name.
bool HoldsOneName(const wchar_t* text) {
    const wchar_t* name = text + wcsspn(text, NAME_SEPARATORS);
    if (!*name)
        return false;
    const wchar_t* rest = name + wcscspn(name, NAME_SEPARATORS);
    return !rest[wcsspn(rest, NAME_SEPARATORS)];
}

// What the lines of a category take: the single column, and each of the two columns.
struct CreditsExtent {
    Vec2 lines = {0, 0};
    Vec2 left = {0, 0};
    Vec2 right = {0, 0};
};

class CreditsCategory : public CtlInstance {
public:
    void OnCreate(void* createParam) override {
        const auto* record = static_cast<const ConstCredit*>(createParam);
        ASSERT_MSG(record, "msg.createParam");
        if (!record)
            return;
        CreateHeading(CREDITS_CATEGORY_TITLE, CreditsTitleProc, record->text[0]);
        CreateHeading(CREDITS_CATEGORY_SUBTITLE, CreditsSubtitleProc, record->text[1]);
        m_namesText = record->text[2];
        m_pairsText = record->text[3];
        FrameSetMouseFlags(m_frameId, 0, 0xFFFFFFFF);
        DecodeNames();
        FrameSubscribe(m_frameId, FRAME_MSG_TEXT_LANGUAGE);
    }

    bool OnMessage(const FrameMsgHdr* hdr, void* data, void*, uint32_t* answer) override {
        switch (hdr->msgId) {
        case FRAME_MSG_TEXT_DECODED:
            OnDecoded(*static_cast<const FrameMsgTextDecoded*>(data));
            break;
        case FRAME_MSG_TEXT_LANGUAGE:
            DecodeNames();
            return false;
        case FRAME_MSG_LAYOUT: {
            const auto& layout = *static_cast<const FrameMsgLayout*>(data);
            Arrange({0, 0, layout.clientWidth, layout.clientHeight}, true);
            break;
        }
        case FRAME_MSG_MEASURE:
            Measure(*static_cast<const FrameMsgMeasure*>(data));
            break;
        default:
            return false;
        }
        *answer = 0;
        return true;
    }

private:
    uint32_t Child(uint32_t code) const { return FrameGetChild(m_frameId, code); }

    void CreateHeading(uint32_t code, FrameProc proc, TextId text) {
        if (text != TEXTSTRS)
            FrameCreate(m_frameId, HEADING_STYLE, code, proc, const_cast<wchar_t*>(TextEncode(text)), nullptr);
    }

    void DecodeNames() {
        if (m_namesText != TEXTSTRS)
            FrameDecodeText(m_frameId, TextEncode(m_namesText), CREDITS_CATEGORY_NAMES_FIRST);
        if (m_pairsText != TEXTSTRS)
            FrameDecodeText(m_frameId, TextEncode(m_pairsText), CREDITS_CATEGORY_PAIRS_FIRST);
    }

    void OnDecoded(const FrameMsgTextDecoded& decoded) {
        switch (decoded.param) {
        case CREDITS_CATEGORY_NAMES_FIRST:
            SetNames(CREDITS_CATEGORY_NAMES_FIRST, CREDITS_CATEGORY_NAMES_TERM, decoded.text);
            break;
        case CREDITS_CATEGORY_PAIRS_FIRST:
            SetPairs(decoded.text);
            break;
        default:
            ASSERT_FAIL("No valid case for switch variable '(int)msg.userParam'");
            return;
        }
        FrameUpdateLayout(m_frameId);
        FrameInvalidateLayout(m_frameId);
    }

    // Without single-column names a lone entry of the pairs reads as one centred line. Either
    // form clears what the other left behind, so a text that changed its form leaves no stale name.
    void SetPairs(const wchar_t* text) {
        if (m_namesText != TEXTSTRS) {
            SetNames(CREDITS_CATEGORY_PAIRS_FIRST, CREDITS_CATEGORY_PAIRS_TERM, text);
        } else if (HoldsOneName(text)) {
            SetNames(CREDITS_CATEGORY_NAMES_FIRST, CREDITS_CATEGORY_NAMES_TERM, text);
            DestroyNamesFrom(CREDITS_CATEGORY_PAIRS_FIRST);
        } else {
            SetNames(CREDITS_CATEGORY_PAIRS_FIRST, CREDITS_CATEGORY_PAIRS_TERM, text);
            DestroyNamesFrom(CREDITS_CATEGORY_NAMES_FIRST);
        }
    }

    // One name child per name of `text` from code `first` on; the names of an earlier, longer
    // text go. Names beyond the range come from a string file and are dropped.
    void SetNames(uint32_t first, uint32_t term, const wchar_t* text) {
        ASSERT_MSG(first < term, "childCodeFirst < childCodeTerm");
        uint32_t code = first;
        TArray<wchar_t> name;
        for (const wchar_t* cursor = text; StrTokenizeArray(&cursor, &name, NAME_SEPARATORS); name.SetCount(0)) {
            if (code == term) {
                LogMsg(2, "CreditsCategorySetNames: more than %u names from code 0x%X; the rest dropped", term - first,
                       first);
                break;
            }
            uint32_t child = Child(code);
            if (!child)
                child = FrameCreate(m_frameId, NAME_STYLE, code, CreditsNameProc, nullptr, nullptr);
            CtlTextSetText(child, name.Ptr());
            ++code;
        }
        DestroyNamesFrom(code);
    }

    void DestroyNamesFrom(uint32_t code) {
        for (uint32_t child = Child(code); child; child = Child(++code))
            FrameDestroy(child);
    }

    // Places the lines in `margins` (or, when measuring, adds up what they take): title, subtitle
    // and the single column top down, then the two columns side by side in the half widths below.
    CreditsExtent Arrange(MathRect margins, bool place) const {
        CreditsExtent extent;
        auto put = [place](uint32_t child, uint32_t flags, MathRect* area, Vec2* taken) {
            if (place)
                FrameMarginsPlace(child, flags, area, nullptr);
            else
                FrameMarginsAdd(child, flags, area, taken, nullptr);
        };
        for (uint32_t code : {CREDITS_CATEGORY_TITLE, CREDITS_CATEGORY_SUBTITLE}) {
            if (uint32_t child = Child(code))
                put(child, LINE_PLACE, &margins, &extent.lines);
        }
        for (uint32_t code = CREDITS_CATEGORY_NAMES_FIRST, child; (child = Child(code)) != 0; ++code)
            put(child, LINE_PLACE, &margins, &extent.lines);
        const float middle = (margins.x1 + margins.x2) / 2;
        MathRect left = {margins.x1, margins.y1, middle, margins.y2};
        MathRect right = {middle, margins.y1, margins.x2, margins.y2};
        const struct {
            uint32_t firstCode;
            uint32_t flags;
            MathRect* area;
            Vec2* taken;
        } columns[] = {{CREDITS_CATEGORY_PAIRS_FIRST, LEFT_COLUMN_PLACE, &left, &extent.left},
                       {CREDITS_CATEGORY_PAIRS_FIRST + 1, RIGHT_COLUMN_PLACE, &right, &extent.right}};
        for (const auto& column : columns) {
            for (uint32_t code = column.firstCode, child;
                 code < CREDITS_CATEGORY_PAIRS_TERM && (child = Child(code)) != 0; code += 2)
                put(child, column.flags, column.area, column.taken);
        }
        return extent;
    }

    void Measure(const FrameMsgMeasure& measure) const {
        const CreditsExtent extent = Arrange({0, 0, measure.availWidth, measure.availHeight}, false);
        *measure.result = {std::max(extent.lines.x, extent.left.x + extent.right.x),
                           extent.lines.y + std::max(extent.left.y, extent.right.y)};
    }

    TextId m_namesText = TEXTSTRS;
    TextId m_pairsText = TEXTSTRS;
};

}  // namespace

uint32_t CreditsCategoryProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return CtlInstanceProc<CreditsCategory>(hdr, data, result);
}
