// Receive entries of the character messages that do more than pass their fields on: runs, points
// made of several fields, packed knots, counted arrays passed as bytes, rows built from repeated
// entries, and groups of fields passed by address (chcliint.h).
#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/rtl/assertion.h"
#include "base/rtl/file.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "client/agentview/avapi.h"
#include "client/agentview/avmannequin.h"
#include "client/char/cli/chcliint.h"
#include "client/char/cli/chclimsg.h"
#include "client/party/partycli.h"
#include "engine/const/constskill.h"

namespace {

// Turns raw message records into calls on the character, agent view and party functions. Each
// entry casts the record to the struct laid out for its message, checks what it must (agents,
// points, indices, counts), reshapes the fields and makes one call. The checks come before the
// call, so a refused message changes nothing. Pointers handed on refer to the record or to local
// arrays, and are only lent for the length of the call. Several structs serve more than one
// message, with the same words meaning different things.
CharCliMsgPoint MsgPoint(uint32_t x, uint32_t y, uint32_t plane) {
    return {ICharCliAsFloat(x), ICharCliAsFloat(y), plane, 0};
}

// A knot of two signed 16-bit halves: x low, y high.
CharCliKnot Unpack(uint32_t packed) {
    // The cast to 16 bits before widening keeps the sign: 0xFFFE0003 gives x 3 and y -2, where the
    // plain upper half would give 65534.
    return {int32_t(int16_t(packed & 0xFFFF)), int32_t(int16_t(packed >> 16))};
}

struct TextRecord64 {
    uint32_t id;
    wchar_t text[64];
};

struct PlayerTargetRecord {
    uint32_t id;
    uint32_t player;
    uint32_t value;
};

struct TextLineRecord {
    uint32_t id;
    wchar_t text1[8];
    wchar_t text2[128];
    uint32_t value;
    uint32_t colour;
};

// Shared by the camera messages. a and b hold the bits of floats; words holds an agent in its
// first word for one message and a point with its plane for another.
struct CameraRecord {
    uint32_t id;
    uint32_t a;
    uint32_t b;
    uint32_t words[3];
};

struct AgentByteRecord {
    uint32_t id;
    uint32_t agent;
    uint32_t value;
};

struct ChallengeRecord {
    uint32_t id;
    uint32_t challenge;
    uint32_t x;
    uint32_t y;
    uint32_t plane;
    uint32_t a;
    uint32_t b;
    wchar_t text1[8];
    wchar_t text2[8];
    wchar_t text3[8];
    uint32_t c;
};

// One layout for three messages; the id at its head tells the handler which call to make.
struct ChallengePositionRecord {
    uint32_t id;
    uint32_t challenge;
    uint32_t x;
    uint32_t y;
    uint32_t plane;
    uint32_t value;
};

// Three plain words whose meaning depends on the handler: two agents and a value, an agent and a
// class, or a packed point and a value.
struct ThreeWordsRecord {
    uint32_t id;
    uint32_t words[3];
};

// Message 110 uses the same layout differently: items[0] is then the slot and items[1] the item.
struct EquipmentRecord {
    uint32_t id;
    uint32_t agent;
    uint32_t items[CHAR_ITEM_SLOTS];
};

struct UnlockEntry {
    uint32_t w0, w1, w2, w3, w4;
};

struct UnlockListRecord {
    uint32_t id;
    uint32_t first;
    uint32_t count;
    UnlockEntry entries[32];
};

// The last three arrays run in parallel, one place per item, and b says how many of the five
// places are in use.
struct MannequinRecord {
    uint32_t id;
    uint32_t index;
    uint32_t a;
    uint32_t b;
    uint32_t words[5];
    uint32_t halves[5];
    uint32_t bytes[5];
};

struct MannequinPlaceRecord {
    uint32_t id;
    uint32_t index;
    float position[3];
    float facing[2];
};

struct MinimapDrawRecord {
    uint32_t id;
    uint32_t a;
    uint32_t b;
    uint32_t count;
    uint32_t knots[CHAR_MAX_DRAW_MINIMAP_KNOT_COUNT];
};

// The count is in words, not bits or bytes. The array has its full 32 words whatever the count, so
// the next set starts at a fixed place.
struct CompletionSet {
    uint32_t count;
    uint32_t words[32];
};

struct CompletionSetsRecord {
    uint32_t id;
    CompletionSet sets[5];
};

struct GameDialogTextRecord {
    uint32_t id;
    uint32_t agent;
    wchar_t text1[32];
    uint32_t value;
    wchar_t text2[122];
};

struct GameDialogItemRecord {
    uint32_t id;
    uint32_t a;
    uint32_t b;
    uint32_t c;
    wchar_t text1[128];
    wchar_t text2[128];
};

// Each list has room for eight entries whatever its count, which keeps copyCount and create at
// fixed offsets.
struct SkillbarRecord {
    uint32_t id;
    uint32_t agent;
    uint32_t skillCount;
    uint32_t skills[8];
    uint32_t copyCount;
    uint32_t copies[8];
    uint32_t create;
};

struct SoundRecord {
    uint32_t id;
    float x;
    float y;
    uint32_t plane;
    uint32_t fileId;
};

}  // namespace

