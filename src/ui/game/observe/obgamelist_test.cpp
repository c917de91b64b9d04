// The observer game list inside the match browser: games filed into categories by type and
// event, their order, collapse memory, selection across categories, the card of the selected game
// and what the list keeps when the server's table changes; and an observed game as the loopback
// game server reads the request.
#include <string>
#include <vector>

#include "client/mission/missionmsg.h"
#include "client/mission/missionmsg_test.h"
#include "client/pref/pref.h"
#include "engine/const/constcolor.h"
#include "engine/const/constmisc.h"
#include "engine/const/consttime.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctlframelist.h"
#include "engine/controls/ctlimglist.h"
#include "engine/controls/ctltext.h"
#include "engine/controls/ctlview.h"
#include "engine/frame/frameint.h"
#include "engine/frame/frinput.h"
#include "engine/lang/lang.h"
#include "engine/net/gamelib/gcpeer_test.h"
#include "engine/text/text.h"
#include "ui/game/dialog/dlgview_test.h"
#include "ui/game/gmforms_test.h"
#include "ui/game/observe/obgamelist.h"
#include "ui/game/observe/obgamelistint.h"
#include "ui/game/observe/obgameselect.h"
#include "ui/game/observe/obgameselectint.h"
#include "ui/game/observe/obrotation.h"
#include "ui/game/party/pt_test.h"
#include "ui/uictlgroupheader.h"

