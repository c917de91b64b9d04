// Implements avcycle.h: target cycling over the view manager's table.
#include "client/agentview/avcycle.h"

#include <cmath>

#include "base/rtl/priqueue.h"
#include "client/agentview/avmanagerint.h"
#include "engine/gr/grtransform.h"

namespace {

const float CYCLE_TWO_PI = 6.28318531f;
const float CYCLE_PI = 3.14159265f;
// A half turn away from the facing weighs as much as 10 units of distance.
const float CYCLE_ANGLE_WEIGHT = 3.1830988f;
// A pick bias of 1 weighs as much as 750 units of distance.
const float CYCLE_BIAS_WEIGHT = 750.0f;
const float CYCLE_MAX_SCORE = 4500.0f;

struct CycleState {
    CAgentView* cursor = nullptr;
    uint32_t mask = 0;
    Vec2 reference = {0, 0};
    float referenceAngle = 0;
    TList<CAgentView> visited{PriqLinkOffset(&CAgentView::m_selectLink)};
};

CycleState& Cycle() {
    static CycleState s_cycle;
    return s_cycle;
}

float WrapPositive(float angle) {
    angle = std::fmod(angle, CYCLE_TWO_PI);
    return angle < 0 ? angle + CYCLE_TWO_PI : angle;
}

void Restart(uint32_t mask) {
    CycleState& cycle = Cycle();
    cycle.cursor = nullptr;
    cycle.mask = mask;
    cycle.visited.UnlinkAll();
}

void TakeMask(uint32_t mask) {
    if (mask != Cycle().mask)
        Restart(mask);
}

// Reads the reference from the controlled agent's view; false without one.
bool Prepare() {
    CAgentView* controlled = ManagerFindAgent(ManagerGetControlledAgent());
    if (!controlled)
        return false;
    CycleState& cycle = Cycle();
    cycle.reference = {controlled->m_position.x, controlled->m_position.y};
    cycle.referenceAngle = WrapPositive(std::atan2(controlled->m_facing.y, controlled->m_facing.x));
    return true;
}

// Whether the view takes part in the cycle, with its score in *score.
bool Score(CAgentView* view, float* score) {
    CycleState& cycle = Cycle();
    float bias = 0;
    if (!view || !view->MatchKind(cycle.mask, &bias))
        return false;
    float dx = view->m_position.x - cycle.reference.x;
    float dy = view->m_position.y - cycle.reference.y;
    float turn = WrapPositive(cycle.referenceAngle - WrapPositive(std::atan2(dy, dx)));
    if (turn > CYCLE_PI)
        turn = CYCLE_TWO_PI - turn;
    *score = turn * CYCLE_ANGLE_WEIGHT + std::sqrt(dx * dx + dy * dy) + bias * CYCLE_BIAS_WEIGHT;
    return *score <= CYCLE_MAX_SCORE;
}

bool Scores(CAgentView* view) {
    float score;
    return Score(view, &score);
}

// Walks the visited list from `from` (forward or backward); the first entry that still scores is
// returned, the ones that no longer do are unlinked on the way.
CAgentView* FirstScoring(CAgentView* from, bool forward) {
    TList<CAgentView>& visited = Cycle().visited;
    while (from) {
        CAgentView* next = forward ? visited.Next(from) : visited.Prev(from);
        if (Scores(from))
            return from;
        visited.Unlink(from);
        from = next;
    }
    return nullptr;
}

// The unvisited scoring view with the smallest (`largest` false) or largest score; equal scores
// go to the later view in table order.
CAgentView* BestUnvisited(bool largest) {
    CAgentView* best = nullptr;
    float bestScore = 0;
    for (CAgentView* view : IAvManager().table) {
        float score;
        if (!view || view->m_selectLink.IsLinked() || !Score(view, &score))
            continue;
        if (!best || (largest ? score >= bestScore : score <= bestScore)) {
            best = view;
            bestScore = score;
        }
    }
    return best;
}

CAgentView* Step(uint32_t mask, bool forward) {
    TakeMask(mask);
    if (!Prepare())
        return nullptr;
    CycleState& cycle = Cycle();
    TList<CAgentView>& visited = cycle.visited;
    if (cycle.cursor) {
        CAgentView* from = forward ? visited.Next(cycle.cursor) : visited.Prev(cycle.cursor);
        if (CAgentView* found = FirstScoring(from, forward))
            return cycle.cursor = found;
    }
    if (CAgentView* fresh = BestUnvisited(!forward)) {
        visited.Link(fresh, forward ? LIST_LINK_BEFORE : LIST_LINK_AFTER);
        return cycle.cursor = fresh;
    }
    if (!cycle.cursor || visited.IsEmpty())
        return cycle.cursor = nullptr;
    CAgentView* again = FirstScoring(forward ? visited.Head() : visited.Tail(), forward);
    if (again) {
        visited.Unlink(again);
        visited.Link(again, forward ? LIST_LINK_BEFORE : LIST_LINK_AFTER);
    }
    return cycle.cursor = again;
}

// The view's place on screen: x, y in projection space and its depth.
Vec3 Project(const CAgentView* view) {
    GrVec3 point = view->m_position;
    GrTransformPoints(GR_TRANSFORM_VIEW, 0, 1, &point);
    GrTransformPoints(GR_TRANSFORM_PROJECTION, 0, 1, &point);
    return {point.x / point.z, point.y / point.z, point.z};
}

bool OnScreen(const Vec3& screen) {
    return screen.z > 0 && std::fabs(screen.x) <= 1 && std::fabs(screen.y) <= 1;
}

}  // namespace

