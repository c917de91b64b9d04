// The local character's known skills and their copies (chcliapi.h), with the receive entries of
// messages 210 and 218 to 221 (chcliint.h).
#include "base/rtl/log.h"
#include "client/char/cli/chcliint.h"
#include "client/char/cli/chcliui.h"
#include "engine/const/constskill.h"
#include "engine/frame/frame.h"
#include "engine/net/msg/msg.h"

namespace {

// Keeps which skills the local character knows as a bit set, one bit per skill id, beside a sorted
// list of copy counts. A known skill with no entry in the list counts as one copy, so bit and
// count have to be changed together. The receive entries at the end pass a message's words to the
// public functions, which change this shared state in the character context. Adding and removing
// then broadcast to the UI copy by copy, while setting a count tells nobody.
CharCliSkillKnownSet& Known() {
    return ICharCliGetContext()->skillKnownSet;
}

void SetKnownBit(uint32_t skill, bool on) {
    TArray<uint32_t>& bits = Known().knownBits;
    uint32_t word = skill / 32;
    if (word >= bits.Count()) {
        if (!on)
            return;
        uint32_t count = bits.Count();
        bits.SetCount(word + 1);
        // Without this the skills between the old end and the new word could read as known.
        // Setting skill 70 in an array of one word grows it to three and zeroes words 1 and 2.
        bits.ZeroRange(count, word + 1 - count);
    }
    if (on)
        bits[word] |= 1u << (skill % 32);
    else
        bits[word] &= ~(1u << (skill % 32));
}

CharCliSkillCount* FindCount(uint32_t skill, uint32_t* index) {
    return ArraySortedFind(Known().counts, skill, index);
}

// On a miss FindCount leaves the insert position in index, which keeps the list in the order its
// search relies on.
void StoreCount(uint32_t skill, uint32_t copies) {
    uint32_t index = 0;
    if (CharCliSkillCount* entry = FindCount(skill, &index))
        entry->copies = copies;
    else
        ICharCliArrayInsert(Known().counts, index, CharCliSkillCount{skill, copies});
}

void RemoveCount(uint32_t skill) {
    uint32_t index = 0;
    if (FindCount(skill, &index))
        Known().counts.DeleteOrdered(index);
}

void PostCopyRemoved(uint32_t skill, uint32_t copy) {
    uint32_t message[2] = {skill, copy};
    FrameBroadcast(UI_MSG_SKILL_COPY_REMOVED, message, 0);
}

void PostCopyAdded(uint32_t skill, uint32_t copy) {
    uint32_t message[3] = {skill, copy, 0xFFFFFFFF};
    FrameBroadcast(UI_MSG_SKILL_COPY_ADDED, message, 0);
}

}  // namespace

uint32_t CharCliSkillIsKnown(uint32_t skill) {
    const TArray<uint32_t>& bits = Known().knownBits;
    return skill / 32 < bits.Count() && (bits[skill / 32] >> (skill % 32) & 1) ? 1 : 0;
}

uint32_t CharCliSkillGetCopies(uint32_t skill) {
    // The bit decides before the count, because CharCliSkillSetKnownBits replaces the bits and
    // leaves the counts as they were.
    if (!CharCliSkillIsKnown(skill))
        return 0;
    uint32_t index = 0;
    const CharCliSkillCount* entry = FindCount(skill, &index);
    return entry ? entry->copies : 1;
}

// Start with *cursor at 0 and pass it back unchanged. Ids come in ascending order, and after the
// last one the cursor rests at the limit, so further calls keep returning 0.
uint32_t CharCliSkillEnumKnown(uint32_t* cursor, uint32_t* skill, uint32_t* copies) {
    ASSERT_MSG(skill, "*skill");
    ASSERT_MSG(copies, "*copies");
    uint32_t limit = Known().knownBits.Count() * 32;
    for (uint32_t id = *cursor; id < limit; ++id) {
        if (CharCliSkillIsKnown(id)) {
            *skill = id;
            *copies = CharCliSkillGetCopies(id);
            *cursor = id + 1;
            return 1;
        }
    }
    *cursor = limit;
    *skill = 0;
    *copies = 0;
    return 0;
}

