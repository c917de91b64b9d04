// Implements aud_geometry_tree.h.
#include "External/Src/Aud/src/aud_geometry_tree.h"

#include <cmath>
#include <cstring>

namespace {

// A scaled offset of -1..1 from the origin maps to 0..2^31. With a worldSize of 4, a centre at 0
// gives 1073741824, one at 2 gives 1610612736, and one at 4 gives 2147483648, which Quantise holds
// at QUANTISED_MAX.
const double HALF_RANGE = 1073741824.0;  // 2^30
const uint32_t QUANTISED_MAX = 0x7FFFFFFF;

bool IsItem(const AudGeometryNode* node) {
    return node->flags & AUD_GEOMETRY_ITEM;
}

uint32_t Axis(const AudGeometryNode* node) {
    return node->flags & AUD_GEOMETRY_AXIS;
}

// The top set bit of `value` alone (0 stays 0).
uint32_t HighestBit(uint32_t value) {
    if (!value)
        return 0;
    uint32_t bit = 1;
    while (value >>= 1)
        bit <<= 1;
    return bit;
}

// Coordinates outside the world are held at its edge: the tree's shape suffers, not its answers.
uint32_t Quantise(double value) {
    double q = std::nearbyint(value);
    // Written as a negated test so that NaN also becomes 0; converting NaN or a negative value to
    // uint32_t would be undefined.
    if (!(q >= 0.0))
        return 0;
    return q > QUANTISED_MAX ? QUANTISED_MAX : uint32_t(q);
}

// Needs the box and the tree's origin and scale set. Cell and size come out in the same units, so
// InsertBelow can compare a cell bit with a size directly. With a worldSize of 4, a longest side
// of 1 gives 0.25 * 2^30, so size is 2^28; a point gives size 0.
void Measure(const AudGeometryTree* tree, AudGeometryNode* item) {
    float extent = 0.0f;
    for (int32_t a = 0; a < 3; a++) {
        float centre = (item->box[2 * a] + item->box[2 * a + 1]) / 2.0f;
        item->cell[a] = Quantise(double((centre - tree->origin[a]) * tree->scale) * HALF_RANGE + HALF_RANGE);
        float e = item->box[2 * a + 1] - item->box[2 * a];
        if (e > extent)
            extent = e;
    }
    item->size = HighestBit(Quantise(double(tree->scale * extent) * HALF_RANGE));
}

void Join(float box[6], const float other[6]) {
    for (int32_t a = 0; a < 3; a++) {
        if (other[2 * a] < box[2 * a])
            box[2 * a] = other[2 * a];
        if (other[2 * a + 1] > box[2 * a + 1])
            box[2 * a + 1] = other[2 * a + 1];
    }
}

void JoinChain(float box[6], const AudGeometryNode* first) {
    for (const AudGeometryNode* n = first; n; n = n->next)
        Join(box, n->box);
}

// Remakes the boxes of the internal nodes from `node` up to the root.
void RefreshBounds(AudGeometryNode* node) {
    // Parent links lead from a chained node back through its chain and then up the tree, so one
    // loop serves both. A null `node` does nothing.
    for (; node; node = node->parent) {
        // An item's box is its own input and must not be widened to cover its chain.
        if (IsItem(node))
            continue;
        // Built afresh rather than widened, so that a box can shrink after an item moves or
        // leaves.
        float box[6];
        memcpy(box, node->child[0]->box, sizeof(box));
        Join(box, node->child[1]->box);
        JoinChain(box, node->next);
        for (AudGeometryNode* child : node->child) {
            // An internal child already counts its chain in its own box; an item child does not,
            // so its chain is added here.
            if (IsItem(child))
                JoinChain(box, child->next);
        }
        memcpy(node->box, box, sizeof(box));
        node->flags |= AUD_GEOMETRY_BOUNDS;
    }
}

// Puts `with` where `node` stands in the tree: under its parent or as the root.
void ReplaceInSlot(AudGeometryTree* tree, AudGeometryNode* node, AudGeometryNode* with) {
    // `node` must stand in a slot: a chained node's parent is its predecessor, not a tree node
    // with children. The links of `node` itself stay as they were, for the caller to reset.
    AudGeometryNode* parent = node->parent;
    with->parent = parent;
    if (!parent)
        tree->root = with;
    else
        parent->child[parent->child[0] == node ? 0 : 1] = with;
}

// Declared ahead because Reinsert and InsertBelow call each other.
void InsertBelow(AudGeometryTree* tree, AudGeometryNode* r, AudGeometryNode* x);

// Takes every node of `first`'s chain off it and inserts it again below `from` (or the root).
void Reinsert(AudGeometryTree* tree, AudGeometryNode* first, AudGeometryNode* from) {
    while (first) {
        // Saved first, since the insertion below rewrites the node's `next`.
        AudGeometryNode* next = first->next;
        first->next = nullptr;
        first->parent = nullptr;
        first->flags &= ~AUD_GEOMETRY_CHAINED;
        // The root is read again on each pass, as the insertion before may have put a new node
        // there.
        AudGeometryNode* start = from ? from : tree->root;
        if (start)
            InsertBelow(tree, start, first);
        else
            tree->root = first;
        first = next;
    }
}

// Hangs `x` in the chain of `n`, which is kept in increasing size; an item `n` is itself the
// chain's first node.
void JoinChainOf(AudGeometryTree* tree, AudGeometryNode* n, AudGeometryNode* x) {
    // An internal node stays at the head of its chain, but an item can be displaced: with `n` of
    // size 4 and `x` of size 2 the loop stops at once, `x` takes the slot of `n`, and `n` hangs
    // behind it. An equal size also goes in front.
    AudGeometryNode* previous = IsItem(n) ? nullptr : n;
    AudGeometryNode* current = IsItem(n) ? n : n->next;
    while (current && current->size < x->size) {
        previous = current;
        current = current->next;
    }
    if (previous) {
        previous->next = x;
        x->parent = previous;
        x->flags |= AUD_GEOMETRY_CHAINED;
    } else {
        ReplaceInSlot(tree, current, x);
        x->flags &= ~AUD_GEOMETRY_CHAINED;
    }
    x->next = current;
    if (current) {
        // Must follow ReplaceInSlot, which still needs the old parent of `current` to find the
        // slot.
        current->parent = x;
        current->flags |= AUD_GEOMETRY_CHAINED;
    }
}

// The node in the tree's slots that holds the chain `node` hangs in (the node itself if it is in
// a slot).
AudGeometryNode* ChainOwner(AudGeometryNode* node) {
    while (node && (node->flags & AUD_GEOMETRY_CHAINED))
        node = node->parent;
    return node;
}

// Walks down from `r` until `x` must be split off from `r`, or chained to it, or `r` has no
// children. `x` must come with its cell and size measured and its `next` null.
void InsertBelow(AudGeometryTree* tree, AudGeometryNode* r, AudGeometryNode* x) {
    for (;;) {
        uint32_t splitBit = 0;
        int32_t splitAxis = -1;
        for (int32_t a = 0; a < 3; a++) {
            // The highest differing bit tells where the two cells part. Of equal bits on several
            // axes the first axis wins, since a later one must be strictly greater.
            uint32_t differ = r->cell[a] ^ x->cell[a];
            uint32_t bit;
            bool keep;
            if (IsItem(r)) {
                bit = HighestBit(differ);
                // Two items can be split only at a bit above both sizes. Cells 8 and 9 differ at
                // bit 1, so items of size 2 there share a chain.
                keep = bit > r->size && bit > x->size;
            } else {
                // The mask drops bits below the split of `r`, where its cell says nothing about
                // its contents. At the split bit itself only axes before that of `r` count,
                // because they were settled higher up; the rest are still undecided there.
                bit = HighestBit(differ & ~(r->size - 1));
                keep = bit > x->size && (bit > r->size || (bit == r->size && uint32_t(a) < Axis(r)));
            }
            if (keep && bit > splitBit) {
                splitBit = bit;
                splitAxis = a;
            }
        }
        AudGeometryNode* spare = tree->freeList;
        if (splitAxis >= 0 && spare) {
            tree->freeList = spare->next;
            // The chain is taken off `r` before `r` moves down, then inserted again from above the
            // new node, which may now be the place for some of its items.
            AudGeometryNode* chain = r->next;
            bool xAbove = x->cell[splitAxis] & splitBit;
            spare->flags = (spare->flags & AUD_GEOMETRY_DONATED) | uint32_t(splitAxis);
            spare->size = splitBit;
            spare->next = nullptr;
            ReplaceInSlot(tree, r, spare);
            spare->child[xAbove ? 0 : 1] = x;
            spare->child[xAbove ? 1 : 0] = r;
            x->parent = spare;
            r->parent = spare;
            uint64_t bit = splitBit;
            for (int32_t a = 0; a < 3; a++) {
                // Keeps the bits settled above this split and sets a marker at the middle of what
                // remains. For a split at bit 8 on y and cells 13, 13, 13 this gives 12, 8, 8: x
                // keeps its bit 8, while y and z are still open at that bit.
                uint64_t keepAbove = a < splitAxis ? ~(bit - 1) : ~(2 * bit - 1);
                uint64_t marker = a < splitAxis ? bit >> 1 : bit;
                spare->cell[a] = uint32_t((uint64_t(x->cell[a]) & keepAbove) | marker);
            }
            r->next = nullptr;
            RefreshBounds(spare);
            Reinsert(tree, chain, spare->parent);
            return;
        }
        // Without a spare node a split is not possible; the chain still shows the item to traces.
        if (x->size >= r->size || IsItem(r) || splitAxis >= 0) {
            JoinChainOf(tree, r, x);
            RefreshBounds(ChainOwner(x));
            return;
        }
        r = r->child[(x->cell[Axis(r)] & r->size) ? 0 : 1];
    }
}

// Clips the segment to `box` face by face; false when it misses.
bool Clip(const float box[6], float a[3], float b[3]) {
    for (int32_t face = 0; face < 6; face++) {
        int32_t axis = face / 2;
        float limit = box[face];
        bool minimum = (face & 1) == 0;
        // The comparisons are strict, so a segment that just touches a face counts as inside.
        bool aOut = minimum ? a[axis] < limit : a[axis] > limit;
        bool bOut = minimum ? b[axis] < limit : b[axis] > limit;
        if (aOut && bOut)
            return false;
        if (aOut || bOut) {
            float* out = aOut ? a : b;
            const float* in = aOut ? b : a;
            // One end is inside and the other outside, so the divisor is not zero. For x from -1
            // to 3 and a box of 0..1, the first face gives t = 0.25 and moves `a` to 0; the second
            // gives t = 2/3 and moves `b` to 1.
            float t = (limit - out[axis]) / (in[axis] - out[axis]);
            for (int32_t k = 0; k < 3; k++)
                out[k] = out[k] + t * (in[k] - out[k]);
            // Stores the limit itself, so that rounding in the step above cannot leave the end off
            // the face.
            out[axis] = limit;
        }
    }
    return true;
}

bool Trace(AudGeometryNode* node, const float start[3], const float end[3], AudGeometryTraceCallback callback,
           void* user) {
    // Chained items go to the callback with no test of their own boxes, so it may be given items
    // the segment misses.
    for (AudGeometryNode* chained = node->next; chained; chained = chained->next) {
        if ((callback(chained, user) & 0xFF) == 0)
            return false;
    }
    float a[3] = {start[0], start[1], start[2]};
    float b[3] = {end[0], end[1], end[2]};
    if (!Clip(node->box, a, b))
        return true;
    if (IsItem(node))
        return (callback(node, user) & 0xFF) != 0;
    // The children get the clipped segment, and a false from the first skips the second, which
    // carries a stop up to the caller.
    return Trace(node->child[0], a, b, callback, user) && Trace(node->child[1], a, b, callback, user);
}

}  // namespace

