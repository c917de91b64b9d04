// The general page of uioptgeneral.h.
#include "ui/uioptgeneral.h"

#include "base/rtl/array.h"
#include "base/rtl/assertion.h"
#include "base/rtl/str.h"
#include "client/pref/pref.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctldroplist.h"
#include "engine/controls/ctlslider.h"
#include "engine/controls/ctltext.h"
#include "engine/frame/frtext.h"
#include "engine/lang/lang.h"
#include "engine/net/gamelib/gc.h"
#include "engine/text/text.h"
#include "ui/game/gmcamapi.h"
#include "ui/game/gmchatlog.h"
#include "ui/uierror.h"
#include "ui/uiint.h"
#include "ui/uilanguage.h"
#include "ui/uioptpage.h"

namespace {

// Equal to RELAYOUT_CODE_LIMIT, so the header, like the sliders at 33 to 35, is outside the range
// that reports size changes. The labels at 0 to 3 and 26 to 28 and the check boxes at 5 to 25 are
// inside it.
const uint32_t CHILD_HEADER = 29;
const uint32_t CHILD_KOREAN_RATINGS = 9;
const uint32_t CHILD_FLOATER_SCALE = 33;
const uint32_t CHILD_CAMERA_FOV = 34;
const uint32_t CHILD_CAMERA_ROTATE = 35;
// Children below this report size changes of their texts.
const uint32_t RELAYOUT_CODE_LIMIT = 29;

const float LABEL_EXTRA_WIDTH = 10;

// The preference value that holds the position of the chosen entry in CLOCK_ITEMS, 0 to 2.
const uint32_t VALUE_CLOCK_MODE = 40;

// The home territory of the Korean ratings notice.
const int32_t TERRITORY_KOREA = 1;
// The chat filter level of the territories whose law fixes it.
const uint32_t FILTER_LEVEL_FIXED = 3;

// Native names are decoded for the languages that have text: 0 to 10.
const uint32_t NATIVE_NAMES = 11;
const uint32_t NATIVE_NAME_GROWTH = 128;
// A shorter name counts as not there: LanguageName leaves it out and OnNativeName keeps waiting.
const uint32_t NATIVE_NAME_MIN_CHARS = 2;

const uint32_t TEXT_CHINESE_SIMPLIFIED_NAME = 2573;
const uint32_t TEXT_NAME_WITH_NATIVE = 71289;
const uint32_t TEXT_AUDIO_MATCHES_TEXT = 56291;
const uint32_t TEXT_REFUSED_TERRITORY = 1382;
const uint32_t TEXT_REFUSED_HOME = 40930;
// The two refusal reasons ShowRefusal has a text for; other values show no dialog.
const uint32_t REASON_TERRITORY = 1;
const uint32_t REASON_HOME = 3;

// Ties a check box to the preference flag behind it. AddFlagCheck reads a row to make the box and
// OnCheck reads it to store a click, so a new row in CHECKS serves both, but its code must also be
// added to CHECK_LAYOUT_ORDER to be laid out.
struct Check {
    uint32_t code;
    const wchar_t* name;
    uint32_t text;
    uint32_t flag;
    bool inverted;  // checked while the flag is off
};

// In the order they are made.
const Check CHECKS[] = {
    {7, L"CheckMouseDisableWalk", 1393, 23, true},
    {8, L"CheckMouseInvertVertical", 1394, 22, false},
    {23, L"CheckWalkDoubleTap", 1415, 66, false},
    {5, L"CheckCompassLock", 78871, 92, false},
    {6, L"CheckMouseDisableAction", 1392, 21, true},
    {19, L"CheckTargetEnableAutoForCombat", 73529, 57, false},
    {20, L"CheckTargetEnableAutoForNonCombat", 73530, 58, false},
    {21, L"CheckTargetHighlight", 1405, 59, false},
    {24, L"CheckWindowDisableClose", 55111, 69, false},
    {14, L"CheckSkillHotkeyDisableTip", 55110, 52, false},
    {10, L"CheckSkillDescriptionUseConciseText", 76863, 50, false},
    {11, L"CheckIgnoreNonFriendWhispers", 100269, 85, false},
    {12, L"CheckChatTimestamps", 100271, 86, false},
    {15, L"CheckInventoryCollapseBags", 100286, 87, false},
    {16, L"CheckInventoryShowRarity", 100287, 88, false},
    {17, L"CheckNameplatesShowOther", 1476, 89, false},
    {18, L"CheckNameplatesShowTargets", 1478, 90, false},
    {22, L"CheckTargetTagDistanceFadeEnable", 78225, 60, true},
    {13, L"CheckSkillEffectDisableTip", 55297, 51, false},
    {25, L"CheckFloaterSkillShowText", 56289, 17, false},
};
// Kept out of CHECKS because Build makes it only for one home territory; OnCheck therefore tests
// for it separately.
const Check KOREAN_RATINGS = {CHILD_KOREAN_RATINGS, L"CheckShowKoreanRatings", 73953, 18, false};

// Holds each code of CHECKS once, in the order shown from top to bottom, with the ratings box at
// the end.
const uint32_t CHECK_LAYOUT_ORDER[] = {5, 7, 8, 23, 6, 21, 24, 14, 13, 25, 19, 20, 22, 10, 11, 12, 15, 16, 17, 18, 9};

// One row of the page: a label and the drop list or slider beside it.
struct Pair {
    uint32_t label;
    const wchar_t* labelName;
    uint32_t text;
    uint32_t control;
    const wchar_t* controlName;
};

// Names the drop list rows of PAIRS. PAIR_LISTS is their number, 4, and so also the index of the
// first slider row.
enum PairIndex : uint32_t { PAIR_LANGUAGE, PAIR_AUDIO, PAIR_FILTER, PAIR_CLOCK, PAIR_LISTS };

// The order matters twice: the first four rows follow PairIndex, and the rest run parallel to
// SLIDERS, so row 4 belongs to slider 0 and row 6 to slider 2.
const Pair PAIRS[] = {
    {0, L"LanguagesText", 1377, UI_OPT_GENERAL_LANGUAGES, L"LanguagesDropList"},
    {1, L"LanguagesAudioText", 56290, UI_OPT_GENERAL_AUDIO_LANGUAGES, L"LanguagesAudioDropList"},
    {2, L"FilterText", 1378, UI_OPT_GENERAL_FILTER, L"FilterDropList"},
    {3, L"ClockText", 78873, UI_OPT_GENERAL_CLOCK, L"ClockDropList"},
    {26, L"FloaterScaleLabel", 31686, CHILD_FLOATER_SCALE, L"FloaterScaleSlider"},
    {27, L"CameraFovLabel", 100272, CHILD_CAMERA_FOV, L"CameraFovSlider"},
    {28, L"CameraRotateLabel", 100273, CHILD_CAMERA_ROTATE, L"CameraRotateSlider"},
};

// The value member is the number of the preference the slider edits, not a position on its scale.
struct Slider {
    uint32_t code;
    int32_t min;
    int32_t max;
    uint32_t value;
};

const Slider SLIDERS[] = {
    {CHILD_FLOATER_SCALE, 0, 100, 7},
    {CHILD_CAMERA_FOV, 50, 100, PREF_VALUE_CAMERA_FOV},
    {CHILD_CAMERA_ROTATE, 25, 175, PREF_VALUE_CAMERA_ROTATION_SPEED},
};

const uint32_t FILTER_ITEMS[] = {1379, 1380, 1381};
const uint32_t CLOCK_ITEMS[] = {78874, 78875, 78876};
const uint32_t LIST_LAST_ITEM = 2;

// Each item's value is its own position, so OnChange can store a selected position directly. A
// larger setting shows the last item: filter level 3, the fixed one, selects item 2.
void FillFixedList(uint32_t list, const uint32_t (&items)[3], uint32_t selected) {
    for (uint32_t index = 0; index < 3; ++index)
        CtlDropListAddItem(list, TextEncode(items[index]), index);
    CtlDropListSetSelection(list, selected > LIST_LAST_ITEM ? LIST_LAST_ITEM : selected);
}

void ShowRefusal(uint32_t reason, uint32_t language) {
    uint32_t text = reason == REASON_TERRITORY ? TEXT_REFUSED_TERRITORY : reason == REASON_HOME ? TEXT_REFUSED_HOME : 0;
    if (!text)
        return;
    UiMsgDialogCreate(0, 0, TextEncodeArgs(text, TEXT_PARAM_SEG1, TextEncode(LangGetName(language)), TEXT_PARAM_END),
                      false, false);
}

// Build makes the children from the tables above and fills them from the preferences; OnChange
// sends a player's change back through the same tables. The language lists take longer: native
// names are requested during Build and arrive one by one in OnNativeName, and the two lists can be
// used only when all are in.
class GeneralPage : public UiOptPage {
public:
    GeneralPage() : UiOptPage(RELAYOUT_CODE_LIMIT) {
        for (TArray<wchar_t>& name : m_decodedNativeLanguageNames)
            name.SetChunk(NATIVE_NAME_GROWTH);
    }

private:
    void Build() override {
        AddLabel(CHILD_HEADER, 0, 38702, L"HeaderText");
        CtlTextSetTextStyle(Child(CHILD_HEADER), UI_HEADER_TEXT_STYLE);
        if (GcGetHomeTerritory() == TERRITORY_KOREA)
            AddFlagCheck(KOREAN_RATINGS);
        for (uint32_t pair = 0; pair < PAIR_LISTS; ++pair) {
            AddLabel(PAIRS[pair].label, UI_OPT_LABEL_STYLE, PAIRS[pair].text, PAIRS[pair].labelName);
            AddDropList(PAIRS[pair].control, PAIRS[pair].controlName);
        }
        // Both language lists stay disabled until OnNativeName has a usable native name for every
        // language.
        FrameEnable(Child(UI_OPT_GENERAL_LANGUAGES), false);
        FrameEnable(Child(UI_OPT_GENERAL_AUDIO_LANGUAGES), false);
        // The level is still shown in this case, but the player cannot change it.
        if (PrefGetChatFilterLevel() == FILTER_LEVEL_FIXED)
            FrameEnable(Child(UI_OPT_GENERAL_FILTER), false);
        for (const Check& check : CHECKS)
            AddFlagCheck(check);
        for (uint32_t pair = PAIR_LISTS; pair < sizeof(PAIRS) / sizeof(PAIRS[0]); ++pair) {
            const Slider& slider = SLIDERS[pair - PAIR_LISTS];
            AddLabel(PAIRS[pair].label, 0, PAIRS[pair].text, PAIRS[pair].labelName);
            AddSlider(slider.code, slider.min, slider.max, PAIRS[pair].controlName);
            // Set after the slider is made with its range; the preference is unsigned while the
            // slider works with signed values.
            CtlSliderSetValue(Child(slider.code), int32_t(PrefGetValue(slider.value)));
        }
        // Comes after the lists are made, because the handler of the replies enables and refills
        // them.
        RequestNativeNames();
        FillFixedList(Child(UI_OPT_GENERAL_CLOCK), CLOCK_ITEMS, PrefGetValue(VALUE_CLOCK_MODE));
        FillFixedList(Child(UI_OPT_GENERAL_FILTER), FILTER_ITEMS, PrefGetChatFilterLevel());
        // Fills the lists right away, with plain names where no native one is in yet, so the
        // current choice shows while the lists are still disabled.
        FillLanguageLists();
    }

