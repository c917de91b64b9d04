// The details pages of the quest log: for a quest, its objectives as a bulleted list, a caption
// line naming the map it belongs to, and its description; for the current mission, the list of
// its objectives. Both are built from the character client's data and follow its UI messages.
// The quest log makes one page at a time in its details view.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"
#include "ui/game/quest/questtag.h"

// Both pages answer with their tag (data: QuestTag* out).
const uint32_t QUEST_PAGE_MSG_GET_TAG = 70;

const uint32_t QUEST_CHALLENGE_PAGE_CHILD_OBJECTIVES = 0;
const uint32_t QUEST_CHALLENGE_PAGE_CHILD_DESCRIPTION = 1;
const uint32_t QUEST_CHALLENGE_PAGE_CHILD_CAPTION = 2;
const uint32_t QUEST_MISSION_PAGE_CHILD_VIEW = 0;

// A quest's page; its create parameter is the quest's tag (a QuestTag*, of type challenge). A
// quest whose details have not arrived shows an empty page and asks the server for them once.
uint32_t QuestChallengePageProc(const FrameMsgHdr* hdr, void* data, void* result);
// The current mission's page; it reads no create parameter.
uint32_t QuestMissionPageProc(const FrameMsgHdr* hdr, void* data, void* result);

// --- Objective lines ---

struct QuestTaskCreate {
    const wchar_t* codedText;  // not empty
    uint32_t completed;
};

// Frame style: the line has no bullet.
const uint32_t QUEST_TASK_STYLE_NO_BULLET = 0x1000;
const uint32_t QUEST_TASK_CHILD_BULLET = 0;
const uint32_t QUEST_TASK_CHILD_TEXT = 1;
// Messages: restyle as completed (data: flag), respectively replace the text (data: the coded
// text, not empty).
const uint32_t QUEST_TASK_MSG_SET_COMPLETED = 70;
const uint32_t QUEST_TASK_MSG_SET_TEXT = 71;

// One objective line; its create parameter is a QuestTaskCreate.
uint32_t QuestTaskProc(const FrameMsgHdr* hdr, void* data, void* result);
