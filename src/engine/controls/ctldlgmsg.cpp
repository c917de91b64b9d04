// The message box of ctldlgmsg.h. It keeps no state of its own: everything lives in its children
// and its style.
#include "engine/controls/ctldlgmsg.h"

#include "base/rtl/handle.h"
#include "engine/controls/ctl.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctlimg.h"
#include "engine/controls/ctltextmlctl.h"
#include "engine/controls/ctlview.h"
#include "engine/event/event.h"

namespace {

const uint32_t ICON_STYLES = DLG_MSG_STYLE_ICON_1 | DLG_MSG_STYLE_ICON_2 | DLG_MSG_STYLE_ICON_3;
const uint32_t DIALOG_CLASS_FLAGS = 0x30;
const uint32_t TEXT_STYLE = 0x20300;
const uint32_t CHECK_STYLE = 0x8300;
// Button styles: all at least 4.5 times as wide as high and without a check glyph; Enter presses
// the first, Escape the second, both the third, neither the last.
const uint32_t BUTTON_ENTER = 0x224300;
const uint32_t BUTTON_ESCAPE = 0x222300;
// This is BUTTON_ENTER and BUTTON_ESCAPE combined: 0x224300 | 0x222300 = 0x226300. The Enter bit
// is 0x4000 and the Escape bit 0x2000. These are bits of the button's own style word and have
// nothing to do with the dialog styles of the same value.
const uint32_t BUTTON_ONLY = 0x226300;
const uint32_t BUTTON_PLAIN = 0x220300;
// Buttons in the order they are placed from the right.
const uint32_t PLACED_BUTTONS[] = {DLGMSG_CHILD_BUTTON_2, DLGMSG_CHILD_BUTTON_5, DLGMSG_CHILD_BUTTON_4,
                                   DLGMSG_CHILD_BUTTON_6};
const float BUTTON_MIN_WIDTH = 120;
const float ICON_SIZE = 56;
const float ICON_GAP = 10;
const float ICON_RIGHT_GAP = 20;
const float CHECK_GAP = 10;
const float TEXT_GAP_CHECK = 16;
const float TEXT_GAP = 14;
const float TEXT_TOP_GAP = 10;
const float TEXT_WIDTH = 360;
const float TEXT_WIDTH_WIDE = 560;
const float ICON_TEXT_WIDTH = 40;
const float MIN_WIDTH = 330;
const float MIN_HEIGHT = 130;

// The one duplicated handle that message boxes draw icons from. It is non-null exactly while
// CloseImageList is registered for EVENT_QUIT, and DlgMsgSetImageList relies on that pairing.
HFrameImageList s_imageList;

void CloseImageList(const EventHdr*, const void*) {
    HandleCloseSafe(s_imageList);
    // Clearing the pointer makes later boxes skip the image, and tells the next DlgMsgSetImageList
    // that there is no handler to unregister and no handle to close.
    s_imageList = nullptr;
}

void Button(uint32_t frameId, uint32_t code, uint32_t style) {
    FrameCreate(frameId, style, code, CtlBtnProc, nullptr, nullptr);
}

// With several icon styles set, ICON_1 wins, then ICON_3. ICON_2 is what remains, so ICON_2 |
// ICON_3 gives image 0.
uint32_t IconIndex(uint32_t style) {
    if (style & DLG_MSG_STYLE_ICON_1)
        return 2;
    return (style & DLG_MSG_STYLE_ICON_3) ? 0 : 1;
}

void ShowIcon(uint32_t frameId, uint32_t style) {
    uint32_t icon = FrameGetChild(frameId, DLGMSG_CHILD_ICON);
    // Without an image list the icon child still exists and still takes its 56 by 56 in the
    // layout; it just gets no picture.
    if (!s_imageList || !icon)
        return;
    CtlImgImage image = {nullptr, {0, 0}, {0, 0}, {0, 0}};
    image.material = FrameImageListGetImage(s_imageList, IconIndex(style), &image.texSize, &image.texOffset);
    FrameImageListGetImageDims(&image.naturalSize, s_imageList);
    FrameSendMessage(icon, CTLIMG_MSG_SET_IMAGE, &image, nullptr);
    // The material handle fetched above is closed here, after the icon child has handled the
    // message.
    HandleCloseSafe(image.material);
}

// The message text is the page of the scrolling view, child 1.
void DialogSetText(uint32_t frameId, const wchar_t* coded) {
    if (uint32_t view = FrameGetChild(frameId, DLGMSG_CHILD_TEXT))
        CtlTextMlSetCodedText(CtlViewGetPageFrame(view), coded);
}

// Makes the children that the style asks for. Layout, captions and notifications later find them
// by child code and skip those not made, so a new child needs no flag elsewhere. The text and the
// icon image are set last because both look up a child created here.
void DialogCreate(uint32_t frameId, uint32_t style, const DlgMsgCreate* record) {
    FrameSetClassFlags(frameId, DlgMsgProc, DIALOG_CLASS_FLAGS, 0);
    if (style & ICON_STYLES)
        FrameCreate(frameId, 0, DLGMSG_CHILD_ICON, CtlImgProc, nullptr, nullptr);
    CtlViewChild page = {0, CtlTextMlProc, nullptr};
    FrameCreate(frameId, TEXT_STYLE, DLGMSG_CHILD_TEXT, CtlViewProc, &page, nullptr);
    // The pairs are tested in this order, so BTN_5 with BTN_2 wins over BTN_6 with BTN_4. Each
    // pair has one button for Enter and one for Escape.
    if ((style & DLG_MSG_STYLE_BTN_5) && (style & DLG_MSG_STYLE_BTN_2)) {
        Button(frameId, DLGMSG_CHILD_BUTTON_5, BUTTON_ENTER);
        Button(frameId, DLGMSG_CHILD_BUTTON_2, BUTTON_ESCAPE);
    } else if ((style & DLG_MSG_STYLE_BTN_6) && (style & DLG_MSG_STYLE_BTN_4)) {
        Button(frameId, DLGMSG_CHILD_BUTTON_6, BUTTON_ENTER);
        // With three buttons Escape moves from button 4 to button 2, so that only one button
        // answers it.
        if (style & DLG_MSG_STYLE_BTN_2) {
            Button(frameId, DLGMSG_CHILD_BUTTON_4, BUTTON_PLAIN);
            Button(frameId, DLGMSG_CHILD_BUTTON_2, BUTTON_ESCAPE);
        } else {
            Button(frameId, DLGMSG_CHILD_BUTTON_4, BUTTON_ESCAPE);
        }
    } else {
        // The fallback always leaves one button that answers both keys. BTN_5 alone gives button
        // 5; no button style, or half a pair such as BTN_6 without BTN_4, gives button 2.
        Button(frameId, (style & DLG_MSG_STYLE_BTN_5) ? DLGMSG_CHILD_BUTTON_5 : DLGMSG_CHILD_BUTTON_2, BUTTON_ONLY);
    }
    if (style & DLG_MSG_STYLE_BTN_CHECK)
        FrameCreate(frameId, CHECK_STYLE, DLGMSG_CHILD_CHECK, CtlBtnProc, nullptr, nullptr);
    if (record && record->codedText)
        DialogSetText(frameId, record->codedText);
    ShowIcon(frameId, style);
}

// Runs after creation and lets the frame's own classes name skins for the children. The question
// is sent to the frame itself, so a class pushed over DlgMsgProc can answer it; if none does, both
// entries stay null and nothing is pushed.
void Created(uint32_t frameId) {
    DlgMsgClasses classes = {nullptr, nullptr};
    FrameSendMessage(frameId, DLGMSG_MSG_GET_CLASSES, nullptr, &classes);
    if (classes.buttonProc) {
        // The codes run from 2 to 6 and so include 3, the check box, which gets the button class
        // as well. Codes that the style did not make are skipped.
        for (uint32_t code = DLGMSG_CHILD_BUTTON_2; code <= DLGMSG_CHILD_BUTTON_6; ++code) {
            if (uint32_t button = FrameGetChild(frameId, code))
                FramePushClass(button, classes.buttonProc, 0);
        }
    }
    uint32_t text = FrameGetChild(frameId, DLGMSG_CHILD_TEXT);
    if (classes.textProc && text)
        FramePushClass(text, classes.textProc, 0);
}

// The style comes in as a value because the frame may no longer exist once the parent has been
// told.
void NotifyAndClose(uint32_t frameId, uint32_t style, uint32_t notifyId, uintptr_t value) {
    FrameNotify(frameId, notifyId, value, nullptr);
    // The parent may destroy the dialog while handling the notification, so the frame must be
    // checked before it is destroyed here.
    if (FrameIsValid(frameId) && !(style & DLG_MSG_STYLE_KEEP_OPEN))
        FrameDestroy(frameId);
}

// Button 2 tells 7; buttons 4 to 6 tell 9 to 11.
uint32_t ButtonNotification(uint32_t code) {
    // Codes 4 to 6 map in step: button 5 gives 9 + 5 - 4 = 10. The child codes and the
    // notification numbers must therefore stay consecutive in the same order.
    return code == DLGMSG_CHILD_BUTTON_2 ? DLGMSG_NOTIFY_BUTTON_2 : DLGMSG_NOTIFY_BUTTON_4 + code - DLGMSG_CHILD_BUTTON_4;
}

void DialogOnChildNotify(uint32_t frameId, uint32_t style, const FrameNotifyRecord& record) {
    switch (record.childCode) {
    case DLGMSG_CHILD_TEXT:
        if (record.notifyId == CTLTEXTML_NOTIFY_ANCHOR)
            NotifyAndClose(frameId, style, DLGMSG_NOTIFY_TEXT, record.value);
        break;
    case DLGMSG_CHILD_CHECK:
        // Pressing the check box only reports 1 or 0 and never closes the dialog.
        if (record.notifyId == CTLBTN_NOTIFY_CHECKED || record.notifyId == CTLBTN_NOTIFY_UNCHECKED)
            FrameNotify(frameId, DLGMSG_NOTIFY_CHECK, record.notifyId == CTLBTN_NOTIFY_CHECKED, nullptr);
        break;
    case DLGMSG_CHILD_BUTTON_2:
    case DLGMSG_CHILD_BUTTON_4:
    case DLGMSG_CHILD_BUTTON_5:
    case DLGMSG_CHILD_BUTTON_6:
        if (record.notifyId == CTLBTN_NOTIFY_CLICK)
            NotifyAndClose(frameId, style, ButtonNotification(record.childCode), 0);
        break;
    default:
        break;
    }
}

// Lays the children out (or, with `occupied`, only adds up their sizes) inside `margins`.
struct Arrangement {
    Vec2 buttons = {0, 0};
    Vec2 icon = {0, 0};
    Vec2 check = {0, 0};
    Vec2 reserved = {0, 0};
    Vec2 text = {0, 0};
};

// Measuring and placing share this one pass, so that the size asked for matches the layout made
// later. Each step shrinks `margins` for the next one: buttons, icon, check box, gaps, and last
// the text, which gets what is left. Changing the order changes the room each child sees.
void Arrange(uint32_t frameId, MathRect margins, bool place, Arrangement* sizes) {
    auto putIn = [&](MathRect* area, uint32_t child, uint32_t flags, FrameMarginsParams* params, Vec2* occupied) {
        if (place)
            FrameMarginsPlace(child, flags, area, params);
        else
            FrameMarginsAdd(child, flags, area, occupied, params);
    };
    auto put = [&](uint32_t child, uint32_t flags, FrameMarginsParams* params, Vec2* occupied) {
        putIn(&margins, child, flags, params, occupied);
    };
    // When measuring, the amount is also added to `reserved`, which DialogMeasure adds to the
    // text's size.
    auto reserve = [&](float amount, uint32_t edges) {
        if (place)
            FrameMarginsAdjust(amount, edges, &margins);
        else
            FrameMarginsReserve(amount, edges, &margins, &sizes->reserved);
    };
    // The buttons take their widths off a row of their own: taken off the margins, they would leave
    // the text above them only the width left of the buttons, often none.
    MathRect row = margins;
    float tallest = 0;
    // Each button takes its width off the right of `row`, so the first code ends up rightmost.
    // With buttons 2, 4 and 6 the row reads 6, 4, 2 from the left.
    for (uint32_t code : PLACED_BUTTONS) {
        uint32_t button = FrameGetChild(frameId, code);
        if (!button)
            continue;
        FrameMarginsParams params = {FRAME_MARGINS_WIDTH_MIN, BUTTON_MIN_WIDTH, 0, 0, 0, 0, 0};
        putIn(&row, button, FRAME_PLACE_BOTTOM | FRAME_PLACE_RIGHT | FRAME_PLACE_TAKE_WIDTH, &params, &sizes->buttons);
        tallest = MathMaxF(tallest, params.resultHeight);
    }
    // The row comes off the bottom once, by its tallest button. It is not put into `reserved`,
    // because the buttons' height is already counted in `sizes->buttons`.
    FrameMarginsAdjust(tallest, FRAME_EDGE_BOTTOM, &margins);
    uint32_t icon = FrameGetChild(frameId, DLGMSG_CHILD_ICON);
    if (icon) {
        FrameMarginsParams params = {FRAME_MARGINS_WIDTH | FRAME_MARGINS_HEIGHT, ICON_SIZE, ICON_SIZE, 0, 0, 0, 0};
        put(icon, FRAME_PLACE_TOP | FRAME_PLACE_LEFT | FRAME_PLACE_TAKE_WIDTH, &params, &sizes->icon);
        reserve(ICON_GAP, FRAME_EDGE_LEFT);
    }
    uint32_t check = FrameGetChild(frameId, DLGMSG_CHILD_CHECK);
    if (check) {
        FrameMarginsAdjust(CHECK_GAP, FRAME_EDGE_BOTTOM, &margins);
        // The gap is counted with the check box and not in `reserved`: it lies below both icon and
        // text, while `reserved` is compared with the icon's height.
        sizes->check.y += CHECK_GAP;
        put(check, FRAME_PLACE_BOTTOM | FRAME_PLACE_LEFT | FRAME_PLACE_TAKE_HEIGHT, nullptr, &sizes->check);
    }
    reserve(check ? TEXT_GAP_CHECK : TEXT_GAP, FRAME_EDGE_BOTTOM);
    reserve(TEXT_TOP_GAP, FRAME_EDGE_TOP);
    if (icon)
        reserve(ICON_RIGHT_GAP, FRAME_EDGE_RIGHT);
    if (uint32_t text = FrameGetChild(frameId, DLGMSG_CHILD_TEXT))
        put(text, FRAME_PLACE_TOP | FRAME_PLACE_LEFT | FRAME_PLACE_TAKE_HEIGHT, nullptr, &sizes->text);
}

// Lays out in a budget of fixed width and reports what was used. The budget is 360, or 560 when
// wide, plus 40 with an icon, so a wide box with an icon has 600.
void DialogMeasure(uint32_t frameId, uint32_t style, FrameMsgMeasure* measure) {
    float width = (style & DLG_MSG_STYLE_WIDE) ? TEXT_WIDTH_WIDE : TEXT_WIDTH;
    if (style & ICON_STYLES)
        width += ICON_TEXT_WIDTH;
    // An available height of zero or less counts as unlimited.
    float height = measure->availHeight > 0 ? measure->availHeight : 1e9f;
    Arrangement sizes;
    Arrange(frameId, MathRect{0, 0, width, height}, false, &sizes);
    // Buttons, check box and the icon-and-text band are stacked, so the widest sets the width. A
    // text that fills its room beside an icon gets 400 - 56 - 10 - 20 = 314, and 314 + 30 + 56
    // gives 400 again. In height, icon and text stand side by side, so the taller counts, and
    // check box and buttons are added below.
    Vec2 size = {MathMaxF(MathMaxF(sizes.buttons.x, sizes.check.x), sizes.text.x + sizes.reserved.x + sizes.icon.x),
                 MathMaxF(sizes.icon.y, sizes.text.y + sizes.reserved.y) + sizes.check.y + sizes.buttons.y};
    *measure->result = {MathMaxF(size.x, MIN_WIDTH), MathMaxF(size.y, MIN_HEIGHT)};
}

// Asking for the check box of a dialog made without one is a caller's error and asserts. The
// result can still be 0, so callers test it.
uint32_t RequiredCheckBox(uint32_t frameId) {
    ASSERT_MSG(FrameTestStyles(frameId, DLG_MSG_STYLE_BTN_CHECK), "FrameTestStyles(frameId, DLG_MSG_STYLE_BTN_CHECK)");
    return FrameGetChild(frameId, DLGMSG_CHILD_CHECK);
}

void SetCaption(uint32_t frameId, uint32_t code, const wchar_t* coded) {
    if (uint32_t button = FrameGetChild(frameId, code))
        CtlBtnSetCodedText(button, coded);
}

void DialogOnControlMessage(uint32_t frameId, uint32_t msgId, void* data, void* result) {
    switch (msgId) {
    case DLGMSG_MSG_IS_CHECKED: {
        ASSERT_MSG(result, "isChecked");
        uint32_t check = RequiredCheckBox(frameId);
        if (result)
            *static_cast<uint32_t*>(result) = check && CtlBtnIsChecked(check);
        break;
    }
    case DLGMSG_MSG_SET_TEXT:
        DialogSetText(frameId, static_cast<const wchar_t*>(data));
        // A new text can need another height, so the children must be laid out again.
        FrameInvalidateLayout(frameId);
        break;
    case DLGMSG_MSG_SET_BUTTON_2:
        SetCaption(frameId, DLGMSG_CHILD_BUTTON_2, static_cast<const wchar_t*>(data));
        break;
    case DLGMSG_MSG_SET_CHECKED:
        // Any non-null data pointer means checked; it is never dereferenced.
        if (uint32_t check = RequiredCheckBox(frameId))
            CtlBtnSetChecked(check, data != nullptr);
        break;
    case DLGMSG_MSG_SET_CHECK_TEXT:
        SetCaption(frameId, DLGMSG_CHILD_CHECK, static_cast<const wchar_t*>(data));
        break;
    case DLGMSG_MSG_SET_BUTTON_4:
    case DLGMSG_MSG_SET_BUTTON_5:
    case DLGMSG_MSG_SET_BUTTON_6:
        // Message 77 gives child 4 + 77 - 76 = 5, so these messages must stay consecutive in the
        // order of the child codes.
        SetCaption(frameId, DLGMSG_CHILD_BUTTON_4 + msgId - DLGMSG_MSG_SET_BUTTON_4, static_cast<const wchar_t*>(data));
        break;
    case DLGMSG_MSG_SET_IMAGE:
        if (uint32_t icon = FrameGetChild(frameId, DLGMSG_CHILD_ICON)) {
            FrameSendMessage(icon, CTLIMG_MSG_SET_IMAGE, data, nullptr);
            FrameInvalidateLayout(frameId);
        }
        break;
    default:
        break;
    }
}

}  // namespace

