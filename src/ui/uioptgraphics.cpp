// The graphics page of uioptgraphics.h.
#include "ui/uioptgraphics.h"

#include <cstdio>

#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "client/alert/alert.h"
#include "client/pref/pref.h"
#include "engine/const/consttext.h"
#include "engine/controls/ctldlgmsg.h"
#include "engine/controls/ctldroplist.h"
#include "engine/controls/ctlslider.h"
#include "engine/controls/ctltext.h"
#include "engine/event/event.h"
#include "engine/frame/frinput.h"
#include "engine/gr/grdevice.h"
#include "engine/text/text.h"
#include "ui/uictldlg.h"
#include "ui/uictlskins.h"
#include "ui/uidlgtimeout.h"
#include "ui/uiint.h"
#include "ui/uioptgradvanced.h"
#include "ui/uioptgrmodes.h"
#include "ui/uioptgrquality.h"
#include "ui/uioptpage.h"

namespace {

const uint32_t GRAPHICS_CHILD_HEADER = 10;
const uint32_t CHILD_RESOLUTION_LABEL = 1;
const uint32_t CHILD_REFRESH_LABEL = 2;
const uint32_t CHILD_MULTI_SAMPLE_LABEL = 3;
const uint32_t CHILD_QUALITY_LABEL = 4;
const uint32_t CHILD_QUALITY_LOW = 5;
const uint32_t CHILD_QUALITY_HIGH = 6;
const uint32_t CHILD_SCALE_LABEL = 7;
// Children below this report size changes of their texts.
const uint32_t GRAPHICS_RELAYOUT_CODE_LIMIT = 8;

const float LEFT_COLUMN_WIDTH = 300;
const float ROW_GAP = 3;
const float QUALITY_TEXTS_GAP = 1;
const uint32_t QUALITY_HIGH_STYLE = 0x8000;

// Interface sizes the player may choose, as the preference keeps them; the smallest screens
// always take the smallest.
const struct {
    // The list keeps unsigned item values, so -1 is stored as 0xFFFFFFFF and OnScale turns it back
    // into -1.
    int32_t size;
    uint32_t text;
} UI_SIZES[] = {{-1, 1397}, {0, 1396}, {1, 1398}, {2, 1399}};
// Both sides of the screen must be larger than these, not equal: at 1024 x 600 the size still
// cannot be chosen.
const uint32_t SCALE_MIN_WIDTH = 800;
const uint32_t SCALE_MIN_HEIGHT = 600;

// The input-method state in which the device draws in its dialog mode, without anti-aliasing.
const uint32_t IME_STATE_DIALOG = 3;

// Indexed by a windowed entry's windowedKind, so the order must follow those values.
const uint32_t TEXT_WINDOWED[UI_GR_WINDOWED_KINDS] = {1351, 78864, 100267};
const uint32_t TEXT_RESOLUTION = 1352;
const uint32_t TEXT_RATE = 1354;
const uint32_t TEXT_DEFAULT_RATE = 1355;
const uint32_t TEXT_REFUSED = 1356;
const uint32_t TEXT_CONFIRM = 1373;
const uint32_t TEXT_KEEP = 1374;
const uint32_t TEXT_REVERT = 30;
const uint32_t TEXT_OK = 23;
const uint32_t CONFIRM_SECONDS = 15;
const uint32_t CONFIRM_STYLE = FRAME_STYLE_POPUP;
const uint32_t ERROR_STYLE = 0x88020;
const uint32_t NATIVE_ALERT_TEXT = 60;

struct MultiSampleLevel {
    uint32_t capability;  // 0: always offered
    uint32_t text;
};

// A row's place in the table is the level handed to the device and stored in the preference.
// Reordering rows or inserting one in the middle would change the meaning of stored settings.
const MultiSampleLevel MULTI_SAMPLE_LEVELS[] = {
    {0, 1360}, {0x400, 1361}, {0x800, 1362}, {0x1000, 1363}, {0x2000, 100268},
};
const uint32_t MULTI_SAMPLE_LEVEL_COUNT = sizeof(MULTI_SAMPLE_LEVELS) / sizeof(MULTI_SAMPLE_LEVELS[0]);

// What applying the lists found.
const uint32_t APPLY_REFUSED = 0x1;
// Set when the full-screen size, the rate or a switch to full screen changed. Window kinds and
// anti-aliasing do not set it, so these take effect without a question.
const uint32_t APPLY_NEEDS_CONFIRMATION = 0x2;

// The device the interface draws with: the default one.
const HGrDevice DEVICE = nullptr;

// A choice in the resolution, refresh or anti-aliasing list is applied at once and then settled in
// one of three ways. A refused one is reverted and reported, a risky one waits for the player's
// answer in a timed dialog, and any other is remembered as the new good state. That state is three
// list indices, one kept in each list's user word. The interface size, the quality slider and the
// advanced panel bypass this and take effect directly.
class GraphicsPage : public UiOptPage {
public:
    GraphicsPage() : UiOptPage(GRAPHICS_RELAYOUT_CODE_LIMIT) {}

private:
    void Build() override {
        AddLabel(GRAPHICS_CHILD_HEADER, 0, 1349, L"TxtHeader");
        CtlTextSetTextStyle(Child(GRAPHICS_CHILD_HEADER), UI_HEADER_TEXT_STYLE);
        AddLabel(CHILD_RESOLUTION_LABEL, 0, 1350, L"TxtResolution");
        AddDropList(UI_OPT_GR_RESOLUTION, L"DropResolution");
        AddLabel(CHILD_REFRESH_LABEL, 0, 1353, L"TxtRefresh");
        AddDropList(UI_OPT_GR_REFRESH, L"DropRefresh");
        AddLabel(CHILD_MULTI_SAMPLE_LABEL, 0, 1364, L"TxtMultiSample");
        AddDropList(UI_OPT_GR_MULTI_SAMPLE, L"DropMultiSample");
        AddLabel(CHILD_SCALE_LABEL, 0, 1395, L"TxtScale");
        AddDropList(UI_OPT_GR_SCALE, L"DropScale");
        AddLabel(CHILD_QUALITY_LABEL, 0, 1357, L"TxtQualityLabel");
        AddLabel(CHILD_QUALITY_LOW, 0, 1358, L"TxtQualityLow");
        AddLabel(CHILD_QUALITY_HIGH, QUALITY_HIGH_STYLE, 1359, L"TxtQualityHigh");
        AddSlider(UI_OPT_GR_QUALITY, 0, UI_OPT_GR_QUALITY_PRESETS - 1, L"SliderQuality");
        FrameCreate(m_frameId, 0, UI_OPT_GR_ADVANCED, DlgOptGrAdvancedProc, nullptr, L"Advanced");
        for (uint32_t message : {FRAME_MSG_IME_STATE, FRAME_MSG_SCREEN_SIZE})
            FrameSubscribe(m_frameId, message);
        // The lists are filled before ReadDevice selects in them, and Remember comes last so that
        // the first good state is what the device runs now.
        FillMultiSample();
        FillScale();
        FillModes();
        ReadDevice();
        Remember();
    }

