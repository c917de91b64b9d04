// Implements the selection and target-cycling part of avapi.h.
#include "client/agentview/avapi.h"

#include <cmath>

#include "base/rtl/log.h"
#include "client/agentview/avcycle.h"
#include "client/agentview/avselect.h"

namespace {

// A null view becomes agent 0 and is still handed to SelectSetManual, so a cycling call that finds
// no view puts 0 in place of the former manual target. The returned id is the one just set, 0
// included.
AgentId MakeManual(CAgentView* view) {
    AgentId agent = view ? view->m_agentId : 0;
    SelectSetManual(agent);
    return agent;
}

}  // namespace

AgentId AvSelectGetTarget() {
    return SelectGetTarget();
}

AgentId AvSelectGetAutoTarget() {
    return SelectGetAuto();
}

AgentId AvSelectGetManualTarget() {
    return SelectGetManual();
}

AgentId AvSelectGetHighlight() {
    return SelectGetHighlight();
}

void AvSelectSetTarget(AgentId agent) {
    SelectSetManual(agent);
}

void AvSelectSetHighlight(AgentId agent) {
    SelectSetHighlight(agent);
}

void AvSelectSetAutoTargetScored(uint32_t on) {
    SelectSetScoreMode(on);
}

void AvSelectSetAutoTargetNearest(uint32_t on) {
    SelectSetNearestMode(on);
}

void AvSelectSetTargetCursor(const AgentPoint& point) {
    // NaN and infinities stop here, before the point reaches the selection module; the call then
    // changes nothing there.
    if (!std::isfinite(point.position.x) || !std::isfinite(point.position.y)) {
        LogMsg(2, "AvSelectSetTargetCursor: point not a finite number; ignored");
        return;
    }
    SelectSetTargetCursor(point);
}

AgentId AvTargetNearest(uint32_t mask) {
    return MakeManual(CycleNearest(mask));
}

AgentId AvTargetNext(uint32_t mask) {
    return MakeManual(CycleNext(mask));
}

AgentId AvTargetPrevious(uint32_t mask) {
    return MakeManual(CyclePrevious(mask));
}

AgentId AvTargetRight(uint32_t mask) {
    return MakeManual(CycleSide(mask, true));
}

AgentId AvTargetLeft(uint32_t mask) {
    return MakeManual(CycleSide(mask, false));
}

// Sets the cycling state back as well as the manual target and the highlight. The modes set by the
// two AvSelectSetAutoTarget calls are not touched here.
void AvTargetReset() {
    CycleReset();
    SelectSetManual(0);
    SelectSetHighlight(0);
}