namespace {

// The message carries names in a field of fixed length, two characters to a word.
const uint32_t TEAM_NAME_WORDS = MISSION_OBSERVE_NAME_CHARS / 2;

struct TestTeam {
    uint32_t color;
    bool emblem;
    const wchar_t* name;
};

// Game message 0x19C: the game of `key` on `map`, running `minutes`, of `type` and `event`.
std::vector<uint32_t> GameWords(uint32_t key, uint32_t map, uint32_t minutes, uint32_t type, uint32_t event,
                                std::vector<TestTeam> teams) {
    // Eight words lead the message, the last being the number of teams. Type and event are the two
    // that ObGameGetType and ObGameGetEvent read back.
    std::vector<uint32_t> words = {0x19C, key, map, minutes, type, event, 0, uint32_t(teams.size())};
    for (const TestTeam& team : teams) {
        // A team takes nine words and then its name. The first is 2 for a team with an emblem, the
        // second its colour; the remaining seven are the same for every team, as no test here
        // looks at them.
        words.insert(words.end(), {team.emblem ? 2u : 0u, team.color, 1, 2, 3, 4, 5, 600, 7});
        std::vector<uint32_t> name = PartyTextWords(team.name);
        // Pads a short name with zero words and cuts a long one, so the next team starts where the
        // reader expects it.
        name.resize(TEAM_NAME_WORDS);
        words.insert(words.end(), name.begin(), name.end());
    }
    return words;
}

// The party windows' world gives the texts a context and the maps records of the test's own.
using ObGameCategoryTest = PtTest;

// Checks the filing rules on bare records, without frames. For type 0 the events 7 and 24 lie
// within 1 to 24, while 0, 25 and 101 lie outside; 101 has a name of its own and 25 falls back to
// the numbered text. Type 1 with event 3 shows that other types ignore the event. Types 10 and
// 0xFFFFFFFF lie past the table of ten.
TEST_F(ObGameCategoryTest, GameTypesAndEventsFileGamesIntoNamedCategories) {
    const struct {
        uint32_t type, event, category;
        std::wstring name;
        uint32_t prefFlag;
    } cases[] = {
        {0, 7, OB_CATEGORY_SPECIAL_EVENT, TextEncode(2663), 27},
        {0, 24, OB_CATEGORY_SPECIAL_EVENT, TextEncode(2663), 27},
        {0, 0, OB_CATEGORY_EVENT_NONE, TextEncodeArgs(2670, TEXT_PARAM_NUM1, 0, TEXT_PARAM_END), PREF_FLAGS},
        {0, 101, OB_CATEGORY_EVENT_OTHER, TextEncode(2698), PREF_FLAGS},
        {0, 25, OB_CATEGORY_EVENT_OTHER, TextEncodeArgs(2670, TEXT_PARAM_NUM1, 25, TEXT_PARAM_END), PREF_FLAGS},
        {1, 3, 7, TextEncode(2664), 34},
        {8, 0, 2, TextEncode(69103), 29},
        {9, 0, 1, TextEncode(69104), 28},
        {6, 0, 9, TextEncode(2669), PREF_FLAGS},
        {10, 0, OB_CATEGORY_UNKNOWN_TYPE, TextEncode(3), PREF_FLAGS},
        {0xFFFFFFFF, 0, OB_CATEGORY_UNKNOWN_TYPE, TextEncode(3), PREF_FLAGS},
    };
    for (const auto& c : cases) {
        MissionCliObserveEntry game = {};
        game.values[0] = c.type;
        game.values[1] = c.event;
        const uint32_t category = ObGetGameCategory(game);
        EXPECT_EQ(category, c.category) << c.type << " " << c.event;
        EXPECT_EQ(std::wstring(ObGetCategoryName(category, game)), c.name) << c.type << " " << c.event;
        // The flag is 27 plus the category while the category is below 9: type 8 gives category 2
        // and flag 29, and type 6 gives category 9 and no flag.
        EXPECT_EQ(ObCategoryPrefFlag(category), c.prefFlag) << c.type << " " << c.event;
    }
}

// Walks the order of precedence in ObGetGameIcon: the event, the kind of map, the one map with its
// own icon, then the map's size value.
TEST_F(ObGameCategoryTest, AnIconComesFromTheEventElseFromTheMap) {
    m_maps[40].kind = 3;
    m_maps[41].kind = 16;
    // The values 7 and 6 sit on either side of the limit for the large icon. Map 75 also gets 7,
    // which would mean the large icon, to show that its own icon comes first.
    m_maps[42].icon = 7;
    m_maps[43].icon = 6;
    m_maps[75].icon = 7;
    const struct {
        uint32_t event, map, icon;
    } cases[] = {{1, 0, 22},
                 {3, 0, 24},
                 {4, 0, 4},
                 {12, 43, 12},
                 {13, 0, 29},
                 {14, 0, 28},
                 {15, 42, 2},
                 {0, 40, 0},
                 {0, 41, 30},
                 {0, 75, 3},
                 {0, 42, 2},
                 {0, 43, 1},
                 {0, 44, OB_ICON_NONE},
                 {0, MISSIONS, OB_ICON_NONE},
                 {0, 0xFFFF, OB_ICON_NONE}};
    // Event 12 on map 43 keeps the event's icon 12 although the map has one. Event 15 is one past
    // the fourteen event icons, so map 42 decides. Map 44 has neither a special kind nor a size,
    // and MISSIONS is the first id out of range.
    for (const auto& c : cases) {
        MissionCliObserveEntry game = {};
        game.values[1] = c.event;
        game.mapId = c.map;
        EXPECT_EQ(ObGetGameIcon(game), c.icon) << c.event << " " << c.map;
    }
}

// The match browser with the program's forms, fed observe tables as the server sends them.
class ObGameListTest : public PtTest {
protected:
    // The clock is set to a known time and the rotation emptied, because both live outside the
    // fixture and would carry over from one test to the next.
    void SetUp() override {
        PtTest::SetUp();
        GmTestLoadProgramForms();
        TimeSetContextTime(TIME_FILE_TIME_2001, 5000);
        ObRotationSetExcluded(TArray<uint32_t>());
        ObRotationUpdate(TArray<uint32_t>());
        // The name that the card's mission text is compared with.
        m_maps[MAP].name = 4242;
    }
    void TearDown() override {
        if (m_browser)
            FrameDestroy(m_browser);
        // An end of list with no games before it empties the table. The browser is destroyed
        // first, so it does not react to this.
        MissionTestReceive({0x19D});
        PtTest::TearDown();
    }

