// The alliance page: categories by relation, the buttons by who the player is and what is selected,
// the confirmed transactions, and the incoming alliance invitations.
#include "ui/game/guild/guildalliance.h"

#include <algorithm>

#include "engine/controls/ctldlgmsg.h"
#include "engine/controls/ctlframelist.h"
#include "engine/controls/ctltext_test.h"
#include "engine/controls/ctlview.h"
#include "engine/text/text.h"
#include "testkit/logcapture.h"
#include "ui/game/guild/guild_test.h"
#include "ui/game/guild/guildallianceint.h"
#include "ui/game/guild/guildinvite.h"

namespace {

const uint32_t OTHER_GUILD = 6;
// Each guid is a single byte repeated, so an expected value can be written as GUILD_GUID_BYTES
// copies of that byte, whatever the byte order.
const uint32_t OTHER_GUID = 0x06060606;
const uint32_t INVITED_GUILD = 7;
const uint32_t INVITED_GUID = 0x07070707;

// Guild state is set up first and the page is created by Open(), so a test decides what the page
// finds when it is built. The helpers walk the real frames, from page to list, view and category
// and on to the rows, by child code: a category's code is its relation and a row's code is its
// guild index.
class GuildAllianceTest : public GuildUiTest {
protected:
    // The page goes before the base fixture takes down what it was built on. A test that destroys
    // the page itself must set m_page to 0 or open another, or the same frame would be destroyed
    // twice.
    void TearDown() override {
        if (m_page)
            FrameDestroy(m_page);
        GuildUiTest::TearDown();
    }
    // Overwrites m_page without destroying the old page, so a test that opens twice has to destroy
    // the first one before.
    void Open() { m_page = FrameCreate(0, 0, 1, GuildAllianceProc, nullptr, nullptr); }
    uint32_t Categories() const {
        uint32_t list = FrameGetChild(m_page, GUILD_ALLIANCE_CHILD_LIST);
        return CtlViewGetPageFrame(FrameGetChild(list, GUILD_ALLIANCE_LIST_CHILD_VIEW));
    }
    std::vector<uint32_t> Relations() const { return GuildTestItemCodes(Categories()); }
    // Selects in the category's own row list instead of telling the page, so the selection travels
    // the whole way through category and list notifications. The category of the relation must
    // already exist.
    void Select(uint32_t relation, uint32_t guild) const {
        uint32_t category = CtlFrameListGetItemFrameId(Categories(), relation);
        CtlFrameListSelect(FrameGetChild(category, GUILD_ALLIANCE_CATEGORY_CHILD_ROWS), guild);
    }
    // Shown and enabled states of remove, leave, withdraw and travel.
    std::vector<bool> Buttons() const {
        // Holds eight values, shown before enabled for each button. A result that starts {true,
        // true, false, false} means remove can be pressed and leave is hidden.
        std::vector<bool> states;
        for (uint32_t code : {GUILD_ALLIANCE_CHILD_REMOVE, GUILD_ALLIANCE_CHILD_LEAVE, GUILD_ALLIANCE_CHILD_WITHDRAW,
                              GUILD_ALLIANCE_CHILD_TRAVEL}) {
            uint32_t button = FrameGetChild(m_page, code);
            states.push_back(FrameIsShown(button));
            states.push_back(FrameIsEnabled(button));
        }
        return states;
    }
    // Notifies as the button's own frame, so the page receives it under the button's child code.
    void Press(uint32_t code) const { FrameNotify(FrameGetChild(m_page, code), 6, 0, nullptr); }
    // The own guild leads an alliance with the other guild and has invited a third.
    static void LeadAlliance() {
        // The guild records are needed as well as the alliance entries, because the list leaves
        // out an entry whose guild has no name or tag.
        OwnGuild(5);
        GuildRecord(OTHER_GUILD, OTHER_GUID, L"Rivals", 40);
        GuildRecord(INVITED_GUILD, INVITED_GUID, L"Invited", 10);
        Allied(OWN_GUILD, OWN_GUID, GUILD_RELATION_LEADER);
        Allied(OTHER_GUILD, OTHER_GUID, GUILD_RELATION_MEMBER);
        Allied(INVITED_GUILD, INVITED_GUID, GUILD_RELATION_INVITED);
    }

