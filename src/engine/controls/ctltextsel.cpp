// The selectable text of ctltextsel.h.
#include "engine/controls/ctltextsel.h"

#include <cwchar>

#include "base/rtl/str.h"
#include "engine/controls/ctl.h"
#include "engine/controls/ctlcodedtext.h"
#include "engine/controls/ctlint.h"
#include "engine/frame/frcontent.h"
#include "engine/frame/frinput.h"

namespace {

// Runs one text row that owns its look but does not select itself. Mouse input only sends
// notifications; the selected flag changes when CTLTEXTSEL_MSG_SELECT or CTLTEXTSEL_MSG_DESELECT
// arrives. CtlTextSelectableProc creates the state and splits messages between the toolkit and
// control handlers. Drawing sends the number, the text and the background back to the frame as
// messages, which the control handler then draws. Coded text is laid out once
// FRAME_MSG_TEXT_DECODED brings it, plain text as soon as it is set. Sorting stands apart: it
// reads the texts of two rows and compares them.
const uint32_t BACKGROUND_LAYER = 0;
const uint32_t DISABLED_COLOR = 0xFF808080;
const uint32_t SORT_TEXT_ROOM = 100;

// The row's data, made at FRAME_MSG_CREATE and dropped at FRAME_MSG_DESTROY. The number is -1
// while there is none to show, and the text flags are fixed from the style at creation.
struct SelectableState {
    uint32_t frameId = 0;
    bool m_selected = false;
    bool m_selectable = true;
    CCtlCodedText text;
    uint32_t textFlags = 0;
    int32_t number = -1;
    float columnWidth = 0;
};

void SelectableRelayout(uint32_t frameId) {
    FrameInvalidate(frameId);
    FrameUpdateLayout(frameId);
}

FrameTextLayout SelectableLayout(const SelectableState* state, MathRect rect, uint32_t color) {
    return {0xFFFFFFFF, rect, state->textFlags, FRAME_TEXT_STYLE_DEFAULT, 0, color};
}

void SelectableDrawText(const FrameMsgHdr* hdr, const FrameTextMessage& record) {
    uint32_t color = FrameIsEnabledInTree(hdr->frameId) ? 0 : DISABLED_COLOR;
    FrameTextLayout layout = {0xFFFFFFFF, record.rect, record.value, FRAME_TEXT_STYLE_DEFAULT, 0, color};
    FrameContentAddText(hdr->frameId, record.text, layout, nullptr, nullptr, FRAME_CONTENT_LAYER_TEXT);
}

void SelectableDrawBackground(const SelectableState* state, const FrameMsgDraw& draw) {
    if (!(draw.invalidLayers & 1) || !state->m_selectable)
        return;
    bool over = FrameIsMouseOver(state->frameId);
    // 0 means nothing is drawn: a row neither selected nor hovered adds no background. Hovering
    // lightens a selected row from 0xFF808080 to 0xFF969696.
    uint32_t color = 0;
    if (state->m_selected)
        color = over ? 0xFF969696 : 0xFF808080;
    else if (over)
        color = 0xFF404040;
    if (color)
        CtlContentAddSolid(state->frameId, draw.window, color, BACKGROUND_LAYER, nullptr);
}

void SelectableDraw(const SelectableState* state, const FrameMsgDraw& draw) {
    if (draw.invalidLayers & CTL_TEXT_LAYER_BIT) {
        MathRect rect = draw.client;
        if (state->number != -1) {
            wchar_t digits[16];
            StrPrintf(digits, 16, L"%i", state->number);
            MathRect column = rect;
            // Both rectangles are cut at the row's right edge. In a row from 0 to 100 with a
            // column of 30, the number gets 0 to 30 and the text 30 to 100; a column of 120 leaves
            // the text no width.
            column.x2 = MathMinF(rect.x1 + state->columnWidth, rect.x2);
            FrameSendTextMessage(state->frameId, CTLTEXTSEL_MSG_DRAW_NUMBER, digits, state->textFlags, column, 0, 0, 0,
                                 nullptr, nullptr);
        }
        const wchar_t* text = state->text.Shown();
        rect.x1 = MathMinF(rect.x1 + state->columnWidth, rect.x2);
        if (text && FrameIsValid(state->frameId))
            FrameSendTextMessage(state->frameId, CTLTEXTSEL_MSG_DRAW_TEXT, text, state->textFlags, rect, 0, 0, 0,
                                 nullptr, nullptr);
    }
    if (FrameIsValid(state->frameId))
        FrameSendMessage(state->frameId, CTLTEXTSEL_MSG_DRAW_BACKGROUND, const_cast<FrameMsgDraw*>(&draw), nullptr);
}

void SelectableMeasure(const SelectableState* state, const FrameMsgHdr* hdr, FrameMsgMeasure* measure) {
    const wchar_t* text = state->text.Shown();
    float fontHeight = FrameGetFontHeight(hdr->frameId);
    Vec2 size = {0, 0};
    if (text) {
        MathRect rect = {0, 0, measure->availWidth, measure->availHeight};
        FrameMeasureText(&size, hdr->frameId, text, SelectableLayout(state, rect, 0), nullptr);
    } else if (hdr->style & CTLTEXTSEL_STYLE_ONE_LINE) {
        // Keeps an empty one-line row one font height tall; with neither this style nor a number,
        // an empty row has no height.
        size.y = MathMinF(fontHeight, measure->availHeight);
    }
    // The column widens the row, up to the available width: a text of 50 and a column of 30 ask
    // for 80. A number alone still claims one font height.
    if (state->number != -1) {
        size.x = MathMinF(size.x + state->columnWidth, measure->availWidth);
        size.y = MathMaxF(size.y, MathMinF(fontHeight, measure->availHeight));
    }
    *measure->result = size;
}

void SetSelectable(SelectableState* state, bool selectable) {
    if (selectable == state->m_selectable)
        return;
    state->m_selectable = selectable;
    FrameInvalidate(state->frameId);
    // Only asks for the deselection. The selected flag stays set until the owner sends
    // CTLTEXTSEL_MSG_DESELECT.
    if (!selectable && state->m_selected)
        FrameNotify(state->frameId, CTLTEXTSEL_NOTIFY_DESELECTED, 0, nullptr);
}

void SelectableSetText(SelectableState* state, const wchar_t* text, bool coded) {
    if (!text) {
        state->text.Clear();
        SelectableRelayout(state->frameId);
        return;
    }
    const wchar_t* stored = state->text.Stored();
    // Setting the same text again does nothing, which saves a decode or a layout. The kind is
    // compared as well, since the same characters mean something else when coded.
    if (stored && state->text.IsPlain() == !coded && StrCmp(stored, text) == 0)
        return;
    if (coded) {
        state->text.SetCoded(state->frameId, text, 0);
    } else {
        state->text.SetPlain(text);
        SelectableRelayout(state->frameId);
    }
}

// The row's input, only while it is selectable.
void OnInput(SelectableState* state, const FrameMsgHdr* hdr, void* data) {
    uint32_t frameId = hdr->frameId;
    bool onRelease = (hdr->style & CTLTEXTSEL_STYLE_CLICK_ON_RELEASE) != 0;
    const auto* mouse = static_cast<const FrameMsgMouse*>(data);
    switch (hdr->msgId) {
    case FRAME_MSG_MOUSE_DOWN:
        if (mouse->button != 0)
            break;
        // The selection request goes out before the click, so the owner can have the row selected
        // by the time it handles CTLTEXTSEL_NOTIFY_CLICK. Only button 0 counts.
        if (!state->m_selected)
            FrameNotify(frameId, CTLTEXTSEL_NOTIFY_SELECT, 0, nullptr);
        // The owner may destroy the row while handling the first notification, so validity is
        // checked again through the local frame id.
        if (FrameIsValid(frameId) && !onRelease)
            FrameNotify(frameId, CTLTEXTSEL_NOTIFY_CLICK, uintptr_t(data), nullptr);
        break;
    case FRAME_MSG_MOUSE_UP:
        // A release away from the row is no click, so dragging off the row before letting go
        // cancels it.
        if (mouse->button == 0 && mouse->over && onRelease)
            FrameNotify(frameId, CTLTEXTSEL_NOTIFY_CLICK, uintptr_t(data), nullptr);
        break;
    case FRAME_MSG_MOUSE_MOVE:
        if ((hdr->style & CTLTEXTSEL_STYLE_HOVER_SELECTS) && !state->m_selected)
            FrameNotify(frameId, CTLTEXTSEL_NOTIFY_SELECT, 0, nullptr);
        break;
    case FRAME_MSG_MOUSE_OVER:
        FrameInvalidate(frameId);
        break;
    default:
        break;
    }
}

void SelectableOnToolkitMessage(SelectableState* state, const FrameMsgHdr* hdr, void* data, void* result) {
    uint32_t frameId = hdr->frameId;
    switch (hdr->msgId) {
    case FRAME_MSG_TEXT_DECODED: {
        const auto* decoded = static_cast<const FrameMsgTextDecoded*>(data);
        // The text is stored before the layout and the notification, so the owner can already read
        // it with CtlTextSelectableGetText.
        state->text.OnDecoded(decoded->text);
        SelectableRelayout(frameId);
        FrameNotify(frameId, CTLTEXTSEL_NOTIFY_DECODED, decoded->param, nullptr);
        break;
    }
    case FRAME_MSG_TEXT_LANGUAGE:
        state->text.Redecode(frameId, static_cast<const FrameMsgTextLanguage*>(data)->flag);
        break;
    case FRAME_MSG_DRAWN:
        SelectableDraw(state, *static_cast<const FrameMsgDraw*>(data));
        break;
    case FRAME_MSG_MEASURE:
        SelectableMeasure(state, hdr, static_cast<FrameMsgMeasure*>(data));
        break;
    case FRAME_MSG_NC_MARGINS:
        *static_cast<MathRect*>(result) = MathRect{1, 0, 1, 2};
        break;
    case FRAME_MSG_ENABLE:
        // Of the row's drawing only the text color depends on the enabled state, so the background
        // layer is left alone. Null data means the row was disabled, and a selected row then asks
        // to be deselected.
        FrameInvalidateLayers(frameId, CTL_TEXT_LAYER_BIT);
        if (!data && state->m_selected)
            FrameNotify(frameId, CTLTEXTSEL_NOTIFY_DESELECTED, 0, nullptr);
        break;
    default:
        if (state->m_selectable)
            OnInput(state, hdr, data);
        break;
    }
}

void SelectableOnControlMessage(SelectableState* state, const FrameMsgHdr* hdr, void* data, void* result) {
    uint32_t frameId = hdr->frameId;
    switch (hdr->msgId) {
    case CTLTEXTSEL_MSG_DESELECT:
        // The sender must know the row's state: deselecting an unselected row, selecting a
        // selected one or selecting one that is not selectable fails an assertion.
        ASSERT_MSG(state->m_selected, "m_selected");
        state->m_selected = false;
        FrameInvalidate(frameId);
        break;
    case CTLTEXTSEL_MSG_SELECT:
        ASSERT_MSG(!state->m_selected, "!m_selected");
        ASSERT_MSG(state->m_selectable, "m_selectable");
        state->m_selected = true;
        FrameInvalidate(frameId);
        break;
    case CTLTEXTSEL_MSG_GET_NUMBER:
        ASSERT(result);
        *static_cast<CtlTextSelectableNumber*>(result) = {state->number, state->columnWidth};
        break;
    case CTLTEXTSEL_MSG_IS_SELECTABLE:
        ASSERT(result);
        *static_cast<uint32_t*>(result) = state->m_selectable;
        break;
    case CTLTEXTSEL_MSG_IS_SELECTED:
        ASSERT(result);
        *static_cast<uint32_t*>(result) = state->m_selected;
        break;
    case CTLTEXTSEL_MSG_GET_TEXT: {
        auto* out = static_cast<TArray<wchar_t>*>(result);
        const wchar_t* text = state->text.Shown();
        if (!text)
            text = L"";
        // Drops what the caller's array held. The terminator is copied too, so "ab" gives three
        // elements and an empty text gives one.
        out->SetCount(0);
        out->AddRange(text, uint32_t(StrLen(text)) + 1);
        break;
    }
    case CTLTEXTSEL_MSG_SET_NUMBER: {
        const auto* number = static_cast<const CtlTextSelectableNumber*>(data);
        if (number->number == state->number && number->columnWidth == state->columnWidth)
            break;
        state->number = number->number;
        state->columnWidth = number->columnWidth;
        SelectableRelayout(frameId);
        break;
    }
    case CTLTEXTSEL_MSG_SET_SELECTABLE:
        SetSelectable(state, data != nullptr);
        break;
    case CTLTEXTSEL_MSG_SET_CODED_TEXT:
        SelectableSetText(state, static_cast<const wchar_t*>(data), true);
        break;
    case CTLTEXTSEL_MSG_SET_TEXT:
        SelectableSetText(state, static_cast<const wchar_t*>(data), false);
        break;
    case CTLTEXTSEL_MSG_DRAW_TEXT:
    case CTLTEXTSEL_MSG_DRAW_NUMBER:
        SelectableDrawText(hdr, *static_cast<const FrameTextMessage*>(data));
        break;
    case CTLTEXTSEL_MSG_DRAW_BACKGROUND:
        SelectableDrawBackground(state, *static_cast<const FrameMsgDraw*>(data));
        break;
    default:
        break;
    }
}

bool IsDigit(wchar_t c) {
    return c >= L'0' && c <= L'9';
}

// Both callers rule out equal numbers first; for those this would answer -1.
int ByNumber(unsigned long first, unsigned long second) {
    return first > second ? 1 : -1;
}

}  // namespace

