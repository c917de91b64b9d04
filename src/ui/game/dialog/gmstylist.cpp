// The stylist window of gmstylist.h: its choices, their limits, Random, the gender swap and the
// confirmed change it sends.
#include "ui/game/dialog/gmstylist.h"

#include "base/rtl/log.h"
#include "base/rtl/random.h"
#include "client/char/cli/chcliapi.h"
#include "engine/controls/ctl.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctldlgmsg.h"
#include "engine/controls/ctlslider.h"
#include "engine/controls/ctltext.h"
#include "engine/frame/frform.h"
#include "engine/text/text.h"
#include "ui/uiapi.h"
#include "ui/uictlbtn.h"
#include "ui/uictldlg.h"
#include "ui/uictlskins.h"
#include "ui/uiforms.h"

namespace gmstylist {

const uint32_t STYLIST_WARNING = 2;
const uint32_t BUTTON_STYLE = UI_CTL_BTN_STYLE_ART;
const uint32_t CHECK_STYLE = CTLBTN_STYLE_CHECKBOX | FRAME_STYLE_PARENT_RELAYOUT;
const uint32_t PREVIEW_STYLE = 0x1040;
// The confirmation: a question with the second icon and two buttons.
const uint32_t CONFIRM_STYLE = 0x254000;
const uint32_t APPLY_SOUND = 144759;
// The appearance word holds the size offset by this bias, and the mask wraps the result to 0 to
// 15. A stored 4 reads as (4 - 8) & 15 = 12, and a stored 11 as 3.
const uint32_t SIZE_BIAS = 8;
const uint32_t SIZE_MASK = 15;
// The base appearance the pickers get after a gender swap keeps the middle size.
const uint32_t PICKER_BASE_SIZE = 8;

const uint32_t TEXT_GENDER = 84439, TEXT_HELM = 84440, TEXT_APPLY = 87740, TEXT_CANCEL = 24, TEXT_RANDOM = 34;
const uint32_t TEXT_CONFIRM = 87543, TEXT_CONFIRM_SWAPPED = 87544, TEXT_YES = 25, TEXT_NO = 26;

struct Label {
    const wchar_t* name;
    uint32_t text;
};
// A label's place here is its child code: FaceLabel gets GM_STYLIST_CHILD_LABEL_FIRST + 0 = 20 and
// ScaleLabel gets 23. Reordering the rows therefore changes the codes.
const Label LABELS[] = {{L"FaceLabel", 84436}, {L"StyleLabel", 84434}, {L"ColorLabel", 84435},
                        {L"ScaleLabel", 84438}, {L"SkinColorLabel", 84437}};

// The five choices, each with its picker (or slider), the preview's message and the appearance
// slot it varies.
enum Choice { CHOICE_STYLE, CHOICE_COLOR, CHOICE_FACE, CHOICE_SKIN, CHOICE_SIZE, CHOICES };
// Rows are indexed by Choice, so they must stay in the enum's order. CHOICE_SIZE has to remain the
// last choice, because the loops that stop before it are the ones that address pickers, and the
// size has a slider instead.
struct ChoiceRow {
    uint32_t control;
    const wchar_t* name;
    uint32_t previewMsg;
    uint32_t slot;
};
const ChoiceRow CHOICE_ROWS[CHOICES] = {
    {GM_STYLIST_CHILD_HAIR_STYLE, L"HairStylePicker", GM_STYLIST_PREVIEW_MSG_HAIR_STYLE, GM_STYLIST_SLOT_HAIR_STYLE},
    {GM_STYLIST_CHILD_HAIR_COLOR, L"HairColorPicker", GM_STYLIST_PREVIEW_MSG_HAIR_COLOR, GM_STYLIST_SLOT_HAIR_COLOR},
    {GM_STYLIST_CHILD_FACE, L"FacePicker", GM_STYLIST_PREVIEW_MSG_FACE, GM_STYLIST_SLOT_FACE},
    {GM_STYLIST_CHILD_SKIN_COLOR, L"SkinColorPicker", GM_STYLIST_PREVIEW_MSG_SKIN_COLOR, GM_STYLIST_SLOT_SKIN_COLOR},
    {GM_STYLIST_CHILD_SIZE, L"SizeSlider", GM_STYLIST_PREVIEW_MSG_SIZE, GM_STYLIST_SLOT_SIZE},
};
// Random draws the hair colour, the hair style, the face and the skin colour, never the size.
const Choice RANDOM_ORDER[] = {CHOICE_FACE, CHOICE_COLOR, CHOICE_STYLE, CHOICE_SKIN};

// Each change runs the same path: a child's notification reaches OnNotify, Set limits the value,
// stores it and passes it to the preview and the control, and UpdateApply compares the stored
// values with the look the window opened with. The appearance word itself is not edited along the
// way; Composed builds the new one from m_appearance and m_value when it is needed.
class Stylist : public CtlInstance {
public:
    void OnCreate(void*) override {
        CreateChildren();
        m_appearance = GmStylistCurrentAppearance();
        m_profession = CharCliAppearanceUnpack(GM_STYLIST_SLOT_PROFESSION, m_appearance);
        m_current[CHOICE_STYLE] = int32_t(CharCliAppearanceUnpack(GM_STYLIST_SLOT_HAIR_STYLE, m_appearance));
        m_current[CHOICE_COLOR] = int32_t(CharCliAppearanceUnpack(GM_STYLIST_SLOT_HAIR_COLOR, m_appearance));
        m_current[CHOICE_FACE] = int32_t(CharCliAppearanceUnpack(GM_STYLIST_SLOT_FACE, m_appearance));
        m_current[CHOICE_SKIN] = int32_t(CharCliAppearanceUnpack(GM_STYLIST_SLOT_SKIN_COLOR, m_appearance));
        m_current[CHOICE_SIZE] =
            int32_t((CharCliAppearanceUnpack(GM_STYLIST_SLOT_SIZE, m_appearance) - SIZE_BIAS) & SIZE_MASK);
        // Leaves before limits, picker bases or selections are sent, so the strips stay without
        // options. Cancel is not among the disabled buttons, so the window can still be closed.
        if (!GmStylistKnowsProfession(m_profession)) {
            // The appearance comes from the server: without tables for its profession nothing can be chosen.
            LogMsg(STYLIST_WARNING, "GmStylist: profession %u has no appearance tables; nothing can be chosen",
                   m_profession);
            for (uint32_t code : {GM_STYLIST_CHILD_APPLY, GM_STYLIST_CHILD_RANDOM, GM_STYLIST_CHILD_GENDER})
                FrameEnable(Child(code), false);
            return;
        }
        // The order matters from here. SendHighest and SexSwapped read m_swap, Set limits against
        // m_highest, UpdateApply needs m_value filled in, and the refresh scrolls each strip to
        // the option that Set selected.
        SetSwap(false);
        SendHighest();
        SendPickerBase(SexSwapped(m_appearance));
        for (uint32_t choice = 0; choice < CHOICES; ++choice)
            Set(Choice(choice), m_current[choice]);
        UpdateApply();
        RefreshPickers();
    }

