// The inventory window of inv.h: which bag is open, the agent shown, and the layout.
#include "ui/game/inventory/inv.h"

#include "client/char/cli/chcliapi.h"
#include "client/item/itemcli.h"
#include "client/item/itemcliui.h"
#include "client/pref/pref.h"
#include "engine/frame/frcontent.h"
#include "engine/frame/frinput.h"
#include "engine/frame/frnonclient.h"
#include "engine/text/text.h"
#include "ui/game/gmpanelrecord.h"
#include "ui/game/gmposseroster.h"
#include "ui/game/inventory/invbag.h"
#include "ui/game/inventory/invequipment.h"
#include "ui/game/inventory/invint.h"
#include "ui/game/inventory/invitem.h"
#include "ui/game/inventory/invslot.h"
#include "ui/uictldivider.h"

namespace {

// Runs the inventory window: roster, divider, equipment and bag tabs stacked above at most one
// open bag. InvProc keeps a Window record for the frame and hands keys, child notifications and
// control messages to handlers, whose bag choices meet in SelectBag; that swaps the panel, marks
// the tab and remembers the choice. A bag's slot is also its panel's child code, so the slot alone
// finds the panel. During a drag, panels opened earlier may live on as hidden children until the
// drag ends.
const uint32_t CHILD_STYLE = 0x300;
// The remembered bag: its bag slot + 1; 0 and 22 mean none.
const uint32_t PREF_VALUE_INVENTORY_BAG = 9;
const uint32_t PREF_BAG_NONE_HIGH = INV_BAG_NONE + 1;
// With four keyed bags the commands 178 to 181 stand for bag slots 0 to 3.
const uint32_t WINDOW_KEY_COMMAND_FIRST_BAG = 178;
const uint32_t WINDOW_KEYED_BAGS = 4;
const uint32_t TEXT_TITLE = 849;
const uint32_t TEXT_TITLE_AGENT = 51772;
const int32_t STORAGE_GOLD_EFFECT = 5;

// Everything stacks from the top down.
const uint32_t PLACE_TOP_CENTER = FRAME_PLACE_TAKE_HEIGHT | FRAME_PLACE_TOP | FRAME_PLACE_CENTER;
const uint32_t PLACE_TOP_FILL = FRAME_PLACE_TAKE_HEIGHT | FRAME_PLACE_TOP | FRAME_PLACE_FILL_WIDTH;
const uint32_t PLACE_TOP_LEFT = FRAME_PLACE_TAKE_HEIGHT | FRAME_PLACE_TOP | FRAME_PLACE_LEFT;
const uint32_t EDGE_TOP = FRAME_EDGE_TOP;

struct Window {
    uint32_t frameId;
    // The open bag's slot, which is also its panel's child code, or INV_BAG_NONE. Arrange places
    // the child it names, so it has to change together with the panel.
    uint32_t current;
};

uint32_t WindowChild(const Window* window, uint32_t code) {
    return FrameGetChild(window->frameId, code);
}

// A bag panel may be gone already: it destroys itself when its bag leaves.
void DestroyChild(const Window* window, uint32_t code) {
    if (uint32_t child = WindowChild(window, code))
        FrameDestroy(child);
}

// Asks the in-game view whether the bag choice is held; 0 lets it go ahead.
uint32_t AskParent(const Window* window) {
    // Starts at 0, so a notification that no one answers counts as not held.
    uint32_t answer = 0;
    FrameNotify(window->frameId, INV_NOTIFY_QUERY_HOLD, 0, &answer);
    return answer;
}

bool HasBag(uint32_t bagSlot) {
    return bagSlot < INV_BAG_TABS && InvBagItemOf(bagSlot);
}

// Needed whenever the open bag comes, goes or changes size, because the window's measured height
// includes it.
void Relayout(const Window* window) {
    FrameInvalidateLayout(window->frameId);
    FrameUpdateLayout(window->frameId);
}

void MarkOpen(Window* window, uint32_t bagSlot) {
    // Set before the relayout, which reads it to decide whether a bag is placed and which one.
    window->current = bagSlot;
    IInvSendValue(WindowChild(window, INV_CHILD_BAGS), INV_BAGS_MSG_SET_OPEN, bagSlot);
    Relayout(window);
}

// Opens bag `bagSlot`, or closes it when it is the open one; a slot without a bag closes.
void SelectBag(Window* window, uint32_t bagSlot) {
    uint32_t previous = window->current;
    // The old panel goes in every case; the comparison below then tells closing the same bag from
    // changing to another.
    if (previous != INV_BAG_NONE)
        DestroyChild(window, previous);
    if (bagSlot == previous || !HasBag(bagSlot)) {
        // Closing leaves the preference alone, so INV_MSG_REOPEN can still bring back the bag
        // opened last.
        MarkOpen(window, INV_BAG_NONE);
        return;
    }
    MarkOpen(window, bagSlot);
    // The panel exists already when OpenOnHover hid it earlier in the same drag; making a second
    // one would give two children the same code.
    if (uint32_t hidden = WindowChild(window, bagSlot))
        FrameShow(hidden, true);
    else
        FrameCreate(window->frameId, CHILD_STYLE, bagSlot, InvBagProc, reinterpret_cast<void*>(uintptr_t(bagSlot)),
                    nullptr);
    FrameNotify(window->frameId, INV_NOTIFY_BAG_OPENED, bagSlot, nullptr);
    // Stored one higher so that slot 0 differs from none: slot 3 is kept as 4.
    PrefSetValue(PREF_VALUE_INVENTORY_BAG, bagSlot + 1);
}

// SelectBag closes a bag that is already open; callers that only ever want to open go through
// here.
void OpenUnlessOpen(Window* window, uint32_t bagSlot) {
    if (bagSlot != window->current)
        SelectBag(window, bagSlot);
}

// Selecting the open bag closes it.
void CloseOpenBag(Window* window) {
    if (window->current != INV_BAG_NONE)
        SelectBag(window, window->current);
}

// The remembered bag, INV_BAG_NONE for none.
uint32_t RememberedBag() {
    uint32_t value = PrefGetValue(PREF_VALUE_INVENTORY_BAG);
    // Values above the number of tabs are turned away as well, so a preference out of range cannot
    // name a slot; 4 gives slot 3.
    return value && value != PREF_BAG_NONE_HIGH && value <= INV_BAG_TABS ? value - 1 : INV_BAG_NONE;
}

void WindowSetAgent(const Window* window, uint32_t agent) {
    IInvSendValue(WindowChild(window, INV_CHILD_EQUIPMENT), INV_EQUIPMENT_MSG_SET_AGENT, agent);
    const wchar_t* name = agent ? CharCliAgentGetName(agent) : nullptr;
    // Without an agent, or for one whose name is not known, the title stays the plain one; the
    // equipment has been told of the agent in either case.
    if (!name) {
        FrameSetTitle(window->frameId, TextEncode(TEXT_TITLE));
        return;
    }
    FrameSetTitle(window->frameId, TextEncodeArgs(TEXT_TITLE_AGENT, TEXT_PARAM_SEG1, TextEncode(TEXT_TITLE),
                                                  TEXT_PARAM_SEG2, name, TEXT_PARAM_END));
}

void WindowOnCreate(Window* window) {
    uint32_t frameId = window->frameId;
    // Comes first because SelectBag takes the previous bag from it.
    window->current = INV_BAG_NONE;
    FrameSetGamepadFlags(frameId, FRAME_GAMEPAD_ENABLE_FOCUS, 0);
    FrameSetMouseFlags(frameId, FRAME_MOUSE_DROP, 0);
    // The tabs have to exist before a bag is selected, since MarkOpen sends them the open slot.
    FrameCreate(frameId, CHILD_STYLE, INV_CHILD_BAGS, InvBagsProc, nullptr, nullptr);
    FrameCreate(frameId, CHILD_STYLE, INV_CHILD_EQUIPMENT, InvEquipmentProc, nullptr, nullptr);
    FrameCreate(frameId, CHILD_STYLE, INV_CHILD_DIVIDER, UiCtlDividerProc, nullptr, nullptr);
    FrameCreate(frameId, CHILD_STYLE, INV_CHILD_ROSTER, GmPosseRosterProc, nullptr, nullptr);
    uint32_t remembered = RememberedBag();
    bool opened = remembered != INV_BAG_NONE && !AskParent(window);
    if (opened)
        SelectBag(window, remembered);
    // When the choice is held, the remembered bag is passed over and the equippable one opens in
    // its place. When it is not held and nothing is remembered, the window starts without a bag.
    if (!opened && AskParent(window) && window->current != INV_BAG_EQUIPPABLE)
        SelectBag(window, INV_BAG_EQUIPPABLE);
    uint32_t agent = 0;
    // The roster may have its selection already, so it is asked once here; later changes arrive as
    // notifications.
    FrameSendMessage(WindowChild(window, INV_CHILD_ROSTER), POSSE_ROSTER_MSG_GET_SELECTED, nullptr, &agent);
    WindowSetAgent(window, agent);
    for (uint32_t key = WINDOW_KEY_COMMAND_FIRST_BAG; key < WINDOW_KEY_COMMAND_FIRST_BAG + WINDOW_KEYED_BAGS; ++key)
        FrameRegisterKey(frameId, key, FRAME_KEY_ANY_MODIFIERS);
    FrameSubscribe(frameId, UI_MSG_ITEM_BAG_SLOTS_SWAPPED);
    FrameSubscribe(frameId, UI_MSG_ITEM_BAG_REMOVED);
}

void OnKeyDown(Window* window, const FrameMsgKey& key) {
    // Command 180 gives slot 2. A command below 178 wraps to a huge unsigned number, which the
    // test below turns away.
    uint32_t bagSlot = key.key - WINDOW_KEY_COMMAND_FIRST_BAG;
    if (key.key < WINDOW_KEY_COMMAND_FIRST_BAG || bagSlot >= WINDOW_KEYED_BAGS || !HasBag(bagSlot))
        return;
    FrameNotify(window->frameId, INV_NOTIFY_BAG_CHOSEN, 0, nullptr);
    // Pressing the key of the open bag leaves it open.
    OpenUnlessOpen(window, bagSlot);
}

// A drag rested on a tab: its bag opens, keeping the open panel alive (hidden) because the drag
// may have started on it.
void OpenOnHover(Window* window, uint32_t bagSlot) {
    if (bagSlot == window->current || !HasBag(bagSlot) || AskParent(window))
        return;
    if (uint32_t open = window->current != INV_BAG_NONE ? WindowChild(window, window->current) : 0)
        FrameShow(open, false);
    // With no bag marked as open SelectBag finds no previous panel to destroy, which is what keeps
    // the hidden one and the drag begun on it alive.
    MarkOpen(window, INV_BAG_NONE);
    SelectBag(window, bagSlot);
}

void OnChildNotify(Window* window, const FrameNotifyRecord& note) {
    uint32_t value = uint32_t(note.value);
    // Codes below INV_BAG_TABS belong to bag panels, the code being the bag's slot.
    if (note.childCode < INV_BAG_TABS) {
        if (note.notifyId == INV_BAG_NOTIFY_DRAG_ENDED) {
            // The drag is over, so the panels OpenOnHover hid are no longer needed; every bag
            // panel but the open one goes.
            for (uint32_t bagSlot = 0; bagSlot < INV_BAG_TABS; ++bagSlot) {
                if (bagSlot != window->current)
                    DestroyChild(window, bagSlot);
            }
        } else if (note.notifyId == INV_BAG_NOTIFY_RESIZED) {
            Relayout(window);
        }
        return;
    }
    switch (note.childCode) {
    case INV_CHILD_BAGS:
        if (note.notifyId == INV_BAGS_NOTIFY_CLICKED) {
            if (value != INV_BAG_EQUIPPABLE)
                FrameNotify(window->frameId, INV_NOTIFY_BAG_CHOSEN, 0, nullptr);
            // A click on the open bag's tab changes nothing; closing it by its slot is what
            // INV_MSG_TOGGLE_BAG does.
            OpenUnlessOpen(window, value);
        } else if (note.notifyId == INV_BAGS_NOTIFY_HOVERED) {
            OpenOnHover(window, value);
        }
        break;
    case INV_CHILD_EQUIPMENT:
        if (note.notifyId == INV_EQUIPMENT_NOTIFY_EQUIP_SETS)
            FrameNotify(window->frameId, INV_NOTIFY_EQUIP_SETS, 0, nullptr);
        else if (note.notifyId == INV_EQUIPMENT_NOTIFY_PVP_ITEM)
            FrameNotify(window->frameId, INV_NOTIFY_PVP_ITEM, 0, nullptr);
        break;
    case INV_CHILD_ROSTER:
        if (note.notifyId == POSSE_ROSTER_NOTIFY_SELECTED)
            WindowSetAgent(window, value);
        break;
    default: break;
    }
}

void OnControl(Window* window, uint32_t msgId, uint32_t bagSlot) {
    switch (msgId) {
    case INV_MSG_OPEN_EQUIPPABLE:
        // Only replaces a bag that is open: a window showing none stays that way.
        if (window->current != INV_BAG_NONE && window->current != INV_BAG_EQUIPPABLE)
            SelectBag(window, INV_BAG_EQUIPPABLE);
        break;
    case INV_MSG_REOPEN:
        if (RememberedBag() != INV_BAG_NONE)
            OpenUnlessOpen(window, RememberedBag());
        break;
    case INV_MSG_OPEN_BAG:
        // A slot in range that holds no bag still gets through and closes the open one, by
        // SelectBag's rule.
        if (bagSlot < INV_BAG_TABS && !AskParent(window))
            OpenUnlessOpen(window, bagSlot);
        break;
    case INV_MSG_TOGGLE_BAG:
        if (bagSlot < INV_BAG_TABS && !AskParent(window))
            SelectBag(window, bagSlot);
        break;
    default: break;
    }
}

// Places (`occupied` null) or measures the children from the top: roster, divider, equipment,
// bag tabs, then the open bag at full width.
void Arrange(const Window* window, MathRect margins, Vec2* occupied) {
    // Measuring and placing run through the same sequence and differ only in these two helpers, so
    // the height asked for matches the one used. Each step takes its share off `margins`, which
    // makes the order of calls the order on screen.
    auto put = [&](uint32_t code, uint32_t flags) {
        if (occupied)
            FrameMarginsAdd(WindowChild(window, code), flags, &margins, occupied, nullptr);
        else
            FrameMarginsPlace(WindowChild(window, code), flags, &margins, nullptr);
    };
    auto reserve = [&](float amount) {
        if (occupied)
            FrameMarginsReserve(amount, EDGE_TOP, &margins, occupied);
        else
            FrameMarginsAdjust(amount, EDGE_TOP, &margins);
    };
    // The rows above the bag are as wide as the widest of them, not as the space offered.
    float fullRight = margins.x2;
    float widest = 0;
    // The roster is left out of the comparison and centered in the resulting width. Offered 400
    // with a widest row of 260, the rows end at 260; rows wider than the offer do not widen it.
    for (uint32_t code : {INV_CHILD_BAGS, INV_CHILD_EQUIPMENT, INV_CHILD_DIVIDER}) {
        Vec2 size = {0, 0};
        FrameMeasure(&size, WindowChild(window, code), Vec2{margins.x2 - margins.x1, margins.y2 - margins.y1});
        widest = size.x > widest ? size.x : widest;
    }
    if (margins.x1 + widest < margins.x2)
        margins.x2 = margins.x1 + widest;
    put(INV_CHILD_ROSTER, PLACE_TOP_CENTER);
    reserve(2);
    put(INV_CHILD_DIVIDER, PLACE_TOP_FILL);
    put(INV_CHILD_EQUIPMENT, PLACE_TOP_FILL);
    reserve(5);
    put(INV_CHILD_BAGS, PLACE_TOP_FILL);
    // The bag gets the whole offered width back, as it was narrowed only for the rows above.
    margins.x2 = fullRight;
    if (window->current == INV_BAG_NONE)
        return;
    reserve(8);
    put(window->current, occupied ? PLACE_TOP_LEFT : PLACE_TOP_CENTER);
}

}  // namespace

