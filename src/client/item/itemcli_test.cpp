// The item client through its receive entries: items, bags, inventories, weapon sets and gold, the
// UI messages each posts, and what it drops of a server's mistakes.
#include "client/item/itemcli.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "base/rtl/prop.h"
#include "base/rtl/time.h"
#include "client/download/dnapi.h"
#include "client/item/itemcliint.h"
#include "client/item/itemmsg.h"
#include "client/item/itemtree_test.h"
#include "engine/frame/frame.h"
#include "engine/frame/frameint.h"
#include "engine/text/text.h"
#include "testkit/logcapture.h"

namespace {

// A base name field holding the coded string of text 900 (its one word, then the terminator).
const uint32_t ITEM_TEST_BASE_NAME = 0x100 + 900;

// Words each UI message of the item client carries.
const std::map<uint32_t, uint32_t> UI_PAYLOAD_WORDS = {
    {0x100000E1, 3}, {0x100000E2, 2}, {0x100000E3, 3}, {0x100000E4, 2}, {0x100000E5, 3}, {0x100000E7, 2},
    {0x100000E8, 2}, {0x100000E9, 2}, {0x100000EA, 2}, {0x100000EB, 2}, {0x100000EC, 4}, {0x100000ED, 4},
    {0x100000EE, 3}, {0x100000EF, 4}, {0x100000F0, 3}, {0x100000F1, 1}, {0x100000F2, 2}, {0x100000F5, 1},
    {0x100000F6, 1}, {0x100000F7, 1}, {0x100000F8, 1}, {0x100000F9, 1}, {0x100000FB, 5}, {0x100000FC, 0},
    {0x100000FD, 0}, {0x100000FE, 0}, {0x100000FF, 1}, {0x10000101, 3}, {0x10000104, 1}, {0x10000106, 5},
    {0x10000107, 2}, {0x10000108, 0}, {0x10000109, 0}, {0x1000010A, 1}, {0x100000F3, 1}, {0x10000105, 1},
};

// Inventories are named by their owner's id. Message 323 with this id and a zero third word
// creates the inventory that ItemCliGetPlayerInventory then answers with.
const uint32_t OWNER = 7;
// These three are bag ids, not bag slots. Messages that place an item name the bag by id, while
// the UI messages and ItemCliGetBagSlot answer with the slot the bag hangs in, so EQUIP_BAG shows
// up as 21, BACKPACK as 0 and STORAGE as 8.
const uint32_t EQUIP_BAG = 100;
const uint32_t BACKPACK = 101;
const uint32_t STORAGE = 102;
const uint32_t WEAPON_TYPE = 2;   // equipment slot 0
const uint32_t SHIELD_TYPE = 24;  // equipment slot 1
const uint32_t HELD_TYPE = 6;

// Points at the running fixture's m_heard and owns nothing. It is null outside SetUp and TearDown,
// which makes ListenProc fall back to the default procedure.
std::vector<std::string>* s_heard = nullptr;

// Turns a UI message into one line of text: the id's low three hex digits, then its payload words
// in decimal. Message 0x100000E1 with the words 7, 2 and 0 becomes "E1 7 2 0", the form the tests
// compare against.
uint32_t ListenProc(const FrameMsgHdr* hdr, void* data, void* result) {
    auto words = UI_PAYLOAD_WORDS.find(hdr->msgId);
    // Messages the table does not list, and anything that comes while no fixture listens, must
    // still reach the default procedure.
    if (words == UI_PAYLOAD_WORDS.end() || !s_heard)
        return FrameDefProc(hdr, data, result);
    char text[16];
    std::snprintf(text, sizeof(text), "%X", unsigned(hdr->msgId & 0xFFF));
    std::string line = text;
    // The table's count is the only bound on this read, so an entry must not promise more words
    // than the message carries. For a count of 0 the data pointer is not touched.
    for (uint32_t i = 0; i < words->second; ++i)
        line += " " + std::to_string(static_cast<const uint32_t*>(data)[i]);
    s_heard->push_back(line);
    return 0;
}

// Gives each test its own property context, frame root and listener frame. Tests send records in
// through Receive and read the resulting UI messages back through Heard.
class ItemCliTest : public ::testing::Test {
protected:
    // The order matters: the context is current before the frames are made in it, and s_heard is
    // set last, so messages posted while the frames are being built are not recorded.
    void SetUp() override {
        m_context = PropContextCreate(PROP_CONTEXT_INTERACTIVE);
        PropContextSet(m_context);
        IFrameUiScaleUpdate(1024, 768);
        // Marketplace entries are stamped with the game clock.
        TimeSetContextTime(TimeSecondsToFileTime(500000000), 0);
        IFrameRootCreate();
        m_listener = FrameCreate(0, 0, 0, ListenProc, nullptr, nullptr);
        for (const auto& entry : UI_PAYLOAD_WORDS)
            FrameSubscribe(m_listener, entry.first);
        s_heard = &m_heard;
    }
    // Undoes SetUp backwards. Recording stops first, so messages posted while the frames go away
    // cannot reach m_heard, and the context is destroyed only after it is no longer current.
    void TearDown() override {
        s_heard = nullptr;
        FrameDestroy(m_listener);
        IFrameRootDestroy();
        IFrameReleaseParkedIds();
        PropContextSet(nullptr);
        PropContextDestroy(m_context);
    }

    // The receive entry of `words` (id first, one slot per field), with room for the longest record.
    // Message 311: the four texts of page index `page` of `book`, each in its 8 characters.
    static std::vector<uint32_t> BookTextWords(uint32_t book, uint32_t page, std::vector<std::wstring> texts) {
        // Three header words are followed by four texts of four words each, 19 words in all.
        // Characters are packed two to a word with the first in the low half, so L"a" becomes
        // 0x61, 0, 0, 0.
        std::vector<uint32_t> words = {311, book, page};
        for (const std::wstring& text : texts) {
            std::wstring field = text;
            // Pads with zeros but also cuts. A text of eight or more characters would fill its
            // field and leave no terminator, so callers must stay at seven or fewer.
            field.resize(8, L'\0');
            for (size_t i = 0; i < 8; i += 2)
                words.push_back(uint32_t(uint16_t(field[i])) | uint32_t(uint16_t(field[i + 1])) << 16);
        }
        return words;
    }
    // Finds the receive definition whose first field is the record's id and calls its dispatch
    // directly, without the decoder. The record is taken by value because it is padded here.
    static void Receive(std::vector<uint32_t> words) {
        // Fields a test leaves out read as zero, and a dispatch that looks at the longest record's
        // last slot stays inside the vector.
        words.resize(512);
        const MsgTables* tables = ItemMsgGetTables();
        for (uint32_t i = 0; i < tables->recvCount; ++i) {
            if (tables->recvDefs[i].fields[0] == words[0]) {
                // Dispatch has to answer 1 even for records whose content the client drops. The
                // tests of server mistakes pass through here too, and they tell a refusal by the
                // log or by the state afterwards.
                EXPECT_EQ(tables->recvDefs[i].dispatch(words.data(), nullptr), 1) << words[0];
                return;
            }
        }
        ADD_FAILURE() << "no receive entry " << words[0];
    }

