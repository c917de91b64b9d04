// The name and e-mail rules that the client and the servers apply alike: which characters a
// character name, guild name or guild tag may hold in each name mode and how long it may be, which
// name modes an account's home territory offers, and how an e-mail address must look. Every
// function is pure; the account and guild screens call them before they send anything.
#pragma once

#include <cstdint>

// Name modes: the script family a name is checked in.
enum GameNameMode : uint32_t {
    NAME_MODE_CHS = 0,  // simplified Chinese
    NAME_MODE_CHT = 1,  // traditional Chinese
    NAME_MODE_ENGLISH = 2,
    NAME_MODE_JPN = 3,  // Japanese
    NAME_MODE_KOR = 4,  // Korean
    NAME_MODES = 5
};

// Rule flags of a mode, and the failure flags a check reports, share their bits.
const uint32_t NAME_RULE_FLAG_MAXIMUM_CHARS = 0x1;    // too many characters
const uint32_t NAME_RULE_FLAG_MINIMUM_CHARS = 0x2;    // too few characters
const uint32_t NAME_RULE_FLAG_NATIVE_CHARS = 0x4;     // none of the mode's own script, or empty
const uint32_t NAME_RULE_FLAG_MULTIPLE_WORDS = 0x8;   // English: no space in the name, or empty
const uint32_t NAME_RULE_FLAG_NO_FOREIGN_CHARS = 0x10;  // a character or position not allowed
const uint32_t NAME_RULE_FLAG_NO_DIGITS = 0x20;
const uint32_t NAME_RULE_FLAG_NO_SPACES = 0x40;

// The rules each check needs at least.
const uint32_t NAME_RULE_FLAGS_ENGLISH_FORCE = 0x33;
const uint32_t NAME_RULE_FLAGS_CHS_FORCE = 0x73;
const uint32_t NAME_RULE_FLAGS_CHT_FORCE = 0x73;
const uint32_t NAME_RULE_FLAGS_JPN_FORCE = 0x73;

// Results of the checks that answer a code.
const uint32_t GAME_NAME_ERROR_MALFORMED = 27;
const uint32_t GAME_NAME_ERROR_INVALID_CHAR = 28;
const uint32_t GAME_NAME_ERROR_TOO_LONG = 30;

// E-mail flags: 0x2 the domain needs no '.', 0x4 '\' counts as '@' and ';' and '\' are allowed.
const uint32_t GAME_EMAIL_FLAG_NO_DOT = 0x2;
const uint32_t GAME_EMAIL_FLAG_BACKSLASH = 0x4;

// --- Modes and lengths ---

// The rule flags of character and guild names in `mode`, respectively of guild tags; 0 beyond
// the modes.
uint32_t GameNameModeGetRules(uint32_t mode);
uint32_t GameTagGetRules(uint32_t mode);

// The least and most characters of character names, guild names, respectively guild tags in
// `mode` (wide characters count twice in names); both 0 beyond the modes.
void GameNameModeGetLength(uint32_t mode, uint32_t* cchMin, uint32_t* cchMax);
void GameGuildNameGetLength(uint32_t mode, uint32_t* cchMin, uint32_t* cchMax);
void GameTagGetLength(uint32_t mode, uint32_t* cchMin, uint32_t* cchMax);

// The name modes of names, respectively tags, that the home territory offers, their number in
// `*nameModeCount`; a territory beyond the table counts as territory 0.
const uint32_t* GameNameGetModes(uint32_t homeTerritory, uint32_t* nameModeCount);
const uint32_t* GameTagGetModes(uint32_t homeTerritory, uint32_t* nameModeCount);

// --- Checks ---

// Checks a character name, guild name, respectively guild tag `src` in `mode` and copies it into
// `dst` of `cchMaxDst` characters with every rejected character written '#' (cut when too long).
// Stores the failure flags (0 when the name passes) and how many more units would still fit.
void GameNameValidate(wchar_t* dst, const wchar_t* src, uint32_t cchMaxDst, uint32_t mode, uint32_t* failedRuleFlags,
                      int32_t* vacantEnglishCount);
void GameGuildNameValidate(wchar_t* dst, const wchar_t* src, uint32_t cchMaxDst, uint32_t mode,
                           uint32_t* failedRuleFlags, int32_t* vacantEnglishCount);
void GameTagValidate(wchar_t* dst, const wchar_t* src, uint32_t cchMaxDst, uint32_t mode, uint32_t* failedRuleFlags,
                     int32_t* vacantEnglishCount);

// Rewrites `name` in place: runs of white space become one space, none leads or trails, and each
// word starts upper case with the rest lower case (A-Z only). 0, or GAME_NAME_ERROR_MALFORMED
// when fewer than two non-blank characters remain.
uint32_t GameNameNormalize(wchar_t* name);

// Checks the e-mail address `src`, lower-cased (A-Z), into `dst` of `dstChars` characters with
// every rejected character written '#'. 0 when it is well formed, else GAME_NAME_ERROR_MALFORMED,
// GAME_NAME_ERROR_INVALID_CHAR or GAME_NAME_ERROR_TOO_LONG (`dst` then holds what fitted).
uint32_t GameEmailValidate(wchar_t* dst, const wchar_t* src, uint32_t dstChars, uint32_t flags);

// Whether `password` is long enough for a new account: more than six characters.
bool GamePasswordIsValid(const wchar_t* password);

// Whether `ch` may stand in an e-mail address: + - . 0-9 @ _ a-z, and with
// GAME_EMAIL_FLAG_BACKSLASH also ; and '\'.
bool GameEmailCharIsValid(wchar_t ch, uint32_t flags);
