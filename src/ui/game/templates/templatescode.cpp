// The template code dialog: opened for a character it shows that character's build as code, ready
// to copy, save or link into chat; opened with a code it decodes what the player types and lets
// the build be applied to the controlled character or saved. A code that does not decode leaves
// nothing to apply, save or link.
#include "ui/game/templates/templatescode.h"

#include <cwchar>
#include <utility>

#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "client/char/cli/chcliapi.h"
#include "client/item/itemcliui.h"
#include "client/party/partycli.h"
#include "client/party/partycliui.h"
#include "engine/controls/ctl.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctledit.h"
#include "engine/controls/ctllayout.h"
#include "engine/controls/ctltext.h"
#include "engine/frame/frtext.h"
#include "engine/text/text.h"
#include "ui/game/dialog/gmdlglayout.h"
#include "ui/game/gmchat.h"
#include "ui/game/templates/templates.h"
#include "ui/game/templates/templatesint.h"
#include "ui/game/templates/templatessummary.h"
#include "ui/uictlbtn.h"
#include "ui/uictledit.h"

namespace {

// Two paths end in the same place. Text from the code edit is decoded into a build, while a source
// character's build is encoded into the edit; both then go through UpdateButtons, which alone sets
// the validity flag, the enabled buttons and the preview. Skill builds of a source are read at
// once, but equipment is requested and picked up from a later message. Apply, Save and Link work
// on the stored build, not on the edit's text, so each change of the code has to pass through
// Decode or ShowCode first.
const uint32_t CODE_TEXT_CLOSE = 24;
const uint32_t CODE_TEXT_APPLY = 50491;
const uint32_t CODE_TEXT_SAVE = 50492;
const uint32_t CODE_TEXT_LINK = 59954;
const uint32_t CODE_TEXT_NAME_LABEL = 59956;
const uint32_t CODE_TEXT_CODE_LABEL = 50801;
const uint32_t CODE_TEXT_DEFAULT_NAME_EQUIP = 59955;
const uint32_t CODE_TEXT_DEFAULT_NAME_SKILL = 44160;
const uint32_t CODE_TEXT_TITLE_EQUIP = 58903;
const uint32_t CODE_TEXT_TITLE_SKILL = 58904;

// The longest name a chat link carries.
const uint32_t CODE_LINK_NAME_CHARS = 260;
const float CODE_EDIT_WIDTH = 300;

// Only the build matching m_type is ever filled; the other stays zeroed. While m_valid is false
// both are zeroed, so a failed decode leaves no half-written build behind. m_present separates an
// equipment dialog still waiting for its description from one whose code has been settled, even if
// settled as invalid.
class TemplatesCode : public CtlInstance {
public:
    void OnCreate(void* createParam) override {
        const TemplatesCodeOpen& open = *static_cast<const TemplatesCodeOpen*>(createParam);
        m_type = open.templateType;
        ASSERT_MSG(m_type < ACCOUNT_TEMPLATE_TYPES, "m_templateType < ACCOUNT_TEMPLATE_TYPES");
        m_layout.SetFrame(m_frameId);
        CreateChildren();
        m_sourceAgent = open.sourceAgent;
        // A source takes precedence: with one given, the name and code in the open record are not
        // read.
        if (m_sourceAgent) {
            FrameSendMessage(Summary(), TEMPLATES_SUMMARY_MSG_SET_AGENT, reinterpret_cast<void*>(uintptr_t(m_sourceAgent)),
                             nullptr);
            // The equipment description of a source arrives later; until it does the dialog has
            // nothing to show.
            if (m_type == ACCOUNT_TEMPLATE_TYPE_SKILL) {
                TemplatesSkillsFromAgent(m_sourceAgent, &m_skill);
                ShowCode();
            } else {
                // Zero when the character has no inventory. No description is then awaited, but a
                // code typed by hand still decodes as usual.
                m_sourceInventory = TemplatesEquipmentRequest(m_sourceAgent);
                // Disables the three build buttons without setting m_present, which OnEquipSpec
                // needs to find false when the description comes.
                UpdateButtons(false);
            }
        } else {
            FrameSendMessage(Summary(), TEMPLATES_SUMMARY_MSG_SET_NAME, const_cast<wchar_t*>(open.name), nullptr);
            if (open.name)
                CtlEditSetText(Child(TEMPLATES_CODE_CHILD_NAME), open.name);
            if (open.code)
                CtlEditSetText(Child(TEMPLATES_CODE_CHILD_CODE), open.code);
            // Runs even without a code: the empty edit decodes as invalid, which disables the
            // buttons and clears the preview.
            Decode();
        }
        // Skill dialogs hear this too, but their m_sourceInventory stays 0, so OnEquipSpec ignores
        // it.
        FrameSubscribe(m_frameId, UI_MSG_ITEM_EQUIP_SPEC_CHANGED);
        FrameSubscribe(m_frameId, UI_MSG_PARTY_MEMBERSHIP_LOCK);
    }

