// The gold edit of gmgoldedit.h.
#include "ui/game/gmgoldedit.h"

#include <algorithm>
#include <cstdio>

#include "base/rtl/assertion.h"
#include "base/rtl/str.h"
#include "client/item/itemcli.h"
#include "client/item/itemcliui.h"
#include "engine/controls/ctledit.h"
#include "engine/controls/ctlimglist.h"
#include "engine/controls/ctlscroll.h"
#include "engine/frame/frform.h"
#include "engine/frame/frinput.h"
#include "engine/frame/frtimer.h"
#include "engine/text/text.h"
#include "ui/game/gmgoldlimits.h"
#include "ui/uictlbase.h"
#include "ui/uictledit.h"
#include "ui/uictlskins.h"
#include "ui/uictltip.h"
#include "ui/uiforms.h"

namespace {

// Keeps one amount of gold between a minimum and a maximum and shows it in two number fields,
// platinum and gold. Typing and spinner steps arrive as child notifications, are checked against
// the limits and end in SetValueNotify, which stores, displays and tells the parent. Messages from
// the owner change the same state without notifying. With a style, gold changes lead to
// MaximumFromStyle, which recomputes the maximum and pulls the value down with it.
const uint32_t GOLD_EDIT_PER_PLATINUM = 1000;
const uint32_t GOLD_EDIT_NUMERIC_STYLE = 0x800000;
const uint32_t GOLD_EDIT_SPINNER_STYLE = 0x8000;
// Gold below a platinum takes three digits; platinum four, as much as the storage holds.
const uint32_t GOLD_EDIT_GOLD_CHARS = 4;
const uint32_t GOLD_EDIT_PLATINUM_CHARS = 5;
// A 32-bit amount's platinum in decimal, and the terminator.
const uint32_t GOLD_EDIT_TEXT_CHARS = 11;
const uint32_t GOLD_EDIT_GOLD_TIP = 765;
const uint32_t GOLD_EDIT_PLATINUM_TIP = 766;

// Between calls m_value equals Clamp(m_value); code that changes a limit must clamp the value
// again before it returns.
class GmGoldEdit : public UiCtlBase {
public:
    void OnCreate(void*) override;
    void OnEnable(void* data) override;
    void OnChildNotify(void* data) override;

    // Messages 70 to 76.
    bool OnMessage(uint32_t msgId, void* data, void* result);
    // The carried or stored gold changed.
    void MaximumFromStyle();

private:
    uint32_t Child(uint32_t code) const { return FrameGetChild(ThisFrame(), code); }
    uint32_t Style() const { return FrameTestStyles(ThisFrame(), ~0u); }
    void Subscribe(bool on);
    // The minimum is applied last and so wins when the limits cross: with a maximum of 300 and a
    // minimum of 800 the result is 800.
    uint32_t Clamp(uint32_t value) const { return std::max(std::min(value, m_maximum), m_minimum); }
    void WriteEdits(bool force);
    void WriteEdit(uint32_t code, uint32_t number, bool force);
    void SetValueNotify(uint32_t value);
    void OnTyped(uint32_t code);
    void Step(int64_t delta);

