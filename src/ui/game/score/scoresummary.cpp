// The match score summary of scoresummary.h: its texts, their flashes and where they stand.
#include "ui/game/score/scoresummary.h"

#include <algorithm>

#include "base/rtl/array.h"
#include "base/rtl/log.h"
#include "base/rtl/str.h"
#include "engine/const/constcolor.h"
#include "engine/controls/ctltext.h"
#include "engine/frame/frinput.h"
#include "engine/text/text.h"
#include "ui/game/compass/compassquesteffect.h"
#include "ui/uictlbase.h"

namespace {

const uint32_t SIDE_STYLE[2] = {0xA2300, 0xA8300};
const uint32_t SINGLE_STYLE = 0xA4300;
const uint32_t SIDE_LOOK = 10;
const uint32_t SINGLE_LOOK = 8;
const uint32_t SINGLE_COLOR = 0xFFFFFFFF;
// A side without a team colour beside one with a colour has nothing to lighten: it stays white.
const uint32_t UNCOLORED_SIDE_COLOR = 0xFFFFFFFF;
const uint32_t FLASH_STYLE = 0x20;
const float FLASH_MIN_HEIGHT = 24;
// The flash stands this far inside the side text's outer edge.
const float FLASH_INSET = 12;

struct SummarySide {
    uint32_t color;
    const wchar_t* text;
};

// A coded text of the server's, or an empty text when it is missing or malformed.
const wchar_t* CheckedText(const wchar_t* text) {
    if (!text || !text[0])
        return L"";
    if (TextValidateCoded(text))
        return text;
    LogMsg(2, "ScoreSummary: a score text is no coded text");
    return L"";
}

// The text control takes no empty coded text: an empty text is shown as plain text.
void SetShownText(uint32_t frame, const wchar_t* text) {
    if (text[0])
        CtlTextSetCodedText(frame, text);
    else
        CtlTextSetText(frame, L"");
}

class ScoreSummary : public UiCtlBase {
public:
    void OnCreate(void* data) override;
    void OnLayout(void* data) override;
    void OnMeasure(void* data) override;

    void Show(const ScoreSummaryRecord& record, bool flash);

private:
    uint32_t Child(uint32_t code) const { return FrameGetChild(ThisFrame(), code); }
    uint32_t EnsureText(uint32_t code, uint32_t style, uint32_t look) const;
    void ShowSide(uint32_t side, const SummarySide& shown, bool flash);
    void Flash(uint32_t side) const;
    // The taller side text's height, and the single text's, within `width`.
    float SideHeight(float width) const;
    float SingleHeight(float width) const;

