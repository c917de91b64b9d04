// The key bindings page of uioptkeys.h.
#include "ui/uioptkeys.h"

#include <algorithm>

#include "base/rtl/assertion.h"
#include "base/rtl/mem.h"
#include "client/pref/pref.h"
#include "engine/const/constkey.h"
#include "engine/controls/ctl.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctlframelist.h"
#include "engine/controls/ctllist.h"
#include "engine/controls/ctltext.h"
#include "engine/controls/ctltextsel.h"
#include "engine/controls/ctlview.h"
#include "engine/frame/frtext.h"
#include "engine/text/text.h"
#include "ui/uictlborder.h"
#include "ui/uictlbtn.h"
#include "ui/uictlskins.h"
#include "ui/uiint.h"
#include "ui/uioptkeycapture.h"
#include "ui/uioptmargins.h"

namespace {

const uint32_t KEYS_LABEL_STYLE = 0x100;
const uint32_t WRAPPED_LABEL_STYLE = 0x40100;
const uint32_t LABEL_COLOR = 0xFFFFEAB8;
const uint32_t ACTION_ITEM_STYLE = CTLTEXTSEL_STYLE_ONE_LINE;
const uint32_t ASSIGN_STYLE = 0x224102;
const uint32_t REMOVE_STYLE = 0x220102;
const uint32_t RESET_STYLE = 0x220100;
// The value carries the key and the text shows its name; Remove needs the value to get from a row
// back to the key.
const uint32_t BOUND_KEY_FIELDS = CtlListItem::FIELD_VALUE | CtlListItem::FIELD_TEXT;

// Texts.
const uint32_t KEYS_HEADER_TEXT = 38703;
const uint32_t ACTIONS_TEXT = 167;
const uint32_t CAPTURE_TEXT = 168;
const uint32_t BOUND_TEXT = 169;
const uint32_t ASSIGN_TEXT = 20;
const uint32_t REMOVE_TEXT = 21;
const uint32_t NOTHING_CAPTURED_TEXT = 1;
const uint32_t CAPTURED_ACTION_TEXT = 164;
const uint32_t KEY_UNBOUND_TEXT = 165;

// Layout, in units and line heights.
const float RIGHT_COLUMN_MIN_WIDTH = 162;
const float KEYS_BUTTON_MIN_WIDTH = 130;
const float CAPTURED_ACTION_MIN_LINES = 2.5f;
const float ACTION_NAME_MIN_LINES = 4.5f;

// The page is one of a kind: the key map it edits is its own copy.
uint32_t s_instance = 0;

// Actions sort by their shown names.
uint32_t ActionSortsAfter(uint32_t frameA, uint32_t frameB) {
    // Tells the list whether the first item belongs after the second. It compares the text the
    // items hold at that moment, so the order can change once a name has been decoded.
    TArray<wchar_t> textA, textB;
    CtlTextSelectableGetText(frameA, &textA);
    CtlTextSelectableGetText(frameB, &textB);
    return CtlTextSelectableCompare(textA.Ptr(), textB.Ptr()) > 0;
}

// Edits a private copy of the key map. Each change goes into m_keys first, then into the lists and
// buttons, and OnChange hands the whole map to the preferences, so nothing waits for the dialog to
// close. The captured key and the selected action are independent; Assign joins the two.
class KeysPage : public CtlInstance {
public:
    void OnCreate(void*) override {
        // The count rises here and falls in the destructor, so a second page alive at the same
        // time trips the assertion.
        ASSERT_MSG(!s_instance++, "!s_instance++");
        Build();
    }
    ~KeysPage() override { ASSERT_MSG(!--s_instance, "!--s_instance"); }

    bool OnMessage(const FrameMsgHdr* hdr, void* data, void*, uint32_t*) override {
        switch (hdr->msgId) {
        case FRAME_MSG_NOTIFY: OnChange(*static_cast<const FrameNotifyRecord*>(data)); break;
        case FRAME_MSG_LAYOUT: Layout(*static_cast<const FrameMsgLayout*>(data)); break;
        default: break;
        }
        // False for every message, including those handled, so the usual processing still follows.
        return false;
    }

private:
    uint32_t Child(uint32_t code) const { return FrameGetChild(m_frameId, code); }
    // The child with the actions code is the scrolling view; the list itself is the page inside
    // it. Notifications of the list therefore arrive under the view's code.
    uint32_t ActionList() const { return CtlViewGetPageFrame(Child(UI_OPT_KEYS_ACTIONS)); }

