// Heroes (chcliapi.h): the account's hero pool and the heroes activated as agents with their
// commands; with the receive entries of messages 97, 98, 101, 113 to 118 and 120 (chcliint.h).
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "base/rtl/log.h"
#include "client/char/cli/chcliint.h"
#include "client/char/cli/chcliui.h"
#include "client/item/itemcli.h"
#include "client/mission/missioncli.h"
#include "engine/const/constmisc.h"
#include "engine/const/constskill.h"
#include "engine/frame/frame.h"
#include "engine/net/msg/msg.h"

namespace {

// Keeps two sorted arrays in the thread's character context: the pool by hero id and the active
// heroes by agent id. The receive entries at the end check the ids a message carries and hand it
// to the Hero and Command functions, which change the arrays and in several cases broadcast the
// change to the interface. A hero must be in the pool before it is activated; activation writes
// its agent into the pool record and deactivation sets that back to 0. The getters return pointers
// into the arrays, so an insertion or removal can leave them stale.
const uint32_t HERO_FLAG_DISABLED = 0x1;
// The local player's equipment slots a custom look copies, and the costume slots.
const uint32_t LOOK_FIRST_SLOT = 2;
const uint32_t COSTUME_BODY_SLOT = 7;
const uint32_t COSTUME_HAT_SLOT = 8;
const uint32_t VIS_COSTUME_BODY = 0x10;
const uint32_t VIS_COSTUME_HAT = 0x40;
// The look words a body costume gives (first, second, fourth, fifth) and its parts for them.
const uint32_t BODY_LOOK_WORDS[] = {0, 1, 3, 4};
// Paired with BODY_LOOK_WORDS by index: look word 0 takes part 3, word 1 part 1, word 3 part 0 and
// word 4 part 2. Word 2 belongs to the hat, so neither costume overwrites the other.
const uint32_t BODY_COSTUME_PARTS[] = {3, 1, 0, 2};
const uint32_t HAT_LOOK_WORD = 2;

CharCliHeroTable& Table() {
    return ICharCliGetContext()->heroTable;
}

// Null when the pool does not hold the hero. The position is dropped because only an insertion or
// deletion needs it.
CharCliHeroData* FindData(uint32_t hero) {
    uint32_t index = 0;
    return ArraySortedFind(Table().pool, hero, &index);
}

// The pool record of an activated hero, which must exist.
CharCliHeroData* ActiveData(const CharCliHeroActive* active) {
    CharCliHeroData* data = FindData(active->hero);
    ASSERT_MSG(data, "charHeroData");
    return data;
}

// Puts the material above the low 16 bits: file id 0x1234 with material 2 gives 0x21234.
uint32_t LookWord(const ItemCliData& item, uint32_t fileId) {
    return fileId | uint32_t(item.material) << 16;
}

// Cuts the name to leave room for the terminator and takes null as an empty name. The whole field
// is cleared first, so `name` must not point into data->name.
void CopyName(CharCliHeroData* data, const wchar_t* name) {
    size_t length = std::min<size_t>(name ? wcslen(name) : 0, CHAR_HERO_NAME_CHARS - 1);
    std::fill(std::begin(data->name), std::end(data->name), L'\0');
    std::copy(name, name + length, data->name);
}

// The local character's equipment as a hero's custom look, costumes over the items they cover.
void TakeLocalLook(CharCliHeroData* data) {
    // Look word i comes from slot 2 + i. The costume steps below replace some of these words, so
    // they must run after this loop.
    for (uint32_t i = 0; i < CHAR_HERO_LOOK_WORDS; ++i) {
        ItemCliData item = {};
        if (uint32_t itemId = ItemCliGetEquippedItem(LOOK_FIRST_SLOT + i))
            ItemCliGetData(itemId, &item);
        // An empty slot leaves the item zeroed, which gives 0 for both look and color and wipes
        // what the hero had there.
        data->equipLook[i] = item.fileId ? LookWord(item, item.fileId) : 0;
        data->equipColor[i] = item.fileId ? item.color : 0;
    }
    uint32_t flags = CharCliGetEquipVisibility();
    uint32_t profession = CharCliAgentGetPrimaryProfession(CharCliAgentGetControlled());
    // The profession selects the costume's items, so without a real one the plain equipment stays.
    bool realProfession = profession != CHAR_PROFESSION_NONE && profession < CHAR_PROFESSIONS;
    uint32_t body = ItemCliGetEquippedItem(COSTUME_BODY_SLOT);
    if (realProfession && (flags & VIS_COSTUME_BODY) && body) {
        ItemCliData item = {};
        ItemCliGetData(body, &item);
        // Set 0 means the item belongs to no known body set; the words from the equipment loop
        // then remain.
        if (uint32_t set = ConstCostumeFindBodySet(item.fileId, 0)) {
            for (uint32_t i = 0; i < std::size(BODY_LOOK_WORDS); ++i) {
                uint32_t word = BODY_LOOK_WORDS[i];
                data->equipLook[word] = LookWord(item, ConstCostumeGetBodyItem(set, BODY_COSTUME_PARTS[i], profession));
                data->equipColor[word] = item.color;
            }
        }
    }
    uint32_t hat = ItemCliGetEquippedItem(COSTUME_HAT_SLOT);
    if (realProfession && (flags & VIS_COSTUME_HAT) && hat) {
        ItemCliData item = {};
        ItemCliGetData(hat, &item);
        if (uint32_t set = ConstCostumeFindHatSet(item.fileId, 0)) {
            // Only word 2 changes, under the hat's own visibility bit, so a hat can show without a
            // body costume and the reverse.
            data->equipLook[HAT_LOOK_WORD] = LookWord(item, ConstCostumeGetHatItem(set, profession));
            data->equipColor[HAT_LOOK_WORD] = item.color;
        }
    }
    CopyName(data, CharCliPlayerGetCharName(MissionCliGetPlayerId()));
}

}  // namespace

