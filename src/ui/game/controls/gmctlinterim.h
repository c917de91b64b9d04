// The game's own controls, called before they are built. Each is interim: it does the least its
// caller needs.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

// The skill lists' open and closed groups: forgotten, respectively brought in step with the
// controlled character's and the heroes' attributes. Interim: the lists keep none.
void SkillListContextReset();
void SkillListContextUpdateAgents();

// A skill statistic: an icon and the number of statistic `statType` of skill `skillId`. Interim:
// an empty frame.
struct GmCtlSkStatCreate {
    uint32_t skillId;
    uint32_t statType;
};
uint32_t GmCtlSkStatProc(const FrameMsgHdr* hdr, void* data, void* result);

// The skill progress bar. Messages: 70 completed; 71 no duration; 72 interrupted; 73 answers its
// skill id into the result; 74 sets the skill id; 75 sets the duration (data: pointer to float
// seconds). It notifies its parent 6 and 7 (a press; value 0: the first button). Interim: it keeps
// its skill id and shows nothing.
uint32_t GmCtlSkProgressProc(const FrameMsgHdr* hdr, void* data, void* result);
const uint32_t GM_CTL_SK_PROGRESS_MSG_COMPLETED = 70;
const uint32_t GM_CTL_SK_PROGRESS_MSG_NO_DURATION = 71;
const uint32_t GM_CTL_SK_PROGRESS_MSG_INTERRUPTED = 72;
const uint32_t GM_CTL_SK_PROGRESS_MSG_GET_SKILL = 73;
const uint32_t GM_CTL_SK_PROGRESS_MSG_SET_SKILL = 74;
const uint32_t GM_CTL_SK_PROGRESS_MSG_SET_DURATION = 75;
const uint32_t GM_CTL_SK_PROGRESS_NOTIFY_DONE = 6;
const uint32_t GM_CTL_SK_PROGRESS_NOTIFY_PRESSED = 7;
