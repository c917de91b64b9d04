// The drop menu, its default entry and its button skeleton of uictldropmenu.h.
#include "ui/uictldropmenu.h"

#include <algorithm>

#include "base/rtl/assertion.h"
#include "engine/controls/ctlframelist.h"
#include "engine/controls/ctltext.h"
#include "engine/frame/frcontent.h"
#include "engine/frame/frinput.h"
#include "ui/uiart.h"
#include "ui/uictlbase.h"
#include "ui/uictldivider.h"
#include "ui/uictltip.h"

namespace {

// Runs a press-to-open menu as three cooperating frame procedures: the menu, its button and its
// entries. A press flips the button's open flag and notifies the menu, which creates the list and
// asks its own parent to fill it through the add messages. A release on an entry travels from
// entry to list to menu, which reads the entry's value, destroys the list and passes the value to
// the parent. The list's destruction resets the button and marks it until the next update, so the
// menu and button share that mark as well as the open flag.
const uint32_t DROP_MENU_BUTTON_STYLE = FRAME_STYLE_FILL_PARENT;
const uint32_t DROP_MENU_LIST_STYLE = CTL_FRAMELIST_STYLE_FIT_WIDTH | FRAME_STYLE_POPUP | FRAME_STYLE_EPHEMERAL;
const uint32_t DROP_MENU_LIST_ANCHORS = FRAME_ANCHOR_TOP | FRAME_ANCHOR_RIGHT;
// The same numbers serve other senders: 6 is also an entry's chosen notice and the menu's own fill
// request. They stay apart because DropMenuOnChildNotify looks at the child code before the
// number.
const uint32_t DROP_MENU_BUTTON_NOTIFY_CLOSED = 6;
const uint32_t DROP_MENU_BUTTON_NOTIFY_OPENED = 7;
const uint32_t DROP_MENU_ENTRY_NOTIFY_CHOSEN = 6;
const uint32_t DROP_MENU_FIRST_BUTTON = 0;

const uint32_t DROP_ENTRY_CHILD_ICON = 0;
const uint32_t DROP_ENTRY_CHILD_TEXT = 1;
const uint32_t DROP_ENTRY_ICON_STYLE = 0x1300;
const uint32_t DROP_ENTRY_TEXT_STYLE = 0xA0200;
const uint32_t DROP_ENTRY_TEXT_DRAW_FLAGS = 64;
const uint32_t DROP_ENTRY_ICON_MSG_HOVER = 70;
const float DROP_ENTRY_INSET = 2;
const float DROP_ENTRY_GAP = 4;
const uint32_t DROP_ENTRY_COLOR = 0xFFF0F0F0;
const uint32_t DROP_ENTRY_HOVER_COLOR = 0xFFFFEAB8;
const uint32_t DROP_ENTRY_DISABLED_COLOR = 0xFFA0A0A0;

// Bits of the button's m_flags, independent of each other: 0x6 is a button both hovered and open.
const uint32_t DROP_BUTTON_HOVERED = 0x2;
const uint32_t DROP_BUTTON_OPEN = 0x4;
const float DROP_BUTTON_MAX_SIDE = 24;

// --- The drop menu ---

uint32_t DropMenuButton(uint32_t menu) {
    return FrameGetChild(menu, UI_CTL_DROP_MENU_CHILD_BUTTON);
}

uint32_t DropMenuList(uint32_t menu) {
    return FrameGetChild(menu, UI_CTL_DROP_MENU_CHILD_LIST);
}

// Leaves the button's open flag alone; the list's FRAME_NOTIFY_DESTROYING clears it in
// DropMenuOnListNotify, whatever ended the list. Without a list this does nothing.
void DropMenuCloseList(uint32_t menu) {
    if (uint32_t list = DropMenuList(menu))
        FrameDestroy(list);
}

// The flag travels as the data pointer itself, null for false. The button handles it with SetFlag,
// which sends no notification, so calling this while handling the button's notice starts no loop.
void DropMenuSetButtonOpen(uint32_t menu, bool open) {
    FrameSendMessage(DropMenuButton(menu), UI_CTL_DROP_MENU_BUTTON_MSG_SET_OPEN,
                     reinterpret_cast<void*>(uintptr_t(open)), nullptr);
}

void DropMenuOpenList(uint32_t menu) {
    uint32_t button = DropMenuButton(menu);
    // The press that closed the list a frame ago must not open it again.
    if (FrameGetUserData(button)) {
        // The button set its open flag before it notified, so it has to be taken back here, or it
        // would show open with no list below it.
        DropMenuSetButtonOpen(menu, false);
        return;
    }
    ASSERT_MSG(!DropMenuList(menu), "!FrameGetChild(thisFrame, CTL_LIST_ENTRIES)");
    uint32_t list = FrameCreate(menu, DROP_MENU_LIST_STYLE, UI_CTL_DROP_MENU_CHILD_LIST, CtlFrameListProc, nullptr,
                                nullptr);
    FramePushClass(list, UiCtlTipProc, 0);
    FrameSetRectAnchored(list, Vec2{0, 0}, Vec2{0, 0}, DROP_MENU_LIST_ANCHORS);
    // The fill request comes last because the parent answers it with add messages, and DropMenuAdd
    // asserts that the list exists.
    FrameNotify(menu, UI_CTL_DROP_MENU_NOTIFY_FILL, 0, nullptr);
}

void DropMenuOnListNotify(uint32_t menu, const FrameNotifyRecord& note) {
    // Every end of the list passes here, by a choice, a second press or otherwise. The button's
    // user data becomes 1, which makes DropMenuOpenList refuse, and the update subscription lets
    // the menu's FRAME_MSG_UPDATE case lift that refusal.
    if (note.notifyId == FRAME_NOTIFY_DESTROYING) {
        FrameSetUserData(DropMenuButton(menu), 1);
        FrameSubscribe(menu, FRAME_MSG_UPDATE);
        DropMenuSetButtonOpen(menu, false);
        return;
    }
    if (note.notifyId != CTL_FRAMELIST_NOTIFY_ITEM || !note.value)
        return;
    // The list wraps an entry's notice in its own: the outer value is a pointer to the entry's
    // record, hence the null check above.
    const auto& item = *reinterpret_cast<const FrameNotifyRecord*>(note.value);
    if (item.notifyId != DROP_MENU_ENTRY_NOTIFY_CHOSEN)
        return;
    // Read the value before closing: it is kept in the entry's user data, and the entry goes with
    // the list. The parent is told afterwards, from the local copy.
    uintptr_t value = FrameGetUserData(item.childId);
    DropMenuCloseList(menu);
    FrameNotify(menu, UI_CTL_DROP_MENU_NOTIFY_CHOSEN, value, nullptr);
}

void DropMenuOnChildNotify(uint32_t menu, const FrameNotifyRecord& note) {
    if (note.childCode == UI_CTL_DROP_MENU_CHILD_BUTTON) {
        if (note.notifyId == DROP_MENU_BUTTON_NOTIFY_CLOSED)
            DropMenuCloseList(menu);
        else if (note.notifyId == DROP_MENU_BUTTON_NOTIFY_OPENED)
            DropMenuOpenList(menu);
    } else if (note.childCode == UI_CTL_DROP_MENU_CHILD_LIST) {
        DropMenuOnListNotify(menu, note);
    }
}

// The list's items are numbered in the order they were added.
uint32_t DropMenuNextCode(uint32_t list) {
    uint32_t lastId = 0, lastCode = 0;
    CtlFrameListGetItemRelative(list, CTL_FRAMELIST_LAST, 0, &lastId, &lastCode);
    // The id, not the code, tells an empty list from one with a single item, since lastCode is 0
    // in both cases. An empty list yields 0; a last code of 4 yields 5.
    return lastId ? lastCode + 1 : 0;
}

void DropMenuAdd(uint32_t menu, UiCtlDropMenuAdd* add, bool enabled) {
    uint32_t list = DropMenuList(menu);
    ASSERT_MSG(list, "listFrame");
    FrameProc proc = add->entry.entryProc ? add->entry.entryProc : UiCtlDropMenuEntryProc;
    // The entry procedure receives the address of add->entry as its create parameter; the value
    // stays out of it and goes into the entry's user data, where DropMenuOnListNotify finds it.
    uint32_t entry = CtlFrameListAddItem(list, 0, DropMenuNextCode(list), proc, &add->entry);
    FrameSetUserData(entry, add->value);
    if (!enabled)
        FrameEnable(entry, false);
}

void DropMenuAddSeparator(uint32_t menu, FrameProc proc) {
    uint32_t list = DropMenuList(menu);
    ASSERT_MSG(list, "listFrame");
    // A separator uses up a code like an entry does: entry, separator, entry get 0, 1, 2. It is
    // given no user data.
    CtlFrameListAddItem(list, 0, DropMenuNextCode(list), proc ? proc : UiCtlDividerProc, nullptr);
}

// --- The default entry ---

void DropEntryColors(uint32_t entry) {
    bool enabled = FrameIsEnabled(entry);
    // Disabled wins over hovered, so a disabled entry keeps its grey text and its icon is told it
    // is not hovered, even with the pointer over it.
    bool hovered = enabled && FrameIsMouseOver(entry);
    if (uint32_t text = FrameGetChild(entry, DROP_ENTRY_CHILD_TEXT))
        CtlTextSetColor(text, !enabled ? DROP_ENTRY_DISABLED_COLOR : hovered ? DROP_ENTRY_HOVER_COLOR : DROP_ENTRY_COLOR);
    if (uint32_t icon = FrameGetChild(entry, DROP_ENTRY_CHILD_ICON))
        FrameSendMessage(icon, DROP_ENTRY_ICON_MSG_HOVER, reinterpret_cast<void*>(uintptr_t(hovered)), nullptr);
    FrameInvalidate(entry);
}

void DropEntryCreate(uint32_t entry, const UiCtlDropMenuEntryCreate* create) {
    ASSERT_MSG(create, "msg.createParam");
    if (create->iconProc)
        FrameCreate(entry, DROP_ENTRY_ICON_STYLE, DROP_ENTRY_CHILD_ICON, create->iconProc, create->iconParam, nullptr);
    if (create->codedText) {
        uint32_t text = FrameCreate(entry, DROP_ENTRY_TEXT_STYLE, DROP_ENTRY_CHILD_TEXT, CtlTextProc,
                                    const_cast<wchar_t*>(create->codedText), nullptr);
        FrameSendMessage(text, CTLTEXT_MSG_SET_TEXT_STYLE, reinterpret_cast<void*>(uintptr_t(DROP_ENTRY_TEXT_DRAW_FLAGS)),
                         nullptr);
    }
    // Must follow the creation of both children, because DropEntryColors looks them up by child
    // code and skips those it doesn't find.
    DropEntryColors(entry);
}

// An absent child counts as 0 x 0, so callers need no separate case for an entry without icon or
// text.
Vec2 DropEntryMeasureChild(uint32_t child, Vec2 maximum) {
    Vec2 size = {0, 0};
    if (child)
        FrameMeasure(&size, child, maximum);
    return size;
}

// The icon at the left edge, vertically centred, the text beside it; answers the size they need.
Vec2 DropEntryArrange(uint32_t entry, Vec2 available, bool place) {
    uint32_t icon = FrameGetChild(entry, DROP_ENTRY_CHILD_ICON);
    uint32_t text = FrameGetChild(entry, DROP_ENTRY_CHILD_TEXT);
    Vec2 iconSize = DropEntryMeasureChild(icon, available);
    // With a 16 wide icon the text starts at 2 + 16 + 4 = 22, without one at 2. In 100 available
    // units that leaves 100 - 22 - 2 = 76 for the text, or 96 without the icon.
    float textLeft = DROP_ENTRY_INSET + (icon ? iconSize.x + DROP_ENTRY_GAP : 0);
    // Clamped because a narrow entry would give a negative width: 10 available units with that
    // icon come to -14, which becomes 0.
    float textWidth = std::max(0.0f, available.x - textLeft - DROP_ENTRY_INSET);
    Vec2 textSize = DropEntryMeasureChild(text, Vec2{textWidth, available.y});
    // Measuring and layout share the arithmetic above so that they agree; just the layout pass
    // moves the children.
    if (place) {
        if (icon)
            FrameSetRect(icon, Vec2{DROP_ENTRY_INSET, (available.y - iconSize.y) / 2}, iconSize);
        if (text)
            FrameSetRect(text, Vec2{textLeft, 0}, Vec2{textWidth, available.y});
    }
    return Vec2{textLeft + textSize.x + DROP_ENTRY_INSET, std::max(iconSize.y, textSize.y)};
}

// --- The button skeleton ---

class UiCtlDropMenuButton : public UiCtlBase {
public:
    void OnCreate(void* data) override;
    void OnMouseDown(void* data) override;
    void OnHover(void* data) override;
    void OnAfterDraw(void* data) override;
    void OnMeasure(void* data) override;

