// The account's unlocks: heroes, skills and player-versus-player items with their modifier words
// (accountcli.h).
#include <algorithm>

#include "base/rtl/assertion.h"
#include "client/account/accountcli.h"
#include "client/account/acctcliint.h"
#include "client/item/itemcli.h"
#include "engine/const/constitem.h"
#include "engine/frame/frame.h"

namespace {

// Keeps the account's unlocks: bit sets for heroes, skills and items, and for items also a list
// sorted by unlock index whose entries point, by offset and count, into one shared array of
// modifier words. Single adds and removes change the live state at once. A complete list is
// gathered in the pending arrays and replaces the live item state only at its commit. An item's
// bit and its list entry have to come and go together, since lookups test the bit and then rely on
// the entry.
const uint32_t UI_MSG_ACCOUNT_HERO_UNLOCK_REMOVED = 0x100000A5;
const uint32_t UI_MSG_ACCOUNT_UNLOCK_DELETED = 0x100000A6;
const uint32_t UI_MSG_ACCOUNT_SKILL_UNLOCK_REMOVED = 0x100000A7;
const uint32_t UI_MSG_ACCOUNT_HERO_UNLOCK_ADDED = 0x100000BC;
const uint32_t UI_MSG_ACCOUNT_HERO_UNLOCKS_SET = 0x100000BD;
const uint32_t UI_MSG_ACCOUNT_UNLOCK_ADDED = 0x100000BE;
const uint32_t UI_MSG_ACCOUNT_SKILL_UNLOCK_ADDED = 0x100000C1;
const uint32_t UI_MSG_ACCOUNT_SKILL_UNLOCKS_SET = 0x100000C2;
const uint32_t UI_MSG_ACCOUNT_UNLOCKS_RECEIVED = 0x100000FA;

const uint32_t UNLOCKS_RECEIVED = 0x1;
// The words of an unlock's constant record: its default modifier count and words.
const uint32_t UNLOCK_RECORD_COUNT = 3;
const uint32_t UNLOCK_RECORD_WORDS = 4;
// Bounds the words read from a record: with the first at data[4], six of them end at data[9].
const uint32_t UNLOCK_RECORD_WORDS_MAX = 6;
const uint32_t UNLOCK_TEXT_FLAGS = 1;

AccountUnlockState* State() {
    return &IAccountCliGetContext()->unlocks;
}

// Callers pass the address of a local or a parameter, so listeners must copy what they want to
// keep.
void Post(uint32_t msgId, const void* payload) {
    FrameBroadcast(msgId, const_cast<void*>(payload), 0);
}

// The entry of `unlockIndex` in the sorted live list, null when none; `*at` its place.
AccountUnlockItem* FindUnlock(AccountUnlockState* state, uint32_t unlockIndex, uint32_t* at) {
    // The search needs the list sorted by unlock index. On a miss the place returned is where a
    // new entry belongs, which the add relies on.
    return ArraySortedFind(state->itemUnlocks, unlockIndex, at);
}

void SetBits(TBitArray* bits, uint32_t count, const uint32_t* words) {
    // Emptied first so that no old bit survives a shorter list. The count is in words: the two
    // words 0x5 and 0x1 set bits 0, 2 and 32.
    bits->SetCount(0);
    BitArraySetFromBytes(bits, words, count * sizeof(uint32_t));
}

}  // namespace

void IAccountUnlockDropPending(AccountUnlockState* state) {
    // The three are cleared together because the pending entries hold offsets into the pending
    // words.
    state->pendingValues.Clear();
    state->pendingUnlocks.Clear();
    state->pendingBits.Clear();
}

// --- Heroes and skills ---

void AccountCliHeroUnlocksSet(uint32_t count, const uint32_t* words) {
    SetBits(&State()->heroBits, count, words);
    Post(UI_MSG_ACCOUNT_HERO_UNLOCKS_SET, nullptr);
}

