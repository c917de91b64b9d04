// The cut-scene camera: its three tracks of timed events, their blends, and the read-back of the
// game camera (cinescript.h).
#include <cmath>

#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "client/agentview/avapi.h"
#include "client/cinematic/cinescript.h"
#include "client/cinematic/cinescriptint.h"
#include "client/mission/missioncli.h"
#include "engine/frame/frame.h"

namespace {

const float CAMERA_PI = 3.1415927f;
const float CAMERA_TWO_PI = 6.2831855f;
// Radians: the field-of-view track accepts about 30 to 180 degrees, while CineCameraGet hands out
// at most about 135.
const float FOV_TRACK_MIN = 0.5235988f;
const float FOV_TRACK_MAX = 3.1415927f;
const float FOV_OUTPUT_MAX = 2.3561945f;
const float EASE_CUBE_ROOT = 0.333f;
const float CHARACTER_LOOK_HEIGHT = 0.75f;

// Brings an angle into -pi to pi. fmod keeps the sign of its argument and leaves less than a full
// turn, so one correction is enough: 4.0 becomes about -2.28, and -4.0 about 2.28.
float WrapAngle(float radians) {
    radians = std::fmod(radians, CAMERA_TWO_PI);
    if (radians > CAMERA_PI)
        radians -= CAMERA_TWO_PI;
    else if (radians < -CAMERA_PI)
        radians += CAMERA_TWO_PI;
    return radians;
}

// Bits 3 and 4 of a statement's flag word choose the easing: 0x08 gives the cubic, 0x10 and 0x18
// both give the cube root, and neither bit leaves the blend linear.
uint32_t EaseFlags(uint32_t b) {
    uint32_t ease = b & 0x18;
    return ease == 0x08 ? CINE_EVENT_EASE_CUBIC : ease ? CINE_EVENT_EASE_CUBE_ROOT : 0;
}

// A zero word means a cut to the event. Any other value blends, and bits 1 and 2 fix the turn: 2
// is down, 4 and 6 are up, 0 leaves the choice to PrepareAnglePair. So 0x0A blends with a cubic
// ease, turning down.
uint32_t AngleEventFlags(uint32_t b) {
    if (!b)
        return 0;
    uint32_t turn = b & 6;
    return CINE_EVENT_BLEND | (turn == 2 ? CINE_EVENT_YAW_DOWN : turn ? CINE_EVENT_YAW_UP : 0) | EaseFlags(b);
}

uint32_t BlendEventFlags(uint32_t b) {
    return b ? CINE_EVENT_BLEND | EaseFlags(b) : 0;
}

// How far the track has come from `from` toward `to` at `clock`, eased by the next event's flags.
float BlendFactor(float clock, float from, float to, uint32_t nextFlags) {
    // The callers pass reached events first, so the clock lies between the two times and t stays
    // at or above 0 and below 1. The cubic starts slowly (0.5 gives 0.125), the cube root quickly
    // (0.125 gives about 0.5).
    float t = to == from ? 1.0f : (clock - from) / (to - from);
    if (nextFlags & CINE_EVENT_EASE_CUBIC)
        return t * t * t;
    if (nextFlags & CINE_EVENT_EASE_CUBE_ROOT)
        return std::pow(t, EASE_CUBE_ROOT);
    return t;
}

// Appends without sorting. The tracks look only at their first two events, so events play in the
// order they were added and must be added in time order. A full track drops the new event and
// keeps the old ones.
template <class T>
bool AddEvent(TArray<T>* events, const T& event) {
    if (events->Count() >= CINE_EVENTS_MAX) {
        LogMsg(2, "Cinematic camera event %u dropped: %u events pending", event.statement, CINE_EVENTS_MAX);
        return false;
    }
    events->Add(event);
    return true;
}

// Drops the current event while the next one's time has come; true when one was dropped.
template <class T>
bool PassEvents(TArray<T>* events, float clock) {
    bool passed = false;
    // The last event is never dropped, so a track holds its final value. With events at 0, 2 and 5
    // and the clock at 6, the first two go and the one at 5 stays.
    while (events->Count() > 1 && clock >= (*events)[1].time) {
        events->DeleteOrdered(0);
        passed = true;
    }
    return passed;
}

// Readies two neighbouring events for a plain linear blend of yaw: statement 24 takes the start
// angle, both yaws are wrapped, then the target is moved by a full turn where needed so that the
// subtraction runs in the wanted direction. The current yaw is wrapped again because an earlier
// pairing, as the target, may have pushed it beyond pi.
void PrepareAnglePair(const CineScript* script, CineAngleEvent* current, CineAngleEvent* next) {
    for (CineAngleEvent* event : {current, next}) {
        if (event->statement == 24) {
            event->statement = 23;
            event->angle = script->startAngle;
        }
        event->angle.yaw = WrapAngle(event->angle.yaw);
    }
    float from = current->angle.yaw;
    float& to = next->angle.yaw;
    if (!(next->eventFlags & (CINE_EVENT_YAW_DOWN | CINE_EVENT_YAW_UP))) {
        // The shorter way round.
        bool up = to < from ? from - to > CAMERA_PI : !(to - from > CAMERA_PI);
        next->eventFlags |= up ? CINE_EVENT_YAW_UP : CINE_EVENT_YAW_DOWN;
    }
    // From 3.0 to -3.0 the shorter way is up: the target becomes about 3.28, and the blend covers
    // 0.28 instead of going back through 6. Equal yaws stay equal, so a requested direction alone
    // makes no full turn.
    if (next->eventFlags & CINE_EVENT_YAW_UP) {
        if (to < from)
            to += CAMERA_TWO_PI;
    } else if (to > from) {
        to -= CAMERA_TWO_PI;
    }
    current->eventFlags |= CINE_EVENT_PREPARED;
    next->eventFlags |= CINE_EVENT_PREPARED;
}

// Until the first event's time the angle keeps the value it had. After that the first event is the
// one in force, and the second matters only when it blends; otherwise the first is held until the
// second's time comes.
void UpdateAngle(CineScript* script) {
    TArray<CineAngleEvent>& events = script->angleEvents;
    if (!events.Count() || script->clock < events[0].time)
        return;
    if (PassEvents(&events, script->clock))
        script->angle = events[0].angle;
    CineAngleEvent& current = events[0];
    if (!(current.eventFlags & CINE_EVENT_PREPARED)) {
        if (current.statement == 24) {
            current.statement = 23;
            current.angle = script->startAngle;
        }
        // The other bits can go: a blend is shaped by the flags of the event it leads to, and this
        // one has already been reached.
        current.eventFlags = CINE_EVENT_PREPARED;
    }
    if (events.Count() < 2 || !(events[1].eventFlags & CINE_EVENT_BLEND)) {
        script->angle = current.angle;
        return;
    }
    CineAngleEvent& next = events[1];
    // Runs once per pair. When the target later becomes current it is already prepared, but its
    // new neighbour is not, which brings the pair here again.
    if (!(current.eventFlags & CINE_EVENT_PREPARED) || !(next.eventFlags & CINE_EVENT_PREPARED))
        PrepareAnglePair(script, &current, &next);
    float t = BlendFactor(script->clock, current.time, next.time, next.eventFlags);
    script->angle.distance = current.angle.distance + t * (next.angle.distance - current.angle.distance);
    script->angle.yaw = current.angle.yaw + t * (next.angle.yaw - current.angle.yaw);
    script->angle.pitch = current.angle.pitch + t * (next.angle.pitch - current.angle.pitch);
    script->angle.flags = next.angle.flags;
}

// Statement 26 carries no value of its own; its field of view is filled in from the script's start
// value on first use, and the flag keeps that from being repeated.
void PrepareFov(const CineScript* script, CineFovEvent* event) {
    if (event->eventFlags & CINE_EVENT_PREPARED)
        return;
    if (event->statement == 26)
        event->fov = script->startFov;
    event->eventFlags |= CINE_EVENT_PREPARED;
}

void UpdateFov(CineScript* script) {
    TArray<CineFovEvent>& events = script->fovEvents;
    if (!events.Count() || script->clock < events[0].time)
        return;
    if (PassEvents(&events, script->clock))
        script->fov = events[0].fov;
    CineFovEvent& current = events[0];
    PrepareFov(script, &current);
    if (events.Count() > 1 && (events[1].eventFlags & CINE_EVENT_BLEND)) {
        CineFovEvent& next = events[1];
        PrepareFov(script, &next);
        float t = BlendFactor(script->clock, current.time, next.time, next.eventFlags);
        script->fov = current.fov + t * (next.fov - current.fov);
    } else {
        script->fov = current.fov;
    }
    // Written as a negated range test so that a NaN fails it too. A value out of range is replaced
    // by the default, not clamped.
    if (!(script->fov >= FOV_TRACK_MIN && script->fov <= FOV_TRACK_MAX))
        script->fov = CINE_DEFAULT_FOV;
}

// Where the camera looks at a character: below its rendered position by part of its height. False
// when its agent has no view.
bool CharacterPoint(const CineScript* script, uint32_t token, Vec3* point) {
    const CineCharToken* entry = CineScriptFindCharToken(script, token);
    if (!entry) {
        LogMsg(2, "Character token %d unavailable for resolution", int(token));
        return false;
    }
    if (!AvValidate(entry->agent))
        return false;
    Vec3 position;
    AvAgentGetPosition(&position, entry->agent);
    point->x = position.x;
    point->y = position.y;
    // With z at -100 and a height of 80 the point's z is -160.
    point->z = position.z - CHARACTER_LOOK_HEIGHT * AvAgentGetHeight(entry->agent);
    return true;
}

bool PositionPoint(const CineScript* script, uint32_t token, Vec3* point) {
    // The mask only keeps the index within a byte until the test below: token 0x105 would pick
    // entry 5, but is refused for being above 0xFF.
    const CinePositionToken& entry = script->positionTokens[token & 0xFF];
    if (token > 0xFF || !entry.defined) {
        LogMsg(2, "Position token %d unavailable for resolution", int(token));
        return false;
    }
    *point = entry.point;
    return true;
}

// Works out the point an event looks at. The script's present look-at is put in first, so a token
// that cannot be found leaves the camera looking where it was.
void Resolve(const CineScript* script, CineLookAtEvent* event) {
    event->point = script->lookAt;
    bool resolved = false;
    switch (event->statement) {
    case 29:
    case 33:
        resolved = CharacterPoint(script, event->token, &event->point);
        break;
    case 30:
        resolved = PositionPoint(script, event->token, &event->point);
        break;
    case 31: {
        // The point stands the character's height above the position.
        if (!PositionPoint(script, event->token, &event->point))
            break;
        const CineCharToken* relative = CineScriptFindCharToken(script, event->relativeToken);
        if (!relative) {
            LogMsg(2, "Relative token %d unavailable for resolution", int(event->relativeToken));
            break;
        }
        resolved = AvValidate(relative->agent) != 0;
        if (resolved)
            event->point.z -= AvAgentGetHeight(relative->agent);
        break;
    }
    case 32:
        event->point = script->startLookAt;
        resolved = true;
        break;
    default:
        break;
    }
    // An event that failed stays unprepared, so UpdateLookAt tries it again on each update and
    // picks the target up once it becomes available.
    if (resolved)
        event->eventFlags |= CINE_EVENT_PREPARED;
}

void UpdateLookAt(CineScript* script) {
    TArray<CineLookAtEvent>& events = script->lookAtEvents;
    if (!events.Count() || script->clock < events[0].time)
        return;
    // Does not use PassEvents, because each event must be resolved as it becomes current: the
    // look-at it sets is what the next one falls back to if its own target is missing.
    while (events.Count() > 1 && script->clock >= events[1].time) {
        events.DeleteOrdered(0);
        if (!(events[0].eventFlags & CINE_EVENT_PREPARED))
            Resolve(script, &events[0]);
        script->lookAt = events[0].point;
    }
    CineLookAtEvent& current = events[0];
    const uint32_t followHeld = CINE_EVENT_FOLLOW | CINE_EVENT_HOLD;
    // A held follow (statement 33) is resolved on every update and so tracks its character. A
    // plain follow (29) is not resolved again once it is current: it rests at the last point
    // found.
    if (!(current.eventFlags & CINE_EVENT_PREPARED) || (current.eventFlags & followHeld) == followHeld)
        Resolve(script, &current);
    bool moving = events.Count() > 1 && (events[1].eventFlags & CINE_EVENT_BLEND);
    // A held event is not blended away from: the camera stays on its character until the next
    // event's time, then cuts.
    if (moving && !(current.eventFlags & CINE_EVENT_HOLD)) {
        CineLookAtEvent& next = events[1];
        // A followed target may move during the blend, so its point is fetched anew each time and
        // the blend still ends on the character.
        if (!(next.eventFlags & CINE_EVENT_PREPARED) || (next.eventFlags & CINE_EVENT_FOLLOW))
            Resolve(script, &next);
        float t = BlendFactor(script->clock, current.time, next.time, next.eventFlags);
        script->lookAt.x = current.point.x + t * (next.point.x - current.point.x);
        script->lookAt.y = current.point.y + t * (next.point.y - current.point.y);
        script->lookAt.z = current.point.z + t * (next.point.z - current.point.z);
    } else {
        script->lookAt = current.point;
    }
    if (moving)
        script->flags |= CINE_SCRIPT_LOOK_AT_MOVING;
    else
        script->flags &= ~CINE_SCRIPT_LOOK_AT_MOVING;
}

}  // namespace

