// The advanced graphics panel of uioptgradvanced.h.
#include "ui/uioptgradvanced.h"

#include <algorithm>
#include <iterator>

#include "client/agentview/avapi.h"
#include "client/pref/pref.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctldroplist.h"
#include "engine/controls/ctlslider.h"
#include "engine/controls/ctltext.h"
#include "engine/frame/frnonclient.h"
#include "engine/gr/grdevice.h"
#include "engine/map/map.h"
#include "engine/services/postproc/postprocrender.h"
#include "engine/text/text.h"
#include "param/param.h"
#include "ui/uiapi.h"
#include "ui/uictlbtn.h"
#include "ui/uiint.h"
#include "ui/uioptgrquality.h"
#include "ui/uioptpage.h"

namespace {

const uint32_t ADVANCED_CHILD_HEADER = 0;
// Children below this report size changes of their texts.
const uint32_t ADVANCED_RELAYOUT_CODE_LIMIT = 15;

const uint32_t LABEL_COLOUR = 0xFFFFEAB8;
const uint32_t INTERFACE_TEXT_STYLE = 3;
const uint32_t AUTO_DETECT_STYLE = 0x220000;
const float GROUP_MARGIN = 5;
const float ADVANCED_LABEL_EXTRA_WIDTH = 25;
const float LABEL_MAX_WIDTH = 300;

// What changed since the last apply, for the settings applied only when the player touched them.
const uint32_t DIRTY_GAMMA = 0x1;
const uint32_t DIRTY_SHADERS = 0x2;
const uint32_t DIRTY_TEXTURE = 0x4;
const uint32_t DIRTY_VSYNC = 0x8;
const uint32_t DIRTY_ALL = DIRTY_GAMMA | DIRTY_SHADERS | DIRTY_TEXTURE | DIRTY_VSYNC;

// Gamma in 16.16 fixed point: 1.0, the slider's 0.5 and the step of its 1000 positions (3.0).
const uint32_t GAMMA_ONE = 0x10000;
const uint32_t GAMMA_LOWEST = 0x8000;
// 196608 in fixed point, about 196.6 steps of gamma for each slider position. The 64-bit type
// makes the products with it 64 bits wide too.
const uint64_t GAMMA_RANGE = 3 * 0x10000;
const uint32_t GAMMA_LAST_POSITION = UI_OPT_GR_GAMMA_POSITIONS - 1;
// The highest value the frame-rate list offers; Load brings a larger stored one down to it.
const uint32_t FPS_LIMIT_LAST = 3;

struct Item {
    uint32_t text;
    uint32_t value;
};

// One labelled drop list: the label's child code, name and text, then the same for the list
// itself. The array has room for five items and itemCount says how many are filled in; the rest
// are zero, and too high a count would offer them to the player as items.
struct List {
    uint32_t label;
    const wchar_t* labelName;
    uint32_t labelText;
    uint32_t code;
    const wchar_t* name;
    Item items[5];
    uint32_t itemCount;
};

// In the order they are made and laid out.
enum ListIndex : uint32_t { LIST_TERRAIN, LIST_REFLECTIONS, LIST_TEXTURE, LIST_SHADOWS, LIST_SHADERS, LIST_FPS_LIMIT };
// Load's array of values and the LIST_ constants index this table, so the three must keep the same
// order. An item's value is what gets stored, and it need not match its place: the texture list
// runs 2, 1, 0, so its first item stands for detail 2.
const List LISTS[] = {
    {1, L"TxtTerrainQlty", 1388, UI_OPT_GR_ADV_TERRAIN, L"CboTerrainQlty", {{1389, 1}, {1390, 2}, {1391, 3}}, 3},
    {2,
     L"TxtReflectQlty",
     1383,
     UI_OPT_GR_ADV_REFLECTIONS,
     L"CboReflectQlty",
     {{1384, 0}, {1385, 1}, {1386, 2}, {1387, 3}},
     4},
    {3, L"TxtTextureQlty", 1406, UI_OPT_GR_ADV_TEXTURE, L"CboTextureQlty", {{1407, 2}, {1408, 1}, {1409, 0}}, 3},
    {4,
     L"TxtShadowQlty",
     1400,
     UI_OPT_GR_ADV_SHADOWS,
     L"CboShadowQlty",
     {{1401, 0}, {1402, 1}, {1403, 2}, {1404, 3}, {100274, 4}},
     5},
    {5, L"TxtShaderQlty", 44168, UI_OPT_GR_ADV_SHADERS, L"CboShaderQlty", {{44169, 1}, {44170, 2}, {44171, 3}}, 3},
    {6, L"TxtFps", 78865, UI_OPT_GR_ADV_FPS_LIMIT, L"CboFpsLimit", {{1360, 0}, {78866, 1}, {78867, 2}, {78868, 3}}, 4},
};
const uint32_t GAMMA_LABEL = 7;

struct CheckBox {
    uint32_t code;
    const wchar_t* name;
    uint32_t text;
};

// OnChange recognises a check box by its code lying between UI_OPT_GR_ADV_FORCE_FILTERING and
// UI_OPT_GR_ADV_NO_LOD, 8 to 12. A box with a code outside that range would be shown but its
// changes ignored.
const CheckBox ADVANCED_CHECKS[] = {
    {UI_OPT_GR_ADV_FORCE_FILTERING, L"ChkForceFiltering", 73189},
    {UI_OPT_GR_ADV_POST_PROCESS, L"ChkPostProcess", 1365},
    {UI_OPT_GR_ADV_VSYNC, L"ChkVsync", 1369},
    {UI_OPT_GR_ADV_PLAYER_RESOLUTION, L"ChkPlayerResolution", 94122},
    {UI_OPT_GR_ADV_NO_LOD, L"ChkNoLod", 78869},
};
// Top to bottom as the player sees them, which differs from the order they are made in; the
// auto-detect button closes the column.
const uint32_t ADVANCED_CHECK_LAYOUT_ORDER[] = {
    UI_OPT_GR_ADV_VSYNC,  UI_OPT_GR_ADV_POST_PROCESS,      UI_OPT_GR_ADV_FORCE_FILTERING,
    UI_OPT_GR_ADV_NO_LOD, UI_OPT_GR_ADV_PLAYER_RESOLUTION, UI_OPT_GR_ADV_AUTO_DETECT};

// The controls themselves hold the panel's state. Load copies the current settings into them, and
// Apply reads them back and stores them; a change by the player or the auto-detect button ends in
// Apply, which then notifies the page. Besides the controls the object keeps only the dirty bits,
// which mark the settings the player touched, and whether the device supports post-processing.
class AdvancedPanel : public UiOptPage {
public:
    AdvancedPanel() : UiOptPage(ADVANCED_RELAYOUT_CODE_LIMIT) {}

private:
    void Build() override {
        // Post-processing can be switched only on a device that can do it.
        m_postProcessGate = PostProcIsSupported();
        FrameSetTitle(m_frameId, TextEncode(1349));
        AddLabel(ADVANCED_CHILD_HEADER, 0, 1366, L"TxtHeader");
        CtlTextSetTextStyle(Child(ADVANCED_CHILD_HEADER), UI_HEADER_TEXT_STYLE);
        for (const List& list : LISTS) {
            AddLabel(list.label, UI_OPT_LABEL_STYLE, list.labelText, list.labelName);
            CtlTextSetColor(Child(list.label), LABEL_COLOUR);
            AddDropList(list.code, list.name);
        }
        AddLabel(GAMMA_LABEL, UI_OPT_LABEL_STYLE, 1368, L"TxtGamma");
        CtlTextSetColor(Child(GAMMA_LABEL), LABEL_COLOUR);
        AddSlider(UI_OPT_GR_ADV_GAMMA, 0, int32_t(GAMMA_LAST_POSITION), L"SliderGamma");
        for (const CheckBox& check : ADVANCED_CHECKS)
            AddCheck(check.code, 0, check.text, false, check.name);
        FrameCreate(m_frameId, AUTO_DETECT_STYLE, UI_OPT_GR_ADV_AUTO_DETECT, UiCtlBtnProc,
                    const_cast<wchar_t*>(TextEncode(1367)), L"BtnAutoDetect");
        // This child exists only on Direct3D 9, so code that uses it must first check that Child
        // returns a frame, as BuildLayout does.
        if (GrDeviceGetInterface(nullptr) == GR_INTERFACE_DX9) {
            AddText(UI_OPT_GR_ADV_INTERFACE, 0, TextEncodeArgs(1370, TEXT_PARAM_SEG1, TextEncode(1372), TEXT_PARAM_END),
                    L"TxtInterface");
            CtlTextSetTextStyle(Child(UI_OPT_GR_ADV_INTERFACE), INTERFACE_TEXT_STYLE);
        }
        // A frame rate given as a parameter overrides the player's limit, so the list is shown but
        // cannot be changed.
        FrameEnable(Child(UI_OPT_GR_ADV_FPS_LIMIT), ParamGetValue(PARAM_VALUE_FPS) == 0);
        // Comes last because it fills and sets the controls made above.
        Load();
    }

