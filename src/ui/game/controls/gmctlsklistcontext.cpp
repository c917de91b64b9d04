// The skill lists' group memory of gmctlsklistcontext.h.
#include "ui/game/controls/gmctlsklistcontext.h"

#include <cstddef>

#include "base/rtl/assertion.h"
#include "base/rtl/hash.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "client/char/cli/chcliapi.h"
#include "client/mission/missioncli.h"
#include "client/party/partycli.h"
#include "engine/frame/frame.h"

namespace {

// The three values together name a group: the same `groupValue` under another preference type or
// sort method is a different group with a state of its own.
struct SkListGroupKey {
    uint32_t prefType;
    uint32_t sortMethod;
    uint32_t groupValue;
};

// The key's twelve bytes through the table-driven byte hash.
struct SkListGroupKeyHash {
    using Arg = const SkListGroupKey&;
    SkListGroupKey m_value;
    // Feeds each word to `HashStep` low byte first, so a `groupValue` of 7 contributes 7, 0, 0, 0.
    // Shifting instead of reading memory keeps the result independent of the machine's byte order.
    // A field added to the key belongs both here and in `Equals`.
    static uint32_t Hash(const SkListGroupKey& key) {
        const uint32_t words[] = {key.prefType, key.sortMethod, key.groupValue};
        uint32_t hash = HASH_SEED;
        for (uint32_t word : words) {
            for (uint32_t shift = 0; shift < 32; shift += 8)
                hash = HashStep(hash, uint8_t(word >> shift));
        }
        return hash;
    }
    bool Equals(const SkListGroupKey& key) const {
        return m_value.prefType == key.prefType && m_value.sortMethod == key.sortMethod &&
               m_value.groupValue == key.groupValue;
    }
};

struct SkListGroupRecord {
    SkListGroupKeyHash m_key;
    THashLink<SkListGroupRecord> m_link;
    uint32_t open;
};

struct SkListUser {
    // The table reaches a record's link by its byte offset, so records are linked in place. They
    // are heap objects that `SkListContext::Empty` has to unlink and delete.
    THashTable<SkListGroupRecord, SkListGroupKeyHash> groups{int32_t(offsetof(SkListGroupRecord, m_link))};
    // Bit a while the user has points in attribute a.
    uint64_t attributesWithPoints = 0;
};
// `SkillListContextUpdateAttribute` shifts a 64-bit one by the attribute number, which is
// undefined for a shift of 64 or more.
static_assert(CHAR_ATTRIBS <= 64, "one bit per attribute");

struct SkListContext {
    SkListUser users[SKILL_LIST_USERS];

