// Players' groups and titles, agents' name and appearance overrides, map markers, titles and
// their tiers (chcliapi.h), with the receive entries of messages 140 to 143, 153, 154, 174 to 176
// and 242 to 245 (chcliint.h).
#include <algorithm>
#include <cmath>

#include "base/rtl/log.h"
#include "base/rtl/str.h"
#include "client/agentview/avapi.h"
#include "client/char/chardata.h"
#include "client/char/cli/chcliint.h"
#include "client/char/cli/chcliui.h"
#include "client/mission/missioncli.h"
#include "engine/frame/frame.h"
#include "engine/net/msg/msg.h"
#include "engine/text/text.h"

namespace {

// Texts of title values and tiers.
const uint32_t TEXT_VALUE_TENTHS = 33145;
const uint32_t TEXT_VALUE = 4;
const uint32_t TEXT_TIER_WITH_VALUE = 33146;
// CharCliTierGetText picks between these two: a zero `flag` takes 11, any other value takes 10.
const uint32_t TEXT_TIER_MALE = 11;
const uint32_t TEXT_TIER_FEMALE = 10;
// A tier or title value shown with one decimal.
const uint32_t TIER_FLAG_TENTHS = 0x1;
// The local player's flags word (class word 4): a player-versus-player character.
const uint32_t PLAYER_FLAG_PVP = 0x800;

// Null when there is no such marker. The insert position is dropped, so code that may add a marker
// searches for itself.
CharCliMarker* FindMarker(uint32_t marker) {
    uint32_t index = 0;
    return ArraySortedFind(ICharCliGetContext()->markerArray, marker, &index);
}

// The record at `index` of a table indexed by a server's number, grown to cover it.
template <class T>
T* Grow(TArray<T>& table, uint32_t index) {
    // With 3 records, index 7 grows the table to 8, and records 3 to 6 come into being without
    // having been sent. The index sets the size, so callers must bound it first. Growth can move
    // the records, so do not keep a pointer from an earlier call.
    if (index >= table.Count())
        table.SetCount(index + 1);
    return &table[index];
}

}  // namespace

// The array is made on the first Add, so an unused list costs only a pointer. Duplicates are not
// looked for; the caller must prevent them.
void CCharCliIdList::Add(uint32_t id) {
    if (!m_ids)
        m_ids = MemNewObject<TArray<uint32_t>>(__FILE__, __LINE__, 64u);
    m_ids->Add(id);
}

// Takes out the first match only. The unordered delete means the ids keep no particular order.
void CCharCliIdList::Remove(uint32_t id) {
    if (!m_ids)
        return;
    for (uint32_t i = 0; i < m_ids->Count(); ++i) {
        if ((*m_ids)[i] == id) {
            m_ids->DeleteUnordered(i);
            return;
        }
    }
}

void CCharCliIdList::Clear() {
    MemDeleteObject(m_ids);
    // Null marks the list as empty: Get then answers with the shared empty array, and the next Add
    // makes a new one.
    m_ids = nullptr;
}

// Callers get a usable reference even when nothing was ever added. A reference to a filled list
// ends with Clear.
const TArray<uint32_t>& CCharCliIdList::Get() const {
    static const TArray<uint32_t> s_none;
    return m_ids ? *m_ids : s_none;
}

// --- Players ---

void CharCliSetPlayerName(const wchar_t* name) {
    ICharCliGetContext()->playerName.Set(name);
    // The controlled character is called by this name: its plate reads the new one.
    if (uint32_t agent = CharCliAgentGetControlled())
        AvCharNameChanged(agent);
}

const wchar_t* CharCliGetPlayerName() {
    return ICharCliGetContext()->playerName.Get();
}

// A group lives on its leader's record: `player` is the leader here, and its id, value and member
// list sit together. A group without members stores the value and posts nothing.
void CharCliPlayerSetGroup(uint32_t player, uint32_t value) {
    CharCliContext* context = ICharCliGetContext();
    CharCliPlayer* record = ICharCliGetPlayer(context, player);
    record->groupLeaderId = player;
    record->groupValue = value;
    // The members are read before any post: a subscriber may change the group.
    TArray<uint32_t> members;
    members.Set(record->groupMembers.Get().Ptr(), record->groupMembers.Get().Count());
    for (uint32_t member : members)
        FrameBroadcast(UI_MSG_PLAYER_GROUP_CHANGED, nullptr, member);
}

