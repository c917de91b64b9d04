// Monologue bubbles: speech balloons over an agent that show what it says for a while and then
// fade away, keeping clear of the name plates and each other. The in-game view creates one as its
// child 0x2000000 + bubble id, replacing an earlier bubble of that id.
#pragma once

#include <cstdint>

#include "base/rtl/array.h"
#include "client/agent/agent.h"
#include "engine/frame/frame.h"

// The in-game view's child code of bubble 0 (add the bubble id).
const uint32_t AT_MONOLOG_CHILD_BASE = 0x2000000;

// The bubble's create parameter.
struct AtMonologInfo {
    AgentId agent;        // the speaker; also the bubble id
    const wchar_t* text;  // coded text
    uint32_t displayMs;   // 0: derived from the text's length
    uint32_t shorten;     // non-zero: long texts are cut
};

// Texts longer than this are cut when the bubble shortens them.
const uint32_t AT_MONOLOG_SHORT_CHARS = 31;

// The shown form of `text` at chat filter level `filterLevel` into `out`: link data dropped from
// bracketed names ("[Name;12]" shows "[Name]"), paragraph marks removed, the chat filter applied
// and, with `shorten`, a text longer than AT_MONOLOG_SHORT_CHARS cut to 28 units and "...".
void AtMonologClean(const wchar_t* text, uint32_t filterLevel, bool shorten, TArray<wchar_t>* out);

// The bubble's frame procedure; its create parameter is an AtMonologInfo.
uint32_t AtMonologProc(const FrameMsgHdr* hdr, void* data, void* result);
