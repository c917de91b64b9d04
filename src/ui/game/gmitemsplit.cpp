// The item split dialog of gmitemsplit.h.
#include "ui/game/gmitemsplit.h"

#include <cstdio>

#include "base/rtl/assertion.h"
#include "base/rtl/mem.h"
#include "client/item/itemcli.h"
#include "client/item/itemcliui.h"
#include "engine/controls/ctl.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctledit.h"
#include "engine/controls/ctlscroll.h"
#include "engine/controls/ctltext.h"
#include "engine/frame/frform.h"
#include "engine/frame/frinput.h"
#include "engine/text/text.h"
#include "ui/uictlbtn.h"
#include "ui/uictledit.h"
#include "ui/uictlskins.h"
#include "ui/uiforms.h"

namespace {

// Lets the player pick how much of an item stack to take and reports the number to the parent
// frame. GmItemSplitProc allocates an ItemSplit on create, keeps it in the frame's param and frees
// it on destroy; the messages in between work on that record. Typing, stepping and the Max button
// all end in ItemSplitSetCount, which keeps the record, the edit's text and the OK button in step.
// A change of the item rereads the stack size and lowers a count that no longer fits. OK notifies
// the parent before the frame is destroyed, while Cancel and the item's removal destroy it without
// that notification.
const uint32_t ITEM_SPLIT_BASE_FLAGS = 0x30;
const uint32_t ITEM_SPLIT_EDIT_STYLE = 0x800000;
// Seven characters and the terminator.
const uint32_t ITEM_SPLIT_EDIT_CHARS = 8;
const uint32_t ITEM_SPLIT_SPINNER_STYLE = 0x8000;
const uint32_t ITEM_SPLIT_OK_STYLE = 0x224000;
const uint32_t ITEM_SPLIT_MAX_STYLE = 0x220000;
const uint32_t ITEM_SPLIT_CANCEL_STYLE = 0x222000;
const uint32_t ITEM_SPLIT_CANCEL_TEXT = 24;
// "Max (%num1%)".
const uint32_t ITEM_SPLIT_MAX_TEXT = 962;
const uint32_t ITEM_SPLIT_BUTTON_CLICKED = 6;

// The 20-byte record of the dialog.
struct ItemSplit {
    uint32_t itemId;
    uint32_t count;
    // Zero until ItemSplitReadMaximum first runs, so a valid stack differs from it and the Max
    // button gets its first caption.
    uint32_t maxCount;
    // Only stored and handed back through the slot messages; the count logic does not use it.
    GmItemSplitSlot inventorySlot;
};

// Read straight from the data of UI_MSG_ITEM_SLOT_REMOVED, so the order of the fields must match
// the sender's words; only itemId is looked at here.
struct ItemSplitSlotRemoved {
    uint32_t inventory;
    uint32_t itemId;
    uint32_t bag;
    uint32_t slot;
};

uint32_t ItemSplitChild(const FrameMsgHdr* hdr, uint32_t code) {
    return FrameGetChild(hdr->frameId, code);
}

// Does not check count against maxCount; callers do that first. Zero is shown as an empty edit and
// disables OK, so an empty choice cannot be confirmed by the button.
void ItemSplitSetCount(const FrameMsgHdr* hdr, ItemSplit* split, uint32_t count) {
    split->count = count;
    // The largest 32-bit number has ten digits, so sixteen characters leave room for it and the
    // terminator.
    wchar_t text[16] = L"";
    if (count)
        swprintf(text, sizeof(text) / sizeof(text[0]), L"%u", count);
    CtlEditSetText(ItemSplitChild(hdr, GM_ITEM_SPLIT_CHILD_EDIT), text);
    FrameEnable(ItemSplitChild(hdr, GM_ITEM_SPLIT_CHILD_OK), count != 0);
}

// An item that no longer validates counts as a stack of 0. With 200 chosen from 250, a new size of
// 150 relabels the Max button and lowers the count to 150; a stack that grows leaves the count
// alone.
void ItemSplitReadMaximum(const FrameMsgHdr* hdr, ItemSplit* split) {
    uint32_t maximum = ItemCliValidate(split->itemId) ? ItemCliGetQuantity(split->itemId) : 0;
    if (maximum == split->maxCount)
        return;
    split->maxCount = maximum;
    CtlBtnSetCodedText(ItemSplitChild(hdr, GM_ITEM_SPLIT_CHILD_MAX),
                       TextEncodeArgs(ITEM_SPLIT_MAX_TEXT, TEXT_PARAM_NUM1, maximum, TEXT_PARAM_END));
    if (split->count > maximum)
        ItemSplitSetCount(hdr, split, maximum);
}

void ItemSplitCreate(const FrameMsgHdr* hdr, const GmItemSplitCreate* param) {
    ASSERT_MSG(param, "msg.createParam");
    ASSERT_MSG(param->itemId, "param->itemId");
    ItemSplit* split = MemNewObject<ItemSplit>(__FILE__, __LINE__);
    *split = ItemSplit{param->itemId, 0, 0, {0, 0}};
    *hdr->param = split;
    uint32_t frameId = hdr->frameId;
    uint32_t prompt = FrameCreate(frameId, 0, GM_ITEM_SPLIT_CHILD_PROMPT, CtlTextProc, nullptr, L"TxtPrompt");
    CtlTextSetCodedText(prompt, param->prompt);
    uint32_t edit =
        FrameCreate(frameId, ITEM_SPLIT_EDIT_STYLE, GM_ITEM_SPLIT_CHILD_EDIT, UiCtlEditProc, nullptr, L"EditValue");
    CtlEditSetMaxCharCount(edit, ITEM_SPLIT_EDIT_CHARS);
    uint32_t spinner = FrameCreate(frameId, ITEM_SPLIT_SPINNER_STYLE, GM_ITEM_SPLIT_CHILD_SPINNER, UiCtlSpinnerProc,
                                   nullptr, L"Spinner");
    // The spinner's own position is not read here: only its step notifications move the count,
    // which lives in the ItemSplit record.
    CtlScrollRange range = {0, 1};
    FrameSendMessage(spinner, CTLSCROLL_MSG_SET_RANGE, &range, nullptr);
    FrameCreate(frameId, ITEM_SPLIT_OK_STYLE, GM_ITEM_SPLIT_CHILD_OK, UiCtlBtnProc,
                const_cast<wchar_t*>(param->okCaption), L"BtnOk");
    FrameCreate(frameId, ITEM_SPLIT_MAX_STYLE, GM_ITEM_SPLIT_CHILD_MAX, UiCtlBtnProc, nullptr, L"BtnMax");
    FrameCreate(frameId, ITEM_SPLIT_CANCEL_STYLE, GM_ITEM_SPLIT_CHILD_CANCEL, UiCtlBtnProc,
                const_cast<wchar_t*>(TextEncode(ITEM_SPLIT_CANCEL_TEXT)), L"BtnCancel");
    FrameLoadForm(frameId, UI_FORM_GM_ITEM_SPLIT);
    FrameSubscribe(frameId, UI_MSG_ITEM_CHANGED);
    FrameSubscribe(frameId, UI_MSG_ITEM_SLOT_REMOVED);
    // Has to come after the children are created, because it writes the Max button's caption and
    // the next count goes to the edit and OK.
    ItemSplitReadMaximum(hdr, split);
    ASSERT_MSG(split->maxCount > 1, "(*data)->maxCount > 1");
    ItemSplitSetCount(hdr, split, 1);
    FrameSetFocus(edit);
}

// Text that does not parse or exceeds the stack brings back the count held before: with 1 held and
// a stack of 250, "500" shows 1 again. Writing the count back also normalizes the text, so "010"
// becomes "10".
void ItemSplitOnEdited(const FrameMsgHdr* hdr, ItemSplit* split) {
    wchar_t text[ITEM_SPLIT_EDIT_CHARS + 1] = L"";
    CtlEditGetText(ItemSplitChild(hdr, GM_ITEM_SPLIT_CHILD_EDIT), text, ITEM_SPLIT_EDIT_CHARS + 1);
    uint32_t count = 0;
    // A typed "0" passes this test and is kept as a count of 0, unlike an empty text, which fails
    // to parse.
    if (!GmItemSplitParseCount(text, &count) || count > split->maxCount)
        count = split->count;
    ItemSplitSetCount(hdr, split, count);
}

void ItemSplitStep(const FrameMsgHdr* hdr, ItemSplit* split, int32_t delta) {
    ASSERT_MSG(delta == 1 || delta == -1, "MathAbs(delta) == 1");
    int64_t count = int64_t(split->count) + delta;
    if (count != 0 && count <= int64_t(split->maxCount))
        ItemSplitSetCount(hdr, split, uint32_t(count));
}

void ItemSplitOnNotify(const FrameMsgHdr* hdr, ItemSplit* split, const FrameNotifyRecord& note) {
    switch (note.childCode) {
    case GM_ITEM_SPLIT_CHILD_EDIT:
        if (note.notifyId == CTLEDIT_NOTIFY_CHANGED)
            ItemSplitOnEdited(hdr, split);
        return;
    case GM_ITEM_SPLIT_CHILD_SPINNER:
        // Stepping back raises the count and stepping forward lowers it.
        if (note.notifyId == CTLSCROLL_NOTIFY_STEP_BACK)
            ItemSplitStep(hdr, split, 1);
        else if (note.notifyId == CTLSCROLL_NOTIFY_STEP_FORWARD)
            ItemSplitStep(hdr, split, -1);
        // Returning here keeps the edit and the spinner away from the button test below, whatever
        // ids they send.
        return;
    default:
        break;
    }
    if (note.notifyId != ITEM_SPLIT_BUTTON_CLICKED)
        return;
    if (note.childCode == GM_ITEM_SPLIT_CHILD_OK) {
        // The record lives on this stack frame, so the parent has to copy what it wants during the
        // notification.
        GmItemSplitChosen chosen = {split->itemId, split->count};
        FrameNotify(hdr->frameId, GM_ITEM_SPLIT_NOTIFY_CHOSEN, reinterpret_cast<uintptr_t>(&chosen), nullptr);
        // Destroying the frame leads to the destroy message, which frees split; nothing may read
        // the record after this call.
        FrameDestroy(hdr->frameId);
    } else if (note.childCode == GM_ITEM_SPLIT_CHILD_MAX) {
        ItemSplitSetCount(hdr, split, split->maxCount);
        FrameSetFocus(ItemSplitChild(hdr, GM_ITEM_SPLIT_CHILD_EDIT));
    } else if (note.childCode == GM_ITEM_SPLIT_CHILD_CANCEL) {
        FrameDestroy(hdr->frameId);
    }
}

}  // namespace

