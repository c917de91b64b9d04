// The guild window: its content following the guild client's readiness and the own guild, the
// guild-hall travel button, the status line, the remembered page, the transactions it owns and
// the navigation panel's layout by its form.
#include "ui/game/guild/guildwindow.h"

#include "const/constchar.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctlpage.h"
#include "engine/controls/ctltextmlctl.h"
#include "engine/text/text.h"
#include "ui/game/guild/guild_test.h"
#include "ui/game/guild/guildinvite.h"
#include "ui/game/guild/guildtrans.h"
#include "ui/uiapi.h"

namespace {

const uint32_t WINDOW_OTHER_GUILD = 6;
const uint32_t WINDOW_OTHER_GUID = 0x06060606;
const uint32_t WINDOW_GUILD_HALL = 4;
const uint32_t WINDOW_RECORD_FLAG_4 = 1;  // the record's flags byte that the guild client keeps as flag 4

std::wstring s_travelCaption;

uint32_t CaptionRecorderProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId == CTLBTN_MSG_SET_CODED_TEXT)
        s_travelCaption = static_cast<const wchar_t*>(data);
    return FrameDefProc(hdr, data, result);
}

class GuildWindowTest : public GuildUiTest {
protected:
    bool HostOwnsTransactions() const override { return false; }
    void TearDown() override {
        Close();
        GuildUiTest::TearDown();
    }
    void Open() { m_window = FrameCreate(0, FRAME_STYLE_FILL_PARENT, 1, GuildFrameProc, nullptr, nullptr); }
    void Close() {
        if (m_window)
            FrameDestroy(m_window);
        m_window = 0;
    }
    uint32_t Content() const { return FrameGetChild(m_window, GUILD_FRAME_CHILD_CONTENT); }
    uint32_t Nav(uint32_t code) const { return FrameGetChild(Content(), code); }
    static void Ready() { GuildTestReceive({283}); }
    static void Leave() { GuildTestReceive({280}); }
    static void Level(uint32_t guild, uint32_t level) { GuildTestReceive({293, guild, level}); }
    // The own guild's full record: territory, faction, the three status values and the flags.
    static void OwnRecord(uint32_t territory, uint32_t faction, uint32_t points, uint32_t statusA, uint32_t statusB,
                          uint32_t statusC, uint32_t flags = 0) {
        std::vector<uint32_t> record = {288, OWN_GUILD, OWN_GUID, OWN_GUID, OWN_GUID, OWN_GUID};
        for (auto words : {GuildTestText(L"Own Guild", GUILD_NAME_CHARS), GuildTestText(L"TAG", GUILD_TAG_CHARS)})
            record.insert(record.end(), words.begin(), words.end());
        record.insert(record.end(),
                      {40, territory, 1, 2, 3, 4, 5, 6, 7, faction, points, statusC, statusB, statusA, flags});
        GuildTestReceive(record);
    }
    // A member of guild level `level` in a ready guild client, the window open.
    void OpenMember(uint32_t level = 40) {
        OwnGuild(3, level);
        Ready();
        Open();
    }
    std::wstring StatusLine() const {
        TArray<wchar_t> text;
        CtlTextMlGetCodedText(Nav(GUILD_NAV_CHILD_STATUS), &text);
        return text.Count() ? std::wstring(text.Ptr()) : std::wstring();
    }

    uint32_t m_window = 0;
};

TEST_F(GuildWindowTest, TheContentWaitsForTheGuildClientAndFollowsTheOwnGuild) {
    OwnGuild(3);
    Open();
    EXPECT_FALSE(Content()) << "an empty window before the guild client is ready";
    Ready();
    ASSERT_TRUE(Content());
    EXPECT_TRUE(FrameHasClass(Content(), GuildNavProc));
    Leave();
    ASSERT_TRUE(Content());
    EXPECT_TRUE(FrameHasClass(Content(), GuildInvitePageProc)) << "leaving shows the invitations at once";
    EXPECT_TRUE(FrameGetChild(Content(), GUILD_INVITE_PAGE_CHILD_MEMBER)) << "with those to join a guild";
    OwnGuild(4);
    EXPECT_TRUE(FrameHasClass(Content(), GuildNavProc));
}

