// Guild transactions: numbered, sent to the loopback game server, answered by the guild client or
// the server, and told to the player as a chat line or a message dialog.
#include "ui/game/guild/guildtrans.h"

#include "engine/net/gamelib/gcpeer_test.h"
#include "engine/text/text.h"
#include "ui/game/guild/guild_test.h"

namespace {

// Issues transactions against a guild state set up by each test, plays the client's results back,
// and compares the chat lines and dialogs the player would see. The cases cover refusal inside the
// issue, later results, repeated and unknown ids, and the choice of failure text. The last test
// instead runs a script in a child process and checks the requests in its trace.
const uint32_t CHANNEL_GUILD = 10;

class GuildTransTest : public GuildUiTest {};

// The expected coded text for rows whose only parameter is the remembered name.
std::wstring Named(uint32_t text, const wchar_t* name) {
    return TextEncodeArgs(text, TEXT_PARAM_STR1, name, TEXT_PARAM_END);
}

TEST_F(GuildTransTest, ARequestTheRankForbidsFailsBeforeTheIssueReturns) {
    OwnGuild(3);
    const GuildTransOperand name = {L"Newcomer", 0};
    // The client answers with code 25 during the call, which the row for GUILD_TRANS_INVITE_MEMBER
    // turns into text 632; the record is gone by then, so the answer is 0.
    EXPECT_EQ(GuildTransMgrIssue(GUILD_TRANS_INVITE_MEMBER, &name, L"Newcomer"), 0u);
    EXPECT_EQ(Dialogs(), std::vector<std::wstring>{Named(632, L"Newcomer")});
    EXPECT_TRUE(m_shown.chat.empty());
}

TEST_F(GuildTransTest, TransactionsGetConsecutiveIdsAndEachIsAnsweredOnce) {
    OwnGuild(4);
    const GuildTransOperand first = {L"First", 0}, second = {L"Second", 0};
    EXPECT_EQ(GuildTransMgrIssue(GUILD_TRANS_INVITE_GUEST, &first, L"First"), 1u);
    EXPECT_EQ(GuildTransMgrIssue(GUILD_TRANS_INVITE_GUEST, &second, L"Second"), 2u);
    Result(1, GUILD_RESULT_SUCCESS);
    // The first result removed the record, so this repeat must print nothing more.
    Result(1, GUILD_RESULT_SUCCESS);
    Result(7, GUILD_RESULT_SUCCESS);  // never issued
    EXPECT_EQ(m_shown.chat, std::vector<std::wstring>{Named(1840, L"First")});
    // Code 14 is in the guest row's list with text 625, and a failure leaves the chat as it was.
    Result(2, 14);
    EXPECT_EQ(Dialogs(), std::vector<std::wstring>{Named(625, L"Second")});
    EXPECT_EQ(m_shown.chat.size(), 1u);
    const GuildTransOperand third = {L"Third", 0};
    // Nothing is pending any more, yet the id goes on to 3: it comes from a counter, not from the
    // list. The name may be null even for a type with an operand.
    EXPECT_EQ(GuildTransMgrIssue(GUILD_TRANS_INVITE_GUEST, &third, nullptr), 3u) << "ids are never reused";
}

TEST_F(GuildTransTest, ASuccessWithoutANamePrintsTheTextWithoutParameters) {
    OwnGuild(3);
    uint32_t id = GuildTransMgrIssue(GUILD_TRANS_LEAVE_GUILD, nullptr, nullptr);
    ASSERT_NE(id, 0u);
    Result(id, GUILD_RESULT_SUCCESS);
    // The type takes no operand and no name was remembered, so the bare text 27937 is expected.
    EXPECT_EQ(m_shown.chat, std::vector<std::wstring>{TextEncode(27937)});
    EXPECT_TRUE(Dialogs().empty());
}

TEST_F(GuildTransTest, FailuresShowTheTextOfTheirTypeAndCode) {
    OwnGuild(5);
    // Holds both a name and an index, so it serves types of either form.
    const GuildTransOperand guild = {L"Rivals", 6};
    // The rows go through each step of the choice: codes in the type's list, the type's own
    // fallback (641), the refused name (71292) and the generic text (617).
    const struct {
        GuildTransType type;
        const GuildTransOperand* operand;
        uint32_t code;
        std::wstring text;
    } cases[] = {
        {GUILD_TRANS_LEAVE_AS_LEADER, nullptr, 10, Named(1852, L"Rivals")},
        {GUILD_TRANS_LEAVE_AS_LEADER, nullptr, 19, Named(643, L"Rivals")},
        {GUILD_TRANS_LEAVE_AS_LEADER, nullptr, 11, Named(641, L"Rivals")},
        {GUILD_TRANS_INVITE_ALLIANCE, &guild, 22, Named(31698, L"Rivals")},
        {GUILD_TRANS_ALLIANCE_REMOVE, &guild, 13, Named(28239, L"Rivals")},
        {GUILD_TRANS_REQUEST_177, &guild, 11, Named(71292, L"Rivals")},
        {GUILD_TRANS_REQUEST_177, &guild, 99,
         TextEncodeArgs(617, TEXT_PARAM_SEG1, TextEncode(595), TEXT_PARAM_STR2, L"Rivals", TEXT_PARAM_NUM1, 99,
                        TEXT_PARAM_END)},
    };
    for (const auto& c : cases) {
        uint32_t id = GuildTransMgrIssue(c.type, c.operand, L"Rivals");
        // Stops the test here, because a result for id 0 would be ignored and the dialog check
        // would mislead.
        ASSERT_NE(id, 0u) << c.type;
        Result(id, c.code);
        EXPECT_EQ(Dialogs(), std::vector<std::wstring>{c.text}) << c.type << " " << c.code;
        // The dialogs are compared as a whole list, so one left open would spoil the next case.
        CloseDialogs();
    }
    EXPECT_TRUE(m_shown.chat.empty());
}

TEST_F(GuildTransTest, AnUnknownInvitationFailsAtOnce) {
    OwnGuild(1);
    const GuildTransOperand invitation = {nullptr, 9};
    // No invitation has index 9, so code 17 comes back within the call and the member row gives
    // 1835. An index type does not look at the operand's null name.
    EXPECT_EQ(GuildTransMgrIssue(GUILD_TRANS_ACCEPT_MEMBERSHIP, &invitation, L"Nobody"), 0u);
    EXPECT_EQ(Dialogs(), std::vector<std::wstring>{Named(1835, L"Nobody")});
}

// The local player leads; one transaction of each operand form.
void IssueGuildRequests() {
    GuildTestReceive({284, 5});
    GuildTransMgrCreate();
    // The guild operand needs no name, since its type goes by index.
    const GuildTransOperand guest = {L"Guest", 0}, guild = {nullptr, 6}, member = {L"Member", 0};
    GuildTransMgrIssue(GUILD_TRANS_INVITE_GUEST, &guest, L"Guest");
    GuildTransMgrIssue(GUILD_TRANS_ALLIANCE_REMOVE, &guild, L"Other");
    GuildTransMgrIssue(GUILD_TRANS_LEAVE_GUILD, nullptr, L"Own");
    GuildTransMgrIssue(GUILD_TRANS_CANCEL_MEMBER_INVITE, &member, L"Member");
    // The script passes in no results, so whatever is still pending is dropped here.
    GuildTransMgrDestroy();
}

TEST(GuildTransPeerTest, EachTransactionReachesTheGameServerWithItsId) {
    const TestGameRequestRun run = {GuildMsgRegister, IssueGuildRequests, 177, 189};
    // The ids 1 to 4 come first in each request, in order of issue. Index 6 is sent, while "Other"
    // and "Own" do not appear: the name argument serves the player's texts only.
    EXPECT_EXIT(TestGameRequestsRun(run), ::testing::ExitedWithCode(0),
                TestLiteralPattern(std::string("trace: ") +
                                   "179 [1, 'Guest', 1]|183 [2, 6]|185 [3]|189 [4, 2, 'Member']|\n"));
}

}  // namespace
