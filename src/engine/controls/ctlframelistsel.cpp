// The selection class of ctlframelist.h: one selected item, told to the item and to the parent.
#include "base/rtl/assertion.h"
#include "engine/controls/ctl.h"
#include "engine/controls/ctlframelist.h"

namespace {

// The code means something only while hasSelection is set: 0 is a valid item code, and clearing
// leaves the old code in place.
struct FrameSelState {
    uint32_t frameId = 0;
    uint32_t hasSelection = 0;
    uint32_t code = 0;
};

// The flag drops before anyone is told, so a handler that asks for the selection meanwhile sees
// none, and a nested Clear returns at once. The item hears of it before the parent.
void Clear(FrameSelState* s) {
    if (!s->hasSelection)
        return;
    s->hasSelection = 0;
    if (uint32_t item = FrameGetChild(s->frameId, s->code))
        FrameSendMessage(item, CTL_FRAMELIST_ITEM_DESELECTED, nullptr, nullptr);
    if (FrameIsValid(s->frameId))
        FrameNotify(s->frameId, CTL_FRAMELIST_NOTIFY_DESELECTED, s->code, nullptr);
}

// Selecting the item that is already selected tells nobody. Otherwise the old selection is ended
// first: going from 1 to 2, item 1 and the parent hear of the deselection, then item 2 and the
// parent of the selection.
void FrameSelect(FrameSelState* s, uint32_t code) {
    uint32_t item = FrameGetChild(s->frameId, code);
    ASSERT_MSG(item, "itemFrameId");
    ASSERT_MSG(!item || FrameIsShown(item), "FrameIsShown(itemFrameId)");
    if (!item || (s->hasSelection && s->code == code))
        return;
    Clear(s);
    if (!FrameIsValid(s->frameId) || !FrameIsValid(item))
        return;
    // The state is written before the messages go out, so a handler that asks for the selection
    // already gets the new code.
    s->hasSelection = 1;
    s->code = code;
    FrameSendMessage(item, CTL_FRAMELIST_ITEM_SELECTED, nullptr, nullptr);
    if (FrameIsValid(s->frameId))
        FrameNotify(s->frameId, CTL_FRAMELIST_NOTIFY_SELECTED, code, nullptr);
}

// Walks in one direction past hidden siblings and gives 0 when it runs out of them.
uint32_t ShownSibling(uint32_t frameId, uint32_t item, uint32_t relation) {
    uint32_t sibling = FrameGetRelative(frameId, relation, item);
    while (sibling && !FrameIsShown(sibling))
        sibling = FrameGetRelative(frameId, relation, sibling);
    return sibling;
}

// The selected item is going: the selection moves to a shown neighbour or is cleared.
void OnGoing(FrameSelState* s, uint32_t style, uint32_t code) {
    // Only the selected item's going matters. The flag is tested as well because the code outlives
    // a cleared selection.
    if (!s->hasSelection || s->code != code)
        return;
    uint32_t item = FrameGetChild(s->frameId, code);
    uint32_t heir = 0;
    if (item && (style & CTL_FRAMELIST_STYLE_KEEP_SELECTION)) {
        // The next shown item is preferred, then the previous one. Of the shown items 0, 1 and 2,
        // losing 1 selects 2 and losing 2 selects 1; a lone item has no heir, so the selection is
        // cleared.
        heir = ShownSibling(s->frameId, item, FRAME_REL_NEXT_SIBLING);
        if (!heir)
            heir = ShownSibling(s->frameId, item, FRAME_REL_PREV_SIBLING);
    }
    // FrameSelect clears the old selection itself, so the item that goes is still told before its
    // heir is selected.
    if (heir)
        FrameSelect(s, FrameGetChildCode(heir));
    else
        Clear(s);
}

// Answers true for the messages the class ends itself.
bool FrameSelOnMessage(FrameSelState* s, const FrameMsgHdr* hdr, void* data, void* result) {
    switch (hdr->msgId) {
    case CTL_FRAMELIST_MSG_CLEAR_SELECTION:
        Clear(s);
        return true;
    case CTL_FRAMELIST_MSG_GET_SELECTION:
        ASSERT_MSG(result, "selection");
        // Without a selection the code is the last one selected, or 0 if there was none, so a
        // caller must look at hasSelection first.
        if (result)
            *static_cast<CtlFrameListSelection*>(result) = {s->hasSelection, s->code};
        return true;
    case CTL_FRAMELIST_MSG_SELECT:
        // The code travels in the data pointer's own value, as CtlFrameListSelect packs it;
        // nothing is pointed to.
        FrameSelect(s, uint32_t(uintptr_t(data)));
        return true;
    case CTL_FRAMELIST_MSG_CLEAR:
        // The selection ends while the items still stand, so the selected one can be told.
        // Answering false then lets the base class do the clearing.
        Clear(s);
        return false;
    case CTL_FRAMELIST_MSG_REMOVE_ITEM:
        // This must run before the base class removes the item, since the search for an heir
        // starts from the item's place among its siblings.
        OnGoing(s, hdr->style, uint32_t(uintptr_t(data)));
        return false;
    case CTL_FRAMELIST_MSG_SHOW_ITEM: {
        const auto* show = static_cast<const CtlFrameListShow*>(data);
        // Hiding the selected item counts as its going; showing an item leaves the selection
        // alone.
        if (!show->show)
            OnGoing(s, hdr->style, show->code);
        return false;
    }
    case FRAME_MSG_NOTIFY: {
        const auto* record = static_cast<const FrameNotifyRecord*>(data);
        // An item asks its list by notification, and childCode says which item it is. The two
        // requests handled here end here; other notifications go on to the base class.
        if (record->notifyId == CTL_FRAMELIST_ITEM_NOTIFY_SELECT_ME) {
            FrameSelect(s, record->childCode);
            return true;
        }
        if (record->notifyId == CTL_FRAMELIST_ITEM_NOTIFY_GOING) {
            OnGoing(s, hdr->style, record->childCode);
            return true;
        }
        return false;
    }
    default:
        return false;
    }
}

}  // namespace

