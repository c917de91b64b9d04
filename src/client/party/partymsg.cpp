// The party client's message definitions and tables of channel 0 (partymsg.h).
#include <iterator>

#include "client/party/partyclirecv.h"
#include "client/party/partymsg.h"

namespace {

// --- Client to server ---
const uint32_t s_send150[] = {150};
const uint32_t s_send151[] = {151};
const uint32_t s_send152[] = {152};
// Each definition begins with the message's own id, and the entries after it describe the fields
// in the order they are carried. Messages 150 to 152 have only the id and so no fields, while 153
// has one MSG_U8. Client and server must agree on the number, order and type of the entries, so a
// definition cannot be changed on one side alone.
const uint32_t s_send153[] = {153, MSG_U8};
const uint32_t s_send154[] = {154, MSG_U16};
const uint32_t s_send155[] = {155, MSG_U16};
const uint32_t s_send156[] = {156, MSG_U16};
const uint32_t s_send157[] = {157, MSG_U16};
const uint32_t s_send158[] = {158, MSG_U16};
const uint32_t s_send159[] = {159, MSG_S(20)};
const uint32_t s_send160[] = {160};
const uint32_t s_send161[] = {161};
const uint32_t s_send162[] = {162, MSG_U8, MSG_S(64)};
const uint32_t s_send163[] = {163, MSG_U8};
const uint32_t s_send164[] = {164, MSG_U16, MSG_U32, MSG_U8};
const uint32_t s_send165[] = {165};
const uint32_t s_send166[] = {166, MSG_U16};
const uint32_t s_send167[] = {167, MSG_U16};
const uint32_t s_send168[] = {168, MSG_U8, MSG_S(32), MSG_U16};
const uint32_t s_send169[] = {169};
const uint32_t s_send170[] = {170, MSG_U16};
const uint32_t s_send171[] = {171, MSG_U16};
const uint32_t s_send172[] = {172, MSG_U8};
const uint32_t s_send173[] = {173, MSG_U8};
const uint32_t s_send174[] = {174, MSG_B(16), MSG_U8};
const uint32_t s_send175[] = {175, MSG_U16, MSG_U8, MSG_U16, MSG_U8, MSG_U8};
const uint32_t s_send176[] = {176, MSG_U8};

// --- Server to client ---
const uint32_t s_recv433[] = {433, MSG_U16, MSG_U8};
const uint32_t s_recv434[] = {434, MSG_U8, MSG_U8, MSG_S(32), MSG_U32, MSG_U8, MSG_U32};
const uint32_t s_recv435[] = {435};
// 434 and 436 have the same six fields and go to the same handler, PartyCliOnBattleAdd, so only
// the id tells them apart. A field added to one has to be added to the other as well, because one
// handler reads both.
const uint32_t s_recv436[] = {436, MSG_U8, MSG_U8, MSG_S(32), MSG_U32, MSG_U8, MSG_U32};
const uint32_t s_recv437[] = {437};
const uint32_t s_recv438[] = {438, MSG_U8};
const uint32_t s_recv439[] = {439, MSG_U8};
const uint32_t s_recv440[] = {440};
const uint32_t s_recv441[] = {441};
const uint32_t s_recv442[] = {442, MSG_U16, MSG_U8, MSG_S(122)};
const uint32_t s_recv443[] = {443, MSG_U8};
const uint32_t s_recv444[] = {444, MSG_U32};
const uint32_t s_recv445[] = {445, MSG_U8};
const uint32_t s_recv446[] = {446, MSG_U16, MSG_U16, MSG_S(20), MSG_U8, MSG_U8};
const uint32_t s_recv447[] = {447, MSG_U16, MSG_U16};
const uint32_t s_recv448[] = {448, MSG_U16};
const uint32_t s_recv449[] = {449, MSG_U16, MSG_U16, MSG_U16, MSG_U8, MSG_U8};
const uint32_t s_recv450[] = {450, MSG_U16, MSG_U16, MSG_U16};
// 451 to 456 each carry a single MSG_U16, so what happened is told by the id alone. 451 and 452 go
// to the handler for added invitations, 453 to 456 to the one for removed invitations.
const uint32_t s_recv451[] = {451, MSG_U16};
const uint32_t s_recv452[] = {452, MSG_U16};
const uint32_t s_recv453[] = {453, MSG_U16};
const uint32_t s_recv454[] = {454, MSG_U16};
const uint32_t s_recv455[] = {455, MSG_U16};
const uint32_t s_recv456[] = {456, MSG_U16};
const uint32_t s_recv457[] = {457, MSG_U8};
const uint32_t s_recv458[] = {458, MSG_U16, MSG_U16, MSG_U8};
// 459 to 462 have the same two fields as 463 but another handler. Which flag is meant, and whether
// it is set or cleared, follows from the id, so the message has no field for it.
const uint32_t s_recv459[] = {459, MSG_U16, MSG_U16};
const uint32_t s_recv460[] = {460, MSG_U16, MSG_U16};
const uint32_t s_recv461[] = {461, MSG_U16, MSG_U16};
const uint32_t s_recv462[] = {462, MSG_U16, MSG_U16};
const uint32_t s_recv463[] = {463, MSG_U16, MSG_U16};
// This shares its handler with 459 to 462 but has a third field, an MSG_U8. The handler must
// therefore know the id before it reads that field.
const uint32_t s_recv464[] = {464, MSG_U16, MSG_U16, MSG_U8};
const uint32_t s_recv465[] = {465, MSG_U16};
const uint32_t s_recv466[] = {466, MSG_U16};
const uint32_t s_recv467[] = {467, MSG_S(122)};
const uint32_t s_recv468[] = {468};
const uint32_t s_recv469[] = {469, MSG_U8};
// The only definition here with an array entry and a struct entry. Their sizes are part of the
// layout and have to match what PartyCliOnMissionList reads.
const uint32_t s_recv470[] = {470, MSG_U16_ARRAY(16), MSG_STRUCT(16), MSG_U32, MSG_U32, MSG_U32};
const uint32_t s_recv471[] = {471};
const uint32_t s_recv472[] = {472, MSG_U8, MSG_U8, MSG_S(122)};
const uint32_t s_recv473[] = {473, MSG_U16, MSG_U8};
const uint32_t s_recv474[] = {474, MSG_U16, MSG_U16};
const uint32_t s_recv475[] = {475, MSG_U16, MSG_U16};
// The longest definition here: thirteen fields after the id, running on to the next line. The
// messages after it are much smaller, such as 478 with a single MSG_U16.
const uint32_t s_recv476[] = {476, MSG_U16, MSG_U16, MSG_U8, MSG_U8, MSG_U8, MSG_U8, MSG_U8, MSG_S(32), MSG_S(20),
    MSG_U8, MSG_U8, MSG_U8, MSG_U32};
const uint32_t s_recv477[] = {477, MSG_U16};
const uint32_t s_recv478[] = {478, MSG_U16};
// 479 and 480 are laid out alike but have a handler each, so here the table below, and not a test
// of the id, decides what the two bytes mean.
const uint32_t s_recv479[] = {479, MSG_U16, MSG_U8, MSG_U8};
const uint32_t s_recv480[] = {480, MSG_U16, MSG_U8, MSG_U8};
const uint32_t s_recv481[] = {481, MSG_U8};
const uint32_t s_recv482[] = {482, MSG_S(122)};
const uint32_t s_recv483[] = {483, MSG_U8};
const uint32_t s_recv484[] = {484, MSG_U8};

// One entry for each client-to-server definition, in id order without gaps: 150 is entry 0, 164 is
// entry 14 and 176 is entry 26. A new message needs both its array above and its entry here.
const MsgSendDef s_sendDefs[] = {
    MSG_SEND_DEF(s_send150), MSG_SEND_DEF(s_send151), MSG_SEND_DEF(s_send152), MSG_SEND_DEF(s_send153),
    MSG_SEND_DEF(s_send154), MSG_SEND_DEF(s_send155), MSG_SEND_DEF(s_send156), MSG_SEND_DEF(s_send157),
    MSG_SEND_DEF(s_send158), MSG_SEND_DEF(s_send159), MSG_SEND_DEF(s_send160), MSG_SEND_DEF(s_send161),
    MSG_SEND_DEF(s_send162), MSG_SEND_DEF(s_send163), MSG_SEND_DEF(s_send164), MSG_SEND_DEF(s_send165),
    MSG_SEND_DEF(s_send166), MSG_SEND_DEF(s_send167), MSG_SEND_DEF(s_send168), MSG_SEND_DEF(s_send169),
    MSG_SEND_DEF(s_send170), MSG_SEND_DEF(s_send171), MSG_SEND_DEF(s_send172), MSG_SEND_DEF(s_send173),
    MSG_SEND_DEF(s_send174), MSG_SEND_DEF(s_send175), MSG_SEND_DEF(s_send176),
};
// Pairs each server-to-client definition with the handler that receives it, in id order from 433
// at entry 0 to 484 at entry 51. Several ids may name one handler. A changed layout has to be
// followed into the handler named here, and into the other definitions that share it.
const MsgRecvDef s_recvDefs[] = {
    MSG_RECV_DEF(s_recv433, PartyCliOnOwnParty), MSG_RECV_DEF(s_recv434, PartyCliOnBattleAdd),
    MSG_RECV_DEF(s_recv435, PartyCliOnBattlesCleared), MSG_RECV_DEF(s_recv436, PartyCliOnBattleAdd),
    MSG_RECV_DEF(s_recv437, PartyCliOnBattlesChanged), MSG_RECV_DEF(s_recv438, PartyCliOnBattleRemove),
    MSG_RECV_DEF(s_recv439, PartyCliOnBattleListAnswer), MSG_RECV_DEF(s_recv440, PartyCliOnBattleListOpened),
    MSG_RECV_DEF(s_recv441, PartyCliOnBattleListClosed), MSG_RECV_DEF(s_recv442, PartyCliOnWaitText),
    MSG_RECV_DEF(s_recv443, PartyCliOnRefused), MSG_RECV_DEF(s_recv444, PartyCliOnStatus),
    MSG_RECV_DEF(s_recv445, PartyCliOnModeFlag), MSG_RECV_DEF(s_recv446, PartyCliOnHenchmanAdd),
    MSG_RECV_DEF(s_recv447, PartyCliOnHenchmanRemove), MSG_RECV_DEF(s_recv448, PartyCliOnHenchmenClear),
    MSG_RECV_DEF(s_recv449, PartyCliOnHeroAdd), MSG_RECV_DEF(s_recv450, PartyCliOnHeroRemove),
    MSG_RECV_DEF(s_recv451, PartyCliOnInviteAdd), MSG_RECV_DEF(s_recv452, PartyCliOnInviteAdd),
    MSG_RECV_DEF(s_recv453, PartyCliOnInviteRemove), MSG_RECV_DEF(s_recv454, PartyCliOnInviteRemove),
    MSG_RECV_DEF(s_recv455, PartyCliOnInviteRemove), MSG_RECV_DEF(s_recv456, PartyCliOnInviteRemove),
    MSG_RECV_DEF(s_recv457, PartyCliOnLeader), MSG_RECV_DEF(s_recv458, PartyCliOnPlayerAdd),
    MSG_RECV_DEF(s_recv459, PartyCliOnPlayerFlag), MSG_RECV_DEF(s_recv460, PartyCliOnPlayerFlag),
    MSG_RECV_DEF(s_recv461, PartyCliOnPlayerFlag), MSG_RECV_DEF(s_recv462, PartyCliOnPlayerFlag),
    MSG_RECV_DEF(s_recv463, PartyCliOnPlayerRemove), MSG_RECV_DEF(s_recv464, PartyCliOnPlayerFlag),
    MSG_RECV_DEF(s_recv465, PartyCliOnBuildBegin), MSG_RECV_DEF(s_recv466, PartyCliOnBuildEnd),
    MSG_RECV_DEF(s_recv467, PartyCliOnServerDialogText), MSG_RECV_DEF(s_recv468, PartyCliOnObserverShown),
    MSG_RECV_DEF(s_recv469, PartyCliOnAbortAnswer), MSG_RECV_DEF(s_recv470, PartyCliOnMissionList),
    MSG_RECV_DEF(s_recv471, PartyCliOnRedirectOffered), MSG_RECV_DEF(s_recv472, PartyCliOnEngagement),
    MSG_RECV_DEF(s_recv473, PartyCliOnExtraCount), MSG_RECV_DEF(s_recv474, PartyCliOnSearchRequest),
    MSG_RECV_DEF(s_recv475, PartyCliOnSearchRequestEnded), MSG_RECV_DEF(s_recv476, PartyCliOnSearchEntry),
    MSG_RECV_DEF(s_recv477, PartyCliOnSearchOwn), MSG_RECV_DEF(s_recv478, PartyCliOnSearchRemove),
    MSG_RECV_DEF(s_recv479, PartyCliOnSearchSize), MSG_RECV_DEF(s_recv480, PartyCliOnSearchTypeFlags),
    MSG_RECV_DEF(s_recv481, PartyCliOnRequestAnswer), MSG_RECV_DEF(s_recv482, PartyCliOnRequestAnswerText),
    MSG_RECV_DEF(s_recv483, PartyCliOnRequestAnswerNotice), MSG_RECV_DEF(s_recv484, PartyCliOnNotice),
};
// The counts are taken from the arrays, so an added entry is counted without a second edit; now
// they are 27 and 52.
const MsgTables s_tables = {s_sendDefs, uint32_t(std::size(s_sendDefs)), s_recvDefs, uint32_t(std::size(s_recvDefs))};

}  // namespace

// The tables have static storage, so the pointer stays valid for the whole run and the caller must
// not free it.
const MsgTables* PartyMsgGetTables() {
    return &s_tables;
}

// Keeps no record of having run, so calling it once, and early enough, is up to the caller.
void PartyMsgRegister() {
    MsgTablesRegister(MSG_CHANNEL_GAME, PartyMsgGetTables());
}