    void SetFlag(uint32_t flag, bool on);
    void SetLabel(uint32_t label);

private:
    void DrawPart(uint32_t part, const MathRect& rect, uint32_t layer);

    // DROP_BUTTON_ bits. OnMouseDown flips the open bit, while hover notices and the menu's
    // messages go through SetFlag.
    uint32_t m_flags = 0;
    uint32_t m_label = 0;
};

void UiCtlDropMenuButton::OnCreate(void* data) {
    // The data points to the create parameter, which in turn points to the label word. Either may
    // be null, and the label is then 0.
    const auto* label = data ? *static_cast<const uint32_t* const*>(data) : nullptr;
    m_label = label ? *label : 0;
    if (FrameTestStyles(ThisFrame(), UI_CTL_DROP_MENU_BUTTON_STYLE_BARE))
        FrameSetMouseFlags(ThisFrame(), 0, ~0u);
}

void UiCtlDropMenuButton::SetFlag(uint32_t flag, bool on) {
    uint32_t flags = on ? m_flags | flag : m_flags & ~flag;
    // An unchanged state returns early and costs no redraw.
    if (flags == m_flags)
        return;
    m_flags = flags;
    FrameInvalidate(ThisFrame());
}

void UiCtlDropMenuButton::SetLabel(uint32_t label) {
    if (label == m_label)
        return;
    m_label = label;
    FrameInvalidate(ThisFrame());
}

void UiCtlDropMenuButton::OnMouseDown(void* data) {
    if (static_cast<const FrameMsgMouse*>(data)->button != DROP_MENU_FIRST_BUTTON)
        return;
    // Flip the flag before notifying: the menu may send SET_OPEN back during the notification to
    // refuse the opening, and a later flip would undo that.
    m_flags ^= DROP_BUTTON_OPEN;
    FrameInvalidate(ThisFrame());
    bool open = (m_flags & DROP_BUTTON_OPEN) != 0;
    FrameNotify(ThisFrame(), open ? DROP_MENU_BUTTON_NOTIFY_OPENED : DROP_MENU_BUTTON_NOTIFY_CLOSED, 0, nullptr);
}

void UiCtlDropMenuButton::OnHover(void* data) {
    SetFlag(DROP_BUTTON_HOVERED, data != nullptr);
}

void UiCtlDropMenuButton::DrawPart(uint32_t part, const MathRect& rect, uint32_t layer) {
    FrameDraw(ThisFrame(), part, m_label, rect, layer, nullptr);
}

void UiCtlDropMenuButton::OnAfterDraw(void* data) {
    const auto& draw = *static_cast<const FrameMsgDraw*>(data);
    bool open = (m_flags & DROP_BUTTON_OPEN) != 0;
    // Each bit of invalidLayers stands for one layer: 0x1 background, 0x2 label, 0x4 hover. With
    // 0x5 the label is left as it is.
    if ((draw.invalidLayers & 0x1) && !FrameTestStyles(ThisFrame(), UI_CTL_DROP_MENU_BUTTON_STYLE_BARE))
        DrawPart(open ? UI_CTL_DROP_MENU_PART_OPEN : UI_CTL_DROP_MENU_PART_CLOSED, draw.window, 0);
    if (draw.invalidLayers & 0x2)
        DrawPart(open ? UI_CTL_DROP_MENU_PART_LABEL_OPEN : UI_CTL_DROP_MENU_PART_LABEL_CLOSED, draw.window, 1);
    // Either source is enough: the flag can be set from outside by SET_HOVER, without the pointer
    // being over the button. An open button shows no hover part.
    bool hovered = (m_flags & DROP_BUTTON_HOVERED) || FrameIsMouseOver(ThisFrame());
    if ((draw.invalidLayers & 0x4) && !open && hovered)
        DrawPart(UI_CTL_DROP_MENU_PART_HOVER, draw.window, 2);
}

void UiCtlDropMenuButton::OnMeasure(void* data) {
    auto* measure = static_cast<FrameMsgMeasure*>(data);
    // The button is a square no larger than 24: 100 x 18 available gives 18 x 18, and 200 x 40
    // gives 24 x 24.
    float side = std::min({measure->availWidth, measure->availHeight, DROP_BUTTON_MAX_SIDE});
    *measure->result = Vec2{side, side};
}

}  // namespace

