// The line a non-player character speaks: the speaker's name above the line, fading in while its
// queue shows it, staying for a time that depends on the line's length. The in-game view queues
// one item of this class for each line in its dialogue queues.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

const uint32_t GM_AGENT_DIALOGUE_CHILD_NAME = 0;
const uint32_t GM_AGENT_DIALOGUE_CHILD_LINE = 1;

// The create parameter: coded texts from the server; a display time of 0 is derived from the line.
struct GmAgentDialogueLine {
    uint32_t agentId;
    const wchar_t* codedName;
    const wchar_t* codedLine;
    uint32_t displayMs;
};

// The item's frame class; its create parameter is a GmAgentDialogueLine, which must not be null.
// A name or line that is not valid coded text is logged and left out.
uint32_t GmAgentDialogueProc(const FrameMsgHdr* hdr, void* data, void* result);