    ~SkListContext() { Empty(); }
    void Empty() {
        for (SkListUser& user : users) {
            // Takes the head anew each round because the previous one has just been deleted; a
            // record leaves the table before its memory goes.
            while (SkListGroupRecord* record = user.groups.Head()) {
                user.groups.Remove(record);
                MemDeleteObject(record);
            }
            // The bits must go with the records. A bit left set would make the next update of an
            // attribute with points look unchanged, and its group would stay at the closed
            // default.
            user.attributesWithPoints = 0;
        }
    }
};

SkListContext s_skListContext;

const uint32_t SK_LIST_USER_CONTROLLED = 0;
// One past the last valid index, so a result of `SkListContextUserOf` must be compared with it
// before it indexes `users`.
const uint32_t SK_LIST_USER_NONE = SKILL_LIST_USERS;

// The controlled character is user 0; a hero's user is its id (1 to CHAR_HEROES).
uint32_t SkListContextUserOf(uint32_t agent) {
    // Agent 0 is excluded first: with no controlled character the right side is 0 as well, and the
    // two would match.
    if (agent && agent == CharCliAgentGetControlled())
        return SK_LIST_USER_CONTROLLED;
    const CharCliHeroActive* hero = CharCliHeroFindAgent(agent);
    // Id 0 would share the controlled character's slot, and an id from `SKILL_LIST_USERS` on would
    // index past the array.
    if (hero && hero->hero && hero->hero < SKILL_LIST_USERS)
        return hero->hero;
    return SK_LIST_USER_NONE;
}

// Preference type none equals the limit (5) and fails here, so the functions that accept it return
// before calling this.
void SkListContextCheckKey(uint32_t prefType, uint32_t sortMethod) {
    ASSERT_MSG(prefType < GM_CTL_SKILL_LIST_PREF_TYPES, "m_prefType < GM_CTL_SKILL_LIST_PREF_TYPES");
    ASSERT_MSG(sortMethod < SKILL_LIST_SORT_METHODS, "m_sortMethod < SKILL_LIST_SORT_METHODS");
}

// The default is computed from the key alone: {1, 0, 7} is an attribute group and starts closed,
// while {1, 3, 7} and {2, 0, 7} start open. Values from `CHAR_ATTRIBS` on name no attribute and
// start open too.
uint32_t SkListContextDefaultOpen(const SkListGroupKey& key) {
    bool attributeGroup = key.prefType == GM_CTL_SKILL_LIST_PREF_TYPE_ATTRIBUTES &&
                          key.sortMethod == SKILL_LIST_SORT_ATTRIBUTE && key.groupValue < CHAR_ATTRIBS;
    return attributeGroup ? 0 : 1;
}

// Call only after `Find` returned nothing for the key, otherwise two records would compete for one
// group. The record starts at the default, so `SkListContextStore` afterwards sees a change only
// when the new state differs from it.
SkListGroupRecord* SkListContextAddRecord(SkListUser* user, const SkListGroupKey& key) {
    auto* record = MemNewObject<SkListGroupRecord>(__FILE__, __LINE__);
    record->m_key.m_value = key;
    record->open = SkListContextDefaultOpen(key);
    user->groups.Add(record, SkListGroupKeyHash::Hash(key));
    return record;
}

void SkListContextStore(SkListGroupRecord* record, uint32_t open, uint32_t agent) {
    if (record->open == open)
        return;
    // Stored before the broadcast, so a receiver that asks `SkillListContextIsGroupOpen` gets the
    // new state. The message is a local copy, valid only while the broadcast runs.
    record->open = open;
    const SkListGroupKey& key = record->m_key.m_value;
    GmCtlSkListGroupOpen change = {agent, key.prefType, key.sortMethod, key.groupValue, open};
    FrameBroadcast(UI_MSG_SKILL_LIST_GROUP_OPEN, &change, 0);
}

}  // namespace

uint32_t SkillListContextIsGroupOpen(uint32_t agent, uint32_t prefType, uint32_t sortMethod, uint32_t groupValue) {
    if (!agent || prefType == GM_CTL_SKILL_LIST_PREF_TYPE_NONE)
        return 1;
    SkListContextCheckKey(prefType, sortMethod);
    const SkListGroupKey key = {prefType, sortMethod, groupValue};
    uint32_t user = SkListContextUserOf(agent);
    if (user == SK_LIST_USER_NONE)
        return SkListContextDefaultOpen(key);
    // Asking never creates a record; only a stored change does.
    const SkListGroupRecord* record = s_skListContext.users[user].groups.Find(key);
    return record ? record->open : SkListContextDefaultOpen(key);
}

void SkillListContextSetGroupOpen(uint32_t user, uint32_t prefType, uint32_t sortMethod, uint32_t groupValue,
                                  uint32_t open, uint32_t agent) {
    SkListContextCheckKey(prefType, sortMethod);
    ASSERT_MSG(user < SKILL_LIST_USERS, "skillListUser < SkillListContext::SKILL_LIST_USERS");
    // Keeps a bad user from indexing past the array should the assertion let the program go on.
    if (user >= SKILL_LIST_USERS)
        return;
    const SkListGroupKey key = {prefType, sortMethod, groupValue};
    SkListUser* listUser = &s_skListContext.users[user];
    SkListGroupRecord* record = listUser->groups.Find(key);
    // Without a record the group is already at its default, so there is nothing to store or
    // broadcast. A record once made stays, even back at the default, until the context is emptied.
    if (!record && open == SkListContextDefaultOpen(key))
        return;
    if (!record)
        record = SkListContextAddRecord(listUser, key);
    SkListContextStore(record, open, agent);
}

