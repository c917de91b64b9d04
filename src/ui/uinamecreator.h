// The rules of the name entry control, used wherever a name the game's naming rules govern is
// typed (characters, guilds, guild tags): which rule lines a naming mode shows and in what order,
// their texts, which typed characters are marked as rejected, and the status line; and the control
// that offers them.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"
#include "engine/net/services/gamename.h"

// The name mode of a creator that offers none.
const uint32_t UI_NAME_MODE_NONE = NAME_MODES;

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

// --- The control ---
// Offers the naming modes of the account's home territory in a list, checks the typed name with
// the creator type's validator on every change, marks the rejected characters and shows one line
// per rule with a pass or fail mark. Create parameter: null, or a pointer to the creator type.

// Messages: the typed name (data: the characters, terminator included; result: the buffer), its
// length (result: uint32_t) and whether it passes (result: uint32_t).
const uint32_t UI_NAME_CREATOR_MSG_GET_TEXT = 70;
const uint32_t UI_NAME_CREATOR_MSG_GET_TEXT_LENGTH = 71;
const uint32_t UI_NAME_CREATOR_MSG_IS_VALID = 72;
// To the parent: the text or the mode changed and the name was checked again.
const uint32_t UI_NAME_CREATOR_NOTIFY_CHANGED = 6;

// Children.
const uint32_t UI_NAME_CREATOR_CHILD_MODES = 0;
const uint32_t UI_NAME_CREATOR_CHILD_EDIT = 1;
const uint32_t UI_NAME_CREATOR_CHILD_DESCRIPTION = 2;
const uint32_t UI_NAME_CREATOR_CHILD_CAPTION = 3;
const uint32_t UI_NAME_CREATOR_CHILD_STATUS = 4;
const uint32_t UI_NAME_CREATOR_CHILD_RULES = 5;  // rule check c is child 5 + c

uint32_t UiNameCreatorProc(const FrameMsgHdr* hdr, void* data, void* result);
// A rule line: its mark (child 0: image 1 passed, 3 failed) and its text (child 1).
uint32_t UiNameCreatorRuleProc(const FrameMsgHdr* hdr, void* data, void* result);
