// Mutated streams of item messages on a game connection without a socket: decoded by the message
// layer, handled by the item client, then read back as the interface reads it. Nothing may crash,
// hang or assert.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/crypt/rc4.h"
#include "base/rtl/prop.h"
#include "base/rtl/time.h"
#include "client/item/itemcli.h"
#include "client/item/itemmsg.h"
#include "engine/net/msg/msgint.h"
#include "engine/text/text.h"
#include "testkit/fuzz.h"

namespace {

const uint8_t FUZZ_SERVER_KEY[MSG_KEY_BYTES] = {3, 1, 4, 1, 5, 9, 2, 6, 5, 3, 5, 8, 9, 7, 9, 3, 2, 3, 8, 4};

// A server message on the wire, field by field.
class CWire {
public:
    explicit CWire(uint16_t id) { U16(id); }
    CWire& U8(uint32_t value) { return Raw(value, 1); }
    CWire& U16(uint32_t value) { return Raw(value, 2); }
    CWire& U32(uint32_t value) { return Raw(value, 4); }
    CWire& Text(const std::wstring& text) {
        U16(uint32_t(text.size()));
        for (wchar_t unit : text)
            U16(unit);
        return *this;
    }
    operator std::string() const { return m_bytes; }

private:
    CWire& Raw(uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            m_bytes += char(value >> (8 * i));
        return *this;
    }
    std::string m_bytes;
};

// The coded string of a text without parameters, as a base name.
std::wstring FuzzBaseName(uint32_t text) {
    return std::wstring(1, wchar_t(0x100 + text));
}

CWire FuzzGeneral(uint16_t id, uint32_t item, uint32_t type) {
    return CWire(id).U32(item).U32(0x80000001).U8(type).U8(1).U16(2).U16(0).U8(0).U32(0x200000).U32(5);
}

// An inventory with its bags, items placed, sets and replacements.
std::string FuzzSample() {
    const uint32_t owner = 7;
    std::string s;
    s += CWire(323).U16(owner).U8(0);
    s += CWire(318).U16(owner).U8(2).U8(21).U16(100).U8(9).U32(0);
    s += CWire(318).U16(owner).U8(1).U8(0).U16(101).U8(4).U32(0);
    s += CWire(318).U16(owner).U8(4).U8(8).U16(102).U8(4).U32(0);
    s += FuzzGeneral(349, 5, 2);
    s += FuzzGeneral(349, 6, 3);
    s += CWire(351).U32(5).U32(900).U32(3).Text(FuzzBaseName(900)).U8(2).U32(0x25000005).U32(0x28700000);
    s += CWire(317).U16(owner).U32(5).U16(100).U8(0);
    s += CWire(326).U16(owner).U8(1).U32(5).U32(0);
    s += CWire(325).U16(owner).U8(1).U16(103).U8(3).U32(6);
    s += CWire(330).U16(owner).U32(5).U16(103).U8(2);
    s += CWire(336).U16(owner).U32(5);
    s += CWire(331).U16(owner).U8(1).U8(3);
    s += CWire(328).U16(owner).U16(103).U8(1);
    s += FuzzGeneral(352, 8, 24).U32(901).U32(1).Text(FuzzBaseName(901)).U8(0);
    s += CWire(317).U16(owner).U32(8).U16(101).U8(1);
    s += CWire(338).U16(owner).U32(6).U16(102).U8(0);
    s += CWire(337).U16(owner).U32(5).U32(8);
    s += CWire(347).U16(owner).U8(1).U8(2).U16(3).U8(2).U16(4).U16(5).U16(0).U16(6);
    s += CWire(311).U32(3).U8(1).Text(L"a").Text(L"b").Text(L"").Text(L"d");
    s += CWire(350).U32(5).U32(0x80000001).U8(2).U8(0).U16(0).U16(0).U8(0).U32(0).U32(0);
    s += CWire(348).U32(0).U32(8);
    // A book, named by its modifier; a queued item and an item handed to a holder.
    s += FuzzGeneral(349, 9, 43);
    s += CWire(351).U32(9).U32(902).U32(1).Text(FuzzBaseName(902)).U8(1).U32(0x28700014);
    s += CWire(344).U32(9).U16(12);
    s += CWire(359).U16(13).U16(14);
    s += CWire(333).U16(owner).U16(101);
    s += CWire(319).U16(owner).U32(1000);
    s += CWire(324).U16(owner);
    return s;
}

// The names of a detailed item, stored and composed, each well-formed.
void ReadNames(uint32_t item) {
    const wchar_t* name = nullptr;
    const wchar_t* full = nullptr;
    ItemCliBuildName(item, 0x1FF, 0, 0, &name, &full);
    EXPECT_TRUE(TextValidateCoded(name));
    EXPECT_TRUE(!full || TextValidateCoded(full));
    ItemCliBuildName(item, 0x7FF, 2, 7, &name, &full);
    EXPECT_TRUE(TextValidateCoded(name));
    EXPECT_TRUE(TextValidateCoded(ItemCliGetName(item, 3, 0)));
    full = ItemCliGetFullName(item, 0x15, 3);
    EXPECT_TRUE(!full || TextValidateCoded(full));
    TextFlushTempBuffers();
}

// Reads back what the stream left, as the interface would.
void ReadBack() {
    if (ItemCliHasPlayerInventory()) {
        uint32_t owner = ItemCliGetPlayerInventory();
        uint32_t ids[64];
        uint32_t count = 0;
        ItemCliInventoryEnumItems(owner, 64, ids, &count);
        for (uint32_t i = 0; i < count; ++i) {
            ItemCliGetBagSlot(ids[i]);
            ItemCliGetEquippedSlot(ids[i]);
        }
        for (uint32_t set = 0; set < ITEM_PLAYER_EQUIP_SETS; ++set) {
            uint32_t first, second;
            ItemCliGetEquipSetItems(set, &first, &second);
        }
        for (int32_t slot = 0; slot < int32_t(ITEM_BAG_SLOTS); ++slot)
            ItemCliInventoryGetBagItem(slot);
        ItemCliFindInBackpack(900, 0);
    }
    for (uint32_t item = 0; item < 16; ++item) {
        if (!ItemCliValidate(item))
            continue;
        ItemCliItemGetInventoryId(item);
        uint32_t definition;
        if (ItemCliGetItemDef(item, &definition))
            ItemCliGetPvpItemIndex(item);
        if (ItemCliGetItemDef(item, &definition) || ItemCliGetLootDef(item, &definition))
            ReadNames(item);
    }
}

void RegisterItemTablesOnce() {
    static const bool s_registered = [] {
        ItemMsgRegister();
        return true;
    }();
    (void)s_registered;
}

// Hands the stream `data` to a fresh connection and item client; `check` runs before both end.
template <class Check>
void FeedStream(const uint8_t* data, size_t bytes, Check check) {
    RegisterItemTablesOnce();
    PropContext* context = PropContextCreate(PROP_CONTEXT_INTERACTIVE);
    PropContextSet(context);
    // Marketplace entries are stamped with the game clock.
    TimeSetContextTime(TimeSecondsToFileTime(500000000), 0);
    MsgConn* conn = MsgConnCreate(
        nullptr, MSG_CHANNEL_GAME, [](void*, uint32_t) { return 1; }, 0, nullptr, 0, nullptr);
    std::string key = std::string("\x01\x16", 2) + std::string(reinterpret_cast<const char*>(FUZZ_SERVER_KEY), 20);
    MsgConnReceive(conn, key.data(), uint32_t(key.size()), nullptr);
    ICryptRc4 server = {};
    IMsgKeyInit(&server, MSG_KEY_BYTES, FUZZ_SERVER_KEY);
    std::string cipher(bytes, '\0');
    ICryptRc4Apply(&server, &cipher[0], data, uint32_t(bytes));
    MsgConnReceive(conn, cipher.data(), uint32_t(cipher.size()), nullptr);
    check();
    MsgConnDestroy(conn, 0, 0);
    PropContextSet(nullptr);
    PropContextDestroy(context);
}

}  // namespace

TEST(ItemCliFuzzTest, TheSampleStreamAppliesWhole) {
    std::string sample = FuzzSample();
    // Without its last message, which destroys the inventory.
    std::string kept = sample.substr(0, sample.size() - 4);
    FeedStream(reinterpret_cast<const uint8_t*>(kept.data()), kept.size(), [] {
        EXPECT_EQ(ItemCliGetGold(), 1000);
        EXPECT_FALSE(ItemCliValidate(8)) << "replaced by item 0";
        EXPECT_EQ(ItemCliGetBagSlot(6), 8u);
        EXPECT_TRUE(ItemCliHasEquipSpec(7) == 0u) << "no equipment description was asked for";
        EXPECT_EQ(ItemCliInventoryGetBagSize(3), 0u) << "withdrawn when its bag item went to storage";
        EXPECT_EQ(ItemCliInventoryGetBagId(0), 0u) << "detached";
    });
}

TEST(ItemCliFuzzTest, MutatedItemMessageStreamsDoNoHarm) {
    TestFuzz({FuzzSample()}, 0x49, 1500, [](const uint8_t* data, size_t bytes) { FeedStream(data, bytes, ReadBack); });
}
