#include "base/rtl/btree.h"

#include <cstring>

#include "base/rtl/assertion.h"
#include "base/rtl/mem.h"

namespace {

const char* const BTREE_NODE_FILE = "p:\\code\\base\\rtl\\btree.cpp";
const uint32_t BTREE_NODE_LINE = 69;
const char* const BTREE_POOL_TAG = "BTreeSpare";

// Where `key` belongs in `node`: the number of items that sort before it or equal it (so an equal
// key goes after the equal items), and whether the last of those equals it. The scan runs from the
// top item down, so a caller's procedure sees the items in that order.
uint32_t Position(const BTreeNode* node, const void* key, BTreeCompareProc compare, void* userData, bool* found) {
    for (uint32_t i = node->m_count; i > 0; --i) {
        int order = compare(key, node->m_items[i - 1], userData);
        if (order >= 0) {
            *found = !order;
            return i;
        }
    }
    *found = false;
    return 0;
}

BTreeNode* NewNode() {
    return MemNewObject<BTreeNode>(BTREE_NODE_FILE, BTREE_NODE_LINE);
}

bool IsLeaf(const BTreeNode* node) {
    return !node->m_children[0];
}

void CheckNoIterators(const BTree* tree) {
    ASSERT_MSG(!tree->m_iterators, "!m_iterators");
}

// --- Insertion ---

// What a split hands to the parent: the middle item and the new right node.
struct Split {
    void* item;
    BTreeNode* right;
};

// Puts `item` at position `pos` of `node`, with `right` as the child after it. A node that would
// hold 17 items keeps the first 8, passes the 9th up and moves the last 8 to a new node: answers
// true and fills `split` then.
bool InsertAt(BTreeNode* node, uint32_t pos, void* item, BTreeNode* right, Split* split) {
    if (node->m_count < BTREE_MAX_ITEMS) {
        uint32_t after = node->m_count - pos;
        std::memmove(&node->m_items[pos + 1], &node->m_items[pos], after * sizeof(void*));
        std::memmove(&node->m_children[pos + 2], &node->m_children[pos + 1], after * sizeof(BTreeNode*));
        node->m_items[pos] = item;
        node->m_children[pos + 1] = right;
        ++node->m_count;
        return false;
    }

    void* items[BTREE_MAX_ITEMS + 1];
    BTreeNode* children[BTREE_CHILDREN + 1];
    for (uint32_t i = 0, from = 0; i <= BTREE_MAX_ITEMS; ++i)
        items[i] = i == pos ? item : node->m_items[from++];
    for (uint32_t i = 0, from = 0; i <= BTREE_CHILDREN; ++i)
        children[i] = i == pos + 1 ? right : node->m_children[from++];

    BTreeNode* sibling = NewNode();
    const uint32_t half = BTREE_MIN_ITEMS;
    node->m_count = half;
    sibling->m_count = half;
    for (uint32_t i = 0; i < half; ++i) {
        node->m_items[i] = items[i];
        sibling->m_items[i] = items[half + 1 + i];
    }
    for (uint32_t i = 0; i <= half; ++i) {
        node->m_children[i] = children[i];
        sibling->m_children[i] = children[half + 1 + i];
    }
    for (uint32_t i = half + 1; i < BTREE_CHILDREN; ++i)
        node->m_children[i] = nullptr;
    split->item = items[half];
    split->right = sibling;
    return true;
}

// Inserts `item` under `node`; answers true when `node` split, with `split` for the parent.
bool InsertUnder(const BTree* tree, BTreeNode* node, void* item, Split* split) {
    bool found;
    uint32_t pos = Position(node, item, tree->m_compare, nullptr, &found);
    if (IsLeaf(node))
        return InsertAt(node, pos, item, nullptr, split);
    Split below;
    if (!InsertUnder(tree, node->m_children[pos], item, &below))
        return false;
    return InsertAt(node, pos, below.item, below.right, split);
}

// --- Removal ---

// Takes item `pos` and the child after it out of `node`.
void RemoveAt(BTreeNode* node, uint32_t pos) {
    uint32_t after = node->m_count - pos - 1;
    std::memmove(&node->m_items[pos], &node->m_items[pos + 1], after * sizeof(void*));
    std::memmove(&node->m_children[pos + 1], &node->m_children[pos + 2], after * sizeof(BTreeNode*));
    node->m_children[node->m_count] = nullptr;
    --node->m_count;
}

// Joins child `index` of `parent`, the separator after it and the next child into child `index`,
// and frees the next child.
void Merge(BTreeNode* parent, uint32_t index) {
    BTreeNode* left = parent->m_children[index];
    BTreeNode* right = parent->m_children[index + 1];
    left->m_items[left->m_count] = parent->m_items[index];
    std::memcpy(&left->m_items[left->m_count + 1], right->m_items, right->m_count * sizeof(void*));
    std::memcpy(&left->m_children[left->m_count + 1], right->m_children, (right->m_count + 1) * sizeof(BTreeNode*));
    left->m_count += 1 + right->m_count;
    RemoveAt(parent, index);
    MemDeleteObject(right);
}

// Child `index` of `parent` takes the separator before it as its first item, and its left sibling's
// last item and last child move up and over.
void BorrowFromLeft(BTreeNode* parent, uint32_t index) {
    BTreeNode* child = parent->m_children[index];
    BTreeNode* left = parent->m_children[index - 1];
    std::memmove(&child->m_items[1], &child->m_items[0], child->m_count * sizeof(void*));
    std::memmove(&child->m_children[1], &child->m_children[0], (child->m_count + 1) * sizeof(BTreeNode*));
    child->m_items[0] = parent->m_items[index - 1];
    child->m_children[0] = left->m_children[left->m_count];
    ++child->m_count;
    parent->m_items[index - 1] = left->m_items[left->m_count - 1];
    left->m_children[left->m_count] = nullptr;
    --left->m_count;
}

// Child `index` of `parent` takes the separator after it as its last item, and its right sibling's
// first item and first child move up and over.
void BorrowFromRight(BTreeNode* parent, uint32_t index) {
    BTreeNode* child = parent->m_children[index];
    BTreeNode* right = parent->m_children[index + 1];
    child->m_items[child->m_count] = parent->m_items[index];
    child->m_children[child->m_count + 1] = right->m_children[0];
    ++child->m_count;
    parent->m_items[index] = right->m_items[0];
    std::memmove(&right->m_items[0], &right->m_items[1], (right->m_count - 1) * sizeof(void*));
    std::memmove(&right->m_children[0], &right->m_children[1], right->m_count * sizeof(BTreeNode*));
    right->m_children[right->m_count] = nullptr;
    --right->m_count;
}

// Brings child `index` of `parent` back to 8 items when a removal left it with fewer: a sibling of
// 9 or more lends one, else two siblings merge. The left sibling is preferred when the child is
// the last or the left one can lend.
void Rebalance(BTreeNode* parent, uint32_t index) {
    if (parent->m_children[index]->m_count >= BTREE_MIN_ITEMS)
        return;
    bool hasLeft = index > 0;
    bool isLast = index == parent->m_count;
    if (hasLeft && (isLast || parent->m_children[index - 1]->m_count > BTREE_MIN_ITEMS)) {
        if (parent->m_children[index - 1]->m_count > BTREE_MIN_ITEMS)
            BorrowFromLeft(parent, index);
        else
            Merge(parent, index - 1);
    } else if (parent->m_children[index + 1]->m_count > BTREE_MIN_ITEMS) {
        BorrowFromRight(parent, index);
    } else {
        Merge(parent, hasLeft ? index - 1 : index);
    }
}

// Takes the first item of the subtree under `node` out of it and answers it.
void* RemoveFirst(BTreeNode* node) {
    if (IsLeaf(node)) {
        void* item = node->m_items[0];
        RemoveAt(node, 0);
        return item;
    }
    void* item = RemoveFirst(node->m_children[0]);
    Rebalance(node, 0);
    return item;
}

// Removes one item equal to `key` from the subtree under `node`; answers it, or null.
void* RemoveUnder(const BTree* tree, BTreeNode* node, const void* key) {
    bool found;
    uint32_t pos = Position(node, key, tree->m_compare, nullptr, &found);
    if (found && IsLeaf(node)) {
        void* item = node->m_items[pos - 1];
        RemoveAt(node, pos - 1);
        return item;
    }
    if (IsLeaf(node))
        return nullptr;
    void* item;
    if (found) {
        // Items leave from leaves: the item trades places with the first one after it, which
        // then leaves the leftmost leaf under the right child.
        item = node->m_items[pos - 1];
        node->m_items[pos - 1] = RemoveFirst(node->m_children[pos]);
    } else {
        item = RemoveUnder(tree, node->m_children[pos], key);
        if (!item)
            return nullptr;
    }
    Rebalance(node, pos);
    return item;
}

void FreeNodes(BTreeNode* node) {
    if (!node)
        return;
    for (uint32_t i = 0; i <= node->m_count; ++i)
        FreeNodes(node->m_children[i]);
    MemDeleteObject(node);
}

}  // namespace

