// The developers' sound dialog of uidlgdevsound.h.
#include "ui/uidlgdevsound.h"

#include <algorithm>
#include <cstdarg>

#include "base/rtl/assertion.h"
#include "base/rtl/str.h"
#include "engine/controls/ctlslider.h"
#include "engine/controls/ctltext.h"
#include "engine/frame/frform.h"
#include "engine/frame/frnonclient.h"
#include "engine/text/text.h"
#include "sound/sound.h"
#include "ui/uictlskins.h"
#include "ui/uictltip.h"
#include "ui/uiforms.h"
#include "ui/uiint.h"

namespace {

const uint32_t HEADER_STYLE = 0xA0000;
const uint32_t DEV_SOUND_TEXT_STYLE = 0x20000;
const uint32_t ROW_HEIGHT = 24;
const uint32_t LABEL_WIDTH = 100;
const uint32_t SLIDER_WIDTH = 192;
const uint32_t VALUE_WIDTH = 112;
const uint32_t FORM_WIDTH = LABEL_WIDTH + SLIDER_WIDTH + VALUE_WIDTH;  // 404
const uint32_t FORM_EXTRA_HEIGHT = 48;
const uint32_t FORM_ANCHORS = FRAME_FORM_LEFT | FRAME_FORM_TOP;
// Child codes run label, slider, value within a row. CategoryLabel, FormCell and OnChange all
// compute with this step, so the codes must keep that order.
const uint32_t CHILDREN_PER_ROW = 3;

// The fall-off settings as slider positions; the sound system takes them scaled.
struct Setting {
    // `slider` is the child code of the setting's slider, `start` its first position; both `start`
    // and `range` are in slider units, not in what the sound system receives.
    uint32_t slider;
    uint32_t start;
    CtlSliderRange range;
};
// Indexes both SETTING_INFO and s_settings, so the order of all three must agree. DevSoundBuild
// also relies on the first three being rows 0 to 2 of the form.
enum SettingIndex : uint32_t { FALLOFF, MIN_DIST, MAX_DIST, DEF_DIST, SETTINGS };
const Setting SETTING_INFO[SETTINGS] = {
    {DLG_DEV_SOUND_FALLOFF, 100, {0, 1000}},
    {DLG_DEV_SOUND_MIN_DIST, 30, {0, 100}},
    {DLG_DEV_SOUND_MAX_DIST, 1200, {1, 10000}},
    {DLG_DEV_SOUND_DEF_DIST, 90, {1, 500}},
};
// Entry k labels row k + 1, because row 0 is the fall-off with its own header text.
const wchar_t* const DISTANCE_LABELS[] = {L"MinDist", L"MaxDist", L"DefDist"};
// The default distance is given in feet; the sound system counts in inches.
const uint32_t INCHES_PER_FOOT = 12;

const wchar_t* const CATEGORY_NAMES[DLG_DEV_SOUND_CATEGORIES] = {
    L"fires",  L"watfall", L"shrine", L"skillb",  L"skills",  L"skillw",  L"axehit",  L"hamhit",
    L"swohit", L"arrhit",  L"maghit", L"woosh",   L"plyvoc",  L"monvoc",  L"ambloop", L"ambone",
    L"feet",   L"chamhit", L"caxehit", L"cmaghit", L"carrhit", L"speech", L""};
const CtlSliderRange OFFSET_RANGE = {-4000, 0};

// Kept outside the dialog, so positions survive closing and reopening it. The initial values
// repeat the `start` column of SETTING_INFO and have to change together with it.
uint32_t s_settings[SETTINGS] = {100, 30, 1200, 90};
// Shown only: nothing applies the category offsets.
int32_t s_offsets[DLG_DEV_SOUND_CATEGORIES];
uint32_t s_devSound;

// The category's slider is this code + 1 and its value text this code + 2.
uint32_t CategoryLabel(uint32_t category) {
    return DLG_DEV_SOUND_FIRST_CATEGORY + CHILDREN_PER_ROW * category;
}

void AddText(uint32_t dialog, uint32_t code, uint32_t style, const wchar_t* text) {
    FrameCreate(dialog, style, code, CtlTextProc, const_cast<wchar_t*>(IUiLiteralArg(text)), nullptr);
}

// `range` is this function's own copy and its address is handed over, so it can be read only until
// AddSlider returns.
void AddSlider(uint32_t dialog, uint32_t code, CtlSliderRange range) {
    FrameCreate(dialog, 0, code, UiCtlSliderProc, &range, nullptr);
}

// The child must already exist. The size passed on is counted in characters, not bytes, and the
// text has to fit into 64 including its terminator.
void SetText(uint32_t dialog, uint32_t code, const wchar_t* format, ...) {
    wchar_t text[64];
    va_list args;
    va_start(args, format);
    StrPrintfV(text, sizeof(text) / sizeof(text[0]), format, args);
    va_end(args);
    CtlTextSetText(FrameGetChild(dialog, code), text);
}

// Rewrites all six texts, since one slider can change several: the default distance enters both
// derived ones. With the starting values, 90 feet at 30% gives a minimum of 27.00' and at 1200% a
// maximum of 1080.00'.
void ShowSettings(uint32_t dialog) {
    const double minimum = s_settings[MIN_DIST], maximum = s_settings[MAX_DIST], distance = s_settings[DEF_DIST];
    SetText(dialog, DLG_DEV_SOUND_FALLOFF_VALUE, L"%.2f", double(s_settings[FALLOFF]) / 100);
    SetText(dialog, DLG_DEV_SOUND_MIN_DIST_VALUE, L"%u%%", s_settings[MIN_DIST]);
    SetText(dialog, DLG_DEV_SOUND_MAX_DIST_VALUE, L"%u%%", s_settings[MAX_DIST]);
    SetText(dialog, DLG_DEV_SOUND_DEF_DIST_VALUE, L"%u'", s_settings[DEF_DIST]);
    SetText(dialog, DLG_DEV_SOUND_DEF_MIN_DIST, L"DefMinDist: %.2f'", distance * minimum / 100);
    SetText(dialog, DLG_DEV_SOUND_DEF_MAX_DIST, L"DefMaxDist: %.2f'", maximum * distance / 100);
}

// Where child `code` sits: its row and its column (label, slider, value).
void FormCell(uint32_t code, uint32_t* row, uint32_t* column) {
    // Rows 0 to 3 hold the four settings, so code 7 lands in row 7 / 3 = 2, column 7 % 3 = 1, the
    // slider of the maximum distance. The derived row has only two children, in the label and
    // value columns, so the categories restart their count from their own first code.
    const uint32_t DERIVED_ROW = 4;
    if (code < DLG_DEV_SOUND_DEF_MIN_DIST) {
        *row = code / CHILDREN_PER_ROW;
        *column = code % CHILDREN_PER_ROW;
    } else if (code < DLG_DEV_SOUND_FIRST_CATEGORY) {
        *row = DERIVED_ROW;
        *column = code == DLG_DEV_SOUND_DEF_MIN_DIST ? 0 : 2;
    } else {
        *row = DERIVED_ROW + 1 + (code - DLG_DEV_SOUND_FIRST_CATEGORY) / CHILDREN_PER_ROW;
        *column = (code - DLG_DEV_SOUND_FIRST_CATEGORY) % CHILDREN_PER_ROW;
    }
}

// Rows of label, slider and value: the fall-off settings, the derived distances, the categories.
void DefineForm(uint32_t dialog) {
    const uint32_t COLUMN_X[CHILDREN_PER_ROW] = {0, LABEL_WIDTH, LABEL_WIDTH + SLIDER_WIDTH};
    const uint32_t COLUMN_WIDTH[CHILDREN_PER_ROW] = {LABEL_WIDTH, SLIDER_WIDTH, VALUE_WIDTH};
    // Indexed by child code, so the codes must run from 0 without gaps.
    FrameFormControl controls[DLG_DEV_SOUND_CHILDREN];
    uint32_t rows = 0;
    for (uint32_t code = 0; code < DLG_DEV_SOUND_CHILDREN; ++code) {
        uint32_t row, column;
        FormCell(code, &row, &column);
        // The form's height follows from the lowest row in use; 23 categories would make 28 rows
        // and 28 * 24 + 48 = 720.
        rows = std::max(rows, row + 1);
        const uint32_t width = COLUMN_WIDTH[column];
        controls[code] = {code, int32_t(COLUMN_X[column]), int32_t(row * ROW_HEIGHT), width, ROW_HEIGHT, FORM_ANCHORS,
                          width, ROW_HEIGHT};
    }
    FrameDefineForm(dialog, UI_FORM_GM_VIEW_DLG_DEV_SOUND, FORM_WIDTH, rows * ROW_HEIGHT + FORM_EXTRA_HEIGHT,
                    DLG_DEV_SOUND_CHILDREN, controls);
}

// Children are created first, then placed by DefineForm, and only then given their values, because
// setting a slider or text looks the child up by its code.
void DevSoundBuild(uint32_t dialog) {
    FrameSetTitle(dialog, IUiLiteralArg(L"DlgDevSound"));
    AddText(dialog, DLG_DEV_SOUND_FALLOFF_LABEL, HEADER_STYLE, L"FallOff");
    // Each pass makes the slider and value of row k and the label of row k + 1: k = 0 creates
    // codes 1, 2 and 3. The label of row 0 therefore comes before the loop, and the slider and
    // value of the last setting after it.
    for (uint32_t k = 0; k < 3; ++k) {
        AddSlider(dialog, 3 * k + 1, SETTING_INFO[k].range);
        AddText(dialog, 3 * k + 2, DEV_SOUND_TEXT_STYLE, L"");
        AddText(dialog, 3 * k + 3, DEV_SOUND_TEXT_STYLE, DISTANCE_LABELS[k]);
    }
    AddSlider(dialog, DLG_DEV_SOUND_DEF_DIST, SETTING_INFO[DEF_DIST].range);
    for (uint32_t code : {DLG_DEV_SOUND_DEF_DIST_VALUE, DLG_DEV_SOUND_DEF_MIN_DIST, DLG_DEV_SOUND_DEF_MAX_DIST})
        AddText(dialog, code, DEV_SOUND_TEXT_STYLE, L"");
    for (uint32_t j = 0; j < DLG_DEV_SOUND_CATEGORIES; ++j) {
        AddText(dialog, CategoryLabel(j), DEV_SOUND_TEXT_STYLE, CATEGORY_NAMES[j]);
        AddSlider(dialog, CategoryLabel(j) + 1, OFFSET_RANGE);
        AddText(dialog, CategoryLabel(j) + 2, DEV_SOUND_TEXT_STYLE, L"");
    }
    DefineForm(dialog);

    // The index is the element's distance from the start of the array, so the loop variable has to
    // stay a reference; a copy would have an unrelated address.
    for (const Setting& setting : SETTING_INFO)
        CtlSliderSetValue(FrameGetChild(dialog, setting.slider), int32_t(s_settings[&setting - SETTING_INFO]));
    ShowSettings(dialog);
    for (uint32_t j = 0; j < DLG_DEV_SOUND_CATEGORIES; ++j) {
        // Unlike the settings, the offsets start again at 0 whenever the dialog is built; 0 is the
        // upper end of the range and passes the clamp unchanged.
        s_offsets[j] = std::clamp(0, OFFSET_RANGE.min, OFFSET_RANGE.max);
        CtlSliderSetValue(FrameGetChild(dialog, CategoryLabel(j) + 1), s_offsets[j]);
        SetText(dialog, CategoryLabel(j) + 2, L"%d", s_offsets[j]);
    }
}

void OnChange(uint32_t dialog, const FrameNotifyRecord& note) {
    if (note.notifyId != CTLSLIDER_NOTIFY_CHANGED)
        return;
    // Signed, because category offsets go down to -4000.
    const int32_t value = int32_t(note.value);
    // Accepts only the slider column of the category rows. The first category code + 7 has
    // remainder 1 and belongs to category 7 / 3 = 2; its value text is the next code.
    if (note.childCode > DLG_DEV_SOUND_FIRST_CATEGORY && note.childCode < DLG_DEV_SOUND_CHILDREN &&
        (note.childCode - DLG_DEV_SOUND_FIRST_CATEGORY) % CHILDREN_PER_ROW == 1) {
        uint32_t category = (note.childCode - DLG_DEV_SOUND_FIRST_CATEGORY) / CHILDREN_PER_ROW;
        s_offsets[category] = value;
        SetText(dialog, note.childCode + 1, L"%d", value);
        return;
    }
    for (uint32_t i = 0; i < SETTINGS; ++i) {
        if (note.childCode != SETTING_INFO[i].slider)
            continue;
        s_settings[i] = uint32_t(value);
        ShowSettings(dialog);
        // All four values go out together, so moving one slider sends the other three again as
        // stored. Percentages become factors and feet become inches: the starting positions give
        // 1.0, 0.3, 12.0 and 90 * 12 = 1080.
        SndSetRolloff(float(s_settings[FALLOFF]) / 100, float(s_settings[MIN_DIST]) / 100,
                      float(s_settings[MAX_DIST]) / 100, float(s_settings[DEF_DIST] * INCHES_PER_FOOT));
        return;
    }
}

}  // namespace

uint32_t DlgDevSoundProc(const FrameMsgHdr* hdr, void* data, void* result) {
    switch (hdr->msgId) {
    case FRAME_MSG_BASE_QUERY: {
        // The style bit is added to what the query already holds, and returning here keeps
        // FrameDefProc from handling the query as well.
        auto* query = static_cast<FrameBaseQuery*>(data);
        *query->style |= FRAME_STYLE_POPUP;
        query->baseProc = UiCtlTipProc;
        return 0;
    }
    case FRAME_MSG_CREATE:
        ASSERT_MSG(!s_devSound++, "!s_devSound++");
        DevSoundBuild(hdr->frameId);
        break;
    case FRAME_MSG_DESTROY:
        ASSERT_MSG(!--s_devSound, "!--s_devSound");
        break;
    case FRAME_MSG_NOTIFY: OnChange(hdr->frameId, *static_cast<const FrameNotifyRecord*>(data)); break;
    default: break;
    }
    return FrameDefProc(hdr, data, result);
}

// Restores the stored positions only: sliders of an open dialog stay where they are and the sound
// system is not told.
void DlgDevSoundTestReset() {
    for (uint32_t i = 0; i < SETTINGS; ++i)
        s_settings[i] = SETTING_INFO[i].start;
}
