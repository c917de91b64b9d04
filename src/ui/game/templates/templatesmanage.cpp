// The template manage dialog and its pages (templatesmanage.h). A page deletes the selected
// template at once and renames it through a dialog of its own; a folder is never deleted.
#include "ui/game/templates/templatesmanage.h"

#include <algorithm>
#include <utility>

#include "base/rtl/array.h"
#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "base/rtl/str.h"
#include "client/comm/commcli.h"
#include "engine/controls/ctl.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctllayout.h"
#include "engine/controls/ctlpage.h"
#include "engine/text/text.h"
#include "ui/game/dialog/gmdlglayout.h"
#include "ui/game/templates/templates.h"
#include "ui/game/templates/templatesdialog.h"
#include "ui/game/templates/templatesint.h"
#include "ui/uictldlg.h"
#include "ui/uictlskins.h"

namespace {

// Builds a tabbed dialog for deleting and renaming stored templates, one page per template type.
// The dialog itself only creates the pages, keeps a least size and ends when a page reports its
// close button. A page keeps no copy of the selection: updating the buttons, deleting and renaming
// each ask the list again, so they act on what it holds at that moment. The rename dialog is a
// child of the page and gets the folder and the type by notifying it, and the page answers by
// writing through the pointer in the notification.
const uint32_t MANAGE_TEXT_SKILLS = 54206;
const uint32_t MANAGE_TEXT_EQUIPMENT = 54205;
const uint32_t MANAGE_TEXT_CLOSE = 40;
const uint32_t MANAGE_TEXT_DELETE = 54202;
const uint32_t MANAGE_TEXT_RENAME = 63266;
const uint32_t MANAGE_TEXT_DELETED = 54102;
const uint32_t MANAGE_TEXT_DELETE_FAILED_FILE = 54100;
const uint32_t MANAGE_TEXT_DELETE_FAILED = 54101;
const Vec2 MANAGE_SIZE = {370, 200};
const uint32_t MANAGE_RENAME_DIALOG_FLAGS = UI_CTL_DLG_TITLE;

class TemplatesManage : public CtlInstance {
public:
    void OnCreate(void* createParam) override {
        ASSERT_MSG(createParam, "createParam");
        const uint32_t requested = *static_cast<const uint32_t*>(createParam);
        // The pages frame comes first, because both pages are added to it and the opening page is
        // chosen on it.
        const uint32_t pages = FrameCreate(m_frameId, 0, TEMPLATES_MANAGE_CHILD_PAGES, UiCtlPagesProc, nullptr, nullptr);
        for (const auto& [type, caption] : {std::pair<uint32_t, uint32_t>{ACCOUNT_TEMPLATE_TYPE_SKILL, MANAGE_TEXT_SKILLS},
                                            {ACCOUNT_TEMPLATE_TYPE_EQUIP, MANAGE_TEXT_EQUIPMENT}}) {
            // A copy that isn't const, since the create parameter travels as a plain void pointer.
            // It lives for one pass of the loop only, which is enough because the page copies the
            // value in its OnCreate.
            uint32_t pageType = type;
            CtlPageAddPage(pages, CtlPageAdd{TextEncode(caption), 0, type, TemplatesManagePageProc, &pageType});
        }
        // Everything but the equipment type falls back to skills, so ACCOUNT_TEMPLATE_TYPES can
        // stand for no preference. The type serves directly as the page code.
        CtlPageShowPage(pages, requested == ACCOUNT_TEMPLATE_TYPE_EQUIP ? ACCOUNT_TEMPLATE_TYPE_EQUIP
                                                                         : ACCOUNT_TEMPLATE_TYPE_SKILL);
    }

