// The mercenary roster window of gmmercenaryroster.h.
#include "ui/game/dialog/gmmercenaryroster.h"

#include <cwchar>

#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "client/char/cli/chcliapi.h"
#include "client/mission/missioncli.h"
#include "engine/const/constmisc.h"
#include "engine/controls/ctl.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctlscroll.h"
#include "engine/controls/ctltextmlctl.h"
#include "engine/frame/frform.h"
#include "engine/frame/frtext.h"
#include "engine/text/text.h"
#include "ui/game/dialog/gmdlglayout.h"
#include "ui/game/dialog/gmmercenaryrosterint.h"
#include "ui/game/gmdoll.h"
#include "ui/uictlborder.h"
#include "ui/uictlbtn.h"
#include "ui/uictldlg.h"
#include "ui/uictlskins.h"
#include "ui/uiforms.h"

namespace gmmercenaryroster {

const uint32_t BUTTON_STYLE = UI_CTL_BTN_STYLE_ART;
const uint32_t SPINNER_STYLE = CTLSCROLL_STYLE_ARROWS_ONLY;
// The chosen chatter option is not read from this range. It is counted in m_chatter from the
// spinner's step notifications, which wrap over GM_MERC_CHATTERS entries.
const CtlScrollRange SPINNER_RANGE = {0, 10};
const uint32_t PREVIEW_STYLE = DOLL_STYLE_BACKGROUND | FRAME_STYLE_UNIT_COORDS;
const uint32_t CONFIRM_STYLE = FRAME_STYLE_MODAL | FRAME_STYLE_POPUP;

const uint32_t TEXT_APPLY = 93651;
const uint32_t TEXT_CANCEL = 24;
const uint32_t TEXT_CREATE = 93650;
// Carries a literal string as its one argument, which is how a mercenary's name becomes coded text
// for the info line.
const uint32_t TEXT_PLAIN = 8;
const uint32_t TEXT_NO_NAME = 3;
const int MERC_WARNING = 2;
const uint32_t TEXT_ALREADY_MERCENARY = 93733;
const uint32_t TEXT_EMPTY_SLOT = 93734;
// Indexed by m_chatter, the same number the hire sends, so the position of an entry matters and
// not its value. The ids do not ascend throughout: option 10 is 93927 and option 12 is 93895.
// Sorting them would show one option and hire with another.
const uint32_t CHATTER_TEXTS[GM_MERC_CHATTERS] = {93735, 93751, 93767, 93783, 93799, 93815, 93831,
                                                  93847, 93863, 93879, 93927, 93943, 93895, 93911};

// Without its form the window stacks its children under each other.
const float PICKER_HEIGHT = 100;
const float PREVIEW_SIDE = 240;

// The window object. It keeps only the selected slot and the chatter option; the mercenaries
// themselves are read from the character client whenever they are needed. Children report through
// OnNotify, which changes the selection, steps the option or sends a request, and Select then
// brings the texts, buttons, preview and picker in line with the slot.
class Roster : public CtlInstance {
public:
    void OnCreate(void*) override {
        m_layout.SetFrame(m_frameId);
        CreateButton(GM_MERC_CHILD_APPLY, TEXT_APPLY, L"Apply");
        CreateButton(GM_MERC_CHILD_CANCEL, TEXT_CANCEL, L"Cancel");
        const uint32_t spinner =
            FrameCreate(m_frameId, SPINNER_STYLE, GM_MERC_CHILD_CHATTER, UiCtlSpinnerProc, nullptr, L"SpinnerChatter");
        CtlScrollSetRange(spinner, SPINNER_RANGE);
        CreateButton(GM_MERC_CHILD_RANDOM, TEXT_CREATE, L"Random");
        const uint32_t preview =
            FrameCreate(m_frameId, PREVIEW_STYLE, GM_MERC_CHILD_PREVIEW, GmMercRosterPreviewProc, nullptr, L"Preview");
        FramePushClass(preview, UiCtlBorderProc, UI_CTL_BORDER_OVERLAY);
        FrameCreate(m_frameId, 0, GM_MERC_CHILD_INFO_TEXT, CtlTextMlProc, nullptr, L"InfoText");
        FrameCreate(m_frameId, 0, GM_MERC_CHILD_COST_TEXT, CtlTextMlProc, nullptr, L"CostText");
        FrameCreate(m_frameId, 0, GM_MERC_CHILD_PICKER, GmMercRosterPickerProc, nullptr, L"RosterPicker");
        // When the form loads, OnMessage leaves the arrangement to it; otherwise BuildLayout
        // supplies one.
        m_formed = FrameTryLoadForm(m_frameId, UI_FORM_GM_VIEW_MERCENARY_ROSTER);

        // The picker learns how many dolls it has before Select names one of them. Select also
        // needs the children created above, since it reaches them by code.
        uint32_t count = GM_MERC_SLOTS;
        FrameSendMessage(Child(GM_MERC_CHILD_PICKER), GM_MERC_PICKER_MSG_SET_COUNT, &count, nullptr);
        Select(0);
        ShowChatter();
        FrameSendMessage(Child(GM_MERC_CHILD_PICKER), GM_MERC_PICKER_MSG_REFRESH, nullptr, nullptr);
    }

