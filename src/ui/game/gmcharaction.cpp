// The character action menu of gmcharaction.h: the button and its menu entries.
#include "ui/game/gmcharaction.h"

#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "base/rtl/str.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctlframelist.h"
#include "engine/controls/ctltext.h"
#include "engine/frame/frcontent.h"
#include "engine/frame/frinput.h"
#include "engine/text/text.h"
#include "ui/game/gmint.h"
#include "ui/uiart.h"
#include "ui/uictlbtn.h"
#include "ui/uictltip.h"

namespace {

// Runs a button that opens a child menu of character actions and reports the one chosen. A press
// opens or closes the menu; from there the player either drags onto an entry and lets go, which
// the button works out from mouse positions, or clicks an entry, whose notice comes up through the
// list. Both ways end in Choose, which destroys the menu and notifies with the action. An action's
// number serves as its bit in the mask, its index into these texts and its child code in the menu,
// so the three must stay in step.
const uint32_t ACTION_TEXTS[CHAR_ACTIONS] = {443, 439, 440, 441, 442, 445};
const uint32_t ALL_ACTIONS = (1u << CHAR_ACTIONS) - 1;
const uint32_t LEFT_BUTTON_HELD = 0x1;
// Four units of travel tell a drag from a shaky click.
const float DRAG_DISTANCE_SQUARED = 16;

const uint32_t MENU_STYLE = 0x4028;
// The menu takes what its entries measure; this only bounds the question.
const float MENU_MAX_SIDE = 4096;
// Sent by an entry when the left button is released over it; OnMenuNotify receives it wrapped in
// the list's own notice.
const uint32_t ENTRY_NOTIFY_RELEASED = 6;
// The message's data is used as a plain yes or no: null turns the highlight off, anything else
// turns it on.
const uint32_t ENTRY_MSG_HIGHLIGHT = 70;
const uint32_t ENTRY_COLOR = 0xFFF0F0F0;
const uint32_t ENTRY_HIGHLIGHT_COLOR = 0xFFFFEAB8;
const uint32_t ENTRY_STYLE_HIGHLIGHT_ART = 0x20;
const uint32_t ENTRY_HIGHLIGHT_LAYER = 5;
const uint32_t ENTRY_CHILD_TEXT = 0;
const uint32_t ENTRY_TEXT_STYLE = 0;

// The button's own state, kept in the frame's parameter from create to destroy. `highlighted` is
// the entry lit by a drag, with CHAR_ACTIONS standing for none.
struct CharActionButton {
    uint32_t mask = 0;
    wchar_t name[CHAR_ACTION_NAME_CHARS + 1] = {};
    uint32_t highlighted = CHAR_ACTIONS;
    Vec2 pressPoint = {0, 0};
    bool dragging = false;
};

// Lives on MenuOpen's stack, so an entry may read it only while it is being created.
struct EntryCreate {
    uint32_t action;
    const wchar_t* name;
};

// Drops bits beyond the known actions, so that every set bit is a valid index into the texts. A
// missing create record counts as no actions.
uint32_t ButtonMask(const GmCharActionCreate* create) {
    return create ? create->actionMask & ALL_ACTIONS : 0;
}

CharActionButton* ButtonCreate(const GmCharActionCreate* create) {
    auto* button = MemNewObject<CharActionButton>(__FILE__, __LINE__);
    button->mask = ButtonMask(create);
    if (create && create->name)
        StrCopy(button->name, create->name, CHAR_ACTION_NAME_CHARS + 1);
    return button;
}

uint32_t GmCharActionEntryProc(const FrameMsgHdr* hdr, void* data, void* result);

void MenuOpen(uint32_t frameId, const CharActionButton& button) {
    uint32_t menu = FrameCreate(frameId, MENU_STYLE, CHAR_ACTION_CHILD_MENU, CtlFrameListProc, nullptr, nullptr);
    FramePushClass(menu, UiCtlTipProc, 0);
    for (uint32_t action = 0; action < CHAR_ACTIONS; ++action) {
        if (!(button.mask & (1u << action)))
            continue;
        EntryCreate entry = {action, button.name};
        // The action becomes the entry's child code. A mask of binary 101 gives entries 0 and 2,
        // and the gap does not renumber them.
        CtlFrameListAddItem(menu, 0, action, GmCharActionEntryProc, &entry);
    }
    // The menu has no place yet; the layout message that follows from this makes LayoutMenu
    // measure and position it.
    FrameInvalidateLayout(frameId);
}

void OnPress(uint32_t frameId, CharActionButton* button, const FrameMsgMouse& mouse) {
    if (mouse.button != GM_MOUSE_BUTTON_LEFT)
        return;
    if (uint32_t menu = FrameGetChild(frameId, CHAR_ACTION_CHILD_MENU))
        FrameDestroy(menu);
    else if (button->mask)
        MenuOpen(frameId, *button);
    // Recorded even when the press closed the menu or there was nothing to open, because OnMove
    // measures its travel from here.
    button->pressPoint = Vec2{mouse.x, mouse.y};
    button->dragging = false;
}

// The action of the entry under (x, y) of the button's client, or CHAR_ACTIONS when none.
uint32_t ActionUnder(uint32_t frameId, float x, float y) {
    uint32_t menu = FrameGetChild(frameId, CHAR_ACTION_CHILD_MENU);
    if (!menu)
        return CHAR_ACTIONS;
    Vec2 menuPlace = {0, 0};
    FrameGetRects(menu, &menuPlace, nullptr, nullptr, nullptr);
    MathRect margins = FrameGetNonClientMargins(menu);
    // Turns the button's client coordinates into the menu's. With the menu at (0, -90) and margins
    // of 2 and 3, a mouse at (10, -20) becomes (8, 67), which hits an entry that spans 60 to 80 in
    // height.
    x -= menuPlace.x + margins.x1;
    y -= menuPlace.y + margins.y1;
    for (uint32_t entry = FrameGetRelative(menu, FRAME_REL_FIRST_CHILD, 0); entry;
         entry = FrameGetRelative(menu, FRAME_REL_NEXT_SIBLING, entry)) {
        Vec2 place = {0, 0}, size = {0, 0};
        FrameGetRects(entry, &place, &size, nullptr, nullptr);
        // The far edges are excluded, so a point on the border shared by two entries belongs to
        // just one of them.
        if (x >= place.x && x < place.x + size.x && y >= place.y && y < place.y + size.y)
            return FrameGetChildCode(entry);
    }
    return CHAR_ACTIONS;
}

void SetHighlighted(uint32_t frameId, CharActionButton* button, uint32_t action) {
    // Mouse moves come in often; without this test each one within an entry would recolour and
    // redraw it.
    if (action == button->highlighted)
        return;
    uint32_t menu = FrameGetChild(frameId, CHAR_ACTION_CHILD_MENU);
    if (uint32_t old = button->highlighted < CHAR_ACTIONS ? FrameGetChild(menu, button->highlighted) : 0)
        FrameSendMessage(old, ENTRY_MSG_HIGHLIGHT, nullptr, nullptr);
    if (uint32_t entry = action < CHAR_ACTIONS ? FrameGetChild(menu, action) : 0)
        FrameSendMessage(entry, ENTRY_MSG_HIGHLIGHT, reinterpret_cast<void*>(uintptr_t(1)), nullptr);
    button->highlighted = action;
}

// A press that moves far enough becomes a drag through the menu, lighting the entry it is over.
void OnMove(uint32_t frameId, CharActionButton* button, const FrameMsgMouse& mouse) {
    if (!(mouse.buttonState & LEFT_BUTTON_HELD))
        return;
    float dx = mouse.x - button->pressPoint.x, dy = mouse.y - button->pressPoint.y;
    // Travel of (3, 2) gives 13 and is ignored, while (4, 0) gives 16 and starts the drag. Once
    // started, it goes on even if the mouse returns to the press point.
    if (!button->dragging && dx * dx + dy * dy < DRAG_DISTANCE_SQUARED)
        return;
    button->dragging = true;
    SetHighlighted(frameId, button, ActionUnder(frameId, mouse.x, mouse.y));
}

void Choose(uint32_t frameId, uint32_t action);

void OnRelease(uint32_t frameId, CharActionButton* button, const FrameMsgMouse& mouse) {
    // A plain click ends here with the menu left open, so that an entry can be clicked next.
    if (mouse.button != GM_MOUSE_BUTTON_LEFT || !button->dragging)
        return;
    button->dragging = false;
    // The entry is looked up before Choose destroys the menu. A release over no entry chooses
    // nothing and leaves the menu open.
    uint32_t action = ActionUnder(frameId, mouse.x, mouse.y);
    button->highlighted = CHAR_ACTIONS;
    if (action < CHAR_ACTIONS)
        Choose(frameId, action);
}

void Choose(uint32_t frameId, uint32_t action) {
    if (uint32_t menu = FrameGetChild(frameId, CHAR_ACTION_CHILD_MENU))
        FrameDestroy(menu);
    FrameNotify(frameId, CHAR_ACTION_NOTIFY_CHOSEN, action, nullptr);
}

// Two records are nested: the outer one comes from the menu, and its value is the address of the
// one the entry sent. The inner child code is therefore the action. A zero value is turned away
// before it is used as an address.
void OnMenuNotify(uint32_t frameId, const FrameNotifyRecord& note) {
    if (note.childCode != CHAR_ACTION_CHILD_MENU || note.notifyId != CTL_FRAMELIST_NOTIFY_ITEM || !note.value)
        return;
    const auto& item = *reinterpret_cast<const FrameNotifyRecord*>(note.value);
    // The menu's entries go with it; the button stops showing itself checked.
    if (item.notifyId == FRAME_NOTIFY_DESTROYING)
        FrameSendMessage(frameId, CTLBTN_MSG_SET_CHECKED, nullptr, nullptr);
    else if (item.notifyId == ENTRY_NOTIFY_RELEASED)
        Choose(frameId, item.childCode);
}

// The menu hangs from the button's lower edge; frame coordinates grow upward.
void LayoutMenu(uint32_t frameId) {
    uint32_t menu = FrameGetChild(frameId, CHAR_ACTION_CHILD_MENU);
    if (!menu)
        return;
    Vec2 size = {0, 0};
    FrameMeasure(&size, menu, Vec2{MENU_MAX_SIDE, MENU_MAX_SIDE});
    // A menu measured at 120 by 90 is placed at (0, -90), which puts its top edge at 0, the
    // button's lower edge.
    FrameSetRect(menu, Vec2{0, -size.y}, size);
}

// --- Entries ---

void EntrySetHighlight(uint32_t entry, bool on) {
    // The user data remembers only the drag's highlight. Hovering is asked for afresh each time,
    // so an entry the drag has left stays lit while the mouse is over it.
    FrameSetUserData(entry, on);
    CtlTextSetColor(FrameGetChild(entry, ENTRY_CHILD_TEXT), on || FrameIsMouseOver(entry) ? ENTRY_HIGHLIGHT_COLOR : ENTRY_COLOR);
    FrameInvalidate(entry);
}

uint32_t GmCharActionEntryProc(const FrameMsgHdr* hdr, void* data, void* result) {
    uint32_t entry = hdr->frameId;
    switch (hdr->msgId) {
    case FRAME_MSG_CREATE: {
        const auto& create = **static_cast<const EntryCreate* const*>(data);
        const wchar_t* text = TextEncodeArgs(ACTION_TEXTS[create.action], TEXT_PARAM_STR1, create.name, TEXT_PARAM_END);
        FrameCreate(entry, ENTRY_TEXT_STYLE, ENTRY_CHILD_TEXT, CtlTextProc, const_cast<wchar_t*>(text), nullptr);
        // Comes after the text child is created, because it sets that child's colour.
        EntrySetHighlight(entry, false);
        return 0;
    }
    case FRAME_MSG_LAYOUT: {
        const auto& layout = *static_cast<const FrameMsgLayout*>(data);
        FrameSetRect(FrameGetChild(entry, ENTRY_CHILD_TEXT), Vec2{0, 0}, Vec2{layout.clientWidth, layout.clientHeight});
        break;
    }
    case FRAME_MSG_MEASURE: {
        auto* measure = static_cast<FrameMsgMeasure*>(data);
        FrameMeasure(measure->result, FrameGetChild(entry, ENTRY_CHILD_TEXT),
                     Vec2{measure->availWidth, measure->availHeight});
        return 0;
    }
    case ENTRY_MSG_HIGHLIGHT: EntrySetHighlight(entry, data != nullptr); return 0;
    // Passes the stored highlight back in unchanged, so only the colour is worked out again for
    // the new hover state.
    case FRAME_MSG_MOUSE_OVER: EntrySetHighlight(entry, FrameGetUserData(entry) != 0); break;
    case FRAME_MSG_NC_MARGINS: *static_cast<MathRect*>(result) = MathRect{1, 0, 1, 2}; return 0;
    case FRAME_MSG_MOUSE_UP:
        if (static_cast<const FrameMsgMouse*>(data)->button == GM_MOUSE_BUTTON_LEFT)
            FrameNotify(entry, ENTRY_NOTIFY_RELEASED, 0, nullptr);
        break;
    case FRAME_MSG_DRAWN: {
        // The default drawing runs first so that the highlight art follows it, and its answer is
        // what the caller gets.
        uint32_t answer = FrameDefProc(hdr, data, result);
        const auto& draw = *static_cast<const FrameMsgDraw*>(data);
        if (FrameTestStyles(entry, ENTRY_STYLE_HIGHLIGHT_ART))
            UiArtDrawHighlight(entry, draw.window, ENTRY_HIGHLIGHT_LAYER, false,
                               FrameGetUserData(entry) != 0 || FrameIsMouseOver(entry), nullptr);
        return answer;
    }
    default: break;
    }
    return FrameDefProc(hdr, data, result);
}

}  // namespace