    // Sends message 349: item, file word, type, two filler values, formula field, formula quantity
    // 3, flags and value 10. The file word is id 55 with the top bit set.
    static void General(uint32_t item, uint32_t type, uint32_t flags = 0, uint32_t formula = 0) {
        Receive({349, item, 0x80000000 | 55, type, 1, 2, formula, 3, flags, 10});
    }
    // Details with the base name "N" and `modifiers`.
    static void Details(uint32_t item, uint32_t quantity, std::vector<uint32_t> modifiers) {
        // The name field starts at word 4 and is 32 words wide, so the modifier count lands at
        // word 36 and the modifiers follow from word 37.
        std::vector<uint32_t> words = {351, item, 900, quantity, ITEM_TEST_BASE_NAME};
        words.resize(4 + 32);
        words.push_back(uint32_t(modifiers.size()));
        words.insert(words.end(), modifiers.begin(), modifiers.end());
        Receive(words);
    }
    // The player inventory with an equipment bag of 9 slots, a backpack of 4 in slot 0 and a
    // storage bag of 4 in slot 8.
    static void MakeInventory() {
        // The inventory has to come first, because each bag message names the inventory it belongs
        // to by owner.
        Receive({323, OWNER, 0});
        Receive({318, OWNER, ITEM_BAG_EQUIP, 21, EQUIP_BAG, 9, 0});
        Receive({318, OWNER, ITEM_BAG_BASIC, 0, BACKPACK, 4, 0});
        Receive({318, OWNER, ITEM_BAG_STORAGE, 8, STORAGE, 4, 0});
    }
    // Hands over the lines gathered so far and leaves m_heard empty, so a second call returns only
    // what came in between. Tests also call it just to discard the messages of their preparation.
    // The swap exchanges contents, so s_heard stays valid.
    std::vector<std::string> Heard() {
        std::vector<std::string> heard;
        heard.swap(m_heard);
        return heard;
    }
    // Looks for a part of a line, so a test can name just the telling words of a log message.
    static bool Logged(const CTestLogCapture& log, const wchar_t* what) {
        for (const std::wstring& line : log.Lines()) {
            if (line.find(what) != std::wstring::npos)
                return true;
        }
        return false;
    }

private:
    PropContext* m_context = nullptr;
    uint32_t m_listener = 0;
    // Filled through s_heard by ListenProc and emptied by Heard.
    std::vector<std::string> m_heard;
};

using Lines = std::vector<std::string>;

// What the decoder guarantees of a record: repeat counts within their groups, texts terminated
// within their fields (the last slot of each text is zero).
void KeepDecoderPromises(const MsgRecvDef& def, std::vector<uint32_t>* record) {
    // Random words could break rules the dispatch code relies on, so this bends a drawn record
    // until it is one the decoder could have produced. It changes the record in place.
    std::vector<uint32_t>& words = *record;
    // Integer fields up to the first field of another kind hold no more than their bytes.
    for (uint32_t i = 1; i < def.count && MSG_FIELD_TYPE_GET(def.fields[i]) == MSG_FIELD_INT; ++i) {
        // A one-byte field keeps 0 to 255 and a two-byte field 0 to 65535. Four-byte fields are
        // left alone, since shifting a 32-bit value by 32 is undefined.
        uint32_t bytes = MSG_FIELD_COUNT_GET(def.fields[i]);
        if (bytes < 4)
            words[i] &= (1u << bytes * 8) - 1;
    }
    switch (words[0]) {
    case 311:
        // The four texts start at word 3 and take four words each, so their last words are 6, 10,
        // 14 and 18. Zeroing such a word clears the last two characters of its text.
        words[6] = words[10] = words[14] = words[18] = 0;
        break;
    case 313:
        // The text takes the 16 words from 2 to 17.
        words[17] = 0;
        break;
    case 347:
        // The remainder allows every count from 0 up to and including ITEM_EQUIP_SPEC_ENTRIES.
        words[2] %= ITEM_EQUIP_SPEC_ENTRIES + 1;
        break;
    case 351:
        // The name fills words 4 to 35, and word 36 counts the modifiers, here brought into 0 to
        // 64.
        words[35] = 0;
        words[36] %= 65;
        break;
    case 352:
    case 353:
        // These records carry the general fields before the details, which moves the name to words
        // 12 to 43 and the modifier count to word 44.
        words[43] = 0;
        words[44] %= 65;
        break;
    default:
        break;
    }
}

TEST_F(ItemCliTest, GeneralInformationStartsAnItemAndAFormulaFieldIsTheFormulaPlusOne) {
    // A formula field of 0 stands for no formula. Item 5 then reads ITEM_FORMULAS and a formula
    // quantity of 0, although General sends a quantity of 3; for item 6 the field 5 means formula
    // 4 and the 3 counts.
    General(5, WEAPON_TYPE, 0, 0);
    General(6, WEAPON_TYPE, 0, 5);
    EXPECT_EQ(ItemCliGetFormula(5), ITEM_FORMULAS);
    EXPECT_EQ(ItemCliGetFormulaQuantity(5), 0u);
    EXPECT_EQ(ItemCliGetFormula(6), 4u);
    EXPECT_EQ(ItemCliGetFormulaQuantity(6), 3u);
    EXPECT_EQ(ItemCliGetQuantity(5), 1u);
    ItemCliData data;
    ItemCliGetData(5, &data);
    EXPECT_EQ(data.fileId, 55u) << "the file word's top bit is no part of the id";
    EXPECT_EQ(data.type, WEAPON_TYPE);
    EXPECT_EQ(data.value, 10u);
    EXPECT_TRUE(Heard().empty()) << "a new item is not a changed one";
}

TEST_F(ItemCliTest, NewGeneralInformationKeepsAnInventoryItemInItsSlotAndResetsTheQuantity) {
    MakeInventory();
    General(5, WEAPON_TYPE);
    // A quantity of 20 makes the reset to 1 visible further down.
    Details(5, 20, {});
    Receive({317, OWNER, 5, BACKPACK, 2});
    General(8, WEAPON_TYPE);
    Heard();
    // Item 5 lies in a bag and item 8 in none. Both already exist, so both are announced as
    // changed.
    General(5, WEAPON_TYPE);
    General(8, WEAPON_TYPE);
    EXPECT_EQ(Heard(), (Lines{"104 5", "104 8"}));
    EXPECT_EQ(ItemCliGetQuantity(5), 1u);
    EXPECT_EQ(ItemCliGetBagSlot(5), 0u);
    EXPECT_EQ(ItemCliGetSlot(5), 2u);
    // ITEM_BAG_SLOTS is one past the last slot and stands for an item that lies in no bag.
    EXPECT_EQ(ItemCliGetBagSlot(8), ITEM_BAG_SLOTS);
    uint32_t definition;
    EXPECT_EQ(ItemCliGetItemDef(5, &definition), 0u) << "details are gone until new ones come";
}

TEST_F(ItemCliTest, WhatTheServerGetsWrongIsLoggedAndDropped) {
    CTestLogCapture log;
    // A file id of 0 is refused, and the item is not created.
    Receive({349, 5, 0, 4, 0, 0, 0, 0, 0, 0});
    EXPECT_TRUE(Logged(log, L"FileId=0, type=4"));
    EXPECT_FALSE(ItemCliValidate(5));
    // ITEM_ID_LIMIT itself is already out of range; valid ids lie below it.
    General(ITEM_ID_LIMIT, WEAPON_TYPE);
    EXPECT_FALSE(ItemCliValidate(ITEM_ID_LIMIT));
    General(5, WEAPON_TYPE);
    // The terminator may not be sent as the last modifier. The whole record is dropped for it, so
    // item 5 stays without details, which the second message 312 below depends on.
    Details(5, 3, {0x00100001, ITEM_CODE_TERMINATOR});
    EXPECT_TRUE(Logged(log, L"modifier list ending in the terminator"));
    uint32_t definition;
    EXPECT_EQ(ItemCliGetItemDef(5, &definition), 0u);
    // Message 312 has two ways to fail: item 9 does not exist at all, while item 5 exists but has
    // no details to hold a quantity.
    Receive({312, 9, 4});
    EXPECT_TRUE(Logged(log, L"Game message 312: item 9 unknown"));
    Receive({312, 5, 4});
    EXPECT_TRUE(Logged(log, L"Game message 312: details of item 5 unknown"));
    Receive({317, 3, 5, 1, 0});
    EXPECT_TRUE(Logged(log, L"Game message 317: inventory 3 unknown"));
    Receive({323, OWNER, 0});
    // The owner already has an inventory, so this one is refused and the first stays the player's.
    Receive({323, OWNER, 1});
    EXPECT_TRUE(Logged(log, L"second inventory of owner 7"));
    EXPECT_EQ(ItemCliGetPlayerInventory(), OWNER);
}

TEST_F(ItemCliTest, StorageBagsAreCountedAndOnlyBackpackBagsAnnounced) {
    Receive({323, OWNER, 0});
    // An equipment bag and a storage bag are attached without a UI message; the storage bag shows
    // only in the count.
    Receive({318, OWNER, ITEM_BAG_EQUIP, 21, EQUIP_BAG, 9, 0});
    EXPECT_TRUE(Heard().empty());
    Receive({318, OWNER, ITEM_BAG_STORAGE, 8, STORAGE, 4, 0});
    EXPECT_EQ(ItemCliGetStorageBagCount(), 1u);
    Receive({318, OWNER, ITEM_BAG_BASIC, 21, BACKPACK, 4, 0});
    EXPECT_TRUE(Heard().empty()) << "a basic bag in slot 21 is made but not attached";
    // Message 333 names the bag by id, and taking it away brings the storage count back to 0.
    Receive({333, OWNER, STORAGE});
    EXPECT_EQ(ItemCliGetStorageBagCount(), 0u);
    // A basic bag in a backpack slot is the one that is announced, with the owner and its slot 2.
    Receive({318, OWNER, ITEM_BAG_BASIC, 2, 103, 4, 0});
    EXPECT_EQ(Heard(), (Lines{"E1 7 2 0"}));
}

TEST_F(ItemCliTest, AWeaponMovedToStorageLeavesItsSetsOneByOne) {
    MakeInventory();
    General(5, WEAPON_TYPE);
    Receive({317, OWNER, 5, BACKPACK, 0});
    // The same weapon goes into sets 0 and 2, so its mask is 1 | 4 = 5.
    Receive({326, OWNER, 0, 5, 0});
    Receive({326, OWNER, 2, 5, 0});
    EXPECT_EQ(ItemCliGetEquipSetMask(5), 5u);
    Heard();
    Receive({330, OWNER, 5, STORAGE, 1});
    // The item first leaves bag slot 0, place 0, and enters bag slot 8, place 1. Then the sets are
    // cleared in rising order, each with the mask that is left and the set's number: 4 after set 0
    // is gone, 0 after set 2.
    EXPECT_EQ(Heard(), (Lines{"EF 7 5 0 0", "EC 7 5 8 1", "EE 7 5 4", "E9 7 0", "EE 7 5 0", "E9 7 2"}));
}

TEST_F(ItemCliTest, AHeldWeaponAndATwoHandedItemDecideWhichHandIsActive) {
    MakeInventory();
    General(5, WEAPON_TYPE, ITEM_DATA_FLAG_TWO_HANDED);
    General(6, SHIELD_TYPE);
    General(7, HELD_TYPE);
    Receive({317, OWNER, 6, EQUIP_BAG, 1});
    Heard();
    Receive({317, OWNER, 5, EQUIP_BAG, 0});
    // ED carries the item, its hand slot and whether it is active. The two-handed weapon turns
    // active and the shield in slot 1 inactive, after which the weapon enters set 0 and the set is
    // reported.
    EXPECT_EQ(Heard(), (Lines{"ED 7 5 0 1", "ED 7 6 1 0", "EE 7 5 1", "E9 7 0"}));
    uint32_t first, second;
    ItemCliGetEquipSetItems(0, &first, &second);
    EXPECT_EQ(first, 5u);
    EXPECT_EQ(second, 0u) << "the off hand of a two-handed weapon reads as empty";
    Receive({332, OWNER, 5});
    // Taking the weapon out gives the shield its hand back. The active state is settled before EF
    // reports that the item left bag slot 21, place 0, and set 0 loses the weapon last.
    EXPECT_EQ(Heard(), (Lines{"F0 7 5 0", "ED 7 6 1 1", "EF 7 5 21 0", "EE 7 5 0", "E9 7 0"}));
    Receive({317, OWNER, 5, EQUIP_BAG, 0});
    Heard();
    Receive({336, OWNER, 7});
    // The held item takes over slot 0: the weapon in it turns inactive, item 7 active, and the
    // shield is told it is inactive too.
    EXPECT_EQ(Heard(), (Lines{"ED 7 5 0 0", "ED 7 7 0 1", "ED 7 6 1 0"}));
}

TEST_F(ItemCliTest, BackpackSlotsSwapAndGoldSumsAreClampedToThirtyTwoBits) {
    MakeInventory();
    Receive({318, OWNER, ITEM_BAG_BASIC, 2, 103, 4, 0});
    Heard();
    // Slot 4 is empty, so the swap amounts to a move: bag 103 ends up in slot 4 and slot 2 reads
    // as bag 0.
    Receive({331, OWNER, 2, 4});
    EXPECT_EQ(Heard(), (Lines{"E3 7 2 4"}));
    EXPECT_EQ(ItemCliInventoryGetBagId(4), 103u);
    EXPECT_EQ(ItemCliInventoryGetBagId(2), 0u);
    // Each row works on the gold the row before it left. 1500 - 2000 gives -500, and adding
    // 0x7FFFFFFF gives INT32_MAX - 500; adding it once more stops at INT32_MAX. The amount is
    // signed, so 0x80000000 is INT32_MIN: subtracting it would raise the sum and is held at the
    // maximum, while adding it to 0 gives INT32_MIN, where a second addition stays.
    struct {
        uint32_t msg;
        uint32_t amount;
        int32_t gold;
    } const cases[] = {
        {319, 1500, 1500},
        {334, 2000, -500},
        {319, 0x7FFFFFFF, INT32_MAX - 500},
        {319, 0x7FFFFFFF, INT32_MAX},
        {334, 0x80000000, INT32_MAX},
        {334, 0x7FFFFFFF, 0},
        {319, 0x80000000, INT32_MIN},
        {319, 0x80000000, INT32_MIN},
    };
    for (const auto& c : cases) {
        Receive({c.msg, OWNER, c.amount});
        EXPECT_EQ(ItemCliGetGold(), c.gold) << c.msg << " " << c.amount;
    }
    // Storage gold is a sum of its own, untouched by the rows above: 5 - 7 = -2.
    Receive({320, OWNER, 5});
    Receive({335, OWNER, 7});
    EXPECT_EQ(ItemCliGetStorageGold(), -2);
}

TEST_F(ItemCliTest, AReplacementPostsWhatChanged) {
    General(7, WEAPON_TYPE);
    Heard();
    // Message 348 carries the new item id and then the old one. The same id in both is a change in
    // place, a new id of 0 removes the item, and an old id of 0 posts the new id alone.
    Receive({348, 7, 7});
    EXPECT_EQ(Heard(), (Lines{"F9 7"}));
    Receive({348, 0, 7});
    EXPECT_EQ(Heard(), (Lines{"F7 7"}));
    EXPECT_FALSE(ItemCliValidate(7));
    Receive({348, 8, 0});
    EXPECT_EQ(Heard(), (Lines{"F6 8"}));
}

// Items and bags the server replaces while they are still in use leave their places first, so
// nothing keeps a freed record.
TEST_F(ItemCliTest, ReplacedItemsAndBagsLeaveTheirPlacesFirst) {
    MakeInventory();
    General(5, WEAPON_TYPE);
    Receive({317, OWNER, 5, EQUIP_BAG, 0});
    General(6, HELD_TYPE);
    // Item 6 is held rather than placed in a bag, which is a second way an item can be in use when
    // its replacement arrives.
    Receive({336, OWNER, 6});
    Heard();
    // Replaces item 5 while it is equipped and in set 0. The new record under the same id must not
    // inherit either place.
    Receive({350, 5, 0x80000001, WEAPON_TYPE, 0, 0, 0, 0, 0, 0});
    EXPECT_EQ(ItemCliGetEquippedItem(0), 0u);
    EXPECT_EQ(ItemCliGetBagSlot(5), ITEM_BAG_SLOTS);
    uint32_t first, second;
    ItemCliGetEquipSetItems(0, &first, &second);
    EXPECT_EQ(first, 0u);
    // A record of general fields and details in one: quantity at word 11, the name from word 12,
    // and the modifier count at word 44.
    std::vector<uint32_t> words = {353, 6, 0x80000001, HELD_TYPE, 0, 0, 0, 0, 0, 0, 900, 1, ITEM_TEST_BASE_NAME};
    words.resize(10 + 2 + 32);
    words.push_back(0);
    Receive(words);
    // Letting go of the held item after item 6 was replaced would touch the old record if the
    // replacement had not taken it out of the hand.
    Receive({336, OWNER, 0});
    General(9, WEAPON_TYPE);
    Receive({317, OWNER, 9, BACKPACK, 1});
    Heard();
    // The same bag id comes again for slot 0, now with 2 places. The item leaves first, then the
    // old bag, and only then is the new one announced.
    Receive({318, OWNER, ITEM_BAG_BASIC, 0, BACKPACK, 2, 0});
    EXPECT_EQ(Heard(), (Lines{"EF 7 9 0 1", "E4 7 0", "E1 7 0 0"}));
    EXPECT_EQ(ItemCliGetBagSlot(9), ITEM_BAG_SLOTS);
    EXPECT_FALSE(ItemCliIsInInventory(9));
}

TEST_F(ItemCliTest, ADeletedItemLeavesTheSetsOfEveryInventory) {
    // Two inventories share the weapon in their set 0, so deleting it has to look beyond the
    // player's own.
    Receive({323, 8, 0});
    Receive({323, OWNER, 0});
    General(5, WEAPON_TYPE);
    Receive({326, 8, 0, 5, 0});
    Receive({326, OWNER, 0, 5, 0});
    Receive({321, 8});
    Heard();
    Receive({348, 0, 5});
    // The item is taken out of the set before F7 reports that it is gone. After message 321 for
    // owner 8, only inventory 7 has a set to report.
    EXPECT_EQ(Heard(), (Lines{"EE 7 5 0", "E9 7 0", "F7 5"}));
    uint32_t first, second;
    ItemCliGetEquipSetItems(0, &first, &second);
    EXPECT_EQ(first, 0u);
}

TEST_F(ItemCliTest, AShrinkTakesOutTheItemsOfTheDroppedSlots) {
    MakeInventory();
    General(5, WEAPON_TYPE);
    Receive({317, OWNER, 5, BACKPACK, 3});
    Heard();
    // With 2 places left, places 2 and 3 are dropped. The item in place 3 is reported out before
    // E5 gives the bag slot and its new size.
    Receive({328, OWNER, BACKPACK, 2});
    EXPECT_EQ(Heard(), (Lines{"EF 7 5 0 3", "E5 7 0 2"}));
    EXPECT_FALSE(ItemCliIsInInventory(5));
    EXPECT_EQ(ItemCliInventoryGetBagItemCount(0), 0u);
}

TEST_F(ItemCliTest, TheEquipmentDescriptionComesOnlyAfterARequestAndRefusesMoreThanThreeValues) {
    MakeInventory();
    // After the owner comes the entry count 1, then one entry of seven words: 4, 500, the value
    // count 2, three value slots (11, 12 and an unused 0) and 600.
    std::vector<uint32_t> record = {347, OWNER, 1, 4, 500, 2, 11, 12, 0, 600};
    Receive(record);
    // No request is open, so a description that comes on its own is not kept.
    EXPECT_FALSE(ItemCliHasEquipSpec(OWNER));
    ItemCliRequestEquipSpec(OWNER);
    std::vector<uint32_t> bad = record;
    // Word 5 is the entry's value count, and an entry has room for three. Refusing the record
    // leaves the request open: the good record below is accepted without a second request.
    bad[5] = 4;
    Receive(bad);
    EXPECT_FALSE(ItemCliHasEquipSpec(OWNER));
    Heard();
    Receive(record);
    EXPECT_EQ(Heard(), (Lines{"F8 7"}));
    uint32_t words[ITEM_EQUIP_SPEC_WORDS];
    ASSERT_EQ(ItemCliGetEquipSpec(OWNER, words), 1u);
    // The words read back are the record from its entry count on, without the message id and the
    // owner.
    EXPECT_EQ(std::vector<uint32_t>(words, words + 8), (std::vector<uint32_t>{1, 4, 500, 2, 11, 12, 0, 600}));
}

TEST_F(ItemCliTest, NoticesPassTheirFieldsAndRefusalsOnlyOfKindThree) {
    Receive({315, 2, 9});
    Receive({315, 3, 9});
    Receive({346, 4, 5});
    Receive({346, 4, 4});
    Receive({354, 3, 4, 2, 5, 6, 0});
    Receive({355});
    Receive({364, 8});
    // Seven records give five lines, as one of the two 315 records and one of the two 346 records
    // stay silent. FB passes on the fields of message 354 except the third, the 2.
    EXPECT_EQ(Heard(), (Lines{"E8 0 9", "F5 4", "FB 3 4 5 6 0", "FC", "10A 8"}));
}

TEST_F(ItemCliTest, TheResetForgetsItemsBagsAndInventoriesButNotBookTexts) {
    MakeInventory();
    General(5, WEAPON_TYPE);
    Receive({317, OWNER, 5, BACKPACK, 0});
    const std::wstring coded = TextEncode(4);
    // Page index 1 is the second page. A book's texts form one flat list, so this page's fourth
    // text lies at ITEM_BOOK_PAGE_TEXTS + 3.
    Receive(BookTextWords(3, 1, {L"a", L"b", L"c", coded}));
    ItemCliReset();
    EXPECT_FALSE(ItemCliValidate(5));
    EXPECT_FALSE(ItemCliHasPlayerInventory());
    const ItemCliContext* context = IItemCliGetContext();
    // The list is indexed by book id, so it must have grown past 3 before element 3 may be read.
    ASSERT_GT(context->bookTexts.Count(), 3u);
    EXPECT_EQ(std::wstring((*context->bookTexts[3])[ITEM_BOOK_PAGE_TEXTS + 3]), coded);
}

TEST_F(ItemCliTest, BookPageTextsThatAreNoCodedTextsAreDropped) {
    const std::wstring coded = TextEncode(4);
    // One proper coded text among an empty one and two plain ones shows that texts are judged
    // singly: the bad ones become null and the good one stays.
    Receive(BookTextWords(2, 0, {coded, L"", L"x", L"Body"}));
    const ItemCliContext* context = IItemCliGetContext();
    ASSERT_GT(context->bookTexts.Count(), 2u);
    const TArray<wchar_t*>& texts = *context->bookTexts[2];
    EXPECT_EQ(std::wstring(texts[0]), coded);
    EXPECT_EQ(texts[1], nullptr);
    EXPECT_EQ(texts[2], nullptr);
    EXPECT_EQ(texts[3], nullptr);
}

TEST_F(ItemCliTest, AMoveToTheFirstBackpackWithRoomFindsNoneWhenAllAreFull) {
    Receive({323, OWNER, 0});
    // Fills every backpack slot with a bag of a single place and an item in it: bag 200 + slot
    // holds item 10 + slot.
    for (uint32_t slot = 0; slot <= ITEM_BAG_SLOT_BASIC_LAST; ++slot) {
        Receive({318, OWNER, ITEM_BAG_BASIC, slot, 200 + slot, 1, 0});
        General(10 + slot, WEAPON_TYPE);
        Receive({317, OWNER, 10 + slot, 200 + slot, 0});
    }
    // A bag slot of -1 asks for the first backpack bag with room. The result 0 says that no move
    // was made.
    EXPECT_EQ(ItemCliMoveToBag(10, -1, 0), 0u);
    // Item 13 sat in bag 203, so its place is now the one free place the search can find.
    Receive({332, OWNER, 13});
    EXPECT_EQ(ItemCliMoveToBag(10, -1, 0), 1u);
}

// Seeded streams of item messages whose fields are drawn from small pools of the ids in play,
// then read back through the accessors: nothing may crash or assert.
TEST_F(ItemCliTest, DrawnMessageStreamsDoNoHarm) {
    const MsgTables* tables = ItemMsgGetTables();
    // The fixed seed draws the same stream on each run, so a failure can be repeated.
    std::mt19937 random(49);
    // Small ids collide often, which lets messages meet items, bags and inventories made by
    // earlier ones. The large values test the upper bits and the range checks.
    const uint32_t pool[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 20, 21, 100, 101, 102, 255, 0x80000005, 0xC0000000};
    for (uint32_t round = 0; round < 20000; ++round) {
        const MsgRecvDef& def = tables->recvDefs[random() % tables->recvCount];
        std::vector<uint32_t> words(512);
        words[0] = def.fields[0];
        // Three words in four come from the pool and the rest are arbitrary 32-bit values.
        for (uint32_t i = 1; i < words.size(); ++i)
            words[i] = random() % 4 ? pool[random() % std::size(pool)] : uint32_t(random());
        // About half the records name the player's inventory in their first field; otherwise most
        // messages would fail at the owner check and reach nothing deeper.
        words[1] = random() % 2 ? OWNER : words[1];
        KeepDecoderPromises(def, &words);
        def.dispatch(words.data(), nullptr);
        // Reading back after each message makes a stale bag or item show up in the round that
        // caused it. The inventory readers run only while a player inventory exists.
        if (ItemCliHasPlayerInventory()) {
            for (int32_t slot = 0; slot < int32_t(ITEM_BAG_SLOTS); ++slot)
                ItemCliInventoryGetBagItemCount(slot);
            uint32_t first, second;
            ItemCliGetEquipSetItems(round % 4, &first, &second);
            ItemCliGetEquippedItem(round % 9);
        }
        for (uint32_t item = 0; item < 10; ++item) {
            if (ItemCliValidate(item)) {
                ItemCliGetBagSlot(item);
                ItemCliItemGetInventoryId(item);
            }
        }
        // Drops the lines of this round, so that m_heard does not grow over the 20000 rounds.
        Heard();
    }
}

// Packs a modifier: the id from bit 20 up, a 12-bit high part and a low byte. Nothing is masked,
// so high must stay below 4096 and low below 256. Modifier(630, 1, 144) carries the value 1 * 256
// + 144 = 400.
uint32_t Modifier(uint32_t id, uint32_t high, uint32_t low = 0) {
    return id << 20 | high << 8 | low;
}

TEST_F(ItemCliTest, TypesPastTheTableHaveNoSlotMaskOrName) {
    // Slot 9 with mask 0 means that the type cannot be equipped; otherwise the mask is 1 shifted
    // by the slot, as slot 8 gives 0x100. Type 45 is the last with an entry, and 46 and 255 get
    // the same answers as type 3, which has no slot either.
    const struct {
        uint32_t type;
        uint32_t slot;
        uint32_t mask;
        uint32_t name;
    } cases[] = {{2, 0, 1, 37285},      {24, 1, 2, 37316},  {3, 9, 0, 100298},
                 {45, 8, 0x100, 89032}, {46, 9, 0, 100298}, {255, 9, 0, 100298}};
    for (const auto& c : cases) {
        EXPECT_EQ(ItemCliTypeGetEquipSlot(c.type), c.slot) << c.type;
        EXPECT_EQ(ItemTypeGetEquipMask(c.type), c.mask) << c.type;
        EXPECT_EQ(ItemTypeGetNameText(c.type), c.name) << c.type;
    }
}

TEST_F(ItemCliTest, EquippableItemsHaveASlotAndLieOutsideBagSlotSix) {
    MakeInventory();
    Receive({318, OWNER, ITEM_BAG_SLOT6, 6, 106, 2, 0});
    // The weapon is tried in two bags, so the bag alone turns the answer from 1 to 0. The other
    // rows fail by type while lying in the backpack.
    const struct {
        uint32_t type;
        uint32_t bag;
        uint32_t equippable;
    } cases[] = {{0, BACKPACK, 0},
                 {WEAPON_TYPE, BACKPACK, 1},
                 {WEAPON_TYPE, 106, 0},
                 {ITEM_TYPE_BAG, BACKPACK, 0},
                 {60, BACKPACK, 0}};
    uint32_t item = 20;
    for (const auto& c : cases) {
        General(item, c.type);
        Details(item, 1, {});
        Receive({317, OWNER, item, c.bag, 0});
        EXPECT_EQ(ItemCliIsEquippable(item), c.equippable) << c.type << " " << c.bag;
        // Frees place 0 of the bag for the next row, which puts its own item there.
        Receive({332, OWNER, item});
        ++item;
    }
}

TEST_F(ItemCliTest, ModifierValuesPastTheirTablesReadAsNone) {
    General(5, ITEM_TYPE_COMPONENT, 0x10000000);
    // Book 40, element value 300 and target type 100 lie past their tables, and each getter
    // answers with its own value for none. PvP index 1 is in range and is read as it is.
    Details(5, 1, {Modifier(647, 0, 40), Modifier(592, 300), Modifier(603, 100), Modifier(630, 0, 1)});
    EXPECT_EQ(ItemCliGetBook(5), ITEM_BOOKS);
    EXPECT_EQ(ItemCliGetElement(5), 41u);
    EXPECT_EQ(ItemCliGetUpgradeTargetType(5), ITEM_TYPES);
    EXPECT_EQ(ItemCliGetPvpItemIndex(5), 1u);
    General(7, ITEM_TYPE_COMPONENT, 0x10000000);
    // The parts combine to 1 * 256 + 144 = 400.
    Details(7, 1, {Modifier(630, 1, 144)});
    EXPECT_EQ(ItemCliGetPvpItemIndex(7), 0u) << "index 400 is past the table";
    // Item 6 lacks the flag 0x10000000 that items 5 and 7 carry, so its PvP modifier is ignored
    // although the index would be valid.
    General(6, ITEM_TYPE_COMPONENT);
    Details(6, 1, {Modifier(630, 0, 1), Modifier(647, 0, 7), Modifier(590, 0, 9)});
    EXPECT_EQ(ItemCliGetPvpItemIndex(6), 0u) << "not a PvP item";
    EXPECT_EQ(ItemCliGetBook(6), 7u);
    uint32_t colour;
    EXPECT_EQ(ItemCliGetDye(6, &colour), 9u);
    EXPECT_EQ(colour, 9u);
    // Item 5 has no dye modifier. The colour still holds 9 from the call above, so reading 0
    // afterwards proves that the getter writes it in this case too.
    EXPECT_EQ(ItemCliGetDye(5, &colour), ITEM_COLORS);
    EXPECT_EQ(colour, 0u);
}

TEST_F(ItemCliTest, EnumeratingStopsAtTheCapacityBackpackFirst) {
    MakeInventory();
    Receive({318, OWNER, ITEM_BAG_BASIC, 1, 103, 8, 0});
    // The array holds 10. Seven and two items fit, so nine come back; eight and five are 13, so
    // the count stops at 10 after the backpack's eight and the first two equipped ones.
    const struct {
        uint32_t backpack;
        uint32_t equipped;
        std::vector<uint32_t> ids;
    } cases[] = {
        {7, 2, {1, 2, 3, 4, 5, 6, 7, 11, 12}},
        {8, 5, {1, 2, 3, 4, 5, 6, 7, 8, 11, 12}},
    };
    for (const auto& c : cases) {
        // Starts each row from nothing, since items of the row before would otherwise still fill
        // the bags.
        ItemCliReset();
        MakeInventory();
        Receive({318, OWNER, ITEM_BAG_BASIC, 1, 103, 8, 0});
        for (uint32_t i = 1; i <= c.backpack; ++i) {
            General(i, WEAPON_TYPE);
            // Items 1 to 4 take places 0 to 3 of the first bag, and items 5 to 8 the same places
            // of bag 103.
            Receive({317, OWNER, i, i <= 4 ? BACKPACK : 103, (i - 1) % 4});
        }
        for (uint32_t i = 0; i < c.equipped; ++i) {
            General(11 + i, 20);
            Receive({317, OWNER, 11 + i, EQUIP_BAG, 2 + i});
        }
        uint32_t ids[10] = {};
        // A start value no row expects, so a count that is not written cannot pass unnoticed.
        uint32_t count = 99;
        ItemCliInventoryEnumItems(OWNER, 10, ids, &count);
        EXPECT_EQ(std::vector<uint32_t>(ids, ids + count), c.ids);
    }
}

TEST_F(ItemCliTest, BackpackSearchGoesOnAfterThePreviousItem) {
    MakeInventory();
    // Slots 1 and 2 stay empty, so the search has to step over missing bags to get from item 5 to
    // item 6.
    Receive({318, OWNER, ITEM_BAG_BASIC, 3, 103, 4, 0});
    for (uint32_t item : {5u, 6u, 7u}) {
        General(item, WEAPON_TYPE);
        Details(item, 1, {});
    }
    Receive({317, OWNER, 5, BACKPACK, 2});
    Receive({317, OWNER, 6, 103, 0});
    Receive({317, OWNER, 7, STORAGE, 0});
    // The number 900 is the definition that Details gives each item. A previous item of 0 starts
    // the search at the beginning.
    EXPECT_EQ(ItemCliFindInBackpack(900, 0), 5u);
    EXPECT_EQ(ItemCliFindInBackpack(900, 5), 6u);
    EXPECT_EQ(ItemCliFindInBackpack(900, 6), 0u);
    // The previous item has to be found in the backpack for the search to go on from it.
    EXPECT_EQ(ItemCliFindInBackpack(900, 7), 0u) << "storage is no backpack";
    EXPECT_EQ(ItemCliFindInBackpack(901, 0), 0u);
}

TEST_F(ItemCliTest, AnUpgradeFitsByKindProfessionAndTarget) {
    const uint32_t KIND_A = 0x4000000, KIND_B = 0x10000, KIND_C = 0x100000;
    // Neighbouring rows mostly differ in one column, which shows what decides. KIND_A needs
    // 0x8000000 on the base, KIND_B is barred by 0x42 and KIND_C by 0x8000, and base type 12 takes
    // KIND_C only with 0x400. Two kinds at once do not fit. Target 40 covers the weapon type,
    // while 0 and 41 do not. Profession 3 fails where 11 fits.
    const struct {
        uint32_t baseType;
        uint32_t baseFlags;
        uint32_t componentFlags;
        uint32_t target;
        uint32_t profession;
        uint32_t fits;
    } cases[] = {
        {WEAPON_TYPE, 0x8000000, KIND_A, WEAPON_TYPE, 11, 1},
        {WEAPON_TYPE, 0, KIND_A, WEAPON_TYPE, 11, 0},
        {WEAPON_TYPE, 0x8000000, KIND_A, 40, 11, 1},
        {WEAPON_TYPE, 0x8000000, KIND_A, 0, 11, 0},
        {WEAPON_TYPE, 0x8000000, KIND_A, 41, 11, 0},
        {WEAPON_TYPE, 0, KIND_B | KIND_C, WEAPON_TYPE, 11, 0},
        {WEAPON_TYPE, 0, KIND_B, WEAPON_TYPE, 11, 1},
        {WEAPON_TYPE, 0x42, KIND_B, WEAPON_TYPE, 11, 0},
        {WEAPON_TYPE, 0, KIND_C, WEAPON_TYPE, 11, 1},
        {WEAPON_TYPE, 0x8000, KIND_C, WEAPON_TYPE, 11, 0},
        {12, 0, KIND_C, 12, 11, 0},
        {12, 0x400, KIND_C, 12, 11, 1},
        {WEAPON_TYPE, 0, KIND_B, WEAPON_TYPE, 3, 0},
    };
    for (const auto& c : cases) {
        General(1, c.baseType, c.baseFlags);
        Details(1, 1, {});
        General(2, ITEM_TYPE_COMPONENT, c.componentFlags);
        // Two modifiers have the id 603. The first is the same in all rows, so the differing
        // results come from the second.
        Details(2, 1, {Modifier(603, 45), Modifier(603, c.target)});
        // The profession comes in a message of its own. It is sent after General and Details,
        // which set the component up anew in each row.
        Receive({345, 2, c.profession});
        EXPECT_EQ(ItemCliCanApplyUpgrade(1, 2), c.fits)
            << c.baseType << " " << c.baseFlags << " " << c.componentFlags << " " << c.target;
    }
}

}  // namespace

