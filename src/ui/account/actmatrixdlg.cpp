// The matrix-card dialog of actmatrixdlg.h.
#include "ui/account/actmatrixdlg.h"

#include <algorithm>

#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctledit.h"
#include "engine/controls/ctltext.h"
#include "engine/frame/frinput.h"
#include "engine/frame/frtext.h"
#include "engine/text/text.h"
#include "ui/account/actint.h"
#include "ui/uictlbtn.h"
#include "ui/uictledit.h"

namespace {

// The codes by which the dialog finds its children and tells their notifications apart.
enum MatrixChild : uint32_t {
    MATRIX_CHILD_TITLE = 0,
    MATRIX_CHILD_CANCEL = 1,
    MATRIX_CHILD_SUBMIT = 2,
    MATRIX_CHILD_EDIT = 3,
    MATRIX_CHILD_TEXT = 4,
    MATRIX_CHILD_GRID = 5,
    MATRIX_CHILD_KEYPAD = 6,
};

const uint32_t MATRIX_TITLE_TEXT = 58760;
const uint32_t MATRIX_INFO_TEXT = 58761;
const uint32_t SUBMIT_TEXT = 31;
const uint32_t MATRIX_TITLE_TEXT_STYLE = 7;
const uint32_t EDIT_STYLE = 0x1000100;
const uint32_t PANEL_STYLE = 768;
// The answer's buffer, terminator included: at most 31 characters.
const uint32_t ANSWER_CHARS = 32;
// What the parent hears. The keypad's own notifications use 6 and 7 too, for a digit and for
// clear, so MatrixOnNotify looks at the child code first.
const uint32_t MATRIX_NOTIFY_CANCELLED = 6;
const uint32_t NOTIFY_SUBMIT = 7;
// The grid keeps this size whatever the dialog's size.
const float GRID_SIDE = 256;
const float COLUMN_WIDTH = 120;

void CreateText(uint32_t dialog, uint32_t code, uint32_t text) {
    uint32_t id = FrameCreate(dialog, ACT_TEXT_STYLE, code, CtlTextProc, nullptr, nullptr);
    CtlTextSetCodedText(id, TextEncode(text));
}

// Called after each text change made in code as well as on the edit box's own notification, so the
// button does not depend on the box reporting text that was set for it.
void MatrixUpdateSubmit(uint32_t dialog) {
    FrameEnable(FrameGetChild(dialog, MATRIX_CHILD_SUBMIT),
                CtlEditGetTextLength(FrameGetChild(dialog, MATRIX_CHILD_EDIT)) != 0);
}

// The submit button and the edit box must both exist before MatrixUpdateSubmit looks them up at
// the end.
void MatrixCreate(uint32_t dialog, const uint32_t* challenge) {
    CreateText(dialog, MATRIX_CHILD_TITLE, MATRIX_TITLE_TEXT);
    FrameSetTextStyle(FrameGetChild(dialog, MATRIX_CHILD_TITLE), MATRIX_TITLE_TEXT_STYLE);
    IActCreateButton(dialog, MATRIX_CHILD_CANCEL, ACT_TEXT_CANCEL);
    IActCreateButton(dialog, MATRIX_CHILD_SUBMIT, SUBMIT_TEXT);
    uint32_t edit = FrameCreate(dialog, EDIT_STYLE, MATRIX_CHILD_EDIT, UiCtlEditProc, nullptr, nullptr);
    CtlEditSetMaxCharCount(edit, ANSWER_CHARS);
    CreateText(dialog, MATRIX_CHILD_TEXT, MATRIX_INFO_TEXT);
    // The cast only fits the create parameter's type; the grid reads the indexes and does not
    // change them.
    FrameCreate(dialog, PANEL_STYLE, MATRIX_CHILD_GRID, ActMatrixCardGridProc, const_cast<uint32_t*>(challenge),
                nullptr);
    FrameCreate(dialog, PANEL_STYLE, MATRIX_CHILD_KEYPAD, ActMatrixCardKeypadProc, nullptr, nullptr);
    MatrixUpdateSubmit(dialog);
    FrameSetFocus(edit);
}

// Adds the digit at the end of the text, wherever the caret stands.
void AppendDigit(uint32_t dialog, uint32_t digit) {
    uint32_t edit = FrameGetChild(dialog, MATRIX_CHILD_EDIT);
    wchar_t answer[ANSWER_CHARS] = {};
    CtlEditGetText(edit, answer, ANSWER_CHARS);
    uint32_t length = 0;
    while (answer[length])
        ++length;
    // With 30 characters the digit goes to index 30 and the terminator to 31, the last place. With
    // 31 there is no room left and the key press is dropped.
    if (length + 1 < ANSWER_CHARS) {
        answer[length] = wchar_t(L'0' + digit);
        answer[length + 1] = 0;
        CtlEditSetText(edit, answer);
    }
    MatrixUpdateSubmit(dialog);
}

// Hands the answer to the parent, then empties the box for another try.
void MatrixSubmit(uint32_t dialog) {
    uint32_t edit = FrameGetChild(dialog, MATRIX_CHILD_EDIT);
    wchar_t answer[ANSWER_CHARS] = {};
    CtlEditGetText(edit, answer, ANSWER_CHARS);
    // The answer lives in this function's buffer, so the parent must copy it before returning.
    FrameNotify(dialog, NOTIFY_SUBMIT, reinterpret_cast<uintptr_t>(answer), nullptr);
    // The parent may destroy the dialog in reply, so its children are touched only if it is still
    // there.
    if (FrameIsValid(dialog) && !FrameIsDestroying(dialog)) {
        CtlEditSetText(edit, L"");
        MatrixUpdateSubmit(dialog);
    }
}

void MatrixOnNotify(uint32_t dialog, const FrameNotifyRecord& note) {
    switch (note.childCode) {
    case MATRIX_CHILD_KEYPAD:
        // The limit matters because AppendDigit adds the value to the character 0, which yields a
        // digit only up to 9.
        if (note.notifyId == ACT_MATRIX_KEYPAD_NOTIFY_DIGIT && note.value <= 9) {
            AppendDigit(dialog, uint32_t(note.value));
        } else if (note.notifyId == ACT_MATRIX_KEYPAD_NOTIFY_CLEAR) {
            CtlEditSetText(FrameGetChild(dialog, MATRIX_CHILD_EDIT), L"");
            MatrixUpdateSubmit(dialog);
        }
        break;
    case MATRIX_CHILD_EDIT:
        if (note.notifyId == CTLEDIT_NOTIFY_CHANGED)
            MatrixUpdateSubmit(dialog);
        break;
    case MATRIX_CHILD_SUBMIT:
        if (note.notifyId == ACT_NOTIFY_CLICKED)
            MatrixSubmit(dialog);
        break;
    case MATRIX_CHILD_CANCEL:
        // The dialog does not close itself; it leaves that to the parent.
        if (note.notifyId == ACT_NOTIFY_CLICKED)
            FrameNotify(dialog, MATRIX_NOTIFY_CANCELLED, 0, nullptr);
        break;
    default: break;
    }
}

// The title across the top; under it the grid, and beside the grid a column of the buttons, the
// keypad, the edit box and the text, all half a font height apart and from the edges. Placing when
// `place`; answers the size taken either way.
Vec2 MatrixArrange(uint32_t dialog, float width, float height, bool place) {
    float margin = FrameGetFontHeight(dialog) / 2;
    float inner = std::max(width - 2 * margin, 0.0f);
    uint32_t title = FrameGetChild(dialog, MATRIX_CHILD_TITLE);
    Vec2 titleSize;
    FrameMeasure(&titleSize, title, Vec2{inner, 0});
    float top = height - margin - titleSize.y;
    if (place)
        FrameSetRect(title, Vec2{margin, top}, Vec2{inner, titleSize.y});
    // Heights count up from the bottom. With a height of 500, a margin of 8 and a title 20 high,
    // the title's lower edge is at 472 and the grid's top edge at 464, which puts the grid's lower
    // edge at 208.
    top -= margin;
    if (place)
        FrameSetRect(FrameGetChild(dialog, MATRIX_CHILD_GRID), Vec2{margin, top - GRID_SIDE},
                     Vec2{GRID_SIDE, GRID_SIDE});
    float columnX = margin + GRID_SIDE + margin;
    float columnTop = top;
    // The list is the order from the top down, which differs from the order of the codes.
    for (uint32_t code :
         {MATRIX_CHILD_CANCEL, MATRIX_CHILD_SUBMIT, MATRIX_CHILD_KEYPAD, MATRIX_CHILD_EDIT, MATRIX_CHILD_TEXT}) {
        uint32_t child = FrameGetChild(dialog, code);
        Vec2 size;
        FrameMeasure(&size, child, Vec2{COLUMN_WIDTH, 0});
        columnTop -= size.y;
        if (place)
            FrameSetRect(child, Vec2{columnX, columnTop}, Vec2{COLUMN_WIDTH, size.y});
        columnTop -= margin;
    }
    // The loop has already taken a margin below its last child, so the grid gets one added too and
    // the taller of both decides.
    float bodyHeight = std::max(GRID_SIDE + margin, top - columnTop);
    // The height cancels out here, so measuring with 0 gives the same result: with the margin and
    // title above, `top` is -36 and the used height 36 plus the body.
    float used = height - top + bodyHeight;
    // At a margin of 8 the grid and the column need 272 + 120 + 8 = 400; a wider title widens the
    // dialog.
    return Vec2{std::max(columnX + COLUMN_WIDTH + margin, titleSize.x + 2 * margin), used};
}

}  // namespace

uint32_t ActMatrixCardProc(const FrameMsgHdr* hdr, void* data, void* result) {
    uint32_t dialog = hdr->frameId;
    switch (hdr->msgId) {
    case FRAME_MSG_CREATE:
        // The message data points at the create parameter, which is itself a pointer to the
        // indexes, hence the double pointer.
        MatrixCreate(dialog, *static_cast<const uint32_t* const*>(data));
        break;
    case FRAME_MSG_NOTIFY:
        MatrixOnNotify(dialog, *static_cast<const FrameNotifyRecord*>(data));
        // Children's notifications end here; the parent hears only what the dialog sends itself.
        return 0;
    case FRAME_MSG_LAYOUT: {
        const auto& layout = *static_cast<const FrameMsgLayout*>(data);
        MatrixArrange(dialog, layout.clientWidth, layout.clientHeight, true);
        break;
    }
    case FRAME_MSG_MEASURE: {
        const auto& measure = *static_cast<const FrameMsgMeasure*>(data);
        // Measured from an unlimited top: only the size counts.
        *measure.result = MatrixArrange(dialog, measure.availWidth > 0 ? measure.availWidth : 0, 0, false);
        return 0;
    }
    default: break;
    }
    return FrameDefProc(hdr, data, result);
}
