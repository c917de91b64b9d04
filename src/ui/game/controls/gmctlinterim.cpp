// The interim operations of gmctlinterim.h.
#include "ui/game/controls/gmctlinterim.h"

// Both context functions do nothing, the statistic leaves its messages to the default handling,
// and the progress bar also stores a skill id.
void SkillListContextReset() {}

void SkillListContextUpdateAgents() {}

uint32_t GmCtlSkStatProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return FrameDefProc(hdr, data, result);
}

uint32_t GmCtlSkProgressProc(const FrameMsgHdr* hdr, void* data, void* result) {
    // The id itself sits in the frame's parameter, so nothing needs freeing.
    if (hdr->param && hdr->msgId == GM_CTL_SK_PROGRESS_MSG_SET_SKILL) {
        *hdr->param = data;
        return 0;
    }
    if (hdr->param && hdr->msgId == GM_CTL_SK_PROGRESS_MSG_GET_SKILL) {
        *static_cast<uint32_t*>(result) = uint32_t(uintptr_t(*hdr->param));
        return 0;
    }
    return FrameDefProc(hdr, data, result);
}