// Keeps two sides in step: the player's `groupLeader` and the member list on that leader's record.
// Moving player 5 from leader 2 to leader 3 removes 5 from the list of 2 and adds it to the list
// of 3.
void CharCliPlayerSetLeader(uint32_t player, uint32_t leader) {
    CharCliContext* context = ICharCliGetContext();
    CharCliPlayer* record = ICharCliGetPlayer(context, player);
    // Besides saving a post, this keeps a repeated message from listing the player twice, since
    // Add does not check.
    if (record->groupLeader == leader)
        return;
    if (record->groupLeader)
        ICharCliGetPlayer(context, record->groupLeader)->groupMembers.Remove(player);
    record->groupLeader = leader;
    ICharCliGetPlayer(context, leader)->groupMembers.Add(player);
    FrameBroadcast(UI_MSG_PLAYER_GROUP_CHANGED, nullptr, player);
}

// Goes through the player's leader, so all members of a group get the same answer. The leader's id
// is the one CharCliPlayerSetGroup stored. The list returned belongs to the leader's record and
// changes with it; copy it before doing anything that may change the group.
const TArray<uint32_t>* CharCliPlayerGetGroup(uint32_t player, uint32_t* leader, uint32_t* value) {
    CharCliContext* context = ICharCliGetContext();
    CharCliPlayer* group = ICharCliGetPlayer(context, ICharCliGetPlayer(context, player)->groupLeader);
    *leader = group->groupLeaderId;
    *value = group->groupValue;
    return &group->groupMembers.Get();
}

void CharCliPlayerSetTitle(uint32_t player, uint32_t title) {
    ICharCliGetPlayer(ICharCliGetContext(), player)->title = title;
    // Goes out even if the title is the one already set.
    uint32_t message[2] = {player, title};
    FrameBroadcast(UI_MSG_PLAYER_TITLE_SET, message, 0);
}

// Uses a plain lookup, so an unknown player reads as 0.
uint32_t CharCliPlayerGetTitle(uint32_t player) {
    // Expects a bare player number: a key that still carries class base bits must have them
    // removed first.
    ASSERT_MSG(!(player & CHAR_CLASS_BASE_MASK), "!(playerId & CHAR_CLASS_BASE_MASK)");
    const CharCliPlayer* record = ICharCliGetContext()->playerTable.Find(player);
    return record ? record->title : 0;
}

// Null for an unknown player, so callers must check before reading the text.
const wchar_t* CharCliPlayerGetCharName(uint32_t player) {
    ASSERT_MSG(!(player & CHAR_CLASS_BASE_MASK), "!(playerId & CHAR_CLASS_BASE_MASK)");
    const CharCliPlayer* record = ICharCliGetContext()->playerTable.Find(player);
    return record ? record->plainName.Get() : nullptr;
}

uint32_t CharCliPlayerFindByCharName(const wchar_t* name) {
    if (!name)
        return 0;
    // The lowest id of that name, as a walk from id 1 up would find it.
    uint32_t found = 0;
    const auto& players = ICharCliGetContext()->playerTable;
    for (const CharCliPlayer* player = players.Head(); player; player = players.Next(player)) {
        uint32_t id = player->m_key.m_value;
        const wchar_t* plain = player->plainName.Get();
        // The table is not walked in id order, so the smallest match is kept: ids 7 and then 3 of
        // the same name give 3. Id 0 is skipped because `found` uses 0 for no match.
        if (id && plain && !StrCmp(plain, name) && (!found || id < found))
            found = id;
    }
    return found;
}

uint32_t CharCliLocalPlayerIsPvp() {
    // Without a local player the answer is 0, and no record is asked for under id 0.
    uint32_t player = MissionCliGetPlayerId();
    if (!player)
        return 0;
    // The mask binds tighter than the conditional, so the flag is tested first and the result is
    // exactly 1 or 0.
    return ICharCliGetPlayer(ICharCliGetContext(), player)->classInfo.word[4] & PLAYER_FLAG_PVP ? 1 : 0;
}