    uint32_t AddText(uint32_t code, uint32_t style, uint32_t textId) {
        return FrameCreate(m_frameId, style, code, CtlTextProc, const_cast<wchar_t*>(TextEncode(textId)), nullptr);
    }
    void AddLabel(uint32_t code, uint32_t style, uint32_t textId) {
        CtlTextSetColor(AddText(code, style, textId), LABEL_COLOR);
    }
    uint32_t AddButton(uint32_t code, uint32_t style, uint32_t textId) {
        return FrameCreate(m_frameId, style, code, UiCtlBtnProc, const_cast<wchar_t*>(TextEncode(textId)), nullptr);
    }

    void Build() {
        CtlTextSetTextStyle(AddText(UI_OPT_KEYS_HEADER, KEYS_LABEL_STYLE, KEYS_HEADER_TEXT), UI_HEADER_TEXT_STYLE);
        // The map being edited and the snapshot that Restore returns to start out equal, which is
        // why the Restore button is created disabled.
        MemCopy(m_keys, PrefGetKeyMap(), sizeof(m_keys));
        MemCopy(m_openingKeys, m_keys, sizeof(m_keys));
        AddLabel(UI_OPT_KEYS_ACTIONS_LABEL, KEYS_LABEL_STYLE, ACTIONS_TEXT);
        BuildActionList();
        FrameCreate(m_frameId, WRAPPED_LABEL_STYLE, UI_OPT_KEYS_ACTION_NAME, CtlTextProc, nullptr, nullptr);
        FrameCreate(m_frameId, KEYS_LABEL_STYLE, UI_OPT_KEYS_CAPTURE, DlgKeyCaptureProc, nullptr, nullptr);
        AddLabel(UI_OPT_KEYS_CAPTURE_LABEL, KEYS_LABEL_STYLE, CAPTURE_TEXT);
        AddLabel(UI_OPT_KEYS_CAPTURED_ACTION, WRAPPED_LABEL_STYLE, NOTHING_CAPTURED_TEXT);
        AddLabel(UI_OPT_KEYS_BOUND_LABEL, KEYS_LABEL_STYLE, BOUND_TEXT);
        uint32_t bound = FrameCreate(m_frameId, 0, UI_OPT_KEYS_BOUND, UiCtlListProc, nullptr, nullptr);
        FramePushClass(bound, UiCtlBorderProc, 0);
        AddButton(UI_OPT_KEYS_ASSIGN, ASSIGN_STYLE, ASSIGN_TEXT);
        AddButton(UI_OPT_KEYS_REMOVE, REMOVE_STYLE, REMOVE_TEXT);
        AddButton(UI_OPT_KEYS_DEFAULTS, RESET_STYLE, UI_OPT_DEFAULTS_TEXT);
        FrameEnable(AddButton(UI_OPT_KEYS_RESTORE, RESET_STYLE, UI_OPT_RESTORE_TEXT), false);

        // The selection has to come before ShowAction and Refresh, which both ask for the selected
        // action and assert that there is one.
        CtlFrameListSelect(ActionList(), CONST_KEY_FIRST);
        ShowAction(CONST_KEY_FIRST);
        Refresh(UI_OPT_NO_KEY, false);
        // Refresh was told that nothing changed and left this button alone, but a map stored
        // earlier may already differ from the defaults.
        FrameEnable(Child(UI_OPT_KEYS_DEFAULTS), !SameMap(ConstKeyGetDefaultMap()));
    }

    void BuildActionList() {
        uint32_t view = FrameCreate(m_frameId, UI_OPT_VIEW_STYLE, UI_OPT_KEYS_ACTIONS, UiCtlViewProc, nullptr, nullptr);
        FramePushClass(view, UiCtlBorderProc, 0);
        CtlViewCreatePage(view, {0, CtlFrameListSelectProc, nullptr});
        uint32_t list = ActionList();
        // The action's own code is used as the item code, so the list's selection directly gives
        // the action.
        for (uint32_t action = CONST_KEY_FIRST; action < CONST_KEY_TERM; ++action) {
            CtlFrameListAddItem(list, ACTION_ITEM_STYLE, action, CtlTextSelectableProc,
                                const_cast<wchar_t*>(ConstKeyGetActionName(action)));
        }
        // Names that are decoded after this are put in order one at a time by OnActionList.
        CtlFrameListSetSortHandler(list, ActionSortsAfter);
    }

