// Agent operations that the mission client calls before that module has them.
// Each is interim: it does the least the caller needs and logs its call at debug level.
#pragma once

#include <cstdint>

// Agents: marks the path data as out of step with the server. Interim: does nothing.
void AgentSetPathMismatch();

