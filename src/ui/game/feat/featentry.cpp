// FeatEntryProc of featint.h: an entry's row with its medal or rank, its score and its names, a
// band behind every other row and the detail tooltip of entries that have one.
#include <algorithm>

#include "base/rtl/assertion.h"
#include "base/rtl/handle.h"
#include "base/rtl/log.h"
#include "engine/controls/ctl.h"
#include "engine/controls/ctlimglist.h"
#include "engine/controls/ctltext.h"
#include "engine/frame/frcontent.h"
#include "engine/frame/frtext.h"
#include "engine/frame/frtimer.h"
#include "engine/gr/grsolid.h"
#include "engine/text/text.h"
#include "ui/game/feat/featentryfields.h"
#include "ui/game/feat/featint.h"
#include "ui/uiimagelists.h"

namespace {

// Shows one feat entry as a row of three columns. OnCreate reads the entry once and turns it into
// child frames; what stays is the rank, which decides text style and medal size, and the band
// material that rows of even rank own. Layout and Measure rely on the same column widths and have
// to be changed together. Layout also turns the detail tooltip to the side with more room, because
// only then is the row's place known. FeatLiteralName serves the detail's names as well as the
// row's.
const uint32_t TEXT_STYLE = 0x84300;
const uint32_t TEXT_COLOR = 0xFFF0F0F0;
const uint32_t TEXT_NUMBER = 4;
const uint32_t TEXT_LITERAL_PARAM = 8;
const int FEAT_ENTRY_WARNING = 2;
const uint32_t BAND_COLOR = 0x20FFFFFF;
const uint32_t BAND_LAYER = 0;
const MathRect ROW_MARGINS = {20, 4, 20, 4};
const uint32_t ICON_ART_FILE = 193161;
const uint32_t MEDAL_SIDE = 32;
const uint32_t MEDAL_SMALL_SIDE = 24;
// Columns: the medal centred in 40 units, the whole column at least 44; a rank text 40 and a gap
// of 4; the score 90 and a gap of 4; the names the rest.
const float MEDAL_COLUMN = 40;
// Equal to RANK_COLUMN + GAP, so the scores of medal rows and rank rows start at the same x.
const float MEDAL_COLUMN_MIN = 44;
const float RANK_COLUMN = 40;
const float SCORE_COLUMN = 90;
const float GAP = 4;
const int32_t MEASURE_TEXT_STYLE = 9;

HFrameImageList s_iconImageList;
// The table refers to the handle by its address; FeatEntryProc opens and closes the list with the
// same table.
const UiImageListArt ICON_ART[] = {
    {&s_iconImageList, "s_iconImageList", FEAT_MEDAL_RANKS, Coord2u(MEDAL_SIDE, MEDAL_SIDE),
     Coord2u(4 * MEDAL_SIDE, MEDAL_SIDE), ICON_ART_FILE, 0, 7, 0},
};

class FeatEntry : public CtlInstance {
public:
    ~FeatEntry() override {
        // The row owns its band material; rows of odd rank have none to close.
        if (m_band)
            HandleClose(m_band);
    }