TEST_F(GuildWindowTest, TheTravelButtonNeedsAHallLevelAndAWorldBeyondTheFirst) {
    const uint32_t participantMap = MAP + 1;
    const struct {
        uint32_t level, world;
        bool observer;
        bool shown;
    } cases[] = {
        {40, 2, false, true},
        {39, 2, false, false},
        {40, 1, false, false},
        {40, 1, true, true},  // an observer counts the world of the map it played: world 0 here
    };
    for (const auto& c : cases) {
        World(c.world);
        IMissionCliGetContext()->playerFlags = c.observer ? PLAYER_FLAG_OBSERVER : 0;
        IMissionCliGetContext()->participantMapId = participantMap;
        OpenMember(c.level);
        EXPECT_EQ(FrameIsShown(Nav(GUILD_NAV_CHILD_TRAVEL)), c.shown) << c.level << " " << c.world << " " << c.observer;
        Close();
    }
}

TEST_F(GuildWindowTest, TheTravelButtonAppearsWhenTheOwnGuildReachesLevel40) {
    GuildRecord(WINDOW_OTHER_GUILD, WINDOW_OTHER_GUID, L"Other", 10);
    OpenMember(39);
    uint32_t travel = Nav(GUILD_NAV_CHILD_TRAVEL);
    EXPECT_FALSE(FrameIsShown(travel));
    Level(WINDOW_OTHER_GUILD, 40);
    EXPECT_FALSE(FrameIsShown(travel)) << "another guild's level changes nothing";
    Level(OWN_GUILD, 40);
    EXPECT_TRUE(FrameIsShown(travel));
}

TEST_F(GuildWindowTest, TravelLeadsToTheOwnHallOrOutOfAnotherGuildsOnceAPanel) {
    const std::vector<uint8_t> ownHall(GUILD_GUID_BYTES, uint8_t(OWN_GUID));
    const struct {
        uint32_t mapKind, flags;
        uint32_t caption;
        std::vector<uint8_t> journey;
    } cases[] = {
        {0, 0, 511, ownHall},
        {WINDOW_GUILD_HALL, 0, 512, {}},
        {WINDOW_GUILD_HALL, WINDOW_RECORD_FLAG_4, 511, ownHall},
    };
    for (const auto& c : cases) {
        m_shown.journeys.clear();
        MapKind(c.mapKind);
        OwnGuild(3);
        OwnRecord(0, GUILD_FACTION_NONE, 0, 0, 0, 0, c.flags);
        Ready();
        Open();
        uint32_t travel = Nav(GUILD_NAV_CHILD_TRAVEL);
        FramePushClass(travel, CaptionRecorderProc, 0);
        GuildTestReceive({307});  // the own guild's data refreshed: the button is set again
        EXPECT_EQ(s_travelCaption, std::wstring(TextEncode(c.caption))) << c.mapKind << " " << c.flags;
        CtlBtnPress(travel);
        CtlBtnPress(travel);
        EXPECT_EQ(m_shown.journeys, std::vector<std::vector<uint8_t>>{c.journey}) << c.mapKind << " " << c.flags;
        EXPECT_FALSE(FrameIsEnabled(travel)) << "until the panel is made again";
        Close();
    }
}

TEST_F(GuildWindowTest, TheStatusLineShowsTheOwnGuildsValuesAsTheyChange) {
    const uint32_t territory = 2;
    auto expected = [&](uint32_t valueA, uint32_t valueB, uint32_t valueC, uint32_t faction, uint32_t points) {
        const wchar_t* territoryText = TextEncode(UiGetTerritoryText(territory));
        const wchar_t* valueCText =
            valueC ? TextEncodeArgs(4, TEXT_PARAM_NUM1, valueC, TEXT_PARAM_END) : TextEncode(537);
        const wchar_t* factionText = TextEncode(faction == GUILD_FACTION_NONE ? 537 : ConstCharGetFaction(faction));
        return std::wstring(TextEncodeArgs(31242, TEXT_PARAM_NUM1, valueA, TEXT_PARAM_NUM2, points, TEXT_PARAM_NUM3,
                                           valueB, TEXT_PARAM_SEG1, territoryText, TEXT_PARAM_SEG2, valueCText,
                                           TEXT_PARAM_SEG3, factionText, TEXT_PARAM_END));
    };
    OwnGuild(3);
    OwnRecord(territory, 1, 1234, 0, 20, 30);
    Ready();
    Open();
    EXPECT_EQ(StatusLine(), expected(20, 30, 0, 1, 1234)) << "value C 0 reads as none";
    GuildTestReceive({292, OWN_GUILD, 7});
    EXPECT_EQ(StatusLine(), expected(20, 30, 7, 1, 1234));
    GuildTestReceive({303, OWN_GUILD, 21});
    GuildTestReceive({285, OWN_GUILD, 31});
    EXPECT_EQ(StatusLine(), expected(21, 31, 7, 1, 1234));
    GuildTestReceive({289, OWN_GUILD, GUILD_FACTION_NONE, 0});
    EXPECT_EQ(StatusLine(), expected(21, 31, 7, GUILD_FACTION_NONE, 0));
}