    uint32_t m_page = 0;
};

TEST_F(GuildAllianceTest, TheLeaderSeesEveryRelationAndKeepsTheInvitedCategory) {
    OwnGuild(5);
    GuildRecord(OTHER_GUILD, OTHER_GUID, L"Rivals", 40);
    Allied(OWN_GUILD, OWN_GUID, GUILD_RELATION_LEADER);
    Allied(OTHER_GUILD, OTHER_GUID, GUILD_RELATION_MEMBER);
    Open();
    // Categories stand in falling order of relation: leader 3, member 2, invited 1. No guild is
    // invited here, so the last one exists only because it is kept for the leader.
    EXPECT_EQ(Relations(), (std::vector<uint32_t>{3, 2, 1})) << "the leader keeps the empty invited category";
    // The rank changes while the page is open. Once the category is no longer kept, being empty is
    // enough for it to go.
    Rank(4);
    EXPECT_EQ(Relations(), (std::vector<uint32_t>{3, 2}));
}

// A row's faction and join date are drawn in the small text style and its guild's name in the name
// style.
TEST_F(GuildAllianceTest, ARowsTextsTakeTheirFonts) {
    LeadAlliance();
    Open();
    uint32_t category = CtlFrameListGetItemFrameId(Categories(), GUILD_RELATION_MEMBER);
    uint32_t row = CtlFrameListGetItemFrameId(FrameGetChild(category, GUILD_ALLIANCE_CATEGORY_CHILD_ROWS), OTHER_GUILD);
    ASSERT_TRUE(row);
    const struct {
        uint32_t code;  // faction, guild name, join date
        uint32_t style;
    } texts[] = {{2, 2}, {3, 7}, {4, 2}};
    for (const auto& text : texts)
        EXPECT_EQ(CtlTextTestDrawnStyle(FrameGetChild(row, text.code)), text.style) << text.code;
}

TEST_F(GuildAllianceTest, TheButtonsFollowTheSelectedGuild) {
    LeadAlliance();
    Open();
    // On the own guild's row leave is shown but disabled, on a member's row remove can be pressed,
    // and on an invited guild's row withdraw can be pressed while travel is shown but disabled.
    const struct {
        uint32_t relation, guild;
        std::vector<bool> buttons;  // remove, leave, withdraw, travel: shown and enabled each
    } cases[] = {
        {GUILD_RELATION_LEADER, OWN_GUILD, {false, false, true, false, false, false, true, true}},
        {GUILD_RELATION_MEMBER, OTHER_GUILD, {true, true, false, false, false, false, true, true}},
        {GUILD_RELATION_INVITED, INVITED_GUILD, {false, false, false, false, true, true, true, false}},
    };
    // One page serves all the cases, so each also proves that the buttons of the previous
    // selection are hidden again.
    for (const auto& c : cases) {
        Select(c.relation, c.guild);
        EXPECT_EQ(Buttons(), c.buttons) << c.guild;
    }
}

TEST_F(GuildAllianceTest, TheOwnGuildsLeaderMayOnlyLeaveAnotherGuildsAlliance) {
    OwnGuild(5, 10);
    GuildRecord(OTHER_GUILD, OTHER_GUID, L"Rivals", 40);
    Allied(OTHER_GUILD, OTHER_GUID, GUILD_RELATION_LEADER);
    Allied(OWN_GUILD, OWN_GUID, GUILD_RELATION_MEMBER);
    Open();
    Select(GUILD_RELATION_MEMBER, OWN_GUILD);
    // Leave is shown and enabled, and travel is shown but disabled.
    EXPECT_EQ(Buttons(), (std::vector<bool>{false, false, true, true, false, false, true, false}));
    Press(GUILD_ALLIANCE_CHILD_LEAVE);
    FrameNotify(FrameGetChild(m_page, GUILD_ALLIANCE_CHILD_CONFIRM), DLGMSG_NOTIFY_BUTTON_6, 0, nullptr);
    // The request was sent by the dialog's button, not by pressing leave, and 1 is the id its
    // result must carry.
    Result(1, GUILD_RESULT_SUCCESS);
    EXPECT_EQ(m_shown.chat, std::vector<std::wstring>{TextEncodeArgs(27936, TEXT_PARAM_STR1, L"Rivals", TEXT_PARAM_END)})
        << "named after the leading guild";
}

TEST_F(GuildAllianceTest, AConfirmedRemovalIsPendingUntilItsResult) {
    LeadAlliance();
    Open();
    Select(GUILD_RELATION_MEMBER, OTHER_GUILD);
    Press(GUILD_ALLIANCE_CHILD_REMOVE);
    uint32_t confirm = FrameGetChild(m_page, GUILD_ALLIANCE_CHILD_CONFIRM);
    ASSERT_TRUE(confirm);
    FrameNotify(confirm, DLGMSG_NOTIFY_BUTTON_6, 0, nullptr);
    // With the dialog gone, the disabled buttons checked next can only come from the request that
    // is still waiting.
    FrameDestroy(confirm);
    EXPECT_EQ(Buttons(), (std::vector<bool>{true, false, false, false, false, false, true, false})) << "all wait";
    Result(7, GUILD_RESULT_SUCCESS);
    EXPECT_FALSE(FrameIsEnabled(FrameGetChild(m_page, GUILD_ALLIANCE_CHILD_REMOVE))) << "another id changes nothing";
    // The matching id ends the wait: the chat line appears and remove is enabled again, since the
    // result alone takes no guild out of the list and the member is still selected.
    Result(1, GUILD_RESULT_SUCCESS);
    EXPECT_EQ(m_shown.chat, std::vector<std::wstring>{TextEncodeArgs(1848, TEXT_PARAM_STR1, L"Rivals", TEXT_PARAM_END)});
    EXPECT_TRUE(FrameIsEnabled(FrameGetChild(m_page, GUILD_ALLIANCE_CHILD_REMOVE)));
}

TEST_F(GuildAllianceTest, IncomingInvitationsShowTheirListWhileThereAreAny) {
    OwnGuild(5);
    Open();
    // The child does not exist at all without invitations, it is not merely hidden, so the checks
    // here are on the frame id.
    EXPECT_FALSE(FrameGetChild(m_page, GUILD_ALLIANCE_CHILD_INVITES));
    Invite(0x0A0A0A0A, L"Alpha", GUILD_INVITE_KIND_ALLIANCE);
    uint32_t list = FrameGetChild(m_page, GUILD_ALLIANCE_CHILD_INVITES);
    EXPECT_TRUE(list);
    Invite(0x0B0B0B0B, L"Beta", GUILD_INVITE_KIND_ALLIANCE);
    EXPECT_EQ(FrameGetChild(m_page, GUILD_ALLIANCE_CHILD_INVITES), list) << "not built again";
    // Beta is still open after Alpha ends, so the list has to stay until the second invitation
    // ends as well.
    InviteEnded(0x0A0A0A0A, GUILD_INVITE_KIND_ALLIANCE);
    EXPECT_TRUE(FrameGetChild(m_page, GUILD_ALLIANCE_CHILD_INVITES));
    InviteEnded(0x0B0B0B0B, GUILD_INVITE_KIND_ALLIANCE);
    EXPECT_FALSE(FrameGetChild(m_page, GUILD_ALLIANCE_CHILD_INVITES));
}

// The page places its own children: the emblem behind all of it, the shown buttons along the
// bottom from the right edge leftwards, each at least 150 wide, the incoming invitations above
// them and the categories over the rest.
TEST_F(GuildAllianceTest, ThePageLaysOutItsButtonsInvitationsAndCategories) {
    LeadAlliance();
    // The invitation comes before the page this time, so the page must also build the list for
    // invitations it finds when it opens.
    Invite(0x0A0A0A0A, L"Alpha", GUILD_INVITE_KIND_ALLIANCE);
    Open();
    Select(GUILD_RELATION_MEMBER, OTHER_GUILD);
    const Vec2 page = {600, 400};
    FrameSetRect(m_page, Vec2{0, 0}, page);
    // The rectangles are read from the layout, so a pass has to run after the page gets its size.
    IFrameLayoutPass();
    // Turns position and size into edges. Y grows upwards, so y1 is the lower edge and the buttons
    // along the bottom start at 0.
    const auto rect = [this](uint32_t code) {
        Vec2 position = {}, size = {};
        FrameGetRects(FrameGetChild(m_page, code), &position, &size, nullptr, nullptr);
        return MathRect{position.x, position.y, position.x + size.x, position.y + size.y};
    };
    const MathRect tabard = rect(GUILD_ALLIANCE_CHILD_TABARD);
    EXPECT_EQ(tabard.x1, 0);
    EXPECT_EQ(tabard.y1, 0);
    EXPECT_EQ(tabard.x2, page.x);
    EXPECT_EQ(tabard.y2, page.y);
    ASSERT_FALSE(FrameIsShown(FrameGetChild(m_page, GUILD_ALLIANCE_CHILD_LEAVE)));
    const MathRect travel = rect(GUILD_ALLIANCE_CHILD_TRAVEL), remove = rect(GUILD_ALLIANCE_CHILD_REMOVE);
    EXPECT_EQ(travel.x2, page.x);
    // Travel ends at 600 and is at least 150 wide, so it starts at 450 or less, and remove ends
    // exactly there although leave and withdraw lie between them in the code order.
    EXPECT_EQ(remove.x2, travel.x1) << "the hidden buttons leave no gap";
    for (const MathRect& button : {travel, remove}) {
        EXPECT_EQ(button.y1, 0);
        EXPECT_GE(button.x2 - button.x1, 150);
        EXPECT_GT(button.y2, button.y1);
    }
    const MathRect invites = rect(GUILD_ALLIANCE_CHILD_INVITES), list = rect(GUILD_ALLIANCE_CHILD_LIST);
    // The taller button decides where the invitations begin, and the categories then take
    // everything from there up to 400.
    EXPECT_EQ(invites.y1, std::max(travel.y2, remove.y2));
    EXPECT_GT(invites.y2, invites.y1);
    EXPECT_EQ(list.y1, invites.y2);
    EXPECT_EQ(list.y2, page.y);
    for (const MathRect& part : {invites, list}) {
        EXPECT_EQ(part.x1, 0);
        EXPECT_EQ(part.x2, page.x);
    }
}

TEST_F(GuildAllianceTest, OnlyTheAllianceLeaderGetsTheEditorThatInvitesGuilds) {
    // Level 20 is the lowest that gives the editor, so 19 just misses it. Rank 4 fails even at
    // level 40, because level alone is not enough.
    const struct {
        uint32_t rank, level;
        bool editor;
    } cases[] = {{5, 20, true}, {5, 19, false}, {4, 40, false}};
    for (const auto& c : cases) {
        OwnGuild(c.rank, c.level);
        Allied(OWN_GUILD, OWN_GUID, GUILD_RELATION_LEADER);
        GuildRecord(INVITED_GUILD, INVITED_GUID, L"Invited", 10);
        // An invited guild makes the category exist for rank 4 too, for whom an empty one would
        // not be kept.
        Allied(INVITED_GUILD, INVITED_GUID, GUILD_RELATION_INVITED);
        Open();
        uint32_t invited = CtlFrameListGetItemFrameId(Categories(), GUILD_RELATION_INVITED);
        ASSERT_TRUE(invited);
        EXPECT_EQ(FrameGetChild(invited, GUILD_ALLIANCE_CATEGORY_CHILD_EDITOR) != 0, c.editor) << c.rank << " " << c.level;
        FrameDestroy(m_page);
        // Cleared so that neither a failed check in a later case nor TearDown() destroys the old
        // page again.
        m_page = 0;
    }
}

// Kept outside the fixture because the frame procedure is a plain function without access to it. A
// test that uses it has to clear it first.
std::vector<std::vector<uint8_t>> s_hallTravels;

uint32_t HallTravelListenProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId == 0x10000177) {
        // The message carries a bare pointer to the guid, so the bytes are copied for the check
        // after the call.
        const uint8_t* guid = static_cast<const uint8_t*>(data);
        s_hallTravels.emplace_back(guid, guid + GUILD_GUID_BYTES);
        return 0;
    }
    return FrameDefProc(hdr, data, result);
}

