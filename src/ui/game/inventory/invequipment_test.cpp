// The equipment panel: the agent's slots, heroes' locked armour, equip drops, the selected agent
// and the visibility modes.
#include "ui/game/inventory/invequipment.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "client/guild/guildcli.h"
#include "client/guild/guildmsg.h"
#include "engine/frame/frameint.h"
#include "ui/game/gmdoll_test.h"
#include "ui/game/gmitemhelpers.h"
#include "ui/game/inventory/inv_test.h"
#include "ui/game/inventory/invrequest.h"
#include "ui/game/inventory/invslot.h"
#include "ui/game/inventory/invvisibility.h"

namespace {

// These tests drive the panel from outside, through frame messages, notifications and broadcasts,
// and read back what its slots answer and what a listener hears. The fixture fills the item client
// through received messages, with one worn set for the character and one for the hero, then opens
// the panel with no agent chosen. A test usually picks an agent first, since slots, drop answers
// and the cape menu depend on it. The heard messages and the item and guild clients outlive a
// test, so set-up clears the former and tear-down resets the latter. The last test calls the
// visibility functions directly and needs no window.
const uint32_t EQUIP_PLAYER = 21, EQUIP_AGENT = 5, EQUIP_HERO_AGENT = 50, EQUIP_HERO_INVENTORY = 9;
const uint32_t EQUIP_BAG_ID = 102, EQUIP_HERO_BAG_ID = 109, EQUIP_BACKPACK_ID = 101;
// The character wears a sword and boots, the hero boots; a second sword and boots lie in the backpack.
const uint32_t EQUIP_SWORD = 30, EQUIP_BOOTS = 31, EQUIP_HERO_BOOTS = 32, EQUIP_SPARE_SWORD = 33, EQUIP_SPARE_BOOTS = 34;
const uint32_t EQUIP_SLOT_WEAPON = 0, EQUIP_SLOT_BOOTS = 5;
const uint32_t EQUIP_GUILD = 3, EQUIP_GUILD_GUID_WORD = 0x4C4C;

// The player's own guild at `level`: its record (name "Capes", tag "CP") and the player as a member.
void EquipTestOwnGuild(uint32_t level) {
    std::vector<uint32_t> record = {
        287, EQUIP_GUILD, EQUIP_GUILD_GUID_WORD, EQUIP_GUILD_GUID_WORD, EQUIP_GUILD_GUID_WORD, EQUIP_GUILD_GUID_WORD};
    // Name and tag are fixed-width fields of two characters a word, the first in the low half:
    // "CP" becomes 0x00500043.
    for (const auto& text :
         {std::pair<const wchar_t*, uint32_t>{L"Capes", GUILD_NAME_CHARS}, {L"CP", GUILD_TAG_CHARS}}) {
        std::vector<uint32_t> words(text.second / 2);
        // The vector starts at zero, so the words after the text stay as padding; a text longer
        // than its field would write past the end.
        for (size_t i = 0; text.first[i]; ++i)
            words[i / 2] |= uint32_t(text.first[i]) << (16 * (i % 2));
        record.insert(record.end(), words.begin(), words.end());
    }
    record.insert(record.end(), {level, 1, 2, 3, 4, 5, 6, 7, 1, 0, 0});
    GmItemTestReceive(GuildMsgGetTables(), record);
    // The id and the four GUID words repeat those of the record above, so that both messages mean
    // the same guild.
    GmItemTestReceive(GuildMsgGetTables(), {279, EQUIP_GUILD, EQUIP_GUILD_GUID_WORD, EQUIP_GUILD_GUID_WORD,
                                            EQUIP_GUILD_GUID_WORD, EQUIP_GUILD_GUID_WORD, 1});
}

// The equipment panel's doll draws with a device of its own.
class InvEquipmentTest : public GmDollWindowTest {
protected:
    void SetUp() override {
        GmDollWindowTest::SetUp();
        // Both lists are shared by the tests; a leftover request would upset checks that count
        // requests or expect none.
        s_invTestNotes.clear();
        s_invTestHeard.clear();
        GmItemTestBuildPlayerAndHero(EQUIP_PLAYER, EQUIP_AGENT, EQUIP_HERO_AGENT, EQUIP_HERO_INVENTORY);
        InvTestCreateInventory();
        GmItemTestReceive(ItemMsgGetTables(), {323, EQUIP_HERO_INVENTORY, 1});
        const InvTestItem items[] = {
            {EQUIP_SWORD, 2, 1, 0, ITEM_FORMULAS, 0, 0},       {EQUIP_BOOTS, 4, 1, 0, ITEM_FORMULAS, 0, 0},
            {EQUIP_HERO_BOOTS, 4, 1, 0, ITEM_FORMULAS, 0, 0},  {EQUIP_SPARE_SWORD, 2, 1, 0, ITEM_FORMULAS, 0, 0},
            {EQUIP_SPARE_BOOTS, 4, 1, 0, ITEM_FORMULAS, 0, 0},
        };
        for (const InvTestItem& item : items)
            InvTestAddItem(item);
        InvTestAddBag(INV_TEST_BAG_KIND_BASIC, 0, EQUIP_BACKPACK_ID, 5, 0);
        InvTestAddBag(INV_TEST_BAG_KIND_EQUIP, 0, EQUIP_BAG_ID, 9, 0);
        // The hero's bag and boots are sent as raw messages that name its inventory, because the
        // helpers used for the character take no inventory.
        GmItemTestReceive(ItemMsgGetTables(), {318, EQUIP_HERO_INVENTORY, INV_TEST_BAG_KIND_EQUIP, 0, EQUIP_HERO_BAG_ID, 9, 0});
        // In an equipment bag the position is the equipment slot itself, so the sword lies at 0
        // and the boots at 5.
        InvTestPlace(EQUIP_SWORD, EQUIP_BAG_ID, EQUIP_SLOT_WEAPON);
        InvTestPlace(EQUIP_BOOTS, EQUIP_BAG_ID, EQUIP_SLOT_BOOTS);
        GmItemTestReceive(ItemMsgGetTables(), {317, EQUIP_HERO_INVENTORY, EQUIP_HERO_BOOTS, EQUIP_HERO_BAG_ID, EQUIP_SLOT_BOOTS});
        InvTestPlace(EQUIP_SPARE_SWORD, EQUIP_BACKPACK_ID, 0);
        InvTestPlace(EQUIP_SPARE_BOOTS, EQUIP_BACKPACK_ID, 1);
        m_parent = FrameCreate(0, 0, 0, InvTestParentProc, nullptr, nullptr);
        m_listener = InvTestCreateListener();
        m_panel = FrameCreate(m_parent, 0x300, 7, InvEquipmentProc, nullptr, nullptr);
    }
    // The frames go before the item and guild data they display, and the base fixture comes down
    // last.
    void TearDown() override {
        FrameDestroy(m_listener);
        FrameDestroy(m_parent);
        ItemCliReset();
        GuildCliReset();
        GmDollWindowTest::TearDown();
    }