    bool OnMessage(const FrameMsgHdr* hdr, void* data, void*, uint32_t* answer) override {
        if (hdr->msgId == FRAME_MSG_NOTIFY) {
            // Cancel destroys the frame and this object with it, so the branch returns without
            // reading a member again.
            OnNotify(*static_cast<const FrameNotifyRecord*>(data));
            return false;
        }
        if (m_formed)
            return false;
        return GmDlgLayoutAnswer(m_layout, hdr, data, answer, [this] { BuildLayout(); });
    }

private:
    uint32_t Child(uint32_t code) const { return FrameGetChild(m_frameId, code); }

    void CreateButton(uint32_t code, uint32_t caption, const wchar_t* name) {
        FrameCreate(m_frameId, BUTTON_STYLE, code, UiCtlBtnProc, const_cast<wchar_t*>(TextEncode(caption)), name);
    }

    void SetInfo(const wchar_t* coded) const { CtlTextMlSetCodedText(Child(GM_MERC_CHILD_INFO_TEXT), coded); }

    // Switches the controls of a hire together. Apply is left to Select because it is not simply
    // the opposite: for a character that is already a mercenary, an empty slot offers neither hire
    // nor dismissal.
    void OfferChatter(bool offer) const {
        FrameShow(Child(GM_MERC_CHILD_CHATTER), offer);
        FrameShow(Child(GM_MERC_CHILD_COST_TEXT), offer);
        FrameEnable(Child(GM_MERC_CHILD_RANDOM), offer);
    }

    // One character may stand in one slot only.
    static bool PlayerIsMercenary() {
        const wchar_t* name = CharCliPlayerGetCharName(MissionCliGetPlayerId());
        // Without a name there is nothing to compare, so the character counts as no mercenary and
        // a hire stays on offer.
        if (!name)
            return false;
        for (uint32_t slot = 0; slot < GM_MERC_SLOTS; ++slot) {
            const CharCliHeroData* hero = GmMercRosterMercenary(slot);
            // The comparison is exact, case included: a mercenary "viewer" does not block a
            // character "Viewer".
            if (hero && !std::wcscmp(hero->name, name))
                return true;
        }
        return false;
    }

    // The name comes from the server: one the text system cannot carry is not shown, and such a
    // mercenary cannot be named to dismiss it.
    static bool NameFit(const CharCliHeroData& hero) {
        if (!TextLiteralUnfit(hero.name))
            return true;
        LogMsg(MERC_WARNING, "Mercenaries: the name of hero %u cannot be shown", hero.hero);
        return false;
    }

