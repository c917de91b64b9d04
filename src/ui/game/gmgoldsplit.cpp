// The gold split dialog of gmgoldsplit.h.
#include "ui/game/gmgoldsplit.h"

#include "base/rtl/assertion.h"
#include "client/item/itemcli.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctltext.h"
#include "engine/frame/frform.h"
#include "engine/frame/frinput.h"
#include "engine/text/text.h"
#include "ui/game/gmgoldedit.h"
#include "ui/uictlbase.h"
#include "ui/uictlbtn.h"
#include "ui/uiforms.h"

namespace {

// Builds a small dialog that asks for an amount of gold. The amount lives in the child edit, not
// in the dialog: OnCreate makes the children, and what happens later arrives through
// OnChildNotify. Notes from the edit go on to OnEditNotify, which enables OK, writes the Max
// caption or closes the dialog, while button clicks set or fetch the edit's value by message. On
// OK the parent is told the amount just before the dialog destroys itself.
const uint32_t GOLD_SPLIT_MAX_STYLE = 0x20000;
const uint32_t GOLD_SPLIT_OK_STYLE = 0x24000;
const uint32_t GOLD_SPLIT_CANCEL_STYLE = 0x22000;
const uint32_t GOLD_SPLIT_CANCEL_TEXT = 24;
// "Max (%seg1%)".
const uint32_t GOLD_SPLIT_MAX_TEXT = 963;
// Equal in number to GM_GOLD_SPLIT_NOTIFY_CHOSEN, but this one comes in from the buttons and that
// one goes out to the parent.
const uint32_t GOLD_SPLIT_BUTTON_CLICKED = 6;
// The dialog's styles that choose its edit's limit, in order; the carried gold otherwise.
const uint32_t GOLD_SPLIT_EDIT_STYLES[] = {GM_GOLD_EDIT_STYLE_DEPOSIT, GM_GOLD_EDIT_STYLE_WITHDRAW};

class GmGoldSplit : public UiCtlBase {
public:
    void OnCreate(void* data) override;
    void OnChildNotify(void* data) override;

private:
    uint32_t Child(uint32_t code) const { return FrameGetChild(ThisFrame(), code); }
    void OnEditNotify(uint32_t notifyId, uintptr_t value);
};

void GmGoldSplit::OnCreate(void* data) {
    // The data points to the create parameter's pointer, hence the two dereferences; the assertion
    // tests the inner one.
    const auto* param = *static_cast<const GmGoldSplitCreate* const*>(data);
    ASSERT_MSG(param, "msg.createParam");
    uint32_t frameId = ThisFrame();
    uint32_t prompt = FrameCreate(frameId, 0, GM_GOLD_SPLIT_CHILD_PROMPT, CtlTextProc, nullptr, L"TxtPrompt");
    CtlTextSetCodedText(prompt, param->prompt);
    FrameCreate(frameId, GOLD_SPLIT_MAX_STYLE, GM_GOLD_SPLIT_CHILD_MAX, UiCtlBtnProc, nullptr, L"BtnMax");
    uint32_t ok = FrameCreate(frameId, GOLD_SPLIT_OK_STYLE, GM_GOLD_SPLIT_CHILD_OK, UiCtlBtnProc,
                              const_cast<wchar_t*>(param->okCaption), L"BtnOk");
    // Nothing is entered yet, so OK stays disabled until the edit reports an amount other than 0.
    FrameEnable(ok, false);
    FrameCreate(frameId, GOLD_SPLIT_CANCEL_STYLE, GM_GOLD_SPLIT_CHILD_CANCEL, UiCtlBtnProc,
                const_cast<wchar_t*>(TextEncode(GOLD_SPLIT_CANCEL_TEXT)), L"BtnCancel");
    uint32_t editStyle = GM_GOLD_EDIT_STYLE_CARRIED;
    // The first match wins: a dialog with both styles gets the deposit limit.
    for (uint32_t style : GOLD_SPLIT_EDIT_STYLES) {
        if (FrameTestStyles(frameId, style)) {
            editStyle = style;
            break;
        }
    }
    // The edit is made after the buttons because OnEditNotify looks up OK and Max by code; a note
    // sent this early still finds both.
    uint32_t edit = FrameCreate(frameId, editStyle, GM_GOLD_SPLIT_CHILD_EDIT, GmGoldEditProc, nullptr, L"GoldEdit");
    FrameSetFocus(edit);
    FrameLoadForm(frameId, UI_FORM_GM_GOLD_SPLIT);
}

void GmGoldSplit::OnEditNotify(uint32_t notifyId, uintptr_t value) {
    switch (notifyId) {
    case GM_GOLD_EDIT_NOTIFY_VALUE:
        FrameEnable(Child(GM_GOLD_SPLIT_CHILD_OK), value != 0);
        break;
    case GM_GOLD_EDIT_NOTIFY_MAXIMUM:
        CtlBtnSetCodedText(Child(GM_GOLD_SPLIT_CHILD_MAX),
                           TextEncodeArgs(GOLD_SPLIT_MAX_TEXT, TEXT_PARAM_SEG1, ItemCliFormatGold(uint32_t(value), 1),
                                          TEXT_PARAM_END));
        break;
    case GM_GOLD_EDIT_NOTIFY_BELOW_MINIMUM:
        // The dialog closes without GM_GOLD_SPLIT_NOTIFY_CHOSEN, as on Cancel.
        FrameDestroy(ThisFrame());
        break;
    default:
        break;
    }
}

void GmGoldSplit::OnChildNotify(void* data) {
    const auto& note = *static_cast<const FrameNotifyRecord*>(data);
    // Handled before the click test, so an edit note that happens to carry the number 6 is not
    // taken for a button click.
    if (note.childCode == GM_GOLD_SPLIT_CHILD_EDIT) {
        OnEditNotify(note.notifyId, note.value);
        return;
    }
    if (note.notifyId != GOLD_SPLIT_BUTTON_CLICKED)
        return;
    uint32_t edit = Child(GM_GOLD_SPLIT_CHILD_EDIT);
    switch (note.childCode) {
    case GM_GOLD_SPLIT_CHILD_MAX:
        FrameSendMessage(edit, GM_GOLD_EDIT_MSG_TAKE_MAXIMUM, nullptr, nullptr);
        FrameEnable(Child(GM_GOLD_SPLIT_CHILD_OK), true);
        break;
    case GM_GOLD_SPLIT_CHILD_OK: {
        uint32_t amount = 0;
        FrameSendMessage(edit, GM_GOLD_EDIT_MSG_GET_VALUE, nullptr, &amount);
        // The parent hears the amount while the dialog still exists, so the notification must stay
        // ahead of FrameDestroy.
        FrameNotify(ThisFrame(), GM_GOLD_SPLIT_NOTIFY_CHOSEN, amount, nullptr);
        FrameDestroy(ThisFrame());
        break;
    }
    case GM_GOLD_SPLIT_CHILD_CANCEL:
        FrameDestroy(ThisFrame());
        break;
    default:
        break;
    }
}

}  // namespace

uint32_t GmGoldSplitProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return UiCtlInstance<GmGoldSplit>(hdr, data, result);
}
