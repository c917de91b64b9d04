/*
 * Drives a B-tree through its C-style calls and reads its nodes directly to check that the shape
 * stays legal. The fixture owns one tree of fixed-size items; its helpers insert, remove and find
 * by key, while the walk and the shape string look at the nodes themselves. Tests change the tree
 * through the helpers, then compare the walk, the shape or the root's keys with worked-out results
 * or with a standard multiset. A bound iterator forbids changes, so the iterator tests release or
 * rebind it before they change the tree again.
 */
#include "base/rtl/btree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "testkit/death.h"

namespace {

// The comparison reads the key alone, so two items with one key and different tags are equal to
// the tree, and the tag shows which copy is where.
struct Item {
    int32_t key;
    int32_t tag;  // tells equal keys apart
};

int CompareItems(const void* a, const void* b, void* userData) {
    EXPECT_EQ(userData, nullptr);  // the tree's own procedure never gets user data
    int32_t x = static_cast<const Item*>(a)->key;
    int32_t y = static_cast<const Item*>(b)->key;
    // Comparing instead of subtracting keeps the sign right for keys far apart, where x - y could
    // overflow.
    return x < y ? -1 : x > y ? 1 : 0;
}

// Finds by a bare key, counting its calls in the user data.
int CompareKeyToItem(const void* key, const void* item, void* userData) {
    // Callers must pass the address of an int; a null here would be dereferenced.
    ++*static_cast<int*>(userData);
    int32_t x = *static_cast<const int32_t*>(key);
    int32_t y = static_cast<const Item*>(item)->key;
    return x < y ? -1 : x > y ? 1 : 0;
}

class BTreeTest : public ::testing::Test {
protected:
    void SetUp() override { BTreeInit(&m_tree, CompareItems, sizeof(Item)); }
    void TearDown() override { BTreeDestroy(&m_tree); }

    void Insert(int32_t key, int32_t tag = 0) {
        Item item = {key, tag};
        BTreeInsert(&m_tree, &item);
    }
    // Both ends are inserted. Ascending keys fill the rightmost leaf, and each split leaves 8
    // items behind: with 1 to 26 the leaf 10..26 overflows, 18 goes up, and the shape is
    // "2/8,8,8".
    void InsertRange(int32_t first, int32_t last) {
        for (int32_t key = first; key <= last; ++key)
            Insert(key);
    }
    void Remove(int32_t key) {
        Item item = {key, -1};
        BTreeRemove(&m_tree, &item);
    }
    // The pointer leads into the tree's own storage, so it must not be read after that item is
    // removed.
    Item* Find(int32_t key) {
        Item item = {key, -1};
        return static_cast<Item*>(BTreeFind(&m_tree, &item, CompareItems, nullptr));
    }

    // The items in order, after checking every rule of the tree's shape: leaves all at one depth,
    // 8 to 16 items in every node but the root, children only in inner nodes, items ascending.
    std::vector<Item> Walk() {
        std::vector<Item> items;
        // A test may walk several times, and the leaves may have moved to another depth since the
        // last walk.
        m_leafDepth = -1;
        if (m_tree.m_root)
            WalkNode(m_tree.m_root, 0, &items);
        for (size_t i = 1; i < items.size(); ++i)
            EXPECT_LE(items[i - 1].key, items[i].key) << i;
        return items;
    }

    // The item counts of the nodes level by level, as "1/8,8".
    std::string Shape() {
        // Goes breadth-first, a level at a time. A node has one more child slot in use than items,
        // hence c <= m_count; leaves hold nulls there, so the level after them is empty and ends
        // the loop. An empty tree gives "".
        std::string shape;
        std::vector<const BTreeNode*> level;
        if (m_tree.m_root)
            level.push_back(m_tree.m_root);
        while (!level.empty()) {
            std::vector<const BTreeNode*> next;
            if (!shape.empty())
                shape += "/";
            for (size_t i = 0; i < level.size(); ++i) {
                shape += (i ? "," : "") + std::to_string(level[i]->m_count);
                for (uint32_t c = 0; c <= level[i]->m_count; ++c)
                    if (level[i]->m_children[c])
                        next.push_back(level[i]->m_children[c]);
            }
            level = next;
        }
        return shape;
    }