TEST_F(ItemCliTest, DetailsComposeTheStoredNamesThatAQuantityAndAGoldNoteRenew) {
    // Modifier id 580 with a high part of 7; the 7 comes back as n1=7 in the full name.
    const uint32_t lineWord = 580u << 20 | 7u << 8;
    General(5, WEAPON_TYPE);
    Details(5, 3, {lineWord});
    const wchar_t* name = nullptr;
    const wchar_t* full = nullptr;
    // Flag 1 wraps the name in text 2365 and flag 2 puts the quantity in. Flags 3 therefore give
    // both, and the calls with 2 and 0 at the end show them taken away.
    EXPECT_EQ(Tree(ItemCliGetName(5, 3, 0)), "2365{c10=[2357{n1=3 c10=[900]}]}");
    // 0xFD is 0xFF without flag 2, so this name leaves the quantity out although it is 3.
    ItemCliBuildName(5, 0xFD, 0, 0, &name, &full);
    EXPECT_EQ(Tree(name), "2365{c10=[900]}");
    EXPECT_EQ(Tree(full), "2363{c10=[2464{n1=7}]}");
    // A new quantity renews the name with the quantity only.
    Receive({312, 5, 4});
    ItemCliBuildName(5, 0xFF, 0, 0, &name, &full);
    EXPECT_EQ(Tree(name), "2365{c10=[2357{n1=4 c10=[900]}]}");
    ItemCliBuildName(5, 0xFD, 0, 0, &name, nullptr);
    EXPECT_EQ(Tree(name), "2365{c10=[900]}");
    // A gold note marks both names and adds its line.
    Receive({340, 5, 1500});
    EXPECT_EQ(Tree(ItemCliGetName(5, 3, 0)), "2365{c10=[2357{n1=4 c10=[900]}]} ~ 71729");
    ItemCliBuildName(5, 0xFD, 0, 0, &name, &full);
    EXPECT_EQ(Tree(name), "2365{c10=[900]} ~ 71729");
    // The amount 1500 is split into 1 and 500 for the note's line, which is appended to the full
    // name after the modifier's line.
    EXPECT_EQ(Tree(full), "2363{c10=[2464{n1=7}]} ~ 2 ~ 71727{c10=[2442{c10=[71728] c11=[2500{n1=1 n2=500}]}]}");
    // Message 341 takes the note away again, and the stored name returns to its unmarked form with
    // the quantity 4.
    Receive({341, 5});
    EXPECT_EQ(Tree(ItemCliGetName(5, 3, 0)), "2365{c10=[2357{n1=4 c10=[900]}]}");
    // Other requests compose afresh: a given quantity, plain output.
    EXPECT_EQ(Tree(ItemCliGetName(5, 2, 9)), "2357{n1=9 c10=[900]}");
    EXPECT_EQ(Tree(ItemCliGetName(5, 0, 0)), "900");
    EXPECT_EQ(Tree(ItemCliGetFullName(5, 0, 0)), "2464{n1=7}");
}

