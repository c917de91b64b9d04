// The template save dialog (templatessave.h). Equipment read off a character waits for the game
// server's description of what it wears; until then nothing can be saved. The name typed is joined
// to the list's folder through the store's name filter, so no name leaves the type's folder.
#include "ui/game/templates/templatessave.h"

#include "base/rtl/array.h"
#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "base/rtl/str.h"
#include "client/char/cli/chcliapi.h"
#include "client/char/cli/chcliui.h"
#include "client/comm/commcli.h"
#include "client/item/itemcliui.h"
#include "engine/controls/ctl.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctledit.h"
#include "engine/controls/ctllayout.h"
#include "engine/controls/ctltext.h"
#include "engine/frame/frinput.h"
#include "engine/text/text.h"
#include "ui/game/dialog/gmdlglayout.h"
#include "ui/game/templates/templates.h"
#include "ui/game/templates/templatesdialog.h"
#include "ui/game/templates/templatesint.h"
#include "ui/game/templates/templatessummary.h"
#include "ui/uictledit.h"

namespace {

// Lets the player file a build away under a typed name: a character's build or data passed in,
// written to the local store. OnCreate settles type and source, creates the children and fills
// m_skill or m_equip, with m_ready telling whether that data is complete. Notifications from the
// children then drive everything: typing moves the list's selection, picking a row rewrites the
// name, and m_typing stops the two from answering each other. The list holds the current folder
// and selection, so Update asks it anew for the buttons. Save joins folder and name at the moment
// of the press, prints the outcome and destroys the frame.
const uint32_t SAVE_TEXT_SAVE = 50492;
const uint32_t SAVE_TEXT_LABEL = 50801;
const uint32_t SAVE_TEXT_SAVED = 50529;
const uint32_t SAVE_TEXT_FAILED_FILE = 54103;
const uint32_t SAVE_TEXT_FAILED = 54104;
const uint32_t SAVE_TEXT_SOURCE_GONE = 55528;
const uint32_t SAVE_TEXT_TITLE_EQUIP = 58903;
const uint32_t SAVE_TEXT_TITLE_SKILL = 58904;
const uint32_t SAVE_TEXT_UNKNOWN = 3;
const uint32_t SAVE_LABEL_COLOR = 0xFFFFEAB8;
const uint32_t SAVE_SUMMARY_STYLE = TEMPLATES_SUMMARY_STYLE_CODE_BUTTON | FRAME_STYLE_PARENT_RELAYOUT;

// Counts the terminator. The edit field is limited to one character less and Name() clamps to the
// same length.
const uint32_t SAVE_NAME_CHARS = TEMPLATES_PATH_CHARS;

class TemplatesSave : public CtlInstance {
public:
    // A character takes precedence: open.skill and open.equip are read only when sourceAgent is 0.
    // The children must exist before the list messages, the focus call and Update, which all look
    // them up by code.
    void OnCreate(void* createParam) override {
        ASSERT_MSG(createParam, "createParam");
        const TemplatesSaveOpen& open = *static_cast<const TemplatesSaveOpen*>(createParam);
        m_type = open.type;
        ASSERT_MSG(m_type < ACCOUNT_TEMPLATE_TYPES, "m_templateType < ACCOUNT_TEMPLATE_TYPES");
        m_source = open.sourceAgent;
        if (m_source) {
            const wchar_t* name = CharCliAgentGetName(m_source);
            ASSERT_MSG(name, "sourceAgentCodedName");
            // The stored count includes the terminator, so a nonzero Count() means there was a
            // source. The copy is still needed when the character has gone: the warning and the
            // summary title both use it.
            m_sourceName.Set(name, uint32_t(StrLen(name)) + 1);
        }
        m_layout.SetFrame(m_frameId);
        CreateChildren();
        if (IsSkill()) {
            if (m_source)
                TemplatesSkillsFromAgent(m_source, &m_skill);
            else
                m_skill = open.skill;
            m_ready = true;
        } else if (m_source) {
            // m_ready stays false on this path. The inventory kept here is what OnEquipSpec later
            // compares with each description that arrives.
            m_sourceInventory = TemplatesEquipmentRequest(m_source);
        } else {
            m_equip = open.equip;
            // Given data is checked as data read from elsewhere: entries the tables do not hold go.
            TemplatesEquipmentDropInvalid(&m_equip);
            m_ready = true;
        }
        // The agent and the type travel as numbers in the pointer argument and must not be
        // dereferenced; 0 means no character.
        FrameSendMessage(List(), TEMPLATES_LIST_MSG_SET_TARGET, reinterpret_cast<void*>(uintptr_t(m_source)), nullptr);
        FrameSendMessage(List(), TEMPLATES_LIST_MSG_SET_TYPE, reinterpret_cast<void*>(uintptr_t(m_type)), nullptr);
        // Both messages are subscribed for either type. For skills m_ready is already true, so
        // OnEquipSpec drops what it gets.
        FrameSubscribe(m_frameId, UI_MSG_HERO_DEACTIVATED);
        FrameSubscribe(m_frameId, UI_MSG_ITEM_EQUIP_SPEC_CHANGED);
        FrameSetFocus(NameEdit());
        Update();
    }

