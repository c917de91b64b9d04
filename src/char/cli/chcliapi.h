// The character client: the local copy of the characters' state (players, monster classes,
// per-agent records and pools) and the character messages of the game server (chclimsg.h). Its
// record lives in slot 11 of the thread's property context; the mission client resets it when the
// game connection ends. The agent views, the other client modules and the interface read it
// through the accessors below, on the thread that pumps the main event context.
#pragma once

#include <cstdint>

// Class words: a base in the top four bits, an index below.
const uint32_t CHAR_CLASS_BASE_MASK = 0xF0000000;
const uint32_t CHAR_CLASS_MONSTER_BASE = 0x20000000;
const uint32_t CHAR_CLASS_PLAYER_BASE = 0x30000000;
// Player ids lie below this.
const uint32_t CHAR_PLAYER_ID_LIMIT = 0x10000000;

// Client flags.
const uint32_t CHAR_CLIENT_FLAG_SYNTH = 0x2;

// Class information: eight words, the same shape for monster classes and players.
struct CharCliClassInfo {
    uint32_t word[8];
};

// Composite ids of a monster class.
const uint32_t CHAR_MONSTER_COMPOSITE_MAX = 8;

// The stats of a character.
const uint32_t CHAR_STATS = 15;
// The sources an agent's value may come from.
const uint32_t CHAR_SOURCE_AGENT_INDEXES = 5;
// The bit of hint ids that the client makes itself, never the server.
const uint32_t HINT_ID_BIT_CLIENT = 0x10000000;

// --- The record ---

// Clears the calling thread's record back to its start state, keeping the progress that outlives
// a stay; the mission client calls it when the game connection ends.
void CharCliContextReset();

// The class information of a monster class word or a player class word whose record exists; any
// other word is a fatal assertion.
const CharCliClassInfo* CharCliClassGetInfo(uint32_t classWord);

// The agent of the local player's record, 0 when the player is unknown.
uint32_t CharCliAgentGetControlled();

// Whether a player record holds `playerId`'s agent; for tests and the interface.
uint32_t CharCliPlayerGetAgent(uint32_t playerId);

// The plain name of player `playerId`, the empty string when unknown.
const wchar_t* CharCliPlayerGetPlainName(uint32_t playerId);

// --- Timers ---

class AgentTimer;

// Sets `timer` due at the earliest of the `count` (at most 32) `times` whose bit is set in `mask`
// (compared by signed difference, so that wrapped clock values keep their order; of equal times
// the first); with mask 0 takes the timer off its queue.
void AgentTimerSetEarliest(AgentTimer* timer, uint32_t mask, uint32_t count, const uint32_t* times);

// --- Operations of the game server's messages ---

void CharCliAcctNameDataCreate(const wchar_t* name, const uint32_t* words);
void CharCliAcctNameSet(const wchar_t* name);
void CharCliAcctWordsSet(const uint32_t* words);
void CharCliAgentForget(uint32_t agent);
void CharCliMonsterClassSet(uint32_t monsterClass, const CharCliClassInfo* info, const wchar_t* name);
void CharCliMonsterClassSetComposite(uint32_t monsterClass, uint32_t count, const uint32_t* ids);
void CharCliPlayerSetNames(uint32_t player, const wchar_t* name);
void CharCliPlayerSet(uint32_t player, uint32_t agent, const CharCliClassInfo* info, const wchar_t* name);
void CharCliPlayerRemove(uint32_t player);
void CharCliSetClientFlags(uint32_t flags);

// Agent values (the value types of the agent value messages).
void CharCliAgentValueInt(uint32_t type, uint32_t agent, uint32_t source, uint32_t value);
void CharCliAgentValueFloat(uint32_t type, uint32_t agent, uint32_t source, float x);
// Pool 1 of `agent` at `fraction` (0 to 1) of its maximum, changing by `rate` of it per second.
void CharCliAgentPoolSet(uint32_t agent, float fraction, float rate);
void CharCliAgentStatusSet(uint32_t agent, uint32_t status);
void CharCliAgentKeyValueSet(uint32_t key, uint32_t value);
void CharCliAgentDisplayAdd(uint32_t agent, uint32_t a, uint32_t b);
void CharCliAgentRemove(uint32_t agent);

// --- Per-agent accessors ---

// The value of `agent`'s key/value entry, 0 without one.
uint32_t CharCliAgentGetKeyValue(uint32_t agent);
// Whether `agent` has a display entry.
uint32_t CharCliAgentHasDisplayEntry(uint32_t agent);
// The appearance word of `agent`'s record; the record must exist.
uint32_t CharCliAgentGetAppearance(uint32_t agent);
// The equipment word, respectively parameter, of `slot` (below 5) of `agent`'s record.
uint32_t CharCliAgentGetEquipment(uint32_t agent, uint32_t slot);
uint32_t CharCliAgentGetEquipmentParam(uint32_t agent, uint32_t slot);

// Sends the character preference block of `bytes` bytes (at most 256) to the game server when the
// character client is connected, else does nothing.
void CharCliSetPrefs(uint32_t bytes, const void* data);

// Asks the game server to move the controlled character to the map position (`x`, `y`) on
// `plane` (game message 70). False when no game connection takes it.
bool CharCliMoveToPoint(float x, float y, uint32_t plane);

// The coded name of player `playerId`, null when unknown; the chat resolves player ids with it.
// Interim: the players' records are not kept yet; it answers null.
const wchar_t* CharCliPlayerGetName(uint32_t playerId);

// Takes the character message `record` of the game server, its values checked against their
// ranges. Interim: logs the message and its fields at debug level.
void CharCliReceive(const void* record);