void AudGeometryTreeInit(AudGeometryTree* tree, float worldSize) {
    memset(tree, 0, sizeof(*tree));
    // Zero, negative and NaN sizes all give a scale of 1.
    tree->scale = worldSize > 0.0f ? 1.0f / worldSize : 1.0f;
}

void AudGeometryTreeInsert(AudGeometryTree* tree, AudGeometryNode* item) {
    if (item->flags & AUD_GEOMETRY_IN_TREE)
        return;
    // Flags are added to those present, so a node must be zeroed before its first insertion;
    // Remove clears the tree's own bits for the next one.
    item->flags |= AUD_GEOMETRY_IN_TREE | AUD_GEOMETRY_ITEM;
    item->parent = item->next = nullptr;
    item->child[0] = item->child[1] = nullptr;
    Measure(tree, item);
    if (!tree->root) {
        tree->root = item;
        return;
    }
    InsertBelow(tree, tree->root, item);
}

void AudGeometryTreeUpdate(AudGeometryTree* tree, AudGeometryNode* item) {
    if (!(item->flags & AUD_GEOMETRY_IN_TREE)) {
        AudGeometryTreeInsert(tree, item);
        return;
    }
    uint32_t size = item->size;
    uint32_t cell[3] = {item->cell[0], item->cell[1], item->cell[2]};
    Measure(tree, item);
    // Splits lie above an item's size, so its place holds while the cell bits from the size upward
    // do. At size 4, a move from cell 9 to 11 stays put and one to 12 is inserted again; at size 0
    // every bit counts.
    uint32_t above = ~(size ? size - 1 : 0);
    bool same = item->size == size;
    for (int32_t a = 0; same && a < 3; a++)
        same = (cell[a] & above) == (item->cell[a] & above);
    if (same) {
        RefreshBounds(ChainOwner(item));
        return;
    }
    // Measure has already overwritten the item's size and cell, which is harmless because removal
    // of `x` works from its links.
    AudGeometryTreeRemove(tree, item);
    AudGeometryTreeInsert(tree, item);
}