int ICharCliOnServerTextDialog(const void* record, void*) {
    CharCliServerTextDialog(ICharCliAs<TextRecord64>(record)->text);
    return 1;
}

int ICharCliOnPlayerTarget(const void* record, void*) {
    const PlayerTargetRecord* msg = ICharCliAs<PlayerTargetRecord>(record);
    PartyCliSetPlayerTarget(msg->player, msg->value);
    return 1;
}

int ICharCliOnTextLine(const void* record, void*) {
    const TextLineRecord* msg = ICharCliAs<TextLineRecord>(record);
    CharCliTextLine(msg->text1, msg->text2, msg->value, msg->colour);
    return 1;
}

int ICharCliOnCameraSet(const void* record, void*) {
    const CameraRecord* msg = ICharCliAs<CameraRecord>(record);
    // a and b are floats carried in integer words, so their bits are reinterpreted and not
    // converted as numbers.
    CharCliCameraSet(ICharCliAsFloat(msg->a), ICharCliAsFloat(msg->b));
    return 1;
}

int ICharCliOnCameraFaceAgent(const void* record, void*) {
    const CameraRecord* msg = ICharCliAs<CameraRecord>(record);
    // The agent is the first of the three words here; the other two are not read.
    if (ICharCliBadAgent(msg->id, msg->words[0]))
        return 1;
    CharCliCameraFaceAgent(ICharCliAsFloat(msg->a), ICharCliAsFloat(msg->b), msg->words[0]);
    return 1;
}

// Message 70: the point and its plane go as one four-word record.
int ICharCliOnCameraFacePoint(const void* record, void*) {
    const CameraRecord* msg = ICharCliAs<CameraRecord>(record);
    // The point is passed on as raw words, unlike a and b, which become floats in the call below.
    const uint32_t point[4] = {msg->words[0], msg->words[1], msg->words[2], 0};
    CharCliCameraFacePoint(ICharCliAsFloat(msg->a), ICharCliAsFloat(msg->b), point);
    return 1;
}

int ICharCliOnDisplayFlag(const void* record, void*) {
    const AgentByteRecord* msg = ICharCliAs<AgentByteRecord>(record);
    // A refused agent still returns 1, as an accepted one does; the message counts as handled and
    // is merely not acted on.
    if (ICharCliBadAgent(msg->id, msg->agent))
        return 1;
    AvCharSetTint(msg->agent, msg->value);
    return 1;
}

// Message 72: the point and the first 16-bit field go as one four-word record.
int ICharCliOnChallenge(const void* record, void*) {
    const ChallengeRecord* msg = ICharCliAs<ChallengeRecord>(record);
    // Built before the check because the check takes the finished point, with x and y already
    // turned into floats.
    CharCliMsgPoint point = MsgPoint(msg->x, msg->y, msg->plane);
    if (ICharCliBadPoint(msg->id, point))
        return 1;
    CharCliChallengeAdd(msg->challenge, &point, msg->a, msg->b, msg->text1, msg->text2, msg->text3, msg->c);
    return 1;
}

// Messages 76, 80 and 82: the challenge, its point as a four-word record and the second 16-bit
// field; the challenge must be one the client holds.
int ICharCliOnChallengePosition(const void* record, void*) {
    const ChallengePositionRecord* msg = ICharCliAs<ChallengePositionRecord>(record);
    CharCliMsgPoint point = MsgPoint(msg->x, msg->y, msg->plane);
    // The challenge is tested first, and a bad one ends the test, so a message with both faults is
    // reported for its challenge alone.
    if (ICharCliBadChallenge(msg->id, msg->challenge) || ICharCliBadPoint(msg->id, point))
        return 1;
    switch (msg->id) {
    case 76:
        CharCliChallengeSetPosition(msg->challenge, &point, msg->value);
        break;
    case 80:
        CharCliChallengeMove(msg->challenge, &point, msg->value);
        break;
    // Reached by message 82, the last of the three ids this entry serves.
    default:
        CharCliChallengeMakeCurrent(msg->challenge, &point, msg->value);
        break;
    }
    return 1;
}

