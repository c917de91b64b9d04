// The skill capture burst of gmctlskcapture.h.
#include "ui/game/controls/gmctlskcapture.h"

#include <algorithm>
#include <cmath>

#include "engine/gr/grmodel.h"
#include "ui/game/gmsprite.h"
#include "ui/game/gmspriteeffect.h"

namespace {

const uint32_t CAPTURE_TEXTURE = 85012;
const uint32_t CAPTURE_GROUPS = 3;
const float CAPTURE_PI = 3.1415927f;
// The share of the burst spent on each fade: 0.1 of three seconds is 0.3 s at either end.
const float CAPTURE_FADE = 0.1f;
const float CAPTURE_SIZE = 0.8f;

// Parts 0 and 1 show the same ring; part 2 the star.
const GmSpriteTexRect CAPTURE_TEX_RECTS[CAPTURE_GROUPS] = {
    {-0.0078125f, 0.0234375f, 0.3984375f, 0.4296875f},
    {-0.0078125f, 0.0234375f, 0.3984375f, 0.4296875f},
    {0.390625f, 0.375f, 1.015625f, 1.0f},
};

// Adds only the running time; the model and the frame id come from the base.
struct Capture : GmSpriteEffect {
    float time = 0;
};

void CaptureInit(Capture* capture, const void*) {
    capture->model = GmSpriteCreate(CAPTURE_GROUPS, CAPTURE_TEX_RECTS, CAPTURE_TEXTURE);
}

// Returns false once the burst is over and the frame destroyed.
bool CaptureAdvance(Capture* capture, float elapsed) {
    // The sum stays unclamped because the end test below needs to see it pass three seconds; only
    // progress stops at 1.
    capture->time += elapsed;
    float progress = std::min(capture->time / GM_CTL_SK_CAPTURE_SECONDS, 1.0f);
    if (capture->model) {
        uint32_t c = GmCtlSkCaptureColor(capture->time);
        // One byte fills alpha and all three channels, so 127 becomes 0x7F7F7F7F.
        uint32_t color = c << 24 | c << 16 | c << 8 | c;
        GrModelSetColor(capture->model, &color);
        Vec2 position = {0, 0}, size = {0, 0};
        FrameGetRects(capture->frameId, &position, &size, nullptr, nullptr);
        // The mean of both sides keeps the quads square in an oblong frame. A 64 x 64 frame gives
        // 64, so a quad at scale 1 measures 51.2.
        float side = (size.x + size.y) / 2;
        for (uint32_t part = 0; part < CAPTURE_GROUPS; ++part) {
            float scale = 0, angle = 0;
            GmCtlSkCapturePartMotion(part, progress, &scale, &angle);
            GmSpritePlace(capture->model, part, Vec2{size.x / 2, size.y / 2}, side * CAPTURE_SIZE * scale, angle);
        }
    }
    // Strictly greater: at exactly three seconds the burst is still alive with colour 0, and the
    // next advance ends it. Nothing touches capture after the destroy.
    if (capture->time > GM_CTL_SK_CAPTURE_SECONDS) {
        FrameDestroy(capture->frameId);
        return false;
    }
    return true;
}

}  // namespace

// At 0.15 s progress is 0.05, half way through the fade, and 127.5 is floored to 127. Times past
// the end clamp to progress 1 and give 0.
uint32_t GmCtlSkCaptureColor(float time) {
    float p = std::min(time / GM_CTL_SK_CAPTURE_SECONDS, 1.0f);
    return uint32_t(std::floor(GmSpriteFade(p, CAPTURE_FADE) * 255));
}

// The two rings turn in opposite directions, by 180 and 108 degrees in all, while shrinking from 1
// to 0.75. The star starts at 1.5 and also ends at 0.75, after a quarter turn.
void GmCtlSkCapturePartMotion(uint32_t part, float progress, float* scale, float* angle) {
    switch (part) {
    case 0:
        *scale = 1 - 0.25f * progress;
        *angle = CAPTURE_PI * progress;
        break;
    case 1:
        *scale = 1 - 0.25f * progress;
        *angle = -3 * CAPTURE_PI * progress / 5;
        break;
    default:
        *scale = ((1 - progress) * 0.5f + 0.5f) * 1.5f;
        *angle = 0.5f * CAPTURE_PI * progress;
        break;
    }
}

uint32_t GmCtlSkCaptureProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return GmSpriteEffectProc<Capture, CaptureInit, CaptureAdvance>(hdr, data, result);
}
