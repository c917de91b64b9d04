// The template load dialog (templatesload.h). The load button is tested anew on every change of
// selection, folder, party lock and character: a template is loaded only while the rules allow it,
// and never once the character (a hero taken out of the party) is gone.
#include "ui/game/templates/templatesload.h"

#include "base/rtl/array.h"
#include "base/rtl/assertion.h"
#include "base/rtl/str.h"
#include "client/char/cli/chcliapi.h"
#include "client/char/cli/chcliui.h"
#include "client/comm/commcli.h"
#include "client/party/partycli.h"
#include "client/party/partycliui.h"
#include "engine/controls/ctl.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctllayout.h"
#include "engine/frame/frtimer.h"
#include "engine/text/text.h"
#include "ui/game/dialog/gmdlglayout.h"
#include "ui/game/templates/templates.h"
#include "ui/game/templates/templatesdialog.h"
#include "ui/game/templates/templatesint.h"
#include "ui/game/templates/templatessummary.h"
#include "ui/uictltip.h"

namespace {

// Runs the dialog that browses stored templates of one type and applies the selected one to a
// character. OnCreate builds the buttons, the list and the summary, then tells them the target and
// the type. Notifications from the list lead to UpdateButtons, which asks Acceptable whether the
// target may take the selection and shows the answer on the load button. Load asks again, reads
// the template, applies it, prints a line to the chat and destroys the dialog. Once the target is
// gone, m_target is 0, and both UpdateButtons and Load refuse without asking Acceptable.
const uint32_t LOAD_TEXT_LOAD = 50491;
const uint32_t LOAD_TEXT_LOADED = 50524;
const uint32_t LOAD_TEXT_FAILED_INVALID = 54096;
const uint32_t LOAD_TEXT_FAILED_FILE = 54097;
const uint32_t LOAD_TEXT_FAILED = 54098;
const uint32_t LOAD_TEXT_TARGET_GONE = 54099;
const uint32_t LOAD_SUMMARY_STYLE = TEMPLATES_SUMMARY_STYLE_CODE_BUTTON | FRAME_STYLE_PARENT_RELAYOUT;

class TemplatesLoad : public CtlInstance {
public:
    void OnCreate(void* createParam) override {
        const TemplatesLoadOpen& open = *static_cast<const TemplatesLoadOpen*>(createParam);
        m_type = open.type;
        m_target = open.targetAgent;
        ASSERT_MSG(m_type < ACCOUNT_TEMPLATE_TYPES, "m_templateType < ACCOUNT_TEMPLATE_TYPES");
        ASSERT_MSG(m_target, "m_targetAgentId");
        const wchar_t* name = CharCliAgentGetName(m_target);
        ASSERT_MSG(name, "targetAgentCodedName");
        // The name is copied with its terminator (7 characters are stored as 8), because the
        // warning still needs it after the hero has left the party.
        m_targetName.Set(name, uint32_t(StrLen(name)) + 1);
        m_layout.SetFrame(m_frameId);
        TemplatesDialogCreateButton(m_frameId, TEMPLATES_LOAD_CHILD_CLOSE, TEMPLATES_TEXT_CLOSE);
        TemplatesDialogCreateButton(m_frameId, TEMPLATES_LOAD_CHILD_LOAD, LOAD_TEXT_LOAD);
        TemplatesDialogCreateButton(m_frameId, TEMPLATES_LOAD_CHILD_OPEN_FOLDER, TEMPLATES_TEXT_OPEN_FOLDER);
        TemplatesDialogCreateButton(m_frameId, TEMPLATES_LOAD_CHILD_REFRESH, TEMPLATES_TEXT_REFRESH);
        FrameCreate(m_frameId, 0, TEMPLATES_LOAD_CHILD_LIST, TemplatesListProc, nullptr, nullptr);
        FrameCreate(m_frameId, LOAD_SUMMARY_STYLE, TEMPLATES_LOAD_CHILD_SUMMARY, TemplatesSummaryProc, nullptr, nullptr);
        // SetTarget looks up the list and the summary by child code, so both must have been
        // created by now.
        SetTarget();
        FrameSendMessage(List(), TEMPLATES_LIST_MSG_SET_TYPE, reinterpret_cast<void*>(uintptr_t(m_type)), nullptr);
        FrameSubscribe(m_frameId, UI_MSG_HERO_DEACTIVATED);
        FrameSubscribe(m_frameId, UI_MSG_PARTY_MEMBERSHIP_LOCK);
        // Gives the buttons their first state, before any notification has come from the list.
        UpdateButtons();
    }

