// The interface customization page of uioptcustomize.h.
#include "ui/uioptcustomize.h"

#include <algorithm>

#include "base/rtl/array.h"
#include "base/rtl/assertion.h"
#include "client/pref/pref.h"
#include "engine/controls/ctl.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctltext.h"
#include "engine/controls/ctlview.h"
#include "engine/frame/frnonclient.h"
#include "engine/frame/frtext.h"
#include "engine/text/text.h"
#include "ui/uictlborder.h"
#include "ui/uictlbtn.h"
#include "ui/uictlplace.h"
#include "ui/uictlskins.h"
#include "ui/uiint.h"
#include "ui/uioptmargins.h"

namespace {

const uint32_t BUTTON_STYLE = 0x20100;
const uint32_t TEXT_STYLE = 0x100;
const uint32_t CHECK_STYLE = 0x8300;
const uint32_t PLACE_STYLE = 1;
// Preset in baseCode before the broadcast. When nobody answers, count stays 0, so the placement
// loop never adds an index to this value.
const uint32_t NO_BASE_CODE = 0xFFFFFFFF;

// Texts.
const uint32_t MOVE_TEXT = 758;
const uint32_t SHOW_TEXT = 760;
const uint32_t HEADER_TEXT = 38704;

// Layout, in units.
const float COLUMN_WIDTH = 210;
const float BUTTON_MIN_WIDTH = 140;

// The page's own record of one window. The collection's arrays are only promised while the page is
// being built, yet the buttons and the change messages need the codes for as long as the page
// lives.
struct CustomizeEntry {
    uint32_t childCode;
    uint32_t windowPref;
    // Read once in Build and not updated afterwards, so Restore goes back to the page's opening
    // state however many changes came in between.
    PrefWindow opening;
};

// Build asks for the windows, makes the child frames and records an entry per window. After that
// the preferences hold the live placement: a button writes them, and the change message comes back
// through OnWindowChanged, which works out from all entries which buttons make sense.
class CustomizePage : public CtlInstance {
public:
    // The placement controls go with the page.
    ~CustomizePage() override { FrameBroadcast(UI_MSG_CUSTOMIZE_ENDED, nullptr, 0); }

    void OnCreate(void*) override { Build(); }

    // The type behind data depends on msgId, so each case has to cast to the record of its own
    // message. The answer is false for the messages handled here as well.
    bool OnMessage(const FrameMsgHdr* hdr, void* data, void*, uint32_t*) override {
        switch (hdr->msgId) {
        case FRAME_MSG_NOTIFY: OnChange(*static_cast<const FrameNotifyRecord*>(data)); break;
        case FRAME_MSG_LAYOUT: Layout(*static_cast<const FrameMsgLayout*>(data)); break;
        case PREF_MSG_WINDOW_CHANGED: OnWindowChanged(static_cast<const PrefChange*>(data)->pref); break;
        default: break;
        }
        return false;
    }

private:
    uint32_t Child(uint32_t code) const { return FrameGetChild(m_frameId, code); }

    // The encoded text travels as the create parameter, which FrameCreate takes as a non-const
    // pointer, hence the cast. The new frame is returned so that a caller can disable or style it
    // at once.
    uint32_t AddText(uint32_t code, uint32_t style, uint32_t textId, FrameProc proc) {
        return FrameCreate(m_frameId, style, code, proc, const_cast<wchar_t*>(TextEncode(textId)), nullptr);
    }