    std::vector<int32_t> RootKeys() {
        std::vector<int32_t> keys;
        for (uint32_t i = 0; m_tree.m_root && i < m_tree.m_root->m_count; ++i)
            keys.push_back(static_cast<const Item*>(m_tree.m_root->m_items[i])->key);
        return keys;
    }

    BTree m_tree;

private:
    // In-order recursion: child i comes before item i, and the last pass, i == m_count, visits the
    // child after the last item.
    void WalkNode(const BTreeNode* node, int depth, std::vector<Item>* items) {
        EXPECT_GE(node->m_count, node == m_tree.m_root ? 1u : BTREE_MIN_ITEMS);
        EXPECT_LE(node->m_count, BTREE_MAX_ITEMS);
        // The first slot alone decides; the loop over the slots then checks that the others agree.
        // An inner node of 2 items must have slots 0 to 2 filled and the rest null.
        bool leaf = !node->m_children[0];
        if (leaf) {
            // The first leaf reached sets the depth that the later ones must match.
            if (m_leafDepth < 0)
                m_leafDepth = depth;
            EXPECT_EQ(depth, m_leafDepth);
        }
        for (uint32_t c = 0; c < BTREE_CHILDREN; ++c)
            EXPECT_EQ(node->m_children[c] != nullptr, !leaf && c <= node->m_count) << c;
        for (uint32_t i = 0; i <= node->m_count; ++i) {
            if (!leaf)
                WalkNode(node->m_children[i], depth + 1, items);
            if (i < node->m_count)
                items->push_back(*static_cast<const Item*>(node->m_items[i]));
        }
    }

    int m_leafDepth = -1;
};

}  // namespace

TEST_F(BTreeTest, SixteenItemsFitOneNodeAndTheSeventeenthSplitsIt) {
    // Keys 1 to 17 in three orders: the 9th in order always goes up, whichever came last.
    const std::vector<int32_t> orders[] = {
        {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17},
        {17, 16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1},
        {1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 12, 13, 14, 15, 16, 17, 9},
    };
    for (const std::vector<int32_t>& order : orders) {
        for (size_t i = 0; i < order.size(); ++i) {
            Insert(order[i]);
            // Sixteen items are in at this point, the most one node holds; the next insertion has
            // to split it.
            if (i == 15) {
                EXPECT_EQ(Shape(), "16");
            }
        }
        EXPECT_EQ(Shape(), "1/8,8");
        EXPECT_EQ(RootKeys(), std::vector<int32_t>{9});
        EXPECT_EQ(Walk().size(), 17u);
        // The three orders share one tree, so each must start from an empty one.
        BTreeClear(&m_tree);
        EXPECT_EQ(Shape(), "");
    }
}

TEST_F(BTreeTest, RemovalLendsFromASiblingOfNineOrMerges) {
    // A leaf of 8 that loses an item is one short. With 17 keys, removing 3 leaves 7 items, which
    // join separator 9 and the right leaf's 8 in one node of exactly 16. With 18 keys the right
    // leaf has 9, so 9 moves down, 10 moves up, and both leaves keep 8.
    struct {
        const char* what;
        int32_t last;                  // keys 1 to last inserted in order
        // The 0 lands in the first leaf and gives it nine items, so it can lend 8 upwards while 9
        // moves down.
        std::vector<int32_t> extra;    // then these
        int32_t removed;
        const char* shape;
        // Left empty where the root's keys are not compared.
        std::vector<int32_t> rootKeys;
    } cases[] = {
        // 1..8 | 9 | 10..17
        {"first child, right of 8: merge", 17, {}, 3, "16", {}},
        {"last child, left of 8: merge", 17, {}, 12, "16", {}},
        {"first child, right of 9 lends", 18, {}, 3, "1/8,8", {10}},
        {"last child, left of 9 lends", 17, {0}, 12, "1/8,8", {8}},
        {"separator: its successor takes its place", 18, {}, 9, "1/8,8", {10}},
        // 1..8 | 9 | 10..17 | 18 | 19..26 (27)
        {"middle child, left of 8, right of 9 lends", 27, {}, 12, "2/8,8,8", {9, 19}},
        {"middle child, both of 8: merge to the left", 26, {}, 12, "1/16,8", {18}},
        {"absent key: nothing", 26, {}, 100, "2/8,8,8", {9, 18}},
    };
    for (const auto& c : cases) {
        InsertRange(1, c.last);
        for (int32_t key : c.extra)
            Insert(key);
        size_t before = Walk().size();
        Remove(c.removed);
        std::vector<Item> items = Walk();
        EXPECT_EQ(items.size(), before - (c.removed == 100 ? 0 : 1)) << c.what;
        EXPECT_EQ(Find(c.removed), nullptr) << c.what;
        EXPECT_EQ(Shape(), c.shape) << c.what;
        if (!c.rootKeys.empty()) {
            EXPECT_EQ(RootKeys(), c.rootKeys) << c.what;
        }
        BTreeClear(&m_tree);
    }
}