    // A list is filled again each time: a setting no item offers (a terrain quality of 0 or 4 from
    // the preference file) leaves it without a selection, and applying then leaves that setting be.
    void Select(const List& list, uint32_t value) {
        uint32_t frame = Child(list.code);
        CtlDropListClear(frame);
        for (uint32_t item = 0; item < list.itemCount; ++item)
            CtlDropListAddItem(frame, TextEncode(list.items[item].text), list.items[item].value);
        SelectByValue(frame, value);
    }

    // Runs at the end of Build and again whenever the page sends UI_OPT_GR_ADVANCED_MSG_LOAD. It
    // reads from the map, the view, the device and the preferences and writes to the controls
    // alone; the dirty bits stay as they are.
    void Load() {
        // One value for each row of LISTS, in that order. The frame-rate limit is made unsigned
        // before it is capped, so a negative stored value becomes a huge one and ends up as 3, not
        // as an index below zero.
        const uint32_t values[std::size(LISTS)] = {
            MapGetPref(MAP_PREF_TEX_QUALITY),
            MapGetPref(MAP_PREF_REFLECTIONS),
            GrDeviceGetMetric(nullptr, GR_METRIC_TEXTURE_DETAIL),
            AvPrefGet(AV_PREF_SHADOWS),
            GrDeviceGetMetric(nullptr, GR_METRIC_SHADER_LEVEL),
            std::min(uint32_t(PrefGetEnum(PREF_ENUM_FPS_LIMIT)), FPS_LIMIT_LAST),
        };
        for (uint32_t list = 0; list < std::size(LISTS); ++list)
            Select(LISTS[list], values[list]);
        // Read from the full-screen mode even when the game runs in a window; Apply compares
        // against the same mode and writes both.
        uint32_t gamma = GrDeviceGetModeMetric(nullptr, GR_MODE_FULLSCREEN, GR_METRIC_GAMMA);
        CtlSliderSetValue(Child(UI_OPT_GR_ADV_GAMMA), int32_t(UiOptGrGammaPosition(gamma)));
        SetChecked(UI_OPT_GR_ADV_FORCE_FILTERING, GrDeviceGetMetric(nullptr, GR_METRIC_ANISOTROPIC) != 0);
        SetChecked(UI_OPT_GR_ADV_POST_PROCESS, m_postProcessGate && PostProcIsInitialised());
        SetChecked(UI_OPT_GR_ADV_VSYNC, GrDeviceGetMetric(nullptr, GR_METRIC_VSYNC) != 0);
        SetChecked(UI_OPT_GR_ADV_PLAYER_RESOLUTION, PrefGetFlag(PREF_FLAG_PLAYER_RESOLUTION) != 0);
        SetChecked(UI_OPT_GR_ADV_NO_LOD, PrefGetFlag(PREF_FLAG_NO_LOD) != 0);
    }

