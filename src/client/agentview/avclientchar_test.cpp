// The character client's characters and their views: a player's and a monster's character each
// get their view with the relation the client answers, and the view goes with the agent; a
// player's second body type and guild tag, a dead monster's name, and what death and getting up
// do to the selection, a non-player's hands and the interface, and no name tag without a decodable name.
#include "client/agentview/avapi.h"

#include <string>
#include <vector>

#include "client/agentview/avapi_test.h"
#include "client/agentview/avcharview.h"
#include "client/agentview/avclientchar_test.h"
#include "client/agentview/avmapinfo.h"
#include "client/agentview/avview_test.h"
#include "client/char/chardata.h"
#include "client/char/cli/chcliapi.h"
#include "client/char/cli/chcliint.h"
#include "client/char/cli/chclimsg.h"
#include "client/guild/guildcli.h"
#include "client/guild/guildmsg.h"
#include "client/mission/missioncli.h"
#include "client/mission/missionmsg.h"
#include "engine/const/constmission.h"
#include "engine/text/text.h"
#include "testkit/logcapture.h"

TEST_F(AvClientCharTest, CharactersGetTheirViewsWithTheirRelationAndLoseThemWithTheAgent) {
    struct {
        uint32_t classWord;
        uint32_t token;
        uint32_t playerId;
        uint8_t relation;
    } cases[] = {
        {CHAR_CLASS_PLAYER_BASE + 21, CLIENT_CHAR_TEST_TOKEN, 21, 1},
        {CHAR_CLASS_PLAYER_BASE + 22, CLIENT_CHAR_TEST_TOKEN + 1, 22, 3},
        {CHAR_CLASS_MONSTER_BASE + 5, CLIENT_CHAR_TEST_TOKEN, 0, 4},
    };
    for (const auto& c : cases) {
        CreateCharacter(2, c.classWord, c.token);
        CCharView* view = AvCharFind(2);
        ASSERT_TRUE(view) << std::hex << c.classWord;
        EXPECT_EQ(AvCharGetPlayerId(2), c.playerId);
        EXPECT_EQ(view->m_relation, c.relation);
        EXPECT_EQ(CharCliAgentGetRelation(2), c.relation);
        Send({33, 2});
        AgentAdvance(0);
        EXPECT_FALSE(AvCharFind(2));
    }
    EXPECT_EQ(CharCliAgentGetRelation(2), CHAR_RELATION_NONE);
}

TEST_F(AvClientCharTest, APlayersSecondBodyTypeMarksItsViewAndAMonstersParametersDoNot) {
    const uint32_t bodyType2 = CharDataAppearancePack(6, 1);
    struct {
        uint32_t classWord;
        uint32_t appearance;
        bool marked;
    } cases[] = {
        {CHAR_CLASS_PLAYER_BASE + 21, bodyType2, true},
        {CHAR_CLASS_PLAYER_BASE + 22, 0, false},
        {CHAR_CLASS_MONSTER_BASE + 5, bodyType2, false},
    };
    for (const auto& c : cases) {
        if (c.classWord >= CHAR_CLASS_PLAYER_BASE)
            ICharCliGetPlayer(ICharCliGetContext(), c.classWord - CHAR_CLASS_PLAYER_BASE);
        else
            DescribeMonster(c.classWord - CHAR_CLASS_MONSTER_BASE);
        CharCliClassInfo* info = const_cast<CharCliClassInfo*>(CharCliClassFindInfo(c.classWord));
        ASSERT_TRUE(info) << std::hex << c.classWord;
        info->word[2] = c.appearance;
        CreateCharacter(2, c.classWord, CLIENT_CHAR_TEST_TOKEN);
        CCharView* view = AvCharFind(2);
        ASSERT_TRUE(view) << std::hex << c.classWord;
        EXPECT_EQ((view->m_viewFlags & CHAR_VIEW_BODY_TYPE_6) != 0, c.marked) << std::hex << c.classWord;
        Send({33, 2});
        AgentAdvance(0);
    }
}

