// The help guide in the in-game view: its memory of recent maps and skills, the groups it fills
// from the client modules and keeps filled, their order, what it leaves out of the servers' data,
// opening and closing groups, the search and its layout.
#include "ui/game/dialog/gmhelpguide_test.h"

#include <utility>

#include "base/rtl/url.h"
#include "client/char/cli/chcliui.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctledit.h"
#include "engine/controls/ctltext.h"
#include "testkit/logcapture.h"
#include "ui/game/gmchat.h"
#include "ui/uictlgroupheader.h"

namespace {

using helpguidetest::Fixed;
using helpguidetest::Wiki;

std::vector<std::pair<uint32_t, uint32_t>> RecentMaps() {
    std::vector<std::pair<uint32_t, uint32_t>> maps;
    for (const HelpGuideMission* map = HelpGuideMissionNext(nullptr); map; map = HelpGuideMissionNext(map))
        maps.emplace_back(map->missionId, map->missionMap);
    return maps;
}

std::vector<uint32_t> RecentSkills() {
    std::vector<uint32_t> skills;
    for (const HelpGuideSkill* skill = HelpGuideSkillNext(nullptr); skill; skill = HelpGuideSkillNext(skill))
        skills.push_back(skill->skillId);
    return skills;
}

std::vector<std::string> SkillPages(std::initializer_list<uint32_t> skills) {
    std::vector<std::string> pages;
    for (uint32_t skill : skills)
        pages.push_back(Wiki("Game_link:Skill_" + std::to_string(skill)));
    return pages;
}

std::wstring Literal(const wchar_t* words) {
    return TextEncodeArgs(8, TEXT_PARAM_STR1, words, TEXT_PARAM_END);
}

void SetBar(std::vector<uint32_t> skills) {
    skills.resize(8);
    const uint32_t copies[8] = {};
    CharCliSkillbarServerSet(VIEW_AGENT, 8, skills.data(), copies, 1);
}

}  // namespace

// The most recent map first; a repeat of the first publishes nothing; a repeat further down moves
// to the front; a map's outpost and its map beyond are two; the sixth pushes out the least recent;
// ids the guide cannot show are logged and change nothing.
TEST_F(HelpGuideTest, RecentMapsMoveToTheFrontAndTheLeastRecentGoes) {
    using Maps = std::vector<std::pair<uint32_t, uint32_t>>;
    const struct {
        uint32_t id, map;
        Maps expected;
        uint32_t published;
        const wchar_t* logged;
    } steps[] = {
        {10, 1, {{10, 1}}, 1, nullptr},
        {10, 1, {{10, 1}}, 1, nullptr},
        {20, 0, {{20, 0}, {10, 1}}, 2, nullptr},
        {10, 0, {{10, 0}, {20, 0}, {10, 1}}, 3, nullptr},
        {10, 1, {{10, 1}, {10, 0}, {20, 0}}, 4, nullptr},
        {30, 1, {{30, 1}, {10, 1}, {10, 0}, {20, 0}}, 5, nullptr},
        {40, 1, {{40, 1}, {30, 1}, {10, 1}, {10, 0}, {20, 0}}, 6, nullptr},
        {50, 1, {{50, 1}, {40, 1}, {30, 1}, {10, 1}, {10, 0}}, 7, nullptr},
        {MISSIONS, 0, {{50, 1}, {40, 1}, {30, 1}, {10, 1}, {10, 0}}, 7,
         L"HelpGuide: map 877 of kind 0 is no map the guide can show; skipped"},
        {0xFFFFFFFF, 1, {{50, 1}, {40, 1}, {30, 1}, {10, 1}, {10, 0}}, 7,
         L"HelpGuide: map 4294967295 of kind 1 is no map the guide can show; skipped"},
        {10, MISSION_MAPS, {{50, 1}, {40, 1}, {30, 1}, {10, 1}, {10, 0}}, 7,
         L"HelpGuide: map 10 of kind 2 is no map the guide can show; skipped"},
    };
    for (const auto& step : steps) {
        CTestLogCapture log;
        const HelpGuideMission* entry = HelpGuideAddMission(step.id, step.map);
        EXPECT_EQ(RecentMaps(), step.expected) << step.id;
        EXPECT_EQ(helpguidetest::s_mapsChanged, step.published) << step.id;
        if (step.logged) {
            EXPECT_EQ(entry, nullptr);
            EXPECT_TRUE(log.Has(step.logged)) << step.id;
        } else {
            EXPECT_EQ(entry, HelpGuideMissionNext(nullptr));
        }
    }
    EXPECT_EQ(helpguidetest::s_skillsChanged, 0u);
}