    // The collection comes first because the list page and the placement controls are both made
    // from it. It is a local variable, so whatever reads it through its address has to be done
    // before Build returns.
    void Build() {
        UiCustomizeCollection windows = {};
        windows.baseCode = NO_BASE_CODE;
        FrameBroadcast(UI_MSG_CUSTOMIZE_COLLECT, &windows, 0);

        AddText(UI_OPT_CUSTOMIZE_DEFAULTS, BUTTON_STYLE, UI_OPT_DEFAULTS_TEXT, UiCtlBtnProc);
        // Restore starts disabled: the opening placements are taken further down in this same
        // method, so nothing can differ from them yet.
        FrameEnable(AddText(UI_OPT_CUSTOMIZE_RESTORE, BUTTON_STYLE, UI_OPT_RESTORE_TEXT, UiCtlBtnProc), false);
        AddText(UI_OPT_CUSTOMIZE_MOVE_TEXT, TEXT_STYLE, MOVE_TEXT, CtlTextProc);
        AddText(UI_OPT_CUSTOMIZE_SHOW_TEXT, TEXT_STYLE, SHOW_TEXT, CtlTextProc);
        CtlTextSetTextStyle(AddText(UI_OPT_CUSTOMIZE_HEADER, TEXT_STYLE, HEADER_TEXT, CtlTextProc),
                            UI_HEADER_TEXT_STYLE);
        uint32_t view =
            FrameCreate(m_frameId, UI_OPT_VIEW_STYLE, UI_OPT_CUSTOMIZE_WINDOWS, UiCtlViewProc, nullptr, nullptr);
        FramePushClass(view, UiCtlBorderProc, 0);
        // The list gets the address of the local collection as its create parameter; ListBuild
        // reads it while it handles the create message and keeps no pointer to it.
        CtlViewCreatePage(view, {0, DlgCustomizeListProc, &windows});

        // Every window gets an entry, including the unlisted ones and those that have no frame, so
        // both buttons act on them too.
        for (uint32_t i = 0; i < windows.count; ++i) {
            CustomizeEntry entry = {windows.childCodes[i], windows.windowPrefs[i], {}};
            PrefGetWindow(entry.windowPref, &entry.opening);
            m_entries.Add(entry);
        }
        // The controls become children of the windows' container, not of the page, with codes
        // counting up from baseCode: three windows from 135 take 135, 136 and 137.
        for (uint32_t i = 0; i < m_entries.Count(); ++i) {
            UiCtlPlaceTarget target = {m_entries[i].childCode, m_entries[i].windowPref};
            FrameCreate(windows.container, PLACE_STYLE, windows.baseCode + i, UiCtlPlaceProc, &target, nullptr);
        }
        if (AllWindows(AtDefault))
            FrameEnable(Child(UI_OPT_CUSTOMIZE_DEFAULTS), false);
        // Subscribed last, when the entries and the two buttons that OnWindowChanged relies on are
        // in place.
        FrameSubscribe(m_frameId, PREF_MSG_WINDOW_CHANGED);
    }

    static bool AtDefault(const CustomizeEntry& entry) { return PrefIsWindowDefault(entry.windowPref); }
    static bool AtOpening(const CustomizeEntry& entry) {
        PrefWindow now;
        PrefGetWindow(entry.windowPref, &now);
        return PrefWindowEqual(now, entry.opening);
    }
    // True for an empty list as well, so a page without windows ends up with the Defaults button
    // disabled.
    bool AllWindows(bool (*test)(const CustomizeEntry&)) const {
        for (uint32_t i = 0; i < m_entries.Count(); ++i) {
            if (!test(m_entries[i]))
                return false;
        }
        return true;
    }

    // Preferences of windows outside the entries are ignored. For the others both buttons are
    // worked out from all entries, as one window says nothing about the rest: with two windows
    // moved, resetting the first must leave Defaults enabled for the second.
    void OnWindowChanged(uint32_t pref) {
        bool listed = false;
        for (uint32_t i = 0; i < m_entries.Count(); ++i)
            listed = listed || m_entries[i].windowPref == pref;
        if (!listed)
            return;
        FrameEnable(Child(UI_OPT_CUSTOMIZE_DEFAULTS), !AllWindows(AtDefault));
        FrameEnable(Child(UI_OPT_CUSTOMIZE_RESTORE), !AllWindows(AtOpening));
    }