    void FillMultiSample() {
        uint32_t list = Child(UI_OPT_GR_MULTI_SAMPLE);
        uint32_t caps = GrDeviceGetMetric(DEVICE, GR_METRIC_CAPS);
        for (uint32_t level = 0; level < MULTI_SAMPLE_LEVEL_COUNT; ++level) {
            // Levels the device cannot do are left out, so an item's index and its level can
            // differ. With capabilities 0x400 and 0x1000 the items carry levels 0, 1 and 3, and
            // index 2 means level 3; use the item's value, not its index.
            uint32_t capability = MULTI_SAMPLE_LEVELS[level].capability;
            if (capability && !(caps & capability))
                continue;
            CtlDropListAddItem(list, TextEncode(MULTI_SAMPLE_LEVELS[level].text), level);
        }
    }

    void FillScale() {
        uint32_t list = Child(UI_OPT_GR_SCALE);
        CtlDropListClear(list);
        for (const auto& size : UI_SIZES)
            CtlDropListAddItem(list, TextEncode(size.text), uint32_t(size.size));
        SelectByValue(list, uint32_t(FrameGetUiSize()));
        FrameEnable(list, ScaleIsChoosable());
    }

    static bool ScaleIsChoosable() {
        return GrDeviceGetMetric(DEVICE, GR_METRIC_WIDTH) > SCALE_MIN_WIDTH &&
               GrDeviceGetMetric(DEVICE, GR_METRIC_HEIGHT) > SCALE_MIN_HEIGHT && !FrameIsUiSizeAuto();
    }