// Skills alike, 18 of them.
TEST_F(HelpGuideTest, RecentSkillsKeepEighteen) {
    for (uint32_t skill = 1; skill <= 20; ++skill)
        EXPECT_EQ(HelpGuideAddSkill(skill)->skillId, skill);
    std::vector<uint32_t> expected;
    for (uint32_t skill = 20; skill >= 3; --skill)
        expected.push_back(skill);
    EXPECT_EQ(RecentSkills(), expected);
    EXPECT_EQ(helpguidetest::s_skillsChanged, 20u);
    EXPECT_EQ(HelpGuideAddSkill(20), HelpGuideSkillNext(nullptr));
    EXPECT_EQ(helpguidetest::s_skillsChanged, 20u);
    HelpGuideAddSkill(3);
    EXPECT_EQ(RecentSkills().front(), 3u);
    EXPECT_EQ(RecentSkills().size(), 18u);
    EXPECT_EQ(helpguidetest::s_skillsChanged, 21u);
    CTestLogCapture log;
    EXPECT_EQ(HelpGuideAddSkill(CONST_SKILLS), nullptr);
    EXPECT_TRUE(log.Has(L"HelpGuide: skill 3433 is no skill the guide can show; skipped"));
    EXPECT_EQ(RecentSkills().front(), 3u);
    EXPECT_EQ(helpguidetest::s_skillsChanged, 21u);
    EXPECT_EQ(helpguidetest::s_mapsChanged, 0u);
    HelpGuideContextReset();
    EXPECT_TRUE(RecentSkills().empty());
}

// The chat line's help message opens the guide through the view's route: the search row, the
// divider and the view, whose page heads the general pages and then the player's groups.
TEST_F(HelpGuideTest, TheChatsHelpMessageOpensTheGuide) {
    uint32_t words[1] = {1};
    FrameBroadcast(UI_MSG_CHAT_HELP, words, 0);
    ASSERT_NE(Guide(), 0u);
    for (uint32_t code : {GM_HELP_GUIDE_CHILD_SEARCH, GM_HELP_GUIDE_CHILD_EDIT, GM_HELP_GUIDE_CHILD_DIVIDER,
                          GM_HELP_GUIDE_CHILD_VIEW})
        EXPECT_NE(FrameGetChild(Guide(), code), 0u) << code;
    const struct {
        uint32_t code;
        uint32_t text;
    } headings[] = {{GM_HELP_GUIDE_PAGE_CHILD_GENERAL_HEADING, 69096}, {GM_HELP_GUIDE_PAGE_CHILD_GROUPS_HEADING, 70163}};
    for (const auto& heading : headings) {
        TArray<wchar_t> coded;
        CtlTextGetCodedText(FrameGetChild(Page(), heading.code), &coded);
        EXPECT_EQ(std::wstring(coded.Ptr()), TextEncode(heading.text));
    }
    EXPECT_EQ(Pages(HELP_ENTRY_GROUP_GENERAL),
              (std::vector<std::string>{Fixed(4), Fixed(5), Fixed(19), Fixed(3), Fixed(39)}));
    // The general group stands without header; the player's groups have theirs.
    EXPECT_EQ(FrameGetChild(Group(HELP_ENTRY_GROUP_GENERAL), HELP_ENTRY_GROUP_CHILD_HEADER), 0u);
    for (uint32_t groupType = 0; groupType < HELP_ENTRY_GROUP_GENERAL; ++groupType)
        EXPECT_NE(FrameGetChild(Group(groupType), HELP_ENTRY_GROUP_CHILD_HEADER), 0u) << groupType;
}

