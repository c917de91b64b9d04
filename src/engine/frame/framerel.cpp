// The frame tree of frame.h and frameint.h: parents and children in child and depth order, the
// code and name tables, popups and overlays.
#include <cstddef>

#include "base/rtl/assertion.h"
#include "base/rtl/str.h"
#include "engine/frame/frcache.h"
#include "engine/frame/frameint.h"

namespace {

// The containers chain through link fields inside the relations themselves, which the offsets
// locate, so a frame must leave them before its memory goes.
struct FrameTreeState {
    // Every frame in creation order, so the first is the root.
    THashTable<FrameRelation, FrameRelKey> codes{int32_t(offsetof(FrameRelation, codeLink))};
    // Keyed by parent and name hash. Of several siblings with the same name only the first is
    // entered.
    THashTable<FrameNameNode, FrameRelKey> names{int32_t(offsetof(FrameNameNode, link))};
    // Popups in stacking order, the top last.
    TList<FrameRelation> popups{int32_t(offsetof(FrameRelation, layerLink))};
    // Shares `layerLink` with the popups, so a frame can stand in one of the two lists but not in
    // both.
    TList<FrameRelation> overlays{int32_t(offsetof(FrameRelation, layerLink))};
};

// The local static is built on the first call, so the tree exists for whichever code asks first.
FrameTreeState& Tree() {
    static FrameTreeState s_tree;
    return s_tree;
}

// Matches only direct children of the root, recognised by a parent that has no parent itself. The
// same code deeper in the tree does not count.
bool IsRootChild(const FrameRelation* relation, uint32_t code) {
    const FrameRelation* parent = relation->m_keyCode.m_parent;
    return parent && !parent->m_keyCode.m_parent && relation->m_keyCode.m_value == code;
}

// `gained` travels by value inside the pointer argument, 1 for activated and 0 for deactivated; it
// must not be dereferenced.
void SendActivate(FrameRelation* node, uint32_t gained) {
    IFrameSend(node->frame, FRAME_MSG_ACTIVATE, reinterpret_cast<void*>(uintptr_t(gained)), nullptr);
}

// Brings `node` (null: none) to the front of the popups. The tooltip stays above every popup, and
// a tooltip shown as a drag begins stays above the drag frame.
void ActivatePopup(FrameRelation* node) {
    TList<FrameRelation>& popups = Tree().popups;
    FrameCacheInvalidate();
    // The id is read before anything is sent, because the handler of the outgoing popup may
    // destroy `node`, and its pointer could not be asked afterwards.
    uint32_t frameId = node ? node->frame->msg.id : 0;
    if (FrameRelation* top = popups.Tail())
        SendActivate(top, 0);
    if (!node || !IFrameAlive(frameId))
        return;
    if (IsRootChild(node, FRAME_CODE_TOOLTIP)) {
        if (popups.Tail() != node)
            popups.Link(node);
    } else if (IsRootChild(node, FRAME_CODE_DRAG)) {
        FrameRelation* below = popups.Tail() ? popups.Prev(popups.Tail()) : nullptr;
        if (below && !IsRootChild(below, FRAME_CODE_DRAG))
            popups.Link(below);
    } else {
        // Searches down from the top for the first ordinary popup other than `node` and places
        // `node` just above it. With A, B and the tooltip stacked in that order, activating A
        // gives B, A, tooltip.
        for (FrameRelation* other = popups.Tail(); other; other = popups.Prev(other)) {
            if (other == node || IsRootChild(other, FRAME_CODE_TOOLTIP) || IsRootChild(other, FRAME_CODE_DRAG))
                continue;
            popups.Link(node, LIST_LINK_AFTER, other);
            break;
        }
    }
    SendActivate(node, 1);
}

// A marker is a relation that keeps a walk's place in a sibling list. Having no parent identifies
// it there, since the root, the one frame without a parent, is not linked into such a list.
bool IsMarker(const FrameRelation* relation) {
    return !relation->m_keyCode.m_parent;
}

// The first frame from `node` on (`node` included) in the direction, markers skipped.
FrameRelation* SkipMarkers(const TList<FrameRelation>& list, FrameRelation* node, bool forward) {
    while (node && IsMarker(node))
        node = forward ? list.Next(node) : list.Prev(node);
    return node;
}

// Links the frame among its siblings in depth order, after those of the same depth.
void LinkByDepth(FrameRelation* relation) {
    FrameRelation* parent = const_cast<FrameRelation*>(relation->m_keyCode.m_parent);
    TList<FrameRelation>& list = parent->m_depthList;
    // Taken out first, so that the search does not meet the frame itself at its old place.
    list.Unlink(relation);
    FrameRelation* before = SkipMarkers(list, list.Head(), true);
    // Passing equal depths puts the newest last among them: 0 added to 0, 0, 5 lands just before
    // the 5. `before` ends up null when no sibling is deeper.
    while (before && before->depth <= relation->depth)
        before = SkipMarkers(list, list.Next(before), true);
    list.Link(relation, LIST_LINK_BEFORE, before);
    FrameCacheInvalidate();
}

// `from` must already be in `list`, as the step follows its links. Null at the end of the list
// means there is nothing further.
FrameRelation* Step(const TList<FrameRelation>& list, FrameRelation* from, bool forward) {
    ASSERT_MSG(from, "node");
    if (!from)
        return nullptr;
    return SkipMarkers(list, forward ? list.Next(from) : list.Prev(from), forward);
}

// The list a relation code walks, the link of that list, whether it walks forward, and whether it
// starts at an end.
struct RelationWalk {
    TList<FrameRelation>* list;
    TLink<FrameRelation> FrameRelation::*link;
    bool forward;
    bool fromEnd;
};

const auto CHILD_LINK = &FrameRelation::childLink;
const auto DEPTH_LINK = &FrameRelation::depthLink;

// `relation` is the parent whose lists are walked, for the next and previous codes too. An unknown
// code returns false and leaves `walk` unset, so callers must test the result before reading it.
bool WalkOf(FrameRelation* relation, uint32_t code, RelationWalk* walk) {
    TList<FrameRelation>* children = &relation->m_childList;
    TList<FrameRelation>* depths = &relation->m_depthList;
    switch (code) {
    case FRAME_REL_FIRST_DEPTH: *walk = {depths, DEPTH_LINK, true, true}; return true;
    case FRAME_REL_FIRST_CHILD: *walk = {children, CHILD_LINK, true, true}; return true;
    case FRAME_REL_NEXT_DEPTH: *walk = {depths, DEPTH_LINK, true, false}; return true;
    case FRAME_REL_LAST_CHILD: *walk = {children, CHILD_LINK, false, true}; return true;
    case FRAME_REL_PREV_DEPTH: *walk = {depths, DEPTH_LINK, false, false}; return true;
    case FRAME_REL_NEXT_SIBLING: *walk = {children, CHILD_LINK, true, false}; return true;
    case FRAME_REL_PREV_SIBLING: *walk = {children, CHILD_LINK, false, false}; return true;
    case FRAME_REL_LAST_DEPTH: *walk = {depths, DEPTH_LINK, false, true}; return true;
    default: ASSERT_NO_SWITCH_CASE(relation);
    }
    return false;
}

}  // namespace

