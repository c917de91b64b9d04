// An entry of the start menu's popup (gmstartmenu.h): the item's icon, name and key, chosen by a
// click and dragged out to become a floating icon.
#include <algorithm>

#include "base/rtl/handle.h"
#include "engine/const/constkey.h"
#include "engine/controls/ctltext.h"
#include "engine/frame/frinput.h"
#include "engine/text/text.h"
#include "ui/game/controls/gmctlselection.h"
#include "ui/game/gmpanelrecord.h"
#include "ui/game/gmstartmenu.h"
#include "ui/game/gmstartmenuint.h"

namespace {

// Builds one row of the popup from child frames and turns mouse, gamepad and drag input on it into
// notifications. Creation attaches a record with the item, the press point and the drag state, and
// later messages work through that record. A press stores where it began; moves with the button
// held may turn it into a drag, and a release without one reports the entry as chosen. Measuring
// and layout rely on the same column widths, so they must change together.
const uint32_t CHILD_ICON = 0;
const uint32_t CHILD_HIGHLIGHT = 1;
const uint32_t CHILD_NAME = 2;
const uint32_t CHILD_KEY = 3;
const uint32_t ICON_STYLE = 0x1800300;
const uint32_t HIGHLIGHT_STYLE = 0x80;
const uint32_t NAME_STYLE = 0x22300;
const uint32_t KEY_STYLE = 0x24300;
const int32_t MENU_ENTRY_TEXT_STYLE = 7;
const uint32_t COLOR_AVAILABLE = 0xFFFFEAB8;
const uint32_t COLOR_UNAVAILABLE = 0xFFA0A0A0;
const float ROW_HEIGHT = 24;
const float ICON_SIDE = 21;
// START_MENU_DRAG_SIDE plus NAME_GAP, the space that EntryMeasure reserves besides the name and
// the key column.
const float NAME_X = 28;
const float NAME_GAP = 4;
// A key name this wide or less stands centred in a fixed column.
const float KEY_COLUMN = 26;
const float KEY_COLUMN_WIDTH = 30;
// Squared distance: a press must move 4 units to become a drag, so a slightly shaky click still
// chooses the entry.
const float ENTRY_DRAG_SQUARED = 16;
const uint32_t GAMEPAD_CHOOSE = 1;
const uint32_t GAMEPAD_CANCEL = 2;

struct StartMenuEntry {
    uint32_t frameId;
    uint32_t item;
    Vec2 press;
    bool dragging;
    // Owned here from EntryBeginDrag to EntryEndDrag. The drag frame is given this field's
    // address, so the model can't be kept in a local.
    HGrModel dragModel;
};

uint32_t EntryChild(const StartMenuEntry* entry, uint32_t code) {
    return FrameGetChild(entry->frameId, code);
}

// A coded text goes in as the creation parameter, while a plain one is set afterwards through
// CtlTextSetText.
uint32_t EntryCreateText(uint32_t entry, uint32_t style, uint32_t code, const wchar_t* coded, bool plain,
                         uint32_t color) {
    uint32_t text =
        FrameCreate(entry, style, code, CtlTextProc, plain ? nullptr : const_cast<wchar_t*>(coded), nullptr);
    if (plain)
        CtlTextSetText(text, coded);
    CtlTextSetTextStyle(text, MENU_ENTRY_TEXT_STYLE);
    CtlTextSetColor(text, color);
    return text;
}

void EntryOnCreate(const FrameMsgHdr* hdr, uint32_t item) {
    ASSERT_MSG(item < START_MENU_ITEMS, "m_item < START_MENU_ITEMS");
    StartMenuEntry* entry = GmPanelRecordCreate<StartMenuEntry>(hdr);
    entry->item = item;
    const uint32_t frame = entry->frameId;
    uint32_t icon = FrameCreate(frame, ICON_STYLE, CHILD_ICON, GmStartMenuIconProc,
                                reinterpret_cast<void*>(uintptr_t(item)), nullptr);
    // The entry takes the presses and drags; the icon only shows the hand cursor.
    FrameSetMouseFlags(icon, 0, FRAME_MOUSE_LEFT);
    uint32_t highlight = FrameCreate(frame, HIGHLIGHT_STYLE, CHILD_HIGHLIGHT, GmCtlSelectionProc, nullptr, nullptr);
    FrameSetDepth(highlight, -1);
    const uint32_t color = GmStartMenuIsItemAvailable(item) ? COLOR_AVAILABLE : COLOR_UNAVAILABLE;
    EntryCreateText(frame, NAME_STYLE, CHILD_NAME, GmStartMenuGetItemName(item), false, color);
    // An answer of START_MENU_NO_KEY or more leaves out the key child, so measuring and layout
    // must cope without it.
    uint32_t action = 0, key = 0;
    if (GmStartMenuGetItemKey(item, &action, &key) < START_MENU_NO_KEY)
        EntryCreateText(frame, KEY_STYLE, CHILD_KEY, ConstKeyGetName(key), true, color);
}

// A drag may still be running here, so the model is closed while the record that holds its handle
// still exists.
void EntryDestroy(const FrameMsgHdr* hdr, StartMenuEntry* entry) {
    if (entry->dragModel)
        HandleClose(entry->dragModel);
    GmPanelRecordDestroy<StartMenuEntry>(hdr);
}

void EntryHover(const StartMenuEntry* entry, bool on) {
    const uintptr_t flag = on ? 1 : 0;
    if (uint32_t highlight = EntryChild(entry, CHILD_HIGHLIGHT))
        FrameSendMessage(highlight, GM_CTL_SELECTION_MSG_HIGHLIGHT, reinterpret_cast<void*>(flag), nullptr);
    if (uint32_t icon = EntryChild(entry, CHILD_ICON))
        FrameSendMessage(icon, START_MENU_ICON_MSG_HIGHLIGHT, reinterpret_cast<void*>(flag), nullptr);
}

void EntryBeginDrag(StartMenuEntry* entry) {
    entry->dragging = true;
    // The icon makes the model and hands it over through the result pointer. Without a model the
    // drag still goes ahead, only with no picture.
    if (uint32_t icon = EntryChild(entry, CHILD_ICON))
        FrameSendMessage(icon, START_MENU_ICON_MSG_DRAG_MODEL, nullptr, &entry->dragModel);
    IGmStartMenuDragBegin(entry->frameId, START_MENU_DRAG_ENTRY, entry->item, &entry->dragModel);
}

void EntryEndDrag(StartMenuEntry* entry, const FrameMsgDragSource& drag) {
    Vec2 corner = IGmStartMenuDragEnd(drag, &entry->dragModel);
    entry->dragging = false;
    // With a drop result of 0 the entry reports nothing. The corner is a local passed by address,
    // so the receiver has to read it before FrameNotify returns.
    if (drag.dropResult)
        FrameNotify(entry->frameId, START_MENU_ENTRY_NOTIFY_DROPPED, reinterpret_cast<uintptr_t>(&corner), nullptr);
}

void EntryMouseMove(StartMenuEntry* entry, const FrameMsgMouse& mouse) {
    if (!entry->dragging && (mouse.buttonState & 1) && IGmStartMenuMovedFrom(entry->press, mouse, ENTRY_DRAG_SQUARED))
        EntryBeginDrag(entry);
}

Vec2 EntryMeasured(uint32_t child) {
    Vec2 size = {0, 0};
    if (child)
        FrameMeasure(&size, child, Vec2{0, 0});
    return size;
}

void EntryMeasure(const StartMenuEntry* entry, const FrameMsgMeasure& measure) {
    const float key = EntryMeasured(EntryChild(entry, CHILD_KEY)).x;
    // A missing or narrow key gets the fixed 30 units, a wider one its own width plus 8. With a
    // name of 80, a key of 20 makes the row 24 + 80 + 4 + 30 = 138 wide, and a key of 40 makes it
    // 156.
    const float keyColumn = key <= KEY_COLUMN ? KEY_COLUMN_WIDTH : key + 8;
    *measure.result =
        Vec2{START_MENU_DRAG_SIDE + EntryMeasured(EntryChild(entry, CHILD_NAME)).x + NAME_GAP + keyColumn, ROW_HEIGHT};
}

void EntryLayout(const StartMenuEntry* entry, const FrameMsgLayout& layout) {
    const float width = layout.clientWidth, height = layout.clientHeight;
    if (uint32_t icon = EntryChild(entry, CHILD_ICON))
        FrameSetRect(icon, Vec2{0, (height - ICON_SIDE) / 2}, Vec2{ICON_SIDE, ICON_SIDE});
    if (uint32_t highlight = EntryChild(entry, CHILD_HIGHLIGHT))
        FrameSetRect(highlight, Vec2{0, 0}, Vec2{width, height});
    if (uint32_t name = EntryChild(entry, CHILD_NAME))
        FrameSetRect(name, Vec2{NAME_X, 0}, Vec2{EntryMeasured(name).x, ROW_HEIGHT});
    if (uint32_t key = EntryChild(entry, CHILD_KEY)) {
        const float keyWidth = EntryMeasured(key).x;
        // A narrow key is centred 13 units from the right edge, a wide one ends 4 units before it:
        // in a row of 138 a key of 20 starts at 115, and in a row of 156 a key of 40 starts at
        // 112.
        const float x = keyWidth <= KEY_COLUMN ? width - 13 - keyWidth / 2 : width - keyWidth - 4;
        FrameSetRect(key, Vec2{x, 0}, Vec2{keyWidth, ROW_HEIGHT});
    }
}

}  // namespace