void AudGeometryTreeRemove(AudGeometryTree* tree, AudGeometryNode* x) {
    if (!(x->flags & AUD_GEOMETRY_IN_TREE))
        return;
    AudGeometryNode* formerParent = nullptr;
    if (x->flags & AUD_GEOMETRY_CHAINED) {
        AudGeometryNode* previous = x->parent;
        previous->next = x->next;
        if (x->next)
            x->next->parent = previous;
        formerParent = ChainOwner(previous);
    } else if (x->next) {
        AudGeometryNode* first = x->next;
        // The next item in the chain moves up into the slot, and the rest of the chain stays
        // behind it.
        first->flags &= ~AUD_GEOMETRY_CHAINED;
        ReplaceInSlot(tree, x, first);
        formerParent = first->parent;
    } else if (!x->parent) {
        tree->root = nullptr;
    } else {
        AudGeometryNode* p = x->parent;
        // An internal node has two children, so when one leaves for good the other takes the
        // parent's slot and the parent becomes a spare.
        AudGeometryNode* other = p->child[p->child[0] == x ? 1 : 0];
        AudGeometryNode* grand = p->parent;
        ReplaceInSlot(tree, p, other);
        // Read before `next` is reused as the free list's link below.
        AudGeometryNode* chain = p->next;
        p->flags = (p->flags & AUD_GEOMETRY_DONATED) | AUD_GEOMETRY_FREE;
        p->parent = p->child[0] = p->child[1] = nullptr;
        p->next = tree->freeList;
        tree->freeList = p;
        Reinsert(tree, chain, grand);
        RefreshBounds(grand);
    }
    if (formerParent)
        RefreshBounds(formerParent);
    x->parent = x->next = nullptr;
    // 0x1F covers the axis, item, bounds and chained bits.
    x->flags &= ~(0x1Fu | AUD_GEOMETRY_IN_TREE);
}

