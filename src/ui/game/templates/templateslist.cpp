// The template list of templateslist.h.
#include "ui/game/templates/templateslist.h"

#include <algorithm>

#include "base/rtl/array.h"
#include "base/rtl/assertion.h"
#include "base/rtl/str.h"
#include "client/account/accountcli.h"
#include "engine/controls/ctl.h"
#include "engine/controls/ctlframelist.h"
#include "engine/controls/ctltext.h"
#include "engine/controls/ctlview.h"
#include "engine/frame/frcontent.h"
#include "ui/game/templates/templatesint.h"
#include "ui/game/templates/templateslistint.h"
#include "ui/game/templates/templatespath.h"
#include "ui/game/templates/templatessummary.h"
#include "ui/uictlborder.h"
#include "ui/uictlskins.h"
#include "ui/uiimagelists.h"

namespace {

const uint32_t HEADER_TEXT_STYLE = 3;
const float HEADER_HEIGHT = 20;
const uint32_t ROWS_VIEW_STYLE = CTL_VIEW_STYLE_SCROLL_ON_RIGHT;
const float WAIT_FADE_SECONDS = 0.25f;

// The rows' icons: folder, parent folder and template, 16 x 16 each.
HFrameImageList s_rowIcons;
const UiImageListArt ROW_ICON_ART[] = {
    {&s_rowIcons, "s_rowIcons", 3, Coord2u(16, 16), Coord2u(64, 16), 410110, 19, 7, 18},
};

// Messages that carry a plain number put it in the pointer itself, so the pointer must not be
// followed. The account messages differ: their data points to the id or type.
uint32_t ValueOf(void* data) {
    return uint32_t(reinterpret_cast<uintptr_t>(data));
}

// Shows one folder of one template type. SetType and Reload make the store load the type, and
// Refill builds the rows once it is ready, either at once or when the loaded message arrives.
// m_type, m_path and m_target say what is shown and survive a refill, while the rows are rebuilt.
// Owners ask by message and hear back through notifications.
class TemplatesList : public CtlInstance {
public:
    void OnCreate(void*) override {
        // The path must be a valid root before anything reads it. The rows stay empty until a type
        // is set.
        TemplatesPathSetRoot(m_path);
        // A folder holds more templates than the dialogs show at once: the rows scroll.
        CtlViewChild page = {0, CtlFrameListSelectProc, nullptr};
        const uint32_t view =
            FrameCreate(m_frameId, ROWS_VIEW_STYLE, TEMPLATES_LIST_CHILD_ROWS, UiCtlViewProc, &page, nullptr);
        FramePushClass(view, UiCtlBorderProc, 0);
        // Set while the list is still empty, so the order applies from the first row on. Rows()
        // goes through the view, which therefore has to exist already.
        CtlFrameListSetSortHandler(Rows(), ITemplatesRowSortHandler);
        FrameCreate(m_frameId, 0, TEMPLATES_LIST_CHILD_HEADER, CtlTextProc, nullptr, nullptr);
        CtlTextSetTextStyle(Header(), HEADER_TEXT_STYLE);
        for (uint32_t msgId :
             {UI_MSG_ACCOUNT_TEMPLATE_ADDED, UI_MSG_ACCOUNT_TEMPLATE_DELETED, UI_MSG_ACCOUNT_TEMPLATES_LOADED})
            FrameSubscribe(m_frameId, msgId);
    }