    void SetChecked(uint32_t code, bool checked) { CtlBtnSetChecked(Child(code), checked); }
    bool IsChecked(uint32_t code) const { return CtlBtnIsChecked(Child(code)); }

    // The value of `code`'s selected item; false when nothing is selected.
    bool Selected(uint32_t code, uint32_t* value) const {
        uint32_t index = CtlDropListGetSelection(Child(code));
        // With nothing selected the caller's value is left untouched, so it may be used only after
        // a true result. Apply relies on this when it shares one variable among its lists.
        if (index == CTL_DROPLIST_INDEX_NULL)
            return false;
        *value = CtlDropListGetItemValue(Child(code), index);
        return true;
    }

    // Device metrics the panel sets only when the player changed them and they differ.
    static bool Differs(uint32_t metric, uint32_t value) { return GrDeviceGetMetric(nullptr, metric) != value; }

    // Writes the whole panel, not just the control that changed: limits, shadows, map settings and
    // check boxes are stored again on each call. Shader level, texture detail, vertical sync and
    // gamma are held back unless their dirty bit is set and the device has another value. A list
    // without a selection is skipped, so its setting survives.
    void Apply() {
        uint32_t value = 0;
        if (Selected(UI_OPT_GR_ADV_FPS_LIMIT, &value)) {
            PrefSetEnum(PREF_ENUM_FPS_LIMIT, int32_t(value));
            UiSetFrameRateCap(0);
        }
        // The order of the tests matters: Selected must succeed before Differs looks at the value
        // it filled in.
        if ((m_dirty & DIRTY_SHADERS) && Selected(UI_OPT_GR_ADV_SHADERS, &value) &&
            Differs(GR_METRIC_SHADER_LEVEL, value)) {
            UiOptGrSetBothModes(GR_METRIC_SHADER_LEVEL, value);
            PrefSetEnum(PREF_ENUM_SHADER_QUALITY, int32_t(value));
        }
        if (Selected(UI_OPT_GR_ADV_SHADOWS, &value)) {
            AvPrefSet(AV_PREF_SHADOWS, value);
            PrefSetEnum(PREF_ENUM_SHADOW_QUALITY, int32_t(value));
        }
        if (Selected(UI_OPT_GR_ADV_TERRAIN, &value)) {
            MapSetPref(MAP_PREF_TEX_QUALITY, value);
            PrefSetEnum(PREF_ENUM_TERRAIN_QUALITY, int32_t(value));
        }
        if (Selected(UI_OPT_GR_ADV_REFLECTIONS, &value)) {
            MapSetPref(MAP_PREF_REFLECTIONS, value);
            PrefSetEnum(PREF_ENUM_REFLECTIONS, int32_t(value));
        }
        bool fullDetail = IsChecked(UI_OPT_GR_ADV_NO_LOD);
        MapSetPref(MAP_PREF_FULL_DETAIL, fullDetail);
        PrefSetFlag(PREF_FLAG_NO_LOD, fullDetail);
        if ((m_dirty & DIRTY_TEXTURE) && Selected(UI_OPT_GR_ADV_TEXTURE, &value) &&
            Differs(GR_METRIC_TEXTURE_DETAIL, value)) {
            UiOptGrSetBothModes(GR_METRIC_TEXTURE_DETAIL, value);
            PrefSetValue(PREF_VALUE_TEXTURE_LOD, value);
        }
        uint32_t filtering = IsChecked(UI_OPT_GR_ADV_FORCE_FILTERING);
        UiOptGrSetBothModes(GR_METRIC_ANISOTROPIC, filtering);
        PrefSetValue(PREF_VALUE_TEX_FILTER_MODE, filtering);
        if (m_postProcessGate)
            UiOptGrSetPostProcess(IsChecked(UI_OPT_GR_ADV_POST_PROCESS));
        // Follows the terrain, reflection and full-detail settings above, so that it works with
        // the new values.
        MapApplyTerrainPrefs();
        uint32_t vsync = IsChecked(UI_OPT_GR_ADV_VSYNC);
        if ((m_dirty & DIRTY_VSYNC) && Differs(GR_METRIC_VSYNC, vsync)) {
            UiOptGrSetBothModes(GR_METRIC_VSYNC, vsync);
            PrefSetFlag(PREF_FLAG_VERTICAL_SYNC, vsync);
        }
        // The slider is coarser than the stored gamma, which is why the dirty bit is needed. A
        // stored 1.0 is 65536 and shows as position 166, but position 166 converts back to 65405.
        // Without the bit, a change of shadows alone would find the two different and overwrite
        // the player's gamma.
        uint32_t gamma = UiOptGrGammaOfPosition(uint32_t(CtlSliderGetValue(Child(UI_OPT_GR_ADV_GAMMA))));
        if ((m_dirty & DIRTY_GAMMA) && GrDeviceGetModeMetric(nullptr, GR_MODE_FULLSCREEN, GR_METRIC_GAMMA) != gamma) {
            UiOptGrSetBothModes(GR_METRIC_GAMMA, gamma);
            PrefSetValue(PREF_VALUE_FULLSCREEN_GAMMA, gamma);
        }
        PrefSetFlag(PREF_FLAG_PLAYER_RESOLUTION, IsChecked(UI_OPT_GR_ADV_PLAYER_RESOLUTION));
        // The page answers by reading the device again, which moves its quality slider to match.
        FrameNotify(m_frameId, UI_OPT_GR_ADVANCED_NOTIFY_CHANGED, 0, nullptr);
        m_dirty = 0;
    }

