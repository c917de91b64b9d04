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