    bool OnMessage(const FrameMsgHdr* hdr, void* data, void* result, uint32_t*) override {
        switch (hdr->msgId) {
        case TEMPLATES_LIST_MSG_GET_PATH:
            StrCopy(static_cast<wchar_t*>(result), m_path, TEMPLATES_PATH_CHARS);
            return true;
        case TEMPLATES_LIST_MSG_GET_SELECTION:
            ASSERT_MSG(result, "selectMsg");
            *static_cast<TemplatesListSelection*>(result) = Selection();
            return true;
        case TEMPLATES_LIST_MSG_OPEN_SELECTED:
            OpenSelected();
            return true;
        case TEMPLATES_LIST_MSG_RELOAD:
            Reload();
            return true;
        case TEMPLATES_LIST_MSG_SELECT:
            Select(*static_cast<const TemplatesListSelection*>(data));
            return true;
        case TEMPLATES_LIST_MSG_SET_TARGET:
            SetTarget(ValueOf(data));
            return true;
        case TEMPLATES_LIST_MSG_SET_TYPE:
            SetType(ValueOf(data));
            return true;
        case UI_MSG_ACCOUNT_TEMPLATE_ADDED:
            OnAdded(*static_cast<const uint32_t*>(data));
            return false;
        case UI_MSG_ACCOUNT_TEMPLATE_DELETED:
            OnDeleted(*static_cast<const uint32_t*>(data));
            return false;
        case UI_MSG_ACCOUNT_TEMPLATES_LOADED:
            // A load of another type is none of this list's business. Before a type is set m_type
            // equals ACCOUNT_TEMPLATE_TYPES, which matches no real type, so Refill is not reached
            // then.
            if (*static_cast<const uint32_t*>(data) == m_type) {
                FadeWait();
                Refill();
            }
            return false;
        case FRAME_MSG_NOTIFY:
            OnRowsNotify(*static_cast<const FrameNotifyRecord*>(data));
            return true;
        case FRAME_MSG_LAYOUT: {
            // The header on top, the rows below it; y grows upward.
            const auto& layout = *static_cast<const FrameMsgLayout*>(data);
            // A frame lower than the header, say 15 high, gives the rows height 0 instead of -5.
            const float rowsHeight = std::max(layout.clientHeight - HEADER_HEIGHT, 0.0f);
            FrameSetRect(Header(), Vec2{0, rowsHeight}, Vec2{layout.clientWidth, HEADER_HEIGHT});
            FrameSetRect(View(), Vec2{0, 0}, Vec2{layout.clientWidth, rowsHeight});
            // The notice stands over the rows.
            if (const uint32_t wait = FrameGetChild(m_frameId, TEMPLATES_LIST_CHILD_WAIT))
                FrameSetRect(wait, Vec2{0, 0}, Vec2{layout.clientWidth, rowsHeight});
            return false;
        }
        default:
            return false;
        }
    }

private:
    uint32_t View() const { return FrameGetChild(m_frameId, TEMPLATES_LIST_CHILD_ROWS); }
    uint32_t Rows() const { return CtlViewGetPageFrame(View()); }
    uint32_t Header() const { return FrameGetChild(m_frameId, TEMPLATES_LIST_CHILD_HEADER); }

    // A row's code holds its id and its kind: code 15 is template 7, code 14 is folder 7, and code
    // 0 is the parent row. No selection is answered as {0, 1} to keep it apart from the parent
    // row's {0, 0}.
    TemplatesListSelection Selection() const {
        const CtlFrameListSelection selection = CtlFrameListGetSelection(Rows());
        if (!selection.hasSelection)
            return {0, 1};
        return {selection.code / 2, selection.code & 1};
    }

    // ACCOUNT_TEMPLATE_TYPES itself is allowed and means no type, which just empties the rows.
    // Setting the current type again does nothing; a fresh read takes the reload message.
    void SetType(uint32_t type) {
        ASSERT_MSG(type <= ACCOUNT_TEMPLATE_TYPES, "templateType <= ACCOUNT_TEMPLATE_TYPES");
        if (type == m_type)
            return;
        // A notice for the previous type would otherwise stay up, because the loaded message of
        // that type no longer matches m_type.
        EndWait();
        m_type = type;
        // The path names a folder of the previous type, so the new type starts at its root.
        TemplatesPathSetRoot(m_path);
        if (m_type == ACCOUNT_TEMPLATE_TYPES)
            CtlFrameListClear(Rows());
        else
            Reload();
    }