TEST_F(ItemCliTest, FullNamesGainTheNameTagAndTheClosingLineOnRequest) {
    General(5, WEAPON_TYPE, 0x40000000);
    Details(5, 1, {});
    // Two characters to a word, the first in the low half: 'K' and 'e', then 's' with a zero
    // behind it, which ends the text.
    std::vector<uint32_t> tag = {313, 5, 'K' | 'e' << 16, 's'};
    tag.resize(2 + 16 + 1);
    Receive(tag);
    const wchar_t* name = nullptr;
    const wchar_t* full = nullptr;
    ItemCliBuildName(5, 0xFD | 0x10, 0, 0, &name, &full);
    // The name tag's line comes before the closing line. Flag 0x10 asks for the closing line, as
    // the two calls below show by leaving it out and putting it in.
    EXPECT_EQ(Tree(full), "2503{s7='Kes'} ~ 2 ~ 77462");
    // With no flags and no modifiers there is nothing to compose, and the result is null rather
    // than an empty text.
    EXPECT_EQ(Tree(ItemCliGetFullName(5, 0, 0)), "null");
    EXPECT_EQ(Tree(ItemCliGetFullName(5, 0x10, 0)), "77462");
    General(6, WEAPON_TYPE);
    Details(6, 1, {580u << 20 | 7u << 8});
    // Item 6 lacks the flag 0x40000000, so asking for the closing line with 0x10 adds nothing.
    EXPECT_EQ(Tree(ItemCliGetFullName(6, 0x14, 0)), "2464{n1=7}");
}

