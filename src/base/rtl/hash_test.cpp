/*
 * Checks the byte hash and the intrusive hash table built on it. The hash tests pin table words
 * and results, since a changed value would still look like a working hash. The table tests embed
 * keys and links in local nodes, choose hashes that land in known slots, and then look at slot
 * count, lookup and full-list order. Nodes and table refer to each other by address, so the tests
 * also cover what happens when either goes away first.
 */
#include "base/rtl/hash.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <set>
#include <vector>

#include "testkit/death.h"

namespace {

// The key must stay the first field, because Find reads the node's address as the address of its
// key. The link may sit anywhere, as its offset is passed to the table.
struct RawNode {
    THashKeyRaw key;
    THashLink<RawNode> link;
    int id = 0;
};

struct NameNode {
    THashKeyStrI key;
    THashLink<NameNode> link;
};

struct WideNode {
    THashKeyVal<uint64_t> key;
    THashLink<WideNode> link;
};

using RawTable = THashTable<RawNode, THashKeyRaw>;
const int32_t RAW_LINK = int32_t(offsetof(RawNode, link));

// Walks the full list rather than the slots, so the result does not depend on the slot count.
std::vector<int> FullOrder(const RawTable& table) {
    std::vector<int> ids;
    for (RawNode* node = table.Head(); node; node = table.Next(node))
        ids.push_back(node->id);
    return ids;
}

}  // namespace

TEST(HashTest, ValueHashesUseTheSharedTableAndSpreadKeys) {
    EXPECT_EQ(HASH_TABLE[0], 0x2EB3C21Du);
    EXPECT_EQ(HASH_TABLE[1], 0xA6F1D482u);
    EXPECT_EQ(HASH_TABLE[2], 0xBE24628Fu);
    EXPECT_EQ(HASH_TABLE[3], 0x35699E30u);
    EXPECT_EQ(HASH_TABLE[255], 0xFE23282Bu);

    // One byte by hand: h = seed + (T[seed >> 24] ^ T[b] ^ (seed >> 6)).
    uint32_t oneStep = HASH_SEED + (HASH_TABLE[HASH_SEED >> 24] ^ HASH_TABLE[2] ^ (HASH_SEED >> 6));
    // The seed's top byte is 0x32, so the first lookup reads word 50 of the table.
    EXPECT_EQ(HashStep(HASH_SEED, 2), oneStep);

    // The 64-bit hash reads all eight bytes: the high half changes it.
    EXPECT_NE(HashQword(0x0000000100000005ull), HashQword(0x0000000200000005ull));
    // The four zero high bytes still take their steps, so a small key hashes differently in the
    // two widths.
    EXPECT_NE(HashQword(5), HashDword(5));

    // Consecutive keys spread evenly over a small table's slots.
    uint32_t perSlot[8] = {};
    // 8192 keys over 8 slots average 1024 per slot; the bounds below allow about 12 percent either
    // way. The mask 7 picks a slot as an 8-slot table does.
    for (uint32_t key = 0; key < 8192; ++key)
        ++perSlot[HashDword(key) & 7];
    for (uint32_t count : perSlot) {
        EXPECT_GT(count, 900u);
        EXPECT_LT(count, 1150u);
    }
}

// Values computed with Python (struct.pack('<I'), the seed and the 256 table words), so that a
// wrong table word, seed or byte order cannot pass unseen.
TEST(HashTest, ValueHashesHoldTheirPinnedValues) {
    // Keys are hashed low byte first: 0x12345678 goes in as 78, 56, 34, 12.
    const struct {
        uint32_t key;
        uint32_t hash;
    } dwords[] = {
        {0, 0xAE9FE108}, {1, 0x37F686CD}, {5, 0x385AFF8C},
        {0x12345678, 0xD3F7C063}, {0xFFFFFFFF, 0x2CCAF20E}, {0x80000005, 0xB8BAA60A},
    };
    for (const auto& c : dwords)
        EXPECT_EQ(HashDword(c.key), c.hash) << std::hex << c.key;
    EXPECT_EQ(HashQword(0x0123456789ABCDEFull), 0xBDF471CAu);
}

