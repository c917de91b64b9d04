// The Cancel, Back and Next buttons of the multi-step pre-game screens: product push buttons that
// come with their caption and keyboard role, so that a layout row needs nothing more (Escape
// presses Cancel and Back, Enter presses Next).
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

uint32_t UiCtlBtnCancelProc(const FrameMsgHdr* hdr, void* data, void* result);
uint32_t UiCtlBtnPrevProc(const FrameMsgHdr* hdr, void* data, void* result);
uint32_t UiCtlBtnNextProc(const FrameMsgHdr* hdr, void* data, void* result);