    bool OnMessage(const FrameMsgHdr* hdr, void* data, void*, uint32_t* answer) override {
        switch (hdr->msgId) {
        // Close and Save destroy the frame, and this object with it, inside OnNotify. Returning a
        // constant reads no member afterwards; keep it that way.
        case FRAME_MSG_NOTIFY: OnNotify(*static_cast<const FrameNotifyRecord*>(data)); return false;
        case UI_MSG_HERO_DEACTIVATED: OnHeroDeactivated(*static_cast<const CharCliHeroActive*>(data)); return false;
        case UI_MSG_ITEM_EQUIP_SPEC_CHANGED: OnEquipSpec(*static_cast<const uint32_t*>(data)); return false;
        default: return GmDlgLayoutAnswer(m_layout, hdr, data, answer, [this] { BuildLayout(); });
        }
    }

private:
    uint32_t Child(uint32_t code) const { return FrameGetChild(m_frameId, code); }
    uint32_t List() const { return Child(TEMPLATES_SAVE_CHILD_LIST); }
    uint32_t Summary() const { return Child(TEMPLATES_SAVE_CHILD_SUMMARY); }
    uint32_t NameEdit() const { return Child(TEMPLATES_SAVE_CHILD_NAME); }
    uint32_t SaveButton() const { return Child(TEMPLATES_SAVE_CHILD_SAVE); }
    uint32_t OpenButton() const { return Child(TEMPLATES_SAVE_CHILD_OPEN_FOLDER); }
    bool IsSkill() const { return m_type == ACCOUNT_TEMPLATE_TYPE_SKILL; }

    void CreateChildren() {
        TemplatesDialogCreateButton(m_frameId, TEMPLATES_SAVE_CHILD_CLOSE, TEMPLATES_TEXT_CLOSE);
        TemplatesDialogCreateButton(m_frameId, TEMPLATES_SAVE_CHILD_OPEN_FOLDER, TEMPLATES_TEXT_OPEN_FOLDER);
        TemplatesDialogCreateButton(m_frameId, TEMPLATES_SAVE_CHILD_SAVE, SAVE_TEXT_SAVE);
        TemplatesDialogCreateButton(m_frameId, TEMPLATES_SAVE_CHILD_REFRESH, TEMPLATES_TEXT_REFRESH);
        const uint32_t edit = FrameCreate(m_frameId, 0, TEMPLATES_SAVE_CHILD_NAME, UiCtlEditProc, nullptr, nullptr);
        CtlEditSetMaxCharCount(edit, SAVE_NAME_CHARS - 1);
        FrameCreate(m_frameId, 0, TEMPLATES_SAVE_CHILD_LIST, TemplatesListProc, nullptr, nullptr);
        FrameCreate(m_frameId, SAVE_SUMMARY_STYLE, TEMPLATES_SAVE_CHILD_SUMMARY, TemplatesSummaryProc, nullptr, nullptr);
        const uint32_t label = FrameCreate(m_frameId, 0, TEMPLATES_SAVE_CHILD_LABEL, CtlTextProc, nullptr, nullptr);
        CtlTextSetCodedText(label, TextEncode(SAVE_TEXT_LABEL));
        CtlTextSetColor(label, SAVE_LABEL_COLOR);
    }