    // Comparing with inverted flips the flag only for inverted rows: with flag 23 on, the box with
    // code 7 starts unchecked. OnCheck uses the same comparison, which undoes itself, to get the
    // flag back from the box.
    void AddFlagCheck(const Check& check) {
        bool on = PrefGetFlag(check.flag) != 0;
        AddCheck(check.code, 0, check.text, on != check.inverted, check.name);
    }

    // Each name comes decoded in its own language, so the text system is switched for the request.
    void RequestNativeNames() {
        uint32_t previous = TextGetLanguage();
        for (uint32_t language = NATIVE_NAMES; language-- > 0;) {
            TextSetLanguage(language);
            // The language goes along as the request's parameter and comes back in decoded.param,
            // which is how OnNativeName knows whose name it got.
            FrameDecodeText(m_frameId, TextEncode(LangGetName(language)), language);
        }
        // Without this the text system would be left in language 0, the last one of the loop.
        TextSetLanguage(previous);
    }

    // Builds the encoded text of a list item: the name in the text language, followed by the
    // native name if there is one to add.
    const wchar_t* LanguageName(uint32_t language, uint32_t current) const {
        const wchar_t* name = TextEncode(LangGetName(language));
        if (language == LANGUAGE_CHINESE_SIMPLIFIED)
            name = TextEncodeArgs(TEXT_CHINESE_SIMPLIFIED_NAME, TEXT_PARAM_SEG1, name, TEXT_PARAM_END);
        // The current text language needs no second name, as its plain name already reads in that
        // language. The bound also keeps the index below inside the array.
        if (language == current || language >= NATIVE_NAMES)
            return name;
        const TArray<wchar_t>& native = m_decodedNativeLanguageNames[language];
        // The count is tested first because a language without a reply has no string for StrLen to
        // read.
        if (native.Count() == 0 || StrLen(native.Ptr()) < NATIVE_NAME_MIN_CHARS)
            return name;
        return TextEncodeArgs(TEXT_NAME_WITH_NATIVE, TEXT_PARAM_SEG1, name, TEXT_PARAM_STR2, native.Ptr(),
                              TEXT_PARAM_END);
    }