    void SetTarget(uint32_t target) {
        // Kept for the rows added later, which get it from AddTemplateRow.
        m_target = target;
        // A row whose refusal changes has the rows sorted again: take them all before telling any.
        TArray<uint32_t> templateRows;
        for (uint32_t row = FrameGetRelative(Rows(), FRAME_REL_FIRST_CHILD, 0); row;
             row = FrameGetRelative(Rows(), FRAME_REL_NEXT_SIBLING, row)) {
            // Odd codes are templates; folder rows have no refusal to judge.
            if (FrameGetChildCode(row) & 1)
                templateRows.Add(row);
        }
        for (uint32_t row : templateRows)
            FrameSendMessage(row, ITEMPLATES_ROW_MSG_SET_TARGET, reinterpret_cast<void*>(uintptr_t(target)), nullptr);
    }

    // Reads the type from the store again, keeping the folder shown. Unloading announces each
    // template as deleted, and OnDeleted takes its row away. If the load is not finished on
    // return, the wait notice stands over the rows until the loaded message calls Refill.
    void Reload() {
        ASSERT_MSG(m_type < ACCOUNT_TEMPLATE_TYPES, "m_templateType < ACCOUNT_TEMPLATE_TYPES");
        AccountCliTemplateUnload(m_type);
        AccountCliTemplateLoad(m_type);
        UpdateHeader();
        // Refill clears the rows before adding any, so a loaded message that also arrives for this
        // load does not double them.
        if (AccountCliTemplateIsReady(m_type)) {
            Refill();
            return;
        }
        // A notice still fading from an earlier load goes; the new one stands at full opacity.
        EndWait();
        TemplatesWaitCreate wait = {m_type, 0};
        FrameCreate(m_frameId, 0, TEMPLATES_LIST_CHILD_WAIT, TemplatesWaitProc, &wait, nullptr);
    }

    // Removes the notice at once, where FadeWait lets it fade first. Without a notice both do
    // nothing.
    void EndWait() const {
        if (const uint32_t wait = FrameGetChild(m_frameId, TEMPLATES_LIST_CHILD_WAIT))
            FrameDestroy(wait);
    }

    // During the quarter second of fading the notice still exists under its code, which is why
    // Reload calls EndWait before it creates another.
    void FadeWait() const {
        if (const uint32_t wait = FrameGetChild(m_frameId, TEMPLATES_LIST_CHILD_WAIT))
            FrameFadeOpacity(wait, 1, 0, WAIT_FADE_SECONDS, FRAME_FADE_DESTROY | FRAME_FADE_FROM_SOURCE);
    }

    void UpdateHeader() const {
        wchar_t folder[TEMPLATES_PATH_CHARS];
        AccountCliTemplateGetFolder(m_type, 0, folder);
        // The type's folder name, then the path inside it.
        const wchar_t* last = StrChrR(folder, L'\\');
        // Room for both parts at full length: with N for TEMPLATES_PATH_CHARS, N - 1 characters of
        // folder name, one backslash, N - 1 of path and the terminator make exactly 2 * N.
        wchar_t header[2 * TEMPLATES_PATH_CHARS];
        // Only the last part of the folder is kept: for a folder ending in Templates\Skills and
        // the path Axe the header reads Skills\Axe. A folder without a backslash is taken whole.
        StrCopy(header, last ? last + 1 : folder, TEMPLATES_PATH_CHARS);
        if (!TemplatesPathIsRoot(m_path))
            StrCat(header, L"\\", 2 * TEMPLATES_PATH_CHARS);
        StrCat(header, m_path, 2 * TEMPLATES_PATH_CHARS);
        CtlTextSetText(Header(), header);
    }