    bool OnMessage(const FrameMsgHdr* hdr, void* data, void*, uint32_t*) override {
        if (hdr->msgId == FRAME_MSG_NOTIFY)
            OnNotify(*static_cast<const FrameNotifyRecord*>(data));
        return false;
    }

private:
    uint32_t Child(uint32_t code) const { return FrameGetChild(m_frameId, code); }

    void CreateChildren() {
        CreateButton(GM_STYLIST_CHILD_GENDER, CHECK_STYLE, TEXT_GENDER, L"CheckboxGender");
        CreateButton(GM_STYLIST_CHILD_HELM, CHECK_STYLE, TEXT_HELM, L"CheckboxHelm");
        CreateButton(GM_STYLIST_CHILD_APPLY, BUTTON_STYLE, TEXT_APPLY, L"Apply");
        CreateButton(GM_STYLIST_CHILD_CANCEL, BUTTON_STYLE, TEXT_CANCEL, L"Cancel");
        CreateButton(GM_STYLIST_CHILD_RANDOM, BUTTON_STYLE, TEXT_RANDOM, L"Random");
        FrameCreate(m_frameId, PREVIEW_STYLE, GM_STYLIST_CHILD_PREVIEW, GmStylistPreviewProc, nullptr, L"Preview");
        for (uint32_t label = 0; label < sizeof(LABELS) / sizeof(LABELS[0]); ++label)
            FrameCreate(m_frameId, 0, GM_STYLIST_CHILD_LABEL_FIRST + label, CtlTextProc,
                        const_cast<wchar_t*>(TextEncode(LABELS[label].text)), LABELS[label].name);
        for (uint32_t choice = 0; choice < CHOICE_SIZE; ++choice) {
            const ChoiceRow& row = CHOICE_ROWS[choice];
            const uint32_t picker = FrameCreate(m_frameId, 0, row.control, GmStylistOptionsProc, nullptr, row.name);
            // The message takes a plain void pointer and the row is const, so a local copy is
            // sent.
            uint32_t slot = row.slot;
            FrameSendMessage(picker, GM_STYLIST_PICKER_MSG_SET_SLOT, &slot, nullptr);
        }
        const uint32_t slider =
            FrameCreate(m_frameId, 0, GM_STYLIST_CHILD_SIZE, UiCtlSliderProc, nullptr, CHOICE_ROWS[CHOICE_SIZE].name);
        CtlSliderSetRange(slider, CtlSliderRange{0, int32_t(GM_STYLIST_SIZE_MAX)});
        FrameLoadForm(m_frameId, UI_FORM_GM_VIEW_HAIR);
    }

