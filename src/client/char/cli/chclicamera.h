// What the character client tells the game camera of the controlled character, and hears from it.
#pragma once

#include <cstdint>

// 1 when the controlled character's last movement order is less than 2500 ms old (agent clock).
uint32_t CharCliMovedRecently();

// The camera faded the controlled character out fully (1) or no longer (0). Interim: logged.
void CharCliSetControlledFaded(uint32_t faded);