namespace {

void ClientCharGuildMessage(std::vector<uint32_t> words) {
    words.resize(1024);
    const MsgTables* tables = GuildMsgGetTables();
    for (uint32_t i = 0; i < tables->recvCount; ++i) {
        if (tables->recvDefs[i].fields[0] == words[0]) {
            EXPECT_EQ(tables->recvDefs[i].dispatch(words.data(), nullptr), 1);
        }
    }
}

// The guild client's record of guild `guild` with tag `tag` (message 287), told apart from other
// guilds by `key`.
void ClientCharGuildRecord(uint32_t guild, const std::wstring& tag, uint32_t key = 1) {
    std::vector<uint32_t> words = {287, guild, key, 2, 3, 4};
    auto text = [&words](const std::wstring& value, uint32_t chars) {
        for (uint32_t i = 0; i < chars; i += 2) {
            uint32_t low = i < value.size() ? value[i] : 0;
            uint32_t high = i + 1 < value.size() ? value[i + 1] : 0;
            words.push_back(low | high << 16);
        }
    };
    text(L"Guild", GUILD_NAME_CHARS);
    text(tag, GUILD_TAG_CHARS);
    words.push_back(50);
    words.resize(1024);
    ClientCharGuildMessage(words);
}

}  // namespace

TEST_F(AvClientCharTest, ANameCarriesAPlayersGuildTagAndADeadMonstersCorpseText) {
    const wchar_t* coded = TextEncodeArgs(1, TEXT_PARAM_STR1, L"Kest", TEXT_PARAM_END);
    std::wstring name = coded;
    ICharCliGetPlayer(ICharCliGetContext(), 21)->codedName.Set(coded);
    CreateCharacter(2, CHAR_CLASS_PLAYER_BASE + 21, CLIENT_CHAR_TEST_TOKEN);
    CCharView* player = AvCharFind(2);
    ASSERT_TRUE(player);
    EXPECT_EQ(std::wstring(player->GetNameText()), name);
    AvCharSetGuild(2, 5);
    EXPECT_EQ(std::wstring(player->GetNameText()), name) << "a guild without a record has no tag";
    ClientCharGuildRecord(5, L"TG");
    std::wstring tagged = TextEncodeArgs(2067, TEXT_PARAM_SEG1, name.c_str(), TEXT_PARAM_STR2, L"TG", TEXT_PARAM_END);
    EXPECT_EQ(std::wstring(player->GetNameText()), tagged);

    DescribeMonster(6);
    ICharCliGetContext()->monsterArray[6].name.Set(coded);
    CreateCharacter(3, CHAR_CLASS_MONSTER_BASE + 6, CLIENT_CHAR_TEST_TOKEN);
    CCharView* monster = AvCharFind(3);
    ASSERT_TRUE(monster);
    AvCharSetGuild(3, 5);
    EXPECT_EQ(std::wstring(monster->GetNameText()), name) << "only players show a guild";
    monster->m_viewFlags |= CHAR_VIEW_SHOWN_DEAD;
    std::wstring corpse = TextEncodeArgs(2027, TEXT_PARAM_SEG1, name.c_str(), TEXT_PARAM_END);
    EXPECT_EQ(std::wstring(monster->GetNameText()), corpse);
}

namespace {

// Guild `guild` in the own guild's alliance at `rank` (message 277), keyed as its record.
void ClientCharAllianceEntry(uint32_t guild, uint32_t key, uint32_t rank) {
    ClientCharGuildMessage({277, guild, key, 2, 3, 4, rank, 0});
}

// The map the views start on: an outpost or a game map, the local player being `player`.
void ClientCharEnterMap(uint32_t player, uint32_t kind) {
    MissionCliSetMapInfo(player, 1, kind, 0, 0, 0);
    AvMapStartup();
}

}  // namespace