    bool OnMessage(const FrameMsgHdr* hdr, void* data, void*, uint32_t* answer) override {
        switch (hdr->msgId) {
        // Closing and loading destroy the frame inside this call and the object with it, so no
        // member may be used once it returns.
        case FRAME_MSG_NOTIFY: OnNotify(*static_cast<const FrameNotifyRecord*>(data)); return false;
        case UI_MSG_HERO_DEACTIVATED: OnHeroDeactivated(*static_cast<const CharCliHeroActive*>(data)); return false;
        // The message's data is not read; Acceptable asks the party for the present state of the
        // lock.
        case UI_MSG_PARTY_MEMBERSHIP_LOCK: UpdateButtons(); return false;
        default: return GmDlgLayoutAnswer(m_layout, hdr, data, answer, [this] { BuildLayout(); });
        }
    }

private:
    uint32_t Child(uint32_t code) const { return FrameGetChild(m_frameId, code); }
    uint32_t List() const { return Child(TEMPLATES_LOAD_CHILD_LIST); }
    uint32_t Summary() const { return Child(TEMPLATES_LOAD_CHILD_SUMMARY); }
    uint32_t LoadButton() const { return Child(TEMPLATES_LOAD_CHILD_LOAD); }

    // Also run when the target is lost: m_target is then 0, and the summary and the list are told
    // that there is no character.
    void SetTarget() const {
        void* target = reinterpret_cast<void*>(uintptr_t(m_target));
        FrameSendMessage(Summary(), TEMPLATES_SUMMARY_MSG_SET_AGENT, target, nullptr);
        FrameSendMessage(List(), TEMPLATES_LIST_MSG_SET_TARGET, target, nullptr);
    }

    void OnNotify(const FrameNotifyRecord& note) {
        // The list has notification ids of its own, so its notes are sorted out before the ids are
        // compared with a button's click.
        if (note.childCode == TEMPLATES_LOAD_CHILD_LIST) {
            OnListNotify(note);
            return;
        }
        if (note.notifyId != CTLBTN_NOTIFY_CLICK)
            return;
        switch (note.childCode) {
        case TEMPLATES_LOAD_CHILD_CLOSE: FrameDestroy(m_frameId); return;
        case TEMPLATES_LOAD_CHILD_LOAD: Load(); return;
        case TEMPLATES_LOAD_CHILD_OPEN_FOLDER:
            FrameSendMessage(List(), TEMPLATES_LIST_MSG_OPEN_SELECTED, nullptr, nullptr);
            // Opening a folder replaces what the list shows, so the buttons are matched to the new
            // selection straight away.
            UpdateButtons();
            return;
        case TEMPLATES_LOAD_CHILD_REFRESH: FrameSendMessage(List(), TEMPLATES_LIST_MSG_RELOAD, nullptr, nullptr); return;
        default: return;
        }
    }

    void OnListNotify(const FrameNotifyRecord& note) {
        switch (note.notifyId) {
        case TEMPLATES_LIST_NOTIFY_CLEARED:
            UpdateButtons();
            // A null template empties the summary, which would otherwise keep showing a template
            // that is no longer selected.
            FrameSendMessage(Summary(), TEMPLATES_SUMMARY_MSG_SET_TEMPLATE, nullptr, nullptr);
            return;
        // An activated row takes the way of a button press, so it ends in Load and meets the same
        // checks. An activated folder gets no further than Load's first test.
        case TEMPLATES_LIST_NOTIFY_ACTIVATED: CtlBtnPress(LoadButton()); return;
        case TEMPLATES_LIST_NOTIFY_SELECTED: {
            const TemplatesListSelection& selection = *reinterpret_cast<const TemplatesListSelection*>(note.value);
            // UpdateButtons reads the selection back from the list and does not use the one in the
            // note.
            UpdateButtons();
            // For a folder the summary is sent nothing here.
            if (TemplatesDialogIsTemplate(selection))
                FrameSendMessage(Summary(), TEMPLATES_SUMMARY_MSG_SET_TEMPLATE,
                                 reinterpret_cast<void*>(uintptr_t(selection.id)), nullptr);
            return;
        }
        default: return;
        }
    }