TEST_F(GuildWindowTest, ThePageLastChosenOpensAgainUntilTheContextIsReset) {
    OpenMember();
    uint32_t pages = Nav(GUILD_NAV_CHILD_PAGES);
    EXPECT_EQ(CtlPageGetCurrent(pages), int32_t(GUILD_PAGE_ROSTER));
    CtlBtnPress(FrameGetChild(pages, ~GUILD_PAGE_ALLIANCE));
    EXPECT_EQ(CtlPageGetCurrent(pages), int32_t(GUILD_PAGE_ALLIANCE));
    Close();
    Open();
    EXPECT_EQ(CtlPageGetCurrent(Nav(GUILD_NAV_CHILD_PAGES)), int32_t(GUILD_PAGE_ALLIANCE));
    Close();
    GuildContextReset();
    Open();
    EXPECT_EQ(CtlPageGetCurrent(Nav(GUILD_NAV_CHILD_PAGES)), int32_t(GUILD_PAGE_ROSTER));
}

TEST_F(GuildWindowTest, TheWindowCompletesTransactionsAndDropsThosePendingWhenItCloses) {
    OwnGuild(4);
    Ready();
    Open();
    const GuildTransOperand member = {L"Member", 0};
    uint32_t id = GuildTransMgrIssue(GUILD_TRANS_REQUEST_187, &member, L"Member");
    ASSERT_NE(id, 0u);
    Result(id, GUILD_RESULT_SUCCESS);
    EXPECT_EQ(m_shown.chat,
              std::vector<std::wstring>{TextEncodeArgs(1851, TEXT_PARAM_STR1, L"Member", TEXT_PARAM_END)});
    ASSERT_NE(GuildTransMgrIssue(GUILD_TRANS_REQUEST_187, &member, L"Member"), 0u);
    Close();
    Result(id + 1, 3);
    EXPECT_EQ(m_shown.chat.size(), 1u);
    EXPECT_TRUE(Dialogs().empty()) << "a transaction pending at the close is dropped without a word";
}

// The panel's children bind to the form by their names: a form file written by iconv sizes each.
TEST_F(GuildWindowTest, TheNavigationPanelTakesItsPlacesFromTheForm) {
    const struct {
        uint32_t code;
        const char* name;
        float width, height;
    } children[] = {
        {GUILD_NAV_CHILD_HEADER, "TxtGuild", 300, 24},
        {GUILD_NAV_CHILD_STATUS, "TxtStatus", 300, 40},
        {GUILD_NAV_CHILD_TRAVEL, "BtnTravel", 120, 28},
        {GUILD_NAV_CHILD_PAGES, "Pages", 420, 380},
    };
    std::string form = "[GuildNav]\r\nDefSize=440,500\r\n";
    for (const auto& child : children)
        form += std::string(child.name) + "=10,10," + std::to_string(int(child.width)) + "," +
                std::to_string(int(child.height)) + ",LT\r\n";
    GuildTestLoadForms(form);
    OpenMember();
    IFrameLayoutPass();
    for (const auto& child : children) {
        SCOPED_TRACE(child.name);
        Vec2 size = {};
        FrameGetRects(Nav(child.code), nullptr, &size, nullptr, nullptr);
        EXPECT_EQ(size.x, child.width);
        EXPECT_EQ(size.y, child.height);
    }
}

}  // namespace