uint32_t UiCtlDropMenuProc(const FrameMsgHdr* hdr, void* data, void* result) {
    uint32_t menu = hdr->frameId;
    switch (hdr->msgId) {
    case FRAME_MSG_CREATE: {
        const auto* create = *static_cast<const UiCtlDropMenuCreate* const*>(data);
        ASSERT_MSG(create, "msg.createParam");
        FrameCreate(menu, DROP_MENU_BUTTON_STYLE, UI_CTL_DROP_MENU_CHILD_BUTTON, create->buttonProc,
                    create->buttonParam, nullptr);
        return 0;
    }
    case FRAME_MSG_ENABLE:
        // Disabling also closes an open list, so no entry can be chosen from a disabled menu.
        if (!data)
            DropMenuCloseList(menu);
        FrameEnable(DropMenuButton(menu), data != nullptr);
        return 0;
    case FRAME_MSG_NOTIFY: DropMenuOnChildNotify(menu, *static_cast<const FrameNotifyRecord*>(data)); return 0;
    case FRAME_MSG_MEASURE: {
        auto* measure = static_cast<FrameMsgMeasure*>(data);
        // The menu has no size of its own and answers with its button's.
        FrameMeasure(measure->result, DropMenuButton(menu), Vec2{measure->availWidth, measure->availHeight});
        return 0;
    }
    case FRAME_MSG_UPDATE:
        // Ends the refusal set when the list was destroyed. Unsubscribing makes this run once for
        // each closing rather than on every update.
        FrameSetUserData(DropMenuButton(menu), 0);
        FrameUnsubscribe(menu, FRAME_MSG_UPDATE);
        return 0;
    case UI_CTL_DROP_MENU_MSG_ADD: DropMenuAdd(menu, static_cast<UiCtlDropMenuAdd*>(data), true); return 0;
    case UI_CTL_DROP_MENU_MSG_ADD_DISABLED: DropMenuAdd(menu, static_cast<UiCtlDropMenuAdd*>(data), false); return 0;
    // Here the data is the procedure pointer itself, not the address of a structure.
    case UI_CTL_DROP_MENU_MSG_ADD_SEPARATOR: DropMenuAddSeparator(menu, reinterpret_cast<FrameProc>(data)); return 0;
    case UI_CTL_DROP_MENU_MSG_GET_BUTTON:
        ASSERT_MSG(data, "buttonFrameId");
        *static_cast<uint32_t*>(data) = DropMenuButton(menu);
        return 0;
    case UI_CTL_DROP_MENU_MSG_REFILL:
        // A closed menu needs no refill, as each opening asks the parent anew. After the clear,
        // codes start from 0 again.
        if (uint32_t list = DropMenuList(menu)) {
            CtlFrameListClear(list);
            FrameNotify(menu, UI_CTL_DROP_MENU_NOTIFY_FILL, 0, nullptr);
        }
        return 0;
    case UI_CTL_DROP_MENU_MSG_SET_LABEL:
        FrameSendMessage(DropMenuButton(menu), UI_CTL_DROP_MENU_BUTTON_MSG_SET_LABEL, data, nullptr);
        return 0;
    default: return FrameDefProc(hdr, data, result);
    }
}