bool GmItemSplitParseCount(const wchar_t* text, uint32_t* count) {
    if (!*text)
        return false;
    uint64_t value = 0;
    for (; *text; ++text) {
        if (*text < L'0' || *text > L'9')
            return false;
        value = value * 10 + uint32_t(*text - L'0');
        // Checked after each digit, so value is at most UINT32_MAX before the next multiplication
        // and cannot overflow 64 bits. For "4294967296" the last digit makes 429496729 * 10 + 6,
        // one above the limit. On failure *count is left untouched.
        if (value > UINT32_MAX)
            return false;
    }
    *count = uint32_t(value);
    return true;
}

uint32_t GmItemSplitProc(const FrameMsgHdr* hdr, void* data, void* result) {
    switch (hdr->msgId) {
    case FRAME_MSG_BASE_QUERY: {
        auto* query = static_cast<FrameBaseQuery*>(data);
        query->baseProc = CtlDefDlgProc;
        query->baseFlags = ITEM_SPLIT_BASE_FLAGS;
        return 0;
    }
    case FRAME_MSG_CREATE:
        if (hdr->frameId)
            ItemSplitCreate(hdr, *static_cast<const GmItemSplitCreate* const*>(data));
        return FrameDefProc(hdr, data, result);
    default:
        break;
    }
    // Messages can find no record, before creation or after destruction; those go to the default
    // handling.
    auto* split = hdr->param ? static_cast<ItemSplit*>(*hdr->param) : nullptr;
    if (!hdr->frameId || !split)
        return FrameDefProc(hdr, data, result);
    switch (hdr->msgId) {
    case FRAME_MSG_DESTROY:
        MemDeleteObject(split);
        *hdr->param = nullptr;
        // Leaves the switch instead of returning, so the default handling sees the destroy message
        // too.
        break;
    case FRAME_MSG_NOTIFY:
        ItemSplitOnNotify(hdr, split, *static_cast<const FrameNotifyRecord*>(data));
        return 0;
    case GM_ITEM_SPLIT_MSG_GET_SLOT:
        ASSERT_MSG(result, "inventorySlot");
        *static_cast<GmItemSplitSlot*>(result) = split->inventorySlot;
        return 0;
    case GM_ITEM_SPLIT_MSG_SET_SLOT:
        split->inventorySlot = *static_cast<const GmItemSplitSlot*>(data);
        return 0;
    case UI_MSG_ITEM_CHANGED:
        if (*static_cast<const uint32_t*>(data) == split->itemId)
            ItemSplitReadMaximum(hdr, split);
        return 0;
    case UI_MSG_ITEM_SLOT_REMOVED:
        if (static_cast<const ItemSplitSlotRemoved*>(data)->itemId == split->itemId)
            FrameDestroy(hdr->frameId);
        return 0;
    default:
        break;
    }
    return FrameDefProc(hdr, data, result);
}
