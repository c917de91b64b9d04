// Lights of grlight.h (interim).
#include "engine/gr/grlight.h"

void GrLightReleaseSlots() {
}

void GrLightFrameStats() {
}
