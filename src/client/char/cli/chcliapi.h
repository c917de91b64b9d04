// The character client: the local copy of the characters' state (players, monster classes,
// per-agent records and pools) and the character messages of the game server (chclimsg.h). Its
// record lives in slot 11 of the thread's property context; the mission client resets it when the
// game connection ends. The agent views, the other client modules and the interface read it
// through the accessors below, on the thread that pumps the main event context.
#pragma once

#include <cstdint>

#include "base/rtl/array.h"
#include "client/agent/agent.h"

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
// Words of the class information that the composite models read. A monster class's first two
// words name its model file and its skin texture file (0 for none); players have neither.
const uint32_t CHAR_CLASS_WORD_MODEL_FILE = 0;
const uint32_t CHAR_CLASS_WORD_SKIN_FILE = 1;
const uint32_t CHAR_CLASS_WORD_FLAGS = 4;

// Composite ids of a monster class.
const uint32_t CHAR_MONSTER_COMPOSITE_MAX = 8;

// The stats of a character.
const uint32_t CHAR_STATS = 15;
// The sources an agent's value may come from.
const uint32_t CHAR_SOURCE_AGENT_INDEXES = 5;
// The bit of hint ids that the client makes itself, never the server.
const uint32_t HINT_ID_BIT_CLIENT = 0x10000000;

// The account's name data as the game server sent it (messages 48 to 50): its display name and six
// account words.
struct CharCliAcctNameData {
    const wchar_t* name;  // the buffer below
    uint32_t words[6];
    uint32_t zero;
    wchar_t* buffer;  // owned
};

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

// The information block of player `playerId` (below CHAR_PLAYER_ID_LIMIT), zeros for a player the
// server has not described; an empty record is made for it as CharCliPlayerGetAgent makes one.
const CharCliClassInfo* CharCliPlayerGetInfo(uint32_t playerId);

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
// The account's name data, null before the game server sent it.
const CharCliAcctNameData* CharCliGetAccountInfo();
void CharCliAcctNameSet(const wchar_t* name);
void CharCliAcctWordsSet(const uint32_t* words);
void CharCliAgentForget(uint32_t agent);
void CharCliMonsterClassSet(uint32_t monsterClass, const CharCliClassInfo* info, const wchar_t* name);
void CharCliMonsterClassSetComposite(uint32_t monsterClass, uint32_t count, const uint32_t* ids);
void CharCliPlayerSetNames(uint32_t player, const wchar_t* name);
void CharCliPlayerSet(uint32_t player, uint32_t agent, const CharCliClassInfo* info, const wchar_t* name);
void CharCliPlayerRemove(uint32_t player);
void CharCliSetClientFlags(uint32_t flags);
// The player's option of not showing the own guild's tag beside the own character's name: off at
// start, kept across maps.
void CharCliSetHideOwnGuildTag(uint32_t hide);
uint32_t CharCliHideOwnGuildTag();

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
// Messages 239 and 240: the agent's status word, which the agent view takes as set, respectively as
// changed, flags.
void CharCliAgentStatusSet(uint32_t agent, uint32_t status, bool changed);
void CharCliAgentKeyValueSet(uint32_t key, uint32_t value);
void CharCliAgentDisplayAdd(uint32_t agent, uint32_t a, uint32_t b);
void CharCliAgentRemove(uint32_t agent);

// --- Per-agent accessors ---

// The value of `agent`'s key/value entry, 0 without one.
uint32_t CharCliAgentGetKeyValue(uint32_t agent);
// Whether `agent` has a display entry.
uint32_t CharCliAgentHasDisplayEntry(uint32_t agent);
// Whether `agent` has a record of the values below; 0 for any id the server never gave values.
uint32_t CharCliAgentHasRecord(uint32_t agent);
// The appearance word of `agent`'s record; the record must exist.
uint32_t CharCliAgentGetAppearance(uint32_t agent);

// `value` masked to the bits of appearance slot `slot` (below CHAR_APPEARANCES, client/char/chardata.h)
// and shifted into place, 0xFFFFFFFF giving the slot's mask; and the slot's field of a packed
// appearance word, unsigned. Every word unpacks: a field's range is its readers' to check.
uint32_t CharCliAppearancePack(uint32_t slot, uint32_t value);
uint32_t CharCliAppearanceUnpack(uint32_t slot, uint32_t appearance);
// The equipment word, respectively parameter, of `slot` (below 5) of `agent`'s record.
uint32_t CharCliAgentGetEquipment(uint32_t agent, uint32_t slot);
uint32_t CharCliAgentGetEquipmentParam(uint32_t agent, uint32_t slot);

// Queries of a character agent. The display class is the character's display class word when it
// has one, else its class word. An agent that is no character (the server may have removed it
// since the caller learnt of it) is logged and answers 0, null or nothing.

// From `*iterator` on, the next composite id of a monster's display class that the character's
// skip mask (value type 13, bit position mod 32) leaves in: 1 with `*id` and the iterator past it,
// 0 at the end or for a player's display class.
uint32_t CharCliCharacterEnumCompositeData(AgentId agent, uint32_t* iterator, uint32_t* id);
// A monster's appearance override when its top byte is set, else word 2 of the display class.
uint32_t CharCliAgentGetAppearanceWord(AgentId agent);
// The model parameters of a character, its appearance word: byte 3 the model's size in percent,
// bytes 0..2 the signed hue, saturation and value shifts of a monster's skin.
uint32_t CharCliAgentGetModelParams(AgentId agent);
// The item carried as a bundle in the first item word; 0 for none or for no character.
uint32_t CharCliAgentGetBundle(AgentId agent);
const CharCliClassInfo* CharCliAgentGetClassInfo(AgentId agent);      // of the display class
const CharCliClassInfo* CharCliAgentGetBaseClassInfo(AgentId agent);  // of the class word
// The coded name: the local player's name, a name override, an active hero's name, text 3 for an
// agent the agent module does not know, else the class word's monster or player name.
const wchar_t* CharCliAgentGetName(AgentId agent);
// The item worn in equip slot `slot` (0 to 8).
uint32_t CharCliAgentGetEquippedItem(AgentId agent, uint32_t slot);
// The level override when set, else word 7 of the display class.
uint32_t CharCliAgentGetLevel(AgentId agent);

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
// Message 189: the agent's view rebuilds its look; for the controlled agent UI_MSG_AGENT_CHAR_CREATED
// is posted.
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

// --- Professions ---

// The profession the queries answer for an agent the server has not described.
const uint32_t CHAR_PROFESSION_UNKNOWN = 11;

