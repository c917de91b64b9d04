// Held items of a character view with items the item client was told of: the stance and sound
// class of each main-hand class, refined by a weapon's details once they come, the off-hand
// shield's stance, override and stowed models as link objects, and equipping an item nobody
// reported.
#include <gtest/gtest.h>

#include <vector>

#include "client/agentview/avapi.h"
#include "client/agentview/avcharview.h"
#include "client/agentview/avview_test.h"
#include "client/item/itemcli.h"
#include "client/item/itemmsg.h"
#include "engine/model/mdltest_test.h"
#include "engine/net/msg/msg.h"

using IAgentView::LinkObject;

namespace {

const uint32_t HELD_TEST_BODY_ID = 0x5A61;

class AvCharHeldTest : public AvTest {
protected:
    void SetUp() override {
        AvTest::SetUp();
        std::string model = MdlTestWrite(R"({"geometry": {"layered": [{"render": 2, "blend": 0, "shader": 1,
              "layers": [{"flags": 1, "ref": 0}]}], "geosets": [{"material": 0,
              "positions": [[0, 0, 0], [10, 0, 0], [0, 10, 0]], "indices": [0, 1, 2]}]},
              "textures": ["t.tex"], "skeleton": {"sequences": [{"key": 1}]}})");
        PutArchiveFile(HELD_TEST_BODY_ID, model);
    }
    static void HeldItemMessage(std::vector<uint32_t> words) {
        words.resize(512);
        const MsgTables* tables = ItemMsgGetTables();
        for (uint32_t i = 0; i < tables->recvCount; ++i) {
            if (tables->recvDefs[i].fields[0] == words[0]) {
                tables->recvDefs[i].dispatch(words.data(), nullptr);
                return;
            }
        }
        ADD_FAILURE() << "no item message " << words[0];
    }
    // The item client learns of item `item` of item class `type`.
    static void Item(uint32_t item, uint32_t type) {
        HeldItemMessage({349, item, 0x80000000 | 55, type, 1, 2, 0, 3, 0, 10});
    }
    // ... and then of its details: base name text 900 and the one modifier `modifier`.
    static void DetailedItem(uint32_t item, uint32_t type, uint32_t modifier) {
        Item(item, type);
        std::vector<uint32_t> words = {351, item, 900, 1, 0x100 + 900};
        words.resize(4 + 32);
        words.push_back(1);
        words.push_back(modifier);
        HeldItemMessage(words);
    }
    static CCharView* AddHolder(AgentId agent) { return AddCharShowing(agent, HELD_TEST_BODY_ID, 250, 40); }
    static std::vector<int32_t> Kinds(CCharView* view) {
        std::vector<int32_t> kinds;
        for (LinkObject* link = view->m_linkObjects.Head(); link; link = view->m_linkObjects.Next(link))
            kinds.push_back(link->kind);
        return kinds;
    }
};

}  // namespace

TEST_F(AvCharHeldTest, TheMainHandsClassGivesTheStanceAndSoundClass) {
    CCharView* view = AddHolder(31);
    ASSERT_NE(nullptr, view);
    struct Case {
        uint32_t type, stance, soundClass;
    } cases[] = {{2, 2, 2},  {5, 4, 1},  {6, 6, 0},   {15, 3, 3},  {22, 7, 3}, {26, 8, 3},
                 {27, 2, 7}, {28, 5, 0}, {42, 5, 0},  {32, 9, 4},  {35, 10, 5}, {36, 11, 6}, {24, 0, 0}};
    uint32_t item = 100;
    for (const Case& c : cases) {
        Item(++item, c.type);
        view->Equip(0, item);
        EXPECT_EQ(c.stance, view->m_stance) << c.type;
        EXPECT_EQ(c.soundClass, view->m_soundClass) << c.type;
        EXPECT_EQ(c.type, view->m_itemClass[0]);
    }
    // A shield in the off hand: stance 1 beside a class-2 weapon, the weapon's own beside class 22.
    Item(200, 24);
    Item(201, 2);
    Item(202, 22);
    view->Equip(1, 200);
    view->Equip(0, 201);
    EXPECT_EQ(1u, view->m_stance);
    view->Equip(0, 202);
    EXPECT_EQ(7u, view->m_stance);
    view->Unequip(0);
    EXPECT_EQ(1u, view->m_stance);
    EXPECT_EQ('.', view->m_itemClass[0]);
    // An item nobody reported is not equipped.
    view->Equip(0, 999);
    EXPECT_EQ('.', view->m_itemClass[0]);
}

TEST_F(AvCharHeldTest, StatusOverridesAndTheStowBitShowModelsInPlaceOfTheItems) {
    CCharView* view = AddHolder(32);
    ASSERT_NE(nullptr, view);
    Item(300, 5);
    Item(301, 2);
    view->Equip(0, 300);
    // Override code 3 needs a main-hand class of 2 or 27: with a bow nothing shows.
    view->m_dataVisible.status = 3u << 16;
    view->ShowHeldItems();
    EXPECT_TRUE(Kinds(view).empty());
    EXPECT_EQ(4u, view->m_stance);
    view->m_dataVisible.status = 0;
    view->Equip(0, 301);
    view->m_dataVisible.status = 3u << 16;
    view->ShowHeldItems();
    EXPECT_EQ(std::vector<int32_t>({9}), Kinds(view));
    EXPECT_EQ(1u, view->m_stance);
    // Code 4 adds the off-hand model at kind 8.
    view->m_dataVisible.status = 4u << 16;
    view->ShowHeldItems();
    EXPECT_EQ(std::vector<int32_t>({9, 8}), Kinds(view));
    EXPECT_EQ(9u, view->m_stance);
    // Both hands empty: only code 5 still shows its model.
    view->m_dataVisible.status = 0;
    view->Unequip(0);
    view->m_dataVisible.status = 5u << 16;
    view->ShowHeldItems();
    EXPECT_EQ(std::vector<int32_t>({9}), Kinds(view));
    // Stowed: a class-2 weapon goes to its stowed model of kind 9.
    view->m_dataVisible.status = 0;
    view->ShowHeldItems();
    view->Equip(0, 301);
    view->m_dataVisible.status = 0x8000;
    view->ShowStowedItem();
    EXPECT_EQ(std::vector<int32_t>({9}), Kinds(view));
}

TEST_F(AvCharHeldTest, AWeaponsDetailsRefineItsStanceAndSoundClass) {
    CCharView* view = AddHolder(31);
    ASSERT_NE(nullptr, view);
    // Modifier words: id in the top 12 bits, high value in bits 8..19.
    const uint32_t variant = 598u << 20 | 1;
    const uint32_t damageType5 = 587u << 20 | 5u << 8;
    struct Case {
        uint32_t type, modifier, stance, soundClass;
    } cases[] = {{6, variant, 3, 0}, {6, damageType5, 6, 0}, {22, damageType5, 7, 13},
                 {26, damageType5, 8, 13}, {22, variant, 7, 3}};
    uint32_t item = 300;
    for (const Case& c : cases) {
        DetailedItem(++item, c.type, c.modifier);
        view->Equip(0, item);
        EXPECT_EQ(c.stance, view->m_stance) << c.type << " " << std::hex << c.modifier;
        EXPECT_EQ(c.soundClass, view->m_soundClass) << c.type << " " << std::hex << c.modifier;
    }
}