    // What notifyId means depends on the child that sent it, so the list and the name field are
    // routed away before the id is compared with a button click.
    void OnNotify(const FrameNotifyRecord& note) {
        if (note.childCode == TEMPLATES_SAVE_CHILD_LIST) {
            OnListNotify(note);
            return;
        }
        if (note.childCode == TEMPLATES_SAVE_CHILD_NAME) {
            OnNameNotify(note.notifyId);
            return;
        }
        if (note.notifyId != CTLBTN_NOTIFY_CLICK)
            return;
        switch (note.childCode) {
        case TEMPLATES_SAVE_CHILD_CLOSE: FrameDestroy(m_frameId); return;
        case TEMPLATES_SAVE_CHILD_SAVE: Save(); return;
        case TEMPLATES_SAVE_CHILD_OPEN_FOLDER:
            // The list does the opening. Folder and selection may differ afterwards, so the
            // buttons are worked out again.
            FrameSendMessage(List(), TEMPLATES_LIST_MSG_OPEN_SELECTED, nullptr, nullptr);
            Update();
            return;
        case TEMPLATES_SAVE_CHILD_REFRESH: FrameSendMessage(List(), TEMPLATES_LIST_MSG_RELOAD, nullptr, nullptr); return;
        default: return;
        }
    }

    void OnNameNotify(uint32_t notifyId) {
        switch (notifyId) {
        case CTLEDIT_NOTIFY_CHANGED: OnNameTyped(); return;
        // Enter presses whichever button holds the shared place. With the folder "Sub" selected it
        // opens the folder; once "Axe build" is typed there, the next Enter saves.
        case CTLEDIT_NOTIFY_ENTER: CtlBtnPress(FrameIsShown(SaveButton()) ? SaveButton() : OpenButton()); return;
        case CTLEDIT_NOTIFY_ESCAPE: FrameSetFocus(0); return;
        default: return;
        }
    }

    void OnListNotify(const FrameNotifyRecord& note) {
        switch (note.notifyId) {
        case TEMPLATES_LIST_NOTIFY_CLEARED: Update(); return;
        case TEMPLATES_LIST_NOTIFY_ACTIVATED: CtlBtnPress(SaveButton()); return;
        case TEMPLATES_LIST_NOTIFY_SELECTED: {
            const TemplatesListSelection& selection = *reinterpret_cast<const TemplatesListSelection*>(note.value);
            // A selection made for what is being typed leaves the name as the player types it.
            if (!m_typing) {
                // A template row puts its name into the field and a folder row empties it. The
                // parent row, id 0 and no template, leaves the name alone.
                if (selection.isTemplate)
                    SetName(AccountCliTemplateGetName(selection.id));
                else if (selection.id)
                    SetName(L"");
            }
            Update();
            return;
        }
        default: return;
        }
    }

    // The result holds at least the terminator, even for an empty field, so callers may read
    // element 0 without checking the count.
    TArray<wchar_t> Name() const {
        uint32_t length = CtlEditGetTextLength(NameEdit());
        if (length > SAVE_NAME_CHARS - 1)
            length = SAVE_NAME_CHARS - 1;
        TArray<wchar_t> name;
        name.SetCount(length + 1);
        CtlEditGetText(NameEdit(), name.Ptr(), length + 1);
        // Ends the string at the clamped length whatever the control wrote.
        name.Ptr()[length] = 0;
        return name;
    }