// The recent maps group lists the memory, most recent first, and follows it while open; a map
// kind without a kind text is logged and still listed. A group without entries is hidden.
TEST_F(HelpGuideTest, TheRecentMapsGroupFollowsTheMemory) {
    m_maps[10].kind = 1;
    m_maps[20].kind = 2;
    m_maps[30].kind = 14;
    Open();
    EXPECT_FALSE(GroupShown(HELP_ENTRY_GROUP_MAPS));
    HelpGuideAddMission(20, 0);
    EXPECT_TRUE(GroupShown(HELP_ENTRY_GROUP_MAPS));
    EXPECT_EQ(Pages(HELP_ENTRY_GROUP_MAPS), (std::vector<std::string>{Wiki("Game_link:Outpost_20")}));
    HelpGuideAddMission(10, 1);
    HelpGuideAddMission(20, 1);
    EXPECT_EQ(Pages(HELP_ENTRY_GROUP_MAPS),
              (std::vector<std::string>{Wiki("Game_link:Explorable_20"), Wiki("Game_link:Mission_10"),
                                        Wiki("Game_link:Outpost_20")}));
    CTestLogCapture log;
    HelpGuideAddMission(30, 1);
    EXPECT_TRUE(log.Has(L"CHelpEntryGroupFrame::CreateEntryForWikiMission() ERROR: There's no type string for "
                        L"missionId 30 and missionMap (1)"));
    EXPECT_EQ(Pages(HELP_ENTRY_GROUP_MAPS).front(), Wiki("Game_link:Mission_30"));
    HelpGuideContextReset();
    FrameBroadcast(UI_MSG_HELP_GUIDE_MAPS_CHANGED, nullptr, 0);
    EXPECT_TRUE(Entries(HELP_ENTRY_GROUP_MAPS).empty());
    EXPECT_FALSE(GroupShown(HELP_ENTRY_GROUP_MAPS));
}

// The recent skills group leaves out the skills on the bar and shows at most ten; the own
// character's group shows the professions, then the bar's skills. Both follow the bar and the
// professions of the controlled character.
TEST_F(HelpGuideTest, SkillGroupsFollowTheBarAndTheProfessions) {
    ASSERT_EQ(CharCliAgentGetControlled(), uint32_t(VIEW_AGENT));
    CharCliProfessionSet(VIEW_AGENT, 4, 0);
    SetBar({5, 0, 7, 0, 0, 0, 0, 9});
    for (uint32_t skill = 1; skill <= 18; ++skill)
        HelpGuideAddSkill(skill);
    Open();
    EXPECT_EQ(Pages(HELP_ENTRY_GROUP_SKILLS), SkillPages({18, 17, 16, 15, 14, 13, 12, 11, 10, 8}));
    std::vector<std::string> own = {Wiki("Game_link:Skills_for_profession_4")};
    for (const std::string& page : SkillPages({5, 7, 9}))
        own.push_back(page);
    EXPECT_EQ(Pages(HELP_ENTRY_GROUP_CHARACTER), own);

    CharCliProfessionSet(VIEW_AGENT, 4, 6);
    SetBar({18, 16});
    EXPECT_EQ(Pages(HELP_ENTRY_GROUP_SKILLS), SkillPages({17, 15, 14, 13, 12, 11, 10, 9, 8, 7}));
    own = {Wiki("Game_link:Skills_for_profession_4"), Wiki("Game_link:Skills_for_profession_6")};
    for (const std::string& page : SkillPages({18, 16}))
        own.push_back(page);
    EXPECT_EQ(Pages(HELP_ENTRY_GROUP_CHARACTER), own);

    // Another agent's bar and professions refill neither group: their entries stay the same frames.
    const std::vector<uint32_t> skillEntries = Entries(HELP_ENTRY_GROUP_SKILLS);
    const std::vector<uint32_t> ownEntries = Entries(HELP_ENTRY_GROUP_CHARACTER);
    uint32_t other[3] = {VIEW_AGENT + 1, 2, 3};
    FrameBroadcast(UI_MSG_CHAR_PROFESSION_CHANGED, other, 0);
    FrameBroadcast(UI_MSG_SKILLBAR_CHANGED, other, 0);
    EXPECT_EQ(Entries(HELP_ENTRY_GROUP_SKILLS), skillEntries);
    EXPECT_EQ(Entries(HELP_ENTRY_GROUP_CHARACTER), ownEntries);
}