    // The item for audio that matches the text is added before any language, so it is always at
    // position 0; other code selects it by that number. Each item's value is the language itself,
    // since skipped languages make positions and language numbers differ.
    void FillLanguageList(uint32_t list, uint32_t use) {
        CtlDropListClear(list);
        if (use == UI_LANGUAGE_USE_AUDIO)
            CtlDropListAddItem(list, TextEncode(TEXT_AUDIO_MATCHES_TEXT), UI_OPT_GENERAL_AUDIO_MATCHES_TEXT);
        // The text language for both lists, because the audio list's names are shown in it as
        // well.
        uint32_t current = UiGetLanguageForUse(UI_LANGUAGE_USE_TEXT);
        for (uint32_t index = 0; index < LangGetEnumCount(); ++index) {
            uint32_t language = LangGetEnum(index);
            // An audio language must be supported for text too; audio support alone does not put
            // it in the list.
            if (!LangIsTextSupported(language) || (use == UI_LANGUAGE_USE_AUDIO && !LangIsAudioSupported(language)))
                continue;
            if (UiCanSelectLanguage(language, use, nullptr))
                CtlDropListAddItem(list, LanguageName(language, current), language);
        }
    }

    // Clears and rebuilds both lists, so the selections have to be made again each time. It runs
    // after Build, after a native name completes the set and after a change of the text language.
    void FillLanguageLists() {
        uint32_t languages = Child(UI_OPT_GENERAL_LANGUAGES);
        FillLanguageList(languages, UI_LANGUAGE_USE_TEXT);
        // Selected by value, since the position depends on which languages were left out.
        SelectByValue(languages, UiGetLanguageForUse(UI_LANGUAGE_USE_TEXT));
        uint32_t audio = Child(UI_OPT_GENERAL_AUDIO_LANGUAGES);
        FillLanguageList(audio, UI_LANGUAGE_USE_AUDIO);
        if (PrefGetFlag(PREF_FLAG_LANGUAGE_AUDIO_MATCH_TEXT))
            CtlDropListSetSelection(audio, 0);
        else
            SelectByValue(audio, UiGetLanguageForUse(UI_LANGUAGE_USE_AUDIO));
    }