int ICharCliOnControlledTag(const void* record, void*) {
    const ThreeWordsRecord* msg = ICharCliAs<ThreeWordsRecord>(record);
    // Both of the first two words are agents, and one bad one is enough to drop the message.
    if (ICharCliBadAgent(msg->id, msg->words[0]) || ICharCliBadAgent(msg->id, msg->words[1]))
        return 1;
    CharCliControlledSetTag(msg->words[0], msg->words[1], msg->words[2]);
    return 1;
}

int ICharCliOnEquipmentTwo(const void* record, void*) {
    const EquipmentRecord* msg = ICharCliAs<EquipmentRecord>(record);
    if (!ICharCliBadAgent(msg->id, msg->agent))
        CharCliAgentEquipmentSet(msg->agent, 0, 2, msg->items);
    return 1;
}

// Message 109: the nine slots go by address.
int ICharCliOnEquipmentAll(const void* record, void*) {
    const EquipmentRecord* msg = ICharCliAs<EquipmentRecord>(record);
    if (!ICharCliBadAgent(msg->id, msg->agent))
        CharCliAgentEquipmentSet(msg->agent, 0, CHAR_ITEM_SLOTS, msg->items);
    return 1;
}

// Message 110: {agent, slot, item}.
int ICharCliOnEquipmentOne(const void* record, void*) {
    const EquipmentRecord* msg = ICharCliAs<EquipmentRecord>(record);
    if (ICharCliBadAgent(msg->id, msg->agent))
        return 1;
    // The slot goes on as a start index, so it has to be below CHAR_ITEM_SLOTS. For example {110,
    // agent, 3, 500} puts item 500 in slot 3.
    if (msg->items[0] >= CHAR_ITEM_SLOTS)
        return MsgWarnIgnored(msg->id, "equipment slot", msg->items[0]);
    CharCliAgentEquipmentSet(msg->agent, msg->items[0], 1, &msg->items[1]);
    return 1;
}

// Message 119: each repeated entry becomes a row of 30 words for the interface.
int ICharCliOnUnlockHeroList(const void* record, void*) {
    const UnlockListRecord* msg = ICharCliAs<UnlockListRecord>(record);
    // An empty list still gets one row, so the allocation is never of size 0. The block starts
    // zeroed, which matters because the loop writes only some of each row's words.
    uint32_t* rows = static_cast<uint32_t*>(MemAlloc(
        sizeof(uint32_t) * CHAR_UNLOCK_ROW_WORDS * (msg->count ? msg->count : 1), MEM_ZERO, __FILE__, __LINE__));
    for (uint32_t i = 0; i < msg->count; ++i) {
        const UnlockEntry& entry = msg->entries[i];
        // Rows lie back to back: with 30 words each, entry 2 starts at word 60.
        uint32_t* row = rows + i * CHAR_UNLOCK_ROW_WORDS;
        // These fill words 0 to 6 of the row. Word 7 and everything after word 8 keep the zero
        // from the allocation.
        const uint32_t words[] = {entry.w0, 0, 20, entry.w1, 0, entry.w2, entry.w3};
        std::copy(std::begin(words), std::end(words), row);
        // The last field only counts as set or not set: any value but 0 is shown as 2.
        row[8] = entry.w4 ? 2 : 0;
    }
    CharCliVendorUnlockHeroList(msg->first, msg->count, rows);
    // The rows live only for the call above, so whatever receives them must copy what it wants to
    // keep.
    MemFree(rows);
    return 1;
}

// Message 130: the three fields go as a copy.
int ICharCliOnServerNotice(const void* record, void*) {
    const ThreeWordsRecord* msg = ICharCliAs<ThreeWordsRecord>(record);
    // The callee is given a local array, not the record's own words, so writing to it would leave
    // the message unchanged.
    uint32_t fields[3] = {msg->words[0], msg->words[1], msg->words[2]};
    CharCliServerNotice(fields);
    return 1;
}

