// The quantity control of vnquantity.h.
#include "ui/game/vendor/vnquantity.h"

#include <cwchar>

#include "base/rtl/assertion.h"
#include "base/rtl/mem.h"
#include "engine/controls/ctledit.h"
#include "engine/controls/ctlscroll.h"
#include "engine/controls/ctltext.h"
#include "engine/frame/frform.h"
#include "engine/frame/frinput.h"
#include "engine/text/text.h"
#include "ui/uictledit.h"
#include "ui/uictlskins.h"
#include "ui/uiforms.h"

namespace {

// Lets the user pick a number by typing it or by stepping a spinner, and keeps it within a step
// and a maximum. Creation allocates the state, hangs it on the frame's param slot and builds the
// children; later messages fetch it from there until destruction frees it. After creation, typed,
// stepped and set numbers all pass through QuantityStore, which clamps them and tells whether
// anything changed. A change made by the user is announced with a notification, while one made by
// message just rewrites the edit.
const uint32_t LABEL_STYLE = 0x28000;
const uint32_t EDIT_STYLE = 0x800000;
const uint32_t SPINNER_STYLE = 0x8000;
const TextId TEXT_LABEL = 1044;
// Ten digits hold every 32-bit value.
const uint32_t EDIT_CHARS = 10;

// One per control, owned by the frame through *hdr->param. The defaults stand when no create
// parameter is given.
struct VnQuantity {
    uint32_t m_frameId = 0;
    // Also the smallest quantity, unless the maximum is lower. With 0 there is no rounding and the
    // spinner moves nothing.
    uint32_t m_step = 1;
    uint32_t m_maximum = 1;
    // The clamped quantity; the edit may show another number while the user is typing.
    uint32_t m_value = 1;
};

// Above the maximum the maximum, else below the step the step, else rounded down to a multiple
// of the step: the maximum wins, even when it is no multiple of the step, and even over a step
// larger than itself, so a page never asks for more than it allows.
uint32_t QuantityClamp(uint32_t candidate, uint32_t step, uint32_t maximum) {
    // With step 10 and maximum 30, 35 gives 30, 3 gives 10 and 17 gives 10. With maximum 4, 3
    // gives 4, because the step does not fit under it.
    if (candidate > maximum)
        return maximum;
    if (candidate < step)
        return step < maximum ? step : maximum;
    // The test for 0 keeps the remainder from dividing by zero.
    return step ? candidate - candidate % step : candidate;
}

// Valid from the create message until destroy, which empties the slot.
VnQuantity* VnQuantityGet(const FrameMsgHdr* hdr) {
    ASSERT_MSG(*hdr->param, "*hdr.param");
    return static_cast<VnQuantity*>(*hdr->param);
}

uint32_t QuantityEdit(const VnQuantity& quantity) {
    return FrameGetChild(quantity.m_frameId, VN_QUANTITY_CHILD_EDIT);
}

// Replaces whatever was typed with the stored quantity.
void VnQuantityUpdateEdit(const VnQuantity& quantity) {
    wchar_t text[EDIT_CHARS + 1];
    int written = swprintf(text, EDIT_CHARS + 1, L"%u", quantity.m_value);
    ASSERT_MSG(written >= 0, "charsWritten != (unsigned)-1");
    CtlEditSetText(QuantityEdit(quantity), text);
}

// The edit admits digits only; a number past the 32-bit range counts as the largest value, so
// that a long number asks for the maximum instead of wrapping to a small one.
uint32_t QuantityParse(const wchar_t* text) {
    // The test after each digit keeps the sum below 2^32 before the next multiplication, so 64
    // bits cannot overflow. Empty text gives 0, which the clamp then raises.
    uint64_t value = 0;
    for (; *text >= L'0' && *text <= L'9'; ++text) {
        value = value * 10 + uint32_t(*text - L'0');
        if (value > UINT32_MAX)
            return UINT32_MAX;
    }
    return uint32_t(value);
}

// Stores a changed value; answers whether it changed.
bool QuantityStore(VnQuantity* quantity, uint32_t candidate) {
    uint32_t value = QuantityClamp(candidate, quantity->m_step, quantity->m_maximum);
    // Compared after clamping: typing 50 when the value and the maximum are both 20 counts as no
    // change, so no notification goes out.
    if (value == quantity->m_value)
        return false;
    quantity->m_value = value;
    return true;
}

void QuantityCreate(const FrameMsgHdr* hdr, const void* data) {
    ASSERT_MSG(!*hdr->param, "!*hdr.param");
    auto* quantity = MemNewObject<VnQuantity>(__FILE__, __LINE__);
    // Must be set before VnQuantityUpdateEdit, which finds the edit through this frame.
    quantity->m_frameId = hdr->frameId;
    *hdr->param = quantity;
    uint32_t label = FrameCreate(hdr->frameId, LABEL_STYLE, VN_QUANTITY_CHILD_LABEL, CtlTextProc, nullptr, L"TxtLabel");
    CtlTextSetCodedText(label, TextEncode(TEXT_LABEL));
    uint32_t edit = FrameCreate(hdr->frameId, EDIT_STYLE, VN_QUANTITY_CHILD_EDIT, UiCtlEditProc, nullptr, L"Edit");
    CtlEditSetMaxCharCount(edit, EDIT_CHARS + 1);
    uint32_t spinner =
        FrameCreate(hdr->frameId, SPINNER_STYLE, VN_QUANTITY_CHILD_SPINNER, UiCtlSpinnerProc, nullptr, L"Spinner");
    // This is not the quantity's range: QuantityOnSpinner looks at the step notices alone and does
    // the arithmetic on m_value.
    CtlScrollRange range = {0, 1};
    FrameSendMessage(spinner, CTLSCROLL_MSG_SET_RANGE, &range, nullptr);
    // The data points to a pointer to the record, hence the double indirection; either may be
    // null.
    if (const auto* param = data ? *static_cast<const VnQuantityCreate* const*>(data) : nullptr) {
        quantity->m_step = param->step;
        quantity->m_maximum = param->maximum;
        quantity->m_value = QuantityClamp(param->value, param->step, param->maximum);
    }
    VnQuantityUpdateEdit(*quantity);
    FrameLoadForm(hdr->frameId, UI_FORM_VN_QUANTITY);
}

void QuantityOnEdit(VnQuantity* quantity, uint32_t notifyId) {
    switch (notifyId) {
    // With step 10 and maximum 100, typing 2 stores 10 and going on to 25 stores 20, each with a
    // notification if the value changed. The edit still reads 25 until focus is lost, then 20.
    case CTLEDIT_NOTIFY_CHANGED: {
        wchar_t text[EDIT_CHARS + 1] = L"";
        CtlEditGetText(QuantityEdit(*quantity), text, EDIT_CHARS + 1);
        // The text stays as typed until the edit is left.
        if (QuantityStore(quantity, QuantityParse(text)))
            FrameNotify(quantity->m_frameId, VN_QUANTITY_NOTIFY_CHANGED, quantity->m_value, nullptr);
        break;
    }
    case CTLEDIT_NOTIFY_FOCUS_LOST: VnQuantityUpdateEdit(*quantity); break;
    // Escape does not bring back the earlier number; like Enter and Tab it just gives up the
    // focus.
    case CTLEDIT_NOTIFY_ENTER:
    case CTLEDIT_NOTIFY_ESCAPE:
    case CTLEDIT_NOTIFY_TAB: FrameSetFocus(0); break;
    default: break;
    }
}

void QuantityOnSpinner(VnQuantity* quantity, uint32_t notifyId) {
    // The spinner's forward step is its down arrow.
    uint32_t candidate;
    if (notifyId == CTLSCROLL_NOTIFY_STEP_FORWARD) {
        // Unsigned subtraction wraps below zero: 3 - 5 gives 4294967294, which is above 3, so the
        // step is taken instead. Without the test the clamp would jump to the maximum.
        candidate = quantity->m_value - quantity->m_step;
        if (candidate > quantity->m_value)
            candidate = quantity->m_step;
    } else if (notifyId == CTLSCROLL_NOTIFY_STEP_BACK) {
        // The mirror case: 4294967295 + 1 wraps to 0, which the clamp would turn into the smallest
        // quantity instead of the maximum.
        candidate = quantity->m_value + quantity->m_step;
        if (candidate < quantity->m_value)
            candidate = quantity->m_maximum;
    } else {
        return;
    }
    if (!QuantityStore(quantity, candidate))
        return;
    VnQuantityUpdateEdit(*quantity);
    FrameNotify(quantity->m_frameId, VN_QUANTITY_NOTIFY_CHANGED, quantity->m_value, nullptr);
}

// Sends no notification, as the change comes from a message and not from the user.
void QuantitySetValue(VnQuantity* quantity, uint32_t candidate) {
    if (QuantityStore(quantity, candidate))
        VnQuantityUpdateEdit(*quantity);
}

}  // namespace

