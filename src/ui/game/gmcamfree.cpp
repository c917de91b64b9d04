// The free camera of gmcamint.h and gmcam.h: a game master flies it with the keyboard, away from
// the character, and can print where it stands.
#include <algorithm>
#include <cmath>

#include "base/os/win32/oskeys.h"
#include "base/rtl/math.h"
#include "base/rtl/mem.h"
#include "base/rtl/str.h"
#include "client/agentview/avapi.h"
#include "client/comm/commcli.h"
#include "engine/frame/frinput.h"
#include "engine/map/map.h"
#include "engine/text/text.h"
#include "ui/game/gmcam.h"
#include "ui/game/gmcamint.h"
#include "ui/game/gmcamsolve.h"
#include "ui/uiint.h"

namespace {

// Bits of the free keys held.
const uint32_t FREE_FORWARD = 0x1;
const uint32_t FREE_BACKWARD = 0x2;
const uint32_t FREE_LEFT = 0x4;
const uint32_t FREE_RIGHT = 0x8;
const uint32_t FREE_UP = 0x10;
const uint32_t FREE_DOWN = 0x20;
const uint32_t FREE_DEBUG = 0x40;
const uint32_t FREE_YAW_UP = 0x80;
const uint32_t FREE_YAW_DOWN = 0x100;
const uint32_t FREE_PITCH_UP = 0x200;
const uint32_t FREE_PITCH_DOWN = 0x400;
// The six movement bits, 0x1 to 0x20; the mask after it joins the four turning bits, 0x80 to
// 0x400. Each mask drives its own speed in Update. FREE_DEBUG (0x40) lies in neither, so holding
// it speeds up nothing.
const uint32_t FREE_MOVES = 0x3F;
const uint32_t FREE_TURNS = 0x780;

// A key that holds one bit and lets go of the opposite one.
struct FreeKey {
    uint32_t key;
    uint32_t bit;
    uint32_t opposite;
};
// Each pair stands here in both directions, so the later press of two opposite keys wins. Press,
// release and registration all walk this table; a new bit must also be handled in Update or Fly.
const FreeKey FREE_KEYS[] = {
    {'W', FREE_FORWARD, FREE_BACKWARD},      {'S', FREE_BACKWARD, FREE_FORWARD},
    {'A', FREE_LEFT, FREE_RIGHT},            {'D', FREE_RIGHT, FREE_LEFT},
    {KEY_PAGE_UP, FREE_UP, FREE_DOWN},       {KEY_PAGE_DOWN, FREE_DOWN, FREE_UP},
    {'Q', FREE_YAW_UP, FREE_YAW_DOWN},       {'E', FREE_YAW_DOWN, FREE_YAW_UP},
    {KEY_0 + 2, FREE_PITCH_UP, FREE_PITCH_DOWN}, {'Z', FREE_PITCH_DOWN, FREE_PITCH_UP},
};
const float SPEED_STEP = 0.75f;
const float SPEED_MIN = 50.0f;
const float SPEED_MAX = 5000.0f;
const float SPEED_GAIN = 1750.0f;
const float SPEED_LOSS = 3500.0f;
const float TURN_PER_SPEED = 0.0008726647f;  // pi / 3600
const float CLIMB_SHARE = 0.2f;
const float FREE_FOV = 1.3089970f;  // 75 degrees
const float FREE_RATE = 6.0f;
const uint32_t TERRAIN_BUDGET_FREE = 1;
const float DEGREES = 57.295776f;
const float FREE_PI = 3.14159265f;
const uint32_t CHAT_CHANNEL_NOTICE = 10;

// Speeds grow while their keys are held and fall back to the least when none is.
float NextSpeed(float speed, bool held, float dt, float scale) {
    // The scale multiplies the rates and the limits alike, so a full ramp lasts equally long at
    // any scale: 50 to 5000 takes 4950 / 1750, about 2.8 s, and the way back half that. Lowering
    // the scale while a key is held caps the speed at once.
    return held ? std::min(speed + dt * SPEED_GAIN * scale, SPEED_MAX * scale)
                : std::max(speed - dt * SPEED_LOSS * scale, SPEED_MIN * scale);
}

void PrintDebugText(const GmCamView& view) {
    const Vec3& t = view.m_target.current;
    const Vec3& c = view.m_eye.current;
    const Vec3 d = {t.x - c.x, t.y - c.y, t.z - c.z};
    const float length = MathSqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    // Subtracting pi gives -360..0 degrees, which the added turn brings to 0..360: a view along +x
    // gives 0 - 180 + 360 = 180, one along +y gives 270.
    float yaw = (std::atan2(d.y, d.x) - FREE_PI) * DEGREES;
    if (yaw < 0)
        yaw += 360;
    // z grows downward, as FREE_UP lowers it, so a positive pitch means looking down.
    const float pitch = std::asin((t.z - c.z) / length) * DEGREES;
    wchar_t text[256];
    StrPrintf(text, 256,
              L"TargetPos: (%.0f, %.0f, %.0f)    CameraPos: (%.0f, %0.f, %0.f)    Angle: (%.0f, %.0f)    "
              L"ViewDistance: (%.0f)    Fov: (%.0f)",
              double(t.x), double(t.y), double(t.z), double(c.x), double(c.y), double(c.z), double(yaw),
              double(pitch), double(length), double(view.m_fov.current * DEGREES));
    CommCliPrint(CHAT_CHANNEL_NOTICE, TextEncodeArgs(UI_TEXT_LITERAL, TEXT_PARAM_STR1, text, TEXT_PARAM_END));
}

class GmCamFree : public GmCamController {
public:
    // The flight starts from the eye's present place, read before the view is changed.
    // Construction acts on the view and the terrain budget at once; OnDetach takes back the budget
    // and the two flags.
    explicit GmCamFree(GmCamView* view) : m_point(view->m_eye.current) {
        GmCamViewTakePersistent(view);
        view->m_targetHeight = 0;
        view->m_flags |= GM_CAM_VIEW_NO_OBSTACLES | GM_CAM_VIEW_NO_CLEARANCE;
        MapSetTerrainBudget(TERRAIN_BUDGET_FREE);
    }
    int Update(GmCamView* view, float dt, AgentId agent) override {
        if (!AvValidate(agent))
            return 0;
        const GmCamGlobals* globals = IGmCamGlobals();
        const uint32_t keys = globals->freeKeys;
        // Turning and flying use the speeds the last frame left; NextSpeed runs after both, so a
        // key pressed from rest starts at the least speed.
        const float turn = dt * m_turnSpeed * TURN_PER_SPEED;
        if (keys & FREE_YAW_UP)
            GmCamViewAddYaw(view, turn, true);
        if (keys & FREE_YAW_DOWN)
            GmCamViewAddYaw(view, -turn, true);
        if (keys & FREE_PITCH_UP)
            GmCamViewAddPitch(view, turn, true);
        if (keys & FREE_PITCH_DOWN)
            GmCamViewAddPitch(view, -turn, true);
        Fly(*view, keys, m_moveSpeed * dt);
        m_moveSpeed = NextSpeed(m_moveSpeed, keys & FREE_MOVES, dt, globals->freeSpeedScale);
        m_turnSpeed = NextSpeed(m_turnSpeed, keys & FREE_TURNS, dt, globals->freeSpeedScale);
        view->m_zoomNear = 25;
        view->m_zoomFar = 900;
        if (!(keys & FREE_DEBUG))
            m_printed = 0;
        else if (!m_printed) {
            // m_printed latches, so holding the debug key prints one line instead of one a frame;
            // letting go rearms it.
            PrintDebugText(*view);
            m_printed = 1;
        }
        // The solve comes last to take in this frame's turn and flight. FREE_FOV is passed where
        // the observer cameras pass the shared fov setting, so that setting does not reach this
        // call.
        GmCamSolve(view, dt, FREE_RATE, m_point, {1, 0}, FREE_FOV);
        return 1;
    }
    void OnDetach(GmCamView* view) override {
        // The map may already be gone when the camera is reset on leaving it.
        if (MapIsCreated())
            MapSetTerrainBudget(0);
        view->m_flags &= ~(GM_CAM_VIEW_NO_OBSTACLES | GM_CAM_VIEW_NO_CLEARANCE);
    }
    void OnInput(GmCamView* view, uint32_t flags, float a, float b) override {
        GmCamInputSteering(view, flags, a, b, true);
    }
    void OnZoomStep(GmCamView* view, int32_t steps) override {
        // The yaw is noted before the zoom and the character headed after it, so a zoom step
        // counts as steering just as OnInput's rotation does.
        view->m_inputYaw = view->m_targetYaw;
        GmCamZoomStepStandard(view, steps);
        GmCamHeadAlongYaw(*view);
    }

private:
    // Moves the flying point along the view's line of sight by `step`.
    void Fly(const GmCamView& view, uint32_t keys, float step) {
        Vec3 f;
        MathSub3(&f, view.m_target.current, view.m_eye.current);
        // The negated comparison below also refuses a length that is not a number. Let through, it
        // would stay in m_point for good, since each move only adds to the last position.
        const float lengthSq = f.x * f.x + f.y * f.y + f.z * f.z;
        // An eye on its target (pulled in by an obstacle) gives no line to fly along.
        if (!(lengthSq > 0) || lengthSq == GM_CAM_UNSET)
            return;
        MathNormalizeFast3(&f);
        // Forward and backward follow the whole line of sight, height included, so a view tilted
        // down also descends.
        if (keys & FREE_FORWARD)
            m_point = {m_point.x + f.x * step, m_point.y + f.y * step, m_point.z + f.z * step};
        if (keys & FREE_BACKWARD)
            m_point = {m_point.x - f.x * step, m_point.y - f.y * step, m_point.z - f.z * step};
        // Sideways is the view's horizontal part turned by a quarter: with f = (1, 0, 0) and a
        // step of 10, left adds 10 to y and right subtracts it. That part is not normalized again,
        // so sideways flight slows as the view steepens.
        if (keys & FREE_LEFT)
            m_point = {m_point.x - f.y * step, m_point.y + f.x * step, m_point.z};
        if (keys & FREE_RIGHT)
            m_point = {m_point.x + f.y * step, m_point.y - f.x * step, m_point.z};
        // Climbing ignores the view's direction and runs at a fifth of the flying speed: a step of
        // 10 changes z by 2.
        if (keys & FREE_UP)
            m_point.z -= CLIMB_SHARE * step;
        if (keys & FREE_DOWN)
            m_point.z += CLIMB_SHARE * step;
    }

