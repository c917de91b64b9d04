// The guild client's message definitions and tables of channel 0 (guildmsg.h).
#include <iterator>

#include "client/guild/guildclirecv.h"
#include "client/guild/guildmsg.h"

namespace {

// --- Client to server ---
const uint32_t s_send177[] = {177, MSG_U32, MSG_S(20)};
// A definition is the message id followed by its fields in record order. After the id, each client
// message starts with the transaction number, which the server's result (305) refers to.
const uint32_t s_send178[] = {178, MSG_U32, MSG_S(20)};
// The last field is the invitation kind: 0 alliance, 1 guest, 2 member. SendInvite's record must
// keep this order.
const uint32_t s_send179[] = {179, MSG_U32, MSG_S(32), MSG_U8};
// The guid and kind together name the invitation, as they do in 291, which removes one.
const uint32_t s_send180[] = {180, MSG_U32, MSG_B(16), MSG_U8};
const uint32_t s_send181[] = {181, MSG_U32, MSG_B(16), MSG_U8};
const uint32_t s_send182[] = {182, MSG_U32, MSG_S(20)};
const uint32_t s_send183[] = {183, MSG_U32, MSG_U16};
const uint32_t s_send184[] = {184, MSG_U32, MSG_S(20)};
const uint32_t s_send185[] = {185, MSG_U32};
const uint32_t s_send186[] = {186, MSG_U32};
const uint32_t s_send187[] = {187, MSG_U32, MSG_S(20)};
// The same 256 characters as the message in 302, so a text that fits the request also fits the
// server's notice of it.
const uint32_t s_send188[] = {188, MSG_U32, MSG_S(256)};
const uint32_t s_send189[] = {189, MSG_U32, MSG_U8, MSG_S(32)};

// --- Server to client ---
const uint32_t s_recv277[] = {277, MSG_U16, MSG_B(16), MSG_U8, MSG_U32};
// Carries the guid alone, without the 16-bit guild index that 277 has in front of it.
const uint32_t s_recv278[] = {278, MSG_B(16)};
// The guild index, guid and rank of the own guild: the words {279, 5, 0, 0, 0, 0, 4} mean guild 5
// and rank 4. A later 284 carries a new rank alone.
const uint32_t s_recv279[] = {279, MSG_U16, MSG_B(16), MSG_U8};
const uint32_t s_recv280[] = {280};
const uint32_t s_recv281[] = {281, MSG_U16, MSG_U8, MSG_U8, MSG_U32, MSG_S(32), MSG_S(6), MSG_U8, MSG_U8, MSG_U8,
    MSG_U8, MSG_U8, MSG_U16, MSG_U8};
const uint32_t s_recv282[] = {282, MSG_U32, MSG_U8};
const uint32_t s_recv283[] = {283};
const uint32_t s_recv284[] = {284, MSG_U8};
const uint32_t s_recv285[] = {285, MSG_U16, MSG_U32};
const uint32_t s_recv286[] = {286, MSG_U32, MSG_S(64)};
// Handlers get the fields unpacked: a number takes one word whatever its wire size, and two
// characters share a word. So the id is word 0, the guild 1, the guid 2 to 5, the name 6 to 21,
// the tag 22 to 24, and the eleven numbers 25 to 35.
const uint32_t s_recv287[] = {287, MSG_U16, MSG_B(16), MSG_S(32), MSG_S(6), MSG_U8, MSG_U8, MSG_U8, MSG_U8, MSG_U8,
    MSG_U8, MSG_U16, MSG_U8, MSG_U8, MSG_U32, MSG_U8};
// One MSG_U8 more than 287 before the MSG_U16, and three MSG_U32 more near the end. The MSG_U16
// therefore sits at word 32 instead of 31, and the two messages cannot be read with one layout.
const uint32_t s_recv288[] = {288, MSG_U16, MSG_B(16), MSG_S(32), MSG_S(6), MSG_U8, MSG_U8, MSG_U8, MSG_U8, MSG_U8,
    MSG_U8, MSG_U8, MSG_U16, MSG_U8, MSG_U8, MSG_U32, MSG_U32, MSG_U32, MSG_U32, MSG_U8};
// The extra MSG_U8 before the value sets this apart from 285, 292 and 303, which share one shape.
const uint32_t s_recv289[] = {289, MSG_U16, MSG_U8, MSG_U32};
const uint32_t s_recv290[] = {290, MSG_B(16), MSG_S(32), MSG_S(6), MSG_S(20), MSG_U32, MSG_U32, MSG_U8};
const uint32_t s_recv291[] = {291, MSG_B(16), MSG_U8};
const uint32_t s_recv292[] = {292, MSG_U16, MSG_U32};
const uint32_t s_recv293[] = {293, MSG_U16, MSG_U8};
const uint32_t s_recv294[] = {294, MSG_S(20), MSG_S(20), MSG_S(20), MSG_S(64), MSG_U32, MSG_U32, MSG_U32, MSG_U32,
    MSG_U8};
const uint32_t s_recv295[] = {295, MSG_S(20)};
// The same shape as 295 and 297, so the id alone tells these three apart.
const uint32_t s_recv296[] = {296, MSG_S(20)};
const uint32_t s_recv297[] = {297, MSG_S(20)};
const uint32_t s_recv298[] = {298, MSG_U32, MSG_S(64)};
const uint32_t s_recv299[] = {299, MSG_U32, MSG_U32};
const uint32_t s_recv300[] = {300, MSG_U8};
const uint32_t s_recv301[] = {301, MSG_U16};
const uint32_t s_recv302[] = {302, MSG_S(256), MSG_S(20)};
const uint32_t s_recv303[] = {303, MSG_U16, MSG_U32};
const uint32_t s_recv304[] = {304};
const uint32_t s_recv305[] = {305, MSG_U32, MSG_U8};
const uint32_t s_recv306[] = {306, MSG_U32};
const uint32_t s_recv307[] = {307};

const MsgSendDef s_sendDefs[] = {
    MSG_SEND_DEF(s_send177), MSG_SEND_DEF(s_send178), MSG_SEND_DEF(s_send179), MSG_SEND_DEF(s_send180),
    MSG_SEND_DEF(s_send181), MSG_SEND_DEF(s_send182), MSG_SEND_DEF(s_send183), MSG_SEND_DEF(s_send184),
    MSG_SEND_DEF(s_send185), MSG_SEND_DEF(s_send186), MSG_SEND_DEF(s_send187), MSG_SEND_DEF(s_send188),
    MSG_SEND_DEF(s_send189),
};
// Some handlers serve several ids: GuildCliOnGuildValue takes 285, 289, 292, 293 and 303, and
// GuildCliOnMemberPart takes 296, 298, 299 and 300. The id in the first word tells them apart, so
// renumbering one means changing its constant in guildmsg.h as well.
const MsgRecvDef s_recvDefs[] = {
    MSG_RECV_DEF(s_recv277, GuildCliOnAllianceSet), MSG_RECV_DEF(s_recv278, GuildCliOnAllianceRemove),
    MSG_RECV_DEF(s_recv279, GuildCliOnOwnGuildSet), MSG_RECV_DEF(s_recv280, GuildCliOnOwnGuildCleared),
    MSG_RECV_DEF(s_recv281, GuildCliOnTerritoryAdd), MSG_RECV_DEF(s_recv282, GuildCliOnTerritoryEnd),
    MSG_RECV_DEF(s_recv283, GuildCliOnReady), MSG_RECV_DEF(s_recv284, GuildCliOnRank),
    MSG_RECV_DEF(s_recv285, GuildCliOnGuildValue), MSG_RECV_DEF(s_recv286, GuildCliOnEvent),
    MSG_RECV_DEF(s_recv287, GuildCliOnRecord), MSG_RECV_DEF(s_recv288, GuildCliOnFullRecord),
    MSG_RECV_DEF(s_recv289, GuildCliOnGuildValue), MSG_RECV_DEF(s_recv290, GuildCliOnInviteAdd),
    MSG_RECV_DEF(s_recv291, GuildCliOnInviteRemove), MSG_RECV_DEF(s_recv292, GuildCliOnGuildValue),
    MSG_RECV_DEF(s_recv293, GuildCliOnGuildValue), MSG_RECV_DEF(s_recv294, GuildCliOnMemberAdd),
    MSG_RECV_DEF(s_recv295, GuildCliOnMemberRemove), MSG_RECV_DEF(s_recv296, GuildCliOnMemberPart),
    MSG_RECV_DEF(s_recv297, GuildCliOnMemberApply), MSG_RECV_DEF(s_recv298, GuildCliOnMemberPart),
    MSG_RECV_DEF(s_recv299, GuildCliOnMemberPart), MSG_RECV_DEF(s_recv300, GuildCliOnMemberPart),
    MSG_RECV_DEF(s_recv301, GuildCliOnHallMap), MSG_RECV_DEF(s_recv302, GuildCliOnMotd),
    MSG_RECV_DEF(s_recv303, GuildCliOnGuildValue), MSG_RECV_DEF(s_recv304, GuildCliOnAllCleared),
    MSG_RECV_DEF(s_recv305, GuildCliOnTransactionResult), MSG_RECV_DEF(s_recv306, GuildCliOnTravelValue),
    MSG_RECV_DEF(s_recv307, GuildCliOnRefresh),
};
// The counts follow the arrays, so a new message needs its definition and an entry in the matching
// list, but no number to update here.
const MsgTables s_tables = {s_sendDefs, uint32_t(std::size(s_sendDefs)), s_recvDefs, uint32_t(std::size(s_recvDefs))};

}  // namespace

// Points at static data, so the result stays valid for the whole run and must not be freed.
const MsgTables* GuildMsgGetTables() {
    return &s_tables;
}

void GuildMsgRegister() {
    MsgTablesRegister(MSG_CHANNEL_GAME, GuildMsgGetTables());
}
