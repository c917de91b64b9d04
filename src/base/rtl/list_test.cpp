/*
 * Exercises an intrusive linked list, whose nodes carry their own links and which finds a link by
 * its byte offset in the node. A fixture gives each test eight numbered nodes and one empty list,
 * so an expected order reads as a row of node indices. Most tests change the order, then compare
 * what a walk from either end yields. The last passes wrong arguments and expects the text of the
 * assertion that stops them.
 */
#include "base/rtl/list.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

#include "testkit/death.h"

namespace {

// The link follows the value, so its offset is not zero, and a list that took the node's address
// for the link would fail here.
struct Node {
    int value = 0;
    TLink<Node> link;
};

const int32_t NODE_LINK = int32_t(offsetof(Node, link));

// The values walked both ways, so that a broken backward link shows as well as a forward one.
std::vector<int> Forward(const TList<Node>& list) {
    std::vector<int> values;
    for (Node* node = list.Head(); node; node = list.Next(node))
        values.push_back(node->value);
    return values;
}

// Each value goes in at the front, so the walk from the tail gives head-to-tail order and compares
// with the same values as Forward.
std::vector<int> Backward(const TList<Node>& list) {
    std::vector<int> values;
    for (Node* node = list.Tail(); node; node = list.Prev(node))
        values.insert(values.begin(), node->value);
    return values;
}

#define EXPECT_LIST(list, ...)                                         \
    do {                                                               \
        EXPECT_EQ(Forward(list), (std::vector<int>{__VA_ARGS__}));     \
        EXPECT_EQ(Backward(list), (std::vector<int>{__VA_ARGS__}));    \
    } while (0)

class ListTest : public ::testing::Test {
protected:
    ListTest() {
        for (int i = 0; i < 8; ++i)
            nodes[i].value = i;
    }
    Node nodes[8];
    TList<Node> list{NODE_LINK};
};

}  // namespace

TEST_F(ListTest, NullExistingNodeMeansHeadForAfterAndTailForBefore) {
    EXPECT_TRUE(list.IsEmpty());
    // Node 1 enters the empty list, 2 goes behind it, 0 in front at the head, and 3, with the
    // default arguments, at the tail.
    list.Link(&nodes[1], LIST_LINK_AFTER, nullptr);
    list.Link(&nodes[2], LIST_LINK_BEFORE, nullptr);
    list.Link(&nodes[0], LIST_LINK_AFTER, nullptr);
    list.Link(&nodes[3]);
    EXPECT_LIST(list, 0, 1, 2, 3);
    EXPECT_EQ(list.Head(), &nodes[0]);
    EXPECT_EQ(list.Tail(), &nodes[3]);
    EXPECT_EQ(list.Prev(&nodes[0]), nullptr);
    EXPECT_EQ(list.Next(&nodes[3]), nullptr);
}

TEST_F(ListTest, LinkingBesideAnExistingNodeAndMovingALinkedNode) {
    list.Link(&nodes[0]);
    list.Link(&nodes[3]);
    list.Link(&nodes[1], LIST_LINK_AFTER, &nodes[0]);
    list.Link(&nodes[2], LIST_LINK_BEFORE, &nodes[3]);
    EXPECT_LIST(list, 0, 1, 2, 3);

    // A linked node is taken out first, wherever it was.
    list.Link(&nodes[0], LIST_LINK_AFTER, &nodes[3]);
    EXPECT_LIST(list, 1, 2, 3, 0);
    list.Link(&nodes[2], LIST_LINK_AFTER, nullptr);
    EXPECT_LIST(list, 2, 1, 3, 0);

    // From one list into another.
    TList<Node> other(NODE_LINK);
    // No Unlink comes first: linking node 1 into the second list takes it out of the first.
    other.Link(&nodes[1]);
    EXPECT_LIST(list, 2, 3, 0);
    EXPECT_LIST(other, 1);
}

TEST_F(ListTest, UnlinkingAnUnlinkedNodeChangesNothing) {
    list.Link(&nodes[0]);
    list.Link(&nodes[1]);
    list.Unlink(&nodes[0]);
    EXPECT_FALSE(nodes[0].link.IsLinked());
    list.Unlink(&nodes[0]);
    nodes[0].link.Unlink();
    EXPECT_LIST(list, 1);
    list.Unlink(&nodes[1]);
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(list.Tail(), nullptr);
}

TEST_F(ListTest, DestroyingALinkedNodeLeavesTheListConsistent) {
    list.Link(&nodes[0]);
    {
        Node middle;
        middle.value = 50;
        // The local dies while linked between 0 and 1, whose links must then meet. The later
        // blocks repeat this at the tail and at the head.
        list.Link(&middle);
        list.Link(&nodes[1]);
        EXPECT_LIST(list, 0, 50, 1);
    }
    EXPECT_LIST(list, 0, 1);
    {
        Node last;
        last.value = 60;
        list.Link(&last);
    }
    {
        Node first;
        first.value = 70;
        list.Link(&first, LIST_LINK_AFTER, nullptr);
    }
    EXPECT_LIST(list, 0, 1);
}

TEST_F(ListTest, UnlinkAllLeavesEveryNodeSelfLinked) {
    for (Node& node : nodes)
        list.Link(&node);
    list.UnlinkAll();
    EXPECT_TRUE(list.IsEmpty());
    for (Node& node : nodes)
        EXPECT_FALSE(node.link.IsLinked());
    list.Link(&nodes[5]);
    EXPECT_LIST(list, 5);
}