TEST_F(AvClientCharTest, InAnOutpostTheOwnTagMayBeHiddenAndAnAlliedGuildsTagIsMarked) {
    const std::wstring plain = TextEncodeArgs(1, TEXT_PARAM_STR1, L"Kest", TEXT_PARAM_END);
    ICharCliGetPlayer(ICharCliGetContext(), 21)->codedName.Set(plain.c_str());
    ICharCliGetPlayer(ICharCliGetContext(), 22)->codedName.Set(plain.c_str());
    ClientCharGuildRecord(5, L"OWN", 1);
    ClientCharGuildRecord(6, L"ALY", 2);
    ClientCharEnterMap(21, MISSION_MAP_OUTPOST);
    CreateCharacter(2, CHAR_CLASS_PLAYER_BASE + 21, CLIENT_CHAR_TEST_TOKEN);
    CreateCharacter(3, CHAR_CLASS_PLAYER_BASE + 22, CLIENT_CHAR_TEST_TOKEN);
    CCharView* own = AvCharFind(2);
    CCharView* other = AvCharFind(3);
    ASSERT_TRUE(own && other);
    ASSERT_TRUE(own->m_viewFlags & CHAR_VIEW_OWN_PLAYER);
    auto tagged = [&plain](TextId text, const wchar_t* tag) {
        return std::wstring(TextEncodeArgs(text, TEXT_PARAM_SEG1, plain.c_str(), TEXT_PARAM_STR2, tag, TEXT_PARAM_END));
    };
    AvCharSetGuild(2, 5);
    EXPECT_EQ(std::wstring(own->GetNameText()), tagged(2067, L"OWN"));
    CharCliSetHideOwnGuildTag(1);
    EXPECT_EQ(std::wstring(own->GetNameText()), plain);
    AvCharSetGuild(3, 5);
    EXPECT_EQ(std::wstring(other->GetNameText()), tagged(2067, L"OWN")) << "only the own character hides it";
    CharCliSetHideOwnGuildTag(0);
    EXPECT_EQ(std::wstring(own->GetNameText()), tagged(2067, L"OWN"));

    // An allied guild of the second rank or above is marked as allied; a lower rank is not.
    AvCharSetGuild(3, 6);
    EXPECT_EQ(std::wstring(other->GetNameText()), tagged(2067, L"ALY"));
    const struct {
        uint32_t rank;
        TextId text;
    } ranks[] = {{1, 2067}, {2, 32577}, {3, 32577}};
    for (const auto& r : ranks) {
        ClientCharAllianceEntry(6, 2, r.rank);
        EXPECT_EQ(std::wstring(other->GetNameText()), tagged(r.text, L"ALY")) << r.rank;
    }
    // Leaving the alliance takes the mark away, and outside outposts there is none.
    ClientCharGuildMessage({278, 2, 2, 3, 4});
    EXPECT_EQ(std::wstring(other->GetNameText()), tagged(2067, L"ALY"));
    ClientCharAllianceEntry(6, 2, 2);
    ClientCharEnterMap(21, MISSION_MAP_GAME);
    EXPECT_EQ(std::wstring(other->GetNameText()), tagged(2067, L"ALY"));
    AvMapShutdown();
}