// --- Agents' overrides ---

void CharCliAgentSetAppearanceOverride(uint32_t agent, uint32_t appearance) {
    // No message is posted here, unlike for the name override below.
    ICharCliGetAgent(ICharCliGetContext(), agent, true)->appearanceOverride = appearance;
}

void CharCliAgentSetNameOverride(uint32_t agent, const wchar_t* name) {
    CharCliContext* context = ICharCliGetContext();
    // Taken before the record is fetched, because fetching it may extend the array and hide that
    // it was new.
    bool beyond = agent >= context->agentArray.Count();
    CharCliAgentRecord* record = ICharCliGetAgent(context, agent, true);
    const wchar_t* old = record->nameOverride.Get();
    // Decided before Set replaces the old text. A new record or an empty old name counts as
    // changed whatever the new name is, and testing for null first keeps StrCmp from getting a
    // null old name.
    bool changed = beyond || !old || !*old || StrCmp(old, name);
    record->nameOverride.Set(name);
    if (changed)
        AvCharNameChanged(agent);
    uint32_t index = 0;
    // The name plate is told of each change, but the broadcast goes out only for agents listed in
    // agentDisplayArray.
    if (!changed || !ArraySortedFind(context->agentDisplayArray, agent, &index))
        return;
    struct {
        uint32_t agent;
        const wchar_t* name;
    } message = {agent, record->nameOverride.Get()};
    FrameBroadcast(UI_MSG_AGENT_NAME_CHANGED, &message, 0);
}

// --- Markers ---

void CharCliMarkerSet(uint32_t marker, float x, float y, uint32_t plane, uint32_t a, uint32_t b, uint32_t c,
                      const wchar_t* name) {
    TArray<CharCliMarker>& markers = ICharCliGetContext()->markerArray;
    uint32_t index = 0;
    CharCliMarker* record = ArraySortedFind(markers, marker, &index);
    if (!record) {
        // The limit stops new markers only; when the table is full, markers already in it can
        // still be updated.
        if (markers.Count() >= CHAR_MARKERS_MAX) {
            LogMsg(2, "CharCliMarkerSet (marker %u): table full at %u markers", marker, CHAR_MARKERS_MAX);
            return;
        }
        // `index` comes from the failed search, so the array stays sorted by id.
        record = ICharCliArrayInsertEmpty(markers, index);
    }
    record->id = marker;
    record->position = {x, y, plane, 0};
    record->a = a;
    record->b = b;
    record->c = c;
    record->name.Set(name);
    // The same message reports a new, changed or removed marker. A listener tells them apart by
    // asking CharCliMarkerGetData, which returns false once the marker is gone.
    FrameBroadcast(UI_MSG_MARKER_CHANGED, nullptr, marker);
}

void CharCliMarkerRemove(uint32_t marker) {
    uint32_t index = 0;
    if (!ArraySortedFind(ICharCliGetContext()->markerArray, marker, &index))
        return;
    // Deleted before the post, so listeners already see the marker missing. The ordered delete
    // keeps the ids searchable.
    ICharCliGetContext()->markerArray.DeleteOrdered(index);
    FrameBroadcast(UI_MSG_MARKER_CHANGED, nullptr, marker);
}

// Changes this one field and leaves position and name alone. An unknown marker is neither created
// nor posted.
void CharCliMarkerSetA(uint32_t marker, uint32_t a) {
    if (CharCliMarker* record = FindMarker(marker)) {
        record->a = a;
        FrameBroadcast(UI_MSG_MARKER_CHANGED, nullptr, marker);
    }
}

void CharCliMarkerSetC(uint32_t marker, uint32_t c) {
    if (CharCliMarker* record = FindMarker(marker)) {
        record->c = c;
        FrameBroadcast(UI_MSG_MARKER_CHANGED, nullptr, marker);
    }
}

// Start `index` at 0 and call until the result is 0. As the array is sorted, markers come in
// rising id order. A removal between calls shifts later markers down, and one may be passed over.
uint32_t CharCliMarkerEnum(uint32_t* index, CharCliMarkerData* out) {
    const TArray<CharCliMarker>& markers = ICharCliGetContext()->markerArray;
    if (*index >= markers.Count())
        return 0;
    return CharCliMarkerGetData(markers[(*index)++].id, out) ? 1 : 0;
}