uint32_t CtlTextSelectableProc(const FrameMsgHdr* hdr, void* data, void* result) {
    switch (hdr->msgId) {
    case FRAME_MSG_BASE_QUERY:
        static_cast<FrameBaseQuery*>(data)->baseProc = CtlDefProc;
        return 0;
    case FRAME_MSG_CREATE: {
        SelectableState* state = CtlInstanceCreate<SelectableState>(hdr);
        state->frameId = hdr->frameId;
        state->textFlags = (hdr->style & CTLTEXTSEL_STYLE_ONE_LINE) ? FRAME_TEXT_ONE_LINE : 0;
        const wchar_t* coded = *static_cast<const wchar_t* const*>(data);
        if (coded)
            state->text.SetCoded(hdr->frameId, coded, 0);
        // The subscription brings FRAME_MSG_TEXT_LANGUAGE, at which the text is handed to
        // Redecode.
        FrameSubscribe(hdr->frameId, FRAME_MSG_TEXT_LANGUAGE);
        return 0;
    }
    case FRAME_MSG_DESTROY:
        CtlInstanceDestroy<SelectableState>(hdr);
        return 0;
    default:
        break;
    }
    if (!hdr->frameId)
        return FrameDefProc(hdr, data, result);
    ASSERT_MSG(hdr->param && *hdr->param, "ptr");
    SelectableState* state = static_cast<SelectableState*>(*hdr->param);
    if (hdr->msgId >= FRAME_MSG_EX)
        SelectableOnControlMessage(state, hdr, data, result);
    else
        SelectableOnToolkitMessage(state, hdr, data, result);
    // The handlers return nothing: a message that got this far also reaches FrameDefProc, whose
    // result is the answer, and queries reply through the result pointer.
    return FrameDefProc(hdr, data, result);
}