// Message 182: `agent`'s primary and secondary profession (below CHAR_PROFESSIONS); keeps the
// secondary professions offered.
void CharCliProfessionSet(uint32_t agent, uint32_t primary, uint32_t secondary);
// Message 181: the secondary professions offered to `agent`, a bit each; an agent without
// professions keeps none (a warning).
void CharCliProfessionSetSecondaryBits(uint32_t agent, uint32_t bits);
// `agent`'s primary, respectively secondary, profession; CHAR_PROFESSION_UNKNOWN without a record.
uint32_t CharCliAgentGetPrimaryProfession(uint32_t agent);
uint32_t CharCliAgentGetSecondaryProfession(uint32_t agent);
// The secondary professions offered to `agent`, 0 without a record.
uint32_t CharCliAgentGetProfessionFlags(uint32_t agent);
// 1 when either profession of `agent` is `profession`, else 0.
uint32_t CharCliAgentHasProfession(uint32_t agent, uint32_t profession);

// --- Attributes ---

const uint32_t CHAR_ATTRIBS = 51;
// The next cost of an attribute that cannot be raised.
const uint32_t CHAR_ATTRIB_COST_NONE = 0xFFFFFFFF;

// An attribute of an agent: the level bought with points, the level with bonuses, the points
// lowering it gives back and those raising it costs.
struct CharCliAttribEntry {
    uint32_t id;
    uint32_t baseValue;
    uint32_t value;
    uint32_t refund;
    uint32_t nextCost;
};

// Requests of the interface for an agent with an attribute state (else a fatal assertion), on
// `attribute` below CHAR_ATTRIBS. A lowering of a level 0, or a raise the points cannot pay or the
// professions do not allow, does nothing; else the change shows at once and is sent (12, 13) with
// a sequence the server's answer names.
void CharCliAttribLower(uint32_t agent, uint32_t attribute);
void CharCliAttribRaise(uint32_t agent, uint32_t attribute);
// Sends the `count` attribute ids and levels (at most 16 go) as the agent's whole set (14).
void CharCliAttribSetAll(uint32_t agent, uint32_t count, const uint32_t* ids, const uint32_t* levels);

// The entry of `attribute` (below CHAR_ATTRIBS) of `agent`, null without a state.
const CharCliAttribEntry* CharCliAgentGetAttrib(uint32_t agent, uint32_t attribute);
// The unspent points of `agent`, the pending requests counted; 0 without a state.
int32_t CharCliAgentGetAttribPoints(uint32_t agent);
// The extra point value the server last gave `agent` (message 57); 0 without a state.
uint32_t CharCliAgentGetAttribExtra(uint32_t agent);
// The attributes `agent` is shown, ascending: their count, and in `*ids` their ids.
uint32_t CharCliAgentGetKnownAttribs(uint32_t agent, const uint32_t** ids);

// Operations of messages 54 to 59 for an agent with a state (55: without one); the receive entries
// check what the server names.
void CharCliAttribAnswer(uint32_t agent, uint32_t sequence);
void CharCliAttribCreate(uint32_t agent, uint32_t points, uint32_t extra);
void CharCliAttribSetPoints(uint32_t agent, uint32_t points);
void CharCliAttribSetExtra(uint32_t agent, uint32_t value);
// `runLength` attributes with their base levels and values replace all entries.
void CharCliAttribSetEntries(uint32_t agent, uint32_t runLength, const uint32_t* attribs, const uint32_t* bases,
                             const uint32_t* values);
void CharCliAttribSetEntry(uint32_t agent, uint32_t attribute, uint32_t base, uint32_t value);

// --- Buffs ---

// A buff an agent maintains: its skill, value, id and the agent it lies on.
struct CharCliBuffSource {
    uint32_t skill;
    uint32_t value;
    uint32_t buffId;
    uint32_t other;
};

// A buff an agent carries: maintained by `sourceAgent`, or timed (source 0) for `duration`
// seconds from `startTime` (TimeGetMs).
struct CharCliBuffTarget {
    uint32_t skill;
    uint32_t value;
    uint32_t buffId;
    uint32_t sourceAgent;
    float duration;
    uint32_t startTime;
};

// Operations of messages 62 to 67. A buff id already in the list, an agent without buffs or a buff
// id not in the list is a warning naming the operation, and nothing changes.
void BuffSourceAdd(uint32_t other, uint32_t agent, uint32_t skill, uint32_t value, uint32_t buffId);
void BuffSourceRemove(uint32_t agent, uint32_t buffId);
void BuffTargetAdd(uint32_t agent, uint32_t source, uint32_t skill, uint32_t value, uint32_t buffId);
void BuffTargetAdd(uint32_t agent, uint32_t skill, uint32_t value, uint32_t buffId, float duration);
// Restarts the timed buff `buffId` with `duration`; a maintained one is a fatal assertion.
void BuffTargetExtendTimed(uint32_t agent, uint32_t value, uint32_t buffId, float duration);
void BuffTargetRemove(uint32_t agent, uint32_t buffId);

// The record at `*iterator` (0 to start) of the buffs `agent` maintains, respectively carries, in
// buff-id order, moving the iterator on; null at the end or for an agent without buffs.
const CharCliBuffSource* CharCliBuffSourceEnum(uint32_t agent, uint32_t* iterator);
const CharCliBuffTarget* CharCliBuffTargetEnum(uint32_t agent, uint32_t* iterator);

// --- Server texts and notices ---

// The longest coded text the server may build from fragments (messages 92 and 127); fragments
// past it are dropped with a warning.
const uint32_t CHAR_ACCUM_TEXT_MAX = 4096;
// The most entries the quest table and the text list keep; more are dropped with a warning.
const uint32_t CHAR_QUESTS_MAX = 4096;
const uint32_t CHAR_TEXT_LIST_MAX = 4096;
// Quest flags.
const uint32_t CHAR_QUEST_FLAG_DONE = 0x2;

// A widened minimap knot or ping point.
struct CharCliKnot {
    int32_t x;
    int32_t y;
};

// A row of the hero unlock list: 30 words, 0 to 6 and the flags word 8 filled.
const uint32_t CHAR_UNLOCK_ROW_WORDS = 30;

// Messages 92 and 127: a fragment of the chat text, respectively of the agent speech text.
void CharCliTextAppend(const wchar_t* fragment);
void CharCliTextAppendSpeech(const wchar_t* fragment);
// Messages 93 to 96 and 128 publish the text so far and clear it; a text that is no valid coded
// string is logged and dropped, a text of an ignored player or sender dropped quietly.
void CharCliChatPrint(uint32_t playerId, uint32_t channel);
void CharCliServerMessageText(uint32_t agent, uint32_t value, const wchar_t* name);
void CharCliChatServerText(uint32_t value, const wchar_t* sender, const wchar_t* tag);