void CharCliSkillSetSpareBits(uint32_t count, const uint32_t* words) {
    Known().spareBits.Set(words, count);
}

void CharCliSkillSetKnownBits(uint32_t count, const uint32_t* words) {
    Known().knownBits.Set(words, count);
    FrameBroadcast(UI_MSG_SKILL_KNOWN_CHANGED, nullptr, 0);
}

// The count is the new total, not an increment. A total of 3 posts one message, for copy index 2.
void CharCliSkillAddCopies(uint32_t skill, uint32_t copies) {
    ASSERT_MSG(copies, "copies");
    SetKnownBit(skill, true);
    StoreCount(skill, copies);
    PostCopyAdded(skill, copies - 1);
}

// Zero clears bit and count, 1 keeps the bit alone, and 2 or more also stores a count.
void CharCliSkillSetCopies(uint32_t skill, uint32_t copies) {
    SetKnownBit(skill, copies != 0);
    if (copies >= 2)
        StoreCount(skill, copies);
    else
        RemoveCount(skill);
}

void CharCliSkillRemove(uint32_t skill) {
    SetKnownBit(skill, false);
    uint32_t index = 0;
    const CharCliSkillCount* entry = FindCount(skill, &index);
    // Read from the list before RemoveCount drops the entry; CharCliSkillGetCopies would give 0
    // here, as the bit is already clear.
    uint32_t copies = entry ? entry->copies : 1;
    RemoveCount(skill);
    for (uint32_t copy = copies; copy-- > 0;)
        PostCopyRemoved(skill, copy);
}

bool ICharCliSkillReplaceKnown(uint32_t target, uint32_t source, uint32_t sourceCopy) {
    uint32_t index = 0;
    uint32_t copies = CharCliSkillGetCopies(source);
    // An unknown source has 0 copies, so the last test turns it away too.
    if (target == source || FindCount(target, &index) || sourceCopy >= copies)
        return false;
    SetKnownBit(target, true);
    PostCopyAdded(target, 0);
    if (copies < 2) {
        RemoveCount(source);
        SetKnownBit(source, false);
    } else {
        StoreCount(source, copies - 1);
    }
    PostCopyRemoved(source, sourceCopy);
    return true;
}

// --- Receive entries ---

namespace {

struct BitsRecord {
    uint32_t id;
    uint32_t count;
    uint32_t words[128];
};

struct SkillCopiesRecord {
    uint32_t id;
    uint32_t skill;
    uint32_t copies;
};

// The server's copy counts are small: more than this is no count the bars could show.
const uint32_t SKILL_COPIES_MAX = 0xFFFF;

}  // namespace

int ICharCliOnSkillBits(const void* record, void*) {
    const BitsRecord* msg = static_cast<const BitsRecord*>(record);
    if (msg->id == 210)
        CharCliSkillSetSpareBits(msg->count, msg->words);
    else
        CharCliSkillSetKnownBits(msg->count, msg->words);
    return 1;
}

// Messages 219 to 221: a skill and its copies.
int ICharCliOnSkillCopies(const void* record, void*) {
    const SkillCopiesRecord* msg = static_cast<const SkillCopiesRecord*>(record);
    // Checked first because SetKnownBit grows the bit array to reach whatever id it is given.
    if (msg->skill >= CONST_SKILLS)
        return MsgWarnIgnored(msg->id, "skill", msg->skill);
    // Message 221 removes the skill whatever its copies word holds, so that word is not checked.
    if (msg->id != 221 && msg->copies > SKILL_COPIES_MAX)
        return MsgWarnIgnored(msg->id, "copies", msg->copies);
    switch (msg->id) {
    case 219:
        if (!msg->copies)
            return MsgWarnIgnored(msg->id, "copies", 0);
        CharCliSkillAddCopies(msg->skill, msg->copies);
        break;
    case 220: CharCliSkillSetCopies(msg->skill, msg->copies); break;
    default: CharCliSkillRemove(msg->skill); break;
    }
    return 1;
}
