// The cut-scene camera of gmcamint.h: it plays the cinematic client's camera track and leaves the
// view's yaw, pitch and distance alone.
#include <cmath>

#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "client/cinematic/cinematiccli.h"
#include "ui/game/gmcam.h"
#include "ui/game/gmcamint.h"
#include "ui/game/gmcamsmooth.h"

namespace {

const float CINE_RATE = 10.0f;

void Take(GmCamPoint* point, const Vec3& value) {
    point->current = value;
    point->goal = value;
}

class GmCamCinematic : public GmCamController {
public:
    int Update(GmCamView* view, float dt, AgentId) override {
        // A cut-scene that ends unannounced (the player leaves the map) leaves its mode behind.
        if (!CinematicCliIsRunning())
            return 0;
        Vec3 eye, target;
        float fov;
        uint32_t flags;
        // The script's end is announced from inside, and the in-game view may replace this
        // controller then: nothing of it is used afterwards.
        CinematicCliUpdate(dt, &eye, &target, &fov, &flags);
        if (GmCamCinematicStep(view, dt, eye, target, fov, flags))
            GmCamSetMode(GM_CAM_MODE_CINEMATIC, 0);
        return 1;
    }
    void OnInput(GmCamView*, uint32_t, float, float) override {}
    void OnZoomStep(GmCamView*, int32_t) override {}
};

}  // namespace

GmCamController* GmCamCreateCinematic() {
    return MemNewObject<GmCamCinematic>(__FILE__, __LINE__);
}

bool GmCamCinematicStep(GmCamView* view, float dt, const Vec3& eye, const Vec3& target, float fov, uint32_t flags) {
    // Smoothing between two positive fields of view never reaches 0.
    if (!(fov > 0) || !std::isfinite(fov)) {
        LogMsg(2, "Cinematic camera field of view %f ignored", double(fov));
        fov = view->m_fov.goal;
    }
    const Vec3 mirror = {2 * target.x - eye.x, 2 * target.y - eye.y, eye.z};
    if (flags & CINEMATIC_UPDATE_LOOK_AT_MOVING) {
        GmCamSmoothOrbitPoint(&view->m_eye, dt, eye, target);
        GmCamSmoothOrbitPoint(&view->m_behindEye, dt, mirror, target);
        GmCamSmoothPoint(&view->m_target, dt, GM_CAM_UNSET, CINE_RATE, target, true);
        GmCamSmoothFov(&view->m_fov, dt, fov);
    } else {
        Take(&view->m_eye, eye);
        Take(&view->m_behindEye, mirror);
        Take(&view->m_target, target);
        view->m_fov = {fov, fov};
    }
    return (flags & CINEMATIC_UPDATE_ENDED) != 0;
}
