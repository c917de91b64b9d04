// The matrix card's keypad, of actmatrixdlg.h: its digits change places at every layout, so that
// the places clicked do not give the answer away.
#include "ui/account/actmatrixdlg.h"

#include "engine/controls/ctlbtn.h"
#include "engine/frame/frtext.h"
#include "engine/text/text.h"
#include "ui/account/actint.h"
#include "ui/account/actmatrix.h"
#include "ui/uictlbtn.h"

namespace {

const uint32_t KEY_STYLE = 0x20000;
const uint32_t CLEAR_TEXT = 61655;
const float MEASURE_EXTRA_WIDTH = 96;
const float MEASURE_EXTRA_HEIGHT = 128;

void Place(uint32_t key, const ActMatrixKeyPlace& place) {
    FrameSetRect(key, Vec2{place.x, place.y}, Vec2{place.width, place.height});
}

void KeypadCreate(uint32_t keypad) {
    // The child code of a key is its digit, so KeypadLayout can move the keys about and
    // KeypadOnNotify still reports the right digit without knowing their order.
    for (uint32_t digit = 0; digit < ACT_MATRIX_KEYS; ++digit) {
        uint32_t key = FrameCreate(keypad, KEY_STYLE, digit, UiCtlBtnProc, nullptr, nullptr);
        const wchar_t label[2] = {wchar_t(L'0' + digit), 0};
        CtlBtnSetCodedText(key, TextEncodeArgs(ACT_TEXT_LITERAL, TEXT_PARAM_STR1, label, TEXT_PARAM_END));
    }
    uint32_t clear = FrameCreate(keypad, KEY_STYLE, ACT_MATRIX_KEYPAD_CLEAR, UiCtlBtnProc, nullptr, nullptr);
    CtlBtnSetCodedText(clear, TextEncode(CLEAR_TEXT));
}

// Draws a fresh order at each call. `order` is indexed by digit and yields a slot: when order[3]
// is 7, the key that reports 3 goes to slot 7. The clear key has a place of its own outside the
// shuffle.
void KeypadLayout(uint32_t keypad, float height) {
    uint32_t order[ACT_MATRIX_KEYS];
    ActMatrixCardShuffleKeypad(order);
    float font = FrameGetFontHeight(keypad);
    for (uint32_t digit = 0; digit < ACT_MATRIX_KEYS; ++digit)
        Place(FrameGetChild(keypad, digit), ActMatrixCardKeyPlace(order[digit], font, height));
    Place(FrameGetChild(keypad, ACT_MATRIX_KEYPAD_CLEAR), ActMatrixCardClearPlace(font, height));
}

// Passes clicks on to the parent as digit or clear and drops other notifications. The digit test
// comes first, so ACT_MATRIX_KEYPAD_CLEAR must not be below ACT_MATRIX_KEYS, or clearing would
// count as a digit.
void KeypadOnNotify(uint32_t keypad, const FrameNotifyRecord& note) {
    if (note.notifyId != ACT_NOTIFY_CLICKED)
        return;
    if (note.childCode < ACT_MATRIX_KEYS)
        FrameNotify(keypad, ACT_MATRIX_KEYPAD_NOTIFY_DIGIT, note.childCode, nullptr);
    else if (note.childCode == ACT_MATRIX_KEYPAD_CLEAR)
        FrameNotify(keypad, ACT_MATRIX_KEYPAD_NOTIFY_CLEAR, 0, nullptr);
}

}  // namespace

// Creation and layout go on to FrameDefProc after their own work; measuring and notifications are
// answered here and end with 0.
uint32_t ActMatrixCardKeypadProc(const FrameMsgHdr* hdr, void* data, void* result) {
    uint32_t keypad = hdr->frameId;
    switch (hdr->msgId) {
    case FRAME_MSG_CREATE:
        KeypadCreate(keypad);
        break;
    case FRAME_MSG_LAYOUT:
        KeypadLayout(keypad, static_cast<const FrameMsgLayout*>(data)->clientHeight);
        break;
    case FRAME_MSG_MEASURE: {
        const auto& measure = *static_cast<const FrameMsgMeasure*>(data);
        // The size grows with the font: a font height of 16 gives 16 + 96 = 112 wide and 24 + 128
        // = 152 high.
        float font = FrameGetFontHeight(keypad);
        *measure.result = Vec2{font + MEASURE_EXTRA_WIDTH, 1.5f * font + MEASURE_EXTRA_HEIGHT};
        return 0;
    }
    case FRAME_MSG_NOTIFY:
        KeypadOnNotify(keypad, *static_cast<const FrameNotifyRecord*>(data));
        return 0;
    default: break;
    }
    return FrameDefProc(hdr, data, result);
}