    // Whether the target may take stored template `id` now; `tip` receives the reason when not.
    bool Acceptable(uint32_t id, TArray<wchar_t>* tip) const {
        uint32_t flags = 0, error = ACCOUNT_TEMPLATE_ERROR_NONE;
        bool accepted = false;
        if (AccountCliTemplateGetType(id) == ACCOUNT_TEMPLATE_TYPE_SKILL) {
            AccountTemplateDataSkill data;
            // The result of the read is not tested, so an unreadable file does not by itself turn
            // the button off. Load reads the template again and prints the store's error.
            AccountCliTemplateGetSkill(id, &data, &error);
            // The apply rules are asked before the lock, so flags is filled in for the text even
            // while the party is locked. The lock applies to skill templates only and adds no flag
            // of its own.
            accepted = TemplatesSkillsCanApply(m_target, data, &flags) && !PartyCliIsMembershipLocked();
            // Load passes no tip, as it needs only the answer.
            if (!accepted && tip)
                TemplatesGetApplyErrorText(m_target, flags, data.profPrimary, data.profSecondary, tip);
        } else {
            AccountTemplateDataEquip data;
            AccountCliTemplateGetEquip(id, &data, &error);
            // Unless the call sets another profession, the text is made for
            // TEMPLATES_PROFESSION_ANY.
            uint32_t profession = TEMPLATES_PROFESSION_ANY;
            accepted = TemplatesEquipmentCanApply(m_target, data, &flags, &profession);
            if (!accepted && tip)
                TemplatesGetApplyErrorText(m_target, flags, profession, 0, tip);
        }
        return accepted;
    }

    void UpdateButtons() const {
        const TemplatesListSelection selection = TemplatesDialogSelection(List());
        const uint32_t openButton = Child(TEMPLATES_LOAD_CHILD_OPEN_FOLDER);
        // With a folder or nothing selected, the open button takes the place it shares with the
        // load button. The tooltip goes too, since it gave the reason for an earlier selection.
        if (!TemplatesDialogIsTemplate(selection)) {
            TemplatesDialogShowOpenFolder(openButton, LoadButton(), selection);
            FrameClearTooltip(LoadButton());
            return;
        }
        TArray<wchar_t> tip;
        // Without a target Acceptable is not called and tip stays empty, so the button is off and
        // has no tooltip; the warning line explains it instead.
        const bool accepted = m_target && Acceptable(selection.id, &tip);
        TemplatesDialogShowAction(openButton, LoadButton(), accepted);
        // A refusal only for the place (an observer, or outside an outpost) has no text.
        if (accepted || !tip.Count() || !tip.Ptr()[0]) {
            FrameClearTooltip(LoadButton());
            return;
        }
        // The size is in bytes and includes the terminator: 10 characters make (10 + 1) * 2 = 22
        // with a two-byte wchar_t.
        FrameSetTooltip(LoadButton(), 0, UiTipProc, tip.Ptr(), uint32_t((StrLen(tip.Ptr()) + 1) * sizeof(wchar_t)));
    }