// The parent goes into the hash along with the value because codes and name hashes need only be
// distinct among siblings.
uint32_t FrameRelKey::Hash(FrameRelKey key) {
    return HashQword(uint64_t(reinterpret_cast<uintptr_t>(key.m_parent))) ^ HashDword(key.m_value);
}

// Both lists hold the same type, so each must be told which link it uses; that lets a child stand
// in child order and depth order at once.
FrameRelation::FrameRelation() {
    m_childList.SetLinkOffset(int32_t(offsetof(FrameRelation, childLink)));
    m_depthList.SetLinkOffset(int32_t(offsetof(FrameRelation, depthLink)));
}

void IFrameRelationInit(Frame* frame, Frame* parent, uint32_t childCode, const wchar_t* name) {
    FrameTreeState& tree = Tree();
    FrameRelation* relation = &frame->relation;
    FrameRelation* parentRelation = parent ? &parent->relation : nullptr;
    relation->frame = frame;
    relation->m_keyCode = {parentRelation, childCode};
    relation->name.key = {parentRelation, name ? StrHashI(name) : 0};
    // Only the first frame may lack a parent, since IFrameRoot takes the head of this table as the
    // root.
    ASSERT_MSG(relation->m_keyCode.m_parent || !tree.codes.Head(), "m_keyCode.m_parent || !s_codeTable.Head()");
    if (parentRelation) {
        parentRelation->m_childList.Link(relation);
        // Needs the key set above, because LinkByDepth finds the parent through it.
        LinkByDepth(relation);
    }
    tree.codes.Add(relation, FrameRelKey::Hash(relation->m_keyCode));
    // A later sibling of the same name stays out of the table, so lookups keep returning the
    // first. It is not entered afterwards either, even when the first one goes.
    if (name && !tree.names.Find(relation->name.key))
        tree.names.Add(&relation->name, FrameRelKey::Hash(relation->name.key));
}

void IFrameRelationAttach(Frame* frame) {
    FrameTreeState& tree = Tree();
    bool popup = (frame->style & FRAME_STYLE_POPUP) != 0;
    bool overlay = (frame->style & FRAME_STYLE_OVERLAY) != 0;
    // A frame with both styles is put in neither list, as there is only one layer link to hold it.
    if (popup && overlay) {
        ASSERT_FAIL("A frame cannot be both a popup and an overlay.");
        return;
    }
    if (popup) {
        tree.popups.Link(&frame->relation);
        ActivatePopup(&frame->relation);
    } else if (overlay) {
        tree.overlays.Link(&frame->relation);
    }
}

