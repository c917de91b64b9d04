// The chapter page, the wizard's first step: one card per chapter the character may start in.
// Created by the wizard with the creation context as create parameter.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

uint32_t CharCreateChapterProc(const FrameMsgHdr* hdr, void* data, void* result);
