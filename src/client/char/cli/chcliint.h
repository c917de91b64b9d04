// The character client's own record and the lookups its files share (chcliapi.h). The record
// lives in slot 11 of the thread's property context.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "base/rtl/array.h"
#include "base/rtl/hash.h"
#include "client/agent/agent.h"
#include "client/char/charpool.h"
#include "client/char/cli/chcliagenttable.h"
#include "client/char/cli/chcliapi.h"
#include "sound/sound.h"

// Server ids never size a table: players live in a hash table, monster classes and agents in
// arrays of at most these many entries.
const uint32_t CHAR_MONSTER_CLASSES_MAX = 0x10000;
const uint32_t CHAR_AGENTS_MAX = 0x10000;

// Integer agent value types.
enum : uint32_t {
    VALUE_APPEARANCE = 0,
    VALUE_STAGED_FOR_VIEW = 10,
    VALUE_EQUIPMENT = 14,
    VALUE_EQUIPMENT_PARAM = 15,
    VALUE_VIEW_STAGED = 22,
    VALUE_ARG_FIRST = 23,
    VALUE_ARG_LAST = 27,
    VALUE_VIEW_STAGED_FLAGGED = 28,
    VALUE_POOL2_FULL = 32,
    VALUE_LEVEL = 36,
    VALUE_HERO_LEVEL = 37,
    VALUE_POOL01_MAX = 41,
    VALUE_POOL2_MAX = 42,
    VALUE_NOTICE = 48,
    VALUE_LAST_AGENT = 64,
};

// Float agent value types.
enum : uint32_t {
    FLOAT_CHAR_VALUE = 5,
    FLOAT_CHAR_VALUE_B = 51,
    FLOAT_CHAR_VALUE_C = 61,
    FLOAT_POOL2_ADD = 16,
    FLOAT_VIEW_STAGED_A = 17,
    FLOAT_VIEW_STAGED_B = 18,
    FLOAT_POOL0_FRACTION = 33,
    FLOAT_POOL2_FRACTION = 34,
    FLOAT_POOL0_RATE = 43,
    FLOAT_POOL2_RATE = 44,
    FLOAT_POOL0_ADD = 52,
    FLOAT_POOL2_ADD_STAGED = 55,
    FLOAT_VIEW_STAGED_C = 56,
    FLOAT_POOL0_ADD_B = 62,
};

// A received record as the message's own record type.
template <class T>
const T* ICharCliAs(const void* record) {
    return static_cast<const T*>(record);
}

