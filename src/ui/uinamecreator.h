// The rules of the name entry control, used wherever a name the game's naming rules govern is
// typed (characters, guilds, guild tags): which rule lines a naming mode shows and in what order,
// their texts, which typed characters are marked as rejected, and the status line.
#pragma once

#include <cstdint>

// Creator types: a character name, a guild name, a guild tag.
const uint32_t NAME_CREATOR_TYPES = 3;
const uint32_t NAME_CREATOR_GUILD_TAG = 2;
// The rule checks a line can show, and the characters of a name the validator reads.
const uint32_t RULE_CHECKS = 6;
const uint32_t NAME_CREATOR_CHARS = 33;

// The rule checks for rule flags `flags`, in the order the lines stand; answers their number.
uint32_t UiNameCreatorRuleChecks(uint32_t flags, uint32_t (&checks)[RULE_CHECKS]);
// The rule flags rule check `check` stands for.
uint32_t UiNameCreatorRuleFlags(uint32_t check);
// The text of rule check `check` in naming mode `mode` (5: none yet) for `creatorType`, passed or failed.
uint32_t UiNameCreatorRuleText(uint32_t check, uint32_t mode, uint32_t creatorType, bool passed);
// The status line: too long, characters left, or fine.
uint32_t UiNameCreatorStatusText(uint32_t failedFlags, int32_t vacant);
// Marks for the `length` typed characters: 1 where the validator's result (NAME_CREATOR_CHARS
// characters) rejected the character ('#') or had already ended; positions past the result count
// as ended.
void UiNameCreatorMarks(const wchar_t* result, uint32_t length, uint32_t* marks);