void AudGeometryTreeDonate(AudGeometryTree* tree, AudGeometryNode* node) {
    if (node->flags & AUD_GEOMETRY_DONATED)
        return;
    // Wipes the node, so it must not be in use. The donated flag set next survives splits and
    // merges, which keeps a node from being put on the free list twice.
    memset(node, 0, sizeof(*node));
    node->flags = AUD_GEOMETRY_DONATED | AUD_GEOMETRY_FREE;
    node->next = tree->freeList;
    tree->freeList = node;
}

void AudGeometryTreeReclaim(AudGeometryTree* tree, AudGeometryNode* node) {
    // Holds the address of the link rather than the node, so that the head of the list needs no
    // special case.
    AudGeometryNode** link = &tree->freeList;
    while (*link && *link != node)
        link = &(*link)->next;
    if (*link) {
        *link = node->next;
        return;
    }
    // An item gone leaves one internal node more than needed, so a free spare is there to move.
    AudGeometryNode* free = tree->freeList;
    if (!free)
        return;
    // Must come before the copy, which overwrites `free->next` with the chain of `node`.
    tree->freeList = free->next;
    *free = *node;
    // The copy has the same box, cell and split, so only the links pointing at `node` need to
    // change: the slot, the children's parents and the first chained item's parent.
    ReplaceInSlot(tree, node, free);
    for (AudGeometryNode* child : free->child) {
        if (child)
            child->parent = free;
    }
    if (free->next)
        free->next->parent = free;
}

void AudGeometryTreeBounds(const AudGeometryTree* tree, float box[6]) {
    if (!tree->root) {
        memset(box, 0, sizeof(float) * 6);
        return;
    }
    memcpy(box, tree->root->box, sizeof(float) * 6);
    // Matters when the root is an item, whose box leaves out its chain; for an internal root it
    // changes nothing.
    JoinChain(box, tree->root->next);
}

bool AudGeometryTreeTraceSegment(const AudGeometryTree* tree, const float start[3], const float end[3],
                                 AudGeometryTraceCallback callback, void* user) {
    if (!tree->root)
        return true;
    return Trace(tree->root, start, end, callback, user);
}
