// Challenges (chcliapi.h): the quest log's server-defined objectives, the current one and the bits
// of those completed; with the receive entries of messages 73 to 75, 77, 79, 81 and 83
// (chcliint.h; 72, 76, 80 and 82 pass their points through chclirecv.cpp).
#include <cmath>
#include <limits>

#include "base/rtl/log.h"
#include "client/char/cli/chcliint.h"
#include "client/char/cli/chclimsg.h"
#include "client/char/cli/chcliui.h"
#include "engine/frame/frame.h"
#include "engine/net/msg/msg.h"

namespace {

// Set when the server positions a challenge. HasPosition goes by the coordinates and not by this
// flag.
const uint32_t CHALLENGE_FLAG_POSITIONED = 0x2;
// The current challenge after the player cleared it: an id that never matches.
const uint32_t CHALLENGE_NONE_CLEARED = 0xFFFFFFFF;

// Infinity equals itself in a comparison, which NaN does not, so it can stand for "no position"
// and be tested with a plain `!=`.
const float NO_POSITION = std::numeric_limits<float>::infinity();

// The payload of every notice sent through Post, so a change to its layout reaches all of their
// handlers.
struct ChallengeNotice {
    uint32_t id;
    float x;
    float y;
    uint32_t plane;
    uint32_t word;
    uint32_t map;
    uint32_t flags;
};

TArray<CharCliChallenge>& Challenges() {
    return ICharCliGetContext()->challengeSortArray;
}

CharCliChallenge* Find(uint32_t id) {
    uint32_t index = 0;
    return ArraySortedFind(Challenges(), id, &index);
}

// For ids the caller knows to be held; an unknown one is an assertion failure. Ids from the server
// need ICharCliBadChallenge first, as the details entry does.
CharCliChallenge* Get(uint32_t id) {
    CharCliChallenge* challenge = Find(id);
    ASSERT_MSG(challenge, "ptr");
    return challenge;
}

// The record of `id`, made empty (without position) when there is none; `*made` tells which.
CharCliChallenge* FindOrAdd(uint32_t id, bool* made) {
    TArray<CharCliChallenge>& challenges = Challenges();
    uint32_t index = 0;
    // On a miss the search leaves in `index` the place that keeps the array sorted by id, and the
    // new record goes in there.
    if (CharCliChallenge* found = ArraySortedFind(challenges, id, &index)) {
        *made = false;
        return found;
    }
    *made = true;
    CharCliChallenge* challenge = ICharCliArrayInsertEmpty(challenges, index);
    // The id is set at once, because later searches rely on each record's id matching its place.
    challenge->id = id;
    return challenge;
}

// The flags are a separate argument because CharCliChallengeAdd announces those of the message,
// which can differ from those in the record.
void Post(uint32_t messageId, const CharCliChallenge* challenge, uint32_t flags) {
    ChallengeNotice notice = {challenge->id,       challenge->position.x, challenge->position.y,
                              challenge->position.plane, challenge->position.extra, challenge->map, flags};
    FrameBroadcast(messageId, &notice, 0);
}

void SetPlace(CharCliChallenge* challenge, const CharCliMsgPoint* point, uint32_t map) {
    challenge->position = {point->x, point->y, point->plane, 0};
    challenge->map = map;
}

bool HasPosition(const CharCliChallenge* challenge) {
    // A challenge is without position only when both coordinates are infinite.
    return challenge->position.x != NO_POSITION || challenge->position.y != NO_POSITION;
}

const wchar_t* TextOrEmpty(const CCharCliText& text) {
    // Callers can use the text without a null check.
    return text.Get() ? text.Get() : L"";
}

}  // namespace

// --- Queries ---

int32_t CharCliChallengeEnum(uint32_t* index) {
    // Callers start the index at 0 and go on until -1, which is why the ids come back signed.
    const TArray<CharCliChallenge>& challenges = Challenges();
    if (*index >= challenges.Count())
        return -1;
    return int32_t(challenges[(*index)++].id);
}

const TArray<uint32_t>* CharCliChallengeGetBits() {
    // This is the live array, not a snapshot: completing a challenge can change or lengthen it.
    return &ICharCliGetContext()->challengeBits;
}

void CharCliChallengeGetText(uint32_t id, CharCliChallengeText* out) {
    const CharCliChallenge* challenge = Get(id);
    *out = {TextOrEmpty(challenge->name), TextOrEmpty(challenge->description), challenge->flags};
}

