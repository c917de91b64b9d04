// The item client's message definitions and tables of channel 0 (itemmsg.h).
#include <iterator>

#include "client/item/itemclirecv.h"
#include "client/item/itemmsg.h"

namespace {

// --- Client to server ---
const uint32_t s_send99[] = {99, MSG_U32};
// The first word of a definition is the message number and the words after it give the field types
// in wire order, so ItemCliBookItemRequest(5, 6, 2) arrives as message 100 with [5, 6, 2]. The
// server reads by its own definitions, so a type or order changed here alone breaks the message.
const uint32_t s_send100[] = {100, MSG_U32, MSG_U32, MSG_U8};
// The 16-bit field carries a bag id, not the slot the caller names: with bag 104 in slot 1, the
// call (5, 3, 1, 1) arrives as [5, 3, 104, 1].
const uint32_t s_send101[] = {101, MSG_U32, MSG_U8, MSG_U16, MSG_U8};
const uint32_t s_send102[] = {102, MSG_U16};
const uint32_t s_send103[] = {103, MSG_U32};
// The array arrives with as many values as were sent, up to its four: two dyes for item 5 arrive
// as [5, [6, 7]].
const uint32_t s_send104[] = {104, MSG_U32, MSG_U32_ARRAY(4)};
// The byte is one more than the slot the caller passes: bag item 8 for slot 1 arrives as [8, 2].
const uint32_t s_send105[] = {105, MSG_U32, MSG_U8};
const uint32_t s_send106[] = {106, MSG_U32, MSG_U32};
const uint32_t s_send107[] = {107, MSG_U32, MSG_U32};
const uint32_t s_send108[] = {108, MSG_U32, MSG_U32};
const uint32_t s_send109[] = {109, MSG_U32, MSG_U32};
const uint32_t s_send110[] = {110, MSG_U32};
const uint32_t s_send111[] = {111, MSG_U8, MSG_STRUCT(6), MSG_U8, MSG_U32};
// The destination is a bag id followed by a slot inside that bag, so [5, 104, 1] moves item 5 to
// slot 1 of bag 104.
const uint32_t s_send112[] = {112, MSG_U32, MSG_U16, MSG_U8};
const uint32_t s_send113[] = {113, MSG_U16};
const uint32_t s_send114[] = {114, MSG_U8, MSG_U8};
// The quantity sits between the item and the destination: [5, 2, 104, 0] moves two from the stack
// of item 5 to slot 0 of bag 104.
const uint32_t s_send115[] = {115, MSG_U32, MSG_U32, MSG_U16, MSG_U8};
// The owner comes first here although ItemCliMoveToItem takes the item first: the call (5, 7, 6)
// arrives as [7, 5, 6].
const uint32_t s_send117[] = {117, MSG_U16, MSG_U32, MSG_U32};
const uint32_t s_send118[] = {118};
const uint32_t s_send119[] = {119};
const uint32_t s_send120[] = {120};
const uint32_t s_send121[] = {121, MSG_U8};
const uint32_t s_send122[] = {122, MSG_U32, MSG_U32};
// Unlike in 112, the last byte is one more than the slot passed: ItemCliMoveBagItem(8, 1, 2)
// arrives as [8, 104, 3].
const uint32_t s_send123[] = {123, MSG_U32, MSG_U16, MSG_U8};
const uint32_t s_send124[] = {124, MSG_U32};
const uint32_t s_send125[] = {125, MSG_U8, MSG_U32};
const uint32_t s_send126[] = {126, MSG_U16, MSG_U32};
const uint32_t s_send127[] = {127};
const uint32_t s_send128[] = {128};
const uint32_t s_send129[] = {129, MSG_U8};
const uint32_t s_send130[] = {130, MSG_U8, MSG_U8};
const uint32_t s_send131[] = {131, MSG_U16};
// The caller's count is not a field of its own but shows as the length of the array, as in [7, 12,
// [1, 2, 389], 4, 5, 6]. The elements need 16 bits, since a value such as 389 does not fit in a
// byte.
const uint32_t s_send132[] = {132, MSG_U16, MSG_U16, MSG_U16_ARRAY(4), MSG_U8, MSG_U8, MSG_U8};
const uint32_t s_send133[] = {133, MSG_U8, MSG_U8, MSG_U8};

// --- Server to client ---
const uint32_t s_recv308[] = {308, MSG_U32, MSG_U16, MSG_U32};
const uint32_t s_recv309[] = {309, MSG_U32};
// Messages 309 and 310 share ItemCliOnNotice with 339, 355 to 358, 360 and 362 to 364, and their
// fields differ. The handler can rely on a field only after looking at the message number.
const uint32_t s_recv310[] = {310, MSG_U32, MSG_U32};
const uint32_t s_recv311[] = {311, MSG_U32, MSG_U8, MSG_S(8), MSG_S(8), MSG_S(8), MSG_S(8)};
const uint32_t s_recv312[] = {312, MSG_U32, MSG_U32};
const uint32_t s_recv313[] = {313, MSG_U32, MSG_S(32)};
const uint32_t s_recv314[] = {314, MSG_U32, MSG_U32};
const uint32_t s_recv315[] = {315, MSG_U8, MSG_U32};
const uint32_t s_recv316[] = {316, MSG_U32, MSG_U16, MSG_U8};
// The fields are owner, item, bag id and slot. Message 330 has the same layout, which lets one
// handler take both; a change to either must be made to both.
const uint32_t s_recv317[] = {317, MSG_U16, MSG_U32, MSG_U16, MSG_U8};
// The fields are owner, bag kind, bag slot, bag id, capacity and bag item, where 0 means that no
// item provides the bag. The capacity is a byte, so 255 is its limit.
const uint32_t s_recv318[] = {318, MSG_U16, MSG_U8, MSG_U8, MSG_U16, MSG_U8, MSG_U32};
// Messages 319, 320, 334 and 335 all carry an owner and a 32-bit value and go to ItemCliOnGold, so
// only the message number tells them apart.
const uint32_t s_recv319[] = {319, MSG_U16, MSG_U32};
const uint32_t s_recv320[] = {320, MSG_U16, MSG_U32};
const uint32_t s_recv321[] = {321, MSG_U16};
const uint32_t s_recv322[] = {322, MSG_U16, MSG_U16};
const uint32_t s_recv323[] = {323, MSG_U16, MSG_U8};
const uint32_t s_recv324[] = {324, MSG_U16};
const uint32_t s_recv325[] = {325, MSG_U16, MSG_U8, MSG_U16, MSG_U8, MSG_U32};
const uint32_t s_recv326[] = {326, MSG_U16, MSG_U8, MSG_U32, MSG_U32};
const uint32_t s_recv327[] = {327, MSG_U16, MSG_U8};
const uint32_t s_recv328[] = {328, MSG_U16, MSG_U16, MSG_U8};
const uint32_t s_recv330[] = {330, MSG_U16, MSG_U32, MSG_U16, MSG_U8};
const uint32_t s_recv331[] = {331, MSG_U16, MSG_U8, MSG_U8};
const uint32_t s_recv332[] = {332, MSG_U16, MSG_U32};
const uint32_t s_recv333[] = {333, MSG_U16, MSG_U16};
const uint32_t s_recv334[] = {334, MSG_U16, MSG_U32};
const uint32_t s_recv335[] = {335, MSG_U16, MSG_U32};
const uint32_t s_recv336[] = {336, MSG_U16, MSG_U32};
const uint32_t s_recv337[] = {337, MSG_U16, MSG_U32, MSG_U32};
const uint32_t s_recv338[] = {338, MSG_U16, MSG_U32, MSG_U16, MSG_U8};
const uint32_t s_recv339[] = {339, MSG_U32, MSG_U8, MSG_U8};
// This shares ItemCliOnGoldNote with 341, which is one field shorter: the second value exists only
// in 340.
const uint32_t s_recv340[] = {340, MSG_U32, MSG_U32};
const uint32_t s_recv341[] = {341, MSG_U32};
const uint32_t s_recv342[] = {342, MSG_U32, MSG_U32, MSG_U32, MSG_U32};
const uint32_t s_recv343[] = {343, MSG_U8, MSG_U8};
const uint32_t s_recv344[] = {344, MSG_U32, MSG_U16};
const uint32_t s_recv345[] = {345, MSG_U32, MSG_U8};
const uint32_t s_recv346[] = {346, MSG_U32, MSG_U32};
const uint32_t s_recv347[] = {347, MSG_U16, MSG_STRUCT(7), MSG_U8, MSG_U16, MSG_U8, MSG_U16, MSG_U16, MSG_U16, MSG_U16};
const uint32_t s_recv348[] = {348, MSG_U32, MSG_U32};
// Nine fields, the same as in 350. The first is the item id and the third its type.
const uint32_t s_recv349[] = {349, MSG_U32, MSG_U32, MSG_U8, MSG_U8, MSG_U16, MSG_U16, MSG_U8, MSG_U32, MSG_U32};
const uint32_t s_recv350[] = {350, MSG_U32, MSG_U32, MSG_U8, MSG_U8, MSG_U16, MSG_U16, MSG_U8, MSG_U32, MSG_U32};
// The third field after the number is the quantity: the request test gives item 5 a stack of 3
// through it.
const uint32_t s_recv351[] = {351, MSG_U32, MSG_U32, MSG_U32, MSG_S(64), MSG_STRUCT(64), MSG_U32};
// This joins two messages in one: the nine fields of 349, then those of 351 without its leading
// item id. A field added to either of them has to be added here and in 353 as well.
const uint32_t s_recv352[] = {352,     MSG_U32, MSG_U32, MSG_U8,  MSG_U8,    MSG_U16,        MSG_U16, MSG_U8,
                              MSG_U32, MSG_U32, MSG_U32, MSG_U32, MSG_S(64), MSG_STRUCT(64), MSG_U32};
const uint32_t s_recv353[] = {353,     MSG_U32, MSG_U32, MSG_U8,  MSG_U8,    MSG_U16,        MSG_U16, MSG_U8,
                              MSG_U32, MSG_U32, MSG_U32, MSG_U32, MSG_S(64), MSG_STRUCT(64), MSG_U32};
// Message 361 has this same layout, and ItemCliOnPrompt takes both.
const uint32_t s_recv354[] = {354, MSG_U16, MSG_U32, MSG_U32_ARRAY(3)};
const uint32_t s_recv355[] = {355};
const uint32_t s_recv356[] = {356};
const uint32_t s_recv357[] = {357};
const uint32_t s_recv358[] = {358, MSG_U8};
const uint32_t s_recv359[] = {359, MSG_U16, MSG_U16};
const uint32_t s_recv360[] = {360, MSG_U8, MSG_U32};
const uint32_t s_recv361[] = {361, MSG_U16, MSG_U32, MSG_U32_ARRAY(3)};
const uint32_t s_recv362[] = {362};
const uint32_t s_recv363[] = {363};
const uint32_t s_recv364[] = {364, MSG_U8};

// Message 316 is taken and ignored: the item client has no use for it.
int OnIgnored(const void*, void*) {
    // Neither argument is read, so the message changes no item state.
    return 1;
}

// Each send definition above has one row here, and a new one needs both, because registration sees
// only this table. There is no 116, so from 117 on a row's index is not its number less 99: 117 is
// row 17.
const MsgSendDef s_sendDefs[] = {
    MSG_SEND_DEF(s_send99),  MSG_SEND_DEF(s_send100), MSG_SEND_DEF(s_send101), MSG_SEND_DEF(s_send102),
    MSG_SEND_DEF(s_send103), MSG_SEND_DEF(s_send104), MSG_SEND_DEF(s_send105), MSG_SEND_DEF(s_send106),
    MSG_SEND_DEF(s_send107), MSG_SEND_DEF(s_send108), MSG_SEND_DEF(s_send109), MSG_SEND_DEF(s_send110),
    MSG_SEND_DEF(s_send111), MSG_SEND_DEF(s_send112), MSG_SEND_DEF(s_send113), MSG_SEND_DEF(s_send114),
    MSG_SEND_DEF(s_send115), MSG_SEND_DEF(s_send117), MSG_SEND_DEF(s_send118), MSG_SEND_DEF(s_send119),
    MSG_SEND_DEF(s_send120), MSG_SEND_DEF(s_send121), MSG_SEND_DEF(s_send122), MSG_SEND_DEF(s_send123),
    MSG_SEND_DEF(s_send124), MSG_SEND_DEF(s_send125), MSG_SEND_DEF(s_send126), MSG_SEND_DEF(s_send127),
    MSG_SEND_DEF(s_send128), MSG_SEND_DEF(s_send129), MSG_SEND_DEF(s_send130), MSG_SEND_DEF(s_send131),
    MSG_SEND_DEF(s_send132), MSG_SEND_DEF(s_send133),
};
// Each row ties a layout to the handler that reads it, and the handler gets an untyped pointer, so
// the compiler does not notice when the two disagree. There is no 329, so 330 is row 21, not 22;
// look rows up by the number in their first field.
const MsgRecvDef s_recvDefs[] = {
    MSG_RECV_DEF(s_recv308, ItemCliOnAssign),
    MSG_RECV_DEF(s_recv309, ItemCliOnNotice),
    MSG_RECV_DEF(s_recv310, ItemCliOnNotice),
    MSG_RECV_DEF(s_recv311, ItemCliOnBookText),
    MSG_RECV_DEF(s_recv312, ItemCliOnQuantity),
    MSG_RECV_DEF(s_recv313, ItemCliOnNameTag),
    MSG_RECV_DEF(s_recv314, ItemCliOnFile),
    MSG_RECV_DEF(s_recv315, ItemCliOnRefused),
    MSG_RECV_DEF(s_recv316, OnIgnored),
    MSG_RECV_DEF(s_recv317, ItemCliOnItemPlaced),
    MSG_RECV_DEF(s_recv318, ItemCliOnBagCreated),
    MSG_RECV_DEF(s_recv319, ItemCliOnGold),
    MSG_RECV_DEF(s_recv320, ItemCliOnGold),
    MSG_RECV_DEF(s_recv321, ItemCliOnInventoryDestroyed),
    MSG_RECV_DEF(s_recv322, ItemCliOnBagCompacted),
    MSG_RECV_DEF(s_recv323, ItemCliOnInventoryCreated),
    MSG_RECV_DEF(s_recv324, ItemCliOnInventoryDestroyed),
    MSG_RECV_DEF(s_recv325, ItemCliOnBagItemEquipped),
    MSG_RECV_DEF(s_recv326, ItemCliOnWeaponSet),
    MSG_RECV_DEF(s_recv327, ItemCliOnActiveSet),
    MSG_RECV_DEF(s_recv328, ItemCliOnBagResized),
    MSG_RECV_DEF(s_recv330, ItemCliOnItemPlaced),
    MSG_RECV_DEF(s_recv331, ItemCliOnBagSlotsSwapped),
    MSG_RECV_DEF(s_recv332, ItemCliOnItemRemoved),
    MSG_RECV_DEF(s_recv333, ItemCliOnBagDetached),
    MSG_RECV_DEF(s_recv334, ItemCliOnGold),
    MSG_RECV_DEF(s_recv335, ItemCliOnGold),
    MSG_RECV_DEF(s_recv336, ItemCliOnHeldItem),
    MSG_RECV_DEF(s_recv337, ItemCliOnItemsSwapped),
    MSG_RECV_DEF(s_recv338, ItemCliOnBagItemUnequipped),
    MSG_RECV_DEF(s_recv339, ItemCliOnNotice),
    MSG_RECV_DEF(s_recv340, ItemCliOnGoldNote),
    MSG_RECV_DEF(s_recv341, ItemCliOnGoldNote),
    MSG_RECV_DEF(s_recv342, ItemCliOnMarketEntry),
    MSG_RECV_DEF(s_recv343, ItemCliOnMarketCommit),
    MSG_RECV_DEF(s_recv344, ItemCliOnQueued),
    MSG_RECV_DEF(s_recv345, ItemCliOnProfession),
    MSG_RECV_DEF(s_recv346, ItemCliOnConfirmed),
    MSG_RECV_DEF(s_recv347, ItemCliOnEquipSpec),
    MSG_RECV_DEF(s_recv348, ItemCliOnReplaced),
    MSG_RECV_DEF(s_recv349, ItemCliOnGeneral),
    MSG_RECV_DEF(s_recv350, ItemCliOnGeneral),
    MSG_RECV_DEF(s_recv351, ItemCliOnDetails),
    MSG_RECV_DEF(s_recv352, ItemCliOnGeneralDetails),
    MSG_RECV_DEF(s_recv353, ItemCliOnGeneralDetails),
    MSG_RECV_DEF(s_recv354, ItemCliOnPrompt),
    MSG_RECV_DEF(s_recv355, ItemCliOnNotice),
    MSG_RECV_DEF(s_recv356, ItemCliOnNotice),
    MSG_RECV_DEF(s_recv357, ItemCliOnNotice),
    MSG_RECV_DEF(s_recv358, ItemCliOnNotice),
    MSG_RECV_DEF(s_recv359, ItemCliOnAgentPair),
    MSG_RECV_DEF(s_recv360, ItemCliOnNotice),
    MSG_RECV_DEF(s_recv361, ItemCliOnPrompt),
    MSG_RECV_DEF(s_recv362, ItemCliOnNotice),
    MSG_RECV_DEF(s_recv363, ItemCliOnNotice),
    MSG_RECV_DEF(s_recv364, ItemCliOnNotice),
};
// The counts come from the arrays themselves, so adding a row needs no change here.
const MsgTables s_tables = {s_sendDefs, uint32_t(std::size(s_sendDefs)), s_recvDefs, uint32_t(std::size(s_recvDefs))};

}  // namespace

// The tables have static storage, so the pointer stays valid for the whole program. The request
// test uses it to call handlers directly, without a connection.
const MsgTables* ItemMsgGetTables() {
    return &s_tables;
}

// Must run before item messages are sent or received on the game channel; the request test calls
// it before it starts its event loop.
void ItemMsgRegister() {
    MsgTablesRegister(MSG_CHANNEL_GAME, ItemMsgGetTables());
}