    TArray<wchar_t> m_shown[2];
};

void ScoreSummary::OnCreate(void* data) {
    const auto* record = static_cast<const ScoreSummaryRecord*>(*static_cast<void**>(data));
    ASSERT_MSG(record, "create.data");
    FrameSetMouseFlags(ThisFrame(), 0, ~0u);
    Show(*record, false);
}

uint32_t ScoreSummary::EnsureText(uint32_t code, uint32_t style, uint32_t look) const {
    uint32_t text = Child(code);
    if (!text) {
        text = FrameCreate(ThisFrame(), style, code, CtlTextProc, nullptr, nullptr);
        CtlTextSetTextStyle(text, look);
    }
    return text;
}

void ScoreSummary::Show(const ScoreSummaryRecord& record, bool flash) {
    FrameInvalidateLayout(ThisFrame());
    if (!record.colorA && !record.colorB) {
        for (uint32_t code : {SCORE_SUMMARY_SIDE_A, SCORE_SUMMARY_SIDE_B}) {
            if (const uint32_t side = Child(code))
                FrameDestroy(side);
        }
        const uint32_t single = EnsureText(SCORE_SUMMARY_SINGLE, SINGLE_STYLE, SINGLE_LOOK);
        SetShownText(single, CheckedText(record.textA));
        CtlTextSetColor(single, SINGLE_COLOR);
        return;
    }
    // The sides take the single text's place: it would show an older match's score beneath them.
    if (const uint32_t single = Child(SCORE_SUMMARY_SINGLE))
        FrameDestroy(single);
    ShowSide(0, SummarySide{record.colorA, CheckedText(record.textA)}, flash);
    ShowSide(1, SummarySide{record.colorB, CheckedText(record.textB)}, flash);
}

void ScoreSummary::ShowSide(uint32_t side, const SummarySide& shown, bool flash) {
    const uint32_t text = EnsureText(SCORE_SUMMARY_SIDE_A + side, SIDE_STYLE[side], SIDE_LOOK);
    SetShownText(text, shown.text);
    CtlTextSetColor(text, shown.color ? ConstColorGetArgbLight(shown.color) : UNCOLORED_SIDE_COLOR);
    CtlTextSetTextStyle(text, SIDE_LOOK);
    TArray<wchar_t>& stored = m_shown[side];
    const bool changed = stored.Count() && shown.text[0] && StrCmp(stored.Ptr(), shown.text) != 0;
    stored.Set(shown.text, uint32_t(StrLen(shown.text)) + 1);
    if (flash && changed)
        Flash(side);
}

// A new flash replaces the side's old one; the layout places it.
void ScoreSummary::Flash(uint32_t side) const {
    if (const uint32_t old = Child(SCORE_SUMMARY_EFFECT_A + side))
        FrameDestroy(old);
    Vec2 size = {0, 0};
    FrameGetRects(ThisFrame(), nullptr, &size, nullptr, nullptr);
    float flashSize = 2 * std::max(SideHeight(size.x), FLASH_MIN_HEIGHT);
    FrameCreate(ThisFrame(), FLASH_STYLE, SCORE_SUMMARY_EFFECT_A + side, CompassQuestEffectProc, &flashSize, nullptr);
}

float ScoreSummary::SideHeight(float width) const {
    float height = 0;
    for (uint32_t code : {SCORE_SUMMARY_SIDE_A, SCORE_SUMMARY_SIDE_B}) {
        if (const uint32_t side = Child(code)) {
            Vec2 measured = {0, 0};
            FrameMeasure(&measured, side, Vec2{width / 2, 0});
            height = std::max(height, measured.y);
        }
    }
    return height;
}

float ScoreSummary::SingleHeight(float width) const {
    Vec2 measured = {0, 0};
    if (const uint32_t single = Child(SCORE_SUMMARY_SINGLE))
        FrameMeasure(&measured, single, Vec2{width, 0});
    return measured.y;
}

// The single text along the bottom, the two sides sharing the width above it.
void ScoreSummary::OnLayout(void* data) {
    const auto& layout = *static_cast<const FrameMsgLayout*>(data);
    const float width = layout.clientWidth;
    const float single = SingleHeight(width);
    if (const uint32_t text = Child(SCORE_SUMMARY_SINGLE))
        FrameSetRect(text, Vec2{0, 0}, Vec2{width, single});
    const float sideHeight = SideHeight(width);
    for (uint32_t side = 0; side < 2; ++side) {
        if (const uint32_t text = Child(SCORE_SUMMARY_SIDE_A + side))
            FrameSetRect(text, Vec2{side * width / 2, single}, Vec2{width / 2, sideHeight});
        // At the text's vertical centre, inside its outer edge.
        if (const uint32_t flash = Child(SCORE_SUMMARY_EFFECT_A + side)) {
            const float x = side == 0 ? FLASH_INSET : width - FLASH_INSET;
            FrameSetRect(flash, Vec2{x, single + sideHeight / 2}, Vec2{1, 1});
        }
    }
}

void ScoreSummary::OnMeasure(void* data) {
    const auto& measure = *static_cast<const FrameMsgMeasure*>(data);
    *measure.result = Vec2{measure.availWidth, SideHeight(measure.availWidth) + SingleHeight(measure.availWidth)};
}

}  // namespace

uint32_t ScoreSummaryProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId != SCORE_SUMMARY_MSG_SET || !hdr->param || !*hdr->param)
        return UiCtlInstance<ScoreSummary>(hdr, data, result);
    UiCtlInstanceFromParam<ScoreSummary>(hdr)->Show(*static_cast<const ScoreSummaryRecord*>(data), true);
    return 0;
}
