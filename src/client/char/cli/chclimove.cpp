// The controlled character's movement as the client predicts it: keyboard and click moves along
// paths of the current map, the path followed point by point, turning and facing, and the
// position kept in step with the server (chcliapi.h, chcliint.h).
#include <cmath>

#include "base/rtl/assertion.h"
#include "client/agent/agentmap.h"
#include "client/char/cli/chcliint.h"
#include "client/char/cli/chclimsg.h"
#include "engine/map/map.h"
#include "engine/map/mapquery.h"

namespace {

// A path query's points: the one walked to and the ones kept after it.
const uint32_t PATH_QUERY_POINTS = CHAR_PATH_POINTS + 1;
// Path points this close to the character's position on its plane are passed already.
const float NEAR_DISTANCE = 1.0f;
const float CLICK_PATH_TOLERANCE = 10000.0f;
// A keyboard direction that moved less than this (squared) keeps the agent's facing.
const float DIRECTION_CHANGE_SQ = 0.0003f;
// Least share of the speed kept when the way found bends off the wanted direction. Without it a
// path leg at right angles, whose share is 0, would be walked at no speed.
const float MIN_SPEED_SHARE = 0.33f;
const float PI = 3.14159265f;

// Move modes of a character.
const uint32_t MOVE_MODE_KEYBOARD = 0;
const uint32_t MOVE_MODE_CLICK = 1;

// Facing codes of a keyboard move by the forward input (back, none, forward) and the strafe input
// (left, none, right): forward 1 to 3, back 4 to 6, sideways 7 and 8.
uint32_t FacingCode(float forward, float strafe) {
    // Rows are back, none, forward and columns left, none, right: forward 1 with strafe -1 picks
    // row 2, column 0, which is code 2. No input at all gives 1, the same as straight forward.
    static const uint32_t s_codes[3][3] = {{5, 4, 6}, {7, 1, 8}, {2, 1, 3}};
    uint32_t row = forward < 0 ? 0 : forward > 0 ? 2 : 1;
    uint32_t column = strafe < 0 ? 0 : strafe > 0 ? 2 : 1;
    return s_codes[row][column];
}

// A diagonal counts by its forward part: back-left (5) is slowed like straight back, while
// forward-left (2) keeps full speed.
float SpeedFactor(uint32_t facingCode) {
    if (facingCode >= 4 && facingCode <= 6)
        return 0.66f;
    if (facingCode == 7 || facingCode == 8)
        return 0.75f;
    return 1.0f;
}

float Clamp(float value, float low, float high) {
    return value < low ? low : value > high ? high : value;
}

// The share of a direction along the way from `from` to `to`.
float Along(const Vec2& direction, const AgentPoint& from, const AgentPoint& to) {
    Vec2 way;
    MathSub2(&way, to.position, from.position);
    MathNormalize2(&way);
    return direction.x * way.x + direction.y * way.y;
}

bool IsZero(const Vec2& v) {
    return v.x == 0 && v.y == 0;
}

// The first of `count` path points that is not within reach of `position` on its plane; `count`
// when there is none.
uint32_t FirstFarPoint(const AgentPoint& position, const AgentPoint* points, uint32_t count) {
    // A point on another plane stops the skipping however near it is. Points behind the first far
    // one are not tested, so a path that comes back close to the character keeps its later points.
    uint32_t first = 0;
    while (first < count && points[first].plane == position.plane &&
           AgentMapPathDistance(position, points[first], NEAR_DISTANCE, true) <= NEAR_DISTANCE)
        ++first;
    return first;
}

// Starts move `++m_moveSeq` to the first point at `speed` and keeps the rest as the path.
void StartPath(CharCliChar* character, const AgentPoint* points, uint32_t count, float speed) {
    // A done notice must carry this new number for ICharCliCharPathProgress to walk on. The count
    // has to be at least 1, as the first point is used unchecked, and the points must not lie in
    // the character's own path, which is cleared before they are copied.
    ++character->m_moveSeq;
    AgentMoveToPoint(character->m_agent, &points[0], speed, character->m_moveMode, character->m_moveSeq);
    ICharCliCharClearPath(character);
    for (uint32_t i = 1; i < count; ++i) {
        ASSERT_MSG(i - 1 < CHAR_PATH_POINTS, "index < arrsize(m_path)");
        character->m_path[i - 1] = points[i];
    }
}

bool StartKeyboardMove(CharCliChar* character, const AgentPoint& position, const Vec2& direction, const Vec2& move,
                       uint32_t code) {
    AgentPoint points[PATH_QUERY_POINTS];
    uint32_t count = 0;
    AgentMapFindPath(position, move, 0, PATH_QUERY_POINTS, &count, points);
    uint32_t first = FirstFarPoint(position, points, count);
    // True for an empty result as well as for one whose points are all within reach. Nothing of
    // the character has been changed by then, so the caller can treat the move as not begun.
    if (first == count)
        return false;
    float dx = direction.x - character->m_inputDir.x;
    float dy = direction.y - character->m_inputDir.y;
    // For unit vectors the limit is a difference of about 0.017, roughly one degree. The
    // comparison is with the direction last applied, not the last one asked for, so a slow drift
    // adds up until it counts.
    if (dx * dx + dy * dy >= DIRECTION_CHANGE_SQ || code != character->m_facingCode) {
        character->m_inputDir = direction;
        character->m_facingCode = code;
        AgentSetFacing(character->m_agent, &direction, code);
    }
    character->m_speedFactor = SpeedFactor(code);
    // Slows the character as the first leg turns away from the wanted direction. Backing up (0.66)
    // along a leg 60 degrees off gives 0.5 + 0.01 = 0.51 and a speed of about 0.34; a straight leg
    // gives 1.01, which is cut to 1.
    float share = Clamp(Along(character->m_inputDir, position, points[first]) + 0.01f, MIN_SPEED_SHARE, 1.0f);
    character->m_moveMode = MOVE_MODE_KEYBOARD;
    StartPath(character, points + first, count - first, character->m_speedFactor * share);
    return true;
}

bool StartClickMove(CharCliChar* character, const AgentPoint& position, const AgentPoint& target) {
    AgentPoint points[PATH_QUERY_POINTS];
    uint32_t count = 0;
    AgentMapFindPathToPoint(position, target, CLICK_PATH_TOLERANCE, PATH_QUERY_POINTS, &count, points);
    uint32_t first = FirstFarPoint(position, points, count);
    if (first == count)
        return false;
    // A zero direction marks the path as a click move: ICharCliCharPathProgress then applies no
    // slowdown for bends, and the next keyboard move differs enough from it to set its facing
    // anew.
    character->m_inputDir = {0, 0};
    character->m_speedFactor = 1.0f;
    character->m_facingCode = 1;
    character->m_moveMode = MOVE_MODE_CLICK;
    StartPath(character, points + first, count - first, 1.0f);
    return true;
}

// A move that found no way stops where it is; the server corrects the position from the move it
// is still told of. Off the path map the predicted world has lost its way: it starts again from
// the server's.
void FailMove(CharCliChar* character, const AgentPoint& position) {
    CharCliCharStop(character);
    if (MapIsCreated() && !MapIsInPathMap({position.position.x, position.position.y, position.plane, nullptr}))
        AgentResyncAll();
}

bool MayMove(const CharCliChar* character) {
    return !(character->m_status & (CHAR_STATUS_STOPPED | CHAR_STATUS_DEAD)) && !character->IsFrozen();
}

// Without a map no point is inside. The low edges belong to the map and the high ones do not: with
// x0 = 0 and x1 = 96, an x of 0 passes and 96 fails.
bool InsideMap(const AgentPoint& point) {
    if (!MapIsCreated())
        return false;
    MapRect rect;
    MapGetRect(&rect);
    const Vec2& p = point.position;
    return p.x >= rect.x0 && p.x < rect.x1 && p.y >= rect.y0 && p.y < rect.y1;
}

// Tells the server of a turn unless it was the last one told.
void SendFacing(CharCliChar* character, float angle, float rate) {
    // Exact comparison also works for the infinite angles of a held turn, so holding it at one
    // rate is told once, while a changed rate is told again.
    if (angle == character->m_sentAngle && rate == character->m_sentRate)
        return;
    character->m_sentAngle = angle;
    character->m_sentRate = rate;
    CharMsgSendFacing(angle, rate);
}

float Angle(const Vec2& v) {
    return std::atan2(v.y, v.x);
}

}  // namespace

