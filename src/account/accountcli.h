// The account client: the account-wide data of the game server (the unlocks of heroes, skills and
// player-versus-player items) kept from its account messages (accountmsg.h), and the build
// template codes. Its state lives in the property context's account slot.
#pragma once

#include <cstdint>

#include "account/accttemplate.h"
#include "base/rtl/bitarray.h"

// Interim: messages 15, 19, 20 and 21 belong to no built operation; logs the message and its
// fields at debug level.
void AccountCliReceive(const void* record);

// The game connection was made: nothing to do.
void AccountCliOnGameConnect();

// The game connection ended: a list of item unlocks still being received is dropped; everything
// else is kept.
void AccountCliOnGameDisconnect();

// --- Unlocks, from the account messages; unlock indexes are below ITEM_PVP_UNLOCK_COUNT ---

void AccountCliHeroUnlocksSet(uint32_t count, const uint32_t* words);
void AccountCliHeroUnlockAdd(uint32_t hero, uint32_t value, uint32_t look1, uint32_t look2, uint32_t quiet);
void AccountCliHeroUnlockRemove(uint32_t hero);
// Adds an item unlock or replaces its modifier words.
void AccountCliUnlockAdd(uint32_t unlockIndex, uint32_t count, const uint32_t* words, uint32_t quiet);
void AccountCliUnlockRemove(uint32_t unlockIndex);
// A complete list arrives as pending adds, then the commit that makes it the live list.
void AccountCliUnlockPendingAdd(uint32_t unlockIndex, uint32_t count, const uint32_t* words);
void AccountCliUnlockCommit();
void AccountCliSkillUnlocksSet(uint32_t count, const uint32_t* words);
void AccountCliSkillUnlockAdd(uint32_t skill, uint32_t quiet);
void AccountCliSkillUnlockRemove(uint32_t skill);

// The unlocked items by unlock index and the unlocked skills by skill id.
const TBitArray& AccountCliUnlockGetItemBits();
const TBitArray& AccountCliUnlockGetSkillBits();
// 1 once a complete item list has arrived.
uint32_t AccountCliUnlockIsReceived();
// The name and detail texts of item unlock `unlockIndex` with its unlocked modifier words, or its
// default ones when it is not unlocked; valid until the next composition.
void AccountCliUnlockGetItemText(uint32_t unlockIndex, uint32_t flags, const wchar_t** name, const wchar_t** detail);

// --- Template codes (the codec of accttemplate.h) ---

// The code of a template, terminated, into `code`.
void AccountCliTemplateEncodeSkill(const AccountTemplateDataSkill& data, TArray<wchar_t>* code);
// An equipment record that breaks the decoder's rules gives an empty code and false; `error` may be
// null.
bool AccountCliTemplateEncodeEquip(const AccountTemplateDataEquip& data, TArray<wchar_t>* code, uint32_t* error);
// Whether `code` holds a valid template of the kind; `error` may be null.
bool AccountCliTemplateDecodeSkill(const wchar_t* code, AccountTemplateDataSkill* data, uint32_t* error);
bool AccountCliTemplateDecodeEquip(const wchar_t* code, AccountTemplateDataEquip* data, uint32_t* error);
// TEMPLATE_CODE_KIND_SKILL, _EQUIP or _INVALID.
uint32_t AccountCliTemplateCodeGetType(const wchar_t* code);
void AccountCliTemplateClearUnusedSecondary(AccountTemplateDataSkill* data);
uint32_t AccountCliTemplateUsesSecondary(const AccountTemplateDataSkill& data);