    // Puts the recommended values into the controls and lets Apply store them, so the player sees
    // exactly what is being set. The shader and frame-rate lists are not touched and keep the
    // values they show.
    void AutoDetect() {
        PrefGraphics recommended;
        PrefGetRecommendedGraphics(true, &recommended);
        Select(LISTS[LIST_SHADOWS], recommended.shadow);
        Select(LISTS[LIST_TERRAIN], recommended.terrain);
        Select(LISTS[LIST_REFLECTIONS], recommended.reflections);
        Select(LISTS[LIST_TEXTURE], recommended.textureDetail);
        SetChecked(UI_OPT_GR_ADV_FORCE_FILTERING, recommended.fullQuality != 0);
        SetChecked(UI_OPT_GR_ADV_POST_PROCESS, recommended.postProcess != 0);
        SetChecked(UI_OPT_GR_ADV_VSYNC, true);
        SetChecked(UI_OPT_GR_ADV_PLAYER_RESOLUTION, false);
        SetChecked(UI_OPT_GR_ADV_NO_LOD, false);
        CtlSliderSetValue(Child(UI_OPT_GR_ADV_GAMMA), int32_t(UiOptGrGammaPosition(GAMMA_ONE)));
        // No control was changed by hand here, so the bits are set directly; otherwise Apply would
        // skip texture detail, vertical sync and gamma. Differs and the gamma comparison still
        // hold back values the device already has.
        m_dirty = DIRTY_ALL;
        Apply();
    }