// The chat lines posted: a server message with a speaker's name, a server text with its sender
// and tag, a player's line on a channel.
const uint32_t UI_MSG_CHAT_SERVER_MESSAGE = 0x1000007F;
const uint32_t UI_MSG_CHAT_SERVER_TEXT = 0x10000080;
const uint32_t UI_MSG_CHAT_PLAYER_TEXT = 0x10000081;
struct CharCliChatServerMessageLine {
    uint32_t channel;
    const wchar_t* text;
    const wchar_t* name;
    uint32_t agent;
    uint32_t quiet;  // non-zero: recorded without a speech balloon over the agent
};
struct CharCliChatServerTextLine {
    uint32_t channel;
    const wchar_t* text;
    const wchar_t* sender;
    const wchar_t* tag;
};
struct CharCliChatPlayerLine {
    uint32_t channel;
    const wchar_t* text;
    uint32_t playerId;
};
void CharCliChatPlayerText(uint32_t playerId, uint32_t channel);
void CharCliAgentSpeech(uint32_t agent);
// Message 121: a server hint (without HINT_ID_BIT_CLIENT) shown `seconds` and half a second more.
void CharCliHint(uint32_t hintId, const wchar_t* text, uint32_t seconds, uint32_t d, uint32_t e);

// Kept values: the compass point (102), the party formation (111), the summary (123), the
// henchmen the party search offers (112).
void CharCliSetServerPoint(float x, float y, uint32_t plane);
void CharCliSetFormationValue(uint32_t value);
uint32_t CharCliGetFormationValue();
void CharCliSetSummaryValue(uint32_t value);
uint32_t CharCliGetSummaryValue();
void CharCliHenchmanAdd(uint32_t agent);

// The quest table (186 to 188): a quest is added once, its value kept as its flags (the quest
// log's objective bits), then marked done or renamed; unknown ids are ignored.
void CharCliQuestAdd(uint32_t quest, uint32_t value, const wchar_t* name);
void CharCliQuestSetDone(uint32_t quest);
void CharCliQuestRename(uint32_t quest, const wchar_t* name);
struct CharCliIdText {
    const wchar_t* text;
    uint32_t flags;
};
// The name and flags of `quest`, which must be in the table.
void CharCliIdTextGet(uint32_t quest, CharCliIdText* out);
// From `*index` on, the next quest id of the table, moving the index; CHAR_ID_TEXT_END at the end.
const uint32_t CHAR_ID_TEXT_END = 0xFFFFFFFF;
uint32_t CharCliIdTextEnum(uint32_t* index);
// The next id of the id list from `*index`, moving the index; 0 at the end.
uint32_t CharCliIdListEnum(uint32_t* index);

struct CharCliTextListEntry {
    const wchar_t* text;
    uint32_t word;
};
// The next entry of the text list from `*index` into `out`, moving the index; 0 with `out`
// zeroed at the end.
uint32_t CharCliTextListEnum(uint32_t* index, CharCliTextListEntry* out);

// The text list (183 to 185).
void CharCliTextListStart();
void CharCliTextListAdd(const wchar_t* text, uint32_t value);
void CharCliTextListClear();

// Relays to the interface.
void CharCliCameraEffect(uint32_t a, uint32_t b);
void CharCliQuestCompleteMission(uint32_t a, uint32_t b, uint32_t c);
void CharCliQuestCompleteMissionNonMedal(uint32_t f1, uint32_t f2, uint32_t a, uint32_t b, uint32_t c);
void CharCliGameNotice(uint32_t value);
void CharCliNpcInteractNotice(uint32_t a, const wchar_t* text, uint32_t c, uint32_t d);
void CharCliSkillOffer(uint32_t a, uint32_t skill);
// Message 130: one of six notices by the second of its three fields; other kinds post nothing.
void CharCliServerNotice(const uint32_t* fields);
void CharCliMinimapDraw(uint32_t a, uint32_t b, uint32_t count, const CharCliKnot* knots);
void CharCliMinimapPing(const CharCliKnot* point, uint32_t value);
void CharCliGameDialogText(uint32_t agent, const wchar_t* name, const wchar_t* text, uint32_t first);
void CharCliAgentTextNotice(uint32_t agent, const wchar_t* text);
void CharCliGameDialogItem(uint32_t a, const wchar_t* text1, uint32_t b, const wchar_t* text2, uint32_t c);
// Message 119: the hero unlock list, `count` rows of CHAR_UNLOCK_ROW_WORDS words.
void CharCliVendorUnlockHeroList(uint32_t first, uint32_t count, const uint32_t* rows);
// Message 222: prepares the sealed deck of `seed` in the preferences; the bar of `agent` changed.
void CharCliDeckPrepare(uint32_t agent, uint32_t seed);
void CharCliPartySearchNotice(const wchar_t* name, uint32_t value);

// --- Skills and skill bars ---

const uint32_t CHAR_SKILL_HOTKEYS = 8;

// The local character's known skills (210, 218 to 221): whether it knows `skill`, its copies (0
// unknown, 1 without a count), and the next known skill from `*cursor` on (0 at the end).
uint32_t CharCliSkillIsKnown(uint32_t skill);
uint32_t CharCliSkillGetCopies(uint32_t skill);
uint32_t CharCliSkillEnumKnown(uint32_t* cursor, uint32_t* skill, uint32_t* copies);
void CharCliSkillSetSpareBits(uint32_t count, const uint32_t* words);
void CharCliSkillSetKnownBits(uint32_t count, const uint32_t* words);
void CharCliSkillAddCopies(uint32_t skill, uint32_t copies);
void CharCliSkillSetCopies(uint32_t skill, uint32_t copies);
void CharCliSkillRemove(uint32_t skill);
// Message 213: a copy of `source` becomes `target`, on the controlled character's bar too.
void CharCliSkillReplace(uint32_t target, uint32_t source, uint32_t sourceCopy);