void BTreeInit(BTree* tree, BTreeCompareProc compare, uint32_t itemSize) {
    ASSERT(compare);
    ASSERT(itemSize);
    tree->m_root = nullptr;
    tree->m_compare = compare;
    MemPoolInit(&tree->m_itemPool);
    tree->m_itemSize = itemSize;
    tree->m_iterators = 0;
}

void BTreeInsert(BTree* tree, const void* item) {
    CheckNoIterators(tree);
    void* copy = MemPoolAlloc(&tree->m_itemPool, tree->m_itemSize, BTREE_POOL_TAG);
    std::memcpy(copy, item, tree->m_itemSize);
    if (!tree->m_root) {
        tree->m_root = NewNode();
        tree->m_root->m_count = 1;
        tree->m_root->m_items[0] = copy;
        return;
    }
    Split split;
    if (!InsertUnder(tree, tree->m_root, copy, &split))
        return;
    BTreeNode* root = NewNode();
    root->m_count = 1;
    root->m_items[0] = split.item;
    root->m_children[0] = tree->m_root;
    root->m_children[1] = split.right;
    tree->m_root = root;
}

void BTreeRemove(BTree* tree, const void* key) {
    CheckNoIterators(tree);
    if (!tree->m_root)
        return;
    void* item = RemoveUnder(tree, tree->m_root, key);
    if (!item)
        return;
    MemPoolFree(&tree->m_itemPool, item);
    BTreeNode* root = tree->m_root;
    if (!root->m_count) {
        tree->m_root = root->m_children[0];
        MemDeleteObject(root);
    }
}

