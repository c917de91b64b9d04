// The guild transaction manager of guildtrans.h.
#include "ui/game/guild/guildtrans.h"

#include "base/rtl/array.h"
#include "base/rtl/assertion.h"
#include "base/rtl/mem.h"
#include "base/rtl/str.h"
#include "client/comm/commcli.h"
#include "client/guild/guildcli.h"
#include "engine/text/text.h"
#include "ui/uiapi.h"
#include "ui/uierror.h"

namespace {

// Carries a guild transaction from issue to result. GuildTransMgrIssue numbers a record, adds it
// to the pending list and calls the guild client through the type's row in s_transDef;
// GuildTransMgrComplete finds the record by id, removes it and tells the player. The two share
// only the one manager, which must exist before either is called. A completion can run inside the
// issue that caused it, so list positions are not kept across calls to other code.
const uint32_t GUILD_TRANS_NAME_CHARS = 32;
const uint32_t PENDING_GROWTH = 3;
const uint32_t CHAT_CHANNEL_GUILD = 10;
const uint32_t SOUND_JOINED_GUILD = 134892;

// Failure texts without a row of their own: a refused name, respectively any other code.
const uint32_t RESULT_NAME_REFUSED = 11;
const uint32_t TEXT_NAME_REFUSED = 71292;
// The last resort, which takes the type's name, the remembered name and the raw code.
const uint32_t TEXT_FAILED = 617;
// A result code that ends a type's failure list.
const uint32_t RESULT_END = 0;

struct FailureText {
    uint32_t code;
    uint32_t text;
};

// How each type reaches the guild client: by a name, by an index or without an operand.
struct TransDef {
    // Each row from 1 on sets exactly one of these three pointers, and Send picks the call by
    // which one is set.
    void (*byName)(const wchar_t* name, uint32_t transaction);
    void (*byIndex)(uint32_t index, uint32_t transaction);
    void (*plain)(uint32_t transaction);
    // Used only inside the generic failure text, to say what was attempted.
    uint32_t typeNameText;
    uint32_t successText;
    // Unused entries are zero, and the first of them ends the list. The longest list has ten
    // entries, so one end entry remains; a longer list needs a larger array.
    FailureText failures[11];  // ended by RESULT_END
    uint32_t otherFailureText;  // for any code the list lacks; 0: the generic texts
};

// Indexed by GuildTransType, so the rows must keep the enum's order: GUILD_TRANS_REQUEST_182 is 11
// and its row is the twelfth, after the empty one for GUILD_TRANS_NONE. A row left out at the end
// would compile and be all zero. Some types share a client function, such as the two accepts, and
// differ only in their texts.
const TransDef s_transDef[GUILD_TRANSACTIONS] = {
    {},
    {GuildCliRequest177, nullptr, nullptr, 595, 1836, {{25, 619}, {26, 620}, {29, 621}}, 0},
    {GuildCliRequest178, nullptr, nullptr, 596, 1837, {{25, 622}, {26, 623}}, 0},
    {nullptr, nullptr, GuildCliLeaveGuild, 605, 27934, {{10, 1852}, {19, 643}}, 641},
    {nullptr, GuildCliAcceptInvite, nullptr, 593, 1846, {{3, 34372}, {17, 642}}, 0},
    {nullptr, GuildCliAcceptInvite, nullptr, 592, 1845, {{17, 1835}}, 0},
    {GuildCliInviteAlliance, nullptr, nullptr, 599, 27935,
     {{3, 1842}, {4, 32230}, {5, 1843}, {6, 32926}, {7, 28236}, {13, 28234}, {15, 28235}, {22, 31698},
      {23, 28237}, {25, 632}},
     0},
    {nullptr, GuildCliDeclineInvite, nullptr, 594, 27932, {{3, 34372}, {17, 642}}, 0},
    {nullptr, GuildCliDeclineInvite, nullptr, 607, 27933, {{17, 1835}}, 0},
    {GuildCliInviteGuest, nullptr, nullptr, 598, 1840,
     {{12, 629}, {14, 625}, {15, 626}, {16, 628}, {18, 627}, {21, 630}, {23, 631}, {25, 632}, {26, 633}},
     0},
    {GuildCliInviteMember, nullptr, nullptr, 600, 1841,
     {{12, 629}, {14, 625}, {15, 626}, {16, 628}, {18, 627}, {21, 630}, {23, 631}, {25, 632}, {26, 633}},
     0},
    {GuildCliRequest182, nullptr, nullptr, 602, 1847, {{19, 643}, {25, 634}, {26, 635}}, 0},
    {nullptr, GuildCliRequest183, nullptr, 603, 1848, {{13, 28239}, {25, 28238}}, 0},
    {GuildCliRequest184, nullptr, nullptr, 604, 1849, {{19, 643}, {25, 634}, {26, 635}}, 0},
    {nullptr, nullptr, GuildCliLeaveAlliance, 610, 27936, {{20, 28240}}, 0},
    {nullptr, nullptr, GuildCliLeaveGuild, 624, 27937, {{19, 643}, {20, 28241}}, 0},
    {GuildCliRequest187, nullptr, nullptr, 606, 1851, {{25, 637}, {26, 638}, {29, 639}}, 0},
    {GuildCliCancelInviteAlliance, nullptr, nullptr, 27532, 27938, {{17, 1838}, {25, 1839}}, 0},
    {GuildCliCancelInviteMember, nullptr, nullptr, 27533, 27939, {{17, 27928}, {25, 27929}}, 0},
};

struct PendingTrans {
    GuildTransType type;
    uint32_t id;
    // Empty when the issuer gave no name; TellSuccess then leaves out the parameter.
    wchar_t name[GUILD_TRANS_NAME_CHARS];
};

struct GuildTransMgr {
    // Starts at 1 because GuildTransMgrIssue answers 0 for a transaction that is no longer
    // pending.
    uint32_t nextId = 1;
    TArray<PendingTrans> pending{PENDING_GROWTH};
};

GuildTransMgr* s_transactionMgr = nullptr;

// The index of the pending record of `id`, or the count when there is none.
uint32_t FindPending(uint32_t id) {
    const TArray<PendingTrans>& pending = s_transactionMgr->pending;
    uint32_t index = 0;
    while (index < pending.Count() && pending[index].id != id)
        ++index;
    return index;
}

void Send(const TransDef& def, const GuildTransOperand* operand, uint32_t id) {
    if (def.plain) {
        // An operand for a type that takes none is a caller's mistake, just as a missing one is
        // below.
        ASSERT_MSG(!operand, "!operand");
        def.plain(id);
        return;
    }
    ASSERT_MSG(operand, "operand");
    if (def.byIndex) {
        def.byIndex(operand->index, id);
        return;
    }
    ASSERT_MSG(operand->name, "operand->name");
    // The client gets the caller's own string, not the record's copy, which may have been cut to
    // fit its array.
    def.byName(operand->name, id);
}

// The type's list comes first, then the type's own fallback, then the generic texts. Code 11 thus
// gives 641 for GUILD_TRANS_LEAVE_AS_LEADER, which has a fallback, but 71292 for
// GUILD_TRANS_REQUEST_177, which has none; code 99 for the latter gives 617.
const wchar_t* FailureMessage(const PendingTrans& record, uint32_t code) {
    const TransDef& def = s_transDef[record.type];
    for (const FailureText* failure = def.failures; failure->code != RESULT_END; ++failure) {
        if (failure->code == code)
            return TextEncodeArgs(failure->text, TEXT_PARAM_STR1, record.name, TEXT_PARAM_END);
    }
    if (def.otherFailureText)
        return TextEncodeArgs(def.otherFailureText, TEXT_PARAM_STR1, record.name, TEXT_PARAM_END);
    if (code == RESULT_NAME_REFUSED)
        return TextEncodeArgs(TEXT_NAME_REFUSED, TEXT_PARAM_STR1, record.name, TEXT_PARAM_END);
    return TextEncodeArgs(TEXT_FAILED, TEXT_PARAM_SEG1, TextEncode(def.typeNameText), TEXT_PARAM_STR2, record.name,
                          TEXT_PARAM_NUM1, code, TEXT_PARAM_END);
}

void TellSuccess(const PendingTrans& record) {
    uint32_t text = s_transDef[record.type].successText;
    CommCliPrint(CHAT_CHANNEL_GUILD, record.name[0] ? TextEncodeArgs(text, TEXT_PARAM_STR1, record.name, TEXT_PARAM_END)
                                                    : TextEncode(text));
    // Joining as a member only; GUILD_TRANS_ACCEPT_INVITE uses the same client function but stays
    // silent.
    if (record.type == GUILD_TRANS_ACCEPT_MEMBERSHIP)
        UiPlaySound(SOUND_JOINED_GUILD, false);
}

}  // namespace

