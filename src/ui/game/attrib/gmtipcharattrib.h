// The tooltip of one attribute of an agent. By the tooltip frame's style it explains the
// attribute (its name and description) or tells its level, what one decrease gives back and what
// one increase costs. The attribute list attaches it to the name, the level and the two buttons
// of each of its rows.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

// Tooltip frame styles: each adds its section, in this order; none of them explains the attribute.
const uint32_t GM_TIP_CHAR_ATTRIB_LEVEL = 0x1000;
const uint32_t GM_TIP_CHAR_ATTRIB_DECREASE = 0x2000;
const uint32_t GM_TIP_CHAR_ATTRIB_INCREASE = 0x4000;

// The create parameter: the agent and its attribute (below CHAR_ATTRIBS).
struct GmTipCharAttribParam {
    uint32_t agent;
    uint32_t attribute;
};

// The tooltip's frame procedure, for FrameSetTooltip with a GmTipCharAttribParam. It follows the
// character client's attribute and point changes of its agent.
uint32_t GmTipCharAttribProc(const FrameMsgHdr* hdr, void* data, void* result);
