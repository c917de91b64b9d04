// Heroes of the account's pool, activated heroes with their commands, and pets.
#include "client/char/cli/chcliui_test.h"

#include "client/char/cli/chcliapi.h"
#include "client/char/cli/chcliint.h"
#include "client/char/cli/chcliui.h"
#include "client/mission/missioncli.h"
#include "testkit/death.h"

namespace {

// Feeds raw message words through Receive and checks what the public getters, the broadcasts and
// the log show afterwards. The helpers build the two long messages, a hero with a custom look and
// a pet; shorter ones are written out in the tests, with the message id as first word. A hero is
// put in the pool by 114 or 115 before 113 activates it, as the code under test requires. The last
// test calls the request functions directly and changes the map type between them.
class CharHeroTest : public CharUiTest {
protected:
    // Message 115: hero `hero` of level 5 with a custom look and `name`.
    static void AddFull(uint32_t hero, const std::wstring& name) {
        // After the id and hero come level 5, professions 1 and 2, looks 10 and 20, value 0,
        // disabled 0 and custom 1. Custom must be nonzero or the name would be dropped.
        std::vector<uint32_t> words = {115, hero, 5, 1, 2, 10, 20, 0, 0, 1};
        // The first five words, 100 to 104, fill equipLook and the next five, 105 to 109, fill
        // equipColor.
        for (uint32_t i = 0; i < 10; ++i)
            words.push_back(100 + i);
        Receive(Join(words, TextSlots(name, 32)));
    }

    static void Pet(uint32_t agent, const std::wstring& name) {
        // The closing 1 is the AI mode, which the duplicate pet's log line shows.
        Receive(Join(Join({177, agent, 2}, TextSlots(name, 32)), {7, 8, 1}));
    }
};

}  // namespace

TEST_F(CharHeroTest, AnActivationStaysAndItsEndPostsACopy) {
    Receive({114, 4, 3, 1, 2, 10, 20, 0, 0});
    // Hero 6 must be in the pool too, or its activation would stop at the pool check and not reach
    // the duplicate agent.
    Receive({114, 6, 3, 1, 2, 10, 20, 0, 0});
    Receive({113, 4, 50, 9, 1});
    CTestLogCapture log;
    Receive({113, 6, 50, 9, 1});
    EXPECT_TRUE(Logged(log, L"HeroActivate (hero 6, agent 50, inventoryId 9, aiMode 1): Hero already activated"));
    EXPECT_EQ(CharCliHeroFindAgent(50)->hero, 4u);
    EXPECT_EQ(CharCliHeroGetData(4)->agentId, 50u);
    uint32_t heardHero = 0;
    Listen({UI_MSG_HERO_DEACTIVATED}, [&](uint32_t, const void* data, uintptr_t) {
        // The hero id is taken out inside the listener because the broadcast record is a local
        // copy that ends with the call.
        heardHero = static_cast<const CharCliHeroActive*>(data)->hero;
    });
    Receive({116, 50});
    EXPECT_EQ(heardHero, 4u);
    EXPECT_EQ(CharCliHeroGetActiveCount(), 0u);
    EXPECT_EQ(CharCliHeroGetData(4)->agentId, 0u);
}

TEST_F(CharHeroTest, ACustomNameKeepsNineteenCharactersAndOutlivesTheLooksEnd) {
    // The name has 25 letters; the record keeps the first 19, up to s, and a terminator.
    AddFull(7, L"Abcdefghijklmnopqrstuvwxy");
    const CharCliHeroData* data = CharCliHeroGetData(7);
    ASSERT_TRUE(data);
    EXPECT_EQ(std::wstring(data->name), L"Abcdefghijklmnopqrs");
    EXPECT_EQ(data->equipLook[0], 100u);
    EXPECT_EQ(data->equipColor[4], 109u);
    // The pool itself does not change size here, so `data` stays valid for the checks that follow.
    HeroSetCustom(7, 0);
    EXPECT_EQ(data->equipLook[0], 0u);
    EXPECT_EQ(data->equipColor[4], 0u);
    EXPECT_EQ(std::wstring(data->name), L"Abcdefghijklmnopqrs");
}

TEST_F(CharHeroTest, CommandsReachTheHeroAndThePetOfTheirAgent) {
    Receive({114, 4, 3, 1, 2, 10, 20, 0, 0});
    Receive({113, 4, 50, 9, 0});
    Pet(50, L"Wolf");
    // Agent 50 has both a hero and a pet, agent 51 only a pet. The two mode messages therefore
    // give three broadcasts, the hero's before the pet's for agent 50.
    Pet(51, L"Cat");
    std::vector<uint32_t> heard;
    Listen({UI_MSG_HERO_AI_MODE_CHANGED, UI_MSG_PET_AI_MODE_CHANGED}, [&](uint32_t id, const void*, uintptr_t) { heard.push_back(id); });
    Receive({97, 50, 2});
    Receive({97, 51, 1});
    EXPECT_EQ(heard, (std::vector<uint32_t>{UI_MSG_HERO_AI_MODE_CHANGED, UI_MSG_PET_AI_MODE_CHANGED, UI_MSG_PET_AI_MODE_CHANGED}));
    EXPECT_EQ(CharCliHeroFindAgent(50)->aiMode, 2u);
    CharCliPetData pet = {};
    ASSERT_EQ(CharCliPetGetData(51, &pet), 1u);
    EXPECT_EQ(pet.aiMode, 1u);
    // The target 51 is itself a valid agent id, so it passes the check on the second word.
    Receive({98, 50, 51});
    EXPECT_EQ(CharCliHeroFindAgent(50)->lockedTarget, 51u);
}

