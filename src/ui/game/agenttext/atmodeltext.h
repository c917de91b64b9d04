// Model texts: a short text over an agent drawn as a text model that grows, rises and fades along
// its curves (atmodelfloat.h). The in-game view creates one per UI message 0x10000011 as its child
// 0x1000000 + the floater id.
#pragma once

#include <cstdint>

#include "client/agent/agent.h"
#include "engine/frame/frame.h"

// The create parameter, the payload of UI message 0x10000011.
struct AtModelTextInfo {
    AgentId agent;
    uint32_t kind;
    const wchar_t* text;  // coded text
    uint32_t color;       // ARGB
    uint32_t textStyle;   // set on the frame
    AgentId source;
};

uint32_t AtModelTextProc(const FrameMsgHdr* hdr, void* data, void* result);