uint32_t CharCliChallengeGetDetails(uint32_t id, CharCliChallengeDetails* out) {
    const CharCliChallenge* challenge = Get(id);
    // Until the server has sent the details the result is 0 and `out` is left untouched.
    if (!(challenge->flags & CHAR_CHALLENGE_FLAG_DESC_FILLED))
        return 0;
    *out = {TextOrEmpty(challenge->detail1), TextOrEmpty(challenge->detail2), TextOrEmpty(challenge->third),
            challenge->extra};
    return 1;
}

uint32_t CharCliChallengeGetCurrent(uint32_t* id, CharCliMsgPoint* position, uint32_t* map) {
    // Nothing is found for 0, for the cleared marker or for an id no longer held. All three then
    // report id 0, an infinite position and no map, with result 0.
    const CharCliChallenge* challenge = Find(ICharCliGetContext()->currentChallenge);
    // Each output is optional; null skips it.
    if (id)
        *id = challenge ? challenge->id : 0;
    if (position)
        *position = challenge ? CharCliMsgPoint{challenge->position.x, challenge->position.y,
                                                challenge->position.plane, challenge->position.extra}
                              : CharCliMsgPoint{NO_POSITION, NO_POSITION, 0, 0};
    if (map)
        *map = challenge ? challenge->map : CHAR_CHALLENGE_NO_MAP;
    return challenge ? 1 : 0;
}

// --- Requests ---

void CharCliChallengeRequestAction(uint32_t id) {
    // Called only for its assertion: a request may name only a challenge the client holds.
    Get(id);
    CharMsgSendChallengeRequestAction(id);
}

void CharCliChallengeRequestDetails(uint32_t id) {
    Get(id);
    CharMsgSendChallengeRequestDetails(id);
}

void CharCliChallengeClearCurrent() {
    // Set before the broadcast, so a handler that asks for the current challenge already finds
    // none.
    ICharCliGetContext()->currentChallenge = CHALLENGE_NONE_CLEARED;
    FrameBroadcast(UI_MSG_CHALLENGE_CLEARED, nullptr, 0);
    CharMsgSendChallengeClearCurrent();
}

void CharCliChallengeSetCurrent(uint32_t id) {
    ICharCliGetContext()->currentChallenge = id;
    const CharCliChallenge* challenge = Get(id);
    // Without coordinates there is nothing to show, so no notice goes out and the server gets a 1.
    // With them the notice is posted first and the server gets a 0.
    if (!HasPosition(challenge)) {
        CharMsgSendChallengeSetCurrent(id, 1);
        return;
    }
    Post(UI_MSG_CHALLENGE_CURRENT_MOVED, challenge, challenge->flags);
    CharMsgSendChallengeSetCurrent(id, 0);
}

// --- Operations of the server's messages ---

void CharCliChallengeAdd(uint32_t id, const CharCliMsgPoint* point, uint32_t map, uint32_t flags,
                         const wchar_t* name, const wchar_t* description, const wchar_t* third, uint32_t extra) {
    bool made = false;
    CharCliChallenge* challenge = FindOrAdd(id, &made);
    // A challenge already held keeps its flags, so details filled in earlier stay readable through
    // CharCliChallengeGetDetails.
    if (made)
        challenge->flags = flags;
    challenge->name.Set(name);
    challenge->description.Set(description);
    challenge->third.Set(third);
    challenge->extra = extra;
    SetPlace(challenge, point, map);
    // Adding a placed challenge also makes it the current one; CharCliChallengeAddUnplaced leaves
    // the current one as it is.
    ICharCliGetContext()->currentChallenge = id;
    Post(UI_MSG_CHALLENGE_UPDATED, challenge, flags);
}

void CharCliChallengeAddUnplaced(uint32_t id, uint32_t flags, const wchar_t* name, const wchar_t* description,
                                 const wchar_t* third, uint32_t extra) {
    ASSERT_MSG(!(flags & CHAR_CHALLENGE_FLAG_DESC_FILLED), "!(flags & CHAR_CHALLENGE_FLAG_DESC_FILLED)");
    bool made = false;
    CharCliChallenge* challenge = FindOrAdd(id, &made);
    // Flags are replaced even for a challenge already held. As the assertion keeps the details
    // flag out, older details are hidden until CharCliChallengeSetDetails runs again.
    challenge->flags = flags;
    challenge->name.Set(name);
    challenge->description.Set(description);
    challenge->third.Set(third);
    challenge->extra = extra;
    // Infinite coordinates make HasPosition false, and they also wipe a place the challenge had
    // before.
    const CharCliMsgPoint none = {NO_POSITION, NO_POSITION, 0, 0};
    SetPlace(challenge, &none, CHAR_CHALLENGE_NO_MAP);
    Post(UI_MSG_CHALLENGE_UPDATED, challenge, flags);
}