// The alliance's guilds, each name once, and the challenges sort in natural order of their shown
// texts; challenge ids the site has no page for are logged and left out.
TEST_F(HelpGuideTest, ChallengesAndGuildsSortInNaturalOrder) {
    const wchar_t* names[] = {L"item10", L"item2", L"a9c", L"a10b", L"item2"};
    for (uint32_t guild = 1; guild <= 5; ++guild)
        AlliedGuild(guild, uint8_t(0x10 * guild), names[guild - 1]);
    for (uint32_t id : {11u, 12u, 13u})
        CharCliChallengeAddUnplaced(id, 0, Literal(id == 11 ? L"Quest 10" : id == 12 ? L"Quest 9" : L"Quest 100").c_str(),
                                    Literal(L"Key").c_str(), L"", CHAR_CHALLENGE_NO_MAP);
    CharCliChallengeAddUnplaced(1440, 0, Literal(L"Beyond").c_str(), Literal(L"Key").c_str(), L"", CHAR_CHALLENGE_NO_MAP);
    CTestLogCapture log;
    Open();
    EXPECT_TRUE(log.Has(L"HelpGuide: challenge 1440 has no page or no name; skipped"));
    Decode(HELP_ENTRY_GROUP_ALLIANCE, {{Wiki("Guild:item10"), L"item10"},
                                       {Wiki("Guild:item2"), L"item2"},
                                       {Wiki("Guild:a9c"), L"a9c"},
                                       {Wiki("Guild:a10b"), L"a10b"}});
    EXPECT_EQ(Captions(HELP_ENTRY_GROUP_ALLIANCE), (std::vector<std::wstring>{L"a10b", L"a9c", L"item2", L"item10"}));
    EXPECT_EQ(Pages(HELP_ENTRY_GROUP_ALLIANCE),
              (std::vector<std::string>{Wiki("Guild:a10b"), Wiki("Guild:a9c"), Wiki("Guild:item2"),
                                        Wiki("Guild:item10")}));
    Decode(HELP_ENTRY_GROUP_CHALLENGES, {{Wiki("Game_link:Quest_11"), L"Quest 10"},
                                         {Wiki("Game_link:Quest_12"), L"Quest 9"},
                                         {Wiki("Game_link:Quest_13"), L"Quest 100"}});
    EXPECT_EQ(Captions(HELP_ENTRY_GROUP_CHALLENGES),
              (std::vector<std::wstring>{L"Quest 9", L"Quest 10", L"Quest 100"}));
    EXPECT_EQ(Pages(HELP_ENTRY_GROUP_CHALLENGES),
              (std::vector<std::string>{Wiki("Game_link:Quest_12"), Wiki("Game_link:Quest_11"),
                                        Wiki("Game_link:Quest_13")}));
}

