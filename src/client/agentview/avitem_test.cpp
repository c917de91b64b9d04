// Item views of items the item client does not hold (type 0, no model): held back in a gadget
// until its activation event, reserved for others, picked up by a character at its moment, and
// the sound table with its defaults, and the second line of the tag: the item's description with
// the reserving character's name.
#include "client/agentview/avitem.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/agentview/avapi.h"
#include "client/agentview/avapi_test.h"
#include "client/agentview/avcharview.h"
#include "client/agentview/avgadget.h"
#include "client/agentview/avview_test.h"
#include "client/item/itemcli.h"
#include "client/item/itemmsg.h"
#include "client/item/itemtree_test.h"
#include "engine/text/text.h"

namespace {

const AgentId ITEM_TEST_ITEM = 50;
const AgentId ITEM_TEST_GADGET = 51;
const AgentId ITEM_TEST_CHAR = 52;
const AgentId ITEM_TEST_OTHER = 53;

class AvItemTest : public AvTest {
protected:
    static void AddAgent(AgentId agent) {
        CreateArgs args;
        args.agent = agent;
        args.x = 60;
        args.y = 60;
        Create(args);
    }
    // An item message of the game server, id first, one slot per field.
    static void ItemMessage(std::vector<uint32_t> words) {
        words.resize(64);
        const MsgTables* tables = ItemMsgGetTables();
        for (uint32_t i = 0; i < tables->recvCount; ++i) {
            if (tables->recvDefs[i].fields[0] == words[0])
                tables->recvDefs[i].dispatch(words.data(), nullptr);
        }
    }
    // Item 9 of the item client lying on the ground as ITEM_TEST_ITEM, made by the item client's
    // agent definition.
    static void DropItemNine() {
        CreateArgs args;
        args.agent = ITEM_TEST_ITEM;
        args.ownerKey = 9;
        args.agentDef = KV_AGENTDEF_ITEM;
        args.x = 60;
        args.y = 60;
        Create(args);
    }
    static CItemView* AddItem(AgentId agent) {
        AddAgent(agent);
        AvItemCreate(agent, 9);
        return AvItemViewOf(agent);
    }
};

}  // namespace

TEST(AvItemSounds, TypesTakeTheirTableSoundsAndOthersTheDefaults) {
    struct Case {
        uint32_t type, drop, pickUp;
    } cases[] = {{0, 91602, 91603},   {19, 91602, 91603}, {24, 91612, 91613}, {32, 91617, 91618},
                 {26, 91626, 91627},  {7, 91604, 91605},  {10, 91619, 91620}, {20, 91606, 91611},
                 {1, 91607, 91614},   {31, 91607, 91614}, {33, 91607, 91614}, {255, 91607, 91614}};
    for (const Case& c : cases) {
        EXPECT_EQ(c.drop, AvItemDropSoundFile(c.type)) << c.type;
        EXPECT_EQ(c.pickUp, AvItemPickUpSoundFile(c.type)) << c.type;
    }
}

TEST_F(AvItemTest, AnItemHeldByAGadgetShowsOnlyAtItsActivationEvent) {
    AddAgent(ITEM_TEST_GADGET);
    const GadgetDef def = {0, 0x2, 100, nullptr};
    CGadgetView* gadget = MemNewObject<CGadgetView>(__FILE__, __LINE__, ITEM_TEST_GADGET, 0u, &def);
    ManagerAddView(gadget);
    AvItemAttachTo(ITEM_TEST_ITEM, ITEM_TEST_GADGET);
    CItemView* item = AddItem(ITEM_TEST_ITEM);
    ASSERT_NE(nullptr, item);
    EXPECT_FALSE(item->m_flags & ITEM_FLAG_LANDED);
    EXPECT_EQ(nullptr, item->m_sparkle);
    AvGadgetPlayActivate(ITEM_TEST_GADGET, 0);
    EXPECT_FALSE(item->m_flags & ITEM_FLAG_LANDED);
    TriggerUpdate(0.01f);
    EXPECT_TRUE(item->m_flags & ITEM_FLAG_LANDED);
    EXPECT_NE(nullptr, item->m_sparkle);
    // An item made without a holder lands at once; one held by an agent without a view too.
    AvItemAttachTo(ITEM_TEST_OTHER, 77);
    CItemView* other = AddItem(ITEM_TEST_OTHER);
    EXPECT_TRUE(other->m_flags & ITEM_FLAG_LANDED);
}