    // Setting the text can raise CTLEDIT_NOTIFY_CHANGED, which OnNameTyped ignores while m_typing
    // is set; otherwise filling in a picked name would start a new search and selection. The flag
    // is cleared, not restored, so SetName and Select must not run inside each other. The m_typing
    // checks in the two handlers prevent that.
    void SetName(const wchar_t* name) {
        m_typing = true;
        CtlEditSetText(NameEdit(), name);
        m_typing = false;
    }

    // Three forms are used: a folder's id with 0, a template's id with 1, and id 0, which means
    // the parent row with isTemplate 0 and no matching template with isTemplate 1.
    void Select(uint32_t id, uint32_t isTemplate) {
        TemplatesListSelection selection = {id, isTemplate};
        m_typing = true;
        FrameSendMessage(List(), TEMPLATES_LIST_MSG_SELECT, &selection, nullptr);
        m_typing = false;
    }

    // A name ending with a backslash opens a folder of the list's folder; any other name selects
    // the template of that name there, or nothing.
    void OnNameTyped() {
        if (m_typing)
            return;
        TArray<wchar_t> typed = Name();
        wchar_t path[TEMPLATES_PATH_CHARS];
        TemplatesDialogPath(List(), path);
        // Both searches below use this filter, so a folder or template of the same name elsewhere
        // is not found.
        const wchar_t* filter = TemplatesPathFilter(path);
        const uint32_t length = uint32_t(StrLen(typed.Ptr()));
        // The length test comes first because an empty name has no last character to look at. Only
        // the copy loses its backslash; the field keeps it until SetName.
        if (length && typed.Ptr()[length - 1] == L'\\') {
            typed.Ptr()[length - 1] = 0;
            uint32_t dirId = 0;
            while (AccountCliTemplateDirEnum(m_type, filter, &dirId)) {
                const wchar_t* dirPath = AccountCliTemplateDirGetPath(dirId);
                // Compares just the last part of the path: for "Sub\Deep" that is "Deep", so
                // "deep\" typed while "Sub" is shown matches. A path without a backslash is
                // compared whole.
                const wchar_t* last = StrChrR(dirPath, L'\\');
                if (!StrCmpI(last ? last + 1 : dirPath, typed.Ptr())) {
                    Select(dirId, 0);
                    SetName(L"");
                    // The Update made on the list's selection notice still saw the old name, and
                    // the change made by SetName is ignored by OnNameTyped, so buttons and title
                    // need this further call.
                    Update();
                    return;
                }
            }
            // StrCmp is nonzero for anything but "..". An unknown folder such as "nowhere\"
            // therefore changes neither the field nor the selection.
            if (StrCmp(typed.Ptr(), L".."))
                return;
            // Id 0 without the template flag is the parent row, so the next Enter goes up one
            // folder.
            Select(0, 0);
            SetName(L"");
            Update();
            return;
        }
        uint32_t id = 0;
        // The condition does all the work: it stops at the first name equal but for case and
        // leaves that id. When the names run out, id has to be 0 for the selection to be cleared.
        while (AccountCliTemplateEnum(m_type, filter, &id) && StrCmpI(AccountCliTemplateGetName(id), typed.Ptr())) {
        }
        // The template flag is set even when id is 0. UpdateButtons relies on it to offer Save,
        // not Open, for a name that is new in this folder.
        Select(id, 1);
        Update();
    }

    void OnEquipSpec(uint32_t inventory) {
        // The order matters: TemplatesEquipmentFromDescription writes into m_equip, so it runs
        // last, after ready data, a departed source and other characters' inventories have been
        // ruled out.
        if (m_ready || !m_sourceInventory || inventory != m_sourceInventory ||
            !TemplatesEquipmentFromDescription(inventory, &m_equip))
            return;
        m_ready = true;
        Update();
    }