void ICharCliNoteMoveOrder() {
    const uint32_t now = AgentGetTime();
    // A clock reading of 0 is stored as 1, so the field never holds 0 after an order.
    ICharCliGetContext()->moveOrderTime = now ? now : 1;
}

// Predicts the move at once and then, if `send` is set, tells the server. The order is sent even
// when the character may not move or no way was found.
void CharCliMoveInDirection(const Vec2* direction, float scale, float forward, float strafe, uint32_t send) {
    CharCliContext* context = ICharCliGetContext();
    CharCliChar* character = ICharCliGetLiveControlled();
    if (!character)
        return;
    uint32_t code = FacingCode(forward, strafe);
    Vec2 move;
    MathScale2(&move, *direction, scale);
    AgentPoint position;
    // Taken before the agent is given its order, because the path search, the failure check and
    // the message all need the point the move starts from.
    AgentGetPoint(&position, character->m_agent);
    bool moved = true;
    // A character that may not move is merely halted; `moved` stays true, so this does not count
    // as a failed path.
    if (MayMove(character))
        moved = StartKeyboardMove(character, position, *direction, move, code);
    else
        AgentStopMoving(character->m_agent, 0);
    ASSERT_MSG(character == context->playerControlledChar, "this == context->playerControlledChar");
    ICharCliResetControlledPos(context);
    if (!moved)
        FailMove(character, position);
    if (send) {
        ICharCliNoteMoveOrder();
        CharMsgSendMoveInDirection(&position, &move, code);
    }
}

