// The character client's messages of channel 0: client-to-server ids 12 to 42, 44 to 96, 190 to 191
// and server-to-client ids 48 to 77, 79 to 83, 85 to 125, 127 to 252.
//
// Where a client message's first field is an agent id (w32.1) it is the agent the request concerns.
#pragma once

#include <cstdint>

#include "engine/agent/agent.h"
#include "net/msg/msg.h"

// The character tables of channel 0.
const MsgTables* CharMsgGetTables();

// Adds the character tables to channel 0; the program's start-up calls it once, in the catalogue's
// order, before the channel's first connection.
void CharMsgRegister();

// --- Senders of the character requests; each answers false when no game connection takes it ---

// A point of a minimap drawing.
struct CharKnot {
    int32_t x;
    int32_t y;
};

const uint32_t CHAR_MAX_ATTRIB_SET = 16;
const uint32_t CHAR_MAX_DRAW_MINIMAP_KNOT_COUNT = 16;
const uint32_t CHAR_MAX_TRANSACT_ITEM_COUNT = 16;
const uint32_t CHAR_MAX_GUILD_SERVICE_WORDS = 4;
const uint32_t CHAR_MAX_PREFS_BYTES = 256;
const uint32_t CHAR_MAX_SKILLBAR_SKILLS = 8;

// 14: the attributes of `agent`: the first `count` (at most 16 are sent) ids and levels.
bool CharMsgSendAttribSetAll(uint32_t agent, uint32_t count, const uint32_t* ids, const uint32_t* levels);
// 41: a minimap drawing of `count` (at most 16) knots, each packed as y << 16 | x.
bool CharMsgSendCompassDraw(uint32_t value, uint32_t count, const CharKnot* knots);
// 50: a guild service bought with `choice` and `count` (at most 4) words.
bool CharMsgSendGuildBuyService(uint32_t service, uint32_t choice, uint32_t count, const uint32_t* words);
// 67: the character's preference block of `bytes` (at most 256) bytes.
bool CharMsgSendCharPrefs(uint32_t bytes, const void* data);
// 72 or 75: a vendor transaction giving and receiving at most 16 items each; with a quantity list
// for either side it is sent as 75, items given without one counting 1.
bool CharMsgSendVendorTransact(uint32_t kind, uint32_t giveValue, uint32_t giveCount, const uint32_t* giveItems,
                               const uint8_t* giveQuantities, uint32_t recvValue, uint32_t recvCount,
                               const uint32_t* recvItems, const uint8_t* recvQuantities);
// 74: a trade with a vendor: at most 16 items and 16 words.
bool CharMsgSendVendorTrade(uint32_t a, uint32_t flag, uint32_t value, uint32_t itemCount, const uint32_t* items,
                            uint32_t d, uint32_t wordCount, const uint32_t* words);
// 59: a keyboard move from `position` by `move` with facing code `facingCode`.
bool CharMsgSendMoveInDirection(const AgentPoint* position, const Vec2* move, uint32_t facingCode);
// 60: a click move along a path to `point`.
bool CharMsgSendMoveToPointPath(const AgentPoint* point);
// 62: the controlled character turns to `angle` (+-infinity: endlessly) at `rate` of its full rate.
bool CharMsgSendFacing(float angle, float rate);
// 69: the controlled character's position.
bool CharMsgSendSyncPosition(const AgentPoint* point);
// 70: a move to `point` whose way the server finds.
bool CharMsgSendMoveToPoint(const AgentPoint* point);
// 91: the skill bar of `agent`: the first `count` (at most 8 are sent) skills.
bool CharMsgSendSkillbarSetSkills(uint32_t agent, uint32_t count, const uint32_t* skills);