void IFrameRelationDetach(Frame* frame) {
    FrameTreeState& tree = Tree();
    FrameRelation* relation = &frame->relation;
    if (frame->style & FRAME_STYLE_POPUP) {
        ASSERT_MSG(relation->layerLink.IsLinked(), "thisNode");
        // Only the loss of the top popup activates another. This happens before the unlinking
        // because ActivatePopup sends the loss message to the tail, which must still be this
        // frame. With no popup below, null is passed and only that message is sent.
        if (tree.popups.Tail() == relation)
            ActivatePopup(tree.popups.Prev(relation));
        tree.popups.Unlink(relation);
    } else if (frame->style & FRAME_STYLE_OVERLAY) {
        ASSERT_MSG(relation->layerLink.IsLinked(), "thisNode");
        tree.overlays.Unlink(relation);
    }
}

// IFrameRelationDetach must have run, as the layer link has to be free by now. Children keep a
// plain pointer to this relation in their keys and nothing here clears it, so they have to be torn
// down before their parent.
void IFrameRelationTeardown(Frame* frame) {
    FrameRelation* relation = &frame->relation;
    bool parented = relation->m_keyCode.m_parent != nullptr;
    ASSERT_MSG(!parented || relation->childLink.IsLinked(),
               "!m_keyCode.m_parent || m_keyCode.m_parent->m_childList.IsLinked(this)");
    ASSERT_MSG(!parented || relation->depthLink.IsLinked(),
               "!m_keyCode.m_parent || m_keyCode.m_parent->m_depthList.IsLinked(this)");
    ASSERT_MSG(!relation->layerLink.IsLinked(), "!s_overlayTable.Find(this) && !s_popupTable.Find(this)");
    relation->childLink.Unlink();
    relation->depthLink.Unlink();
    relation->codeLink.Unlink();
    // May be unlinked already, for a frame without a name or with one that a sibling had first.
    relation->name.link.Unlink();
}

Frame* IFrameRoot() {
    FrameRelation* first = Tree().codes.Head();
    ASSERT_MSG(first, "s_codeTable.Head()");
    return first ? first->frame : nullptr;
}

Frame* IFrameParent(const Frame* frame) {
    const FrameRelation* parent = frame->relation.m_keyCode.m_parent;
    return parent ? parent->frame : nullptr;
}

// `relation` is the parent. `from` is the child to step from and matters only for the next and
// previous codes; the first and last codes ignore it.
FrameRelation* IFrameRelative(FrameRelation* relation, uint32_t code, FrameRelation* from) {
    RelationWalk walk;
    if (!WalkOf(relation, code, &walk))
        return nullptr;
    if (!walk.fromEnd)
        return Step(*walk.list, from, walk.forward);
    return SkipMarkers(*walk.list, walk.forward ? walk.list->Head() : walk.list->Tail(), walk.forward);
}

// Walks children while the tree may change between calls, because the place is held by the marker
// and not by a frame. Going forward over A, B, C, the first call returns A and leaves A, marker,
// B, C; the next returns B and leaves A, B, marker, C. Removing B then does not disturb the walk.
Frame* IFrameMarkerStep(FrameRelation* relation, FrameRelation* marker, uint32_t code) {
    ASSERT_MSG(marker, "marker");
    RelationWalk walk;
    if (!marker || !WalkOf(relation, code, &walk))
        return nullptr;
    TList<FrameRelation>& list = *walk.list;
    FrameRelation* found;
    if (walk.fromEnd) {
        found = SkipMarkers(list, walk.forward ? list.Head() : list.Tail(), walk.forward);
    } else {
        // A walk has to begin with a first or last code, which places the marker. A next or
        // previous code with an unplaced marker, as after the walk has ended, returns null.
        bool placed = (marker->*walk.link).IsLinked();
        ASSERT_MSG(placed, "marker");
        if (!placed)
            return nullptr;
        found = Step(list, marker, walk.forward);
    }
    if (!found) {
        list.Unlink(marker);
        return nullptr;
    }
    // The marker goes beyond the found frame in the direction of the walk, so the next step does
    // not return that frame again.
    list.Link(marker, walk.forward ? LIST_LINK_AFTER : LIST_LINK_BEFORE, found);
    return found->frame;
}

Frame* IFrameChildByName(Frame* parent, const wchar_t* name) {
    return IFrameChildByNameHash(parent, StrHashI(name));
}