// Asks the listeners for the game camera and turns its position into distance, yaw and pitch
// around the look-at point, the inverse of CineCameraGet. An offset of (0, 3, -4) gives distance
// 5, pitch about 0.93 and yaw pi/2.
void CineCameraRead(CineAngle* angle, float* fov, Vec3* lookAt) {
    // Infinity marks a value nobody wrote; the listener answers through the pointers, and whatever
    // is still infinite after the broadcast means no answer.
    Vec3 position = {HUGE_VALF, HUGE_VALF, HUGE_VALF};
    *lookAt = {HUGE_VALF, HUGE_VALF, HUGE_VALF};
    *fov = HUGE_VALF;
    CineGameCamera camera = {&position, lookAt, fov};
    FrameBroadcast(UI_MSG_CINEMATIC_GET_CAMERA, &camera, 0);
    *angle = {};
    if (position.x == HUGE_VALF || !std::isfinite(lookAt->x) || !std::isfinite(*fov)) {
        // No game camera to start from: the cut-scene starts from a camera one unit east of the origin.
        LogMsg(2, "Cinematic camera: the game camera did not answer");
        *lookAt = {0.0f, 0.0f, 0.0f};
        *fov = CINE_DEFAULT_FOV;
        // Must not be zero, since CineCameraGet takes a zero distance as having no direction.
        angle->distance = 1.0f;
        return;
    }
    Vec3 vector = {position.x - lookAt->x, position.y - lookAt->y, position.z - lookAt->z};
    float distance = std::sqrt(vector.x * vector.x + vector.y * vector.y + vector.z * vector.z);
    angle->distance = distance;
    // Returns before the divisions below; the angles stay zero.
    if (!distance)
        return;
    // Straight above its target the camera has no yaw: it is taken as 0.
    angle->pitch = WrapAngle(std::asin(-vector.z / distance));
    if (vector.x || vector.y)
        angle->yaw = WrapAngle(std::atan2(vector.y / distance, vector.x / distance));
}