    void OnPageMessage(const FrameMsgHdr* hdr, void* data) override {
        if (hdr->msgId == FRAME_MSG_TEXT_DECODED)
            OnNativeName(*static_cast<const FrameMsgTextDecoded*>(data));
        else if (hdr->msgId == FRAME_MSG_TEXT_LANGUAGE)
            FillLanguageLists();
    }

    void OnNativeName(const FrameMsgTextDecoded& decoded) {
        ASSERT_MSG(decoded.param < NATIVE_NAMES, "language < arrsize(m_decodedNativeLanguageNames)");
        TArray<wchar_t>& name = m_decodedNativeLanguageNames[decoded.param];
        name.Clear();
        // The terminator is stored too, so a name of 6 characters takes 7 elements and StrLen can
        // read it later.
        name.AddRange(decoded.text, uint32_t(StrLen(decoded.text)) + 1);
        // Goes on only when all 11 names are usable; until then each reply is just stored.
        for (const TArray<wchar_t>& native : m_decodedNativeLanguageNames) {
            if (native.Count() == 0 || StrLen(native.Ptr()) < NATIVE_NAME_MIN_CHARS)
                return;
        }
        FrameEnable(Child(UI_OPT_GENERAL_LANGUAGES), true);
        FrameEnable(Child(UI_OPT_GENERAL_AUDIO_LANGUAGES), true);
        FillLanguageLists();
    }

