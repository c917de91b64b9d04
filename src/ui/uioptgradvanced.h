// The advanced panel of the graphics options page: each detail setting on its own (terrain,
// reflections, texture detail, shadows, shaders, frame-rate limit, gamma, forced filtering,
// post-processing, vertical sync, player resolution, full detail), a button that takes the
// settings recommended for the device, and, on Direct3D 9, a line naming the graphics interface.
// Every change goes into effect at once; the panel then tells the page, which moves its quality
// slider.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

// Children of the panel.
enum UiOptGrAdvancedChild : uint32_t {
    UI_OPT_GR_ADV_FORCE_FILTERING = 8,
    UI_OPT_GR_ADV_POST_PROCESS = 9,
    UI_OPT_GR_ADV_VSYNC = 10,
    UI_OPT_GR_ADV_PLAYER_RESOLUTION = 11,
    UI_OPT_GR_ADV_NO_LOD = 12,
    UI_OPT_GR_ADV_INTERFACE = 13,
    UI_OPT_GR_ADV_AUTO_DETECT = 14,
    UI_OPT_GR_ADV_TERRAIN = 15,
    UI_OPT_GR_ADV_REFLECTIONS = 16,
    UI_OPT_GR_ADV_TEXTURE = 17,
    UI_OPT_GR_ADV_SHADOWS = 18,
    UI_OPT_GR_ADV_SHADERS = 19,
    UI_OPT_GR_ADV_FPS_LIMIT = 20,
    UI_OPT_GR_ADV_GAMMA = 21,
};

// Message 70: set the controls from the current settings again (the page sends it after a
// quality preset).
const uint32_t UI_OPT_GR_ADVANCED_MSG_LOAD = 70;
// Told to the page after the panel applied a change.
const uint32_t UI_OPT_GR_ADVANCED_NOTIFY_CHANGED = 6;

// The gamma slider's range: gamma 0.5 to 3.5.
const uint32_t UI_OPT_GR_GAMMA_POSITIONS = 1001;

// The slider position of `gamma` as the device keeps it (16.16 fixed point; 0 counts as 1.0),
// below UI_OPT_GR_GAMMA_POSITIONS.
uint32_t UiOptGrGammaPosition(uint32_t gamma);
// The gamma of slider position `position` as the device keeps it; it reads back as `position`.
uint32_t UiOptGrGammaOfPosition(uint32_t position);

// The panel's class; it reads no create parameter.
uint32_t DlgOptGrAdvancedProc(const FrameMsgHdr* hdr, void* data, void* result);