    void AddTemplateRow(uint32_t templateId) const {
        const uint32_t code = ITemplatesTemplateCode(templateId);
        // Codes must be unique among the rows, as lookup, selection and removal all go by them.
        // Adding a template twice is a caller's error, not an update.
        ASSERT_MSG(!CtlFrameListGetItemFrameId(Rows(), code),
                   "!CtlFrameListGetItemFrameId(templatesListFrameId, childCode)");
        ITemplatesTemplateRowCreate create = {templateId, m_target};
        CtlFrameListAddItem(Rows(), 0, code, ITemplatesTemplateRowProc, &create);
    }

    void Refill() {
        ASSERT_MSG(m_type < ACCOUNT_TEMPLATE_TYPES, "m_templateType < ACCOUNT_TEMPLATE_TYPES");
        ASSERT_MSG(AccountCliTemplateIsReady(m_type), "AccountCliTemplateIsReady(m_templateType)");
        // Read before the rows are cleared, since the selected row goes with them. The code
        // includes the kind, so a folder and a template of the same id are not mixed up when it is
        // selected again.
        const CtlFrameListSelection selected = CtlFrameListGetSelection(Rows());
        const uint32_t remembered = selected.hasSelection ? selected.code : 0;
        CtlFrameListClear(Rows());
        const wchar_t* filter = TemplatesPathFilter(m_path);
        if (!TemplatesPathIsRoot(m_path))
            CtlFrameListAddItem(Rows(), 0, ITemplatesFolderCode(0), ITemplatesFolderRowProc, nullptr);
        // The id doubles as the position in the enumeration: 0 starts it and each call moves it
        // on. The template loop continues with whatever value the folder loop ends on.
        uint32_t id = 0;
        while (AccountCliTemplateDirEnum(m_type, filter, &id))
            CtlFrameListAddItem(Rows(), 0, ITemplatesFolderCode(id), ITemplatesFolderRowProc,
                                reinterpret_cast<void*>(uintptr_t(id)));
        while (AccountCliTemplateEnum(m_type, filter, &id))
            AddTemplateRow(id);
        // The row may be gone after a reload or a change of folder; then there is nothing to
        // select again.
        if (CtlFrameListGetItemFrameId(Rows(), remembered))
            CtlFrameListSelect(Rows(), remembered);
    }

    void OnAdded(uint32_t templateId) const {
        // The type is tested first, so that the enumeration below is not asked about the value for
        // no type.
        if (m_type >= ACCOUNT_TEMPLATE_TYPES || AccountCliTemplateGetType(templateId) != m_type)
            return;
        // Only a template directly inside the folder shown belongs here.
        uint32_t id = 0;
        while (AccountCliTemplateEnum(m_type, TemplatesPathFilter(m_path), &id)) {
            if (id == templateId) {
                AddTemplateRow(templateId);
                return;
            }
        }
    }

    // The store also tells of templates in other folders, and of each it forgets on a reload.
    void OnDeleted(uint32_t templateId) const {
        const uint32_t code = ITemplatesTemplateCode(templateId);
        if (CtlFrameListGetItemFrameId(Rows(), code))
            CtlFrameListRemoveItem(Rows(), code);
    }

    void Select(const TemplatesListSelection& selection) const {
        // {0, 0} means the parent row, which exists only below the root. {0, 1} names nothing and
        // leads to clearing the selection, as does an id without a row in the folder shown; the
        // list does not change folders to find it.
        const bool parent = !selection.id && !selection.isTemplate && !TemplatesPathIsRoot(m_path);
        const uint32_t code =
            selection.isTemplate ? ITemplatesTemplateCode(selection.id) : ITemplatesFolderCode(selection.id);
        if ((selection.id || parent) && CtlFrameListGetItemFrameId(Rows(), code))
            CtlFrameListSelect(Rows(), code);
        else
            CtlFrameListClearSelection(Rows());
    }

    void OpenSelected() {
        const TemplatesListSelection selection = Selection();
        // With nothing selected this is {0, 1}, which counts as a template, so nothing opens. The
        // parent row's {0, 0} goes on to EnterFolder and leads up.
        if (!selection.isTemplate)
            EnterFolder(selection.id);
    }