    void OnCreate(void* createParam) override {
        ASSERT_MSG(createParam, "msg.createParam");
        const auto& entry = *static_cast<const MissionCliFeatEntry*>(createParam);
        // The rank has to be set before the first CreateText, which picks the text style from it.
        m_rank = FeatEntryRank(entry);
        // A row has either a medal child or a rank child, never both. Ranks 0 to 2 use their rank
        // as the image index; rank 3 is the first shown as text, with the number 4.
        if (m_rank < FEAT_MEDAL_RANKS) {
            CtlImageListImage image = {s_iconImageList, m_rank};
            FrameCreate(m_frameId, 0, FEAT_ENTRY_CHILD_MEDAL, CtlImageListProc, &image, nullptr);
        } else {
            CreateText(FEAT_ENTRY_CHILD_RANK, TextEncodeArgs(FEAT_TEXT_RANK, TEXT_PARAM_NUM1, m_rank + 1, TEXT_PARAM_END));
        }
        CreateText(FEAT_ENTRY_CHILD_SCORE,
                   TextEncodeArgs(TEXT_NUMBER, TEXT_PARAM_NUM1, FeatEntryScore(entry), TEXT_PARAM_END));
        CreateText(FEAT_ENTRY_CHILD_NAMES, FeatLiteralName(FeatEntryNamesText(entry)));
        // Ranks 0, 2, 4 and so on get a band, so the first row has one.
        if (m_rank % 2 == 0)
            m_band = GrMaterialCreateSolidDefault(BAND_COLOR);
        if (FeatEntryHasDetail(entry)) {
            // The tooltip is given the three numbers that find the entry, not the entry itself,
            // which is only valid during creation.
            const FeatDetailCreate detail = {FeatEntryFeat(entry), FeatEntryPeriod(entry), m_rank};
            FrameSetTooltip(m_frameId, 0, FeatDetailProc, &detail, sizeof(detail));
        }
    }

    bool OnMessage(const FrameMsgHdr* hdr, void* data, void* result, uint32_t*) override {
        switch (hdr->msgId) {
        case FRAME_MSG_NC_MARGINS: *static_cast<MathRect*>(result) = ROW_MARGINS; return true;
        case FRAME_MSG_DRAWN: DrawBand(*static_cast<const FrameMsgDraw*>(data)); return false;
        case FRAME_MSG_LAYOUT: Layout(*static_cast<const FrameMsgLayout*>(data)); return false;
        case FRAME_MSG_MEASURE: Measure(*static_cast<const FrameMsgMeasure*>(data)); return true;
        default: return false;
        }
    }

private:
    uint32_t Child(uint32_t code) const { return FrameGetChild(m_frameId, code); }

    void CreateText(uint32_t code, const wchar_t* coded) const {
        const uint32_t text = FrameCreate(m_frameId, TEXT_STYLE, code, CtlTextProc, nullptr, nullptr);
        CtlTextSetColor(text, TEXT_COLOR);
        CtlTextSetTextStyle(text, FeatRankTextStyle(m_rank));
        CtlTextSetCodedText(text, coded);
    }

    void DrawBand(const FrameMsgDraw& draw) const {
        // The band is added only when its own layer is being redrawn; for layer 0 the mask tested
        // is 1 << 0 = 1.
        if (!m_band || !(draw.invalidLayers & (1u << BAND_LAYER)))
            return;
        FrameContentAddMaterial(m_frameId, draw.window, m_band, Vec2{1, 1}, Vec2{0, 0}, BAND_LAYER, nullptr);
    }

    // Rank 0 gets the 32 unit medal, ranks 1 and 2 the one of 24. Meant for rows that have a
    // medal.
    float MedalSide() const { return float(m_rank == 0 ? MEDAL_SIDE : MEDAL_SMALL_SIDE); }

    void Layout(const FrameMsgLayout& layout) const {
        float x = 0;
        const float height = layout.clientHeight;
        if (const uint32_t medal = Child(FEAT_ENTRY_CHILD_MEDAL)) {
            const float side = MedalSide();
            // The medal is centred both ways: a side of 32 starts at (40 - 32) / 2 = 4, a side of
            // 24 at 8.
            FrameSetRect(medal, Vec2{(MEDAL_COLUMN - side) / 2, (height - side) / 2}, Vec2{side, side});
            // Both sizes end at the minimum, as 32 + 4 = 36 and 24 + 4 = 28 are below 44; a medal
            // side above 40 would push the score to the right.
            x += std::max(side + GAP, MEDAL_COLUMN_MIN);
        } else {
            FrameSetRect(Child(FEAT_ENTRY_CHILD_RANK), Vec2{0, 0}, Vec2{RANK_COLUMN, height});
            x += RANK_COLUMN + GAP;
        }
        FrameSetRect(Child(FEAT_ENTRY_CHILD_SCORE), Vec2{x, 0}, Vec2{SCORE_COLUMN, height});
        x += SCORE_COLUMN + GAP;
        // The names take what is left after 44 + 94 = 138; in a narrower row their width stops at
        // 0.
        FrameSetRect(Child(FEAT_ENTRY_CHILD_NAMES), Vec2{x, 0}, Vec2{std::max(layout.clientWidth - x, 0.0f), height});
        PlaceTooltip(layout);
    }

