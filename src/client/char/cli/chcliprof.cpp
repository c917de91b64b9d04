// The professions of character agents and the secondary professions the server offers them
// (chcliapi.h), with the receive entries of messages 181 and 182 (chcliint.h).
#include "base/rtl/log.h"
#include "client/char/cli/chcliagenttable.h"
#include "client/char/cli/chcliint.h"
#include "client/char/cli/chcliui.h"
#include "engine/const/constskill.h"
#include "engine/frame/frame.h"
#include "engine/net/msg/msg.h"

namespace {

// Keeps one profession record per agent in the context's professionArray, sorted by agent id so
// that every lookup is a sorted search. Message 182 ends in CharCliProfessionSet, which makes or
// updates a record, and message 181 only adds the secondary bits to a record that exists, so an
// agent's professions must come first. Both setters broadcast the change after storing it. The
// queries read the same array and answer a default for an agent without a record.
CharCliProfession* FindProfession(uint32_t agent) {
    uint32_t index = 0;
    return ArraySortedFind(ICharCliGetContext()->professionArray, agent, &index);
}

}  // namespace

void CharCliProfessionSet(uint32_t agent, uint32_t primary, uint32_t secondary) {
    TArray<CharCliProfession>& professions = ICharCliGetContext()->professionArray;
    uint32_t index = 0;
    CharCliProfession* record = ArraySortedFind(professions, agent, &index);
    // The failed search leaves in index the place where the agent belongs, so inserting there
    // keeps the array sorted.
    if (!record)
        record = ICharCliArrayInsert(professions, index, CharCliProfession{agent, 0, 0, 0});
    // Only the two professions are overwritten; the secondary bits of an existing record stay as
    // they were.
    record->primary = primary;
    record->secondary = secondary;
    uint32_t message[3] = {agent, primary, secondary};
    FrameBroadcast(UI_MSG_CHAR_PROFESSION_CHANGED, message, 0);
}

void CharCliProfessionSetSecondaryBits(uint32_t agent, uint32_t bits) {
    CharCliProfession* record = FindProfession(agent);
    // No record is made here, since its professions would be unknown; the bits are logged and
    // dropped.
    if (!record) {
        LogMsg(2, "OnProfessionSecondaryBits (agent %d, secondaryBits %d): Agent not found in sort array", agent, bits);
        return;
    }
    record->secondaryBits = bits;
    uint32_t message[2] = {agent, bits};
    FrameBroadcast(UI_MSG_PROFESSION_SECONDARY_BITS, message, 0);
}

void ICharCliProfessionRemove(CharCliContext* context, uint32_t agent) {
    uint32_t index = 0;
    // The ordered delete closes the gap without disturbing the sort order the searches rely on. An
    // agent without a record changes nothing.
    if (ArraySortedFind(context->professionArray, agent, &index))
        context->professionArray.DeleteOrdered(index);
}

uint32_t CharCliAgentGetPrimaryProfession(uint32_t agent) {
    const CharCliProfession* record = FindProfession(agent);
    return record ? record->primary : CHAR_PROFESSION_UNKNOWN;
}

uint32_t CharCliAgentGetSecondaryProfession(uint32_t agent) {
    const CharCliProfession* record = FindProfession(agent);
    return record ? record->secondary : CHAR_PROFESSION_UNKNOWN;
}

uint32_t CharCliAgentGetProfessionFlags(uint32_t agent) {
    const CharCliProfession* record = FindProfession(agent);
    return record ? record->secondaryBits : 0;
}

uint32_t CharCliAgentHasProfession(uint32_t agent, uint32_t profession) {
    const CharCliProfession* record = FindProfession(agent);
    // An agent without a record answers 0 whatever is asked, even CHAR_PROFESSION_UNKNOWN, which
    // the two getters above would return for it.
    return record && (record->primary == profession || record->secondary == profession) ? 1 : 0;
}

// --- Receive entries ---

namespace {

struct SecondaryBitsRecord {
    uint32_t id;
    uint32_t agent;
    uint32_t bits;
};

struct ProfessionRecord {
    uint32_t id;
    uint32_t agent;
    uint32_t primary;
    uint32_t secondary;
    uint32_t unused;
};

}  // namespace

int ICharCliOnProfessionSecondaryBits(const void* record, void*) {
    const SecondaryBitsRecord* msg = static_cast<const SecondaryBitsRecord*>(record);
    if (!ICharCliBadAgent(msg->id, msg->agent))
        CharCliProfessionSetSecondaryBits(msg->agent, msg->bits);
    return 1;
}

// Message 182: the attributes the agent is shown follow its professions.
int ICharCliOnProfessionSet(const void* record, void*) {
    const ProfessionRecord* msg = static_cast<const ProfessionRecord*>(record);
    if (ICharCliBadAgent(msg->id, msg->agent))
        return 1;
    // Both professions are checked before anything is stored, so a message with one bad value
    // leaves the record untouched.
    if (msg->primary >= CHAR_PROFESSIONS)
        return MsgWarnIgnored(msg->id, "primary profession", msg->primary);
    if (msg->secondary >= CHAR_PROFESSIONS)
        return MsgWarnIgnored(msg->id, "secondary profession", msg->secondary);
    CharCliProfessionSet(msg->agent, msg->primary, msg->secondary);
    // Has to follow the set, because the refresh is meant to see the new professions.
    ICharCliAttribRefreshKnown(msg->agent);
    return 1;
}