    bool OnMessage(const FrameMsgHdr* hdr, void* data, void*, uint32_t* answer) override {
        switch (hdr->msgId) {
        case FRAME_MSG_NOTIFY: OnNotify(*static_cast<const FrameNotifyRecord*>(data)); return false;
        case FRAME_MSG_TEXT_DECODED: OnDecoded(*static_cast<const FrameMsgTextDecoded*>(data)); return false;
        case UI_MSG_ITEM_EQUIP_SPEC_CHANGED:
            OnEquipSpec(*static_cast<const uint32_t*>(data));
            return false;
        case UI_MSG_PARTY_MEMBERSHIP_LOCK:
            // The lock decides whether a skill build may be applied, so the Apply button has to be
            // worked out again.
            Redecode();
            return false;
        default: return GmDlgLayoutAnswer(m_layout, hdr, data, answer, [this] { BuildLayout(); });
        }
    }

private:
    uint32_t Child(uint32_t code) const { return FrameGetChild(m_frameId, code); }
    uint32_t Summary() const { return Child(TEMPLATES_CODE_CHILD_SUMMARY); }
    bool IsSkill() const { return m_type == ACCOUNT_TEMPLATE_TYPE_SKILL; }

    void CreateChildren() {
        for (const auto& button : {std::pair<uint32_t, uint32_t>{TEMPLATES_CODE_CHILD_CLOSE, CODE_TEXT_CLOSE}, {TEMPLATES_CODE_CHILD_APPLY, CODE_TEXT_APPLY},
                                   {TEMPLATES_CODE_CHILD_SAVE, CODE_TEXT_SAVE}, {TEMPLATES_CODE_CHILD_LINK, CODE_TEXT_LINK}})
            FrameCreate(m_frameId, 0, button.first, UiCtlBtnProc, const_cast<wchar_t*>(TextEncode(button.second)),
                        nullptr);
        for (const auto& label : {std::pair<uint32_t, uint32_t>{TEMPLATES_CODE_CHILD_NAME_LABEL, CODE_TEXT_NAME_LABEL},
                                  {TEMPLATES_CODE_CHILD_CODE_LABEL, CODE_TEXT_CODE_LABEL}}) {
            const uint32_t frame = FrameCreate(m_frameId, 0, label.first, CtlTextProc, nullptr, nullptr);
            CtlTextSetCodedText(frame, TextEncode(label.second));
        }
        FrameCreate(m_frameId, 0, TEMPLATES_CODE_CHILD_CODE, UiCtlEditProc, nullptr, nullptr);
        FrameCreate(m_frameId, 0, TEMPLATES_CODE_CHILD_NAME, UiCtlEditProc, nullptr, nullptr);
        FrameCreate(m_frameId, 0, TEMPLATES_CODE_CHILD_SUMMARY, TemplatesSummaryProc, nullptr, nullptr);
    }

