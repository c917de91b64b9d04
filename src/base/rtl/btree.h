// An in-memory B-tree of fixed-size items kept in the order of a caller's comparison procedure.
// The tree copies every inserted item into a block of its own pool, so callers pass items by value
// and the tree owns the copies. The archive manager keeps its free extents in two of them (by
// offset and by size). Nodes hold 8 to 16 items (the root fewer) and 17 children; equal items are
// all kept. Trees lock nothing; their owner's lock guards them.
#pragma once

#include <cstdint>

#include "base/rtl/pool.h"

// Orders item `a` against item `b`: negative when a sorts first, 0 when they are equal, positive
// otherwise. The tree's own procedure is called with `userData` null.
typedef int (*BTreeCompareProc)(const void* a, const void* b, void* userData);

const uint32_t BTREE_MAX_ITEMS = 16;
const uint32_t BTREE_MIN_ITEMS = 8;  // in every node but the root
const uint32_t BTREE_CHILDREN = BTREE_MAX_ITEMS + 1;
// Levels an iterator can follow; with 8 or more items in every node but the root, a tree needs
// more than 10^15 items to grow deeper.
const uint32_t BTREE_ITER_LEVELS = 16;

struct BTreeNode {
    uint32_t m_count;                        // items, 1 to 16
    BTreeNode* m_children[BTREE_CHILDREN];  // child i lies before item i; all null in a leaf
    void* m_items[BTREE_MAX_ITEMS];          // the item copies, ascending
};

struct BTree {
    BTreeNode* m_root;  // null for an empty tree
    BTreeCompareProc m_compare;
    MemPool m_itemPool;
    uint32_t m_itemSize;
    uint32_t m_iterators;  // while iterators are bound the tree must not change
};

struct BTreeIterEntry {
    BTreeNode* m_node;
    uint32_t m_index;  // an inner node: the child followed; the leaf: the current item
};

// Kept by the caller, on its stack for example.
struct BTreeIter {
    bool m_forward;  // backward iteration needs it clear
    BTree* m_tree;   // null while unbound
    uint32_t m_top;  // entries in use, one per level from the root down
    BTreeIterEntry m_stack[BTREE_ITER_LEVELS];
};

// --- Trees ---

// Makes `tree` an empty tree of `itemSize`-byte items ordered by `compare`.
void BTreeInit(BTree* tree, BTreeCompareProc compare, uint32_t itemSize);

// Copies the item at `item` (itemSize bytes) into the tree; an equal item already present stays
// before it. No iterator may be bound to the tree.
void BTreeInsert(BTree* tree, const void* item);

// Removes one item that compares equal to `key` and gives its copy back to the pool; does
// nothing when none does, or when the tree is empty. No iterator may be bound to the tree.
void BTreeRemove(BTree* tree, const void* key);

// The stored item that `compare`(key, item, userData) finds equal to `key`, or null. `compare` may
// differ from the tree's own procedure but must order the items the same way.
void* BTreeFind(const BTree* tree, const void* key, BTreeCompareProc compare, void* userData);

// Frees every node and item: the tree is empty and can be used again. No iterator may be bound.
void BTreeClear(BTree* tree);

// BTreeClear for a tree that goes away.
void BTreeDestroy(BTree* tree);

// --- Iterators ---

// Makes `iter` an unbound backward iterator.
void BTreeIterInit(BTreeIter* iter);

// Binds `iter` (unbinding it from any earlier tree) to `tree` and answers the largest item; for an
// empty tree answers null and leaves the iterator unbound.
void* BTreeIterLast(BTreeIter* iter, BTree* tree);

// Unbinds `iter`, if bound, so that its tree may change again.
void BTreeIterRelease(BTreeIter* iter);
