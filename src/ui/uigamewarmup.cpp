// The Game frame's warm-up of a map being loaded: one view from where the player will stand, so
// that what the first frames show is made while the loading screen still covers the world.
#include "base/rtl/array.h"
#include "engine/gr/grdevice.h"
#include "engine/map/mapupdate.h"
#include "engine/model/model.h"
#include "ui/game/gmcamapi.h"
#include "ui/uigame.h"

namespace {

const Vec3 UP = {0, 0, -1};

}  // namespace

void UiGameWarmUpMap(const Vec2& start, float yaw) {
    Vec3 eye, target, direction;
    GmCamGetStartView(start, yaw, &eye, &target);
    MapUpdate(0, eye, target, UP, &direction);
    MapCollectRenderModels(0, 0, nullptr);
    // At the camera's own position, as the view sets it every frame: the billboards and the detail
    // chosen are then those the first frames need.
    ModelViewSet(eye.x, eye.y, eye.z, direction.x, direction.y, direction.z);
    TArray<HGrModel> models;
    bool clear = false;
    uint32_t clearColor = 0;
    MapRenderView(0, &models, nullptr, &clear, &clearColor);
    GrDeviceValidate(nullptr);
}