TEST_F(AvClientCharTest, InAnOutpostAPlayersNameColourFollowsItsGroupAndItsTitleIsTheSecondLine) {
    ClientCharEnterMap(21, MISSION_MAP_OUTPOST);
    CreateCharacter(2, CHAR_CLASS_PLAYER_BASE + 21, CLIENT_CHAR_TEST_TOKEN);
    ICharCliGetPlayer(ICharCliGetContext(), 22);
    const_cast<CharCliClassInfo*>(CharCliClassFindInfo(CHAR_CLASS_PLAYER_BASE + 22))->word[2] =
        CharDataAppearancePack(6, 1);
    CreateCharacter(3, CHAR_CLASS_PLAYER_BASE + 22, CLIENT_CHAR_TEST_TOKEN);
    CCharView* own = AvCharFind(2);
    CCharView* other = AvCharFind(3);
    ASSERT_TRUE(own && other);
    EXPECT_EQ(own->GetNameColor(false), 0xFF40FF40u);
    EXPECT_EQ(other->GetNameColor(false), 0xFF9BBEFFu) << "a player in no group";
    // Player 22 leads a group of value 2, then of value 1.
    CharMessage({176, 22, 22});
    CharMessage({175, 22, 2});
    EXPECT_EQ(other->GetNameColor(false), 0xFF6060FFu);
    CharMessage({175, 22, 1});
    EXPECT_EQ(other->GetNameColor(false), 0xFF9BBEFFu);

    AvTagInfo primary = {};
    AvTagInfo secondary = {};
    other->GetTagInfo(&primary, &secondary);
    EXPECT_EQ(nullptr, secondary.text) << "no title";
    // Tier 40 with its value; the player shows it with the value, worded for its body type.
    CharMessage({242, 40, 0, 125, 0x100 + 901});  // named by text 901
    CharMessage({243, 22, 40});
    other->GetTagInfo(&primary, &secondary);
    ASSERT_NE(nullptr, secondary.text);
    EXPECT_EQ(std::wstring(secondary.text), std::wstring(CharCliTierGetText(40, 1, true)));
    EXPECT_NE(std::wstring(secondary.text), std::wstring(CharCliTierGetText(40, 0, true)));
    EXPECT_EQ(secondary.color, 0xFF748EBFu) << "the name colour at three quarters";
    other->GetTagInfo(&primary, nullptr);  // not highlighted: no second line asked for
    // A tier the server never described shows nothing, logged.
    {
        CTestLogCapture log;
        CharMessage({243, 22, 41});
        other->GetTagInfo(&primary, &secondary);
        EXPECT_EQ(nullptr, secondary.text);
        EXPECT_EQ(log.Lines().size(), 1u);
    }
    // Outside outposts neither the title nor the group colours show.
    CharMessage({243, 22, 40});
    ClientCharEnterMap(21, MISSION_MAP_GAME);
    other->GetTagInfo(&primary, &secondary);
    EXPECT_EQ(nullptr, secondary.text);
    EXPECT_EQ(other->GetNameColor(false), 0xFF00FF00u);
    AvMapShutdown();
}

TEST_F(AvClientCharTest, OnATeamColouredMapAFoeWithoutColourIsGreyOnceTwoPartiesPlay) {
    // Map 1 of the constant tables, with coloured teams.
    std::vector<ConstMissionClientData> maps(ConstMissionGetClientData(0), ConstMissionGetClientData(0) + MISSIONS);
    maps[1].flags |= AV_MAP_FLAG_TEAM_COLORS;
    ConstMissionTestSetClientData(maps.data());
    ClientCharEnterMap(21, MISSION_MAP_GAME);
    CreateCharacter(3, CHAR_CLASS_PLAYER_BASE + 22, CLIENT_CHAR_TEST_TOKEN + 1);
    CCharView* foe = AvCharFind(3);
    ASSERT_TRUE(foe);
    ASSERT_EQ(foe->m_relation, CHAR_RELATION_HOSTILE);
    auto addParty = [](uint32_t party, uint32_t team) {
        std::vector<uint32_t> words = {0x1AC, party, team, 0, 3, 5, 'P'};
        words.resize(64);
        const MsgTables* tables = MissionMsgGetTables();
        for (uint32_t i = 0; i < tables->recvCount; ++i) {
            if (tables->recvDefs[i].fields[0] == words[0])
                tables->recvDefs[i].dispatch(words.data(), nullptr);
        }
    };
    EXPECT_EQ(foe->GetNameColor(false), 0xFFFF0000u);
    addParty(1, 1);
    EXPECT_EQ(foe->GetNameColor(false), 0xFFFF0000u) << "one party";
    addParty(2, 2);
    EXPECT_EQ(foe->GetNameColor(false), 0xFFA0A0A0u);
    foe->m_dataVisible.teamColor = 2;
    EXPECT_NE(foe->GetNameColor(false), 0xFFA0A0A0u) << "a team colour comes first";
    AvMapShutdown();
    ConstMissionTestSetClientData(nullptr);
}