CharCliHeroActive* CharCliHeroFindAgent(uint32_t agent) {
    uint32_t index = 0;
    return ArraySortedFind(Table().active, agent, &index);
}

const CharCliHeroData* CharCliHeroGetData(uint32_t hero) {
    return FindData(hero);
}

// Start with *index at 0; each call returns one record and advances it, and null ends the walk.
// The index is a position and not an id, so an insertion or removal between calls can skip or
// repeat a record.
const CharCliHeroActive* CharCliHeroEnum(uint32_t* index) {
    TArray<CharCliHeroActive>& active = Table().active;
    return *index < active.Count() ? &active[(*index)++] : nullptr;
}

// Walks the pool by hero id, with the same index rule as CharCliHeroEnum.
const CharCliHeroData* CharCliHeroPoolEnum(uint32_t* index) {
    TArray<CharCliHeroData>& pool = Table().pool;
    return *index < pool.Count() ? &pool[(*index)++] : nullptr;
}

uint32_t CharCliHeroGetActiveCount() {
    return Table().active.Count();
}

uint32_t CharCliHeroGetPoolCount() {
    return Table().pool.Count();
}

// A hero outside the pool answers 0, the same as an enabled one; use CharCliHeroGetData to tell
// them apart.
uint32_t CharCliHeroIsDisabled(uint32_t hero) {
    const CharCliHeroData* data = FindData(hero);
    return data ? data->flags & HERO_FLAG_DISABLED : 0;
}

