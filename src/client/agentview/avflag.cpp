// Implements avflag.h.
#include "client/agentview/avflag.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

#include "base/rtl/assertion.h"
#include "base/rtl/file.h"
#include "base/rtl/log.h"
#include "client/agentview/avghost.h"
#include "client/agentview/avmanager.h"
#include "client/agentview/avmapinfo.h"
#include "engine/map/map.h"

namespace {

// The marker model of each flag: the first is the whole party's, the others its heroes'.
const uint32_t FLAG_MODEL_FILES[AV_FLAGS] = {254690, 254695, 254696, 254697, 254695, 254695, 254695, 254695};

Ghost* s_flags[AV_FLAGS];

void RemoveFlag(uint32_t flag) {
    if (s_flags[flag]) {
        GhostRelease(s_flags[flag]);
        s_flags[flag] = nullptr;
    }
}

// A flag's ghost that ends of itself leaves its slot, so that no later set or clear releases it
// again; every other flag keeps its own.
void FlagEnded(Ghost* ghost) {
    Ghost** slot = std::find(std::begin(s_flags), std::end(s_flags), ghost);
    ASSERT_MSG(slot != std::end(s_flags), "index != count");
    *slot = nullptr;
}

}  // namespace

void AvFlagSet(uint32_t flag, const AgentPoint& point) {
    if (flag >= AV_FLAGS) {
        LogMsg(2, "AvFlagSet: flag %u out of range; ignored", flag);
        return;
    }
    if (!std::isfinite(point.position.x) || !std::isfinite(point.position.y)) {
        LogMsg(2, "AvFlagSet: point not a finite number; ignored");
        return;
    }
    // The marker stands on the ground, which only a current map has; the interface can place a flag
    // between maps, when there is none.
    if (!MapIsCreated()) {
        LogMsg(2, "AvFlagSet: no current map; ignored");
        return;
    }
    RemoveFlag(flag);
    if (!ManagerIsActive())
        return;
    wchar_t name[FILE_ID_NAME_CHARS + 1] = {};
    FileMakeIdName(FLAG_MODEL_FILES[flag], name);
    s_flags[flag] = GhostCreateFromFile(name, 0, std::numeric_limits<float>::infinity(),
                                        AvGroundPoint(point.position.x, point.position.y, point.plane),
                                        GHOST_FLAG_NO_PRELOAD);
    ASSERT_MSG(s_flags[flag], "s_flagGhostArray[flag]");
    GhostSetEndCallback(s_flags[flag], FlagEnded);
}

void AvFlagClear(uint32_t flag) {
    if (flag < AV_FLAGS)
        RemoveFlag(flag);
}

Ghost* AvFlagTestGhost(uint32_t flag) {
    return s_flags[flag];
}

void FlagShutdown() {
    for (Ghost*& ghost : s_flags)
        ghost = nullptr;
}