// With mission objectives the challenges group adds the current map; a current map id from 877 is
// logged and left out.
TEST_F(HelpGuideTest, TheChallengesGroupAddsTheCurrentMapWithObjectives) {
    MissionCliContext* mission = IMissionCliGetContext();
    const uint32_t mapId = mission->mapId, mapKind = mission->mapKind;
    mission->mapId = OUTPOST_MAP;
    mission->mapKind = MISSION_MAP_OUTPOST;
    Open();
    EXPECT_FALSE(GroupShown(HELP_ENTRY_GROUP_CHALLENGES));
    CharCliQuestAdd(7, 0x1, Literal(L"Reach the gate").c_str());
    EXPECT_EQ(Pages(HELP_ENTRY_GROUP_CHALLENGES), (std::vector<std::string>{Wiki("Game_link:Outpost_300")}));
    EXPECT_TRUE(GroupShown(HELP_ENTRY_GROUP_CHALLENGES));
    mission->mapId = 900;
    CTestLogCapture log;
    CharCliQuestAdd(8, 0x1, Literal(L"Stay hidden").c_str());
    mission->mapId = mapId;
    mission->mapKind = mapKind;
    EXPECT_TRUE(log.Has(L"HelpGuide: map 900 of kind 0 is no map the guide can show; skipped"));
    EXPECT_TRUE(Entries(HELP_ENTRY_GROUP_CHALLENGES).empty());
    EXPECT_FALSE(GroupShown(HELP_ENTRY_GROUP_CHALLENGES));
}

// The header closes and opens its group's entries, and the group's height follows; a refill of a
// closed group keeps it closed.
TEST_F(HelpGuideTest, AGroupHeaderClosesAndOpensItsEntries) {
    for (uint32_t skill = 1; skill <= 3; ++skill)
        HelpGuideAddSkill(skill);
    const uint32_t guide = Open();
    FrameSetRect(guide, Vec2{10, 10}, Vec2{400, 500});
    Layout();
    const uint32_t group = Group(HELP_ENTRY_GROUP_SKILLS);
    const uint32_t entries = FrameGetChild(group, HELP_ENTRY_GROUP_CHILD_ENTRIES);
    auto height = [](uint32_t frame) {
        Vec2 size = {};
        FrameGetRects(frame, nullptr, &size, nullptr, nullptr);
        return size.y;
    };
    const float openHeight = height(group);
    EXPECT_TRUE(FrameIsShown(entries));
    FrameNotify(FrameGetChild(group, HELP_ENTRY_GROUP_CHILD_HEADER), UI_CTL_GROUP_HEADER_NOTIFY_OPEN, 0, nullptr);
    EXPECT_FALSE(FrameIsShown(entries));
    HelpGuideAddSkill(4);
    EXPECT_FALSE(FrameIsShown(FrameGetChild(group, HELP_ENTRY_GROUP_CHILD_ENTRIES)));
    EXPECT_EQ(Entries(HELP_ENTRY_GROUP_SKILLS).size(), 4u);
    Layout();
    EXPECT_LT(height(group), openHeight);
    FrameNotify(FrameGetChild(group, HELP_ENTRY_GROUP_CHILD_HEADER), UI_CTL_GROUP_HEADER_NOTIFY_OPEN, 1, nullptr);
    EXPECT_TRUE(FrameIsShown(entries));
    Layout();
    EXPECT_GT(height(group), openHeight);
}

// A click on the search button, or Enter in the box, opens the site's search for the words typed;
// without words the site's main page opens.
TEST_F(HelpGuideTest, TheSearchOpensTheSitesSearchOrItsMainPage) {
    const uint32_t guide = Open();
    const uint32_t edit = FrameGetChild(guide, GM_HELP_GUIDE_CHILD_EDIT);
    const uint32_t search = FrameGetChild(guide, GM_HELP_GUIDE_CHILD_SEARCH);
    char expected[256];
    UrlEncodeSearch(L"fire storm", sizeof(expected), expected);
    const struct {
        const wchar_t* text;
        bool byEnter;
        std::string opened;
    } cases[] = {
        {L"fire storm", false, expected},
        {L"fire storm", true, expected},
        {L"", false, Fixed(URL_ID_WIKI)},
        {L"", true, Fixed(URL_ID_WIKI)},
    };
    for (const auto& c : cases) {
        helpguidetest::s_opened.clear();
        CtlEditSetText(edit, c.text);
        if (c.byEnter)
            FrameNotify(edit, CTLEDIT_NOTIFY_ENTER, 0, nullptr);
        else
            CtlBtnPress(search);
        EXPECT_EQ(helpguidetest::s_opened, std::vector<std::string>{c.opened}) << c.byEnter;
    }
}