// An agent holds one hero: a second activation for it is logged and the first record stays. The
// failed search leaves in `index` the place where the new record keeps the array sorted by agent.
void HeroActivate(uint32_t hero, uint32_t agent, uint32_t inventoryId, uint32_t aiMode) {
    TArray<CharCliHeroActive>& active = Table().active;
    uint32_t index = 0;
    if (ArraySortedFind(active, agent, &index)) {
        LogMsg(2, "HeroActivate (hero %d, agent %d, inventoryId %d, aiMode %d): Hero already activated", hero, agent,
               inventoryId, aiMode);
        return;
    }
    CharCliHeroData* data = FindData(hero);
    // The pool must already hold the hero; the entry for message 113 checks this before calling,
    // so bad server data does not reach the assert.
    ASSERT_MSG(data, "charHeroData");
    data->agentId = agent;
    // An infinite x and y mark that no move point has been given; CommandMoveToPoint replaces
    // them.
    const float none = std::numeric_limits<float>::infinity();
    CharCliHeroActive* record = ICharCliArrayInsert(active, index, {agent, hero, inventoryId, aiMode, {none, none, 0, 0}, 0});
    FrameBroadcast(UI_MSG_HERO_ACTIVATED, record, 0);
}

namespace {

// Takes the activated hero of `agent` out; false when it has none.
bool Deactivate(uint32_t agent) {
    TArray<CharCliHeroActive>& active = Table().active;
    uint32_t index = 0;
    CharCliHeroActive* record = ArraySortedFind(active, agent, &index);
    if (!record)
        return false;
    // Must come before the deletion, since it reads the hero id from the record.
    ActiveData(record)->agentId = 0;
    // The interface reads the hero from a copy: the record is gone.
    CharCliHeroActive copy = *record;
    // The ordered delete keeps the array sorted by agent, which ArraySortedFind depends on.
    active.DeleteOrdered(index);
    FrameBroadcast(UI_MSG_HERO_DEACTIVATED, &copy, 0);
    return true;
}

}  // namespace

void HeroDeactivate(uint32_t agent) {
    if (!Deactivate(agent))
        LogMsg(2, "HeroDeactivate (agent %d): Hero not activated", agent);
}

// Same as HeroDeactivate but silent, so it can be called for an agent that has no hero.
void HeroRemoveAgent(uint32_t agent) {
    Deactivate(agent);
}

// Stores the point in the active record and then broadcasts it with the agent. An agent without a
// hero is only logged.
void CommandMoveToPoint(uint32_t agent, const CharCliMsgPoint* point) {
    CharCliHeroActive* record = CharCliHeroFindAgent(agent);
    if (!record) {
        LogMsg(2, "CommandMoveToPoint (agent %d, point %f, %f): Hero not activated", agent, double(point->x),
               double(point->y));
        return;
    }
    record->point = {point->x, point->y, point->plane, point->zero};
    // The broadcast passes the address of this local, so a listener must copy what it wants to
    // keep.
    struct {
        uint32_t agent;
        CharCliPoint point;
    } message = {agent, record->point};
    FrameBroadcast(UI_MSG_HERO_COMMAND_MOVE, &message, 0);
}

// Says nothing when the agent has no hero, because ICharCliOnCommand offers each command to both
// the hero and the pet side.
void HeroSetAiMode(uint32_t agent, uint32_t mode) {
    if (CharCliHeroActive* record = CharCliHeroFindAgent(agent)) {
        record->aiMode = mode;
        FrameBroadcast(UI_MSG_HERO_AI_MODE_CHANGED, record, 0);
    }
}

void HeroSetLockedTarget(uint32_t agent, uint32_t target) {
    if (CharCliHeroActive* record = CharCliHeroFindAgent(agent)) {
        record->lockedTarget = target;
        FrameBroadcast(UI_MSG_HERO_TARGET_CHANGED, record, 0);
    }
}

// The level lives in the pool record, so it outlasts the deactivation. Nothing is broadcast.
void HeroSetLevel(uint32_t agent, uint32_t level) {
    if (CharCliHeroActive* record = CharCliHeroFindAgent(agent))
        ActiveData(record)->level = level;
}