    // The id itself travels as the pointer's value; nothing is dereferenced.
    void ShowAgent(uint32_t agent) {
        FrameSendMessage(m_panel, INV_EQUIPMENT_MSG_SET_AGENT, reinterpret_cast<void*>(uintptr_t(agent)), nullptr);
    }
    uint32_t Slot(uint32_t equipSlot) const { return FrameGetChild(m_panel, INV_EQUIPMENT_SLOT_CHILD_FIRST + equipSlot); }
    // Here 70 is sent to a slot, which answers with its item; the same number sent to the panel
    // selects an agent. An unanswered message also reads as 0, empty.
    uint32_t SlotItem(uint32_t equipSlot) const {
        uint32_t item = 0;
        FrameSendMessage(Slot(equipSlot), 70, nullptr, &item);
        return item;
    }
    // Asks the slot directly, without a real drag. The effect starts at -1, so a slot that gives
    // no answer returns -1.
    int32_t Query(uint32_t equipSlot, uint32_t item) const {
        int32_t effect = -1;
        FrameMsgDropTarget target = {0, 0, INV_DRAG_ITEM, &item, &effect, 0, 0};
        IFrameSend(IFrameGet(Slot(equipSlot)), FRAME_MSG_DROP_QUERY, &target, nullptr);
        return effect;
    }