uint32_t CtlFrameListSelectProc(const FrameMsgHdr* hdr, void* data, void* result) {
    switch (hdr->msgId) {
    case FRAME_MSG_BASE_QUERY:
        static_cast<FrameBaseQuery*>(data)->baseProc = CtlFrameListProc;
        return 0;
    case FRAME_MSG_CLASS_INIT:
    case FRAME_MSG_CLASS_SHUTDOWN:
        return 0;
    case FRAME_MSG_CREATE:
        CtlInstanceCreate<FrameSelState>(hdr)->frameId = hdr->frameId;
        return 0;
    case FRAME_MSG_DESTROY:
        CtlInstanceDestroy<FrameSelState>(hdr);
        return 0;
    default:
        break;
    }
    // A message without a frame has no instance state to work on, so it goes straight on.
    if (!hdr->frameId)
        return FrameDefProc(hdr, data, result);
    FrameSelState* s = CtlInstanceFromParam<FrameSelState>(hdr);
    // The selection looks at each message before the base class does, while an item about to be
    // removed or hidden is still in place and shown.
    if (FrameSelOnMessage(s, hdr, data, result))
        return 1;
    uint32_t answer = FrameDefProc(hdr, data, result);
    // The first item added is selected.
    if (hdr->msgId == CTL_FRAMELIST_MSG_ADD_ITEM && (hdr->style & CTL_FRAMELIST_STYLE_SELECT_FIRST) &&
        FrameIsValid(hdr->frameId)) {
        // The base class has added the item by now. A first child without a next sibling is the
        // only item, so a list that was emptied and filled again selects its first item anew,
        // while a later add selects nothing.
        uint32_t first = FrameGetRelative(hdr->frameId, FRAME_REL_FIRST_CHILD, 0);
        if (first && !FrameGetRelative(hdr->frameId, FRAME_REL_NEXT_SIBLING, first))
            FrameSelect(s, FrameGetChildCode(first));
    }
    return answer;
}

void CtlFrameListClearSelection(uint32_t frameId) {
    FrameSendMessage(frameId, CTL_FRAMELIST_MSG_CLEAR_SELECTION, nullptr, nullptr);
}

CtlFrameListSelection CtlFrameListGetSelection(uint32_t frameId) {
    // This stands as the answer when the frame does not fill in the selection.
    CtlFrameListSelection selection = {0, 0};
    FrameSendMessage(frameId, CTL_FRAMELIST_MSG_GET_SELECTION, nullptr, &selection);
    return selection;
}

void CtlFrameListSelect(uint32_t frameId, uint32_t code) {
    FrameSendMessage(frameId, CTL_FRAMELIST_MSG_SELECT, reinterpret_cast<void*>(uintptr_t(code)), nullptr);
}