// Operations of the server's skill-bar messages on the bar of `agent` (skills below CONST_SKILLS,
// hot keys below CHAR_SKILL_HOTKEYS); an agent without a bar or a (skill, copy) on no hot key is
// ignored.
void CharCliSkillAdrenalineAdd(uint32_t agent, uint32_t amount);
// Brings the shown adrenaline of the oldest queued agent up to date.
void CharCliSkillAdrenalineFlush();
void CharCliSkillAdrenalineClear(uint32_t agent);
void CharCliSkillAdrenalineSet(uint32_t agent, uint32_t skill, uint32_t copy, uint32_t value);
void CharCliSkillAdrenalineUse(uint32_t agent, uint32_t skill, uint32_t copy);
void CharCliSkillRechargeStart(uint32_t agent, uint32_t skill, uint32_t copy, uint32_t seconds);
void CharCliSkillRechargeEnd(uint32_t agent, uint32_t skill, uint32_t copy);
void CharCliSkillDisable(uint32_t agent, uint32_t skill, uint32_t copy);
void CharCliSkillRechargeSet(uint32_t agent, uint32_t skill, uint32_t copy, uint32_t value, float seconds);
void CharCliSkillbarActivate(uint32_t agent, uint32_t skill, uint32_t copy);
void CharCliSkillbarDeactivate(uint32_t agent);
void CharCliSkillbarSetDisabled(uint32_t agent, uint32_t hotKey, uint32_t value);
void CharCliSkillbarSetDisabledMask(uint32_t agent, uint32_t mask);
void CharCliSkillPendingAdd(uint32_t agent, uint32_t skill, uint32_t copy);
void CharCliSkillPendingRemove(uint32_t agent, uint32_t skill, uint32_t copy);
void CharCliSkillbarServerSetHotKey(uint32_t agent, uint32_t hotKey, uint32_t skill, uint32_t copy);
// Message 217: the first `count` (at most 8) skills and copies make the bar, which `create` makes
// when missing; without `create` a skill that stays keeps its recharge and adrenaline.
void CharCliSkillbarServerSet(uint32_t agent, uint32_t count, const uint32_t* skills, const uint32_t* copies,
                              uint32_t create);

// Requests of the interface on the bar of `agent` (hot keys below CHAR_SKILL_HOTKEYS); each
// answers 1 when it went to the server, 0 when there is no bar or the map does not allow it: use
// and cancel only in a game map, hot-key changes only in an outpost or with the synth flag.
uint32_t CharCliSkillbarUse(uint32_t agent, uint32_t hotKey, uint32_t target);
uint32_t CharCliSkillbarCancel(uint32_t agent, uint32_t hotKey);
uint32_t CharCliSkillbarSetHotKey(uint32_t agent, uint32_t hotKey, uint32_t skill, uint32_t copy);
uint32_t CharCliSkillbarSetSkills(uint32_t agent, uint32_t count, const uint32_t* skills);
uint32_t CharCliSkillbarSwap(uint32_t agent, uint32_t hotKey1, uint32_t hotKey2);

// Queries of the bar of `agent` (0 only for a synthetic client); without a bar they answer 0.
void CharCliSkillbarGetSlot(uint32_t agent, uint32_t hotKey, uint32_t* skill, uint32_t* copy);
// 0 ready, 0x7FFFFFFF disabled until further notice, else the milliseconds left (at least 1).
uint32_t CharCliSkillbarGetRecharge(uint32_t agent, uint32_t hotKey);
uint32_t CharCliSkillbarGetAdrenaline(uint32_t agent, uint32_t hotKey);
uint32_t CharCliSkillbarIsDisabled(uint32_t agent, uint32_t bit);
uint32_t CharCliSkillbarIsPending(uint32_t agent, uint32_t hotKey);
uint32_t CharCliSkillbarIsActive(uint32_t agent, uint32_t hotKey);

// --- Players, markers and titles ---

// The most map markers kept, and the title and tier indexes taken; more are refused with a warning.
const uint32_t CHAR_MARKERS_MAX = 1024;
const uint32_t CHAR_TITLES_MAX = 1024;
const uint32_t CHAR_TITLE_TIERS_MAX = 1024;
// The words of a title's block and what each holds; word 1 is its value. Word 6 ranks the title
// skills: the title pages name every other word.
const uint32_t CHAR_TITLE_WORDS = 8;
const uint32_t CHAR_TITLE_WORD_FLAGS = 0;
const uint32_t CHAR_TITLE_WORD_POINTS = 1;
const uint32_t CHAR_TITLE_WORD_TIER = 2;
const uint32_t CHAR_TITLE_WORD_TIER_START = 3;
const uint32_t CHAR_TITLE_WORD_NEXT_TIER = 4;
const uint32_t CHAR_TITLE_WORD_NEXT_POINTS = 5;
const uint32_t CHAR_TITLE_WORD_RANK_DIVISOR = 6;
const uint32_t CHAR_TITLE_WORD_DISPLAYABLE_TIER = 7;

// Message 174 and its reader: the local player's own (coded) name, null before it came.
void CharCliSetPlayerName(const wchar_t* name);
const wchar_t* CharCliGetPlayerName();
// Message 175: `player` leads a group of `value`; its members hear of it.
void CharCliPlayerSetGroup(uint32_t player, uint32_t value);
// Message 176: `player` moves to the group `leader` leads (0: the group of no leader).
void CharCliPlayerSetLeader(uint32_t player, uint32_t leader);
// The members of the group `player` belongs to, with its leader and value.
const TArray<uint32_t>* CharCliPlayerGetGroup(uint32_t player, uint32_t* leader, uint32_t* value);
// Message 243 and its reader: a player's title, 0 for a player without a record.
void CharCliPlayerSetTitle(uint32_t player, uint32_t title);
uint32_t CharCliPlayerGetTitle(uint32_t player);
// The plain character name of `player`, null without a record.
const wchar_t* CharCliPlayerGetCharName(uint32_t player);
// The lowest player id whose plain name is `name` exactly, 0 for none or a null name.
uint32_t CharCliPlayerFindByCharName(const wchar_t* name);
// 1 when the local player's character is a player-versus-player one, else 0.
uint32_t CharCliLocalPlayerIsPvp();

// Messages 153 and 154: an agent's appearance word and (coded) name as the server overrides them;
// a changed name of an agent with a display entry is posted.
void CharCliAgentSetAppearanceOverride(uint32_t agent, uint32_t appearance);
void CharCliAgentSetNameOverride(uint32_t agent, const wchar_t* name);

// A map marker as the interface reads it.
struct CharCliMarkerData {
    uint32_t markerId;
    float x;
    float y;
    uint32_t plane;
    uint32_t fourth;  // the position's fourth word
    uint32_t a;
    uint32_t b;
    uint32_t c;
    const wchar_t* name;
};

// Messages 140 to 143: a marker (not 0) set, removed, or one of its values changed; a marker that
// is not there is ignored.
void CharCliMarkerSet(uint32_t marker, float x, float y, uint32_t plane, uint32_t a, uint32_t b, uint32_t c,
                      const wchar_t* name);