void AccountCliHeroUnlockAdd(uint32_t hero, uint32_t value, uint32_t look1, uint32_t look2, uint32_t quiet) {
    BitArraySet(&State()->heroBits, hero);
    // Quiet holds back only the message; the bit is already set. The value and looks are not
    // stored, so a quiet add drops them.
    if (quiet)
        return;
    const uint32_t payload[] = {hero, value, look1, look2};
    Post(UI_MSG_ACCOUNT_HERO_UNLOCK_ADDED, payload);
}

void AccountCliHeroUnlockRemove(uint32_t hero) {
    BitArrayClear(&State()->heroBits, hero);
    IAccountCliPostWord(UI_MSG_ACCOUNT_HERO_UNLOCK_REMOVED, hero);
}

void AccountCliSkillUnlocksSet(uint32_t count, const uint32_t* words) {
    SetBits(&State()->skillBits, count, words);
    Post(UI_MSG_ACCOUNT_SKILL_UNLOCKS_SET, nullptr);
}

void AccountCliSkillUnlockAdd(uint32_t skill, uint32_t quiet) {
    BitArraySet(&State()->skillBits, skill);
    if (quiet)
        return;
    const uint32_t payload[] = {skill, 0};
    Post(UI_MSG_ACCOUNT_SKILL_UNLOCK_ADDED, payload);
}

void AccountCliSkillUnlockRemove(uint32_t skill) {
    BitArrayClear(&State()->skillBits, skill);
    IAccountCliPostWord(UI_MSG_ACCOUNT_SKILL_UNLOCK_REMOVED, skill);
}

// --- Item unlocks ---

void AccountCliUnlockAdd(uint32_t unlockIndex, uint32_t count, const uint32_t* words, uint32_t quiet) {
    ASSERT(unlockIndex < ITEM_PVP_UNLOCK_COUNT);
    AccountUnlockState* state = State();
    BitArraySet(&state->itemBits, unlockIndex);
    uint32_t at;
    AccountUnlockItem* entry = FindUnlock(state, unlockIndex, &at);
    // With the same number of words the old run is overwritten in place and the entry keeps its
    // offset.
    if (entry && entry->count == count) {
        std::copy(words, words + count, state->itemValues.Ptr() + entry->offset);
    } else {
        if (!entry) {
            state->itemUnlocks.SetCount(state->itemUnlocks.Count() + 1);
            // Opens a gap at the sorted place. Adding 2 to the indexes 0 and 5 gives place 1: the
            // list grows to three and one entry, 5, moves from 1 to 2.
            state->itemUnlocks.Move(at + 1, at, state->itemUnlocks.Count() - 1 - at);
            entry = &state->itemUnlocks[at];
            entry->unlockIndex = unlockIndex;
        }
        entry->count = count;
        // The offset is read before the words are appended, so it points at the first of them. If
        // the count changed, the old run stays in the array unused until a commit replaces the
        // array.
        entry->offset = state->itemValues.Count();
        state->itemValues.AddRange(words, count);
    }
    if (quiet)
        return;
    struct {
        uint32_t unlockIndex;
        const wchar_t* name;
        const wchar_t* detail;
        uint32_t recordWord;
    } payload = {unlockIndex, nullptr, nullptr, ConstItemPvpGetUnlock(unlockIndex)->data[0]};
    // Asked for after the entry is stored, so the texts describe the new words and not the
    // record's defaults.
    AccountCliUnlockGetItemText(unlockIndex, UNLOCK_TEXT_FLAGS, &payload.name, &payload.detail);
    Post(UI_MSG_ACCOUNT_UNLOCK_ADDED, &payload);
}

void AccountCliUnlockRemove(uint32_t unlockIndex) {
    AccountUnlockState* state = State();
    // An item that is not unlocked is ignored without a message, so a repeated removal is heard
    // once.
    if (!BitArrayTest(state->itemBits, unlockIndex))
        return;
    BitArrayClear(&state->itemBits, unlockIndex);
    uint32_t at;
    ASSERT_MSG(FindUnlock(state, unlockIndex, &at), "deleted");
    // The ordered delete keeps the list sorted for the search. The entry's words stay in the
    // shared array, so other offsets remain right.
    state->itemUnlocks.DeleteOrdered(at);
    IAccountCliPostWord(UI_MSG_ACCOUNT_UNLOCK_DELETED, unlockIndex);
}

