// What the quest log shows: one of the player's quests (a challenge of the character client), the
// current mission's objectives, or nothing. The log's list, its entries and its details pages
// pass these tags between them.
#pragma once

#include <cstdint>

const uint32_t QUEST_TYPE_CHALLENGE = 0;  // id: the challenge id
const uint32_t QUEST_TYPE_MISSION = 1;    // the one mission entry; its id is not read
const uint32_t QUEST_TYPE_NONE = 2;

struct QuestTag {
    uint32_t questType;
    uint32_t id;
};

const QuestTag QUEST_TAG_NONE = {QUEST_TYPE_NONE, 0xFFFFFFFF};
const QuestTag QUEST_TAG_MISSION = {QUEST_TYPE_MISSION, 0xFFFFFFFF};

// Whether both tags stand for the same entry; mission tags match whatever their ids.
inline bool QuestTagEqual(const QuestTag& a, const QuestTag& b) {
    if (a.questType != b.questType)
        return false;
    return a.questType != QUEST_TYPE_CHALLENGE || a.id == b.id;
}