TEST_F(BTreeTest, RemovingEverythingEmptiesTheTree) {
    InsertRange(1, 300);
    // Taking the odd keys upwards thins leaves across the whole tree; taking the even ones
    // downwards then eats it from the right end, so both directions of repair get work.
    for (int32_t key = 1; key <= 300; key += 2)
        Remove(key);
    for (int32_t key = 300; key >= 2; key -= 2)
        Remove(key);
    // Walk and Shape take a null root as the empty tree.
    EXPECT_EQ(m_tree.m_root, nullptr);
    Remove(5);  // an empty tree: nothing happens
    InsertRange(1, 3);
    EXPECT_EQ(Walk().size(), 3u);
}

TEST_F(BTreeTest, EqualKeysAreAllKeptInInsertionOrder) {
    int32_t sequence = 0;
    for (int32_t i = 0; i < 60; ++i) {
        // Every third round adds 7 twice: 20 rounds of two and 40 of one make 80 equal items, far
        // more than a node holds, so their order must survive across nodes and separators.
        Insert(i % 3 == 0 ? 7 : 1000 + i, sequence++);
        Insert(7, sequence++);
    }
    std::vector<int32_t> tags;
    for (const Item& item : Walk())
        if (item.key == 7)
            tags.push_back(item.tag);
    ASSERT_EQ(tags.size(), 80u);
    EXPECT_TRUE(std::is_sorted(tags.begin(), tags.end()));
    ASSERT_NE(Find(7), nullptr);
    EXPECT_EQ(Find(7)->key, 7);

    // Each removal takes exactly one of them; the rest keep their order.
    for (int n = 1; n <= 79; ++n) {
        Remove(7);
        tags.clear();
        for (const Item& item : Walk())
            if (item.key == 7)
                tags.push_back(item.tag);
        // The assertion stops the test at the first wrong count; n stays below 80, so the unsigned
        // difference cannot wrap.
        ASSERT_EQ(tags.size(), 80u - n);
        EXPECT_TRUE(std::is_sorted(tags.begin(), tags.end()));
    }
    Remove(7);
    EXPECT_EQ(Find(7), nullptr);
}

TEST_F(BTreeTest, RandomWorkMatchesAMultiset) {
    // The fixed seed makes a failure repeatable.
    std::mt19937 random(1109);
    std::multiset<int32_t> expected;
    for (int round = 0; round < 20000; ++round) {
        int32_t key = int32_t(random() % 400);
        // Inserting more often than removing grows the tree; then it shrinks again.
        bool grow = round < 12000 ? random() % 3 != 0 : random() % 3 == 0;
        if (grow) {
            Insert(key, round);
            expected.insert(key);
        } else {
            Remove(key);
            // Erasing through the iterator drops one element; erasing by key would drop all equal
            // ones, while the tree removes one.
            auto at = expected.find(key);
            if (at != expected.end())
                expected.erase(at);
        }
        // A full walk is costly, so it runs at intervals and once after the last round.
        if (round % 500 == 0 || round == 19999) {
            std::vector<Item> items = Walk();
            std::vector<int32_t> keys;
            for (const Item& item : items)
                keys.push_back(item.key);
            ASSERT_EQ(keys, std::vector<int32_t>(expected.begin(), expected.end())) << round;
            for (int32_t probe = 0; probe < 400; probe += 7)
                EXPECT_EQ(Find(probe) != nullptr, expected.count(probe) != 0) << probe;
        }
    }
}

