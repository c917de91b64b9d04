// The account client: the account-wide data of the game server (unlock lists, templates and account
// values), kept from its account messages (accountmsg.h).
//
// Interim: the account client is not built yet; it logs what it receives.
#pragma once

#include <cstdint>

#include "account/accttemplate.h"

// Takes the message `record` of the game server, its values checked against their ranges.
// Interim: logs the message and its fields at debug level.
void AccountCliReceive(const void* record);

// The game connection was made: the account client starts its stay. Interim: logs its call at debug level.
void AccountCliOnGameConnect();

// The game connection ended: the account client forgets the stay. Interim: logs its call at debug level.
void AccountCliOnGameDisconnect();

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
