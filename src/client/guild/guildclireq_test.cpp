// The guild requests against the loopback game server, which reads them by its own definitions:
// what each sends, and which the rank gates keep back.
#include <vector>

#include "client/guild/guildcli.h"
#include "client/guild/guildmsg.h"
#include "engine/net/gamelib/gcpeer_test.h"

namespace {

void ReceiveGuildMessage(std::vector<uint32_t> words) {
    words.resize(1024);
    const MsgTables* tables = GuildMsgGetTables();
    for (uint32_t i = 0; i < tables->recvCount; ++i) {
        if (tables->recvDefs[i].fields[0] == words[0])
            tables->recvDefs[i].dispatch(words.data(), nullptr);
    }
}

// A guild record of `guild` whose guid's words are all `guidWord`.
void GuildRecord(uint32_t guild, uint32_t guidWord) {
    std::vector<uint32_t> words = {287, guild, guidWord, guidWord, guidWord, guidWord};
    words.resize(words.size() + (GUILD_NAME_CHARS + GUILD_TAG_CHARS) / 2);
    words.insert(words.end(), {40, 1, 2, 3, 4, 5, 6, 7, 1, 0, 0});
    ReceiveGuildMessage(words);
}

// The own guild 5 with the local player of rank 4, then 5; an invitation in slot 1.
void SendGuildRequests() {
    GuildRecord(5, 0x05050505);
    ReceiveGuildMessage({279, 5, 0, 0, 0, 0, 4});
    std::vector<uint32_t> invite = {290, 0x0A0B0C0D, 0x0A0B0C0D, 0x0A0B0C0D, 0x0A0B0C0D};
    invite.resize(invite.size() + (GUILD_NAME_CHARS + GUILD_TAG_CHARS + GUILD_MEMBER_NAME_CHARS) / 2);
    invite.insert(invite.end(), {1, 2, 1});
    ReceiveGuildMessage(invite);
    GuildCliInviteAlliance(L"Ally", 1);  // rank 5 only
    GuildCliInviteGuest(L"Guest", 2);
    GuildCliInviteMember(L"a name of twenty-five char", 3);
    GuildCliRequest182(L"abcdefghijklmnopqrstuvwxy", 4);
    GuildCliAcceptInvite(1, 5);
    GuildCliDeclineInvite(1, 6);
    GuildCliAcceptInvite(2, 7);  // no invitation there
    GuildCliRequest183(6, 8);    // rank 5 only
    GuildCliRequest184(L"m", 9);
    GuildCliRequest187(L"m", 10);
    GuildCliSetMotd(L"motd", 11);
    GuildCliCancelInviteAlliance(L"Ally", 12);
    GuildCliCancelInviteMember(L"m", 13);
    GuildCliLeaveGuild(14);
    GuildCliLeaveAlliance(15);  // the own guild leads its alliance of one
    GuildCliRequest177(L"x", 16);
    GuildRecord(6, 0x06060606);
    ReceiveGuildMessage({277, 6, 0x06060606, 0x06060606, 0x06060606, 0x06060606, 3, 0});
    GuildCliLeaveAlliance(17);
    ReceiveGuildMessage({284, 5});
    GuildCliRequest177(L"x", 18);
    GuildCliRequest178(L"y", 19);
    GuildCliInviteAlliance(L"Ally", 20);
    GuildCliRequest183(6, 21);
}

}  // namespace

TEST(GuildRequestPeerTest, TheGuildRequestsReachTheGameServerAsTheirFields) {
    const TestGameRequestRun run = {GuildMsgRegister, SendGuildRequests, 177, 189};
    EXPECT_EXIT(TestGameRequestsRun(run), ::testing::ExitedWithCode(0),
                TestLiteralPattern(std::string("trace: ") +
                                   "179 [2, 'Guest', 1]|179 [3, 'a name of twenty-five char', 2]|"
                                   "182 [4, 'abcdefghijklmnopqrs']|180 [5, '0d0c0b0a0d0c0b0a0d0c0b0a0d0c0b0a', 1]|"
                                   "181 [6, '0d0c0b0a0d0c0b0a0d0c0b0a0d0c0b0a', 1]|184 [9, 'm']|187 [10, 'm']|"
                                   "188 [11, 'motd']|189 [12, 0, 'Ally']|189 [13, 2, 'm']|185 [14]|186 [17]|"
                                   "177 [18, 'x']|178 [19, 'y']|179 [20, 'Ally', 0]|183 [21, 6]|\n"));
}
