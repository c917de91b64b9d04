// The character client's own record and the lookups its files share (chcliapi.h). The record
// lives in slot 11 of the thread's property context.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/rtl/array.h"
#include "base/rtl/hash.h"
#include "char/charpool.h"
#include "char/cli/chcliapi.h"

// Server ids never size a table: players live in a hash table, monster classes and agents in
// arrays of at most these many entries.
const uint32_t CHAR_MONSTER_CLASSES_MAX = 0x10000;
const uint32_t CHAR_AGENTS_MAX = 0x10000;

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

struct CharCliAcctNameData {
    const wchar_t* name;  // the buffer below
    uint32_t words[6];
    uint32_t zero;
    wchar_t* buffer;  // owned
};

struct CharCliPoint {
    float x;
    float y;
    uint32_t plane;
    uint32_t extra;
};

struct CharCliContext {
    CharCliAcctNameData* acctNameData = nullptr;  // owned
    TArray<CharCliAgentPools> agentPools{4};
    TArray<CharCliDisplayEntry> agentDisplayArray{21};
    CharCliPoint serverPoint;
    uint32_t clientFlags = 0;
    uint32_t agentValueArgs[5] = {};
    TArray<uint32_t> idList{64};
    TArray<CharCliIdPair> idPairArray{32};
    uint32_t agentValue10 = 0;
    uint32_t playerId = 0;
    CharCliPoint controlledPos;
    uint32_t agentValue64 = 0;
    uint32_t playerTeamToken = 0;
    CCharCliText playerName;  // coded
    TArray<CharCliAgentRecord> agentArray{4};
    TArray<CharCliMonsterClass> monsterArray{5};
    THashTable<CharCliPlayer, THashKeyVal<uint32_t>> playerTable{int32_t(offsetof(CharCliPlayer, m_link))};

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