    // Compares every entry, so undoing a change by hand also counts as the same map.
    bool SameMap(const uint32_t* map) const { return !MemCmp(m_keys, map, sizeof(m_keys)); }

    uint32_t SelectedAction() const {
        // The code in the selection is the action, as BuildActionList added it.
        CtlFrameListSelection selection = CtlFrameListGetSelection(ActionList());
        ASSERT_MSG(selection.hasSelection, "actionSelected");
        return selection.code;
    }

    // The name comes from the argument but the bound keys come from the list's selection, so the
    // list must already have this action selected.
    void ShowAction(uint32_t action) {
        CtlTextSetCodedText(Child(UI_OPT_KEYS_ACTION_NAME), ConstKeyGetActionName(action));
        FillBoundKeys();
    }

    // Adds one row without naming a position for it.
    void AddBoundKey(uint32_t key) {
        CtlListItem item = {};
        item.fieldMask = BOUND_KEY_FIELDS;
        item.index = CTL_LIST_INDEX_NULL;
        item.value = key;
        item.text = ConstKeyGetName(key);
        CtlListInsertRow(Child(UI_OPT_KEYS_BOUND), &item);
    }

    void FillBoundKeys() {
        // Clearing the list drops its selected row, and without one Remove would have nothing to
        // act on.
        FrameEnable(Child(UI_OPT_KEYS_REMOVE), false);
        CtlListClear(Child(UI_OPT_KEYS_BOUND));
        uint32_t action = SelectedAction();
        // The map runs from key to action, so finding an action's keys takes a full scan. An
        // action may have several keys, but a key has only one entry.
        for (uint32_t key = 0; key < KEYS; ++key) {
            if (m_keys[key] == action)
                AddBoundKey(key);
        }
    }

    // What the captured key does now: nothing, or the action (or key) its entry names.
    const wchar_t* CapturedKeyText(uint32_t key) const {
        // Must come before the map is read, as UI_OPT_NO_KEY lies far outside the array.
        if (key == UI_OPT_NO_KEY)
            return TextEncode(NOTHING_CAPTURED_TEXT);
        uint32_t entry = m_keys[key];
        // An entry equal to its own index means unbound, and this is tested first because such an
        // entry is also below KEYS. With key 30, entry 30 reads as unbound, entry 31 shows the
        // name of key 31, and an entry of KEYS or more is taken as an action.
        const wchar_t* what = entry == key ? TextEncode(KEY_UNBOUND_TEXT)
                              : entry < KEYS ? ConstKeyGetName(entry)
                                             : ConstKeyGetActionName(entry);
        return TextEncodeArgs(CAPTURED_ACTION_TEXT, TEXT_PARAM_SEG1, what, TEXT_PARAM_END);
    }

    // Makes `key` the captured key and brings the buttons and the text in line with it. Pass
    // `changed` as true after m_keys was edited; otherwise the two map comparisons are skipped and
    // the Defaults and Restore buttons stay as they are.
    void Refresh(uint32_t key, bool changed) {
        m_currKey = key;
        if (changed) {
            FrameEnable(Child(UI_OPT_KEYS_DEFAULTS), !SameMap(ConstKeyGetDefaultMap()));
            FrameEnable(Child(UI_OPT_KEYS_RESTORE), !SameMap(m_openingKeys));
        }
        // The range test comes first and guards the array access; it also rules out UI_OPT_NO_KEY.
        // A key already bound to the selected action leaves nothing to assign.
        bool assignable = key < KEY_UNKNOWN && m_keys[key] != SelectedAction();
        FrameEnable(Child(UI_OPT_KEYS_ASSIGN), assignable);
        CtlTextSetCodedText(Child(UI_OPT_KEYS_CAPTURED_ACTION), CapturedKeyText(key));
    }

    void Assign() {
        ASSERT_MSG(m_currKey < KEYS, "s_currKey < arrsize(s_keys)");
        // Overwriting the entry also takes the key away from whatever it was bound to before.
        m_keys[m_currKey] = SelectedAction();
        // A single row is enough: Assign is enabled only for a key not yet bound to this action,
        // so the key cannot be in the list already.
        AddBoundKey(m_currKey);
        DlgKeyCaptureClear(Child(UI_OPT_KEYS_CAPTURE));
        // Clearing the field sends no notification, so the captured key is forgotten here.
        Refresh(UI_OPT_NO_KEY, true);
    }