uint32_t DlgMsgProc(const FrameMsgHdr* hdr, void* data, void* result) {
    uint32_t frameId = hdr->frameId;
    switch (hdr->msgId) {
    case FRAME_MSG_BASE_QUERY:
        static_cast<FrameBaseQuery*>(data)->baseProc = CtlDefDlgProc;
        return 0;
    case FRAME_MSG_CREATE:
        // The data points to the create parameter, which is itself a pointer to the record and may
        // be null.
        DialogCreate(frameId, hdr->style, *static_cast<const DlgMsgCreate* const*>(data));
        return 0;
    case FRAME_MSG_CREATED:
        Created(frameId);
        break;
    case FRAME_MSG_NOTIFY:
        DialogOnChildNotify(frameId, hdr->style, *static_cast<const FrameNotifyRecord*>(data));
        // A button or an anchor may have destroyed the dialog, and then the message must not go on
        // to the base class.
        if (!FrameIsValid(frameId))
            return 0;
        break;
    case FRAME_MSG_LAYOUT: {
        const auto* layout = static_cast<const FrameMsgLayout*>(data);
        Arrangement sizes;
        Arrange(frameId, MathRect{0, 0, layout->clientWidth, layout->clientHeight}, true, &sizes);
        break;
    }
    case FRAME_MSG_MEASURE:
        DialogMeasure(frameId, hdr->style, static_cast<FrameMsgMeasure*>(data));
        break;
    default:
        // Control messages are handled here and then still go on to FrameDefProc, like the other
        // cases that break.
        if (hdr->msgId >= FRAME_MSG_EX)
            DialogOnControlMessage(frameId, hdr->msgId, data, result);
        break;
    }
    return FrameDefProc(hdr, data, result);
}

void DlgMsgSetImageList(HFrameImageList imageList) {
    ASSERT_MSG(imageList, "imageList");
    if (!imageList)
        return;
    // The new list is duplicated before the old handle is closed, so passing the list already in
    // use does not lose it.
    HFrameImageList kept = HandleDuplicate(imageList);
    // The handler is registered again below, so the old registration goes first; otherwise each
    // call would add another.
    if (s_imageList)
        EventUnregisterHandler(EVENT_QUIT, CloseImageList);
    HandleCloseSafe(s_imageList);
    s_imageList = kept;
    EventRegisterHandler(EVENT_QUIT, CloseImageList, 0);
}