void AccountCliUnlockPendingAdd(uint32_t unlockIndex, uint32_t count, const uint32_t* words) {
    ASSERT(unlockIndex < ITEM_PVP_UNLOCK_COUNT);
    AccountUnlockState* state = State();
    BitArraySet(&state->pendingBits, unlockIndex);
    // Any order and repeated indexes are accepted here; the commit sorts them out. The offset is
    // taken before the words are added.
    state->pendingUnlocks.Add({unlockIndex, state->pendingValues.Count(), count});
    state->pendingValues.AddRange(words, count);
}

void AccountCliUnlockCommit() {
    AccountUnlockState* state = State();
    // The live list is searched by index: the server's order is not relied on, and of an index
    // sent twice the later entry counts.
    TArray<AccountUnlockItem>& pending = state->pendingUnlocks;
    // The sort must be stable: entries with the same index then keep their order of arrival, and
    // the last of them is the latest.
    std::stable_sort(pending.begin(), pending.end(), [](const AccountUnlockItem& a, const AccountUnlockItem& b) {
        return a.unlockIndex < b.unlockIndex;
    });
    uint32_t kept = 0;
    for (uint32_t i = 0; i < pending.Count(); ++i) {
        // Skips an entry when the next has the same index. Arrivals 8, 7, 8 sort to 7, 8, 8, and
        // the 7 and the second 8 are kept.
        if (i + 1 < pending.Count() && pending[i + 1].unlockIndex == pending[i].unlockIndex)
            continue;
        pending[kept++] = pending[i];
    }
    pending.SetCount(kept);
    // The words are copied whole in order of arrival, so the offsets still fit after sorting.
    // Words of dropped duplicates come along unused.
    state->itemValues.Set(state->pendingValues.Ptr(), state->pendingValues.Count());
    state->itemUnlocks.Set(pending.Ptr(), pending.Count());
    state->itemBits.Set(state->pendingBits.Ptr(), state->pendingBits.Count());
    // Only now, as the copies above read from the pending arrays.
    IAccountUnlockDropPending(state);
    // Set even for an empty list, so it tells a received list from a filled one. The message
    // follows once the state is complete.
    state->flags |= UNLOCKS_RECEIVED;
    Post(UI_MSG_ACCOUNT_UNLOCKS_RECEIVED, nullptr);
}

// --- Queries ---

const TBitArray& AccountCliUnlockGetItemBits() {
    return State()->itemBits;
}

const TBitArray& AccountCliUnlockGetSkillBits() {
    return State()->skillBits;
}

uint32_t AccountCliUnlockIsReceived() {
    return State()->flags & UNLOCKS_RECEIVED;
}

void AccountCliUnlockGetItemText(uint32_t unlockIndex, uint32_t flags, const wchar_t** name, const wchar_t** detail) {
    *name = nullptr;
    *detail = nullptr;
    AccountUnlockState* state = State();
    uint32_t count;
    const uint32_t* words;
    // An unlocked item is described by its own words, any other by the default words of its
    // constant record.
    if (BitArrayTest(state->itemBits, unlockIndex)) {
        uint32_t at;
        const AccountUnlockItem* unlock = FindUnlock(state, unlockIndex, &at);
        ASSERT_MSG(unlock, "unlock");
        count = unlock->count;
        words = state->itemValues.Ptr() + unlock->offset;
    } else {
        const ConstItemPvpUnlock* record = ConstItemPvpGetUnlock(unlockIndex);
        count = std::min(record->data[UNLOCK_RECORD_COUNT], UNLOCK_RECORD_WORDS_MAX);
        words = record->data + UNLOCK_RECORD_WORDS;
    }
    ItemCliGetPvpUnlockName(unlockIndex, flags, count, words, name, detail);
}

void IAccountCliPostWord(uint32_t msgId, uint32_t word) {
    Post(msgId, &word);
}