TEST_F(AvItemTest, AnItemReservedForAnotherIsGreyAndLeftOutOfAvailableMatches) {
    AddAgent(ITEM_TEST_CHAR);
    AddAgent(ITEM_TEST_OTHER);
    AvCharCreate(ITEM_TEST_CHAR, 0);
    AvSetControlledAgent(ITEM_TEST_CHAR);
    CItemView* item = AddItem(ITEM_TEST_ITEM);
    float bias = 1;
    EXPECT_FALSE(item->m_flags & VIEW_FLAG_NO_NEAR_TAG);
    EXPECT_TRUE(item->MatchKind(AV_KIND_ITEM | 0x1000000, &bias));
    AvItemSetOwner(ITEM_TEST_ITEM, ITEM_TEST_OTHER);
    EXPECT_TRUE(item->m_flags & VIEW_FLAG_NO_NEAR_TAG);
    EXPECT_FALSE(item->MatchKind(AV_KIND_ITEM | 0x1000000, &bias));
    EXPECT_TRUE(item->MatchKind(AV_KIND_ITEM, &bias));
    EXPECT_FALSE(item->MatchKind(AV_KIND_GADGET, &bias));
    AvItemSetOwner(ITEM_TEST_ITEM, ITEM_TEST_CHAR);
    EXPECT_FALSE(item->m_flags & VIEW_FLAG_NO_NEAR_TAG);
    // The controlled agent changing re-evaluates every item.
    AvItemSetOwner(ITEM_TEST_ITEM, ITEM_TEST_OTHER);
    AvCharCreate(ITEM_TEST_OTHER, 0);
    AvSetControlledAgent(ITEM_TEST_OTHER);
    EXPECT_FALSE(item->m_flags & VIEW_FLAG_NO_NEAR_TAG);
    EXPECT_EQ(9u, AvItemGetItemId(ITEM_TEST_ITEM));
}

TEST_F(AvItemTest, APickUpRemovesTheItemAtThePickersMomentAndReportsItForTheControlledAgent) {
    AddAgent(ITEM_TEST_CHAR);
    AddAgent(ITEM_TEST_OTHER);
    AvCharCreate(ITEM_TEST_CHAR, 0);
    AvCharCreate(ITEM_TEST_OTHER, 0);
    AvSetControlledAgent(ITEM_TEST_CHAR);
    CAvUiCapture ui({{UI_MSG_ITEM_PICKED_UP, 1}});
    CItemView* item = AddItem(ITEM_TEST_ITEM);
    AvItemPickUp(ITEM_TEST_ITEM, ITEM_TEST_CHAR);
    EXPECT_TRUE(item->m_flags & ITEM_FLAG_PICKING_UP);
    float bias;
    EXPECT_FALSE(item->MatchKind(AV_KIND_ITEM, &bias));
    AvItemRemove(ITEM_TEST_ITEM);
    EXPECT_EQ(item, AvItemViewOf(ITEM_TEST_ITEM));
    AvItemFinishPickUps(ITEM_TEST_OTHER);
    EXPECT_EQ(item, AvItemViewOf(ITEM_TEST_ITEM));
    AvItemFinishPickUps(ITEM_TEST_CHAR);
    EXPECT_EQ(nullptr, AvItemViewOf(ITEM_TEST_ITEM));
    EXPECT_EQ(ui.Of(UI_MSG_ITEM_PICKED_UP), (std::vector<std::vector<uint32_t>>{{9}}));
    // Another's pick-up is silent; a picker without a character view takes it at once.
    AvItemCreate(ITEM_TEST_ITEM, 9);
    AvItemPickUp(ITEM_TEST_ITEM, ITEM_TEST_OTHER);
    AvItemFinishPickUps(ITEM_TEST_OTHER);
    EXPECT_EQ(nullptr, AvItemViewOf(ITEM_TEST_ITEM));
    AvItemCreate(ITEM_TEST_ITEM, 9);
    AvItemPickUp(ITEM_TEST_ITEM, ITEM_TEST_GADGET);
    EXPECT_EQ(nullptr, AvItemViewOf(ITEM_TEST_ITEM));
    EXPECT_EQ(1u, ui.Of(UI_MSG_ITEM_PICKED_UP).size());
}

TEST_F(AvItemTest, DuringACinematicOnlyItemsOfTheShownTypesAreDrawn) {
    CItemView* item = AddItem(ITEM_TEST_ITEM);
    AvSetCamera({60, 400, -100}, {60, 60, 0});
    TArray<HGrModel> models;
    EXPECT_TRUE(item->Render(false, 0.1f, &models));
    ManagerSetModes(AV_MODE_CINEMATIC);
    EXPECT_FALSE(item->Render(false, 0.1f, &models));
    ManagerClearModes(AV_MODE_CINEMATIC);
    for (HGrModel model : models)
        HandleClose(model);
}

