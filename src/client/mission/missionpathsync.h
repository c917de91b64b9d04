// What the mission client tells the agents when the server says their path data is out of step.
#pragma once

// Agents: marks the path data as out of step with the server. Interim: does nothing.
void AgentSetPathMismatch();