    uint32_t m_parent = 0;
    uint32_t m_listener = 0;
    uint32_t m_panel = 0;
};

TEST_F(InvEquipmentTest, WithoutAnAgentEverySlotIsEmpty) {
    for (uint32_t equipSlot = 0; equipSlot < ITEM_EQUIP_SLOTS; ++equipSlot)
        EXPECT_EQ(SlotItem(equipSlot), 0u) << equipSlot;
}

TEST_F(InvEquipmentTest, TheCharactersSlotsShowWhatItWearsAndTakeOtherItemsOnly) {
    ShowAgent(EQUIP_AGENT);
    EXPECT_EQ(SlotItem(EQUIP_SLOT_WEAPON), EQUIP_SWORD);
    EXPECT_EQ(SlotItem(EQUIP_SLOT_BOOTS), EQUIP_BOOTS);
    // The sword already worn must cause no message at all, while the spare one must cause exactly
    // one request, naming item and agent.
    FrameNotify(Slot(EQUIP_SLOT_WEAPON), INV_SLOT_NOTIFY_EQUIP, EQUIP_SWORD, nullptr);
    EXPECT_TRUE(s_invTestHeard.empty());
    FrameNotify(Slot(EQUIP_SLOT_WEAPON), INV_SLOT_NOTIFY_EQUIP, EQUIP_SPARE_SWORD, nullptr);
    auto equips = InvTestHeardOf(UI_MSG_ITEM_EQUIP_REQUEST);
    ASSERT_EQ(equips.size(), 1u);
    EXPECT_EQ(equips[0].words[0], EQUIP_SPARE_SWORD);
    EXPECT_EQ(equips[0].words[1], EQUIP_AGENT);
}

TEST_F(InvEquipmentTest, AHerosArmourIsLockedAndItsWeaponsAreNot) {
    ShowAgent(EQUIP_HERO_AGENT);
    EXPECT_EQ(SlotItem(EQUIP_SLOT_BOOTS), EQUIP_HERO_BOOTS);
    EXPECT_EQ(Query(EQUIP_SLOT_BOOTS, EQUIP_SPARE_BOOTS), INV_EFFECT_NONE);
    EXPECT_EQ(Query(EQUIP_SLOT_WEAPON, EQUIP_SPARE_SWORD), INV_EFFECT_EQUIP);
    // Going back to the character in the same panel shows that the lock follows the agent and does
    // not stick to the slot.
    ShowAgent(EQUIP_AGENT);
    EXPECT_EQ(Query(EQUIP_SLOT_BOOTS, EQUIP_SPARE_BOOTS), INV_EFFECT_EQUIP);
}

TEST_F(InvEquipmentTest, TheSelectedAgentAnswersTheQueryOnceOneIsShown) {
    // 77 is no agent of this test: finding it unchanged proves that the panel leaves the query
    // alone while it shows nobody.
    uint32_t agent = 77;
    FrameBroadcast(UI_MSG_QUERY_SELECTED_AGENT, nullptr, reinterpret_cast<uintptr_t>(&agent));
    EXPECT_EQ(agent, 77u);
    ShowAgent(EQUIP_HERO_AGENT);
    FrameBroadcast(UI_MSG_QUERY_SELECTED_AGENT, nullptr, reinterpret_cast<uintptr_t>(&agent));
    EXPECT_EQ(agent, EQUIP_HERO_AGENT);
}

TEST_F(InvEquipmentTest, AnEquipRequestGoesToTheShownAgentElseToTheCharacter) {
    // Nobody is shown yet, so this request must fall back to agent 5; the second, after the hero
    // is shown, must carry 50.
    InvRequestEquipOnSelected(EQUIP_SPARE_SWORD);
    ShowAgent(EQUIP_HERO_AGENT);
    InvRequestEquipOnSelected(EQUIP_SPARE_SWORD);
    auto equips = InvTestHeardOf(UI_MSG_ITEM_EQUIP_REQUEST);
    ASSERT_EQ(equips.size(), 2u);
    EXPECT_EQ(equips[0].words[1], EQUIP_AGENT);
    EXPECT_EQ(equips[1].words[0], EQUIP_SPARE_SWORD);
    EXPECT_EQ(equips[1].words[1], EQUIP_HERO_AGENT);
}

TEST_F(InvEquipmentTest, TheCapeMenuIsTheCharactersOnceItsGuildReachesLevel20) {
    const struct {
        const char* name;
        uint32_t agent;
        uint32_t guildLevel;  // 0: no guild
        bool shown;
    } cases[] = {
        {"no guild", EQUIP_AGENT, 0, false},
        {"a guild of level 19", EQUIP_AGENT, 19, false},
        {"a guild of level 20", EQUIP_AGENT, 20, true},
        {"a hero", EQUIP_HERO_AGENT, 20, false},
    };
    for (const auto& c : cases) {
        // The agent is shown before the guild arrives, so the menu has to follow the guild
        // messages and not just the change of agent.
        ShowAgent(c.agent);
        if (c.guildLevel)
            EquipTestOwnGuild(c.guildLevel);
        EXPECT_EQ(FrameIsVisible(FrameGetChild(m_panel, INV_EQUIPMENT_CHILD_VIS_CAPE)), c.shown) << c.name;
        // Without this reset the next case would start with the guild of the one before.
        GuildCliReset();
    }
    // The guild reaching level 20 while the panel is open shows it.
    ShowAgent(EQUIP_AGENT);
    EquipTestOwnGuild(19);
    // Only the level changes here, from 19 to 20, without a new guild record.
    GmItemTestReceive(GuildMsgGetTables(), {293, EQUIP_GUILD, 20});
    EXPECT_TRUE(FrameIsVisible(FrameGetChild(m_panel, INV_EQUIPMENT_CHILD_VIS_CAPE)));
}

// Piece p owns the two bits from 2 * p up. For piece 2 the word 0xCF has every bit but its own
// 0x30 set, so it gives mode 3, just as 0x00 does for piece 1. Piece 0 differs from the others:
// its upper bit alone gives mode 5 instead of 4, and no bits give 6 instead of 3.
TEST(InvVisibility, TheModeIsTheFirstOptionMatchingThePiecesBits) {
    const struct {
        uint32_t piece, word, mode, text;
    } cases[] = {
        {1, 0x0C, 0, 812},  {1, 0x00, 3, 816},    {1, 0x04, 2, 813},    {1, 0x08, 4, 814},
        {0, 0x01, 2, 813},  {0, 0x02, 5, 815},    {0, 0x00, 6, 817},    {2, 0x30, 1, 89054},
        {3, 0x80, 4, 814},  {2, 0xCF, 3, 816},
    };
    for (const auto& c : cases) {
        uint32_t mode = InvVisibilityGetMode(c.piece, c.word);
        EXPECT_EQ(mode, c.mode) << c.piece << " " << c.word;
        EXPECT_EQ(InvVisibilityModeText(mode), c.text) << c.piece << " " << c.word;
    }
    EXPECT_EQ(InvVisibilityModeText(INV_VISIBILITY_MODE_NONE), 100298u);
}

}  // namespace