void CharCliMarkerRemove(uint32_t marker);
void CharCliMarkerSetA(uint32_t marker, uint32_t a);
void CharCliMarkerSetC(uint32_t marker, uint32_t c);
// Fills `out` with `marker`; false, with `out` zeroed, when there is no such marker.
bool CharCliMarkerGetData(uint32_t marker, CharCliMarkerData* out);

// A title tier: its flags (bit 0: value in tenths), value and coded name.
struct CharCliTierData {
    uint32_t flags;
    uint32_t value;
    const wchar_t* name;
};

// Messages 245 and 244: title `title` (below CHAR_TITLES_MAX) with its block of CHAR_TITLE_WORDS
// words and its two names; a new value for a title with a second name.
void CharCliTitleSet(uint32_t title, const uint32_t* block, const wchar_t* name, const wchar_t* secondName);
void CharCliTitleSetValue(uint32_t title, uint32_t value);
// The next title from `*iterator` whose value is not 0, moving the iterator past it; -1 at the end.
int32_t CharCliTitleEnum(uint32_t* iterator);
// Whether the character has title `title`: the server described it with a value above 0.
bool CharCliHasTitle(uint32_t title);
// A title's block, names and value; all but the value assert the title is in the table.
const uint32_t* CharCliTitleGetData(uint32_t title);
const wchar_t* CharCliTitleGetName(uint32_t title);
const wchar_t* CharCliTitleGetSecondName(uint32_t title);
uint32_t CharCliTitleGetValue(uint32_t title);
// Message 242: tier `tier` (below CHAR_TITLE_TIERS_MAX) with `values` {flags, value} and its name.
void CharCliTitleTierSet(uint32_t tier, const uint32_t* values, const wchar_t* name);
// Fills `out` with `tier`, which must be in the table.
void CharCliTitleGetTier(uint32_t tier, CharCliTierData* out);
// Whether the server described `tier`: a player's title names a tier the server may not have sent.
bool CharCliTitleHasTier(uint32_t tier);
// `value` as a coded text: in tenths (string 33145) with flag bit 0, else whole (string 4).
const wchar_t* CharCliTitleFormatValue(uint32_t flags, uint32_t value);
// The tier's name; `withValue`: a coded text of the tier's name and value for a player whose
// appearance `flag` is set (female) or not. Temporary texts.
const wchar_t* CharCliTierGetText(uint32_t tier, uint32_t flag, bool withValue);

// --- Statistics and progress values ---

const uint32_t CHAR_FACTION_TYPES = 4;
const uint32_t CHAR_STATS_VIS = 8;
const uint32_t CHAR_COMPLETION_SETS = 5;

// Messages 232 and 237: all stats at once, and a change of one (below CHAR_STATS) published with
// the others' after the current update; the interface reads the published values.
void CharCliStatSetAll(const uint32_t* values);
void CharCliStatAdd(uint32_t stat, uint32_t delta);
void CharCliStatPublish();
uint32_t CharCliGetStat(uint32_t stat);
// The bounds of the experience curve's step that holds `experience` (stat 0): *low <= experience
// < *high, *high saturating at 0xFFFFFFFF. Any experience a server sends has a step.
void CharCliExperienceToLevel(uint32_t experience, uint32_t* low, uint32_t* high);
// Messages 233 to 236: the maximum of a faction type (below CHAR_FACTION_TYPES).
void CharCliFactionSetMax(uint32_t factionType, uint32_t value);
uint32_t CharCliFactionGetMax(uint32_t factionType);
// Message 238: the equipment visibility flags `bits` within `mask`.
void CharCliStatSetVisibility(uint32_t bits, uint32_t mask);
uint32_t CharCliGetEquipVisibility();
uint32_t CharCliEquipIsVisible(uint32_t vis);
// Message 251: the effects panel's value pair.
void CharCliSetEffectValue(uint32_t value, uint32_t flag);
uint32_t CharCliGetEffectValue();
uint32_t CharCliGetEffectFlag();
// Messages 147, 148 and 152: the five mission completion sets (each from its byte count and
// words), a bit of pair A or B, a bit of set 4.
void CharCliMissionCompleteSetAll(const uint32_t* bytes, const uint32_t* const* words);
void CharCliMissionCompleteSetPair(uint32_t bit, uint32_t flags);
void CharCliMissionCompleteSetBit(uint32_t bit, uint32_t value);
uint32_t CharCliMissionCompleteIsSet(uint32_t set, uint32_t bit);
// Messages 249 and 250: the map location bits.
void CharCliLocationSetAll(uint32_t bytes, const uint32_t* words);
void CharCliLocationSetBit(uint32_t bit, uint32_t a, uint32_t b);
uint32_t CharCliLocationIsSet(uint32_t bit);

// --- Accumulated lists, dialogue, explored map and scores ---

// The most items an accumulated list or record list keeps, and score words; more are dropped with
// a warning.
const uint32_t CHAR_ACCUM_LIST_MAX = 4096;
const uint32_t CHAR_SCORE_WORDS_MAX = 65536;
// The largest explored map in cells, and the most compressed bytes a transfer may announce.
const uint32_t CHAR_MAP_CELLS_MAX = 1u << 24;
const uint32_t CHAR_MAP_INIT_BYTES_MAX = 1u << 22;

// The vendor lists (131, 132, 133, 211, 214, 215, 223, 224, 248): items appended to list 0 or 1,
// then published and emptied; 133 needs lists of equal length.
void CharCliIntListAppend(uint32_t list, uint32_t count, const uint32_t* items);
void CharCliVendorUnlockItemList(uint32_t a);
void CharCliVendorTradeList(uint32_t a);
void CharCliIntListsDialog();
void CharCliVendorUnlockSkillList(uint32_t a);
// Messages 151 and 150: four-word records appended, then published with the medal's text.
void CharCliRecordAppend(const uint32_t* words);
void CharCliQuestCompleteMissionMedal(uint32_t medal, const wchar_t* text);
// Messages 190, 192 and 193: score words appended, then the table replaced or given a slice; the
// words must fit the table (CharCliScoreFits).
void CharCliScoreDataAppend(uint32_t count, const uint32_t* words);
void CharCliScoreTableReplace(uint32_t sliceCount, uint32_t mask);
void CharCliScoreTableUpdate(uint32_t timeSlice, uint32_t mask);