// A customisation text is the name tag; only a customizable item without one may get it, and an
// item the client cannot describe answers no to both.
TEST_F(ItemCliTest, OnlyACustomizableItemWithoutANameTagCanBeCustomized) {
    // The flag and the tag are varied apart from each other: a tag counts as a custom text even on
    // an item without the flag, and the flag alone is not enough without details.
    const struct {
        const char* name;
        uint32_t flags;
        bool details;
        bool tagged;
        uint32_t hasText;
        uint32_t canCustomize;
    } cases[] = {
        {"customizable", ITEM_DATA_FLAG_CUSTOMIZABLE, true, false, 0, 1},
        {"customized", ITEM_DATA_FLAG_CUSTOMIZABLE, true, true, 1, 0},
        {"not customizable", 0x80000, true, false, 0, 0},
        {"tagged otherwise", 0, true, true, 1, 0},
        {"without details", ITEM_DATA_FLAG_CUSTOMIZABLE, false, false, 0, 0},
    };
    uint32_t item = 20;
    for (const auto& c : cases) {
        General(++item, WEAPON_TYPE, c.flags);
        if (c.details)
            Details(item, 1, {});
        if (c.tagged) {
            std::vector<uint32_t> tag = {313, item, 'K' | 'e' << 16};
            tag.resize(2 + 16 + 1);
            Receive(tag);
        }
        EXPECT_EQ(ItemCliHasCustomText(item), c.hasText) << c.name;
        EXPECT_EQ(ItemCliCanCustomize(item), c.canCustomize) << c.name;
    }
    // Item 999 was not created, and both questions answer 0 for it.
    EXPECT_EQ(ItemCliHasCustomText(999), 0u);
    EXPECT_EQ(ItemCliCanCustomize(999), 0u);
}