// The float whose bits a message word carries.
inline float ICharCliAsFloat(uint32_t bits) {
    float value;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

// An owned heap string that moves with the record holding it.
class CCharCliText {
public:
    CCharCliText() = default;
    CCharCliText(CCharCliText&& other) noexcept : m_text(other.m_text) { other.m_text = nullptr; }
    CCharCliText& operator=(CCharCliText&& other) noexcept;
    CCharCliText(const CCharCliText&) = delete;
    CCharCliText& operator=(const CCharCliText&) = delete;
    ~CCharCliText();

    // Replaces the text with a copy of `text`; null frees it.
    void Set(const wchar_t* text);
    // The text, null when there is none.
    const wchar_t* Get() const { return m_text; }

private:
    wchar_t* m_text = nullptr;
};

// An owned list of ids in arrival order, made on its first id; it keeps the record that holds
// it a plain one that a hash table can link.
class CCharCliIdList {
public:
    CCharCliIdList() = default;
    CCharCliIdList(const CCharCliIdList&) = delete;
    CCharCliIdList& operator=(const CCharCliIdList&) = delete;
    ~CCharCliIdList() { Clear(); }

    void Add(uint32_t id);
    // Removes the first `id`, moving the last id into its place; nothing when it is not there.
    void Remove(uint32_t id);
    void Clear();
    // The ids; an empty list when there are none.
    const TArray<uint32_t>& Get() const;

private:
    TArray<uint32_t>* m_ids = nullptr;
};

struct CharCliPlayer {
    THashKeyVal<uint32_t> m_key;  // the player id
    THashLink<CharCliPlayer> m_link;
    uint32_t agent = 0;
    CharCliClassInfo classInfo = {};
    CCharCliText codedName;
    CCharCliText plainName;
    uint32_t groupLeader = 0;
    uint32_t title = 0;
    uint32_t groupLeaderId = 0;
    uint32_t groupValue = 0;
    CCharCliIdList groupMembers;
};

struct CharCliMonsterClass {
    CharCliClassInfo classInfo = {};
    CCharCliText name;  // coded
    TArray<uint32_t> composite;
};

struct CharCliAgentRecord {
    uint32_t appearance = 0;
    uint32_t equipment[CHAR_SOURCE_AGENT_INDEXES] = {};
    uint32_t equipmentParam[CHAR_SOURCE_AGENT_INDEXES] = {};
    uint32_t levelOverride = 0;
    uint32_t appearanceOverride = 0;
    CCharCliText nameOverride;  // coded
};

struct CharCliAgentPools {
    CharPool pool[3];
    uint32_t status;
};

struct CharCliDisplayEntry {
    uint32_t agent;
    uint32_t a;
    uint32_t b;
};

struct CharCliIdPair {
    uint32_t key;
    uint32_t value;
};

// A status bit of an agent (its pool record and its character); CHAR_STATUS_DEAD is public.
const uint32_t CHAR_STATUS_STOPPED = 0x100;

// Control flags of a client character.
const uint32_t CHAR_FLAG_FROZEN = 0x1;
const uint32_t CHAR_FLAG_CONTROLLED = 0x2;
const uint32_t CHAR_FLAG_FACE_TRAVEL = 0x4;
const uint32_t CHAR_FLAG_MONSTER_A = 0x8;   // monster class flag 0x10
const uint32_t CHAR_FLAG_MONSTER_B = 0x10;  // monster class flag 0x20
const uint32_t CHAR_FLAG_NO_TURN = 0x20;    // monster class flag 0x1000
const uint32_t CHAR_FLAG_MINION = 0x40;     // a monster with a display entry on a game map

// A full turn rate: 120 degrees a second.
const float CHAR_TURN_RATE = 2.0943952f;

// The timers of a client character, by their bit in its timer flags.
const uint32_t CHAR_TIMER_FACING = 0;
const uint32_t CHAR_TIMER_MOVE = 1;
const uint32_t CHAR_TIMERS = 2;

// The path points a character keeps after the one it walks to.
const uint32_t CHAR_PATH_POINTS = 8;
// The item words of a character, the type of an empty first one and of a bundle carried in it.
const uint32_t CHAR_ITEM_SLOTS = 9;
const uint32_t CHAR_ITEM_TYPE_NONE = 46;
const uint32_t CHAR_ITEM_TYPE_BUNDLE = 6;

// A character agent's own record (agent definition KV_AGENTDEF_CHAR): its class words, items,
// status and facing, and for the controlled character the movement the client predicts, with its
// facing and move timers on the agent timer queue.
class CharCliChar : public AgentTimer {
public:
    CharCliChar(AgentId agent, uint32_t classWord);
    ~CharCliChar() override;
    void OnTimer(uint32_t time) override;

    bool IsPlayer() const { return (m_classWord & CHAR_CLASS_BASE_MASK) == CHAR_CLASS_PLAYER_BASE; }
    bool IsAlive() const { return !(m_status & CHAR_STATUS_DEAD); }
    bool IsFrozen() const { return (m_flags & CHAR_FLAG_FROZEN) != 0; }
    bool IsControlled() const { return (m_flags & CHAR_FLAG_CONTROLLED) != 0; }

    AgentId m_agent;
    uint32_t m_classWord;
    uint32_t m_displayClass = 0;
    uint32_t m_value13 = 0;
    uint32_t m_items[CHAR_ITEM_SLOTS] = {};
    uint32_t m_firstItemType = CHAR_ITEM_TYPE_NONE;
    Vec2 m_facing = {0, 0};
    Vec2 m_inputDir = {0, 0};
    uint32_t m_facingCode = 1;
    uint32_t m_moveMode = 1;
    uint32_t m_flags = 0;
    uint32_t m_moveSeq = 0;
    float m_speedFactor = 1.0f;
    AgentPoint m_path[CHAR_PATH_POINTS];
    AgentPoint m_lastSource;
    float m_turnInput = 0;
    float m_sentAngle = 0;
    float m_sentRate = 0;
    uint32_t m_status = 0;
    uint32_t m_timerFlags = 0;
    uint32_t m_timerDue[CHAR_TIMERS] = {};
    uint32_t m_hitTime = 0;
    uint32_t m_inputTime = 0;
    float m_floatValue = 0;
};

struct CharCliProfession {
    uint32_t agent;
    uint32_t primary;
    uint32_t secondary;
    uint32_t secondaryBits;
};

// A raise or lowering the server has not answered: the deltas as applied (cut where the state
// could not take them whole).
struct CharCliAttribMod {
    uint32_t sequence;
    uint32_t attribute;
    int32_t levelDelta;
    int32_t pointDelta;
};

struct CharCliAttribState {
    uint32_t agent = 0;
    CharCliAttribEntry attrib[CHAR_ATTRIBS] = {};
    TArray<CharCliAttribMod> mods{16};  // in request order
    TArray<uint32_t> freeSequences{64};
    uint32_t nextSequence = 0;
    TArray<uint32_t> known{64};  // ascending
    int32_t pointsAvail = 0;     // never below 0
    uint32_t extra = 0;
};

struct CharCliBuffState {
    uint32_t agent = 0;
    TArray<CharCliBuffSource> sources{16};  // by buff id
    TArray<CharCliBuffTarget> targets{10};  // by buff id
};

struct CharCliQuest {
    uint32_t id;
    wchar_t* name;  // owned
    uint32_t flags;
};

struct CharCliTextEntry {
    uint32_t value;
    wchar_t* text;  // owned
};

struct CharCliHotKey {
    uint32_t adrenaline;
    uint32_t adrenalineShown;  // follows adrenaline one flush later
    uint32_t rechargeEnd;      // 0 ready, 0xFFFFFFFF disabled, else the TimeGetMs when ready
    uint32_t skill;            // 0 empty
    uint32_t copy;
};

struct CharCliSkillPending {
    uint32_t key;  // skill x 65536 + copy
    uint32_t refCount;
};

struct CharCliHotKeyState {
    uint32_t agent = 0;
    CharCliHotKey hotKey[CHAR_SKILL_HOTKEYS] = {};
    uint32_t disabledMask = 0;
    TArray<CharCliSkillPending> pending{8};  // by key
    uint32_t activeHotKey = CHAR_SKILL_HOTKEYS;
};

struct CharCliSkillCount {
    uint32_t skill;
    uint32_t copies;
};

struct CharCliSkillKnownSet {
    TArray<uint32_t> spareBits{128};
    TArray<uint32_t> knownBits{128};
    TArray<CharCliSkillCount> counts{16};  // by skill; a known skill without one has 1 copy
};

struct CharCliMarker {
    uint32_t id;  // the sort key
    CharCliPoint position;
    uint32_t a;
    uint32_t b;
    uint32_t c;
    CCharCliText name;
};

struct CharCliTitle {
    uint32_t block[CHAR_TITLE_WORDS];
    CCharCliText name;
    CCharCliText secondName;
};

struct CharCliTitleTier {
    uint32_t flags;
    uint32_t value;
    CCharCliText name;
};

struct CharCliStat {
    uint32_t live;
    uint32_t published;
};

struct CharCliAccumRecord {
    uint32_t word[8];  // the message fills the first four
};

struct CharCliMapInit {
    uint32_t x = 0;
    uint32_t y = 0;
    TArray<uint8_t> data;  // sized exactly to the announced total
    uint32_t offset = 0;
    bool open = false;
};

struct CharCliScoreEntry {
    uint32_t value[3];
};

struct CharCliScoreTable {
    TArray<TArray<CharCliScoreEntry>*> rows{8};  // by score id, owned
    uint32_t timeSliceCount = 0;
};

struct CharCliChallenge {
    uint32_t id = 0;  // the sort key
    uint32_t flags = 0;
    CCharCliText name;
    CCharCliText description;
    CCharCliText third;
    uint32_t extra = 0;
    CharCliPoint position = {};
    uint32_t map = 0;
    CCharCliText detail1;
    CCharCliText detail2;
};

struct CharCliHeroTable {
    TArray<CharCliHeroActive> active{7};  // by agent
    TArray<CharCliHeroData> pool{2};      // by hero
};

struct CharCliPet {
    uint32_t agent = 0;  // the sort key
    uint32_t owner = 0;
    CCharCliText name;
    uint32_t look1 = 0;
    uint32_t look2 = 0;
    uint32_t aiMode = 0;
    uint32_t lockedTarget = 0;
};

struct CharCliRank {
    uint32_t token;  // the sort key
    float weight;
};

// The observer's ranking and its timer on the agent timer queue.
class CharCliObserver : public AgentTimer {
public:
    CharCliObserver() : AgentTimer(0) {}
    void OnTimer(uint32_t time) override;

    TArray<CharCliRank> ranking{8};
    uint32_t flags = 0;  // bit 0: armed
    uint32_t due = 0;
    uint32_t followedAgent = 0;
    uint32_t followedMarker = 0;
};

struct CharCliContext {
    CharCliAcctNameData* acctNameData = nullptr;  // owned
    TArray<CharCliAgentPools> agentPools{4};
    TArray<CharCliDisplayEntry> agentDisplayArray{21};
    CharCliPoint serverPoint;
    uint32_t clientFlags = 0;
    uint32_t hideOwnGuildTag = 0;  // an option of the player's: not cleared by a reset
    uint32_t agentValueArgs[5] = {};
    TArray<uint32_t> idList{64};
    TArray<CharCliIdPair> idPairArray{32};
    TArray<CharCliChar*> charList{8};  // in creation order
    CharCliChar* playerControlledChar = nullptr;
    uint32_t moveOrderTime = 0;  // agent clock of the last move order sent; 0 for none
    TArray<HSound> soundArray{64};  // owned
    uint32_t agentValue10 = 0;
    uint32_t playerId = 0;
    CharCliPoint controlledPos;
    uint32_t agentValue64 = 0;
    uint32_t playerTeamToken = 0;
    CCharCliText playerName;  // coded
    TArray<CharCliAgentRecord> agentArray{4};
    TArray<CharCliMonsterClass> monsterArray{5};
    THashTable<CharCliPlayer, THashKeyVal<uint32_t>> playerTable{int32_t(offsetof(CharCliPlayer, m_link))};
    TCharCliAgentTable<CharCliAttribState> attribTable;
    TCharCliAgentTable<CharCliBuffState> buffTable;
    TArray<CharCliProfession> professionArray{8};  // by agent
    TArray<wchar_t> accumText{128};
    TArray<wchar_t> accumText2{128};
    TArray<CharCliQuest> idTextArray{21};  // by quest id
    TArray<CharCliTextEntry> textList{32};
    uint32_t formationValue = 0;
    uint32_t summaryValue = 0;
    TCharCliAgentTable<CharCliHotKeyState> skillBarArray;
    TArray<uint32_t> skillAdrenalineUpdateArray{8};  // oldest first
    CharCliSkillKnownSet skillKnownSet;
    TArray<CharCliMarker> markerArray{6};  // by marker id
    TArray<CharCliTitle> titleArray{6};
    TArray<CharCliTitleTier> titleTierArray{21};
    CharCliStat stat[CHAR_STATS] = {};
    uint32_t pendingStat = 0;
    uint32_t factionMax[CHAR_FACTION_TYPES] = {};
    uint32_t statVisFlags = 0;
    TArray<uint32_t> missionCompleteSet[CHAR_COMPLETION_SETS];
    TArray<uint32_t> locationBits;
    uint32_t effectValue = 0;
    uint32_t effectFlag = 0;
    TArray<uint32_t> accumIntList[2] = {TArray<uint32_t>(64), TArray<uint32_t>(64)};
    TArray<CharCliAccumRecord> accumRecords{8};
    TArray<uint32_t> accumScoreData{64};
    CharCliMapInit mapInit;
    TArray<uint32_t> mapBits{64};
    CharCliMapDims mapDims = {};
    TArray<uint32_t> downloadIdArray{64};  // ascending
    CharCliScoreTable scoreTable;
    TArray<CharCliChallenge> challengeSortArray{8};  // by id
    uint32_t currentChallenge = 0;
    TArray<uint32_t> challengeBits{64};
    CharCliHeroTable heroTable;
    TArray<CharCliPet> petTable{9};  // by agent
    TArray<ArraySortedEntry> moraleTable{8};  // by agent
    CharCliObserver observer;

    CharCliContext();
    ~CharCliContext();
};

// The calling thread's record.
CharCliContext* ICharCliGetContext();

// The record of `player` (below CHAR_PLAYER_ID_LIMIT), made empty when there is none yet.
CharCliPlayer* ICharCliGetPlayer(CharCliContext* context, uint32_t player);

// The record of monster class `monsterClass` (below CHAR_MONSTER_CLASSES_MAX), growing the table.
CharCliMonsterClass* ICharCliGetMonster(CharCliContext* context, uint32_t monsterClass);

// The record of `agent` (below CHAR_AGENTS_MAX), growing the table; null when the table has none
// and `grow` is false.
CharCliAgentRecord* ICharCliGetAgent(CharCliContext* context, uint32_t agent, bool grow);

// The pools of `agent` (below CHAR_AGENTS_MAX), growing the table with full pools.
CharCliAgentPools* ICharCliGetPools(CharCliContext* context, uint32_t agent);

// The client character of `agent`, null when the agent is unknown or not a character.
CharCliChar* ICharCliFindChar(AgentId agent);
// The agent values the agent views show, by value type; `args` are the five staged arguments
// that types 22 and 28 play with, `staged` is the value type 10 kept for them.
void ICharCliViewIntValue(uint32_t type, uint32_t agent, uint32_t source, uint32_t value, const uint32_t* args);
void ICharCliViewFloatValue(uint32_t type, uint32_t agent, uint32_t source, float x, uint32_t staged);

// Hands the composite models, which link below the character client, what they ask of it.
void ICharCliAnswerComposites();
// Whether `agent` is one of the gadget client's agents.
bool ICharCliIsGadget(AgentId agent);

// The controlled character when it exists and is alive, else null.
CharCliChar* ICharCliGetLiveControlled();

// --- A character's state (chclichar.cpp) ---

// The character takes an agent's status word.
void ICharCliCharSetStatus(CharCliChar* character, uint32_t status);
// The character sees integer value `type` with `source` (an agent, 0 for none) and `value`.
void ICharCliCharSeeValue(CharCliChar* character, uint32_t type, AgentId source, uint32_t value);
// Starts the facing timer of an alive, controlled, unfrozen character without one pending.
void ICharCliCharStartFacingTimer(CharCliChar* character);
// Records a move input now and starts the move timer.
void ICharCliCharNoteMoveInput(CharCliChar* character);
// Notes that a move order of the controlled character goes to the server now.
void ICharCliNoteMoveOrder();
// Forgets the controlled character's last position sent to the server.
void ICharCliResetControlledPos(CharCliContext* context);

// Stops the character's movement, empties its path and records a move input; the controlled
// character's stop is posted to the interface.
void CharCliCharStop(CharCliChar* character);
// Turns the character toward `agent` when the agent exists and the character may turn.
void CharCliCharFaceAgent(CharCliChar* character, AgentId agent);

// --- Professions and attributes (chcliprof.cpp, chcliattrib.cpp) ---

// Forgets the professions of `agent`.
void ICharCliProfessionRemove(CharCliContext* context, uint32_t agent);
// The attributes `agent` is shown follow its professions again; nothing without a state.
void ICharCliAttribRefreshKnown(uint32_t agent);

// --- Texts and skills (chclinotice.cpp, chcliskillknown.cpp, chcliskill.cpp) ---

// Frees the quest table and, unless `questsOnly`, the text list.
void ICharCliClearTexts(CharCliContext* context, bool questsOnly);
// The known set's side of message 213: false, changing nothing, when the skills' counts do not
// allow it (the same skill, a target with a count, a source copy it does not have).
bool ICharCliSkillReplaceKnown(uint32_t target, uint32_t source, uint32_t sourceCopy);
// The bar's side of message 213 on the controlled character's bar.
void ICharCliSkillbarReplace(uint32_t target, uint32_t source, uint32_t sourceCopy);
// Deletes the bar of `agent`.
void ICharCliSkillbarRemove(CharCliContext* context, uint32_t agent);
// A warning and true when message `messageId` names a challenge the client does not hold, or a
// point with NaN.
bool ICharCliBadChallenge(uint32_t messageId, uint32_t id);
bool ICharCliBadPoint(uint32_t messageId, const CharCliMsgPoint& point);
// Empties the observer's ranking and stops its timer.
void ICharCliObserverReset(CharCliObserver* observer);
// Frees the score table's rows.
void ICharCliScoreClear(CharCliScoreTable* table);

// --- Sounds (chclisound.cpp) ---

// Stops the sounds the character client started (fading out) and closes their handles.
void ICharCliStopSounds(CharCliContext* context);
// Closes the handles of those sounds; the sounds play out.
void ICharCliCloseSounds(CharCliContext* context);

// --- Movement (chclimove.cpp) ---

// The character reached (notification 5) or stopped short of (4) the point of move `sequence`.
void ICharCliCharPathProgress(CharCliChar* character, uint32_t code, uint32_t sequence);
// Turns an alive, controlled character without an input turn toward its facing vector.
void ICharCliCharUpdateFacing(CharCliChar* character);
// Empties the character's path.
void ICharCliCharClearPath(CharCliChar* character);

// A character request as its record, field slot by field slot (chclisend.cpp).
class CSendRecord {
public:
    explicit CSendRecord(uint32_t code) { Word(code); }
    CSendRecord& Word(uint32_t value) { return Raw(&value, sizeof(value)); }
    CSendRecord& Float(float value) { return Raw(&value, sizeof(value)); }
    // A point's slots: x, y and its plane.
    CSendRecord& Point(const AgentPoint& point) {
        return Float(point.position.x).Float(point.position.y).Word(point.plane);
    }
    // A counted array of 32-bit words with room for `max`.
    CSendRecord& Words(uint32_t count, const uint32_t* values, uint32_t max) {
        Word(count);
        for (uint32_t i = 0; i < max; ++i)
            Word(i < count ? values[i] : 0);
        return *this;
    }
    // A counted array of bytes with room for `max`.
    CSendRecord& Bytes(uint32_t count, const uint8_t* values, uint32_t max) {
        Word(count);
        for (uint32_t i = 0; i < max; ++i) {
            uint8_t value = i < count ? values[i] : 0;
            Raw(&value, 1);
        }
        return *this;
    }
    // A text field of `chars` characters: the text cut to fit with its terminator.
    CSendRecord& Text(const wchar_t* text, uint32_t chars);
    // Sends the record on the game connection; false without one.
    bool Send() const;

private:
    CSendRecord& Word16(uint16_t value) { return Raw(&value, sizeof(value)); }
    CSendRecord& Raw(const void* data, uint32_t bytes) {
        m_bytes.AddRange(static_cast<const uint8_t*>(data), bytes);
        return *this;
    }
    TArray<uint8_t> m_bytes{64};
};

// --- Receive entries (chclirecv.cpp); each answers 1 ---

// A warning and 1 when `agent`, named by message `id`, is no agent id, else 0.
int ICharCliBadAgent(uint32_t id, uint32_t agent);
int ICharCliOnServerTextDialog(const void* record, void* param);
int ICharCliOnPlayerTarget(const void* record, void* param);
int ICharCliOnAttribAnswer(const void* record, void* param);
int ICharCliOnAttribCreate(const void* record, void* param);
int ICharCliOnAttribPoints(const void* record, void* param);
int ICharCliOnAttribExtra(const void* record, void* param);
int ICharCliOnAttribEntries(const void* record, void* param);
int ICharCliOnAttribEntry(const void* record, void* param);
int ICharCliOnBuffSourceAdd(const void* record, void* param);
int ICharCliOnBuffSourceRemove(const void* record, void* param);
int ICharCliOnBuffTargetAdd(const void* record, void* param);
int ICharCliOnBuffTargetAddTimed(const void* record, void* param);
int ICharCliOnBuffTargetExtend(const void* record, void* param);
int ICharCliOnBuffTargetRemove(const void* record, void* param);
int ICharCliOnProfessionSecondaryBits(const void* record, void* param);
int ICharCliOnProfessionSet(const void* record, void* param);
int ICharCliOnTextFragment(const void* record, void* param);
int ICharCliOnChatText(const void* record, void* param);
int ICharCliOnServerMessageText(const void* record, void* param);
int ICharCliOnChatServerText(const void* record, void* param);
int ICharCliOnAgentSpeech(const void* record, void* param);
int ICharCliOnHint(const void* record, void* param);
int ICharCliOnNoticeWords(const void* record, void* param);
int ICharCliOnNpcInteract(const void* record, void* param);
int ICharCliOnAgentTextNotice(const void* record, void* param);
int ICharCliOnTextListAdd(const void* record, void* param);
int ICharCliOnQuestAdd(const void* record, void* param);
int ICharCliOnQuestRename(const void* record, void* param);
int ICharCliOnPartySearchNotice(const void* record, void* param);
int ICharCliOnSkillBits(const void* record, void* param);
int ICharCliOnSkillCopies(const void* record, void* param);
int ICharCliOnSkillbarSkill(const void* record, void* param);
int ICharCliOnSkillbarAgent(const void* record, void* param);
int ICharCliOnSkillReplace(const void* record, void* param);
int ICharCliOnMarker(const void* record, void* param);
int ICharCliOnMarkerUpdate(const void* record, void* param);
int ICharCliOnPlayerWords(const void* record, void* param);
int ICharCliOnAgentName(const void* record, void* param);
int ICharCliOnPlayerName(const void* record, void* param);
int ICharCliOnTitle(const void* record, void* param);
int ICharCliOnStatWords(const void* record, void* param);
int ICharCliOnLocations(const void* record, void* param);
int ICharCliOnListAppend(const void* record, void* param);
int ICharCliOnListAppendSelected(const void* record, void* param);
int ICharCliOnAccumWords(const void* record, void* param);
int ICharCliOnMedal(const void* record, void* param);
int ICharCliOnDialogText(const void* record, void* param);
int ICharCliOnDialogList(const void* record, void* param);
int ICharCliOnMapInitStart(const void* record, void* param);
int ICharCliOnMapInitData(const void* record, void* param);
int ICharCliOnMapExplored(const void* record, void* param);
int ICharCliOnChallengeWords(const void* record, void* param);
int ICharCliOnChallengeUnplaced(const void* record, void* param);
int ICharCliOnChallengeDetails(const void* record, void* param);
int ICharCliOnCommand(const void* record, void* param);
int ICharCliOnHeroWords(const void* record, void* param);
int ICharCliOnHeroData(const void* record, void* param);
int ICharCliOnPetAdd(const void* record, void* param);
int ICharCliOnPetChange(const void* record, void* param);
int ICharCliOnObserverWords(const void* record, void* param);
int ICharCliOnSkillCaptureStart(const void* record, void* param);
int ICharCliOnPrefs(const void* record, void* param);
int ICharCliOnTextLine(const void* record, void* param);
int ICharCliOnCameraSet(const void* record, void* param);
int ICharCliOnCameraFaceAgent(const void* record, void* param);
int ICharCliOnCameraFacePoint(const void* record, void* param);
int ICharCliOnDisplayFlag(const void* record, void* param);
int ICharCliOnChallenge(const void* record, void* param);
int ICharCliOnChallengePosition(const void* record, void* param);
int ICharCliOnControlledTag(const void* record, void* param);
int ICharCliOnEquipmentTwo(const void* record, void* param);
int ICharCliOnEquipmentAll(const void* record, void* param);
int ICharCliOnEquipmentOne(const void* record, void* param);
int ICharCliOnUnlockHeroList(const void* record, void* param);
int ICharCliOnServerNotice(const void* record, void* param);
int ICharCliOnMannequinBuild(const void* record, void* param);
int ICharCliOnMannequinRemove(const void* record, void* param);
int ICharCliOnMannequinPlace(const void* record, void* param);
int ICharCliOnMinimapDraw(const void* record, void* param);
int ICharCliOnMinimapPing(const void* record, void* param);
int ICharCliOnMissionCompleteSets(const void* record, void* param);
int ICharCliOnGameDialogText(const void* record, void* param);
int ICharCliOnGameDialogItem(const void* record, void* param);
int ICharCliOnSkillbarServerSet(const void* record, void* param);
int ICharCliOnTitleTier(const void* record, void* param);
int ICharCliOnSound(const void* record, void* param);
int ICharCliOnPointEffect(const void* record, void* param);
int ICharCliOnPointAction(const void* record, void* param);
int ICharCliOnDisplayClass(const void* record, void* param);