// Message 134: the slot, the appearance and the number of items, then the items' ids, colours
// and dye values.
int ICharCliOnMannequinBuild(const void* record, void*) {
    const MannequinRecord* msg = ICharCliAs<MannequinRecord>(record);
    // The count tells the callee how far to read in the three arrays of five, so 5 is still
    // accepted and 6 is refused.
    if (msg->b > std::size(msg->words))
        return MsgWarnIgnored(msg->id, "mannequin item count", msg->b);
    AvMannequinSet(msg->index, msg->a, msg->b, msg->words, msg->halves, msg->bytes);
    return 1;
}

int ICharCliOnMannequinRemove(const void* record, void*) {
    // Only the index is read through the larger build layout, as it sits in the same place in both
    // messages.
    AvMannequinClear(ICharCliAs<MannequinRecord>(record)->index);
    return 1;
}

// Message 136: the byte, then the position and the facing by address.
int ICharCliOnMannequinPlace(const void* record, void*) {
    const MannequinPlaceRecord* msg = ICharCliAs<MannequinPlaceRecord>(record);
    // The coordinates are declared as floats in this record, so they need no reinterpreting.
    AvMannequinPlace(msg->index, msg->position, msg->facing);
    return 1;
}

int ICharCliOnMinimapDraw(const void* record, void*) {
    const MinimapDrawRecord* msg = ICharCliAs<MinimapDrawRecord>(record);
    // The connection's parse refuses a longer array.
    ASSERT_MSG(msg->count <= CHAR_MAX_DRAW_MINIMAP_KNOT_COUNT, "message.knotCount <= CHAR_MAX_DRAW_MINIMAP_KNOT_COUNT");
    // Only the first count knots are filled. The rest stay unset, so the count must go along with
    // the array.
    CharCliKnot knots[CHAR_MAX_DRAW_MINIMAP_KNOT_COUNT];
    for (uint32_t i = 0; i < msg->count; ++i)
        knots[i] = Unpack(msg->knots[i]);
    CharCliMinimapDraw(msg->a, msg->b, msg->count, knots);
    return 1;
}

int ICharCliOnMinimapPing(const void* record, void*) {
    const ThreeWordsRecord* msg = ICharCliAs<ThreeWordsRecord>(record);
    // Here one word holds the whole point, packed like a knot of message 140's neighbour entry
    // above, and the second word is passed as it is.
    CharCliKnot point = Unpack(msg->words[0]);
    CharCliMinimapPing(&point, msg->words[1]);
    return 1;
}

// Message 147: each array goes as its byte count and its words.
int ICharCliOnMissionCompleteSets(const void* record, void*) {
    const CompletionSetsRecord* msg = ICharCliAs<CompletionSetsRecord>(record);
    uint32_t bytes[5];
    const uint32_t* words[5];
    for (uint32_t i = 0; i < 5; ++i) {
        // The stored count is in words and the callee wants bytes, so a set of 3 words is passed
        // as 12.
        bytes[i] = msg->sets[i].count * 4;
        // The words are not copied: the pointers lead into the message record and are good only as
        // long as it is.
        words[i] = msg->sets[i].words;
    }
    CharCliMissionCompleteSetAll(bytes, words);
    return 1;
}

// Message 157: the agent, both texts, then the byte.
int ICharCliOnGameDialogText(const void* record, void*) {
    const GameDialogTextRecord* msg = ICharCliAs<GameDialogTextRecord>(record);
    CharCliGameDialogText(msg->agent, msg->text1, msg->text2, msg->value);
    return 1;
}

// Message 191: each text after the word before it.
int ICharCliOnGameDialogItem(const void* record, void*) {
    const GameDialogItemRecord* msg = ICharCliAs<GameDialogItemRecord>(record);
    CharCliGameDialogItem(msg->a, msg->text1, msg->b, msg->text2, msg->c);
    return 1;
}

// Message 217: the skills and their copies are read with one count; the two arrays' counts should
// agree, and where they do not only the shorter one's entries are real.
int ICharCliOnSkillbarServerSet(const void* record, void*) {
    const SkillbarRecord* msg = ICharCliAs<SkillbarRecord>(record);
    if (ICharCliBadAgent(msg->id, msg->agent))
        return 1;
    // With 8 skills and 6 copies, 6 pairs are taken and the last two skills are dropped.
    uint32_t count = std::min(msg->skillCount, msg->copyCount);
    if (msg->skillCount != msg->copyCount)
        LogMsg(2, "Game message %u: %u skills with %u copies; %u taken", msg->id, msg->skillCount, msg->copyCount,
               count);
    for (uint32_t i = 0; i < count; ++i) {
        // All skills that will be used are checked before the bar is set, so one bad id refuses
        // the whole bar instead of leaving it half filled. Skills beyond the shared count are not
        // checked.
        if (msg->skills[i] >= CONST_SKILLS)
            return MsgWarnIgnored(msg->id, "skill", msg->skills[i]);
    }
    CharCliSkillbarServerSet(msg->agent, count, msg->skills, msg->copies, msg->create);
    return 1;
}

