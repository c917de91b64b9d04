// The hero commander slots of gmherocommander.h.
#include "ui/game/gmherocommander.h"

#include <algorithm>

#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "client/char/cli/chcliapi.h"
#include "client/mission/missioncli.h"
#include "client/party/partycli.h"
#include "client/pref/pref.h"
#include "engine/frame/frame.h"

namespace {

// The window preferences of the commander rows: slots 0..2 come first, 3..6 were added later.
const uint32_t PREF_COMMANDER_LOW = 51;
// Added to the whole slot number, not to the slot's place within the second block: slot 3 uses
// preference 94 and slot 6 uses 97.
const uint32_t PREF_COMMANDER_HIGH = 91;

// The records stay sorted by ascending hero id, one per hero, which LowerBound's binary search
// relies on. Slot order is kept apart from this, in heroCommanderSlot. A pointer or index into the
// array goes stale once a record is added or deleted.
TArray<GmHeroCommander>& Commanders() {
    return GmContextGet()->heroCommanders;
}

// The index of `heroId`'s record, or of the record before which it belongs.
uint32_t LowerBound(uint32_t heroId) {
    const TArray<GmHeroCommander>& commanders = Commanders();
    uint32_t low = 0;
    uint32_t high = commanders.Count();
    // With ids 3, 6, 8 and hero 6 sought, middle 1 lowers high to 1, then middle 0 raises low to
    // 1, the answer. For hero 9 the result is 3, the count, so callers must test for that before
    // reading the record.
    while (low < high) {
        uint32_t middle = low + (high - low) / 2;
        if (commanders[middle].heroId < heroId)
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

// The local player's heroes in the party in party order, at most one per slot; returns how many.
uint32_t ListOwnHeroes(uint32_t (&heroes)[GM_HERO_COMMANDER_SLOTS]) {
    const uint32_t party = PartyCliGetPlayerPartyId();
    const uint32_t player = MissionCliGetPlayerId();
    uint32_t listed = 0;
    const uint32_t count = PartyCliPartyGetHeroCount(party);
    for (uint32_t i = 0; i < count; ++i) {
        const PartyCliHero* hero = PartyCliPartyGetHero(party, i);
        if (!hero || hero->owner != player)
            continue;
        // Goes on instead of stopping, so that each surplus hero is logged.
        if (listed == GM_HERO_COMMANDER_SLOTS) {
            LogMsg(2, "Party lists more than %u heroes of the local player; hero %u gets no commander",
                GM_HERO_COMMANDER_SLOTS, hero->heroId);
            continue;
        }
        heroes[listed++] = hero->heroId;
    }
    return listed;
}

// Counts the local player's heroes alone: when the party lists own hero 9, another player's hero
// 12 and own hero 2, hero 2 has index 1.
uint32_t RosterIndexOf(uint32_t heroId) {
    uint32_t heroes[GM_HERO_COMMANDER_SLOTS];
    const uint32_t listed = ListOwnHeroes(heroes);
    for (uint32_t i = 0; i < listed; ++i) {
        if (heroes[i] == heroId)
            return i;
    }
    return GM_HERO_ROSTER_UNKNOWN;
}

uint32_t WindowPrefOfSlot(uint32_t slot) {
    return slot < GM_HERO_COMMANDER_SLOTS_LOW ? PREF_COMMANDER_LOW + slot : PREF_COMMANDER_HIGH + slot;
}

// Frees the slot and deletes the record together, for an occupied slot must have a record. The
// slot number is read first, while the record still exists, and the ordered delete keeps the ids
// sorted.
void DeleteRecord(uint32_t index) {
    TArray<GmHeroCommander>& commanders = Commanders();
    const uint32_t slot = commanders[index].slotIndex;
    ASSERT_MSG(slot < GM_HERO_COMMANDER_SLOTS, "commander->slotIndex < arrsize(context->heroCommanderSlot)");
    GmContextGet()->heroCommanderSlot[slot] = 0;
    commanders.DeleteOrdered(index);
}

}  // namespace

GmHeroCommander* GmHeroCommanderAdd(uint32_t heroId) {
    if (!heroId || heroId >= CHAR_HEROES) {
        LogMsg(2, "Hero %u cannot be commanded: no such hero", heroId);
        return nullptr;
    }
    if (GmHeroCommander* existing = GmHeroCommanderFind(heroId))
        return existing;
    GmContext* context = GmContextGet();
    // Takes the lowest free slot. A 0 marks a slot as free, which is one reason why hero id 0 is
    // refused above.
    uint32_t slot = 0;
    while (slot < GM_HERO_COMMANDER_SLOTS && context->heroCommanderSlot[slot])
        ++slot;
    if (slot == GM_HERO_COMMANDER_SLOTS) {
        LogMsg(2, "Hero %u cannot be commanded: all %u commander slots are taken", heroId,
            GM_HERO_COMMANDER_SLOTS);
        return nullptr;
    }
    context->heroCommanderSlot[slot] = heroId;
    TArray<GmHeroCommander>& commanders = Commanders();
    // Searched before Add, which appends at the end and would leave the array unsorted for the
    // search.
    const uint32_t at = LowerBound(heroId);
    commanders.Add({GM_HERO_ROSTER_UNKNOWN, slot, heroId});
    // Shifts the records from `at` on up by one, over the appended one. Adding hero 6 to ids 3 and
    // 8 gives `at` 1 and a count of 3, so one record moves from 1 to 2 and hero 6 is written at 1.
    // At the end of the array the number to move is 0.
    commanders.Move(at + 1, at, commanders.Count() - at - 1);
    commanders[at] = {GM_HERO_ROSTER_UNKNOWN, slot, heroId};
    return &commanders[at];
}

GmHeroCommander* GmHeroCommanderAddFromParty(uint32_t heroId) {
    GmHeroCommander* commander = GmHeroCommanderAdd(heroId);
    if (!commander)
        return nullptr;
    const uint32_t rosterIndex = RosterIndexOf(heroId);
    if (rosterIndex == GM_HERO_ROSTER_UNKNOWN)
        LogMsg(2, "Hero %u is not among the local player's heroes in the party", heroId);
    else
        commander->rosterIndex = rosterIndex;
    return commander;
}

GmHeroCommander* GmHeroCommanderNext(uint32_t* slot) {
    ASSERT_MSG(slot, "enumIndex");
    const GmContext* context = GmContextGet();
    for (; *slot < GM_HERO_COMMANDER_SLOTS; ++*slot) {
        if (!context->heroCommanderSlot[*slot])
            continue;
        // The slot is passed here because the return skips the loop's own increment; otherwise the
        // next call would find the same hero again.
        GmHeroCommander* commander = GmHeroCommanderFind(context->heroCommanderSlot[(*slot)++]);
        ASSERT_MSG(commander, "commander");
        return commander;
    }
    return nullptr;
}

GmHeroCommander* GmHeroCommanderFind(uint32_t heroId) {
    TArray<GmHeroCommander>& commanders = Commanders();
    const uint32_t at = LowerBound(heroId);
    if (at == commanders.Count() || commanders[at].heroId != heroId)
        return nullptr;
    return &commanders[at];
}

GmHeroCommander* GmHeroCommanderBySlot(uint32_t slot) {
    if (slot >= GM_HERO_COMMANDER_SLOTS)
        return nullptr;
    const uint32_t heroId = GmContextGet()->heroCommanderSlot[slot];
    return heroId ? GmHeroCommanderFind(heroId) : nullptr;
}

void GmHeroCommanderSync() {
    uint32_t heroes[GM_HERO_COMMANDER_SLOTS];
    const uint32_t listed = ListOwnHeroes(heroes);
    TArray<GmHeroCommander>& commanders = Commanders();
    // Runs backwards, so a deletion shifts only records already checked. Dropping also comes
    // before adding, which frees the slots of departed heroes for new ones.
    for (uint32_t i = commanders.Count(); i-- > 0;) {
        uint32_t* end = heroes + listed;
        if (std::find(heroes, end, commanders[i].heroId) == end)
            DeleteRecord(i);
    }
    for (uint32_t i = 0; i < listed; ++i) {
        // A hero that already has a record gets it back with its slot unchanged; only the number
        // is renewed below.
        GmHeroCommander* commander = GmHeroCommanderAdd(heroes[i]);
        if (!commander)
            continue;
        commander->rosterIndex = i;
        if (PrefGetWindowShown(WindowPrefOfSlot(commander->slotIndex))) {
            uint32_t heroId = heroes[i];
            FrameBroadcast(UI_MSG_HERO_COMMANDER_OPEN, &heroId, 0);
        }
    }
}

void GmHeroCommanderRemove(uint32_t heroId) {
    const GmHeroCommander* removed = GmHeroCommanderFind(heroId);
    if (!removed)
        return;
    // Copied before the deletion, after which `removed` no longer points to this hero's record.
    const uint32_t removedIndex = removed->rosterIndex;
    DeleteRecord(uint32_t(removed - Commanders().Ptr()));
    for (GmHeroCommander& commander : Commanders()) {
        // A record not yet numbered stays so, and a removed one not yet numbered moves none down.
        if (commander.rosterIndex == GM_HERO_ROSTER_UNKNOWN || commander.rosterIndex <= removedIndex)
            continue;
        // With numbers 0, 1 and 2, removing number 1 turns 2 into 1 and leaves 0 alone. The slot
        // does not change, so the panel stays where it is and only needs a new title.
        --commander.rosterIndex;
        const CharCliHeroData* hero = CharCliHeroGetData(commander.heroId);
        if (!hero || !hero->agentId)
            continue;  // no agent, so no panel shows it
        uint32_t agent = hero->agentId;
        FrameBroadcast(UI_MSG_AGENT_COMMANDER_REFRESH, &agent, 0);
    }
}