    void CreateButton(uint32_t code, uint32_t style, uint32_t caption, const wchar_t* name) {
        FrameCreate(m_frameId, style, code, UiCtlBtnProc, const_cast<wchar_t*>(TextEncode(caption)), name);
    }

    // Reads the box itself, whereas m_swap holds the state last passed to SetSwap. By the time a
    // click on the box is notified, its check has already changed.
    bool Swapped() const { return CtlBtnIsChecked(Child(GM_STYLIST_CHILD_GENDER)); }

    // ~0u is out of range for each slot, so the composition leaves them all alone and only the sex
    // can change. At its call in OnCreate m_swap is false, so the bits come back as they were.
    uint32_t SexSwapped(uint32_t bits) const {
        return GmStylistComposeAppearance(bits, ~0u, ~0u, ~0u, ~0u, ~0u, m_swap);
    }

    void SetSwap(bool swap) {
        m_swap = swap;
        uint32_t value = swap ? 1 : 0;
        FrameSendMessage(Child(GM_STYLIST_CHILD_PREVIEW), GM_STYLIST_PREVIEW_MSG_SWAP, &value, nullptr);
    }

    void SendHighest() {
        // The exclusive or gives the sex being shown: a stored 1 with the swap on asks for the
        // limits of sex 0.
        const uint32_t sex = CharCliAppearanceUnpack(GM_STYLIST_SLOT_SEX, m_appearance) ^ (m_swap ? 1 : 0);
        const GmStylistHighest highest = GmStylistGetHighest(m_profession, sex);
        m_highest[CHOICE_STYLE] = highest.hairStyle;
        m_highest[CHOICE_COLOR] = highest.hairColor;
        m_highest[CHOICE_FACE] = highest.face;
        m_highest[CHOICE_SKIN] = highest.skinColor;
        // No picker is told this limit; it is kept for Set. The slider has its own fixed range
        // from CreateChildren.
        m_highest[CHOICE_SIZE] = highest.size;
        for (uint32_t choice = 0; choice < CHOICE_SIZE; ++choice)
            FrameSendMessage(Child(CHOICE_ROWS[choice].control), GM_STYLIST_PICKER_MSG_SET_HIGHEST, &m_highest[choice],
                             nullptr);
    }

    void SendPickerBase(uint32_t base) {
        for (uint32_t choice = 0; choice < CHOICE_SIZE; ++choice)
            FrameSendMessage(Child(CHOICE_ROWS[choice].control), GM_STYLIST_PICKER_MSG_SET_BASE, &base, nullptr);
    }

    void RefreshPickers() {
        for (uint32_t choice = 0; choice < CHOICE_SIZE; ++choice)
            FrameSendMessage(Child(CHOICE_ROWS[choice].control), GM_STYLIST_PICKER_MSG_REFRESH, nullptr, nullptr);
    }