CAgentView* CycleNearest(uint32_t mask) {
    Restart(mask);
    if (!Prepare())
        return nullptr;
    CAgentView* best = nullptr;
    float bestScore = CYCLE_MAX_SCORE;
    for (CAgentView* view : IAvManager().table) {
        float score;
        if (view && Score(view, &score) && score < bestScore) {
            best = view;
            bestScore = score;
        }
    }
    CycleState& cycle = Cycle();
    if (best)
        cycle.visited.Link(best);
    return cycle.cursor = best;
}

CAgentView* CycleNext(uint32_t mask) {
    return Step(mask, true);
}

CAgentView* CyclePrevious(uint32_t mask) {
    return Step(mask, false);
}

CAgentView* CycleSide(uint32_t mask, bool right) {
    TakeMask(mask);
    if (!Prepare())
        return nullptr;
    CycleState& cycle = Cycle();
    float reference = 0;
    if (cycle.cursor) {
        Vec3 screen = Project(cycle.cursor);
        if (screen.z >= 0)
            reference = screen.x;
    }
    // Measured along the step's direction, both searches start from the screen edge the step
    // goes toward.
    float dir = right ? 1.0f : -1.0f;
    CAgentView* nearSide = nullptr;
    CAgentView* wrap = nullptr;
    float nearBound = 1;
    float wrapBound = 1;
    for (CAgentView* view : IAvManager().table) {
        if (!view || view == cycle.cursor || !Scores(view))
            continue;
        Vec3 screen = Project(view);
        if (!OnScreen(screen))
            continue;
        float along = dir * screen.x;
        if (dir * (screen.x - reference) > 0) {
            if (along < nearBound) {
                nearSide = view;
                nearBound = along;
            }
        } else if (along < wrapBound) {
            wrap = view;
            wrapBound = along;
        }
    }
    CAgentView* result = nearSide ? nearSide : wrap;
    if (!result)
        return cycle.cursor;
    cycle.visited.Unlink(result);
    cycle.visited.Link(result);
    return cycle.cursor = result;
}

void CycleReset() {
    Restart(0);
}

void CycleRemove(CAgentView* view) {
    ASSERT_MSG(view->m_selectLink.IsLinked(), "agent->m_selectLink.IsLinked()");
    CycleState& cycle = Cycle();
    if (view == cycle.cursor) {
        CAgentView* moved = FirstScoring(cycle.visited.Next(view), true);
        if (!moved)
            moved = FirstScoring(cycle.visited.Prev(view), false);
        cycle.cursor = moved;
    }
    cycle.visited.Unlink(view);
}
