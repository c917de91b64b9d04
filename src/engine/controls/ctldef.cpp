// The default procedures and the tab-stop walk of ctl.h.
#include "engine/controls/ctl.h"

#include "engine/frame/frcontent.h"
#include "engine/frame/frinput.h"

namespace {

// Gives controls and dialogs their default message handling and moves the focus between tab stops.
// Tab in a control, or a dialog that is activated, clicked or focused, leads to
// CtlFocusNextTabStop, which walks the frame tree and offers enabled, visible controls to a
// predicate until one accepts. Walk carries the start, direction and predicate unchanged through
// the recursion.
struct Walk {
    uint32_t startId;
    bool backwards;
    CtlFocusPredicate predicate;
    uintptr_t user;
};

uint32_t FirstChild(uint32_t frameId, bool backwards) {
    return FrameGetRelative(frameId, backwards ? FRAME_REL_LAST_CHILD : FRAME_REL_FIRST_CHILD, 0);
}

uint32_t NextSibling(uint32_t parentId, uint32_t frameId, bool backwards) {
    return FrameGetRelative(parentId, backwards ? FRAME_REL_PREV_SIBLING : FRAME_REL_NEXT_SIBLING, frameId);
}

// The filters must come before the predicate, because a predicate may act as it accepts:
// CtlFocusIfTabStop sets the focus.
bool TryCandidate(uint32_t frameId, const Walk& walk) {
    if (!FrameHasClass(frameId, CtlDefProc) || !FrameIsEnabledInTree(frameId) || !FrameIsVisible(frameId))
        return false;
    return walk.predicate(frameId, walk.user);
}

// Children are tried before their parent; reaching the start frame ends the whole walk.
bool SearchSubtree(uint32_t frameId, const Walk& walk) {
    // True here means "stop", not "accepted". If the start X sits in a group and the walk wraps
    // around the dialog back into that group, it ends at X without asking the predicate again.
    if (frameId == walk.startId)
        return true;
    for (uint32_t child = FirstChild(frameId, walk.backwards); child;
         child = NextSibling(frameId, child, walk.backwards)) {
        if (SearchSubtree(child, walk))
            return true;
    }
    return TryCandidate(frameId, walk);
}

bool SearchChildren(uint32_t frameId, const Walk& walk) {
    for (uint32_t child = FirstChild(frameId, walk.backwards); child;
         child = NextSibling(frameId, child, walk.backwards)) {
        if (SearchSubtree(child, walk))
            return true;
    }
    return false;
}

uint32_t FindDialog(uint32_t frameId) {
    for (uint32_t ancestor = FrameGetParent(frameId); ancestor; ancestor = FrameGetParent(ancestor)) {
        if (FrameHasClass(ancestor, CtlDefDlgProc))
            return ancestor;
    }
    return 0;
}

void FocusFirstTabStop(uint32_t dialogId) {
    // The first child is passed as the start without CTL_FOCUS_SKIP_START, so it and its children
    // are candidates too.
    uint32_t first = FrameGetRelative(dialogId, FRAME_REL_FIRST_CHILD, 0);
    if (first)
        CtlFocusNextTabStop(first, 0, CtlFocusIfTabStop, 0);
}

void EnableDescendants(uint32_t frameId, bool enable) {
    for (uint32_t child = FrameGetRelative(frameId, FRAME_REL_FIRST_CHILD, 0); child;
         child = FrameGetRelative(frameId, FRAME_REL_NEXT_SIBLING, child)) {
        // Skips the whole subtree, so descendants of such a child keep their state as well.
        if (FrameTestStyles(child, CTL_STYLE_KEEP_ENABLED))
            continue;
        FrameEnable(child, enable);
        // Handling the change may destroy the child, so it is checked again before the descent.
        if (FrameIsValid(child))
            EnableDescendants(child, enable);
    }
}

void OnKeyDown(uint32_t frameId, const FrameMsgKey& key) {
    if (key.key != KEY_TAB || !FindDialog(frameId))
        return;
    // Modifier value 0 walks forwards and 4 backwards; Tab with another value leaves the focus
    // alone.
    if (key.modifiers == 0)
        CtlFocusNextTabStop(frameId, CTL_FOCUS_SKIP_START, CtlFocusIfTabStop, 0);
    else if (key.modifiers == 4)
        CtlFocusNextTabStop(frameId, CTL_FOCUS_SKIP_START | CTL_FOCUS_BACKWARDS, CtlFocusIfTabStop, 0);
}

}  // namespace

