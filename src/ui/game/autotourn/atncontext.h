// The automated tournament window's memory, which lives as long as the game context: the instance
// of each tournament the player looked at last. The game context makes, resets and ends it.
#pragma once

#include <cstdint>

// Makes the one context, remembering nothing; a second one is a fatal assertion.
void AtnContextCreate();
void AtnContextDestroy();
// Forgets every remembered instance.
void AtnContextReset();

// The instance last shown of tournament `tournId`, 0 when none. Using the context before it is made
// is a fatal assertion.
uint32_t AtnContextGetInstance(uint32_t tournId);
// Remembers `instanceId` as the instance last shown of tournament `tournId`.
void AtnContextSetInstance(uint32_t tournId, uint32_t instanceId);