// The dialogue stream: the speaker (195), then its elements (194, 196, 198 to 202, 204), each
// posted with the speaker and whether it opens the dialogue anew. 196 needs list 0's first item.
void CharCliDialogSetSpeaker(uint32_t agent);
void CharCliDialogValue(uint32_t kind, uint32_t value);
void CharCliDialogText(uint32_t kind, const wchar_t* text);
void CharCliDialogList(uint32_t kind, uint32_t value, uint32_t count, const uint32_t* items);
void CharCliDialogPair(uint32_t kind, uint32_t a, uint32_t b);
void CharCliDialogOne(uint32_t kind, uint32_t a);
void CharCliDialogFloat(uint32_t kind, float x);
void CharCliDialogFlags(uint32_t kind);
void CharCliDialogWords(uint32_t kind, uint32_t a, uint32_t b, uint32_t c);

// Vendor relays (197, 203, 205, 246) and a content file the server names, requested once (105).
void CharCliVendorTransactFailed(uint32_t code, uint32_t detail);
void CharCliVendorTransactDone(uint32_t code);
void CharCliVendorUnlockQuote(uint32_t a, uint32_t b);
void CharCliVendorTradeQuote(uint32_t a, uint32_t b);
void CharCliRequestContent(uint32_t fileId);

// The explored map: a transfer of `total` compressed bytes for a map of `x` (a multiple of 32) by
// `y` cells (138), its chunks (137), and the 3 by 3 cells around a cell inside the map marked
// (139).
void CharCliMapInitStart(uint32_t x, uint32_t y, uint32_t total);
void CharCliMapInitAppend(uint32_t bytes, const void* data);
void CharCliMapMarkExplored(uint32_t x, uint32_t y);
struct CharCliMapDims {
    uint32_t x;
    uint32_t y;
};

// The explored map's width and height in cells, and its cells: bit cx + cy * width counted from bit
// 0 of word 0; null before a transfer.
const CharCliMapDims* CharCliMapGetDims();
const uint32_t* CharCliMapGetBits();

// The values a team's score keeps per time slice.
const uint32_t CHAR_SCORES_TEAM = 3;
// The score table: CHAR_SCORES_TEAM words per score (a bit of `mask`) per slice replace the table,
// respectively add slice `timeSlice` (the next one).
bool CharCliScoreFits(uint32_t slices, uint32_t mask, uint32_t count);
void CharCliScoreSetAll(uint32_t sliceCount, uint32_t mask, uint32_t count, const uint32_t* words);
void CharCliScoreAddSlice(uint32_t timeSlice, uint32_t mask, uint32_t count, const uint32_t* words);
// From `*index` on, the first score id with values (moving the index past it); 0 when none.
uint32_t CharCliScoreEnum(uint32_t* index);
// Appends value `value` (below CHAR_SCORES_TEAM) of every slice of `score`'s row to `out`.
void CharCliScoreGetValues(uint32_t score, uint32_t value, TArray<uint32_t>* out);

// --- Challenges ---

// A point as the challenge and camera messages pass it: x, y (f32), plane, 0.
struct CharCliMsgPoint {
    float x;
    float y;
    uint32_t plane;
    uint32_t zero;
};

// Challenge flags: the detail texts arrived.
const uint32_t CHAR_CHALLENGE_FLAG_DESC_FILLED = 0x1;
// The map of a challenge without one.
const uint32_t CHAR_CHALLENGE_NO_MAP = 877;
// The completed-challenge bits: ids below this (message 74's 64 words).
const uint32_t CHAR_CHALLENGE_BITS_MAX = 2048;

struct CharCliChallengeText {
    const wchar_t* name;
    const wchar_t* description;
    uint32_t flags;
};

struct CharCliChallengeDetails {
    const wchar_t* detail1;
    const wchar_t* detail2;
    const wchar_t* third;
    uint32_t extra;
};

// The id of the challenge at `*index` in id order, moving the index on; -1 at the end.
int32_t CharCliChallengeEnum(uint32_t* index);
const TArray<uint32_t>* CharCliChallengeGetBits();
// The texts of challenge `id`, which must be held; texts not set read as "".
void CharCliChallengeGetText(uint32_t id, CharCliChallengeText* out);
// 1 and the details of challenge `id` (which must be held) once they arrived, else 0.
uint32_t CharCliChallengeGetDetails(uint32_t id, CharCliChallengeDetails* out);
// 1 and the current challenge's id, position and map; 0 with no position and no map when there is
// none. Each out argument may be null.
uint32_t CharCliChallengeGetCurrent(uint32_t* id, CharCliMsgPoint* position, uint32_t* map);

// Requests of the quest log (15 to 18) on a held challenge.
void CharCliChallengeRequestAction(uint32_t id);
void CharCliChallengeRequestDetails(uint32_t id);
void CharCliChallengeClearCurrent();
void CharCliChallengeSetCurrent(uint32_t id);

// Operations of messages 72 to 83 (but 78); all but 72, 79, 73, 74, 77 and 81 need a held
// challenge, which their receive entries check.
void CharCliChallengeAdd(uint32_t id, const CharCliMsgPoint* point, uint32_t map, uint32_t flags,
                         const wchar_t* name, const wchar_t* description, const wchar_t* third, uint32_t extra);
void CharCliChallengeAddUnplaced(uint32_t id, uint32_t flags, const wchar_t* name, const wchar_t* description,
                                 const wchar_t* third, uint32_t extra);
void CharCliChallengeSetDetails(uint32_t id, const wchar_t* detail1, const wchar_t* detail2);
void CharCliChallengeSetDetail2(uint32_t id, const wchar_t* text);
void CharCliChallengeSetPosition(uint32_t id, const CharCliMsgPoint* point, uint32_t map);
void CharCliChallengeMove(uint32_t id, const CharCliMsgPoint* point, uint32_t map);
void CharCliChallengeMakeCurrent(uint32_t id, const CharCliMsgPoint* point, uint32_t map);
void CharCliChallengeRemove(uint32_t id);
// Sets bit `id` (below CHAR_CHALLENGE_BITS_MAX) and removes the challenge.
void CharCliChallengeComplete(uint32_t id);
void CharCliChallengeSetBits(uint32_t bytes, const uint32_t* words);
void CharCliChallengeNotice(uint32_t first, uint32_t second, uint32_t third);

// --- Heroes and pets ---

// A point with its plane and one word more.
struct CharCliPoint {
    float x;
    float y;
    uint32_t plane;
    uint32_t extra;
};
// The map point the server last set.
void CharCliGetServerPoint(CharCliPoint* out);

// Hero ids run from 1 to CHAR_HEROES; 0 is no hero.
const uint32_t CHAR_HEROES = 38;
const uint32_t CHAR_HERO_LOOK_WORDS = 5;
const uint32_t CHAR_HERO_NAME_CHARS = 20;