bool CtlTextSelectableIsSelectable(uint32_t frameId) {
    uint32_t selectable = 0;
    FrameSendMessage(frameId, CTLTEXTSEL_MSG_IS_SELECTABLE, nullptr, &selectable);
    return selectable != 0;
}

bool CtlTextSelectableIsSelected(uint32_t frameId) {
    uint32_t selected = 0;
    FrameSendMessage(frameId, CTLTEXTSEL_MSG_IS_SELECTED, nullptr, &selected);
    return selected != 0;
}

void CtlTextSelectableGetText(uint32_t frameId, TArray<wchar_t>* unencodedText) {
    ASSERT(unencodedText);
    FrameSendMessage(frameId, CTLTEXTSEL_MSG_GET_TEXT, nullptr, unencodedText);
}

void CtlTextSelectableSetNumber(uint32_t frameId, int32_t number, float columnWidth) {
    CtlTextSelectableNumber record = {number, columnWidth};
    FrameSendMessage(frameId, CTLTEXTSEL_MSG_SET_NUMBER, &record, nullptr);
}

// Walks both texts together and holds back a difference between digit runs. "item9" and "item10"
// have no text after the digits, so 9 against 10 decides and gives -1. In "item10a" and "item9b"
// the letters differ first, and "a" before "b" gives -1 although 10 is above 9.
int CtlTextSelectableCompare(const wchar_t* str1, const wchar_t* str2) {
    ASSERT(str1);
    ASSERT(str2);
    unsigned long number1 = 0;
    unsigned long number2 = 0;
    for (;;) {
        if (IsDigit(*str1) && IsDigit(*str2)) {
            // A new digit run settles the pending difference: for "1-5" and "2-3", 1 against 2
            // decides before 5 and 3 are read.
            if (number1 != number2)
                return ByNumber(number1, number2);
            wchar_t* end1 = nullptr;
            wchar_t* end2 = nullptr;
            // Base 0 lets the prefix choose the base, so "0x10" counts as 16 and "010" as 8. A run
            // too large for unsigned long yields its maximum value. Since the text starts with a
            // digit, at least one character is consumed and the loop moves on.
            number1 = std::wcstoul(str1, &end1, 0);
            number2 = std::wcstoul(str2, &end2, 0);
            str1 = end1;
            str2 = end2;
            continue;
        }
        if (*str1 != *str2)
            return *str1 > *str2 ? 1 : -1;
        // Texts spelled differently can be equal: "7" and "07" both count as 7 and give 0.
        if (!*str1)
            return number1 == number2 ? 0 : ByNumber(number1, number2);
        ++str1;
        ++str2;
    }
}

uint32_t CtlTextSelectableSortHandler(uint32_t frameA, uint32_t frameB) {
    TArray<wchar_t> textA(SORT_TEXT_ROOM);
    TArray<wchar_t> textB(SORT_TEXT_ROOM);
    CtlTextSelectableGetText(frameA, &textA);
    CtlTextSelectableGetText(frameB, &textB);
    return CtlTextSelectableCompare(textA.Ptr(), textB.Ptr()) > 0;
}