// Sorts a parsed camera statement into its track and translates its flag word into event flags.
// The raw word is stored as well, next to the translated ones.
void CineCameraAddRecord(CineScript* script, float time, const CineRecord& record) {
    const uint32_t* a = record.a;
    switch (record.statement) {
    case 23:
        CineCameraAddAngle(script, time, 23, AngleEventFlags(a[3]),
                           {ICineFloat(a[0]), ICineFloat(a[1]), ICineFloat(a[2]), a[3]});
        break;
    case 24:
        CineCameraAddAngle(script, time, 24, AngleEventFlags(a[3]), {0.0f, 0.0f, 0.0f, a[3]});
        break;
    case 25:
        CineCameraAddFov(script, time, 25, BlendEventFlags(a[1]), ICineFloat(a[0]), a[1]);
        break;
    case 26:
        CineCameraAddFov(script, time, 26, BlendEventFlags(a[1]), 0.0f, a[1]);
        break;
    case 29:
        CineCameraAddLookAt(script, time, 29, BlendEventFlags(a[1]) | CINE_EVENT_FOLLOW, a[0], a[1], a[2], {});
        break;
    // Gets no blend flags whatever its flag word says, so the camera cuts to the character.
    case 33:
        CineCameraAddLookAt(script, time, 33, CINE_EVENT_FOLLOW | CINE_EVENT_HOLD, a[0], a[1], a[2], {});
        break;
    // Statements 30 to 32 belong here; Resolve knows no others, so a different number would never
    // resolve and would leave the look-at unchanged.
    default:
        CineCameraAddLookAt(script, time, record.statement, BlendEventFlags(a[1]), a[0], a[1], a[2], {});
        break;
    }
}