void* BTreeFind(const BTree* tree, const void* key, BTreeCompareProc compare, void* userData) {
    ASSERT(compare);
    for (const BTreeNode* node = tree->m_root; node;) {
        bool found;
        uint32_t pos = Position(node, key, compare, userData, &found);
        if (found)
            return node->m_items[pos - 1];
        node = node->m_children[pos];
    }
    return nullptr;
}

void BTreeClear(BTree* tree) {
    CheckNoIterators(tree);
    FreeNodes(tree->m_root);
    tree->m_root = nullptr;
    MemPoolFreeAll(&tree->m_itemPool);
}

void BTreeDestroy(BTree* tree) {
    BTreeClear(tree);
}

void BTreeIterInit(BTreeIter* iter) {
    iter->m_forward = false;
    iter->m_tree = nullptr;
    iter->m_top = 0;
}

void* BTreeIterLast(BTreeIter* iter, BTree* tree) {
    ASSERT_MSG(!iter->m_forward, "!m_forward");
    BTreeIterRelease(iter);
    if (!tree->m_root)
        return nullptr;
    iter->m_tree = tree;
    ++tree->m_iterators;
    for (BTreeNode* node = tree->m_root; node; node = node->m_children[node->m_count]) {
        ASSERT_MSG(iter->m_top < BTREE_ITER_LEVELS, "m_top < BTREE_ITER_LEVELS");
        iter->m_stack[iter->m_top++] = {node, node->m_count};
    }
    // Every node holds an item, so the step back from the end of the last leaf lands on one.
    BTreeIterEntry& leaf = iter->m_stack[iter->m_top - 1];
    --leaf.m_index;
    return leaf.m_node->m_items[leaf.m_index];
}

void BTreeIterRelease(BTreeIter* iter) {
    if (iter->m_tree) {
        ASSERT_MSG(iter->m_tree->m_iterators, "m_iterators");
        --iter->m_tree->m_iterators;
        iter->m_tree = nullptr;
    }
    iter->m_top = 0;
}
