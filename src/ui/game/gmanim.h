// The animation monitor: a developer's window that lists, one row per agent, the name, sequence
// and animation the agent view reports for it. The in-game view makes it ("AnimMonitor") when the
// first report reaches it and passes the reports on; closing only hides it until the next report.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

// The agent view's report of an agent's animation {agent, coded name, coded sequence, coded
// animation}, sent straight to the in-game view.
const uint32_t UI_MSG_ANIM_REPORT = 0x10000015;
struct GmAnimReport {
    uint32_t agent;
    const wchar_t* name;
    const wchar_t* sequence;
    const wchar_t* animation;
};
// The agent view's notice that an agent it reported is gone (the agent). Interim: numbered past
// the published range until the agent view publishes it.
const uint32_t UI_MSG_ANIM_AGENT_REMOVED = 0x100001BC;

// The window's children: the four column headers, the divider under them and the scrolling view
// whose page lists the rows, keyed by agent.
const uint32_t GM_ANIM_CHILD_HEADER_FIRST = 0;  // .. 3
const uint32_t GM_ANIM_COLUMNS = 4;
const uint32_t GM_ANIM_CHILD_DIVIDER = 4;
const uint32_t GM_ANIM_CHILD_VIEW = 5;

// The window; it reads no create parameter.
uint32_t GmAnimProc(const FrameMsgHdr* hdr, void* data, void* result);
// A row; its create parameter is a GmAnimReport, and a report sent as UI_MSG_ANIM_REPORT refreshes it.
uint32_t GmAnimRowProc(const FrameMsgHdr* hdr, void* data, void* result);