void CharCliMoveToPointPath(const AgentPoint* point) {
    CharCliContext* context = ICharCliGetContext();
    CharCliChar* character = ICharCliGetLiveControlled();
    if (!character || !InsideMap(*point))
        return;
    AgentPoint position;
    AgentGetPoint(&position, character->m_agent);
    // A click on the very spot has no direction to normalize, so the old facing is kept.
    if (point->position.x != position.position.x || point->position.y != position.position.y) {
        MathSub2(&character->m_facing, point->position, position.position);
        MathNormalize2(&character->m_facing);
        ICharCliCharStartFacingTimer(character);
    }
    ICharCliCharNoteMoveInput(character);
    bool moved = true;
    // A target already within reach starts no path and leaves `moved` true. It is still sent to
    // the server below, as is a click made while stopped or frozen.
    if ((character->m_status & CHAR_STATUS_STOPPED) || character->IsFrozen())
        AgentStopMoving(character->m_agent, 0);
    else if (AgentMapPathDistance(position, *point, NEAR_DISTANCE, true) > NEAR_DISTANCE)
        moved = StartClickMove(character, position, *point);
    ASSERT_MSG(character == context->playerControlledChar, "this == context->playerControlledChar");
    ICharCliResetControlledPos(context);
    if (!moved)
        FailMove(character, position);
    ICharCliNoteMoveOrder();
    CharMsgSendMoveToPointPath(point);
}

void ICharCliCharPathProgress(CharCliChar* character, uint32_t code, uint32_t sequence) {
    // The path goes on only if the notice belongs to the latest order and a point is left. In
    // other cases the path is dropped and the facing timer started, which is also how a finished
    // path ends.
    if (code == NOTIFY_MOVE_DONE && sequence == character->m_moveSeq && AgentPointIsValid(character->m_path[0]) &&
        AgentValidate(character->m_agent)) {
        AgentPoint position;
        AgentGetPoint(&position, character->m_agent);
        float speed = character->m_speedFactor;
        // The share is worked out afresh for each leg, from where the character now stands: moving
        // sideways (0.75) onto a leg 60 degrees off gives 0.375.
        if (!IsZero(character->m_inputDir))
            speed *= Clamp(Along(character->m_inputDir, position, character->m_path[0]), MIN_SPEED_SHARE, 1.0f);
        // A copy is needed because StartPath clears the character's path before it fills it again,
        // one point shorter.
        AgentPoint rest[CHAR_PATH_POINTS];
        uint32_t count = 0;
        while (count < CHAR_PATH_POINTS && AgentPointIsValid(character->m_path[count])) {
            rest[count] = character->m_path[count];
            ++count;
        }
        StartPath(character, rest, count, speed);
        return;
    }
    ICharCliCharClearPath(character);
    ICharCliCharStartFacingTimer(character);
}

