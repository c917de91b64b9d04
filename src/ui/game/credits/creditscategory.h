// The credits category: one category of the credits (a title, a subtitle and the names), built
// from a record of the constant credits table. Interim: the category's own work replaces it.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

// The category's class; its create parameter is the ConstCredit record. Interim: an empty frame.
uint32_t CreditsCategoryProc(const FrameMsgHdr* hdr, void* data, void* result);
