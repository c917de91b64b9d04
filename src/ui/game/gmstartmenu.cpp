// The start button and its popup list of gmstartmenu.h.
#include "ui/game/gmstartmenu.h"

#include <algorithm>
#include <utility>

#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "engine/controls/ctlbtn.h"
#include "engine/frame/frcontent.h"
#include "engine/frame/frimglist.h"
#include "engine/frame/frinput.h"
#include "engine/text/text.h"
#include "ui/game/gmpanelrecord.h"
#include "ui/game/gmstartmenuint.h"
#include "ui/uictlbtn.h"
#include "ui/uictldivider.h"

namespace {

// Runs a start button and the list it opens. The popup is the button's child under POPUP_CODE, and
// whether that child exists is the only record of its being open. Entries notify the popup, the
// popup notifies the button and the button notifies its own listeners, with drop points converted
// at each step; a choice, drop or cancellation then closes the popup. While the mouse is held on
// the button, its moves and release are passed down to the popup as hover and choose messages. The
// face images are shared and live from class init to class shutdown.
const uint32_t BUTTON_STYLE_EXTRA = 0x38000;
const uint32_t BUTTON_CAPTION = 842;
const Vec2 MENU_BUTTON_SIZE = {84, 21};
const uint32_t POPUP_CODE = 0;
const uint32_t POPUP_STYLE = 0x300;
const uint32_t POPUP_STYLE_EXTRA = 0x28;
// The popup overlaps the button by this much on the side it opens from.
const float POPUP_OVERLAP = 15;
const float POPUP_MIN_WIDTH = 180;
// A move of the held mouse this far (squared) from the press turns into choosing by dragging.
const float BUTTON_DRAG_SQUARED = 16;

// The button face: four 128 x 27 images, idle, hovered, pushed, pushed and hovered.
const uint32_t FACE_ART = 146420;
const Coord2u FACE_IMAGE = {128, 27};
const Coord2u FACE_ART_DIMS = {128, 128};
const uint32_t FACE_IMAGES = 4;
const float FACE_HEIGHT = 21;
const float FACE_OVERHANG = 3;

// Popup rows, from the bottom upward; DIVIDER stands for a divider line.
const uint32_t DIVIDER = START_MENU_ITEMS;
const uint32_t POPUP_ORDER[] = {3, 12, 6, DIVIDER, 16, 13, 14, 5, 4, DIVIDER, 10, 11, 9, 8, DIVIDER, 15, 2, 0, 7, 1};
// Divider codes count up from 0xFFFFFFF0, far above the item numbers that serve as the other rows'
// codes. There is room for 16 before the count wraps to 0, which is an item.
const uint32_t DIVIDER_FIRST_CODE = uint32_t(-16);

// Shared by the start buttons. While it is null ButtonDraw draws no face.
HFrameImageList s_faceImages;

// `press` is where the button went down, in the button's own coordinates, and `dragging` is set
// once the held mouse has moved far enough from it. The code here does not set frameId and relies
// on GmPanelRecordCreate for it.
struct StartButton {
    uint32_t frameId;
    Vec2 press;
    bool dragging;
    bool leftSide;
};

// `hovered` is an item number, or START_MENU_ITEM_NONE when no entry is lit.
struct StartMenuPopup {
    uint32_t frameId;
    uint32_t hovered;
};

// Zero when the popup is closed; callers use this as the test for open.
uint32_t Popup(uint32_t button) {
    return FrameGetChild(button, POPUP_CODE);
}

// The button's centre in its parent, and the parent's middle.
void ButtonCentre(uint32_t button, Vec2* centre, Vec2* middle) {
    Vec2 position, size, parentSize;
    FrameGetRects(button, &position, &size, &parentSize, nullptr);
    *centre = Vec2{position.x + size.x / 2, position.y + size.y / 2};
    *middle = Vec2{parentSize.x / 2, parentSize.y / 2};
}

// The popup is created first and measured before it is placed, because opening upward or to the
// left needs its size.
void OpenPopup(uint32_t button) {
    uint32_t popup = FrameCreate(button, POPUP_STYLE, POPUP_CODE, GmStartMenuPopupProc, nullptr, nullptr);
    Vec2 popupSize, buttonSize, centre, middle;
    FrameMeasure(&popupSize, popup, Vec2{0, 0});
    FrameGetRects(button, nullptr, &buttonSize, nullptr, nullptr);
    ButtonCentre(button, &centre, &middle);
    // The popup opens toward the larger part of the screen, overlapping the button, placed against
    // the button's window: its children stand in its client area, within the button's margins.
    const float y = centre.y <= middle.y ? buttonSize.y - POPUP_OVERLAP : POPUP_OVERLAP - popupSize.y;
    // A popup 200 wide on a button 84 wide in the right half gets x = -116, which lines up the
    // right edges. For the vertical place, a button 21 high in the lower half gives y = 6, and in
    // the upper half a popup 300 high gives y = -285, so 15 units overlap either way.
    const float x = centre.x <= middle.x ? 0 : buttonSize.x - popupSize.x;
    const MathRect margins = FrameGetNonClientMargins(button);
    FrameSetRect(popup, Vec2{x - margins.x1, y - margins.y1}, popupSize);
}

// Destroying the popup also brings the button FRAME_NOTIFY_DESTROYING, which unchecks its face.
void TogglePopup(uint32_t button) {
    if (uint32_t popup = Popup(button))
        FrameDestroy(popup);
    else
        OpenPopup(button);
}

// Each press of button 0 starts a new gesture, so `dragging` is cleared and the starting point
// taken anew, whether the press opened the popup or closed it.
void ButtonMouseDown(StartButton* record, const FrameMsgMouse& mouse) {
    if (mouse.button != 0)
        return;
    TogglePopup(record->frameId);
    record->press = Vec2{mouse.x, mouse.y};
    record->dragging = false;
}

// Mouse positions arrive in the button's coordinates, while the popup looks up its rows in its
// own.
Vec2 PointInPopup(uint32_t button, const FrameMsgMouse& mouse, uint32_t popup) {
    Vec2 point;
    FrameConvertPoint(&point, button, Vec2{mouse.x, mouse.y}, popup);
    return point;
}

void ButtonMouseMove(StartButton* record, const FrameMsgMouse& mouse) {
    uint32_t popup = Popup(record->frameId);
    // Bit 0 of buttonState is the held left button; without it, or without a popup, a move means
    // nothing here.
    if (!popup || !(mouse.buttonState & 1))
        return;
    // The limit is a squared distance, so 16 stands for 4 units. Once passed it is not tested
    // again, and the drag goes on even if the mouse returns to where it was pressed.
    if (!record->dragging && !IGmStartMenuMovedFrom(record->press, mouse, BUTTON_DRAG_SQUARED))
        return;
    record->dragging = true;
    Vec2 point = PointInPopup(record->frameId, mouse, popup);
    FrameSendMessage(popup, START_MENU_POPUP_MSG_HOVER, &point, nullptr);
}

// A release without a drag leaves the popup open, so that an entry can be clicked afterwards.
// After a drag the release chooses the entry under the mouse.
void ButtonMouseUp(StartButton* record, const FrameMsgMouse& mouse) {
    if (mouse.button != 0 || !record->dragging)
        return;
    record->dragging = false;
    if (uint32_t popup = Popup(record->frameId)) {
        Vec2 point = PointInPopup(record->frameId, mouse, popup);
        FrameSendMessage(popup, START_MENU_POPUP_MSG_CHOOSE, &point, nullptr);
    }
}

// Cases that break go on to close the popup; those that return leave it alone.
void ButtonPopupNotified(const StartButton* record, const FrameNotifyRecord& note) {
    const uint32_t button = record->frameId;
    switch (note.notifyId) {
    case START_MENU_POPUP_NOTIFY_DROPPED: {
        // Works on a copy, so the point can be changed from the popup's coordinates to those of
        // the button's parent. The copy is a local: a listener must not keep the pointer after the
        // notification.
        StartMenuDrop drop = *reinterpret_cast<const StartMenuDrop*>(note.value);
        FrameConvertPoint(&drop.point, note.childId, drop.point, FrameGetParent(button));
        FrameNotify(button, START_MENU_NOTIFY_DROPPED, reinterpret_cast<uintptr_t>(&drop), nullptr);
        break;
    }
    case START_MENU_POPUP_NOTIFY_CHOSEN:
        // An unavailable item is not passed on, but the popup closes all the same.
        if (GmStartMenuIsItemAvailable(uint32_t(note.value)))
            FrameNotify(button, START_MENU_NOTIFY_CHOSEN, note.value, nullptr);
        break;
    case START_MENU_POPUP_NOTIFY_CANCELLED:
        break;
    case FRAME_NOTIFY_DESTROYING:
        // However the popup closes, the button's face shows it closed.
        FrameSendMessage(button, CTLBTN_MSG_SET_CHECKED, nullptr, nullptr);
        // The popup is already going away, so it must not be destroyed again below.
        return;
    default:
        return;
    }
    // Looked up afresh, since a listener may have closed the popup during the notification.
    if (uint32_t popup = Popup(button))
        FrameDestroy(popup);
}

// Redraws only when the button changes halves, because the face is mirrored between them.
void ButtonMoved(StartButton* record, const FrameMsgMoved& moved) {
    const bool leftSide = moved.x < moved.parentWidth / 2;
    if (leftSide == record->leftSide)
        return;
    record->leftSide = leftSide;
    FrameInvalidate(record->frameId);
}

// The face reaches past the button's top and bottom and lies toward the screen's nearer edge.
void ButtonDraw(const StartButton* record, const FrameMsgDraw& draw, uint32_t layer) {
    if (!s_faceImages)
        return;
    const uint32_t frame = record->frameId;
    // Images go in pairs: 0 or 2 for the state, plus 1 for hover or focus. A checked button looks
    // pushed, so an open popup with the mouse on its button gives image 3.
    uint32_t image = CtlBtnIsChecked(frame) || CtlBtnIsPushed(frame) ? 2 : 0;
    if (FrameIsMouseOver(frame) || FrameHasFocus(frame))
        image += 1;
    Vec2 texDims = {0, 0}, texPos = {0, 0};
    HGrMaterial material = FrameImageListGetImage(s_faceImages, image, &texDims, &texPos);
    if (!material)
        return;
    // The face keeps its shape at any button height. At 21 the scale is 1 and 3 units of overhang
    // on both sides make up the image's height of 27; at 42 the scale is 2 and the face is 256 x
    // 54.
    const float scale = (draw.window.y2 - draw.window.y1) / FACE_HEIGHT;
    const float width = float(FACE_IMAGE.x) * scale;
    MathRect rect = {draw.window.x1, draw.window.y1 - FACE_OVERHANG * scale, draw.window.x1 + width,
                     draw.window.y2 + FACE_OVERHANG * scale};
    Vec2 tex1 = texPos, tex2 = {texPos.x + texDims.x, texPos.y + texDims.y};
    // In the right half the face is aligned to the button's right edge, and exchanging the
    // horizontal texture coordinates mirrors it.
    if (!record->leftSide) {
        rect.x2 = draw.window.x2;
        rect.x1 = rect.x2 - width;
        std::swap(tex1.x, tex2.x);
    }
    FrameContentAddQuad(FrameContentQuad{frame, rect, material, tex1, tex2, layer, nullptr});
    // The handle from the image list belongs to this function, so it is closed once the quad has
    // been added.
    HandleClose(material);
}

void ButtonClassInit() {
    wchar_t art[FILE_ID_NAME_CHARS];
    FileMakeIdName(FACE_ART, art);
    // Four images of 27 rows take 108 of the art's 128, and each is as wide as the art.
    s_faceImages = FrameImageListCreate(3, 7, 0, FACE_IMAGE, FACE_ART_DIMS, art, FACE_IMAGES);
}

void ButtonClassShutdown() {
    if (s_faceImages)
        HandleClose(s_faceImages);
    // Cleared so that the null test in ButtonDraw still holds after shutdown.
    s_faceImages = nullptr;
}

// --- Popup ---

void PopupCreate(const FrameMsgHdr* hdr) {
    StartMenuPopup* popup = GmPanelRecordCreate<StartMenuPopup>(hdr);
    // Zero would not do as the empty value, since 0 is an item.
    popup->hovered = START_MENU_ITEM_NONE;
    FrameSetMouseFlags(popup->frameId, 0, ~0u);
    uint32_t dividerCode = DIVIDER_FIRST_CODE;
    // An entry's child code is its item number, which is how notifications are traced back to
    // items. Items that are not visible get no frame at all.
    for (uint32_t row : POPUP_ORDER) {
        if (row == DIVIDER)
            FrameCreate(popup->frameId, POPUP_STYLE, dividerCode++, UiCtlDividerProc, nullptr, nullptr);
        else if (GmStartMenuIsItemVisible(row))
            FrameCreate(popup->frameId, POPUP_STYLE, row, GmStartMenuEntryProc, reinterpret_cast<void*>(uintptr_t(row)),
                        nullptr);
    }
}

// The popup's rows in child order, from the bottom up.
template <typename Visit>
void PopupEachRow(uint32_t popup, Visit visit) {
    // The divider codes must be counted exactly as in PopupCreate, one step for each DIVIDER in
    // POPUP_ORDER, or the wrong children are found. Rows that were not created or are hidden are
    // skipped.
    uint32_t dividerCode = DIVIDER_FIRST_CODE;
    for (uint32_t row : POPUP_ORDER) {
        uint32_t child = FrameGetChild(popup, row == DIVIDER ? dividerCode++ : row);
        if (child && FrameIsShown(child))
            visit(row, child);
    }
}

// The 24-unit margin lies where the popup overlaps the button.
MathRect PopupMargins(uint32_t popup) {
    // The order is x1, y1, x2, y2. For a button in the lower left the margins stay 4, 24, 10, 10;
    // in the upper right both pairs are exchanged and they become 10, 10, 4, 24. A button exactly
    // in the middle counts as left and lower, as in OpenPopup.
    MathRect margins = {4, 24, 10, 10};
    Vec2 centre, middle;
    ButtonCentre(FrameGetParent(popup), &centre, &middle);
    if (centre.x > middle.x)
        std::swap(margins.x1, margins.x2);
    if (centre.y > middle.y)
        std::swap(margins.y1, margins.y2);
    return margins;
}

// The width is that of the widest entry but at least POPUP_MIN_WIDTH; the height is the sum of the
// rows shown, dividers included.
void PopupMeasure(uint32_t popup, const FrameMsgMeasure& measure) {
    Vec2 size = {POPUP_MIN_WIDTH, 0};
    PopupEachRow(popup, [&](uint32_t row, uint32_t child) {
        Vec2 rowSize;
        FrameMeasure(&rowSize, child, Vec2{0, 0});
        // A divider spans whatever width the entries give the popup.
        if (row != DIVIDER)
            size.x = std::max(size.x, rowSize.x);
        size.y += rowSize.y;
    });
    *measure.result = size;
}

// Stacks the rows from y = 0 upward in the order of POPUP_ORDER. Each is measured again, now at
// the real client width, and the height it gives sets where the next one starts.
void PopupLayout(uint32_t popup, const FrameMsgLayout& layout) {
    float y = 0;
    PopupEachRow(popup, [&](uint32_t, uint32_t child) {
        Vec2 rowSize;
        FrameMeasure(&rowSize, child, Vec2{layout.clientWidth, 0});
        FrameSetRect(child, Vec2{0, y}, Vec2{layout.clientWidth, rowSize.y});
        y += rowSize.y;
    });
}

// `point` is in the popup's coordinates. The far edges are left out, so a point on a shared border
// belongs to one row: with rows from 0 to 20 and 20 to 40, y = 20 finds the second. Dividers and
// empty space give START_MENU_ITEM_NONE.
uint32_t PopupItemAt(uint32_t popup, Vec2 point) {
    uint32_t found = START_MENU_ITEM_NONE;
    PopupEachRow(popup, [&](uint32_t row, uint32_t child) {
        Vec2 position, size;
        FrameGetRects(child, &position, &size, nullptr, nullptr);
        if (row != DIVIDER && point.x >= position.x && point.x < position.x + size.x && point.y >= position.y &&
            point.y < position.y + size.y)
            found = row;
    });
    return found;
}

// Sends messages only when the entry changes, unlighting the old one before lighting the new.
// Moving onto a divider or off the rows just unlights.
void PopupHover(StartMenuPopup* popup, Vec2 point) {
    const uint32_t item = PopupItemAt(popup->frameId, point);
    if (item == popup->hovered)
        return;
    if (uint32_t old = popup->hovered != START_MENU_ITEM_NONE ? FrameGetChild(popup->frameId, popup->hovered) : 0)
        FrameSendMessage(old, START_MENU_ENTRY_MSG_HOVER, reinterpret_cast<void*>(uintptr_t(0)), nullptr);
    popup->hovered = item;
    if (item != START_MENU_ITEM_NONE)
        FrameSendMessage(FrameGetChild(popup->frameId, item), START_MENU_ENTRY_MSG_HOVER,
                         reinterpret_cast<void*>(uintptr_t(1)), nullptr);
}

void PopupEntryNotified(const StartMenuPopup* popup, const FrameNotifyRecord& note) {
    // Divider codes lie above the item range, so this drops whatever they send.
    const uint32_t item = note.childCode;
    if (item >= START_MENU_ITEMS)
        return;
    switch (note.notifyId) {
    case START_MENU_ENTRY_NOTIFY_DROPPED: {
        // The point arrives in the entry's coordinates and leaves in the popup's;
        // ButtonPopupNotified converts it the rest of the way.
        StartMenuDrop drop = {item, *reinterpret_cast<const Vec2*>(note.value)};
        FrameConvertPoint(&drop.point, note.childId, drop.point, popup->frameId);
        FrameNotify(popup->frameId, START_MENU_POPUP_NOTIFY_DROPPED, reinterpret_cast<uintptr_t>(&drop), nullptr);
        break;
    }
    case START_MENU_ENTRY_NOTIFY_CHOSEN:
        FrameNotify(popup->frameId, START_MENU_POPUP_NOTIFY_CHOSEN, item, nullptr);
        break;
    case START_MENU_ENTRY_NOTIFY_CANCELLED:
        FrameNotify(popup->frameId, START_MENU_POPUP_NOTIFY_CANCELLED, 0, nullptr);
        break;
    default:
        break;
    }
}

}  // namespace