    // One past the last option wraps to the first; further out sticks at the last.
    void Set(Choice choice, int32_t value) {
        // With a highest of 4, a value of 5 becomes 0 and 6 becomes 4. With a highest of -1, 0
        // stays 0 and anything greater becomes -1, which the composition reads as "leave this slot
        // alone".
        const int32_t highest = m_highest[choice];
        if (value == highest + 1)
            value = 0;
        else if (value > highest)
            value = highest;
        // The slider reports both changes and its release, and a gender swap sets every choice
        // again, so an unchanged size stops here and is not sent to the preview twice. The
        // pickers' choices are sent even when unchanged.
        if (choice == CHOICE_SIZE && value == m_value[CHOICE_SIZE])
            return;
        m_value[choice] = value;
        const ChoiceRow& row = CHOICE_ROWS[choice];
        uint32_t sent = uint32_t(value);
        FrameSendMessage(Child(GM_STYLIST_CHILD_PREVIEW), row.previewMsg, &sent, nullptr);
        if (choice == CHOICE_SIZE)
            CtlSliderSetValue(Child(row.control), value);
        else
            FrameSendMessage(Child(row.control), GM_STYLIST_PICKER_MSG_SELECT, &sent, nullptr);
    }

    // Compares with the look at opening, not with the previous choice, so going back to the
    // original values disables Apply again. A checked gender box is enough to enable it.
    void UpdateApply() {
        bool changed = Swapped();
        for (uint32_t choice = 0; choice < CHOICES; ++choice)
            changed = changed || m_value[choice] != m_current[choice];
        FrameEnable(Child(GM_STYLIST_CHILD_APPLY), changed);
    }

    // The composition takes the skin before the face, unlike the order of Choice. Size and swap
    // are parameters because the pickers' base uses a fixed size, while the change that is sent
    // uses the chosen one.
    uint32_t Composed(uint32_t size, bool swap) const {
        return GmStylistComposeAppearance(m_appearance, uint32_t(m_value[CHOICE_STYLE]), uint32_t(m_value[CHOICE_COLOR]),
                                          uint32_t(m_value[CHOICE_SKIN]), uint32_t(m_value[CHOICE_FACE]), size, swap);
    }

    void Randomize() {
        const uint32_t sex = CharCliAppearanceUnpack(GM_STYLIST_SLOT_SEX, m_appearance) ^ (m_swap ? 1 : 0);
        for (Choice choice : RANDOM_ORDER) {
            // Counts for the sex being shown. The check for 0 keeps the remainder below from
            // dividing by zero; with a count of 5, a draw of 13 chooses option 3.
            const uint32_t count = GmStylistChoiceCount(CHOICE_ROWS[choice].slot, m_profession, sex);
            if (count)
                Set(choice, int32_t(RandomGet() % count));
        }
        // A draw may hit the current look again, so Apply can end up disabled after Random.
        UpdateApply();
    }

    void SwapGender() {
        // m_swap has to change first, since SendHighest derives the sex from it, and the new
        // limits must be in place before the values are set again.
        SetSwap(Swapped());
        SendHighest();
        // Fits the old choices to the new limits by the rule of Set: a style one past the new
        // highest becomes 0, one further out becomes the highest. The base sent below is composed
        // from these adjusted values.
        for (uint32_t choice = 0; choice < CHOICES; ++choice)
            Set(Choice(choice), m_value[choice]);
        UpdateApply();
        SendPickerBase(Composed(PICKER_BASE_SIZE, m_swap));
        // The strips were rebuilt for the other sex: their new options are shown.
        RefreshPickers();
    }

    // Only asks. The box is a child of this window, so its answer comes back through OnNotify
    // under GM_STYLIST_CHILD_CONFIRM; button 6 is Yes and button 4 is No.
    void Confirm() {
        DlgMsgCreate create = {TextEncode(Swapped() ? TEXT_CONFIRM_SWAPPED : TEXT_CONFIRM)};
        const uint32_t box =
            FrameCreate(m_frameId, CONFIRM_STYLE, GM_STYLIST_CHILD_CONFIRM, UiCtlMsgBoxProc, &create, nullptr);
        FramePushClass(box, UiCtlDlgProc, 0);
        FrameSendMessage(box, DLGMSG_MSG_SET_BUTTON_6, const_cast<wchar_t*>(TextEncode(TEXT_YES)), nullptr);
        FrameSendMessage(box, DLGMSG_MSG_SET_BUTTON_4, const_cast<wchar_t*>(TextEncode(TEXT_NO)), nullptr);
    }