// An activated hero, by its agent.
struct CharCliHeroActive {
    uint32_t agent;
    uint32_t hero;
    uint32_t inventoryId;
    uint32_t aiMode;
    CharCliPoint point;  // where it was sent; x and y +infinity until then
    uint32_t lockedTarget;
};

// A hero of the account's pool, by its id.
struct CharCliHeroData {
    uint32_t hero;
    uint32_t agentId;  // while activated, else 0
    uint32_t level;
    uint32_t primary;
    uint32_t secondary;
    uint32_t look1;
    uint32_t look2;
    uint32_t value;
    uint32_t flags;   // bit 0: disabled
    uint32_t custom;  // non-zero: the name and equipment look below are the hero's own
    uint32_t equipLook[CHAR_HERO_LOOK_WORDS];
    uint32_t equipColor[CHAR_HERO_LOOK_WORDS];
    wchar_t name[CHAR_HERO_NAME_CHARS];
};

// Operations of the hero messages (97, 98, 101, 113 to 118, 120), of agent values and removal, and
// of the interface's hero requests. Odd but harmless states are logged as warnings; an activated hero
// whose pool record is missing is a fatal assertion.
void HeroActivate(uint32_t hero, uint32_t agent, uint32_t inventoryId, uint32_t aiMode);
void HeroDeactivate(uint32_t agent);
void HeroRemoveAgent(uint32_t agent);
void CommandMoveToPoint(uint32_t agent, const CharCliMsgPoint* point);
void HeroSetAiMode(uint32_t agent, uint32_t mode);
void HeroSetLockedTarget(uint32_t agent, uint32_t target);
void HeroSetLevel(uint32_t agent, uint32_t level);
// Adds `data` to the pool (its agent cleared, its name kept only with a custom look).
void HeroDataAdd(const CharCliHeroData* data);
void HeroDisable(uint32_t hero);
void HeroEnable(uint32_t hero);
void HeroSetLook(uint32_t hero, uint32_t look2);
// With 0 the hero drops its own equipment look; otherwise it takes the local character's look
// and name.
void HeroSetCustom(uint32_t hero, uint32_t value);

// The hero table: activated heroes and the pool in their orders, counts and lookups (null when
// there is none).
const CharCliHeroActive* CharCliHeroEnum(uint32_t* index);
const CharCliHeroData* CharCliHeroPoolEnum(uint32_t* index);
uint32_t CharCliHeroGetActiveCount();
uint32_t CharCliHeroGetPoolCount();
const CharCliHeroData* CharCliHeroGetData(uint32_t hero);
CharCliHeroActive* CharCliHeroFindAgent(uint32_t agent);
uint32_t CharCliHeroIsDisabled(uint32_t hero);

// A pet as the interface reads it; the name points into the table.
struct CharCliPetData {
    uint32_t agent;
    uint32_t owner;
    const wchar_t* name;
    uint32_t look1;
    uint32_t look2;
    uint32_t aiMode;
    uint32_t lockedTarget;
};

// Operations of the pet messages (97, 98, 177 to 179) and of agent removal.
void PetAdd(uint32_t agent, uint32_t owner, const wchar_t* name, uint32_t look1, uint32_t look2, uint32_t aiMode);
void PetRemove(uint32_t agent);
void PetRemoveAgent(uint32_t agent);
void PetRename(uint32_t agent, const wchar_t* name);
void PetSetAiMode(uint32_t agent, uint32_t mode);
void PetSetLockedTarget(uint32_t agent, uint32_t target);
// The next pet from `*index`, respectively the pet of `agent`, into `out`; 0 when there is none.
uint32_t CharCliPetEnum(uint32_t* index, CharCliPetData* out);
uint32_t CharCliPetGetData(uint32_t agent, CharCliPetData* out);
// The agent of the next pet from `*index`, moving the index; 0 at the end.
uint32_t CharCliPetEnumAgent(uint32_t* index);

// --- Morale and the observer ---

// Message 155 and its reader: an agent's morale, 0 when never reported.
void CharCliMoraleSet(uint32_t agent, uint32_t value);
uint32_t CharCliAgentGetMorale(uint32_t agent);
// Messages 171 and 172: the observer follows an agent, respectively a map marker, and ranks.
void CharCliObserveAgent(uint32_t agent);
void CharCliObserveMarker(uint32_t marker);
// Ranks the teams by how near their characters are to what the observer follows, posts their
// tokens best first and ranks again five seconds later; nothing when it follows nothing there is.
void CharCliObserverRank();
void CharCliObserverRefresh();

// --- Map progress queries ---

// The next stored marker from `*index` into `out`, moving the index; 0 at the end.
uint32_t CharCliMarkerEnum(uint32_t* index, CharCliMarkerData* out);
// 2 when `map`'s bit is set in completion set 0 (respectively 2), plus 1 when set in 1 (3).
uint32_t CharCliMissionGetCompletion(uint32_t map);
uint32_t CharCliMissionGetAltCompletion(uint32_t map);
// The completion sets 0 to 4: pair A, pair B (the alternate one) and the reachable maps.
const TArray<uint32_t>* CharCliMissionGetCompleteSet();
const TArray<uint32_t>* CharCliMissionGetCompleteSetSecond();
const TArray<uint32_t>* CharCliMissionGetAltCompleteSet();
const TArray<uint32_t>* CharCliMissionGetAltCompleteSetSecond();
const TArray<uint32_t>* CharCliMissionGetReachableSet();
const TArray<uint32_t>* CharCliMapGetLocationBits();

// --- Skill target check ---

// 1 when `targetAgent` (not 0) may be the target of a skill of target type `targetType`, else 0;
// 0 for an agent that is no character, without a controlled character, and for types 8, 10, 17
// and above 19.
uint32_t CharCliSkillIsValidTarget(uint32_t targetType, AgentId targetAgent);
// The relation of character `agent` to the local player's team: 1 the same team, 2 the animals'
// team, 3 another team, 4 to 6 same-team monsters by their class flags; 7 (none) for an agent
// that is unknown or no character.
uint8_t CharCliAgentGetRelation(AgentId agent);

// --- Requests and accessors of the interface ---

const uint32_t CHAR_AI_MODES = 3;
const uint32_t CHAR_VOTES = 6;
// The one reason that the vote dialog may offer disabled.
const uint32_t CHAR_VOTE_LEECH = 3;