    // Sorts notifications by child. Lists, slider and check boxes mark a dirty bit where their
    // setting has one and then apply; the bit has to be set first, since Apply tests it and clears
    // it at the end.
    void OnChange(const FrameNotifyRecord& note) override {
        switch (note.childCode) {
        case UI_OPT_GR_ADV_TEXTURE:
        case UI_OPT_GR_ADV_SHADERS:
        case UI_OPT_GR_ADV_TERRAIN:
        case UI_OPT_GR_ADV_REFLECTIONS:
        case UI_OPT_GR_ADV_SHADOWS:
        case UI_OPT_GR_ADV_FPS_LIMIT:
            if (note.notifyId != CTL_DROPLIST_NOTIFY_SELECTED)
                return;
            if (note.childCode == UI_OPT_GR_ADV_TEXTURE)
                m_dirty |= DIRTY_TEXTURE;
            else if (note.childCode == UI_OPT_GR_ADV_SHADERS)
                m_dirty |= DIRTY_SHADERS;
            Apply();
            return;
        case UI_OPT_GR_ADV_GAMMA:
            if (note.notifyId != CTLSLIDER_NOTIFY_CHANGED)
                return;
            m_dirty |= DIRTY_GAMMA;
            Apply();
            return;
        case UI_OPT_GR_ADV_AUTO_DETECT:
            if (note.notifyId == CTLBTN_NOTIFY_CLICK)
                AutoDetect();
            return;
        default: break;
        }
        // Relies on the five check box codes being consecutive.
        bool isCheck = note.childCode >= UI_OPT_GR_ADV_FORCE_FILTERING && note.childCode <= UI_OPT_GR_ADV_NO_LOD;
        if (!isCheck || (note.notifyId != CTLBTN_NOTIFY_CHECKED && note.notifyId != CTLBTN_NOTIFY_UNCHECKED))
            return;
        if (note.childCode == UI_OPT_GR_ADV_VSYNC)
            m_dirty |= DIRTY_VSYNC;
        Apply();
    }

    // Sent by the page after its quality slider has set a preset, which changes these settings
    // behind the panel's back.
    void OnPageMessage(const FrameMsgHdr* hdr, void*) override {
        if (hdr->msgId == UI_OPT_GR_ADVANCED_MSG_LOAD)
            Load();
    }

