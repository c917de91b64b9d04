// Interim: the calls the view manager and the base view make into modules not built yet (the other
// agent-view modules and composites). Each has the least behaviour the callers need, under the
// name and arguments of its own module, and goes when that module lands.
#pragma once

#include <cstdint>

#include "base/rtl/array.h"
#include "base/rtl/handle.h"
#include "base/rtl/math.h"
#include "engine/agent/agent.h"
#include "engine/gr/grmodel.h"
#include "engine/map/mapoverlay.h"
#include "engine/model/model.h"

// Interim: shadows are blobs only; rendered shadows, which these steps drive, are not built.
void AvShadowFinishTransitions();
void AvShadowUpdateProximity(AgentId controlled);