TEST_F(ItemCliTest, DetailsWhoseBaseNameIsNoCodedTextAreRefused) {
    General(5, WEAPON_TYPE);
    CTestLogCapture log;
    // A plain 'N' in the name field is an ordinary character, not the word of a coded text that
    // ITEM_TEST_BASE_NAME provides.
    std::vector<uint32_t> words = {351, 5, 900, 1, 'N'};
    words.resize(4 + 32);
    words.push_back(0);
    Receive(words);
    EXPECT_TRUE(Logged(log, L"base name"));
    uint32_t definition;
    EXPECT_EQ(ItemCliGetItemDef(5, &definition), 0u);
    // ITEM_ELEMENTS is the first index past the table. It gets the text for none, while index 0
    // gets the name from its entry.
    EXPECT_EQ(Tree(ItemCliGetElementName(ITEM_ELEMENTS)), std::to_string(LANG_TEXT_NONE));
    EXPECT_EQ(Tree(ItemCliGetElementName(0)), std::to_string(ConstItemGetElement(0)->name));
}

namespace {

// The requests the download front end hands to the file client.
uint32_t s_fileRequests;

// Counts calls, not files, and answers with the running count, so the first request gets 1.
uint32_t CountRequest(const uint32_t*, uint32_t, uint32_t) {
    return ++s_fileRequests;
}
void IgnoreTask(uint32_t) {}
uint32_t TaskRuns(uint32_t) {
    return FC_STATE_CONNECTED;
}
// Every file requested has arrived and nothing is left to do.
uint32_t AllArrived(FcProgress* progress) {
    *progress = {};
    return FC_STATE_DONE;
}
void IgnoreMode(uint32_t) {}
uint32_t NothingPolled() {
    return 0;
}
// Stands in for the file client: requests are counted, each task reads as connected, and progress
// reads as done at once. No real file is fetched.
const DownloadFileClient s_countingClient = {CountRequest, IgnoreTask, TaskRuns, AllArrived, IgnoreMode, NothingPolled};

}  // namespace