// The search button sits at the bottom right at least 100 wide, the box left of it with a gap of
// 3, the divider above both across the width and the view over the rest; the page stacks its
// headings and lists from the top.
TEST_F(HelpGuideTest, TheLayoutPutsTheSearchRowUnderTheView) {
    const uint32_t guide = Open();
    FrameSetRect(guide, Vec2{50, 50}, Vec2{400, 500});
    Layout();
    auto rect = [](uint32_t frame) {
        Vec2 pos = {}, size = {};
        FrameGetRects(frame, &pos, &size, nullptr, nullptr);
        return std::make_pair(pos, size);
    };
    Vec2 client = {};
    FrameGetRects(FrameGetChild(guide, GM_HELP_GUIDE_CHILD_SEARCH), nullptr, nullptr, &client, nullptr);
    const auto [searchPos, searchSize] = rect(FrameGetChild(guide, GM_HELP_GUIDE_CHILD_SEARCH));
    const auto [editPos, editSize] = rect(FrameGetChild(guide, GM_HELP_GUIDE_CHILD_EDIT));
    const auto [dividerPos, dividerSize] = rect(FrameGetChild(guide, GM_HELP_GUIDE_CHILD_DIVIDER));
    const auto [viewPos, viewSize] = rect(FrameGetChild(guide, GM_HELP_GUIDE_CHILD_VIEW));
    EXPECT_GE(searchSize.x, 100);
    EXPECT_EQ(searchPos.y, 0);
    EXPECT_EQ(searchPos.x + searchSize.x, client.x);
    EXPECT_EQ(editPos.x, 0);
    EXPECT_EQ(editPos.x + editSize.x + 3, searchPos.x);
    EXPECT_FLOAT_EQ(editPos.y + editSize.y / 2, searchPos.y + searchSize.y / 2);
    EXPECT_GE(dividerPos.y, searchSize.y);
    EXPECT_EQ(dividerSize.x, client.x);
    EXPECT_EQ(viewPos.y, dividerPos.y + dividerSize.y);
    EXPECT_EQ(viewPos.y + viewSize.y, client.y);

    const uint32_t page = Page();
    const Vec2 pageSize = rect(page).second;
    const auto [generalHeadPos, generalHeadSize] = rect(FrameGetChild(page, GM_HELP_GUIDE_PAGE_CHILD_GENERAL_HEADING));
    const auto [generalPos, generalSize] = rect(FrameGetChild(page, GM_HELP_GUIDE_PAGE_CHILD_GENERAL));
    const auto [groupsHeadPos, groupsHeadSize] = rect(FrameGetChild(page, GM_HELP_GUIDE_PAGE_CHILD_GROUPS_HEADING));
    const auto [groupsPos, groupsSize] = rect(FrameGetChild(page, GM_HELP_GUIDE_PAGE_CHILD_GROUPS));
    EXPECT_EQ(generalHeadPos.y + generalHeadSize.y, pageSize.y);
    EXPECT_EQ(generalPos.y + generalSize.y, generalHeadPos.y);
    EXPECT_GT(generalSize.y, 0);
    EXPECT_EQ(groupsHeadPos.y + groupsHeadSize.y + 12, generalPos.y);
    EXPECT_EQ(groupsPos.y + groupsSize.y, groupsHeadPos.y);
    EXPECT_EQ(generalSize.x, pageSize.x);

    // A group's entries lie under its header, indented 18.
    const uint32_t general = Group(HELP_ENTRY_GROUP_GENERAL);
    const auto [entriesPos, entriesSize] = rect(FrameGetChild(general, HELP_ENTRY_GROUP_CHILD_ENTRIES));
    EXPECT_EQ(entriesPos.x, 18);
    EXPECT_EQ(entriesSize.x + 18, rect(general).second.x);
}