void CineCameraAddAngle(CineScript* script, float time, uint32_t statement, uint32_t eventFlags,
                        const CineAngle& angle) {
    AddEvent(&script->angleEvents, {time, statement, eventFlags, angle});
}

void CineCameraAddFov(CineScript* script, float time, uint32_t statement, uint32_t eventFlags, float fov,
                      uint32_t flags) {
    AddEvent(&script->fovEvents, {time, statement, eventFlags, fov, flags});
}

// `point` is provisional: Resolve overwrites it unless `eventFlags` already has
// CINE_EVENT_PREPARED and the event is not followed.
void CineCameraAddLookAt(CineScript* script, float time, uint32_t statement, uint32_t eventFlags, uint32_t token,
                         uint32_t flags, uint32_t relativeToken, const Vec3& point) {
    AddEvent(&script->lookAtEvents, {time, statement, eventFlags, token, flags, relativeToken, point});
}

// Moves the tracks to the script's clock, which the caller must have advanced. The tracks do not
// read one another's results, and CineCameraGet combines them afterwards.
void CineCameraUpdate(CineScript* script) {
    UpdateAngle(script);
    UpdateFov(script);
    UpdateLookAt(script);
}

// Needs the script's start values to be in place already, as they become the current camera until
// the first events are reached.
void ICineCameraReset(CineScript* script) {
    script->angleEvents.SetCount(0);
    script->fovEvents.SetCount(0);
    script->lookAtEvents.SetCount(0);
    script->angle = script->startAngle;
    script->fov = script->startFov;
    script->lookAt = script->startLookAt;
}