void SkillListContextToggleGroup(uint32_t agent, uint32_t prefType, uint32_t sortMethod, uint32_t groupValue) {
    // A list without memory keeps every group open: a click has nothing to change.
    if (!agent || prefType == GM_CTL_SKILL_LIST_PREF_TYPE_NONE)
        return;
    SkListContextCheckKey(prefType, sortMethod);
    uint32_t user = SkListContextUserOf(agent);
    // A list can outlive the hero it shows (the server deactivated it): nobody to remember for.
    if (user == SK_LIST_USER_NONE) {
        LogMsg(1, "SkillListContextToggleGroup: agent %u is neither the controlled character nor a hero", agent);
        return;
    }
    const SkListGroupKey key = {prefType, sortMethod, groupValue};
    SkListUser* listUser = &s_skListContext.users[user];
    SkListGroupRecord* record = listUser->groups.Find(key);
    if (!record)
        record = SkListContextAddRecord(listUser, key);
    // The flip works on 0 and 1 only, so callers of `SkillListContextSetGroupOpen` must pass no
    // other value.
    SkListContextStore(record, record->open ^ 1, agent);
}

// Acts only when having points changes, so a group the player toggled by hand keeps its state
// while the rank merely rises or falls. Going from 0 to 1 point sets the bit and opens the group,
// 1 to 2 returns early, and back to 0 clears the bit and closes it.
void SkillListContextUpdateAttribute(uint32_t agent, uint32_t attribute) {
    if (attribute >= CHAR_ATTRIBS) {
        LogMsg(1, "SkillListContextUpdateAttribute: attribute %u beyond the table", attribute);
        return;
    }
    uint32_t user = SkListContextUserOf(agent);
    if (user == SK_LIST_USER_NONE)
        return;
    const CharCliAttribEntry* entry = CharCliAgentGetAttrib(agent, attribute);
    bool hasPoints = entry && entry->baseValue;
    uint64_t bit = uint64_t(1) << attribute;
    uint64_t& bits = s_skListContext.users[user].attributesWithPoints;
    if (((bits & bit) != 0) == hasPoints)
        return;
    bits ^= bit;
    SkillListContextSetGroupOpen(user, GM_CTL_SKILL_LIST_PREF_TYPE_ATTRIBUTES, SKILL_LIST_SORT_ATTRIBUTE, attribute,
                                 hasPoints, agent);
}

void SkillListContextUpdateAgent(uint32_t agent) {
    // A party's hero that is not activated yet has no user: its attributes wait for activation.
    if (SkListContextUserOf(agent) == SK_LIST_USER_NONE)
        return;
    // The test compares before it decrements, so the body runs from `CHAR_ATTRIBS` - 1 down to 0
    // and the unsigned counter ends the loop properly.
    for (uint32_t attribute = CHAR_ATTRIBS; attribute-- > 0;)
        SkillListContextUpdateAttribute(agent, attribute);
}

void SkillListContextUpdateAgents() {
    if (uint32_t controlled = CharCliAgentGetControlled())
        SkillListContextUpdateAgent(controlled);
    uint32_t index = 0;
    while (const CharCliHeroActive* hero = CharCliHeroEnum(&index))
        SkillListContextUpdateAgent(hero->agent);
}

// The entry is cast without a type check, so this may be called only for the message whose entry
// is a `PartyCliHero`.
void SkillListContextOnPartyChange(const void* data) {
    const auto* change = static_cast<const PartyCliUiEntry*>(data);
    if (!change || !change->entry)
        return;
    const auto* hero = static_cast<const PartyCliHero*>(change->entry);
    if (hero->owner == MissionCliGetPlayerId())
        SkillListContextUpdateAgent(hero->agent);
}

// Broadcasts nothing: a list still on screen is not told that its groups went back to their
// defaults.
void SkillListContextReset() {
    s_skListContext.Empty();
}
