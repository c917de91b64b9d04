// The skill capture burst: three textured quads centred on a skill image that scale and spin for
// three seconds while the burst fades in and out; then the effect frame destroys itself. The skill
// image makes it as its child when a skill is newly placed or learned.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

const float GM_CTL_SK_CAPTURE_SECONDS = 3.0f;

uint32_t GmCtlSkCaptureProc(const FrameMsgHdr* hdr, void* data, void* result);

// The burst's colour byte (alpha and each channel alike) `time` seconds after it began.
uint32_t GmCtlSkCaptureColor(float time);

// The scale factor and the angle of quad `part` (0 to 2) at progress `progress` (0 to 1).
void GmCtlSkCapturePartMotion(uint32_t part, float progress, float* scale, float* angle);