    static void Game(uint32_t key, uint32_t minutes, uint32_t type, uint32_t event,
                     std::vector<TestTeam> teams = {{1, false, L"Red"}, {2, false, L"Blue"}}) {
        MissionTestReceive(GameWords(key, MAP, minutes, type, event, std::move(teams)));
    }
    // The end message closes the table: games not sent since the last one drop out of the list.
    // The layout pass follows because the tests look at sizes and visibility.
    static void EndList() {
        MissionTestReceive({0x19D});
        IFrameLayoutPass();
    }

    // The browser asks for the table when it opens: the tests' tables answer it.
    void Open() {
        m_browser = FrameCreate(0, FRAME_STYLE_POPUP, 1, ObGameSelectProc, nullptr, L"ObserveSelect");
        FrameSetRect(m_browser, Vec2{100, 40}, Vec2{500, 600});
    }
    // Within 15 seconds of its request the table at hand answers at once.
    void Reopen() {
        FrameDestroy(m_browser);
        Open();
        IFrameLayoutPass();
    }
    uint32_t List() const { return FrameGetChild(m_browser, OB_SELECT_CHILD_LIST); }
    // The helpers look frames up on each call, since a category's frame goes when its last game
    // does and a handle kept from before would be stale.
    uint32_t Categories() const { return CtlViewGetPageFrame(FrameGetChild(List(), OB_GAME_LIST_CHILD_VIEW)); }
    uint32_t Category(uint32_t code) const { return CtlFrameListGetItemFrameId(Categories(), code); }
    uint32_t Entries(uint32_t code) const { return FrameGetChild(Category(code), OB_CATEGORY_CHILD_ENTRIES); }
    uint32_t Entry(uint32_t code, uint32_t key) const { return CtlFrameListGetItemFrameId(Entries(code), key); }
    uint32_t Card() const { return FrameGetChild(List(), OB_GAME_LIST_CHILD_CARD); }
    uint32_t CardChild(uint32_t code) const { return FrameGetChild(Card(), code); }
    bool ObserveEnabled() const { return FrameIsEnabled(FrameGetChild(m_browser, OB_SELECT_CHILD_OBSERVE)); }

    // The order of the children is the order of the list, so this checks sorting as well as
    // content.
    static std::vector<uint32_t> Codes(uint32_t frameList) {
        std::vector<uint32_t> codes;
        for (uint32_t item = FrameGetRelative(frameList, FRAME_REL_FIRST_CHILD, 0); item;
             item = FrameGetRelative(frameList, FRAME_REL_NEXT_SIBLING, item))
            codes.push_back(FrameGetChildCode(item));
        return codes;
    }
    static Vec2 Size(uint32_t frameId) {
        Vec2 size = {0, 0};
        FrameGetRects(frameId, nullptr, &size, nullptr, nullptr);
        return size;
    }
    static std::wstring Coded(uint32_t text) {
        TArray<wchar_t> coded;
        CtlTextGetCodedText(text, &coded);
        // An empty array yields an empty string, and its pointer is not read.
        return coded.Count() ? std::wstring(coded.Ptr()) : std::wstring();
    }
    static uint32_t Color(uint32_t text) {
        uint32_t color = 0;
        FrameSendMessage(text, CTLTEXT_MSG_GET_COLOR, nullptr, &color);
        return color;
    }
    // A press of the left button is enough, because an entry acts on the press and does not wait
    // for the release.
    static void Click(uint32_t entry, bool doubleClick) {
        FrameMsgMouse mouse = {0, doubleClick ? 1u : 0u, 10, 10, 1, FRAME_MOUSE_LEFT, 0};
        IFrameSend(IFrameGet(entry), FRAME_MSG_MOUSE_DOWN, &mouse, nullptr);
    }
    // Presses the header's own check button, so the change takes the player's path: the header
    // notifies, the category saves its flag, and the entries are hidden.
    void Collapse(uint32_t code) const {
        CtlBtnPress(
            FrameGetChild(FrameGetChild(Category(code), OB_CATEGORY_CHILD_HEADER), UI_CTL_GROUP_HEADER_CHILD_CHECK));
    }
    // The answer runs through the categories in list order, and the expected vectors depend on
    // that.
    std::vector<uint32_t> Keys(uint32_t filter) const {
        TArray<uint32_t> keys;
        ObGameListKeys request = {filter, &keys};
        FrameSendMessage(List(), OB_GAME_LIST_MSG_GET_KEYS, &request, nullptr);
        return std::vector<uint32_t>(keys.begin(), keys.end());
    }