// The first record of a hero wins; a repeated one is logged and its new values are dropped.
void HeroDataAdd(const CharCliHeroData* data) {
    TArray<CharCliHeroData>& pool = Table().pool;
    uint32_t index = 0;
    if (ArraySortedFind(pool, data->hero, &index)) {
        LogMsg(2, "HeroDataAdd (hero %d, level %d): Hero already added", data->hero, data->level);
        return;
    }
    CharCliHeroData* record = ICharCliArrayInsert(pool, index, *data);
    // A hero enters the pool without an agent, whatever the caller's record says; HeroActivate
    // sets it later.
    record->agentId = 0;
    // Only a custom hero keeps a name. It is copied from `data` and not from the record itself,
    // because CopyName clears its target first.
    if (!record->custom)
        CopyName(record, L"");
    else
        CopyName(record, data->name);
    FrameBroadcast(UI_MSG_HERO_ADDED, record, 0);
}

namespace {

// `name` is the calling function, used only in the log text. The broadcast goes out even when the
// flag already had the wanted state.
void SetDisabled(uint32_t hero, bool disabled, const char* name) {
    CharCliHeroData* data = FindData(hero);
    if (!data) {
        LogMsg(2, "%s (hero %d): Hero not in hero pool", name, hero);
        return;
    }
    if (disabled)
        data->flags |= HERO_FLAG_DISABLED;
    else
        data->flags &= ~HERO_FLAG_DISABLED;
    FrameBroadcast(disabled ? UI_MSG_HERO_DISABLED : UI_MSG_HERO_ENABLED, data, 0);
}

}  // namespace

void HeroDisable(uint32_t hero) {
    SetDisabled(hero, true, "HeroDisable");
}

void HeroEnable(uint32_t hero) {
    SetDisabled(hero, false, "HeroEnable");
}

void HeroSetLook(uint32_t hero, uint32_t look2) {
    if (CharCliHeroData* data = FindData(hero)) {
        data->look2 = look2;
        FrameBroadcast(UI_MSG_HERO_LOOK_CHANGED, data, 0);
    }
}

// A nonzero value copies the local player's look and name as they are at this moment. Zero clears
// the look and color words but leaves the name in place. Neither way broadcasts.
void HeroSetCustom(uint32_t hero, uint32_t value) {
    CharCliHeroData* data = FindData(hero);
    if (!data)
        return;
    data->custom = value;
    if (value) {
        TakeLocalLook(data);
        return;
    }
    std::fill(std::begin(data->equipLook), std::end(data->equipLook), 0u);
    std::fill(std::begin(data->equipColor), std::end(data->equipColor), 0u);
}

// --- Receive entries ---

namespace {

// Shared by messages of different lengths, so each handler may read only the words its message
// has: 116 to 118 use one, 97, 98 and 120 two, 101 and 113 all four.
struct HeroWordsRecord {
    uint32_t id;
    uint32_t word[4];
};

// Message 115; 114 is its first eight fields.
struct HeroDataRecord {
    uint32_t id;
    uint32_t hero;
    uint32_t level;
    uint32_t primary;
    uint32_t secondary;
    uint32_t look1;
    uint32_t look2;
    uint32_t value;
    uint32_t disabled;
    // From here on the fields belong to message 115 alone. The eight that 114 shares are counted
    // after `id`, from hero to disabled.
    uint32_t custom;
    uint32_t equipLook[CHAR_HERO_LOOK_WORDS];
    uint32_t equipColor[CHAR_HERO_LOOK_WORDS];
    wchar_t name[32];
};

// Accepts 1 to CHAR_HEROES inclusive. The warning is issued only for an id outside that range, and
// its nonzero answer makes the result true.
bool BadHero(uint32_t id, uint32_t hero) {
    return (hero < 1 || hero > CHAR_HEROES) && MsgWarnIgnored(id, "hero", hero);
}

}  // namespace