uint32_t UiCtlDropMenuEntryProc(const FrameMsgHdr* hdr, void* data, void* result) {
    uint32_t entry = hdr->frameId;
    switch (hdr->msgId) {
    case FRAME_MSG_CREATE:
        DropEntryCreate(entry, *static_cast<const UiCtlDropMenuEntryCreate* const*>(data));
        return 0;
    case FRAME_MSG_DRAWN: {
        const auto& draw = *static_cast<const FrameMsgDraw*>(data);
        if (draw.invalidLayers & 0x1)
            UiArtDrawHighlight(entry, draw.window, 0, false, FrameIsMouseOver(entry), nullptr);
        return 0;
    }
    case FRAME_MSG_ENABLE:
    case FRAME_MSG_MOUSE_OVER:
        DropEntryColors(entry);
        return FrameDefProc(hdr, data, result);
    // Two units at y1 and y2 and none at the sides, so the client area is 4 less in height than
    // the frame.
    case FRAME_MSG_NC_MARGINS: *static_cast<MathRect*>(result) = MathRect{0, 2, 0, 2}; return 0;
    case FRAME_MSG_MOUSE_UP: {
        const auto& mouse = *static_cast<const FrameMsgMouse*>(data);
        // The choice falls on release, and the pointer must still be over the entry; sliding off
        // before letting go chooses nothing.
        if (mouse.button == DROP_MENU_FIRST_BUTTON && mouse.over)
            FrameNotify(entry, DROP_MENU_ENTRY_NOTIFY_CHOSEN, 0, nullptr);
        return FrameDefProc(hdr, data, result);
    }
    case FRAME_MSG_LAYOUT: {
        const auto& layout = *static_cast<const FrameMsgLayout*>(data);
        DropEntryArrange(entry, Vec2{layout.clientWidth, layout.clientHeight}, true);
        return FrameDefProc(hdr, data, result);
    }
    case FRAME_MSG_MEASURE: {
        auto* measure = static_cast<FrameMsgMeasure*>(data);
        *measure->result = DropEntryArrange(entry, Vec2{measure->availWidth, measure->availHeight}, false);
        return 0;
    }
    default: return FrameDefProc(hdr, data, result);
    }
}

uint32_t UiCtlDropMenuButtonProc(const FrameMsgHdr* hdr, void* data, void* result) {
    // The range test relies on the three message numbers being consecutive, and the final else
    // below takes the middle one, SET_LABEL. Without an instance behind hdr->param the message
    // goes on to UiCtlInstance instead.
    if (hdr->msgId >= UI_CTL_DROP_MENU_BUTTON_MSG_SET_HOVER && hdr->msgId <= UI_CTL_DROP_MENU_BUTTON_MSG_SET_OPEN &&
        hdr->param && *hdr->param) {
        auto* button = UiCtlInstanceFromParam<UiCtlDropMenuButton>(hdr);
        if (hdr->msgId == UI_CTL_DROP_MENU_BUTTON_MSG_SET_HOVER)
            button->SetFlag(DROP_BUTTON_HOVERED, data != nullptr);
        else if (hdr->msgId == UI_CTL_DROP_MENU_BUTTON_MSG_SET_OPEN)
            button->SetFlag(DROP_BUTTON_OPEN, data != nullptr);
        else
            button->SetLabel(uint32_t(uintptr_t(data)));
        return 0;
    }
    return UiCtlInstance<UiCtlDropMenuButton>(hdr, data, result);
}