void CharCliChallengeSetDetails(uint32_t id, const wchar_t* detail1, const wchar_t* detail2) {
    CharCliChallenge* challenge = Get(id);
    // From here on CharCliChallengeGetDetails answers, and CharCliChallengeSetDetail2 accepts
    // updates.
    challenge->flags |= CHAR_CHALLENGE_FLAG_DESC_FILLED;
    challenge->detail1.Set(detail1);
    challenge->detail2.Set(detail2);
    Post(UI_MSG_CHALLENGE_DETAILS, challenge, challenge->flags);
}

void CharCliChallengeSetDetail2(uint32_t id, const wchar_t* text) {
    CharCliChallenge* challenge = Get(id);
    // An update to the second text alone is dropped silently while the full details have not
    // arrived.
    if (!(challenge->flags & CHAR_CHALLENGE_FLAG_DESC_FILLED))
        return;
    challenge->detail2.Set(text);
    Post(UI_MSG_CHALLENGE_DETAILS, challenge, challenge->flags);
}

void CharCliChallengeSetPosition(uint32_t id, const CharCliMsgPoint* point, uint32_t map) {
    CharCliChallenge* challenge = Get(id);
    challenge->flags |= CHALLENGE_FLAG_POSITIONED;
    SetPlace(challenge, point, map);
    Post(UI_MSG_CHALLENGE_POSITION, challenge, challenge->flags);
}

void CharCliChallengeMove(uint32_t id, const CharCliMsgPoint* point, uint32_t map) {
    CharCliChallenge* challenge = Get(id);
    SetPlace(challenge, point, map);
    // The place is stored either way, but the UI hears of the move only for the current challenge.
    if (ICharCliGetContext()->currentChallenge == id)
        Post(UI_MSG_CHALLENGE_CURRENT_MOVED, challenge, challenge->flags);
}

void CharCliChallengeMakeCurrent(uint32_t id, const CharCliMsgPoint* point, uint32_t map) {
    CharCliChallenge* challenge = Get(id);
    SetPlace(challenge, point, map);
    // Set before the notice, so handlers that query the current challenge get this one.
    ICharCliGetContext()->currentChallenge = id;
    Post(UI_MSG_CHALLENGE_CURRENT_SET, challenge, challenge->flags);
}

void CharCliChallengeRemove(uint32_t id) {
    CharCliContext* context = ICharCliGetContext();
    uint32_t index = 0;
    // An unknown id changes nothing in the array, yet the notice below still goes out. If the
    // current challenge is removed, the current id falls back to 0.
    if (ArraySortedFind(context->challengeSortArray, id, &index)) {
        context->challengeSortArray.DeleteOrdered(index);
        if (context->currentChallenge == id)
            context->currentChallenge = 0;
    }
    FrameBroadcast(UI_MSG_CHALLENGE_REMOVED, nullptr, id);
}

void CharCliChallengeComplete(uint32_t id) {
    TArray<uint32_t>& bits = ICharCliGetContext()->challengeBits;
    // The id decides how far the array grows, so it must be bounded. The entry for message 73
    // refuses larger ids before calling.
    ASSERT(id < CHAR_CHALLENGE_BITS_MAX);
    // The array grows only as far as needed: id 70 lies in word 2, so with one word held the count
    // becomes 3, and words 1 and 2 are zeroed.
    if (id / 32 >= bits.Count()) {
        uint32_t count = bits.Count();
        bits.SetCount(id / 32 + 1);
        // Without the zeroing, leftover memory could read as completed challenges.
        bits.ZeroRange(count, bits.Count() - count);
    }
    // For id 70 this sets bit 6 of word 2.
    bits[id / 32] |= 1u << (id % 32);
    // A completed challenge leaves the list as well, with the removal notice that goes with it.
    CharCliChallengeRemove(id);
}

void CharCliChallengeSetBits(uint32_t bytes, const uint32_t* words) {
    // The size comes in bytes: 12 bytes are 3 words. The whole array is replaced, so bits set
    // locally before are lost unless the server's words hold them.
    ICharCliGetContext()->challengeBits.Set(words, bytes / 4);
}

