// The party client's record, its party records and their building, the target order and the
// reset (partycliint.h, partycli.h).
#include <new>

#include "base/rtl/assertion.h"
#include "base/rtl/mem.h"
#include "base/rtl/priqueue.h"
#include "base/rtl/prop.h"
#include "client/agentview/avapi.h"
#include "client/party/partycliint.h"
#include "client/party/partycliui.h"
#include "engine/frame/frame.h"

using PartyClient::Party;

namespace {

// Holds the party client's state in one context object, created and destroyed through its property
// slot, and manages the party records inside it. Records come from a pool in the context. A stored
// record is found by id in a table whose empty slots are null, while the one being assembled is
// reachable only through `building` until IPartyBuildEnd stores or merges it. Targets are kept as
// an ordered list of player ids, resolved against the own party's players on each read. Callers
// need a current property context, where the record is looked up.
void* ContextCreate() {
    return MemNewObject<PartyCliContext>(__FILE__, __LINE__);
}

void ContextDestroy(void* value) {
    MemDeleteObject(static_cast<PartyCliContext*>(value));
}

// Registration runs as a side effect of initializing this constant, so no start-up call is needed.
const bool s_registered = [] {
    PropRegisterCreate(PROP_SLOT_PARTY, ContextCreate);
    PropRegisterDestroy(PROP_SLOT_PARTY, ContextDestroy);
    return true;
}();

// The pool is tagged with the record's type name, as the heap's reports show it.
const char PARTY_POOL_TAG[] = "PartyClient::Party";

Party* NewParty(PartyCliContext* context, uint32_t partyId) {
    Party* party = new (MemPoolAlloc(&context->pool, sizeof(Party), PARTY_POOL_TAG)) Party();
    party->partyId = partyId;
    return party;
}

void DeleteParty(PartyCliContext* context, Party* party) {
    party->~Party();
    MemPoolFree(&context->pool, party);
}

// The table grows to fit the id and the new slots are nulled, because IPartyFind reads null as no
// party. With 3 slots, storing id 7 sets the count to 8 and zeroes 5 slots from index 3. The slot
// is overwritten without freeing what it held, so callers look the id up first.
void StoreParty(PartyCliContext* context, Party* party) {
    if (party->partyId >= context->parties.Count()) {
        uint32_t old = context->parties.Count();
        context->parties.SetCount(party->partyId + 1);
        context->parties.ZeroRange(old, party->partyId + 1 - old);
    }
    context->parties[party->partyId] = party;
}

// The party being built is not in the table and needs its own delete. `own` is only nulled, since
// deleting through it too would free a stored record twice.
void FreeParties(PartyCliContext* context) {
    if (context->building)
        DeleteParty(context, context->building);
    context->building = nullptr;
    context->own = nullptr;
    for (Party* party : context->parties) {
        if (party)
            DeleteParty(context, party);
    }
    context->parties.Clear();
    for (uint32_t list = 0; list < 2; ++list) {
        context->invites[list].UnlinkAll();
        context->inviteCounts[list] = 0;
    }
    MemPoolFreeAll(&context->pool);
    // The context lives on after a reset, so the pool must be ready for new records.
    MemPoolInit(&context->pool);
}

}  // namespace

PartyCliContext::PartyCliContext() {
    for (TList<Party>& list : invites)
        list.SetLinkOffset(PriqLinkOffset(&Party::link));
    MemPoolInit(&pool);
}

PartyCliContext::~PartyCliContext() {
    FreeParties(this);
    for (PartyCliSearchEntry* entry : searchEntries)
        MemDeleteObject(entry);
    for (PartyCliBattle* battle : battles)
        MemDeleteObject(battle);
}

PartyCliContext* IPartyCliGetContext() {
    PartyCliContext* context = static_cast<PartyCliContext*>(PropGet(PROP_SLOT_PARTY));
    ASSERT(context);
    return context;
}

Party* IPartyFind(uint32_t party) {
    PartyCliContext* context = IPartyCliGetContext();
    if (!party)
        return context->own;
    return party < context->parties.Count() ? context->parties[party] : nullptr;
}

// While a party is rebuilt, the table may still hold an older record of the same id, so the one
// being built is tried first.
Party* IPartyFindBuilding(uint32_t party) {
    PartyCliContext* context = IPartyCliGetContext();
    if (context->building && context->building->partyId == party)
        return context->building;
    return IPartyFind(party);
}

Party* IPartyFindOrCreate(uint32_t party) {
    ASSERT(party < PARTY_ID_LIMIT);
    if (Party* found = IPartyFind(party))
        return found;
    PartyCliContext* context = IPartyCliGetContext();
    Party* created = NewParty(context, party);
    StoreParty(context, created);
    return created;
}

// Without the null test, a null party would equal a null `building` and count as being built.
bool IPartyIsBuilding(const Party* party) {
    return party && party == IPartyCliGetContext()->building;
}