    // The rules are asked again: the press may come from a row activated while loading is refused.
    void Load() {
        const TemplatesListSelection selection = TemplatesDialogSelection(List());
        if (!TemplatesDialogIsTemplate(selection) || !m_target || !Acceptable(selection.id, nullptr))
            return;
        const uint32_t id = selection.id;
        // Kept for the message below: a failed read applies nothing, and this value chooses the
        // text that says why.
        uint32_t error = ACCOUNT_TEMPLATE_ERROR_NONE;
        bool read = false;
        if (AccountCliTemplateGetType(id) == ACCOUNT_TEMPLATE_TYPE_SKILL) {
            AccountTemplateDataSkill data;
            read = AccountCliTemplateGetSkill(id, &data, &error) != 0;
            if (read)
                TemplatesSkillsApply(m_target, data);
        } else {
            AccountTemplateDataEquip data;
            read = AccountCliTemplateGetEquip(id, &data, &error) != 0;
            if (read)
                TemplatesEquipmentApply(m_target, data);
        }
        const uint32_t typeText = TemplatesGetTypeText(AccountCliTemplateGetStore(id), m_type);
        const wchar_t* line = nullptr;
        if (read) {
            // The segments differ between the two kinds of line. Here the first is the character
            // and the second the template type; in the failure texts the first is the type and the
            // character is not named.
            line = TextEncodeArgs(LOAD_TEXT_LOADED, TEXT_PARAM_SEG1, m_targetName.Ptr(), TEXT_PARAM_SEG2, TextEncode(typeText),
                                  TEXT_PARAM_STR1, AccountCliTemplateGetName(id), TEXT_PARAM_END);
        } else {
            // Two errors have their own text and any other gets the general one.
            const uint32_t textId = error == ACCOUNT_TEMPLATE_ERROR_INVALID ? LOAD_TEXT_FAILED_INVALID
                                    : error == ACCOUNT_TEMPLATE_ERROR_FILE  ? LOAD_TEXT_FAILED_FILE
                                                                            : LOAD_TEXT_FAILED;
            line = TextEncodeArgs(textId, TEXT_PARAM_SEG1, TextEncode(typeText), TEXT_PARAM_STR1, AccountCliTemplateGetName(id),
                                  TEXT_PARAM_END);
        }
        // Success and failure both come through here, so the dialog closes after a failed read as
        // well. Only the refusals at the top of Load leave it open.
        CommCliPrint(TEMPLATES_CHAT_CHANNEL, line);
        // The object goes with the frame: nothing of it may be touched after this.
        FrameDestroy(m_frameId);
    }

    void OnHeroDeactivated(const CharCliHeroActive& hero) {
        // Other heroes leaving do not matter, and once the target is gone a further message
        // changes nothing.
        if (!m_target || hero.agent != m_target)
            return;
        // Cleared before the calls below, because SetTarget sends this value and UpdateButtons
        // tests it. The warning uses the name copied at creation.
        m_target = 0;
        TemplatesDialogShowWarning(m_frameId, TEMPLATES_LOAD_CHILD_WARNING, LOAD_TEXT_TARGET_GONE, m_targetName.Ptr());
        SetTarget();
        UpdateButtons();
    }

    void BuildLayout() {
        // The layout may be built more than once in the dialog's life, so the earlier entries are
        // dropped first.
        m_layout.Clear();
        m_layout.BeginColumn(0, 0, true);
        TemplatesDialogAddBrowser(&m_layout, TEMPLATES_LOAD_CHILD_LIST, TEMPLATES_LOAD_CHILD_SUMMARY);
        TemplatesDialogAddWarning(&m_layout, m_frameId, TEMPLATES_LOAD_CHILD_WARNING);
        TemplatesDialogAddButtons(&m_layout, {TEMPLATES_LOAD_CHILD_CLOSE, TEMPLATES_LOAD_CHILD_REFRESH},
                                  TEMPLATES_LOAD_CHILD_OPEN_FOLDER, TEMPLATES_LOAD_CHILD_LOAD);
        m_layout.EndGroup();
    }

    Ui::CLayout m_layout;
    TArray<wchar_t> m_targetName;
    // Starts just past the valid types, a value that the assertion in OnCreate rejects.
    uint32_t m_type = ACCOUNT_TEMPLATE_TYPES;
    // The agent to load onto. It is nonzero from creation until that hero is deactivated, then 0
    // for the rest of the dialog's life.
    uint32_t m_target = 0;
};

}  // namespace

uint32_t TemplatesLoadProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return CtlInstanceProc<TemplatesLoad, CtlDefDlgProc>(hdr, data, result);
}
