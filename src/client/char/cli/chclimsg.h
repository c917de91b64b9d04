// The character client's messages of channel 0: client-to-server ids 12 to 42, 44 to 96, 190 to 191
// and server-to-client ids 48 to 77, 79 to 83, 85 to 125, 127 to 252.
//
// Where a client message's first field is an agent id (w32.1) it is the agent the request concerns.
#pragma once

#include <cstdint>

#include "client/agent/agent.h"
#include "engine/net/msg/msg.h"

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

// --- Senders of the requests whose records are their fields in order (texts cut to fit) ---

// 12: lower an attribute of `agent`.
bool CharMsgSendAttribLower(uint32_t agent, uint32_t sequence, uint32_t attribute);
// 13: raise an attribute of `agent`.
bool CharMsgSendAttribRaise(uint32_t agent, uint32_t sequence, uint32_t attribute);
// 15: a challenge action.
bool CharMsgSendChallengeRequestAction(uint32_t challenge);
// 16: a challenge's details.
bool CharMsgSendChallengeRequestDetails(uint32_t challenge);
// 17: no current challenge.
bool CharMsgSendChallengeClearCurrent();
// 18: the current challenge; `noPosition` 1 when it has no position.
bool CharMsgSendChallengeSetCurrent(uint32_t challenge, uint32_t noPosition);
// 19: the AI mode of `agent`.
bool CharMsgSendAgentSetAiMode(uint32_t agent, uint32_t mode);
// 20: `agent` locked on `target` (0 unlocks).
bool CharMsgSendAgentSetCommandTarget(uint32_t agent, uint32_t target);
// 21: the bundle `agent` carries.
bool CharMsgSendAgentBundleRequest(uint32_t agent);
// 23: a hero's skill on or off.
bool CharMsgSendAgentToggleSkill(uint32_t agent, uint32_t hotKey);
// 24: `agent` sent to a point.
bool CharMsgSendAgentFlagPoint(uint32_t agent, const AgentPoint* point);
// 25: the party sent to a point.
bool CharMsgSendPartyFlagPoint(const AgentPoint* point);
// 26: a skill-bar skill used on `target`.
bool CharMsgSendSkillbarUse(uint32_t agent, uint32_t skill, uint32_t copy, uint32_t target);
// 27: a skill-bar skill cancelled.
bool CharMsgSendSkillbarCancel(uint32_t agent, uint32_t skill, uint32_t copy);
// 28: a hero added to the party.
bool CharMsgSendHeroAdd(uint32_t hero);
// 29: a hero taken out of the party.
bool CharMsgSendHeroRemove(uint32_t hero);
// 30: the camera flag preference.
bool CharMsgSendRequestByte(uint32_t value);
// 31: a request of the effects panel.
bool CharMsgSendEffectsRequestA(uint32_t agent, uint32_t value);
// 32: a request of the effects panel.
bool CharMsgSendEffectsRequestB(uint32_t agent, uint32_t value);
// 33: a notice of a panel about `agent`.
bool CharMsgSendPanelNotice(uint32_t kind, uint32_t agent);
// 34: a request of the skill monitor.
bool CharMsgSendSkillMonitorRequest(uint32_t agent, uint32_t value);
// 35: a weapon set assigned.
bool CharMsgSendWeaponSetAssign(uint32_t agent, uint32_t a, uint32_t b);
// 36: a core action.
bool CharMsgSendCoreActionA(uint32_t agent, uint32_t flag);
// 37: a skill of type 14 used.
bool CharMsgSendSkillUseType14(uint32_t skill, uint32_t copy, uint32_t target, uint32_t flag);
// 38: a request of the game view.
bool CharMsgSendGameViewRequestD();
// 39: a request of the effects panel.
bool CharMsgSendEffectsRequestC(uint32_t value);
// 42: a request of the game view's map.
bool CharMsgSendGameMapRequest(uint32_t value, uint32_t flag);
// 44: the carried bundle dropped.
bool CharMsgSendDropBundle();
// 45: a request of the game view.
bool CharMsgSendGameViewRequestC(uint32_t value);
// 46: an item equipped on the controlled character.
bool CharMsgSendEquipItem(uint32_t item);
// 47: an item equipped on a hero.
bool CharMsgSendEquipItemTo(uint32_t agent, uint32_t item);
// 48: a weapon set chosen.
bool CharMsgSendWeaponSetSelect(uint32_t slot);
// 49: a core action.
bool CharMsgSendCoreActionB(uint32_t agent);
// 51: a guild faction change.
bool CharMsgSendGuildAdjustFaction(uint32_t a, uint32_t b, uint32_t c);
// 52: a guild registered (name and tag cut to 31 and 5 characters).
bool CharMsgSendGuildRegister(uint32_t a, const wchar_t* name, const wchar_t* tag);
// 54: a guild tabard with its seven emblem fields.
bool CharMsgSendGuildSetTabard(uint32_t a, uint32_t f1, uint32_t f2, uint32_t f3, uint32_t f4, uint32_t f5, uint32_t f6,
                               uint32_t f7);