    void OnNotify(const FrameNotifyRecord& note) {
        if (note.childCode == TEMPLATES_CODE_CHILD_CODE && note.notifyId == CTLEDIT_NOTIFY_CHANGED) {
            // Any edit of the code, even clearing it, sets m_present, so a description arriving
            // afterwards no longer overwrites what the player did.
            Decode();
            return;
        }
        if (note.childCode == TEMPLATES_CODE_CHILD_NAME && note.notifyId == CTLEDIT_NOTIFY_CHANGED) {
            // The name is not part of the code, but Link is enabled only while there is one.
            Redecode();
            return;
        }
        if (note.notifyId != CTLBTN_NOTIFY_CLICK)
            return;
        switch (note.childCode) {
        // Destroying the frame ends the dialog, so nothing here may use a member after this call.
        case TEMPLATES_CODE_CHILD_CLOSE: FrameDestroy(m_frameId); return;
        case TEMPLATES_CODE_CHILD_APPLY: Apply(); return;
        case TEMPLATES_CODE_CHILD_SAVE: Save(); return;
        case TEMPLATES_CODE_CHILD_LINK: Link(); return;
        default: return;
        }
    }

    void OnDecoded(const FrameMsgTextDecoded& decoded) {
        // The param is the child code ShowCode gave to FrameDecodeText, and tells which edit the
        // text is meant for.
        if (decoded.param != TEMPLATES_CODE_CHILD_NAME)
            return;
        CtlEditSetText(Child(TEMPLATES_CODE_CHILD_NAME), decoded.text);
        // Link was left disabled if the name was still empty when ShowCode set the buttons; the
        // validity itself has not changed.
        UpdateButtons(m_valid);
    }

    // The returned array includes the terminator in its count, so it holds at least one element
    // and an empty edit gives a valid empty string. A name of 300 characters read with a limit of
    // 260 comes back as 261 elements.
    TArray<wchar_t> EditText(uint32_t code, uint32_t maxChars = UINT32_MAX) const {
        const uint32_t edit = Child(code);
        uint32_t length = CtlEditGetTextLength(edit);
        if (length > maxChars)
            length = maxChars;
        TArray<wchar_t> text;
        text.SetCount(length + 1);
        CtlEditGetText(edit, text.Ptr(), length + 1);
        return text;
    }

    // Only the description asked for, and only while the player has typed no code of their own.
    void OnEquipSpec(uint32_t inventory) {
        // The order matters: m_equip is written only once the other checks have passed. If the
        // description cannot be read yet, m_present stays false and a later message for the same
        // inventory gets another try.
        if (m_present || !m_sourceInventory || inventory != m_sourceInventory ||
            !TemplatesEquipmentFromDescription(inventory, &m_equip))
            return;
        ShowCode();
    }

    // A name typed or a party lock while the description is on its way leaves the code edit empty
    // as it was: decoding it then would drop the description when it comes.
    void Redecode() {
        if (!m_present && m_sourceInventory)
            return;
        Decode();
    }

    // The code edit's text is what the player typed or pasted: anything it holds is refused
    // quietly, by leaving nothing to apply, save or link.
    void Decode() {
        const TArray<wchar_t> code = EditText(TEMPLATES_CODE_CHILD_CODE);
        uint32_t error = ACCOUNT_TEMPLATE_ERROR_NONE;
        const bool valid = IsSkill() ? AccountCliTemplateDecodeSkill(code.Ptr(), &m_skill, &error)
                                     : AccountCliTemplateDecodeEquip(code.Ptr(), &m_equip, &error);
        // An empty edit is the normal state of a fresh dialog and is not worth a warning.
        if (!valid && code.Ptr()[0])
            LogMsg(TEMPLATES_LOG_WARNING, "Templates: the code typed holds no %s template", IsSkill() ? "skill" : "equipment");
        m_present = true;
        UpdateButtons(valid);
    }