TEST_F(GuildAllianceTest, ADoubleClickTravelsToTheSelectedGuildsHall) {
    s_hallTravels.clear();
    // Takes child code 2 because the page is created under the same parent with code 1. It must be
    // subscribed before the double click, or the message would pass unrecorded.
    uint32_t listener = FrameCreate(0, 0, 2, HallTravelListenProc, nullptr, nullptr);
    FrameSubscribe(listener, 0x10000177);
    LeadAlliance();
    Open();
    Select(GUILD_RELATION_MEMBER, OTHER_GUILD);
    uint32_t list = FrameGetChild(m_page, GUILD_ALLIANCE_CHILD_LIST);
    // The notification names no guild, so the page has to use the selection made just before.
    FrameNotify(list, GUILD_ALLIANCE_LIST_NOTIFY_DOUBLE_CLICK, 0, nullptr);
    EXPECT_EQ(s_hallTravels, std::vector<std::vector<uint8_t>>{std::vector<uint8_t>(GUILD_GUID_BYTES, 0x06)});
    FrameDestroy(listener);
}

TEST_F(GuildAllianceTest, AClosedCategoryStaysClosedAndAnEmptiedOneGoes) {
    OwnGuild(4);
    GuildRecord(OTHER_GUILD, OTHER_GUID, L"Rivals", 40);
    GuildRecord(INVITED_GUILD, INVITED_GUID, L"Invited", 10);
    Allied(OTHER_GUILD, OTHER_GUID, GUILD_RELATION_LEADER);
    Allied(OWN_GUILD, OWN_GUID, GUILD_RELATION_MEMBER);
    Allied(INVITED_GUILD, INVITED_GUID, GUILD_RELATION_INVITED);
    Open();
    uint32_t members = CtlFrameListGetItemFrameId(Categories(), GUILD_RELATION_MEMBER);
    // Value 0 tells the category that its header was closed.
    FrameNotify(FrameGetChild(members, GUILD_ALLIANCE_CATEGORY_CHILD_HEADER), 6, 0, nullptr);
    // The closed state must outlive the page, since the category keeps it in the guild context and
    // not in its frames.
    FrameDestroy(m_page);
    Open();
    members = CtlFrameListGetItemFrameId(Categories(), GUILD_RELATION_MEMBER);
    EXPECT_FALSE(FrameIsShown(FrameGetChild(members, GUILD_ALLIANCE_CATEGORY_CHILD_ROWS)));
    // Removes the alliance entry of the invited guild, whose guid is the same word four times. The
    // own guild does not lead here, so nothing keeps the emptied category.
    GuildTestReceive({278, INVITED_GUID, INVITED_GUID, INVITED_GUID, INVITED_GUID});
    EXPECT_EQ(Relations(), (std::vector<uint32_t>{3, 2})) << "the invited category goes with its last guild";
}

TEST_F(GuildAllianceTest, AnEntryOfARelationBeyondTheAllianceIsLoggedAndLeftOut) {
    OwnGuild(4);
    GuildRecord(OTHER_GUILD, OTHER_GUID, L"Rivals", 40);
    CTestLogCapture log;
    // Relation 9 lies past the last valid value 3. The log capture has to stand before this entry
    // arrives.
    Allied(OTHER_GUILD, OTHER_GUID, 9);
    Allied(OWN_GUILD, OWN_GUID, GUILD_RELATION_MEMBER);
    Open();
    EXPECT_EQ(Relations(), std::vector<uint32_t>{2});
    size_t ignored = 0;
    for (const std::wstring& line : log.Lines())
        ignored += line.find(L"not shown") != std::wstring::npos;
    // Exactly one line also shows that the entry reached the list only once.
    EXPECT_EQ(ignored, 1u);
}

}  // namespace
