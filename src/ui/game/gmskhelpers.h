// Skill texts and usability: the type line, attribute, description and quarter-second numbers
// that every window showing a skill prints, whether a skill may be used on the current map, and
// the use of a hot key of the controlled character with the right target. The skill bar, the
// skill tooltip, the monitors and the unlock panels call them.
#pragma once

#include <cstdint>

#include "base/rtl/array.h"

// The concise-skill-text preference: concise descriptions, and touch and half range named in
// the type line.
const uint32_t GM_SK_PREF_FLAG_CONCISE = 50;
// The text that stands for no type line.
const uint32_t GM_SK_TEXT_NONE = 1;
// The placeholder text of a skill the tables cannot describe.
const uint32_t GM_SK_TEXT_UNKNOWN = 3;

// The text id of skill `skillId`'s type line, GM_SK_TEXT_NONE when it has none; with `ignoreFlags`
// touch, elite and half range are left out. A type without a text is logged and answers
// GM_SK_TEXT_UNKNOWN.
uint32_t GmSkGetTypeTextId(uint32_t skillId, uint32_t ignoreFlags);
// The type line as coded text, touch, elite and half range left out.
const wchar_t* GmSkGetTypeText(uint32_t skillId);
// The coded name of the skill's attribute; the empty text for a skill of no attribute.
const wchar_t* GmSkGetAttributeText(uint32_t skillId);
// The attribute level (0 and up) at which `agentId` uses the skill: its attribute level, or for
// a skill of a title the controlled character's rank in that title (0 for a hero).
uint32_t GmSkGetAttributeLevel(uint32_t skillId, uint32_t agentId);
// The skill's activation time in seconds.
float GmSkGetActivationTime(uint32_t skillId);

// The skill the current map lists for `skillId` (below CONST_SKILLS): on maps whose flags have
// 0x40000 or whose type is 4, a skill naming a linked skill that it does not stand in for is
// listed as that linked skill; elsewhere the skill itself.
uint32_t GmSkGetMapLinkedSkill(uint32_t skillId);

// 1 when the skill may be used on the current map (skill 0 always), else 0.
uint32_t GmSkIsUsable(uint32_t skillId);
// Uses hot key `hotKey` of the controlled character `agentId` on the first target the skill
// accepts: the manual target, the character itself, the automatic target (which then becomes
// the manual one). An empty hot key does nothing.
void GmSkUseSkill(uint32_t agentId, uint32_t hotKey);

// The coded description over levels 0 to 12 (0 to 15 for a skill of a title), concise or full as
// the preference says; respectively at one level.
const wchar_t* GmSkGetDescription(uint32_t skillId);
const wchar_t* GmSkGetDescriptionEx(uint32_t skillId, uint32_t level);
// The coded description between attribute levels `levelFrom` and `levelTo`: type line, body with
// its three values, and the attribute or title it grows with.
const wchar_t* GmSkBuildDescription(uint32_t skillId, uint32_t levelFrom, uint32_t levelTo, uint32_t concise);
// Fills `buffer` with the value that is `low` at level 0 and `high` at level 15, at `levelFrom`,
// or as a range up to `levelTo` when the two differ; light green when it grows with the attribute.
// The text may open with markup: it is a parameter, never a text of its own.
void GmSkFormatScaledValue(TArray<wchar_t>* buffer, int32_t low, int32_t high, uint32_t levelFrom, uint32_t levelTo);
// `value` (0 and up) as coded text: the whole number and a quarter fraction character; a
// positive value never shows as nothing, 0 shows as the empty text.
const wchar_t* GmSkFormatQuarters(float value);