Frame* IFrameChildByNameHash(Frame* parent, uint32_t hash) {
    // Only hashes are compared, so names with equal hashes under one parent cannot be told apart.
    FrameNameNode* node = Tree().names.Find(FrameRelKey{&parent->relation, hash});
    if (!node)
        return nullptr;
    // The name node is a member of its relation, so stepping back by the member's offset gives the
    // relation that holds it.
    return reinterpret_cast<FrameRelation*>(reinterpret_cast<char*>(node) - offsetof(FrameRelation, name))->frame;
}

uint32_t FrameGetRelative(uint32_t frameId, uint32_t code, uint32_t fromId) {
    ASSERT(frameId);
    Frame* frame = IFrameGet(frameId);
    FrameRelation* from = nullptr;
    // These codes step from a given child, so `fromId` is required; `frameId` still names the
    // parent.
    if (code == FRAME_REL_NEXT_DEPTH || code == FRAME_REL_PREV_DEPTH || code == FRAME_REL_NEXT_SIBLING ||
        code == FRAME_REL_PREV_SIBLING) {
        ASSERT_MSG(fromId, "node");
        from = &IFrameGet(fromId)->relation;
    }
    FrameRelation* found = IFrameRelative(&frame->relation, code, from);
    return found ? found->frame->msg.id : 0;
}

uint32_t FrameGetChild(uint32_t parentId, uint32_t childCode) {
    Frame* parent = IFrameGetOrRoot(parentId);
    FrameRelation* found = Tree().codes.Find(FrameRelKey{&parent->relation, childCode});
    return found ? found->frame->msg.id : 0;
}

uint32_t FrameGetParent(uint32_t frameId) {
    ASSERT(frameId);
    Frame* parent = IFrameParent(IFrameGet(frameId));
    return parent ? parent->msg.id : 0;
}

bool FrameIsAncestor(uint32_t frameId, uint32_t otherId) {
    ASSERT(frameId);
    Frame* frame = IFrameGet(frameId);
    if (!otherId)
        return false;
    // The climb starts at `otherId` itself, so a frame counts as its own ancestor.
    for (Frame* other = IFrameGet(otherId); other; other = IFrameParent(other)) {
        if (other == frame)
            return true;
    }
    return false;
}

void FrameMoveRelative(uint32_t frameId, uint32_t where, uint32_t siblingId) {
    ASSERT(frameId);
    Frame* frame = IFrameGet(frameId);
    Frame* parent = IFrameParent(frame);
    ASSERT(parent);
    Frame* sibling = siblingId ? IFrameGet(siblingId) : nullptr;
    ASSERT_MSG(!sibling || IFrameParent(sibling) == parent, "!sibling || sibling->relation.GetParent() == parent");
    FrameRelation* siblingRelation = sibling ? &sibling->relation : nullptr;
    // 0 places the frame after the sibling and 1 before it; other values leave the order alone.
    // Only the child order changes, while the depth order is left to FrameSetDepth.
    if (where == 0)
        parent->relation.m_childList.Link(&frame->relation, LIST_LINK_AFTER, siblingRelation);
    else if (where == 1)
        parent->relation.m_childList.Link(&frame->relation, LIST_LINK_BEFORE, siblingRelation);
    FrameCacheInvalidate();
}

void FrameSetDepth(uint32_t frameId, int32_t depth) {
    ASSERT(frameId);
    FrameRelation* relation = &IFrameGet(frameId)->relation;
    // Setting the same depth again returns early, so it does not move the frame behind its equals.
    if (relation->depth == depth)
        return;
    relation->depth = depth;
    // The root has no siblings to be sorted among, so only its depth value is stored.
    if (relation->m_keyCode.m_parent)
        LinkByDepth(relation);
}

void FrameActivate(uint32_t frameId) {
    ASSERT(frameId);
    Frame* popup = IFrameGet(frameId);
    // Climbs to the nearest popup, the frame itself included. If there is none, the null passed on
    // deactivates the top popup without raising another.
    while (popup && !(popup->style & FRAME_STYLE_POPUP))
        popup = IFrameParent(popup);
    ActivatePopup(popup ? &popup->relation : nullptr);
}

void IFrameCollectPopups(TArray<Frame*>* array) {
    ASSERT(array);
    // Earlier contents are dropped. The array runs from the bottom popup to the top one and does
    // not follow later changes of the stacking.
    array->SetCount(0);
    TList<FrameRelation>& popups = Tree().popups;
    for (FrameRelation* node = popups.Head(); node; node = popups.Next(node))
        array->Add(node->frame);
}

// Activation does not reorder overlays, so they come in the order in which they were attached.
void IFrameCollectOverlays(TArray<Frame*>* array) {
    ASSERT(array);
    array->SetCount(0);
    TList<FrameRelation>& overlays = Tree().overlays;
    for (FrameRelation* node = overlays.Head(); node; node = overlays.Next(node))
        array->Add(node->frame);
}