TEST_F(AvItemTest, TheItemClientsGroundAgentsGetTheirViewsThroughTheTableTheViewsHandedOver) {
    // Item 9 of the item client, of type 2, lying on the ground as agent ITEM_TEST_ITEM.
    ItemMessage({349, 9, 55, 2, 1, 2, 0, 3, 0, 10});
    DropItemNine();
    CItemView* item = AvItemViewOf(ITEM_TEST_ITEM);
    ASSERT_NE(nullptr, item);
    EXPECT_EQ(9u, item->m_itemId);
    // The server queues the item for a character: its pick-up starts and ends at its moment.
    AddAgent(ITEM_TEST_CHAR);
    AvCharCreate(ITEM_TEST_CHAR, 0);
    ItemMessage({344, 9, ITEM_TEST_CHAR});
    EXPECT_TRUE(item->m_flags & ITEM_FLAG_PICKING_UP);
    AvItemFinishPickUps(ITEM_TEST_CHAR);
    EXPECT_EQ(nullptr, AvItemViewOf(ITEM_TEST_ITEM));
    // Dropped again, it goes with its agent.
    Send({33, ITEM_TEST_ITEM});
    DropItemNine();
    ASSERT_NE(nullptr, AvItemViewOf(ITEM_TEST_ITEM));
    Send({33, ITEM_TEST_ITEM});
    EXPECT_EQ(nullptr, AvItemViewOf(ITEM_TEST_ITEM));
}

TEST_F(AvItemTest, TheTagsSecondLineAddsTheReservingCharactersName) {
    std::wstring extra = TextEncode(5), name = TextEncode(7);
    TArray<wchar_t> buffer;
    EXPECT_EQ(nullptr, AvItemTagLine(&buffer, nullptr, nullptr));
    EXPECT_EQ(extra.c_str(), AvItemTagLine(&buffer, extra.c_str(), nullptr));
    std::wstring alone = TextEncodeArgs(2502, TEXT_PARAM_SEG1, name.c_str(), TEXT_PARAM_END);
    EXPECT_EQ(alone, AvItemTagLine(&buffer, nullptr, name.c_str()));
    std::wstring appended = TextConcatArgs(extra.c_str(), 2502, TEXT_PARAM_SEG1, name.c_str(), TEXT_PARAM_END);
    EXPECT_EQ(appended, AvItemTagLine(&buffer, extra.c_str(), name.c_str()));
    EXPECT_NE(alone, appended);
}

TEST_F(AvItemTest, TheTagsSecondLineIsTheItemsDescriptionWithItsNameTag) {
    // Item 9 of type 2, detailed with the base name 900 and one line modifier, then named "Kes".
    ItemMessage({349, 9, 0x80000000 | 55, 2, 1, 2, 0, 3, 0, 10});
    std::vector<uint32_t> details = {351, 9, 900, 1, 0x100 + 900};
    details.resize(4 + 32);
    details.push_back(1);
    details.push_back(580u << 20 | 7u << 8);
    ItemMessage(details);
    std::vector<uint32_t> tag = {313, 9, 'K' | 'e' << 16, 's'};
    ItemMessage(tag);
    DropItemNine();
    CItemView* item = AvItemViewOf(ITEM_TEST_ITEM);
    ASSERT_NE(nullptr, item);
    AvTagInfo primary = {};
    AvTagInfo secondary = {};
    item->GetTagInfo(&primary, &secondary);
    EXPECT_EQ(Tree(primary.text), "2365{c10=[900]}");
    EXPECT_EQ(Tree(secondary.text), "2363{c10=[2464{n1=7}]} ~ 2 ~ 2503{s7='Kes'}");
    // Reserved for a character: its name follows.
    AddAgent(ITEM_TEST_CHAR);
    AvCharCreate(ITEM_TEST_CHAR, 0);
    AvItemSetOwner(ITEM_TEST_ITEM, ITEM_TEST_CHAR);
    item->GetTagInfo(&primary, &secondary);
    std::string described = Tree(secondary.text);
    EXPECT_EQ(described.rfind("2363{c10=[2464{n1=7}]} ~ 2 ~ 2503{s7='Kes'} ~ 2502{", 0), 0u) << described;
}

TEST_F(AvItemTest, AnItemWhoseDetailsHaveNotComeHasNoTagYet) {
    ItemMessage({349, 9, 0x80000000 | 55, 2, 1, 2, 0, 3, 0, 10});
    DropItemNine();
    CItemView* item = AvItemViewOf(ITEM_TEST_ITEM);
    ASSERT_NE(nullptr, item);
    AvTagInfo primary = {L"", 1, 1, 1, 1};
    AvTagInfo secondary = {L"", 1, 1, 1, 1};
    item->GetTagInfo(&primary, &secondary);
    EXPECT_EQ(nullptr, primary.text);
    EXPECT_EQ(nullptr, secondary.text);
    AvSelectSetHighlight(ITEM_TEST_ITEM);  // reports its tag
    EXPECT_EQ(ITEM_TEST_ITEM, AvSelectGetHighlight());
}