TEST(HashTest, TableStaysAtEightSlotsUntilASlotHoldsFour) {
    RawNode nodes[6];
    RawTable table(RAW_LINK);
    EXPECT_EQ(table.SlotCount(), 8u);
    // Hashes 0, 8, 16, 24 all fall into slot 0 of 8.
    for (int i = 0; i < 4; ++i) {
        nodes[i].key.m_value = uint32_t(i * 8);
        nodes[i].id = i;
        table.Add(&nodes[i], nodes[i].key.m_value);
    }
    // The fourth Add found only three nodes in the slot, so it did not double.
    EXPECT_EQ(table.SlotCount(), 8u);
    // A node for another slot does not grow the table either.
    nodes[4].key.m_value = 3;
    nodes[4].id = 4;
    table.Add(&nodes[4], 3);
    EXPECT_EQ(table.SlotCount(), 8u);
    // The fifth node for the crowded slot doubles it first.
    nodes[5].key.m_value = 32;
    nodes[5].id = 5;
    // Slot 0 holds four nodes, so the table goes to 16 slots before linking. Hashes 0 and 16 stay
    // in slot 0, 8 and 24 move to slot 8, and 32 joins slot 0.
    table.Add(&nodes[5], 32);
    EXPECT_EQ(table.SlotCount(), 16u);
    for (RawNode& node : nodes)
        EXPECT_EQ(table.Find(node.key.m_value), &node);
    // 40 & 15 is 8, so the search walks an occupied slot and still has to reject both nodes.
    EXPECT_EQ(table.Find(40), nullptr);
    EXPECT_EQ(FullOrder(table), (std::vector<int>{0, 1, 2, 3, 4, 5}));
}

TEST(HashTest, GrowthStopsAt1024SlotsAndSlotsKeepInsertionOrder) {
    // Every node in one slot: each Add past the fourth doubles, up to the limit.
    std::vector<RawNode> nodes(64);
    // The vector gets its full size up front, since linked nodes must not move and their links
    // cannot be copied.
    RawTable table(RAW_LINK);
    for (size_t i = 0; i < nodes.size(); ++i) {
        nodes[i].key.m_value = 7;
        nodes[i].id = int(i);
        table.Add(&nodes[i], 7);
    }
    // Seven doublings lead from 8 to 1024, made by the fifth to the eleventh Add. Later ones would
    // need 2048, which is over the limit, so the slot just grows longer.
    EXPECT_EQ(table.SlotCount(), 1024u);
    // Equal keys: Find answers the first added, also after the redistribution.
    EXPECT_EQ(table.Find(7), &nodes[0]);
    table.Remove(&nodes[0]);
    EXPECT_EQ(table.Find(7), &nodes[1]);
    // Each change of count rebuilds the slots from the full list, which is why the first added of
    // equal keys stays first.
    table.SetSlotCount(2);
    EXPECT_EQ(table.Find(7), &nodes[1]);
    table.SetSlotCount(1024);
    EXPECT_EQ(table.Find(7), &nodes[1]);
    EXPECT_EQ(FullOrder(table).size(), 63u);
}

TEST(HashTest, StringKeysIgnoreTheCaseOfAToZOnly) {
    NameNode names[3];
    names[0].key.m_str = L"Kestravel";
    names[1].key.m_str = L"caf\u00E9";
    names[2].key.m_str = L"kestravel";
    THashTable<NameNode, THashKeyStrI> table(int32_t(offsetof(NameNode, link)));
    for (NameNode& name : names)
        table.Add(&name, StrHashI(name.key.m_str));
    EXPECT_EQ(table.Find(L"KESTRAVEL"), &names[0]);
    EXPECT_EQ(table.Find(L"CAF\u00E9"), &names[1]);
    EXPECT_EQ(table.Find(L"CAF\u00C9"), nullptr);  // only A-Z fold
    EXPECT_EQ(table.Find(L"Kestrave"), nullptr);   // the whole string counts
    // The two spellings are duplicates under this key type, so removing the first uncovers the
    // other.
    table.Remove(&names[0]);
    EXPECT_EQ(table.Find(L"KESTRAVEL"), &names[2]);
}