    // A folder id of 0 stands for the parent row and goes one level up.
    void EnterFolder(uint32_t dirId) {
        if (dirId)
            TemplatesPathEnter(m_path, AccountCliTemplateDirGetPath(dirId));
        else
            TemplatesPathParent(m_path);
        UpdateHeader();
        Refill();
        // Sent last, when path, header and rows already belong to the new folder, so an owner that
        // asks the list in response gets the new state.
        FrameNotify(m_frameId, TEMPLATES_LIST_NOTIFY_CLEARED, 0, nullptr);
    }

    void OnRowsNotify(const FrameNotifyRecord& note) {
        if (note.childCode != TEMPLATES_LIST_CHILD_ROWS)
            return;
        switch (note.notifyId) {
        case CTL_FRAMELIST_NOTIFY_SELECTED: {
            // The record lives on this stack frame, so the receiver must copy it before the
            // notification returns.
            TemplatesListSelection selection = {uint32_t(note.value) / 2, uint32_t(note.value) & 1};
            FrameNotify(m_frameId, TEMPLATES_LIST_NOTIFY_SELECTED, reinterpret_cast<uintptr_t>(&selection), nullptr);
            return;
        }
        case CTL_FRAMELIST_NOTIFY_DESELECTED:
            // Only a template's deselection is passed on, with its id: code 15 is reported as 7.
            // Deselecting a folder is not reported.
            if (note.value & 1)
                FrameNotify(m_frameId, TEMPLATES_LIST_NOTIFY_CLEARED, note.value / 2, nullptr);
            return;
        case CTL_FRAMELIST_NOTIFY_ITEM:
            // For a row's own notification the value is a pointer to the record the row sent, with
            // the row's code as childCode.
            OnRowNotify(*reinterpret_cast<const FrameNotifyRecord*>(note.value));
            return;
        default:
            return;
        }
    }

    void OnRowNotify(const FrameNotifyRecord& row) {
        if (row.notifyId == ITEMPLATES_ROW_NOTIFY_REFUSED_CHANGED) {
            // The refusal takes part in the row order, so a change in one row means sorting them
            // all. This is the path by which SetTarget's messages can reorder the rows.
            CtlFrameListSort(Rows());
            return;
        }
        if (row.notifyId != ITEMPLATES_ROW_NOTIFY_ACTIVATE)
            return;
        // Activating a template is left to the owner, which gets its id. A folder is opened here:
        // code 14 enters folder 7, and code 0 goes up.
        if (row.childCode & 1)
            FrameNotify(m_frameId, TEMPLATES_LIST_NOTIFY_ACTIVATED, row.childCode / 2, nullptr);
        else
            EnterFolder(row.childCode / 2);
    }

    // Relative to the type's own folder and always for the current type; SetType puts it back to
    // the root.
    wchar_t m_path[TEMPLATES_PATH_CHARS] = {};
    uint32_t m_target = 0;
    // The initial value means no type, so the first SetType with a real type always differs from
    // it and loads.
    uint32_t m_type = ACCOUNT_TEMPLATE_TYPES;
};

}  // namespace

// The handle is usable from the list's class init to its class shutdown; the rows take their icons
// through it.
HFrameImageList ITemplatesRowIcons() {
    return s_rowIcons;
}

uint32_t TemplatesListProc(const FrameMsgHdr* hdr, void* data, void* result) {
    // The icons belong to the class, not to one list: they are opened before the first instance
    // can create rows and shared by all of them.
    if (hdr->msgId == FRAME_MSG_CLASS_INIT)
        UiImageListsOpen(ROW_ICON_ART);
    else if (hdr->msgId == FRAME_MSG_CLASS_SHUTDOWN)
        UiImageListsClose(ROW_ICON_ART);
    return CtlInstanceProc<TemplatesList>(hdr, data, result);
}