TEST_F(CharHeroTest, PetsKeepTheirFirstRecordAndTheirOrder) {
    // Added as 30, 10, 20 to show that the walk follows agent ids and not arrival.
    Pet(30, L"Wolf");
    Pet(10, L"Cat");
    Pet(20, L"Owl");
    CTestLogCapture log;
    Pet(20, L"Bat");
    EXPECT_TRUE(Logged(log, L"PetAdd (agent 20, aiMode 1): Pet already added"));
    // Message 178 takes out agent 20 and 179 renames agent 10, which leaves Lynx at 10 and Wolf at
    // 30.
    Receive(Join({178, 20}, TextSlots(L"", 32)));
    Receive(Join({179, 10}, TextSlots(L"Lynx", 32)));
    uint32_t index = 0;
    CharCliPetData pet = {};
    std::vector<std::wstring> names;
    while (CharCliPetEnum(&index, &pet))
        names.push_back(pet.name);
    EXPECT_EQ(names, (std::vector<std::wstring>{L"Lynx", L"Wolf"}));
    index = 0;
    EXPECT_EQ(CharCliPetEnumAgent(&index), 10u);
    EXPECT_EQ(CharCliPetEnumAgent(&index), 30u);
    // Past the last pet the walk answers 0.
    EXPECT_EQ(CharCliPetEnumAgent(&index), 0u);
}

TEST_F(CharHeroTest, HeroesOutsideThePoolOrTheIdRangeAreIgnoredWithAWarning) {
    Receive({114, 4, 3, 1, 2, 10, 20, 0, 0});
    // Hero 38 is accepted into the pool, so its activation below fails on the constant table limit
    // and not on the pool check.
    Receive({114, 38, 3, 1, 2, 10, 20, 0, 0});
    // Each row breaks one rule: a hero missing from the pool, an id out of range, agent 0x10000,
    // which is one past the last valid id, or an agent without a hero.
    const struct {
        std::vector<uint32_t> words;
        const wchar_t* warning;
    } cases[] = {
        {{113, 5, 50, 9, 0}, L"Game message 113: hero not in the pool 5"},
        {{113, 39, 50, 9, 0}, L"Game message 113: hero 39"},
        {{113, 38, 50, 9, 0}, L"Game message 113: hero 38"},
        {{114, 0, 3, 1, 2, 10, 20, 0, 0}, L"Game message 114: hero 0"},
        {{117, 40}, L"Game message 117: hero 40"},
        {{113, 4, 0x10000, 9, 0}, L"Game message 113: agent 65536"},
        {{116, 50}, L"HeroDeactivate (agent 50): Hero not activated"},
        {{118, 9}, L"HeroEnable (hero 9): Hero not in hero pool"},
        {{101, 50, 0, 0, 0}, L"CommandMoveToPoint (agent 50, point 0.000000, 0.000000): Hero not activated"},
    };
    for (const auto& c : cases) {
        // A fresh capture for each row keeps an earlier warning from satisfying a later check.
        CTestLogCapture log;
        Receive(c.words);
        EXPECT_TRUE(Logged(log, c.warning)) << c.words[0];
    }
    EXPECT_EQ(CharCliHeroGetActiveCount(), 0u);
    EXPECT_EQ(CharCliHeroGetPoolCount(), 2u) << "hero 38 stays in the pool";
}

TEST_F(CharHeroTest, HeroRequestsGoOnlyFromAnOutpostAndAReleaseDropsTheLook) {
    AddFull(7, L"Name");
    MissionCliSetMapInfo(21, 300, MISSION_MAP_GAME, 0, 0, 0);
    // A refused request answers the map's type; one that goes through answers 0.
    EXPECT_EQ(CharCliHeroAdd(5), MISSION_MAP_GAME);
    EXPECT_EQ(CharCliHeroRemove(38), MISSION_MAP_GAME);
    MissionCliSetMapInfo(21, 301, MISSION_MAP_OUTPOST, 0, 0, 0);
    EXPECT_EQ(CharCliHeroAdd(37), 0u);
    // Adding stops at hero 37 with an assert, while removing still takes 38.
    EXPECT_ASSERTION(CharCliHeroAdd(38), "hero < HEROES");
    EXPECT_EQ(CharCliHeroRemove(38), 0u);
    // The release keeps the hero in the pool but disables it and clears its custom flag and look;
    // word 2 was 102 before.
    CharCliHeroRelease(7);
    const CharCliHeroData* data = CharCliHeroGetData(7);
    EXPECT_EQ(CharCliHeroIsDisabled(7), 1u);
    EXPECT_EQ(data->custom, 0u);
    EXPECT_EQ(data->equipLook[2], 0u);
}