// `out` is cleared before the search, so a false result leaves zeros and not values from an
// earlier call.
bool CharCliMarkerGetData(uint32_t marker, CharCliMarkerData* out) {
    *out = {};
    const CharCliMarker* record = FindMarker(marker);
    if (!record)
        return false;
    *out = {record->id, record->position.x, record->position.y, record->position.plane, record->position.extra,
            record->a, record->b, record->c, record->name.Get()};
    return true;
}

// --- Titles and tiers ---

void CharCliTitleSet(uint32_t title, const uint32_t* block, const wchar_t* name, const wchar_t* secondName) {
    // The title number is the table index, so the table grows up to it. The caller must have
    // checked the number against the limit.
    CharCliTitle* record = Grow(ICharCliGetContext()->titleArray, title);
    // Reads a fixed CHAR_TITLE_WORDS words, so a shorter block must not be passed.
    std::copy(block, block + CHAR_TITLE_WORDS, record->block);
    record->name.Set(name);
    record->secondName.Set(secondName);
    FrameBroadcast(UI_MSG_TITLE_CHANGED, nullptr, title);
}

// Never adds a title: one beyond the table, or with a missing or empty second name, is left
// unchanged and nothing is posted.
void CharCliTitleSetValue(uint32_t title, uint32_t value) {
    TArray<CharCliTitle>& titles = ICharCliGetContext()->titleArray;
    // An empty field names no second name.
    const wchar_t* secondName = title < titles.Count() ? titles[title].secondName.Get() : nullptr;
    if (!secondName || !*secondName)
        return;
    // Word 1 is the title's value, the word CharCliTitleGetValue returns and CharCliTitleEnum
    // tests.
    titles[title].block[1] = value;
    FrameBroadcast(UI_MSG_TITLE_CHANGED, nullptr, title);
}

// Walks the titles with a nonzero value, resuming at `iterator`. With values 0, 5, 0, 3 it returns
// 1 and leaves the iterator at 2, then returns 3 and leaves it at 4, then returns -1. The end
// cannot be 0, because 0 is a valid title number.
int32_t CharCliTitleEnum(uint32_t* iterator) {
    const TArray<CharCliTitle>& titles = ICharCliGetContext()->titleArray;
    for (uint32_t i = *iterator; i < titles.Count(); ++i) {
        if (titles[i].block[1]) {
            *iterator = i + 1;
            return int32_t(i);
        }
    }
    *iterator = titles.Count();
    return -1;
}

namespace {

// Requires a number inside the table. CharCliTitleGetValue is the one to ask when the title may
// not have arrived yet.
const CharCliTitle& Title(uint32_t title) {
    const TArray<CharCliTitle>& titles = ICharCliGetContext()->titleArray;
    ASSERT_MSG(title < titles.Count(), "index < m_count");
    return titles[title];
}

const CharCliTitleTier& Tier(uint32_t tier) {
    const TArray<CharCliTitleTier>& tiers = ICharCliGetContext()->titleTierArray;
    ASSERT_MSG(tier < tiers.Count(), "index < m_count");
    return tiers[tier];
}

}  // namespace

// Points into the title table, which may move when a higher title number arrives, so read it at
// once and do not store it.
const uint32_t* CharCliTitleGetData(uint32_t title) {
    return Title(title).block;
}

const wchar_t* CharCliTitleGetName(uint32_t title) {
    return Title(title).name.Get();
}

const wchar_t* CharCliTitleGetSecondName(uint32_t title) {
    return Title(title).secondName.Get();
}

bool CharCliHasTitle(uint32_t title) {
    return CharCliTitleGetValue(title) != 0;
}

// A title beyond the table counts as value 0, which CharCliHasTitle reports as not held.
uint32_t CharCliTitleGetValue(uint32_t title) {
    const TArray<CharCliTitle>& titles = ICharCliGetContext()->titleArray;
    return title < titles.Count() ? titles[title].block[1] : 0;
}