TEST_F(ListTest, MoveRangeOfTheWholeListEmptiesTheSource) {
    TList<Node> source(NODE_LINK);
    for (int i = 0; i < 4; ++i)
        source.Link(&nodes[i]);
    list.Link(&nodes[6]);
    list.Link(&nodes[7]);
    // Null for both ends of the range takes the whole source. The nodes keep their order and land
    // between 6 and 7.
    list.Link(&source, nullptr, nullptr, LIST_LINK_BEFORE, &nodes[7]);
    EXPECT_LIST(list, 6, 0, 1, 2, 3, 7);
    EXPECT_TRUE(source.IsEmpty());
    EXPECT_LIST(source);
    // The moved nodes now belong to this list: unlinking and relinking work from it.
    list.Unlink(&nodes[3]);
    list.Link(&nodes[3], LIST_LINK_AFTER, nullptr);
    EXPECT_LIST(list, 3, 6, 0, 1, 2, 7);
}

TEST_F(ListTest, MoveRangeTakesOnlyTheNodesStrictlyBetweenItsEnds) {
    TList<Node> source(NODE_LINK);
    for (int i = 0; i < 6; ++i)
        source.Link(&nodes[i]);
    // The rows run in order on the same two lists, each starting from the result of the one
    // before. The fourth range is empty because the first row took 2 and 3 from between 1 and 4,
    // the fifth because the third row took 5 from behind 4.
    struct Case {
        int after, before;  // -1 for the terminator
        uint32_t linkType;
        int existing;       // -1 for the terminator
        std::vector<int> expectedSource, expectedDest;
    } cases[] = {
        {1, 4, LIST_LINK_AFTER, -1, {0, 1, 4, 5}, {2, 3, 7}},     // into the head
        {-1, 1, LIST_LINK_BEFORE, -1, {1, 4, 5}, {2, 3, 7, 0}},   // from the head, to the tail
        {4, -1, LIST_LINK_AFTER, 3, {1, 4}, {2, 3, 5, 7, 0}},    // to the tail of the source
        {1, 4, LIST_LINK_AFTER, 7, {1, 4}, {2, 3, 5, 7, 0}},     // empty range: nothing moves
        {4, -1, LIST_LINK_BEFORE, 7, {1, 4}, {2, 3, 5, 7, 0}},   // empty range at the end
    };
    list.Link(&nodes[7]);
    for (const Case& c : cases) {
        list.Link(&source, c.after < 0 ? nullptr : &nodes[c.after], c.before < 0 ? nullptr : &nodes[c.before],
                  c.linkType, c.existing < 0 ? nullptr : &nodes[c.existing]);
        // EXPECT_LIST is a whole statement and takes no streamed message, so the checks are
        // written out to name the failing row.
        EXPECT_EQ(Forward(source), c.expectedSource) << c.after << " " << c.before;
        EXPECT_EQ(Backward(source), c.expectedSource) << c.after << " " << c.before;
        EXPECT_EQ(Forward(list), c.expectedDest) << c.after << " " << c.before;
        EXPECT_EQ(Backward(list), c.expectedDest) << c.after << " " << c.before;
    }
}

TEST_F(ListTest, MovedListTakesTheNodesAlong) {
    for (int i = 0; i < 3; ++i)
        list.Link(&nodes[i]);
    TList<Node> moved(std::move(list));
    EXPECT_LIST(moved, 0, 1, 2);
    EXPECT_TRUE(list.IsEmpty());
    // The emptied list keeps its link offset and can be used again. Taking node 0 back also
    // removes it from the moved list.
    list.Link(&nodes[0]);
    EXPECT_LIST(moved, 1, 2);
    EXPECT_LIST(list, 0);
}

TEST_F(ListTest, MisuseIsFatal) {
    // A default-constructed list has no link offset until SetLinkOffset gives it one, so linking
    // into it is fatal.
    EXPECT_ASSERTION(
        {
            TList<Node> unset;
            unset.Link(&nodes[0]);
        },
        "m_linkOffset != LINK_OFFSET_UNINIT");
    EXPECT_ASSERTION(list.Link(&nodes[0], LIST_LINK_AFTER, &nodes[0]), "node != existingNode");
    EXPECT_ASSERTION(list.Link(&nodes[0], 3, nullptr), "(linkType == LIST_LINK_AFTER) || (linkType == LIST_LINK_BEFORE)");
    // The existing node must be linked with this list's offset.
    EXPECT_ASSERTION(list.Link(&nodes[0], LIST_LINK_AFTER, &nodes[1]), "linkOffset == CalcLinkOffset()");
    EXPECT_ASSERTION(list.Next(nullptr), "node");
    EXPECT_ASSERTION(list.Link(&list, nullptr, nullptr, LIST_LINK_AFTER, nullptr), "sourceTerminator != &m_terminator");
    EXPECT_ASSERTION(
        {
            TList<Node> source(NODE_LINK);
            source.Link(&nodes[0]);
            list.Link(&source, nullptr, nullptr, 0, nullptr);
        },
        "No valid case for switch variable 'linkType'");
    EXPECT_ASSERTION(
        {
            TList<Node> source(NODE_LINK + 4);
            list.Link(&source, nullptr, nullptr, LIST_LINK_AFTER, nullptr);
        },
        "m_linkOffset == list->m_linkOffset");
    // The offset may change only while the list is empty, since its nodes were linked through the
    // old one.
    EXPECT_ASSERTION(
        {
            list.Link(&nodes[0]);
            list.SetLinkOffset(0);
        },
        "!Head()");
}