TEST(HashTest, SixtyFourBitKeysCompareWhole) {
    WideNode low, high;
    // Both keys have a zero low half; a comparison cut to 32 bits would confuse them with each
    // other and with key 0.
    low.key.m_value = 0x0000000100000000ull;
    high.key.m_value = 0x0000000200000000ull;
    THashTable<WideNode, THashKeyVal<uint64_t>> table(int32_t(offsetof(WideNode, link)));
    table.Add(&low, HashQword(low.key.m_value));
    table.Add(&high, HashQword(high.key.m_value));
    EXPECT_EQ(table.Find(0x0000000100000000ull), &low);
    EXPECT_EQ(table.Find(0x0000000200000000ull), &high);
    EXPECT_EQ(table.Find(0), nullptr);
}

TEST(HashTest, MoveToTailGivesLeastRecentlyUsedOrder) {
    RawNode nodes[4];
    RawTable table(RAW_LINK);
    for (int i = 0; i < 4; ++i) {
        nodes[i].key.m_value = uint32_t(i);
        nodes[i].id = i;
        table.Add(&nodes[i], uint32_t(i));
    }
    // The order goes from 0 1 2 3 to 0 2 3 1 and then to 2 3 1 0. Only the full-list link moves;
    // the slot link stays, so Find still works.
    table.MoveToTail(&nodes[1]);
    table.MoveToTail(&nodes[0]);
    EXPECT_EQ(FullOrder(table), (std::vector<int>{2, 3, 1, 0}));
    EXPECT_EQ(table.Find(1), &nodes[1]);
}

TEST(HashTest, DestroyedNodesAndDestructionLeaveTheTableConsistent) {
    RawNode kept;
    kept.key.m_value = 1;
    RawTable table(RAW_LINK);
    table.Add(&kept, 1);
    {
        RawNode passing;
        passing.key.m_value = 9;  // same slot as 1 in 8 slots
        table.Add(&passing, 9);
        EXPECT_EQ(table.Find(9), &passing);
    }
    // The destructors of the node's two links took it out of both lists at the end of the scope,
    // so the table holds no pointer to it.
    EXPECT_EQ(table.Find(9), nullptr);
    EXPECT_EQ(table.Find(1), &kept);

    // Clearing the slot array destroys the slot lists, which unlinks the slot links; the full list
    // is unlinked after that.
    table.Destruct();
    EXPECT_FALSE(kept.link.IsLinked());
    EXPECT_FALSE(kept.link.m_linkToSlot.IsLinked());
    EXPECT_EQ(table.Head(), nullptr);
    EXPECT_EQ(table.SlotCount(), 0u);
}

TEST(HashTest, MisuseIsFatal) {
    RawTable table(RAW_LINK);
    EXPECT_ASSERTION(table.SetSlotCount(6), "!(count & (count - 1))");
    // 1 passes the power-of-two check, since 1 & 0 is 0, and needs the second assertion.
    EXPECT_ASSERTION(table.SetSlotCount(1), "count >= 2");
    // Without the check, a node never added would enter the full list but no slot.
    EXPECT_ASSERTION(
        {
            RawNode loose;
            table.MoveToTail(&loose);
        },
        "link.m_linkToFull.IsLinked()");
    // A new offset would make the list look for its linked nodes' links in the wrong place.
    EXPECT_ASSERTION(
        {
            RawNode node;
            table.Add(&node, 1);
            table.SetLinkOffset(RAW_LINK);
        },
        "!m_fullList.Head()");
}
