// The line a non-player character speaks: a small portrait of the speaker beside the name above
// the line, fading in while its queue shows it, staying for a time that depends on the line's
// length, and written to the chat as it shows. The in-game view queues one item of this class for
// each line in its dialogue queues.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

const uint32_t GM_AGENT_DIALOGUE_CHILD_NAME = 0;
const uint32_t GM_AGENT_DIALOGUE_CHILD_LINE = 1;
const uint32_t GM_AGENT_DIALOGUE_CHILD_PORTRAIT = 2;

// The frame style that puts the portrait at the right; the view gives it to the lines of its
// second queue.
const uint32_t GM_AGENT_DIALOGUE_STYLE_PORTRAIT_RIGHT = 0x1000;

// The item's frame class; its create parameter is the view's CharCliGameDialogLine, which must not
// be null. A name or line that is not valid coded text is logged and left out; a speaker without
// a character view shows no portrait.
uint32_t GmAgentDialogueProc(const FrameMsgHdr* hdr, void* data, void* result);