    void Remove() {
        uint32_t bound = Child(UI_OPT_KEYS_BOUND);
        CtlListItem item = {};
        item.fieldMask = CtlListItem::FIELD_VALUE;
        // The index says which row to read, and the field mask asks for its value alone.
        item.index = CtlListGetSelection(bound);
        ASSERT_MSG(item.index != CTL_LIST_INDEX_NULL, "item.index != CTL_LIST_INDEX_NULL");
        CtlListGetItem(bound, &item);
        ASSERT_MSG(item.value < KEYS, "item.param < arrsize(s_keys)");
        // A key that maps to itself is unbound: key 30 gets entry 30.
        m_keys[item.value] = item.value;
        CtlListRemoveRow(bound, item.index);
        // Keeps the captured key. If it is the one just removed, its text now says unbound and
        // Assign becomes available.
        Refresh(m_currKey, true);
    }

    // Replaces the whole map, with the defaults or the opening snapshot. The selected action and
    // the captured key stay, so the bound keys and the captured key's text are worked out again.
    // The pressed button then disables itself, as the maps are equal.
    void Load(const uint32_t* map) {
        MemCopy(m_keys, map, sizeof(m_keys));
        FillBoundKeys();
        Refresh(m_currKey, true);
    }

    void OnChange(const FrameNotifyRecord& note) {
        // Any child that asks for a new layout has the whole page laid out again, since the
        // children share the space.
        if (note.notifyId == FRAME_NOTIFY_LAYOUT) {
            FrameInvalidateLayout(m_frameId);
            return;
        }
        // The lists and the capture field return from here, so their notification numbers are
        // never taken for a button click.
        switch (note.childCode) {
        case UI_OPT_KEYS_ACTIONS: OnActionList(note); return;
        case UI_OPT_KEYS_BOUND:
            if (note.notifyId == CTL_LIST_NOTIFY_SELECTED)
                FrameEnable(Child(UI_OPT_KEYS_REMOVE), CtlListGetSelection(Child(UI_OPT_KEYS_BOUND)) != CTL_LIST_INDEX_NULL);
            return;
        case UI_OPT_KEYS_CAPTURE:
            // An emptied field reports -1, which the conversion turns into UI_OPT_NO_KEY. The map
            // itself has not changed, hence false.
            if (note.notifyId == UI_OPT_KEY_CAPTURE_NOTIFY_KEY)
                Refresh(uint32_t(note.value), false);
            return;
        default: break;
        }
        if (note.notifyId != CTLBTN_NOTIFY_CLICK)
            return;
        switch (note.childCode) {
        case UI_OPT_KEYS_ASSIGN: Assign(); break;
        case UI_OPT_KEYS_REMOVE: Remove(); break;
        case UI_OPT_KEYS_DEFAULTS: Load(ConstKeyGetDefaultMap()); break;
        case UI_OPT_KEYS_RESTORE: Load(m_openingKeys); break;
        default: return;
        }
        // Reached only after one of the four buttons has done its work, so each edit is stored at
        // once.
        PrefSetKeyMap(KEYS, m_keys);
    }

    void OnActionList(const FrameNotifyRecord& note) {
        if (note.notifyId == CTL_FRAMELIST_NOTIFY_SELECTED) {
            ShowAction(uint32_t(note.value));
            // Whether the captured key can be assigned depends on the selected action, so it is
            // checked again with the same key.
            Refresh(m_currKey, false);
            return;
        }
        // A name decoded late may belong elsewhere in the order: that action alone moves.
        if (note.notifyId != CTL_FRAMELIST_NOTIFY_ITEM || !note.value)
            return;
        // For this notification the value is a pointer to the notification the item itself sent.
        const auto& item = *reinterpret_cast<const FrameNotifyRecord*>(note.value);
        // The item's child code is its action code, and the message takes it in place of a data
        // pointer.
        if (item.notifyId == CTLTEXTSEL_NOTIFY_DECODED)
            FrameSendMessage(ActionList(), CTL_FRAMELIST_MSG_PLACE_ITEM,
                             reinterpret_cast<void*>(uintptr_t(item.childCode)), nullptr);
    }

    // --- Layout ---

    float WidestLabel(float lineHeight) const {
        // Starts at the minimum, so short texts cannot make the right column narrower than that.
        float widest = RIGHT_COLUMN_MIN_WIDTH;
        for (uint32_t code : {UI_OPT_KEYS_BOUND_LABEL, UI_OPT_KEYS_CAPTURE_LABEL, UI_OPT_KEYS_CAPTURED_ACTION}) {
            Vec2 size = {0, 0};
            FrameMeasure(&size, Child(code), {0, lineHeight});
            if (size.x > widest)
                widest = size.x;
        }
        return widest;
    }

