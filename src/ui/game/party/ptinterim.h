// The party windows, called before they are built. Interim: they do the least their caller needs.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

// The bar of the parties an observer watches. Interim: an empty frame.
uint32_t PtObservedPartiesHudProc(const FrameMsgHdr* hdr, void* data, void* result);