// x and y are floats in the layout itself, unlike the challenge records, so they are used without
// ICharCliAsFloat.
struct PointEffectRecord {
    uint32_t id;
    float x;
    float y;
    uint32_t plane;
    uint32_t agent;
    uint32_t effect;
    uint32_t scale;
    uint32_t mode;
};

// Agent and target are separate: the handler checks and looks up the first as the one that fires,
// and hands the second on unchecked.
struct PointActionRecord {
    uint32_t id;
    uint32_t agent;
    float x;
    float y;
    uint32_t plane;
    float flightTime;
    uint32_t effect;
    uint32_t target;
    uint32_t unused;
};

// Message 160: an effect at a point, shown by the agent views' shared preview character.
int ICharCliOnPointEffect(const void* record, void*) {
    const PointEffectRecord* msg = ICharCliAs<PointEffectRecord>(record);
    // Infinite or not-a-number coordinates are refused before they reach the views. The warning
    // shows the bad one: x if x is at fault, otherwise y.
    if (!std::isfinite(msg->x) || !std::isfinite(msg->y))
        return MsgWarnIgnored(msg->id, "position", std::isfinite(msg->x) ? msg->y : msg->x);
    AvPlayEffectAtPoint({{msg->x, msg->y}, msg->plane, 0}, msg->agent, msg->effect, msg->scale, msg->mode);
    return 1;
}

// Message 163: a character or a gadget fires at a point.
int ICharCliOnPointAction(const void* record, void*) {
    const PointActionRecord* msg = ICharCliAs<PointActionRecord>(record);
    if (ICharCliBadAgent(msg->id, msg->agent))
        return 1;
    if (!std::isfinite(msg->x) || !std::isfinite(msg->y))
        return MsgWarnIgnored(msg->id, "position", std::isfinite(msg->x) ? msg->y : msg->x);
    AgentPoint position = {{msg->x, msg->y}, msg->plane, 0};
    // The kind of agent picks the call, with the character tried first. A valid agent id is not
    // enough, since the agent may be neither kind, and then nothing fires.
    if (ICharCliFindChar(msg->agent))
        AvCharFireProjectile(msg->agent, position, msg->flightTime, msg->effect, msg->target);
    else if (ICharCliIsGadget(msg->agent))
        AvGadgetFireAt(msg->agent, position, msg->flightTime, msg->effect, msg->target);
    else
        return MsgWarnIgnored(msg->id, "agent that is neither character nor gadget", msg->agent);
    return 1;
}

int ICharCliOnSound(const void* record, void*) {
    const SoundRecord* msg = ICharCliAs<SoundRecord>(record);
    if (!std::isfinite(msg->x) || !std::isfinite(msg->y))
        return MsgWarnIgnored(msg->id, "position", std::isfinite(msg->x) ? msg->y : msg->x);
    // File id 0 stands for no file, and ids above FILE_ID_NAME_LAST are out of range; either way
    // no sound is played.
    if (!msg->fileId || msg->fileId > FILE_ID_NAME_LAST)
        return MsgWarnIgnored(msg->id, "sound file", msg->fileId);
    CharCliPlaySoundAt(msg->x, msg->y, msg->plane, msg->fileId);
    return 1;
}

// Message 173: only a monster class the server has described can be shown.
int ICharCliOnDisplayClass(const void* record, void*) {
    const ThreeWordsRecord* msg = ICharCliAs<ThreeWordsRecord>(record);
    if (ICharCliBadAgent(msg->id, msg->words[0]))
        return 1;
    // A valid agent id may still belong to something other than a character, and only a character
    // has a class to display.
    if (!ICharCliFindChar(msg->words[0]))
        return MsgWarnIgnored(msg->id, "character agent", msg->words[0]);
    // Class 0 passes without the range check, even while no monster class is described. Otherwise,
    // with 10 entries in the array, 9 is accepted and 10 refused.
    if (msg->words[1] && msg->words[1] >= ICharCliGetContext()->monsterArray.Count())
        return MsgWarnIgnored(msg->id, "monster class", msg->words[1]);
    CharCliAgentSetDisplayClass(msg->words[0], msg->words[1]);
    return 1;
}