TEST_F(AvClientCharTest, ADeadCharacterLeavesTheSelectionUnlessItIsOnTheTeam) {
    struct {
        uint32_t classWord;
        bool kept;
    } cases[] = {{CHAR_CLASS_PLAYER_BASE + 21, true}, {CHAR_CLASS_MONSTER_BASE + 5, false}};
    DescribeMonster(5);
    for (const auto& c : cases) {
        CreateCharacter(2, c.classWord, CLIENT_CHAR_TEST_TOKEN);
        CCharView* view = AvCharFind(2);
        ASSERT_TRUE(view) << std::hex << c.classWord;
        AvSelectSetTarget(2);
        AvSelectSetHighlight(2);
        view->OnStatusChanged(CHAR_STATUS_DEAD);
        EXPECT_EQ(AvSelectGetTarget() == 2, c.kept) << std::hex << c.classWord;
        EXPECT_EQ(AvSelectGetHighlight() == 2, c.kept) << std::hex << c.classWord;
        AvTargetReset();
        Send({33, 2});
        AgentAdvance(0);
    }
}

TEST_F(AvClientCharTest, ANonPlayerDropsItsHandsAtDeathAndTakesUpItsItemsAgainOnResurrection) {
    DescribeMonster(5);
    CreateCharacter(3, CHAR_CLASS_MONSTER_BASE + 5, CLIENT_CHAR_TEST_TOKEN);
    CCharView* view = AvCharFind(3);
    ASSERT_TRUE(view);
    view->SetHeldItems(40, 41);
    view->OnStatusChanged(CHAR_STATUS_DEAD);
    EXPECT_EQ(view->m_itemId[0], 0u);
    EXPECT_EQ(view->m_itemId[1], 0u);
    // The item client knows no items here: the equip of the client's main-hand item is tried and
    // logged; an empty off hand is not.
    ICharCliFindChar(3)->m_items[0] = 77;
    CTestLogCapture log;
    view->OnStatusChanged(0);
    size_t tried = 0;
    for (const std::wstring& line : log.Lines())
        tried += line.find(L"equipped unreported item") != std::wstring::npos;
    EXPECT_EQ(tried, 1u);
    EXPECT_FALSE(view->m_viewFlags & CHAR_VIEW_SHOWN_DEAD);

    // A player keeps its hands.
    CreateCharacter(4, CHAR_CLASS_PLAYER_BASE + 22, CLIENT_CHAR_TEST_TOKEN);
    CCharView* player = AvCharFind(4);
    ASSERT_TRUE(player);
    player->SetHeldItems(40, 0);
    player->OnStatusChanged(CHAR_STATUS_DEAD);
    EXPECT_EQ(player->m_itemId[0], 40u);
}

TEST_F(AvClientCharTest, TheControlledCharacterGettingUpIsPosted) {
    CreateCharacter(2, CHAR_CLASS_PLAYER_BASE + 21, CLIENT_CHAR_TEST_TOKEN);
    CreateCharacter(3, CHAR_CLASS_PLAYER_BASE + 22, CLIENT_CHAR_TEST_TOKEN);
    AvSetControlledAgent(2);
    CAvUiCapture ui({{UI_MSG_CONTROLLED_RESURRECTED, 0}});
    for (AgentId agent : {AgentId(2), AgentId(3)}) {
        CCharView* view = AvCharFind(agent);
        ASSERT_TRUE(view);
        view->OnStatusChanged(CHAR_STATUS_DEAD);
        view->OnStatusChanged(0);
    }
    EXPECT_EQ(ui.Of(UI_MSG_CONTROLLED_RESURRECTED).size(), 1u);
}

namespace {

uint32_t ClientCharMarkers(const CCharView* view) {
    uint32_t markers = 0;
    for (auto* link = view->m_linkObjects.Head(); link; link = view->m_linkObjects.Next(link))
        markers += link->kind == 2;
    return markers;
}

}  // namespace