TEST_F(BTreeTest, ItemsAreCopiesAndRemovedCopiesAreReused) {
    Item item = {5, 1};
    BTreeInsert(&m_tree, &item);
    item.key = 6;  // the tree keeps its own copy
    Item* stored = Find(5);
    ASSERT_NE(stored, nullptr);
    EXPECT_NE(stored, &item);
    EXPECT_EQ(stored->tag, 1);
    EXPECT_EQ(Find(6), nullptr);

    Remove(5);
    Insert(8, 2);
    // Compares addresses only: the pointer's old item is gone, and the block now holds key 8.
    EXPECT_EQ(Find(8), stored);  // the pool hands the freed block out again
}

TEST_F(BTreeTest, FindTakesAnotherProcedureThatOrdersAlike) {
    InsertRange(1, 100);
    int calls = 0;
    int32_t key = 42;
    // The search key need not be an Item, since the procedure receives it as its first argument.
    // The procedure must order keys as the tree's own does, or the search would descend into the
    // wrong child.
    Item* found = static_cast<Item*>(BTreeFind(&m_tree, &key, CompareKeyToItem, &calls));
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->key, 42);
    EXPECT_GT(calls, 0);
    key = 1000;
    EXPECT_EQ(BTreeFind(&m_tree, &key, CompareKeyToItem, &calls), nullptr);
}

TEST_F(BTreeTest, IterLastAnswersTheLargestAndBindsWhileItHasOne) {
    BTreeIter iter;
    BTreeIterInit(&iter);
    // With nothing to answer, the iterator stays unbound and the tree's count stays at 0, so no
    // release is due.
    EXPECT_EQ(BTreeIterLast(&iter, &m_tree), nullptr);
    EXPECT_EQ(iter.m_tree, nullptr);
    EXPECT_EQ(m_tree.m_iterators, 0u);

    Insert(3, 1);
    Item* last = static_cast<Item*>(BTreeIterLast(&iter, &m_tree));
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->key, 3);
    EXPECT_EQ(m_tree.m_iterators, 1u);
    // Without this release the insertions below would hit the assertion on bound iterators.
    BTreeIterRelease(&iter);
    EXPECT_EQ(m_tree.m_iterators, 0u);

    // Many levels, and the largest key twice: the one inserted last is the last item.
    for (int32_t key = 1000; key > 0; --key)
        Insert(key, key);
    Insert(1000, 7);
    last = static_cast<Item*>(BTreeIterLast(&iter, &m_tree));
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->key, 1000);
    EXPECT_EQ(last->tag, 7);
    // The tree holds 1002 items by now, and two levels have room for at most 16 + 17 * 16 = 288.
    EXPECT_GE(iter.m_top, 3u);
    // Binding again, here or to another tree, lets go of the first binding.
    EXPECT_EQ(BTreeIterLast(&iter, &m_tree), last);
    EXPECT_EQ(m_tree.m_iterators, 1u);
    BTree other;
    BTreeInit(&other, CompareItems, sizeof(Item));
    // The other tree is empty, so the iterator ends up bound to neither.
    EXPECT_EQ(BTreeIterLast(&iter, &other), nullptr);
    EXPECT_EQ(m_tree.m_iterators, 0u);
    BTreeDestroy(&other);
    Remove(1000);  // free to change again
}

TEST_F(BTreeTest, ChangingWhileAnIteratorIsBoundIsFatal) {
    InsertRange(1, 20);
    BTreeIter iter;
    BTreeIterInit(&iter);
    ASSERT_NE(BTreeIterLast(&iter, &m_tree), nullptr);
    Item item = {4, 0};
    EXPECT_ASSERTION(BTreeInsert(&m_tree, &item), "!m_iterators");
    EXPECT_ASSERTION(BTreeRemove(&m_tree, &item), "!m_iterators");
    EXPECT_ASSERTION(BTreeClear(&m_tree), "!m_iterators");
    BTreeIterRelease(&iter);

    // The iterator is unbound by now, so this assertion comes from its direction flag alone.
    iter.m_forward = true;
    EXPECT_ASSERTION(BTreeIterLast(&iter, &m_tree), "!m_forward");
}