    // Encodes the build already stored in m_skill or m_equip. Only equipment encoding reports
    // failure; the edit is then emptied and UpdateButtons drops the build, so the code shown and
    // the build held agree.
    void ShowCode() {
        m_present = true;
        TArray<wchar_t> code;
        uint32_t error = ACCOUNT_TEMPLATE_ERROR_NONE;
        bool valid = true;
        if (IsSkill())
            AccountCliTemplateEncodeSkill(m_skill, &code);
        else
            valid = AccountCliTemplateEncodeEquip(m_equip, &code, &error);
        CtlEditSetText(Child(TEMPLATES_CODE_CHILD_CODE), valid ? code.Ptr() : L"");
        const wchar_t* agentName = CharCliAgentGetName(m_sourceAgent);
        // Only the player's own controlled character gets a suggested name. The text is decoded by
        // the frame and comes back through OnDecoded.
        if (m_sourceAgent == CharCliAgentGetControlled() && agentName)
            FrameDecodeText(m_frameId,
                            TextEncodeArgs(IsSkill() ? CODE_TEXT_DEFAULT_NAME_SKILL : CODE_TEXT_DEFAULT_NAME_EQUIP, TEXT_PARAM_STR1,
                                           agentName, TEXT_PARAM_END),
                            TEMPLATES_CODE_CHILD_NAME);
        UpdateButtons(valid);
    }

    bool Applicable() const {
        const uint32_t agent = CharCliAgentGetControlled();
        // Skills also need an unlocked party; equipment has no such condition.
        if (IsSkill())
            return TemplatesSkillsCanApply(agent, m_skill, nullptr) && !PartyCliIsMembershipLocked();
        return TemplatesEquipmentCanApply(agent, m_equip, nullptr, nullptr);
    }

    // Expects the build to be stored before the call, since both the Apply check and the preview
    // read it. Passing false erases it, so a caller cannot turn the buttons back on later without
    // decoding or reading the build again.
    void UpdateButtons(bool valid) {
        if (!valid) {
            m_skill = {};
            m_equip = {};
        }
        // Set before UpdateSummary, which reads it to choose between the build and an empty
        // preview.
        m_valid = valid;
        FrameEnable(Child(TEMPLATES_CODE_CHILD_APPLY), valid && Applicable());
        FrameEnable(Child(TEMPLATES_CODE_CHILD_SAVE), valid);
        FrameEnable(Child(TEMPLATES_CODE_CHILD_LINK), valid && CtlEditGetTextLength(Child(TEMPLATES_CODE_CHILD_NAME)) != 0);
        UpdateSummary();
    }

    // A source names the preview; the preview shows the build while there is one.
    void UpdateSummary() const {
        if (m_sourceAgent) {
            const wchar_t* agentName = CharCliAgentGetName(m_sourceAgent);
            const wchar_t* title =
                agentName ? TextEncodeArgs(IsSkill() ? CODE_TEXT_TITLE_SKILL : CODE_TEXT_TITLE_EQUIP, TEXT_PARAM_STR1,
                                           agentName, TEXT_PARAM_END)
                          : nullptr;
            FrameSendMessage(Summary(), TEMPLATES_SUMMARY_MSG_SET_TITLE, const_cast<wchar_t*>(title), nullptr);
        }
        if (!m_valid) {
            FrameSendMessage(Summary(), TEMPLATES_SUMMARY_MSG_SET_TEMPLATE, nullptr, nullptr);
            return;
        }
        if (IsSkill())
            FrameSendMessage(Summary(), TEMPLATES_SUMMARY_MSG_SET_SKILL, const_cast<AccountTemplateDataSkill*>(&m_skill),
                             nullptr);
        else
            FrameSendMessage(Summary(), TEMPLATES_SUMMARY_MSG_SET_EQUIP, const_cast<AccountTemplateDataEquip*>(&m_equip),
                             nullptr);
    }

    // The rules may have changed since the buttons were last set (the player left the outpost).
    void Apply() {
        if (!m_valid || !Applicable())
            return;
        if (IsSkill())
            TemplatesSkillsApply(CharCliAgentGetControlled(), m_skill);
        else
            TemplatesEquipmentApply(CharCliAgentGetControlled(), m_equip);
    }

    void Save() const {
        if (!m_valid)
            return;
        // The record lives on the stack, so a receiver may use its pointer only until the
        // broadcast returns.
        TemplatesSaveOpen open = {m_type, 0, m_equip, m_skill};
        FrameBroadcast(UI_MSG_TEMPLATES_SAVE_OPEN, &open, 0);
    }