    // Shows the first item, the smallest size, when the screen is too small, the size is automatic
    // or the current size is not in the list. Only the display changes here; the stored preference
    // is left alone, so the player's choice is kept.
    void OnScreenSize() {
        uint32_t list = Child(UI_OPT_GR_SCALE);
        bool choosable = ScaleIsChoosable();
        if (!choosable || !SelectByValue(list, uint32_t(FrameGetUiSize())))
            CtlDropListSetSelection(list, 0);
        FrameEnable(list, choosable);
    }

    // Takes effect and is stored immediately, with no confirmation and no part in Revert.
    void OnScale(uint32_t index) {
        int32_t size = int32_t(CtlDropListGetItemValue(Child(UI_OPT_GR_SCALE), index));
        FrameSetUiSize(size);
        PrefSetEnum(PREF_ENUM_UI_SCALE, size);
    }

    // Adds one item for each table entry, in table order, so list index and entry number are the
    // same. CurrentEntry's result can therefore be used as a selection. The list is not cleared
    // first: calling this twice would double its items.
    void FillModes() {
        UiOptGrModesFill(GrDeviceGetInterface(DEVICE), &m_modes);
        uint32_t list = Child(UI_OPT_GR_RESOLUTION);
        for (uint32_t entry = 0; entry < m_modes.modes.Count(); ++entry) {
            const UiOptGrMode& mode = m_modes.modes[entry];
            if (mode.mode == GR_MODE_WINDOWED) {
                CtlDropListAddItem(list, TextEncode(TEXT_WINDOWED[mode.windowedKind]), entry);
                continue;
            }
            wchar_t size[32];
            // Two 32-bit numbers of up to ten digits and the separator take 23 characters, so 32
            // leave room for the terminator.
            swprintf(size, sizeof(size) / sizeof(size[0]), L"%u x %u", mode.width, mode.height);
            CtlDropListAddItem(list, TextEncodeArgs(TEXT_RESOLUTION, TEXT_PARAM_STR1, size, TEXT_PARAM_END), entry);
        }
    }

    // Rebuilds the rates for one table entry and selects the first, so whatever rate was selected
    // before is lost; callers that want another must select it afterwards. The list can be used
    // only for full-screen entries.
    void FillRefresh(uint32_t entry) {
        uint32_t list = Child(UI_OPT_GR_REFRESH);
        CtlDropListClear(list);
        const UiOptGrMode& mode = m_modes.modes[entry];
        for (uint32_t index = 0; index < mode.refreshCount; ++index) {
            uint32_t rate = UiOptGrModesGetRate(m_modes, entry, index);
            // A rate of 0 stands for the default rate and gets a text without a number.
            const wchar_t* text =
                rate ? TextEncodeArgs(TEXT_RATE, TEXT_PARAM_NUM1, rate, TEXT_PARAM_END) : TextEncode(TEXT_DEFAULT_RATE);
            CtlDropListAddItem(list, text, rate);
        }
        CtlDropListSetSelection(list, 0);
        FrameEnable(list, mode.mode == GR_MODE_FULLSCREEN);
    }