uint32_t InvProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (!hdr->frameId)
        return FrameDefProc(hdr, data, result);
    if (hdr->msgId == FRAME_MSG_CREATE) {
        WindowOnCreate(GmPanelRecordCreate<Window>(hdr));
        return FrameDefProc(hdr, data, result);
    }
    // There is no record before the create message or once it was destroyed; such messages take
    // the default path.
    Window* window = GmPanelRecordGet<Window>(hdr);
    if (!window)
        return FrameDefProc(hdr, data, result);
    const auto* words = static_cast<const uint32_t*>(data);
    switch (hdr->msgId) {
    // `window` is gone after this, so nothing below the switch may use it.
    case FRAME_MSG_DESTROY: GmPanelRecordDestroy<Window>(hdr); break;
    case FRAME_MSG_KEY_DOWN: OnKeyDown(window, *static_cast<const FrameMsgKey*>(data)); break;
    // Answered here without the default handling: gold dragged from storage gets effect 5,
    // anything else 0.
    case FRAME_MSG_DROP_QUERY: {
        const auto& drop = *static_cast<const FrameMsgDropTarget*>(data);
        *drop.dropResult = drop.dataWord == INV_DRAG_STORAGE_GOLD ? STORAGE_GOLD_EFFECT : 0;
        return 0;
    }
    case FRAME_MSG_NOTIFY: OnChildNotify(window, *static_cast<const FrameNotifyRecord*>(data)); return 0;
    case FRAME_MSG_LAYOUT: {
        const auto& layout = *static_cast<const FrameMsgLayout*>(data);
        Arrange(window, MathRect{0, 0, layout.clientWidth, layout.clientHeight}, nullptr);
        break;
    }
    case FRAME_MSG_MEASURE: {
        const auto& measure = *static_cast<const FrameMsgMeasure*>(data);
        Arrange(window, MathRect{0, 0, measure.availWidth, measure.availHeight}, measure.result);
        return 0;
    }
    case UI_MSG_ITEM_BAG_SLOTS_SWAPPED:
        // Either of the two swapped slots may be the open one; its panel would then stand for a
        // slot whose bag has changed, so it is closed.
        if (words && InvIsPlayerInventory(words[0]) && (words[1] == window->current || words[2] == window->current))
            CloseOpenBag(window);
        break;
    case UI_MSG_ITEM_BAG_REMOVED:
        // The panel may have destroyed itself already, yet the current slot, the marked tab and
        // the layout still have to be reset.
        if (words && InvIsPlayerInventory(words[0]) && words[1] == window->current)
            CloseOpenBag(window);
        break;
    default:
        // Relies on the control messages having consecutive ids from INV_MSG_OPEN_EQUIPPABLE to
        // INV_MSG_TOGGLE_BAG. For them `data` is the bag slot itself and not a pointer, so it must
        // not be read through `words`.
        if (hdr->msgId >= INV_MSG_OPEN_EQUIPPABLE && hdr->msgId <= INV_MSG_TOGGLE_BAG) {
            OnControl(window, hdr->msgId, uint32_t(reinterpret_cast<uintptr_t>(data)));
            return 0;
        }
        break;
    }
    return FrameDefProc(hdr, data, result);
}
