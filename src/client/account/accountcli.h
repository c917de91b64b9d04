// The account client: the account-wide data of the game server (the unlocks of heroes, skills and
// player-versus-player items) kept from its account messages (accountmsg.h), and the build
// template codes. Its state lives in the property context's account slot.
#pragma once

#include <cstdint>

#include "base/rtl/bitarray.h"
#include "client/account/accttemplate.h"

// Interim: message 15 belongs to no built operation (no module reads its three words); logs the
// message and its fields at debug level.
void AccountCliReceive(const void* record);

// UI messages of the account values the game server announces; the third id is also the
// character client's UI_MSG_TEXT_LIST_START.
const uint32_t UI_MSG_ACCOUNT_VALUE = 0x10000144;
const uint32_t UI_MSG_ACCOUNT_VALUES = 0x10000145;
const uint32_t UI_MSG_ACCOUNT_VALUE_PAIR = 0x10000146;

// The account values the game server announces (messages 19 to 21), posted as UI message `msgId`
// with the message's fields in order, unused words 0: message 19 as UI_MSG_ACCOUNT_VALUE and
// UI_MSG_ACCOUNT_VALUES, 20 as UI_MSG_ACCOUNT_VALUES, 21 as UI_MSG_ACCOUNT_VALUE_PAIR.
void AccountCliValueNotice(uint32_t msgId, uint32_t a, uint32_t b, uint32_t c);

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

// --- The build-template store: template files under the user-data folder ---

const uint32_t ACCOUNT_TEMPLATE_TYPE_SKILL = 0;
const uint32_t ACCOUNT_TEMPLATE_TYPE_EQUIP = 1;
const uint32_t ACCOUNT_TEMPLATE_TYPES = 2;
const uint32_t ACCOUNT_TEMPLATE_STORE_LOCAL = 0;
const uint32_t ACCOUNT_TEMPLATE_STORES = 1;

// `src` as a name or folder path the store keeps: leading blanks and dots skipped, characters a
// file name cannot hold dropped (backslashes separate folders), each part trimmed of blanks, empty
// parts dropped; at most `destChars` - 1 characters. False when nothing is left or a part is a
// device name of Windows (CON, NUL, COM1...), which would open the device instead of a file.
bool AccountTemplateFilterName(wchar_t* dest, size_t destChars, const wchar_t* src);

// Lists the type's folders and templates once, until it is unloaded; no file is read.
void AccountCliTemplateLoad(uint32_t type);
uint32_t AccountCliTemplateIsReady(uint32_t type);
void AccountCliTemplateUnload(uint32_t type);
// The next folder, respectively template, after `*id` (0 to start) directly inside the folder
// `filterPath` (empty for the top, else a path ending with a backslash); 0 and `*id` 0 at the end.
uint32_t AccountCliTemplateDirEnum(uint32_t type, const wchar_t* filterPath, uint32_t* dirId);
uint32_t AccountCliTemplateEnum(uint32_t type, const wchar_t* filterPath, uint32_t* templateId);
const wchar_t* AccountCliTemplateDirGetPath(uint32_t dirId);
// The template's name without its folders.
const wchar_t* AccountCliTemplateGetName(uint32_t templateId);
uint32_t AccountCliTemplateGetStore(uint32_t templateId);
uint32_t AccountCliTemplateGetType(uint32_t templateId);
// The type's folder under the user-data folder into `path` (MAX_PATH characters).
void AccountCliTemplateGetFolder(uint32_t type, uint32_t ignored, wchar_t* path);
// The template's data, read from its file on first use; 0 with the error otherwise. Errors may
// be null.
uint32_t AccountCliTemplateGetSkill(uint32_t templateId, AccountTemplateDataSkill* data, uint32_t* error);
uint32_t AccountCliTemplateGetEquip(uint32_t templateId, AccountTemplateDataEquip* data, uint32_t* error);
// Saves (or overwrites) template `name`; a failure keeps the file there was.
uint32_t AccountCliTemplateSaveSkill(uint32_t store, const wchar_t* name, const AccountTemplateDataSkill& data,
                                     uint32_t* error);
uint32_t AccountCliTemplateSaveEquip(uint32_t store, const wchar_t* name, const AccountTemplateDataEquip& data,
                                     uint32_t* error);
// Saves the template under `newName`, which must not exist yet, then deletes the old one.
uint32_t AccountCliTemplateRename(uint32_t templateId, const wchar_t* newName, uint32_t* error);
uint32_t AccountCliTemplateDelete(uint32_t templateId, uint32_t* error);