    uint32_t CurrentEntry() const {
        uint32_t current = GrDeviceGetMode(DEVICE);
        uint32_t kind = GrDeviceGetMetric(DEVICE, GR_METRIC_WINDOW_STYLE);
        uint32_t width = GrDeviceGetMetric(DEVICE, GR_METRIC_WIDTH);
        uint32_t height = GrDeviceGetMetric(DEVICE, GR_METRIC_HEIGHT);
        for (uint32_t entry = 0; entry < m_modes.modes.Count(); ++entry) {
            const UiOptGrMode& mode = m_modes.modes[entry];
            if (mode.mode != current || mode.windowedKind != kind)
                continue;
            // A windowed entry matches whatever size the window has; a full-screen one must match
            // width and height.
            if (mode.mode == GR_MODE_WINDOWED || (mode.width == width && mode.height == height))
                return entry;
        }
        // Nothing matched: the first entry is shown, so that the resolution list is not left
        // without a selection.
        return 0;
    }

    // Sets the controls from what the device runs now, without changing the device. The resolution
    // comes first because the rates on offer depend on it.
    void ReadDevice() {
        uint32_t entry = CurrentEntry();
        CtlDropListSetSelection(Child(UI_OPT_GR_RESOLUTION), entry);
        FillRefresh(entry);
        uint32_t refresh = Child(UI_OPT_GR_REFRESH);
        // The device may run at a rate this entry does not list; the first one is shown then.
        if (!SelectByValue(refresh, GrDeviceGetMetric(DEVICE, GR_METRIC_REFRESH_RATE)))
            CtlDropListSetSelection(refresh, 0);
        ReadMultiSample();
        CtlSliderSetValue(Child(UI_OPT_GR_QUALITY), int32_t(UiOptGrQualityGet()));
    }

    void ReadMultiSample() {
        uint32_t multiSample = Child(UI_OPT_GR_MULTI_SAMPLE);
        SelectByValue(multiSample, GrDeviceGetMetric(DEVICE, GR_METRIC_ANTIALIAS));
        // A lockable back buffer rules anti-aliasing out in full screen.
        bool locked = GrDeviceGetMode(DEVICE) == GR_MODE_FULLSCREEN &&
                      GrDeviceGetModeMetric(DEVICE, GR_MODE_FULLSCREEN, GR_METRIC_DIALOG_MODE) != 0;
        FrameEnable(multiSample, !locked);
    }

    // Each list keeps the index last confirmed in its user word.
    void Remember() {
        // Indices are stored, not values. They stay valid for the resolution and anti-aliasing
        // lists because those are filled just once, while the refresh index holds only for the
        // rates of the remembered resolution.
        for (uint32_t code : {UI_OPT_GR_RESOLUTION, UI_OPT_GR_REFRESH, UI_OPT_GR_MULTI_SAMPLE})
            FrameSetUserData(Child(code), CtlDropListGetSelection(Child(code)));
    }