uint32_t GmStartMenuEntryProc(const FrameMsgHdr* hdr, void* data, void* result) {
    // Creation is handled ahead of the record lookup because EntryOnCreate is what makes the
    // record.
    if (hdr->msgId == FRAME_MSG_CREATE) {
        EntryOnCreate(hdr, uint32_t(reinterpret_cast<uintptr_t>(*static_cast<void* const*>(data))));
        return FrameDefProc(hdr, data, result);
    }
    auto* entry = GmPanelRecordGet<StartMenuEntry>(hdr);
    if (!entry)
        return FrameDefProc(hdr, data, result);
    switch (hdr->msgId) {
    case FRAME_MSG_DESTROY:
        // The record is gone after this call, so only hdr may be used on the way out.
        EntryDestroy(hdr, entry);
        break;
    case FRAME_MSG_MOUSE_OVER:
        EntryHover(entry, data != nullptr);
        break;
    case START_MENU_ENTRY_MSG_HOVER:
        EntryHover(entry, data != nullptr);
        return 0;
    case FRAME_MSG_MOUSE_DOWN: {
        const auto& mouse = *static_cast<const FrameMsgMouse*>(data);
        entry->press = Vec2{mouse.x, mouse.y};
        entry->dragging = false;
        return 0;
    }
    case FRAME_MSG_MOUSE_MOVE:
        EntryMouseMove(entry, *static_cast<const FrameMsgMouse*>(data));
        return 0;
    case FRAME_MSG_MOUSE_UP:
        // The drag flag stays set until FRAME_MSG_DRAG_END, so a release that arrives before it
        // does not also choose the entry.
        if (!entry->dragging && static_cast<const FrameMsgMouse*>(data)->button == 0)
            FrameNotify(hdr->frameId, START_MENU_ENTRY_NOTIFY_CHOSEN, 0, nullptr);
        return 0;
    case FRAME_MSG_GAMEPAD_DOWN: {
        const uint32_t button = static_cast<const FrameMsgGamepadButton*>(data)->button;
        if (button == GAMEPAD_CHOOSE)
            FrameNotify(hdr->frameId, START_MENU_ENTRY_NOTIFY_CHOSEN, 0, nullptr);
        else if (button == GAMEPAD_CANCEL)
            FrameNotify(hdr->frameId, START_MENU_ENTRY_NOTIFY_CANCELLED, 0, nullptr);
        break;
    }
    case FRAME_MSG_DRAG_END:
        EntryEndDrag(entry, *static_cast<const FrameMsgDragSource*>(data));
        return 0;
    case FRAME_MSG_MEASURE:
        EntryMeasure(entry, *static_cast<const FrameMsgMeasure*>(data));
        return 0;
    case FRAME_MSG_LAYOUT:
        EntryLayout(entry, *static_cast<const FrameMsgLayout*>(data));
        return 0;
    default:
        break;
    }
    return FrameDefProc(hdr, data, result);
}
