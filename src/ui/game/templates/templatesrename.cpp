// The rename dialog of a template manage page (templatesmanage.h): a new name for one stored
// template, in the folder the page shows. The page answers which folder and which type. The
// dialog goes when its template goes.
#include "base/rtl/array.h"
#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "base/rtl/str.h"
#include "client/comm/commcli.h"
#include "engine/controls/ctl.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctledit.h"
#include "engine/controls/ctllayout.h"
#include "engine/controls/ctltext.h"
#include "engine/frame/frinput.h"
#include "engine/frame/frnonclient.h"
#include "engine/text/text.h"
#include "ui/game/dialog/gmdlglayout.h"
#include "ui/game/templates/templates.h"
#include "ui/game/templates/templatesdialog.h"
#include "ui/game/templates/templatesint.h"
#include "ui/game/templates/templatesmanage.h"
#include "ui/uictledit.h"

namespace {

// Gives one stored template a new name through a small dialog. Creation takes the template's id,
// copies its present name and builds a label, an edit and two buttons, and the rename button is
// enabled while the edit holds text. A click on it asks the frame's listener for folder and type,
// joins the folder with the typed text, requests the rename, prints one chat line with the outcome
// and destroys the frame. Cancelling, or a deletion message that carries the same id, destroys the
// frame as well.
const uint32_t RENAME_TEXT_TITLE = 63268;
const uint32_t RENAME_TEXT_RENAME = 63266;
const uint32_t RENAME_TEXT_LABEL = 63267;
const uint32_t RENAME_TEXT_RENAMED = 63269;
const uint32_t RENAME_TEXT_FAILED = 63270;
const float RENAME_EDIT_WIDTH = 250;

class TemplatesRename : public CtlInstance {
public:
    void OnCreate(void* createParam) override {
        ASSERT_MSG(createParam, "createParam");
        // The parameter points at the id, which is copied here, so the pointer is not used again
        // after creation.
        m_templateId = *static_cast<const uint32_t*>(createParam);
        ASSERT_MSG(m_templateId, "templateId");
        const wchar_t* name = AccountCliTemplateGetName(m_templateId);
        // The name is copied with its terminator, so a three-letter name takes 4 elements. The
        // result line still needs it after the rename, which deletes the old template.
        m_oldName.Set(name, uint32_t(StrLen(name)) + 1);
        m_layout.SetFrame(m_frameId);
        FrameSetTitle(m_frameId, TextEncodeArgs(RENAME_TEXT_TITLE, TEXT_PARAM_STR1, m_oldName.Ptr(), TEXT_PARAM_END));
        TemplatesDialogCreateButton(m_frameId, TEMPLATES_RENAME_CHILD_CANCEL, TEMPLATES_TEXT_CLOSE);
        // Disabled because the edit starts empty; OnNotify enables it once there is text.
        FrameEnable(TemplatesDialogCreateButton(m_frameId, TEMPLATES_RENAME_CHILD_RENAME, RENAME_TEXT_RENAME), false);
        const uint32_t edit = FrameCreate(m_frameId, 0, TEMPLATES_RENAME_CHILD_NAME, UiCtlEditProc, nullptr, nullptr);
        // One below the size of the buffer Rename reads into, which leaves an element for the
        // terminator.
        CtlEditSetMaxCharCount(edit, TEMPLATES_PATH_CHARS - 1);
        const uint32_t label = FrameCreate(m_frameId, 0, TEMPLATES_RENAME_CHILD_LABEL, CtlTextProc, nullptr, nullptr);
        CtlTextSetCodedText(label, TextEncode(RENAME_TEXT_LABEL));
        // A reload of the templates, here or in another template dialog, takes every id away,
        // and a freed id may come back naming another template.
        FrameSubscribe(m_frameId, UI_MSG_ACCOUNT_TEMPLATE_DELETED);
        FrameSetFocus(edit);
    }

    bool OnMessage(const FrameMsgHdr* hdr, void* data, void*, uint32_t* answer) override {
        if (hdr->msgId == FRAME_MSG_NOTIFY) {
            OnNotify(*static_cast<const FrameNotifyRecord*>(data));
            return false;
        }
        if (hdr->msgId == UI_MSG_ACCOUNT_TEMPLATE_DELETED) {
            // Deletions of other templates are ignored. After the destroy only a constant is
            // returned, with no member read.
            if (*static_cast<const uint32_t*>(data) == m_templateId)
                FrameDestroy(m_frameId);
            return false;
        }
        return GmDlgLayoutAnswer(m_layout, hdr, data, answer, [this] { BuildLayout(); });
    }

private:
    uint32_t Child(uint32_t code) const { return FrameGetChild(m_frameId, code); }