// Messages 97 and 98 set a hero's and a pet's command alike.
int ICharCliOnCommand(const void* record, void*) {
    const HeroWordsRecord* msg = static_cast<const HeroWordsRecord*>(record);
    uint32_t agent = msg->word[0];
    uint32_t value = msg->word[1];
    if (ICharCliBadAgent(msg->id, agent))
        return 1;
    if (msg->id == 97) {
        // The agent may have a hero, a pet, both or neither; each call ignores an agent it does
        // not hold.
        HeroSetAiMode(agent, value);
        PetSetAiMode(agent, value);
    } else {
        // Target 0 skips the agent check and is stored as it is.
        if (value && ICharCliBadAgent(msg->id, value))
            return 1;
        HeroSetLockedTarget(agent, value);
        PetSetLockedTarget(agent, value);
    }
    return 1;
}

// Messages 101, 113, 116, 117, 118 and 120.
int ICharCliOnHeroWords(const void* record, void*) {
    const HeroWordsRecord* msg = static_cast<const HeroWordsRecord*>(record);
    const uint32_t* w = msg->word;
    switch (msg->id) {
    case 101: {
        // Words 1 and 2 carry the bits of floats, so they are reinterpreted and not converted;
        // ICharCliBadPoint then refuses NaN.
        CharCliMsgPoint point = {ICharCliAsFloat(w[1]), ICharCliAsFloat(w[2]), w[3], 0};
        if (ICharCliBadAgent(msg->id, w[0]) || ICharCliBadPoint(msg->id, point))
            return 1;
        CommandMoveToPoint(w[0], &point);
        break;
    }
    case 113:
        // The range checks come first, then the constant table limit, then the pool. Hero 38
        // passes BadHero and can sit in the pool, yet is refused here by the table limit.
        if (BadHero(msg->id, w[0]) || ICharCliBadAgent(msg->id, w[1]))
            return 1;
        // An activated hero's agent is named from the constant tables, which end below CHAR_HEROES.
        if (w[0] >= CONST_HEROES)
            return MsgWarnIgnored(msg->id, "hero", w[0]);
        // A hero the pool does not hold cannot be activated.
        if (!FindData(w[0]))
            return MsgWarnIgnored(msg->id, "hero not in the pool", w[0]);
        HeroActivate(w[0], w[1], w[2], w[3]);
        break;
    case 116:
        if (!ICharCliBadAgent(msg->id, w[0]))
            HeroDeactivate(w[0]);
        break;
    case 117:
        if (!BadHero(msg->id, w[0]))
            HeroDisable(w[0]);
        break;
    case 118:
        if (!BadHero(msg->id, w[0]))
            HeroEnable(w[0]);
        break;
    case 120:
        if (!BadHero(msg->id, w[0]))
            HeroSetLook(w[0], w[1]);
        break;
    default: ASSERT_NO_SWITCH_CASE(msg->id);
    }
    return 1;
}

// Messages 114 and 115: the short form has no custom look and no name.
int ICharCliOnHeroData(const void* record, void*) {
    const HeroDataRecord* msg = static_cast<const HeroDataRecord*>(record);
    if (BadHero(msg->id, msg->hero))
        return 1;
    bool full = msg->id == 115;
    // Zeroed so that message 114 leaves custom at 0 and the look empty; HeroDataAdd then keeps the
    // name empty too.
    CharCliHeroData data = {};
    data.hero = msg->hero;
    data.level = msg->level;
    data.primary = msg->primary;
    data.secondary = msg->secondary;
    data.look1 = msg->look1;
    data.look2 = msg->look2;
    data.value = msg->value;
    // Any nonzero word becomes the single flag bit, so other bits of the message do not reach the
    // flags.
    data.flags = msg->disabled ? HERO_FLAG_DISABLED : 0;
    if (full) {
        data.custom = msg->custom;
        std::copy(std::begin(msg->equipLook), std::end(msg->equipLook), data.equipLook);
        std::copy(std::begin(msg->equipColor), std::end(msg->equipColor), data.equipColor);
        // The message has room for 32 characters, more than the pool record, so a long name is cut
        // here.
        CopyName(&data, msg->name);
    }
    HeroDataAdd(&data);
    return 1;
}