    bool OnMessage(const FrameMsgHdr* hdr, void* data, void*, uint32_t* answer) override {
        if (hdr->msgId == FRAME_MSG_NOTIFY) {
            const FrameNotifyRecord& note = *static_cast<const FrameNotifyRecord*>(data);
            // A page's notification arrives wrapped: the pages frame sends CTL_PAGE_NOTIFY_PAGE,
            // and value points to a record holding the page's own notifyId. The test for a null
            // value has to stand before the cast that reads it.
            if (note.childCode == TEMPLATES_MANAGE_CHILD_PAGES && note.notifyId == CTL_PAGE_NOTIFY_PAGE && note.value &&
                reinterpret_cast<const CtlPageNotify*>(note.value)->notifyId == TEMPLATES_MANAGE_PAGE_NOTIFY_CLOSE)
                // The object goes with the frame: nothing of it may be touched after this.
                FrameDestroy(m_frameId);
            return false;
        }
        const bool measured = GmDlgFillAnswer(m_frameId, TEMPLATES_MANAGE_CHILD_PAGES, hdr, data, answer);
        if (measured && hdr->msgId == FRAME_MSG_MEASURE) {
            Vec2& size = *static_cast<const FrameMsgMeasure*>(data)->result;
            // The answer is raised to the least size on each axis separately: a measured 300 by
            // 250 becomes 370 by 250.
            size = {std::max(size.x, MANAGE_SIZE.x), std::max(size.y, MANAGE_SIZE.y)};
        }
        return measured;
    }
};

// One type's page: the list, the buttons that act on its selection and, while a rename is under
// way, the rename dialog. Children are looked up by code on each use, so no frame id is kept that
// could go stale.
class TemplatesManagePage : public CtlInstance {
public:
    void OnCreate(void* createParam) override {
        ASSERT_MSG(createParam, "createParam");
        m_type = *static_cast<const uint32_t*>(createParam);
        // ACCOUNT_TEMPLATE_TYPES is a valid request for the dialog but not for a page, which must
        // have a real type.
        ASSERT_MSG(m_type < ACCOUNT_TEMPLATE_TYPES, "m_templateType < ACCOUNT_TEMPLATE_TYPES");
        m_layout.SetFrame(m_frameId);
        TemplatesDialogCreateButton(m_frameId, TEMPLATES_MANAGE_PAGE_CHILD_CLOSE, MANAGE_TEXT_CLOSE);
        TemplatesDialogCreateButton(m_frameId, TEMPLATES_MANAGE_PAGE_CHILD_DELETE, MANAGE_TEXT_DELETE);
        // The button for opening a folder shares its place with the delete button, so it starts
        // hidden.
        FrameShow(TemplatesDialogCreateButton(m_frameId, TEMPLATES_MANAGE_PAGE_CHILD_OPEN_FOLDER, TEMPLATES_TEXT_OPEN_FOLDER),
                  false);
        TemplatesDialogCreateButton(m_frameId, TEMPLATES_MANAGE_PAGE_CHILD_REFRESH, TEMPLATES_TEXT_REFRESH);
        TemplatesDialogCreateButton(m_frameId, TEMPLATES_MANAGE_PAGE_CHILD_RENAME, MANAGE_TEXT_RENAME);
        FrameCreate(m_frameId, 0, TEMPLATES_MANAGE_PAGE_CHILD_LIST, TemplatesListProc, nullptr, nullptr);
        // The type is carried in the pointer value itself, unlike the create parameters, which are
        // addresses. The list must exist and have its type before UpdateButtons asks for its
        // selection.
        FrameSendMessage(List(), TEMPLATES_LIST_MSG_SET_TYPE, reinterpret_cast<void*>(uintptr_t(m_type)), nullptr);
        UpdateButtons();
    }

    bool OnMessage(const FrameMsgHdr* hdr, void* data, void*, uint32_t* answer) override {
        if (hdr->msgId == FRAME_MSG_NOTIFY) {
            OnNotify(*static_cast<const FrameNotifyRecord*>(data));
            return false;
        }
        return GmDlgLayoutAnswer(m_layout, hdr, data, answer, [this] { BuildLayout(); });
    }

private:
    uint32_t Child(uint32_t code) const { return FrameGetChild(m_frameId, code); }
    uint32_t List() const { return Child(TEMPLATES_MANAGE_PAGE_CHILD_LIST); }

    // Sorts by child before looking at the notify id, because ids are only unique per sender: 6 is
    // the rename dialog's question for the path and also the page's own close notification. Only
    // what is left after the list and the rename dialog is treated as a button click.
    void OnNotify(const FrameNotifyRecord& note) {
        switch (note.childCode) {
        case TEMPLATES_MANAGE_PAGE_CHILD_LIST:
            if (note.notifyId == TEMPLATES_LIST_NOTIFY_CLEARED || note.notifyId == TEMPLATES_LIST_NOTIFY_SELECTED)
                UpdateButtons();
            return;
        case TEMPLATES_MANAGE_PAGE_CHILD_RENAME_DIALOG: OnRenameAsks(note); return;
        default: break;
        }
        if (note.notifyId != CTLBTN_NOTIFY_CLICK)
            return;
        switch (note.childCode) {
        // The dialog answers by destroying itself and this page with it, so nothing of the page
        // may be used after the call.
        case TEMPLATES_MANAGE_PAGE_CHILD_CLOSE: FrameNotify(m_frameId, TEMPLATES_MANAGE_PAGE_NOTIFY_CLOSE, 0, nullptr); return;
        case TEMPLATES_MANAGE_PAGE_CHILD_DELETE: Delete(); return;
        case TEMPLATES_MANAGE_PAGE_CHILD_OPEN_FOLDER:
            FrameSendMessage(List(), TEMPLATES_LIST_MSG_OPEN_SELECTED, nullptr, nullptr);
            // Opening a folder replaces what the list shows, so the buttons are worked out again
            // for the new selection.
            UpdateButtons();
            return;
        case TEMPLATES_MANAGE_PAGE_CHILD_REFRESH: FrameSendMessage(List(), TEMPLATES_LIST_MSG_RELOAD, nullptr, nullptr); return;
        case TEMPLATES_MANAGE_PAGE_CHILD_RENAME: OpenRename(); return;
        default: return;
        }
    }

