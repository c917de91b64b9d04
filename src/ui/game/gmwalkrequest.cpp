// The requests of gmwalkint.h: what the walking controller gives the character client, and where
// it looks for the camera's heading and the ground under the mouse.
#include <cmath>

#include "base/rtl/time.h"
#include "client/char/cli/chcliapi.h"
#include "engine/gr/grtransform.h"
#include "engine/map/mapquery.h"
#include "ui/game/gmcam.h"
#include "ui/game/gmwalk.h"
#include "ui/game/gmwalkint.h"

namespace {

// Passes the controller's decisions to the character client and answers its questions about camera
// and ground. Each request is shown to the test observer, if one is set, just before the client
// call. Walks along a direction and to a point share the remembered destination in GmWalkState,
// which drops a repeat of the same target; a stop clears it, so the same walk can be sent again.
void (*s_observer)(const GmWalkRequest& request);

void Observe(const GmWalkRequest& request) {
    if (s_observer)
        s_observer(request);
}

}  // namespace

uint32_t IGmWalkNow() {
    const uint32_t now = TimeGetMs();
    // Zero means "none" in the state's time fields, so a clock reading of 0 becomes 1.
    return now ? now : 1;
}

bool IGmWalkCameraHeading(Vec2* heading) {
    Vec3 view;
    GmCamGetViewDirection(&view, 0);
    *heading = {view.x, view.y};
    MathNormalize2(heading);
    return heading->x != 0 || heading->y != 0;
}

bool IGmWalkGroundUnder(const Vec2& point, Vec3* hit, uint32_t* plane) {
    // Depth 0 and depth 1 under the same screen point give the two ends of the line of sight, and
    // the ray runs from the near one into the scene.
    const Vec3 nearPoint = GrTransformScreenToWorld(point.x, point.y, 0);
    const Vec3 farPoint = GrTransformScreenToWorld(point.x, point.y, 1);
    Vec3 ray;
    MathSub3(&ray, farPoint, nearPoint);
    MathNormalize3(&ray);
    return MapIntersectLine(nearPoint, ray, hit, plane);
}

void IGmWalkMoveToward(const AgentPoint& position, const Vec2& direction, float distance, float forward, float side,
                       bool remember) {
    Vec2 unit;
    MathNormalizeCopy2(&unit, direction);
    if (unit.x == 0 && unit.y == 0)
        return;
    GmWalkState* state = IGmWalkGet();
    // From (50, 50) along (1, 0) for 768 this is (818, 50). The position is part of it, so a
    // repeat is dropped only while the character has not moved; a walking one gets a new
    // destination with every call.
    const Vec2 destination = {position.position.x + unit.x * distance, position.position.y + unit.y * distance};
    const AgentPoint& last = state->lastDestination;
    if (last.plane == GM_WALK_PLANE_DIRECTION && last.position.x == destination.x &&
        last.position.y == destination.y)
        return;
    // A move that is only predicted locally leaves the remembered destination alone.
    if (remember)
        state->lastDestination = {destination, GM_WALK_PLANE_DIRECTION, 0};
    GmWalkRequest request = {GM_WALK_REQUEST_DIRECTION, unit, distance, forward, side, remember, {}, 0};
    Observe(request);
    CharCliMoveInDirection(&unit, distance, forward, side, remember);
}

void IGmWalkSendMoveToPoint(const AgentPoint& point) {
    GmWalkState* state = IGmWalkGet();
    const AgentPoint& last = state->lastDestination;
    if (last.position.x == point.position.x && last.position.y == point.position.y && last.plane == point.plane &&
        last.extra == point.extra)
        return;
    state->lastDestination = point;
    GmWalkRequest request = {GM_WALK_REQUEST_POINT, {0, 0}, 0, 0, 0, 1, point, 0};
    Observe(request);
    CharCliMoveToPointPath(&point);
}

void IGmWalkSendStraightTo(const AgentPoint& point) {
    // Neither checks nor changes the remembered destination, so repeating the same straight walk
    // sends it again.
    Observe({GM_WALK_REQUEST_STRAIGHT, {0, 0}, 0, 0, 0, 1, point, 0});
    CharCliMoveToPoint(point.position.x, point.position.y, point.plane);
}

void IGmWalkStopMove() {
    IGmWalkGet()->lastDestination = {AGENT_INVALID_POSITION, 0, 0};
    Observe({GM_WALK_REQUEST_STOP, {0, 0}, 0, 0, 0, 1, {}, 0});
    CharCliSyncPosition();
}

void IGmWalkSetRotation(float rotation) {
    GmWalkState* state = IGmWalkGet();
    // Only the rate given last is compared, so a steady turn makes one request.
    if (rotation == state->sentRotation)
        return;
    state->sentRotation = rotation;
    Observe({GM_WALK_REQUEST_ROTATION, {0, 0}, 0, 0, 0, 1, {}, rotation});
    CharCliTurn(rotation);
}

void IGmWalkSetFacing(const Vec2& direction) {
    Observe({GM_WALK_REQUEST_FACING, direction, 0, 0, 0, 1, {}, 0});
    CharCliSetFacing(&direction);
}

void GmWalkTestObserve(void (*observer)(const GmWalkRequest& request)) {
    s_observer = observer;
}