    void Place(uint32_t code, uint32_t flags, MathRect* margins, uint32_t inputMask = 0, float width = 0,
               float height = 0) const {
        UiOptPlace(Child(code), flags, margins, inputMask, width, height);
    }

    // Puts a button at the top right of the column and lowers the column's top past it. A gap of 0
    // lets the next child follow directly, so the buttons form two pairs.
    void PlaceButton(uint32_t code, MathRect* column, float gap) const {
        Place(code, FRAME_PLACE_TOP | FRAME_PLACE_RIGHT | FRAME_PLACE_TAKE_HEIGHT, column, FRAME_MARGINS_WIDTH_MIN,
              KEYS_BUTTON_MIN_WIDTH);
        UiOptLowerTop(column, gap);
    }

    // Both columns read from the top: at the right the bound keys' label, the buttons, the
    // capture and the bound keys filling the rest; at the left the actions' label, the selected
    // action's name and the actions filling the rest. Up is y2.
    void Layout(const FrameMsgLayout& layout) const {
        float line = FrameGetFontHeight(m_frameId);
        float gap = line / 2;
        MathRect margins = {0, 0, layout.clientWidth, layout.clientHeight};
        Place(UI_OPT_KEYS_HEADER, UI_OPT_PLACE_TOP, &margins);
        UiOptLowerTop(&margins, gap);

        // On a narrow page the column takes no more than the width there is.
        float width = std::min(WidestLabel(line), margins.x2 - margins.x1);
        // Copied after the header was placed, so both columns start at the same height. With
        // margins from 0 to 500, a widest label of 180 and a gap of 8, the right column runs from
        // 320 to 500 and the left one ends at 312.
        MathRect right = {margins.x2 - width, margins.y1, margins.x2, margins.y2};
        // When the right column takes the full width, subtracting the gap would put the left
        // column's end before its start; the limit makes it empty instead.
        margins.x2 = std::max(right.x1 - gap, margins.x1);
        Place(UI_OPT_KEYS_BOUND_LABEL, UI_OPT_PLACE_TOP, &right);
        UiOptLowerTop(&right, gap);
        PlaceButton(UI_OPT_KEYS_RESTORE, &right, 0);
        PlaceButton(UI_OPT_KEYS_DEFAULTS, &right, gap);
        PlaceButton(UI_OPT_KEYS_REMOVE, &right, 0);
        PlaceButton(UI_OPT_KEYS_ASSIGN, &right, gap);
        Place(UI_OPT_KEYS_CAPTURED_ACTION, UI_OPT_PLACE_TOP, &right, FRAME_MARGINS_HEIGHT_MIN, 0,
              CAPTURED_ACTION_MIN_LINES * line);
        Place(UI_OPT_KEYS_CAPTURE, UI_OPT_PLACE_TOP, &right);
        Place(UI_OPT_KEYS_CAPTURE_LABEL, UI_OPT_PLACE_TOP, &right);
        UiOptLowerTop(&right, gap);
        // Placed last in its column, because it fills whatever height the others leave.
        Place(UI_OPT_KEYS_BOUND, UI_OPT_PLACE_FILL, &right);

        Place(UI_OPT_KEYS_ACTIONS_LABEL, UI_OPT_PLACE_TOP, &margins);
        Place(UI_OPT_KEYS_ACTION_NAME, UI_OPT_PLACE_TOP, &margins, FRAME_MARGINS_HEIGHT_MIN, 0,
              ACTION_NAME_MIN_LINES * line);
        UiOptLowerTop(&margins, gap);
        Place(UI_OPT_KEYS_ACTIONS, UI_OPT_PLACE_FILL, &margins);
    }

    // One entry per key: the code of the action it triggers, another key, or the key itself when
    // it is unbound.
    uint32_t m_keys[KEYS] = {};
    // The map as it was when the page was built; it is not written again after that.
    uint32_t m_openingKeys[KEYS] = {};
    // The key last captured, or UI_OPT_NO_KEY when there is none. Assign asserts that it is a
    // valid index.
    uint32_t m_currKey = UI_OPT_NO_KEY;
};

}  // namespace

uint32_t DlgKeyProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return CtlInstanceProc<KeysPage>(hdr, data, result);
}