    uint32_t m_value = 0;
    // Stays 0 until a style or a message sets it, which holds the value at the minimum.
    uint32_t m_maximum = 0;
    uint32_t m_minimum = 0;
};

void GmGoldEdit::OnCreate(void*) {
    uint32_t frameId = ThisFrame();
    const struct {
        uint32_t code;
        const wchar_t* name;
        uint32_t chars;
    } edits[] = {{GM_GOLD_EDIT_CHILD_GOLD, L"EditGold", GOLD_EDIT_GOLD_CHARS},
                 {GM_GOLD_EDIT_CHILD_PLATINUM, L"EditPlat", GOLD_EDIT_PLATINUM_CHARS}};
    for (const auto& edit : edits) {
        uint32_t child = FrameCreate(frameId, GOLD_EDIT_NUMERIC_STYLE, edit.code, UiCtlEditProc, nullptr, edit.name);
        // The limit counts the terminator.
        CtlEditSetMaxCharCount(child, edit.chars + 1);
    }
    const struct {
        uint32_t code;
        const wchar_t* name;
        uint32_t tip;
    } icons[] = {{GM_GOLD_EDIT_CHILD_GOLD_ICON, L"IconGold", GOLD_EDIT_GOLD_TIP},
                 {GM_GOLD_EDIT_CHILD_PLATINUM_ICON, L"IconPlat", GOLD_EDIT_PLATINUM_TIP}};
    for (const auto& icon : icons) {
        uint32_t child = FrameCreate(frameId, 0, icon.code, CtlImageListProc, nullptr, icon.name);
        const wchar_t* tip = TextEncode(icon.tip);
        // The size is in bytes and includes the terminator.
        FrameSetTooltip(child, 0, UiTipProc, tip, uint32_t((StrLen(tip) + 1) * sizeof(wchar_t)));
    }
    FrameCreate(frameId, GOLD_EDIT_SPINNER_STYLE, GM_GOLD_EDIT_CHILD_GOLD_SPINNER, UiCtlSpinnerProc, nullptr,
                L"SpinGold");
    FrameCreate(frameId, GOLD_EDIT_SPINNER_STYLE, GM_GOLD_EDIT_CHILD_PLATINUM_SPINNER, UiCtlSpinnerProc, nullptr,
                L"SpinPlat");
    FrameLoadForm(frameId, UI_FORM_GM_GOLD_EDIT);
    // The children exist by now, as MaximumFromStyle may write to them and notify the parent. The
    // last, forced write fills both fields even if a new child's user data already equals the
    // number.
    Subscribe(true);
    MaximumFromStyle();
    WriteEdits(true);
}

void GmGoldEdit::Subscribe(bool on) {
    uint32_t style = Style();
    // Deposits and withdrawals depend on both amounts, the gold at one end and the room at the
    // other, so they follow both messages; the carried style needs one, and no style needs none.
    bool storage = (style & (GM_GOLD_EDIT_STYLE_DEPOSIT | GM_GOLD_EDIT_STYLE_WITHDRAW)) != 0;
    bool carried = storage || (style & GM_GOLD_EDIT_STYLE_CARRIED);
    const struct {
        bool wanted;
        uint32_t msgId;
    } messages[] = {{carried, UI_MSG_ITEM_GOLD_CHANGED}, {storage, UI_MSG_ITEM_STORAGE_GOLD_CHANGED}};
    for (const auto& message : messages) {
        if (!message.wanted)
            continue;
        if (on)
            FrameSubscribe(ThisFrame(), message.msgId);
        else
            FrameUnsubscribe(ThisFrame(), message.msgId);
    }
}

void GmGoldEdit::WriteEdit(uint32_t code, uint32_t number, bool force) {
    uint32_t edit = Child(code);
    // The user data holds the number last written, so an unchanged field keeps its text. After a
    // refused entry the text differs while that number does not, hence the force.
    if (!force && FrameGetUserData(edit) == number)
        return;
    FrameSetUserData(edit, number);
    wchar_t text[GOLD_EDIT_TEXT_CHARS];
    int charsWritten = swprintf(text, GOLD_EDIT_TEXT_CHARS, L"%u", number);
    ASSERT_MSG(charsWritten >= 0, "charsWritten != (unsigned)-1");
    CtlEditSetText(edit, text);
}

void GmGoldEdit::WriteEdits(bool force) {
    // 12,345 is written as 12 and 345, and 7009 as 7 and 9.
    WriteEdit(GM_GOLD_EDIT_CHILD_PLATINUM, m_value / GOLD_EDIT_PER_PLATINUM, force);
    WriteEdit(GM_GOLD_EDIT_CHILD_GOLD, m_value % GOLD_EDIT_PER_PLATINUM, force);
}

// The fields are written before the parent hears of the value, and it hears just of real changes:
// a step that clamps back to the old value stays silent.
void GmGoldEdit::SetValueNotify(uint32_t value) {
    uint32_t old = m_value;
    m_value = Clamp(value);
    WriteEdits(false);
    if (m_value != old)
        FrameNotify(ThisFrame(), GM_GOLD_EDIT_NOTIFY_VALUE, m_value, nullptr);
}

void GmGoldEdit::MaximumFromStyle() {
    uint32_t style = Style();
    // Without a style the function returns early and leaves the maximum that a message set. With
    // several, deposit goes before withdraw, and withdraw before carried.
    uint32_t maximum = m_maximum;
    if (style & GM_GOLD_EDIT_STYLE_DEPOSIT)
        maximum = GmGoldGetMaxDeposit();
    else if (style & GM_GOLD_EDIT_STYLE_WITHDRAW)
        maximum = GmGoldGetMaxWithdraw();
    else if (style & GM_GOLD_EDIT_STYLE_CARRIED)
        maximum = uint32_t(ItemCliGetGold());
    else
        return;
    if (maximum == m_maximum)
        return;
    // Stored before the value is clamped, since Clamp reads it. When 50,000 drops to 30,000, a
    // value of 50,000 is told as 30,000 first and the maximum after it.
    m_maximum = maximum;
    SetValueNotify(m_value);
    FrameNotify(ThisFrame(), GM_GOLD_EDIT_NOTIFY_MAXIMUM, m_maximum, nullptr);
    if (m_maximum < m_minimum)
        FrameNotify(ThisFrame(), GM_GOLD_EDIT_NOTIFY_BELOW_MINIMUM, 0, nullptr);
}

void GmGoldEdit::OnTyped(uint32_t code) {
    wchar_t text[GOLD_EDIT_TEXT_CHARS] = L"";
    CtlEditGetText(Child(code), text, GOLD_EDIT_TEXT_CHARS);
    uint64_t typed = 0;
    // Reading stops at the first character that is no digit, and an empty field counts as 0. The
    // buffer holds at most ten digits, so even times 1000 the number fits in 64 bits.
    for (const wchar_t* at = text; *at >= L'0' && *at <= L'9'; ++at)
        typed = typed * 10 + uint32_t(*at - L'0');
    // Proposals reckon in 64 bits: a typed platinum amount may pass 32 bits of gold.
    uint64_t gold = m_value % GOLD_EDIT_PER_PLATINUM;
    // The typed part replaces its own share of the value. Gold of 1000 or more carries over: 1500
    // typed at 2345 proposes 2345 - 345 + 1500 = 3500, shown as 3 and 500.
    uint64_t proposed =
        code == GM_GOLD_EDIT_CHILD_PLATINUM ? typed * GOLD_EDIT_PER_PLATINUM + gold : uint64_t(m_value) - gold + typed;
    // An entry out of range is refused and not clamped; the forced write puts the old numbers back
    // over the typed text.
    if (proposed < m_minimum || proposed > m_maximum) {
        WriteEdits(true);
        return;
    }
    SetValueNotify(uint32_t(proposed));
}

// The sum is signed and 64 bits wide, so it cannot wrap. Below zero the value stays as it is: 500
// less 1000 remains 500. From 0 up to the minimum it is clamped: 1500 less 1000 gives 800 when
// that is the minimum. Beyond 32 bits the maximum is taken.
void GmGoldEdit::Step(int64_t delta) {
    int64_t sum = int64_t(m_value) + delta;
    if (sum < 0)
        return;
    SetValueNotify(sum > int64_t(UINT32_MAX) ? m_maximum : uint32_t(sum));
}

void GmGoldEdit::OnChildNotify(void* data) {
    const auto& note = *static_cast<const FrameNotifyRecord*>(data);
    switch (note.childCode) {
    case GM_GOLD_EDIT_CHILD_GOLD:
    case GM_GOLD_EDIT_CHILD_PLATINUM:
        // Each change was taken as it was typed, so Enter and Escape alike have just the focus to
        // give up.
        if (note.notifyId == CTLEDIT_NOTIFY_CHANGED)
            OnTyped(note.childCode);
        else if (note.notifyId == CTLEDIT_NOTIFY_ENTER || note.notifyId == CTLEDIT_NOTIFY_ESCAPE)
            FrameSetFocus(0);
        return;
    case GM_GOLD_EDIT_CHILD_GOLD_SPINNER:
    case GM_GOLD_EDIT_CHILD_PLATINUM_SPINNER: {
        // Signed, so that -step is negative; negating the unsigned constant would wrap to a large
        // positive number.
        int64_t step = note.childCode == GM_GOLD_EDIT_CHILD_GOLD_SPINNER ? 1 : GOLD_EDIT_PER_PLATINUM;
        if (note.notifyId == CTLSCROLL_NOTIFY_STEP_FORWARD)
            Step(-step);
        else if (note.notifyId == CTLSCROLL_NOTIFY_STEP_BACK)
            Step(step);
        return;
    }
    default:
        return;
    }
}

void GmGoldEdit::OnEnable(void* data) {
    // Data is nonzero when the edit is enabled. On disabling, the focus is dropped just when one
    // of its own fields has it, so another window keeps its focus.
    if (reinterpret_cast<uintptr_t>(data))
        return;
    if (FrameHasFocus(Child(GM_GOLD_EDIT_CHILD_GOLD)) || FrameHasFocus(Child(GM_GOLD_EDIT_CHILD_PLATINUM)))
        FrameSetFocus(0);
}

bool GmGoldEdit::OnMessage(uint32_t msgId, void* data, void* result) {
    // The setters and the subscribe flag carry their number in the pointer itself; the two getters
    // write through result, which must point to a uint32_t.
    uint32_t amount = uint32_t(reinterpret_cast<uintptr_t>(data));
    switch (msgId) {
    case GM_GOLD_EDIT_MSG_SUBSCRIBE:
        Subscribe(amount != 0);
        return true;
    case GM_GOLD_EDIT_MSG_GET_VALUE:
        *static_cast<uint32_t*>(result) = m_value;
        return true;
    case GM_GOLD_EDIT_MSG_GET_MAXIMUM:
        *static_cast<uint32_t*>(result) = m_maximum;
        return true;
    case GM_GOLD_EDIT_MSG_SET_VALUE:
        m_value = Clamp(amount);
        break;
    case GM_GOLD_EDIT_MSG_TAKE_MAXIMUM:
        m_value = std::max(m_maximum, m_minimum);
        break;
    case GM_GOLD_EDIT_MSG_SET_MAXIMUM:
        m_maximum = amount;
        // A lowered maximum cuts the value for good; raising it later does not bring the old value
        // back.
        m_value = Clamp(m_value);
        break;
    case GM_GOLD_EDIT_MSG_SET_MINIMUM:
        m_minimum = amount;
        m_value = Clamp(m_value);
        break;
    default:
        return false;
    }
    WriteEdits(false);
    return true;
}

}  // namespace

uint32_t GmGoldEditProc(const FrameMsgHdr* hdr, void* data, void* result) {
    // The instance pointer is absent until creation has stored it, so the gold messages and 70 to
    // 76 are handled here just for a living edit. The range test relies on those ids being
    // consecutive. Creation and the rest go to UiCtlInstance.
    GmGoldEdit* edit = hdr->param && *hdr->param ? UiCtlInstanceFromParam<GmGoldEdit>(hdr) : nullptr;
    if (edit && (hdr->msgId == UI_MSG_ITEM_GOLD_CHANGED || hdr->msgId == UI_MSG_ITEM_STORAGE_GOLD_CHANGED)) {
        edit->MaximumFromStyle();
        return 0;
    }
    if (edit && hdr->msgId >= GM_GOLD_EDIT_MSG_SUBSCRIBE && hdr->msgId <= GM_GOLD_EDIT_MSG_SET_MINIMUM &&
        edit->OnMessage(hdr->msgId, data, result))
        return 0;
    return UiCtlInstance<GmGoldEdit>(hdr, data, result);
}