// `values` holds the flags first and the value second. Nothing is posted, so a listener does not
// learn of a new tier from here.
void CharCliTitleTierSet(uint32_t tier, const uint32_t* values, const wchar_t* name) {
    CharCliTitleTier* record = Grow(ICharCliGetContext()->titleTierArray, tier);
    record->flags = values[0];
    record->value = values[1];
    record->name.Set(name);
}

// Tells whether Tier accepts the number, not whether that tier was sent: setting tier 5 in an
// empty table makes 0 to 4 answer true as well.
bool CharCliTitleHasTier(uint32_t tier) {
    return tier < ICharCliGetContext()->titleTierArray.Count();
}

void CharCliTitleGetTier(uint32_t tier, CharCliTierData* out) {
    const CharCliTitleTier& record = Tier(tier);
    *out = {record.flags, record.value, record.name.Get()};
}

// With the tenths flag, 137 is passed as 13 and 7; without it, as the single number 137.
const wchar_t* CharCliTitleFormatValue(uint32_t flags, uint32_t value) {
    if (flags & TIER_FLAG_TENTHS)
        return TextEncodeArgs(TEXT_VALUE_TENTHS, TEXT_PARAM_NUM1, value / 10, TEXT_PARAM_NUM2, value % 10,
                              TEXT_PARAM_END);
    return TextEncodeArgs(TEXT_VALUE, TEXT_PARAM_NUM1, value, TEXT_PARAM_END);
}

const wchar_t* CharCliTierGetText(uint32_t tier, uint32_t flag, bool withValue) {
    const CharCliTitleTier& record = Tier(tier);
    // A null name becomes an empty text, so the result is never null and the test of its first
    // character below is valid.
    const wchar_t* name = record.name.Get() ? record.name.Get() : L"";
    if (!withValue)
        return name;
    // Holds the coded value in an array of its own, which must live until the texts are joined
    // below.
    TArray<wchar_t> value;
    TextAppendCodedTo(&value, CharCliTitleFormatValue(record.flags, record.value));
    const wchar_t* head = TextEncode(flag ? TEXT_TIER_FEMALE : TEXT_TIER_MALE);
    // A tier without a name still shows its value.
    if (!*name)
        return TextConcatArgs(head, TEXT_TIER_WITH_VALUE, TEXT_PARAM_STR1, L"", TEXT_PARAM_SEG2, value.Ptr(),
                              TEXT_PARAM_END);
    // The name goes in as a coded segment, so it has to be well formed; message 242 checks it on
    // arrival.
    return TextConcatArgs(head, TEXT_TIER_WITH_VALUE, TEXT_PARAM_SEG1, name, TEXT_PARAM_SEG2, value.Ptr(),
                          TEXT_PARAM_END);
}

// --- Receive entries ---

namespace {

struct MarkerRecord {
    uint32_t id;
    uint32_t marker;
    float x;
    float y;
    uint32_t plane;
    uint32_t a;
    uint32_t b;
    uint32_t c;
    wchar_t name[8];
};

// Shared by all the entries that carry two words. What they mean depends on the id: a marker and a
// field value, an agent and an appearance, or a player and a leader.
struct PlayerWordsRecord {
    uint32_t id;
    uint32_t word[2];
};

struct AgentNameRecord {
    uint32_t id;
    uint32_t agent;
    wchar_t name[32];
};

struct NameRecord {
    uint32_t id;
    wchar_t name[32];
};

// `values` is handed on as it is, so its order must stay flags and then value, as
// CharCliTitleTierSet reads it.
struct TierRecord {
    uint32_t id;
    uint32_t tier;
    uint32_t values[2];
    wchar_t name[8];
};

// `block` is copied whole into the title record, so both must have CHAR_TITLE_WORDS words.
struct TitleRecord {
    uint32_t id;
    uint32_t title;
    uint32_t block[CHAR_TITLE_WORDS];
    wchar_t name[8];
    wchar_t secondName[8];
};

}  // namespace

