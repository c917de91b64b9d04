// The pieces the template load, save and manage dialogs share (templatesdialog.h).
#include "ui/game/templates/templatesdialog.h"

#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctltext.h"
#include "engine/frame/frinput.h"
#include "engine/text/text.h"
#include "ui/uictlbtn.h"

namespace {

const uint32_t DIALOG_TEXT_UP = 27;
const uint32_t DIALOG_WARNING_COLOR = 0xFFFC423B;
const Vec2 DIALOG_LIST_SIZE = {240, 300};
const float DIALOG_GAP = 8;
const float DIALOG_BUTTON_GAP = 5;

}  // namespace

// The selection starts as {0, 1}, the same answer the list gives when no row is selected. A list
// that leaves the result untouched therefore reads as nothing selected.
TemplatesListSelection TemplatesDialogSelection(uint32_t list) {
    TemplatesListSelection selection = {0, 1};
    FrameSendMessage(list, TEMPLATES_LIST_MSG_GET_SELECTION, nullptr, &selection);
    return selection;
}

// Both halves are needed: a folder such as {5, 0}, the parent row {0, 0} and no selection {0, 1}
// all fail, while template {5, 1} passes.
bool TemplatesDialogIsTemplate(const TemplatesListSelection& selection) {
    return selection.isTemplate && selection.id;
}

void TemplatesDialogPath(uint32_t list, wchar_t* path) {
    // The root goes in first, so the caller holds a valid path even if the list does not answer.
    // The list then copies its own over it, up to TEMPLATES_PATH_CHARS characters.
    TemplatesPathSetRoot(path);
    FrameSendMessage(list, TEMPLATES_LIST_MSG_GET_PATH, nullptr, path);
}

uint32_t TemplatesDialogCreateButton(uint32_t frameId, uint32_t code, uint32_t textId) {
    return FrameCreate(frameId, 0, code, UiCtlBtnProc, const_cast<wchar_t*>(TextEncode(textId)), nullptr);
}

void TemplatesDialogShowAction(uint32_t openButton, uint32_t actionButton, bool enabled) {
    FrameShow(openButton, false);
    FrameShow(actionButton, true);
    FrameEnable(actionButton, enabled);
}

void TemplatesDialogShowOpenFolder(uint32_t openButton, uint32_t actionButton, const TemplatesListSelection& selection) {
    // The parent row {0, 0} and no selection {0, 1} both come out false here and get the up
    // caption.
    const bool folder = !selection.isTemplate && selection.id;
    CtlBtnSetCodedText(openButton, TextEncode(folder ? TEMPLATES_TEXT_OPEN_FOLDER : DIALOG_TEXT_UP));
    FrameShow(openButton, true);
    FrameShow(actionButton, false);
    // TemplatesDialogShowAction sets the enabled state anew when the action button returns, so the
    // disabling does not linger.
    FrameEnable(actionButton, false);
}

void TemplatesDialogShowWarning(uint32_t frameId, uint32_t code, uint32_t textId, const wchar_t* agentName) {
    // Later calls find the same child by its code and only replace its text; the colour and mouse
    // flags are set once, at creation.
    uint32_t warning = FrameGetChild(frameId, code);
    if (!warning) {
        warning = FrameCreate(frameId, FRAME_STYLE_OVERLAY, code, CtlTextProc, nullptr, nullptr);
        CtlTextSetColor(warning, DIALOG_WARNING_COLOR);
        FrameSetMouseFlags(warning, FRAME_MOUSE_LEFT | FRAME_MOUSE_HOVER, ~0u);
    }
    CtlTextSetCodedText(warning, TextEncodeArgs(textId, TEXT_PARAM_SEG1, agentName, TEXT_PARAM_END));
    FrameShow(warning, true);
    // TemplatesDialogAddWarning gives the warning a row only while it shows, so the dialog must be
    // laid out again now.
    FrameInvalidateLayout(frameId);
}

void TemplatesDialogAddBrowser(Ui::CLayout* layout, uint32_t list, uint32_t summary) {
    layout->BeginRow(0, 0, true);
    layout->AddFrame(list, 0, 0, true)->SetMaxDims(DIALOG_LIST_SIZE, Ui::CLayout::DIMS_MIN);
    layout->AddMargin(DIALOG_GAP, 0, 0);
    layout->AddFrame(summary, 0, 0, true);
    layout->EndGroup();
}

void TemplatesDialogAddWarning(Ui::CLayout* layout, uint32_t frameId, uint32_t code) {
    // The warning exists once the character is gone.
    const uint32_t warning = FrameGetChild(frameId, code);
    // Leaving before the margin is added keeps an empty gap out of the column.
    if (!warning || !FrameIsShown(warning))
        return;
    layout->AddMargin(DIALOG_BUTTON_GAP, 0, 0);
    layout->AddFrame(code, 0, 0, true);
}

void TemplatesDialogAddButtons(Ui::CLayout* layout, std::initializer_list<uint32_t> buttons, uint32_t openButton,
                               uint32_t actionButton) {
    layout->AddMargin(DIALOG_GAP, 0, 0);
    layout->BeginRow(0, 0, true);
    // Each button brings its own gap after it, so the shared place starts 5 units past the last
    // one, or at the row's start when the list is empty.
    for (uint32_t button : buttons) {
        layout->AddFrame(button, 0, 0, true);
        layout->AddMargin(DIALOG_BUTTON_GAP, 0, 0);
    }
    // Only one of the two shows, and a hidden frame takes no room.
    layout->AddFrame(openButton, 0, 0, true);
    layout->AddFrame(actionButton, 0, 0, true);
    layout->EndGroup();
}
