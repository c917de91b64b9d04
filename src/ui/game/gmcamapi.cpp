// Implements gmcamapi.h.
#include "ui/game/gmcamapi.h"

#include "ui/game/gmcam.h"

// Passes its arguments unchanged to the camera in gmcam.h; any limit on them is applied there.
void GmCamSetFov(float degrees) {
    GmCamStoreFov(degrees);
}

void GmCamSetRotateSpeed(float factor) {
    GmCamStoreRotateSpeed(factor);
}

void GmCamGetStartView(const Vec2& point, float yaw, Vec3* eye, Vec3* target) {
    GmCamComputeStartView(point, yaw, eye, target);
}