    // Carries the three lists over to the device and returns APPLY_ bits. Both a new choice and
    // Revert go through here, so the lists must already show what is wanted. The three lists need
    // a selection, except the refresh list for a windowed entry, where it is not read.
    uint32_t ApplyLists() {
        uint32_t entry = CtlDropListGetSelection(Child(UI_OPT_GR_RESOLUTION));
        ASSERT_MSG(entry != CTL_DROPLIST_INDEX_NULL, "resIndex != CTL_DROPLIST_INDEX_NULL");
        const UiOptGrMode& mode = m_modes.modes[CtlDropListGetItemValue(Child(UI_OPT_GR_RESOLUTION), entry)];
        uint32_t result = 0;
        if (mode.mode == GR_MODE_WINDOWED) {
            // Compared with the windowed mode's own setting, not the current mode's, since the
            // device may still be in full screen.
            if (mode.windowedKind != GrDeviceGetModeMetric(DEVICE, GR_MODE_WINDOWED, GR_METRIC_WINDOW_STYLE)) {
                GrDeviceSetModeMetric(DEVICE, GR_MODE_WINDOWED, GR_METRIC_WINDOW_STYLE, mode.windowedKind);
                PrefSetValue(PREF_VALUE_SCREEN_BORDERLESS, mode.windowedKind);
            }
        } else {
            // The metrics are set before the switch of mode below, so that full screen starts with
            // the chosen size and rate.
            result |= SetFullscreenMetric(GR_METRIC_WIDTH, mode.width);
            result |= SetFullscreenMetric(GR_METRIC_HEIGHT, mode.height);
            uint32_t refresh = CtlDropListGetSelection(Child(UI_OPT_GR_REFRESH));
            ASSERT_MSG(refresh != CTL_DROPLIST_INDEX_NULL, "refreshIndex != CTL_DROPLIST_INDEX_NULL");
            uint32_t rate = CtlDropListGetItemValue(Child(UI_OPT_GR_REFRESH), refresh);
            if (SetFullscreenMetric(GR_METRIC_REFRESH_RATE, rate)) {
                PrefSetValue(PREF_VALUE_REFRESH, rate);
                result |= APPLY_NEEDS_CONFIRMATION;
            }
        }
        if (GrDeviceGetMode(DEVICE) != mode.mode) {
            GrDeviceSetMode(DEVICE, mode.mode);
            // Full screen is stored by the root frame once it has been laid out in it.
            if (mode.mode == GR_MODE_WINDOWED)
                PrefSetFlag(PREF_FLAG_WINDOWED, 1);
            else
                result |= APPLY_NEEDS_CONFIRMATION;
        }
        // After the mode is settled, because the current level is looked up for the mode being
        // entered.
        ApplyMultiSample(mode.mode);
        // Asks the device to take what was set above. A refusal is added to the other bits, so a
        // result can hold both and the caller must test for refusal first.
        if (!GrDeviceApplySettings(DEVICE))
            result |= APPLY_REFUSED;
        return result;
    }

    // Leaves an equal value alone and returns 0, so choosing the resolution already in use raises
    // no question.
    static uint32_t SetFullscreenMetric(uint32_t metric, uint32_t value) {
        if (GrDeviceGetModeMetric(DEVICE, GR_MODE_FULLSCREEN, metric) == value)
            return 0;
        GrDeviceSetModeMetric(DEVICE, GR_MODE_FULLSCREEN, metric, value);
        return APPLY_NEEDS_CONFIRMATION;
    }

    void ApplyMultiSample(uint32_t mode) {
        uint32_t list = Child(UI_OPT_GR_MULTI_SAMPLE);
        uint32_t index = CtlDropListGetSelection(list);
        ASSERT_MSG(index != CTL_DROPLIST_INDEX_NULL, "multiSampleIndex != CTL_DROPLIST_INDEX_NULL");
        uint32_t level = CtlDropListGetItemValue(list, index);
        if (level == GrDeviceGetModeMetric(DEVICE, mode, GR_METRIC_ANTIALIAS))
            return;
        GrDeviceSetModeMetric(DEVICE, GR_MODE_WINDOWED, GR_METRIC_ANTIALIAS, level);
        // In dialog mode full screen must stay without anti-aliasing, so only the windowed mode
        // gets the new level.
        if (!GrDeviceGetModeMetric(DEVICE, GR_MODE_FULLSCREEN, GR_METRIC_DIALOG_MODE))
            GrDeviceSetModeMetric(DEVICE, GR_MODE_FULLSCREEN, GR_METRIC_ANTIALIAS, level);
        PrefSetEnum(PREF_ENUM_MULTI_SAMPLE, int32_t(level));
    }

    // Settles the outcome of a new choice. Remember runs here only when there is nothing to
    // confirm; otherwise the indices from before the choice must survive until the player answers,
    // since Revert restores them.
    void ApplyAndConfirm() {
        uint32_t result = ApplyLists();
        if (result & APPLY_REFUSED) {
            // The working settings are put back before the message box is made, so that the box
            // can be drawn.
            Revert();
            ShowRefusal();
        } else if (result & APPLY_NEEDS_CONFIRMATION) {
            AskToKeep();
        } else {
            Remember();
        }
    }