    void Select(uint32_t slot) {
        // Only the value just past the end wraps: 8 becomes 0, while 9 would fail the assertion
        // below.
        if (slot == GM_MERC_SLOTS)
            slot = 0;
        ASSERT_MSG(slot < GM_MERC_SLOTS, "slot < 8");
        m_selected = int32_t(slot);
        FrameSendMessage(Child(GM_MERC_CHILD_PREVIEW), GM_MERC_PREVIEW_MSG_SLOT, &slot, nullptr);
        FrameSendMessage(Child(GM_MERC_CHILD_PICKER), GM_MERC_PICKER_MSG_SELECT, &slot, nullptr);
        // A held slot is tested before PlayerIsMercenary, so the character's own mercenary can
        // still be dismissed. With "Viewer" held in slot 2, picking 2 offers the dismissal and
        // picking 5 only says the character is already a mercenary.
        if (const CharCliHeroData* hero = GmMercRosterMercenary(slot)) {
            SetInfo(NameFit(*hero) ? TextEncodeArgs(TEXT_PLAIN, TEXT_PARAM_STR1, hero->name, TEXT_PARAM_END)
                                   : TextEncode(TEXT_NO_NAME));
            OfferChatter(false);
            // Enabled even if the name cannot be shown; AskToDismiss then opens no confirmation.
            FrameEnable(Child(GM_MERC_CHILD_APPLY), true);
            return;
        }
        const bool already = PlayerIsMercenary();
        SetInfo(TextEncode(already ? TEXT_ALREADY_MERCENARY : TEXT_EMPTY_SLOT));
        OfferChatter(!already);
        FrameEnable(Child(GM_MERC_CHILD_APPLY), false);
    }

    void ShowChatter() const {
        CtlTextMlSetCodedText(Child(GM_MERC_CHILD_COST_TEXT), TextEncode(CHATTER_TEXTS[m_chatter]));
    }

    // Expects a step of 1 or -1, as overshooting lands on the opposite end rather than being
    // carried over: from 0 a step of -1 gives 13, and from 13 a step of 1 gives 0.
    void StepChatter(int32_t step) {
        m_chatter += step;
        if (m_chatter < 0)
            m_chatter = GM_MERC_CHATTERS - 1;
        else if (m_chatter >= int32_t(GM_MERC_CHATTERS))
            m_chatter = 0;
        ShowChatter();
    }

    // Slot 0 is hero 28 and slot 2 is hero 30. A slot must have been selected, which OnCreate
    // ensures with Select(0), because m_selected starts at -1.
    uint32_t SelectedHero() const { return ConstCharMercenaryHeroId(uint32_t(m_selected)); }

    void Hire() {
        ASSERT_MSG(m_chatter >= 0, "m_chatter >= 0");
        // The option is passed counted from 0, but the request carries it plus one: option 3 in
        // slot 1 goes out as hero 29 and 4. A dismissal sends 0 in that place.
        CharCliHeroTakePlayerLook(SelectedHero(), uint32_t(m_chatter));
        AfterRequest();
    }

    void Dismiss() {
        CharCliHeroRelease(SelectedHero());
        AfterRequest();
    }

    // The character client holds the roster: every slot doll reads it again.
    void AfterRequest() {
        uint32_t slot = uint32_t(m_selected);
        FrameSendMessage(Child(GM_MERC_CHILD_PREVIEW), GM_MERC_PREVIEW_MSG_SLOT, &slot, nullptr);
        FrameSendMessage(Child(GM_MERC_CHILD_PICKER), GM_MERC_PICKER_MSG_REFRESH, nullptr, nullptr);
        // The slot's record has already changed by now, so selecting the same slot again swaps the
        // offer: after a hire Apply is enabled and the chatter hidden, after a dismissal the
        // reverse.
        Select(slot);
    }

    void AskToDismiss() {
        const CharCliHeroData* hero = GmMercRosterMercenary(uint32_t(m_selected));
        if (!hero || !NameFit(*hero))
            return;
        // A confirmation still open is replaced, so that one child at most holds this code.
        if (const uint32_t previous = Child(GM_MERC_CHILD_CONFIRM))
            FrameDestroy(previous);
        // The create parameter is the name the player has to type.
        const uint32_t confirm = FrameCreate(m_frameId, CONFIRM_STYLE, GM_MERC_CHILD_CONFIRM, GmMercDismissConfirmProc,
                                             const_cast<wchar_t*>(hero->name), nullptr);
        FramePushClass(confirm, UiCtlDlgProc, 0);
    }