    // The detail stands beside the row, towards the wider side of the screen.
    void PlaceTooltip(const FrameMsgLayout& layout) const {
        // Entries without a detail never got a tooltip in OnCreate, so there is nothing to turn.
        if (!FrameHasTooltip(m_frameId))
            return;
        Vec2 centre = {0, 0};
        // The row's centre is converted to the root frame so that it can be compared with half the
        // root's width. On a root 1000 wide a centre at 300 puts the detail to the right, and one
        // at 500 still does.
        FrameConvertPoint(&centre, m_frameId, Vec2{layout.clientWidth / 2, layout.clientHeight / 2}, 0);
        if (centre.x <= FrameGetRootSize().x / 2)
            FrameUpdateTooltip(m_frameId, FRAME_TIP_RIGHT, FRAME_TIP_LEFT, Vec2{0, 0});
        else
            FrameUpdateTooltip(m_frameId, FRAME_TIP_LEFT, FRAME_TIP_RIGHT, Vec2{0, 0});
    }

    void Measure(const FrameMsgMeasure& measure) const {
        // The same 138 that Layout uses before the names. With 400 available the names are
        // measured at 262 and may wrap, which makes the row higher.
        const float fixed = MEDAL_COLUMN_MIN + SCORE_COLUMN + GAP;
        Vec2 names = {0, 0};
        FrameMeasure(&names, Child(FEAT_ENTRY_CHILD_NAMES), Vec2{std::max(measure.availWidth - fixed, 0.0f), 0});
        // A row is at least one line of this style high, even when its names are empty.
        float height = std::max(names.y, FrameGetStyleFontHeight(MEASURE_TEXT_STYLE));
        for (uint32_t code : {FEAT_ENTRY_CHILD_RANK, FEAT_ENTRY_CHILD_SCORE}) {
            Vec2 size = {0, 0};
            // A medal row has no rank child; its size then stays 0 and does not affect the height.
            if (const uint32_t child = Child(code))
                FrameMeasure(&size, child, Vec2{SCORE_COLUMN, 0});
            height = std::max(height, size.y);
        }
        if (Child(FEAT_ENTRY_CHILD_MEDAL))
            height = std::max(height, MedalSide());
        *measure.result = Vec2{fixed + names.x, height};
    }

    uint32_t m_rank = 0;
    HGrMaterial m_band = nullptr;
};

}  // namespace

// The names come from the server: they enter a text only as a literal parameter, so no server
// text can carry markup or text ids into it.
const wchar_t* FeatLiteralName(const wchar_t* name) {
    // An unfit name costs only its own text: the caller still gets a coded text to set, and its
    // control and place in the layout remain.
    if (TextLiteralUnfit(name)) {
        LogMsg(FEAT_ENTRY_WARNING, "FeatBoard: a name that a text cannot carry is left out");
        return TextEncode(TEXTSTRS);
    }
    return TextEncodeArgs(TEXT_LITERAL_PARAM, TEXT_PARAM_STR1, name, TEXT_PARAM_END);
}

uint32_t FeatRankTextStyle(uint32_t rank) {
    if (rank == 0)
        return 8;
    return rank < FEAT_MEDAL_RANKS ? 7 : 0;
}

uint32_t FeatEntryProc(const FrameMsgHdr* hdr, void* data, void* result) {
    // The images are opened before rows are created, since each medal child takes the list's
    // handle in OnCreate.
    if (hdr->msgId == FRAME_MSG_CLASS_INIT)
        UiImageListsOpen(ICON_ART);
    else if (hdr->msgId == FRAME_MSG_CLASS_SHUTDOWN)
        UiImageListsClose(ICON_ART);
    return CtlInstanceProc<FeatEntry>(hdr, data, result);
}
