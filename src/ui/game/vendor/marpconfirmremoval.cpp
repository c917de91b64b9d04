// The removal confirmation dialog of marpconfirmremoval.h.
#include "ui/game/vendor/marpconfirmremoval.h"

#include <algorithm>
#include <optional>

#include "base/rtl/assertion.h"
#include "base/rtl/mem.h"
#include "client/item/itemcli.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctltextmlctl.h"
#include "engine/frame/frtext.h"
#include "engine/text/text.h"
#include "ui/uictlbtn.h"
#include "ui/uictldlg.h"

namespace {

// Asks the user to confirm a removal, with a message chosen by reason and an accept and a cancel
// button, and tells the parent which was chosen. The dialog's state is allocated on creation,
// hangs from the frame's parameter slot and is freed on destruction. The parent may store an agent
// and an inventory slot in it through messages, and reads them back while it handles the answer.
// The dialog does not remove the item itself; it passes the target item's id along with the
// answer. One function does both measuring and placing, so the two agree on the arrangement.
const uint32_t DIALOG_STYLE = 0x30;
const uint32_t ACCEPT_STYLE = 0x24300;
const uint32_t CANCEL_STYLE = 0x22300;
const uint32_t TEXT_STYLE = 0x300;
const TextId TEXT_ACCEPT = 23;
const TextId TEXT_CANCEL = 24;
const uint32_t ITEM_NAME_FLAGS = 247;
const uint32_t NOTIFY_CLICK = 6;
const uint32_t DIALOG_CLASS_PARAM = 1;

// The message text of each reason; 0 where the reason has none.
const TextId REASON_TEXTS[MARKETPLACE_CONFIRM_REMOVAL_REASONS] = {
    78775, 0, 79421, 78776, 78777, 78778, 78779, 78779, 78779, 78779,
};

// Owned by the frame: Create allocates it, and the destroy message frees it.
struct MarpConfirmRemoval {
    uint32_t m_frameId = 0;
    uint32_t m_targetItemId = 0;
    // Changes just the name in the message; the answer and the item query use the target item. 0
    // means the target's own name is shown.
    uint32_t m_displayItemId = 0;
    uint32_t m_removalReason = 0;
    // Optional, because 0 could not be told apart from a value that was never set; reading either
    // context before it is set fails an assertion.
    std::optional<uint32_t> m_contextAgentId;
    std::optional<std::pair<uint32_t, uint32_t>> m_contextInventorySlot;
};

// Valid from the create message until the destroy message; outside that span the slot is null.
MarpConfirmRemoval* Dialog(const FrameMsgHdr* hdr) {
    return static_cast<MarpConfirmRemoval*>(*hdr->param);
}

void CreateButton(uint32_t frameId, uint32_t style, uint32_t code, TextId text) {
    uint32_t button = FrameCreate(frameId, style, code, UiCtlBtnProc, nullptr, nullptr);
    CtlBtnSetCodedText(button, TextEncode(text));
    FrameSetClassFlags(button, UiCtlBtnProc, UI_CTL_BTN_MIN_100, 0);
}

// Needs the text child to exist and the reason to have been checked, since it indexes the table
// without a check of its own.
void SetMessage(const MarpConfirmRemoval& dialog) {
    uint32_t shown = dialog.m_displayItemId ? dialog.m_displayItemId : dialog.m_targetItemId;
    const wchar_t* name = nullptr;
    ItemCliBuildName(shown, ITEM_NAME_FLAGS, 0, 0, &name, nullptr);
    CtlTextMlSetCodedText(FrameGetChild(dialog.m_frameId, MARP_CONFIRM_REMOVAL_CHILD_TEXT),
                          TextEncodeArgs(REASON_TEXTS[dialog.m_removalReason], TEXT_PARAM_SEG1, name,
                                         TEXT_PARAM_END));
}

void Create(const FrameMsgHdr* hdr, const void* data) {
    ASSERT_MSG(!*hdr->param, "!*hdr.param");
    // The message data points to the create parameter pointer, hence the double indirection;
    // missing data gives null and is caught by the next assertion.
    const auto* param = data ? *static_cast<const MarpConfirmRemovalParam* const*>(data) : nullptr;
    ASSERT_MSG(param, "msg.createParam");
    ASSERT_MSG(param->targetItemId, "m_targetItemId");
    // The range test comes before the table lookup. A reason in range but without a text is
    // refused as well: reason 1 has entry 0 and fails, while reason 2 has 79421 and passes.
    ASSERT_MSG(param->removalReason < MARKETPLACE_CONFIRM_REMOVAL_REASONS && REASON_TEXTS[param->removalReason],
               "No valid case for switch variable");
    auto* dialog = MemNewObject<MarpConfirmRemoval>(__FILE__, __LINE__);
    dialog->m_frameId = hdr->frameId;
    dialog->m_targetItemId = param->targetItemId;
    dialog->m_displayItemId = param->displayItemId;
    dialog->m_removalReason = param->removalReason;
    *hdr->param = dialog;
    CreateButton(hdr->frameId, ACCEPT_STYLE, MARP_CONFIRM_REMOVAL_CHILD_ACCEPT, TEXT_ACCEPT);
    CreateButton(hdr->frameId, CANCEL_STYLE, MARP_CONFIRM_REMOVAL_CHILD_CANCEL, TEXT_CANCEL);
    FrameCreate(hdr->frameId, TEXT_STYLE, MARP_CONFIRM_REMOVAL_CHILD_TEXT, CtlTextMlProc, nullptr, nullptr);
    // Comes last, as it looks up the text child that was just created.
    SetMessage(*dialog);
}

// The parent hears the answer while the dialog still stands, so it can read its context back.
void Answer(const MarpConfirmRemoval& dialog, uint32_t notifyId) {
    // The id is copied first because the parent may destroy the dialog while handling the notice,
    // which frees the state that this reference points to.
    uint32_t frameId = dialog.m_frameId;
    FrameNotify(frameId, notifyId, dialog.m_targetItemId, nullptr);
    // The dialog closes itself unless the parent has already done so or has begun to.
    if (FrameIsValid(frameId) && !FrameIsDestroying(frameId))
        FrameDestroy(frameId);
}

// Reacts to clicks of the two buttons; other notices and other children are ignored.
void OnNotify(const MarpConfirmRemoval& dialog, const FrameNotifyRecord& note) {
    if (note.notifyId != NOTIFY_CLICK)
        return;
    if (note.childCode == MARP_CONFIRM_REMOVAL_CHILD_ACCEPT)
        Answer(dialog, MARP_CONFIRM_REMOVAL_NOTIFY_ACCEPTED);
    else if (note.childCode == MARP_CONFIRM_REMOVAL_CHILD_CANCEL)
        Answer(dialog, MARP_CONFIRM_REMOVAL_NOTIFY_CANCELLED);
}

// Measures a child against a given width, passing 0 as the height.
Vec2 Measured(uint32_t frameId, uint32_t child, float width) {
    Vec2 size;
    FrameMeasure(&size, FrameGetChild(frameId, child), Vec2{width, 0});
    return size;
}

// The text fills the width at the top, a font height's gap below it, then the two buttons side
// by side; the width is what the buttons need.
Vec2 Arrange(uint32_t frameId, float width, float height, bool place) {
    Vec2 accept = Measured(frameId, MARP_CONFIRM_REMOVAL_CHILD_ACCEPT, 0);
    Vec2 cancel = Measured(frameId, MARP_CONFIRM_REMOVAL_CHILD_CANCEL, 0);
    // When measuring, the passed width is ignored and replaced by the sum of the button widths;
    // when placing, the client width is kept.
    if (!place)
        width = accept.x + cancel.x;
    // The text is measured after the width is settled, because its height depends on how it wraps.
    Vec2 text = Measured(frameId, MARP_CONFIRM_REMOVAL_CHILD_TEXT, width);
    float font = FrameGetFontHeight(frameId);
    if (place) {
        // The vertical axis runs upwards, so the top is at height - text.y and the buttons stand
        // at 0. With buttons 100 by 20, text 40 high and a font height of 12, the measured size is
        // 200 by 72; placed in that, the text covers 32 to 72 and the buttons 0 to 20, which
        // leaves a gap of 12.
        FrameSetRect(FrameGetChild(frameId, MARP_CONFIRM_REMOVAL_CHILD_TEXT), Vec2{0, height - text.y},
                     Vec2{width, text.y});
        FrameSetRect(FrameGetChild(frameId, MARP_CONFIRM_REMOVAL_CHILD_ACCEPT), Vec2{0, 0}, accept);
        FrameSetRect(FrameGetChild(frameId, MARP_CONFIRM_REMOVAL_CHILD_CANCEL), Vec2{accept.x, 0}, cancel);
    }
    // The taller button sets the height of the row.
    return Vec2{width, text.y + font + std::max(accept.y, cancel.y)};
}

// Checks the caller's output pointer before a query writes through it; the text names the missing
// value in the assertion.
template <typename T>
T* Result(void* result, const char* what) {
    ASSERT_MSG(result, what);
    return static_cast<T*>(result);
}

}  // namespace