void GuildTransMgrCreate() {
    ASSERT_MSG(!s_transactionMgr, "!s_transactionMgr");
    s_transactionMgr = MemNewObject<GuildTransMgr>(__FILE__, __LINE__);
}

void GuildTransMgrDestroy() {
    MemDeleteObject(s_transactionMgr);
    // Null again, so that GuildTransMgrCreate can make a new manager.
    s_transactionMgr = nullptr;
}

uint32_t GuildTransMgrIssue(GuildTransType type, const GuildTransOperand* operand, const wchar_t* name) {
    ASSERT_MSG(s_transactionMgr, "s_transactionMgr");
    ASSERT_MSG(type > GUILD_TRANS_NONE && type < GUILD_TRANSACTIONS, "type > TRANSACTION_NONE && type < TRANSACTIONS");
    // The id is spent even if the request is refused, so no two transactions of one manager share
    // a number.
    PendingTrans record = {type, s_transactionMgr->nextId++, {}};
    if (name)
        StrCopy(record.name, name, GUILD_TRANS_NAME_CHARS);
    // The record must be in the list before Send: a refusal completes inside that call, and
    // without a record it would be ignored and the player told nothing.
    s_transactionMgr->pending.Add(record);
    // A request the guild client refuses is answered, and so completed, before it returns.
    Send(s_transDef[type], operand, record.id);
    // Looks the id up afresh, since completions during Send may have removed this record or moved
    // it.
    return FindPending(record.id) < s_transactionMgr->pending.Count() ? record.id : 0;
}

void GuildTransMgrComplete(uint32_t id, uint32_t code) {
    ASSERT_MSG(s_transactionMgr, "s_transactionMgr");
    uint32_t index = FindPending(id);
    // Also catches a second result for the same id, as the first one removed the record.
    if (index == s_transactionMgr->pending.Count())
        return;
    // Forgotten before the player is told: what the chat line or the dialog sets off may issue
    // again, which may move the records.
    const PendingTrans record = s_transactionMgr->pending[index];
    // The order of the list carries no meaning, because records are found by id alone.
    s_transactionMgr->pending.DeleteUnordered(index);
    if (code == GUILD_RESULT_SUCCESS)
        TellSuccess(record);
    else
        UiMsgDialogCreate(0, 0, FailureMessage(record, code), false, false);
}