    void Send() {
        // Composed when Yes is pressed, from the values and the gender box as they stand then.
        // This must precede FrameDestroy, because the box is a child of the window being
        // destroyed.
        CharCliStylistChange(Composed(uint32_t(m_value[CHOICE_SIZE]), Swapped()));
        UiPlaySound(APPLY_SOUND, false);
        FrameDestroy(m_frameId);
    }

    void OnNotify(const FrameNotifyRecord& note) {
        switch (note.childCode) {
        case GM_STYLIST_CHILD_HAIR_STYLE:
        case GM_STYLIST_CHILD_HAIR_COLOR:
        case GM_STYLIST_CHILD_FACE:
        case GM_STYLIST_CHILD_SKIN_COLOR:
            if (note.notifyId == GM_STYLIST_NOTIFY_CHOSEN) {
                Set(ChoiceOf(note.childCode), int32_t(note.value));
                UpdateApply();
            }
            break;
        case GM_STYLIST_CHILD_SIZE:
            if (note.notifyId == CTLSLIDER_NOTIFY_CHANGED || note.notifyId == CTLSLIDER_NOTIFY_RELEASED) {
                // The value is read from the slider, not taken from the notification.
                Set(CHOICE_SIZE, CtlSliderGetValue(Child(GM_STYLIST_CHILD_SIZE)));
                UpdateApply();
            }
            break;
        case GM_STYLIST_CHILD_CONFIRM:
            // No needs no handling here: nothing is sent and the window stays open with its
            // choices.
            if (note.notifyId == DLGMSG_NOTIFY_BUTTON_6)
                Send();
            break;
        default: OnButton(note); break;
        }
    }

    void OnButton(const FrameNotifyRecord& note) {
        if (note.notifyId != CTLBTN_NOTIFY_CLICK)
            return;
        switch (note.childCode) {
        case GM_STYLIST_CHILD_RANDOM: Randomize(); break;
        case GM_STYLIST_CHILD_GENDER: SwapGender(); break;
        // Affects the preview alone. Head gear is no part of the composed appearance, so Apply is
        // not updated.
        case GM_STYLIST_CHILD_HELM: {
            uint32_t shown = Checked(GM_STYLIST_CHILD_HELM);
            FrameSendMessage(Child(GM_STYLIST_CHILD_PREVIEW), GM_STYLIST_PREVIEW_MSG_HEAD_GEAR, &shown, nullptr);
            break;
        }
        case GM_STYLIST_CHILD_APPLY: Confirm(); break;
        case GM_STYLIST_CHILD_CANCEL: FrameDestroy(m_frameId); break;
        default: break;
        }
    }

    uint32_t Checked(uint32_t code) const { return CtlBtnIsChecked(Child(code)) ? 1 : 0; }

    // The search has no end check, so the control must be in CHOICE_ROWS; OnNotify passes only the
    // four picker codes. Code 16, the face picker, gives CHOICE_FACE.
    static Choice ChoiceOf(uint32_t control) {
        uint32_t choice = 0;
        while (CHOICE_ROWS[choice].control != control)
            ++choice;
        return Choice(choice);
    }

    uint32_t m_appearance = 0;
    uint32_t m_profession = 0;
    bool m_swap = false;
    // The look at opening, written only in OnCreate; UpdateApply measures changes against it.
    int32_t m_current[CHOICES] = {};
    // Starts at -1, which no size from 0 to 15 equals, so the first Set of the size is always
    // passed on. Starting at 0 would make Set skip a character of size 0, and the preview would
    // never be told.
    int32_t m_value[CHOICES] = {-1, -1, -1, -1, -1};
    // The highest index of each choice for the shown sex, not a count; -1 where there is none.
    // SendHighest must fill it before Set is called.
    int32_t m_highest[CHOICES] = {};
};

}  // namespace gmstylist

uint32_t GmHairStyleProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return CtlInstanceProc<gmstylist::Stylist>(hdr, data, result);
}