// Hero and agent commands (19 to 25, 28 to 30, 84). The hero requests answer 0 when sent, else
// the map kind that refused them (only an outpost takes them); hero ids run 1 to CHAR_HEROES, and
// the party takes only heroes below CHAR_HEROES.
void CharCliAgentSetAiMode(uint32_t agent, uint32_t mode);
void CharCliAgentSetCommandTarget(uint32_t agent, uint32_t target);
void CharCliAgentBundleRequest(uint32_t agent);
void CharCliAgentToggleSkill(uint32_t agent, uint32_t hotKey);
// Only in a game map.
void CharCliAgentFlagPoint(uint32_t agent, const AgentPoint* point);
void CharCliPartyFlagPoint(const AgentPoint* point);
uint32_t CharCliHeroAdd(uint32_t hero);
uint32_t CharCliHeroRemove(uint32_t hero);
void CharCliHeroRelease(uint32_t hero);
void CharCliHeroTakePlayerLook(uint32_t hero, uint32_t look);
void CharCliRequestByte(uint32_t value);

// Uses the skill on `agent`'s hot key on `target`: 0 when sent; else why not: the map kind off a
// game map (2 in an outpost), 1 without a controlled character, 3 while it is dead, 4 for no
// usable skill, or the recharge's milliseconds left.
uint32_t CharCliSkillUse(uint32_t agent, uint32_t hotKey, uint32_t target, uint32_t flag);

// The windows' requests; each sends nothing when its guard (a controlled character, alive, a
// game map) fails, and the ones that act first stop the controlled character.
void CharCliEffectsRequestA(uint32_t agent, uint32_t value);
void CharCliEffectsRequestB(uint32_t agent, uint32_t value);
void CharCliEffectsRequestC(uint32_t value);
void CharCliPanelNotice(uint32_t kind, uint32_t agent);
void CharCliSkillMonitorRequest(uint32_t agent, uint32_t value);
void CharCliWeaponSetAssign(uint32_t agent, uint32_t a, uint32_t b);
void CharCliWeaponSetSelect(uint32_t slot);
void CharCliCoreActionA(uint32_t agent, uint32_t flag);
void CharCliCoreActionB(uint32_t agent);
void CharCliCoreActionC(uint32_t agent, uint32_t flag);
void CharCliCoreActionD(uint32_t agent, uint32_t flag);
void CharCliCoreActionE(uint32_t agent, uint32_t flag);
void CharCliGameViewActionA(uint32_t agent);
void CharCliGameViewActionB(uint32_t agent, uint32_t value);
void CharCliGameViewRequestA(uint32_t agent);
void CharCliGameViewRequestB(uint32_t value);
void CharCliGameViewRequestC(uint32_t value);
void CharCliGameViewRequestD();
void CharCliMapViewRequest(uint32_t value);
void CharCliGameMapRequest(uint32_t value, uint32_t flag);
void CharCliCompassDraw(uint32_t value, uint32_t count, const struct CharKnot* knots);
// The game view's item drops: a single item, or `quantity` of a stack (below 256), on the ground;
// sent as the game-map request with the item and the count, so only on game maps.
void CharCliDropItem(uint32_t item);
void CharCliDropItemQuantity(uint32_t item, uint32_t quantity);
// The game view's request to trade with the player of `agent`, sent as its one-agent action.
void CharCliRequestTrade(uint32_t agent);
// The game view's hand-over of `item` to `agent` (a gadget that takes items), sent as its
// agent-and-value action.
void CharCliGiveItem(uint32_t item, uint32_t agent);
// Only while the controlled character carries a bundle.
void CharCliDropBundle();
void CharCliEquipItem(uint32_t item);
void CharCliEquipItemTo(uint32_t agent, uint32_t item);
void CharCliMoveItemToBag(uint32_t equipSlot, uint32_t bag, uint32_t bagSlot);
void CharCliMoveAgentItemToBag(uint32_t agent, uint32_t equipSlot, uint32_t bag, uint32_t bagSlot);
void CharCliGuildBuyService(uint32_t service, uint32_t choice, uint32_t count, const uint32_t* words);
void CharCliGuildAdjustFaction(uint32_t a, uint32_t b, uint32_t c);
void CharCliGuildRegister(uint32_t a, const wchar_t* name, const wchar_t* tag);
// `fields`: the seven emblem fields.
void CharCliGuildSetTabard(uint32_t a, const uint32_t* fields);
void CharCliDialogAnswer(uint32_t answer);
void CharCliSkillPlaceConfirm(uint32_t value);
void CharCliNpcInteract(uint32_t value);
void CharCliVendorTransact(uint32_t a, uint32_t b, uint32_t giveCount, const uint32_t* giveItems,
                           const uint8_t* giveQuantities, uint32_t c, uint32_t recvCount, const uint32_t* recvItems,
                           const uint8_t* recvQuantities);
void CharCliVendorQuote(uint32_t kind);
void CharCliVendorTrade(uint32_t a, uint32_t flag, uint32_t value, uint32_t itemCount, const uint32_t* items,
                        uint32_t d, uint32_t wordCount, const uint32_t* words);
void CharCliVendorSetAccountName(uint32_t a, const wchar_t* name);
void CharCliSetEquipVisibility(uint32_t bits, uint32_t mask);
void CharCliTitleSelect(uint32_t title);
void CharCliTitleClear();
void CharCliSkillCaptureCancel();
void CharCliSkillCaptureSelect(uint32_t value);
// The view's selected agent, or player, for the server: the game view's requests 64 {agent} and
// 66 {player}.
void CharCliReportTarget(uint32_t agent);
void CharCliReportTargetPlayer(uint32_t player);
void CharCliSetSecondaryProfession(uint32_t agent, uint32_t profession);
void CharCliStylistChange(uint32_t value);
void CharCliCreateCharacter(uint32_t a, uint32_t b);
// The agent selection's current and second target (191).
void CharCliSendTarget(uint32_t agent, uint32_t other);
// `vote` below CHAR_VOTES.
void CharCliVote(const wchar_t* name, uint32_t vote);

// 4 when the published stats 1 and 3 are equal, else 1 when stat 3 is at least stat 1, else 0.
uint32_t CharCliFactionCompare();
uint32_t CharCliGetLastValue64Agent();
// The monster class of the class word in `agent`'s display entry; null, logged, when the agent has
// no entry or its word names no monster class the server described.
const CharCliClassInfo* CharCliAgentGetDisplayClass(uint32_t agent);
// The interface's names of the score table's lookups and of a skill-bar slot.
uint32_t CharCliScoreGet(uint32_t* index);
void CharCliScoreFill(uint32_t score, uint32_t value, TArray<uint32_t>* out);
void CharCliSkillbarGetSkill(uint32_t agent, uint32_t hotKey, uint32_t* skill, uint32_t* copy);
// The skill trainer's price at `index` (the last one past the table).
uint32_t CharCliCostTableGet(uint32_t index);
