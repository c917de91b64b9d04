// Seeded mutations of equipment descriptions and skill records handed to the template rules as
// the game would: checked, applied, cleaned of refused entries and encoded. Nothing may crash,
// hang or assert.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "client/char/cli/chcliapi.h"
#include "client/char/cli/chclimsg.h"
#include "testkit/fuzz.h"
#include "ui/game/gmitem_test.h"
#include "ui/game/templates/templates.h"

namespace {

const uint32_t FUZZ_PLAYER = 21;
const uint32_t FUZZ_AGENT = 5;
const uint32_t FUZZ_HERO = 50;

// These stubs take the place of the real requests, so applying a mutated build runs all the rules
// but sends nothing on.
void NoSecondary(uint32_t, uint32_t) {}
void NoAttributes(uint32_t, uint32_t, const uint32_t*, const uint32_t*) {}
uint32_t NoSkills(uint32_t, uint32_t, const uint32_t*) {
    return 1;
}
void NoEquip(uint32_t, uint32_t, uint32_t, const uint32_t*, uint32_t, uint32_t, uint32_t) {}
const TemplatesRequests FUZZ_QUIET = {NoSecondary, NoAttributes, NoSkills, NoEquip};

// Copies as many bytes as both sides have: a short input leaves the rest of the struct zero, a
// long one is cut off. Data must be trivially copyable, since the bytes replace its fields
// directly.
template <class Data>
Data FromBytes(const uint8_t* bytes, size_t count) {
    Data data = {};
    std::memcpy(&data, bytes, count < sizeof(Data) ? count : sizeof(Data));
    return data;
}

class TemplatesFuzzTest : public GmItemWindowTest {
protected:
    void SetUp() override {
        GmItemWindowTest::SetUp();
        // The rules keep using this table until TearDown passes null, so it has to outlive the
        // test; FUZZ_QUIET is a namespace constant and does.
        TemplatesTestSetRequests(&FUZZ_QUIET);
        const MsgTables* chars = CharMsgGetTables();
        GmItemTestReceive(chars, {88, FUZZ_PLAYER, FUZZ_AGENT, 0, 6, 0x840, 0, 'K', 0});
        MissionCliSetMapInfo(FUZZ_PLAYER, 300, MISSION_MAP_OUTPOST, 1, 0, 0);
        GmItemTestReceive(chars, {114, 4, 3, 1, 2, 10, 20, 0, 0});
        GmItemTestReceive(chars, {113, 4, FUZZ_HERO, 9, 0});
        GmItemTestReceive(ItemMsgGetTables(), {323, 7, 0});
        GmItemTestReceive(ItemMsgGetTables(), {323, 9, 1});
    }
    // Undoes SetUp in reverse: the requests go back first, while the base fixture still stands.
    void TearDown() override {
        TemplatesTestSetRequests(nullptr);
        GmItemWindowTest::TearDown();
    }
};

}  // namespace

// Every mutated input is read both as an equipment template and as a skill template. Each seed
// therefore also feeds the rules for the other kind with data of the wrong shape.
TEST_F(TemplatesFuzzTest, EquipmentDescriptionsAndSkillRecordsNeverAssert) {
    const std::string equipment = TestFuzzWords({3, 2, 1, 0, 0, 0, 0, 4, 3, 2, 1, 7, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0});
    const std::string skills = TestFuzzWords({1, 3, 1, 17, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 12});
    TestFuzz({equipment, skills}, 0x7E3A, 60, [](const uint8_t* bytes, size_t count) {
        // Each agent gets a fresh copy of the input, because dropping the invalid entries changes
        // it.
        for (uint32_t agent : {FUZZ_AGENT, FUZZ_HERO}) {
            AccountTemplateDataEquip equip = FromBytes<AccountTemplateDataEquip>(bytes, count);
            uint32_t flags = 0, profession = 0;
            // Applying is tried only after the check agrees. The flags and the profession go to
            // the error text below in either case.
            if (TemplatesEquipmentCanApply(agent, equip, &flags, &profession))
                TemplatesEquipmentApply(agent, equip);
            TArray<wchar_t> text;
            TemplatesGetApplyErrorText(agent, flags, profession, 0, &text);
            // The cleaning comes after the check and the apply, so that those two still meet the
            // refused entries. What is left afterwards must be encodable, whatever the input was.
            TemplatesEquipmentDropInvalid(&equip);
            TArray<wchar_t> code;
            uint32_t error = 0;
            EXPECT_TRUE(AccountCliTemplateEncodeEquip(equip, &code, &error));

            const AccountTemplateDataSkill skill = FromBytes<AccountTemplateDataSkill>(bytes, count);
            // For skills only the check and its error text run; nothing is applied.
            TemplatesSkillsCanApply(agent, skill, &flags);
            TemplatesGetApplyErrorText(agent, flags, skill.profPrimary, skill.profSecondary, &text);
        }
    });
}