// Goes through a message, so a caller needs just the button's frame id.
void GmStartMenuToggle(uint32_t button) {
    FrameSendMessage(button, START_BUTTON_MSG_TOGGLE, nullptr, nullptr);
}

// The first switch answers messages that come without a record and creates the record;
// FRAME_MSG_CREATE then runs on through the second switch to the default procedure. Everything
// else needs the record.
uint32_t GmStartButtonProc(const FrameMsgHdr* hdr, void* data, void* result) {
    switch (hdr->msgId) {
    case FRAME_MSG_BASE_QUERY: {
        auto* query = static_cast<FrameBaseQuery*>(data);
        query->baseProc = UiCtlBtnProc;
        *query->style |= BUTTON_STYLE_EXTRA;
        query->baseParam = const_cast<wchar_t*>(TextEncode(BUTTON_CAPTION));
        return 0;
    }
    case FRAME_MSG_CLASS_INIT:
        ButtonClassInit();
        return 0;
    case FRAME_MSG_CLASS_SHUTDOWN:
        ButtonClassShutdown();
        return 0;
    case FRAME_MSG_CREATE:
        GmPanelRecordCreate<StartButton>(hdr);
        break;
    default:
        break;
    }
    auto* record = GmPanelRecordGet<StartButton>(hdr);
    if (!record)
        return FrameDefProc(hdr, data, result);
    switch (hdr->msgId) {
    case FRAME_MSG_DESTROY:
        GmPanelRecordDestroy<StartButton>(hdr);
        break;
    case FRAME_MSG_MEASURE:
        *static_cast<FrameMsgMeasure*>(data)->result = MENU_BUTTON_SIZE;
        return 0;
    case FRAME_MSG_MOUSE_DOWN: {
        // The button's class switches its face first, so that a press that closes the popup
        // leaves it off.
        const uint32_t answer = FrameDefProc(hdr, data, result);
        ButtonMouseDown(record, *static_cast<const FrameMsgMouse*>(data));
        return answer;
    }
    case FRAME_MSG_MOUSE_MOVE:
        ButtonMouseMove(record, *static_cast<const FrameMsgMouse*>(data));
        break;
    case FRAME_MSG_MOUSE_UP:
        ButtonMouseUp(record, *static_cast<const FrameMsgMouse*>(data));
        break;
    case FRAME_MSG_DROP_QUERY: {
        const auto& target = *static_cast<const FrameMsgDropTarget*>(data);
        // An icon dropped on the button is answered as a removal. Other kinds of drag leave
        // dropResult untouched.
        if (target.dataWord == START_MENU_DRAG_ICON)
            *target.dropResult = START_MENU_ICON_DROP_REMOVE;
        return 0;
    }
    case FRAME_MSG_NOTIFY: {
        const auto& note = *static_cast<const FrameNotifyRecord*>(data);
        // Code 0 alone does not prove that the popup is speaking, so the sender's parent and class
        // are checked as well. Other notifications go to the default procedure.
        if (note.childCode == POPUP_CODE && FrameGetParent(note.childId) == hdr->frameId &&
            FrameHasClass(note.childId, GmStartMenuPopupProc)) {
            ButtonPopupNotified(record, note);
            return 0;
        }
        break;
    }
    case FRAME_MSG_MOVED:
        ButtonMoved(record, *static_cast<const FrameMsgMoved*>(data));
        break;
    case START_BUTTON_MSG_TOGGLE:
        TogglePopup(hdr->frameId);
        return 0;
    case FRAME_MSG_DRAWN: {
        uint32_t answer = FrameDefProc(hdr, data, result);
        const auto& draw = *static_cast<const FrameMsgDraw*>(data);
        // The face is added after the default drawing, and only when its layer is marked for
        // redrawing; layer n is bit n of the mask.
        if (draw.invalidLayers & (1u << START_BUTTON_FACE_LAYER))
            ButtonDraw(record, draw, START_BUTTON_FACE_LAYER);
        return answer;
    }
    default:
        break;
    }
    return FrameDefProc(hdr, data, result);
}