    // Answers the rename dialog in place: value2 is the address to write to, so a null one is
    // ignored. For the path it must point to a buffer of TEMPLATES_PATH_CHARS characters, for the
    // type to a uint32_t.
    void OnRenameAsks(const FrameNotifyRecord& note) const {
        if (!note.value2)
            return;
        if (note.notifyId == TEMPLATES_RENAME_NOTIFY_GET_PATH)
            TemplatesDialogPath(List(), reinterpret_cast<wchar_t*>(note.value2));
        else if (note.notifyId == TEMPLATES_RENAME_NOTIFY_GET_TYPE)
            *reinterpret_cast<uint32_t*>(note.value2) = m_type;
    }

    // A selected template puts the delete button in the shared place and enables renaming. With a
    // folder or nothing selected the open button takes that place and renaming is off.
    void UpdateButtons() const {
        const TemplatesListSelection selection = TemplatesDialogSelection(List());
        const uint32_t openButton = Child(TEMPLATES_MANAGE_PAGE_CHILD_OPEN_FOLDER);
        const uint32_t deleteButton = Child(TEMPLATES_MANAGE_PAGE_CHILD_DELETE);
        const bool isTemplate = TemplatesDialogIsTemplate(selection);
        if (isTemplate)
            TemplatesDialogShowAction(openButton, deleteButton, true);
        else
            TemplatesDialogShowOpenFolder(openButton, deleteButton, selection);
        FrameEnable(Child(TEMPLATES_MANAGE_PAGE_CHILD_RENAME), isTemplate);
    }

    // The press may come while a folder is selected only through a programming slip: folders
    // are never deleted here.
    void Delete() const {
        const TemplatesListSelection selection = TemplatesDialogSelection(List());
        if (!TemplatesDialogIsTemplate(selection))
            return;
        const uint32_t id = selection.id;
        // The record and its name go with the template.
        const uint32_t typeText = TemplatesGetTypeText(AccountCliTemplateGetStore(id), AccountCliTemplateGetType(id));
        const wchar_t* stored = AccountCliTemplateGetName(id);
        TArray<wchar_t> name;
        // The length is raised by one to take the terminator along: "Axe" is copied as 4
        // characters.
        name.Set(stored, uint32_t(StrLen(stored)) + 1);
        uint32_t error = ACCOUNT_TEMPLATE_ERROR_NONE;
        // The condition runs the delete before error is read, so error is already filled in when
        // the text is chosen. A failure other than a file error gets the general text.
        const uint32_t textId = AccountCliTemplateDelete(id, &error)              ? MANAGE_TEXT_DELETED
                                : error == ACCOUNT_TEMPLATE_ERROR_FILE ? MANAGE_TEXT_DELETE_FAILED_FILE
                                                                       : MANAGE_TEXT_DELETE_FAILED;
        CommCliPrint(TEMPLATES_CHAT_CHANNEL,
                     TextEncodeArgs(textId, TEXT_PARAM_SEG1, TextEncode(typeText), TEXT_PARAM_STR1, name.Ptr(), TEXT_PARAM_END));
    }

    void OpenRename() {
        const TemplatesListSelection selection = TemplatesDialogSelection(List());
        if (!TemplatesDialogIsTemplate(selection))
            return;
        // One rename dialog per page: a new one takes the same child code, so the earlier one has
        // to go first.
        if (const uint32_t previous = Child(TEMPLATES_MANAGE_PAGE_CHILD_RENAME_DIALOG))
            FrameDestroy(previous);
        uint32_t id = selection.id;
        const uint32_t dialog =
            FrameCreate(m_frameId, FRAME_STYLE_POPUP, TEMPLATES_MANAGE_PAGE_CHILD_RENAME_DIALOG, TemplatesRenameProc, &id, nullptr);
        FramePushClass(dialog, UiCtlDlgProc, MANAGE_RENAME_DIALOG_FLAGS);
    }

    void BuildLayout() {
        // Clearing first lets the layout be built repeatedly without adding the same frames twice.
        m_layout.Clear();
        m_layout.BeginColumn(0, 0, true);
        m_layout.AddFrame(TEMPLATES_MANAGE_PAGE_CHILD_LIST, 0, 0, true);
        TemplatesDialogAddButtons(&m_layout,
                                  {TEMPLATES_MANAGE_PAGE_CHILD_CLOSE, TEMPLATES_MANAGE_PAGE_CHILD_REFRESH,
                                   TEMPLATES_MANAGE_PAGE_CHILD_RENAME},
                                  TEMPLATES_MANAGE_PAGE_CHILD_OPEN_FOLDER, TEMPLATES_MANAGE_PAGE_CHILD_DELETE);
        m_layout.EndGroup();
    }

    Ui::CLayout m_layout;
    // Out of range until OnCreate stores the page's real type.
    uint32_t m_type = ACCOUNT_TEMPLATE_TYPES;
};

}  // namespace

uint32_t TemplatesManageProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return CtlInstanceProc<TemplatesManage, CtlDefDlgProc>(hdr, data, result);
}

uint32_t TemplatesManagePageProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return CtlInstanceProc<TemplatesManagePage>(hdr, data, result);
}
