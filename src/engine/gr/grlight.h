// Lights and light zones, as far as the devices and models need them. Interim: the light module
// is not built yet; no light exists, so there are no slots to release and nothing to count.
#pragma once

// Every back-end light slot loses its owner (the device closed a sub-frame). Interim: no lights.
void GrLightReleaseSlots();
// Adds the frame's light statistic to its performance counter. Interim: no lights.
void GrLightFrameStats();