// Creation returns from the first switch, before the record is looked up. Hover and choose come
// from the button, with points already in the popup's coordinates.
uint32_t GmStartMenuPopupProc(const FrameMsgHdr* hdr, void* data, void* result) {
    switch (hdr->msgId) {
    case FRAME_MSG_BASE_QUERY:
        *static_cast<FrameBaseQuery*>(data)->style |= POPUP_STYLE_EXTRA;
        return 0;
    case FRAME_MSG_CREATE:
        PopupCreate(hdr);
        return FrameDefProc(hdr, data, result);
    default:
        break;
    }
    auto* popup = GmPanelRecordGet<StartMenuPopup>(hdr);
    if (!popup)
        return FrameDefProc(hdr, data, result);
    switch (hdr->msgId) {
    case FRAME_MSG_DESTROY:
        GmPanelRecordDestroy<StartMenuPopup>(hdr);
        break;
    case FRAME_MSG_NC_MARGINS:
        *static_cast<MathRect*>(result) = PopupMargins(hdr->frameId);
        return 0;
    case FRAME_MSG_MEASURE:
        PopupMeasure(hdr->frameId, *static_cast<const FrameMsgMeasure*>(data));
        return 0;
    case FRAME_MSG_LAYOUT:
        PopupLayout(hdr->frameId, *static_cast<const FrameMsgLayout*>(data));
        return 0;
    case START_MENU_POPUP_MSG_HOVER:
        PopupHover(popup, *static_cast<const Vec2*>(data));
        return 0;
    case START_MENU_POPUP_MSG_CHOOSE: {
        const uint32_t item = PopupItemAt(hdr->frameId, *static_cast<const Vec2*>(data));
        // Releasing over a divider or outside the rows chooses nothing and leaves the popup open.
        if (item != START_MENU_ITEM_NONE)
            FrameNotify(hdr->frameId, START_MENU_POPUP_NOTIFY_CHOSEN, item, nullptr);
        return 0;
    }
    case FRAME_MSG_NOTIFY:
        PopupEntryNotified(popup, *static_cast<const FrameNotifyRecord*>(data));
        return 0;
    default:
        break;
    }
    return FrameDefProc(hdr, data, result);
}