TEST_F(ItemCliTest, AFileIsAskedForByTheFirstItemThatNamesItAndArrivalsAreToldOnceEnabled) {
    // The counter is static and outlives a test, so it is cleared before use.
    s_fileRequests = 0;
    DownloadTestSetFileClient(&s_countingClient);
    // The top bit of the file word asks for the file: 55 is requested, but its arrival is not
    // told, as telling is not yet enabled.
    Receive({349, 5, 0x80000000 | 55, WEAPON_TYPE, 1, 2, 0, 3, 0, 10});
    EXPECT_EQ(s_fileRequests, 1u);
    EXPECT_EQ(Heard(), Lines{});
    ItemCliEnableFileNotify();
    Receive({349, 6, 0x80000000 | 56, WEAPON_TYPE, 1, 2, 0, 3, 0, 10});
    Receive({349, 7, 0x80000000 | 56, WEAPON_TYPE, 1, 2, 0, 3, 0, 10});
    uint32_t bytes = 0;
    DownloadGetBytes(&bytes);  // the front end runs the procedures of what arrived
    Receive({349, 8, 57, WEAPON_TYPE, 1, 2, 0, 3, 0, 10});
    Receive({349, 9, 0x80000000 | 58, WEAPON_TYPE, 1, 2, ITEM_FLAG_COMPOSITE, 3, ITEM_FLAG_COMPOSITE, 10});
    Receive({314, 8, 57});
    Receive({314, 8, 57});
    DownloadGetBytes(&bytes);
    // Files 55, 56 and 57 make three requests. Item 7 repeats file 56, item 8 first names 57
    // without the top bit, item 9 is composite, and the second message 314 repeats the first. File
    // 56 is told for item 6, which named it first.
    EXPECT_EQ(s_fileRequests, 3u);
    EXPECT_EQ(Heard(), (Lines{"105 6", "105 8"}));
    // A reset forgets the files and the permission to tell.
    ItemCliReset();
    Heard();
    Receive({349, 6, 0x80000000 | 56, WEAPON_TYPE, 1, 2, 0, 3, 0, 10});
    EXPECT_EQ(s_fileRequests, 4u);
    EXPECT_EQ(Heard(), Lines{});
    // The outstanding downloads are dropped while the counting client is still in place, and only
    // then is it taken away for the tests that follow.
    DownloadCancelAll();
    DownloadTestSetFileClient(nullptr);
}

TEST_F(ItemCliTest, MarketplaceListsTakeThePendingEntriesAndLoseDeletedItems) {
    // Message 342 only adds an entry to the pending ones. The 343 that follows moves them into the
    // list it names and sets that list's value.
    Receive({342, 5, 100, 200, 0});
    Receive({342, 6, 101, 201, 10});
    Receive({343, 2, 9});
    const ItemClient::CMarket& market = IItemCliGetContext()->market;
    ASSERT_TRUE(market.lists[2]);
    EXPECT_EQ(market.lists[2]->entries.Count(), 2u);
    EXPECT_EQ(market.lists[2]->value, 9u);
    // The fourth word of message 342 counts back from the game clock: 0 and 10 put the second
    // entry 10 earlier than the first.
    EXPECT_EQ(int32_t(market.lists[2]->entries[0].time - market.lists[2]->entries[1].time), 10);
    // Nothing is pending now, so the list is replaced by an empty one rather than kept.
    Receive({343, 2, 4});
    EXPECT_EQ(market.lists[2]->entries.Count(), 0u);
    EXPECT_EQ(Heard(), (Lines{"F3 2", "F3 2"}));
    // An item held by lists 0 and 4 leaves both when it is deleted.
    General(5, WEAPON_TYPE);
    // List 4 is filled before list 0, yet the deletion below reports 0 first: the lists are walked
    // by index, not by age.
    for (uint32_t list : {4u, 0u}) {
        Receive({342, 5, 100, 200, 0});
        Receive({342, 6, 100, 200, 0});
        Receive({343, list, 1});
    }
    Heard();
    Receive({350, 5, 0x80000001, WEAPON_TYPE, 0, 0, 0, 0, 0, 0});
    EXPECT_EQ(Heard(), (Lines{"F3 0", "F3 4"}));
    // Only the entry of item 5 is gone; item 6 stays in the list.
    EXPECT_EQ(market.lists[0]->entries.Count(), 1u);
    EXPECT_EQ(market.lists[0]->entries[0].key, 6u);
    // Lists past the six are refused; a reset empties the lists there are.
    CTestLogCapture log;
    // Valid lists are 0 to 5, so 6 is the first to be refused.
    Receive({343, 6, 1});
    EXPECT_TRUE(Logged(log, L"marketplace list 6"));
    ItemCliReset();
    // List 2 has no entries left but still exists, so the reset reports it along with 0 and 4.
    EXPECT_EQ(Heard(), (Lines{"F3 0", "F3 2", "F3 4"}));
    EXPECT_FALSE(market.lists[0]);
}