    uint32_t m_browser = 0;
};

// The games are sent out of order on purpose: type 1 comes before the special event, and its
// minutes run 30, 5, 12.
TEST_F(ObGameListTest, CategoriesListByCodeAndTheirGamesByMinutesRun) {
    Open();
    Game(70, 30, 1, 0);
    Game(71, 5, 1, 0);
    Game(72, 12, 1, 0);
    Game(80, 3, 0, 7);
    Game(90, 8, 0, 0);
    Game(91, 9, 0, 101);
    EndList();
    // Sorted by code, the special event leads with 0, then comes 7, then the two event categories.
    EXPECT_EQ(Codes(Categories()),
              (std::vector<uint32_t>{OB_CATEGORY_SPECIAL_EVENT, 7, OB_CATEGORY_EVENT_NONE, OB_CATEGORY_EVENT_OTHER}));
    // Fewest minutes first: 5, 12, 30.
    EXPECT_EQ(Codes(Entries(7)), (std::vector<uint32_t>{71, 72, 70}));
    // The special event's entry names its event over the teams.
    EXPECT_EQ(Coded(FrameGetChild(Entry(OB_CATEGORY_SPECIAL_EVENT, 80), OB_ENTRY_CHILD_EVENT)),
              std::wstring(TextEncode(ConstObserveGetTypeName(7))));
    // An ordinary entry has no event text at all.
    EXPECT_EQ(FrameGetChild(Entry(7, 70), OB_ENTRY_CHILD_EVENT), 0u);
    EXPECT_EQ(Coded(FrameGetChild(Entry(7, 70), OB_ENTRY_CHILD_TITLE)),
              std::wstring(TextEncodeArgs(
                  835, TEXT_PARAM_SEG1, TextEncodeArgs(8, TEXT_PARAM_STR1, L"Red", TEXT_PARAM_END), TEXT_PARAM_SEG2,
                  TextEncodeArgs(8, TEXT_PARAM_STR1, L"Blue", TEXT_PARAM_END), TEXT_PARAM_END)));
    // The first game of the first category is selected and on the card.
    EXPECT_TRUE(ObserveEnabled());
    // No click was sent: the browser selects the first shown game once the table is complete.
    EXPECT_EQ(Color(FrameGetChild(Entry(OB_CATEGORY_SPECIAL_EVENT, 80), OB_ENTRY_CHILD_TITLE)),
              OB_ENTRY_TITLE_COLOR_SELECTED);
    EXPECT_EQ(Coded(CardChild(OB_CARD_CHILD_MISSION)), std::wstring(TextEncode(4242)));
    // The table counts in minutes and the elapsed text takes seconds, hence the factor of 60.
    EXPECT_EQ(Coded(CardChild(OB_CARD_CHILD_TIME)),
              std::wstring(TextEncodeArgs(829, TEXT_PARAM_SEG1, ConstTimeGetElapsedText(3 * 60), TEXT_PARAM_END)));
}

TEST_F(ObGameListTest, AClickSelectsAcrossCategoriesAndADoubleClickObserves) {
    Open();
    // On a map the client does not know.
    MissionTestReceive(GameWords(70, MISSIONS, 30, 1, 0, {{3, true, L"Gold"}}));
    Game(80, 3, 0, 7);
    EndList();
    const uint32_t special = FrameGetChild(Entry(OB_CATEGORY_SPECIAL_EVENT, 80), OB_ENTRY_CHILD_TITLE);
    // Game 80 is selected at this point, being in the first category, so the click has to take the
    // selection across categories.
    Click(Entry(7, 70), false);
    EXPECT_EQ(Color(special), OB_ENTRY_TITLE_COLOR) << "the other category gave up its selection";
    EXPECT_EQ(Color(FrameGetChild(Entry(7, 70), OB_ENTRY_CHILD_TITLE)), OB_ENTRY_TITLE_COLOR_SELECTED);
    uint32_t selected = 0;
    // The colour shows only the look; this asks the category itself, which answers 0 for no
    // selection.
    FrameSendMessage(Category(OB_CATEGORY_SPECIAL_EVENT), OB_CATEGORY_MSG_GET_SELECTED, nullptr, &selected);
    EXPECT_EQ(selected, 0u);
    // A one-team game: the second name is the text of none, plain.
    EXPECT_EQ(Coded(CardChild(OB_CARD_CHILD_TEAM2)), std::wstring(TextEncode(834)));
    EXPECT_EQ(Color(CardChild(OB_CARD_CHILD_TEAM2)), OB_CARD_PLAIN_COLOR);
    // The first team has a name and so wears the light shade of its colour 3, unlike the plain
    // text of the missing second team.
    EXPECT_EQ(Color(CardChild(OB_CARD_CHILD_TEAM1)), ConstColorGetArgbLight(3));
    EXPECT_EQ(Coded(CardChild(OB_CARD_CHILD_MISSION)), std::wstring(TextEncode(3)));
    // With event 0 and a map id out of range there is nothing to take an icon from.
    EXPECT_EQ(FrameGetChild(Entry(7, 70), OB_ENTRY_CHILD_ICON), 0u);
    EXPECT_EQ(
        Coded(FrameGetChild(Entry(7, 70), OB_ENTRY_CHILD_TITLE)),
        std::wstring(TextEncodeArgs(835, TEXT_PARAM_SEG1, TextEncodeArgs(8, TEXT_PARAM_STR1, L"Gold", TEXT_PARAM_END),
                                    TEXT_PARAM_SEG2, TextEncode(834), TEXT_PARAM_END)));
    EXPECT_TRUE(ObserveEnabled());
    // The entry was selected by the click before, which is what the activation relies on.
    Click(Entry(7, 70), true);
    EXPECT_FALSE(ObserveEnabled()) << "the observe request waits for its answer";
}

// Three tables in a row: the first is checked for duplicates and key 0, the second drops the
// selected game, the third is empty.
TEST_F(ObGameListTest, TheSelectedGameGoneTheFirstIsSelectedAndTheLastGameOfACategoryTakesItAlong) {
    Open();
    Game(70, 30, 1, 0);
    Game(80, 3, 0, 7);
    Game(85, 5, 0, 7);
    // Repeats key 85 with another type. The first record counts, so 85 stays with the special
    // events and no second entry appears under category 7.
    Game(85, 4, 1, 0);
    Game(0, 1, 0, 7);
    EndList();
    EXPECT_EQ(Coded(CardChild(OB_CARD_CHILD_TIME)),
              std::wstring(TextEncodeArgs(829, TEXT_PARAM_SEG1, ConstTimeGetElapsedText(3 * 60), TEXT_PARAM_END)));
    EXPECT_EQ(Codes(Entries(OB_CATEGORY_SPECIAL_EVENT)), (std::vector<uint32_t>{80, 85}))
        << "a game listed twice is listed once, key 0 never";
    // Only 70 is sent again. Games 80 and 85 go, their emptied category goes with them, and the
    // selection moves to 70, whose card shows the new 31 minutes and not the earlier 30.
    Game(70, 31, 1, 0);
    EndList();
    EXPECT_EQ(Codes(Categories()), std::vector<uint32_t>{7});
    EXPECT_EQ(Color(FrameGetChild(Entry(7, 70), OB_ENTRY_CHILD_TITLE)), OB_ENTRY_TITLE_COLOR_SELECTED);
    EXPECT_EQ(Coded(CardChild(OB_CARD_CHILD_TIME)),
              std::wstring(TextEncodeArgs(829, TEXT_PARAM_SEG1, ConstTimeGetElapsedText(31 * 60), TEXT_PARAM_END)));
    EXPECT_TRUE(ObserveEnabled());
    // An end without games leaves no category, no selection and nothing to observe.
    EndList();
    EXPECT_TRUE(Codes(Categories()).empty());
    EXPECT_FALSE(FrameIsShown(CardChild(OB_CARD_CHILD_TEAM1)));
    EXPECT_FALSE(ObserveEnabled());
}

TEST_F(ObGameListTest, OnlyCategoriesWithAFlagRememberBeingCollapsed) {
    // Flag 28 belongs to category 1. It is cleared so that the category starts expanded and the
    // press collapses it.
    PrefSetFlag(28, 0);
    Open();
    // Type 9 files under category 1, which has a flag; type 0 with event 0 and type 6 file under
    // categories that have none.
    Game(70, 30, 9, 0);
    Game(90, 8, 0, 0);
    Game(95, 8, 6, 0);
    EndList();
    Collapse(1);
    Collapse(OB_CATEGORY_EVENT_NONE);
    Collapse(9);
    EXPECT_EQ(PrefGetFlag(28), 1u);
    // Within one browser all three are collapsed, with or without a flag. The keys follow the
    // category codes: 1, then 9, then the event category.
    EXPECT_EQ(Keys(OB_GAME_LIST_KEYS_COLLAPSED), (std::vector<uint32_t>{70, 95, 90}));
    EXPECT_TRUE(Keys(OB_GAME_LIST_KEYS_EXPANDED).empty());
    // A new browser builds its categories anew, so only what the preferences kept survives:
    // category 1 stays collapsed and the other two open again.
    Reopen();
    EXPECT_FALSE(FrameIsShown(Entries(1)));
    EXPECT_TRUE(FrameIsShown(Entries(9)));
    EXPECT_TRUE(FrameIsShown(Entries(OB_CATEGORY_EVENT_NONE)));
    EXPECT_EQ(Keys(OB_GAME_LIST_KEYS_EXPANDED), (std::vector<uint32_t>{95, 90}));
    EXPECT_EQ(Keys(OB_GAME_LIST_KEYS_ALL), (std::vector<uint32_t>{70, 95, 90}));
    // The preference outlives the browser, so it is put back for the tests that follow.
    PrefSetFlag(28, 0);
}

TEST_F(ObGameListTest, TheCardShowsOnlyWhileItTakesAtMostHalfTheList) {
    Open();
    Game(70, 30, 1, 0);
    EndList();
    Vec2 card;
    // Measured directly, so the test follows the card's form and does not fix a height.
    FrameMeasure(&card, Card(), Vec2{500, 0});
    ASSERT_GT(card.y, 0.0f);
    const float listHeight = Size(List()).y;
    ASSERT_GE(listHeight / 2, card.y) << "the test's browser leaves room for the card";
    EXPECT_TRUE(FrameIsShown(Card()));
    EXPECT_EQ(Size(Card()).y, card.y);
    // Takes the list to 2 below twice the card's height, as the rest of the browser keeps its
    // size. With a list of 400 and a card of 150 the browser shrinks by 102, the list is 298 high,
    // and its half of 149 no longer holds the card.
    FrameSetRect(m_browser, Vec2{100, 40}, Vec2{500, 600 - (listHeight - 2 * card.y) - 2});
    IFrameLayoutPass();
    EXPECT_FALSE(FrameIsShown(Card()));
}

TEST_F(ObGameListTest, TheCardCountsTheMinutesOnWhileItShowsTheGame) {
    Open();
    Game(70, 5, 1, 0);
    EndList();
    auto shown = [this] { return Coded(CardChild(OB_CARD_CHILD_TIME)); };
    auto running = [](uint32_t minutes) {
        return std::wstring(
            TextEncodeArgs(829, TEXT_PARAM_SEG1, ConstTimeGetElapsedText(minutes * 60), TEXT_PARAM_END));
    };
    // A step counts the whole minutes since the last step that counted any, and keeps no rest.
    const struct {
        // After 30 and 29 seconds no minute is full. The next 30 make 89 seconds, which count as
        // one minute, and the 29 left over are dropped. Another 30 are too few, and with 150 more
        // there are 180 seconds, so three minutes are added and 9 are shown.
        uint32_t ms;
        uint32_t minutes;
    } steps[] = {{30000, 5}, {29000, 5}, {30000, 6}, {30000, 6}, {150000, 9}};
    for (const auto& step : steps) {
        // Both are needed: the clock supplies the time that has passed, and the tick lets the
        // card's timer run and read it.
        TimeAdvance(step.ms);
        IFrameTimersTick(step.ms / 1000.0f);
        EXPECT_EQ(shown(), running(step.minutes)) << step.ms;
    }
}

// The browser opened on a table of two games, the one not selected first activated by a double
// click.
void ObserveByDoubleClick() {
    // Runs on a root of its own because it is called from a plain TEST, without the fixture's
    // world.
    DlgRunOnOwnRoot(L"observelistwire.dat", [] {
        const uint32_t browser = FrameCreate(0, FRAME_STYLE_POPUP, 1, ObGameSelectProc, nullptr, L"ObserveSelect");
        // The numbers are key, map, minutes, type and event: both games are of type 1 and share
        // category 7, one at 9 minutes and the other at 4.
        MissionTestReceive(GameWords(70, 30, 9, 1, 0, {{1, false, L"Red"}}));
        MissionTestReceive(GameWords(81, 30, 4, 1, 0, {{2, false, L"Blue"}}));
        MissionTestReceive({0x19D});
        const uint32_t list = FrameGetChild(browser, OB_SELECT_CHILD_LIST);
        const uint32_t categories = CtlViewGetPageFrame(FrameGetChild(list, OB_GAME_LIST_CHILD_VIEW));
        const uint32_t entries = FrameGetChild(CtlFrameListGetItemFrameId(categories, 7), OB_CATEGORY_CHILD_ENTRIES);
        // As a mouse does: the first press of a double click selects.
        for (uint32_t doubleClick : {0u, 1u}) {
            FrameMsgMouse mouse = {0, doubleClick, 10, 10, 1, FRAME_MOUSE_LEFT, 0};
            IFrameSend(IFrameGet(CtlFrameListGetItemFrameId(entries, 81)), FRAME_MSG_MOUSE_DOWN, &mouse, nullptr);
        }
        FrameDestroy(browser);
        // Empties the table again once the browser is gone.
        MissionTestReceive({0x19D});
    });
}

// Runs in a process of its own that must exit with 0, and reads the requests from its output.
// Message 141 without arguments is the browser asking for the table as it opens; 140 with key 81
// is the observe request from the double click. The pattern expects them in that order, so the
// first press must not send a request.
TEST(ObGameListWireTest, ADoubleClickedGameIsObserved) {
    EXPECT_EXIT(TestGameRequestsRun({MissionMsgRegister, ObserveByDoubleClick, 140, 141}), ::testing::ExitedWithCode(0),
                TestLiteralPattern("trace: 141 []|140 [81]|\n"));
}

}  // namespace
