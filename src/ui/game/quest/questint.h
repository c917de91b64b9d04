// Helpers the quest log's files share.
#pragma once

#include <cstdint>

const int QUEST_WARNING = 2;
// The empty text, shown where a server text is missing.
const uint32_t QUEST_TEXT_NONE = 1;

// `coded` when it is a coded text that can be shown; null when it is empty, or malformed (which
// is logged naming `what` and the quest or objective `id`).
const wchar_t* QuestCheckedText(const wchar_t* coded, const char* what, uint32_t id);

// The coded name of map `mapId`; null for the id that stands for no map, and for an id beyond
// the map table, which is logged naming `what` and `id`.
const wchar_t* QuestMapName(uint32_t mapId, const char* what, uint32_t id);

// Whether the character client holds challenge `id`.
bool QuestChallengeHeld(uint32_t id);