    void OnNotify(const FrameNotifyRecord& note) {
        switch (note.childCode) {
        case GM_MERC_CHILD_PICKER:
            if (note.notifyId == GM_MERC_PICKER_NOTIFY_SLOT)
                Select(uint32_t(note.value));
            return;
        case GM_MERC_CHILD_CHATTER:
            // The directions are crossed: a step back moves on to the next option, from 0 to 1,
            // and a step forward returns to the one before.
            if (note.notifyId == CTLSCROLL_NOTIFY_STEP_BACK)
                StepChatter(1);
            else if (note.notifyId == CTLSCROLL_NOTIFY_STEP_FORWARD)
                StepChatter(-1);
            return;
        case GM_MERC_CHILD_RANDOM:
            if (note.notifyId == CTLBTN_NOTIFY_CLICK)
                Hire();
            return;
        case GM_MERC_CHILD_APPLY:
            if (note.notifyId == CTLBTN_NOTIFY_CLICK)
                AskToDismiss();
            return;
        case GM_MERC_CHILD_CONFIRM:
            // Cancel needs no case here: the confirmation closes itself and the slot stays as it
            // was.
            if (note.notifyId == GM_MERC_CONFIRM_NOTIFY_OK)
                Dismiss();
            return;
        case GM_MERC_CHILD_CANCEL:
            // The object goes with the frame: nothing of it may be touched after this.
            if (note.notifyId == CTLBTN_NOTIFY_CLICK)
                FrameDestroy(m_frameId);
            return;
        default:
            return;
        }
    }

    // Stacks picker, preview, info text, the spinner with its text, and the button row. It clears
    // the old nodes first so that a rebuild does not add them twice, and each Begin call needs its
    // EndGroup.
    void BuildLayout() {
        // Gaps are half a line, so they follow the font: a height of 16 gives 8.
        const float line = FrameGetFontHeight(m_frameId);
        m_layout.Clear();
        m_layout.BeginColumn(3, 0, true);
        m_layout.AddFrameNode(GM_MERC_CHILD_PICKER, Ui::CLayout::LEFT | Ui::CLayout::TOP | Ui::CLayout::FLOW_V,
                              {0, PICKER_HEIGHT}, Ui::CLayout::DIMS_MIN);
        m_layout.AddMargin(line / 2, 0, 0);
        m_layout.AddFrameNode(GM_MERC_CHILD_PREVIEW, Ui::CLayout::LEFT | Ui::CLayout::TOP | Ui::CLayout::FLOW_V,
                              {PREVIEW_SIDE, PREVIEW_SIDE}, Ui::CLayout::DIMS_FIXED);
        m_layout.AddMargin(line / 2, 0, 0);
        m_layout.AddFrame(GM_MERC_CHILD_INFO_TEXT, 3, 0, true);
        m_layout.BeginRow(2, 0, true);
        m_layout.AddFrame(GM_MERC_CHILD_CHATTER, 0, 0, true);
        m_layout.AddMargin(line / 2, 0, 0);
        m_layout.AddFrame(GM_MERC_CHILD_COST_TEXT, 3, 0, true);
        m_layout.EndGroup();
        m_layout.AddMargin(line / 2, 0, 0);
        m_layout.BeginRow(2, 0, true);
        m_layout.AddFrame(GM_MERC_CHILD_RANDOM, 0, 0, true);
        m_layout.AddMargin(line / 2, 0, 0);
        m_layout.AddFrame(GM_MERC_CHILD_APPLY, 0, 0, true);
        m_layout.AddMargin(line / 2, 0, 0);
        m_layout.AddFrame(GM_MERC_CHILD_CANCEL, 0, 0, true);
        m_layout.EndGroup();
        m_layout.EndGroup();
    }

    // -1 until the first Select, afterwards a slot below GM_MERC_SLOTS.
    int32_t m_selected = -1;
    // Stays within 0 to 13 between calls, as ShowChatter indexes CHATTER_TEXTS with it unchecked.
    int32_t m_chatter = 0;
    bool m_formed = false;
    Ui::CLayout m_layout;
};

}  // namespace gmmercenaryroster

uint32_t GmMercenaryRosterProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return CtlInstanceProc<gmmercenaryroster::Roster>(hdr, data, result);
}