void CharCliChallengeNotice(uint32_t first, uint32_t second, uint32_t third) {
    struct {
        uint32_t zero;
        uint32_t count;
        const uint32_t* entry;
        // The order differs from the parameters: the third value is stored ahead of the second.
        uint32_t storage[4];
    } message = {0, 0, nullptr, {4, first, third, second}};
    // Three zeros make an empty list, with count 0 and a null entry.
    if (first || second || third) {
        message.count = 1;
        // The entry points into this same local struct, so it is valid only until the function
        // returns, and a plain copy of the struct would still point here.
        message.entry = message.storage;
    }
    FrameBroadcast(UI_MSG_CHALLENGE_NOTICE_LIST, &message, 0);
}

// --- Receive entries ---

namespace {

struct ChallengeWordsRecord {
    uint32_t id;
    // Message 74 uses the first word as a count, which leaves 64 for the bits; the others read
    // only the first one or three.
    uint32_t word[65];
};

struct UnplacedRecord {
    uint32_t id;
    uint32_t challenge;
    uint32_t flags;
    wchar_t name[8];
    wchar_t description[8];
    wchar_t third[8];
    uint32_t extra;
};

struct DetailsRecord {
    uint32_t id;
    uint32_t challenge;
    wchar_t detail1[128];
    wchar_t detail2[128];
};

}  // namespace

bool ICharCliBadChallenge(uint32_t messageId, uint32_t id) {
    // The warning is logged only when the lookup fails, so a known id passes quietly as false.
    return !Find(id) && MsgWarnIgnored(messageId, "unknown challenge", id);
}

bool ICharCliBadPoint(uint32_t messageId, const CharCliMsgPoint& point) {
    // A NaN is unequal to NO_POSITION, so HasPosition would take it for a real place. The warning
    // shows the coordinate that failed, x first.
    if (std::isnan(point.x) || std::isnan(point.y))
        return MsgWarnIgnored(messageId, "position", std::isnan(point.x) ? point.x : point.y);
    return false;
}

// Messages 73, 74, 77 and 81.
int ICharCliOnChallengeWords(const void* record, void*) {
    const ChallengeWordsRecord* msg = static_cast<const ChallengeWordsRecord*>(record);
    const uint32_t* w = msg->word;
    switch (msg->id) {
    case 73:
        // Checked here because CharCliChallengeComplete asserts the same bound, and a server value
        // should end in a warning.
        if (w[0] >= CHAR_CHALLENGE_BITS_MAX)
            return MsgWarnIgnored(msg->id, "challenge bit", w[0]);
        CharCliChallengeComplete(w[0]);
        break;
    // The message counts words while CharCliChallengeSetBits takes bytes: a count of 3 is passed
    // as 12.
    case 74: CharCliChallengeSetBits(w[0] * 4, w + 1); break;
    case 77: CharCliChallengeNotice(w[0], w[1], w[2]); break;
    case 81: CharCliChallengeRemove(w[0]); break;
    default: ASSERT_NO_SWITCH_CASE(msg->id);
    }
    return 1;
}

int ICharCliOnChallengeUnplaced(const void* record, void*) {
    const UnplacedRecord* msg = static_cast<const UnplacedRecord*>(record);
    // CharCliChallengeAddUnplaced asserts that this flag is clear, so a message that sets it is
    // refused first.
    if (msg->flags & CHAR_CHALLENGE_FLAG_DESC_FILLED)
        return MsgWarnIgnored(msg->id, "challenge flags", msg->flags);
    CharCliChallengeAddUnplaced(msg->challenge, msg->flags, msg->name, msg->description, msg->third, msg->extra);
    return 1;
}

// Messages 75 and 83: details of a challenge the client holds.
int ICharCliOnChallengeDetails(const void* record, void*) {
    const DetailsRecord* msg = static_cast<const DetailsRecord*>(record);
    // Both operations below go through Get, which asserts on an unknown id.
    if (ICharCliBadChallenge(msg->id, msg->challenge))
        return 1;
    // Message 83 has a single text. It arrives in the `detail1` field of the record but replaces
    // the second detail.
    if (msg->id == 75)
        CharCliChallengeSetDetails(msg->challenge, msg->detail1, msg->detail2);
    else
        CharCliChallengeSetDetail2(msg->challenge, msg->detail1);
    return 1;
}
