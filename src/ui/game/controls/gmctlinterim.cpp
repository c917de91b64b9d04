// The interim operations of gmctlinterim.h.
#include "ui/game/controls/gmctlinterim.h"

void SkillListContextReset() {}

void SkillListContextUpdateAgents() {}

uint32_t GmCtlSkStatProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return FrameDefProc(hdr, data, result);
}