    void OnNotify(const FrameNotifyRecord& note) {
        if (note.childCode == TEMPLATES_RENAME_CHILD_NAME && note.notifyId == CTLEDIT_NOTIFY_CHANGED) {
            // The length is asked again at each change, so emptying the edit disables the button.
            // Text that TemplatesPathJoin can make nothing of still enables it, and Rename reports
            // that as a failed name.
            FrameEnable(Child(TEMPLATES_RENAME_CHILD_RENAME), CtlEditGetTextLength(Child(TEMPLATES_RENAME_CHILD_NAME)) != 0);
            return;
        }
        if (note.notifyId != CTLBTN_NOTIFY_CLICK)
            return;
        if (note.childCode == TEMPLATES_RENAME_CHILD_RENAME)
            Rename();
        else if (note.childCode == TEMPLATES_RENAME_CHILD_CANCEL)
            FrameDestroy(m_frameId);
    }

    void Rename() {
        const uint32_t edit = Child(TEMPLATES_RENAME_CHILD_NAME);
        wchar_t typed[TEMPLATES_PATH_CHARS] = {};
        CtlEditGetText(edit, typed, TEMPLATES_PATH_CHARS);
        // With nothing typed the dialog stays open and no line is printed.
        if (!typed[0])
            return;
        wchar_t path[TEMPLATES_PATH_CHARS];
        // The root stands as the folder unless the listener writes another one into the buffer.
        TemplatesPathSetRoot(path);
        FrameNotify(m_frameId, TEMPLATES_RENAME_NOTIFY_GET_PATH, 0, path);
        // Starts just out of range, so that the assertion below stops a rename whose type nobody
        // answered.
        uint32_t type = ACCOUNT_TEMPLATE_TYPES;
        FrameNotify(m_frameId, TEMPLATES_RENAME_NOTIFY_GET_TYPE, 0, &type);
        ASSERT_MSG(type < ACCOUNT_TEMPLATE_TYPES, "m_templateType < ACCOUNT_TEMPLATE_TYPES");
        const uint32_t typeText = TemplatesGetTypeText(ACCOUNT_TEMPLATE_STORE_LOCAL, type);
        wchar_t newName[TEMPLATES_PATH_CHARS];
        uint32_t error = ACCOUNT_TEMPLATE_ERROR_NONE;
        if (TemplatesPathJoin(path, typed, newName, TEMPLATES_PATH_CHARS)) {
            // Renaming deletes the old template, which is no reason to go before the line is out.
            FrameUnsubscribe(m_frameId, UI_MSG_ACCOUNT_TEMPLATE_DELETED);
            AccountCliTemplateRename(m_templateId, newName, &error);
        } else {
            LogMsg(TEMPLATES_LOG_WARNING, "Templates: nothing of the new name typed is left");
            error = ACCOUNT_TEMPLATE_ERROR_NAME;
        }
        // The failure line leaves newName out, since it has no initial value and a failed join may
        // not have written it.
        const wchar_t* line =
            error == ACCOUNT_TEMPLATE_ERROR_NONE
                ? TextEncodeArgs(RENAME_TEXT_RENAMED, TEXT_PARAM_SEG1, TextEncode(typeText), TEXT_PARAM_STR1, m_oldName.Ptr(),
                                 TEXT_PARAM_STR2, newName, TEXT_PARAM_END)
                : TextEncodeArgs(RENAME_TEXT_FAILED, TEXT_PARAM_SEG1, TextEncode(typeText), TEXT_PARAM_STR1, m_oldName.Ptr(),
                                 TEXT_PARAM_END);
        CommCliPrint(TEMPLATES_CHAT_CHANNEL, line);
        // The object goes with the frame: nothing of it may be touched after this.
        FrameDestroy(m_frameId);
    }

    void BuildLayout() {
        // Without the clear a second call would add the same frames and margins again.
        m_layout.Clear();
        m_layout.BeginColumn(0, 0, true);
        m_layout.AddFrame(TEMPLATES_RENAME_CHILD_LABEL, 0, 0, true);
        m_layout.AddMargin(1, 0, 0);
        m_layout.AddFrame(TEMPLATES_RENAME_CHILD_NAME, 0, 0, true)->SetMaxDims({RENAME_EDIT_WIDTH, 0}, Ui::CLayout::DIMS_MIN);
        m_layout.AddMargin(8, 0, 0);
        m_layout.BeginRow(0, 0, true);
        m_layout.AddFrame(TEMPLATES_RENAME_CHILD_CANCEL, 0, 0, true);
        m_layout.AddMargin(5, 0, 0);
        m_layout.AddFrame(TEMPLATES_RENAME_CHILD_RENAME, 0, 0, true);
        m_layout.EndGroup();
        m_layout.EndGroup();
    }

    Ui::CLayout m_layout;
    TArray<wchar_t> m_oldName;
    // Nonzero once OnCreate has run.
    uint32_t m_templateId = 0;
};

}  // namespace

uint32_t TemplatesRenameProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return CtlInstanceProc<TemplatesRename, CtlDefDlgProc>(hdr, data, result);
}