    void ShowRefusal() {
        DlgMsgCreate create = {TextEncode(TEXT_REFUSED)};
        uint32_t box = FrameCreate(m_frameId, ERROR_STYLE, UI_OPT_GR_ERROR, UiCtlMsgBoxProc, &create, nullptr);
        FramePushClass(box, UiCtlDlgProc, 0);
        FrameSendMessage(box, DLGMSG_MSG_SET_BUTTON_5, const_cast<wchar_t*>(TextEncode(TEXT_OK)), nullptr);
    }

    // Button 4 reverts and button 6 keeps; OnChange receives the answer under the child code
    // UI_OPT_GR_TIMEOUT. Until then the new settings run but are not remembered.
    void AskToKeep() {
        uint32_t dialog = FrameCreate(m_frameId, CONFIRM_STYLE, UI_OPT_GR_TIMEOUT, DlgTimeoutProc,
                                      const_cast<wchar_t*>(TextEncode(TEXT_CONFIRM)), nullptr);
        FramePushClass(dialog, UiCtlDlgProc, 0);
        FrameSendMessage(dialog, DLGMSG_MSG_SET_BUTTON_4, const_cast<wchar_t*>(TextEncode(TEXT_REVERT)), nullptr);
        FrameSendMessage(dialog, DLGMSG_MSG_SET_BUTTON_6, const_cast<wchar_t*>(TextEncode(TEXT_KEEP)), nullptr);
        DlgTimeoutStart(dialog, CONFIRM_SECONDS);
    }

    // Puts the remembered indices back into the lists and applies them like any other choice. The
    // confirmation bit in the result is ignored on purpose: these settings are known to work, and
    // asking again would loop.
    void Revert() {
        uint32_t resolution = Child(UI_OPT_GR_RESOLUTION);
        uint32_t entry = uint32_t(FrameGetUserData(resolution));
        CtlDropListSetSelection(resolution, entry);
        // Must come before the refresh index is restored: it refills the list with the old
        // resolution's rates and selects the first.
        FillRefresh(CtlDropListGetItemValue(resolution, entry));
        for (uint32_t code : {UI_OPT_GR_REFRESH, UI_OPT_GR_MULTI_SAMPLE})
            CtlDropListSetSelection(Child(code), uint32_t(FrameGetUserData(Child(code))));
        if (!(ApplyLists() & APPLY_REFUSED))
            return;
        // Neither the new settings nor the last good ones run: nothing can be shown any more.
        LogMsg(2, "Graphics options: the device refused the previous settings too");
        AlertShow(ConstTextEmbGet(NATIVE_ALERT_TEXT), 0);
        EventQuitAll();
    }

    // Dialog, quality slider and advanced panel are dealt with first and return, so what follows
    // can treat the notification as coming from a drop list, whose value is the index of the
    // chosen item.
    void OnChange(const FrameNotifyRecord& note) override {
        if (note.childCode == UI_OPT_GR_TIMEOUT) {
            if (note.notifyId == DLGMSG_NOTIFY_BUTTON_6)
                Remember();
            else if (note.notifyId == DLGMSG_NOTIFY_BUTTON_4)
                Revert();
            return;
        }
        if (note.childCode == UI_OPT_GR_QUALITY) {
            if (note.notifyId == CTLSLIDER_NOTIFY_CHANGED) {
                UiOptGrQualitySet(uint32_t(note.value));
                // The preset changed settings the panel shows, so it has to load them again.
                FrameSendMessage(Child(UI_OPT_GR_ADVANCED), UI_OPT_GR_ADVANCED_MSG_LOAD, nullptr, nullptr);
            }
            return;
        }
        if (note.childCode == UI_OPT_GR_ADVANCED) {
            // The panel has applied a change of its own; reading the device again moves the
            // quality slider to the preset that now fits.
            if (note.notifyId == UI_OPT_GR_ADVANCED_NOTIFY_CHANGED)
                ReadDevice();
            return;
        }
        if (note.notifyId != CTL_DROPLIST_NOTIFY_SELECTED)
            return;
        if (note.childCode == UI_OPT_GR_SCALE)
            OnScale(uint32_t(note.value));
        // A new resolution brings its own rates, and ApplyLists reads the rate from the list, so
        // the list is refilled before anything is applied. The first rate is used even if the old
        // one is offered too.
        if (note.childCode == UI_OPT_GR_RESOLUTION)
            FillRefresh(CtlDropListGetItemValue(Child(UI_OPT_GR_RESOLUTION), uint32_t(note.value)));
        if (note.childCode == UI_OPT_GR_RESOLUTION || note.childCode == UI_OPT_GR_REFRESH ||
            note.childCode == UI_OPT_GR_MULTI_SAMPLE)
            ApplyAndConfirm();
    }