// 55: a core action.
bool CharMsgSendCoreActionC(uint32_t agent, uint32_t flag);
// 57: an answer to a dialogue.
bool CharMsgSendDialogAnswer(uint32_t answer);
// 58: a skill placement confirmed.
bool CharMsgSendSkillPlaceConfirm(uint32_t value);
// 61: a core action.
bool CharMsgSendCoreActionD(uint32_t agent, uint32_t flag);
// 63: the secondary profession of `agent`.
bool CharMsgSendSetSecondaryProfession(uint32_t agent, uint32_t profession);
// 64: a request of the game view.
bool CharMsgSendGameViewRequestA(uint32_t agent);
// 65: a request of the world map.
bool CharMsgSendMapViewRequest(uint32_t value);
// 66: a request of the game view.
bool CharMsgSendGameViewRequestB(uint32_t value);
// 68: a skill used.
bool CharMsgSendSkillUse(uint32_t skill, uint32_t copy, uint32_t target, uint32_t flag);
// 71: an action of the game view.
bool CharMsgSendGameViewActionA(uint32_t agent);
// 73: a trade window's quote (kind 12 buy, 13 sell).
bool CharMsgSendVendorQuote(uint32_t kind);
// 76: an account name (cut to 121 characters).
bool CharMsgSendVendorSetAccountName(uint32_t a, const wchar_t* name);
// 77: an equipped item moved into a bag.
bool CharMsgSendMoveItemToBag(uint32_t equipSlot, uint32_t bag, uint32_t bagSlot);
// 78: a hero's equipped item moved into a bag.
bool CharMsgSendMoveAgentItemToBag(uint32_t agent, uint32_t equipSlot, uint32_t bag, uint32_t bagSlot);
// 79: a core action.
bool CharMsgSendCoreActionE(uint32_t agent, uint32_t flag);
// 80: an action of the game view.
bool CharMsgSendGameViewActionB(uint32_t agent, uint32_t value);
// 81: a dialogue with a non-player character.
bool CharMsgSendNpcInteract(uint32_t value);
// 83: a change at the stylist.
bool CharMsgSendStylistChange(uint32_t value);
// 84: a hero released.
bool CharMsgSendHeroRelease(uint32_t hero, uint32_t value);
// 85: the equipment visibility flags within `mask`.
bool CharMsgSendSetEquipVisibility(uint32_t bits, uint32_t mask);
// 86: a title shown.
bool CharMsgSendTitleSelect(uint32_t title);
// 87: no title shown.
bool CharMsgSendTitleClear();
// 88: the skill capture cancelled.
bool CharMsgSendSkillCaptureCancel();
// 89: a skill captured.
bool CharMsgSendSkillCaptureSelect(uint32_t value);
// 90: a skill on a skill-bar hot key.
bool CharMsgSendSkillbarSetHotKey(uint32_t agent, uint32_t hotKey, uint32_t skill, uint32_t copy);
// 92: two filled hot keys swapped.
bool CharMsgSendSkillbarSwap(uint32_t agent, uint32_t skill1, uint32_t copy1, uint32_t skill2, uint32_t copy2);
// 93: a skill moved to an empty hot key.
bool CharMsgSendSkillbarMoveToEmpty(uint32_t agent, uint32_t skill, uint32_t copy, uint32_t hotKey);
// 94: a character created.
bool CharMsgSendCreateCharacter(uint32_t a, uint32_t b);
// 190: a vote (the name cut to 31 characters).
bool CharMsgSendVote(const wchar_t* name, uint32_t vote);
// 191: an agent reported with another.
bool CharMsgSendReportSelection(uint32_t agent, uint32_t other);