    void Link() const {
        if (!m_valid)
            return;
        TArray<wchar_t> code;
        uint32_t error = ACCOUNT_TEMPLATE_ERROR_NONE;
        if (IsSkill()) {
            // A typed code may name skills that a build read from a character would have had
            // replaced, such as 3068, which becomes 411. The replacement is made on a copy so that
            // the preview and Apply keep the build as typed.
            AccountTemplateDataSkill linked = m_skill;
            for (uint32_t& skill : linked.skill)
                skill = TemplatesSkillForBuild(skill);
            AccountCliTemplateEncodeSkill(linked, &code);
        } else if (!AccountCliTemplateEncodeEquip(m_equip, &code, &error)) {
            return;
        }
        const TArray<wchar_t> name = EditText(TEMPLATES_CODE_CHILD_NAME, CODE_LINK_NAME_CHARS);
        // Room for both texts, the two brackets, the semicolon and the terminator. A five-letter
        // name counts 6 with its terminator; with a code count of 20 that gives 30 elements, while
        // the link needs at most 5 + 20 + 3 + 1 = 29.
        const size_t chars = name.Count() + code.Count() + 4;
        TArray<wchar_t> link;
        link.SetCount(uint32_t(chars));
        std::swprintf(link.Ptr(), chars, L"[%ls;%ls]", name.Ptr(), code.Ptr());
        FrameBroadcast(UI_MSG_CHAT_INSERT_TEXT, link.Ptr(), 0);
    }

    // Must be called inside an open column, which puts the label above its edit. The arguments are
    // child codes, resolved against the frame given to SetFrame, not frame ids.
    void AddEditRow(uint32_t label, uint32_t edit) {
        m_layout.AddFrame(label, 0, 0, true);
        m_layout.AddMargin(1, 0, 0);
        m_layout.AddFrame(edit, 0, 0, true)->SetMaxDims({CODE_EDIT_WIDTH, 0}, Ui::CLayout::DIMS_MIN);
        m_layout.AddMargin(8, 0, 0);
    }

    void BuildLayout() {
        // Without this, building again would add every child a second time.
        m_layout.Clear();
        m_layout.BeginColumn(0, 0, true);
        m_layout.AddFrame(TEMPLATES_CODE_CHILD_SUMMARY, 0, 0, true);
        m_layout.AddMargin(8, 0, 0);
        AddEditRow(TEMPLATES_CODE_CHILD_CODE_LABEL, TEMPLATES_CODE_CHILD_CODE);
        AddEditRow(TEMPLATES_CODE_CHILD_NAME_LABEL, TEMPLATES_CODE_CHILD_NAME);
        m_layout.BeginRow(0, 0, true);
        for (uint32_t button : {TEMPLATES_CODE_CHILD_CLOSE, TEMPLATES_CODE_CHILD_SAVE, TEMPLATES_CODE_CHILD_APPLY, TEMPLATES_CODE_CHILD_LINK}) {
            // Gaps go between buttons only: four buttons get three margins of 5.
            if (button != TEMPLATES_CODE_CHILD_CLOSE)
                m_layout.AddMargin(5, 0, 0);
            m_layout.AddFrame(button, 0, 0, true);
        }
        // Closes the button row; the next call closes the column around it.
        m_layout.EndGroup();
        m_layout.EndGroup();
    }

    Ui::CLayout m_layout;
    AccountTemplateDataEquip m_equip = {};
    AccountTemplateDataSkill m_skill = {};
    uint32_t m_sourceAgent = 0;
    uint32_t m_sourceInventory = 0;
    // Starts out of range, so it names no real type until OnCreate has set it.
    uint32_t m_type = ACCOUNT_TEMPLATE_TYPES;
    bool m_valid = false;
    bool m_present = false;
};

}  // namespace

// The frame has to be created with a TemplatesCodeOpen as its parameter, because OnCreate
// dereferences it.
uint32_t TemplatesCodeProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return CtlInstanceProc<TemplatesCode, CtlDefDlgProc>(hdr, data, result);
}