    // Data already captured stays and can still be saved, since m_skill and m_equip are the
    // dialog's own. If equipment was still awaited, clearing m_sourceInventory makes OnEquipSpec
    // refuse a late description, so m_ready stays false and Save stays off.
    void OnHeroDeactivated(const CharCliHeroActive& hero) {
        if (!m_source || hero.agent != m_source)
            return;
        m_source = 0;
        m_sourceInventory = 0;
        if (!m_ready)
            TemplatesDialogShowWarning(m_frameId, TEMPLATES_SAVE_CHILD_WARNING, SAVE_TEXT_SOURCE_GONE, m_sourceName.Ptr());
        FrameSendMessage(List(), TEMPLATES_LIST_MSG_SET_TARGET, nullptr, nullptr);
        // The summary needs no refresh: its title comes from the typed name or m_sourceName, and
        // neither has changed.
        UpdateButtons();
    }

    void Update() {
        UpdateButtons();
        UpdateSummary();
    }

    void UpdateButtons() const {
        // While waiting, Save is shown disabled even if a folder is selected, so the Open button
        // cannot appear before the data is there.
        if (!m_ready) {
            TemplatesDialogShowAction(OpenButton(), SaveButton(), false);
            return;
        }
        const TemplatesListSelection selection = TemplatesDialogSelection(List());
        // This holds for a new name too, where id is 0. Only the length counts here: a single
        // space enables Save, and the join in Save() then refuses it.
        if (selection.isTemplate)
            TemplatesDialogShowAction(OpenButton(), SaveButton(), CtlEditGetTextLength(NameEdit()) != 0);
        else
            TemplatesDialogShowOpenFolder(OpenButton(), SaveButton(), selection);
    }

    void UpdateSummary() const {
        const TArray<wchar_t> typed = Name();
        const wchar_t* title = nullptr;
        // The typed name wins over the source's name, and the neutral text is left for given data
        // without a name.
        if (typed.Ptr()[0])
            title = TemplatesLiteral(typed.Ptr());
        else if (m_sourceName.Count())
            title = TextEncodeArgs(IsSkill() ? SAVE_TEXT_TITLE_SKILL : SAVE_TEXT_TITLE_EQUIP, TEXT_PARAM_SEG1,
                                   m_sourceName.Ptr(), TEXT_PARAM_END);
        else
            title = TextEncode(SAVE_TEXT_UNKNOWN);
        FrameSendMessage(Summary(), TEMPLATES_SUMMARY_MSG_SET_TITLE, const_cast<wchar_t*>(title), nullptr);
        // Until m_ready is set m_equip is still empty, and sending it would show a finished set
        // without pieces; a null template is sent instead.
        if (!m_ready)
            FrameSendMessage(Summary(), TEMPLATES_SUMMARY_MSG_SET_TEMPLATE, nullptr, nullptr);
        else if (IsSkill())
            FrameSendMessage(Summary(), TEMPLATES_SUMMARY_MSG_SET_SKILL, const_cast<AccountTemplateDataSkill*>(&m_skill),
                             nullptr);
        else
            FrameSendMessage(Summary(), TEMPLATES_SUMMARY_MSG_SET_EQUIP, const_cast<AccountTemplateDataEquip*>(&m_equip),
                             nullptr);
    }