TEST_F(AvClientCharTest, APlayerOnAMarkedMapCarriesOneMapMarkerOnceUpAgain) {
    // The first map of the constant tables whose players carry the map marker.
    bool found = false;
    for (uint32_t mapId = 0; mapId < 2000 && !found; ++mapId) {
        MissionCliSetMapInfo(1, mapId, MISSION_MAP_GAME, 0, 0, 0);
        AvMapStartup();
        found = AvMapGetType() == 3 || AvMapGetType() == 19;
    }
    ASSERT_TRUE(found);
    CreateCharacter(2, CHAR_CLASS_PLAYER_BASE + 21, CLIENT_CHAR_TEST_TOKEN);
    CCharView* view = AvCharFind(2);
    ASSERT_TRUE(view && view->m_model);
    EXPECT_EQ(ClientCharMarkers(view), 1u);
    view->OnStatusChanged(CHAR_STATUS_DEAD);
    EXPECT_EQ(ClientCharMarkers(view), 0u);
    AvUpdate(0.01f);  // the next frame shows it dead
    ASSERT_TRUE(view->m_viewFlags & CHAR_VIEW_SHOWN_DEAD);
    view->OnStatusChanged(0);
    EXPECT_EQ(ClientCharMarkers(view), 1u);

    // Created dead, it has its marker from the start and no second one.
    AvCharSetStatusFlags(3, CHAR_STATUS_DEAD);
    CreateCharacter(3, CHAR_CLASS_PLAYER_BASE + 22, CLIENT_CHAR_TEST_TOKEN);
    view = AvCharFind(3);
    ASSERT_TRUE(view && view->m_model);
    view->OnStatusChanged(0);
    EXPECT_EQ(ClientCharMarkers(view), 1u);
    AvMapShutdown();
}

namespace {

// A server message: `words`, then `name` two characters a word.
std::vector<uint32_t> ClientCharNamed(std::vector<uint32_t> words, const std::wstring& name) {
    for (size_t i = 0; i < name.size(); i += 2)
        words.push_back(name[i] | (i + 1 < name.size() ? uint32_t(name[i + 1]) << 16 : 0));
    return words;
}

// A literal as the servers code names.
const std::wstring CLIENT_CHAR_CODED_NAME = L"\x108\x107Oda\x1";

}  // namespace

// A plate decodes its name, so a character without a decodable name has no tag: one of a monster
// class the server never described, one named only by names that do not decode (ignored), or one
// the server gave an empty name.
TEST_F(AvClientCharTest, ACharacterWithoutADecodableNameHasNoTag) {
    const size_t textOffset = offsetof(AvTagRecord, text);
    CAvUiCapture capture({{UI_MSG_AGENT_TAG_ADDED, 4, textOffset}, {UI_MSG_AGENT_TAG_CHANGED, 4, textOffset}});
    const struct {
        const char* what;
        std::vector<uint32_t> message;  // empty: none
        size_t logged;
        const wchar_t* tag;  // null: none
    } cases[] = {
        {"class never described", {}, 0, nullptr},
        {"class named by a plain name", ClientCharNamed({85, 7, 0, 0, 0, 0, 0, 0, 0}, L"Oda"), 1, nullptr},
        {"agent named by a plain name", ClientCharNamed({154, 2}, L"Oda"), 1, nullptr},
        {"class named by a coded name", ClientCharNamed({85, 7, 0, 0, 0, 0, 0, 0, 0}, CLIENT_CHAR_CODED_NAME), 0,
         CLIENT_CHAR_CODED_NAME.c_str()},
        {"agent given an empty name", ClientCharNamed({154, 2}, L""), 0, nullptr},
    };
    CreateCharacter(2, CHAR_CLASS_MONSTER_BASE + 7, CLIENT_CHAR_TEST_TOKEN);
    CCharView* view = AvCharFind(2);
    ASSERT_TRUE(view);
    for (const auto& c : cases) {
        CTestLogCapture log;
        if (!c.message.empty())
            CharMessage(c.message);
        EXPECT_EQ(log.Lines().size(), c.logged) << c.what;
        capture.Clear();
        view->SetHighlighted(true);
        view->SetHighlighted(false);
        EXPECT_TRUE(capture.Of(UI_MSG_AGENT_TAG_CHANGED).empty()) << c.what;
        const std::vector<std::wstring> added = capture.TextsOf(UI_MSG_AGENT_TAG_ADDED);
        EXPECT_EQ(added, c.tag ? std::vector<std::wstring>{c.tag} : std::vector<std::wstring>{}) << c.what;
    }
}