    void OnChange(const FrameNotifyRecord& note) {
        if (note.notifyId != CTLBTN_NOTIFY_CLICK)
            return;
        switch (note.childCode) {
        case UI_OPT_CUSTOMIZE_DEFAULTS:
            // Testing before the decrement lets the unsigned index reach 0 without wrapping: three
            // entries give 2, 1, 0, and no entries skip the loop.
            for (uint32_t i = m_entries.Count(); i-- > 0;)
                PrefResetWindow(m_entries[i].windowPref);
            // Only the pressed button is set here; the state of Restore follows from
            // OnWindowChanged.
            FrameEnable(Child(UI_OPT_CUSTOMIZE_DEFAULTS), false);
            break;
        case UI_OPT_CUSTOMIZE_RESTORE:
            for (uint32_t i = 0; i < m_entries.Count(); ++i)
                PrefSetWindow(m_entries[i].windowPref, m_entries[i].opening);
            FrameEnable(Child(UI_OPT_CUSTOMIZE_RESTORE), false);
            break;
        default: break;
        }
    }

    // The header across the top; at the right a column of the two texts over the buttons; the
    // window list fills the rest at the left.
    void Layout(const FrameMsgLayout& layout) const {
        // The rectangles are passed by address and carry the remaining room from one placing to
        // the next, so the order of the calls decides where things end up.
        float line = FrameGetFontHeight(m_frameId);
        MathRect margins = {0, 0, layout.clientWidth, layout.clientHeight};
        UiOptPlace(Child(UI_OPT_CUSTOMIZE_HEADER), UI_OPT_PLACE_TOP, &margins);
        UiOptLowerTop(&margins, line / 2);

        // With a client width of 600 and a line of 20, the column spans 390 to 600 and the list
        // ends at 380. At a width of 150 the column takes everything, and the max keeps the list's
        // right edge at 0 instead of -10.
        float width = std::min(COLUMN_WIDTH, margins.x2 - margins.x1);
        MathRect column = {margins.x2 - width, margins.y1, margins.x2, margins.y2};
        margins.x2 = std::max(column.x1 - line / 2, margins.x1);
        UiOptPlace(Child(UI_OPT_CUSTOMIZE_MOVE_TEXT), UI_OPT_PLACE_TOP, &column);
        UiOptLowerTop(&column, line);
        UiOptPlace(Child(UI_OPT_CUSTOMIZE_SHOW_TEXT), UI_OPT_PLACE_TOP, &column);
        UiOptLowerTop(&column, line);
        for (uint32_t code : {UI_OPT_CUSTOMIZE_DEFAULTS, UI_OPT_CUSTOMIZE_RESTORE}) {
            UiOptPlace(Child(code), FRAME_PLACE_TOP | FRAME_PLACE_RIGHT | FRAME_PLACE_TAKE_HEIGHT, &column,
                       FRAME_MARGINS_WIDTH_MIN, BUTTON_MIN_WIDTH);
        }
        // Placed last, since it fills whatever the header and the column have left over.
        UiOptPlace(Child(UI_OPT_CUSTOMIZE_WINDOWS), UI_OPT_PLACE_FILL, &margins);
    }

