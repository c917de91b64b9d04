// The account client's message definitions and tables of channel 0 (accountmsg.h): each entry
// calls its operation; unlock indexes beyond the unlock table never reach the account client.
#include <cstring>
#include <iterator>

#include "client/account/accountcli.h"
#include "client/account/accountmsg.h"
#include "engine/const/constitem.h"
#include "engine/frame/frame.h"

namespace {

// --- Server to client ---
const uint32_t s_recv15[] = {15, MSG_U16, MSG_U16, MSG_U16};
// Each definition starts with the message id, then gives the kinds of its fields in order. The
// records below hold one 32-bit word for the id and one for each plain field, even for MSG_U8 and
// MSG_U16, so a definition and its record struct must change together.
const uint32_t s_recv16[] = {16, MSG_U8};
const uint32_t s_recv17[] = {17, MSG_U16};
const uint32_t s_recv18[] = {18, MSG_U16};
const uint32_t s_recv19[] = {19, MSG_U8};
const uint32_t s_recv20[] = {20, MSG_U8, MSG_U32, MSG_U32};
const uint32_t s_recv21[] = {21, MSG_U8, MSG_U32};
const uint32_t s_recv22[] = {22, MSG_S(122)};
const uint32_t s_recv23[] = {23, MSG_U8, MSG_U8, MSG_U32, MSG_U32, MSG_U8};
// An array field fills two members of the record, the count and then room for the full number of
// words (Words8).
const uint32_t s_recv24[] = {24, MSG_U32_ARRAY(8)};
const uint32_t s_recv25[] = {25, MSG_U16, MSG_U8, MSG_STRUCT(64), MSG_U32};
const uint32_t s_recv26[] = {26, MSG_U16, MSG_STRUCT(64), MSG_U32};
const uint32_t s_recv27[] = {27};
const uint32_t s_recv28[] = {28, MSG_U16, MSG_U8};
const uint32_t s_recv29[] = {29, MSG_U32_ARRAY(128)};

int OnNotBuilt(const void* record, void*) {
    AccountCliReceive(record);
    return 1;
}

// Record of messages 16 to 19, whose single field lands in `a` whatever its width in the message.
struct OneWord {
    uint32_t id, a;
};
// Record of messages 21 and 28.
struct TwoWords {
    uint32_t id, a, b;
};
struct ThreeWords {
    uint32_t id, a, b, c;
};
// Record of message 23; its members follow the field order of s_recv23.
struct HeroAdded {
    uint32_t id, hero, value, look1, look2, quiet;
};
struct Words8 {
    uint32_t id, count, words[8];
};
struct Words128 {
    uint32_t id, count, words[128];
};
// Record of message 25. The member order is not that of the arguments of AccountCliUnlockAdd:
// `quiet` comes before the words here and last there.
struct UnlockAdded {
    uint32_t id, unlockIndex, quiet, count, words[64];
};
// Id, index, quiet and count are 4 words, the modifiers 64: 68 * 4 = 272 bytes.
static_assert(sizeof(UnlockAdded) == 272, "account message 25 is 272 bytes");
struct UnlockPending {
    uint32_t id, unlockIndex, count, words[64];
};
// One word less than message 25, as there is no `quiet`: 67 * 4 = 268 bytes.
static_assert(sizeof(UnlockPending) == 268, "account message 26 is 268 bytes");
struct Text {
    uint32_t id;
    wchar_t text[122];
};

// Views a record as struct T without a check; the pairing of definition and handler in s_recvDefs
// is what makes T the right one.
template <class T>
const T* As(const void* record) {
    return static_cast<const T*>(record);
}

const uint32_t UI_MSG_ACCOUNT_TEXT = 0x100000C4;

// Keeps an index the unlock table does not have from the account client: ITEM_PVP_UNLOCK_COUNT
// itself is already refused, with a warning that names the message. Messages 17, 25 and 26 carry
// such an index and go through here.
bool UnlockFits(uint32_t id, uint32_t unlockIndex) {
    if (unlockIndex < ITEM_PVP_UNLOCK_COUNT)
        return true;
    MsgWarnIgnored(id, "unlock index", unlockIndex);
    return false;
}

int OnHeroRemoved(const void* record, void*) {
    AccountCliHeroUnlockRemove(As<OneWord>(record)->a);
    return 1;
}

// A refused index still returns 1, as the other handlers do; the message is dropped and nothing
// else happens.
int OnUnlockRemoved(const void* record, void*) {
    const OneWord* msg = As<OneWord>(record);
    if (UnlockFits(msg->id, msg->a))
        AccountCliUnlockRemove(msg->a);
    return 1;
}

int OnSkillRemoved(const void* record, void*) {
    AccountCliSkillUnlockRemove(As<OneWord>(record)->a);
    return 1;
}

// The payload is the text inside the record itself, not a copy, so a listener that wants to keep
// it must copy it during the broadcast.
int OnText(const void* record, void*) {
    FrameBroadcast(UI_MSG_ACCOUNT_TEXT, const_cast<wchar_t*>(As<Text>(record)->text), 0);
    return 1;
}

// One message gives two notices, UI_MSG_ACCOUNT_VALUE first. The second has the shape of message
// 20 with its last two words 0, so a listener of UI_MSG_ACCOUNT_VALUES hears of both messages.
int OnValue(const void* record, void*) {
    const OneWord* msg = As<OneWord>(record);
    AccountCliValueNotice(UI_MSG_ACCOUNT_VALUE, msg->a, 0, 0);
    AccountCliValueNotice(UI_MSG_ACCOUNT_VALUES, msg->a, 0, 0);
    return 1;
}

int OnValues(const void* record, void*) {
    const ThreeWords* msg = As<ThreeWords>(record);
    AccountCliValueNotice(UI_MSG_ACCOUNT_VALUES, msg->a, msg->b, msg->c);
    return 1;
}

int OnValuePair(const void* record, void*) {
    const TwoWords* msg = As<TwoWords>(record);
    AccountCliValueNotice(UI_MSG_ACCOUNT_VALUE_PAIR, msg->a, msg->b, 0);
    return 1;
}

int OnHeroAdded(const void* record, void*) {
    const HeroAdded* msg = As<HeroAdded>(record);
    AccountCliHeroUnlockAdd(msg->hero, msg->value, msg->look1, msg->look2, msg->quiet);
    return 1;
}

int OnHeroesSet(const void* record, void*) {
    const Words8* msg = As<Words8>(record);
    AccountCliHeroUnlocksSet(msg->count, msg->words);
    return 1;
}

int OnUnlockAdded(const void* record, void*) {
    const UnlockAdded* msg = As<UnlockAdded>(record);
    if (!UnlockFits(msg->id, msg->unlockIndex))
        return 1;
    uint32_t words[64];
    std::memcpy(words, msg->words, msg->count * sizeof(uint32_t));
    AccountCliUnlockAdd(msg->unlockIndex, msg->count, words, msg->quiet);
    return 1;
}

// Adds to the pending list only; the live list changes when message 27 commits it.
int OnUnlockPending(const void* record, void*) {
    const UnlockPending* msg = As<UnlockPending>(record);
    if (!UnlockFits(msg->id, msg->unlockIndex))
        return 1;
    uint32_t words[64];
    std::memcpy(words, msg->words, msg->count * sizeof(uint32_t));
    AccountCliUnlockPendingAdd(msg->unlockIndex, msg->count, words);
    return 1;
}

// Message 27 has no fields, so the record is not looked at; its arrival is the signal that the
// list sent by message 26 is complete.
int OnUnlocksCommitted(const void*, void*) {
    AccountCliUnlockCommit();
    return 1;
}

int OnSkillAdded(const void* record, void*) {
    const TwoWords* msg = As<TwoWords>(record);
    AccountCliSkillUnlockAdd(msg->a, msg->b);
    return 1;
}

int OnSkillsSet(const void* record, void*) {
    const Words128* msg = As<Words128>(record);
    AccountCliSkillUnlocksSet(msg->count, msg->words);
    return 1;
}

// Ties each definition to its handler. A handler casts the record to a fixed struct, so an entry
// moved to another definition would read the wrong fields.
const MsgRecvDef s_recvDefs[] = {
    MSG_RECV_DEF(s_recv15, OnNotBuilt),
    MSG_RECV_DEF(s_recv16, OnHeroRemoved),
    MSG_RECV_DEF(s_recv17, OnUnlockRemoved),
    MSG_RECV_DEF(s_recv18, OnSkillRemoved),
    MSG_RECV_DEF(s_recv19, OnValue),
    MSG_RECV_DEF(s_recv20, OnValues),
    MSG_RECV_DEF(s_recv21, OnValuePair),
    MSG_RECV_DEF(s_recv22, OnText),
    MSG_RECV_DEF(s_recv23, OnHeroAdded),
    MSG_RECV_DEF(s_recv24, OnHeroesSet),
    MSG_RECV_DEF(s_recv25, OnUnlockAdded),
    MSG_RECV_DEF(s_recv26, OnUnlockPending),
    MSG_RECV_DEF(s_recv27, OnUnlocksCommitted),
    MSG_RECV_DEF(s_recv28, OnSkillAdded),
    MSG_RECV_DEF(s_recv29, OnSkillsSet),
};
// The null pointer and 0 are the empty client-to-server half; the receive count follows the array,
// so a new entry needs no change here.
const MsgTables s_tables = {nullptr, 0, s_recvDefs, uint32_t(std::size(s_recvDefs))};

}  // namespace

const MsgTables* AccountMsgGetTables() {
    return &s_tables;
}

void AccountMsgRegister() {
    MsgTablesRegister(MSG_CHANNEL_GAME, AccountMsgGetTables());
}