void IPartyBuildBegin(uint32_t party) {
    PartyCliContext* context = IPartyCliGetContext();
    ASSERT(!context->building);
    ASSERT(party < PARTY_ID_LIMIT);
    context->building = NewParty(context, party);
}

void IPartyBuildEnd(uint32_t party) {
    PartyCliContext* context = IPartyCliGetContext();
    Party* built = context->building;
    ASSERT(built);
    ASSERT_MSG(built->partyId == party, "m_partyBuilding->partyId == partyId");
    // Cleared first, so that nothing called below can still reach the record as the one being
    // built.
    context->building = nullptr;
    if (Party* existing = IPartyFind(party)) {
        // The stored record keeps its minions, extra count and invitation list.
        existing->players = built->players;
        existing->henchmen = built->henchmen;
        existing->heroes = built->heroes;
        existing->membersDirty = true;
        DeleteParty(context, built);
        // The target order names the own party's players, whose array has just been replaced.
        if (existing == context->own)
            IPartyPruneTargets();
    } else {
        StoreParty(context, built);
    }
    AvCharRefreshAllPartyMembers();
}

uint32_t IPartyUiId(const Party* party) {
    return party == IPartyCliGetContext()->own ? 0 : party->partyId;
}

void IPartyBroadcast(uint32_t msgId, const void* payload) {
    FrameBroadcast(msgId, const_cast<void*>(payload), 0);
}

void IPartyPost(uint32_t msgId, std::initializer_list<uint32_t> words) {
    // Payload-less messages still pass a readable word.
    static const uint32_t s_none = 0;
    IPartyBroadcast(msgId, words.size() ? words.begin() : &s_none);
}

void IPartyPostEntry(uint32_t msgId, const Party* party, const void* entry) {
    const PartyCliUiEntry payload = {IPartyUiId(party), entry};
    IPartyBroadcast(msgId, &payload);
}

// --- Target order ---

void IPartyPruneTargets() {
    PartyCliContext* context = IPartyCliGetContext();
    // Going backwards, a deletion shifts only entries already checked.
    for (uint32_t i = context->targetOrder.Count(); i-- > 0;) {
        uint32_t index = 0;
        bool keep = context->own && PartyCliPartyFindPlayer(0, context->targetOrder[i], &index) &&
                    context->own->players[index].target;
        if (!keep)
            context->targetOrder.DeleteOrdered(i);
    }
}

// The order runs from oldest to newest target, so a player given a new target is taken out and
// added again at the end. From {5, 7}, a new target for 5 leaves {7, 5}. From {5, 7}, clearing 7
// posts 5 and its target as the latest, with 7 as the cleared player; clearing 5 posts 0, 0 and 5,
// since the latest target did not change.
void PartyCliSetPlayerTarget(uint32_t playerId, uint32_t value) {
    PartyCliContext* context = IPartyCliGetContext();
    uint32_t index = 0;
    if (!context->own || !PartyCliPartyFindPlayer(0, playerId, &index))
        return;
    PartyCliPlayer& player = context->own->players[index];
    uint32_t old = player.target;
    player.target = value;
    bool removedLast = false;
    if (old) {
        TArray<uint32_t>& order = context->targetOrder;
        for (uint32_t i = 0; i < order.Count(); ++i) {
            if (order[i] == playerId) {
                removedLast = i + 1 == order.Count();
                order.DeleteOrdered(i);
                break;
            }
        }
    }
    if (value) {
        context->targetOrder.Add(playerId);
        IPartyPost(UI_MSG_PARTY_TARGET_CHANGED, {playerId, value, 0});
        return;
    }
    const PartyCliPlayer* latest = removedLast ? PartyCliGetTargetPlayer(0) : nullptr;
    IPartyPost(UI_MSG_PARTY_TARGET_CHANGED, {latest ? latest->playerId : 0, latest ? latest->target : 0, playerId});
}

// Index 0 is the newest target: with 3 entries, `i` of 0 reads position 2 and `i` of 2 reads
// position 0. The pointer leads into the player array, so it holds only until that array changes.
const PartyCliPlayer* PartyCliGetTargetPlayer(uint32_t i) {
    PartyCliContext* context = IPartyCliGetContext();
    const TArray<uint32_t>& order = context->targetOrder;
    if (i >= order.Count())
        return nullptr;
    uint32_t index = 0;
    if (!PartyCliPartyFindPlayer(0, order[order.Count() - 1 - i], &index))
        return nullptr;
    return &context->own->players[index];
}

// --- Reset ---

void PartyCliReset() {
    PartyCliContext* context = IPartyCliGetContext();
    context->partyFlags = 0;
    // This clears the mission list bit too, so the next PartyCliRequestMissionList asks the server
    // again instead of posting the emptied list.
    context->contextFlags = 0;
    context->lockCount = 0;
    context->engagement = 0;
    FreeParties(context);
    IPartyBattlesClear();
    IPartySearchClear();
    context->targetOrder.Clear();
    context->missionList.missions.Clear();
    context->missionList.triples.Clear();
}