    void OnChange(const FrameNotifyRecord& note) override {
        // Sliders and check boxes number their notifications alike: the child tells them apart.
        if (IsSlider(note.childCode)) {
            // The value is stored on release only, so dragging does not write the preference at
            // every step.
            if (note.notifyId == CTLSLIDER_NOTIFY_RELEASED)
                OnSlider(note.childCode, uint32_t(note.value));
            return;
        }
        if (note.notifyId == CTLBTN_NOTIFY_CHECKED || note.notifyId == CTLBTN_NOTIFY_UNCHECKED) {
            OnCheck(note.childCode, note.notifyId == CTLBTN_NOTIFY_CHECKED);
            return;
        }
        if (note.notifyId != CTL_DROPLIST_NOTIFY_SELECTED)
            return;
        // The position of the item in its list. For the clock and the filter that is the setting
        // itself; the language handlers first look up the item's value.
        uint32_t index = uint32_t(note.value);
        switch (note.childCode) {
        case UI_OPT_GENERAL_CLOCK: PrefSetValue(VALUE_CLOCK_MODE, index); break;
        case UI_OPT_GENERAL_FILTER:
            PrefSetChatFilterLevel(index);
            // Sent after the level is stored, so a receiver that reads the preference finds the
            // new one.
            FrameBroadcast(UI_MSG_CHAT_FILTER_LEVEL_CHANGED, &index, 0);
            break;
        case UI_OPT_GENERAL_LANGUAGES: OnTextLanguage(index); break;
        case UI_OPT_GENERAL_AUDIO_LANGUAGES: OnAudioLanguage(index); break;
        default: break;
        }
    }

    static bool IsSlider(uint32_t code) {
        for (const Slider& slider : SLIDERS) {
            if (slider.code == code)
                return true;
        }
        return false;
    }

    // Stores a click in the flag of the matching row. Checking an inverted box turns its flag off:
    // checked and inverted are equal, so the comparison gives false.
    static void OnCheck(uint32_t code, bool checked) {
        if (code == KOREAN_RATINGS.code) {
            PrefSetFlag(KOREAN_RATINGS.flag, checked);
            return;
        }
        for (const Check& check : CHECKS) {
            if (check.code == code)
                PrefSetFlag(check.flag, checked != check.inverted);
        }
    }

    // Stores the value and then passes camera settings on to the running camera. The floater scale
    // has no such call and is only stored.
    static void OnSlider(uint32_t code, uint32_t value) {
        for (const Slider& slider : SLIDERS) {
            if (slider.code == code)
                PrefSetValue(slider.value, value);
        }
        if (code == CHILD_CAMERA_FOV)
            GmCamSetFov(float(value));
        else if (code == CHILD_CAMERA_ROTATE)
            GmCamSetRotateSpeed(float(value) / 100);
    }

