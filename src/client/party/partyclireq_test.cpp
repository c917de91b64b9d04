// The party requests against the loopback game server, which reads them by its own definitions:
// what each sends, and which send nothing.
#include <vector>

#include "client/party/partycli.h"
#include "client/party/partymsg.h"
#include "engine/net/gamelib/gcpeer_test.h"

namespace {

void ReceivePartyMessage(std::vector<uint32_t> words) {
    words.resize(512);
    const MsgTables* tables = PartyMsgGetTables();
    for (uint32_t i = 0; i < tables->recvCount; ++i) {
        if (tables->recvDefs[i].fields[0] == words[0])
            tables->recvDefs[i].dispatch(words.data(), nullptr);
    }
}

void BuildParty(uint32_t party, std::vector<uint32_t> players) {
    ReceivePartyMessage({465, party});
    for (uint32_t player : players)
        ReceivePartyMessage({458, party, player, 0});
    ReceivePartyMessage({466, party});
}

// The own party 2 of players 1 and 2, led by the local player; party 5 invited it, it invited 6.
void SendMembershipRequests() {
    BuildParty(2, {1, 2});
    ReceivePartyMessage({433, 2, 1});
    BuildParty(5, {50});
    ReceivePartyMessage({452, 5});
    BuildParty(6, {60});
    ReceivePartyMessage({451, 6});
    PartyCliInviteAccept(5);
    PartyCliInviteDecline(5);
    PartyCliInviteCancel(6);
    PartyCliInviteHenchman(40);
    PartyCliInvitePlayer(70);
    PartyCliInvitePlayerByName(L"abcdefghijklmnopqrstuvwxy");
    PartyCliLeave();
    PartyCliKickHenchman(41);
    PartyCliKickPlayer(2);
    PartyCliSetPlayerToggle(1);
    // No longer the leader: only the toggle goes.
    ReceivePartyMessage({457, 0});
    PartyCliInviteAccept(5);
    PartyCliInvitePlayer(71);
    PartyCliInvitePlayerByName(L"x");
    PartyCliKickPlayer(2);
    PartyCliSetPlayerToggle(0);
    // Alone in a party: leaving sends nothing.
    BuildParty(3, {1});
    ReceivePartyMessage({433, 3, 1});
    PartyCliLeave();
}

// As the leader of party 3: the battle list, mission, abort, redirect and travel requests, each
// answered where the next needs its pending flag cleared; then the refusals, which send nothing.
void SendPartyRequests() {
    PartyCliBattleListOpen();
    ReceivePartyMessage({440});
    PartyCliBattleListClose();
    ReceivePartyMessage({439, 0});
    PartyCliRequestMissionList();
    PartyCliSetModeFlag(1);
    PartyCliAbort();
    PartyCliAbort();  // an abort is waiting
    ReceivePartyMessage({469, 0});
    ReceivePartyMessage({434, 3, 1, 'B', 0});
    PartyCliBattleJoin(3, L"a text of more than sixty-three characters, which the field cannot hold");
    ReceivePartyMessage({481, 0});
    PartyCliEnterMission(1);
    ReceivePartyMessage({481, 0});
    PartyCliEnterMissionAt(300, 9, 0);
    PartyCliAcceptRedirect();  // no redirect offered, and a request is waiting
    ReceivePartyMessage({481, 0});
    ReceivePartyMessage({471});
    PartyCliAcceptRedirect();
    PartyCliSearchLeaderAction();
    ReceivePartyMessage({476, 4});
    ReceivePartyMessage({477, 4});
    PartyCliSearchSetOwn(2, L"desc", 4);
    PartyCliSearchSetOwn(2, L"x", 9);  // no entry 9: sent as 0
    PartyCliSearchPrimaryAction(4);
    PartyCliSearchSecondaryAction(9);
    PartyCliSearchSetOwnType(3);
    const uint8_t key[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    PartyCliTravelByKey(key, 1);
    PartyCliTravelToDistrict(300, 2, 7, 1, 0);
    PartyCliTravelOther(1);
    ReceivePartyMessage({457, 0});
    PartyCliSearchSetOwn(2, L"desc", 4);
    PartyCliBattleListOpen();
    PartyCliSearchLeaderAction();
    PartyCliBattleJoin(3, L"");
    ReceivePartyMessage({472, 1, 0, 0});
    PartyCliEnterMission(1);
}

}  // namespace

TEST(PartyRequestPeerTest, ThePartyRequestsReachTheGameServerAsTheirFields) {
    const TestGameRequestRun run = {PartyMsgRegister,
                                    [] {
                                        SendMembershipRequests();
                                        SendPartyRequests();
                                    },
                                    150, 176};
    EXPECT_EXIT(
        TestGameRequestsRun(run), ::testing::ExitedWithCode(0),
        TestLiteralPattern(std::string("trace: ") +
                           "154 [5]|156 [5]|155 [6]|157 [40]|158 [70]|159 ['abcdefghijklmnopqrs']|160 []|"
                           "166 [41]|167 [2]|173 [1]|173 [0]|"
                           "150 []|151 []|152 []|153 [1]|161 []|"
                           "162 [3, 'a text of more than sixty-three characters, which the field can']|"
                           "163 [1]|164 [300, 9, 0]|165 []|169 []|168 [2, 'desc', 4]|168 [2, 'x', 0]|170 [4]|172 [3]|"
                           "174 ['0102030405060708090a0b0c0d0e0f10', 1]|175 [300, 2, 7, 1, 0]|176 [1]|\n"));
}