    // Labels share one width, so the controls beside them line up. It is the widest label plus 25,
    // capped at 300: a widest label of 180 gives 205, one of 290 gives 300. The labels are
    // measured on each run, so a change of their texts carries through.
    void BuildLayout() override {
        float labelWidth = 0;
        for (const List& list : LISTS)
            labelWidth = std::max(labelWidth, MeasuredWidth(list.label));
        labelWidth = std::max(labelWidth, MeasuredWidth(GAMMA_LABEL));
        labelWidth = std::min(labelWidth + ADVANCED_LABEL_EXTRA_WIDTH, LABEL_MAX_WIDTH);
        m_layout.BeginColumn(3, 0, false);
        m_layout.AddFrame(ADVANCED_CHILD_HEADER, 3, 0, true);
        m_layout.BeginColumn(3, 0, true)->SetMargins({GROUP_MARGIN, GROUP_MARGIN, GROUP_MARGIN, GROUP_MARGIN});
        for (const List& list : LISTS)
            Row(list.label, list.code, labelWidth);
        Row(GAMMA_LABEL, UI_OPT_GR_ADV_GAMMA, labelWidth);
        m_layout.EndGroup();
        for (uint32_t code : ADVANCED_CHECK_LAYOUT_ORDER) {
            m_layout.AddFrame(code, 0, 0, true);
            m_layout.AddMargin(UI_OPT_ITEM_GAP, 0, 0);
        }
        // Missing unless the device is Direct3D 9.
        if (Child(UI_OPT_GR_ADV_INTERFACE))
            m_layout.AddFrame(UI_OPT_GR_ADV_INTERFACE, 3, 0, true);
        m_layout.EndGroup();
    }

    float MeasuredWidth(uint32_t code) const {
        Vec2 size = {0, 0};
        FrameMeasure(&size, Child(code), {0, 0});
        return size.x;
    }

    // The label takes a fixed width and the control follows it in the same row.
    void Row(uint32_t label, uint32_t control, float labelWidth) {
        m_layout.BeginRow(3, 0, true);
        m_layout.AddFrameNode(label, Ui::CLayout::LEFT | Ui::CLayout::TOP | Ui::CLayout::FLOW_H, {labelWidth, 0},
                              Ui::CLayout::DIMS_FIXED);
        m_layout.AddFrame(control, 3, 0, true);
        m_layout.EndGroup();
    }

    // Set once in Build. While false, the box loads unchecked and Apply leaves post-processing
    // alone.
    bool m_postProcessGate = false;
    // DIRTY_ bits gathered since the last Apply, which sets them back to 0.
    uint32_t m_dirty = 0;
};

}  // namespace

uint32_t UiOptGrGammaPosition(uint32_t gamma) {
    if (gamma == 0)
        gamma = GAMMA_ONE;
    // Also keeps the subtraction below from wrapping round: 0x4000 less 0x8000 would be a huge
    // unsigned number and land on the last position.
    if (gamma <= GAMMA_LOWEST)
        return 0;
    // Rounds down: 1.0 is 65536, less 32768 leaves 32768, times 1000 over 196608 is 166.67, so
    // position 166. In 32 bits the product would overflow for a gamma above about 66.
    uint64_t position = uint64_t(gamma - GAMMA_LOWEST) * GAMMA_LAST_POSITION / GAMMA_RANGE;
    // Gamma above 3.5 stays on the last position: 5.0 works out as 1500 and becomes 1000.
    return uint32_t(std::min<uint64_t>(position, GAMMA_LAST_POSITION));
}

// Rounded up, so that the position's gamma reads back as the position: rounded down, as a plain
// conversion would, it reads back one position lower and the slider creeps down with each store.
uint32_t UiOptGrGammaOfPosition(uint32_t position) {
    // A position past the end counts as the last one, so the result never exceeds 0x38000.
    uint64_t steps = uint64_t(std::min(position, GAMMA_LAST_POSITION)) * GAMMA_RANGE;
    // For position 166 the exact offset is 32636.928. Rounded up to 32637 it gives gamma 65405,
    // which reads back as 166; 32636 would read back as 165.
    return GAMMA_LOWEST + uint32_t((steps + GAMMA_LAST_POSITION - 1) / GAMMA_LAST_POSITION);
}

uint32_t DlgOptGrAdvancedProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return CtlInstanceProc<AdvancedPanel>(hdr, data, result);
}
