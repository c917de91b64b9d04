// Agent and agent-view operations that the mission client calls before those modules have them.
// Each is interim: it does the least the caller needs and logs its call at debug level.
#pragma once

#include <cstdint>

// Agents: marks the path data as out of step with the server. Interim: does nothing.
void AgentSetPathMismatch();

// Agent views: plays the music theme `theme` (at most 22). Interim: does nothing.
void AvPlayMusicTheme(uint32_t theme);