    void OnPageMessage(const FrameMsgHdr* hdr, void* data) override {
        switch (hdr->msgId) {
        case FRAME_MSG_LAYOUT:
            ReadDevice();
            // While the dialog is open the lists show settings the player has not accepted yet.
            // Remembering them would leave Revert with nothing to go back to.
            if (!Child(UI_OPT_GR_TIMEOUT))
                Remember();
            break;
        case FRAME_MSG_IME_STATE:
            // The second word of the message's data is the new state. Entering the dialog state
            // can rule anti-aliasing out, so that list is brought up to date.
            if (static_cast<const uint32_t*>(data)[1] == IME_STATE_DIALOG)
                ReadMultiSample();
            break;
        case FRAME_MSG_SCREEN_SIZE: OnScreenSize(); break;
        default: break;
        }
    }

    // The four lists stand in two columns, each label row above the row of its lists; below come
    // the quality texts, the slider and the advanced panel.
    void BuildLayout() override {
        m_layout.BeginColumn(3, 0, false);
        m_layout.AddFrame(GRAPHICS_CHILD_HEADER, 3, 0, true);
        const uint32_t rows[][2] = {
            {CHILD_RESOLUTION_LABEL, CHILD_REFRESH_LABEL},
            {UI_OPT_GR_RESOLUTION, UI_OPT_GR_REFRESH},
            {CHILD_SCALE_LABEL, CHILD_MULTI_SAMPLE_LABEL},
            {UI_OPT_GR_SCALE, UI_OPT_GR_MULTI_SAMPLE},
        };
        for (const auto& row : rows) {
            m_layout.AddMargin(ROW_GAP, 0, 0);
            m_layout.BeginRow(3, 0, true);
            // The fixed width of the left cell makes the right-hand column start at the same place
            // in the four rows.
            m_layout.AddFrameNode(row[0], Ui::CLayout::LEFT | Ui::CLayout::TOP | Ui::CLayout::FLOW_H,
                                  {LEFT_COLUMN_WIDTH, 0}, Ui::CLayout::DIMS_FIXED);
            m_layout.AddFrame(row[1], 3, 0, true);
            m_layout.EndGroup();
        }
        m_layout.AddMargin(ROW_GAP, 0, 0);
        m_layout.AddFrame(CHILD_QUALITY_LABEL, 3, 0, true);
        m_layout.AddMargin(QUALITY_TEXTS_GAP, 0, 0);
        // The low and high texts share one row directly above the slider whose ends they describe.
        m_layout.BeginRow(3, 0, true);
        m_layout.AddFrame(CHILD_QUALITY_LOW, 0, 0, true);
        m_layout.AddFrame(CHILD_QUALITY_HIGH, 2, 0, true);
        m_layout.EndGroup();
        m_layout.AddMargin(ROW_GAP, 0, 0);
        m_layout.AddFrame(UI_OPT_GR_QUALITY, 3, 0, true);
        m_layout.AddMargin(ROW_GAP, 0, 0);
        m_layout.AddFrame(UI_OPT_GR_ADVANCED, 3, 0, true);
        m_layout.EndGroup();
    }

    // Filled once in Build. The resolution list's item values are indices into it, so refilling it
    // without rebuilding the list would make them point at other modes.
    UiOptGrModeTable m_modes;
};

}  // namespace

uint32_t DlgOptGrProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return CtlInstanceProc<GraphicsPage>(hdr, data, result);
}