    Vec3 m_point;
    float m_moveSpeed = SPEED_MIN;
    float m_turnSpeed = SPEED_MIN;
    uint32_t m_printed = 0;
};

}  // namespace

GmCamController* GmCamCreateFree(GmCamView* view) {
    return MemNewObject<GmCamFree>(__FILE__, __LINE__, view);
}

bool GmCamFreeKeyDown(uint32_t key) {
    GmCamGlobals* globals = IGmCamGlobals();
    for (const FreeKey& free : FREE_KEYS) {
        if (free.key == key) {
            // With W held (0x1), pressing S leaves only 0x2, and releasing S leaves 0: the first
            // key moves nothing until another key-down for it arrives.
            globals->freeKeys = (globals->freeKeys | free.bit) & ~free.opposite;
            return true;
        }
    }
    switch (key) {
    case KEY_DASH:
        // One press takes a scale of 1 to 0.75 and the speed range to 37.5..3750; KEY_EQUAL
        // divides by the same step and so undoes it.
        globals->freeSpeedScale *= SPEED_STEP;
        return true;
    case KEY_EQUAL:
        globals->freeSpeedScale /= SPEED_STEP;
        return true;
    // Sets its bit yet returns false, like a key this camera does not use.
    case KEY_ALT:
        globals->freeKeys |= FREE_DEBUG;
        return false;
    default:
        return false;
    }
}

void GmCamFreeKeyUp(uint32_t key) {
    GmCamGlobals* globals = IGmCamGlobals();
    for (const FreeKey& free : FREE_KEYS) {
        if (free.key == key)
            globals->freeKeys &= ~free.bit;
    }
    if (key == KEY_ALT)
        globals->freeKeys &= ~FREE_DEBUG;
}

void GmCamFreeRegisterKeys(uint32_t frame) {
    for (const FreeKey& free : FREE_KEYS)
        FrameRegisterKey(frame, free.key, FRAME_KEY_ANY_MODIFIERS);
    // The keys GmCamFreeKeyDown handles outside the table; one added to its switch must be added
    // here too.
    for (uint32_t key : {uint32_t(KEY_DASH), uint32_t(KEY_EQUAL), uint32_t(KEY_ALT)})
        FrameRegisterKey(frame, key, FRAME_KEY_ANY_MODIFIERS);
}
