// The character client: the local copy of the characters' state (players, monster classes,
// per-agent records and pools) and the character messages of the game server (chclimsg.h). Its
// record lives in slot 11 of the thread's property context; the mission client resets it when the
// game connection ends. The agent views, the other client modules and the interface read it
// through the accessors below, on the thread that pumps the main event context.
#pragma once

#include <cstdint>

#include "engine/agent/agent.h"

// Class words: a base in the top four bits, an index below.
const uint32_t CHAR_CLASS_BASE_MASK = 0xF0000000;
const uint32_t CHAR_CLASS_MONSTER_BASE = 0x20000000;
const uint32_t CHAR_CLASS_PLAYER_BASE = 0x30000000;
// Player ids lie below this.
const uint32_t CHAR_PLAYER_ID_LIMIT = 0x10000000;

// The status bit of a dead agent, in the character client's and the agent views' status words.
const uint32_t CHAR_STATUS_DEAD = 0x10;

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
// The same, or null for a word whose record does not exist.
const CharCliClassInfo* CharCliClassFindInfo(uint32_t classWord);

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

// Relays to the interface (messages 51, 60, 68 to 70): a server text dialog, a text line with its
// value and colour (an empty text passed as none), and the camera's turns.
void CharCliServerTextDialog(const wchar_t* text);
void CharCliTextLine(const wchar_t* text1, const wchar_t* text2, uint32_t value, uint32_t colour);
void CharCliCameraSet(float a, float b);
void CharCliCameraFaceAgent(float a, float b, uint32_t agent);
// `point`: x, y (f32), plane, 0.
void CharCliCameraFacePoint(float a, float b, const uint32_t* point);
// Message 91: when `agent` is the controlled agent, `other` shows `value` as its tag.
void CharCliControlledSetTag(uint32_t agent, uint32_t other, uint32_t value);
// Message 167: plays sound file `fileId` at (x, y) on the ground of `plane`; the character client
// keeps its handle until the next reset.
void CharCliPlaySoundAt(float x, float y, uint32_t plane, uint32_t fileId);
// Message 173: `agent`'s character shows monster class `monsterClass`, or its own class for 0.
void CharCliAgentSetDisplayClass(uint32_t agent, uint32_t monsterClass);
// Messages 108 to 110: items `first` to `first + count - 1` (at most slot 8) of the character of
// `agent`; nothing for an agent without a character.
void CharCliAgentEquipmentSet(uint32_t agent, uint32_t first, uint32_t count, const uint32_t* items);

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

// --- Client characters and the controlled character's movement ---

// The creator of agent definition KV_AGENTDEF_CHAR: makes the client character of `agent` with
// class word `classWord` and hands out its notification procedure and the character.
void CharCliAgentDefCreate(AgentId agent, uint32_t classWord, uintptr_t serverData, AgentNotifyFunc* func,
                           void** data, float visibilityRadius[3], uint32_t visibilityMask[3]);

// Each of these acts on the controlled character and does nothing without one or while it is dead.

// Keyboard move along `direction` times `scale`, with the forward and strafe inputs (their signs)
// choosing the facing code; with `send` the move goes to the server (message 59) whether or not a
// path was found.
void CharCliMoveInDirection(const Vec2* direction, float scale, float forward, float strafe, uint32_t send);
// Click move to `point` along a path (message 60); a point outside the map's rectangle, or no map,
// does nothing.
void CharCliMoveToPointPath(const AgentPoint* point);
// Turn input `rotation` in -1..1 (0 stops turning); out of that range is a fatal assertion.
void CharCliTurn(float rotation);
// The direction the controlled character should face; starts the facing timer.
void CharCliSetFacing(const Vec2* facing);
// Whether the controlled character faces the direction it travels.
void CharCliSetFaceTravel(uint32_t flag);
// Sends the controlled character's position (message 69) when it moved by a unit or changed plane
// since the last one sent.
void CharCliSyncPosition();

// 1 when the controlled character was hit by a source less than 2500 ms ago (agent clock).
uint32_t CharCliIsRecentlyHit();
// 1 when the controlled character is frozen, 0 without one.
uint32_t CharCliIsControlledFrozen();
// The controlled character's facing vector, (0, 0) without one.
void CharCliGetControlledFacing(Vec2* facing);

// The team token of the local player (message 241).
void CharCliSetPlayerTeamToken(uint32_t token);
// Forgets the controlled character's per-stay data (message 170).
void CharCliControlledClear();
// The agent's appearance changed (message 189).
void CharCliAgentRefresh(AgentId agent);

// Sends the character preference block of `bytes` bytes (at most 256) to the game server when the
// character client is connected, else does nothing.
void CharCliSetPrefs(uint32_t bytes, const void* data);

// Asks the game server to move the controlled character to the map position (`x`, `y`) on
// `plane` (game message 70). False when no game connection takes it.
bool CharCliMoveToPoint(float x, float y, uint32_t plane);

// The coded name of player `playerId`, null when the player is unknown; the chat resolves the
// player ids of server texts with it, so any id is taken and none makes a record.
const wchar_t* CharCliPlayerGetName(uint32_t playerId);

// Takes the character message `record` of the game server, its values checked against their
// ranges. Interim: logs the message and its fields at debug level.
void CharCliReceive(const void* record);
