// The account client's message definitions and tables of channel 0 (accountmsg.h); unlock indexes
// beyond the unlock table never reach the account client.
#include <iterator>

#include "account/accountcli.h"
#include "account/accountmsg.h"
#include "const/constitem.h"

namespace {

// --- Server to client ---
const uint32_t s_recv15[] = {15, MSG_U16, MSG_U16, MSG_U16};
// Each definition opens with its message id, followed by one code for each field in record order.
const uint32_t s_recv16[] = {16, MSG_U8};
const uint32_t s_recv17[] = {17, MSG_U16};
const uint32_t s_recv18[] = {18, MSG_U16};
const uint32_t s_recv19[] = {19, MSG_U8};
const uint32_t s_recv20[] = {20, MSG_U8, MSG_U32, MSG_U32};
const uint32_t s_recv21[] = {21, MSG_U8, MSG_U32};
const uint32_t s_recv22[] = {22, MSG_S(122)};
const uint32_t s_recv23[] = {23, MSG_U8, MSG_U8, MSG_U32, MSG_U32, MSG_U8};
const uint32_t s_recv24[] = {24, MSG_U32_ARRAY(8)};
const uint32_t s_recv25[] = {25, MSG_U16, MSG_U8, MSG_STRUCT(64), MSG_U32};
const uint32_t s_recv26[] = {26, MSG_U16, MSG_STRUCT(64), MSG_U32};
const uint32_t s_recv27[] = {27};
const uint32_t s_recv28[] = {28, MSG_U16, MSG_U8};
const uint32_t s_recv29[] = {29, MSG_U32_ARRAY(128)};

int OnMessage(const void* record, void*) {
    AccountCliReceive(record);
    return 1;
}

// Message 25: unlocks added to the account, each an index of the unlock table.
struct UnlocksAdded {
    // The record spends a full 32-bit word on each field, even on those declared MSG_U16 and
    // MSG_U8 in s_recv25, so the members must keep that definition's order.
    uint32_t id;
    uint32_t value;
    uint32_t kind;
    uint32_t count;
    uint32_t unlocks[64];
};
// Four words and 64 indexes make 16 + 256 = 272 bytes; a change to s_recv25 has to be matched
// here.
static_assert(sizeof(UnlocksAdded) == 272, "account message 25 is 272 bytes");

// The indexes are checked before AccountCliReceive sees the record: one bad index drops the whole
// message, good entries included, so a list is never half applied. A count of zero is passed on.
int OnUnlocksAdded(const void* record, void*) {
    const UnlocksAdded* msg = static_cast<const UnlocksAdded*>(record);
    for (uint32_t i = 0; i < msg->count; ++i) {
        if (msg->unlocks[i] >= ITEM_PVP_UNLOCK_COUNT)
            return MsgWarnIgnored(msg->id, "unlock index", msg->unlocks[i]);
    }
    AccountCliReceive(record);
    return 1;
}

const MsgRecvDef s_recvDefs[] = {
    MSG_RECV_DEF(s_recv15, OnMessage), MSG_RECV_DEF(s_recv16, OnMessage),      MSG_RECV_DEF(s_recv17, OnMessage),
    MSG_RECV_DEF(s_recv18, OnMessage), MSG_RECV_DEF(s_recv19, OnMessage),      MSG_RECV_DEF(s_recv20, OnMessage),
    MSG_RECV_DEF(s_recv21, OnMessage), MSG_RECV_DEF(s_recv22, OnMessage),      MSG_RECV_DEF(s_recv23, OnMessage),
    MSG_RECV_DEF(s_recv24, OnMessage), MSG_RECV_DEF(s_recv25, OnUnlocksAdded), MSG_RECV_DEF(s_recv26, OnMessage),
    MSG_RECV_DEF(s_recv27, OnMessage), MSG_RECV_DEF(s_recv28, OnMessage),      MSG_RECV_DEF(s_recv29, OnMessage),
};
// The null pointer and zero are the empty send side. The receive count follows the array, so a new
// row needs no second edit.
const MsgTables s_tables = {nullptr, 0, s_recvDefs, uint32_t(std::size(s_recvDefs))};

}  // namespace

const MsgTables* AccountMsgGetTables() {
    return &s_tables;
}

void AccountMsgRegister() {
    MsgTablesRegister(MSG_CHANNEL_GAME, AccountMsgGetTables());
}