namespace {

// What the composite models were asked, and the model files they name for every composite id.
std::vector<uint32_t> s_refreshedItems;
const uint32_t MODEL_FILES_PER_COMPOSITE = 3;
// Collects the file ids that RecordRequest is handed, in the order of the requests.
std::vector<uint32_t> s_requestedFiles;

void RecordRefresh(uint32_t itemId) {
    s_refreshedItems.push_back(itemId);
}
// Names three made-up files for each composite id, so that a request shows which id it came from:
// 55 gives 550, 551 and 552.
void NameModelFiles(uint32_t idCount, const uint32_t* ids, TArray<uint32_t>* files) {
    for (uint32_t i = 0; i < idCount; ++i) {
        for (uint32_t k = 0; k < MODEL_FILES_PER_COMPOSITE; ++k)
            files->Add(ids[i] * 10 + k);
    }
}
const ItemCliCompositeSink s_recordingSink = {RecordRefresh, NameModelFiles};

// Keeps the ids themselves, where CountRequest only counts calls. The answer 1 serves as the task
// for each request.
uint32_t RecordRequest(const uint32_t* ids, uint32_t count, uint32_t) {
    s_requestedFiles.insert(s_requestedFiles.end(), ids, ids + count);
    return 1;
}
const DownloadFileClient s_recordingClient = {RecordRequest, IgnoreTask, TaskRuns, AllArrived, IgnoreMode,
                                              NothingPolled};

// Adds a recording composite sink and a recording file client to the item client fixture, so tests
// can see which items are refreshed and which files are asked for.
class ItemCliCompositeTest : public ItemCliTest {
protected:
    // The base fixture comes first. The two records are static, so they are cleared before the
    // sink and the client that write to them are put in.
    void SetUp() override {
        ItemCliTest::SetUp();
        s_refreshedItems.clear();
        s_requestedFiles.clear();
        ItemCliSetCompositeSink(&s_recordingSink);
        DownloadTestSetFileClient(&s_recordingClient);
    }
    // Goes backwards: downloads are cancelled while the recording client is still there, and the
    // sink is withdrawn before the base fixture takes the frames and context down.
    void TearDown() override {
        DownloadCancelAll();
        DownloadTestSetFileClient(nullptr);
        ItemCliSetCompositeSink(nullptr);
        ItemCliTest::TearDown();
    }
};

}  // namespace

TEST_F(ItemCliCompositeTest, AChangedItemRefreshesTheCompositesThatShowItButItemZeroNone) {
    for (uint32_t item : {5u, 0u}) {
        General(item, WEAPON_TYPE);
        Details(item, 1, {});
        Receive({312, item, 4});
        Receive({313, item, 'A', 0});
    }
    // Item 5 appears twice, for its quantity and for its name tag; General and Details refresh
    // nothing here. Item 0 goes through the same messages and is announced to the UI, but no
    // composite is refreshed for it.
    EXPECT_EQ(s_refreshedItems, (std::vector<uint32_t>{5, 5}));
    EXPECT_EQ(Heard(), (Lines{"104 5", "104 5", "104 0", "104 0"}));
    // Before the composites hand their sink over, nothing is asked of them.
    ItemCliSetCompositeSink(nullptr);
    Receive({312, 5, 2});
    EXPECT_EQ(s_refreshedItems.size(), 2u);
}

TEST_F(ItemCliCompositeTest, AnItemPlacedInABagAsksForItsModelFilesOnlyWhenComposite) {
    MakeInventory();
    const struct {
        uint32_t message;
        uint32_t composite;
        uint32_t flags;
        std::vector<uint32_t> files;
    } cases[] = {
        {317, 55, ITEM_FLAG_COMPOSITE, {550, 551, 552}},
        {317, 66, ITEM_FLAG_COMPOSITE, {660, 661, 662}},  // each request names its own files only
        {317, 66, 0, {}},
        {330, 66, ITEM_FLAG_COMPOSITE, {}},  // a move within the inventory wants nothing new
    };
    for (const auto& c : cases) {
        // The file word's flag is clear: the composite id is not asked for as an item file.
        Receive({349, 5, c.composite, WEAPON_TYPE, 1, 2, 0, 3, c.flags, 10});
        // Clears after the general information, so what remains is asked for by the placement
        // alone.
        s_requestedFiles.clear();
        Receive({c.message, OWNER, 5, BACKPACK, 1});
        EXPECT_EQ(ItemCliGetSlot(5), 1u) << c.message;
        EXPECT_EQ(s_requestedFiles, c.files) << c.message << " " << c.composite << " " << c.flags;
        // Takes the item out again, so the next row places it afresh.
        Receive({332, OWNER, 5});
    }
}

TEST_F(ItemCliCompositeTest, ABookAsksForItsPagesImagesThenItsArtUnlessItNamesNoBook) {
    const uint32_t bookType = 43;
    // The id 647 in the upper bits; the book number is put into the lower ones.
    const uint32_t bookModifier = 647u << 20;
    CTestLogCapture log;
    // The second row names book 20 and then 14 and gets the files of 20, so the first book
    // modifier decides. The first row puts another modifier in front, which is passed over.
    const struct {
        uint32_t type;
        std::vector<uint32_t> modifiers;
        std::vector<uint32_t> files;
    } cases[] = {
        // The six pages of book 20 and its art.
        {bookType, {0x01400005, bookModifier | 20}, {337395, 337397, 337399, 337401, 337403, 337405, 339651}},
        {bookType, {bookModifier | 20, bookModifier | 14}, {337395, 337397, 337399, 337401, 337403, 337405, 339651}},
        {bookType, {bookModifier | 14}, {}},  // a note without image or art
        {bookType, {bookModifier | 33}, {}},  // no book
        {bookType, {bookModifier | 40}, {}},  // past the table
        {bookType, {bookModifier | 0x3FFFF}, {}},
        {bookType, {}, {}},
        {WEAPON_TYPE, {bookModifier | 20}, {}},
    };
    for (const auto& c : cases) {
        // Files asked for once are not asked for again until a reset, so without this the second
        // row would find its files already requested.
        ItemCliReset();
        // The file word's top bit is clear, so the item itself asks for no file.
        Receive({349, 5, 55, c.type, 1, 2, 0, 3, 0, 10});
        s_requestedFiles.clear();
        Details(5, 1, c.modifiers);
        EXPECT_EQ(s_requestedFiles, c.files) << c.type << " " << (c.modifiers.empty() ? 0 : c.modifiers.back());
    }
    // The log capture spans all rows, and 0x3FFFF reads as 262143. Numbers past the table are
    // logged as well as dropped.
    EXPECT_TRUE(Logged(log, L"book 40 unknown"));
    EXPECT_TRUE(Logged(log, L"book 262143 unknown"));
}

TEST_F(ItemCliTest, AnItemHasDetailsFromItsDetailsMessageUntilNewGeneralInformation) {
    // An item that does not exist answers 0, the same as one whose details have not come yet.
    EXPECT_EQ(ItemCliHasDetails(5), 0u);
    General(5, WEAPON_TYPE);
    EXPECT_EQ(ItemCliHasDetails(5), 0u);
    Details(5, 1, {});
    EXPECT_EQ(ItemCliHasDetails(5), 1u);
    General(5, WEAPON_TYPE);
    EXPECT_EQ(ItemCliHasDetails(5), 0u);
}
