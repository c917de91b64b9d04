// The skill monitor and the skill warm-up bar: heads-up panels of skills being used. The monitor
// keeps one hidden per-agent monitor for every agent that used a skill and shows the target's, a
// short-lived bar for each skill started, completed or used at once; the warm-up bar shows the
// controlled character's own activations of 1.5 seconds and more. The in-game view creates both.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

// Child codes: per-agent monitors by agent; instant-use bars (and the warm-up bar's bars); and
// activation bars inside a per-agent monitor. Each range ends before its TERM.
const uint32_t CHILD_MONITOR_FIRST = 0x1000000;
const uint32_t CHILD_MONITOR_TERM = 0x1FFFFFF;
const uint32_t CHILD_FAST_BOOST_FIRST = 0x1000000;
const uint32_t CHILD_FAST_BOOST_TERM = 0x1FFFFFF;
const uint32_t CHILD_WARMUP_FIRST = 0x2000000;
const uint32_t CHILD_WARMUP_TERM = 0x2FFFFFF;

// The code after `code` in the range `first` up to `term`, the first again after the last.
uint32_t GmSkMonitorNextCode(uint32_t code, uint32_t first, uint32_t term);

// The skill monitor, a per-agent monitor (create parameter: the agent) and the warm-up bar.
uint32_t GmSkMonitorProc(const FrameMsgHdr* hdr, void* data, void* result);
uint32_t GmSkAgentMonitorProc(const FrameMsgHdr* hdr, void* data, void* result);
uint32_t GmSkWarmupProc(const FrameMsgHdr* hdr, void* data, void* result);
