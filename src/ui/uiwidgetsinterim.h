// Product widgets the game screen places, used before they are built. Each is interim: it does the
// least its caller needs.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

// Interim: the widget of every procedure below, an empty frame.
uint32_t UiInterimWidgetProc(const FrameMsgHdr* hdr, void* data, void* result);

// The district selector; message 70 gives it its map and district. Interim.
const FrameProc UiCtlDistrictProc = UiInterimWidgetProc;
const uint32_t UI_CTL_DISTRICT_MSG_SET = 70;
struct UiCtlDistrictSet {
    uint32_t mapId;
    int32_t territory;
    uint32_t language;
    int32_t district;
};
