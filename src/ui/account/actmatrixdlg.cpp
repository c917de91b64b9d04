// The matrix-card dialog of actmatrixdlg.h.
#include "ui/account/actmatrixdlg.h"

#include <algorithm>

#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctledit.h"
#include "engine/controls/ctltext.h"
#include "engine/frame/frinput.h"
#include "engine/frame/frtext.h"
#include "engine/text/text.h"
#include "ui/uictlbtn.h"
#include "ui/uictledit.h"

namespace {

enum MatrixChild : uint32_t {
    CHILD_TITLE = 0,
    CHILD_CANCEL = 1,
    CHILD_SUBMIT = 2,
    CHILD_EDIT = 3,
    CHILD_TEXT = 4,
    CHILD_GRID = 5,
    CHILD_KEYPAD = 6,
};

const uint32_t TITLE_TEXT = 58760;
const uint32_t INFO_TEXT = 58761;
const uint32_t CANCEL_TEXT = 24;
const uint32_t SUBMIT_TEXT = 31;
const uint32_t TEXT_STYLE = 256;
const uint32_t TITLE_TEXT_STYLE = 7;
const uint32_t BUTTON_STYLE = 0x20100;
const uint32_t EDIT_STYLE = 0x1000100;
const uint32_t PANEL_STYLE = 768;
// The answer's buffer, terminator included: at most 31 characters.
const uint32_t ANSWER_CHARS = 32;
const uint32_t NOTIFY_CLICKED = 6;
const uint32_t NOTIFY_CANCELLED = 6;
const uint32_t NOTIFY_SUBMIT = 7;
const float GRID_SIDE = 256;
const float COLUMN_WIDTH = 120;

void CreateText(uint32_t dialog, uint32_t code, uint32_t text) {
    uint32_t id = FrameCreate(dialog, TEXT_STYLE, code, CtlTextProc, nullptr, nullptr);
    CtlTextSetCodedText(id, TextEncode(text));
}

void CreateButton(uint32_t dialog, uint32_t code, uint32_t text) {
    uint32_t id = FrameCreate(dialog, BUTTON_STYLE, code, UiCtlBtnProc, nullptr, nullptr);
    CtlBtnSetCodedText(id, TextEncode(text));
}

void UpdateSubmit(uint32_t dialog) {
    FrameEnable(FrameGetChild(dialog, CHILD_SUBMIT), CtlEditGetTextLength(FrameGetChild(dialog, CHILD_EDIT)) != 0);
}

void Create(uint32_t dialog, const uint32_t* challenge) {
    CreateText(dialog, CHILD_TITLE, TITLE_TEXT);
    FrameSetTextStyle(FrameGetChild(dialog, CHILD_TITLE), TITLE_TEXT_STYLE);
    CreateButton(dialog, CHILD_CANCEL, CANCEL_TEXT);
    CreateButton(dialog, CHILD_SUBMIT, SUBMIT_TEXT);
    uint32_t edit = FrameCreate(dialog, EDIT_STYLE, CHILD_EDIT, UiCtlEditProc, nullptr, nullptr);
    CtlEditSetMaxCharCount(edit, ANSWER_CHARS);
    CreateText(dialog, CHILD_TEXT, INFO_TEXT);
    FrameCreate(dialog, PANEL_STYLE, CHILD_GRID, ActMatrixCardGridProc, const_cast<uint32_t*>(challenge), nullptr);
    FrameCreate(dialog, PANEL_STYLE, CHILD_KEYPAD, ActMatrixCardKeypadProc, nullptr, nullptr);
    UpdateSubmit(dialog);
    FrameSetFocus(edit);
}

void AppendDigit(uint32_t dialog, uint32_t digit) {
    uint32_t edit = FrameGetChild(dialog, CHILD_EDIT);
    wchar_t answer[ANSWER_CHARS] = {};
    CtlEditGetText(edit, answer, ANSWER_CHARS);
    uint32_t length = 0;
    while (answer[length])
        ++length;
    if (length + 1 < ANSWER_CHARS) {
        answer[length] = wchar_t(L'0' + digit);
        answer[length + 1] = 0;
        CtlEditSetText(edit, answer);
    }
    UpdateSubmit(dialog);
}

void Submit(uint32_t dialog) {
    uint32_t edit = FrameGetChild(dialog, CHILD_EDIT);
    wchar_t answer[ANSWER_CHARS] = {};
    CtlEditGetText(edit, answer, ANSWER_CHARS);
    FrameNotify(dialog, NOTIFY_SUBMIT, reinterpret_cast<uintptr_t>(answer), nullptr);
    if (FrameIsValid(dialog) && !FrameIsDestroying(dialog)) {
        CtlEditSetText(edit, L"");
        UpdateSubmit(dialog);
    }
}

void OnNotify(uint32_t dialog, const FrameNotifyRecord& note) {
    switch (note.childCode) {
    case CHILD_KEYPAD:
        if (note.notifyId == ACT_MATRIX_KEYPAD_NOTIFY_DIGIT && note.value <= 9) {
            AppendDigit(dialog, uint32_t(note.value));
        } else if (note.notifyId == ACT_MATRIX_KEYPAD_NOTIFY_CLEAR) {
            CtlEditSetText(FrameGetChild(dialog, CHILD_EDIT), L"");
            UpdateSubmit(dialog);
        }
        break;
    case CHILD_EDIT:
        if (note.notifyId == CTLEDIT_NOTIFY_CHANGED)
            UpdateSubmit(dialog);
        break;
    case CHILD_SUBMIT:
        if (note.notifyId == NOTIFY_CLICKED)
            Submit(dialog);
        break;
    case CHILD_CANCEL:
        if (note.notifyId == NOTIFY_CLICKED)
            FrameNotify(dialog, NOTIFY_CANCELLED, 0, nullptr);
        break;
    default: break;
    }
}

// The title across the top; under it the grid, and beside the grid a column of the buttons, the
// keypad, the edit box and the text, all half a font height apart and from the edges. Placing when
// `place`; answers the size taken either way.
Vec2 Arrange(uint32_t dialog, float width, float height, bool place) {
    float margin = FrameGetFontHeight(dialog) / 2;
    float inner = std::max(width - 2 * margin, 0.0f);
    uint32_t title = FrameGetChild(dialog, CHILD_TITLE);
    Vec2 titleSize;
    FrameMeasure(&titleSize, title, Vec2{inner, 0});
    float top = height - margin - titleSize.y;
    if (place)
        FrameSetRect(title, Vec2{margin, top}, Vec2{inner, titleSize.y});
    top -= margin;
    if (place)
        FrameSetRect(FrameGetChild(dialog, CHILD_GRID), Vec2{margin, top - GRID_SIDE}, Vec2{GRID_SIDE, GRID_SIDE});
    float columnX = margin + GRID_SIDE + margin;
    float columnTop = top;
    for (uint32_t code : {CHILD_CANCEL, CHILD_SUBMIT, CHILD_KEYPAD, CHILD_EDIT, CHILD_TEXT}) {
        uint32_t child = FrameGetChild(dialog, code);
        Vec2 size;
        FrameMeasure(&size, child, Vec2{COLUMN_WIDTH, 0});
        columnTop -= size.y;
        if (place)
            FrameSetRect(child, Vec2{columnX, columnTop}, Vec2{COLUMN_WIDTH, size.y});
        columnTop -= margin;
    }
    float bodyHeight = std::max(GRID_SIDE + margin, top - columnTop);
    float used = height - top + bodyHeight;
    return Vec2{std::max(columnX + COLUMN_WIDTH + margin, titleSize.x + 2 * margin), used};
}

}  // namespace

uint32_t ActMatrixCardProc(const FrameMsgHdr* hdr, void* data, void* result) {
    uint32_t dialog = hdr->frameId;
    switch (hdr->msgId) {
    case FRAME_MSG_CREATE: Create(dialog, *static_cast<const uint32_t* const*>(data)); break;
    case FRAME_MSG_NOTIFY: OnNotify(dialog, *static_cast<const FrameNotifyRecord*>(data)); return 0;
    case FRAME_MSG_LAYOUT: {
        const auto& layout = *static_cast<const FrameMsgLayout*>(data);
        Arrange(dialog, layout.clientWidth, layout.clientHeight, true);
        break;
    }
    case FRAME_MSG_MEASURE: {
        const auto& measure = *static_cast<const FrameMsgMeasure*>(data);
        // Measured from an unlimited top: only the size counts.
        *measure.result = Arrange(dialog, measure.availWidth > 0 ? measure.availWidth : 0, 0, false);
        return 0;
    }
    default: break;
    }
    return FrameDefProc(hdr, data, result);
}