uint32_t VnQuantityProc(const FrameMsgHdr* hdr, void* data, void* result) {
    switch (hdr->msgId) {
    case FRAME_MSG_CREATE: QuantityCreate(hdr, data); break;
    case FRAME_MSG_DESTROY:
        MemDeleteObject(VnQuantityGet(hdr));
        *hdr->param = nullptr;
        break;
    case FRAME_MSG_NOTIFY: {
        const auto& note = *static_cast<const FrameNotifyRecord*>(data);
        if (note.childCode == VN_QUANTITY_CHILD_EDIT)
            QuantityOnEdit(VnQuantityGet(hdr), note.notifyId);
        else if (note.childCode == VN_QUANTITY_CHILD_SPINNER)
            QuantityOnSpinner(VnQuantityGet(hdr), note.notifyId);
        return 0;
    }
    case VN_QUANTITY_MSG_GET_VALUE:
        ASSERT_MSG(result, "value");
        *static_cast<uint32_t*>(result) = VnQuantityGet(hdr)->m_value;
        return 0;
    // Leaves the current value as it is; the new step counts from the next number stored. Send it
    // before the maximum or the value if those should follow it.
    case VN_QUANTITY_MSG_SET_STEP: VnQuantityGet(hdr)->m_step = uint32_t(reinterpret_cast<uintptr_t>(data)); return 0;
    case VN_QUANTITY_MSG_SET_MAXIMUM: {
        VnQuantity* quantity = VnQuantityGet(hdr);
        quantity->m_maximum = uint32_t(reinterpret_cast<uintptr_t>(data));
        // Clamps the present value again: with step 1, a value of 20 drops to 15 when the maximum
        // becomes 15, and the edit follows.
        QuantitySetValue(quantity, quantity->m_value);
        return 0;
    }
    case VN_QUANTITY_MSG_SET_VALUE: QuantitySetValue(VnQuantityGet(hdr), uint32_t(reinterpret_cast<uintptr_t>(data))); return 0;
    default: break;
    }
    // Create and destroy also end here after their own work.
    return FrameDefProc(hdr, data, result);
}