bool CtlFocusIfTabStop(uint32_t frameId, uintptr_t) {
    if (!FrameTestStyles(frameId, CTL_STYLE_TABSTOP))
        return false;
    FrameSetFocus(frameId);
    return true;
}

bool CtlFocusNextTabStop(uint32_t startId, uint32_t flags, CtlFocusPredicate predicate, uintptr_t user) {
    ASSERT_MSG(startId, "frameId");
    const Walk walk = {startId, (flags & CTL_FOCUS_BACKWARDS) != 0, predicate, user};
    // SearchChildren is used because SearchSubtree would stop at once on the start frame itself.
    if (!(flags & CTL_FOCUS_SKIP_START) && SearchChildren(startId, walk))
        return true;
    if (!(flags & CTL_FOCUS_SKIP_START) && TryCandidate(startId, walk))
        return true;
    uint32_t current = startId;
    for (;;) {
        uint32_t parent = FrameGetParent(current);
        if (!parent)
            return false;
        uint32_t sibling = NextSibling(parent, current, walk.backwards);
        if (!sibling) {
            // Past the last sibling the walk climbs until the parent is a dialog, then wraps to
            // that dialog's first child, or its last when going backwards. Tab thus cycles inside
            // the nearest dialog.
            if (!FrameHasClass(parent, CtlDefDlgProc)) {
                current = parent;
                continue;
            }
            sibling = FirstChild(parent, walk.backwards);
            ASSERT_MSG(sibling, "frameId");
        }
        // A full round among the siblings has found nobody. Without this test the wrap would loop
        // forever.
        if (sibling == startId)
            return false;
        if (SearchChildren(sibling, walk) || TryCandidate(sibling, walk))
            return true;
        current = sibling;
    }
}

uint32_t CtlDefProc(const FrameMsgHdr* hdr, void* data, void* result) {
    switch (hdr->msgId) {
    case FRAME_MSG_DRAW:
        // This layer's draw ends here and does not reach FrameDefProc.
        if (static_cast<const FrameMsgDrawLayer*>(data)->value1 == 0)
            return 0;
        break;
    case FRAME_MSG_BASE_QUERY:
        static_cast<FrameBaseQuery*>(data)->baseProc = FrameBaseProc;
        break;
    case FRAME_MSG_CREATE:
        ASSERT_MSG(FrameHasClass(hdr->frameId, CtlDefProc), "FrameHasClass(frameId, CtlDefProc)");
        break;
    case FRAME_MSG_KEY_DOWN:
        OnKeyDown(hdr->frameId, *static_cast<const FrameMsgKey*>(data));
        break;
    case FRAME_MSG_MOUSE_DOWN:
        if (static_cast<const FrameMsgMouse*>(data)->button == 0 && (hdr->style & CTL_STYLE_TABSTOP))
            FrameSetFocus(hdr->frameId);
        break;
    default:
        break;
    }
    return FrameDefProc(hdr, data, result);
}

uint32_t CtlDefDlgProc(const FrameMsgHdr* hdr, void* data, void* result) {
    uint32_t frameId = hdr->frameId;
    switch (hdr->msgId) {
    case FRAME_MSG_ACTIVATE:
    case FRAME_MSG_MOUSE_DOWN:
        // Null data ends the case for an activation only; a mouse press shares the code below.
        if (hdr->msgId == FRAME_MSG_ACTIVATE && !data)
            break;
        // A focus already inside the dialog is kept.
        if (!FrameIsAncestor(frameId, FrameGetFocus()))
            FocusFirstTabStop(frameId);
        break;
    case FRAME_MSG_BASE_QUERY:
        static_cast<FrameBaseQuery*>(data)->baseProc = FrameBaseProc;
        break;
    case FRAME_MSG_CREATE:
        ASSERT_MSG(FrameHasClass(frameId, CtlDefDlgProc), "FrameHasClass(frameId, CtlDefDlgProc)");
        break;
    case FRAME_MSG_ENABLE:
        // `data` is a flag here, not a pointer to a record.
        EnableDescendants(frameId, data != nullptr);
        break;
    case FRAME_MSG_FOCUS:
        if (!data)
            break;
        FocusFirstTabStop(frameId);
        // The dialog does not keep the focus: if no tab stop took it, it is cleared.
        if (FrameGetFocus() == frameId)
            FrameSetFocus(0);
        break;
    default:
        break;
    }
    return FrameDefProc(hdr, data, result);
}