void CineCameraGet(CineScript* script, Vec3* position, Vec3* lookAt, float* fov, uint32_t* flags) {
    *lookAt = script->lookAt;
    const CineAngle& angle = script->angle;
    if (angle.distance == 0.0f) {
        // A camera on its own look-at point has no direction: it stays where it was.
        LogMsg(2, "Cinematic Camera: mission=%d, t=%g, lookAt=(%g,%g,%g) cam=(%g,%g,%d) lookAtStart=(%g,%g,%g), flags=%x",
               int(MissionCliGetMapId()), double(script->clock), double(lookAt->x), double(lookAt->y),
               double(lookAt->z), double(angle.yaw), double(angle.pitch), int(angle.flags),
               double(script->startLookAt.x), double(script->startLookAt.y), double(script->startLookAt.z),
               script->flags);
        *position = script->lastPosition;
    } else {
        // The distance is split by pitch into a horizontal part, which yaw turns around the
        // look-at point, and a z part. Distance 5 with pitch 0.93 gives about 3 across and 4 off
        // z.
        float flat = std::cos(angle.pitch) * angle.distance;
        position->x = lookAt->x + std::cos(angle.yaw) * flat;
        position->y = lookAt->y + std::sin(angle.yaw) * flat;
        position->z = lookAt->z - std::sin(angle.pitch) * angle.distance - script->heightOffset;
        script->lastPosition = *position;
    }
    *fov = script->fov;
    // The limit is tighter than the track's: 2.5 is kept by UpdateFov but comes out here as the
    // default. The script's own value is left alone, so a blend is not disturbed.
    if (!(*fov >= FOV_TRACK_MIN && *fov <= FOV_OUTPUT_MAX))
        *fov = CINE_DEFAULT_FOV;
    // Only ever adds the bit, so the caller must start with `flags` initialised.
    if (script->flags & CINE_SCRIPT_LOOK_AT_MOVING)
        *flags |= CINE_CAMERA_LOOK_AT_MOVING;
}