// Cases that break go on to the default handler after their own work, so the frame's normal
// creation, closing and destruction still take place. Cases that return 0 are finished here.
uint32_t MarpConfirmRemovalProc(const FrameMsgHdr* hdr, void* data, void* result) {
    uint32_t frameId = hdr->frameId;
    switch (hdr->msgId) {
    case FRAME_MSG_BASE_QUERY: *static_cast<FrameBaseQuery*>(data)->style |= DIALOG_STYLE; break;
    case FRAME_MSG_CREATE: Create(hdr, data); break;
    // The dialog class is pushed once creation is complete, when the state and the children are
    // already in place.
    case FRAME_MSG_CREATED: FramePushClass(frameId, UiCtlDlgProc, DIALOG_CLASS_PARAM); break;
    case FRAME_MSG_CLOSE_QUERY:
        // Closing the window by other means than the buttons counts as cancelling. The frame is
        // not destroyed here; the message goes on to the default handler.
        FrameNotify(frameId, MARP_CONFIRM_REMOVAL_NOTIFY_CANCELLED, Dialog(hdr)->m_targetItemId, nullptr);
        break;
    case FRAME_MSG_DESTROY:
        // The slot is cleared after the state is freed, so a message that comes later finds null
        // and not a stale pointer.
        MemDeleteObject(Dialog(hdr));
        *hdr->param = nullptr;
        break;
    case FRAME_MSG_NOTIFY: OnNotify(*Dialog(hdr), *static_cast<const FrameNotifyRecord*>(data)); return 0;
    case FRAME_MSG_LAYOUT: {
        const auto& layout = *static_cast<const FrameMsgLayout*>(data);
        Arrange(frameId, layout.clientWidth, layout.clientHeight, true);
        return 0;
    }
    case FRAME_MSG_MEASURE:
        *static_cast<const FrameMsgMeasure*>(data)->result = Arrange(frameId, 0, 0, false);
        return 0;
    case MARP_CONFIRM_REMOVAL_MSG_GET_ITEM: *Result<uint32_t>(result, "itemId") = Dialog(hdr)->m_targetItemId; return 0;
    case MARP_CONFIRM_REMOVAL_MSG_GET_AGENT: {
        const auto& agent = Dialog(hdr)->m_contextAgentId;
        // The parent must have set the agent first; there is no default to fall back on.
        ASSERT_MSG(agent, "m_contextAgentId");
        *Result<uint32_t>(result, "agentId") = *agent;
        return 0;
    }
    case MARP_CONFIRM_REMOVAL_MSG_GET_SLOT: {
        const auto& slot = Dialog(hdr)->m_contextInventorySlot;
        ASSERT_MSG(slot, "m_contextInventorySlot");
        // The caller must provide room for two values, as both halves of the slot are written.
        uint32_t* out = Result<uint32_t>(result, "inventorySlot");
        out[0] = slot->first;
        out[1] = slot->second;
        return 0;
    }
    case MARP_CONFIRM_REMOVAL_MSG_SET_AGENT:
        // The id travels in the pointer itself, so 0 is stored as a set value and does not clear
        // the context.
        Dialog(hdr)->m_contextAgentId = uint32_t(reinterpret_cast<uintptr_t>(data));
        return 0;
    case MARP_CONFIRM_REMOVAL_MSG_SET_SLOT: {
        // Here the data is a real pointer to two values. They are copied, so the caller's array
        // need not outlive the message.
        const auto* slot = static_cast<const uint32_t*>(data);
        Dialog(hdr)->m_contextInventorySlot = std::make_pair(slot[0], slot[1]);
        return 0;
    }
    default: break;
    }
    return FrameDefProc(hdr, data, result);
}