uint32_t GmCharActionProc(const FrameMsgHdr* hdr, void* data, void* result) {
    switch (hdr->msgId) {
    case FRAME_MSG_BASE_QUERY: {
        auto* query = static_cast<FrameBaseQuery*>(data);
        query->baseProc = UiCtlBtnProc;
        // The base button would read our create record as its label.
        query->baseParam = nullptr;
        *query->style |= CHAR_ACTION_STYLE;
        // The mask is taken from the create record rather than from the button's state, through
        // the same function ButtonCreate uses, so the empty style and the stored mask agree.
        if (!ButtonMask(static_cast<const GmCharActionCreate*>(query->param)))
            *query->style |= CHAR_ACTION_STYLE_EMPTY;
        return 0;
    }
    case FRAME_MSG_CREATE:
        *hdr->param = ButtonCreate(*static_cast<const GmCharActionCreate* const*>(data));
        break;
    case FRAME_MSG_DESTROY:
        // OnMenuNotify and Choose work from the frame id alone, so notices from the menu's entries
        // do not need this record.
        MemDeleteObject(static_cast<CharActionButton*>(*hdr->param));
        *hdr->param = nullptr;
        break;
    case FRAME_MSG_MOUSE_DOWN:
        OnPress(hdr->frameId, static_cast<CharActionButton*>(*hdr->param), *static_cast<const FrameMsgMouse*>(data));
        break;
    case FRAME_MSG_MOUSE_MOVE:
        OnMove(hdr->frameId, static_cast<CharActionButton*>(*hdr->param), *static_cast<const FrameMsgMouse*>(data));
        break;
    case FRAME_MSG_MOUSE_UP:
        OnRelease(hdr->frameId, static_cast<CharActionButton*>(*hdr->param), *static_cast<const FrameMsgMouse*>(data));
        break;
    case FRAME_MSG_NOTIFY: OnMenuNotify(hdr->frameId, *static_cast<const FrameNotifyRecord*>(data)); break;
    case FRAME_MSG_LAYOUT: {
        // The base button lays itself out first; the menu is placed afterwards and the base's
        // answer is returned.
        uint32_t answer = FrameDefProc(hdr, data, result);
        LayoutMenu(hdr->frameId);
        return answer;
    }
    default: break;
    }
    return FrameDefProc(hdr, data, result);
}