// A character tagged before the server named it gets its plate once the name comes, by the agent's
// own name or by its player's record, and a plate shown reads the name that replaces it.
TEST_F(AvClientCharTest, ACharacterNamedAfterItWasTaggedGetsItsPlate) {
    const size_t textOffset = offsetof(AvTagRecord, text);
    CAvUiCapture capture({{UI_MSG_AGENT_TAG_ADDED, 4, textOffset}, {UI_MSG_AGENT_TAG_CHANGED, 4, textOffset}});
    const std::wstring renamed = L"\x108\x107Ren\x1";
    const struct {
        const char* what;
        uint32_t classWord;
        void (*name)();
    } cases[] = {
        {"agent name", CHAR_CLASS_MONSTER_BASE + 7,
         [] {
             CharMessage(ClientCharNamed({154, 2}, CLIENT_CHAR_CODED_NAME));
         }},
        {"player record", CHAR_CLASS_PLAYER_BASE + 21,
         [] {
             CharCliClassInfo info = {};
             CharCliPlayerSet(21, 2, &info, L"Oda");
         }},
    };
    for (const auto& c : cases) {
        CreateCharacter(2, c.classWord, CLIENT_CHAR_TEST_TOKEN);
        CCharView* view = AvCharFind(2);
        ASSERT_TRUE(view) << c.what;
        capture.Clear();
        view->SetHighlighted(true);
        EXPECT_TRUE(capture.Of(UI_MSG_AGENT_TAG_ADDED).empty()) << c.what << ": tagged without a name";
        c.name();
        const std::wstring name = CharCliAgentGetName(2);
        ASSERT_FALSE(name.empty()) << c.what;
        EXPECT_EQ(capture.TextsOf(UI_MSG_AGENT_TAG_ADDED), std::vector<std::wstring>{name}) << c.what;
        EXPECT_TRUE(capture.Of(UI_MSG_AGENT_TAG_CHANGED).empty()) << c.what;
        CharMessage(ClientCharNamed({154, 2}, renamed));
        EXPECT_EQ(capture.TextsOf(UI_MSG_AGENT_TAG_CHANGED), std::vector<std::wstring>{renamed}) << c.what;
        EXPECT_EQ(capture.TextsOf(UI_MSG_AGENT_TAG_ADDED).size(), 1u) << c.what;
        view->SetHighlighted(false);
        Send({33, 2});
        AgentAdvance(0);
    }
}

// The player's own rename (message 174) names the controlled character anew: its plate reports the
// new name, as a new agent name does for any other character.
TEST_F(AvClientCharTest, TheControlledCharactersPlateFollowsThePlayersRename) {
    const size_t textOffset = offsetof(AvTagRecord, text);
    CAvUiCapture capture({{UI_MSG_AGENT_TAG_ADDED, 4, textOffset}, {UI_MSG_AGENT_TAG_CHANGED, 4, textOffset}});
    ClientCharEnterMap(21, MISSION_MAP_GAME);
    CreateCharacter(2, CHAR_CLASS_PLAYER_BASE + 21, CLIENT_CHAR_TEST_TOKEN);
    CharCliClassInfo info = {};
    CharCliPlayerSet(21, 2, &info, L"Oda");
    ASSERT_EQ(CharCliAgentGetControlled(), 2u);
    CCharView* view = AvCharFind(2);
    ASSERT_TRUE(view);
    view->SetHighlighted(true);
    capture.Clear();
    CharMessage(ClientCharNamed({174}, L"Renamed"));
    EXPECT_EQ(std::wstring(CharCliAgentGetName(2)), L"Renamed");
    EXPECT_EQ(capture.TextsOf(UI_MSG_AGENT_TAG_CHANGED), std::vector<std::wstring>{L"Renamed"});
    view->SetHighlighted(false);
}