    // The list already shows the new item when this runs, so a refused choice has to be taken back
    // by selecting the current language again.
    void OnTextLanguage(uint32_t index) {
        uint32_t list = Child(UI_OPT_GENERAL_LANGUAGES);
        uint32_t language = CtlDropListGetItemValue(list, index);
        uint32_t current = UiGetLanguageForUse(UI_LANGUAGE_USE_TEXT);
        if (language == current)
            return;
        uint32_t reason = 0;
        if (UiSelectLanguage(language, UI_LANGUAGE_USE_TEXT, &reason)) {
            // With audio set to match the text, the audio language follows the new text language.
            // No reason is asked for, so a refusal there shows no dialog.
            if (PrefGetFlag(PREF_FLAG_LANGUAGE_AUDIO_MATCH_TEXT))
                UiSelectLanguage(language, UI_LANGUAGE_USE_AUDIO, nullptr);
            return;
        }
        // The dialog appears only if the current language was found in the list and selected
        // again.
        if (SelectByValue(list, current))
            ShowRefusal(reason, language);
    }

    void OnAudioLanguage(uint32_t index) {
        uint32_t list = Child(UI_OPT_GENERAL_AUDIO_LANGUAGES);
        uint32_t value = CtlDropListGetItemValue(list, index);
        bool match = value == UI_OPT_GENERAL_AUDIO_MATCHES_TEXT;
        // Read before the flag is overwritten below, because the code after a refusal needs the
        // old state.
        bool matchedBefore = PrefGetFlag(PREF_FLAG_LANGUAGE_AUDIO_MATCH_TEXT) != 0;
        if (match && matchedBefore)
            return;
        PrefSetFlag(PREF_FLAG_LANGUAGE_AUDIO_MATCH_TEXT, match);
        // The matching item's value is a marker, not a language, so it is replaced by the text
        // language before anything is selected.
        uint32_t wanted = match ? UiGetLanguageForUse(UI_LANGUAGE_USE_TEXT) : value;
        uint32_t current = UiGetLanguageForUse(UI_LANGUAGE_USE_AUDIO);
        uint32_t reason = 0;
        // When the wanted language is already in use nothing is selected, and only the change of
        // the flag remains.
        if (wanted == current || UiSelectLanguage(wanted, UI_LANGUAGE_USE_AUDIO, &reason))
            return;
        if (matchedBefore) {
            PrefSetFlag(PREF_FLAG_LANGUAGE_AUDIO_MATCH_TEXT, 1);
            CtlDropListSetSelection(list, 0);
        } else {
            SelectByValue(list, current);
        }
        ShowRefusal(reason, wanted);
    }

    // Measures all labels first, so that every row gets the same label width and the controls line
    // up: widths of 80, 120 and 95 would give each label at least 130. Each BeginRow is closed by
    // its own EndGroup, and the last EndGroup closes the column.
    void BuildLayout() override {
        float labelWidth = 0;
        for (const Pair& pair : PAIRS) {
            Vec2 size = {0, 0};
            FrameMeasure(&size, Child(pair.label), {0, 0});
            labelWidth = size.x > labelWidth ? size.x : labelWidth;
        }
        m_layout.BeginColumn(3, 0, false);
        m_layout.AddFrame(CHILD_HEADER, 3, 0, true);
        for (const Pair& pair : PAIRS) {
            m_layout.AddMargin(UI_OPT_ITEM_GAP, 0, 0);
            m_layout.BeginRow(3, 0, true);
            m_layout.AddFrameNode(pair.label, Ui::CLayout::LEFT | Ui::CLayout::TOP | Ui::CLayout::FLOW_H,
                                  {labelWidth + LABEL_EXTRA_WIDTH, 0}, Ui::CLayout::DIMS_MIN);
            m_layout.AddFrame(pair.control, 3, 0, true);
            m_layout.EndGroup();
        }
        // The boxes follow this table rather than the order of creation, each with the same gap
        // above it as the rows.
        for (uint32_t code : CHECK_LAYOUT_ORDER) {
            m_layout.AddMargin(UI_OPT_ITEM_GAP, 0, 0);
            m_layout.AddFrame(code, 0, 0, true);
        }
        m_layout.EndGroup();
    }

    // Indexed by language. An element is empty until its reply arrives and then holds the name
    // with its terminator.
    TArray<wchar_t> m_decodedNativeLanguageNames[NATIVE_NAMES];
};

}  // namespace

uint32_t DlgOptGeneralProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return CtlInstanceProc<GeneralPage>(hdr, data, result);
}