    // The press may come from Enter or an activated row while saving is not possible.
    void Save() {
        const TArray<wchar_t> typed = Name();
        if (!m_ready || !typed.Ptr()[0])
            return;
        wchar_t path[TEMPLATES_PATH_CHARS];
        TemplatesDialogPath(List(), path);
        wchar_t fullName[TEMPLATES_PATH_CHARS];
        // Preset for a join that fails, where no store call writes it; the message below then
        // takes the general failure text.
        uint32_t error = ACCOUNT_TEMPLATE_ERROR_NAME;
        bool saved = false;
        // With "Sub" shown, "..\..\..\escaped" joins to "Sub\escaped", while "CON" or "..." leaves
        // nothing and fails.
        if (TemplatesPathJoin(path, typed.Ptr(), fullName, TEMPLATES_PATH_CHARS)) {
            saved = IsSkill() ? AccountCliTemplateSaveSkill(ACCOUNT_TEMPLATE_STORE_LOCAL, fullName, m_skill, &error) != 0
                              : AccountCliTemplateSaveEquip(ACCOUNT_TEMPLATE_STORE_LOCAL, fullName, m_equip, &error) != 0;
        } else {
            LogMsg(TEMPLATES_LOG_WARNING, "Templates: nothing of the name typed is left to save under");
        }
        const uint32_t typeText = TemplatesGetTypeText(ACCOUNT_TEMPLATE_STORE_LOCAL, m_type);
        const wchar_t* line = nullptr;
        // fullName is read only in this branch, because a failed join need not have filled it.
        if (saved)
            line = TextEncodeArgs(SAVE_TEXT_SAVED, TEXT_PARAM_SEG1, TextEncode(typeText), TEXT_PARAM_STR1, fullName, TEXT_PARAM_END);
        else
            line = TextEncodeArgs(error == ACCOUNT_TEMPLATE_ERROR_FILE ? SAVE_TEXT_FAILED_FILE : SAVE_TEXT_FAILED,
                                  TEXT_PARAM_SEG1, TextEncode(typeText), TEXT_PARAM_END);
        // The dialog closes after a failure as well, so this chat line is what tells the player
        // the outcome.
        CommCliPrint(TEMPLATES_CHAT_CHANNEL, line);
        // The object goes with the frame: nothing of it may be touched after this.
        FrameDestroy(m_frameId);
    }

    // Rebuilt from nothing each time GmDlgLayoutAnswer calls back. The warning child is absent
    // until the source goes away, so the column cannot be fixed at creation.
    void BuildLayout() {
        m_layout.Clear();
        m_layout.BeginColumn(0, 0, true);
        TemplatesDialogAddBrowser(&m_layout, TEMPLATES_SAVE_CHILD_LIST, TEMPLATES_SAVE_CHILD_SUMMARY);
        TemplatesDialogAddWarning(&m_layout, m_frameId, TEMPLATES_SAVE_CHILD_WARNING);
        m_layout.AddMargin(8, 0, 0);
        m_layout.AddFrame(TEMPLATES_SAVE_CHILD_LABEL, 0, 0, true);
        m_layout.AddMargin(1, 0, 0);
        m_layout.AddFrame(TEMPLATES_SAVE_CHILD_NAME, 0, 0, true);
        // Open and Save are handed over as a pair for one place; UpdateButtons decides which of
        // them is shown.
        TemplatesDialogAddButtons(&m_layout, {TEMPLATES_SAVE_CHILD_CLOSE, TEMPLATES_SAVE_CHILD_REFRESH},
                                  TEMPLATES_SAVE_CHILD_OPEN_FOLDER, TEMPLATES_SAVE_CHILD_SAVE);
        m_layout.EndGroup();
    }

    Ui::CLayout m_layout;
    TArray<wchar_t> m_sourceName;
    // Meaningful only for the equipment type and once m_ready is set; m_skill is its counterpart
    // for skills.
    AccountTemplateDataEquip m_equip = {};
    AccountTemplateDataSkill m_skill = {};
    uint32_t m_type = ACCOUNT_TEMPLATE_TYPES;
    // 0 when data was given, and again once the character has gone.
    uint32_t m_source = 0;
    uint32_t m_sourceInventory = 0;
    // Goes from false to true once and is not taken back, so saved data cannot change after it is
    // set.
    bool m_ready = false;
    // Set while the dialog itself changes the name or the selection, as opposed to the player.
    bool m_typing = false;
};

}  // namespace

uint32_t TemplatesSaveProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return CtlInstanceProc<TemplatesSave, CtlDefDlgProc>(hdr, data, result);
}