    // In the order of the collection; the index of an entry is also the offset of its placement
    // control from baseCode.
    TArray<CustomizeEntry> m_entries;
};

// --- The window list ---

void ListBuild(uint32_t list, const UiCustomizeCollection* windows) {
    ASSERT_MSG(windows, "data.createParam");
    for (uint32_t i = 0; i < windows->count; ++i) {
        // Gives 0 when the container has no such child. The window then gets no check box, though
        // Build still makes its placement control.
        uint32_t window = FrameGetChild(windows->container, windows->childCodes[i]);
        if (!window || (windows->flags[i] & UI_CUSTOMIZE_FLAG_UNLISTED))
            continue;
        uint32_t pref = windows->windowPrefs[i];
        // The preference serves as the child code, so two listed windows must not share one.
        // ListOnChange and ListOnWindowChanged both rely on this to get from box to preference and
        // back without a table.
        ASSERT_MSG(!FrameGetChild(list, pref), "!FrameGetChild(frameId, childCode)");
        const wchar_t* title = TextEncodeArgs(UI_TEXT_LITERAL, TEXT_PARAM_STR1, FrameGetTitle(window), TEXT_PARAM_END);
        uint32_t box = FrameCreate(list, CHECK_STYLE, pref, UiCtlBtnProc, const_cast<wchar_t*>(title), nullptr);
        CtlBtnSetChecked(box, PrefGetWindowShown(pref));
    }
    FrameSubscribe(list, PREF_MSG_WINDOW_CHANGED);
}

void ListOnChange(const FrameNotifyRecord& note) {
    if (note.notifyId == CTLBTN_NOTIFY_CHECKED || note.notifyId == CTLBTN_NOTIFY_UNCHECKED)
        PrefSetWindowShown(note.childCode, note.notifyId == CTLBTN_NOTIFY_CHECKED);
}

// For a window preference the change's value holds the address of the new PrefWindow. Windows
// without a check box are passed over.
void ListOnWindowChanged(uint32_t list, const PrefChange& change) {
    uint32_t box = FrameGetChild(list, change.pref);
    if (box)
        CtlBtnSetChecked(box, reinterpret_cast<const PrefWindow*>(change.value)->flags & PREF_WINDOW_OPEN);
}

// The next sibling is looked up from the current box after the visit, so a visit must not destroy
// the box it is given.
template <typename Visit>
void ListForEachBox(uint32_t list, Visit visit) {
    for (uint32_t box = FrameGetRelative(list, FRAME_REL_FIRST_CHILD, 0); box;
         box = FrameGetRelative(list, FRAME_REL_NEXT_SIBLING, box))
        visit(box);
}

// Each check box as high as it measures within the list's width, from the top down.
void ListLayout(uint32_t list, const FrameMsgLayout& layout) {
    MathRect margins = {0, 0, layout.clientWidth, layout.clientHeight};
    ListForEachBox(list, [&](uint32_t box) { UiOptPlace(box, UI_OPT_PLACE_TOP, &margins); });
}

// The widest box gives the width and the sum gives the height: boxes of 100 by 20 and 140 by 20
// measure 140 by 40. An empty list measures 0 by 0.
void ListMeasure(uint32_t list, const FrameMsgMeasure& measure) {
    Vec2 total = {0, 0};
    ListForEachBox(list, [&](uint32_t box) {
        Vec2 size = {0, 0};
        FrameMeasure(&size, box, {measure.availWidth, 0});
        total.x = std::max(total.x, size.x);
        total.y += size.y;
    });
    *measure.result = total;
}

}  // namespace

uint32_t DlgCustomizeProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return CtlInstanceProc<CustomizePage>(hdr, data, result);
}

uint32_t DlgCustomizeListProc(const FrameMsgHdr* hdr, void* data, void* result) {
    switch (hdr->msgId) {
    case FRAME_MSG_CREATE:
        // For the create message data points to the create parameter, itself a pointer, hence the
        // double indirection.
        ListBuild(hdr->frameId, *static_cast<const UiCustomizeCollection* const*>(data));
        break;
    case FRAME_MSG_NOTIFY: ListOnChange(*static_cast<const FrameNotifyRecord*>(data)); break;
    case FRAME_MSG_LAYOUT: ListLayout(hdr->frameId, *static_cast<const FrameMsgLayout*>(data)); break;
    // Returns at once, so the default procedure does not get to handle the measure message after
    // the result is written.
    case FRAME_MSG_MEASURE: ListMeasure(hdr->frameId, *static_cast<const FrameMsgMeasure*>(data)); return 0;
    case PREF_MSG_WINDOW_CHANGED:
        ListOnWindowChanged(hdr->frameId, *static_cast<const PrefChange*>(data));
        break;
    default: break;
    }
    return FrameDefProc(hdr, data, result);
}