void CharCliTurn(float rotation) {
    ASSERT_MSG(rotation >= -1.0f && rotation <= 1.0f, "(rotation >= -1.0f) && (rotation <= 1.0f)");
    CharCliChar* character = ICharCliGetLiveControlled();
    if (!character)
        return;
    // A turn asked for now is forgotten rather than kept, since a turn input other than 0 would
    // hold back ICharCliCharUpdateFacing.
    if (character->IsFrozen() || (character->m_flags & CHAR_FLAG_NO_TURN)) {
        character->m_turnInput = 0;
        return;
    }
    character->m_turnInput = rotation;
    float angle;
    float rate;
    // Letting go ends the turn at the angle reached, and that angle is what the server is told.
    if (rotation == 0) {
        Vec2 facing;
        AgentGetRotation(&facing, character->m_agent);
        angle = Angle(facing);
        rate = 1.0f;
        AgentStopRotating(character->m_agent, 0);
    } else {
        // An infinite target is never reached, so the agent keeps turning until the input changes;
        // the sign alone gives the direction.
        angle = rotation > 0 ? INFINITY : -INFINITY;
        rate = std::fabs(rotation);
        AgentRotateTo(character->m_agent, angle, rate * CHAR_TURN_RATE, 0);
    }
    Vec2 velocity;
    AgentGetVelocity(&velocity, character->m_agent);
    // A moving character's turn is not sent, and the last angle and rate told stay as they were.
    if (IsZero(velocity))
        SendFacing(character, angle, rate);
}

void CharCliSetFacing(const Vec2* facing) {
    CharCliChar* character = ICharCliGetLiveControlled();
    if (!character)
        return;
    // Only the angle of this vector is used later, so it need not have unit length. A zero vector
    // leaves the character facing as it does.
    character->m_facing = *facing;
    ICharCliCharStartFacingTimer(character);
}

void CharCliSetFaceTravel(uint32_t flag) {
    CharCliChar* character = ICharCliGetLiveControlled();
    if (!character)
        return;
    // The timer may stay running: ICharCliCharUpdateFacing checks the flag and returns without
    // starting it again.
    if (!flag) {
        character->m_flags &= ~CHAR_FLAG_FACE_TRAVEL;
        return;
    }
    character->m_flags |= CHAR_FLAG_FACE_TRAVEL;
    ICharCliCharStartFacingTimer(character);
}

void ICharCliCharUpdateFacing(CharCliChar* character) {
    ASSERT_MSG(character->IsControlled(), "m_flags & FLAG_CONTROLLED");
    // These cases give up the turn, whereas the ones below merely put it off by starting the timer
    // again, until the character stands still with no turn input.
    if ((character->m_flags & CHAR_FLAG_NO_TURN) || IsZero(character->m_facing) ||
        !(character->m_flags & CHAR_FLAG_FACE_TRAVEL))
        return;
    Vec2 velocity;
    AgentGetVelocity(&velocity, character->m_agent);
    if (!character->IsAlive() || character->IsFrozen() || character->m_turnInput != 0 || !IsZero(velocity)) {
        ICharCliCharStartFacingTimer(character);
        return;
    }
    Vec2 current;
    AgentGetRotation(&current, character->m_agent);
    float target = Angle(character->m_facing);
    float diff = target - Angle(current);
    // Takes the short way round. From -3 to 3 the difference is 6, which becomes about -0.28. One
    // correction is enough, as both angles lie between -PI and PI.
    if (diff > PI)
        diff -= 2 * PI;
    else if (diff < -PI)
        diff += 2 * PI;
    // Small turns go slower: a quotient of 0.25 turns at half rate, and from 0.5 on the rate is
    // full. Below 0.05 the share falls under 0.1 and the turn is left undone, with no new timer.
    float share = std::fabs(diff) / CHAR_TURN_RATE;
    share = share < 0.5f ? 2 * share : 1.0f;
    if (share < 0.1f)
        return;
    AgentRotateTo(character->m_agent, target, CHAR_TURN_RATE * share, 0);
    SendFacing(character, target, share);
}

void CharCliSyncPosition() {
    CharCliContext* context = ICharCliGetContext();
    CharCliChar* character = ICharCliGetLiveControlled();
    if (!character)
        return;
    AgentPoint point;
    AgentGetPoint(&point, character->m_agent);
    CharCliPoint& sent = context->controlledPos;
    // Each axis is checked by itself, so an offset of 0.9 on both still counts as in step. A
    // change of plane is reported at any distance.
    if (std::fabs(point.position.x - sent.x) < 1 && std::fabs(point.position.y - sent.y) < 1 &&
        point.plane == sent.plane)
        return;
    // Recording the point before it is sent makes a second call from the same place do nothing.
    sent = {point.position.x, point.position.y, point.plane, point.extra};
    AgentStopMoving(character->m_agent, 0);
    CharMsgSendSyncPosition(&point);
}