int ICharCliOnMarker(const void* record, void*) {
    const MarkerRecord* msg = ICharCliAs<MarkerRecord>(record);
    // Keeps NaN and infinity out of the table. The observer may follow a marker, and with a NaN
    // position both distance comparisons in Weight would fail and make every other character count
    // as far. The warning names x if that is the bad one, otherwise y.
    if (!std::isfinite(msg->x) || !std::isfinite(msg->y))
        return MsgWarnIgnored(msg->id, "position", std::isfinite(msg->x) ? msg->y : msg->x);
    // Marker 0 marks an empty slot.
    if (!msg->marker)
        return MsgWarnIgnored(msg->id, "marker", 0);
    CharCliMarkerSet(msg->marker, msg->x, msg->y, msg->plane, msg->a, msg->b, msg->c, msg->name);
    return 1;
}

// Messages 141 to 143: a marker that is not there is ignored.
int ICharCliOnMarkerUpdate(const void* record, void*) {
    const PlayerWordsRecord* msg = ICharCliAs<PlayerWordsRecord>(record);
    switch (msg->id) {
    // Only the first word is used for a removal.
    case 141: CharCliMarkerRemove(msg->word[0]); break;
    case 142: CharCliMarkerSetA(msg->word[0], msg->word[1]); break;
    // Takes 143, and any other id this entry might be registered for.
    default: CharCliMarkerSetC(msg->word[0], msg->word[1]); break;
    }
    return 1;
}

// Messages 153, 175, 176, 243 and 244: two words.
int ICharCliOnPlayerWords(const void* record, void*) {
    const PlayerWordsRecord* msg = ICharCliAs<PlayerWordsRecord>(record);
    switch (msg->id) {
    case 153:
        if (!ICharCliBadAgent(msg->id, msg->word[0]))
            CharCliAgentSetAppearanceOverride(msg->word[0], msg->word[1]);
        break;
    case 175: CharCliPlayerSetGroup(msg->word[0], msg->word[1]); break;
    case 176: CharCliPlayerSetLeader(msg->word[0], msg->word[1]); break;
    case 243:
        // The limit itself is already out of range. A refused title leaves the player's current
        // one in place.
        if (msg->word[0] >= CHAR_PLAYER_ID_LIMIT)
            return MsgWarnIgnored(msg->id, "player id", msg->word[0]);
        CharCliPlayerSetTitle(msg->word[0], msg->word[1]);
        break;
    case 244: CharCliTitleSetValue(msg->word[0], msg->word[1]); break;
    default: ASSERT_NO_SWITCH_CASE(msg->id);
    }
    return 1;
}

int ICharCliOnAgentName(const void* record, void*) {
    const AgentNameRecord* msg = ICharCliAs<AgentNameRecord>(record);
    // The name is checked only if the agent passes. Refusing either leaves the old override
    // untouched.
    if (!ICharCliBadAgent(msg->id, msg->agent) && !MsgRefusesCodedName(msg->id, msg->name))
        CharCliAgentSetNameOverride(msg->agent, msg->name);
    return 1;
}

int ICharCliOnPlayerName(const void* record, void*) {
    CharCliSetPlayerName(ICharCliAs<NameRecord>(record)->name);
    return 1;
}

// Message 242: the tier's name becomes part of coded texts.
int ICharCliOnTitleTier(const void* record, void*) {
    const TierRecord* msg = ICharCliAs<TierRecord>(record);
    // The tier number decides how large the table grows, so it is bounded before
    // CharCliTitleTierSet sees it.
    if (msg->tier >= CHAR_TITLE_TIERS_MAX)
        return MsgWarnIgnored(msg->id, "tier", msg->tier);
    // Checked before storing, so a refused name leaves the earlier tier whole, with its flags and
    // value.
    if (MsgRefusesCodedName(msg->id, msg->name))
        return 1;
    CharCliTitleTierSet(msg->tier, msg->values, msg->name);
    return 1;
}

int ICharCliOnTitle(const void* record, void*) {
    const TitleRecord* msg = ICharCliAs<TitleRecord>(record);
    // As with tiers, the number becomes a table size: title n makes room for n + 1 records.
    if (msg->title >= CHAR_TITLES_MAX)
        return MsgWarnIgnored(msg->id, "title", msg->title);
    CharCliTitleSet(msg->title, msg->block, msg->name, msg->secondName);
    return 1;
}
